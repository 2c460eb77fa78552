// What a platform gives the graphics calls (graphlib.cpp): the screen while
// graphics mode is on, its picture at the end, and the key wait. Linux:
// host_display.cpp (memory screen, window, PNG); DOS: vga_display.cpp (VGA mode
// 12h, screen file).
#pragma once

#include <stdint.h>

#include "graphics/graphlib/pixel_sink.h"

namespace graphics::display {

// Graphics mode on: every pixel colour number 0, shown in black. The pixels go
// to the sink returned, until leave().
PixelSink& enter();

// Colour number 0 is shown in `colour` (0 to 15) from now on.
void show_background(uint8_t colour);

// Called after each drawing call while graphics mode is on.
void drawn();

// The picture that the platform's setting asks for: `path` null when none is
// asked for, `reason` null when it was saved.
struct PictureOutcome {
    const char* path = nullptr;
    const char* reason = nullptr;
};

// Saves the picture (colour 0 in `background`) when asked, then leaves graphics
// mode.
PictureOutcome leave(uint8_t background);

// The key wait of the programs, with graphics mode on or not.
int wait_key(bool graphics_on);

}  // namespace graphics::display
