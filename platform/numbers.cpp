/*
 * Scales 32-bit integers through a 64-bit product and rounds floating-point values to int64, with
 * explicit handling of ties and out-of-range results. The functions share no state.
 */
#include "platform/numbers.h"

#include <cmath>
#include <limits>

namespace kesto::platform {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = int64_t(a) * int64_t(b);
    const bool negative = (product < 0) != (c < 0);
    // Works on magnitudes so that one rounding rule serves both signs; adding 1 before negating
    // keeps the negation in range.
    const uint64_t p = product < 0 ? uint64_t(-(product + 1)) + 1 : uint64_t(product);
    const uint64_t d = c < 0 ? uint64_t(-(int64_t(c))) : uint64_t(c);
    uint64_t q = p / d;
    // 5 * 1 / 2 has remainder 1, doubled 2, so 2 becomes 3; with -5 the result is -3.
    if ((p % d) * 2 >= d) ++q; // half away from zero
    if (!negative && q > uint64_t(std::numeric_limits<int32_t>::max())) return -1;
    // The negative side reaches one further, to -2147483648.
    if (negative && q > uint64_t(std::numeric_limits<int32_t>::max()) + 1) return -1;
    return negative ? int32_t(-int64_t(q)) : int32_t(q);
}

int32_t MulDivTrunc(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    const int64_t r = int64_t(a) * int64_t(b) / int64_t(c);
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

int64_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    // Truncate to the nearest integer below, then decide the fraction
    // explicitly so the result never depends on fesetround().
    const double fl = std::floor(value);
    const double frac = value - fl;
    double r = fl;
    if (frac > 0.5) {
        r = fl + 1;
    } else if (frac == 0.5) {
        // For -2.5 the floor is -3, which is odd, so the result is -2; for 2.5 it is 2, which is
        // even and stays.
        r = std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1;
    }
    // Tested before the cast, which is undefined for values out of range. Infinities end up here
    // as well.
    if (r >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// Takes the same steps in long double, so no digits are lost before the tie is decided.
int64_t RoundHalfEven(long double value) {
    if (std::isnan(value)) return 0;
    const long double fl = std::floor(value);
    const long double frac = value - fl;
    long double r = fl;
    if (frac > 0.5L) {
        r = fl + 1;
    } else if (frac == 0.5L) {
        r = std::fmod(fl, 2.0L) == 0.0L ? fl : fl + 1;
    }
    if (r >= 9.2233720368547758e18L) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18L) return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

} // namespace kesto::platform
