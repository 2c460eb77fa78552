// The file-system services that the driver needs beyond the C library, with one
// implementation per platform: posix_files.cpp on Linux, dos_files.cpp on DOS.
// They guard the files a user owns: nothing blocks on a FIFO or a device, a
// read-only file is never written, and a file is replaced whole or not at all.
#pragma once

#include <stdint.h>
#include <stdio.h>

namespace pmconf {

enum class OpenStatus : uint8_t {
    opened,
    not_found,      // the file or a directory of its path does not exist
    access_denied,  // a directory, no right to it (on DOS also the read-only attribute)
    read_only,      // no write permission bit: read-only for every user
    not_regular,    // a FIFO, a socket or a device: not a file that can hold data
    dangling_link,  // a replacement's target is a symbolic link to nothing (Linux)
    other,
};

// Opens an existing regular file for reading and writing (binary) without
// waiting on a FIFO or a device. A file that no one may write is read-only for
// every user, root included.
OpenStatus open_for_update(const char* name, FILE*& file);

// Opens an existing regular file for reading only (binary), without waiting.
// With writable, a file that no one may write counts as access_denied.
OpenStatus open_for_reading(const char* name, bool writable, FILE*& file);

// Writes what the stream holds through to the medium; the file stays open.
bool flush_to_medium(FILE* file);

// A file being replaced whole: the new contents go to `file`, a new file beside
// the target that is never a name that was there; only commit_replacement puts
// it in place, so the target holds its old or its new contents at every moment
// that a reader can see. `state` is the platform's.
struct Replacement {
    FILE* file = nullptr;
    void* state = nullptr;
};

// Starts replacing target (on Linux the file that a symbolic link leads to;
// one to nothing is dangling_link). A target that exists must be a regular
// file with a write bit (not_regular, read_only). New files that an earlier,
// stopped replacement of target left are removed first where they can be told
// from every other file (Linux).
OpenStatus begin_replacement(const char* target, Replacement& replacement);

// Flushes the new file to the medium, closes it and puts it in the target's
// place with the target's permissions, the folder synced (on DOS, where a
// rename cannot overwrite, through a backup name that recover_replaced
// restores). false when any step failed: the new file is then gone and the
// target as it was.
bool commit_replacement(Replacement& replacement);

// Gives up a replacement: the new file is closed and removed.
void abandon_replacement(Replacement& replacement);

// Finishes what an interrupted commit_replacement left: on DOS a target that is
// missing while its backup exists gets the backup back. Nothing on Linux.
void recover_replaced(const char* target);

// Whether the open file may still be written: on Linux it has a write
// permission bit now (a file made read-only during the run is not written); on
// DOS the open for writing has decided.
bool still_writable(FILE* file);

enum class LockStatus : uint8_t {
    locked,
    held_elsewhere,  // another program kept it for longer than a write-back takes
    failed,          // the file system refused the lock
};

// An exclusive advisory lock on the open file, released when it is closed.
// Another program's write-back holds it for a moment: it is waited for up to
// lock_wait_ms (PMCONF_LOCK_WAIT_MS sets another wait, in milliseconds), and a
// holder that keeps it longer is reported instead of waited out. Always locked
// on DOS, which has no lock.
constexpr int lock_wait_ms = 5000;
LockStatus lock_exclusive(FILE* file);
void unlock(FILE* file);

// Whether the open file, opened under open_name, is the file that name stands
// for in the current directory: the same device and inode, or the same name
// there compared without regard to case, as DOS compares names.
bool is_same_file(FILE* file, const char* open_name, const char* name);

// Whether name still names the open file: it has not been replaced by another
// file or removed since it was opened. Always true on DOS, which knows a file
// by its name only.
bool is_named(FILE* file, const char* name);

// Whether two open files are one file (the same device and inode). Always true
// on DOS, where both were opened by one name.
bool same_open_file(FILE* a, FILE* b);

}  // namespace pmconf
