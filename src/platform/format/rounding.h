// Rounding helpers that prices use: to the nearest integer, halves to the even neighbour.
// Text formatting rounds on its own (see number_format.h); these are for values.
#pragma once

namespace boleia {

// Nearest integer as a double, halves to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
// NaN and infinities come back unchanged.
double RoundToEven(double v);

// Nearest int, halves to even (2.5f -> 2, 3.5f -> 4). Values beyond the int range clamp to
// its ends and NaN gives 0, so a broken price never wraps around into a huge or negative one.
int RoundToInt(float v);

}  // namespace boleia
