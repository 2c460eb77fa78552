// Merging records by checksum: duplicates, conflicts and their winners, the
// comment kept, the order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pmdb/merge.h"

namespace {

using pmconf::MachineEntry;
using pmdb::Winner;

MachineEntry entry(uint8_t method, uint32_t checksum) { return MachineEntry{2, 2, method, 0, 0, checksum, 0, 0, 0}; }

// Records of two files, a.DB and b.DB, in the order given.
pmdb::CopySet copy_set(const std::vector<pmdb::SourcedRecord>& records)
{
    pmdb::CopySet set;
    set.files = {"a.DB", "b.DB"};
    set.records = records;
    return set;
}

// The merged records as "checksum method comments source" texts.
std::vector<std::string> merged(const pmdb::CopySet& set, const pmdb::Merge& m)
{
    std::vector<std::string> out;
    for (const pmdb::MergedRecord& r : m.records) {
        char text[32];
        std::snprintf(text, sizeof text, "%08X %d ", r.winner->entry.rom_checksum, r.winner->entry.shutdown_method);
        std::string comments;
        for (std::string_view c : r.comments) comments += (comments.empty() ? "" : "|") + std::string(c);
        out.push_back(text + comments + " " + set.source(*r.winner));
    }
    return out;
}

TEST(Merge, IdenticalDuplicatesBecomeOneSortedByChecksum)
{
    const pmdb::CopySet set = copy_set({
        {entry(2, 0x90000000), {""}, 0, 2},
        {entry(4, 0x00000010), {"ROM text"}, 0, 5},
        {entry(2, 0x90000000), {"typed\r"}, 1, 2},              // the empty comment is dropped
        {entry(4, 0x00000010), {"typed\r", "ROM text"}, 1, 5},  // each comment kept once
        {entry(1, 0x0000000F), {""}, 1, 9},
    });
    pmdb::Merge m = pmdb::merge_records(set, Winner::none);
    EXPECT_EQ(merged(set, m), (std::vector<std::string>{
                                  "0000000F 1  b.DB:9",
                                  "00000010 4 ROM text|typed\r a.DB:5",
                                  "90000000 2 typed\r a.DB:2",
                              }));
    EXPECT_TRUE(m.conflicts.empty());
    EXPECT_EQ(m.duplicates, 2u);
}

TEST(Merge, DifferentEntriesForOneChecksum)
{
    const pmdb::CopySet set = copy_set({
        {entry(1, 0x50), {"old run"}, 0, 2},
        {entry(3, 0x40), {"fine"}, 0, 4},
        {entry(2, 0x50), {"newer run"}, 0, 6},
        {entry(1, 0x50), {"same as the old"}, 1, 2},  // a duplicate of the first
        {entry(4, 0x50), {"newest"}, 1, 4},
    });
    struct Case {
        Winner winner;
        std::vector<std::string> records;
        const char* winner_source;  // null: no winner
    };
    const std::vector<Case> cases = {
        {Winner::none, {"00000040 3 fine a.DB:4"}, nullptr},
        // The winner keeps the comments of its duplicates, not those of the losers.
        {Winner::first, {"00000040 3 fine a.DB:4", "00000050 1 old run|same as the old a.DB:2"}, "a.DB:2"},
        {Winner::last, {"00000040 3 fine a.DB:4", "00000050 4 newest b.DB:4"}, "b.DB:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.winner));
        pmdb::Merge m = pmdb::merge_records(set, c.winner);
        EXPECT_EQ(merged(set, m), c.records);
        ASSERT_EQ(m.conflicts.size(), 1u);
        const pmdb::Conflict& conflict = m.conflicts[0];
        EXPECT_EQ(conflict.checksum, 0x50u);
        // Each different entry once, by its first source.
        std::vector<std::string> sources;
        for (const pmdb::SourcedRecord* r : conflict.entries) sources.push_back(set.source(*r));
        EXPECT_EQ(sources, (std::vector<std::string>{"a.DB:2", "a.DB:6", "b.DB:4"}));
        if (c.winner_source == nullptr)
            EXPECT_EQ(conflict.winner, nullptr);
        else
            EXPECT_EQ(set.source(*conflict.winner), c.winner_source);
        EXPECT_EQ(m.duplicates, 1u);
    }
}

}  // namespace
