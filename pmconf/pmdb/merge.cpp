// Merging records by BIOS checksum.
#include "pmdb/merge.h"

#include <algorithm>
#include <cstring>

namespace pmdb {

namespace {

// Groups the records by BIOS checksum: pointers to them are sorted, each run of equal checksums is
// reduced to its different entries, and the run then gives a merged record, an open conflict, or
// both a record and a conflict when a winner was chosen. Entries are compared as raw bytes. The
// result points to the records and comment strings of the set, so the set has to outlive it
// unchanged.
bool same_entry(const SourcedRecord& a, const SourcedRecord& b)
{
    return std::memcmp(&a.entry, &b.entry, sizeof a.entry) == 0;
}

}  // namespace

Merge merge_records(const CopySet& set, Winner winner)
{
    std::vector<const SourcedRecord*> order;
    order.reserve(set.records.size());
    for (const SourcedRecord& r : set.records) order.push_back(&r);
    // Stable: within one checksum the records keep the order of the input.
    std::stable_sort(order.begin(), order.end(), [](const SourcedRecord* a, const SourcedRecord* b) {
        return a->entry.rom_checksum < b->entry.rom_checksum;
    });

    Merge merge;
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        while (end < order.size() && order[end]->entry.rom_checksum == order[begin]->entry.rom_checksum) ++end;

        Conflict conflict{order[begin]->entry.rom_checksum, {order[begin]}, nullptr};
        for (size_t i = begin + 1; i < end; ++i) {
            bool known = false;
            for (const SourcedRecord* seen : conflict.entries) known = known || same_entry(*seen, *order[i]);
            if (!known) conflict.entries.push_back(order[i]);
        }

        // Every record but one per different entry is an identical duplicate.
        size_t different = conflict.entries.size();
        // Entries A, A, B, A under one checksum leave A and B, so 4 - 2 = 2 duplicates are
        // counted, even if the conflict stays open.
        merge.duplicates += (end - begin) - different;
        const SourcedRecord* chosen = order[begin];
        if (different > 1) {
            if (winner == Winner::none) {
                merge.conflicts.push_back(std::move(conflict));
                // The continue skips the step at the end of the loop, so begin has to move on
                // here.
                begin = end;
                continue;
            }
            // Last means the last record read, not the last different entry: for A, B, A it picks
            // the second A.
            chosen = winner == Winner::first ? order[begin] : order[end - 1];
            conflict.winner = chosen;
            merge.conflicts.push_back(std::move(conflict));
        }

        MergedRecord merged{chosen, {}};
        for (size_t i = begin; i < end; ++i) {
            // Comments on a losing entry describe other values and are left out.
            if (!same_entry(*order[i], *chosen)) continue;
            for (const std::string& comment : order[i]->comments) {
                bool known = comment.empty();
                for (const std::string* kept : merged.comments) known = known || *kept == comment;
                if (!known) merged.comments.push_back(&comment);
            }
        }
        merge.records.push_back(merged);
        begin = end;
    }
    return merge;
}

}  // namespace pmdb
