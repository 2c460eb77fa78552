// The <istream> extractions of the DOS runtime (see stream_parse.h), step by
// step as the Linux build's C++ library scans them in the "C" locale.
#include "platform/dosrt/stream_parse.h"

#include "platform/dosrt/float_parse.h"
#include "platform/dosrt/number_scan.h"

namespace dosrt {
namespace {

// Scans words, integers and floats one character at a time from a CharSource: peek looks, and take
// removes only what belongs to the field, so the character that ends it stays for the next
// extraction. The extract functions skip blanks first and stop there with the target unwritten if
// the source ends; otherwise extract_integer and extract_float hand over to the field parsers,
// while extract_word loops itself. Results travel as ParseState bits OR-ed together, so the end of
// the input and a failure can be reported at once.
int digit_of(int c, int base)
{
    // 99 lies above both 10 and 16, so a character that is no digit ends as -1. So does a digit
    // too large for the base: '8' in base 8 gives -1 and ends an octal number.
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

}  // namespace

unsigned skip_blanks(CharSource& in)
{
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        if (!is_c_blank(c)) return parse_good;
        in.take();
    }
    return parse_eof | parse_fail;
}

unsigned parse_integer(CharSource& in, bool detect_base, int64_t& value)
{
    int base = 10;
    int c = in.peek();
    bool negative = c == '-';
    if (c == '-' || c == '+') {
        in.take();
        c = in.peek();
    }
    // The prefix: a leading zero makes octal, 0x after it hexadecimal.
    bool found_zero = false;
    if (detect_base && c == '0') {
        found_zero = true;
        base = 8;
        in.take();
        c = in.peek();
        if (c == 'x' || c == 'X') {
            base = 16;
            // A lone 0 is a whole number, but after 0x the zero no longer counts: with no
            // hexadecimal digit behind it the result is 0 and parse_fail, both characters already
            // taken.
            found_zero = false;
            in.take();
            c = in.peek();
        }
    }
    // The negative side reaches one further, 2^63 against 2^63 - 1, so the smallest int64_t is
    // read without overflow.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool digits = false;
    bool overflow = false;
    for (int d; c >= 0 && (d = digit_of(c, base)) >= 0; c = in.peek()) {
        digits = true;
        // After an overflow the other digits are still taken, so the whole number leaves the
        // source.
        if (!overflow && !accumulate_digit(magnitude, static_cast<unsigned>(base), static_cast<unsigned>(d), limit))
            overflow = true;
        in.take();
    }
    unsigned state = c < 0 ? parse_eof : parse_good;
    if (!digits && !found_zero) {
        value = 0;
        return state | parse_fail;
    }
    if (overflow) {
        value = negative ? static_cast<int64_t>(0 - limit) : static_cast<int64_t>(limit);
        return state | parse_fail;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return state;
}

unsigned parse_float_field(CharSource& in, float& value)
{
    char text[512];
    unsigned length = 0;
    bool cut = false;  // characters beyond the room: not a number it could convert
    auto keep = [&](char ch) {
        // One place is held back for the closing zero, so 511 characters fit.
        if (length + 1 < sizeof text)
            text[length++] = ch;
        else
            cut = true;
    };
    int c = in.peek();
    if (c == '+' || c == '-') {
        keep(static_cast<char>(c));
        in.take();
        c = in.peek();
    }
    bool mantissa = false;
    if (c == '0') {  // leading zeros: one is kept
        keep('0');
        mantissa = true;
        while (c == '0') {
            in.take();
            c = in.peek();
        }
    }
    bool point = false;
    bool exponent = false;
    while (c >= 0) {
        if (c >= '0' && c <= '9') {
            keep(static_cast<char>(c));
            mantissa = true;
        } else if (c == '.' && !point && !exponent) {
            keep('.');
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            keep('e');
            exponent = true;
            // The e is taken here because the next character decides: a sign is kept and taken at
            // the loop's end, anything else goes through the loop again, where a digit is kept and
            // a point or second e ends the field.
            in.take();
            c = in.peek();
            if (c == '+' || c == '-') {
                keep(static_cast<char>(c));
            } else {
                continue;
            }
        } else {
            break;
        }
        in.take();
        c = in.peek();
    }
    text[length] = '\0';
    unsigned state = c < 0 ? parse_eof : parse_good;
    char* end = nullptr;
    float v = parse_float(text, &end, nullptr);
    // The whole text must convert: "1e+" is gathered in full, but its number ends before the e, so
    // it fails with 0.
    if (cut || end == text || *end != '\0') {
        value = 0;
        return state | parse_fail;
    }
    if (__builtin_isinf(v)) {
        value = v < 0 ? -3.40282347e38f : 3.40282347e38f;
        return state | parse_fail;
    }
    value = v;
    return state;
}

unsigned extract_integer(CharSource& in, bool detect_base, int64_t low, int64_t high, int64_t& value)
{
    unsigned state = skip_blanks(in);
    if (state != parse_good) return state;
    int64_t wide = 0;
    state = parse_integer(in, detect_base, wide);
    // The bounds are checked after a failed parse too: with a high of 32767, both 70000 and a
    // number beyond 64 bits give 32767 and parse_fail.
    if (wide < low) {
        value = low;
        return state | parse_fail;
    }
    if (wide > high) {
        value = high;
        return state | parse_fail;
    }
    value = wide;
    return state;
}

unsigned extract_float(CharSource& in, float& value)
{
    unsigned state = skip_blanks(in);
    if (state != parse_good) return state;
    return parse_float_field(in, value);
}

unsigned extract_word(CharSource& in, void (*append)(void* context, char c), void* context)
{
    unsigned state = skip_blanks(in);
    if (state != parse_good) return state;
    bool any = false;
    int c = in.peek();
    for (; c >= 0 && !is_c_blank(c); c = in.peek()) {
        append(context, static_cast<char>(c));
        any = true;
        in.take();
    }
    return (c < 0 ? parse_eof : parse_good) | (any ? parse_good : parse_fail);
}

}  // namespace dosrt
