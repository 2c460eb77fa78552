// The screen file of the DOS build (GRAPHICS_PPM): the screen as it is shown, as
// a binary portable pixmap: the text "P6\n640 480\n255\n", then 480 rows from the
// top, each 640 pixels from the left of three bytes, red, green and blue (0 to
// 255). Builds for Linux and for DOS alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "graphics/graphlib/palette.h"

namespace graphics::screen_file {

constexpr char header[] = "P6\n640 480\n255\n";
constexpr size_t header_size = sizeof header - 1;
constexpr size_t row_size = screen_width * 3;

// One row: the colour numbers of `colours` (640) in the light that `shown` gives
// each (16 entries), into `rgb` (row_size bytes).
void encode_row(const uint8_t* colours, const Rgb* shown, uint8_t* rgb);

// A six-bit level of the VGA's colour table (0 to 63) as an eight-bit one.
constexpr uint8_t eight_bit_level(uint8_t six_bit) { return static_cast<uint8_t>((six_bit * 255 + 31) / 63); }

}  // namespace graphics::screen_file
