// The driver's file-system services on DOS: the read-only attribute refuses a
// write open by itself, a character device is told by its device information,
// a file is replaced through a backup name (DOS cannot rename over a file), and
// names are compared as DOS resolves them. DOS has no advisory locks.
#include "driver/platform/user_files.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform/dosrt/dos.h"

namespace pmconf {

namespace {

constexpr size_t dos_path_max = dos::true_name_max;

// DOS renames only onto a free name.
bool rename_file(const char* from, const char* to) { return dos::rename(from, to) == 0; }

bool same_text_ignoring_case(const char* a, const char* b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    return *a == *b;
}

bool exists(const char* name)
{
    FILE* f = fopen(name, "rb");
    if (f == nullptr) return false;
    fclose(f);
    return true;
}

// The backup of target while it is being replaced: its name with a '~' behind.
void backup_name(const char* target, char out[dos_path_max]) { snprintf(out, dos_path_max, "%s~", target); }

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

OpenStatus create_replacement(const char* name, FILE*& file)
{
    remove(name);
    return open_regular(name, "wb", file);
}

// The runtime's streams hold nothing back: each write has reached DOS.
bool flush_to_medium(FILE* file) { return fflush(file) == 0; }

bool close_durably(FILE* file) { return fclose(file) == 0; }

bool replace_file(const char* replacement, const char* target)
{
    char backup[dos_path_max];
    backup_name(target, backup);
    remove(backup);
    // A target that cannot be moved aside stays, and the rename below fails.
    const bool had_target = rename_file(target, backup);
    if (!rename_file(replacement, target)) {
        if (had_target) rename_file(backup, target);
        return false;
    }
    remove(backup);
    return true;
}

void recover_replaced(const char* target)
{
    char backup[dos_path_max];
    backup_name(target, backup);
    if (!exists(target) && exists(backup)) rename_file(backup, target);
}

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
