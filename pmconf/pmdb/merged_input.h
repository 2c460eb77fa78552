// The first half of merge and apply: the copy files read, checked and merged,
// with every fault and conflict reported.
#pragma once

#include "pmdb/command_line.h"
#include "pmdb/copy_files.h"
#include "pmdb/merge.h"

namespace pmdb {

// false, with the reasons and "nothing written" printed to standard error, when a
// file cannot be read, a record is malformed or a conflict has no winner.
bool read_and_merge(const Command& command, CopySet& set, Merge& merge);

}  // namespace pmdb
