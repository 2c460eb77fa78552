// The call log's file on DOS: the read-only attribute and a device name are
// DOS's own to refuse at the open.
#include <stdio.h>

#include "graphics/graphlib/call_log.h"

namespace graphics {

FILE* open_log_file(const char* path, const char*& reason)
{
    FILE* file = fopen(path, "w");
    if (!file) reason = "it cannot be created";
    return file;
}

const char* write_failure_reason() { return "the disk is full or the file cannot be written"; }

}  // namespace graphics
