#pragma once
// Turning and scaling bitmaps for smoothed object painting, and the colour
// blend its bilinear sampling is built on.
#include "engine/model/wp_types.h"

#include <QImage>

namespace verbora {

// Colour 1 and colour 2 mixed by weight (0: colour 1, 255: colour 2), each
// channel rounded as (c1 * (255 - w) + c2 * w + 128) / 256. Colours whose
// red, green and blue parts are equal give colour 1 unchanged.
TColor BlendColor(TColor Color1, TColor Color2, int32_t Weight);

// How RotateScaleBitmap sizes the target.
inline constexpr int32_t kRotateKeepTargetSize = 0;
inline constexpr int32_t kRotateSquareOfDiagonal = 2;

// Draws `Source` turned by `Angle` degrees (clockwise) and scaled by
// `Scale` about the centres into `Target`, which becomes 32-bit. SizeMode 0
// keeps the target's size, 2 makes it a square of the source's diagonal
// times the scale, any other value the bounding box of the turned source
// times the scale. Points that fall outside the source take `Background`;
// clNoColor stands for the source's transparent colour (its bottom-left
// pixel). Without a size or with a zero scale in mode 0 the target is
// filled with the background.
void RotateScaleBitmap(const QImage& Source, QImage& Target, TColor Background, int32_t SizeMode,
                       double Scale, double Angle);

} // namespace verbora
