// Reading, checking and merging the copy files of a command, and reporting why
// the run cannot go on.
#include "pmdb/merged_input.h"

#include <cstdio>

#include "driver/db_copy_format.h"

namespace pmdb {

namespace {

// Turns the copy files of a command into merged records: the names from the lists are added to the
// files given directly, the files are read into the set, and the set is merged. Conflicts are
// printed to standard error with the source of each different entry. Both failure exits say that
// nothing was written, so a caller has only to return. The merge points into the set, so the two
// must be kept together.
void print_entry_source(const CopySet& set, const SourcedRecord& record)
{
    char line[pmconf::db_entry_line_size];
    pmconf::format_db_entry(record.entry, line, sizeof line);
    std::fprintf(stderr, "pmdb:   %s: %s\n", set.source(record).c_str(), line);
}

void report_conflict(const CopySet& set, const Conflict& conflict, Winner winner)
{
    std::fprintf(stderr, "pmdb: BIOS checksum %08lXh has different entries:\n",
                 static_cast<unsigned long>(conflict.checksum));
    for (const SourcedRecord* record : conflict.entries) print_entry_source(set, *record);
    if (conflict.winner != nullptr)
        std::fprintf(stderr, "pmdb:   %s wins (--winner=%s)\n", set.source(*conflict.winner).c_str(),
                     winner == Winner::first ? "first" : "last");
}

}  // namespace

bool read_and_merge(const Command& command, CopySet& set, Merge& merge)
{
    std::vector<std::string> names = command.files;
    bool lists_read = true;
    // The call stands to the left of && so that a list after a failed one is still read and its
    // errors show in the same run.
    for (const std::string& list : command.lists) lists_read = read_name_list(list, names, stderr) && lists_read;
    if (!lists_read || !read_copy_files(names, set, stderr)) {
        std::fprintf(stderr, "pmdb: nothing written\n");
        return false;
    }

    merge = merge_records(set, command.winner);
    size_t open_conflicts = 0;
    for (const Conflict& conflict : merge.conflicts) {
        report_conflict(set, conflict, command.winner);
        // A conflict with a winner is reported as well, but does not stop the run.
        if (conflict.winner == nullptr) ++open_conflicts;
    }
    if (open_conflicts > 0) {
        std::fprintf(stderr, "pmdb: %zu %s; nothing written (--winner=first or --winner=last decides)\n",
                     open_conflicts, open_conflicts == 1 ? "conflict" : "conflicts");
        return false;
    }
    return true;
}

}  // namespace pmdb
