#pragma once
// Border lines of paragraphs and cells and the frames of text objects.
#include "engine/model/text_obj_frames.h"
#include "engine/model/wp_types.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

using kesto::platform::Canvas;

// Border line types run 0..28.
constexpr int kBorderLineTypeCount = 29;
// The minimum widths of the line types, in twips.
extern const int kBorderLineMinWidths[kBorderLineTypeCount];

// The width a border line is drawn with: 0 for type 1 (no line), at least
// twice the minimum of types 2..28, the given width otherwise.
int BorderLineMinWidth(int lineType, int width);

enum class WPBorderSide : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };

struct WPResolution {
    int x = 96;
    int y = 96;
};

// Paints the border of one side of `r` (device pixels) in line type
// `lineType`, `width` twips wide, inside the rectangle at that side.
void DrawBorderLine(Canvas& canvas, bool printing, int lineType, WPBorderSide side, const QRect& r,
                    WPResolution resolution, int width, TColor color);

// Paints the frame of a text object at `position` with `size`.
void PaintTextObjFrame(Canvas& canvas, QPoint position, QSize size, bool inside, TColor color,
                       int resolution, TWPTextObjFrames frames);

} // namespace verbora
