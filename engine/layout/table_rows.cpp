// The row level of the page formatter: column widths, cells laid out side
// by side, row heights with their limits, vertical alignment and merges,
// the keep rule of rows and the placeholders of data-grid rows.
#include "engine/layout/table_format.h"
#include "engine/layout/table_format_p.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The in-place editor property that shows a cell's editor (0 = shown).
constexpr int32_t kInplaceGuiShowProp = 1;
// A row is cut at its maximum height only beyond this tolerance (1/25 inch).
constexpr int32_t kMaxHeightToleranceDiv = 25;
// The row marker is a seventh of an inch square; a data row waiting for
// data takes a fifth of an inch.
constexpr int32_t kRowIndicatorDiv = 7;
constexpr int32_t kDataRowHeightDiv = 5;
// Keep-with-next rows are weighed only below this distance from the top.
constexpr int32_t kKeepNTopDistance = 11;

// Walks up the parent chain from `p`, so `root` itself counts as part of its own subtree and a
// null `p` answers false.
bool InSubtree(const TParagraph* p, const TParagraph* root) {
    for (; p; p = p->ParentPar())
        if (p == root) return true;
    return false;
}

} // namespace

// Combines the row's own limits with those of `src`, both ways towards the stricter one, and 0
// stands for no limit. The maximum wins over the minimum. With 200 and 500 in `src`, a row asking
// for 100 and 800 gets 200 and 500; a row asking for a minimum of 600 and no maximum gets 500 and
// 500.
void TTableLayout::GetRowHeightLimits(const TReformatProp& src, TReformatProp& dst,
                                      TParagraph* row) {
    int32_t v = 0;
    // -1 marks a limit the row does not set, or that the options tell to ignore; it is then taken
    // over from `src`.
    int32_t mn = -1, mx = -1;
    if (!Has(wpfIgnoreMinimumRowheight) && row->AGet(WPAT_BoxMinHeight, v) && v > 0) mn = TwY(v);
    if (!Has(wpfIgnoreMaximumRowheight) && row->AGet(WPAT_BoxMaxHeight, v) && v > 0) mx = TwY(v);
    if (mn < 0) mn = src.parminheight;
    if (mx < 0) mx = src.parmaxheight;
    if (src.parminheight > mn) mn = src.parminheight;
    if (src.parmaxheight > 0 && (mx <= 0 || src.parmaxheight < mx)) mx = src.parmaxheight;
    if (mx > 0 && mn > mx) mn = mx;
    dst.parminheight = std::max(0, mn);
    dst.parmaxheight = std::max(0, mx);
}

// Fills `cells` with one run per child of the row, in order, with x relative to the table's left
// edge. Widths are first summed to find the share of cells without one, then given out from left
// to right, then cut at the usable width. On the way the cells' clip and merge marks are refreshed
// and, without auto-fit, the widths found are stored in them.
void TTableLayout::CellWidths(TParagraph* row, OpenTable& t, int32_t rowWidth,
                              std::vector<CellRun>& cells) {
    const int32_t sp = FHost.HostScreenPixel();
    const bool autoFit = t.autoFit && !row->prop.contains(paprDisableAutoFit);
    int32_t count = 0, fixedCount = 0;
    int64_t fixedSum = 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        ++count;
        // The clip mark is a result of the last layout. The cutting below sets it but does not
        // take it away, so it has to go here.
        c->prop.erase(paprIsClippedCell);
        int32_t v = 0;
        if (c->AGet(WPAT_COLWIDTH, v) && TwX(v) >= 1) {
            fixedSum += TwX(v);
            ++fixedCount;
        } else if (c->AGet(WPAT_COLWIDTH_PC, v) && v > 0) {
            ++fixedCount;
        }
    }
    if (count == 0) return;
    const int32_t allFixedPx = TwX(row->AGetAllColWidth());
    // Percent widths are taken of what the absolute widths leave, in hundredths of a percent: with
    // 1000 pixels for the row and 400 absolute, a cell of 2500 gets 600 * 2500 / 10000 = 150.
    const int32_t pcBase = std::max(0, rowWidth - allFixedPx);
    int64_t pcSum = 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        int32_t v = 0;
        // An absolute width goes before a percentage on the same cell. The counting above and the
        // assignment below use the same order, and the three must agree or the share comes out
        // wrong.
        if (!(c->AGet(WPAT_COLWIDTH, v) && TwX(v) >= 1) && c->AGet(WPAT_COLWIDTH_PC, v) && v > 0)
            pcSum += int64_t(pcBase) * v / 10000;
    }
    // The cells without a width divide what is left equally: 1000 pixels with one cell of 400 and
    // two without a width give 300 each. When the given widths exceed the row the share is 0. When
    // every cell has a width, the count stands in as the divisor.
    int32_t free = fixedCount == count ? count : count - fixedCount;
    int32_t share =
        int32_t(std::max<int64_t>(0, int64_t(rowWidth) - fixedSum - pcSum) / std::max(1, free));
    // The only row of a table read from HTML: a plain cell that is empty or
    // of a fixed content width below the equal share takes that width (and
    // two screen pixels), the others share the rest.
    std::vector<int32_t> htmlWidth(size_t(count), -1);
    if (row->prop.contains(paprReadFromHTML) && t.table->ChildPar() == row && !row->NextPar()) {
        int32_t k = 0, taken = 0;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar(), ++k) {
            int32_t v = 0;
            const bool plain = !c->AGet(WPAT_COLWIDTH, v) && !c->AGet(WPAT_COLWIDTH_PC, v) &&
                               !c->HasChildren() && !c->prop.contains(paprColMerge) &&
                               !c->prop.contains(paprColMergeFirst) &&
                               !c->prop.contains(paprRowMerge) &&
                               !c->prop.contains(paprRowMergeFirst) && c->RowSpan() <= 0;
            // Measured now when not yet (the first layout after reading)
            // or since changed: widths of a layout before would give
            // another width at every later layout.
            if (plain && c->prop.contains(paprMustInit)) FBlock->InitializePar(c);
            const bool fixedContent = c->MinWidth() != 0 && c->MinWidth() == c->MaxWidth();
            const int32_t content = c->CharCount == 0 ? 0 : c->MinWidth();
            // All cells are compared with the same share, as it is worked out again only after the
            // loop. In a row of 900 with three plain cells, one of them empty, and a screen pixel
            // of 1, the empty one takes 2 and the others (900 - 2) / 2 = 449.
            if (plain && (c->CharCount == 0 || fixedContent) && content < share) {
                htmlWidth[size_t(k)] = content + 2 * sp;
                fixedSum += htmlWidth[size_t(k)];
                ++taken;
            }
        }
        if (taken > 0) {
            fixedCount += taken;
            free = fixedCount >= count ? count : count - fixedCount;
            share = int32_t(std::max<int64_t>(0, int64_t(rowWidth) - fixedSum - pcSum) /
                            std::max(1, free));
        }
    }
    // `mergeFirst` below points into this vector, so it must not reallocate while the runs are
    // added. Each child adds exactly one run, which makes this reservation sufficient.
    cells.reserve(size_t(count));
    int32_t x = 0;
    int32_t col = 0;
    CellRun* mergeFirst = nullptr;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        CellRun run;
        run.cell = c;
        run.col = ++col;
        const bool last = c->NextPar() == nullptr;
        int32_t w = 0;
        int32_t v = 0;
        // A negative IsWidth comes before every other setting, with its magnitude as the width.
        if (c->IsWidth() < 0) {
            w = -c->IsWidth();
        } else if (autoFit && !c->prop.contains(paprDisableAutoFit)) {
            // With auto-fit the first cell of a horizontal merge collects the widths of the
            // continuations right behind it, and these get none themselves.
            w = c->prop.contains(paprColMerge) ? 0 : c->IsWidth();
            if (!c->prop.contains(paprColMerge))
                for (TParagraph* n = c->NextPar(); n && n->prop.contains(paprColMerge);
                     n = n->NextPar())
                    w += std::max(0, n->IsWidth());
        } else if (c->AGet(WPAT_COLWIDTH, v) && TwX(v) >= 1) {
            w = TwX(v);
        } else if (c->AGet(WPAT_COLWIDTH_PC, v) && v > 0) {
            w = int32_t(int64_t(pcBase) * v / 10000);
        } else if (htmlWidth[size_t(col - 1)] >= 0) {
            w = htmlWidth[size_t(col - 1)];
        } else {
            w = count == 1 ? rowWidth : share;
        }
        // The last cell takes what is left of the row, even against a width of its own, so that
        // rounding leaves no gap: 1000 pixels for three equal cells become 333, 333 and 334.
        if (last && !c->prop.contains(paprColMerge)) w = std::max(0, rowWidth - x);
        // A cell marked as a continuation with no merge open before it, such as the first of the
        // row, is laid out as a cell of its own.
        if (c->prop.contains(paprColMerge) && mergeFirst) {
            // A continuation of a horizontal merge widens the merge's first cell.
            if (!autoFit) {
                // Without auto-fit the continuation's width is added to the merge here. With
                // auto-fit the first cell already holds the sum, and adding it again would count
                // it twice.
                if (last) w = std::max(0, rowWidth - x);
                mergeFirst->w += w;
                x += w;
            }
            run.x = x;
            run.w = 0;
            run.continuation = true;
            cells.push_back(run);
            continue;
        }
        run.x = x;
        run.w = std::max(0, w);
        x += run.w;
        cells.push_back(run);
        // The start of a merge is recognised from the mark of the following cell. Continuations
        // leave the loop body earlier, so `mergeFirst` stays on the first cell through the whole
        // merge.
        if (c->NextPar() && c->NextPar()->prop.contains(paprColMerge)) {
            c->prop.insert(paprColMergeFirst);
            mergeFirst = &cells.back();
        } else {
            mergeFirst = nullptr;
        }
    }
    // Cells crossing the usable width are cut; those with nothing left, and
    // all after them, keep no width.
    if (!Has(wpDontClipCells)) {
        bool clipping = false;
        for (CellRun& run : cells) {
            // `clipRight` is relative to the rectangle, the runs to the table. With a table at 100
            // and a clip edge at 900 the limit is 800: a cell at 700 of width 300 keeps 100, and
            // the next one, at 1000, keeps nothing and starts the clipping. A continuation has no
            // width anyway and therefore does not start it.
            const int32_t right = t.clipRight - t.x;
            if (!clipping && run.x + run.w > right) {
                run.w = std::max(0, right - run.x);
                if (run.w <= sp && !run.continuation) clipping = true;
            }
            if (clipping) {
                run.w = 0;
                run.clipped = true;
                run.cell->prop.insert(paprIsClippedCell);
            }
        }
    }
    for (CellRun& run : cells) {
        if (run.cell->prop.contains(paprRowMerge)) {
            run.continuation = true;
            TParagraph* start = run.cell->StartSpan();
            // Only the last cell of a vertical merge counts as its end; a cell in the middle is
            // just a continuation. This is noted for clipped cells too, whereas a clipped cell
            // does not start a merge, as it gets no frame to carry down.
            run.mergeEnd = start && start != run.cell && start->EndSpanV() == run.cell;
        } else if (!run.clipped && run.cell->RowSpan() > 0) {
            run.mergeStart = true;
        }
        // In an auto-fit table IsWidth is an input of the calculation above, so it is not
        // overwritten with the result.
        if (!t.autoFit && !run.clipped && !run.continuation) run.cell->SetIsWidth(run.w);
    }
}

// Puts one line record in place of the row's cells and moves the cursor below it. The height is a
// fifth of an inch (19 pixels at 96 per inch) unless a positive maximum height is found; the row
// is asked first and the table only when the row has none.
void TTableLayout::PlaceDataRowPlaceholder(TParagraph* row, TReformatProp& rowprop, OpenTable& t) {
    int32_t v = 0;
    int32_t h = FHost.HostYRes() / kDataRowHeightDiv;
    if ((row->AGet(WPAT_BoxMaxHeight, v) || t.table->AGet(WPAT_BoxMaxHeight, v)) && v > 0)
        h = TwY(v);
    const TWPVirtPagePrintRect* r = Rect(rowprop);
    // At the top of a rectangle the placeholder stays even if it is too high, since another page
    // would offer no more room.
    if (r && rowprop.YOff > 0 && r->Y + rowprop.YOff + h > FHost.HostBottomLimit(rowprop)) {
        FHost.HostNextPage(rowprop, row);
        r = Rect(rowprop);
    }
    TWPVirtPage* page = Page(rowprop.pagenr);
    if (!page || !r) return;
    TWPVirtPageImageLineRef rec;
    rec.Par = row;
    rec.lineflags = kLineFlagDataRowPlaceholder;
    rec.x = r->x + rowprop.area_x;
    rec.Y = r->Y + rowprop.YOff;
    rec.w = rowprop.area_w;
    rec.h = h;
    page->AddLine(rec, rowprop.rectnr);
    // Both the page and the cursor note the placeholder.
    page->FMode |= 1u << wpfrmHasDynamic;
    rowprop.Mode.insert(wpfrmHasDynamic);
    rowprop.YOff += h;
}

// Expects the cursor at the bottom of the finished row and leaves it there. The marker stands to
// the right of the table, its top one marker size above the row bottom but not above the
// rectangle: at 96 pixels per inch it is 13 wide, so a row ending at offset 100 has it at 87, one
// ending at 5 has it at 0.
void TTableLayout::RowIndicator(TParagraph* row, TReformatProp& rowprop, OpenTable& t) {
    TWPVirtPage* page = Page(rowprop.pagenr);
    const TWPVirtPagePrintRect* r = Rect(rowprop);
    if (!page || !r) return;
    const int32_t s = FHost.HostXRes() / kRowIndicatorDiv;
    TWPVirtPageImageLineRef rec;
    rec.Par = row;
    rec.x = r->x + t.x + t.w;
    rec.Y = r->Y + rowprop.YOff - std::min(rowprop.YOff, s);
    rec.w = s;
    rec.h = FHost.HostYRes() / kRowIndicatorDiv;
    page->AddLine(rec, rowprop.rectnr);
}

// Moves the lines of one cell down within the finished row, so `bottom` must be final. 1 centres
// and 2 aligns to the bottom. Only a cell whose latest content start and last line are both on the
// row's last page is moved, because the line indices are valid for that page alone. With a row
// bottom of 500 and text ending at 440 the shift is 30 or 60.
void TTableLayout::VerticalAlign(CellRun& c, int32_t rowPage, int32_t bottom) {
    if (c.valign != 1 && c.valign != 2) return;
    // A cell merged down is aligned within the whole merge, in its last row.
    if (c.mergeStart) return;
    if (!c.laidOut || c.continuation || c.contentPage != rowPage) return;
    if (c.end.LastLinePage != rowPage || c.end.LastLineNr < c.contentIdx) return;
    TWPVirtPage* page = Page(rowPage);
    if (!page) return;
    const TWPVirtPageImageLineRef* last = page->LineAt(c.end.LastLineNr);
    if (!last) return;
    const int32_t lineBottom = last->Y + last->h + last->extrah;
    // Text that already reaches the row bottom leaves nothing to distribute.
    if (lineBottom >= bottom) return;
    const int32_t free = bottom - lineBottom;
    const int32_t shift = c.valign == 1 ? free / 2 : free;
    if (shift == 0) return;
    const bool minPadding = !Has(wpNoMinimumCellPadding);
    for (int32_t i = c.contentIdx; i <= c.end.LastLineNr; ++i) {
        TWPVirtPageImageLineRef* l = page->LineAt(i);
        if (!l) continue;
        // The cell's own first line keeps its top and has its text lowered through `tybase`, which
        // is held in 16 bits and so capped. Its height grows by the same amount to meet the lines
        // below, which really move, unless the option against minimum cell padding is set.
        if (l->Par == c.cell && l->LineNr == 0 && !(l->lineflags & WPLineFlagCarriedFrame)) {
            l->tybase = uint16_t(std::min(0xFFFF, l->tybase + shift));
            if (minPadding) l->h += shift;
        } else {
            l->Y += shift;
        }
    }
}

void TTableLayout::CutOverflowLines(OpenRow& r, int32_t pagenr, int32_t rectnr, int32_t fromIdx,
                                    int32_t cutY) {
    TWPVirtPage* page = Page(pagenr);
    if (!page) return;
    const int32_t n = page->LineCount();
    if (fromIdx >= n) return;
    std::vector<TWPVirtPageImageLineRef> tail;
    tail.reserve(size_t(n - fromIdx));
    for (int32_t i = fromIdx; i < n; ++i)
        tail.push_back(*page->LineAt(i));
    std::vector<int32_t> map(tail.size(), -1);
    // Frames of the row stay; text lines starting at or below the cut go.
    auto isFrame = [&](int32_t k) {
        for (const TBorderBoxStack& f : r.frames)
            if (f.pagenr == pagenr && f.linenr - 1 == fromIdx + k) return true;
        return false;
    };
    page->SetLineCount(fromIdx);
    for (size_t k = 0; k < tail.size(); ++k) {
        const TWPVirtPageImageLineRef& l = tail[k];
        // The start of a line decides: one that begins above the cut stays even when it reaches
        // beyond it.
        if (l.Y >= cutY && !isFrame(int32_t(k))) {
            // The paragraph refers back to its place on the page, counted from 1; 0 means that the
            // line stands nowhere.
            if (l.Par && !(l.lineflags & WPLineFlagFrame) && l.LineNr < l.Par->Lines.size())
                l.Par->Lines[l.LineNr].PageLineNr = 0;
            continue;
        }
        map[k] = page->AppendLine(l);
    }
    // The rectangle counts the lines left.
    int32_t removed = 0;
    for (int32_t m : map)
        if (m < 0) ++removed;
    if (TWPVirtPagePrintRect* rect = page->GetFreeRect(rectnr))
        rect->LineCount = std::max(0, rect->LineCount - removed);
    auto remap = [&](int32_t idx) -> int32_t { // 0-based; -1: gone
        if (idx < fromIdx) return idx;
        const size_t k = size_t(idx - fromIdx);
        return k < map.size() ? map[k] : -1;
    };
    for (int32_t i = fromIdx; i < page->LineCount(); ++i) {
        TWPVirtPageImageLineRef* l = page->LineAt(i);
        if (l->NextLineNr > 0) {
            // A link to a dropped line becomes 0, which counts as no link.
            const int32_t to = remap(l->NextLineNr);
            l->NextLineNr = uint16_t(std::max(0, to));
        }
        if (l->Par && !(l->lineflags & WPLineFlagFrame) && l->LineNr < l->Par->Lines.size())
            l->Par->Lines[l->LineNr].PageLineNr = WPClipLineValue(i + 1);
    }
    auto fix = [&](TCellBorder& frames) {
        // Frames store index + 1, so a dropped line (-1) turns into 0, the value for no line.
        for (TBorderBoxStack& f : frames)
            if (f.pagenr == pagenr && f.linenr > 0) f.linenr = remap(f.linenr - 1) + 1;
    };
    fix(r.frames);
    fix(FBoxes);
    for (OpenTable* t : FTables)
        fix(t->mergeFrames);
    // The frames of `r` were renumbered above. A second pass would take their new numbers for old
    // ones and shift them again.
    for (OpenRow* o : FRows)
        if (o != &r) fix(o->frames);
}

// Lays out a row and decides on which page it starts. A page break before it and the keep rules
// are applied first, with heights from the last layout; then the row is laid out, and if it still
// ran onto another page against its keep rule, it is taken back and laid out once more from the
// next page.
void TTableLayout::FormatRowKept(TParagraph* row, TReformatProp& rowprop, OpenTable& t,
                                 int32_t level) {
    if (FCopyDepth == 0 && FHost.HostNeedsPageBreakBefore(row, rowprop)) {
        FHost.HostHardBreak(row, rowprop);
        if (FHost.HostOverflow()) return;
        if (TWPVirtPage* page = Page(rowprop.pagenr)) page->SetStartPar(row);
    }
    // A row kept with the rows after it that do not fit the rest of the
    // rectangle (heights of the last layout) starts the next page.
    if (FCopyDepth == 0 && Has(wpfDontIgnoreKeepNInTable) && !Has(wpfIgnoreKeepN) &&
        !Has(wpfNewKeepNSupport) && rowprop.YOff > kKeepNTopDistance &&
        row->AGetDefInherited(WPAT_ParKeepN, 0) != 0)
        if (const TWPVirtPagePrintRect* kr = Rect(rowprop)) {
            // A row is as high as its highest cell was.
            int32_t h = 0;
            // Adds up the chain of rows that are kept with their next one, including the first row
            // that is not. Rows of 100, 100 and 50 give 250; at 720 on a page ending at 1000 with
            // 50 reserved for the footer, 970 exceeds 950 and the row moves. A chain higher than a
            // whole rectangle stays, as moving would not keep it together.
            for (TParagraph* q = row; q; q = q->NextPar()) {
                h += q->HeightTotal();
                if (q->AGetDefInherited(WPAT_ParKeepN, 0) == 0 || h > kr->maxh) break;
            }
            if (h <= kr->maxh && kr->Y + rowprop.YOff + h > FHost.HostBottomLimit(rowprop) -
                                                                std::max(0, rowprop.footerheight)) {
                if (FHost.HostNextPage(rowprop, row) && !FHost.HostOverflow())
                    if (TWPVirtPage* page = Page(rowprop.pagenr)) {
                        page->SetStartedWithFF(true);
                        page->SetStartPar(row);
                        rowprop.Mode.insert(wpfrmHasNewPage);
                    }
                if (FHost.HostOverflow()) return;
            }
        }
    // The option that holds for all rows gives way when the table itself is kept together; a keep
    // set on the row applies in either case unless keeps are ignored.
    bool keepRow = (!t.keep && Has(wpfDontBreakTableRows)) ||
                   (!Has(wpfIgnoreKeep) && row->AGetDef(WPAT_ParKeep, 0) != 0);
    Doc()->DoBeforeFormatTableRow(row, keepRow);
    if (keepRow)
        rowprop.Mode.insert(wpfrmMustKeepRowTogether);
    else
        rowprop.Mode.erase(wpfrmMustKeepRowTogether);
    // FormatRow sets this when the content of a cell asks for the row to stay together, and it is
    // read after the layout. Left over from the row before, it would move this row without cause.
    rowprop.Mode.erase(wpfrmIsKeepRowTogether);
    rowprop.Mode.erase(wpfrmHasNewPage);
    // Only a row of a table that is not nested moves: the pages after it
    // may hold the cells of an enclosing row.
    const bool mayMove = FRows.empty() && FCopyDepth == 0;
    const TWPVirtPage* startPage = Page(rowprop.pagenr);
    const TWPVirtPagePrintRect* r = Rect(rowprop);
    // The offset below header rows repeated on this page, 0 without any. A row right under them
    // counts as standing at the top: with headers down to 300 and a rectangle starting at 200,
    // `top` is 100.
    int32_t top = 0;
    if (startPage && r && (startPage->FMode & kPageModeHasHeaderRows))
        top = startPage->FHeaderRowHeight - r->Y;
    // A row kept in one piece (or after one) goes on to the next page at
    // once, with the rows its vertically merged cells tie to it, when they
    // fit a page but not the rest of this one (heights of the last layout).
    const bool previousKept = t.lastRowKept;
    t.lastRowKept = keepRow;
    if (mayMove && r && (keepRow || previousKept || Has(wpfDontBreakTableRows)) &&
        rowprop.YOff > top + 2 + FHost.HostScreenPixel()) {
        int32_t h = row->HeightTotal();
        // Each following row with a cell merged down from above belongs to the block. The sum ends
        // at the first row without one, or once it exceeds a whole rectangle.
        for (TParagraph* q = row->NextPar(); q && h <= r->maxh; q = q->NextPar()) {
            bool tied = false;
            for (TParagraph* c = q->ChildPar(); c && !tied; c = c->NextPar())
                tied = c->prop.contains(paprRowMerge);
            if (!tied) break;
            h += q->HeightTotal();
        }
        if (h > 0 && h <= r->maxh &&
            r->Y + rowprop.YOff + h >
                FHost.HostBottomLimit(rowprop) - std::max(0, rowprop.footerheight)) {
            FHost.HostNextPage(rowprop, row);
            if (FHost.HostOverflow()) return;
            // The new page may carry repeated header rows of its own, so `top` is worked out again
            // for the test whether the row stands at the top.
            startPage = Page(rowprop.pagenr);
            r = Rect(rowprop);
            top = startPage && r && (startPage->FMode & kPageModeHasHeaderRows)
                      ? startPage->FHeaderRowHeight - r->Y
                      : 0;
        }
    }
    // Taken after the moves above, so that a retry starts from the place finally chosen for the
    // row.
    const RowSnapshot snap = TakeSnapshot(rowprop);
    // A row at the top is not moved even if it breaks across pages: the next page offers no more
    // room, and this one would be left without it.
    const bool atTop = rowprop.YOff <= top + 2 + FHost.HostScreenPixel();
    bool firstLineMoved = false;
    FormatRow(row, rowprop, t, level, RowMode::Normal, &firstLineMoved);
    if (!mayMove || atTop || FHost.HostOverflow() || rowprop.pagenr <= snap.prop.pagenr) return;
    if (keepRow || rowprop.Mode.contains(wpfrmIsKeepRowTogether) || firstLineMoved) {
        // The last page the failed attempt reached is needed here, so the restore has to come
        // before the cursor is set back. The layout that follows is final, even if the row crosses
        // a page again.
        RestoreSnapshot(snap, rowprop.pagenr);
        rowprop = snap.prop;
        if (!FHost.HostNextPage(rowprop, row) || FHost.HostOverflow()) return;
        FormatRow(row, rowprop, t, level, RowMode::Normal);
    }
}

// Lays out the cells side by side, each from the row top with its own copy of the cursor, and
// takes the lowest end as the row bottom. Only then can the height limits, the vertical alignment
// and the frames be settled, in this order, as each depends on the bottom found before. On return
// the cursor stands at the row bottom. Trial rows skip the cut and the alignment.
void TTableLayout::FormatRow(TParagraph* row, TReformatProp& rowprop, OpenTable& t, int32_t level,
                             RowMode mode, bool* firstLineMoved) {
    if (row->prop.contains(paprGridDataRow) || row->prop.contains(paprGridDataRowNeedData)) {
        PlaceDataRowPlaceholder(row, rowprop, t);
        return;
    }
    // Starts from the table's limits, not from those the previous row left in the cursor, which
    // would otherwise add up from row to row.
    GetRowHeightLimits(t.base, rowprop, row);
    // The row is laid out here, not in the walk of its level: it is measured
    // and loses its marks as every paragraph laid out does, or the next
    // reformat and the painting would take it for changed. The cells of a
    // row stand within half its paddings.
    if (row->prop.contains(paprMustInit)) {
        FBlock->InitializePar(row);
    } else if (TWPRTFEngineBasis* e = Doc()->RTFEngine()) {
        e->InitParPadding(FBlock, row);
    }
    row->prop.erase(paprMustReformat);
    rowprop.extra_paddl = row->PaddingL() / 2;
    rowprop.extra_paddt = row->PaddingT() / 2;
    rowprop.extra_paddr = row->PaddingR() / 2;
    rowprop.extra_paddb = row->PaddingB() / 2;
    const TWPVirtPagePrintRect* r = Rect(rowprop);
    if (!r) return;
    // A row whose minimum height alone does not fit above the footer goes to the next page before
    // anything is placed. With a page ending at 1000 and a footer of 60, a row at 900 with a
    // minimum of 50 moves, as 950 exceeds 940.
    if (mode == RowMode::Normal && rowprop.parminheight > 0 && rowprop.YOff > 0 &&
        r->Y + rowprop.YOff + rowprop.parminheight >
            FHost.HostBottomLimit(rowprop) - std::max(0, rowprop.footerheight)) {
        FHost.HostNextPage(rowprop, row);
        if (FHost.HostOverflow()) return;
        r = Rect(rowprop);
        if (!r) return;
    }
    std::vector<CellRun> cells;
    CellWidths(row, t, t.w, cells);

    OpenRow orow;
    orow.row = row;
    orow.table = &t;
    orow.startPage = rowprop.pagenr;
    FRows.push_back(&orow);
    // The row must leave the stack on every return, as FormatRowKept takes an empty stack as the
    // sign that a row may move.
    struct PopRow {
        std::vector<OpenRow*>& v;
        ~PopRow() { v.pop_back(); }
    } popRow{FRows};

    const int32_t startPage = rowprop.pagenr, startRect = rowprop.rectnr;
    const int32_t rowTopOff = rowprop.YOff;
    const int32_t rowTopY = r->Y + rowTopOff;
    TWPVirtPage* page = Page(startPage);
    // The row's lines, its frames included, start at this index; the cut at the maximum height
    // begins here.
    const int32_t firstRowLine = page->LineCount();

    // The cells' frames.
    bool firstFrame = true;
    // The last cell of the row reaches the table's right edge; a cell
    // merged down from a row above stands there too, so that a cell before
    // it does not reach under the merged cell.
    size_t lastVisible = cells.size();
    // Searches from the right past clipped cells and horizontal continuations. If the first cell
    // found is merged down from above, `lastVisible` stays at the number of cells and no frame is
    // stretched to the table's edge.
    for (size_t i = cells.size(); i-- > 0;) {
        if (cells[i].clipped) continue;
        const bool mergedDown = cells[i].cell->prop.contains(paprRowMerge);
        if (cells[i].continuation && !mergedDown) continue;
        if (!cells[i].continuation) lastVisible = i;
        break;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        CellRun& c = cells[i];
        c.valign =
            Has(wpfIgnoreVertAlignment) ? 0 : c.cell->AGetDefInherited(WPAT_VertAlignment, 0);
        if (c.clipped || c.continuation) continue;
        TWPVirtPageImageLineRef rec;
        rec.Par = c.cell;
        rec.lineflags =
            kLineFlagCellBox | (c.cell->prop.contains(paprInActive) ? kLineFlagRepeatedRow : 0);
        rec.x = r->x + t.x + c.x;
        rec.Y = rowTopY;
        // A provisional height; the frame is drawn out once the row bottom is known.
        rec.h = 1;
        rec.w = i == lastVisible ? std::max(c.w, t.w - c.x) : c.w;
        rec.table_col = WPClipLineValue(c.col);
        const int32_t idx = page->AddLine(rec, startRect);
        TBorderBoxStack f;
        f.par = c.cell;
        f.lineflags = rec.lineflags;
        f.pagenr = startPage;
        f.rectnr = startRect;
        f.linenr = idx + 1;
        orow.frames.push_back(f);
        c.frame = int32_t(orow.frames.size()) - 1;
        if (firstFrame) page->_LastCellNr = idx;
        firstFrame = false;
    }

    // The cells, each from the row top; the row follows the lowest.
    TReformatProp furthest = rowprop;
    furthest.LastLinePage = -1;
    furthest.LastLineNr = -1;
    const bool nested = Has(wpfNestedNumberingInTableCells);
    for (size_t i = 0; i < cells.size(); ++i) {
        CellRun& c = cells[i];
        if (c.clipped || c.continuation) continue;
        if (FHost.HostOverflow()) break;
        // A fresh copy for each cell, set back to the row top, keeps a cell that ran onto the next
        // page from pushing its neighbours there.
        TReformatProp cp = rowprop;
        cp.Par = c.cell;
        cp.pagenr = startPage;
        cp.rectnr = startRect;
        cp.YOff = rowTopOff;
        cp.area_x = t.x + c.x;
        cp.area_w = c.w;
        cp.colwidth = c.w;
        cp.table_col = c.col;
        cp.Flags = c.cell->AGetDef(WPAT_CELLFlags, 0);
        cp.OnlyThis = true;
        cp.LastLinePage = -1;
        cp.LastLineNr = -1;
        cp.IsNewPage = false;
        orow.cell = c.cell;
        orow.cellStartPage = startPage;
        orow.cellStartIdx = Page(startPage)->LineCount();
        orow.cellWatched = c.valign != 2 && c.cell->CharCount > 0;
        if (c.valign == 2 && !c.cell->HasChildren() && furthest.pagenr > startPage &&
            mode == RowMode::Normal) {
            // Beside a cell that went on to the next page, a bottom-aligned
            // cell starts its text there.
            cp.Mode.insert(wpfrmHasNewPage);
            FHost.HostNextPage(cp, c.cell);
            orow.cellStartPage = cp.pagenr;
            orow.cellStartIdx = Page(cp.pagenr)->LineCount();
        }
        // Each cell counts from a fresh numbering, and the outer one is put back afterwards, so
        // numbers inside a cell do not run on behind it.
        TWPFormatNumbering outerNumbers;
        if (nested) {
            outerNumbers = FHost.HostNumbering();
            FHost.HostNumbering() = TWPFormatNumbering();
        }
        FHost.HostFormatBlock(c.cell, cp, rowprop, level + 1);
        if (nested) FHost.HostNumbering() = outerNumbers;
        c.laidOut = true;
        c.end = cp;
        // Read after the layout, because the start moves along with the pages the cell goes on to.
        c.contentPage = orow.cellStartPage;
        c.contentIdx = orow.cellStartIdx;
        if (cp.Mode.contains(wpfrmIsKeepRowTogether)) rowprop.Mode.insert(wpfrmIsKeepRowTogether);
        if (c.mergeStart) {
            // The merged cell's text ends where its end row resumes.
            TParagraph* endCell = c.cell->EndSpanV();
            if (endCell && endCell != c.cell) {
                auto* params = dynamic_cast<TWPParReformatParams*>(endCell->TemporaryParams());
                if (!params) {
                    endCell->SetTemporaryParams(std::make_unique<TWPParReformatParams>());
                    params = static_cast<TWPParReformatParams*>(endCell->TemporaryParams());
                    FHost.HostAddWork(endCell);
                }
                const TWPVirtPagePrintRect* er = Page(cp.pagenr)->GetFreeRect(cp.rectnr);
                params->Par = c.cell;
                params->_pagenr = cp.pagenr;
                params->_rectnr = cp.rectnr;
                // A y on the page, not an offset in the rectangle as in the cursor, so it compares
                // directly with `bottom`.
                params->_yoff = (er ? er->Y : 0) + cp.YOff;
                params->_cellnr = c.frame >= 0 ? orow.frames[size_t(c.frame)].linenr : 0;
                params->_LastLinePage = cp.LastLinePage;
                params->_LastLineNr = cp.LastLineNr;
                params->_UseIt = true;
                if (c.frame >= 0) {
                    t.mergeFrames.push_back(orow.frames[size_t(c.frame)]);
                    t.mergeEnds.push_back(endCell);
                    // The table carries the frame from here on. Clearing the row's entry keeps the
                    // frame from being closed at the bottom of this row.
                    orow.frames[size_t(c.frame)].linenr = 0;
                }
                continue;
            }
        }
        // The page counts before the offset: an end at 40 on page 3 is further than one at 900 on
        // page 2.
        if (cp.pagenr > furthest.pagenr ||
            (cp.pagenr == furthest.pagenr && cp.YOff > furthest.YOff)) {
            furthest.TakePositionFrom(cp);
            furthest.rectnr = cp.rectnr;
        }
        c.cell->SetLastPageNr(furthest.pagenr);
        if (i == lastVisible) c.cell->SetInplaceEditorIProp(kInplaceGuiShowProp, 0, false);
    }
    if (firstLineMoved) *firstLineMoved = orow.firstLineMoved;

    // The row bottom on the page the row ends on.
    int32_t rowPage = furthest.pagenr;
    int32_t rowRect = furthest.rectnr;
    const TWPVirtPagePrintRect* rr = Page(rowPage)->GetFreeRect(rowRect);
    int32_t bottom = (rr ? rr->Y : 0) + furthest.YOff;
    // Vertical merges ending in this row.
    for (CellRun& c : cells) {
        if (!c.mergeEnd) continue;
        auto* params = dynamic_cast<TWPParReformatParams*>(c.cell->TemporaryParams());
        if (!params || !params->_UseIt) continue;
        // Merged text that went on to a later page takes the row end with it. On the same page it
        // can only lower the bottom: 500 becomes 620 if the text ends there.
        if (params->_pagenr > rowPage) {
            rowPage = params->_pagenr;
            rowRect = params->_rectnr;
            rr = Page(rowPage)->GetFreeRect(rowRect);
            bottom = params->_yoff;
        } else if (params->_pagenr == rowPage) {
            bottom = std::max(bottom, params->_yoff);
        }
    }
    // The minimum is measured from the row top, which says nothing about a bottom on another page.
    if (rowPage == startPage && rowprop.parminheight > 0)
        bottom = std::max(bottom, rowTopY + rowprop.parminheight);
    TWPVirtPage* endPage = Page(rowPage);
    // At 96 pixels per inch the tolerance is 3: with a maximum of 100, a row of 103 is left alone
    // and one of 104 ends at 100. The bottom is lowered even when an option keeps the overflowing
    // lines.
    if (mode != RowMode::Trial && rowPage == startPage && !rowprop.IgnoreMaxHeight &&
        rowprop.parmaxheight > 0 &&
        bottom - rowTopY > rowprop.parmaxheight + FHost.HostYRes() / kMaxHeightToleranceDiv) {
        bottom = rowTopY + rowprop.parmaxheight;
        if (!Has(wpfDontHideOverflowLinesInTableCells))
            CutOverflowLines(orow, rowPage, rowRect, firstRowLine, bottom);
    }
    if (mode != RowMode::Trial) {
        for (CellRun& c : cells)
            VerticalAlign(c, rowPage, bottom);
        // The merged cells ending here reach down to this row's bottom.
        for (size_t k = 0; k < t.mergeEnds.size();) {
            bool ends = false;
            for (const CellRun& c : cells)
                if (c.cell == t.mergeEnds[k]) ends = true;
            if (!ends) {
                ++k;
                continue;
            }
            TBorderBoxStack& f = t.mergeFrames[k];
            // A frame whose current line is on another page is not stretched here, but its merge
            // is over and its entry is removed all the same.
            if (f.pagenr == rowPage && f.linenr > 0)
                if (TWPVirtPageImageLineRef* l = endPage->LineAt(f.linenr - 1)) {
                    l->h = std::max(0, bottom - l->Y);
                    l->lineflags |= kLineFlagClosedFrame;
                    const int32_t va = Has(wpfIgnoreVertAlignment)
                                           ? 0
                                           : f.par->AGetDefInherited(WPAT_VertAlignment, 0);
                    if (va == 1 || va == 2) {
                        int32_t low = 0;
                        // Lines of other cells and rows lie between those of the merged cell, so
                        // the whole page is searched by paragraph. With the lowest line ending at
                        // 400 and a row bottom of 600, centred text moves by 100 and
                        // bottom-aligned text by 200.
                        for (int32_t i = 0; i < endPage->LineCount(); ++i) {
                            const TWPVirtPageImageLineRef* m = endPage->LineAt(i);
                            if (!(m->lineflags & WPLineFlagFrameAsText) && InSubtree(m->Par, f.par))
                                low = std::max(low, m->Y + m->h + m->extrah);
                        }
                        const int32_t shift = low > 0 && low < bottom
                                                  ? (va == 1 ? (bottom - low) / 2 : bottom - low)
                                                  : 0;
                        for (int32_t i = 0; shift && i < endPage->LineCount(); ++i) {
                            TWPVirtPageImageLineRef* m = endPage->LineAt(i);
                            if (!(m->lineflags & WPLineFlagFrameAsText) && InSubtree(m->Par, f.par))
                                m->Y += shift;
                        }
                    }
                }
            // Both lists are parallel and must shrink together. `k` stays, as the next entry has
            // moved into its place.
            t.mergeFrames.erase(t.mergeFrames.begin() + long(k));
            t.mergeEnds.erase(t.mergeEnds.begin() + long(k));
        }
    }
    ExtendCellLinesToRowBottom(orow.frames, endPage, rowPage, rowRect, bottom, false, true);
    rowprop.TakePositionFrom(furthest);
    rowprop.pagenr = rowPage;
    rowprop.rectnr = rowRect;
    rowprop.YOff = bottom - (rr ? rr->Y : 0);
    // The last line belongs to the page the cells ended on and means nothing on the later page a
    // merge led to.
    if (rowPage != furthest.pagenr) {
        rowprop.LastLinePage = -1;
        rowprop.LastLineNr = -1;
    }
    // After lines were cut off, the index may lie beyond the end of the page.
    if (endPage->LineAt(rowprop.LastLineNr) == nullptr) rowprop.LastLinePage = -1;
    if (Has(wpTableRowIndicator) && mode == RowMode::Normal) RowIndicator(row, rowprop, t);
}

} // namespace verbora
