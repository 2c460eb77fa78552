// The driver's file-system services on Linux: opens that never wait on a FIFO
// or a device, permission bits that make a file read-only for root too,
// replacement by rename, and flock for the write-back, waited for a while.
#include "driver/platform/user_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace pmconf {

namespace {

constexpr mode_t any_write_bit = S_IWUSR | S_IWGRP | S_IWOTH;

OpenStatus status_from_errno(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:  // a part of the path is no directory: the path does not exist
        return OpenStatus::not_found;
    case EACCES:
    case EPERM:
    case EROFS:    // read-only medium, as a file marked read-only
    case ETXTBSY:  // a program being run cannot be written
    case EISDIR:   // a directory cannot be opened as a file
        return OpenStatus::access_denied;
    case ENXIO:  // a FIFO without a reader, a device without its unit
        return OpenStatus::not_regular;
    default: return OpenStatus::other;
    }
}

// Opens without waiting, then looks at what was opened: only a regular file is
// taken, and the descriptor goes back to blocking reads and writes.
OpenStatus open_regular(const char* name, int flags, bool writable, const char* mode, FILE*& file)
{
    file = nullptr;
    int fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    struct stat st;
    OpenStatus status = OpenStatus::opened;
    if (fstat(fd, &st) != 0)
        status = OpenStatus::other;
    else if (S_ISDIR(st.st_mode))
        status = OpenStatus::access_denied;
    else if (!S_ISREG(st.st_mode))
        status = OpenStatus::not_regular;
    else if (writable && (st.st_mode & any_write_bit) == 0)
        status = OpenStatus::read_only;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (file = fdopen(fd, mode)) == nullptr)
        status = OpenStatus::other;
    if (status != OpenStatus::opened) ::close(fd);
    return status;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

OpenStatus open_for_update(const char* name, FILE*& file) { return open_regular(name, O_RDWR, true, "r+b", file); }

OpenStatus open_for_reading(const char* name, bool writable, FILE*& file)
{
    return open_regular(name, O_RDONLY, writable, "rb", file);
}

OpenStatus create_replacement(const char* name, FILE*& file)
{
    file = nullptr;
    if (::unlink(name) != 0 && errno != ENOENT) return status_from_errno(errno);
    int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return status_from_errno(errno);
    file = fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(name);
        return OpenStatus::other;
    }
    return OpenStatus::opened;
}

bool flush_to_medium(FILE* file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool close_durably(FILE* file)
{
    bool ok = flush_to_medium(file);
    return fclose(file) == 0 && ok;
}

bool replace_file(const char* replacement, const char* target)
{
    // The replacement keeps the permissions that the user gave the file.
    struct stat st;
    if (::stat(target, &st) == 0) ::chmod(replacement, st.st_mode & 07777);
    return ::rename(replacement, target) == 0;
}

void recover_replaced(const char*) {}

bool still_writable(FILE* file)
{
    struct stat st;
    return fstat(fileno(file), &st) == 0 && (st.st_mode & any_write_bit) != 0;
}

LockStatus lock_exclusive(FILE* file)
{
    constexpr auto poll = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms);
    for (;;) {
        if (flock(fileno(file), LOCK_EX | LOCK_NB) == 0) return LockStatus::locked;
        if (errno != EWOULDBLOCK && errno != EINTR) return LockStatus::failed;
        if (std::chrono::steady_clock::now() >= deadline) return LockStatus::held_elsewhere;
        std::this_thread::sleep_for(poll);
    }
}

void unlock(FILE* file) { flock(fileno(file), LOCK_UN); }

bool is_same_file(FILE* file, const char* open_name, const char* name)
{
    struct stat opened, named;
    if (fstat(fileno(file), &opened) == 0 && ::stat(name, &named) == 0 && same_inode(opened, named)) return true;
    // The same name in the current directory, as DOS compares names.
    const char* slash = strrchr(open_name, '/');
    const char* base = slash != nullptr ? slash + 1 : open_name;
    if (strcasecmp(base, name) != 0) return false;
    std::string directory = slash != nullptr ? std::string(open_name, static_cast<size_t>(slash - open_name) + 1) : ".";
    struct stat here, there;
    return ::stat(".", &here) == 0 && ::stat(directory.c_str(), &there) == 0 && same_inode(here, there);
}

bool is_named(FILE* file, const char* name)
{
    struct stat opened, named;
    return fstat(fileno(file), &opened) == 0 && ::stat(name, &named) == 0 && same_inode(opened, named);
}

bool same_open_file(FILE* a, FILE* b)
{
    struct stat sa, sb;
    return fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 && same_inode(sa, sb);
}

}  // namespace pmconf
