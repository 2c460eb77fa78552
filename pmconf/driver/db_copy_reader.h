// Reading a database copy file back: its records in file order, and each line
// that belongs to no record, by line number.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "entry/machine_entry.h"

namespace pmconf {

// A record: one or more comment lines, then its db_entry line. pmconf writes one
// comment line (the typed comment, or the BIOS identification text); a merged
// file may keep several for one machine.
struct DbCopyRecord {
    MachineEntry entry;
    const char* comments;  // the comment lines with their line ends, into the bytes read
    size_t comments_size;
    bool with_header;   // a header stood in front of it: a configure run's record
    long comment_line;  // of the first comment line; line numbers count from 1
    long entry_line;
};

enum class DbCopyFault : uint8_t {
    zero_byte,              // a line that holds a zero byte
    bad_entry_line,         // begins with "db_entry" but is not in its exact form
    entry_without_comment,  // a db_entry line whose line before is no comment line
    comment_without_entry,  // comment lines not followed by a db_entry line (the first is named)
    unknown_line,           // no header, empty, comment or db_entry line
    behind_end_of_file,     // bytes other than 1Ah behind a DOS end-of-file mark (1Ah)
};

// What the fault means, for messages ("a db_entry line without ...").
const char* db_copy_fault_text(DbCopyFault fault);

class DbCopyVisitor {
public:
    virtual void record(const DbCopyRecord& record) = 0;
    virtual void fault(long line, DbCopyFault fault) = 0;
    // A line that begins with "db_entry" but is not in the form, with its text
    // (without the line end) for a message that says where; a bad_entry_line fault
    // unless the visitor wants the text.
    virtual void bad_entry(long line, const char* text, size_t length)
    {
        (void)text;
        (void)length;
        fault(line, DbCopyFault::bad_entry_line);
    }

protected:
    ~DbCopyVisitor() = default;
};

// Takes the next comment of a record's comment lines from at (which it moves on);
// false when there are none left.
bool next_comment(const char*& at, const char* end, const char*& comment, size_t& comment_length);

// Goes through the size bytes of a copy file. A line ends with line feed, and one
// carriage return in front of it belongs to the line end (pmconf writes CR LF; a
// comment typed at the analysis's prompt keeps its own CR in front of that). A
// last line without a line end counts as a line. The comment lines right above a
// db_entry line are its record's; empty lines and header lines between records
// are passed over. Every fault is reported and the reading goes
// on with the next line. A DOS end-of-file mark (1Ah), which DOS editors and
// COPY put behind a text, ends the file: the lines in front of it are read, and
// anything but more marks behind it is a fault (on the mark's line), so that
// no record behind it is dropped unseen.
void read_db_copy(const char* bytes, size_t size, DbCopyVisitor& visitor);

}  // namespace pmconf
