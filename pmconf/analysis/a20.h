// The A20 address line: the probe, the numbered enable and disable methods, and
// the searches for a working method of each kind.
#pragma once

#include <stdint.h>

namespace pmconf {

// Polls of a wait: the probe after a method, and port 64h per 8042 wait.
constexpr uint32_t a20_probe_limit = 65536;
constexpr uint32_t kbc_wait_limit = 65536;

bool a20_is_on();
bool a20_enable();   // applies state().enable_method and waits for A20 on
bool a20_disable();  // applies state().disable_method and waits for A20 off
bool ensure_a20_on();
void kbc_write_output_port(uint8_t value, bool with_pulse);

// The order in which both searches try the methods.
extern const uint8_t a20_search_order[4];

// A code outside its method table: the message, and the program ends with return
// code 1.
[[noreturn]] void unknown_enable_method();
[[noreturn]] void unknown_disable_method();
// Whether a code is in the enable (disable) method table; FFh, none found, is.
bool is_enable_method(uint8_t code);
bool is_disable_method(uint8_t code);

// Leave their result in the entry's method byte (FFh when nothing worked).
void find_enable_method();
void find_disable_method();

}  // namespace pmconf
