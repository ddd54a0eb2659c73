#pragma once
// Small vocabulary shared by the whole engine.
#include "platform/enum_set.h"
#include "platform/wp_exception.h"

#include <cstdint>

namespace verbora {

using kesto::platform::EnumSet;

// Three-state answers and arguments of attribute operations.
enum TThreeState : int { tsIgnore = 0, tsTRUE = 1, tsFALSE = 2 };

// A colour as stored on Windows: $00BBGGRR.
using TColor = int32_t;
// "No colour" wherever a colour is stored, passed or returned.
constexpr TColor clNoColor = 0x1FFFFFFF;

} // namespace verbora
