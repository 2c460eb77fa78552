// The numeric exercises built for DOS, run in DOSBox against their Linux builds
// on the same input: the main road, edge cases, answers that are no number, and
// input that runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::DosCase;
using exercisetest::expect_dos_equals_linux;

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

const std::vector<DosCase> functab_cases = {
    {"interval in ten steps", "-1\n1\n10\nk", ""},
    {"fractional step count", "0.1\n2.5\n3.7\nk", ""},
    {"points without a value", "-0.5\n0.5\n7\nk", ""},
    {"upper bound asked again", "3\n1\n2\n4\n2\nk", ""},
    {"step count asked again", "0\n1\n0\n-2\nx\n4\nk", ""},
    {"no number, then numbers", "abc\n-2\n2\n5\nk", ""},
    {"huge and tiny values", "1e30\n1e31\n3\nk", ""},
    {"steps too small to move", "1\n1.0000001\n1e9\nk", ""},
    {"input ends at the bound", "1\n", ""},
    {"empty input", "", ""},
};

TEST(NumericDos, FunctabPrintsTheSameTable)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("functab", "FUNCTAB.EXE", functab_cases);
}

const std::vector<DosCase> tegla_cases = {
    {"three cuboids, one cube", "3\n1 2 3\n2 2 2\n1.5 0.25 7\nk", ""},
    {"no cuboid", "0\nk", ""},
    {"negative count", "-4\nk", ""},
    {"sides that are no number", "2\n1 x 3\n4 5 6\nk", ""},
    {"large sides", "1\n1e20 3e19 7.7e18\nk", ""},
    // The product's last bit rounded once to double, as SSE does (an x87 left
    // at 64 bits rounds twice: ...362 becomes ...365; DOSBox's own
    // coprocessor computes in double either way).
    {"volume rounded once", "1\n4390606 8530604 5223163\nk", ""},
    {"input ends inside a cuboid", "2\n1 2 3\n4", ""},
    {"count beyond the arrays", "101\n" + repeated("1 2 1\n", 101) + "k", ""},
};

TEST(NumericDos, TeglaCountsAndMeasuresTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("tégla", "TEGLA.EXE", tegla_cases);
}

const std::vector<DosCase> gradeavg_cases = {
    {"five grades", "5\n5\n4\n3\n2\n4\nk", ""},
    {"headcount 0", "0\nk", ""},
    {"thirds", "3\n1\n1\n2\nk", ""},
    {"sum wraps at 16 bits", "2\n32767\n1\nk", ""},
    {"grade that is no number", "2\nx\n3\nk", ""},
    {"input runs out", "4\n5\n", ""},
};

TEST(NumericDos, GradeavgAveragesTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("gradeavg", "GRADEAVG.EXE", gradeavg_cases);
}

const std::vector<DosCase> runsum_cases = {
    {"three numbers", "5\ni12\ni-3\nnk", ""},
    {"wraps at 16 bits", "32767\ni1\nnk", ""},
    {"no number adds the last one again", "4\nix\nnk", ""},
    {"input ends at a number", "7\ni", ""},
    {"empty input", "", ""},
};

TEST(NumericDos, RunsumAddsTheSame)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("runsum", "RUNSUM.EXE", runsum_cases);
}

// The one numeric exercise without floats runs on an 80286 too (a shorter
// table there, where DOSBox-X fails inside itself the more often the longer a
// start runs).
TEST(NumericDos, OnAn80286RunsumAddsTheSame)
{
    REQUIRE_DOSBOX_X();
    expect_dos_equals_linux(
        std::vector<exercisetest::DosProgramCases>{
            {"runsum", "RUNSUM.EXE",
             exercisetest::cases_named(runsum_cases, {"three numbers", "wraps at 16 bits", "input ends at a number"})}},
        exercisetest::dosbox_x_80286());
}

// The float programs on an 80286 with its 80287 (the handler runs the x87
// forms there), each in a start of its own with a shorter table.
TEST(NumericDos, OnAn80286TheFloatProgramsComputeTheSame)
{
    REQUIRE_DOSBOX_X();
    using exercisetest::cases_named;
    for (const exercisetest::DosProgramCases& program : std::vector<exercisetest::DosProgramCases>{
             {"functab", "FUNCTAB.EXE", cases_named(functab_cases, {"interval in ten steps", "huge and tiny values"})},
             {"tégla", "TEGLA.EXE", cases_named(tegla_cases, {"three cuboids, one cube", "volume rounded once"})},
             {"gradeavg", "GRADEAVG.EXE", cases_named(gradeavg_cases, {"five grades", "thirds"})}}) {
        expect_dos_equals_linux({program}, exercisetest::dosbox_x_80286());
    }
}

// Without a coprocessor the float programs end at once with the message and
// status 1; a program without floats runs on the same machine.
TEST(NumericDos, WithoutACoprocessorTheFloatProgramsStop)
{
    REQUIRE_DOSBOX_X();
    for (const char* cputype : {"286", "386"}) {
        SCOPED_TRACE(cputype);
        dostest::MachineSettings machine = exercisetest::dosbox_x_80286();
        machine.cputype = cputype;
        machine.fpu = false;
        dostest::DosboxSession dos(machine);
        std::vector<size_t> runs;
        for (const char* name : {"FUNCTAB.EXE", "TEGLA.EXE", "GRADEAVG.EXE"}) {
            dos.copy_in(dostest::dos_program(name), name);
            runs.push_back(dos.add_command(name, "1\n2\n3\nk"));
        }
        dos.copy_in(dostest::dos_program("RUNSUM.EXE"), "RUNSUM.EXE");
        size_t runsum = dos.add_command("RUNSUM.EXE", "5\nnk");
        ASSERT_TRUE(dos.run()) << dos.log();
        for (size_t run : runs) {
            EXPECT_EQ(dos.result(run).output, "This program needs a math coprocessor.\r\n") << run;
            EXPECT_EQ(dos.result(run).errorlevel, 1) << run;
        }
        EXPECT_NE(dos.result(runsum).output.find("Adjon meg"), std::string::npos) << dos.result(runsum).output;
        EXPECT_EQ(dos.result(runsum).errorlevel, 0);
    }
}

}  // namespace
