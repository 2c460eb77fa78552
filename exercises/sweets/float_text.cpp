// The console streams' default notation for a float.
#include "sweets/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Drops the trailing zeros of the digits after the point, then a bare point.
void drop_trailing_zeros(std::string& digits)
{
    if (digits.find('.') == std::string::npos) return;
    std::size_t end = digits.find_last_not_of('0');
    if (digits[end] == '.') --end;
    digits.erase(end + 1);
}

}  // namespace

std::string float_text(float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return "0";

    // The exponent of the value rounded to seven significant digits decides:
    // the float nearest 0.0001 rounds to 1.000000e-04 and so prints fixed.
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.6e", static_cast<double>(value));
    const char* e = std::strchr(scientific, 'e');
    int exponent = std::atoi(e + 1);

    if (exponent >= -4 && exponent <= 6) {
        char fixed[32];
        std::snprintf(fixed, sizeof fixed, "%.6f", static_cast<double>(value));
        std::string text = fixed;
        drop_trailing_zeros(text);
        return text;
    }
    std::string mantissa(scientific, static_cast<std::size_t>(e - scientific));
    drop_trailing_zeros(mantissa);
    return mantissa + e;
}
