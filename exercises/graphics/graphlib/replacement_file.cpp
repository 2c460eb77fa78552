// Writing beside the target and renaming into place.
#include "graphics/graphlib/replacement_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace graphics {

namespace {

std::string system_error() { return std::strerror(errno); }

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

// Tries for a name that no file has yet; a clash with another writer is retried.
constexpr int name_tries = 100;

// A name beside `path` for the new file: hidden, with a random part.
std::string new_name_beside(const std::string& path, std::mt19937& random)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = folder_of(path) + "/." + name_in_folder(path) + ".";
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    return name;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool find_replacement_target(const std::string& named, ReplacementTarget& target, std::string& error)
{
    target = ReplacementTarget{};
    struct stat status {};
    if (::lstat(named.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            error = system_error();
            return false;
        }
        target.path = named;  // a new file; its folder must exist, which creating the new file shows
        return true;
    }

    bool through_link = false;
    target.path = named;
    if (S_ISLNK(status.st_mode)) {
        // The link stays; the file it leads to is replaced, as writing through the link would.
        through_link = true;
        char* resolved = ::realpath(named.c_str(), nullptr);
        if (!resolved) {
            error = errno == ENOENT ? "it is a symbolic link to nothing" : system_error();
            return false;
        }
        target.path = resolved;
        std::free(resolved);
        if (::lstat(target.path.c_str(), &status) != 0) {
            error = system_error();
            return false;
        }
    }

    if (!S_ISREG(status.st_mode)) {
        error = std::string(through_link ? "it leads to " : "it is ") + kind_of(status.st_mode) +
                ", not a regular file";
        return false;
    }
    // A file nobody may write is kept, also from a user whom the system would let write it.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.path.c_str(), W_OK) != 0) {
        error = "the file is read-only";
        return false;
    }
    target.exists = true;
    target.status = status;
    return true;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard()
{
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool ReplacementFile::open(const std::string& named, std::string& error)
{
    discard();
    if (!find_replacement_target(named, target_, error)) return false;

    // Created exclusively (never a file that was there, never through a link), with
    // the permissions any new file gets (0666 less the umask).
    std::mt19937 random(std::random_device{}());
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < name_tries; ++tries) {
        temporary_ = new_name_beside(target_.path, random);
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = system_error();
        temporary_.clear();
        return false;
    }
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        error = system_error();
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

bool ReplacementFile::commit(std::string& error)
{
    if (!stream_) {
        error = "no file is open";
        return false;
    }
    const int fd = ::fileno(stream_);
    bool ok = std::fflush(stream_) == 0;
    if (ok && target_.exists) {
        ok = ::fchmod(fd, target_.status.st_mode & 07777) == 0;
        // Only root can hand a file over to another user; otherwise it stays the writer's.
        if (ok) (void)!::fchown(fd, target_.status.st_uid, target_.status.st_gid);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = system_error();
    const int closed = std::fclose(stream_);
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
            error = "it changed while the picture was written";
            ok = false;
        }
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
    const int folder = ::open(folder_of(target_.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace graphics
