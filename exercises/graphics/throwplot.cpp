// throwplot: plots the trajectory of a body thrown over level ground, scaled to
// fill the screen, and tells how far it flew.
#include <cmath>
#include <cstdint>

#include "common/console.h"
#include "graphics/graphlib/graphlib.h"
#include "graphics/graphlib/palette.h"

namespace {

// Where the display driver is looked for (see the graphics layer).
constexpr const char* driver_directory = "drivers";

constexpr double pi = 3.141592653589793;
constexpr double g = 9.81;
constexpr double two_g = 19.62;
// Points per screen row of range.
constexpr double step_divisor = 5.0;

// Pixels per metre that make `metres` span `pixels`; a length of nothing has no
// finite scale.
double scale_to_fill(int pixels, float metres) { return metres != 0 ? pixels / static_cast<double>(metres) : HUGE_VAL; }

}  // namespace

int main()
{
    using graphics::getmaxx;
    using graphics::getmaxy;
    using graphics::truncate_to_int;

    float vo = 0, szog = 0;
    float xx, yy, arany1, arany2, arany, x, y;
    std::int16_t gd, gm;

    exercises::clear_screen();
    exercises::print("Adja meg a kezdősebességét (m/s-ben):\n");
    exercises::read_float(vo);
    exercises::print("Adja meg a kezdő szöget a vizszinteshez képest (fokban):\n");
    exercises::read_float(szog);
    szog = static_cast<float>(static_cast<double>(szog) * pi / 180.0);

    graphics::detectgraph(&gd, &gm);
    graphics::initgraph(&gd, &gm, driver_directory);
    graphics::setbkcolor(graphics::yellow);

    // Every expression in double, rounded when stored in a float.
    const double v = vo, angle = szog;
    xx = static_cast<float>(std::sin(2.0 * angle) * (v * v / g));
    yy = static_cast<float>(std::sin(angle) * (v * v) * std::sin(angle) / two_g);

    // Both axes take the smaller scale, so only that one must have a finite value: a
    // tiny speed can leave the other too large for a float, or a height of nothing.
    // Without a finite scale (speed 0, angle 0) there is no picture to scale. The walk
    // along the range ends only if the range is finite and each step moves x: a step
    // that rounds to no float at all would leave x where it is for ever.
    arany1 = static_cast<float>(scale_to_fill(getmaxx(), xx));
    arany2 = static_cast<float>(scale_to_fill(getmaxy() - 20, yy));
    arany = arany1 < arany2 ? arany1 : arany2;
    const double step = static_cast<double>(xx) / getmaxy() / step_divisor;
    const bool plot = std::isfinite(arany) && std::isfinite(xx) && static_cast<float>(step) > 0;

    if (plot) {
        // The angle's functions and the divisor are the same for every point: taken
        // once, in the order the expression evaluates them.
        const double slope = std::tan(angle);
        const double divisor = (v * 2.0 * v) * std::cos(angle) * std::cos(angle);
        for (x = 0; !(x > xx); x = static_cast<float>(x + step)) {
            const double px = x;
            y = static_cast<float>(px * slope - (px * px * g) / divisor);
            graphics::putpixel(truncate_to_int(px * arany), truncate_to_int(getmaxy() - static_cast<double>(arany) * y),
                               graphics::red);
        }
    }

    exercises::print("A pont %f méterre esett le a monitoron BEL'U'L!!! ", static_cast<double>(xx));
    graphics::wait_key();
    graphics::closegraph();
    return graphics::exit_status();
}
