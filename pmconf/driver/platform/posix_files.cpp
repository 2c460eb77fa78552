// The driver's file-system services on Linux: the opens and the replacement of
// the files a user owns by the rules of platform/files (never waiting on a FIFO
// or a device, read-only by the permission bits for root too, links followed,
// new files that are never a name that was there), and flock for the
// write-back, waited for a while.
#include "driver/platform/user_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files/regular_file.h"
#include "platform/files/replacement_file.h"

namespace pmconf {

namespace {

constexpr mode_t any_write_bit = S_IWUSR | S_IWGRP | S_IWOTH;

// The lock's wait: lock_wait_ms, or PMCONF_LOCK_WAIT_MS when that holds a
// whole number of milliseconds up to ten minutes (the tests shorten the wait);
// anything else leaves the default.
std::chrono::milliseconds lock_wait()
{
    const char* setting = getenv("PMCONF_LOCK_WAIT_MS");
    if (setting != nullptr && *setting >= '0' && *setting <= '9') {
        char* end = nullptr;
        errno = 0;
        long ms = strtol(setting, &end, 10);
        if (errno == 0 && *end == '\0' && ms <= 600000) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(lock_wait_ms);
}

OpenStatus from_platform(platform::FileOpen status)
{
    switch (status) {
    case platform::FileOpen::opened: return OpenStatus::opened;
    case platform::FileOpen::not_found:
    case platform::FileOpen::dangling_link: return OpenStatus::not_found;
    case platform::FileOpen::access_denied: return OpenStatus::access_denied;
    case platform::FileOpen::read_only: return OpenStatus::read_only;
    case platform::FileOpen::not_regular: return OpenStatus::not_regular;
    case platform::FileOpen::other: break;
    }
    return OpenStatus::other;
}

// The shared rules of an open (platform/files), as a stream.
OpenStatus open_regular(const char* name, int flags, bool writable, const char* mode, FILE*& file)
{
    file = nullptr;
    int fd = -1;
    platform::FileOpen status = platform::open_regular(name, flags, false, fd);
    if (status == platform::FileOpen::opened && writable && (flags & O_ACCMODE) == O_RDONLY) {
        struct stat st;
        if (fstat(fd, &st) != 0 || (st.st_mode & any_write_bit) == 0) status = platform::FileOpen::read_only;
    }
    if (status == platform::FileOpen::opened && (file = fdopen(fd, mode)) == nullptr)
        status = platform::FileOpen::other;
    if (status != platform::FileOpen::opened && fd >= 0) ::close(fd);
    return from_platform(status);
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

OpenStatus open_for_update(const char* name, FILE*& file) { return open_regular(name, O_RDWR, true, "r+b", file); }

OpenStatus open_for_reading(const char* name, bool writable, FILE*& file)
{
    return open_regular(name, O_RDONLY, writable, "rb", file);
}

bool flush_to_medium(FILE* file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

OpenStatus begin_replacement(const char* target, Replacement& replacement)
{
    auto* file = new platform::ReplacementFile;
    std::string error;
    OpenStatus status = OpenStatus::other;
    switch (file->open(target, error)) {
    case platform::TargetStatus::usable: status = OpenStatus::opened; break;
    case platform::TargetStatus::read_only: status = OpenStatus::read_only; break;
    case platform::TargetStatus::not_regular: status = OpenStatus::not_regular; break;
    case platform::TargetStatus::dangling_link: status = OpenStatus::dangling_link; break;
    case platform::TargetStatus::failed:
        status = platform::status_from_errno(errno) == platform::FileOpen::not_found ? OpenStatus::not_found
                                                                                     : OpenStatus::other;
        break;
    }
    if (status != OpenStatus::opened) {
        delete file;
        replacement = Replacement{};
        return status;
    }
    replacement.file = file->stream();
    replacement.state = file;
    return status;
}

bool commit_replacement(Replacement& replacement)
{
    auto* file = static_cast<platform::ReplacementFile*>(replacement.state);
    std::string error;
    const bool ok = file != nullptr && file->commit(error);
    delete file;
    replacement = Replacement{};
    return ok;
}

void abandon_replacement(Replacement& replacement)
{
    delete static_cast<platform::ReplacementFile*>(replacement.state);
    replacement = Replacement{};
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
    const auto deadline = std::chrono::steady_clock::now() + lock_wait();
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
