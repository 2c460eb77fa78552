// Changing slots of a kernel file's table in place, with the safety the
// configurator's write-back needs: the file locked against other writers, its
// table read again under the lock and decided on from that copy, read-only files
// refused, whole 16-byte slots written and nothing else, the size never changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "machine_entry.h"

namespace pmdb {

struct SlotWrite {
    int slot;
    pmconf::MachineEntry entry;
};

// Called under the lock with the table as the file holds it now; fills writes and
// returns true to have them written, false to write nothing.
using DecideWrites =
    std::function<bool(const pmconf::MachineEntry* table, int16_t count, std::vector<SlotWrite>& writes)>;

enum class KernelUpdate : uint8_t {
    written,   // every write stored and synced (also when there were none)
    declined,  // decide returned false: nothing written
    failed,    // the message is printed to err
};

// The kernel file's open and database messages are the configurator's.
KernelUpdate update_kernel_table(const std::string& name, std::FILE* err, const DecideWrites& decide);

}  // namespace pmdb
