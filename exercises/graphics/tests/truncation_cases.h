// Reals and the whole numbers truncate_to_int makes of them: around integers and
// zero, at and beyond the ends of int's range (and of a 64-bit integer's), the
// infinities and a value that is no number. One table for the Linux check and for
// TRUNCCHK.EXE, whose DOS output the DOS test holds against it.
#pragma once

namespace graphics_test {

struct TruncationCase {
    double value;
    int expected;
};

constexpr int int_min = -2147483647 - 1;
constexpr int int_max = 2147483647;

constexpr TruncationCase truncation_cases[] = {
    {0.0, 0},
    {-0.0, 0},
    {4.9406564584124654e-324, 0},
    {-4.9406564584124654e-324, 0},
    {0.5, 0},
    {-0.5, 0},
    {0.99999999999999989, 0},
    {-0.99999999999999989, 0},
    {1.0, 1},
    {-1.0, -1},
    {2.9, 2},
    {-2.9, -2},
    {479.0, 479},
    {479.99999999999994, 479},
    {-479.99999999999994, -479},
    {2147483647.0, int_max},
    {2147483647.9999998, int_max},
    {2147483648.0, int_max},
    {-2147483648.0, int_min},
    {-2147483648.9999995, int_min},
    {-2147483649.0, int_min},
    {4294967296.0, int_max},
    {-4294967296.0, int_min},
    {4294967297.0, int_max},
    {-4294967297.0, int_min},
    {9.2233720368547748e18, int_max},
    {-9.2233720368547758e18, int_min},
    {9.3e18, int_max},
    {-9.3e18, int_min},
    {1e20, int_max},
    {-1e20, int_min},
    {__builtin_inf(), int_max},
    {-__builtin_inf(), int_min},
    {__builtin_nan(""), 0},
    {-__builtin_nan(""), 0},
};

}  // namespace graphics_test
