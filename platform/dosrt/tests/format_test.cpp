// The DOS runtime's printf formatter, compiled for the host and compared with the
// host C library on the conversions that pmconf prints and their neighbours.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/dosrt/format.h"

namespace {

// Formats the same arguments with format_to_buffer and with the host's vsnprintf and expects equal
// text. The wrappers ours and host turn variable arguments into the va_list that each formatter
// takes, and SAME hands one argument list to both. Unknown conversions, a null string and short
// buffers are checked against written-out texts instead. On each call ours also checks that the
// returned count is the length of the text.
std::string ours(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = dosrt::format_to_buffer(buffer, sizeof buffer, format, args);
    va_end(args);
    // This holds only for results below 1024 characters with no zero byte inside, since the count
    // is the full length even when the buffer cuts the text.
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size())) << format;
    return buffer;
}

std::string host(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Each case formats the same arguments with both; the format names the case.
#define SAME(...) EXPECT_EQ(ours(__VA_ARGS__), host(__VA_ARGS__))

TEST(DosFormat, IntegersMatchTheCLibrary)
{
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    SAME("%d|%d|%d|%d", 0, 7, -7, -2147483647 - 1);
    SAME("%u|%u", 0u, 4294967295u);
    SAME("%ld|%ld|%lu", 2147483647L, -31L, 4294967295UL);
    SAME("%x|%X|%lx|%lX", 0xabcdu, 0xabcdu, 0x12ab34cdUL, 0x12ab34cdUL);
    SAME("%8lx|%8lx|%8lx", 0x0UL, 0x12abcdUL, 0xdffef000UL);
    SAME("%02X|%04X|%08lX|%02X", 3u, 6u, 0x12AB34CDUL, 0x1FFu);
    SAME("0%02Xh 0%04Xh 0%08lXh", 0xFFu, 0u, 0x12AB34CDUL);
    SAME("%-6d|%-6x|%06d|%06d", 42, 0xbeu, 42, -42);
    SAME("%+d|% d|%+d|%#x|%#X|%#o|%o", 5, 5, -5, 0x1fu, 0x1fu, 8u, 8u);
    // A precision is the least number of digits: %.3d of 7 gives 007 and %.0d of 0 gives nothing.
    // In %05.3d it also turns off the zero padding, so 7 becomes two blanks and 007.
    SAME("%.3d|%.0d|%5.3d|%-5.3d|%05.3d", 7, 0, 7, 7, 7);
    // A negative width passed for * means left alignment: -5 with 3 gives the 3 and four blanks.
    SAME("%*d|%-*d|%*d", 5, 1, 5, 2, -5, 3);
    // The h cuts the value to 16 bits: 70000 prints as 4464 and 0x12345 as 2345.
    SAME("%hd|%hu|%hx", 70000, 70000u, 0x12345u);
    SAME("%i", -12);
}

TEST(DosFormat, TextsAndCharactersMatchTheCLibrary)
{
    SAME("%s|%10s|%-10s|%.2s|%.*s", "abc", "abc", "abc", "abc", 1, "abc");
    SAME("%c%c|%3c|%-3c|", 'a', 'b', 'x', 'y');
    SAME("100%% sure, %s", "PMCONF");
    SAME("PMCONF   Version %d.%d  ", 2, 0);
    SAME("\n\tEnable A20 method:      %02X\n", 1u);
    SAME("%s", "");
    SAME("no conversions at all\r\n");
}

// Floats print the stored double correctly rounded, ties to even, as glibc does:
// each format over values that round up, down and exactly half at its places,
// carries across the point and into a new digit, the limits of the double, and
// values whose nearest double lies just beside a printed tie.
TEST(DosFormat, FloatsMatchTheCLibraryDigitForDigit)
{
    // With %.2f, 0.125 and 0.375 are exact ties and go to the even digit, 0.12 and 0.38. The
    // doubles nearest to 2.675 and 1.005 lie just below the tie and give 2.67 and 1.00. With %.1f,
    // 99.99999 carries into a new digit, 100.0.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.125,
                             0.375,
                             1e-5,
                             0.0001,
                             0.00001234567,
                             9.9999995,
                             9.5,
                             99.99999,
                             999999.5,
                             999.95,
                             99.9996,
                             0.000099999996,
                             1234567.0,
                             0.1,
                             0.3,
                             2.675,
                             1.005,
                             3.14159265358979,
                             123456789012345678.0,
                             1e21,
                             1e100,
                             1.7976931348623157e308,
                             2.2250738585072014e-308,
                             4.9406564584124654e-324,
                             static_cast<double>(3.4028235e38f),
                             static_cast<double>(1.17549435e-38f),
                             static_cast<double>(0.1f),
                             static_cast<double>(-7.1f),
                             static_cast<double>(2.0f / 3.0f),
                             __builtin_inf(),
                             -__builtin_inf(),
                             __builtin_nan(""),
                             -__builtin_nan("")};
    // The # flag keeps what would be dropped: %#.0f of 0.5 gives "0." with its point, and %#g
    // keeps the trailing zeros.
    const char* formats[] = {"%f",   "%.0f",    "%.1f",  "%.2f", "%.10f", "%12.3f", "%-12.3f|", "%+f",
                             "% f",  "%012.3f", "%#.0f", "%e",   "%.0e",  "%.3e",   "%E",       "%#.0e",
                             "%g",   "%G",      "%.0g",  "%.1g", "%.3g",  "%.10g",  "%#g",      "%#.3g",
                             "%10g", "%-10g|",  "%010g", "%lf",  "%.17g", "%.20e",  "%.30f",    "%5.1f"};
    for (const char* format : formats) {
        for (double v : values) EXPECT_EQ(ours(format, v), host(format, v)) << format << " of " << v;
    }
}

TEST(DosFormat, FloatsOfEveryExponentKeepAllTheirDigits)
{
    // The longest expansions: the whole of the largest double and the smallest
    // subnormal's 751 digits after the point.
    char mine[1200];
    // Room for the longest results: %.760f of a value below 1 takes 762 characters, and the
    // largest double 316 with %f.
    char theirs[1200];
    auto both = [&](const char* format, double v) {
        // Only a function with variable arguments can make a va_list, so the format and the value
        // pass through this inner lambda.
        [&](const char* f, ...) {
            va_list args;
            va_start(args, f);
            dosrt::format_to_buffer(mine, sizeof mine, f, args);
            va_end(args);
        }(format, v);
        snprintf(theirs, sizeof theirs, format, v);
        EXPECT_STREQ(mine, theirs) << format;
    };
    both("%f", 1.7976931348623157e308);
    both("%.760f", 4.9406564584124654e-324);
    both("%.760f", 2.2250738585072014e-308);
    // Steps of 7 visit 300 exponents, from -1074 to 1019. At the low end the values are subnormal
    // and lose fraction bits: the first is rounded to 2^-1074 itself.
    for (int e = -1074; e <= 1023; e += 7) both("%.17e", __builtin_ldexp(1.2345678901234567, e));
}

TEST(DosFormat, UnknownConversionsStandAsWritten)
{
    // The C standard leaves these cases undefined, so the expected text stands here and the host
    // is not asked. The last % has no conversion letter behind it at all.
    EXPECT_EQ(ours("%q|%k|%"), "%q|%k|%");
    EXPECT_EQ(ours("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(DosFormat, BufferLimitsAreKeptAndTheFullLengthReturned)
{
    struct Case {
        size_t size;
        const char* expected;
    };
    // The full text has 9 characters, and 9 is returned at each size. Size 4 leaves three letters
    // and the closing zero, size 1 the zero alone, and size 0 must not write even that, so the
    // buffer's first text stays.
    for (const Case& c : {Case{0, "untouched"}, Case{1, ""}, Case{4, "abc"}, Case{20, "abcdef-12"}}) {
        char buffer[32] = "untouched";
        int n = [&](const char* format, ...) {
            va_list args;
            va_start(args, format);
            int r = dosrt::format_to_buffer(buffer, c.size, format, args);
            va_end(args);
            return r;
        }("abc%s-%d", "def", 12);
        EXPECT_EQ(n, 9) << "size " << c.size;
        EXPECT_STREQ(buffer, c.expected) << "size " << c.size;
    }
}

}  // namespace
