// cupfile built for DOS, run in DOSBox against its Linux build: the 67-byte
// records byte for byte, the count, the exit statuses 0, 1 and 6; and what DOS
// alone can name: devices and read-only files, refused with status 6. The
// records and statuses again on DOSBox-X's 80286 (the runtime's 80386
// instruction handler).
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/tests/dos_comparison.h"
#include "tests/support/dosbox_session.h"

namespace {

using exercisetest::DosCase;
using exercisetest::DosProgramCases;
using exercisetest::expect_dos_equals_linux;

// Answers for `years` years: club, year, city, coach, each on its line.
std::string champions(int years, const std::string& name)
{
    std::string input = name + "\n";
    const char* clubs[] = {"FC Barcelona", "Real Madrid", "FC Barcelona x", "Ferencvarosi TC, a very long club name",
                           "FC Barcelona"};
    for (int y = 0; y < years; ++y) {
        input += std::string(clubs[y % 5]) + "\n";
        input += std::to_string(1990 + y) + (y == 3 ? " and more\n" : y == 4 ? "70000\n" : "\n");
        input += (y == 2 ? "nincs" : "Budapest") + std::string("\n");
        input += (y == 6 ? "sok" : "Edzo Elemer a hosszu nevu") + std::string("\n");
    }
    return input;
}

// Called for each leg: the years' texts are built when the test runs.
std::vector<DosCase> cupfile_cases()
{
    return {
        {"eighteen years", champions(18, "BAJNOK.DAT") + "k", "", {"BAJNOK.DAT"}},
        {"a year that is no number", champions(1, "EGY.DAT") + "FC X\nsok\nB\nE\n", "", {"EGY.DAT"}},
        {"input ends after five years", champions(5, "OT.DAT"), "", {"OT.DAT"}},
        {"input ends at the name", "", "", {}},
        {"an empty name", "\nk", "", {}},
        {"a missing folder", "NINCS/X.DAT\nk", "", {"NINCS/X.DAT"}},
        {"a wildcard", "A?.DAT\nk", "", {}},
        {"a name longer than 79", std::string(85, 'N') + "\nk", "", {}},
    };
}

TEST(CupfileDos, WritesTheSameRecordsAndStatuses)
{
    REQUIRE_DOSBOX();
    expect_dos_equals_linux("cupfile", "CUPFILE.EXE", cupfile_cases());
}

// A shorter table on the slower 80286, where DOSBox-X fails inside itself the
// more often the longer a start runs.
TEST(CupfileDos, OnAn80286ItWritesTheSameRecordsAndStatuses)
{
    REQUIRE_DOSBOX_X();
    expect_dos_equals_linux(
        std::vector<DosProgramCases>{
            {"cupfile", "CUPFILE.EXE",
             exercisetest::cases_named(cupfile_cases(), {"eighteen years", "a year that is no number",
                                                         "input ends after five years", "a missing folder"})}},
        exercisetest::dosbox_x_80286());
}

TEST(CupfileDos, DevicesAndReadOnlyFilesAreRefused)
{
    REQUIRE_DOSBOX();
    dostest::MachineSettings settings;
    settings.unprivileged = true;  // the host file without write permission is read-only to DOS
    dostest::DosboxSession dos(settings);
    dos.copy_in(dostest::dos_program("CUPFILE.EXE"), "CUPFILE.EXE");
    dos.write_file("REGI.DAT", "old records");
    ASSERT_EQ(chmod((dos.folder() + "/c/REGI.DAT").c_str(), 0444), 0);
    size_t null_device = dos.add_command("CUPFILE.EXE", "NUL\nk");
    size_t console = dos.add_command("CUPFILE.EXE", "CON\nk");
    size_t read_only = dos.add_command("CUPFILE.EXE", "REGI.DAT\nk");
    ASSERT_TRUE(dos.run()) << dos.log();
    for (size_t run : {null_device, console, read_only}) {
        EXPECT_EQ(dos.result(run).errorlevel, 6) << run;
        EXPECT_NE(dos.result(run).output.find(" Hib\xA0s f\xA0ljmegad\xA0s"), std::string::npos)
            << dos.result(run).output;
    }
    EXPECT_EQ(dos.read_file("REGI.DAT"), "old records");
}

}  // namespace
