// What the runtime's number reads share: the blanks of the "C" locale, and one
// step of an unsigned accumulator that stops at a limit, built from 32-bit
// halves (the DOS build has no 64-bit division). Free of DOS.
#pragma once

#include <stdint.h>

namespace dosrt {

inline bool is_c_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// magnitude x base + digit, or false (magnitude unchanged) when that exceeds limit.
inline bool accumulate_digit(uint64_t& magnitude, unsigned base, unsigned digit, uint64_t limit)
{
    uint64_t low = (magnitude & 0xFFFFFFFFu) * base;
    uint64_t high = (magnitude >> 32) * base + (low >> 32);
    if (high > 0xFFFFFFFFu) return false;
    uint64_t product = high << 32 | (low & 0xFFFFFFFFu);
    if (product > limit || limit - product < digit) return false;
    magnitude = product + digit;
    return true;
}

}  // namespace dosrt
