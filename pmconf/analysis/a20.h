// The A20 address line: the probe, applying the enable and disable methods
// (their codes are the entry's, entry/machine_entry.h), and the searches for a
// working method of each kind.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"
#include "entry/machine_entry.h"

namespace pmconf {

class AnalysisRun;

// Polls of the probe after a method.
constexpr uint32_t a20_probe_limit = 65536;

bool a20_is_on(MemoryServices& memory);
bool a20_enable(AnalysisRun& run);   // applies state().enable_method and waits for A20 on
bool a20_disable(AnalysisRun& run);  // applies state().disable_method and waits for A20 off
bool ensure_a20_on(AnalysisRun& run);

// The order in which both searches try the methods.
extern const uint8_t a20_search_order[4];

// A code outside its method table: the message, and the program ends with return
// code 1.
[[noreturn]] void unknown_enable_method(DosConsoleServices& console);
[[noreturn]] void unknown_disable_method(DosConsoleServices& console);

// Leave their result in the entry's method byte (FFh when nothing worked).
void find_enable_method(AnalysisRun& run);
void find_disable_method(AnalysisRun& run);

}  // namespace pmconf
