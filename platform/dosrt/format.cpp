// printf conversions for the DOS runtime (see format.h).
#include "platform/dosrt/format.h"

#include "platform/dosrt/float_digits.h"

namespace dosrt {
namespace {

// Flags, width, precision and length of one conversion.
struct FieldFormat {
    bool left = false;       // '-'
    bool zero = false;       // '0'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    int width = 0;
    int precision = -1;  // -1: none given
    char length = 0;     // 'h', 'l' or 0
};

class Writer {
public:
    // Holds the sink by reference, so the sink must outlive the Writer.
    explicit Writer(CharSink& sink) : sink_(sink) {}
    void put(char c)
    {
        sink_.put(c);
        // Counts what is handed over, whether or not the sink keeps it; format_to_buffer's return
        // value for a cut text rests on this.
        ++count_;
    }
    void repeat(char c, int n)
    {
        // An n of zero or less puts nothing, so callers pass a computed padding unchecked.
        for (; n > 0; --n) put(c);
    }
    int count() const { return count_; }

private:
    CharSink& sink_;
    int count_ = 0;
};

// A negative limit means no limit, which is how a precision that was not given (-1) takes the
// whole string.
size_t bounded_length(const char* s, int limit)
{
    size_t n = 0;
    while (s[n] != '\0' && (limit < 0 || n < static_cast<size_t>(limit))) ++n;
    return n;
}

// Pads the body (prefix, zeros, digits) to the field width.
void emit_field(Writer& out, const FieldFormat& field, const char* prefix, int zeros, const char* body, int body_length)
{
    // The zeros demanded by a precision are counted apart from the width's padding, because only
    // the latter depends on the flags.
    int prefix_length = static_cast<int>(bounded_length(prefix, -1));
    int total = prefix_length + zeros + body_length;
    int padding = field.width > total ? field.width - total : 0;
    if (!field.left && !field.zero) out.repeat(' ', padding);
    for (int i = 0; i < prefix_length; ++i) out.put(prefix[i]);
    // Zero padding goes behind the prefix and space padding before it: 42 with "%+05d" gives
    // "+0042", with "%+5d" "  +42".
    if (!field.left && field.zero) out.repeat('0', padding);
    out.repeat('0', zeros);
    for (int i = 0; i < body_length; ++i) out.put(body[i]);
    if (field.left) out.repeat(' ', padding);
}

// Takes the magnitude and the sign apart, so that one digit loop serves signed and unsigned
// conversions; field is a copy because a precision changes its flags.
void emit_integer(Writer& out, FieldFormat field, unsigned long value, bool negative, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[24];
    int length = 0;
    char reversed[24];
    unsigned long v = value;
    // Digits come out lowest first and are turned round below. The value 0 leaves length at 0,
    // which the precision rule then settles.
    while (v != 0) {
        reversed[length++] = digits[v % base];
        v /= base;
    }
    // Precision 0 with the value 0 prints no digits at all, as in C.
    if (length == 0 && field.precision != 0) reversed[length++] = '0';
    for (int i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];

    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (field.plus && base == 10)
        prefix = "+";
    else if (field.space && base == 10)
        prefix = " ";
    else if (field.alternate && base == 16 && value != 0)
        prefix = upper ? "0X" : "0x";

    int zeros = 0;
    if (field.precision >= 0) {
        // A precision cancels the '0' flag, as in C: 5 with "%08.3d" gives five blanks and "005".
        field.zero = false;
        if (field.precision > length) zeros = field.precision - length;
    }
    // '#' with octal promises a leading 0 and adds one only where none stands yet: 8 gives "010",
    // 0 stays "0", and 0 with precision 0, which has no digits, still prints "0".
    if (field.alternate && base == 8 && zeros == 0 && (length == 0 || text[0] != '0')) zeros = 1;
    emit_field(out, field, prefix, zeros, text, length);
}

// The place of a float's text: width, flags and sign as for integers, the digits
// correctly rounded from the exact value of the double.
class FloatText {
public:
    // Keeps a reference to d, which must be rounded beforehand and stay unchanged while this
    // object is used, since the exponent is taken from it here.
    FloatText(const DecimalDigits& d, char style, int precision, bool alternate, char exponent_letter)
        : d_(d), style_(style), precision_(precision), alternate_(alternate), exponent_letter_(exponent_letter)
    {
        // point counts the digits before the decimal point, so 123 has point 3 and exponent 2.
        // Zero has no digits and gets exponent 0.
        exponent_ = d.count == 0 ? 0 : d.point - 1;
    }
    // The digits after the point; %g without '#' drops the trailing zeros.
    void drop_trailing_zeros()
    {
        // Counts the stored digits that fall behind the point. 100000 held as the single digit 1
        // with point 6 gives 1 - 6 = -5, raised to 0, so no fraction is left. The precision is
        // only ever lowered.
        int meaningful = style_ == 'f' ? d_.count - d_.point : d_.count - 1;
        if (meaningful < 0) meaningful = 0;
        if (precision_ > meaningful) precision_ = meaningful;
    }
    int length() const
    {
        // Must agree exactly with what emit puts out, because the padding is computed from it
        // before the text is written.
        int n = int_digits() + (point_shown() ? 1 : 0) + precision_;
        // The 2 stands for the exponent letter and its sign.
        if (style_ == 'e') n += 2 + exponent_digits();
        return n;
    }
    void emit(Writer& out) const
    {
        if (style_ == 'f') {
            // Numbers below 1 have no digit before the point, so a 0 is written; int_digits counts
            // it as 1.
            if (d_.point <= 0) out.put('0');
            for (int i = 0; i < d_.point; ++i) out.put(digit(i));
            if (point_shown()) out.put('.');
            // Places may lie before the first stored digit or behind the last, and at() has to
            // give 0 there: 0.05 has point -1, so its fraction starts at place -1 and reads 0,
            // then 5.
            for (int j = 0; j < precision_; ++j) out.put(digit(d_.point + j));
            return;
        }
        out.put(digit(0));
        if (point_shown()) out.put('.');
        for (int j = 1; j <= precision_; ++j) out.put(digit(j));
        out.put(exponent_letter_);
        out.put(exponent_ < 0 ? '-' : '+');
        int magnitude = exponent_ < 0 ? -exponent_ : exponent_;
        char text[6];
        int n = 0;
        do {
            text[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        // The exponent has at least two digits, as in C: 5 becomes "05".
        if (n < 2) text[n++] = '0';
        while (n > 0) out.put(text[--n]);
    }

private:
    char digit(int place) const { return static_cast<char>('0' + d_.at(place)); }
    int int_digits() const { return style_ == 'f' && d_.point > 0 ? d_.point : 1; }
    bool point_shown() const { return precision_ > 0 || alternate_; }
    int exponent_digits() const
    {
        int magnitude = exponent_ < 0 ? -exponent_ : exponent_;
        // A double's decimal exponent has at most three digits, so two lengths are enough.
        return magnitude >= 100 ? 3 : 2;
    }

    const DecimalDigits& d_;
    char style_;  // 'f' or 'e'
    int precision_;
    bool alternate_;
    char exponent_letter_;
    int exponent_;
};

void emit_float(Writer& out, FieldFormat field, double value, char conversion)
{
    uint64_t bits;
    // The sign is read from the bits, since a comparison with 0 would miss negative zero and a
    // NaN's sign.
    __builtin_memcpy(&bits, &value, sizeof bits);
    bool negative = (bits >> 63) != 0;
    const char* prefix = negative ? "-" : field.plus ? "+" : field.space ? " " : "";
    bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
    int prefix_length = prefix[0] != '\0' ? 1 : 0;
    if (((bits >> 52) & 0x7FF) == 0x7FF) {  // infinity or not a number: no zeros
        bool nan = (bits & ((uint64_t{1} << 52) - 1)) != 0;
        const char* text = nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        field.zero = false;
        emit_field(out, field, prefix, 0, text, 3);
        return;
    }
    DecimalDigits d;
    exact_digits(value, d);
    int precision = field.precision < 0 ? 6 : field.precision;
    char lower = static_cast<char>(upper ? conversion + ('a' - 'A') : conversion);
    char style = lower;
    bool strip = false;
    if (lower == 'f') {
        // Counts places from the first digit: 123.456 with precision 1 has point 3 and keeps 4
        // digits, "123.5". For small numbers the count can be zero or negative.
        round_digits(d, d.point + precision);
    } else if (lower == 'e') {
        round_digits(d, precision + 1);
    } else {  // 'g': %e's exponent at this precision chooses the style
        if (precision == 0) precision = 1;
        int exponent = 0;
        if (d.count != 0) {
            // Rounds a copy, so that the final rounding starts from the exact digits again and no
            // number is rounded twice.
            DecimalDigits trial = d;
            round_digits(trial, precision);
            exponent = trial.point - 1;
        }
        // C's rule for %g. 1234.5 at precision 6 has exponent 3, so the fixed style gets 6 - 1 - 3
        // = 2 places, "1234.50", and stripping leaves "1234.5".
        if (precision > exponent && exponent >= -4) {
            style = 'f';
            precision = precision - 1 - exponent;
            round_digits(d, d.point + precision);
        } else {
            // glibc's '#' quirk: when the rounding carried into a new digit and so
            // turned the fixed style into the exponent style, no digit follows the
            // point (999999.5 with "%#g" gives "1.e+06").
            bool carried_out_of_fixed = d.count != 0 && d.point - 1 < precision && exponent >= precision;
            style = 'e';
            precision -= 1;
            round_digits(d, precision + 1);
            if (carried_out_of_fixed && field.alternate) precision = 0;
        }
        strip = !field.alternate;
    }
    // Built after the rounding because a carry moves the point: 9.99 with "%.1e" becomes
    // "1.0e+01".
    FloatText text(d, style, precision, field.alternate, upper ? 'E' : 'e');
    if (strip) text.drop_trailing_zeros();
    int total = prefix_length + text.length();
    int padding = field.width > total ? field.width - total : 0;
    if (!field.left && !field.zero) out.repeat(' ', padding);
    if (prefix_length != 0) out.put(prefix[0]);
    // Zeros go between sign and digits: -3.5 with "%08.2f" gives "-0003.50".
    if (!field.left && field.zero) out.repeat('0', padding);
    text.emit(out);
    if (field.left) out.repeat(' ', padding);
}

}  // namespace

int format_output(CharSink& sink, const char* format, va_list args)
{
    Writer out(sink);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        // Remembers the '%' so that an unknown conversion can be written out with its flags and
        // width.
        const char* start = p++;
        FieldFormat field;
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else if (*p == '+')
                field.plus = true;
            else if (*p == ' ')
                field.space = true;
            else if (*p == '#')
                field.alternate = true;
            else
                break;
        }
        if (*p == '*') {
            field.width = va_arg(args, int);
            // A negative '*' width means '-' and its magnitude, as in C.
            if (field.width < 0) {
                field.left = true;
                field.width = -field.width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') field.width = field.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            field.precision = 0;
            if (*p == '*') {
                // A negative value may stay as it is: each conversion takes any precision below 0
                // as none given.
                field.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') field.precision = field.precision * 10 + (*p++ - '0');
            }
        }
        // Done after the width, since a negative '*' width can set left too.
        if (field.left) field.zero = false;
        // Takes one letter only; in "%lld" the second 'l' becomes the conversion and lands in the
        // default case.
        if (*p == 'h' || *p == 'l') field.length = *p++;

        char conversion = *p;
        // The terminator is not stepped over, so the outer loop ends there and a lone '%' at the
        // end is printed as text.
        if (conversion != '\0') ++p;
        switch (conversion) {
        case 'd':
        case 'i': {
            long v = field.length == 'l' ? va_arg(args, long) : va_arg(args, int);
            // Shorts arrive widened to int by the variadic call and are cut back here.
            if (field.length == 'h') v = static_cast<short>(v);
            // Negating in unsigned arithmetic also works for the smallest long, whose magnitude no
            // long can hold.
            unsigned long magnitude = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
            emit_integer(out, field, magnitude, v < 0, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            unsigned long v = field.length == 'l' ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
            if (field.length == 'h') v = static_cast<unsigned short>(v);
            unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
            emit_integer(out, field, v, false, base, conversion == 'X');
            break;
        }
        case 'p': {
            FieldFormat pointer_spec = field;
            // Gives the "0x" prefix; a null pointer prints as plain "0", because emit_integer
            // leaves the prefix off for 0.
            pointer_spec.alternate = true;
            emit_integer(out, pointer_spec,
                         static_cast<unsigned long>(reinterpret_cast<__UINTPTR_TYPE__>(va_arg(args, void*))), false, 16,
                         false);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            field.zero = false;
            // The length is passed as 1, so a zero character is put out too.
            emit_field(out, field, "", 0, &c, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr) s = "(null)";
            field.zero = false;
            emit_field(out, field, "", 0, s, static_cast<int>(bounded_length(s, field.precision)));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': emit_float(out, field, va_arg(args, double), conversion); break;
        case '%': out.put('%'); break;
        default:
            // Not a conversion of this runtime: the text stands as written.
            for (const char* q = start; q < p; ++q) out.put(*q);
            break;
        }
    }
    return out.count();
}

namespace {

class BufferSink final : public CharSink {
public:
    BufferSink(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
    void put(char c) override
    {
        // Keeps one place for the zero byte: size 4 stores "hel" of "hello". Adding to used_
        // instead of subtracting from size_ keeps size 0 from wrapping round.
        if (used_ + 1 < size_) buffer_[used_++] = c;
    }
    void finish()
    {
        if (size_ > 0) buffer_[used_] = '\0';
    }

private:
    char* buffer_;
    size_t size_;
    size_t used_ = 0;
};

}  // namespace

int format_to_buffer(char* buffer, size_t size, const char* format, va_list args)
{
    BufferSink sink(buffer, size);
    int n = format_output(sink, format, args);
    // Has to follow the formatting, since put never terminates the text.
    sink.finish();
    return n;
}

}  // namespace dosrt
