// The slice rasteriser's shortcut: quadrants that lie wholly inside or outside a
// slice are taken at once; the pixels must be those of computing every pixel's
// direction.
#include <cstdio>
#include <random>

#include <gtest/gtest.h>

#include "graphics/graphlib/frame_buffer.h"
#include "graphics/graphlib/pie_slice.h"

namespace graphics {
namespace {

int differing_pixels(const FrameBuffer& a, const FrameBuffer& b)
{
    int n = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (a.at(x, y) != b.at(x, y)) ++n;
    return n;
}

void expect_same_slice(int cx, int cy, int start, int end, int radius)
{
    FrameBuffer quick, each;
    draw_pie_slice(quick, cx, cy, start, end, radius, 2, 15);
    detail::draw_pie_slice(each, cx, cy, start, end, radius, 2, 15, true);
    EXPECT_EQ(differing_pixels(quick, each), 0)
        << "centre (" << cx << "," << cy << ") angles " << start << " to " << end << " radius " << radius;
}

TEST(PieSliceQuadrants, SlicesEndingOnAndBesideTheAxesAreUnchanged)
{
    // A radius large enough that a wedge of one degree holds pixels besides the
    // outline's.
    const int angles[] = {0, 1, 89, 90, 91, 180, 269, 270, 271, 359, 360, -90, 450};
    for (int start : angles)
        for (int end : angles) expect_same_slice(319, 239, start, end, 229);
}

TEST(PieSliceQuadrants, RandomSlicesAreUnchanged)
{
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> x(-200, 840), y(-200, 680), angle(-400, 800), radius(0, 260);
    for (int i = 0; i < 150; ++i) expect_same_slice(x(random), y(random), angle(random), angle(random), radius(random));
    // Far away and huge, and a radius of nothing.
    expect_same_slice(2147483647, -2147483647 - 1, 0, 360, 2147483647);
    expect_same_slice(-2000000000, 239, 350, 370, 2000000300);
    expect_same_slice(100, 100, 10, 200, 0);
}

}  // namespace
}  // namespace graphics
