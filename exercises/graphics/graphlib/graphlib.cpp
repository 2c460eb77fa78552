// The graphics calls: their rules and record, the same on every platform; the
// screen itself is the platform's (display.h). Builds for Linux and for DOS.
#include "graphics/graphlib/graphlib.h"

#include <stdio.h>

#include "graphics/graphlib/call_log.h"
#include "graphics/graphlib/calls_state.h"
#include "graphics/graphlib/display.h"
#include "graphics/graphlib/palette.h"
#include "graphics/graphlib/pie_slice.h"

namespace graphics {

namespace {

struct State {
    CallLog log;
    PixelSink* screen = nullptr;  // while graphics mode is on
    uint8_t background = black;
    int fill_pattern = solid_fill;
    int fill_colour = white;
    int drawing_colour = white;
    bool picture_lost = false;  // closegraph could not save the picture that was asked for
};

State& state()
{
    // Built on the first use, so the environment is read and the log opened by whichever call
    // comes first, even exit_status.
    static State the_state;
    return the_state;
}

}  // namespace

void detectgraph(int16_t* graphdriver, int16_t* graphmode)
{
    *graphdriver = builtin_driver;
    *graphmode = mode640x480;
    state().log.write("detectgraph %d %d", *graphdriver, *graphmode);
}

void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* pathtodriver)
{
    State& s = state();
    // Logged before the two numbers are overwritten, so the line shows what the caller passed; a
    // null directory is written as an empty string.
    s.log.write("initgraph %d %d %s", *graphdriver, *graphmode, pathtodriver ? pathtodriver : "");
    *graphdriver = builtin_driver;
    *graphmode = mode640x480;
    s.background = black;
    s.fill_pattern = solid_fill;
    s.fill_colour = white;
    s.drawing_colour = white;
    s.screen = &display::enter();
}

void setbkcolor(int colour)
{
    State& s = state();
    s.log.write("setbkcolor %d", colour);
    // Outside graphics mode the call is still logged but changes nothing, the stored background
    // included.
    if (!s.screen) return;
    s.background = colour_index(colour);
    display::show_background(s.background);
    display::drawn();
}

void putpixel(int x, int y, int colour)
{
    State& s = state();
    // Checked here because this runs once per pixel: without a log, the call and its arguments are
    // skipped.
    if (s.log.active()) s.log.write("putpixel %d %d %d", x, y, colour);
    if (!s.screen) return;
    s.screen->put(x, y, colour);
    display::drawn();
}

void setfillstyle(int pattern, int colour)
{
    State& s = state();
    s.log.write("setfillstyle %d %d", pattern, colour);
    // Kept even outside graphics mode, but initgraph sets the fill back to solid white.
    s.fill_pattern = pattern;
    s.fill_colour = colour;
}

void pieslice(int x, int y, int stangle, int endangle, int radius)
{
    State& s = state();
    s.log.write("pieslice %d %d %d %d %d", x, y, stangle, endangle, radius);
    if (!s.screen) return;
    // Pattern 0 with colour 4 fills with colour number 0, which is shown in the background colour;
    // pattern 7 with colour 4 fills with 4.
    int fill = s.fill_pattern == empty_fill ? black : s.fill_colour;
    draw_pie_slice(*s.screen, x, y, stangle, endangle, radius, fill, s.drawing_colour);
    display::drawn();
}

void closegraph()
{
    State& s = state();
    s.log.write("closegraph");
    // Flushed before the screen check, so the log goes out even when graphics mode is already off.
    s.log.flush();
    if (!s.screen) return;
    // Cleared before leaving, so a second closegraph stops at the check above and does not save
    // the picture again.
    s.screen = nullptr;
    display::PictureOutcome picture = display::leave(s.background);
    if (picture.path && picture.reason) {
        fprintf(stderr, "graphics: cannot save the picture as %s: %s\n", picture.path, picture.reason);
        s.picture_lost = true;
    }
}

bool in_graphics_mode() { return state().screen != nullptr; }

void flush_call_log() { state().log.flush(); }

int exit_status()
{
    State& s = state();
    // Flushed in a statement of its own: inside the condition below, a lost picture would
    // short-circuit past it and leave the log unflushed.
    const bool log_whole = s.log.flush();
    return s.picture_lost || !log_whole ? 1 : 0;
}

}  // namespace graphics
