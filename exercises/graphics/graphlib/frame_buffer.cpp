// Pixels and pie slices in the frame buffer.
#include "graphics/graphlib/frame_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "graphics/graphlib/palette.h"
#include "graphics/graphlib/sector.h"

namespace graphics {

void FrameBuffer::put(int x, int y, int colour)
{
    if (on_screen(x, y)) pixels_[static_cast<std::size_t>(y) * screen_width + x] = colour_index(colour);
}

std::uint8_t FrameBuffer::at(int x, int y) const
{
    return on_screen(x, y) ? pixels_[static_cast<std::size_t>(y) * screen_width + x] : 0;
}

namespace {

// The disc. Squared distances are summed unsigned: for any int centre and radius
// each square stays below 2^62, so the sum cannot overflow.
struct Disc {
    std::int64_t cx, cy, radius;

    bool contains(std::int64_t x, std::int64_t y) const
    {
        auto square = [](std::int64_t d) { return static_cast<std::uint64_t>(d * d); };
        return square(x - cx) + square(y - cy) <= square(radius);
    }
    // Inside, with a neighbour outside: the pixels that make up the circle line.
    bool on_rim(std::int64_t x, std::int64_t y) const
    {
        return contains(x, y) &&
               (!contains(x + 1, y) || !contains(x - 1, y) || !contains(x, y + 1) || !contains(x, y - 1));
    }
    // Direction of a pixel from the centre, 0 to under 360 degrees; up the screen is 90.
    double degrees_to(std::int64_t x, std::int64_t y) const
    {
        double d = std::atan2(static_cast<double>(cy - y), static_cast<double>(x - cx)) * 180.0 / std::numbers::pi;
        return d < 0 ? d + 360.0 : d;
    }
};

// The part [t_low, t_high] of the walk c + t * delta / steps (t from 0 to steps)
// that stays within [low, high] on one axis.
void clip_walk(double c, double delta, double steps, double low, double high, double& t_low, double& t_high)
{
    if (delta == 0) {
        if (c < low || c > high) t_high = -1;
        return;
    }
    double a = (low - c) * steps / delta, b = (high - c) * steps / delta;
    t_low = std::max(t_low, std::min(a, b));
    t_high = std::min(t_high, std::max(a, b));
}

// A pixel given in 64-bit coordinates, left out when it is off the screen.
void put_on_screen(FrameBuffer& screen, std::int64_t x, std::int64_t y, int colour)
{
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height)
        screen.put(static_cast<int>(x), static_cast<int>(y), colour);
}

// A straight radius from the centre toward `degrees`, one pixel per step along its
// longer axis, kept inside the disc; only the steps near the screen are walked.
void draw_radius(FrameBuffer& screen, const Disc& disc, int degrees, int colour)
{
    const double rad = degrees * std::numbers::pi / 180.0;
    const double r = static_cast<double>(disc.radius);
    const std::int64_t dx = std::llround(r * std::cos(rad)), dy = -std::llround(r * std::sin(rad));
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) {
        put_on_screen(screen, disc.cx, disc.cy, colour);
        return;
    }
    double t_low = 0, t_high = static_cast<double>(steps);
    clip_walk(static_cast<double>(disc.cx), static_cast<double>(dx), static_cast<double>(steps), -1, screen_width,
              t_low, t_high);
    clip_walk(static_cast<double>(disc.cy), static_cast<double>(dy), static_cast<double>(steps), -1, screen_height,
              t_low, t_high);
    if (t_high < t_low) return;
    const std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(t_low)));
    const std::int64_t last = std::min<std::int64_t>(steps, static_cast<std::int64_t>(std::ceil(t_high)));
    for (std::int64_t t = first; t <= last; ++t) {
        std::int64_t x = disc.cx + std::llround(static_cast<double>(t * dx) / static_cast<double>(steps));
        std::int64_t y = disc.cy + std::llround(static_cast<double>(t * dy) / static_cast<double>(steps));
        if (disc.contains(x, y)) put_on_screen(screen, x, y, colour);
    }
}

}  // namespace

void draw_pie_slice(FrameBuffer& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour)
{
    if (radius < 0) return;
    const Disc disc{cx, cy, radius};
    const Sector sector = make_sector(start_angle, end_angle);

    // Only the part of the disc's bounding box that is on the screen is visited.
    const int left = static_cast<int>(std::max<std::int64_t>(0, disc.cx - radius));
    const int right = static_cast<int>(std::min<std::int64_t>(screen_width - 1, disc.cx + radius));
    const int top = static_cast<int>(std::max<std::int64_t>(0, disc.cy - radius));
    const int bottom = static_cast<int>(std::min<std::int64_t>(screen_height - 1, disc.cy + radius));
    if (left > right || top > bottom) return;

    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (disc.contains(x, y) && sector_contains(sector, disc.degrees_to(x, y)))
                screen.put(x, y, disc.on_rim(x, y) ? outline_colour : fill_colour);

    if (!sector.full) {
        draw_radius(screen, disc, sector.start, outline_colour);
        draw_radius(screen, disc, sector.start + sector.sweep, outline_colour);
    }
}

}  // namespace graphics
