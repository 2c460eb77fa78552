// Phase 5: timing of the working return methods and the choice among them.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"
#include "analysis/state.h"

namespace pmconf {

// Whole seconds from start to end of a measurement, from the clock's BCD values;
// a measurement longer than the 16 bits of a stored time holds (over 18 hours)
// keeps FFFFh, so it never passes for a fast one.
uint16_t elapsed_seconds(ClockTime start, ClockTime end);

// A method's shutdown flags from its three safety bytes.
uint16_t safety_flags(const uint8_t safety[3]);

class AnalysisRun;

void time_methods(AnalysisRun& run);
uint16_t measure_switch_time(AnalysisRun& run);
void choose_return_method(AnalysisState& s);

}  // namespace pmconf
