// pmdb apply: copy files into a kernel file's table, in place.
#include <cstdio>

#include "commands.h"
#include "db_copy_format.h"
#include "kernel_update.h"
#include "merged_input.h"
#include "table_plan.h"

namespace pmdb {

namespace {

void report_step(const CopySet& set, const PlanStep& step)
{
    const SourcedRecord& record = *step.record->winner;
    unsigned long checksum = record.entry.rom_checksum;
    std::string source = set.source(record);
    char before[pmconf::db_entry_line_size];
    pmconf::format_db_entry(step.in_table, before, sizeof before);
    switch (step.action) {
    case SlotAction::same:
        std::printf("%08lXh slot %d: already in the table with this entry (%s)\n", checksum, step.slot,
                    source.c_str());
        break;
    case SlotAction::add:
        std::printf("%08lXh slot %d: added (%s)\n", checksum, step.slot, source.c_str());
        break;
    case SlotAction::replace:
        std::printf("%08lXh slot %d: replaced %s (%s)\n", checksum, step.slot, before, source.c_str());
        break;
    case SlotAction::differs:
        std::printf("%08lXh slot %d: the table holds %s; kept (%s)\n", checksum, step.slot, before,
                    source.c_str());
        break;
    case SlotAction::no_room:
        std::printf("%08lXh: no free slot (%s)\n", checksum, source.c_str());
        break;
    }
}

}  // namespace

int run_apply(const Command& command)
{
    CopySet set;
    Merge merge;
    if (!read_and_merge(command, set, merge))
        return 1;

    size_t added = 0;
    size_t replaced = 0;
    size_t same = 0;
    // Decided on the table as read under the kernel file's lock.
    auto decide = [&](const pmconf::MachineEntry* table, int16_t count, std::vector<SlotWrite>& writes) {
        TablePlan plan = plan_table(table, count, merge.records, command.replace);
        for (const PlanStep& step : plan.steps) {
            report_step(set, step);
            added += step.action == SlotAction::add;
            replaced += step.action == SlotAction::replace;
            same += step.action == SlotAction::same;
        }
        if (plan.differing > 0)
            std::fprintf(stderr, "pmdb: %zu %s from the table's; nothing written (--replace takes the copy files')\n",
                         plan.differing, plan.differing == 1 ? "entry differs" : "entries differ");
        if (plan.not_fitting > 0)
            std::fprintf(stderr, "pmdb: no room in the table: %zu %s not fit; nothing written\n", plan.not_fitting,
                         plan.not_fitting == 1 ? "record did" : "records did");
        if (!plan.writable())
            return false;
        for (int slot : plan.changed_slots)
            writes.push_back({slot, plan.table[static_cast<size_t>(slot)]});
        return true;
    };
    std::fflush(stdout);
    KernelUpdate outcome = update_kernel_table(command.kernel, stderr, decide);
    std::fflush(stdout);
    if (outcome != KernelUpdate::written)
        return 1;
    std::printf("pmdb: %s: %zu added, %zu replaced, %zu already there\n", command.kernel.c_str(), added, replaced,
                same);
    return 0;
}

}  // namespace pmdb
