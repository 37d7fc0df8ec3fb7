// Rounding helpers: halves to even, independent of the floating-point rounding mode.
#include "platform/format/rounding.h"

#include <climits>
#include <cmath>

namespace boleia {

double RoundToEven(double v) {
    if (!std::isfinite(v)) return v;
    // Work on the magnitude: a - floor(a) is then exact (Sterbenz), so ties are real ties.
    const double a = std::fabs(v);
    const double below = std::floor(a);
    const double rest = a - below;
    double r = below;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0)) r = below + 1.0;
    return std::copysign(r, v);
}

int RoundToInt(float v) {
    if (std::isnan(v)) return 0;
    const double r = RoundToEven(double(v));
    if (r >= double(INT_MAX)) return INT_MAX;
    if (r <= double(INT_MIN)) return INT_MIN;
    return int(r);
}

}  // namespace boleia
