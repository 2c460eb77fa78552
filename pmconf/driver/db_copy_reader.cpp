// Reading a database copy file back into its records.
#include "driver/db_copy_reader.h"

#include <string.h>

#include "driver/db_copy_format.h"

namespace pmconf {

// Splits a copy file's bytes into lines and gathers them into records, which go to a visitor in
// file order together with the faults found between them. read_db_copy drives it in one pass:
// take_line cuts off each line, and the parsers of the copy format tell what it is. A run of
// comment lines stays pending until a db_entry line completes it or another line breaks it.
// Records point into the caller's bytes, so those must outlive any use of the comments, which
// next_comment later takes apart with the same line splitting.
const char* db_copy_fault_text(DbCopyFault fault)
{
    switch (fault) {
    case DbCopyFault::zero_byte: return "a zero byte in the line";
    case DbCopyFault::bad_entry_line:
        return "a db_entry line not in the form db_entry 0XXh 0XXh 0XXh 0XXXXh 0XXXXh 0XXXXXXXXh 0XXh 0XXXXh 0XXXXh";
    case DbCopyFault::entry_without_comment: return "a db_entry line without the comment line in front of it";
    case DbCopyFault::comment_without_entry: return "a comment without a db_entry line behind it";
    case DbCopyFault::unknown_line: return "not a line of a copy file";
    case DbCopyFault::behind_end_of_file: return "text behind the DOS end-of-file mark (1Ah)";
    }
    return "";
}

namespace {

// Index of the first c in the n bytes at text, or n.
size_t find_byte(const char* text, size_t n, char c)
{
    const void* found = n > 0 ? memchr(text, c, n) : nullptr;
    return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) : n;
}

// The line at at (moved behind its line end), without the line end.
void take_line(const char*& at, const char* end, const char*& line, size_t& length)
{
    size_t rest = static_cast<size_t>(end - at);
    line = at;
    length = find_byte(at, rest, '\n');
    // Steps over the line feed only when one was found, so a last line without one leaves at
    // exactly on end.
    at += length < rest ? length + 1 : length;
    // Drops one carriage return only: "; a\r\r\n" gives "; a\r", keeping the comment's own.
    if (length > 0 && line[length - 1] == '\r') --length;
}

constexpr char dos_end_of_file = '\x1A';

// Whether anything but end-of-file marks stands in the n bytes at text.
bool other_than_end_marks(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text[i] != dos_end_of_file) return true;
    return false;
}

}  // namespace

// Start with at on the record's comments and end at comments + comments_size; at moves on even
// when the line turns out to be no comment.
bool next_comment(const char*& at, const char* end, const char*& comment, size_t& comment_length)
{
    if (at >= end) return false;
    const char* line;
    size_t length;
    take_line(at, end, line, length);
    return parse_comment_line(line, length, comment, comment_length);
}

void read_db_copy(const char* bytes, size_t size, DbCopyVisitor& visitor)
{
    size_t header_length = strlen(db_copy_header);
    size_t keyword_length = strlen(db_entry_keyword);

    DbCopyRecord pending;  // its comment lines, while comment_line is not 0
    pending.comment_line = 0;
    bool header_seen = false;

    const size_t text_size = find_byte(bytes, size, dos_end_of_file);
    const char* at = bytes;
    const char* end = bytes + text_size;
    long number = 0;
    while (at < end) {
        const char* line_start = at;
        const char* line;
        size_t length;
        take_line(at, end, line, length);
        ++number;

        const char* comment;
        size_t comment_length;
        bool is_entry = length >= keyword_length && memcmp(line, db_entry_keyword, keyword_length) == 0;
        bool is_comment = parse_comment_line(line, length, comment, comment_length);
        // Tested before the line's kind is used, so a zero byte also spoils a comment or entry
        // line. The pending comment is reported first, which keeps the faults in line order.
        if (find_byte(line, length, '\0') < length) {
            if (pending.comment_line != 0) visitor.fault(pending.comment_line, DbCopyFault::comment_without_entry);
            visitor.fault(number, DbCopyFault::zero_byte);
            pending.comment_line = 0;
            header_seen = false;
            continue;
        }
        // Even an empty line or a header parts a comment from its entry.
        if (pending.comment_line != 0 && !is_entry && !is_comment) {
            visitor.fault(pending.comment_line, DbCopyFault::comment_without_entry);
            pending.comment_line = 0;
        }

        if (is_entry) {
            MachineEntry entry;
            if (!parse_db_entry(line, length, entry))
                visitor.bad_entry(number, line, length);
            else if (pending.comment_line == 0)
                visitor.fault(number, DbCopyFault::entry_without_comment);
            else {
                pending.entry = entry;
                pending.entry_line = number;
                // Pending comment lines are always adjacent, so the distance to the entry line is
                // their whole size: "; a\r\n; b\r\n" gives 10.
                pending.comments_size = static_cast<size_t>(line_start - pending.comments);
                pending.with_header = header_seen;
                visitor.record(pending);
            }
            // A refused entry line uses up its comments too; a further entry line needs its own.
            pending.comment_line = 0;
            header_seen = false;
        } else if (is_comment) {
            if (pending.comment_line == 0) {
                pending.comment_line = number;
                pending.comments = line_start;
            }
        } else if (length == header_length && memcmp(line, db_copy_header, length) == 0) {
            header_seen = true;
        } else if (length != 0) {
            visitor.fault(number, DbCopyFault::unknown_line);
            header_seen = false;
        }
    }
    if (pending.comment_line != 0) visitor.fault(pending.comment_line, DbCopyFault::comment_without_entry);
    if (text_size < size && other_than_end_marks(bytes + text_size + 1, size - text_size - 1)) {
        // The mark stands on the line after the last one read, or on that line when it has no end.
        const bool mark_starts_a_line = text_size == 0 || bytes[text_size - 1] == '\n';
        visitor.fault(mark_starts_a_line ? number + 1 : number, DbCopyFault::behind_end_of_file);
    }
}

}  // namespace pmconf
