// Which angles a pie slice covers, from the two whole-degree angles it is given.
#pragma once

namespace graphics {

// A slice as the rasteriser sees it: it starts at `start` (0 to 359 degrees,
// counter-clockwise from the positive x axis) and sweeps `sweep` degrees
// counter-clockwise (0 to 359), or it is the whole disc.
struct Sector {
    int start = 0;
    int sweep = 0;
    bool full = false;

    bool operator==(const Sector&) const = default;
};

// The rules: the slice covers the angles between the two, whichever is given
// first (an end before the start is the same slice as start and end swapped);
// angles beyond 360 or below 0 are taken modulo 360; a difference of 360 degrees
// or more is the whole disc; equal angles cover one ray only.
Sector make_sector(int start_angle, int end_angle);

// True when the direction `degrees` (0 <= degrees < 360) lies in the sector,
// both bounding rays included.
bool sector_contains(const Sector& sector, double degrees);

}  // namespace graphics
