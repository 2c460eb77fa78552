// The word exercises built for DOS, run in DOSBox against their Linux builds: the
// whole-line read with code page 852 bytes as they are (accented letters too),
// lines longer than the word's room, CR LF line ends, and input that runs out.
#include <gtest/gtest.h>

#include <string>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::expect_dos_equals_linux;

// "éáőű" and "Öt" in code page 852.
const std::string accented = "\x82\xA0\x8B\xFB";
const std::string long_line(70, 'q');

TEST(WordsDos, AbcwordSortsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("abcword", "ABCWORD.EXE",
                            {
                                {"plain word", "kutya\nk"},
                                {"accented letters first", "alma" + accented + "zab\nk"},
                                {"blanks and digits", "b a 3 1\nk"},
                                {"CR LF line end", "dcba\r\nk"},
                                {"longer than 49 characters", long_line + "x\nk"},
                                {"empty line", "\nk"},
                                {"no line end, no key", "zyx"},
                                {"empty input", ""},
                            });
}

TEST(WordsDos, RevwordReversesTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("revword", "REVWORD.EXE",
                            {
                                {"plain word", "abcdef\nk"},
                                {"accented letters", accented + "x\nk"},
                                {"longer than 29 characters", long_line + "\nk"},
                                {"empty line", "\nk"},
                                {"empty input", ""},
                            });
}

TEST(WordsDos, EswapSwapsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("eswap", "ESWAP.EXE",
                            {
                                {"small e only", "eEe" + accented + "e\nk"},
                                {"no e", "abc\nk"},
                                {"longer than 29 characters", std::string(40, 'e') + "\nk"},
                                {"CR LF line end", "tej\r\nk"},
                                {"no key after the line", "seb\n"},
                            });
}

}  // namespace
