// Writing the call log.
#include "graphics/graphlib/call_log.h"

#include <cstdarg>
#include <cstdlib>

namespace graphics {

CallLog::CallLog()
{
    const char* path = std::getenv("GRAPHICS_CALL_LOG");
    if (path && *path) file_ = std::fopen(path, "w");
}

void CallLog::write(const char* format, ...)
{
    if (!file_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fputs("\n", file_);
}

void CallLog::flush()
{
    if (file_) std::fflush(file_);
}

}  // namespace graphics
