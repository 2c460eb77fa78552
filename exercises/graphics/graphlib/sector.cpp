// Angle rules of pie slices. Builds for Linux and for DOS alike.
#include "graphics/graphlib/sector.h"

#include <stdint.h>

namespace graphics {

namespace {

int reduce_degrees(int degrees)
{
    int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

}  // namespace

Sector make_sector(int start_angle, int end_angle)
{
    if (end_angle < start_angle) {
        int earlier = end_angle;
        end_angle = start_angle;
        start_angle = earlier;
    }
    // 64 bits: the difference of two extreme ints does not fit in one.
    int64_t sweep = int64_t{end_angle} - start_angle;
    if (sweep >= 360) return Sector{0, 0, true};
    return Sector{reduce_degrees(start_angle), static_cast<int>(sweep), false};
}

bool sector_contains(const Sector& sector, double degrees)
{
    if (sector.full) return true;
    double past_start = degrees - sector.start;
    if (past_start < 0) past_start += 360;
    return past_start <= sector.sweep;
}

}  // namespace graphics
