// The record of graphics calls that GRAPHICS_CALL_LOG asks for.
#pragma once

#include <stdio.h>

namespace graphics {

// One line per call: its name and its arguments as given, separated by blanks.
// A file that cannot be opened, or a write that fails, is reported once on
// standard error as "graphics: cannot write the call log PATH: REASON", and the
// log is lost from there on. The file stays open until the process ends (no
// destructor: the DOS build runs none at exit), which writes what is left of it.
class CallLog {
public:
    CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether write writes anything: a caller in a hot loop skips the call.
    bool active() const { return file_ != nullptr; }

    // Hands what is written over to the system; false (reported) once the log
    // could not be written whole.
    bool flush();

private:
    void report(const char* reason);

    const char* path_ = nullptr;
    FILE* file_ = nullptr;
    bool lost_ = false;
};

// Opens the log file to write it from the start, by the platform's rules for a
// file a user names; null, with the reason, when it cannot be. Linux:
// call_log_file.cpp (platform/files: a regular file through its links, with a
// write permission bit also for root, or a new file; nothing waits on a FIFO);
// DOS: call_log_file_dos.cpp.
FILE* open_log_file(const char* path, const char*& reason);

// Why the last write failed, by errno where the platform names it.
const char* write_failure_reason();

}  // namespace graphics
