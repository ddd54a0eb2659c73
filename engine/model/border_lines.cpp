/*
 * Tells when neighbouring cells share one border line, and paints border lines and object frames
 * on a canvas. The sharing tests read a neighbour's borders through WPCellBorder and compare sides
 * with WPSameBorderLine; for the row below, RowBoxes first lays out the cells so that their edges
 * can be matched. Painting turns twips or points into device pixels and mostly fills bands counted
 * inward from a side, while thin plain and dotted lines use the canvas pen. Nothing is kept
 * between calls.
 */
#include "engine/model/border_lines.h"

#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

// BorderLineMinWidth reads entries 2 and up and doubles them: type 2 is at least 120 twips wide, 8
// pixels at 96 dpi.
const int kBorderLineMinWidths[kBorderLineTypeCount] = {10, 0,  60,  30, 30,  10,  10, 2,  5,  10,
                                                        10, 10, 5,   50, 40,  40,  40, 60, 60, 70,
                                                        90, 90, 110, 60, 100, 100, 40, 40, 10};

namespace {

// Segment lengths of the dashed types in multiples of the line thickness,
// gap first.
struct DashPattern {
    int type;
    std::vector<int> segments;
};
const DashPattern kDashPatterns[] = {
    {5, {1, 1, 1, 1}},
    {6, {2, 3, 2, 3}},
    {10, {1, 1, 2, 3, 2}},
    {11, {1, 1, 1, 1, 2, 3, 2}},
};

bool Vertical(WPBorderSide side) {
    return side == WPBorderSide::Left || side == WPBorderSide::Right;
}

// A band `thickness` pixels thick, `offset` pixels in from the side.
QRect Band(const QRect& r, WPBorderSide side, int offset, int thickness) {
    // QRect::right() and bottom() name the last pixel inside, so the edges are computed as one
    // past it. With left 10 and width 5 the edge is 15, and a right band of thickness 2 at offset
    // 1 covers pixels 12 and 13.
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    switch (side) {
    case WPBorderSide::Left:
        return QRect(r.left() + offset, r.top(), thickness, r.height());
    case WPBorderSide::Top:
        return QRect(r.left(), r.top() + offset, r.width(), thickness);
    case WPBorderSide::Right:
        return QRect(right - offset - thickness, r.top(), thickness, r.height());
    case WPBorderSide::Bottom:
        return QRect(r.left(), bottom - offset - thickness, r.width(), thickness);
    }
    return QRect();
}

void Dashes(Canvas& canvas, const QRect& r, WPBorderSide side, int lineThickness,
            const std::vector<int>& pattern, const QColor& color) {
    const bool vertical = Vertical(side);
    // The rectangle is normally the border's own strip; a larger one (a
    // whole cell) still gets a line no thicker than the border.
    const int thickness = std::max(1, std::min({lineThickness, r.width(), r.height()}));
    const QRect strip = Band(r, side, 0, thickness);
    const int64_t start = vertical ? r.top() : r.left();
    const int64_t end = start + (vertical ? r.height() : r.width());
    int64_t cycle = 0;
    for (int s : pattern)
        cycle += int64_t(s) * thickness;
    // An empty pattern has no cycle, and the division and modulo below would fail on it.
    if (cycle <= 0) return;
    // Begin with the first cycle that reaches the visible area, so that a
    // long side outside the clip costs nothing.
    const QRect clip = canvas.clipBox();
    const int64_t visibleStart = vertical ? clip.top() : clip.left();
    const int64_t visibleEnd = visibleStart + (vertical ? clip.height() : clip.width());
    int64_t pos = start;
    // Whole cycles are skipped, so pos stays at or before the visible start: with a cycle of 20
    // and a clip beginning 50 pixels in, painting starts at 40.
    if (visibleStart > start) pos += (visibleStart - start) / cycle * cycle;
    const int64_t limit = std::min(end, visibleEnd);
    size_t i = 0;
    while (pos < limit) {
        const int64_t len = int64_t(pattern[i % pattern.size()]) * thickness;
        if (i % 2 == 1) {
            const int a = int(pos), b = int(std::min(pos + len, end));
            const QRect dash = vertical ? QRect(strip.left(), a, thickness, b - a)
                                        : QRect(a, strip.top(), b - a, thickness);
            canvas.fillRect(dash, color);
        }
        pos += len;
        ++i;
    }
}

} // namespace

TBorder WPCellBorder(TParagraph* cell) {
    TBorder b;
    if (cell) cell->AGetBorder(b, true, true, false);
    return b;
}

bool WPSameBorderLine(const TBorder& a, TWPBrdLine line, const TBorder& b, TWPBrdLine other) {
    // A side is on only when the record as a whole is enabled too, so its own bit alone is not
    // enough.
    auto on = [](const TBorder& x, TWPBrdLine l) {
        return x.LineType.contains(BlEnabled) && x.LineType.contains(WPBrdLineElement(l));
    };
    return on(a, line) && on(b, other) && a.BorderType[line] == b.BorderType[other] &&
           a.BorderWidth[line] == b.BorderWidth[other] &&
           a.BorderColor[line] == b.BorderColor[other];
}

namespace {

// Cell edges this close are one edge (as the RTF reader joins rows).
constexpr int64_t kSameEdge = 20;

// A cell with the cells merged into it from the right: one box, placed by
// the widths in twips its cells give (`inTwips`), else by its columns.
struct CellBox {
    TParagraph* cell = nullptr;
    int64_t left = 0, right = 0;
    int32_t firstCol = 0, lastCol = 0;
    bool inTwips = true;
};

// Walks the boxes of a row from the left.
class RowBoxes {
public:
    explicit RowBoxes(TParagraph* row) : FNext(row ? row->ChildPar() : nullptr) {}
    bool Next(CellBox& box) {
        if (!FNext) return false;
        box = {FNext, FX, FX, FCol, FCol, FInTwips};
        Add(box, FNext);
        // Takes in the following cells as long as they carry the merge mark. Widths 1000, 500
        // (merged) and 800 give one box from 0 to 1500 in columns 0 to 1, then one from 1500 to
        // 2300 in column 2.
        for (FNext = FNext->NextPar(); FNext && FNext->prop.contains(paprColMerge);
             FNext = FNext->NextPar()) {
            box.lastCol = FCol;
            Add(box, FNext);
        }
        return true;
    }

private:
    void Add(CellBox& box, TParagraph* c) {
        int32_t w = 0;
        // Positions add up from the left, so one cell without a usable width makes its own box and
        // each later one in the row fall back on columns; boxes before it keep their twips.
        if (!c->AGet(WPAT_COLWIDTH, w) || w <= 0 || c->AHasAttrib(WPAT_COLWIDTH_PC))
            FInTwips = box.inTwips = false;
        box.right += w;
        FX += w;
        ++FCol;
    }
    TParagraph* FNext;
    int64_t FX = 0;
    int32_t FCol = 0;
    bool FInTwips = true;
};

} // namespace

bool WPCellBottomDrawnBelow(TParagraph* cell, const TBorder& bottom,
                            const std::function<bool(TParagraph*)>& drawn) {
    TParagraph* start = cell ? cell->StartSpan() : nullptr;
    TParagraph* down = cell ? cell->RowDown() : nullptr;
    if (!start || !down) return false;
    CellBox at;
    RowBoxes own(start->ParentPar());
    do {
        // A start cell that is itself merged into its left neighbour heads no box, so the walk
        // ends without a match.
        if (!own.Next(at)) return false;
    } while (at.cell != start);
    // The cells below that overlap this one, left to right: they must stand
    // within its edges, start at its left and end at its right. Where a row
    // gives no widths in twips the cells are placed by their columns.
    RowBoxes below(down->ParentPar());
    // Boxes in a row join without gaps, so it is enough that one begins at the left edge and one
    // ends at the right. Under a cell from 1000 to 3000, boxes 0 to 1010, 1010 to 2000 and 2000 to
    // 2990 pass: the first is skipped, the second sets `first`, the third returns true.
    bool first = false;
    for (CellBox b; below.Next(b);) {
        const bool twips = at.inTwips && b.inTwips;
        if (twips ? b.right <= at.left + kSameEdge : b.lastCol < at.firstCol) continue;
        if (twips ? b.left >= at.right - kSameEdge : b.firstCol > at.lastCol) break;
        if (twips ? b.left < at.left - kSameEdge || b.right > at.right + kSameEdge
                  : b.firstCol < at.firstCol || b.lastCol > at.lastCol)
            return false;
        // One failing box refuses the whole line, as it is left to the row below entirely or not
        // at all.
        if (b.cell->prop.contains(paprRowMerge) ||
            !WPSameBorderLine(bottom, brdBottom, WPCellBorder(b.cell), brdTop) ||
            (drawn && !drawn(b.cell)))
            return false;
        first =
            first || (twips ? std::abs(b.left - at.left) <= kSameEdge : b.firstCol == at.firstCol);
        if (twips ? std::abs(b.right - at.right) <= kSameEdge : b.lastCol == at.lastCol)
            return first;
    }
    return false;
}

bool WPCellRightDrawnByNext(TParagraph* cell, const TBorder& own) {
    TParagraph* next = cell ? cell->ColRight() : nullptr;
    return next && own.BorderType[brdRight] != 4 &&
           WPSameBorderLine(own, brdRight, WPCellBorder(next), brdLeft);
}

int BorderLineMinWidth(int lineType, int width) {
    if (lineType == 1) return 0;
    // Type 0 and numbers outside the table keep the given width, so no index runs past its end.
    if (lineType >= 2 && lineType < kBorderLineTypeCount)
        return std::max(width, 2 * kBorderLineMinWidths[lineType]);
    return width;
}

void DrawBorderLine(Canvas& canvas, bool printing, int lineType, WPBorderSide side, const QRect& r,
                    WPResolution resolution, int width, TColor color) {
    if (lineType == 1) return;
    // Type 7 is drawn as type 0 of width 0, so it takes the pen branch whatever width was given.
    if (lineType == 7) {
        lineType = 0;
        width = 0;
    }
    const QColor qcolor = ColorToQColor(color);
    // 15 twips are one pixel at 96 dpi. A wider type 5 is painted as filled dashes further down.
    if (width <= 15 && (lineType == 0 || lineType == 5)) {
        const Pen saved = canvas.pen();
        Pen pen;
        pen.color = qcolor;
        pen.width =
            (printing && lineType == 0) ? 0 : MulDivTrunc(width, resolution.x, WPTwipsPerInch);
        pen.style = lineType == 5 ? PenStyle::Dot : PenStyle::Solid;
        canvas.setPen(pen);
        // Unlike in Band these are the last pixels inside, so the right and bottom lines run along
        // the rectangle's own edge pixels.
        const int right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
        switch (side) {
        case WPBorderSide::Left:
            canvas.line({r.left(), r.top()}, {r.left(), bottom + 1});
            break;
        case WPBorderSide::Top:
            canvas.line({r.left(), r.top()}, {right + 1, r.top()});
            break;
        case WPBorderSide::Right:
            canvas.line({right, r.top()}, {right, bottom + 1});
            break;
        case WPBorderSide::Bottom:
            canvas.line({r.left(), bottom}, {right + 1, bottom});
            break;
        }
        Pen back = saved;
        back.style = PenStyle::Solid;
        canvas.setPen(back);
        return;
    }

    const int res = Vertical(side) ? resolution.x : resolution.y;
    // The bands lie inside the rectangle: a width from a damaged document
    // cannot make them reach beyond it.
    const int extent = std::max(1, Vertical(side) ? r.width() : r.height());
    // extent is at least 1 even for an empty rectangle, because std::clamp needs an upper bound no
    // lower than its lower one.
    const int o = std::clamp(MulDivTrunc(BorderLineMinWidth(lineType, width), res, WPTwipsPerInch),
                             1, extent);
    // A third, a fifth and the rest. With o at 15 these are 5, 3 and 7; as they add up to o, u + v
    // is the offset that puts a band of t against the inner edge.
    const int t = std::max(1, o / 3), u = std::max(1, o / 5), v = o - t - u;
    auto band = [&](int offset, int thickness, const QColor& c) {
        if (thickness > 0) canvas.fillRect(Band(r, side, offset, thickness), c);
    };
    switch (lineType) {
    case 0:
        band(0, o, qcolor);
        band(o / 2, 1, qcolor); // the centre line keeps a thin band visible
        break;
    case 2:
        band(0, t, qcolor);
        band(o - t, t, qcolor);
        break;
    case 3: {
        const int half = std::max(1, o / 2);
        if (side == WPBorderSide::Right || side == WPBorderSide::Bottom) {
            band(0, half, ColorToQColor(clBtnShadow)); // the shadow lies outside the line
            band(half, half, qcolor);
        } else {
            band(0, half, qcolor);
        }
        break;
    }
    case 4:
    case 13:
    case 16:
    case 19:
    case 22:
        band(0, u, qcolor);
        band(o - u, u, qcolor);
        break;
    case 14:
        band(0, t, qcolor);
        band(t + (o - 2 * u), u, qcolor);
        break;
    case 15:
    case 17:
    case 18:
    case 21:
        // Thin outside and thick inside, since offsets count inward from the side: pixels 0 to 2
        // and 10 to 14 of 15.
        band(0, u, qcolor);
        band(u + v, t, qcolor);
        break;
    case 20:
        band(0, t, qcolor);
        band(t + v, u, qcolor);
        break;
    case 5:
    case 6:
    case 10:
    case 11:
        for (const DashPattern& p : kDashPatterns)
            if (p.type == lineType) Dashes(canvas, r, side, o, p.segments, qcolor);
        break;
    default:
        // Types 8, 9, 12 and 23 to 28, and numbers outside the table, become one solid band.
        band(0, o, qcolor);
        break;
    }
}

void PaintTextObjFrame(Canvas& canvas, QPoint position, QSize size, bool inside, TColor color,
                       int resolution, TWPTextObjFrames frames) {
    int points = 0;
    // Both flags together mean 3 points, 4 pixels at 96 dpi; 1 point is cut down to 1 pixel there.
    // The fine frame alone leaves a thickness of 0.
    if (frames.contains(wpframe1pt) && frames.contains(wpframe2pt))
        points = 3;
    else if (frames.contains(wpframe1pt))
        points = 1;
    else if (frames.contains(wpframe2pt))
        points = 2;
    const int thickness = MulDivTrunc(resolution, points, 72);
    const QRect r(position, size);
    const Pen savedPen = canvas.pen();
    const Brush savedBrush = canvas.brush();
    const int right = r.left() + r.width(), bottom = r.top() + r.height();

    if (frames.contains(wpframeShadow)) {
        const int w = std::max(1, thickness);
        const QColor shadow = ColorToQColor(clBtnShadow);
        // Both strips lie outside the object, shifted down and right by w, and are painted first
        // so that the frame goes over them.
        canvas.fillRect(QRect(right, r.top() + w, w, r.height()), shadow);
        canvas.fillRect(QRect(r.left() + w, bottom, r.width(), w), shadow);
    }
    if (frames.contains(wpframeFine) || frames.contains(wpframe1pt) ||
        frames.contains(wpframe2pt)) {
        // The rectangle grows on each side by half the thickness, 2 pixels for a line of 4, and by
        // at least 1 when `inside` is set.
        int grow = thickness / 2;
        if (inside) grow = std::max(grow, 1);
        canvas.setPen(Pen{ColorToQColor(color), thickness, PenStyle::Solid});
        canvas.setBrush(Brush{savedBrush.color, BrushStyle::Clear});
        canvas.rectangle(r.adjusted(-grow, -grow, grow, grow));
    }
    if (frames.contains(wpframeCrossedOut)) {
        const int w = thickness > 0 ? thickness : MulDivTrunc(resolution, 1, 72);
        canvas.setPen(Pen{ColorToQColor(color), w, PenStyle::Solid});
        canvas.line(r.topLeft(), QPoint(right, bottom));
        canvas.line(QPoint(r.left(), bottom), QPoint(right, r.top()));
    }
    Pen back = savedPen;
    // The caller gets its brush back whole, and its pen except for the width, which becomes 0.
    back.width = 0;
    canvas.setPen(back);
    canvas.setBrush(savedBrush);
}

} // namespace verbora
