#pragma once
// What the sources of the style class share and no one else needs.

namespace verbora {

// Base styles asked in turn before a query along the base-style chain gives
// up: a loop of base styles that slipped past the integrity check ends here.
inline constexpr int kMaxBaseStyleDepth = 32;

} // namespace verbora
