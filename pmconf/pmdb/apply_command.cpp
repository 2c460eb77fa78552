// pmdb apply: copy files into a kernel file's table, in place.
#include <cstdio>

#include "driver/db_copy_format.h"
#include "driver/kernel_db.h"
#include "driver/kernel_db_report.h"
#include "driver/kernel_write_back.h"
#include "pmdb/commands.h"
#include "pmdb/merged_input.h"
#include "pmdb/table_plan.h"

namespace pmdb {

namespace {

// Merges the named copy files, opens the kernel file, and hands decide_table to write_back_table
// as the callback that settles the table's new contents. decide_table plans against the table it
// is given, prints a line for each step through report_step, and either places all changed slots
// or places none and returns false. ApplyRun travels through the void pointer, carrying the
// command and the merge in and the counts back out. The closing summary is printed only after both
// the write-back and the close have succeeded.
void report_step(const CopySet& set, const PlanStep& step)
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
    case SlotAction::add: std::printf("%08lXh slot %d: added (%s)\n", checksum, step.slot, source.c_str()); break;
    case SlotAction::replace:
        std::printf("%08lXh slot %d: replaced %s (%s)\n", checksum, step.slot, before, source.c_str());
        break;
    case SlotAction::differs:
        std::printf("%08lXh slot %d: the table holds %s; kept (%s)\n", checksum, step.slot, before, source.c_str());
        break;
    case SlotAction::no_room: std::printf("%08lXh: no free slot (%s)\n", checksum, source.c_str()); break;
    }
}

// What apply decides on the table as read under the kernel file's lock, and
// the counts it reports.
struct ApplyRun {
    // The references borrow run_apply's locals, so an ApplyRun must not outlive that call.
    const Command& command;
    const CopySet& set;
    const Merge& merge;
    size_t added = 0;
    size_t replaced = 0;
    size_t same = 0;
};

// Every record reported; the changed slots go into the table only when all of
// them can (no differing entry left without --replace, room for every record).
bool decide_table(pmconf::KernelDatabase& now, void* context)
{
    ApplyRun& run = *static_cast<ApplyRun*>(context);
    TablePlan plan = plan_table(now.table, now.count, run.merge.records, run.command.replace);
    for (const PlanStep& step : plan.steps) {
        report_step(run.set, step);
        // Each comparison adds 0 or 1, so a step raises at most one count; differs and no_room
        // steps raise none.
        run.added += step.action == SlotAction::add;
        run.replaced += step.action == SlotAction::replace;
        run.same += step.action == SlotAction::same;
    }
    if (plan.differing > 0)
        std::fprintf(stderr, "pmdb: %zu %s from the table's; nothing written (--replace takes the copy files')\n",
                     plan.differing, plan.differing == 1 ? "entry differs" : "entries differ");
    if (plan.not_fitting > 0)
        std::fprintf(stderr, "pmdb: no room in the table: %zu %s not fit; nothing written\n", plan.not_fitting,
                     plan.not_fitting == 1 ? "record did" : "records did");
    // No slot has been placed yet, so a refusal leaves no half-applied plan behind; both reasons
    // above can be printed in one run.
    if (!plan.writable()) return false;
    for (int slot : plan.changed_slots)
        pmconf::place_entry(now.table, slot, plan.table[static_cast<size_t>(slot)], pmconf::EntryPart::whole);
    return true;
}

}  // namespace

int run_apply(const Command& command)
{
    CopySet set;
    Merge merge;
    // Comes before the kernel file is opened, so a bad copy file ends the run without touching it.
    if (!read_and_merge(command, set, merge)) return 1;

    // The configurator's open and write-back, with its messages.
    const char* name = command.kernel.c_str();
    pmconf::KernelDatabase db{};
    pmconf::OpenStatus opened = pmconf::open_kernel(name, db.file);
    if (opened != pmconf::OpenStatus::opened) {
        pmconf::report_open_failure(stderr, opened, name);
        return 1;
    }
    ApplyRun run{command, set, merge};
    std::fflush(stdout);
    pmconf::WriteBack outcome = pmconf::write_back_table(stderr, db, name, decide_table, &run);
    // The step lines may still sit in stdout's buffer; flushing puts them ahead of the stderr
    // messages below when both streams go to one place.
    std::fflush(stdout);
    if (outcome == pmconf::WriteBack::locked)
        std::fprintf(stderr, "pmdb: %s is locked by another program; nothing written\n", name);
    // Closing and releasing happen whatever the outcome was, and a failed close turns even a
    // written table into exit status 1.
    bool closed = pmconf::close_kernel(stderr, db) == pmconf::WriteStatus::written;
    pmconf::table_release(db.table);
    if (outcome != pmconf::WriteBack::written || !closed) return 1;
    std::printf("pmdb: %s: %zu added, %zu replaced, %zu already there\n", name, run.added, run.replaced, run.same);
    return 0;
}

}  // namespace pmdb
