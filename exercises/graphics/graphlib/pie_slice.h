// The pie slice rasteriser: which pixels of a slice get the fill and which the
// outline colour. Builds for Linux and for DOS alike.
#pragma once

#include "graphics/graphlib/pixel_sink.h"

namespace graphics {

// Fills the slice of the disc around (cx, cy) with `fill_colour` and draws its
// outline (the arc and, unless it is the whole disc, the two bounding radii) in
// `outline_colour`. Rows grow downwards, angles counter-clockwise from the
// positive x axis in whole degrees (rules in sector.h). A pixel belongs to the
// disc when its centre lies within `radius` of the centre, so nothing is drawn
// outside the circle. A negative radius draws nothing.
void draw_pie_slice(PixelSink& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour);

namespace detail {
// The same slice; with `every_direction` by the definition, each pixel of the
// disc's box by its distance and direction, where the rasteriser otherwise walks
// each row's span of the disc and takes whole quadrants that lie inside or
// outside the slice at once (the tests hold the two against each other).
void draw_pie_slice(PixelSink& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour, bool every_direction);
}  // namespace detail

}  // namespace graphics
