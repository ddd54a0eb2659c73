#pragma once
// Integer arithmetic with the rounding rules the stored documents were made
// with: halves round to even in conversions, away from zero in MulDiv.
#include <cstdint>

namespace kesto::platform {

// a * b / c with a 64-bit product, halves rounded away from zero.
// -1 when c is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// a * b / c with a 64-bit product, truncated toward zero; 0 when c is 0,
// clamped to the 32-bit range.
int32_t MulDivTrunc(int32_t a, int32_t b, int32_t c);

// Rounds halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2),
// independent of the process rounding mode. Saturates at the int64 range.
int64_t RoundHalfEven(double value);
// The same in extended precision (the evaluator's rounding).
int64_t RoundHalfEven(long double value);

} // namespace kesto::platform
