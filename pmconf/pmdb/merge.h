// One record per BIOS checksum out of a set of copy files: identical duplicates
// become one, different entries for one checksum are a conflict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pmdb/copy_files.h"

namespace pmdb {

// Which record of a conflict wins: none (the conflict is an error), the first or
// the last in the order of the files and their lines (a file is appended to run
// after run, so the last is the newest).
enum class Winner : uint8_t { none, first, last };

struct MergedRecord {
    const SourcedRecord* winner;  // entry and source
    // Every different non-empty comment (BIOS texts and typed comments alike) of
    // the records that carry the winner's entry, in input order.
    std::vector<std::string_view> comments;
};

struct Conflict {
    uint32_t checksum;
    std::vector<const SourcedRecord*> entries;  // the first record of each different entry, in input order
    const SourcedRecord* winner;                // null when no winner was chosen
};

struct Merge {
    std::vector<MergedRecord> records;  // sorted by checksum; only those without an open conflict
    std::vector<Conflict> conflicts;
    size_t duplicates = 0;  // records dropped because an identical one came first
};

// The records of set stay where they are: the result points into it.
Merge merge_records(const CopySet& set, Winner winner);

}  // namespace pmdb
