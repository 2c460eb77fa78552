// pmdb apply: copy files into a kernel file's table, in place.
#include <cstdio>

#include "driver/db_copy_format.h"
#include "driver/kernel_db.h"
#include "driver/kernel_write_back.h"
#include "pmdb/commands.h"
#include "pmdb/merged_input.h"
#include "pmdb/table_plan.h"

namespace pmdb {

namespace {

// One record's line; written tells whether the table went into the file, so
// that a run that wrote nothing says what it would have done.
void report_step(const CopySet& set, const PlanStep& step, bool written)
{
    const SourcedRecord& record = *step.record->winner;
    unsigned long checksum = record.entry.rom_checksum;
    std::string source = set.source(record);
    char before[pmconf::db_entry_line_size];
    pmconf::format_db_entry(step.in_table, before, sizeof before);
    switch (step.action) {
    case SlotAction::same:
        std::printf("%08lXh slot %d: already in the table with this entry (%s)\n", checksum, step.slot, source.c_str());
        break;
    case SlotAction::add:
        std::printf("%08lXh slot %d: %s (%s)\n", checksum, step.slot, written ? "added" : "would be added",
                    source.c_str());
        break;
    case SlotAction::replace:
        std::printf("%08lXh slot %d: %s %s (%s)\n", checksum, step.slot, written ? "replaced" : "would replace", before,
                    source.c_str());
        break;
    case SlotAction::differs:
        std::printf("%08lXh slot %d: the table holds %s; kept (%s)\n", checksum, step.slot, before, source.c_str());
        break;
    case SlotAction::no_room: std::printf("%08lXh: no free slot (%s)\n", checksum, source.c_str()); break;
    }
}

// What apply decides on the table as read under the kernel file's lock.
struct ApplyRun {
    const Command& command;
    const Merge& merge;
    TablePlan plan;
    bool decided = false;
};

// The changed slots go into the table only when all of them can (no
// differing entry left without --replace, room for every record).
bool decide_table(pmconf::KernelDatabase& now, void* context)
{
    ApplyRun& run = *static_cast<ApplyRun*>(context);
    run.plan = plan_table(now.table, now.count, run.merge.records, run.command.replace);
    run.decided = true;
    const TablePlan& plan = run.plan;
    if (plan.differing > 0)
        std::fprintf(stderr, "pmdb: %zu %s from the table's; nothing written (--replace takes the copy files')\n",
                     plan.differing, plan.differing == 1 ? "entry differs" : "entries differ");
    if (plan.not_fitting > 0)
        std::fprintf(stderr, "pmdb: no room in the table: %zu %s not fit; nothing written\n", plan.not_fitting,
                     plan.not_fitting == 1 ? "record did" : "records did");
    if (!plan.writable()) return false;
    for (int slot : plan.changed_slots)
        pmconf::place_entry(now.table, slot, plan.table[static_cast<size_t>(slot)], pmconf::EntryPart::whole);
    return true;
}

// Every record's line, then the counts: what was written, or what would have
// been and that nothing was (or, after a failed write, that it failed).
void report_run(const CopySet& set, const ApplyRun& run, const char* name, pmconf::WriteBack outcome, bool closed)
{
    const bool written = outcome == pmconf::WriteBack::written && closed;
    size_t added = 0, replaced = 0, same = 0;
    for (const PlanStep& step : run.plan.steps) {
        report_step(set, step, written);
        added += step.action == SlotAction::add;
        replaced += step.action == SlotAction::replace;
        same += step.action == SlotAction::same;
    }
    if (written)
        std::printf("pmdb: %s: %zu added, %zu replaced, %zu already there\n", name, added, replaced, same);
    else
        std::printf("pmdb: %s: %s (%zu would be added, %zu replaced, %zu already there)\n", name,
                    outcome == pmconf::WriteBack::declined ? "nothing written" : "the write failed", added, replaced,
                    same);
}

}  // namespace

int run_apply(const Command& command)
{
    CopySet set;
    Merge merge;
    if (!read_and_merge(command, set, merge)) return 1;

    // The configurator's write-back, with its messages: it opens the kernel
    // file under the lock, so nothing is remembered of it before.
    const char* name = command.kernel.c_str();
    pmconf::KernelDatabase db{};
    ApplyRun run{command, merge, {}};
    pmconf::WriteBack outcome = pmconf::write_back_table(stderr, db, name, decide_table, &run);
    if (outcome == pmconf::WriteBack::locked)
        std::fprintf(stderr, "pmdb: %s is locked by another program; nothing written\n", name);
    bool closed = pmconf::close_kernel(stderr, db) == pmconf::WriteStatus::written;
    pmconf::table_release(db.table);
    if (run.decided) report_run(set, run, name, outcome, closed);
    return outcome == pmconf::WriteBack::written && closed ? 0 : 1;
}

}  // namespace pmdb
