// Writing the database copy file, and looking for a record in it.
#include "driver/db_copy.h"

#include <stdio.h>
#include <string.h>

#include "driver/platform/user_files.h"

namespace pmconf {

namespace {

constexpr size_t name_size = 80;

// The copy file's name, and the name of its replacement while it is written.
void copy_file_names(const char* name, char file_name[name_size], char replacement[name_size])
{
    snprintf(file_name, name_size, "%s.DB", name);
    snprintf(replacement, name_size, "%s.DB$", name);
}

// Copies the whole of from behind what to holds; false on a read or write error.
bool copy_contents(FILE* from, FILE* to)
{
    char block[512];
    size_t got;
    while ((got = fread(block, 1, sizeof block, from)) > 0)
        if (fwrite(block, 1, got, to) != got) return false;
    return !ferror(from);
}

}  // namespace

bool write_db_copy(const char* name, const char* comment, const MachineEntry& entry, bool with_header)
{
    char file_name[name_size];
    char replacement[name_size];
    copy_file_names(name, file_name, replacement);
    recover_replaced(file_name);

    FILE* old_file = nullptr;
    switch (open_for_reading(file_name, true, old_file)) {
    case OpenStatus::opened:
    case OpenStatus::not_found:  // the first record creates the file
        break;
    case OpenStatus::read_only:
        printf("PMCONF: %s is read-only\n", file_name);
        printf("can't open .db file\n");
        return false;
    case OpenStatus::not_regular:
        printf("PMCONF: %s is not a regular file\n", file_name);
        printf("can't open .db file\n");
        return false;
    default: printf("can't open .db file\n"); return false;
    }

    FILE* new_file = nullptr;
    if (create_replacement(replacement, new_file) != OpenStatus::opened) {
        if (old_file != nullptr) fclose(old_file);
        printf("can't open .db file\n");
        return false;
    }
    bool ok = old_file == nullptr || copy_contents(old_file, new_file);
    if (old_file != nullptr) fclose(old_file);
    write_db_record(new_file, comment, entry, with_header);
    ok = !ferror(new_file) && ok;
    ok = close_durably(new_file) && ok;
    if (!ok || !replace_file(replacement, file_name)) {
        remove(replacement);
        printf("PMCONF: cannot write %s; it is unchanged\n", file_name);
        return false;
    }
    return true;
}

bool db_copy_holds(const char* name, const MachineEntry& entry)
{
    char file_name[name_size];
    char replacement[name_size];
    copy_file_names(name, file_name, replacement);
    recover_replaced(file_name);
    FILE* file = nullptr;
    if (open_for_reading(file_name, false, file) != OpenStatus::opened) return false;

    // The line with its line end, searched as a stream; its first character
    // occurs nowhere else in it, so a broken match restarts at the breaking byte.
    char line[db_entry_line_size + 2];
    format_db_entry(entry, line, db_entry_line_size);
    size_t length = strlen(line);
    memcpy(line + length, "\r\n", 3);
    length += 2;
    size_t matched = 0;
    char block[512];
    size_t got;
    bool found = false;
    while (!found && (got = fread(block, 1, sizeof block, file)) > 0) {
        for (size_t i = 0; i < got && !found; ++i) {
            if (block[i] != line[matched]) matched = 0;
            if (block[i] == line[matched]) found = ++matched == length;
        }
    }
    fclose(file);
    return found;
}

}  // namespace pmconf
