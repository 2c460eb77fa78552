// The decimal number read of the DOS runtime's strtof: the nearest float to the
// typed decimal number (ties to even), as the C library gives it. Free of DOS,
// tested on the host.
#pragma once

namespace dosrt {

// Blanks skipped, then [+-] digits [. digits] [e [+-] digits] (at least one
// digit before or after the point; an exponent without digits is not part of
// the number). *end (when end is not null) points behind the number, or at text
// when there is none (the result is then 0). Beyond the float range the result
// is an infinity of the sign, below half the smallest subnormal a zero; both
// set errno to ERANGE when set_errno is given. Infinities, not-a-number and
// hexadecimal numbers are not read.
float parse_float(const char* text, char** end, int* range_error);

}  // namespace dosrt
