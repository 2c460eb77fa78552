// The record of graphics calls that GRAPHICS_CALL_LOG asks for.
#pragma once

#include <cstdio>

namespace graphics {

// One line per call: its name and its arguments as given, separated by blanks.
// Writes nothing when the setting is absent or the file cannot be created. The
// file stays open until the process ends (no destructor: the DOS build runs none
// at exit), which writes what is left of it.
class CallLog {
public:
    CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace graphics
