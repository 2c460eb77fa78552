// Writing a merged copy file: to standard output, or to a named file that is
// replaced only once the new one is complete.
#pragma once

#include <cstdio>
#include <string>

#include "pmdb/merge.h"

namespace pmdb {

// Each merged record as a copy file record without a header. path empty: standard
// output. Otherwise a temporary file beside path is written, synced and renamed
// over it, so a crash leaves either the old file or the whole new one. false,
// reported to err, on failure.
bool write_merged_copy(const std::string& path, const Merge& merge, std::FILE* err);

}  // namespace pmdb
