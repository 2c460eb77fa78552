// Deciding slot by slot what applying records does to a table.
#include "pmdb/table_plan.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>

#include "driver/kernel_db.h"

namespace pmdb {

namespace {

// pmconf's lookup (the first slot that is free or carries the checksum) over a
// table that the plan changes as it goes, without going through the table for
// each record: the free slots wait in ascending order, and each checksum has
// the slots that carry it, ascending. A slot that a record has taken since
// counts no longer where it was listed.
class SlotIndex {
public:
    explicit SlotIndex(const std::vector<pmconf::MachineEntry>& table) : table_(table)
    {
        carrying_.reserve(table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            if (pmconf::is_free_slot(table[i])) free_.push(static_cast<int>(i));
            carrying_[table[i].rom_checksum].push_back(static_cast<int>(i));
        }
    }

    int lookup(uint32_t checksum)
    {
        while (!free_.empty() && !pmconf::is_free_slot(table_[static_cast<size_t>(free_.top())])) free_.pop();
        int found = free_.empty() ? -1 : free_.top();
        auto carried = carrying_.find(checksum);
        if (carried != carrying_.end()) {
            for (int slot : carried->second) {
                if (found >= 0 && slot >= found) break;
                if (table_[static_cast<size_t>(slot)].rom_checksum == checksum) {
                    found = slot;
                    break;
                }
            }
        }
        return found;
    }

    // Slot now holds what the table holds there.
    void placed(int slot)
    {
        const pmconf::MachineEntry& entry = table_[static_cast<size_t>(slot)];
        if (pmconf::is_free_slot(entry)) free_.push(slot);
        std::vector<int>& slots = carrying_[entry.rom_checksum];
        auto at = std::lower_bound(slots.begin(), slots.end(), slot);
        if (at == slots.end() || *at != slot) slots.insert(at, slot);
    }

private:
    const std::vector<pmconf::MachineEntry>& table_;
    std::priority_queue<int, std::vector<int>, std::greater<int>> free_;
    std::unordered_map<uint32_t, std::vector<int>> carrying_;
};

}  // namespace

TablePlan plan_table(const pmconf::MachineEntry* table, int16_t count, const std::vector<MergedRecord>& records,
                     bool replace)
{
    TablePlan plan;
    plan.table.assign(table, table + count);
    SlotIndex index(plan.table);
    for (const MergedRecord& record : records) {
        const pmconf::MachineEntry& entry = record.winner->entry;
        PlanStep step{&record, SlotAction::no_room, -1, {}};
        int slot = index.lookup(entry.rom_checksum);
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
                index.placed(slot);
                plan.changed_slots.push_back(slot);
            }
        }
        plan.steps.push_back(step);
    }
    std::sort(plan.changed_slots.begin(), plan.changed_slots.end());
    return plan;
}

}  // namespace pmdb
