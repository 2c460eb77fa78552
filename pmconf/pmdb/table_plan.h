// What applying merged records does to a kernel's table, decided in memory before
// the file is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "entry/machine_entry.h"
#include "pmdb/merge.h"

namespace pmdb {

enum class SlotAction : uint8_t {
    same,     // the machine is in the table with this entry: left alone
    add,      // a new machine: into the first free slot
    replace,  // in the table with another entry, and replacing was asked for
    differs,  // in the table with another entry: kept, and nothing may be written
    no_room,  // a new machine and no free slot left
};

struct PlanStep {
    const MergedRecord* record;
    SlotAction action;
    int slot;                       // -1 for no_room
    pmconf::MachineEntry in_table;  // the slot's entry before (same, replace, differs)
};

struct TablePlan {
    std::vector<PlanStep> steps;              // in the order of the records
    std::vector<pmconf::MachineEntry> table;  // the table as it is to be written
    std::vector<int> changed_slots;           // ascending
    size_t differing = 0;
    size_t not_fitting = 0;

    // Only a plan without differing entries and with room for every record is written.
    bool writable() const { return differing == 0 && not_fitting == 0; }
};

// A machine is in the table when pmconf's own lookup finds it there: the first
// slot that is free or carries its checksum. A new machine takes that free slot,
// so each record is looked up in the table as the records before it left it.
TablePlan plan_table(const pmconf::MachineEntry* table, int16_t count, const std::vector<MergedRecord>& records,
                     bool replace);

}  // namespace pmdb
