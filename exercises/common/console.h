// Console operations shared by the exercises: the DOS text console on a terminal.
//
// The programs hold every text as code page 852 bytes. Output is converted to the
// terminal's character set, and typed input from it, unless EXERCISES_RAW_CP852=1
// asks for raw code page 852 bytes both ways. What is printed shows when a read or
// a key wait flushes it, and before a key wait only once the terminal takes keys
// without echo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace exercises {

// Clears the terminal and homes the cursor; writes nothing when standard output
// is not a terminal.
void clear_screen();

// printf into standard output; the format and the result are code page 852 text.
int print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes code page 852 bytes to standard output as they are formatted elsewhere.
void write_text(const char* text, std::size_t length);

// A code page 852 text as the terminal's character set spells it: a typed file
// name as the user sees it, which is how the file system is to name the file.
std::string terminal_spelling(std::string_view cp852);

// Whole-line read: the characters up to the line end, without it, into buf
// (size bytes including the zero byte). A longer line is cut to size - 1
// characters and the rest of that line is dropped. Returns false at end of input
// with nothing read (buf is then empty).
bool read_line(char* buf, std::size_t size);

// Number reads with scanf semantics ("%d" into a 16-bit int, "%f" into a float):
// blanks and line ends skipped, the rest left pending for the next read, the
// target unchanged when nothing converts. Return 1 when a number was stored,
// 0 when the pending input does not start a number (it stays pending), and -1
// (EOF) at end of input.
int read_int(std::int16_t& value);
int read_float(float& value);

// Drops the pending input up to and including the next line end: the rest of an
// answer that a number read refused, so that the next read meets fresh input.
void drop_line();

// The next byte of the pending input (code page 852), taken or only looked at;
// -1 at end of input. They share the pending input of the reads above.
int read_char();
int peek_char();

// Key wait: one key press from the keyboard (the controlling terminal, raw and
// without echo), not from input pending for the reads above. Returns the key's
// first byte, or -1 when there is no keyboard left to read (end of input).
int wait_key();

// True once a read has met the end of standard input.
bool input_ended();

}  // namespace exercises
