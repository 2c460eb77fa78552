// The A20 address line: the probe, the numbered enable and disable methods, and
// the searches for a working method of each kind.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"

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
// Whether a code is in the enable (disable) method table; FFh, none found, is.
bool is_enable_method(uint8_t code);
bool is_disable_method(uint8_t code);

// Leave their result in the entry's method byte (FFh when nothing worked).
void find_enable_method(AnalysisRun& run);
void find_disable_method(AnalysisRun& run);

}  // namespace pmconf
