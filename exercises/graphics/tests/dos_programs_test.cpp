// THROWPLO.EXE and PIECHART.EXE in DOSBox against throwplot and piechart on
// Linux, on the same input: the same console output (DOS's CR LF read as LF),
// the same status, and the DOS screen file showing the Linux picture pixel for
// pixel, and its call log (the driver directory among it) equal to the Linux one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/tests/dos_comparison.h"
#include "graphics/tests/graphics_test_support.h"
#include "tests/support/dosbox_session.h"
#include "tests/support/pty_session.h"

namespace {

using exercisetest::lf_line_ends;
using graphics_test::Picture;
using graphics_test::ScratchDir;

// Runs the drawing programs on Linux and as DOS programs, with the same input, and demands the
// same results. compare_with_linux runs each case on Linux at once but only queues its DOS
// command; a single dos.run() then works off the queue, and a second loop compares the two sides.
// The case's index ties them together: it selects the stored Linux result, the DOS command's
// result and the numbered screen and log files. The last test checks the text mode left behind by
// the programs instead of their pictures.
struct Case {
    const char* name;
    const char* program;  // the Linux name; on DOS cut to eight letters, in capitals
    std::string input;    // the answers, then the key
};

std::string dos_name(const std::string& program)
{
    // DOS file names hold at most eight letters before the dot, so "throwplot" becomes "THROWPLO",
    // while "piechart" just fits.
    std::string name = program.substr(0, 8);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string differences(const Picture& dos, const Picture& linux)
{
    // The sizes must agree before the loops run, because at() computes its index from each
    // picture's own width and checks no bounds.
    if (dos.width != linux.width || dos.height != linux.height)
        return "size " + std::to_string(dos.width) + "x" + std::to_string(dos.height);
    int count = 0;
    for (int y = 0; y < dos.height; ++y)
        for (int x = 0; x < dos.width; ++x)
            if (dos.at(x, y) != linux.at(x, y)) ++count;
    return count ? std::to_string(count) + " pixels differ" : "";
}

void compare_with_linux(const std::vector<Case>& cases)
{
    REQUIRE_DOSBOX();
    struct LinuxRun {
        testsupport::PipeRun result;
        std::string calls;
        Picture picture;
        bool has_picture = false;
    };
    std::vector<LinuxRun> linux(cases.size());
    dostest::DosboxSession dos;
    std::vector<size_t> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The folder goes away at the end of this pass, so the picture and the log are read into
        // linux[i] before that.
        ScratchDir dir;
        testsupport::SessionOptions options;
        options.env = {{"GRAPHICS_HEADLESS", "1"},
                       {"EXERCISES_RAW_CP852", "1"},
                       {"GRAPHICS_PNG", dir.file("s.png")},
                       {"GRAPHICS_CALL_LOG", dir.file("calls.log")}};
        options.working_directory = dir.path();
        linux[i].result = testsupport::run_with_pipes(testsupport::program_path(c.program), c.input, options);
        // A missing picture is no failure here. It is only noted, and the DOS run must then leave
        // no screen file either.
        linux[i].has_picture = graphics_test::read_png(dir.file("s.png"), linux[i].picture);
        std::ifstream log(dir.file("calls.log"), std::ios::binary);
        linux[i].calls.assign(std::istreambuf_iterator<char>(log), {});

        const std::string exe = dos_name(c.program) + ".EXE";
        // Several cases run the same program in one session, so its file is copied only for the
        // first of them.
        if (!dos.has_file(exe)) dos.copy_in(dostest::dos_program(exe), exe);
        // These settings stand in the batch just before the command they are for. The number in
        // the names keeps a later case from overwriting the files of an earlier one, since both
        // are read only after the whole session.
        dos.add_batch_line("SET GRAPHICS_PPM=SCREEN" + std::to_string(i) + ".PPM");
        dos.add_batch_line("SET GRAPHICS_CALL_LOG=CALLS" + std::to_string(i) + ".LOG");
        runs.push_back(dos.add_command(dos_name(c.program), c.input));
    }
    ASSERT_TRUE(dos.run()) << dos.log();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const dostest::CommandResult& shown = dos.result(runs[i]);
        EXPECT_EQ(lf_line_ends(shown.output), linux[i].result.output) << c.name;
        // The expected status is whatever Linux gave, not a fixed 0, so inputs that end early or
        // hold no number can be compared too.
        EXPECT_EQ(shown.errorlevel, linux[i].result.exit_status) << c.name;
        const std::string calls = lf_line_ends(dos.read_file("CALLS" + std::to_string(i) + ".LOG"));
        // Comparing inside EXPECT_TRUE keeps two whole logs out of the failure message.
        EXPECT_TRUE(calls == linux[i].calls) << c.name << ": the call logs differ";
        const std::string screen = "SCREEN" + std::to_string(i) + ".PPM";
        EXPECT_EQ(dos.has_file(screen), linux[i].has_picture) << c.name;
        if (linux[i].has_picture && dos.has_file(screen)) {
            Picture picture;
            ASSERT_TRUE(graphics_test::read_ppm(dos.read_file(screen), picture)) << c.name;
            EXPECT_EQ(differences(picture, linux[i].picture), "") << c.name;
        }
    }
}

TEST(DosPrograms, ThrowplotAsOnLinux)
{
    compare_with_linux({
        {"10 m/s at 45 degrees", "throwplot", "10\n45\nk"},
        {"steep angle", "throwplot", "10\n80\nk"},
        {"negative range", "throwplot", "10\n135\nk"},
        {"half a turn: rounding noise along the ground", "throwplot", "10\n180\nk"},
        {"speed 0", "throwplot", "0\n45\nk"},
        {"answers on one line", "throwplot", "  7.5 30\nk"},
        {"an answer that is no number", "throwplot", "abc\n"},
        {"input ends before the key", "throwplot", "10\n45\n"},
    });
}

TEST(DosPrograms, PiechartAsOnLinux)
{
    // The values run 0 to 6 over and over. piechart cuts the count of 60 to 50 and reads 50
    // values, which add up to 147, so ten answers and the k are still unread when it waits for its
    // key.
    std::string sixty = "60\n";
    for (int i = 0; i < 60; ++i) sixty += std::to_string(i % 7) + "\n";
    compare_with_linux({
        {"one value: the whole disc", "piechart", "1\n5\nk"},
        {"one value of 7: 359 degrees", "piechart", "1\n7\nk"},
        {"three equal slices", "piechart", "3\n1\n1\n1\nk"},
        {"many slices, colours past 15", "piechart",
         "18\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\nk"},
        {"a count above 50 is cut", "piechart", sixty + "k"},
        {"a count of 0", "piechart", "0\nk"},
        {"values adding up to 0", "piechart", "2\n3\n-3\nk"},
        {"a value that is no number", "piechart", "2\nx\n"},
        {"input ends early", "piechart", "3\n1\n"},
    });
}

TEST(DosPrograms, ClosegraphGivesBackTheTextModeThatWasThere)
{
    REQUIRE_DOSBOX();
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("THROWPLO.EXE"), "THROWPLO.EXE");
    dos.copy_in(dostest::dos_program("PIECHART.EXE"), "PIECHART.EXE");
    dos.copy_in(dostest::dos_program("VIDMODE.EXE"), "VIDMODE.EXE");
    // 40 columns (mode 1) and 80 (mode 3), each set before a program draws.
    const size_t forty = dos.add_command("VIDMODE 1");
    // Testing with two different modes matters: a program that went back to one fixed mode would
    // pass one of the checks below and fail the other.
    dos.add_command("THROWPLO", "10\n45\nk");
    const size_t after_throwplot = dos.add_command("VIDMODE");
    dos.add_command("VIDMODE 3");
    dos.add_command("PIECHART", "2\n1\n1\nk");
    const size_t after_piechart = dos.add_command("VIDMODE");
    ASSERT_TRUE(dos.run()) << dos.log();
    EXPECT_EQ(lf_line_ends(dos.result(forty).output), "mode 1\n");
    EXPECT_EQ(lf_line_ends(dos.result(after_throwplot).output), "mode 1\n");
    EXPECT_EQ(lf_line_ends(dos.result(after_piechart).output), "mode 3\n");
}

}  // namespace
