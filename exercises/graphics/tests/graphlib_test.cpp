// The graphics layer's own rules: slice angles, pixels of slices, colours, clipping.
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <numbers>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "graphics/graphlib/call_log.h"
#include "graphics/graphlib/frame_buffer.h"
#include "graphics/graphlib/graphlib.h"
#include "graphics/graphlib/png_file.h"
#include "graphics/graphlib/sector.h"
#include "graphics/tests/graphics_test_support.h"
#include "graphics/tests/truncation_cases.h"

namespace graphics {
namespace {

// Checks the graphics layer from the angle rules up to the files it writes. The slice tests draw
// into a FrameBuffer in memory and probe single pixels, which polar() finds from an angle and a
// distance. The file tests work in a fresh ScratchDir and compare what folder_contents() reports
// with what should be there, so stray or changed files show up. Tests that need a file size limit,
// a changed environment or captured error output do that part in a forked child, which reports
// back through a pipe and its exit status.
TEST(SectorRules, AnglesGiveTheSliceThatIsDrawn)
{
    struct Case {
        const char* name;
        int start, end;
        // The fields are start, sweep and full. The start is brought into 0 to 359, the sweep is
        // counted in degrees from it, and a whole disc has both at 0.
        Sector expected;
    };
    // For 400 to 500 the start is 400 % 360 = 40 and the sweep 500 - 400 = 100. For 100 to -300
    // the swap gives -300 to 100, which is 400 degrees and so a whole disc. INT_MAX - INT_MIN does
    // not fit in an int, so the difference has to be taken in a wider type.
    const Case cases[] = {
        {"first third", 0, 120, {0, 120, false}},
        {"last third ends at 360", 240, 360, {240, 120, false}},
        {"0 to 360 is the whole disc", 0, 360, {0, 0, true}},
        {"0 to 359 leaves a degree", 0, 359, {0, 359, false}},
        {"end before start is swapped", 120, 0, {0, 120, false}},
        {"beyond 360 is taken modulo 360", 400, 500, {40, 100, false}},
        {"negative start", -90, 0, {270, 90, false}},
        {"equal angles cover one ray", 45, 45, {45, 0, false}},
        {"two turns is the whole disc", 0, 720, {0, 0, true}},
        {"swapped and more than a turn", 100, -300, {0, 0, true}},
        {"extreme ints do not overflow", INT_MIN, INT_MAX, {0, 0, true}},
        {"extreme start, just below a turn", INT_MAX - 359, INT_MAX, {(INT_MAX - 359) % 360, 359, false}},
    };
    for (const Case& c : cases) {
        Sector s = make_sector(c.start, c.end);
        EXPECT_EQ(s, c.expected) << c.name << ": got start " << s.start << " sweep " << s.sweep << " full " << s.full;
    }
}

TEST(SectorRules, DirectionsInsideAndOutside)
{
    struct Case {
        const char* name;
        Sector sector;
        double degrees;
        bool inside;
    };
    // Both end rays belong to the slice. The slice {270, 180} runs through 0 up to 90, so 10 is
    // inside and 200 is not, and a plain start <= angle <= end test would not do. The whole disc
    // has a sweep of 0, so its flag must decide.
    const Case cases[] = {
        {"inside", {0, 120, false}, 60, true},
        {"start ray included", {0, 120, false}, 0, true},
        {"end ray included", {0, 120, false}, 120, true},
        {"past the end", {0, 120, false}, 120.5, false},
        {"just below the start", {0, 120, false}, 359.5, false},
        {"slice across 0 degrees, after 0", {270, 180, false}, 10, true},
        {"slice across 0 degrees, before 270", {270, 180, false}, 200, false},
        {"whole disc", {0, 0, true}, 359.9, true},
    };
    for (const Case& c : cases) EXPECT_EQ(sector_contains(c.sector, c.degrees), c.inside) << c.name;
}

// A point at `distance` pixels from the centre in the direction `degrees`.
struct Polar {
    int x, y;
};
// The sine is subtracted because rows grow downward while angles turn counterclockwise. From
// centre (319, 239), 60 degrees and 100 pixels give column 319 + 50 = 369 and row 239 - 86.6,
// rounded to 152.
Polar polar(int cx, int cy, double degrees, double distance)
{
    double rad = degrees * std::numbers::pi / 180.0;
    return {static_cast<int>(std::lround(cx + distance * std::cos(rad))),
            static_cast<int>(std::lround(cy - distance * std::sin(rad)))};
}

// Compares squares, so no root has to be rounded. A pixel at exactly the radius counts as inside:
// 229 columns from the centre gives 52441 on both sides, which is not greater.
bool outside_circle(int x, int y, int cx, int cy, int r)
{
    long dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy > long{r} * r;
}

// The same numbers piechart works out on a 640 by 480 screen: 639 / 2, 479 / 2 and 239 - 10. The
// circle spans columns 90 to 548 and rows 10 to 468, so nothing of it is clipped.
constexpr int centre_x = 319, centre_y = 239, radius = 229;

TEST(PieSlicePixels, FillOutlineAndNothingOutsideTheCircle)
{
    FrameBuffer fb;
    draw_pie_slice(fb, centre_x, centre_y, 0, 120, radius, 1, 15);

    // The probes keep clear of the outline: the nearest to a radius is 30 pixels out and 10
    // degrees off, about 5 pixels away, and the farthest is 9 pixels short of the arc.
    for (double degrees : {10.0, 60.0, 110.0})
        for (double distance : {30.0, 120.0, 220.0}) {
            Polar p = polar(centre_x, centre_y, degrees, distance);
            EXPECT_EQ(fb.at(p.x, p.y), 1) << degrees << " degrees, " << distance << " pixels out";
        }
    for (double degrees : {130.0, 200.0, 300.0, 355.0}) {
        Polar p = polar(centre_x, centre_y, degrees, 100);
        EXPECT_EQ(fb.at(p.x, p.y), 0) << "outside the slice at " << degrees << " degrees";
    }
    // The radius along 0 degrees, the arc where it meets the axes.
    for (int x = centre_x; x <= centre_x + radius; ++x) EXPECT_EQ(fb.at(x, centre_y), 15) << "radius at column " << x;
    EXPECT_EQ(fb.at(centre_x, centre_y - radius), 15) << "arc at 90 degrees";
    // The radius along 120 degrees: the pixel on it or its neighbour across.
    for (double distance : {50.0, 150.0}) {
        Polar p = polar(centre_x, centre_y, 120, distance);
        EXPECT_TRUE(fb.at(p.x, p.y) == 15 || fb.at(p.x + 1, p.y) == 15 || fb.at(p.x - 1, p.y) == 15)
            << "radius at 120 degrees, " << distance << " pixels out";
    }
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            // ASSERT stops at the first stray pixel; EXPECT could report a failure for each of the
            // many pixels outside the circle.
            if (outside_circle(x, y, centre_x, centre_y, radius)) {
                ASSERT_EQ(fb.at(x, y), 0) << "drawn outside at " << x << "," << y;
            }
        }
}

TEST(PieSlicePixels, SlicesOfAPieMeetAndKeepTheirColours)
{
    FrameBuffer fb;
    draw_pie_slice(fb, centre_x, centre_y, 0, 120, radius, 1, 15);
    draw_pie_slice(fb, centre_x, centre_y, 120, 240, radius, 2, 15);
    draw_pie_slice(fb, centre_x, centre_y, 240, 360, radius, 3, 15);
    struct Probe {
        double degrees;
        int colour;
    };
    // The probes at 5 and 355 degrees lie about 13 pixels to either side of the radius at 0
    // degrees, which the first and the last slice share. They show that the slice drawn last does
    // not spill over the first one.
    for (Probe probe : {Probe{60, 1}, Probe{180, 2}, Probe{300, 3}, Probe{5, 1}, Probe{355, 3}}) {
        Polar p = polar(centre_x, centre_y, probe.degrees, 150);
        EXPECT_EQ(fb.at(p.x, p.y), probe.colour) << probe.degrees << " degrees";
    }
    // Fills and outlines use colours 1, 2, 3 and 15, so a 0 within the circle can only be a pixel
    // that no slice covered.
    int unfilled_inside = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (!outside_circle(x, y, centre_x, centre_y, radius) && fb.at(x, y) == 0) ++unfilled_inside;
    EXPECT_EQ(unfilled_inside, 0) << "three thirds leave no gap";
}

TEST(PieSlicePixels, WholeDiscHasNoRadiiAndAOneDegreeGapShows)
{
    FrameBuffer full;
    draw_pie_slice(full, centre_x, centre_y, 0, 360, radius, 1, 15);
    // This pixel lies on the ray at 0 degrees, where a slice that is not a whole disc has its
    // radius in colour 15.
    EXPECT_EQ(full.at(centre_x + 100, centre_y), 1) << "no radius is drawn across a whole disc";
    EXPECT_EQ(full.at(centre_x + radius, centre_y), 15) << "the circle line";

    FrameBuffer almost;
    draw_pie_slice(almost, centre_x, centre_y, 0, 359, radius, 1, 15);
    // At 220 pixels out the missing degree is just under 4 pixels wide. The probe falls on row
    // 241, between the radius on row 239 and the one near row 243; closer to the centre the two
    // lines would leave no empty pixel.
    Polar gap = polar(centre_x, centre_y, 359.5, 220);
    EXPECT_EQ(almost.at(gap.x, gap.y), 0) << "the missing degree stays empty";
}

TEST(PieSlicePixels, ColoursAreCutToFourBits)
{
    FrameBuffer fb;
    // Only the low four bits count: 17 becomes 1 and 16 becomes 0, the background. In the slice
    // below, 18 becomes 2 and 31 becomes 15.
    fb.put(10, 10, 17);
    fb.put(11, 10, 16);
    EXPECT_EQ(fb.at(10, 10), 1);
    EXPECT_EQ(fb.at(11, 10), 0);
    draw_pie_slice(fb, centre_x, centre_y, 0, 90, 100, 18, 31);
    EXPECT_EQ(fb.at(centre_x + 50, centre_y - 20), 2);
    EXPECT_EQ(fb.at(centre_x + 50, centre_y), 15);
}

TEST(PieSlicePixels, SlicesReachingOffTheScreenAreClipped)
{
    FrameBuffer fb;
    fb.put(-1, 0, 4);
    fb.put(screen_width, 0, 4);
    fb.put(0, screen_height, 4);
    draw_pie_slice(fb, 0, 0, 270, 360, 300, 4, 15);  // the quarter below and right of the corner
    EXPECT_EQ(fb.at(100, 100), 4);
    EXPECT_EQ(fb.at(0, 150), 15) << "the radius down the left edge";
    draw_pie_slice(fb, INT_MAX, INT_MIN, 0, 360, INT_MAX, 5, 15);  // far away and huge: must not overflow
    draw_pie_slice(fb, centre_x, centre_y, 0, 90, -5, 6, 15);      // a negative radius draws nothing
    // This pixel would be in the quarter slice for a small positive radius, and the two slices
    // drawn before do not reach it, so a 0 here speaks for the negative radius alone.
    EXPECT_EQ(fb.at(centre_x + 1, centre_y - 1), 0);
}

TEST(Truncation, RealsBecomeWholeNumbersTowardZero)
{
    // Seventeen digits are enough to tell any two doubles apart, so a failure names the exact
    // value. The DOS test goes through the same table.
    for (const graphics_test::TruncationCase& c : graphics_test::truncation_cases)
        EXPECT_EQ(truncate_to_int(c.value), c.expected) << std::setprecision(17) << c.value;
}

TEST(PngFile, PictureHoldsTheScreenAndBackground)
{
    graphics_test::ScratchDir dir;
    FrameBuffer fb;
    fb.put(3, 4, 4);
    std::string error;
    // Background 14 is yellow. Pixel (0, 0) was never drawn and still holds colour 0, so it must
    // come out yellow, while colour 4 at (3, 4) stays red.
    ASSERT_TRUE(save_png(dir.file("s.png"), fb, 14, error)) << error;
    graphics_test::Picture picture;
    ASSERT_TRUE(graphics_test::read_png(dir.file("s.png"), picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.at(3, 4), graphics_test::kRgbRed);
    EXPECT_EQ(picture.at(0, 0), graphics_test::kRgbYellow) << "colour 0 shows the background colour";
}

TEST(PngFile, UnwritablePathIsReportedAndLeavesNoFile)
{
    graphics_test::ScratchDir dir;
    std::string error;
    EXPECT_FALSE(save_png(dir.file("missing/s.png"), FrameBuffer{}, 0, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing/s.png")));
}

// What a folder holds: each name with its kind and, for a regular file, its bytes.
std::map<std::string, std::string> folder_contents(const std::string& folder)
{
    namespace fs = std::filesystem;
    // The map sorts by name, so two snapshots compare equal whatever order the folder is listed
    // in.
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // symlink_status does not follow links, so a link is recorded as a link and not as the
        // file it leads to.
        const fs::file_status status = entry.symlink_status();
        std::string what = std::to_string(static_cast<int>(status.type()));
        // Only regular files are opened: reading a FIFO that has no writer would block the test.
        if (status.type() == fs::file_type::regular) {
            std::ifstream in(entry.path(), std::ios::binary);
            what += ":" + std::string(std::istreambuf_iterator<char>(in), {});
        }
        if (status.type() == fs::file_type::symlink) what += "->" + fs::read_symlink(entry.path()).string();
        contents[entry.path().filename().string()] = what;
    }
    return contents;
}

// The stream is a temporary, so the file is written and closed before the caller's next statement.
// A file already there loses its old contents.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Paths that are not a regular file (or nothing) are refused before anything is
// opened: a FIFO would block, a device or folder is not a picture, and the path
// must still be what it was.
TEST(PngFile, PathsThatAreNoPictureFileAreRefusedUntouched)
{
    struct Case {
        const char* name;
        bool (*make)(const std::string& folder);  // false: this kind of file cannot be made here
        const char* path;                         // in the folder
        // Words the error must contain, so that a path refused for some other reason does not
        // pass.
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& f) { return mkfifo((f + "/p").c_str(), 0644) == 0; }, "p", "FIFO"},
        {"a character device (like /dev/full)",
         [](const std::string& f) { return mknod((f + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }, "full",
         "character device"},
        {"a folder", [](const std::string& f) { return std::filesystem::create_directory(f + "/d"); }, "d", "folder"},
        {"a link to a FIFO",
         [](const std::string& f) {
             // A link can be made before its target exists, so the FIFO may follow on the next
             // line.
             std::filesystem::create_symlink("p", f + "/l");
             return mkfifo((f + "/p").c_str(), 0644) == 0;
         },
         "l", "leads to a FIFO"},
        {"a link to nothing",
         [](const std::string& f) {
             std::filesystem::create_symlink("none", f + "/l");
             return true;
         },
         "l", "link to nothing"},
        {"a read-only file",
         [](const std::string& f) {
             write_file(f + "/ro.png", "old picture");
             return chmod((f + "/ro.png").c_str(), 0444) == 0;
         },
         "ro.png", "read-only"},
    };
    for (const Case& c : cases) {
        // Each case needs its own folder, because names such as "p" and "l" come up in more than
        // one.
        graphics_test::ScratchDir dir;
        const bool made = c.make(dir.path());
        if (!made && errno == EPERM) continue;  // a device is made only with the right to make devices
        ASSERT_TRUE(made) << c.name;
        const auto before = folder_contents(dir.path());
        std::string error;
        EXPECT_FALSE(save_png(dir.file(c.path), FrameBuffer{}, 0, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(folder_contents(dir.path()), before) << c.name << ": the folder must be as it was";
    }
}

TEST(PngFile, CompletePictureReplacesTheFileItsPathLeadsTo)
{
    graphics_test::ScratchDir dir;
    FrameBuffer fb;
    fb.put(1, 1, 4);
    std::string error;

    // With the mask 027 a file created with 0666 gets 0640. The old mask is put back before the
    // assertion, which could otherwise leave the test early and hand the changed mask on to later
    // tests.
    const mode_t mask = umask(027);
    const bool created = save_png(dir.file("new.png"), fb, 0, error);
    umask(mask);
    ASSERT_TRUE(created) << error;
    struct stat status {};
    ASSERT_EQ(stat(dir.file("new.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "a new picture has the permissions of any new file";

    write_file(dir.file("s.png"), "old picture");
    // Under the common mask 022 a new file would get 0644, so finding 0604 afterwards shows that
    // the mode came from the replaced file.
    ASSERT_EQ(chmod(dir.file("s.png").c_str(), 0604), 0);
    ASSERT_TRUE(save_png(dir.file("s.png"), fb, 0, error)) << error;
    graphics_test::Picture picture;
    ASSERT_TRUE(graphics_test::read_png(dir.file("s.png"), picture));
    EXPECT_EQ(picture.at(1, 1), graphics_test::kRgbRed);
    ASSERT_EQ(stat(dir.file("s.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u) << "the replaced file's permissions are kept";

    // Through a link: the link stays and the file at its end takes the picture.
    write_file(dir.file("target.png"), "old picture");
    std::filesystem::create_symlink("target.png", dir.file("link.png"));
    ASSERT_TRUE(save_png(dir.file("link.png"), fb, 0, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.png")));
    // Reading by the target's own name shows that the picture went to the file behind the link.
    ASSERT_TRUE(graphics_test::read_png(dir.file("target.png"), picture));
    EXPECT_EQ(picture.at(1, 1), graphics_test::kRgbRed);

    // The four are new.png, s.png, target.png and link.png; a leftover work file would be a fifth.
    EXPECT_EQ(folder_contents(dir.path()).size(), 4u) << "no new file is left beside the pictures";
}

// A write that fails part-way (here: the file size limit, as a full disk would)
// leaves the old picture whole and removes the new file.
TEST(PngFile, FailedWriteKeepsTheOldPicture)
{
    graphics_test::ScratchDir dir;
    write_file(dir.file("s.png"), "old picture");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The size limit and the ignored signal hold for a whole process, and an ordinary process
    // cannot raise a lowered hard limit again, so a child takes them on and ends with them.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process at the limit. Once it is ignored, the write fails
        // with EFBIG instead, whose text holds the "too large" looked for below.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        FrameBuffer noisy;  // a picture that cannot shrink below the limit
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x) noisy.put(x, y, (x * 7 + y * 13 + x * y) % 16);
        std::string error;
        const bool saved = save_png(dir.file("s.png"), noisy, 0, error);
        (void)!write(report[1], error.data(), error.size());
        // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the
        // child cannot print the test output a second time.
        _exit(saved ? 0 : 1);
    }
    // The parent must close its own writing end, or the read loop would never see the end of the
    // pipe.
    close(report[1]);
    std::string error;
    char buf[256];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) error.append(buf, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save must fail";
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // The leading 1 is folder_contents' number for a regular file. As this is the only entry, the
    // partly written new file must be gone.
    EXPECT_EQ(folder_contents(dir.path()), (std::map<std::string, std::string>{{"s.png", "1:old picture"}}));
}

// What a child process left: its exit status and what it wrote to standard error.
struct ChildRun {
    // Stays -1 when the pipe cannot be made, and is also -1 when the child did not end by exiting.
    int status = -1;
    std::string errors;
};

// Runs body in a forked child and uses the int it returns as the exit status. Changes body makes
// to limits, signals or the environment end with the child; only the status and the text on
// standard error come back.
template <typename Body> ChildRun run_in_child(Body body)
{
    int errors[2];
    if (pipe(errors) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        _exit(body());
    }
    close(errors[1]);
    ChildRun run;
    char buf[256];
    // The pipe is emptied before waitpid: a child with more to write than the pipe holds would
    // block, and a parent already waiting for it would never return.
    for (ssize_t n; (n = read(errors[0], buf, sizeof buf)) > 0;) run.errors.append(buf, static_cast<std::size_t>(n));
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A log that cannot be opened or written whole is reported once, and flush()
// tells the program to end with status 1; what stood at the path is untouched.
TEST(CallLogFile, ALogThatCannotBeWrittenWholeIsReported)
{
    struct Case {
        const char* name;
        bool (*make)(const std::string& folder);
        const char* path;
        const char* reason;
        std::size_t size_limit;  // 0: none
    };
    const Case cases[] = {
        {"a FIFO, which would block", [](const std::string& f) { return mkfifo((f + "/log").c_str(), 0644) == 0; },
         "log", "not a regular file", 0},
        {"a folder", [](const std::string& f) { return std::filesystem::create_directory(f + "/log"); }, "log",
         "folder", 0},
        {"a missing folder", [](const std::string&) { return true; }, "none/log", "No such file", 0},
        {"a read-only file, also for root",
         [](const std::string& f) {
             write_file(f + "/log", "old log");
             return chmod((f + "/log").c_str(), 0444) == 0;
         },
         "log", "read-only", 0},
        {"a link to nothing", [](const std::string& f) { return symlink("none", (f + "/log").c_str()) == 0; }, "log",
         "link to nothing", 0},
        {"a full disk part-way", [](const std::string&) { return true; }, "log", "too large", 1000},
    };
    for (const Case& c : cases) {
        graphics_test::ScratchDir dir;
        ASSERT_TRUE(c.make(dir.path())) << c.name;
        const auto before = folder_contents(dir.path());
        const std::string path = dir.file(c.path);
        const ChildRun run = run_in_child([&] {
            if (c.size_limit != 0) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{c.size_limit, c.size_limit};
                // The limit applies to files, not to pipes, so the error message still gets
                // through to the parent.
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            setenv("GRAPHICS_CALL_LOG", path.c_str(), 1);
            CallLog log;
            // Even the shortest line, "putpixel 0 0 4" with its line end, is 15 bytes, so 500
            // lines make at least 7500 and pass the limit of 1000.
            for (int i = 0; i < 500; ++i) log.write("putpixel %d %d %d", i, i, 4);
            return log.flush() ? 0 : 1;
        });
        EXPECT_EQ(run.status, 1) << c.name << ": the log is not whole";
        // The text after the last ": " is taken from the message itself, so this fixes the wording
        // and the path before it and leaves the reason to the next check. It also proves that
        // there is only one report: with two, the first would be missing from the expected text.
        EXPECT_EQ(run.errors,
                  "graphics: cannot write the call log " + path + ": " + run.errors.substr(run.errors.rfind(": ") + 2))
            << c.name;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.name << ": " << run.errors;
        // With a size limit the log can be opened and partly written before it fails, so the
        // folder is compared only in the other cases.
        if (c.size_limit == 0) {
            EXPECT_EQ(folder_contents(dir.path()), before) << c.name << ": the folder must be as it was";
        }
    }
}

TEST(CallLogFile, LogReplacesWhatTheFileItsLinkLeadsToHeld)
{
    graphics_test::ScratchDir dir;
    // The old text has 22 bytes and the new log 11. Writing over it without emptying the file
    // first would leave "longer log" at its end.
    write_file(dir.file("real.log"), "an old and longer log\n");
    std::filesystem::create_symlink("real.log", dir.file("calls.log"));
    const ChildRun run = run_in_child([&] {
        setenv("GRAPHICS_CALL_LOG", dir.file("calls.log").c_str(), 1);
        CallLog log;
        log.write("closegraph");
        return log.flush() ? 0 : 1;
    });
    EXPECT_EQ(run.status, 0) << run.errors;
    // The 3 marks a symbolic link, followed by where it points: the link must survive, and its
    // target must hold the new log and nothing else.
    EXPECT_EQ(folder_contents(dir.path()),
              (std::map<std::string, std::string>{{"calls.log", "3->real.log"}, {"real.log", "1:closegraph\n"}}));
}

}  // namespace
}  // namespace graphics
