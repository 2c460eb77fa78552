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
    // The pixels of row y inside the disc: x from `first` to `last` (none when
    // first > last), the x with (x - cx)^2 <= radius^2 - (y - cy)^2.
    struct Span {
        int64_t first, last;
        bool holds(int64_t x) const { return first <= x && x <= last; }
    };
    Span span(int64_t y) const
    {
        auto square = [](int64_t d) { return static_cast<uint64_t>(d * d); };
        const uint64_t dy2 = square(y - cy), r2 = square(radius);
        if (dy2 > r2) return {1, 0};
        // The largest h with h * h <= r2 - dy2 (below 2^31), bit by bit.
        const uint64_t rest = r2 - dy2;
        uint64_t h = 0;
        for (uint64_t bit = uint64_t{1} << 31; bit; bit >>= 1)
            if ((h + bit) * (h + bit) <= rest) h += bit;
        return {cx - static_cast<int64_t>(h), cx + static_cast<int64_t>(h)};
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

// How a slice meets a quadrant of directions, 90q to 90q + 90 degrees (both
// included): every direction in it lies in the slice, none does, or each pixel's
// direction must be computed. The first two hold for the degrees that atan2 gives
// too: the difference from the start and its turn by 360 round monotonically,
// and the quadrant's ends and the slice's bounds are whole numbers.
enum class Meets : uint8_t { inside, outside, each };

Meets meets_quadrant(const Sector& sector, int q)
{
    if (sector.full) return Meets::inside;
    const int past_start = ((90 * q - sector.start) % 360 + 360) % 360;
    if (past_start + 90 <= sector.sweep) return Meets::inside;
    if (past_start > sector.sweep && past_start + 90 < 360) return Meets::outside;
    return Meets::each;
}

// The quadrant of a pixel strictly between the axes (0 to 3 counter-clockwise from
// the positive x axis), or -1 on an axis or at the centre.
int quadrant_of(int64_t right, int64_t up)
{
    if (right > 0) return up > 0 ? 0 : up < 0 ? 3 : -1;
    if (right < 0) return up > 0 ? 1 : up < 0 ? 2 : -1;
    return -1;
}

}  // namespace

namespace detail {

void draw_pie_slice(PixelSink& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour, bool every_direction)
{
    if (radius < 0) return;
    const Disc disc{cx, cy, radius};
    const Sector sector = make_sector(start_angle, end_angle);
    Meets quadrants[4];
    for (int q = 0; q < 4; ++q) quadrants[q] = every_direction ? Meets::each : meets_quadrant(sector, q);
    auto in_sector = [&](int x, int y) {
        const int q = quadrant_of(x - disc.cx, disc.cy - y);
        if (q >= 0 && quadrants[q] != Meets::each) return quadrants[q] == Meets::inside;
        return sector_contains(sector, disc.degrees_to(x, y));
    };

    // Only the part of the disc's bounding box that is on the screen is visited.
    const int left = static_cast<int>(larger<int64_t>(0, disc.cx - radius));
    const int right = static_cast<int>(smaller<int64_t>(screen_width - 1, disc.cx + radius));
    const int top = static_cast<int>(larger<int64_t>(0, disc.cy - radius));
    const int bottom = static_cast<int>(smaller<int64_t>(screen_height - 1, disc.cy + radius));
    if (left > right || top > bottom) return;

    if (every_direction) {
        // The definition: each pixel of the box, by its distance and direction.
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (disc.contains(x, y) && in_sector(x, y))
                    screen.put(x, y, disc.on_rim(x, y) ? outline_colour : fill_colour);
    } else {
        // Row by row, only the pixels inside the disc; those of a quadrant that
        // lies outside the slice are left out. A pixel is on the rim when it ends
        // its row's span or the row above or below does not reach it.
        Disc::Span above = disc.span(top - 1), row = disc.span(top);
        for (int y = top; y <= bottom; ++y) {
            const Disc::Span below = disc.span(y + 1);
            const int64_t up = disc.cy - y;
            // Left of the centre, on its column, right of it.
            const int64_t parts[3][2] = {{row.first, disc.cx - 1}, {disc.cx, disc.cx}, {disc.cx + 1, row.last}};
            const int part_quadrant[3] = {quadrant_of(-1, up), -1, quadrant_of(1, up)};
            for (int p = 0; p < 3; ++p) {
                const int q = part_quadrant[p];
                if (q >= 0 && quadrants[q] == Meets::outside) continue;
                const bool all_in = q >= 0 && quadrants[q] == Meets::inside;
                const int64_t from = larger<int64_t>(larger<int64_t>(parts[p][0], row.first), left);
                const int64_t to = smaller<int64_t>(smaller<int64_t>(parts[p][1], row.last), right);
                for (int64_t x = from; x <= to; ++x) {
                    if (!all_in && !sector_contains(sector, disc.degrees_to(x, y))) continue;
                    const bool rim = x == row.first || x == row.last || !above.holds(x) || !below.holds(x);
                    screen.put(static_cast<int>(x), y, rim ? outline_colour : fill_colour);
                }
            }
            above = row;
            row = below;
        }
    }

    if (!sector.full) {
        draw_radius(screen, disc, sector.start, outline_colour);
        draw_radius(screen, disc, sector.start + sector.sweep, outline_colour);
    }
}

}  // namespace detail

void draw_pie_slice(PixelSink& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour)
{
    detail::draw_pie_slice(screen, cx, cy, start_angle, end_angle, radius, fill_colour, outline_colour, false);
}

}  // namespace graphics
