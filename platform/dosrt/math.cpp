// <math.h> on the x87 coprocessor. The start-up sets the coprocessor to round
// every result to double (as a Linux program's SSE arithmetic does); sin, cos,
// tan, atan2 and pow switch to its 64-bit precision for their own steps and round once
// to double at the end.
#include <math.h>
#include <stdint.h>

namespace {

// Precision control: bits 8-9 of the control word (10b double, 11b extended).
class ExtendedPrecision {
public:
    ExtendedPrecision()
    {
        asm volatile("fnstcw %0" : "=m"(saved_));
        uint16_t extended = saved_ | 0x0300;
        asm volatile("fldcw %0" : : "m"(extended));
    }
    ~ExtendedPrecision() { asm volatile("fldcw %0" : : "m"(saved_)); }
    ExtendedPrecision(const ExtendedPrecision&) = delete;
    ExtendedPrecision& operator=(const ExtendedPrecision&) = delete;

private:
    uint16_t saved_;
};

// Rounds an extended value to double through memory.
double to_double(long double x)
{
    volatile double d = static_cast<double>(x);
    return d;
}

// An argument of fsin, fcos and fptan below 2^63 in magnitude: larger ones are
// reduced modulo 2 pi first.
long double reduced(long double x)
{
    if (__builtin_fabsl(x) < 9.2233720368547758e18L) return x;
    long double r;
    asm("fldpi\n\t"
        "fadd %%st(0), %%st(0)\n\t"
        "fxch %%st(1)\n"
        "1:\tfprem1\n\t"
        "fnstsw %%ax\n\t"
        "testb $4, %%ah\n\t"
        "jnz 1b\n\t"
        "fstp %%st(1)"
        : "=t"(r)
        : "0"(x)
        : "ax");
    return r;
}

// The nearest integer (frndint in the nearest-even rounding of the start-up).
long double nearest_integer(long double x)
{
    asm("frndint" : "+t"(x));
    return x;
}

bool is_integer(double y) { return __builtin_isfinite(y) && nearest_integer(y) == y; }
bool is_odd_integer(double y)
{
    return is_integer(y) && __builtin_fabs(y) < 9007199254740992.0 && nearest_integer(y / 2) != y / 2;
}

// 2^t for any finite t, in extended precision.
long double exp2_extended(long double t)
{
    long double whole = nearest_integer(t);
    long double fraction = t - whole;  // |fraction| <= 0.5
    long double r;
    asm("f2xm1" : "=t"(r) : "0"(fraction));
    r += 1.0L;
    asm("fscale" : "+t"(r) : "u"(whole));
    return r;
}

// A function of fsin, fcos or fptan: not a number for an infinity or not a
// number, else the instruction on the reduced argument in 64-bit precision,
// rounded once to double.
template <typename Instruction> double on_reduced_argument(double x, Instruction instruction)
{
    if (!__builtin_isfinite(x)) return x - x;
    ExtendedPrecision extended;
    return to_double(instruction(reduced(x)));
}

}  // namespace

extern "C" {

double sqrt(double x)
{
    asm("fsqrt" : "+t"(x));
    return x;
}

double fabs(double x) { return __builtin_fabs(x); }

double sin(double x)
{
    return on_reduced_argument(x, [](long double a) {
        asm("fsin" : "+t"(a));
        return a;
    });
}

double cos(double x)
{
    return on_reduced_argument(x, [](long double a) {
        asm("fcos" : "+t"(a));
        return a;
    });
}

double tan(double x)
{
    return on_reduced_argument(x, [](long double a) {
        asm("fptan\n\tfstp %%st(0)" : "+t"(a));
        return a;
    });
}

double atan2(double y, double x)
{
    if (__builtin_isnan(x) || __builtin_isnan(y)) return x + y;
    ExtendedPrecision extended;
    long double r;
    asm("fpatan" : "=t"(r) : "0"(static_cast<long double>(x)), "u"(static_cast<long double>(y)) : "st(1)");
    return to_double(r);
}

double pow(double x, double y)
{
    if (y == 0 || x == 1) return 1;
    if (__builtin_isnan(x) || __builtin_isnan(y)) return x + y;
    if (y == 2) return x * x;  // one rounding, as the exact square is rounded
    // x^3 of a float (whose square is exact in a double) is one rounding too.
    if (y == 3 && x == static_cast<double>(static_cast<float>(x))) return x * x * x;
    bool negative_result = x < 0 && is_odd_integer(y);
    if (x < 0 && !is_integer(y) && __builtin_isfinite(x)) return __builtin_nan("");
    double ax = __builtin_fabs(x);
    if (__builtin_isinf(y)) {
        if (ax == 1) return 1;
        return (ax > 1) == (y > 0) ? __builtin_inf() : 0.0;
    }
    if (ax == 0 || __builtin_isinf(ax)) {
        bool large = (ax == 0) == (y < 0);
        double magnitude = large ? __builtin_inf() : 0.0;
        return negative_result ? -magnitude : magnitude;
    }
    ExtendedPrecision extended;
    long double result;
    if (is_integer(y) && __builtin_fabs(y) <= 64) {  // repeated squaring
        long double base = ax;
        long double r = 1;
        for (auto n = static_cast<unsigned>(__builtin_fabs(y)); n != 0; n >>= 1) {
            if (n & 1) r *= base;
            base *= base;
        }
        result = y < 0 ? 1 / r : r;
    } else {  // 2^(y log2 |x|)
        long double log2x;
        asm("fyl2x" : "=t"(log2x) : "0"(static_cast<long double>(ax)), "u"(1.0L) : "st(1)");
        long double t = static_cast<long double>(y) * log2x;
        if (t > 16400) {
            result = __builtin_infl();
        } else if (t < -16500) {
            result = 0;
        } else {
            result = exp2_extended(t);
        }
    }
    double d = to_double(result);
    return negative_result ? -d : d;
}

}  // extern "C"
