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
    // Sorted by checksum, and within one checksum in the order of the input: one
    // 64-bit key per record (checksum, index), sorted without touching the records.
    std::vector<uint64_t> keys;
    keys.reserve(set.records.size());
    for (size_t i = 0; i < set.records.size(); ++i)
        keys.push_back(static_cast<uint64_t>(set.records[i].entry.rom_checksum) << 32 | i);
    std::sort(keys.begin(), keys.end());
    std::vector<const SourcedRecord*> order;
    order.reserve(keys.size());
    for (uint64_t key : keys) order.push_back(&set.records[key & 0xFFFFFFFFu]);
    const auto checksum = [&keys](size_t i) { return keys[i] >> 32; };

    Merge merge;
    merge.records.reserve(order.size());
    // The records are visited out of their order in memory: the ones a few
    // steps ahead are fetched while these are looked at.
    constexpr size_t ahead = 8;
    for (size_t begin = 0; begin < order.size();) {
        if (begin + ahead < order.size()) {
            __builtin_prefetch(order[begin + ahead]);
            const SourcedRecord* near = order[begin + ahead / 2];
            if (!near->comments.empty()) __builtin_prefetch(near->comments.data());
        }
        size_t end = begin + 1;
        while (end < order.size() && checksum(end) == checksum(begin)) ++end;

        const SourcedRecord* chosen = order[begin];
        if (end - begin > 1) {
            Conflict conflict{order[begin]->entry.rom_checksum, {order[begin]}, nullptr};
            for (size_t i = begin + 1; i < end; ++i) {
                bool known = false;
                for (const SourcedRecord* seen : conflict.entries) known = known || same_entry(*seen, *order[i]);
                if (!known) conflict.entries.push_back(order[i]);
            }

            // Every record but one per different entry is an identical duplicate.
            size_t different = conflict.entries.size();
            merge.duplicates += (end - begin) - different;
            if (different > 1) {
                if (winner == Winner::none) {
                    merge.conflicts.push_back(std::move(conflict));
                    begin = end;
                    continue;
                }
                chosen = winner == Winner::first ? order[begin] : order[end - 1];
                conflict.winner = chosen;
                merge.conflicts.push_back(std::move(conflict));
            }
        }

        MergedRecord merged{chosen, {}};
        for (size_t i = begin; i < end; ++i) {
            if (order[i] != chosen && !same_entry(*order[i], *chosen)) continue;
            for (std::string_view comment : order[i]->comments) {
                bool known = comment.empty();
                for (std::string_view kept : merged.comments) known = known || kept == comment;
                if (!known) merged.comments.push_back(comment);
            }
        }
        merge.records.push_back(std::move(merged));
        begin = end;
    }
    return merge;
}

}  // namespace pmdb
