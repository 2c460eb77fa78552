// pmdb merge: many copy files into one, one record per machine.
#include <cstdio>

#include "pmdb/commands.h"
#include "pmdb/copy_output.h"
#include "pmdb/merged_input.h"

namespace pmdb {

int run_merge(const Command& command)
{
    CopySet set;
    Merge merge;
    if (!read_and_merge(command, set, merge)) return 1;
    if (!write_merged_copy(command.output, merge, stderr)) {
        std::fprintf(stderr, "pmdb: nothing written\n");
        return 1;
    }
    std::fprintf(stderr, "pmdb: %zu %s from %zu %s\n", merge.records.size(),
                 merge.records.size() == 1 ? "machine" : "machines", set.records.size(),
                 set.records.size() == 1 ? "record" : "records");
    return 0;
}

}  // namespace pmdb
