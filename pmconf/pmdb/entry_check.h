// Whether an entry read from a copy file is one that the analysis can have
// written: the only entries pmdb lets into a merged file or a kernel's table.
#pragma once

#include <string>

#include "entry/machine_entry.h"

namespace pmdb {

// Empty when the entry is valid; otherwise what is wrong with its first field
// that is out of range ("shutdown method 05h is none the analysis writes ...").
std::string entry_fault(const pmconf::MachineEntry& entry);

}  // namespace pmdb
