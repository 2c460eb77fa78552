// The lines of the database copy file: the header, the comment line and the
// db_entry line, written and recognised from the same definitions.
#include "driver/db_copy_format.h"

#include <stdint.h>
#include <string.h>

namespace pmconf {

// Writes the lines of the copy file and recognises its comment and entry lines again.
// format_db_entry is the one definition of the entry line: write_db_record prints what it makes,
// and parse_db_entry accepts a line only if formatting the parsed values gives the same bytes. The
// writers return nothing; a failed write stays in the stream's error flag for the caller to test,
// as write_db_copy does with ferror.
const char db_copy_header[] = "Please send this file to Ardenvale International.";
const char db_copy_line_end[] = "\r\n";
const char db_comment_lead[] = "; ";
const char db_entry_keyword[] = "db_entry";

void format_db_entry(const MachineEntry& entry, char* line, size_t size)
{
    // The printf widths are minimums, but no field's type can exceed its width, so the line has a
    // fixed length. The cast to unsigned long suits %lX where int has 16 bits.
    snprintf(line, size, "%s 0%02Xh 0%02Xh 0%02Xh 0%04Xh 0%04Xh 0%08lXh 0%02Xh 0%04Xh 0%04Xh", db_entry_keyword,
             entry.a20_enable_method, entry.a20_disable_method, entry.shutdown_method,
             static_cast<unsigned>(entry.shutdown_flags), static_cast<unsigned>(entry.other_flags),
             static_cast<unsigned long>(entry.rom_checksum), entry.reserved_byte,
             static_cast<unsigned>(entry.reserved_word_1), static_cast<unsigned>(entry.reserved_word_2));
}

namespace {

// Takes lower-case digits too; parse_db_entry's final comparison refuses a line that holds them.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool parse_db_entry(const char* text, size_t length, MachineEntry& entry)
{
    // The fields are read loosely (any count of hex digits, then 'h'); the line
    // is then formatted again and must come out byte for byte the same, so that
    // the form has one definition, format_db_entry's.
    constexpr int field_count = 9;
    constexpr size_t longest_field = 9;  // "0" and eight digits
    size_t keyword_length = strlen(db_entry_keyword);
    if (length < keyword_length || memcmp(text, db_entry_keyword, keyword_length) != 0) return false;
    uint32_t value[field_count];
    size_t at = keyword_length;
    for (int field = 0; field < field_count; ++field) {
        if (at >= length || text[at] != ' ') return false;
        ++at;
        size_t digits = 0;
        uint32_t v = 0;
        // Stops after a tenth digit, which the check below refuses. A ninth digit shifts the first
        // out of the 32 bits: 112345678h leaves 12345678h, which is formatted as 012345678h and
        // fails the comparison.
        while (at < length && hex_digit(text[at]) >= 0 && digits <= longest_field) {
            v = (v << 4) | static_cast<uint32_t>(hex_digit(text[at]));
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > longest_field || at >= length || text[at] != 'h') return false;
        ++at;
        value[field] = v;
    }
    if (at != length) return false;

    MachineEntry parsed;
    // The casts may drop high bits, which the comparison exposes: 1FFh in a two-digit field
    // becomes FFh and is formatted as 0FFh.
    parsed.a20_enable_method = static_cast<uint8_t>(value[0]);
    parsed.a20_disable_method = static_cast<uint8_t>(value[1]);
    parsed.shutdown_method = static_cast<uint8_t>(value[2]);
    parsed.shutdown_flags = static_cast<uint16_t>(value[3]);
    parsed.other_flags = static_cast<uint16_t>(value[4]);
    parsed.rom_checksum = value[5];
    parsed.reserved_byte = static_cast<uint8_t>(value[6]);
    parsed.reserved_word_1 = static_cast<uint16_t>(value[7]);
    parsed.reserved_word_2 = static_cast<uint16_t>(value[8]);
    char again[db_entry_line_size];
    format_db_entry(parsed, again, sizeof again);
    if (strlen(again) != length || memcmp(again, text, length) != 0) return false;
    entry = parsed;
    return true;
}

bool parse_comment_line(const char* text, size_t length, const char*& comment, size_t& comment_length)
{
    if (length == 0 || text[0] != db_comment_lead[0]) return false;
    // Only one blank is skipped. The comment points into text and has no terminating zero, so it
    // must be used with its length, which is 0 for a lone ';'.
    size_t skip = length >= 2 && text[1] == db_comment_lead[1] ? 2 : 1;
    comment = text + skip;
    comment_length = length - skip;
    return true;
}

void write_db_header(FILE* file)
{
    // The first line end closes the header line, the other two make the empty lines. The carriage
    // return is written explicitly, so a DOS text-mode stream would double it.
    fprintf(file, "%s%s%s%s", db_copy_header, db_copy_line_end, db_copy_line_end, db_copy_line_end);
}

void write_db_comment_line(FILE* file, const char* comment)
{
    fprintf(file, "%s%s%s", db_comment_lead, comment != nullptr ? comment : "", db_copy_line_end);
}

void write_db_record(FILE* file, const char* comment, const MachineEntry& entry, bool with_header)
{
    if (with_header) write_db_header(file);
    char line[db_entry_line_size];
    format_db_entry(entry, line, sizeof line);
    fprintf(file, "%s%s%s%s%s", db_comment_lead, comment != nullptr ? comment : "", db_copy_line_end, line,
            db_copy_line_end);
}

}  // namespace pmconf
