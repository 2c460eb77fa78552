// The exact decimal expansion of a double and its rounding to a digit place:
// the ground of the runtime's %f, %e and %g, which print the stored value
// correctly rounded (ties to even), as the C library does. Free of DOS, tested
// on the host.
#pragma once

#include <stdint.h>

namespace dosrt {

// A finite value >= 0 as decimal digits: value = 0.d[0]d[1]...d[count-1] x 10^point.
// No leading zeros; count 0 is the value 0. The longest expansion (the smallest
// subnormal double times a 53-bit mantissa) has 767 digits.
struct DecimalDigits {
    static constexpr int capacity = 780;
    char digit[capacity];  // 0 to 9, not characters
    int count = 0;
    int point = 0;

    // The digit at a place counted from the first one; 0 outside the expansion.
    int at(int place) const { return place >= 0 && place < count ? digit[place] : 0; }
};

// The exact expansion of |value| (value finite).
void exact_digits(double value, DecimalDigits& out);

// Rounds to the digits before place `keep` (counted from the first digit; may
// be <= 0 or beyond count), to nearest with ties to even; a carry out of the
// first digit makes the point move one place up.
void round_digits(DecimalDigits& d, int keep);

}  // namespace dosrt
