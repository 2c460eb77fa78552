// DOS file handles over host files.
#include "simpc/dos_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/replacement_file.h"

namespace simpc {

namespace {

// A DOS name of this machine's current directory: no drive, no path, no
// wildcards, at most 8.3 characters, so no file outside the directory is reached.
bool plain_dos_name(const char* name)
{
    size_t n = std::strlen(name);
    if (n == 0 || n > 12 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x21 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == 0x7F) return false;
    }
    return true;
}

int dos_error_from_errno(int e)
{
    switch (e) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    default: return DOS_ACCESS_DENIED;
    }
}

bool read_only(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A name that is not there, a regular file, or something DOS cannot use as a file.
enum class Entry { missing, file, read_only_file, other };

Entry entry_at(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Entry::missing : Entry::other;
    if (!S_ISREG(st.st_mode)) return Entry::other;
    return read_only(st) ? Entry::read_only_file : Entry::file;
}

// Opens without following a link and without waiting for a FIFO's other end;
// the handle is kept only for a regular file (and, to write, a writable one).
int open_regular(const std::string& path, int flags, bool to_write)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (to_write && read_only(st))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

DosFiles::~DosFiles()
{
    for (Handle& h : handles_)
        if (h.open && h.fd >= 0) ::close(h.fd);
}

// DOS finds a device by its name, whatever extension follows it.
bool DosFiles::is_emm_device_name(const char* name)
{
    static const char device[] = "EMMXXXX0";
    for (size_t i = 0; i < 8; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != device[i]) return false;
    return name[8] == '\0' || name[8] == '.';
}

int DosFiles::allocate(Handle h)
{
    for (size_t i = first_file_handle; i < handles_.size(); ++i) {
        if (!handles_[i].open) {
            h.open = true;
            handles_[i] = std::move(h);
            return static_cast<int>(i);
        }
    }
    if (h.fd >= 0) ::close(h.fd);
    return -DOS_TOO_MANY_OPEN_FILES;
}

std::string DosFiles::host_path(const char* name) const
{
    if (!plain_dos_name(name) || (emm_device_ && is_emm_device_name(name))) return {};
    return directory_ + "/" + name;
}

int DosFiles::open_host(const char* name, bool create)
{
    if (!plain_dos_name(name)) return -DOS_PATH_NOT_FOUND;
    if (emm_device_ && is_emm_device_name(name)) {
        Handle h;
        h.emm = true;
        h.name = name;
        return allocate(std::move(h));
    }
    std::string path = directory_ + "/" + name;
    int fd;
    if (create) {
        // A new file is made empty at once; an existing one is truncated only
        // once it has shown itself a writable regular file.
        fd = open_regular(path, O_RDWR | O_CREAT | O_EXCL, false);
        if (fd < 0 && errno == EEXIST) {
            fd = open_regular(path, O_RDWR, true);
            if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
                ::close(fd);
                fd = -1;
                errno = EACCES;
            }
        }
    } else {
        fd = open_regular(path, O_RDONLY, false);
    }
    if (fd < 0) return -dos_error_from_errno(errno);
    Handle h;
    h.fd = fd;
    h.name = name;
    return allocate(std::move(h));
}

int DosFiles::open_read(const char* name) { return open_host(name, false); }
int DosFiles::create(const char* name) { return open_host(name, true); }

int DosFiles::remove(const char* name)
{
    std::string path = host_path(name);
    if (path.empty()) return plain_dos_name(name) ? -DOS_ACCESS_DENIED : -DOS_PATH_NOT_FOUND;
    switch (entry_at(path)) {
    case Entry::missing: return -DOS_FILE_NOT_FOUND;
    case Entry::file: break;
    default: return -DOS_ACCESS_DENIED;
    }
    return ::unlink(path.c_str()) == 0 ? 0 : -dos_error_from_errno(errno);
}

int DosFiles::rename(const char* from, const char* to)
{
    std::string source = host_path(from), target = host_path(to);
    if (source.empty() || target.empty())
        return plain_dos_name(from) && plain_dos_name(to) ? -DOS_ACCESS_DENIED : -DOS_PATH_NOT_FOUND;
    switch (entry_at(source)) {
    case Entry::missing: return -DOS_FILE_NOT_FOUND;
    case Entry::other: return -DOS_ACCESS_DENIED;
    default: break;
    }
    Entry existing = entry_at(target);
    if (existing == Entry::read_only_file || existing == Entry::other) return -DOS_ACCESS_DENIED;
    if (std::rename(source.c_str(), target.c_str()) != 0) return -dos_error_from_errno(errno);
    // The new name lasts through a crash once the folder is on the disk too (a
    // DOS rename is written to the disk's directory at once).
    platform::sync_folder_of(target);
    return 0;
}

DosFiles::Handle* DosFiles::find(int handle)
{
    if (handle < first_file_handle || handle >= handle_count || !handles_[handle].open) return nullptr;
    return &handles_[handle];
}
const DosFiles::Handle* DosFiles::find(int handle) const { return const_cast<DosFiles*>(this)->find(handle); }

int DosFiles::read(int handle, void* buffer, uint16_t count)
{
    Handle* h = find(handle);
    if (!h) return -DOS_INVALID_HANDLE;
    if (h->emm) return 0;  // the memory manager's device has nothing to read
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(h->fd, static_cast<uint8_t*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? static_cast<int>(done) : -DOS_ACCESS_DENIED;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int>(done);
}

int DosFiles::write(int handle, const void* buffer, uint16_t count)
{
    Handle* h = find(handle);
    if (!h) return -DOS_INVALID_HANDLE;
    if (h->emm) return count;
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(h->fd, static_cast<const uint8_t*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (done) break;
            return errno == ENOSPC ? 0 : -DOS_ACCESS_DENIED;  // a full disk writes fewer bytes, as DOS does
        }
        done += static_cast<size_t>(n);
    }
    h->written = true;
    return static_cast<int>(done);
}

bool DosFiles::close(int handle)
{
    Handle* h = find(handle);
    if (!h) return false;
    // DOS commits a written file's buffers to the disk when it is closed; the host
    // file is synced likewise, so a record renamed into place after its close is
    // on the disk, not only in the host's cache.
    bool ok = h->emm || ((!h->written || ::fsync(h->fd) == 0) & (::close(h->fd) == 0));
    *h = Handle{};
    return ok;
}

bool DosFiles::device_info(int handle, uint16_t& info) const
{
    if (handle >= 0 && handle < first_file_handle) {
        info = DOS_INFO_CONSOLE;
        return true;
    }
    const Handle* h = find(handle);
    if (!h) return false;
    if (h->emm)
        info = DOS_INFO_DEVICE | DOS_INFO_IOCTL;
    else
        info = static_cast<uint16_t>(DOS_INFO_DRIVE_C | (h->written ? 0 : DOS_INFO_NOT_WRITTEN));
    return true;
}

const char* DosFiles::name(int handle) const
{
    const Handle* h = find(handle);
    return h ? h->name.c_str() : nullptr;
}

}  // namespace simpc
