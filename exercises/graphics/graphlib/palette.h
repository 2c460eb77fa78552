// The 16-colour palette of the screen: colour numbers and the light they stand for.
#pragma once

#include <array>
#include <cstdint>

namespace graphics {

enum Colour : int {
    Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6, LightGray = 7,
    DarkGray = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11, LightRed = 12,
    LightMagenta = 13, Yellow = 14, White = 15,
};

// The adapter keeps four bits per pixel, so a colour number is cut to its low four
// bits: 16 draws as 0, 17 as 1, and so on.
constexpr std::uint8_t colour_index(int colour) { return static_cast<std::uint8_t>(colour & 0x0F); }

struct Rgb {
    std::uint8_t r, g, b;
};

// The adapter's default palette: two-thirds intensity for the dark colours, the
// bright half adds one third to every gun; brown is dark yellow with half green.
constexpr std::array<Rgb, 16> kPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

}  // namespace graphics
