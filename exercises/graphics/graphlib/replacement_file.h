// A file written under a new name beside the file it is to become, and moved
// into place only once it is complete: the named path holds either what it held
// before or the whole new file, never a part of it.
#pragma once

#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace graphics {

// Where a file named by the user may be written, decided before anything is
// opened: nothing is opened that could block or that the program did not create.
struct ReplacementTarget {
    std::string path;     // the file that is replaced: the named path, or where its symbolic link leads
    bool exists = false;  // a regular file is there now (its details in `status`)
    struct stat status {};
};

// Accepts a path that names nothing (in an existing folder), a writable regular
// file, or a symbolic link whose end is a writable regular file. Refuses, with
// the reason in `error`, a device, a FIFO, a socket, a folder, a link to anything
// but a regular file (or to nothing), and a file without write permission.
bool find_replacement_target(const std::string& named, ReplacementTarget& target, std::string& error);

class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();  // removes the new file unless it was committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Checks the target and creates the new file beside it (same folder, a name of
    // its own, created exclusively). False, with the reason in `error`, when the
    // target is refused or the new file cannot be made.
    bool open(const std::string& named, std::string& error);

    // Where the contents are written between open and commit.
    std::FILE* stream() { return stream_; }

    // Flushes, syncs and closes the new file, then moves it over the target. The new
    // file takes the permission bits (and, where allowed, the owner) of the file it
    // replaces. False, with the reason in `error`, when any step fails; the new file
    // is then removed and the target is as it was.
    bool commit(std::string& error);

private:
    void discard();

    ReplacementTarget target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

}  // namespace graphics
