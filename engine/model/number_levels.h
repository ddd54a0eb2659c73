#pragma once
// Numbering levels and the numbering-style flags that more than one source
// reads.
#include <cstdint>

namespace verbora {

// Numbering levels run from 1 to this.
inline constexpr int kMaxNumberLevel = 9;
// NumberFLAGS bit: the number text shows the levels above this one.
inline constexpr int32_t kNumberFlagUsePrev = 0x2;
// NumberFLAGS bits: what follows the number is a blank, or nothing (neither:
// a tab).
inline constexpr int32_t kNumberFlagFollowBlank = 0x8;
inline constexpr int32_t kNumberFlagFollowNothing = 0x10;

} // namespace verbora
