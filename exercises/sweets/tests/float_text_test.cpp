// The default float notation of the sweets report.
#include "sweets/float_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

struct Case {
    float value;
    const char* text;
};

TEST(FloatText, PrintsTheStreamsDefaultNotation)
{
    const Case cases[] = {
        {12.5f, "12.5"},
        {3.0f, "3"},
        {0.05f, "0.05"},
        {2.0f / 3.0f, "0.666667"},
        {1234567.0f, "1234567"},  // fixed up to exponent 6, not 1.23457e+06
        {9999999.0f, "9999999"},
        {12345678.0f, "1.234568e+07"},
        {10000000.0f, "1e+07"},
        {0.00001f, "1e-05"},
        {0.0001f, "0.0001"},         // the float just below 0.0001 rounds up to it
        {0.000123456f, "0.000123"},  // six digits after the point, not six significant
        {9.999999e-05f, "9.999999e-05"},
        {123.456f, "123.456001"},  // the float's own digits show
        {0.1f, "0.1"},
        {-12.5f, "-12.5"},
        {-0.000012345f, "-1.2345e-05"},
        {-0.0f, "0"},
        {0.0f, "0"},
        {FLT_MAX, "3.402823e+38"},
        {-FLT_MAX, "-3.402823e+38"},
        {1e-45f, "1.401298e-45"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.text) << "value " << c.value;
}

}  // namespace
