// The random exercises built for DOS, run in DOSBox against their Linux builds
// with the same EXERCISES_SEED (read from the DOS environment): the same draws,
// the same output, and the key waits taken from the redirected input; the same
// again on DOSBox-X's 80286, where the draws' 32-bit arithmetic goes through the
// runtime's 80386 instruction handler.
#include <gtest/gtest.h>

#include <vector>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::DosCase;
using exercisetest::DosProgramCases;
using exercisetest::expect_dos_equals_linux;

const std::vector<DosCase> matjoin_cases = {
    {"seed 1", "abcd", "1"},
    {"seed 0", "abcd", "0"},
    {"negative seed", "abcd", "-12345"},
    {"seed beyond 16 bits", "abcd", "70000"},
    {"keys run out after the first matrix", "a", "99"},
};

const std::vector<DosCase> diagsum_cases = {
    {"seed 7", "k", "7"},
    {"seed 65535", "k", "65535"},
    {"signed seed", "k", "+42"},
    {"no key left", "", "3"},
};

const std::vector<DosCase> lotto_cases = {
    {"seed 5", "k", "5"},
    {"seed 31337", "k", "31337"},
    {"seed -1", "k", "-1"},
    {"no key left", "", "12"},
};

TEST(RandomDos, MatjoinDrawsAndJoinsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("matjoin", "MATJOIN.EXE", matjoin_cases);
}

TEST(RandomDos, DiagsumDrawsAndSumsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("diagsum", "DIAGSUM.EXE", diagsum_cases);
}

TEST(RandomDos, LottoDrawsAndSortsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("lotto", "LOTTO.EXE", lotto_cases);
}

// DOSBox-X fails inside itself now and then, more often the longer a start
// runs and the busier the host (a failed start runs its whole batch again):
// on the slower 80286 each program takes a start of its own, with its cases
// that reach the 32-bit arithmetic and the ends of the input.
TEST(RandomDos, OnAn80286TheyDrawTheSame)
{
    REQUIRE_DOSBOX_X();
    using exercisetest::cases_named;
    for (const DosProgramCases& program : std::vector<DosProgramCases>{
             {"matjoin", "MATJOIN.EXE",
              cases_named(matjoin_cases,
                          {"negative seed", "seed beyond 16 bits", "keys run out after the first matrix"})},
             {"diagsum", "DIAGSUM.EXE", cases_named(diagsum_cases, {"seed 65535", "no key left"})},
             {"lotto", "LOTTO.EXE", cases_named(lotto_cases, {"seed 31337", "seed -1"})}}) {
        expect_dos_equals_linux({program}, exercisetest::dosbox_x_80286());
    }
}

}  // namespace
