// What applying records does to a table, slot by slot, before anything is written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/kernel_db.h"
#include "pmdb/table_plan.h"

namespace {

using pmconf::MachineEntry;
using pmdb::SlotAction;

// Builds an entry from the two fields these tests vary. The method must be nonzero for the slot to
// count as taken, and the constant fields let two entries differ only in method or checksum.
MachineEntry entry(uint8_t method, uint32_t checksum) { return MachineEntry{2, 2, method, 0, 0, checksum, 0, 0, 0}; }
// Value-initialised, so its a20_enable_method is 0, which marks a slot as free.
const MachineEntry free_slot{};

// The words must match those in the steps column below; an action without a case gives "?", which
// no expected step contains.
const char* action_name(SlotAction a)
{
    switch (a) {
    case SlotAction::same: return "same";
    case SlotAction::add: return "add";
    case SlotAction::replace: return "replace";
    case SlotAction::differs: return "differs";
    case SlotAction::no_room: return "no_room";
    }
    return "?";
}

TEST(TablePlan, TableOfCases)
{
    const MachineEntry a = entry(2, 0xA), b = entry(4, 0xB), c = entry(1, 0xC);
    MachineEntry forced_free = entry(2, 0xC);  // a slot marked free that carries C's checksum
    // Only the method is cleared, so slot 0 still matches C by checksum, yet the case expects "add
    // 0" and not "differs 0".
    forced_free.a20_enable_method = 0;
    struct Case {
        const char* name;
        std::vector<MachineEntry> table;
        std::vector<MachineEntry> records;  // sorted by checksum, as a merge gives them
        bool replace;
        std::vector<std::string> steps;   // "action slot" per record
        std::vector<MachineEntry> after;  // the table to be written (when writable)
        bool writable;
    };
    // Each record sees the table as the ones before it left it. In the no-room case b takes slot
    // 1, the last free one, so c gets slot -1 and the whole plan becomes unwritable.
    const std::vector<Case> cases = {
        {"new machines fill the free slots in order",
         {a, free_slot, free_slot, free_slot},
         {b, c},
         false,
         {"add 1", "add 2"},
         {a, b, c, free_slot},
         true},
        {"the same entry is left alone",
         {a, b, free_slot},
         {a, b},
         false,
         {"same 0", "same 1"},
         {a, b, free_slot},
         true},
        {"a differing entry stops the run",
         {entry(3, 0xA), free_slot},
         {a, b},
         false,
         {"differs 0", "add 1"},
         {},
         false},
        {"and is replaced when asked", {entry(3, 0xA), free_slot}, {a, b}, true, {"replace 0", "add 1"}, {a, b}, true},
        {"no room for the second", {a, free_slot}, {b, c}, false, {"add 1", "no_room -1"}, {}, false},
        {"a full table still takes a machine already there", {a, b}, {a}, false, {"same 0"}, {a, b}, true},
        {"a free slot carrying the checksum is free", {forced_free, a}, {c}, false, {"add 0"}, {c, a}, true},
        // pmconf's lookup stops at the first free slot, so that is where the machine goes.
        {"an entry behind a free slot is not reached", {free_slot, b}, {b}, false, {"add 0"}, {b, b}, true},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        pmdb::CopySet set;
        set.files = {"x.DB"};
        for (const MachineEntry& e : cs.records) set.records.push_back({e, {}, 0, 1});
        // No two records in a case share a checksum, so the merge has no rivals to settle.
        pmdb::Merge merge = pmdb::merge_records(set, pmdb::Winner::none);
        pmdb::TablePlan plan = pmdb::plan_table(cs.table.data(), static_cast<int16_t>(cs.table.size()), merge.records,
                                                cs.replace);
        std::vector<std::string> steps;
        for (const pmdb::PlanStep& s : plan.steps)
            steps.push_back(std::string(action_name(s.action)) + " " + std::to_string(s.slot));
        EXPECT_EQ(steps, cs.steps);
        EXPECT_EQ(plan.writable(), cs.writable);
        if (cs.writable) {
            // A size mismatch must end the test here, because the comparisons below index both
            // tables by the same positions.
            ASSERT_EQ(plan.table.size(), cs.after.size());
            EXPECT_EQ(std::memcmp(plan.table.data(), cs.after.data(), cs.after.size() * sizeof(MachineEntry)), 0);
            // Only the slots that differ are to be written.
            std::vector<int> changed;
            for (size_t i = 0; i < cs.table.size(); ++i)
                if (std::memcmp(&cs.table[i], &cs.after[i], sizeof(MachineEntry)) != 0)
                    changed.push_back(static_cast<int>(i));
            // In the first case slots 1 and 2 change, giving {1, 2}; where every entry is already
            // there the list is empty.
            EXPECT_EQ(plan.changed_slots, changed);
        }
    }
}

// The plan's lookups against pmconf's own, one record after the other on the
// table as the records before left it, on tables with free slots (some still
// carrying a checksum), machines in several slots, and records old and new.
TEST(TablePlan, EachRecordGoesWherePmconfsLookupPutsIt)
{
    // The fixed seed gives the same tables on every run, so a failing round can be repeated.
    std::mt19937 rng(26);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    for (int round = 0; round < 400; ++round) {
        const unsigned checksums = 2 + pick(30);
        std::vector<MachineEntry> table(1 + pick(60));
        for (MachineEntry& slot : table) {
            // Checksums are drawn independently from 1 to checksums, so a machine can land in
            // several slots.
            slot = entry(static_cast<uint8_t>(1 + pick(4)), 1 + pick(checksums));
            // This slot becomes free but keeps its checksum, unlike the wiped one below.
            if (pick(3) == 0) slot.a20_enable_method = 0;
            if (pick(4) == 0) slot = free_slot;
        }
        pmdb::CopySet set;
        set.files = {"x.DB"};
        // Counting upwards keeps the records sorted and gives at most one per checksum.
        for (uint32_t c = 1; c <= checksums; ++c)
            if (pick(2) == 0) set.records.push_back({entry(static_cast<uint8_t>(1 + pick(4)), c), {}, 0, 1});
        pmdb::Merge merge = pmdb::merge_records(set, pmdb::Winner::none);
        const bool replace = pick(2) == 0;
        pmdb::TablePlan plan = pmdb::plan_table(table.data(), static_cast<int16_t>(table.size()), merge.records,
                                                replace);

        // A model of the table, updated after each record. Looking up in the original instead
        // would send two new machines to the same free slot.
        std::vector<MachineEntry> now = table;
        ASSERT_EQ(plan.steps.size(), merge.records.size());
        for (size_t r = 0; r < merge.records.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", record " << r);
            const MachineEntry& wanted = merge.records[r].winner->entry;
            const int slot = pmconf::lookup_entry(now.data(), static_cast<int16_t>(now.size()), wanted.rom_checksum);
            // This also covers a full table, where both sides must give the same negative slot.
            ASSERT_EQ(plan.steps[r].slot, slot);
            // Nothing is stored without a slot, but later records may still match a machine
            // already there.
            if (slot < 0) continue;
            // A differing entry stays put unless replace is set; such a plan is not writable, so
            // the final comparison is skipped.
            const bool takes = now[static_cast<size_t>(slot)].a20_enable_method == 0 ||
                               (replace && std::memcmp(&now[static_cast<size_t>(slot)], &wanted, sizeof wanted) != 0);
            if (takes) now[static_cast<size_t>(slot)] = wanted;
        }
        if (plan.writable()) {
            EXPECT_EQ(std::memcmp(plan.table.data(), now.data(), now.size() * sizeof now[0]), 0);
        }
    }
}

}  // namespace
