/*
 * Checks the rounding and scaling functions with tables of ties, negative values, zero divisors
 * and results too large for their type.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

using namespace kesto::platform;

TEST(Numbers, RoundHalfEvenOnTiesAndOthers) {
    struct Case {
        double in;
        int64_t out;
    };
    // Ties go to the even neighbour: 1.5 and 2.5 both give 2. 1e30 doesn't fit 64 bits and is held
    // at INT64_MAX.
    const Case cases[] = {{0.5, 0},        {1.5, 2},       {2.5, 2},         {3.5, 4},  {-0.5, 0},
                          {-1.5, -2},      {-2.5, -2},     {0.49, 0},        {0.51, 1}, {-0.51, -1},
                          {283.4645, 283}, {1440.0, 1440}, {1e30, INT64_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numbers, MulDivRoundsHalfAwayFromZeroAndGuardsZero) {
    struct Case {
        int32_t a, b, c, out;
    };
    // 10*1/4 is 2.5 and gives 3, and -2.5 gives -3. The -1 for failure can also be a true
    // quotient, so it is no sure sign of an error.
    const Case cases[] = {
        {10, 1, 4, 3},
        {-10, 1, 4, -3},
        {10, -1, 4, -3},
        {9, 1, 4, 2},
        {7, 1, 2, 4},
        {1440, 96, 1440, 96},
        {100000, 100000, 100000, 100000}, // 64-bit product
        {1, 1, 0, -1},
        {INT32_MAX, 2, 1, -1}, // c == 0, overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Numbers, MulDivTruncKeepsTheFullProduct) {
    EXPECT_EQ(MulDivTrunc(100000, 100000, 100000), 100000);
    EXPECT_EQ(MulDivTrunc(7, 1, 2), 3);
    // -3.5 is cut towards zero, not down to -4.
    EXPECT_EQ(MulDivTrunc(-7, 1, 2), -3);
    // A zero divisor gives 0 here, but -1 in MulDiv.
    EXPECT_EQ(MulDivTrunc(5, 5, 0), 0);
}
