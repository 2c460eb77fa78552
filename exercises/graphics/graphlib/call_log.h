// The record of graphics calls that GRAPHICS_CALL_LOG asks for.
#pragma once

#include <cstdio>

namespace graphics {

// One line per call: its name and its arguments as given, separated by blanks.
// Writes nothing when the setting is absent or the file cannot be created.
class CallLog {
public:
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace graphics
