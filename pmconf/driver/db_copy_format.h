// The lines of the database copy file NAME.DB, defined once for the configurator
// that appends them and for the tools that read them back. Every line ends with
// carriage return and line feed; a record is an optional header, a comment line
// ("; " and the comment or the BIOS identification text) and a db_entry line.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "entry/machine_entry.h"

namespace pmconf {

// The header's first line; two empty lines follow it.
extern const char db_copy_header[];
extern const char db_copy_line_end[];  // carriage return, line feed
extern const char db_comment_lead[];   // "; " in front of the comment
extern const char db_entry_keyword[];  // "db_entry", the first word of the entry line

// Room for a db_entry line (67 characters) and its terminating zero.
constexpr size_t db_entry_line_size = 96;

// The entry as its db_entry line, without the line end:
// "db_entry 003h 003h 002h 00000h 00000h 012AB34CDh 000h 00000h 00000h".
void format_db_entry(const MachineEntry& entry, char* line, size_t size);

// true, with entry filled, when the length bytes at text are exactly the line that
// format_db_entry writes for some entry (upper-case digits, every field at its
// width); entry is left alone otherwise.
bool parse_db_entry(const char* text, size_t length, MachineEntry& entry);

// Where a line that begins with "db_entry" departs from the form, in words for a
// message: the first field that does, by number and name, and what it holds
// (bytes that are no printable ASCII as \xNN, a long field cut with "...").
// Writes a zero-ended text of at most size bytes; an empty one for a line that
// parse_db_entry takes.
void explain_db_entry(const char* text, size_t length, char* why, size_t size);

// true for a comment line: a ';', then the comment after one optional blank
// (pmconf writes the blank; an editor may have stripped it from an empty comment).
bool parse_comment_line(const char* text, size_t length, const char*& comment, size_t& comment_length);

// Writes one record: the header lines (with_header), the comment line and the
// db_entry line. A null comment is an empty one.
void write_db_record(FILE* file, const char* comment, const MachineEntry& entry, bool with_header);

// The parts of a record with more than one comment line: the header, then each
// comment line but the last, then write_db_record without a header.
void write_db_header(FILE* file);
void write_db_comment_line(FILE* file, const char* comment);

// The same for a comment of length bytes that need not be zero-ended.
void write_db_comment_line(FILE* file, const char* comment, size_t length);
void write_db_record(FILE* file, const char* comment, size_t length, const MachineEntry& entry, bool with_header);

}  // namespace pmconf
