// Writing the call log.
#include "graphics/graphlib/call_log.h"

#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>

namespace graphics {

CallLog::CallLog()
{
    const char* path = getenv("GRAPHICS_CALL_LOG");
    // Unset or empty means no log was asked for: file_ stays null and lost_ false, so writes do
    // nothing and flush still returns true.
    if (!path || !*path) return;
    path_ = path;
    const char* reason = nullptr;
    file_ = open_log_file(path, reason);
    if (!file_) report(reason);
}

void CallLog::report(const char* reason)
{
    if (!lost_) fprintf(stderr, "graphics: cannot write the call log %s: %s\n", path_, reason);
    lost_ = true;
    if (file_) fclose(file_);
    // Null from here on makes write return at once, while lost_ keeps flush returning false.
    file_ = nullptr;
}

void CallLog::write(const char* format, ...)
{
    if (!file_) return;
    va_list args;
    va_start(args, format);
    // Cleared first, so that an error code left by an earlier call is not given as the reason for
    // this failure.
    errno = 0;
    const bool written = vfprintf(file_, format, args) >= 0 && fputs("\n", file_) >= 0;
    va_end(args);
    if (!written) report(write_failure_reason());
}

bool CallLog::flush()
{
    if (!file_) return !lost_;
    errno = 0;
    if (fflush(file_) != 0 || ferror(file_)) report(write_failure_reason());
    return !lost_;
}

}  // namespace graphics
