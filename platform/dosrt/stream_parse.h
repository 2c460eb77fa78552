// The extractions of the DOS runtime's <istream> (a word, an integer, a float),
// character by character from a source, taking exactly what the C++ library of
// the Linux build takes in the "C" locale and giving its value and state.
// Free of DOS, tested on the host against std::istringstream.
#pragma once

#include <stdint.h>

namespace dosrt {

// The characters being extracted: the next one looked at (-1 at the end), or
// taken.
class CharSource {
public:
    virtual int peek() = 0;
    virtual void take() = 0;

protected:
    ~CharSource() = default;
};

// Stream state bits, as std::ios_base's.
enum ParseState : unsigned { parse_good = 0, parse_eof = 1, parse_fail = 2 };

// Blanks of the "C" locale (the sentry's skip): taken; parse_eof | parse_fail
// when the end comes first.
unsigned skip_blanks(CharSource& in);

// The digits of an integer after the blanks: a sign, then with detect_base the
// C prefixes (0x for 16, 0 for 8), else base 10. No digit: value 0 and
// parse_fail; beyond 64 bits: the limit of the sign and parse_fail (the Linux
// build's long). parse_eof when the end was met.
unsigned parse_integer(CharSource& in, bool detect_base, int64_t& value);

// The characters of a float (sign, digits, one point, an e with an optional
// sign and digits), then their conversion: nothing convertible gives 0 and
// parse_fail, beyond the float range the largest float of the sign and
// parse_fail. parse_eof when the end was met.
unsigned parse_float_field(CharSource& in, float& value);

// The whole extractions, as `stream >> target` does them: the blanks first
// (when the end comes first, parse_eof | parse_fail and the target unchanged).
// An integer out of [low, high] gives the bound it passed and parse_fail, as
// the Linux build's library range-checks a short or an int read as a long.
unsigned extract_integer(CharSource& in, bool detect_base, int64_t low, int64_t high, int64_t& value);
unsigned extract_float(CharSource& in, float& value);
// A word: characters up to the next blank or the end, each handed to append.
// No character: parse_fail.
unsigned extract_word(CharSource& in, void (*append)(void* context, char c), void* context);

}  // namespace dosrt
