#pragma once
// Numbering levels and the numbering-style flags that more than one source
// reads.
#include <cstdint>

namespace verbora {

// Numbering levels run from 1 to this.
inline constexpr int kMaxNumberLevel = 9;
// NumberFLAGS bit: the number text shows the levels above this one.
inline constexpr int32_t kNumberFlagUsePrev = 0x2;

} // namespace verbora
