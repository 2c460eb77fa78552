// The random exercises built for DOS, run in DOSBox against their Linux builds
// with the same EXERCISES_SEED (read from the DOS environment): the same draws,
// the same output, and the key waits taken from the redirected input.
#include <gtest/gtest.h>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::expect_dos_equals_linux;

TEST(RandomDos, MatjoinDrawsAndJoinsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("matjoin", "MATJOIN.EXE",
                            {
                                {"seed 1", "abcd", "1"},
                                {"seed 0", "abcd", "0"},
                                {"negative seed", "abcd", "-12345"},
                                {"seed beyond 16 bits", "abcd", "70000"},
                                {"keys run out after the first matrix", "a", "99"},
                            });
}

TEST(RandomDos, DiagsumDrawsAndSumsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("diagsum", "DIAGSUM.EXE",
                            {
                                {"seed 7", "k", "7"},
                                {"seed 65535", "k", "65535"},
                                {"signed seed", "k", "+42"},
                                {"no key left", "", "3"},
                            });
}

TEST(RandomDos, LottoDrawsAndSortsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("lotto", "LOTTO.EXE",
                            {
                                {"seed 5", "k", "5"},
                                {"seed 31337", "k", "31337"},
                                {"seed -1", "k", "-1"},
                                {"no key left", "", "12"},
                            });
}

}  // namespace
