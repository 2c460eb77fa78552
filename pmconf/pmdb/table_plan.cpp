// Deciding slot by slot what applying records does to a table.
#include "pmdb/table_plan.h"

#include <algorithm>
#include <cstring>

#include "driver/kernel_db.h"

namespace pmdb {

TablePlan plan_table(const pmconf::MachineEntry* table, int16_t count, const std::vector<MergedRecord>& records,
                     bool replace)
{
    TablePlan plan;
    plan.table.assign(table, table + count);
    for (const MergedRecord& record : records) {
        const pmconf::MachineEntry& entry = record.winner->entry;
        PlanStep step{&record, SlotAction::no_room, -1, {}};
        int slot = pmconf::lookup_entry(plan.table.data(), count, entry.rom_checksum);
        if (slot < 0) {
            ++plan.not_fitting;
        } else {
            step.slot = slot;
            pmconf::MachineEntry& target = plan.table[static_cast<size_t>(slot)];
            step.in_table = target;
            if (pmconf::is_free_slot(target)) {
                step.action = SlotAction::add;
            } else if (std::memcmp(&target, &entry, sizeof entry) == 0) {
                step.action = SlotAction::same;
            } else if (replace) {
                step.action = SlotAction::replace;
            } else {
                step.action = SlotAction::differs;
                ++plan.differing;
            }
            if (step.action == SlotAction::add || step.action == SlotAction::replace) {
                target = entry;
                plan.changed_slots.push_back(slot);
            }
        }
        plan.steps.push_back(step);
    }
    std::sort(plan.changed_slots.begin(), plan.changed_slots.end());
    return plan;
}

}  // namespace pmdb
