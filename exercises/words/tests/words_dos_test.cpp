// The word exercises built for DOS, run in DOSBox against their Linux builds: the
// whole-line read with code page 852 bytes as they are (accented letters too),
// lines longer than the word's room, CR LF line ends, and input that runs out;
// the same again on DOSBox-X's 80286 (the runtime's 80386 instruction handler).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::DosCase;
using exercisetest::DosProgramCases;
using exercisetest::expect_dos_equals_linux;

// "éáőű" and "Öt" in code page 852.
const std::string accented = "\x82\xA0\x8B\xFB";
const std::string long_line(70, 'q');

const std::vector<DosCase> abcword_cases = {
    {"plain word", "kutya\nk"},
    {"accented letters first", "alma" + accented + "zab\nk"},
    {"blanks and digits", "b a 3 1\nk"},
    {"CR LF line end", "dcba\r\nk"},
    {"longer than 49 characters", long_line + "x\nk"},
    {"empty line", "\nk"},
    {"no line end, no key", "zyx"},
    {"empty input", ""},

};

TEST(WordsDos, AbcwordSortsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("abcword", "ABCWORD.EXE", abcword_cases);
}

const std::vector<DosCase> revword_cases = {
    {"plain word", "abcdef\nk"},
    {"accented letters", accented + "x\nk"},
    {"longer than 29 characters", long_line + "\nk"},
    {"empty line", "\nk"},
    {"empty input", ""},

};

TEST(WordsDos, RevwordReversesTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("revword", "REVWORD.EXE", revword_cases);
}

const std::vector<DosCase> eswap_cases = {
    {"small e only", "eEe" + accented + "e\nk"},
    {"no e", "abc\nk"},
    {"longer than 29 characters", std::string(40, 'e') + "\nk"},
    {"CR LF line end", "tej\r\nk"},
    {"no key after the line", "seb\n"},

};

TEST(WordsDos, EswapSwapsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("eswap", "ESWAP.EXE", eswap_cases);
}

// DOSBox-X fails inside itself now and then, more often the longer a start
// runs and the busier the host (a failed start runs its whole batch again):
// on the slower 80286 each program takes a start of its own, with its cases
// that reach the 32-bit arithmetic and the ends of the input.
TEST(WordsDos, OnAn80286TheyReadAndWriteTheSame)
{
    REQUIRE_DOSBOX_X();
    using exercisetest::cases_named;
    for (const DosProgramCases& program : std::vector<DosProgramCases>{
             {"abcword", "ABCWORD.EXE",
              cases_named(abcword_cases,
                          {"accented letters first", "longer than 49 characters", "no line end, no key"})},
             {"revword", "REVWORD.EXE",
              cases_named(revword_cases, {"accented letters", "longer than 29 characters", "empty input"})},
             {"eswap", "ESWAP.EXE",
              cases_named(eswap_cases, {"small e only", "CR LF line end", "no key after the line"})}}) {
        expect_dos_equals_linux({program}, exercisetest::dosbox_x_80286());
    }
}

}  // namespace
