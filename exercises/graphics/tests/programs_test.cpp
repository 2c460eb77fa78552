// throwplot and piechart run as a user runs them, headless, with their graphics
// calls recorded and their final screen saved as a PNG picture.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/tests/graphics_test_support.h"
#include "tests/support/pty_session.h"

namespace {

using graphics_test::Call;
using graphics_test::calls_named;
using graphics_test::ScratchDir;

// A program run on pipes with its answers, a key for its key wait, and the
// graphics settings pointing into a scratch folder.
struct ProgramRun {
    std::string output;
    // Stays -1 until run_headless has stored the program's real status.
    int exit_status = -1;
    std::vector<Call> calls;
    // Kept with the results because the tests open screen.png through it after the run has
    // returned.
    ScratchDir dir;
};

// Fills run from one complete run. The input has to hold every answer and normally one more
// character for the key wait, since nothing can be typed later. Each ProgramRun brings its own
// folder, so two runs in one test do not share a log or a picture.
void run_headless(ProgramRun& run, const std::string& program, const std::string& input)
{
    testsupport::SessionOptions options;
    options.env = {{"GRAPHICS_HEADLESS", "1"},
                   {"GRAPHICS_CALL_LOG", run.dir.file("calls.log")},
                   {"GRAPHICS_PNG", run.dir.file("screen.png")}};
    // An empty folder: the programs' driver directory does not exist there.
    options.working_directory = run.dir.path();
    auto result = testsupport::run_with_pipes(testsupport::program_path(program), input, options);
    run.output = result.output;
    run.exit_status = result.exit_status;
    // Read after the program has ended, so the log holds the calls up to the last one, closegraph
    // included.
    run.calls = graphics_test::read_calls(run.dir.file("calls.log"));
}

// The calls that set up and end graphics mode, in the order made.
std::vector<std::string> frame_calls(const std::vector<Call>& calls)
{
    // The drawing calls are filtered out by name instead of the frame calls being picked, so a
    // call nobody expected lands in the list and fails the comparison.
    std::vector<std::string> names;
    for (const Call& c : calls)
        if (c.name != "putpixel" && c.name != "setfillstyle" && c.name != "pieslice") names.push_back(c.name);
    return names;
}

// --- piechart --------------------------------------------------------------

struct Slice {
    // Angles are in degrees as the program passed them, not reduced to 0..360: the cases below
    // expect values such as 540 and -3901.
    long start, end, colour;
    // Memberwise comparison, which lets EXPECT_EQ compare whole vectors of slices.
    bool operator==(const Slice&) const = default;
};

// Rebuilds the slices from the log. A pieslice call carries no colour, so each slice gets the one
// set by the latest setfillstyle before it; the order of the log therefore matters. The centre,
// radius and fill pattern are checked on the way, as they are the same for every slice.
std::vector<Slice> slices_of(const std::vector<Call>& calls)
{
    std::vector<Slice> slices;
    // Marks that no fill style has been set yet. A slice drawn that early would keep -1 and match
    // no expected colour.
    long colour = -1;
    for (const Call& c : calls) {
        if (c.name == "setfillstyle") {
            EXPECT_EQ(c.arg(0), 1) << "solid fill";
            colour = c.arg(1);
        }
        if (c.name == "pieslice") {
            EXPECT_EQ(c.arg(0), 319);
            EXPECT_EQ(c.arg(1), 239);
            EXPECT_EQ(c.arg(4), 229) << "radius";
            slices.push_back({c.arg(2), c.arg(3), colour});
        }
    }
    return slices;
}

TEST(Piechart, SlicesFollowTheValues)
{
    struct Case {
        const char* name;
        const char* input;
        std::vector<Slice> slices;
    };
    // The expected angles are the running total times 360 / sum, cut toward zero. For 3 and -1 the
    // sum is 2, so a unit is 180 degrees: the first slice ends at 540 and the second goes back to
    // 360. For 30000 twice, 60000 wraps to 60000 - 65536 = -5536, a unit is about -0.065 degrees,
    // and the ends are -1950.87 and -3901.73, cut to -1950 and -3901. The 359 for a single 7 pins
    // a rounding loss: the exact result would be 360.
    const Case cases[] = {
        {"three equal values", "3\n1\n1\n1\n", {{0, 120, 1}, {120, 240, 2}, {240, 360, 3}}},
        {"three to one", "2\n3\n1\n", {{0, 270, 1}, {270, 360, 2}}},
        {"a single 5 is the whole circle", "1\n5\n", {{0, 360, 1}}},
        {"a single 7 ends at 359", "1\n7\n", {{0, 359, 1}}},
        {"a negative value goes back", "2\n3\n-1\n", {{0, 540, 1}, {540, 360, 2}}},
        {"the sum wraps at 16 bits", "2\n30000\n30000\n", {{0, -1950, 1}, {-1950, -3901, 2}}},
        {"a value that is no number counts as 0", "3\n1\nabc\n", {{0, 360, 1}, {360, 360, 2}, {360, 360, 3}}},
        {"count 0: nothing to draw", "0\n", {}},
        {"negative count: nothing to draw", "-3\n", {}},
        {"values adding up to 0: nothing to draw", "2\n4\n-4\n", {}},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        // The x after the answers is the key that ends the key wait.
        run_headless(run, "piechart", std::string(c.input) + "x");
        EXPECT_EQ(run.exit_status, 0) << c.name;
        EXPECT_EQ(slices_of(run.calls), c.slices) << c.name;
        // Holds for the cases with nothing to draw as well: graphics mode is still entered and
        // left.
        EXPECT_EQ(frame_calls(run.calls), (std::vector<std::string>{"detectgraph", "initgraph", "closegraph"}))
            << c.name;
    }
}

TEST(Piechart, PromptsAndDriverDirectory)
{
    ProgramRun run;
    run_headless(run, "piechart", "2\n5\n6\nx");
    // "Hány adat lesz?" in code page 852.
    EXPECT_EQ(run.output, "H\xA0ny adat lesz?\nA 1. adat:\nA 2. adat:");
    // Stops the test here if the log is too short, because calls[1] below would then read past the
    // end.
    ASSERT_GE(run.calls.size(), 2u);
    EXPECT_EQ(run.calls[1].args, (std::vector<std::string>{"1", "0", "drivers"}))
        << "initgraph with the detected driver";
}

TEST(Piechart, CountAboveFiftyIsCutToFifty)
{
    std::string input = "60\n";
    // Sixty values are supplied, ten more than should be asked for, so a program that failed to
    // cut the count would find input for prompt 51.
    for (int i = 0; i < 60; ++i) input += "1\n";
    ProgramRun run;
    run_headless(run, "piechart", input + "x");
    EXPECT_NE(run.output.find("\nA 50. adat:"), std::string::npos);
    EXPECT_EQ(run.output.find("A 51."), std::string::npos);
    std::vector<Slice> slices = slices_of(run.calls);
    ASSERT_EQ(slices.size(), 50u);
    // Each of the 50 equal values takes 7.2 degrees, so the last slice starts at 49 * 7.2 = 352.8,
    // cut to 352.
    EXPECT_EQ(slices.back(), (Slice{352, 360, 50})) << "50 values share the circle, colour numbers run on";
}

TEST(Piechart, PictureShowsTheSlices)
{
    ProgramRun run;
    run_headless(run, "piechart", "3\n1\n1\n1\nx");
    EXPECT_FALSE(std::filesystem::exists(run.dir.file("drivers"))) << "graphics mode starts without its directory";
    graphics_test::Picture picture;
    ASSERT_TRUE(graphics_test::read_png(run.dir.file("screen.png"), picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    // The sample points lie in the middle of the three slices, about 100 pixels from the centre
    // and so well inside the radius of 229. For 60 degrees the offsets are 100 * cos 60 = 50 and
    // 100 * sin 60 = 87; the 87 is subtracted because rows count downwards.
    EXPECT_EQ(picture.at(319 + 50, 239 - 87), graphics_test::rgb_blue) << "60 degrees";
    EXPECT_EQ(picture.at(319 - 100, 239), graphics_test::rgb_green) << "180 degrees";
    EXPECT_EQ(picture.at(319 + 50, 239 + 87), graphics_test::rgb_cyan) << "300 degrees";
    EXPECT_EQ(picture.at(319 + 100, 239), graphics_test::kRgbWhite) << "outline along 0 degrees";
    EXPECT_EQ(picture.at(5, 5), graphics_test::rgb_black) << "outside the circle";
}

// Both programs end with status 1 when the picture asked for cannot be saved, and
// the path keeps what it held.
TEST(PictureFile, UnsavedPictureEndsWithStatus1)
{
    struct Case {
        const char* program;
        const char* input;
    };
    for (Case c : {Case{"piechart", "1\n5\nx"}, Case{"throwplot", "10\n45\nx"}}) {
        ScratchDir dir;
        // Opening a FIFO for writing normally blocks until someone reads it, and nobody does here,
        // so a program that simply opened the path would hang.
        ASSERT_EQ(mkfifo(dir.file("screen.png").c_str(), 0644), 0);
        testsupport::SessionOptions options;
        options.env = {{"GRAPHICS_HEADLESS", "1"}, {"GRAPHICS_PNG", dir.file("screen.png")}};
        // Turns such a hang into a failed check instead of a stuck test run.
        options.timeout = std::chrono::seconds(5);
        auto result = testsupport::run_with_pipes(testsupport::program_path(c.program), c.input, options);
        EXPECT_EQ(result.exit_status, 1) << c.program << " (-1: it blocked on the FIFO)";
        // The path must still be the FIFO, neither replaced by a picture nor removed.
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("screen.png"))) << c.program;
    }
}

// A call log that cannot be written ends the run with status 1 too, without
// waiting on a FIFO; the picture is still saved.
TEST(CallLogFile, UnwritableLogEndsWithStatus1)
{
    for (const char* program : {"piechart", "throwplot"}) {
        ScratchDir dir;
        ASSERT_EQ(mkfifo(dir.file("calls.log").c_str(), 0644), 0);
        testsupport::SessionOptions options;
        options.env = {{"GRAPHICS_HEADLESS", "1"},
                       {"GRAPHICS_CALL_LOG", dir.file("calls.log")},
                       {"GRAPHICS_PNG", dir.file("screen.png")}};
        options.timeout = std::chrono::seconds(5);
        // The std::string makes this compare the text; == on two char pointers would compare
        // addresses.
        const char* input = std::string(program) == "piechart" ? "1\n5\nx" : "10\n45\nx";
        auto result = testsupport::run_with_pipes(testsupport::program_path(program), input, options);
        EXPECT_EQ(result.exit_status, 1) << program << " (-1: it blocked on the FIFO)";
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("calls.log"))) << program;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("screen.png"))) << program;
    }
}

TEST(Piechart, UnreachableDisplayMeansHeadless)
{
    ScratchDir dir;
    testsupport::SessionOptions options;
    // GRAPHICS_HEADLESS is left out on purpose here: the program has to fall back by itself when
    // the display cannot be opened. The LeakSanitizer suppressions matter because a reported leak
    // would change the exit status checked below.
    options.env = {{"DISPLAY", ":4093"},
                   {"GRAPHICS_PNG", dir.file("screen.png")},
                   {"LSAN_OPTIONS", "suppressions=" GRAPHICS_LSAN_SUPPRESSIONS}};
    options.working_directory = dir.path();
    auto result = testsupport::run_with_pipes(testsupport::program_path("piechart"), "1\n5\nx", options);
    EXPECT_EQ(result.exit_status, 0);
    graphics_test::Picture picture;
    ASSERT_TRUE(graphics_test::read_png(dir.file("screen.png"), picture));
    // The single value makes one full circle in colour 1, and this point is 139 rows above the
    // centre, inside the radius.
    EXPECT_EQ(picture.at(319, 100), graphics_test::rgb_blue) << "drawn in memory all the same";
}

// --- throwplot -------------------------------------------------------------

struct Plot {
    std::vector<Call> points;
    // The starting values lie outside the screen, so the first point replaces all of them.
    long min_row = 1 << 30, max_row = -1, max_column = -1;
};

// Collects the points in the order they were drawn and the extremes they reach. The arguments of
// putpixel are column, row and colour, and a smaller row is higher on the screen.
Plot plot_of(const std::vector<Call>& calls)
{
    Plot plot;
    plot.points = calls_named(calls, "putpixel");
    for (const Call& p : plot.points) {
        EXPECT_EQ(p.arg(2), 4) << "red points";
        plot.max_column = std::max(plot.max_column, p.arg(0));
        plot.min_row = std::min(plot.min_row, p.arg(1));
        plot.max_row = std::max(plot.max_row, p.arg(1));
    }
    return plot;
}

// The closing sentence of the output. The distance is passed as text so that its six decimals are
// compared exactly. A hex escape takes in every hex digit after it, so a letter from a to f must
// not directly follow \x82 in the literal.
std::string distance_text(const std::string& distance)
{
    return "A pont " + distance + " m\x82terre esett le a monitoron BEL'U'L!!! ";
}

// The range is v * v * sin(2 * angle) / g: with 10 m/s and 45 degrees, 100 / 9.81 = 10.193680 m.
// The top is a quarter of that, so the width decides the scale and the curve stays low.
TEST(Throwplot, FortyFiveDegreesFillsTheWidth)
{
    ProgramRun run;
    run_headless(run, "throwplot", "10\n45\nx");
    EXPECT_EQ(run.output,
              "Adja meg a kezd\x8Bsebess\x82g\x82t (m/s-ben):\n"
              "Adja meg a kezd\x8B sz\x94get a vizszinteshez k\x82pest (fokban):\n" +
                  distance_text("10.193680"));
    EXPECT_EQ(frame_calls(run.calls),
              (std::vector<std::string>{"detectgraph", "initgraph", "setbkcolor", "closegraph"}));
    EXPECT_EQ(calls_named(run.calls, "setbkcolor").at(0).arg(0), 14);

    Plot plot = plot_of(run.calls);
    ASSERT_FALSE(plot.points.empty());
    EXPECT_EQ(plot.points.front().args, (std::vector<std::string>{"0", "479", "4"})) << "launch point";
    EXPECT_GE(plot.max_column, 638) << "the range spans the width";
    EXPECT_GT(plot.min_row, 20) << "the top stays more than 20 pixels below the edge";
    EXPECT_NEAR(static_cast<double>(plot.points.size()), 5.0 * 479, 5) << "five points per row of range";
}

// At 80 degrees the curve is about 4.94 m high and 3.49 m wide. Scaled to the full width it would
// be some 900 rows tall, so the height sets the scale: the top lands on row 20 and the curve ends
// near the middle of the screen.
TEST(Throwplot, SteepAngleFillsTheHeightOnly)
{
    ProgramRun run;
    run_headless(run, "throwplot", "10\n80\nx");
    Plot plot = plot_of(run.calls);
    EXPECT_EQ(plot.min_row, 20);
    EXPECT_LT(plot.max_column, 639);
    EXPECT_EQ(plot.max_row, 479);
}

TEST(Throwplot, RangesWithoutAPlot)
{
    struct Case {
        const char* name;
        const char* input;
        const char* distance;
    };
    // The negative distance is 10.19368 * sin 240 = -8.827987. For 1e30 the squared speed, 1e60,
    // is beyond the largest float, about 3.4e38, hence inf.
    const Case cases[] = {
        {"backwards: negative range", "10\n120\n", "-8.827987"},
        {"angle 0", "10\n0\n", "0.000000"},
        {"speed 0", "0\n45\n", "0.000000"},
        {"speed too large for a float", "1e30\n45\n", "inf"},
        {"range below the smallest scale", "1e-20\n45\n", "0.000000"},
        // The height's scale is finite and chosen, but a step along a range of 1e-42 m
        // rounds to no float: the walk could not end.
        {"a step too small to move along the range", "8e-18\n89.99999\n", "0.000000"},
        {"no number typed", "tiz\n", "0.000000"},
    };
    for (const Case& c : cases) {
        ProgramRun run;
        run_headless(run, "throwplot", std::string(c.input) + "x");
        EXPECT_EQ(run.exit_status, 0) << c.name;
        // Only the end is compared, since the prompts come first in the same output.
        EXPECT_TRUE(run.output.ends_with(distance_text(c.distance))) << c.name << ": " << run.output;
        EXPECT_TRUE(calls_named(run.calls, "putpixel").empty()) << c.name;
        // Without a plot the program still sets the background and leaves graphics mode in order.
        EXPECT_EQ(frame_calls(run.calls),
                  (std::vector<std::string>{"detectgraph", "initgraph", "setbkcolor", "closegraph"}))
            << c.name;
    }
}

// At 1e-17 m/s the height's scale overflows a float, but the range's is the smaller
// and finite: the curve is the picture of any other speed at that angle (the points'
// rounding differs a little, the pixels they set do not).
TEST(Throwplot, VanishingSpeedPlotsTheSameCurve)
{
    // At 1e-17 m/s and 10 degrees the range is about 3.5e-36 m, and 639 columns over it give a
    // scale near 1.8e38, which a float still holds. The height, about 1.5e-37 m, would need about
    // 3e39, which it does not.
    ProgramRun tiny, usual;
    run_headless(tiny, "throwplot", "1e-17\n10\nx");
    run_headless(usual, "throwplot", "10\n10\nx");
    // Five points for each of 479 steps, 5 * 479 = 2395, whatever the speed.
    EXPECT_EQ(calls_named(tiny.calls, "putpixel").size(), 2395u);
    EXPECT_EQ(calls_named(usual.calls, "putpixel").size(), 2395u);
    graphics_test::Picture tiny_picture, usual_picture;
    ASSERT_TRUE(graphics_test::read_png(tiny.dir.file("screen.png"), tiny_picture));
    ASSERT_TRUE(graphics_test::read_png(usual.dir.file("screen.png"), usual_picture));
    // Compared inside EXPECT_TRUE so that a mismatch prints this message and not the pixel data.
    EXPECT_TRUE(tiny_picture.rgb == usual_picture.rgb) << "the two curves must cover the same pixels";
}

// The exact range at 180 degrees is 0, but 2 pi rounded to a float is about 1.7e-7 too large, so
// its sine is not quite 0. Times 10.19 m that prints as 0.000002, a positive range, which is
// plotted as a flat line.
TEST(Throwplot, HalfTurnPlotsTheRoundingAlongTheGround)
{
    ProgramRun run;
    run_headless(run, "throwplot", "10\n180\nx");
    EXPECT_TRUE(run.output.ends_with(distance_text("0.000002"))) << run.output;
    Plot plot = plot_of(run.calls);
    EXPECT_GE(plot.min_row, 478);
    EXPECT_LE(plot.max_row, 479);
}

TEST(Throwplot, PictureShowsTheCurveOnYellow)
{
    ProgramRun run;
    run_headless(run, "throwplot", "10\n45\nx");
    graphics_test::Picture picture;
    ASSERT_TRUE(graphics_test::read_png(run.dir.file("screen.png"), picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.at(0, 479), graphics_test::kRgbRed) << "launch point";
    // The curve peaks about 639 / 4 = 160 rows above row 479, near row 319, so row 100 is clear of
    // it.
    EXPECT_EQ(picture.at(320, 100), graphics_test::kRgbYellow) << "background above the curve";
    // The top of the curve, in the middle column, between rows 21 and 479.
    int red_in_middle = 0;
    for (int y = 0; y < 480; ++y) red_in_middle += picture.at(319, y) == graphics_test::kRgbRed;
    EXPECT_GT(red_in_middle, 0);
}

// The inputs stop before the first answer, between answers, or before the key. End of input must
// count as the missing answer and as the key, or the program would wait forever.
TEST(EndOfInput, RunEndsWithoutAKey)
{
    struct Case {
        const char* program;
        const char* input;
    };
    for (Case c :
         {Case{"throwplot", ""}, Case{"throwplot", "10\n"}, Case{"piechart", ""}, Case{"piechart", "3\n1\n"}}) {
        ProgramRun run;
        run_headless(run, c.program, c.input);
        EXPECT_EQ(run.exit_status, 0) << c.program << " with input '" << c.input << "'";
        // back() on an empty vector is undefined, so the test stops here when nothing was logged.
        ASSERT_FALSE(run.calls.empty()) << c.program;
        EXPECT_EQ(run.calls.back().name, "closegraph") << c.program;
    }
}

// --- the key wait, on a terminal ------------------------------------------

// The programs show their result and keep graphics mode on until a key comes.
TEST(KeyWait, ScreenIsClearedAndGraphicsModeLastsUntilAKey)
{
    struct Case {
        const char* program;
        const char* answers;
        const char* first_prompt;
        // Text that shows the program has got as far as its last prompt or its result.
        const char* shown_before_key;
    };
    const Case cases[] = {
        {"throwplot", "10\n45\n", "Adja meg", "BEL'U'L!!! "},
        {"piechart", "1\n5\n", "H\xA0ny adat", "A 1. adat:"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        testsupport::SessionOptions options;
        options.env = {{"GRAPHICS_HEADLESS", "1"}, {"GRAPHICS_CALL_LOG", dir.file("calls.log")}};
        testsupport::PtySession session(testsupport::program_path(c.program), options);
        session.type(c.answers);
        ASSERT_TRUE(session.wait_for(c.shown_before_key)) << c.program << session.output();
        // The terminal sequences for moving the cursor to the top left and erasing the screen.
        const auto cleared = session.output().find("\x1b[H\x1b[2J");
        EXPECT_NE(cleared, std::string::npos) << c.program << ": the text screen is cleared";
        EXPECT_LT(cleared, session.output().find(c.first_prompt)) << c.program << ": before the first prompt";
        // The drawing is recorded before the key wait; closegraph waits for the key.
        bool drawn = false;
        // The program writes the log while this test reads it, and piechart's awaited text appears
        // before its answer is even processed, so the log is polled: 200 tries 10 ms apart, about
        // two seconds at most.
        for (int tries = 0; tries < 200 && !drawn; ++tries) {
            auto calls = graphics_test::read_calls(dir.file("calls.log"));
            drawn = !calls_named(calls, "putpixel").empty() || !calls_named(calls, "pieslice").empty();
            if (!drawn) usleep(10000);
        }
        ASSERT_TRUE(drawn) << c.program;
        EXPECT_TRUE(calls_named(graphics_test::read_calls(dir.file("calls.log")), "closegraph").empty()) << c.program;
        session.type("q");
        // Waiting for the exit first ensures that closegraph has been logged before the log is
        // read again.
        EXPECT_EQ(session.wait_exit(), 0) << c.program;
        EXPECT_FALSE(calls_named(graphics_test::read_calls(dir.file("calls.log")), "closegraph").empty()) << c.program;
    }
}

}  // namespace
