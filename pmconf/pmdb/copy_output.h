// Writing a merged copy file: to standard output, or to a named file that is
// replaced only once the new one is complete.
#pragma once

#include <cstdio>
#include <string>

#include "pmdb/merge.h"

namespace pmdb {

// Whether an output path means standard output: empty or "-" (a file named "-"
// is "./-").
bool is_standard_output(const std::string& path);

// Each merged record as a copy file record without a header, to standard output
// or to the file path names, by the rules of the files a user owns
// (platform/files): a regular file with a write bit (root too), through its
// links, or a new file; it is replaced whole by a new file beside it that keeps
// its mode, so a crash leaves either the old file or the whole new one. false,
// reported to err ("pmdb: cannot write PATH: REASON"), on failure; the path is
// then as it was.
bool write_merged_copy(const std::string& path, const Merge& merge, std::FILE* err);

}  // namespace pmdb
