// The graphics layer on DOS, in DOSBox, against the Linux one: the calls that the
// Linux throwplot and piechart make, replayed through the DOS layer by
// GFXPLAY.EXE, leave the VGA showing what the Linux frame buffer holds, pixel
// for pixel; and the screen file is written only whole, in place of the old.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/graphlib/graphlib.h"
#include "graphics/tests/graphics_test_support.h"
#include "graphics/tests/truncation_cases.h"
#include "tests/support/dosbox_session.h"
#include "tests/support/pty_session.h"

namespace {

using graphics_test::Picture;
using graphics_test::ScratchDir;

struct LinuxRun {
    std::string calls;  // the call log's bytes
    Picture picture;
};

LinuxRun run_on_linux(const std::string& program, const std::string& input, ScratchDir& dir)
{
    testsupport::SessionOptions options;
    options.env = {{"GRAPHICS_HEADLESS", "1"},
                   {"EXERCISES_RAW_CP852", "1"},
                   {"GRAPHICS_CALL_LOG", dir.file(program + ".log")},
                   {"GRAPHICS_PNG", dir.file(program + ".png")}};
    options.working_directory = dir.path();
    auto result = testsupport::run_with_pipes(testsupport::program_path(program), input, options);
    EXPECT_EQ(result.exit_status, 0) << program;
    LinuxRun run;
    std::ifstream log(dir.file(program + ".log"), std::ios::binary);
    run.calls.assign(std::istreambuf_iterator<char>(log), {});
    EXPECT_TRUE(graphics_test::read_png(dir.file(program + ".png"), run.picture)) << program;
    return run;
}

// The pixels where two pictures differ, the first few of them named.
std::string differences(const Picture& dos, const Picture& linux)
{
    if (dos.width != linux.width || dos.height != linux.height)
        return "size " + std::to_string(dos.width) + "x" + std::to_string(dos.height);
    int count = 0;
    std::string named;
    for (int y = 0; y < dos.height; ++y)
        for (int x = 0; x < dos.width; ++x)
            if (dos.at(x, y) != linux.at(x, y) && ++count <= 5) {
                char text[64];
                std::snprintf(text, sizeof text, " (%d,%d) %06X not %06X", x, y, dos.at(x, y), linux.at(x, y));
                named += text;
            }
    return count ? std::to_string(count) + " pixels differ:" + named : "";
}

// The DOS build converts reals to screen coordinates with the coprocessor's own
// truncation; each value of the table must give what the Linux build gives.
TEST(DosGraphics, TruncationMatchesTheLinuxBuild)
{
    REQUIRE_DOSBOX();
    std::string linux_output;
    for (const graphics_test::TruncationCase& c : graphics_test::truncation_cases)
        linux_output += std::to_string(graphics::truncate_to_int(c.value)) + "\r\n";
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("TRUNCCHK.EXE"), "TRUNCCHK.EXE");
    const size_t run = dos.add_command("TRUNCCHK");
    ASSERT_TRUE(dos.run()) << dos.log();
    EXPECT_EQ(dos.result(run).output, linux_output);
    EXPECT_EQ(dos.result(run).errorlevel, 0);
}

TEST(DosGraphics, ScreenShowsTheLinuxFrameBuffer)
{
    REQUIRE_DOSBOX();
    struct Case {
        const char* name;
        const char* program;
        const char* input;  // the answers, then the key
    };
    const Case cases[] = {
        {"10 m/s at 45 degrees", "throwplot", "10\n45\nk"},
        {"steep angle: the height sets the scale", "throwplot", "10\n80\nk"},
        {"negative range: yellow, nothing plotted", "throwplot", "10\n135\nk"},
        {"one slice, the whole disc", "piechart", "1\n5\nk"},
        {"one slice of 359 degrees", "piechart", "1\n7\nk"},
        {"many slices, colours past 15 cut to four bits", "piechart",
         "18\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\nk"},
        {"negative values", "piechart", "3\n5\n-2\n4\nk"},
    };
    ScratchDir dir;
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("GFXPLAY.EXE"), "GFXPLAY.EXE");
    std::vector<LinuxRun> linux;
    std::vector<size_t> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ScratchDir case_dir;
        linux.push_back(run_on_linux(cases[i].program, cases[i].input, case_dir));
        const std::string n = std::to_string(i);
        dos.write_file("CALLS" + n + ".LOG", linux.back().calls);
        dos.add_batch_line("SET GRAPHICS_PPM=SCREEN" + n + ".PPM");
        runs.push_back(dos.add_command("GFXPLAY CALLS" + n + ".LOG"));
    }
    ASSERT_TRUE(dos.run()) << dos.log();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(dos.result(runs[i]).errorlevel, 0) << cases[i].name << ": " << dos.result(runs[i]).output;
        Picture shown;
        ASSERT_TRUE(graphics_test::read_ppm(dos.read_file("SCREEN" + n + ".PPM"), shown)) << cases[i].name;
        EXPECT_EQ(differences(shown, linux[i].picture), "") << cases[i].name;
    }
}

TEST(DosGraphics, ScreenFileIsWrittenWholeOrNotAtAll)
{
    REQUIRE_DOSBOX();
    const std::string calls = "detectgraph 1 0\ninitgraph 1 0 drivers\nsetbkcolor 1\nputpixel 0 0 4\nclosegraph\n";
    struct Case {
        const char* name;
        const char* target;
        int status;
        bool replaced;  // the target holds a screen afterwards
    };
    const Case cases[] = {
        {"an old file is replaced", "OLD.PPM", 0, true},
        {"a commit stopped midway is recovered first", "STOP.PPM", 0, true},
        {"a new file in a folder", "PICS\\NEW.PPM", 0, true},
        {"a folder that does not exist", "NONE\\NEW.PPM", 1, false},
        {"a device", "NUL", 1, false},
    };
    dostest::DosboxSession dos;
    dos.copy_in(dostest::dos_program("GFXPLAY.EXE"), "GFXPLAY.EXE");
    dos.write_file("CALLS.LOG", calls);
    dos.write_file("OLD.PPM", "old picture");
    // A user's own files named like the first pair of the new file and the
    // backup: the replacement takes another pair and leaves them alone.
    dos.write_file("OLD.$00", "a user's file");
    dos.write_file("OLD.~01", "another user's file");
    // What a run stopped between its renames leaves: the target gone, the
    // complete new file and the old file's backup. The next run puts the
    // backup back before it replaces the target, so nothing stays behind.
    dos.write_file("STOP.$00", "new picture");
    dos.write_file("STOP.~00", "old picture");
    dos.add_batch_line("mkdir PICS");
    std::vector<size_t> runs;
    for (const Case& c : cases) {
        dos.add_batch_line(std::string("SET GRAPHICS_PPM=") + c.target);
        runs.push_back(dos.add_command("GFXPLAY CALLS.LOG"));
    }
    dos.add_batch_line("SET GRAPHICS_PPM=");
    const size_t unset = dos.add_command("GFXPLAY CALLS.LOG");
    ASSERT_TRUE(dos.run()) << dos.log();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(dos.result(runs[i]).errorlevel, c.status) << c.name;
        if (c.replaced) {
            Picture shown;
            std::string target = c.target;
            for (char& ch : target)
                if (ch == '\\') ch = '/';
            ASSERT_TRUE(graphics_test::read_ppm(dos.read_file(target), shown)) << c.name;
            EXPECT_EQ(shown.at(0, 0), graphics_test::kRgbRed) << c.name;
            EXPECT_EQ(shown.at(1, 0), graphics_test::rgb_blue) << c.name << ": colour 0 in the background colour";
        }
    }
    EXPECT_EQ(dos.result(unset).errorlevel, 0) << "no file asked for";
    EXPECT_EQ(dos.read_file("OLD.$00"), "a user's file");
    EXPECT_EQ(dos.read_file("OLD.~01"), "another user's file");
    for (const char* left : {"OLD.$01", "OLD.~00", "OLD.$02", "OLD.~02", "STOP.$00", "STOP.~00", "STOP.$01", "STOP.~01",
                             "PICS/NEW.$00", "PICS/NEW.~00", "NUL.$00"})
        EXPECT_FALSE(dos.has_file(left)) << left << " left behind";
}

}  // namespace
