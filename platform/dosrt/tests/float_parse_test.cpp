// The DOS runtime's decimal number read, compiled for the host and compared
// bit for bit with glibc's strtof: where the number ends, its nearest float
// (ties to even), and what lies beyond the float range.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dosrt/float_parse.h"

namespace {

uint32_t bits_of(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

void expect_as_glibc(const std::string& text)
{
    char* their_end = nullptr;
    float theirs = std::strtof(text.c_str(), &their_end);
    char* my_end = nullptr;
    int range = 0;
    float mine = dosrt::parse_float(text.c_str(), &my_end, &range);
    EXPECT_EQ(bits_of(mine), bits_of(theirs)) << '"' << text << "\" gives " << mine << ", glibc " << theirs;
    EXPECT_EQ(my_end - text.c_str(), their_end - text.c_str()) << '"' << text << '"';
}

TEST(DosParseFloat, NumbersEndWhereGlibcEndsThem)
{
    for (const char* text :
         {"",          " ",       "+",          "-",     ".",   "-.",   "+.e1", "e5",     "abc",          "12",
          "  \t\n-7x", "+3.",     ".5",         "-.5e",  "1e",  "1e+",  "1e-x", "1E3",    "1e+3z",        "0",
          "-0",        "000.000", "0.0e999999", "1.2.3", "5 6", "12,5", "+-1",  "1e0010", "1e99999999999"})
        expect_as_glibc(text);
}

TEST(DosParseFloat, NearestFloatWithTiesToEven)
{
    for (const char* text :
         {"0.1",
          "0.2",
          "0.3",
          "1.1",
          "3.14159265358979",
          "16777216",
          "16777217",
          "16777218",
          "16777219",
          "33554431",
          "33554433",
          "33554435",                      // ties between floats of the 2^25 binade
          "1.00000005960464477539062499",  // just below the tie above 1
          "1.000000059604644775390625",    // the tie: stays 1 (even)
          "1.00000005960464477539062501",  // just above: the next float
          "3.4028234663852886e38",         // the largest float
          "3.4028235677973366e38",
          "3.40282356779733661637539395458142568448e38",  // its rounding edge
          "3.5e38",
          "1e39",
          "1e-38",
          "1.1754943508222875e-38",  // the smallest normal
          "1.1754942e-38",           // subnormal
          "1.4e-45",
          "1.401298464324817e-45",
          "7.006492321624085e-46",
          "7.0064923216240854e-46",
          "7.006492321624086e-46",
          "1e-46",
          "2e-45",
          "2.1019476964872256e-45",
          "-2.5e-45",
          "123456789e-50",
          "0.000000000000000000000000000000000000000000001401298464324817070923729583289916131280261941876515771"
          "75706828388979108268586060148663818836212158203125",  // 2^-149 in full
          "0.000000000000000000000000000000000000000000000700649232162408535461864791644958065640130970938257885"
          "878534141944895541342930300743319094181060791015625",  // 2^-150 in full: the tie, to 0
          "-1e5",
          "65504",
          "1234567890123456789012345678901234567890",
          "0.00001",
          "100000000000000000000000"})
        expect_as_glibc(text);
}

// A digit beyond the 120 that are kept still decides a tie: 2^-150 (exactly
// half the smallest subnormal, which rounds to 0) and a 1 far behind its last
// digit (which rounds up), the same for a tie between two normal floats.
TEST(DosParseFloat, DigitsBeyondTheKeptOnesBreakATie)
{
    const std::string half_smallest =
        "0.000000000000000000000000000000000000000000000700649232162408535461864791644958065640130970938257885"
        "878534141944895541342930300743319094181060791015625";
    const std::string tie_above_one = "1.000000059604644775390625";
    for (const std::string& tie : {half_smallest, tie_above_one}) {
        expect_as_glibc(tie);
        expect_as_glibc(tie + std::string(40, '0') + "1");
        expect_as_glibc(tie + std::string(140, '0') + "1");
        expect_as_glibc(tie + std::string(140, '0'));
    }
}

TEST(DosParseFloat, RangeErrorsBeyondTheFloats)
{
    for (const char* text : {"1e39", "-1e39", "3.5e38", "1e-50"}) {
        int range = 0;
        dosrt::parse_float(text, nullptr, &range);
        EXPECT_EQ(range, 1) << text;
    }
    int range = 0;
    dosrt::parse_float("1.5e-40", nullptr, &range);  // a subnormal is in range
    EXPECT_EQ(range, 0);
}

}  // namespace
