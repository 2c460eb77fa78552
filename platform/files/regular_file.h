// Opening a file that a user names and that must hold data: only a regular file
// is taken, nothing waits on a FIFO or a device, and a file that no one may write
// is read-only for every user, root included.
#pragma once

#include <stdint.h>

namespace platform {

enum class FileOpen : uint8_t {
    opened,
    not_found,      // the file or a folder of its path does not exist
    access_denied,  // a folder, or no right to the file
    read_only,      // opened to write, but it has no write permission bit
    not_regular,    // a FIFO, a socket or a device
    dangling_link,  // a symbolic link to nothing, which an open to create would make
    other,
};

// Opens name with the open flags given (O_RDONLY, O_WRONLY or O_RDWR, with
// O_CREAT to make a missing file) without waiting and without taking a
// controlling terminal. The descriptor is kept only for a regular file, and to
// write only for one with a write permission bit; it is then back to blocking
// reads and writes. A symbolic link is followed; one to nothing is refused
// rather than given a file at its end. With truncate, the checked file is emptied. errno tells the
// reason of any other status.
FileOpen open_regular(const char* name, int flags, bool truncate, int& fd);

// The status of an open that failed with errno e.
FileOpen status_from_errno(int e);

// Why an open with this status failed, for a message: "the file is read-only",
// "it is not a regular file", "it is a symbolic link to nothing", or the system's text for errno.
const char* file_open_reason(FileOpen status);

}  // namespace platform
