// The A20 address line: the probe, applying the enable and disable methods
// (their codes are the entry's, entry/machine_entry.h), and the searches for a
// working method of each kind.
#pragma once

#include <stdint.h>

#include "analysis/machine_services.h"
#include "entry/machine_entry.h"

namespace pmconf {

class AnalysisRun;

// The A20 gate besides the 8042 and port 92h.
enum : uint16_t { port_f2 = 0xF2 };

// Polls of the probe after a method.
constexpr uint32_t a20_probe_limit = 65536;
// The probe compares these bytes: the vectors 08h to 0Bh at 000020h, and the
// same place plus 1 MB, which wraps around to them while A20 is off.
constexpr FarPointer a20_probe_low{0x0020, 0x0000};
constexpr FarPointer a20_probe_high{0x0030, 0xFFFF};
constexpr uint16_t a20_probe_bytes = 16;

bool a20_is_on(MemoryServices& memory);
bool a20_enable(AnalysisRun& run);   // applies state().enable_method and waits for A20 on
bool a20_disable(AnalysisRun& run);  // applies state().disable_method and waits for A20 off
bool ensure_a20_on(AnalysisRun& run);
// The message of ensure_a20_on when A20 stays off.
void cannot_enable_a20(DosConsoleServices& console);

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
