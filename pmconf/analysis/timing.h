// Phase 5: timing of the working return methods and the choice among them.
#pragma once

#include <stdint.h>

#include "machine_services.h"

namespace pmconf {

// The largest time kept: 2147 s for 32,000 switches still fits the switch-time
// report's 32-bit arithmetic (and means over half an hour).
constexpr uint16_t longest_switch_time = 2147;

// Whole seconds from start to end of a measurement, from the clock's BCD values.
uint16_t elapsed_seconds(ClockTime start, ClockTime end);

// A method's shutdown flags from its three safety bytes.
uint16_t safety_flags(const uint8_t safety[3]);

void time_methods();
uint16_t measure_switch_time();
void choose_return_method();

}  // namespace pmconf
