// throwplot: plots the trajectory of a body thrown over level ground, scaled to
// fill the screen, and tells how far it flew.
#include <cmath>
#include <cstdint>

#include "console.h"
#include "graphlib.h"
#include "palette.h"

namespace {

// Where the display driver is looked for (see the graphics layer).
constexpr const char* kDriverDirectory = "drivers";

constexpr double kPi = 3.141592653589793;
constexpr double kG = 9.81;
constexpr double kTwoG = 19.62;
// Points per screen row of range.
constexpr double kStepDivisor = 5.0;

}  // namespace

int main()
{
    using graphics::getmaxx;
    using graphics::getmaxy;
    using graphics::truncate_to_int;

    float vo = 0, szog = 0;
    float xx, yy, arany1 = 0, arany2 = 0, arany = 0, x, y;
    std::int16_t gd, gm;

    exercises::clear_screen();
    exercises::print("Adja meg a kezdősebességét (m/s-ben):\n");
    exercises::read_float(vo);
    exercises::print("Adja meg a kezdő szöget a vizszinteshez képest (fokban):\n");
    exercises::read_float(szog);
    szog = static_cast<double>(szog) * kPi / 180.0;

    graphics::detectgraph(&gd, &gm);
    graphics::initgraph(&gd, &gm, kDriverDirectory);
    graphics::setbkcolor(graphics::Yellow);

    // Every expression in double, rounded when stored in a float.
    const double v = vo, angle = szog;
    xx = std::sin(2.0 * angle) * (v * v / kG);
    yy = std::sin(angle) * (v * v) * std::sin(angle) / kTwoG;

    // The plot needs a finite range and height and two finite scales. A zero speed
    // or an angle of 0 leaves the range and height zero and so the scales without a
    // value, a tiny speed makes them too large for a float, a huge one leaves the
    // range itself without a value: the walk along the range could then not end.
    bool plot = xx != 0 && yy != 0 && std::isfinite(xx) && std::isfinite(yy);
    if (plot) {
        arany1 = getmaxx() / static_cast<double>(xx);
        arany2 = (getmaxy() - 20) / static_cast<double>(yy);
        arany = arany1 < arany2 ? arany1 : arany2;
        plot = std::isfinite(arany1) && std::isfinite(arany2);
    }

    if (plot) {
        for (x = 0; !(x > xx); x = x + static_cast<double>(xx) / getmaxy() / kStepDivisor) {
            const double px = x;
            y = px * std::tan(angle) - (px * px * kG) / ((v * 2.0 * v) * std::cos(angle) * std::cos(angle));
            graphics::putpixel(truncate_to_int(px * arany), truncate_to_int(getmaxy() - static_cast<double>(arany) * y),
                               graphics::Red);
        }
    }

    exercises::print("A pont %f méterre esett le a monitoron BEL'U'L!!! ", static_cast<double>(xx));
    graphics::wait_key();
    graphics::closegraph();
    return graphics::exit_status();
}
