#pragma once
// The font of text that names none: what a new document's font, the
// writers and the caret's attributes fall back on.

namespace verbora {

inline constexpr char WPDefaultFontName[] = "Arial";

} // namespace verbora
