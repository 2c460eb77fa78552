// The graphics calls as a program makes them, in this process: state kept between
// calls, fill patterns, background colour, the picture that closegraph saves.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "graphics/graphlib/graphlib.h"
#include "graphics/tests/graphics_test_support.h"

namespace {

using graphics_test::Picture;

// Draws with `draw` in one graphics session and returns the saved picture.
template <typename Draw> Picture session_picture(const graphics_test::ScratchDir& dir, Draw draw)
{
    // Any value but an empty one or "0" keeps the window from opening, so the session runs the
    // same with or without a display. It stays set after the session, while GRAPHICS_PNG is
    // removed.
    setenv("GRAPHICS_HEADLESS", "1", 1);
    setenv("GRAPHICS_PNG", dir.file("api.png").c_str(), 1);
    std::int16_t gd = graphics::detect, gm = 0;
    graphics::initgraph(&gd, &gm, "/no/such/directory");
    EXPECT_EQ(gd, graphics::builtin_driver);
    EXPECT_EQ(gm, graphics::mode640x480);
    draw();
    graphics::closegraph();
    Picture picture;
    // The picture is read only after closegraph, which writes it. A failed read is recorded
    // without stopping the test, and the caller then gets whatever Picture holds.
    EXPECT_TRUE(graphics_test::read_png(dir.file("api.png"), picture));
    unsetenv("GRAPHICS_PNG");
    return picture;
}

TEST(GraphicsCalls, FillPatternsAndBackground)
{
    graphics_test::ScratchDir dir;
    Picture picture = session_picture(dir, [] {
        graphics::setbkcolor(14 + 16);  // cut to 14, yellow
        graphics::setfillstyle(graphics::empty_fill, 4);
        graphics::pieslice(160, 240, 0, 360, 100);
        graphics::setfillstyle(7, 2);  // an unknown pattern fills solid
        graphics::pieslice(480, 240, 0, 360, 100);
    });
    EXPECT_EQ(picture.at(160, 240), graphics_test::kRgbYellow) << "empty fill shows the background";
    // The disc's centre is x = 160 and its radius 100, so x = 260 at the same height lies on the
    // outline, not in the fill.
    EXPECT_EQ(picture.at(260, 240), graphics_test::kRgbWhite) << "outline in the default drawing colour";
    EXPECT_EQ(picture.at(480, 240), graphics_test::rgb_green);
    // Both discs reach up to y = 240 - 100 = 140, so a point at y = 20 was never drawn on and
    // shows the background.
    EXPECT_EQ(picture.at(320, 20), graphics_test::kRgbYellow);
}

TEST(GraphicsCalls, EachSessionStartsAfresh)
{
    graphics_test::ScratchDir dir;
    session_picture(dir, [] {
        graphics::setbkcolor(1);
        graphics::setfillstyle(graphics::solid_fill, 4);
        graphics::putpixel(10, 10, 4);
    });
    graphics::putpixel(20, 20, 4);  // outside graphics mode: no effect
    Picture picture = session_picture(dir, [] { graphics::pieslice(320, 240, 0, 90, 50); });
    EXPECT_EQ(picture.at(10, 10), graphics_test::rgb_black) << "screen cleared, background black again";
    EXPECT_EQ(picture.at(20, 20), graphics_test::rgb_black);
    // The point is 20 right of the centre and 10 above it: about 22 pixels out at roughly 27
    // degrees, inside the slice of radius 50 from 0 to 90 degrees.
    EXPECT_EQ(picture.at(340, 230), graphics_test::kRgbWhite) << "fill back to solid white";
    EXPECT_EQ(graphics::getmaxx(), 639);
    EXPECT_EQ(graphics::getmaxy(), 479);
}

TEST(GraphicsCalls, PictureThatCannotBeSavedIsReportedAndSetsTheStatus)
{
    graphics_test::ScratchDir dir;
    const std::string fifo = dir.file("screen.png");
    // Opening a FIFO for writing waits until a reader comes, and none does here. The target must
    // therefore be refused from its lstat mode, before anything is opened.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    setenv("GRAPHICS_HEADLESS", "1", 1);
    setenv("GRAPHICS_PNG", fifo.c_str(), 1);
    std::int16_t gd = graphics::detect, gm = 0;
    graphics::initgraph(&gd, &gm, "drivers");
    ::testing::internal::CaptureStderr();
    graphics::closegraph();  // must not block on the FIFO
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("GRAPHICS_PNG");
    EXPECT_EQ(said, "graphics: cannot save the picture as " + fifo + ": it is a FIFO, not a regular file\n");
    EXPECT_EQ(graphics::exit_status(), 1);
    struct stat status {};
    // Renaming a finished picture over the path would leave a regular file here, so the type is
    // checked as well as the existence.
    EXPECT_TRUE(stat(fifo.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) << "the FIFO stays";
}

}  // namespace
