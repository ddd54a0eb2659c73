#pragma once
// The font the engine's dialog forms take when they are shown (after being
// created in the interface font): a family, and a size that is a height in
// pixels when negative, points when positive and left alone when 0.
#include <QString>

namespace verbora {

inline QString DialogShowFontName() {
    return QStringLiteral("Tahoma");
}
inline constexpr int DialogShowFontSize() {
    return 0;
}

} // namespace verbora
