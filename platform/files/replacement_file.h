// A file that a user names, replaced whole: the new contents go to a new file
// beside it, which is moved into place only once it is complete, so the named
// path holds either what it held before or the whole new file, never a part.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

namespace platform {

enum class TargetStatus : uint8_t {
    usable,
    read_only,      // a regular file without a write permission bit, or one the user may not write
    not_regular,    // a device, a FIFO, a socket, a folder, or a link to one of them
    dangling_link,  // a symbolic link to nothing
    failed,         // the system refused to tell (errno)
};

// Where a file named by the user may be written, decided before anything is
// opened: nothing is opened that could block or that the program did not create.
struct ReplacementTarget {
    std::string path;     // the file that is replaced: the named path, or where its symbolic link leads
    bool exists = false;  // a regular file is there now (its details in `status`)
    struct stat status {};
};

// Accepts a path that names nothing, a writable regular file, or a symbolic link
// (through any number of links) whose end is a writable regular file. Anything
// else is refused with the reason in `error` ("it is a FIFO, not a regular
// file", "it leads to a folder, not a regular file", "it is a symbolic link to
// nothing", "the file is read-only").
TargetStatus find_replacement_target(const std::string& named, ReplacementTarget& target, std::string& error);

// The new file beside the target. It has no name while it is written (an
// unnamed file of the target's folder where the file system offers one): a
// program stopped then leaves nothing behind. Just before it is moved into
// place it is named `.NAME.<inode in hex>.part` (NAME the target's last name),
// a name that tells by itself that it is this file and no user's file, and
// that a later replacement of the same target removes when it finds it left
// over. Where unnamed files are not offered, the new file is created
// exclusively as `.NAME.<six random letters>.new` (another name when one is
// taken), which a stopped program leaves behind.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();  // removes the new file unless it was committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Checks the target, removes the new files that earlier replacements of it
    // left over, and creates the new file. Not usable, with the reason in
    // `error`, when the target is refused or the new file cannot be made.
    TargetStatus open(const std::string& named, std::string& error);

    // Where the contents are written between open and commit.
    FILE* stream() { return stream_; }

    // The file that is replaced (after links).
    const std::string& target() const { return target_.path; }

    // Flushes, syncs and closes the new file, then moves it over the target and
    // syncs the folder. The new file takes the permission bits (and, where
    // allowed, the owner) of the file it replaces; a new target gets those of
    // any new file (0666 less the umask). False, with the reason in `error`,
    // when any step fails; the new file is then removed and the target is as it
    // was.
    bool commit(std::string& error);

private:
    void discard();

    ReplacementTarget target_;
    int fd_ = -1;            // the new file, locked while it is ours
    std::string temporary_;  // its name once it has one
    FILE* stream_ = nullptr;
};

// Makes the entries of the folder that holds path durable (after a rename or
// a new file there); false when the folder could not be synced.
bool sync_folder_of(const std::string& path);

// Removes the new files that replacements of target left over (see
// ReplacementFile): only names of that form whose inode is the one the name
// gives, that belong to this user and that no running replacement holds.
void remove_leftovers(const std::string& target);

}  // namespace platform
