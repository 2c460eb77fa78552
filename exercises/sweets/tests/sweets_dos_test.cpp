// sweets built for DOS, run in DOSBox against its Linux build: the console
// streams' extractions (words, 16-bit counts with their base prefixes and
// limits, float sugars), their failed states, and the default float notation;
// a shorter table again on DOSBox-X's 80286 with its 80287.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::DosCase;
using exercisetest::expect_dos_equals_linux;

std::vector<DosCase> sweets_cases()
{
    const std::string long_word(70, 'w');
    return {
        {"cakes and boxed ice creams",
         "2 2\ntorta Dobos 10.5 i kerek x\nfagyi Zold 4 i i kiwi\n"
         "torta Sacher 0.0001 n kocka y\nfagyi Piros 3e-7 i i eper\nkk"},
        {"other kinds use up their entry", "2 0\nTorta\nfagyi2\nkk"},
        {"counts with base prefixes", "010 0x1\ntorta a 1 i k f\nkk"},
        {"octal digit 8 ends the count", "08 0\nkk"},
        {"count that is no number", "x\nkk"},
        {"negative counts", "-3 -1\nkk"},
        {"sugar that is no number", "1 0\ntorta a sok i k f\nkk"},
        {"sugar with a comma", "1 0\ntorta Dobos 12,5 kerek x\nkk"},
        {"sugar beyond the floats", "2 0\ntorta a 1e39 i k f\ntorta b -5e38 n k f\nkk"},
        {"sum beyond the floats", "2 0\ntorta a 3e38 i k f\ntorta b 3e38 n k f\nkk"},
        {"sugars printed in both notations",
         "3 0\ntorta a 1234567 i k f\ntorta b 0.00001 i k f\n"
         "torta c 123.456789 i k f\nkk"},
        {"a word longer than its field", "1 0\ntorta " + long_word + " 2 i k f\nkk"},
        {"count below 16 bits held at its limit", "-99999 1\nfagyi a 2 i i eper\nkk"},
        {"input runs out in an entry", "1 1\ntorta a 2"},
        {"empty input", ""},
    };
}

TEST(SweetsDos, FillsAndQueriesTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("sweets", "SWEETS.EXE", sweets_cases());
}

TEST(SweetsDos, OnAn80286ItFillsAndQueriesTheSame)
{
    REQUIRE_DOSBOX_X();
    expect_dos_equals_linux(
        std::vector<exercisetest::DosProgramCases>{
            {"sweets", "SWEETS.EXE",
             exercisetest::cases_named(sweets_cases(), {"cakes and boxed ice creams", "sum beyond the floats",
                                                        "sugars printed in both notations"})}},
        exercisetest::dosbox_x_80286());
}

// DOS gives the records a heap of about 30 KB (room for some hundred entries):
// a count beyond it ends the program with the runtime's message and status 1
// before the first question, where Linux would ask for every entry.
TEST(SweetsDos, CountsBeyondTheDosHeapEndTheProgram)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("SWEETS.EXE"), "SWEETS.EXE");
    size_t run = dos.add_command("SWEETS.EXE", "1000 1000\n");
    ASSERT_TRUE(dos.run()) << dos.log();
    EXPECT_EQ(dos.result(run).errorlevel, 1);
    const std::string& out = dos.result(run).output;
    EXPECT_NE(out.find("van?"), std::string::npos) << out;
    EXPECT_EQ(out.find("Felt"), std::string::npos) << "no entry is asked for";
}

}  // namespace
