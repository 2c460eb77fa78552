// printf-style formatting into a std::string, for the texts of hangs and faults.
#pragma once

#include <string>

#include "analysis/machine_services.h"

namespace simpc {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));

// "SSSS:OOOO".
inline std::string far_address(pmconf::FarPointer p) { return format("%04X:%04X", p.segment, p.offset); }

}  // namespace simpc
