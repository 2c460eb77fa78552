// Exact decimal digits of a double (see float_digits.h). A double is m x 2^e with
// an integer m below 2^53: for e >= 0 its digits are those of the integer
// m x 2^e, for e < 0 those of m x 5^-e with the point -e places from the right.
// The big integer has limbs of four decimal digits in 32-bit words, so every
// step is a 32-bit multiplication and division (no 64-bit division, which the
// DOS build has no helper for).
#include "platform/dosrt/float_digits.h"

namespace dosrt {
namespace {

constexpr uint32_t limb_base = 10000;
constexpr int max_limbs = (DecimalDigits::capacity + 3) / 4;

struct BigDecimal {
    uint32_t limb[max_limbs];  // least significant first
    int used = 0;

    void multiply(uint32_t factor)
    {
        uint32_t carry = 0;
        for (int i = 0; i < used; ++i) {
            uint32_t v = limb[i] * factor + carry;
            limb[i] = v % limb_base;
            carry = v / limb_base;
        }
        while (carry != 0) {
            limb[used++] = carry % limb_base;
            carry /= limb_base;
        }
    }
    void add_one()
    {
        for (int i = 0; i < used; ++i) {
            if (++limb[i] < limb_base) return;
            limb[i] = 0;
        }
        limb[used++] = 1;
    }
};

}  // namespace

void exact_digits(double value, DecimalDigits& out)
{
    uint64_t bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent = biased == 0 ? -1074 : biased - 1075;
    if (biased != 0) mantissa |= uint64_t{1} << 52;
    out.count = 0;
    out.point = 0;
    if (mantissa == 0) return;

    BigDecimal n;
    for (int bit = 52; bit >= 0; --bit) {  // the mantissa, one bit at a time
        n.multiply(2);
        if ((mantissa >> bit) & 1) n.add_one();
    }
    // Powers in steps that keep a limb times the factor inside 32 bits.
    for (int left = exponent; left > 0; left -= 13) n.multiply(uint32_t{1} << (left < 13 ? left : 13));
    int fraction_digits = 0;
    for (int left = -exponent; left > 0; left -= 6) {
        uint32_t factor = 1;
        for (int i = 0; i < (left < 6 ? left : 6); ++i) factor *= 5;
        n.multiply(factor);
    }
    if (exponent < 0) fraction_digits = -exponent;

    // Limbs to digits, most significant first, without leading zeros.
    int count = 0;
    for (int i = n.used - 1; i >= 0; --i) {
        uint32_t v = n.limb[i];
        char four[4] = {static_cast<char>(v / 1000), static_cast<char>(v / 100 % 10), static_cast<char>(v / 10 % 10),
                        static_cast<char>(v % 10)};
        for (char d : four) {
            if (count == 0 && d == 0) continue;
            out.digit[count++] = d;
        }
    }
    while (count > 0 && out.digit[count - 1] == 0) {  // trailing zeros say nothing
        --count;
        --fraction_digits;
    }
    out.count = count;
    out.point = count - fraction_digits;
}

void round_digits(DecimalDigits& d, int keep)
{
    if (keep >= d.count) return;
    if (keep < 0) {  // every digit lies beyond half a unit of the kept place
        d.count = 0;
        return;
    }
    int first_dropped = d.digit[keep];
    bool rest = false;
    for (int i = keep + 1; i < d.count && !rest; ++i) rest = d.digit[i] != 0;
    bool odd = keep > 0 && (d.digit[keep - 1] & 1) != 0;
    bool up = first_dropped > 5 || (first_dropped == 5 && (rest || odd));
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digit[i] == 9) d.digit[i--] = 0;
        if (i >= 0) {
            ++d.digit[i];
        } else {  // 99.9 became 100: one digit 1 in front
            d.digit[0] = 1;
            d.count = 1;
            ++d.point;
            return;
        }
    }
    while (d.count > 0 && d.digit[d.count - 1] == 0) --d.count;
}

}  // namespace dosrt
