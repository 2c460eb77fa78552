// Pie slices as pixels. Only what both platforms offer is used: the C names of
// atan2, sin and cos, and whole numbers taken by casts (no 64-bit division, which
// the DOS build has no helper for).
#include "graphics/graphlib/pie_slice.h"

#include <math.h>

#include "graphics/graphlib/sector.h"

namespace graphics {

namespace {

constexpr double pi = 3.141592653589793;

template <typename T> constexpr T smaller(T a, T b) { return b < a ? b : a; }
template <typename T> constexpr T larger(T a, T b) { return a < b ? b : a; }
constexpr int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// Nearest whole number, halves away from zero (as llround) for |v| < 2^62. The
// part after the point, v - trunc(v), is exact in a double.
int64_t round_to_whole(double v)
{
    int64_t whole = static_cast<int64_t>(v);
    double rest = v - static_cast<double>(whole);
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}

// Floor and ceiling of a value from 0 to below 2^62.
int64_t floor_of_positive(double v) { return static_cast<int64_t>(v); }
int64_t ceil_of_positive(double v)
{
    int64_t whole = static_cast<int64_t>(v);
    return static_cast<double>(whole) < v ? whole + 1 : whole;
}

// The disc. Squared distances are summed unsigned: for any int centre and radius
// each square stays below 2^62, so the sum cannot overflow.
struct Disc {
    int64_t cx, cy, radius;

    bool contains(int64_t x, int64_t y) const
    {
        auto square = [](int64_t d) { return static_cast<uint64_t>(d * d); };
        return square(x - cx) + square(y - cy) <= square(radius);
    }
    // Inside, with a neighbour outside: the pixels that make up the circle line.
    bool on_rim(int64_t x, int64_t y) const
    {
        return contains(x, y) &&
               (!contains(x + 1, y) || !contains(x - 1, y) || !contains(x, y + 1) || !contains(x, y - 1));
    }
    // Direction of a pixel from the centre, 0 to under 360 degrees; up the screen is 90.
    double degrees_to(int64_t x, int64_t y) const
    {
        double d = atan2(static_cast<double>(cy - y), static_cast<double>(x - cx)) * 180.0 / pi;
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
    t_low = larger(t_low, smaller(a, b));
    t_high = smaller(t_high, larger(a, b));
}

// A pixel given in 64-bit coordinates, left out when it is off the screen.
void put_on_screen(PixelSink& screen, int64_t x, int64_t y, int colour)
{
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height)
        screen.put(static_cast<int>(x), static_cast<int>(y), colour);
}

// A straight radius from the centre toward `degrees`, one pixel per step along its
// longer axis, kept inside the disc; only the steps near the screen are walked.
void draw_radius(PixelSink& screen, const Disc& disc, int degrees, int colour)
{
    const double rad = degrees * pi / 180.0;
    const double r = static_cast<double>(disc.radius);
    const int64_t dx = round_to_whole(r * cos(rad)), dy = -round_to_whole(r * sin(rad));
    const int64_t steps = larger(magnitude(dx), magnitude(dy));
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
    const int64_t first = floor_of_positive(t_low);  // t_low >= 0, and t_high <= steps
    const int64_t last = smaller(steps, ceil_of_positive(t_high));
    for (int64_t t = first; t <= last; ++t) {
        int64_t x = disc.cx + round_to_whole(static_cast<double>(t * dx) / static_cast<double>(steps));
        int64_t y = disc.cy + round_to_whole(static_cast<double>(t * dy) / static_cast<double>(steps));
        if (disc.contains(x, y)) put_on_screen(screen, x, y, colour);
    }
}

}  // namespace

void draw_pie_slice(PixelSink& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour)
{
    if (radius < 0) return;
    const Disc disc{cx, cy, radius};
    const Sector sector = make_sector(start_angle, end_angle);

    // Only the part of the disc's bounding box that is on the screen is visited.
    const int left = static_cast<int>(larger<int64_t>(0, disc.cx - radius));
    const int right = static_cast<int>(smaller<int64_t>(screen_width - 1, disc.cx + radius));
    const int top = static_cast<int>(larger<int64_t>(0, disc.cy - radius));
    const int bottom = static_cast<int>(smaller<int64_t>(screen_height - 1, disc.cy + radius));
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
