// The graphics layer of the exercises: one 640 x 480 screen of 16 colours. On
// Linux it is drawn in memory, shown in a window when there is a display, saved
// as a PNG picture on request; on DOS it is the VGA in mode 12h.
//
// Settings (environment):
//   GRAPHICS_PNG=path       Linux: closegraph saves the final screen there as a PNG picture
//   GRAPHICS_PPM=path       DOS: closegraph saves the screen there as a PPM screen file
//   GRAPHICS_CALL_LOG=path  every call that draws or changes the screen's state is
//                           written there, one line per call
//   GRAPHICS_HEADLESS=1     Linux: no window even when a display is available
#pragma once

#include <stdint.h>

#include "graphics/graphlib/pixel_sink.h"  // the screen's size

namespace graphics {

// Driver number that asks initgraph to detect the hardware itself.
constexpr int16_t detect = 0;
// The one display this layer has, built in, and its one mode (640 x 480, 16 colours).
constexpr int16_t builtin_driver = 1;
constexpr int16_t mode640x480 = 0;

// Fill patterns: 0 fills with the background colour, 1 with the fill colour;
// every other pattern number fills like 1.
constexpr int empty_fill = 0;
constexpr int solid_fill = 1;

// Names the display and mode that are there: always the built-in one.
void detectgraph(int16_t* graphdriver, int16_t* graphmode);

// Enters graphics mode: the screen is cleared to colour 0 on a black background,
// the fill becomes solid white and the drawing colour white. Any driver and mode
// number gives the one screen, and both are set to the values used. The driver
// directory is where a loadable display driver would be looked for; the display
// here is built in, so nothing is read from it and graphics mode starts whether
// or not it exists (it shows in the call log).
void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver);

// The colour shown for colour number 0 (cut to four bits, like every colour).
void setbkcolor(int colour);

// Largest column and row: 639 and 479.
inline int getmaxx() { return screen_width - 1; }
inline int getmaxy() { return screen_height - 1; }

// Sets one pixel; points off the screen are left out.
void putpixel(int x, int y, int colour);

void setfillstyle(int pattern, int colour);

// A filled slice of the circle of `radius` around (x, y) from `stangle` to
// `endangle`, outlined in the drawing colour. The slice covers the angles between
// the two in either order; angles are taken modulo 360; a difference of 360 or
// more gives the whole circle.
void pieslice(int x, int y, int stangle, int endangle, int radius);

// Leaves graphics mode: saves the picture named by GRAPHICS_PNG and closes the
// window. A picture that cannot be saved is reported on standard error.
void closegraph();

// The status the program ends with: 1 once closegraph could not save the picture
// that GRAPHICS_PNG asked for or the log that GRAPHICS_CALL_LOG asked for could
// not be written whole (the log is flushed first), 0 otherwise.
int exit_status();

// The program's key wait: a key pressed in the terminal, or in the window while
// graphics mode shows one (closing the window counts as a key too). Returns the
// key's character (0 for a key without one), or -1 when no keyboard is left.
int wait_key();

// A real number as a whole screen coordinate or angle for the calls above:
// truncated toward zero, held at the ends of int's range, 0 for a value that is
// not a number.
[[gnu::always_inline]] inline int truncate_to_int(double value)
{
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // The x87 (the DOS build): one conversion toward zero into 64 bits, exact for
    // every value inside +-2^63; whatever then fits an int is the answer. Values
    // beyond, and those that are no number, give the integer indefinite (-2^63)
    // and take the checks below. Cheaper than comparing each value first.
    long long whole;
    unsigned short saved, toward_zero;
    asm("fnstcw %0" : "=m"(saved));
    toward_zero = static_cast<unsigned short>(saved | 0x0C00);  // rounding control: chop
    asm("fldcw %2\n\t"
        "fistpll %0\n\t"
        "fldcw %3"
        : "=m"(whole)
        : "t"(value), "m"(toward_zero), "m"(saved)
        : "st");
    if (whole == static_cast<int>(whole)) return static_cast<int>(whole);
#else
    // Inside int's range (a value that is not a number is not): toward zero.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int>(value);
#endif
    // Beyond the range, or no number: told from the bits, since an emulated
    // coprocessor may not compare a value that is no number as unordered.
    const auto bits = __builtin_bit_cast(unsigned long long, value);
    if ((bits & ~(1ull << 63)) > 0x7FF0000000000000ull) return 0;
    return bits >> 63 ? -2147483647 - 1 : 2147483647;
}

}  // namespace graphics
