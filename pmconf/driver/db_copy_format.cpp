// The lines of the database copy file: the header, the comment line and the
// db_entry line, written and recognised from the same definitions.
#include "driver/db_copy_format.h"

#include <stdint.h>
#include <string.h>

namespace pmconf {

// Turns a MachineEntry into one fixed-width text line and back, and wraps that line in the record
// written to the copy file. One table of digit widths drives the formatter, the parser and the
// explainer, so the three agree on the form. Writing runs from write_db_record through the header,
// comment and entry writers. Reading goes through parse_db_entry, which accepts or refuses;
// explain_db_entry walks the same fields again to name the first difference. Nothing here keeps
// state between calls.
const char db_copy_header[] = "Please send this file to Ardenvale International.";
const char db_copy_line_end[] = "\r\n";
const char db_comment_lead[] = "; ";
const char db_entry_keyword[] = "db_entry";

namespace {

// The fields of a db_entry line in their order, each written as "0", its width
// in upper-case hexadecimal digits and "h", behind a blank.
constexpr int field_count = 9;
// The order is shared by position with field_names, fields_of and the assignments at the end of
// parse_db_entry, so a change to one must be made in all. No width may exceed 8, as each value
// passes through a uint32_t.
constexpr int field_digits[field_count] = {2, 2, 2, 4, 4, 8, 2, 4, 4};
constexpr size_t keyword_length = 8;  // "db_entry"
// The 3 per field counts the blank, the "0" and the "h"; the remaining terms repeat field_digits:
// 8 + 27 + 32 = 67. The sum sizes the formatter's buffer and must follow any change of width.
constexpr size_t entry_line_length = keyword_length + field_count * 3 + 2 + 2 + 2 + 4 + 4 + 8 + 2 + 4 + 4;  // 67

// Upper case also matters to db_copy_holds: its search restarts correctly only because the line's
// first character, the "d" of the keyword, does not occur again. Lower-case digits would break
// that.
constexpr char upper_digits[] = "0123456789ABCDEF";

// What each field means, for messages.
constexpr const char* field_names[field_count] = {
    "the A20 enable method", "the A20 disable method",  "the shutdown method",
    "the shutdown flags",    "the other flags",         "the ROM checksum",
    "the reserved byte",     "the first reserved word", "the second reserved word"};

void fields_of(const MachineEntry& entry, uint32_t value[field_count])
{
    value[0] = entry.a20_enable_method;
    value[1] = entry.a20_disable_method;
    value[2] = entry.shutdown_method;
    value[3] = entry.shutdown_flags;
    value[4] = entry.other_flags;
    value[5] = entry.rom_checksum;
    value[6] = entry.reserved_byte;
    value[7] = entry.reserved_word_1;
    value[8] = entry.reserved_word_2;
}

// The value of an upper-case hexadecimal digit, or -1.
int upper_hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Builds the full line in a local buffer and then copies what fits, so a short buffer gets a cut
// but zero-ended line. A checksum of 1A2Bh, for example, becomes " 000001A2Bh".
void format_db_entry(const MachineEntry& entry, char* line, size_t size)
{
    char text[entry_line_length + 1];
    memcpy(text, db_entry_keyword, keyword_length);
    char* at = text + keyword_length;
    uint32_t value[field_count];
    fields_of(entry, value);
    for (int field = 0; field < field_count; ++field) {
        *at++ = ' ';
        *at++ = '0';
        // Highest digit first: for A5h at width 2 the shifts are 4 and 0, giving "A" and then "5".
        // Leading zeros are kept, which makes the line's length constant.
        for (int digit = field_digits[field] - 1; digit >= 0; --digit)
            *at++ = upper_digits[(value[field] >> (4 * digit)) & 0xFu];
        *at++ = 'h';
    }
    *at = '\0';
    // Must come before the subtraction below, since size - 1 would wrap around for a size of 0.
    if (size == 0) return;
    const size_t length = size - 1 < entry_line_length ? size - 1 : entry_line_length;
    memcpy(line, text, length);
    line[length] = '\0';
}

// The text needs no terminating zero, and length must exclude the line end. On false, entry is
// left as it was.
bool parse_db_entry(const char* text, size_t length, MachineEntry& entry)
{
    // Exactly the line that format_db_entry writes: every field at its width,
    // upper-case digits behind its "0".
    if (length != entry_line_length || memcmp(text, db_entry_keyword, keyword_length) != 0) return false;
    uint32_t value[field_count];
    const char* at = text + keyword_length;
    // No bounds check is needed inside the loop: the length is already known to be 67, and the
    // nine fields take exactly the 59 bytes behind the keyword.
    for (int field = 0; field < field_count; ++field) {
        if (at[0] != ' ' || at[1] != '0') return false;
        at += 2;
        uint32_t v = 0;
        for (int digit = 0; digit < field_digits[field]; ++digit) {
            const int d = upper_hex_digit(*at++);
            if (d < 0) return false;
            // "A5" gives 10, then 10 * 16 + 5 = 165. Eight digits fill the 32 bits exactly, so
            // nothing is shifted out.
            v = v << 4 | static_cast<uint32_t>(d);
        }
        if (*at++ != 'h') return false;
        value[field] = v;
    }

    // Filled apart from the caller's entry, which is assigned only once every field has passed.
    // The casts lose nothing, because two digits fit a byte and four fit a 16-bit word.
    MachineEntry parsed;
    parsed.a20_enable_method = static_cast<uint8_t>(value[0]);
    parsed.a20_disable_method = static_cast<uint8_t>(value[1]);
    parsed.shutdown_method = static_cast<uint8_t>(value[2]);
    parsed.shutdown_flags = static_cast<uint16_t>(value[3]);
    parsed.other_flags = static_cast<uint16_t>(value[4]);
    parsed.rom_checksum = value[5];
    parsed.reserved_byte = static_cast<uint8_t>(value[6]);
    parsed.reserved_word_1 = static_cast<uint16_t>(value[7]);
    parsed.reserved_word_2 = static_cast<uint16_t>(value[8]);
    entry = parsed;
    return true;
}

namespace {

// Appends to a zero-ended text of at most size bytes, cutting what does not fit.
void append_text(char* out, size_t size, const char* text)
{
    // size must be at least 1 and out already zero-ended. With size 8 and six characters held,
    // appending "xyz" adds only "x", as the last byte is kept for the zero.
    size_t used = strlen(out);
    while (*text != '\0' && used + 1 < size) out[used++] = *text++;
    out[used] = '\0';
}

// Appends the bytes of a field in double quotes: printable ASCII as it is,
// every other byte as \xNN (so that no control byte reaches a terminal), the
// field cut to its first shown_bytes bytes with "..." behind.
void append_quoted(char* out, size_t size, const char* field, size_t length)
{
    constexpr size_t shown_bytes = 16;
    append_text(out, size, "\"");
    for (size_t i = 0; i < length && i < shown_bytes; ++i) {
        // Unsigned, so that bytes from 80h up do not turn negative where char is signed and index
        // upper_digits below its start.
        const auto byte = static_cast<unsigned char>(field[i]);
        char piece[5] = {static_cast<char>(byte), '\0'};
        if (byte < 0x20 || byte > 0x7E) {
            piece[0] = '\\';
            piece[1] = 'x';
            piece[2] = upper_digits[byte >> 4];
            piece[3] = upper_digits[byte & 0xFu];
            piece[4] = '\0';
        }
        append_text(out, size, piece);
    }
    append_text(out, size, length > shown_bytes ? "...\"" : "\"");
}

// Whether the length bytes at field are "0", digits upper-case hexadecimal digits and "h".
bool is_field(const char* field, size_t length, int digits)
{
    // The length is compared first: it is then at least 2, so an empty field is refused before
    // field[0] or field[length - 1] is read.
    if (length != static_cast<size_t>(digits) + 2 || field[0] != '0' || field[length - 1] != 'h') return false;
    for (size_t i = 1; i + 1 < length; ++i)
        if (upper_hex_digit(field[i]) < 0) return false;
    return true;
}

}  // namespace

// Reports only the first difference, and leaves why empty when the line has the right form.
// Messages too long for size are cut by append_text.
void explain_db_entry(const char* text, size_t length, char* why, size_t size)
{
    if (size == 0) return;
    why[0] = '\0';
    char number[24];
    const char* end = text + length;
    const char* at = text + keyword_length;
    // "db_entryX" fails here by its ninth character, while a bare "db_entry" passes and is
    // reported below as ending before field 1. The length test must stay ahead of memcmp, which
    // reads 8 bytes.
    if (length < keyword_length || memcmp(text, db_entry_keyword, keyword_length) != 0 || (at < end && *at != ' ')) {
        const char* word_end = static_cast<const char*>(memchr(text, ' ', length));
        append_text(why, size, "the first word is ");
        append_quoted(why, size, text, static_cast<size_t>((word_end != nullptr ? word_end : end) - text));
        append_text(why, size, ", not db_entry");
        return;
    }
    for (int field = 0; field < field_count; ++field) {
        snprintf(number, sizeof number, "field %d, ", field + 1);
        if (at == end) {
            append_text(why, size, "the line ends before ");
            append_text(why, size, number);
            append_text(why, size, field_names[field]);
            return;
        }
        // at always stands on a blank here: the keyword test ensures it for field 1, and for later
        // fields the previous field_end was either a blank or the end, caught above.
        ++at;  // the blank in front of the field
        // Two blanks in a row, or a blank ending the line, give a field of length 0, which gets
        // its own wording below.
        const char* blank = static_cast<const char*>(memchr(at, ' ', static_cast<size_t>(end - at)));
        const char* field_end = blank != nullptr ? blank : end;
        const auto field_length = static_cast<size_t>(field_end - at);
        if (!is_field(at, field_length, field_digits[field])) {
            append_text(why, size, number);
            append_text(why, size, field_names[field]);
            append_text(why, size,
                        field_length == 0 ? ", is empty (two blanks in a row, or one at the end)" : ", holds ");
            if (field_length > 0) {
                append_quoted(why, size, at, field_length);
                // Shows the expected form by width: two digits give "0XXh", eight give
                // "0XXXXXXXXh", which fits the 16 bytes.
                char form[16] = "0";
                for (int digit = 0; digit < field_digits[field]; ++digit) append_text(form, sizeof form, "X");
                append_text(form, sizeof form, "h");
                append_text(why, size, " where the form has ");
                append_text(why, size, form);
            }
            return;
        }
        at = field_end;
    }
    // After nine good fields at is the end or a blank, so even a single trailing blank is
    // reported, and the quoted text begins with that blank.
    if (at != end) {
        append_text(why, size, "text follows field 9: ");
        append_quoted(why, size, at, static_cast<size_t>(end - at));
    }
}

// comment points into text and is not zero-ended, so it lasts only as long as text and must be
// used with comment_length. Both outputs are untouched on false.
bool parse_comment_line(const char* text, size_t length, const char*& comment, size_t& comment_length)
{
    if (length == 0 || text[0] != db_comment_lead[0]) return false;
    // The blank after the semicolon is optional and at most one is dropped: ";abc" and "; abc"
    // both yield "abc", and ";" alone yields an empty comment.
    size_t skip = length >= 2 && text[1] == db_comment_lead[1] ? 2 : 1;
    comment = text + skip;
    comment_length = length - skip;
    return true;
}

void write_db_header(FILE* file)
{
    // The first line end closes the text; the other two leave two empty lines before the comment
    // line.
    fprintf(file, "%s%s%s%s", db_copy_header, db_copy_line_end, db_copy_line_end, db_copy_line_end);
}

void write_db_comment_line(FILE* file, const char* comment, size_t length)
{
    fputs(db_comment_lead, file);
    if (length > 0) fwrite(comment, 1, length, file);
    fputs(db_copy_line_end, file);
}

void write_db_comment_line(FILE* file, const char* comment)
{
    write_db_comment_line(file, comment, comment != nullptr ? strlen(comment) : 0);
}

// Returns no status: write errors stay in the stream's error flag, which write_db_copy tests with
// ferror before it commits the new file.
void write_db_record(FILE* file, const char* comment, size_t length, const MachineEntry& entry, bool with_header)
{
    if (with_header) write_db_header(file);
    write_db_comment_line(file, comment, length);
    char line[db_entry_line_size];
    format_db_entry(entry, line, sizeof line);
    // Writes a fixed 67 bytes whatever the formatter stored, so db_entry_line_size must be at
    // least 68 to hold the whole line and its zero.
    fwrite(line, 1, entry_line_length, file);
    fputs(db_copy_line_end, file);
}

void write_db_record(FILE* file, const char* comment, const MachineEntry& entry, bool with_header)
{
    write_db_record(file, comment, comment != nullptr ? strlen(comment) : 0, entry, with_header);
}

}  // namespace pmconf
