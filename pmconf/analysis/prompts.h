// The keyboard prompts with which the analysis makes sure the keyboard still
// works after a risky step, and its decimal output.
#pragma once

#include <stdint.h>

namespace pmconf {

void wait_key();
void ask_space_bar();      // continues a line such as "A20 enabled"
void ask_space_bar_now();
void print_decimal(uint16_t n);

// Prints text only in verbose mode (the bracketed progress traces).
void trace(const char* text);

}  // namespace pmconf
