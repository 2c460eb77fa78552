// A file a user owns replaced through a pair of free names (pair_replacement.h).
#include "platform/dosrt/pair_replacement.h"

#include "platform/dosrt/pair_names.h"

namespace dos {
namespace {

// Replaces a file by way of two spare names, so that the old content stays on disk until the new
// file stands in its place. A caller begins a pair, writes and closes the handle it gets, then
// commits or abandons; the names travel between these calls in PairReplacement. Recovery needs no
// such record, since it rebuilds the names from the target.
bool exists(const char* name)
{
    const int handle = open(name, Access::read);
    // Only the two "not found" errors mean a free name; after any other failure, such as access
    // denied, the name counts as taken.
    if (handle < 0)
        return handle != -static_cast<int>(Error::file_not_found) && handle != -static_cast<int>(Error::path_not_found);
    close(handle);
    return true;
}

bool pair_names(const char* target, int number, char* temporary, char* backup)
{
    return pair_name(target, '$', number, temporary, true_name_max) &&
           pair_name(target, '~', number, backup, true_name_max);
}

constexpr int denied = -static_cast<int>(Error::access_denied);
constexpr int file_exists = -0x50;  // the error of 5Bh on a name that is there

}  // namespace

int begin_pair(const char* target, PairReplacement& r)
{
    size_t length = 0;
    while (target[length] != '\0') ++length;
    // Checked before the copy, which also moves the zero byte: length + 1 bytes must fit.
    if (length >= true_name_max) return no_free_name;
    for (size_t i = 0; i <= length; ++i) r.target[i] = target[i];
    for (int number = 0; number < pair_count; ++number) {
        if (!pair_names(target, number, r.temporary, r.backup)) return no_free_name;
        if (exists(r.temporary) || exists(r.backup)) continue;
        const int handle = create_new(r.temporary);
        // Taken meanwhile: the next pair.
        if (handle == denied || handle == file_exists) continue;
        return handle;
    }
    return no_free_name;
}

int commit_pair(PairReplacement& r)
{
    // DOS renames onto no existing name: the old file steps aside first.
    const int aside = rename(r.target, r.backup);
    // A target that is not there yet is no failure; aside then stays negative, and the steps below
    // neither restore nor delete a backup.
    if (aside < 0 && aside != -static_cast<int>(Error::file_not_found)) {
        remove(r.temporary);
        return aside;
    }
    if (const int placed = rename(r.temporary, r.target); placed < 0) {
        if (aside == 0) rename(r.backup, r.target);
        remove(r.temporary);
        return placed;
    }
    if (aside == 0) remove(r.backup);
    return 0;
}

void abandon_pair(PairReplacement& r) { remove(r.temporary); }

void recover_pair(const char* target)
{
    if (exists(target)) return;
    char temporary[true_name_max];
    char backup[true_name_max];
    for (int number = 0; number < pair_count; ++number) {
        if (!pair_names(target, number, temporary, backup)) return;
        if (exists(temporary) && exists(backup)) {
            // The new file goes only once the old one is back under its name; a failed rename
            // keeps both for another try.
            if (rename(backup, target) == 0) remove(temporary);
            return;
        }
    }
}

}  // namespace dos
