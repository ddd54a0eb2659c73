/*
 * Turns the columns a paragraph asks for into free rectangles on a page, which the formatter fills
 * one after another. WPColumnsOf reads and clamps the attributes; WPColumnsMatch compares the
 * current rectangles with them, and on a mismatch the formatter calls WPStartColumns to end the
 * group and append a new one. Both work out positions through PlaceColumns, so they can be
 * compared pixel by pixel. What is known of a group lives in its rectangles: IsColumn, columnflags
 * and Options, whose upper 16 bits hold the number of columns made. WPPaintColumnLines reads the
 * same fields, so it needs the finished layout.
 */
#include "engine/layout/page_columns.h"

#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// Marks the rectangles columns made (TWPVirtPagePrintRect::Options), so
// that a page laid out again can take them back, and rectangles of labels
// or of the page-measure hook are never touched.
constexpr int32_t kColumnRectMark = 0x4000;
// The narrowest column: a quarter inch.
constexpr int32_t kMinColumnWidthDiv = 4;
// The line between columns is half a point wide.
constexpr int32_t kLineWidthDiv = 144;

// The first rectangle of the column group `rectnr` belongs to.
int32_t GroupStart(const TWPVirtPage* page, int32_t rectnr) {
    const auto& rects = page->FreePageRects();
    if (rectnr < 0 || rectnr >= int32_t(rects.size())) return rectnr;
    const int32_t col = rects[size_t(rectnr)].IsColumn;
    // Columns count from 1, so rectangle 5 with IsColumn 3 belongs to the group starting at 3. A
    // rectangle of no group has 0 and is its own start.
    return col > 1 ? std::max(0, rectnr - (col - 1)) : rectnr;
}

// The space the column flags carry: the first column's own space when
// the columns have widths of their own.
int32_t ColumnSpaceOf(const TWPColumnSetting& s) {
    // The limit keeps the value positive once it is shifted into the upper half of columnflags;
    // WPStartColumns and WPColumnsMatch must both use this clamped value.
    return std::clamp(s.widths.empty() ? s.spaceTw : s.widths.front().SpaceAfter, 0, 0x7FFF);
}

// In pixels; x is counted from the page's edge, left margin included.
struct ColumnPlace {
    int32_t x, w;
};

// Where the columns of `setting` stand across the page's text area, in
// the page's pixels: columns narrower than a quarter inch hold no word, so
// fewer columns are made, the space between them kept as far as it leaves
// room. Columns of their own widths are scaled down together when they do
// not fit, and made equal when one of them would be that narrow.
std::vector<ColumnPlace> PlaceColumns(const TWPVirtPage* page, const TWPColumnSetting& setting) {
    const int32_t left = page->marginleft();
    const int32_t width = std::max(1, page->Width() - page->marginleft() - page->marginright());
    const int32_t xres = std::max(1, page->XPixelsPerInch());
    const int32_t minW = std::max(1, xres / kMinColumnWidthDiv);
    std::vector<ColumnPlace> out;
    const int32_t count = int32_t(setting.widths.size());
    // Own widths count only when there is exactly one entry a column; otherwise the columns are
    // made equal.
    if (count > 1 && count == setting.count) {
        int64_t total = 0;
        for (int32_t i = 0; i < count; ++i)
            total += setting.widths[size_t(i)].Width +
                     (i + 1 < count ? setting.widths[size_t(i)].SpaceAfter : 0);
        // The text area in twips: 624 pixels at 96 to the inch are 9360.
        const int64_t avail = int64_t(width) * 1440 / xres;
        // Dividing by the larger sum shrinks columns that are too wide but never stretches narrow
        // ones. Widths 6000 + 720 + 6000 = 12720 in 9360 twips put the first column at 0 to 294
        // and the second at 329 to 624 pixels.
        const int64_t scale = std::max<int64_t>(1, std::max(total, avail));
        int64_t at = 0;
        bool narrow = false;
        for (int32_t i = 0; i < count; ++i) {
            const TWPColumnWidth& c = setting.widths[size_t(i)];
            // Each edge comes from the running sum in twips, so rounding errors do not add up from
            // column to column.
            const int32_t x = int32_t(at * width / scale);
            at += c.Width;
            // When the columns fill the area, the last one ends exactly at the right margin.
            const int32_t end =
                i + 1 == count && total >= avail ? width : int32_t(at * width / scale);
            at += i + 1 < count ? c.SpaceAfter : 0;
            out.push_back({left + x, std::max(1, end - x)});
            narrow = narrow || end - x < minW;
        }
        if (!narrow) return out;
        out.clear();
    }
    int32_t n = std::max(1, setting.count);
    int32_t gap = n > 1 ? MulDiv(setting.spaceTw, xres, 1440) : 0;
    gap = std::clamp(gap, 0, width);
    // With 100 pixels, a gap of 48 and a minimum of 24, three columns would get 1 pixel each, two
    // get 26: two are made.
    while (n > 1 && (width - (n - 1) * gap) / n < minW)
        --n;
    if (n > 1 && (width - (n - 1) * gap) / n < minW) gap = 0;
    const int32_t colW = std::max(1, (width - (n - 1) * gap) / n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = left + i * (colW + gap);
        // The last column takes the pixels the division left over: 625 wide with two gaps of 48
        // gives 176, 176 and 177.
        out.push_back({x, i == n - 1 ? left + width - x : colW});
    }
    return out;
}

} // namespace

TWPColumnSetting WPColumnsOf(TParagraph* par) {
    TWPColumnSetting s;
    if (!par) return s;
    s.count = std::clamp(par->AGetDef(WPAT_COLUMNS, 1), 1, kMaxColumns);
    // The other fields keep their defaults, so settings of one column compare equal whatever else
    // the paragraph carries.
    if (s.count == 1) return s;
    s.spaceTw = std::clamp(par->AGetDef(WPAT_COLUMN_X, kDefaultColumnSpaceTw), 0, 14400);
    s.line = (par->AGetDef(WPAT_COLFLAGS, 0) & kColFlagLineBetween) != 0;
    s.widths = WPColumnWidthsOf(par, s.count);
    if (!s.widths.empty()) {
        for (TWPColumnWidth& w : s.widths) {
            w.Width = std::clamp(w.Width, 0, 14400 * kMaxColumns);
            w.SpaceAfter = std::clamp(w.SpaceAfter, 0, 14400);
        }
        // Nothing follows the last column, so a space stored there must not make two settings
        // differ.
        s.widths.back().SpaceAfter = 0;
    }
    return s;
}

bool WPColumnsMatch(const TWPVirtPage* page, int32_t rectnr, const TWPColumnSetting& setting) {
    if (!page || rectnr < 0 || rectnr >= page->FreeRectCount()) return setting.count <= 1;
    const auto& rects = page->FreePageRects();
    const TWPVirtPagePrintRect& r = rects[size_t(rectnr)];
    if (!(r.Options & kColumnRectMark)) return setting.count <= 1;
    if (setting.count <= 1) return false;
    const bool line = (r.columnflags & kColFlagLineBetween) != 0;
    if (line != setting.line || (r.columnflags >> 16) != ColumnSpaceOf(setting)) return false;
    // Compared with the places, not with setting.count, because PlaceColumns may make fewer
    // columns than asked for.
    const std::vector<ColumnPlace> want = PlaceColumns(page, setting);
    const int32_t first = GroupStart(page, rectnr);
    const int32_t count = std::max(1, r.Options >> 16);
    if (count != int32_t(want.size()) || first + count > int32_t(rects.size())) return false;
    for (int32_t i = 0; i < count; ++i) {
        const TWPVirtPagePrintRect& c = rects[size_t(first + i)];
        if (c.x != want[size_t(i)].x || c.w != want[size_t(i)].w) return false;
    }
    return true;
}

int32_t WPStartColumns(TWPVirtPage* page, int32_t rectnr, int32_t top,
                       const TWPColumnSetting& setting) {
    if (!page || rectnr < 0 || rectnr >= page->FreeRectCount()) return rectnr;
    const int32_t first = GroupStart(page, rectnr);
    // Worked on as a copy; the page keeps its old rectangles until the new list is complete.
    std::vector<TWPVirtPagePrintRect> rects = page->FreePageRects();
    int32_t end = first + 1; // after the group
    while (end < int32_t(rects.size()) && rects[size_t(end)].IsColumn > 1 &&
           (rects[size_t(end)].Options & kColumnRectMark))
        ++end;
    const TWPVirtPagePrintRect& base = rects[size_t(first)];
    // Taken from maxhmax, since maxh may have been cut before, and read before the resize below,
    // which can leave `base` dangling. With Y 100, maxhmax 800 and top 300, the old group keeps
    // 200 and the new one gets 600.
    const int32_t bottom = base.Y + base.maxhmax;
    bool used = false;
    for (int32_t i = first; i < end; ++i)
        used = used || rects[size_t(i)].LineCount > 0;
    int32_t at = end;
    // A group without lines gives up its place, and the new columns start at its top, not at the
    // `top` passed in.
    if (!used) {
        top = base.Y;
        at = first;
    } else {
        for (int32_t i = first; i < end; ++i) {
            TWPVirtPagePrintRect& r = rects[size_t(i)];
            // Only maxh is shortened; maxhmax keeps the full height for later calls and for
            // WPResetColumns.
            r.maxh = std::clamp(top - r.Y, 0, r.maxhmax);
            r.Options |= kColumnRectMark;
        }
    }
    const std::vector<ColumnPlace> places = PlaceColumns(page, setting);
    const int32_t n = int32_t(places.size());
    rects.resize(size_t(at));
    for (int32_t i = 0; i < n; ++i) {
        TWPVirtPagePrintRect r;
        r.x = places[size_t(i)].x;
        r.w = places[size_t(i)].w;
        r.Y = top;
        // Zero when nothing is left below `top`; ApplyColumns then goes on to the next page.
        r.maxh = r.maxhmax = std::max(0, bottom - top);
        r.IsColumn = n > 1 ? i + 1 : 0;
        // The column count and space go with every column; the
        // rectangle's Flags stay the formatter's.
        r.columnflags =
            (ColumnSpaceOf(setting) << 16) | (n << 8) | (setting.line ? kColFlagLineBetween : 0);
        r.Options = kColumnRectMark | (n << 16); // the columns made
        rects.push_back(r);
    }
    // The count comes first, so that each index written below has a slot.
    page->SetFreeRectCount(int32_t(rects.size()));
    for (size_t i = 0; i < rects.size(); ++i)
        *page->GetFreeRect(int32_t(i)) = rects[i];
    return at;
}

void WPResetColumns(TWPVirtPage* page) {
    if (!page || page->FreeRectCount() == 0) return;
    bool made = false;
    for (const TWPVirtPagePrintRect& r : page->FreePageRects())
        made = made || (r.Options & kColumnRectMark);
    if (!made) return;
    // A copy, because its slot is overwritten at the end.
    const TWPVirtPagePrintRect first = page->FreePageRects().front();
    TWPVirtPagePrintRect r;
    r.x = page->marginleft();
    r.Y = first.Y;
    r.w = page->Width() - page->marginleft() - page->marginright();
    // The first rectangle's maxhmax still reaches to the bottom of the text area, however short
    // its columns were cut.
    r.maxh = r.maxhmax = first.maxhmax;
    page->SetFreeRectCount(1);
    *page->GetFreeRect(0) = r;
}

int32_t WPLowestLineOnPage(const TWPVirtPage* page, int32_t y) {
    if (!page) return y;
    // All lines are looked at, as the lowest may stand in an earlier column than the last one laid
    // out.
    for (int32_t i = 0; i < page->LineCount(); ++i)
        if (const TWPVirtPageImageLineRef* l = page->LineAt(i))
            y = std::max(y, l->Y + l->h + l->extrah);
    return y;
}

void WPPaintColumnLines(const TWPVirtPage* page, kesto::platform::Canvas& canvas, QPoint offset,
                        bool gray) {
    if (!page) return;
    const auto& rects = page->FreePageRects();
    // At least one pixel: 96 to the inch would give 0, 600 gives 4.
    const int32_t w = std::max(1, page->XPixelsPerInch() / kLineWidthDiv);
    // Each column draws the line on its left, so the first rectangle has none.
    for (size_t i = 1; i < rects.size(); ++i) {
        const TWPVirtPagePrintRect& r = rects[i];
        const TWPVirtPagePrintRect& prev = rects[i - 1];
        if (!(r.Options & kColumnRectMark) || r.IsColumn <= 1 ||
            !(r.columnflags & kColFlagLineBetween))
            continue;
        // Down to the lowest line standing in the columns of the group.
        const int32_t first = GroupStart(page, int32_t(i));
        const int32_t groupLeft = rects[size_t(first)].x;
        const int32_t count = std::max(1, r.Options >> 16);
        const size_t last = std::min(rects.size(), size_t(first + count)) - 1;
        const int32_t groupRight = rects[last].x + rects[last].w;
        const int32_t top = r.Y, limit = r.Y + r.maxh;
        int32_t low = top;
        for (int32_t k = 0; k < page->LineCount(); ++k) {
            const TWPVirtPageImageLineRef* l = page->LineAt(k);
            // Leaves out lines of other groups above, below or beside this one.
            if (!l || l->Y < top || l->Y >= limit || l->x < groupLeft || l->x >= groupRight)
                continue;
            low = std::max(low, l->Y + l->h + l->extrah);
        }
        // No text in the group, no line.
        if (low <= top) continue;
        const int32_t x = (prev.x + prev.w + r.x) / 2 - w / 2;
        canvas.fillRect(QRect(offset.x() + x, offset.y() + top, w, low - top),
                        gray ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
    }
}

} // namespace verbora
