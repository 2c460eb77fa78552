// The number reads of <stdlib.h>: strtof over the correctly rounded decimal read
// (float_parse.cpp), strtoll and atoi.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include "platform/dosrt/float_parse.h"
#include "platform/dosrt/number_scan.h"

namespace {

// Turns text into floats and integers and reports a value beyond the range through errno. The
// integer path skips blanks, takes sign and prefix, then gathers an unsigned magnitude digit by
// digit and applies the sign last. A character that is no digit gets 99, above any valid base, so
// one comparison ends the digit loop.
int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

extern "C" {

float strtof(const char* text, char** end)
{
    int range = 0;
    float value = dosrt::parse_float(text, end, &range);
    if (range != 0) errno = ERANGE;
    return value;
}

long long strtoll(const char* text, char** end, int base)
{
    const char* p = text;
    while (dosrt::is_c_blank(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // The prefix counts only with a hexadecimal digit behind it: "0xg" in base 0 falls to base 8,
    // reads the 0 and leaves end at the x.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    // The magnitude in unsigned 64 bits; the limit of the sign beyond the range.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool overflow = false;
    const char* digits = p;
    // After an overflow the loop still passes the remaining digits, so that end lands behind the
    // whole number.
    for (int d; (d = digit_value(*p)) < base; ++p)
        if (!overflow &&
            !dosrt::accumulate_digit(magnitude, static_cast<unsigned>(base), static_cast<unsigned>(d), limit))
            overflow = true;
    if (p == digits) {
        if (end != nullptr) *end = const_cast<char*>(text);
        return 0;
    }
    if (end != nullptr) *end = const_cast<char*>(p);
    if (overflow) {
        errno = ERANGE;
        magnitude = limit;
    }
    // A magnitude of 2^63 stays 2^63 when subtracted from 0 in unsigned arithmetic, which becomes
    // the lowest long long without a signed overflow.
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

int atoi(const char* text) { return static_cast<int>(strtoll(text, nullptr, 10)); }

}  // extern "C"
