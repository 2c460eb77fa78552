// Writing the database copy file, and looking for a record in it.
#include "driver/db_copy.h"

#include <stdio.h>
#include <string.h>

#include "driver/platform/user_files.h"

namespace pmconf {

namespace {

constexpr size_t name_size = 80;

// The copy file's name.
void copy_file_name(const char* name, char file_name[name_size]) { snprintf(file_name, name_size, "%s.DB", name); }

// The message of a copy file that cannot be opened, then the line of every such case.
bool refuse(OpenStatus status, const char* file_name)
{
    switch (status) {
    case OpenStatus::read_only: printf("PMCONF: %s is read-only\n", file_name); break;
    case OpenStatus::not_regular: printf("PMCONF: %s is not a regular file\n", file_name); break;
    case OpenStatus::dangling_link: printf("PMCONF: %s is a symbolic link to nothing\n", file_name); break;
    default: break;
    }
    printf("can't open .db file\n");
    return false;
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
    copy_file_name(name, file_name);
    recover_replaced(file_name);

    // The old contents (through a symbolic link, of the file it names).
    FILE* old_file = nullptr;
    const OpenStatus opened = open_for_reading(file_name, true, old_file);
    if (opened != OpenStatus::opened && opened != OpenStatus::not_found)  // the first record creates the file
        return refuse(opened, file_name);

    Replacement replacement;
    const OpenStatus begun = begin_replacement(file_name, replacement);
    if (begun != OpenStatus::opened) {
        if (old_file != nullptr) fclose(old_file);
        return refuse(begun, file_name);
    }
    bool ok = old_file == nullptr || copy_contents(old_file, replacement.file);
    if (old_file != nullptr) fclose(old_file);
    write_db_record(replacement.file, comment, entry, with_header);
    ok = !ferror(replacement.file) && ok;
    if (ok)
        ok = commit_replacement(replacement);
    else
        abandon_replacement(replacement);
    if (!ok) {
        printf("PMCONF: cannot write %s; it is unchanged\n", file_name);
        return false;
    }
    return true;
}

bool db_copy_holds(const char* name, const MachineEntry& entry)
{
    char file_name[name_size];
    copy_file_name(name, file_name);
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
