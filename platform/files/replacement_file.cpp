// Writing beside the target and renaming into place.
#include "platform/files/replacement_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <random>

namespace platform {

namespace {

constexpr char leftover_suffix[] = ".part";

std::string system_error() { return strerror(errno); }

const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// The folder part of a path ("." for a bare name) and the name in it.
std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_in_folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `.NAME.` beside the target: the start of every new file's name.
std::string new_name_prefix(const std::string& target) { return "." + name_in_folder(target) + "."; }

std::string leftover_name(const std::string& target, ino_t inode)
{
    char hex[2 * sizeof(unsigned long long) + 1];
    snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(inode));
    return folder_of(target) + "/" + new_name_prefix(target) + hex + leftover_suffix;
}

// The inode that a leftover's name gives, or false when the name is not one.
bool inode_in_name(const std::string& entry, const std::string& prefix, unsigned long long& inode)
{
    const size_t suffix = sizeof leftover_suffix - 1;
    if (entry.size() <= prefix.size() + suffix || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix, suffix, leftover_suffix) != 0)
        return false;
    const std::string digits = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix);
    if (digits.size() > 16 || digits.find_first_not_of("0123456789abcdef") != std::string::npos || digits[0] == '0')
        return false;
    inode = strtoull(digits.c_str(), nullptr, 16);
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Tries for a random name that no file has yet; a clash with another writer is retried.
constexpr int name_tries = 100;

int create_named(const std::string& target, std::string& name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 random(std::random_device{}());
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < name_tries; ++tries) {
        name = folder_of(target) + "/" + new_name_prefix(target);
        for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
        name += ".new";
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) name.clear();
    return fd;
}

// Gives the unnamed file its leftover name.
bool name_unnamed(int fd, const std::string& name)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the right to link by descriptor (root's) does it.
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

TargetStatus find_replacement_target(const std::string& named, ReplacementTarget& target, std::string& error)
{
    target = ReplacementTarget{};
    struct stat status {};
    if (::lstat(named.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            error = system_error();
            return TargetStatus::failed;
        }
        target.path = named;  // a new file; its folder must exist, which creating the new file shows
        return TargetStatus::usable;
    }

    bool through_link = false;
    target.path = named;
    if (S_ISLNK(status.st_mode)) {
        // The link stays; the file it leads to is replaced, as writing through the link would.
        through_link = true;
        char* resolved = ::realpath(named.c_str(), nullptr);
        if (!resolved) {
            if (errno == ENOENT) {
                error = "it is a symbolic link to nothing";
                return TargetStatus::dangling_link;
            }
            error = system_error();
            return TargetStatus::failed;
        }
        target.path = resolved;
        free(resolved);
        if (::lstat(target.path.c_str(), &status) != 0) {
            error = system_error();
            return TargetStatus::failed;
        }
    }

    if (!S_ISREG(status.st_mode)) {
        error = std::string(through_link ? "it leads to " : "it is ") + kind_of(status.st_mode) +
                ", not a regular file";
        return TargetStatus::not_regular;
    }
    // A file nobody may write is kept, also from a user whom the system would let write it.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.path.c_str(), W_OK) != 0) {
        error = "the file is read-only";
        return TargetStatus::read_only;
    }
    target.exists = true;
    target.status = status;
    return TargetStatus::usable;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard()
{
    if (stream_) fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TargetStatus ReplacementFile::open(const std::string& named, std::string& error)
{
    discard();
    const TargetStatus status = find_replacement_target(named, target_, error);
    if (status != TargetStatus::usable) return status;
    remove_leftovers(target_.path);

    // Unnamed first; a file system without unnamed files gets a fresh name,
    // created exclusively (never a file that was there, never through a link).
    fd_ = ::open(folder_of(target_.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        fd_ = create_named(target_.path, temporary_);
    if (fd_ < 0) {
        error = system_error();
        return TargetStatus::failed;
    }
    // Held until the new file is in place: a leftover that is locked belongs to
    // a replacement still under way.
    (void)flock(fd_, LOCK_EX | LOCK_NB);
    const int stream_fd = ::dup(fd_);
    stream_ = stream_fd >= 0 ? ::fdopen(stream_fd, "wb") : nullptr;
    if (!stream_) {
        error = system_error();
        if (stream_fd >= 0) ::close(stream_fd);
        discard();
        return TargetStatus::failed;
    }
    return TargetStatus::usable;
}

bool ReplacementFile::commit(std::string& error)
{
    if (!stream_) {
        error = "no file is open";
        return false;
    }
    errno = 0;
    bool ok = fflush(stream_) == 0 && !ferror(stream_);
    if (ok && target_.exists) {
        ok = ::fchmod(fd_, target_.status.st_mode & 07777) == 0;
        // Only root can hand a file over to another user; otherwise it stays the writer's.
        if (ok) (void)!::fchown(fd_, target_.status.st_uid, target_.status.st_gid);
    }
    ok = ok && ::fsync(fd_) == 0;
    if (!ok) error = errno != 0 ? system_error() : "the new file could not be written";
    const int closed = fclose(stream_);
    stream_ = nullptr;
    if (ok && closed != 0) {
        error = system_error();
        ok = false;
    }

    // The target was checked before the new file was written; what stands there now
    // must still be that file (or still nothing), or it is not ours to replace.
    if (ok) {
        struct stat now {};
        const bool there = ::lstat(target_.path.c_str(), &now) == 0;
        if (there != target_.exists || (there && (!S_ISREG(now.st_mode) || !same_file(now, target_.status)))) {
            error = "it changed while the new file was written";
            ok = false;
        }
    }
    if (ok && temporary_.empty()) {
        struct stat own {};
        ok = ::fstat(fd_, &own) == 0;
        if (ok) temporary_ = leftover_name(target_.path, own.st_ino);
        if (ok && !name_unnamed(fd_, temporary_)) {
            temporary_.clear();
            ok = false;
        }
        if (!ok) error = system_error();
    }
    if (ok && ::rename(temporary_.c_str(), target_.path.c_str()) != 0) {
        error = system_error();
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    temporary_.clear();
    // The new name lasts through a crash once the folder is on disk too.
    (void)sync_folder_of(target_.path);
    discard();
    return true;
}

bool sync_folder_of(const std::string& path)
{
    const int folder = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool ok = ::fsync(folder) == 0;
    ::close(folder);
    return ok;
}

void remove_leftovers(const std::string& target)
{
    const std::string folder = folder_of(target);
    const std::string prefix = new_name_prefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    struct stat folder_status {};
    const bool folder_known = ::fstat(::dirfd(dir), &folder_status) == 0;
    while (const dirent* entry = ::readdir(dir)) {
        unsigned long long inode = 0;
        if (!folder_known || !inode_in_name(entry->d_name, prefix, inode)) continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {
        }, named{};
        // Its own inode in its name, in this folder's file system, this user's, and
        // no longer held by the replacement that made it.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == inode &&
            opened.st_dev == folder_status.st_dev && opened.st_uid == ::geteuid() && opened.st_nlink == 1 &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(named, opened))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace platform
