#pragma once
// Values of the section column attributes that the readers and the page
// columns both use.
#include <cstdint>

namespace verbora {

// COLFLAGS bit: a line is drawn between the columns.
inline constexpr int32_t kColFlagLineBetween = 1;
// The most columns a section may have.
inline constexpr int32_t kMaxColumns = 20;

} // namespace verbora
