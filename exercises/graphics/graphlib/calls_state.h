// What the key wait (key_wait.cpp) asks of the calls' state (graphlib.cpp); a
// file of its own, so that a program without a key wait links no console.
#pragma once

namespace graphics {

bool in_graphics_mode();
void flush_call_log();

}  // namespace graphics
