// The screen's memory: 640 x 480 pixels of four-bit colour numbers, and the
// drawing operations on it.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

class FrameBuffer {
public:
    // Colour number 0 everywhere: the background colour.
    void clear() { pixels_.fill(0); }

    static constexpr bool on_screen(int x, int y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

    // Points off the screen are clipped; the colour is cut to four bits.
    void put(int x, int y, int colour);
    // Colour number at a point on the screen (0 off it).
    std::uint8_t at(int x, int y) const;

    const std::array<std::uint8_t, screen_width * screen_height>& pixels() const { return pixels_; }

private:
    std::array<std::uint8_t, screen_width * screen_height> pixels_{};
};

// Fills the slice of the disc around (cx, cy) with `fill_colour` and draws its
// outline (the arc and, unless it is the whole disc, the two bounding radii) in
// `outline_colour`. Rows grow downwards, angles counter-clockwise from the
// positive x axis in whole degrees (rules in sector.h). A pixel belongs to the
// disc when its centre lies within `radius` of the centre, so nothing is drawn
// outside the circle. A negative radius draws nothing.
void draw_pie_slice(FrameBuffer& screen, int cx, int cy, int start_angle, int end_angle, int radius, int fill_colour,
                    int outline_colour);

}  // namespace graphics
