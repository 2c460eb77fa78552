// Correctly rounded decimal to float (see float_parse.h). The kept digits D and
// the decimal exponent q give value = D x 10^q exactly; a quotient of two big
// integers scaled to 27 or more bits, with a sticky bit for its remainder, then
// rounds once to the float's 24 bits (fewer for a subnormal). Digits beyond the
// first 120 count only as "some nonzero digit follows": a float's rounding
// boundary has fewer significant digits than that.
#include "platform/dosrt/float_parse.h"

#include <stdint.h>

#include "platform/dosrt/number_scan.h"

namespace dosrt {
namespace {

constexpr int max_digits = 120;
constexpr int max_limbs = 80;  // 16-bit limbs: 1280 bits

struct BigBinary {
    uint16_t limb[max_limbs];  // least significant first
    int used = 0;

    void set(uint32_t v)
    {
        used = 0;
        while (v != 0) {
            limb[used++] = static_cast<uint16_t>(v & 0xFFFF);
            v >>= 16;
        }
    }
    void multiply_add(uint32_t factor, uint32_t addend)
    {
        uint32_t carry = addend;
        for (int i = 0; i < used; ++i) {
            uint32_t v = limb[i] * factor + carry;
            limb[i] = static_cast<uint16_t>(v & 0xFFFF);
            carry = v >> 16;
        }
        while (carry != 0) {
            limb[used++] = static_cast<uint16_t>(carry & 0xFFFF);
            carry >>= 16;
        }
    }
    void multiply_power_of_ten(int n)
    {
        for (; n >= 4; n -= 4) multiply_add(10000, 0);
        for (; n > 0; --n) multiply_add(10, 0);
    }
    int bits() const
    {
        if (used == 0) return 0;
        int n = (used - 1) * 16;
        for (uint32_t top = limb[used - 1]; top != 0; top >>= 1) ++n;
        return n;
    }
    void shift_left(int n)
    {
        int words = n / 16;
        int rest = n % 16;
        int top = used + words + 1;
        for (int i = top - 1; i >= 0; --i) {
            int from = i - words;
            uint32_t high = from >= 0 && from < used ? limb[from] : 0;
            uint32_t low = from - 1 >= 0 && from - 1 < used ? limb[from - 1] : 0;
            limb[i] = static_cast<uint16_t>(((high << rest) | (rest != 0 ? low >> (16 - rest) : 0)) & 0xFFFF);
        }
        used = top;
        trim();
    }
    void trim()
    {
        while (used > 0 && limb[used - 1] == 0) --used;
    }
    bool less_than(const BigBinary& other) const
    {
        if (used != other.used) return used < other.used;
        for (int i = used - 1; i >= 0; --i)
            if (limb[i] != other.limb[i]) return limb[i] < other.limb[i];
        return false;
    }
    void subtract(const BigBinary& other)  // other <= *this
    {
        uint32_t borrow = 0;
        for (int i = 0; i < used; ++i) {
            uint32_t take = (i < other.used ? other.limb[i] : 0u) + borrow;
            uint32_t have = limb[i];
            borrow = have < take ? 1 : 0;
            limb[i] = static_cast<uint16_t>((have + (borrow << 16) - take) & 0xFFFF);
        }
        trim();
    }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

float from_bits(uint32_t bits)
{
    float f;
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

// The float nearest to digits x 10^q (digits: values 0-9, count > 0, the first
// not 0), without its sign; sets *range when the result is an infinity or 0.
uint32_t nearest_float_bits(const char* digits, int count, int q, bool* range)
{
    int magnitude = count + q;  // value < 10^magnitude
    if (magnitude > 39) {
        *range = true;
        return 0x7F800000u;
    }
    if (magnitude < -45) {  // below 10^-46, under half the smallest subnormal
        *range = true;
        return 0;
    }
    static BigBinary numerator, denominator, shifted;
    numerator.set(0);
    for (int i = 0; i < count; ++i) {
        if (numerator.used == 0)
            numerator.set(static_cast<uint32_t>(digits[i]));
        else
            numerator.multiply_add(10, static_cast<uint32_t>(digits[i]));
    }
    denominator.set(1);
    if (q > 0) numerator.multiply_power_of_ten(q);
    if (q < 0) denominator.multiply_power_of_ten(-q);

    // Scale so that the quotient has 27 or 28 bits.
    int scale = 27 - (numerator.bits() - denominator.bits());
    if (scale > 0) numerator.shift_left(scale);
    if (scale < 0) denominator.shift_left(-scale);
    uint32_t quotient = 0;
    for (int bit = 28; bit >= 0; --bit) {
        shifted = denominator;
        shifted.shift_left(bit);
        if (!numerator.less_than(shifted)) {
            numerator.subtract(shifted);
            quotient |= uint32_t{1} << bit;
        }
    }
    bool sticky = numerator.used != 0;

    // value = quotient x 2^-scale; its binary exponent decides the bits kept.
    int length = 0;
    for (uint32_t v = quotient; v != 0; v >>= 1) ++length;
    int exponent = length - 1 - scale;
    int keep = exponent >= -126 ? 24 : exponent + 150;
    if (keep < 0) {
        *range = true;
        return 0;
    }
    int drop = length - keep;
    uint32_t mantissa = quotient >> drop;
    bool half = ((quotient >> (drop - 1)) & 1) != 0;
    bool rest = sticky || (quotient & ((uint32_t{1} << (drop - 1)) - 1)) != 0;
    if (half && (rest || (mantissa & 1) != 0)) ++mantissa;
    if (exponent < -126) {  // subnormal; a carry to 2^23 is the smallest normal
        if (mantissa == 0) *range = true;
        return mantissa;
    }
    if (mantissa == (uint32_t{1} << 24)) {
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent > 127) {
        *range = true;
        return 0x7F800000u;
    }
    return static_cast<uint32_t>(exponent + 127) << 23 | (mantissa & 0x7FFFFF);
}

}  // namespace

float parse_float(const char* text, char** end, int* range_error)
{
    const char* p = text;
    while (is_c_blank(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;

    char digits[max_digits + 1];
    int count = 0;
    int q = 0;  // value = digits x 10^q
    bool any_digit = false;
    bool dropped_nonzero = false;
    auto take = [&](char c, bool after_point) {
        any_digit = true;
        if (count == 0 && c == '0') {  // leading zeros
            if (after_point) --q;
            return;
        }
        if (count < max_digits) {
            digits[count++] = static_cast<char>(c - '0');
            if (after_point) --q;
        } else {
            if (c != '0') dropped_nonzero = true;
            if (!after_point) ++q;
        }
    };
    for (; is_digit(*p); ++p) take(*p, false);
    if (*p == '.' && (any_digit || is_digit(p[1]))) {
        ++p;
        for (; is_digit(*p); ++p) take(*p, true);
    }
    if (!any_digit) {
        if (end != nullptr) *end = const_cast<char*>(text);
        return 0.0f;
    }
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        bool exponent_negative = *e == '-';
        if (*e == '-' || *e == '+') ++e;
        if (is_digit(*e)) {
            long exponent = 0;
            for (; is_digit(*e); ++e)
                if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
            q += static_cast<int>(exponent_negative ? -exponent : exponent);
            p = e;
        }
    }
    if (end != nullptr) *end = const_cast<char*>(p);
    if (dropped_nonzero) {  // a digit 1 behind the kept ones stands for the rest
        digits[count++] = 1;
        --q;
    }
    uint32_t bits = 0;
    bool range = false;
    if (count != 0) bits = nearest_float_bits(digits, count, q, &range);
    if (range && range_error != nullptr) *range_error = 1;
    return from_bits(bits | (negative ? 0x80000000u : 0));
}

}  // namespace dosrt
