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

// The new file and the backup of target while it is replaced: the target's
// name with the extension $NN and ~NN (8.3 names), the same NN for both, chosen
// so that neither name was there. A pair that a stopped commit left with the
// target missing tells by itself that the backup is the target's old file.
constexpr int pair_count = 100;

void pair_name(const char* target, char mark, int number, char out[dos_path_max])
{
    // The name without its extension: up to the last dot after the last folder.
    const char* dot = nullptr;
    const char* p = target;
    for (; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') dot = nullptr;
        if (*p == '.') dot = p;
    }
    const int base = static_cast<int>((dot != nullptr ? dot : p) - target);
    snprintf(out, dos_path_max, "%.*s.%c%02d", base, target, mark, number);
}

struct DosReplacement {
    char temporary[dos_path_max];
    char backup[dos_path_max];
    char target[dos_path_max];
};

// One replacement at a time: pmconf writes one copy file.
DosReplacement current;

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
    if (strlen(target) + 5 > dos_path_max) return OpenStatus::other;
    int number = 0;
    for (; number < pair_count; ++number) {
        pair_name(target, '$', number, current.temporary);
        pair_name(target, '~', number, current.backup);
        if (!exists(current.temporary) && !exists(current.backup)) break;
    }
    if (number == pair_count) return OpenStatus::other;
    snprintf(current.target, dos_path_max, "%s", target);
    OpenStatus status = open_regular(current.temporary, "wb", replacement.file);
    if (status == OpenStatus::opened) replacement.state = &current;
    return status;
}

bool commit_replacement(Replacement& replacement)
{
    DosReplacement& r = *static_cast<DosReplacement*>(replacement.state);
    const bool written = fclose(replacement.file) == 0;
    replacement = Replacement{};
    // A target that cannot be moved aside stays, and the rename below fails.
    const bool had_target = written && rename_file(r.target, r.backup);
    if (!written || !rename_file(r.temporary, r.target)) {
        if (had_target) rename_file(r.backup, r.target);
        remove(r.temporary);
        return false;
    }
    remove(r.backup);
    return true;
}

void abandon_replacement(Replacement& replacement)
{
    DosReplacement& r = *static_cast<DosReplacement*>(replacement.state);
    fclose(replacement.file);
    replacement = Replacement{};
    remove(r.temporary);
}

void recover_replaced(const char* target)
{
    if (exists(target)) return;
    char temporary[dos_path_max];
    char backup[dos_path_max];
    for (int number = 0; number < pair_count; ++number) {
        pair_name(target, '$', number, temporary);
        pair_name(target, '~', number, backup);
        if (exists(temporary) && exists(backup)) {
            if (rename_file(backup, target)) remove(temporary);
            return;
        }
    }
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
