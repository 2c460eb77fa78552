// The console streams' default notation for a float, as the sweets report prints it.
#pragma once

#include <string>

// Six digits after the point in fixed notation when the decimal exponent of the
// value rounded to seven significant digits lies in -4 ... 6, otherwise in
// scientific notation (one digit before the point, six after it, "e", sign, two
// or more exponent digits); trailing zeros and a bare point dropped in both.
// Zero, negative zero included, is "0"; the infinities and NaN are "inf", "-inf"
// and "nan".
std::string float_text(float value);
