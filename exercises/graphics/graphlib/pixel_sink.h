// Where drawn pixels go: the rasteriser decides which pixel gets which colour,
// a sink shows it (the memory screen behind the Linux window and picture, the
// VGA's planes on DOS). Builds for Linux and for DOS alike.
#pragma once

#include <stdint.h>

namespace graphics {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

constexpr bool on_screen(int x, int y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// The adapter keeps four bits per pixel, so a colour number is cut to its low four
// bits: 16 draws as 0, 17 as 1, and so on.
constexpr uint8_t colour_index(int colour) { return static_cast<uint8_t>(colour & 0x0F); }

class PixelSink {
public:
    // Sets the pixel at (x, y), which is on the screen, to colour number
    // `colour` (0 to 15).
    virtual void set(int x, int y, uint8_t colour) = 0;

    // Any point and colour number: points off the screen are left out, the colour
    // is cut to four bits.
    void put(int x, int y, int colour)
    {
        if (on_screen(x, y)) set(x, y, colour_index(colour));
    }

protected:
    ~PixelSink() = default;
};

}  // namespace graphics
