#pragma once
// The line bits of the border flags (attribute code 90, WPAT_BorderFlags):
// which lines of a paragraph's or cell's box are drawn.
#include <cstdint>

namespace verbora {

inline constexpr int32_t kBorderLeft = 1;
inline constexpr int32_t kBorderTop = 2;
inline constexpr int32_t kBorderRight = 4;
inline constexpr int32_t kBorderBottom = 8;
// The four sides.
inline constexpr int32_t kBordersAll = 15;

} // namespace verbora
