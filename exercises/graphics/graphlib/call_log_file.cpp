// The call log's file on Linux, taken by the rules of the files a user owns.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "graphics/graphlib/call_log.h"
#include "platform/files/regular_file.h"

namespace graphics {

FILE* open_log_file(const char* path, const char*& reason)
{
    int fd = -1;
    const platform::FileOpen opened = platform::open_regular(path, O_WRONLY | O_CREAT, true, fd);
    if (opened != platform::FileOpen::opened) {
        // The access_denied result covers a folder too; errno, read before another call can change
        // it, tells the two apart.
        reason = opened == platform::FileOpen::access_denied && errno == EISDIR ? "it is a folder, not a regular file"
                                                                                : platform::file_open_reason(opened);
        return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    // The stream takes over fd only when fdopen succeeds; on failure the descriptor still belongs
    // to this function and has to be closed here.
    if (!file) {
        reason = platform::file_open_reason(platform::FileOpen::other);
        ::close(fd);
    }
    return file;
}

// Relies on CallLog setting errno to 0 before it writes; a failure that sets no code gets the
// general text.
const char* write_failure_reason() { return errno != 0 ? strerror(errno) : "write error"; }

}  // namespace graphics
