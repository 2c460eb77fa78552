// The programs' key wait: what is written so far goes out first, then the
// platform waits (display.h).
#include <stdio.h>

#include "graphics/graphlib/calls_state.h"
#include "graphics/graphlib/display.h"
#include "graphics/graphlib/graphlib.h"

namespace graphics {

int wait_key()
{
    flush_call_log();
    fflush(stdout);
    return display::wait_key(in_graphics_mode());
}

}  // namespace graphics
