// The driver's file-system services on DOS: the read-only attribute refuses a
// write open by itself, a character device is told by its device information,
// a file is replaced through a backup name (DOS cannot rename over a file), and
// names are compared as DOS resolves them. DOS has no advisory locks.
#include "driver/platform/user_files.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/dosrt/dos.h"
#include "platform/dosrt/pair_replacement.h"

namespace pmconf {

namespace {

constexpr size_t dos_path_max = dos::true_name_max;

bool same_text_ignoring_case(const char* a, const char* b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    return *a == *b;
}

// The one replacement at a time (pmconf writes one copy file); its names and
// steps are the DOS runtime's (platform/dosrt/pair_replacement.h).
dos::PairReplacement current;

OpenStatus open_regular(const char* name, const char* mode, FILE*& file)
{
    errno = 0;
    file = fopen(name, mode);
    if (file == nullptr) {
        switch (errno) {
        case ENOENT: return OpenStatus::not_found;
        case EACCES:  // also the read-only attribute and a directory: DOS tells them not apart
            return OpenStatus::access_denied;
        default: return OpenStatus::other;
        }
    }
    uint16_t info = 0;
    if (dos::device_info(file->handle, info) && (info & dos::device_is_character) != 0) {
        fclose(file);
        file = nullptr;
        return OpenStatus::not_regular;
    }
    return OpenStatus::opened;
}

}  // namespace

OpenStatus open_for_update(const char* name, FILE*& file) { return open_regular(name, "r+b", file); }

OpenStatus open_for_reading(const char* name, bool writable, FILE*& file)
{
    // Opened for writing too when it must be writable: the attribute refuses that.
    return open_regular(name, writable ? "r+b" : "rb", file);
}

// The runtime's streams hold nothing back: each write has reached DOS.
bool flush_to_medium(FILE* file) { return fflush(file) == 0; }

OpenStatus begin_replacement(const char* target, Replacement& replacement)
{
    replacement = Replacement{};
    const int handle = dos::begin_pair(target, current);
    if (handle == dos::no_free_name) return OpenStatus::other;
    if (handle < 0) {
        if (handle == -static_cast<int>(dos::Error::file_not_found) ||
            handle == -static_cast<int>(dos::Error::path_not_found))
            return OpenStatus::not_found;
        return handle == -static_cast<int>(dos::Error::access_denied) ? OpenStatus::access_denied : OpenStatus::other;
    }
    // The new name is ours now: it is written through a stream.
    dos::close(handle);
    OpenStatus status = open_regular(current.temporary, "wb", replacement.file);
    if (status == OpenStatus::opened)
        replacement.state = &current;
    else
        dos::abandon_pair(current);
    return status;
}

bool commit_replacement(Replacement& replacement)
{
    auto& r = *static_cast<dos::PairReplacement*>(replacement.state);
    const bool written = fclose(replacement.file) == 0;
    replacement = Replacement{};
    if (!written) {
        dos::abandon_pair(r);
        return false;
    }
    return dos::commit_pair(r) == 0;
}

void abandon_replacement(Replacement& replacement)
{
    auto& r = *static_cast<dos::PairReplacement*>(replacement.state);
    fclose(replacement.file);
    replacement = Replacement{};
    dos::abandon_pair(r);
}

void recover_replaced(const char* target) { dos::recover_pair(target); }

bool still_writable(FILE*) { return true; }

LockStatus lock_exclusive(FILE*) { return LockStatus::locked; }

void unlock(FILE*) {}

bool is_same_file(FILE*, const char* open_name, const char* name)
{
    char a[dos_path_max];
    char b[dos_path_max];
    if (dos::true_name(open_name, a) && dos::true_name(name, b)) return same_text_ignoring_case(a, b);
    return same_text_ignoring_case(open_name, name);
}

bool is_named(FILE*, const char*) { return true; }

bool same_open_file(FILE*, FILE*) { return true; }

}  // namespace pmconf
