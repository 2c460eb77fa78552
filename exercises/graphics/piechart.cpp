// piechart: reads a count and that many whole numbers and draws them as a pie
// chart, one slice per number in its own colour.
#include <cstdint>

#include "common/console.h"
#include "graphics/graphlib/graphlib.h"

namespace {

// Where the display driver is looked for (see the graphics layer).
constexpr const char* driver_directory = "drivers";

// Room for the values; a larger count is cut to it.
constexpr std::int16_t max_values = 50;

}  // namespace

int main()
{
    std::int16_t n = 0;
    std::int16_t vekt[max_values] = {};
    std::int16_t szum = 0;
    std::int16_t u, v, r;
    float d, a;
    std::int16_t gd, gm;

    exercises::clear_screen();
    exercises::print("Hány adat lesz?");
    exercises::read_int(n);
    if (n > max_values) n = max_values;
    for (std::int16_t i = 0; i < n; ++i) {
        exercises::print("\nA %d. adat:", i + 1);
        exercises::read_int(vekt[i]);
        szum = static_cast<std::int16_t>(szum + vekt[i]);  // wraps modulo 65536
    }

    graphics::detectgraph(&gd, &gm);
    graphics::initgraph(&gd, &gm, driver_directory);
    u = static_cast<std::int16_t>(graphics::getmaxx() / 2);
    v = static_cast<std::int16_t>(graphics::getmaxy() / 2);
    r = static_cast<std::int16_t>(v - 10);

    // With no values, or values that add up to 0, there is no share to draw: the
    // screen stays empty rather than being divided by zero.
    if (szum != 0) {
        d = static_cast<float>(360.0 / szum);
        a = 0;
        for (std::int16_t i = 0; i < n; ++i) {
            graphics::setfillstyle(graphics::solid_fill, i + 1);
            const double end = vekt[i] * static_cast<double>(d) + a;
            graphics::pieslice(u, v, graphics::truncate_to_int(a), graphics::truncate_to_int(end), r);
            a = static_cast<float>(end);
        }
    }

    graphics::wait_key();
    graphics::closegraph();
    return graphics::exit_status();
}
