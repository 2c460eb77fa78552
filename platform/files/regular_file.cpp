// Opens that look at what they opened before they use it.
#include "platform/files/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t any_write_bit = S_IWUSR | S_IWGRP | S_IWOTH;

// A link whose end does not exist (checked before an open that would create it).
bool is_dangling_link(const char* name)
{
    struct stat link, end;
    return ::lstat(name, &link) == 0 && S_ISLNK(link.st_mode) && ::stat(name, &end) != 0 && errno == ENOENT;
}

}  // namespace

FileOpen status_from_errno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:  // a part of the path is no folder: the path does not exist
        return FileOpen::not_found;
    case EACCES:
    case EPERM:
    case EROFS:    // a read-only medium, as a file marked read-only
    case ETXTBSY:  // a program being run cannot be written
    case EISDIR:   // a folder cannot be opened as a file
        return FileOpen::access_denied;
    case ENXIO:  // a FIFO without a reader, a device without its unit
        return FileOpen::not_regular;
    default: return FileOpen::other;
    }
}

FileOpen open_regular(const char* name, int flags, bool truncate, int& fd)
{
    fd = -1;
    if (is_dangling_link(name)) {
        errno = ENOENT;
        return FileOpen::dangling_link;
    }
    const bool to_write = (flags & O_ACCMODE) != O_RDONLY;
    fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return status_from_errno(errno);
    struct stat st;
    FileOpen status = FileOpen::opened;
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
        status = FileOpen::other;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        status = FileOpen::access_denied;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
        status = FileOpen::not_regular;
    } else if (to_write && (st.st_mode & any_write_bit) == 0) {
        error = EACCES;
        status = FileOpen::read_only;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
        error = errno;
        status = FileOpen::other;
    }
    if (status != FileOpen::opened) {
        ::close(fd);
        fd = -1;
        errno = error;
    }
    return status;
}

const char* file_open_reason(FileOpen status)
{
    switch (status) {
    case FileOpen::read_only: return "the file is read-only";
    case FileOpen::not_regular: return "it is not a regular file";
    case FileOpen::dangling_link: return "it is a symbolic link to nothing";
    default: return strerror(errno);
    }
}

}  // namespace platform
