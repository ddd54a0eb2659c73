#pragma once
// Paper sizes the program lays its own pages out on, in twips.
#include <cstdint>

namespace verbora {

// DIN A4 portrait.
inline constexpr int32_t WPDinA4Width = 11906;
inline constexpr int32_t WPDinA4Height = 16838;

} // namespace verbora
