#pragma once
// Border lines of paragraphs and cells and the frames of text objects.
#include "engine/model/borders_tabs.h"
#include "engine/model/text_obj_frames.h"
#include "engine/model/wp_types.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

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

class TParagraph;

// A cell's borders as the painter reads them (the cell's own, else its
// style's).
TBorder WPCellBorder(TParagraph* cell);

// Whether side `line` of `a` and side `other` of `b` are both on and look
// alike (type, width and colour): where two cells meet with such lines,
// one line is drawn for both.
bool WPSameBorderLine(const TBorder& a, TWPBrdLine line, const TBorder& b, TWPBrdLine other);

// Whether the line below `cell`, `bottom` (its bottom line, or that of
// the end of its merge), is drawn by the cells of the row below it: they
// stand exactly under it (their edges are its edges, also where the rows
// have other cell edges) and their top lines are the same. `drawn` (when
// given) says whether a cell below draws its lines where `cell` draws, as
// on the same page. Such a line takes no room in `cell` either.
bool WPCellBottomDrawnBelow(TParagraph* cell, const TBorder& bottom,
                            const std::function<bool(TParagraph*)>& drawn = {});

// Whether the line on the right of `cell`, whose borders are `own`, is
// drawn by the next cell, whose left line is the same (not for kind 4,
// which both cells draw).
bool WPCellRightDrawnByNext(TParagraph* cell, const TBorder& own);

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
