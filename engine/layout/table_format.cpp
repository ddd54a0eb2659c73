// The table level of the page formatter: width and place of a table, its
// header and footer rows, its keep rule and its frame on every page.
#include "engine/layout/table_format.h"
#include "engine/layout/table_format_p.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The paragraphs of a row (or any subtree) with the lines they had before
// a repeated or trial layout, which must not move them.
class SavedLines {
public:
    // Each subtree is walked parent first and its lines are copied, not moved, so the paragraphs
    // still have valid lines while the layout runs. Every paragraph below a root is saved, nested
    // tables included, because laying out a row can rewrite the lines of all of them.
    explicit SavedLines(const std::vector<TParagraph*>& roots) {
        for (TParagraph* r : roots)
            Walk(r);
    }
    // The restore sits in the destructor so that it also happens when a row loop ends early.
    // LinesChangedOf follows each restore because the line list has just been replaced wholesale.
    ~SavedLines() {
        for (auto& [p, lines] : FSaved) {
            p->Lines = std::move(lines);
            LinesChangedOf(p);
        }
    }
    SavedLines(const SavedLines&) = delete;
    SavedLines& operator=(const SavedLines&) = delete;

private:
    void Walk(TParagraph* p) {
        FSaved.emplace_back(p, p->Lines);
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            Walk(c);
    }
    std::vector<std::pair<TParagraph*, std::vector<TLine>>> FSaved;
};

} // namespace

TTableLayout::TTableLayout(TTableLayoutHost& host) : FHost(host), FBlock(host.HostBlock()) {}
TTableLayout::~TTableLayout() = default;

TWPRTFDataCollectionBase* TTableLayout::Doc() const {
    return FBlock->DataCollection();
}
bool TTableLayout::Has(TWPFormatOption o) const {
    return Doc()->FormatOptions().contains(o);
}
bool TTableLayout::Has(TWPFormatOptionEx o) const {
    return Doc()->FormatOptionsEx().contains(o);
}
bool TTableLayout::Has(TWPFormatOptionEx2 o) const {
    return Doc()->FormatOptionsEx2().contains(o);
}
TWPVirtPage* TTableLayout::Page(int32_t pagenr) const {
    return FBlock->GetPages(pagenr);
}
// Null when the page or the rectangle does not exist, so callers test the result before they use
// its position or height.
TWPVirtPagePrintRect* TTableLayout::Rect(const TReformatProp& prop) const {
    TWPVirtPage* page = Page(prop.pagenr);
    return page ? page->GetFreeRect(prop.rectnr) : nullptr;
}
// Twips are 1/1440 inch: at 96 pixels per inch, 720 twips give 720 * 96 / 1440 = 48 pixels.
int32_t TTableLayout::TwX(int32_t tw) const {
    return MulDiv(tw, FHost.HostXRes(), 1440);
}
int32_t TTableLayout::TwY(int32_t tw) const {
    return MulDiv(tw, FHost.HostYRes(), 1440);
}

// FCopyDepth is above zero only while LayOutCopyRows runs. The height flag set here is put back by
// TrialRowsHeight, so a measurement leaves no trace of it, while repeated rows leave it set.
bool TTableLayout::AdvanceBlocked() {
    if (FCopyDepth <= 0) return false;
    // Rows laid out on trial or repeated stay on their page; one that
    // would need another page is too tall for the table's use of it.
    Doc()->_IllegalParHeightDuringReformat = true;
    return true;
}

// The returned paragraph can differ from the one passed in, because a stray row is replaced by
// what NormaliseStrayRow returns; the caller must go on from the result. Anything that is not a
// table, and a table without children, comes back with prop untouched.
TParagraph* TTableLayout::FormatTableLevel(TParagraph* par, TReformatProp& prop,
                                           TReformatProp& tableprop, int32_t level) {
    (void)tableprop;
    {
        // Bringing the tree into shape is part of laying it out, no edit of
        // the user's: it leaves no step to undo.
        BlockUndoOff noUndo(FBlock);
        if (par->ParagraphType() == wpIsTableRow) par = NormaliseStrayRow(par);
        if (par->ParagraphType() != wpIsTable) return par;
        NormaliseTableChildren(par);
        SeparateFollowingTable(par);
    }
    if (!par->ChildPar()) return par;
    FormatTable(par, prop, level, true);
    return par;
}

// Two widths are tracked: W is the room available, width is what the table asks for. Margins
// shrink W and shift x, alignment then places the chosen width inside W, and the right edge is
// clipped last. At the top level x counts from the free rectangle's left, not from the page's.
void TTableLayout::TableGeometry(TParagraph* table, const TReformatProp& prop, int32_t level,
                                 OpenTable& t) {
    const TWPVirtPagePrintRect* r = Rect(prop);
    const TWPVirtPage* page = Page(prop.pagenr);
    const int32_t sp = FHost.HostScreenPixel();
    const bool topLevel = FRows.empty();
    int32_t areaX = prop.area_x, areaW = prop.area_w;
    if (topLevel) {
        areaX = 0;
        areaW = r ? r->w : prop.area_w;
    } else if (TParagraph* cell = table->ParentPar()) {
        // Inside a cell the table stands within the cell's paddings.
        areaX += cell->PaddingL();
        areaW -= cell->PaddingL() + cell->PaddingR();
    }
    int32_t W = std::max(0, areaW - sp);
    table->SetIsWidth(W);
    int32_t width = W;
    int32_t v = 0;
    // A width the table states is its own: a margin moves such a table but
    // does not make it narrower (its cells keep the widths they were given).
    bool ownWidth = false;
    if (table->AGet(WPAT_BoxWidth, v) && v > 0) {
        width = TwX(v);
        ownWidth = true;
        TParOneParStateSet state = table->State();
        // The adjustment happens once: a width beyond the area is cut and written back to the
        // attribute in twips, then the state is cleared. Later layouts therefore read the reduced
        // width as the table's own.
        if (state.contains(wpstAdjustBoxWidth)) {
            if (width > W) {
                width = W;
                table->ASet(WPAT_BoxWidth, MulDiv(W, 1440, FHost.HostXRes()));
            }
            state.erase(wpstAdjustBoxWidth);
            table->SetState(state);
        }
    } else if (table->AGet(WPAT_BoxWidth_PC, v) && v > 0) {
        if (v > 10000) {
            v = 10000;
            table->ASet(WPAT_BoxWidth_PC, v);
        }
        // The value is in hundredths of a percent, so 10000 is the full width. With W = 599 and
        // 5000 the result is 599 * 5000 / 10000 = 299; the 64-bit product keeps large widths from
        // overflowing.
        width = int32_t(int64_t(W) * v / 10000);
    }
    if (table->AGet(WPAT_BoxMinWidth, v) && v > 0) {
        width = TwX(v);
        ownWidth = true;
    } else if (table->AGet(WPAT_BoxMaxWidth, v) && v > 0) {
        width = TwX(v);
        ownWidth = true;
    }
    // An overshoot of less than three screen pixels counts as a fit. With W = 599 and sp = 1,
    // widths of 600 and 601 become 599, while 602 stays as it is.
    if (width > W && width < W + 3 * sp) width = W;
    int32_t x = areaX;
    if (table->AGet(WPAT_BoxMarginLeft, v) && v > 0) {
        // The left margin is capped so that ten pixels of W remain: with W = 599 it can be 589 at
        // most. The right margin has no such cap, which is why W is held at zero or above after
        // both.
        const int32_t m = std::min(TwX(v), std::max(0, W - 10));
        x += m;
        W -= m;
        if (!ownWidth) width -= m;
    }
    if (table->AGet(WPAT_BoxMarginRight, v) && v > 0) {
        const int32_t m = TwX(v);
        W -= m;
        if (!ownWidth) width -= m;
    }
    W = std::max(0, W);
    t.autoFit = level == 0 && topLevel && !table->prop.contains(paprDisableAutoFit) &&
                !Has(wpDisableAutosizeTables);
    const int32_t align = table->AGetDef(WPAT_Box_Align, 0);
    if (t.autoFit) {
        int32_t pmin = 0, pmax = 0;
        // The width is read back from the table after this call. A stated box width still wins
        // over it; without one, a table that came out wider than W widens W instead, which leaves
        // no slack for the alignment below to distribute.
        table->UpdateMinMaxWidth(std::max(0, width),
                                 (align & (WPBoxAlignCentre | WPBoxAlignRight)) == 0, pmin, pmax);
        width = table->IsWidth();
        if (table->AGet(WPAT_BoxWidth, v) && v > 0)
            width = TwX(v);
        else if (width > W)
            W = width;
    }
    int32_t tw = W;
    // A narrower table always keeps its width. A wider one keeps it only without
    // wpfKeepTablesInTextArea; with that option tw stays at W. For W = 599 and tw = 299, right
    // alignment then moves x by 300 and centring by 150.
    if (width > 0 && (width < W || !Has(wpfKeepTablesInTextArea))) tw = width;
    if (align & WPBoxAlignRight)
        x += std::max(0, W - tw);
    else if (align & WPBoxAlignCentre)
        x += std::max(0, (W - tw) / 2);
    // Never beyond the page's right edge, or the enclosing area.
    const int32_t limit =
        topLevel ? (page && r ? page->Width() - r->x : areaX + areaW) : areaX + areaW;
    if (x + tw > limit) tw = std::max(0, limit - x);
    t.x = x;
    t.w = tw;
    // Cells end at the usable width (or the table's, when it is wider).
    t.clipRight = std::min(limit, x + std::max(W, tw));
}

// Records what laying out rows can change on the start page, so that RestoreSnapshot can undo it.
// The page records of open frames are copied by value, since a layout alters their heights and
// flags in place. A frame that is not on this page gets an empty entry, which keeps boxLines in
// step with FBoxes by index.
TTableLayout::RowSnapshot TTableLayout::TakeSnapshot(const TReformatProp& prop) {
    RowSnapshot s;
    s.prop = prop;
    TWPVirtPage* page = Page(prop.pagenr);
    s.lines = page ? page->LineCount() : 0;
    s.images = page ? page->ImageRefCount() : 0;
    if (const TWPVirtPagePrintRect* r = page ? page->GetFreeRect(prop.rectnr) : nullptr)
        s.rectLines = r->LineCount;
    s.pageMode = page ? page->FMode : 0;
    s.headerRowHeight = page ? page->FHeaderRowHeight : 0;
    s.boxes = FBoxes;
    for (const TBorderBoxStack& b : FBoxes) {
        const TWPVirtPageImageLineRef* l =
            b.pagenr == prop.pagenr && page ? page->LineAt(b.linenr - 1) : nullptr;
        s.boxLines.push_back(l ? *l : TWPVirtPageImageLineRef{});
    }
    for (const OpenTable* t : FTables)
        s.reached.push_back(t->reachedPage);
    s.numbering = FHost.HostNumbering();
    s.tableCount = FTableCount;
    return s;
}

// The page is cut back first, and only then are modes, frames and numbering put back. lastPage
// must be the last page the abandoned layout reached: the pages after the start page up to that
// one lose their header and footer marks, so that these rows are laid out there again.
void TTableLayout::RestoreSnapshot(const RowSnapshot& s, int32_t lastPage) {
    FHost.HostCutBack(s.prop, s.lines, s.images, s.rectLines, lastPage);
    TWPVirtPage* page = Page(s.prop.pagenr);
    if (page) {
        page->FMode = s.pageMode;
        page->FHeaderRowHeight = s.headerRowHeight;
    }
    FBoxes = s.boxes;
    // A frame record is written back only if it lies on the snapshot's page and below the restored
    // line count; a record past that count was removed by the cut.
    for (size_t i = 0; i < FBoxes.size() && i < s.boxLines.size(); ++i)
        if (FBoxes[i].pagenr == s.prop.pagenr && page && FBoxes[i].linenr - 1 < s.lines)
            if (TWPVirtPageImageLineRef* l = page->LineAt(FBoxes[i].linenr - 1)) *l = s.boxLines[i];
    for (size_t i = 0; i < FTables.size() && i < s.reached.size(); ++i)
        FTables[i]->reachedPage = s.reached[i];
    for (int32_t p = s.prop.pagenr + 1; p <= lastPage; ++p)
        if (TWPVirtPage* pg = FBlock->GetAPage(p)) {
            pg->FMode = 0;
            pg->FHeaderRowHeight = 0;
        }
    FHost.HostNumbering() = s.numbering;
    FTableCount = s.tableCount;
}

// Lays rows out from the table's base cursor at the page, rectangle and height given by at, and
// returns the height reached. The paragraphs' lines, the numbering and the current paragraph are
// put back, but the lines added to the page stay. Repeated rows need them there; a trial relies on
// its caller to cut them off.
int32_t TTableLayout::LayOutCopyRows(const std::vector<TParagraph*>& rows, OpenTable& t,
                                     const TReformatProp& at, RowMode mode) {
    TReformatProp prop = t.base;
    prop.pagenr = at.pagenr;
    prop.rectnr = at.rectnr;
    prop.YOff = at.YOff;
    prop.LastLinePage = -1;
    prop.LastLineNr = -1;
    prop.footerheight = -100000;
    TWPVirtPage* page = Page(prop.pagenr);
    const int32_t first = page ? page->LineCount() : 0;
    const TWPFormatNumbering numbering = FHost.HostNumbering();
    TParagraph* current = FBlock->FCurrentFormatPar;
    {
        SavedLines keep(rows);
        // While the depth is above zero, BeforePageAdvance and AfterPageAdvance return at once and
        // AdvanceBlocked holds the rows on their page. Without this, a header row being repeated
        // could itself set off another round of repeated rows. The guard object lowers the depth
        // on every way out.
        ++FCopyDepth;
        struct Depth {
            int32_t& d;
            ~Depth() { --d; }
        } depth{FCopyDepth};
        for (TParagraph* row : rows) {
            if (FHost.HostOverflow()) break;
            prop.Par = row;
            FormatRow(row, prop, t, t.level, mode);
        }
    }
    FHost.HostNumbering() = numbering;
    FBlock->FCurrentFormatPar = current;
    if (mode == RowMode::Repeated && page)
        for (int32_t i = first; i < page->LineCount(); ++i)
            page->LineAt(i)->lineflags |= kLineFlagRepeatedRow;
    return prop.YOff;
}

// Measures by really laying the rows out and then undoing it: rows that start at 120 and end at
// 168 give 48. Restoring only prop.pagenr is enough, because trial rows may not leave their page.
int32_t TTableLayout::TrialRowsHeight(const std::vector<TParagraph*>& rows, OpenTable& t,
                                      const TReformatProp& prop) {
    if (rows.empty()) return 0;
    const RowSnapshot snap = TakeSnapshot(prop);
    const bool illegal = Doc()->_IllegalParHeightDuringReformat;
    const int32_t end = LayOutCopyRows(rows, t, prop, RowMode::Trial);
    RestoreSnapshot(snap, prop.pagenr);
    Doc()->_IllegalParHeightDuringReformat = illegal;
    return std::max(0, end - prop.YOff);
}

// Collects header and footer rows, opens the table's frame, measures the rows that repeat on each
// page, then lays out row by row and closes the frame. Two checks can discard the result and start
// again on the next page: one before the rows, when the start does not fit, and one after them,
// when a kept table was split. Both need mayMove, and the new attempt passes false, so a table is
// not pushed from page to page without end.
void TTableLayout::FormatTable(TParagraph* table, TReformatProp& prop, int32_t level,
                               bool mayMove) {
    TWPRTFDataCollectionBase* doc = Doc();
    const int32_t sp = FHost.HostScreenPixel();
    const bool topLevel = FRows.empty();

    // Header and footer rows; a page break on the first header or body row
    // belongs to the table.
    OpenTable t;
    t.table = table;
    t.level = level;
    bool firstHeader = true, firstBody = true;
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
        if (row->ParagraphType() != wpIsTableRow) continue;
        // With wpfNoTableHeaderRows or wpfNoTableFooterRows set, a marked row falls through to the
        // last branch and is treated as a body row.
        if (row->prop.contains(paprIsHeader) && !Has(wpfNoTableHeaderRows)) {
            t.work.HeaderList.push_back(row);
            if (firstHeader && row->prop.contains(paprNewPage)) {
                row->prop.erase(paprNewPage);
                table->prop.insert(paprNewPage);
            }
            firstHeader = false;
        } else if (row->prop.contains(paprIsFooter) && !Has(wpfNoTableFooterRows)) {
            t.work.FooterList.push_back(row);
        } else {
            if (firstBody && row->prop.contains(paprNewPage)) {
                row->prop.erase(paprNewPage);
                table->prop.insert(paprNewPage);
            }
            firstBody = false;
        }
    }
    if (FCopyDepth == 0 && FHost.HostNeedsPageBreakBefore(table, prop)) {
        FHost.HostHardBreak(table, prop);
        if (FHost.HostOverflow()) return;
    }
    TWPVirtPage* page = Page(prop.pagenr);
    if (!page) return;
    if (page->LineCount() == 0) {
        page->FMode = 0;
        page->FHeaderRowHeight = 0;
    }

    // Keep together, decided now and applied at the end.
    bool keep = false;
    if (!table->prop.contains(paprNewPage)) {
        keep = Has(wpfDontBreakTables) ||
               (!Has(wpfIgnoreKeep) && table->AGetDef(WPAT_ParKeep, 0) != 0);
        // A table right after an empty paragraph that carries a page break already starts its
        // page, so there is nothing to gain by moving it. The same holds for a table with a page
        // break of its own.
        TParagraph* prev = table->PrevPar();
        if (prev && prev->ParagraphType() == wpIsSTDPar && prev->CharCount == 0 &&
            prev->prop.contains(paprNewPage))
            keep = false;
    }
    doc->DoBeforeFormatTable(table, keep);
    t.keep = keep;
    // Adjacent kept tables move together: the snapshot of the first one.
    const bool adjacent = Has(wpKeepTogetherAdjacentTables) && Has(wpfDontBreakTables);
    TParagraph* firstOfGroup = table;
    std::unique_ptr<RowSnapshot> groupSnap;
    // The start is handed on from table to table: when a third kept table splits, the group goes
    // back to the first one's snapshot, not to the second's.
    if (adjacent && FLastKept && table->PrevPar() == FLastKept->table && topLevel) {
        firstOfGroup = FLastKept->first;
        groupSnap = std::make_unique<RowSnapshot>(FLastKept->snap);
    }
    // Taken after a hard break and before the frame is added, so going back removes the frame but
    // keeps the break.
    const RowSnapshot snap = TakeSnapshot(prop);
    const RowSnapshot& moveSnap = groupSnap ? *groupSnap : snap;
    // A move helps only if something stands above the start. A group that already begins at the
    // top would split the same way on the next page.
    const bool startedWithLines = moveSnap.lines > 0 && moveSnap.prop.YOff > 0;
    ++FTableCount;

    TableGeometry(table, prop, level, t);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t rx = r ? r->x : 0;
    const int32_t ry = r ? r->Y : 0;
    // A floating object that leaves no room beside it pushes the table
    // down below it.
    if (r && page->ImageRefCount() > 0) {
        // The search asks for the table's full width. With ry = 50, YOff = 100 and an object
        // ending at 210, y is 150 and YOff becomes 160. The test until > y keeps the cursor from
        // going back up.
        int32_t x = rx + t.x, until = -1;
        const int32_t y = ry + prop.YOff;
        if (page->FindStartPos(x, x, rx + t.x + t.w, y, t.w, 1, until) == wpNoSpaceAtAll &&
            until > y)
            prop.YOff = until - ry;
    }

    // The table's frame on this page.
    TWPVirtPageImageLineRef rec;
    rec.Par = table;
    rec.lineflags = kLineFlagTableBox;
    TParagraph* parent = table->ParentPar();
    const bool bare = parent && parent->prop.contains(paprIsTable) && parent->CharCount == 0 &&
                      (!table->NextPar() || table->NextPar()->ParagraphType() == wpIsTable);
    if (bare) {
        rec.x = rx + t.x;
        rec.w = t.w + sp;
    } else {
        rec.x = rx + t.x + prop.extra_paddl + sp;
        rec.w = std::max(0, t.w - prop.extra_paddl - prop.extra_paddr - sp);
    }
    rec.Y = ry + prop.YOff;
    // The height is provisional. It is set when the page ends or, on the table's last page, after
    // the last row.
    rec.h = 1;
    const int32_t boxIdx = page->AddLine(rec, prop.rectnr);
    TBorderBoxStack box;
    box.par = table;
    box.lineflags = rec.lineflags;
    box.pagenr = prop.pagenr;
    box.rectnr = prop.rectnr;
    // Box entries count page lines from 1, so 0 or less means no line; users subtract 1 before
    // calling LineAt.
    box.linenr = boxIdx + 1;
    box.padx = 2;
    box.padr = 2;
    if (FBoxes.capacity() == FBoxes.size()) FBoxes.reserve(FBoxes.size() + 100);
    FBoxes.push_back(box);
    // An index is kept and not a pointer, because nested tables push their own entries and the
    // vector may then move.
    t.box = int32_t(FBoxes.size()) - 1;
    if (!Has(wpNoMinimumCellPadding)) prop.YOff += 2;

    // The rows' cursor.
    TReformatProp rp = prop;
    rp.tblarea_x = t.x;
    rp.tblarea_w = t.w;
    rp.area_x = t.x;
    rp.area_w = t.w;
    TWPVirtPage* pg = Page(prop.pagenr);
    const int32_t marginLeft = pg ? pg->marginleft() : 0;
    // These two offsets count from the page's left margin, unlike t.x, which counts from the free
    // rectangle. With rx = 100, a margin of 100, t.x = 20 and t.w = 300 they are 20 and 320.
    rp.TableXoff = rx + t.x - marginLeft;
    rp.TableX1off = rx + t.x + t.w - marginLeft;
    rp.DisableAutoFit = !t.autoFit;
    if (!t.work.HeaderList.empty()) rp.Mode.insert(wpfrmParentHasHeader);
    if (!t.work.FooterList.empty()) rp.Mode.insert(wpfrmParentHasFooter);
    // Must be set before the trials below, since LayOutCopyRows starts each copy from this cursor.
    t.base = rp;
    t.reachedPage = prop.pagenr;

    // The rows repeated on every page must leave room for a line.
    int32_t fh = 0, hh = 0;
    if (FCopyDepth == 0 && (!t.work.FooterList.empty() || !t.work.HeaderList.empty())) {
        fh = TrialRowsHeight(t.work.FooterList, t, rp);
        hh = TrialRowsHeight(t.work.HeaderList, t, rp);
        const int32_t room = r ? r->maxh : 0;
        // A tenth of an inch must remain besides the repeated rows. At 96 pixels per inch with fh
        // = 30 and hh = 40 that takes 9 + 30 + 40 = 79 pixels, so a room of 78 is too small. The
        // table is then marked too tall: its footers are not repeated, and later pages leave
        // fixedHeaderHeight free in place of the header rows.
        if (room < FHost.HostYRes() / 10 + fh + hh) {
            t.tooTall = true;
            t.fixedHeaderHeight = FHost.HostYRes() / 10;
            doc->_IllegalParHeightDuringReformat = true;
        } else {
            t.footerHeight = fh;
        }
    }
    // A table below other text whose start (its header and footer rows and
    // first row with content) does not fit begins on the next page.
    if (FCopyDepth == 0 && topLevel && mayMove && snap.prop.YOff > 0 && r &&
        (doc->_CheckTableHeightInFormat || Has(wpfDontBreakTables))) {
        TParagraph* first = nullptr;
        for (TParagraph* row = table->ChildPar(); row && !first; row = row->NextPar())
            if (row->ParagraphType() == wpIsTableRow && !row->prop.contains(paprIsHeader) &&
                !row->prop.contains(paprIsFooter))
                for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                    if (c->CharCount > 0 || c->HasChildren()) first = row;
        const int32_t need = fh + hh + (first ? TrialRowsHeight({first}, t, rp) : 0);
        if (r->Y + rp.YOff + need > FHost.HostBottomLimit(rp)) {
            FBoxes.resize(size_t(t.box));
            RestoreSnapshot(snap, snap.prop.pagenr);
            // The cursor goes back to where it stood before the table, so the frame, the two
            // pixels of padding and any shift below a floating object are worked out anew on the
            // next page.
            prop = snap.prop;
            if (FHost.HostNextPage(prop, table) && !FHost.HostOverflow())
                FormatTable(table, prop, level, false);
            return;
        }
    }
    // FTables holds the address of this call's local t, outermost table first, and the page
    // advance methods work through it while the rows run. PopTable removes the entry on every
    // return, before t goes out of scope.
    FTables.push_back(&t);
    struct PopTable {
        std::vector<OpenTable*>& v;
        ~PopTable() { v.pop_back(); }
    } popTable{FTables};
    // A nested table reserves the larger of its own and the enclosing footer height, not their
    // sum: 30 outside and 20 inside reserve 30.
    rp.footerheight = std::max(rp.footerheight, t.footerHeight);
    t.base.footerheight = rp.footerheight;

    int32_t headerNr = 0;
    for (TParagraph* row = table->ChildPar(); row && !FHost.HostOverflow(); row = row->NextPar()) {
        if (row->ParagraphType() != wpIsTableRow) continue;
        const bool isHeader = std::find(t.work.HeaderList.begin(), t.work.HeaderList.end(), row) !=
                              t.work.HeaderList.end();
        const bool isFooter = std::find(t.work.FooterList.begin(), t.work.FooterList.end(), row) !=
                              t.work.FooterList.end();
        if (isHeader) {
            // Hidden header rows are skipped only here, at the table's start. They stay in
            // HeaderList, so RepeatHeaderRows can still show them on later pages.
            ++headerNr;
            if ((headerNr == 1 && Has(wpfHideFirstTableHeaderRowAtStart)) ||
                (headerNr == 2 && Has(wpfHideSecondTableHeaderRowAtStart)))
                continue;
        }
        if (isFooter && Has(wpfHideTableFooterRowAtEnd) && !row->NextPar()) continue;
        // The rows before this one are done: in a table of the outermost
        // level (not one laid out on trial or repeated) their positions
        // may be packed now.
        if (level == 0 && topLevel && FCopyDepth == 0) FHost.HostBetweenRows();
        rp.Par = row;
        rp.LastLinePage = -1;
        rp.LastLineNr = -1;
        if (isFooter) {
            // The footer row at the table's end uses the room reserved for it.
            TReformatProp fp = rp;
            fp.footerheight = -100000;
            FormatRow(row, fp, t, level, FCopyDepth > 0 ? RowMode::Trial : RowMode::Normal);
            // Only the position is taken from the copy, so rp keeps its own reserved footer height
            // for rows that may follow.
            rp.TakePositionFrom(fp);
        } else {
            FormatRowKept(row, rp, t, level);
        }
    }

    // The frame ends with the last row, and so do merged cells whose end
    // row was not laid out.
    if (TWPVirtPage* last = Page(rp.pagenr)) {
        if (const TWPVirtPagePrintRect* lr = Rect(rp))
            ExtendCellLinesToRowBottom(t.mergeFrames, last, rp.pagenr, rp.rectnr, lr->Y + rp.YOff,
                                       false, true);
        // The entry is read only now because AfterPageAdvance points it at a new record for each
        // page. The records on earlier pages got their heights in BeforePageAdvance.
        const TBorderBoxStack& b = FBoxes[size_t(t.box)];
        if (b.pagenr == rp.pagenr)
            if (TWPVirtPageImageLineRef* l = last->LineAt(b.linenr - 1))
                if (const TWPVirtPagePrintRect* lr = Rect(rp))
                    l->h = std::max(1, lr->Y + rp.YOff - l->Y);
    }
    FBoxes.resize(size_t(t.box));

    // A kept table moves if it ended exactly one page after its start. Starting on page 3 and
    // ending on page 4 it moves; ending on page 5 it would not fit a single page either and stays,
    // unless wpKeepTogetherAlwaysNewPage is set.
    if (mayMove && keep && topLevel && FCopyDepth == 0 && startedWithLines &&
        (rp.pagenr == moveSnap.prop.pagenr + 1 ||
         (Has(wpKeepTogetherAlwaysNewPage) && rp.pagenr > moveSnap.prop.pagenr))) {
        // Moved once: to the next page, with the table before it when both
        // are kept as adjacent tables.
        RestoreSnapshot(moveSnap, rp.pagenr);
        prop = moveSnap.prop;
        // The stored start describes a state that has just been undone. It must be dropped before
        // the group is laid out again, or the first table could link itself to it.
        FLastKept.reset();
        if (!FHost.HostNextPage(prop, firstOfGroup) || FHost.HostOverflow()) return;
        for (TParagraph* p = firstOfGroup; p; p = p->NextPar()) {
            FormatTable(p, prop, level, false);
            if (p == table || FHost.HostOverflow()) break;
        }
        return;
    }
    if (adjacent && topLevel && FCopyDepth == 0) {
        auto k = std::make_unique<KeptStart>();
        k->table = table;
        k->first = firstOfGroup;
        k->snap = moveSnap;
        FLastKept = std::move(k);
    }
    // Only the position goes back to the caller; the table's own area, footer reserve and mode
    // flags end with rp.
    prop.TakePositionFrom(rp);
    prop.IsNewPage = false;
}

// Lays out a single row without FormatTable running, so the table state is rebuilt from tableprop.
// The row must have a parent, whose rows are searched when no work lists are given. Given lists
// are used as they stand, which also lifts the limit on repeated header rows.
void TTableLayout::FormatOneRow(TParagraph* row, TReformatProp& prop,
                                const TReformatProp& tableprop, const TReformatWorkObjects* work,
                                int32_t level) {
    OpenTable t;
    t.table = row->ParentPar();
    t.level = std::max(0, level - 1);
    t.base = tableprop;
    t.x = tableprop.tblarea_x;
    t.w = tableprop.tblarea_w;
    t.clipRight = t.x + t.w;
    t.autoFit = !tableprop.DisableAutoFit;
    if (work) {
        t.work = *work;
    } else {
        for (TParagraph* r = t.table->ChildPar(); r; r = r->NextPar()) {
            if (r->ParagraphType() != wpIsTableRow) continue;
            if (r->prop.contains(paprIsHeader) && !Has(wpfNoTableHeaderRows))
                t.work.HeaderList.push_back(r);
            else if (r->prop.contains(paprIsFooter) && !Has(wpfNoTableFooterRows))
                t.work.FooterList.push_back(r);
        }
    }
    // A negative reserve, such as the -100000 used for rows that need none, becomes 0, and
    // BeforePageAdvance then repeats no footer rows for this table.
    t.footerHeight = std::max(0, tableprop.footerheight);
    t.reachedPage = prop.pagenr;
    const bool given = FHeaderListGiven;
    FHeaderListGiven = work != nullptr;
    FTables.push_back(&t);
    struct Restore {
        TTableLayout& l;
        bool given;
        ~Restore() {
            l.FTables.pop_back();
            l.FHeaderListGiven = given;
        }
    } restore{*this, given};
    prop.Par = row;
    FormatRow(row, prop, t, t.level, RowMode::Normal);
}

// ---------------------------------------------------------------------------
// Page advance inside a table

bool TTableLayout::PageReached(int32_t pagenr) const {
    // AfterPageAdvance raises reachedPage only once a table has gone on to the page, so a hit
    // means that some open table has already been continued there or further on.
    for (const OpenTable* t : FTables)
        if (t->reachedPage >= pagenr) return true;
    return false;
}

// Finishes the page being left: it notes cells whose first line moved, adds the footer rows, then
// stretches the open frames. The footers come before the frames because their top decides where
// the frames end.
void TTableLayout::BeforePageAdvance(TReformatProp& prop) {
    if (FTables.empty() || FCopyDepth > 0) return;
    TWPVirtPage* page = Page(prop.pagenr);
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!page || !r) return;
    int32_t y = r->Y + prop.YOff;
    // A cell whose first line did not fit its row's start page.
    for (OpenRow* row : FRows)
        if (row->cellWatched && prop.pagenr == row->startPage &&
            row->cellStartPage == row->startPage && page->LineCount() == row->cellStartIdx)
            row->firstLineMoved = true;
    // Footer rows of the outermost table with any, once per page.
    OpenTable* ft = nullptr;
    for (OpenTable* t : FTables)
        if (!t->work.FooterList.empty() && !t->tooTall && t->footerHeight > 0) {
            ft = t;
            break;
        }
    int32_t bottom = FHost.HostBottomLimit(prop);
    // The cells of a row can each reach the end of the same page. The first adds the footer rows
    // and sets the mark; later ones only lift the frames' bottom above them, for example from 1000
    // to 970 with a reserve of 30.
    if (ft && prop.footerheight > 0 && !(page->FMode & kPageModeHasFooterRows)) {
        page->FMode |= kPageModeHasFooterRows | (1u << wpfrmParentHasFooter);
        // With this option the footers stand at the page bottom: a limit of 1000 and a height of
        // 30 put them at 970. Without it they follow directly where the text stopped.
        if (Has(wpfAlignTableFootersAtBottom)) y = bottom - ft->footerHeight;
        page->ReduceMaxY(y);
        TReformatProp at = prop;
        at.YOff = y - r->Y;
        std::vector<TParagraph*> rows;
        for (TParagraph* row : ft->work.FooterList)
            if (row->prop.contains(paprIsFooter)) rows.push_back(row);
        LayOutCopyRows(rows, *ft, at, RowMode::Repeated);
        bottom = y;
    } else if (ft && prop.footerheight > 0) {
        bottom -= prop.footerheight;
    }
    // The open frames reach down to the bottom and go on (unless the
    // document leaves them open at the page end).
    if (Doc()->_DontCloseBordersAtPageEnd) return;
    for (OpenTable* t : FTables) {
        TCellBorder one;
        if (t->box >= 0) one.push_back(FBoxes[size_t(t->box)]);
        ExtendCellLinesToRowBottom(one, page, prop.pagenr, prop.rectnr, bottom, true, false);
        ExtendCellLinesToRowBottom(t->mergeFrames, page, prop.pagenr, prop.rectnr, bottom, true,
                                   false);
    }
    for (OpenRow* row : FRows)
        ExtendCellLinesToRowBottom(row->frames, page, prop.pagenr, prop.rectnr, bottom, true,
                                   false);
}

// Opens the new page from the outside in: the outermost frame, its header rows, each nested table
// with its own header rows, then the frames of the open rows. Each step starts where the one
// before ended. With again set, the page's marks are kept, so header rows already there are not
// added twice.
void TTableLayout::AfterPageAdvance(TReformatProp& prop, int32_t oldPage, int32_t oldRect,
                                    bool again) {
    if (FTables.empty() || FCopyDepth > 0) return;
    TWPVirtPage* page = Page(prop.pagenr);
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!page || !r) return;
    if (!again) {
        page->FMode = 0;
        page->FHeaderRowHeight = 0;
    }
    // The outermost table's frame goes on at the page top.
    OpenTable* outer = FTables.front();
    if (outer->box >= 0) {
        TCellBorder one(1, FBoxes[size_t(outer->box)]);
        MoveRowLinesToPage(one, oldPage, oldRect, prop.pagenr, prop.rectnr, r->Y, 0);
        // The copy has to be written back, since MoveRowLinesToPage redirects it to the record on
        // the new page. Otherwise the final height would be sought on the old page.
        FBoxes[size_t(outer->box)] = one[0];
    }
    // Cell frames go on to a later page unless the document keeps no stack
    // of them.
    const bool carryCells = prop.pagenr > oldPage && !Doc()->_DontUseCellBorderStack;
    // The open row of a table: it is not repeated as a header row.
    auto openRowOf = [&](const OpenTable* t) -> TParagraph* {
        for (const OpenRow* row : FRows)
            if (row->table == t) return row->row;
        return nullptr;
    };
    // The outermost table's header rows at the top, once per page.
    OpenTable* outerTable = FTables.front();
    if (page->FMode & kPageModeHasHeaderRows) {
        // FHeaderRowHeight is a page position, YOff an offset in the rectangle: header rows ending
        // at 140 in a rectangle that starts at 100 give an offset of 40.
        prop.YOff = std::max(prop.YOff, page->FHeaderRowHeight - r->Y);
    } else if (!outerTable->work.HeaderList.empty() && outerTable->tooTall) {
        prop.YOff = std::max(prop.YOff, outerTable->fixedHeaderHeight);
    } else if (!outerTable->work.HeaderList.empty()) {
        RepeatHeaderRows(*outerTable, prop, openRowOf(outerTable), true);
    }
    // Nested tables go on below, each under its own header rows when it
    // comes onto this page for the first time; then the open rows.
    int32_t y = r->Y + prop.YOff;
    for (size_t i = 0; i < FTables.size(); ++i) {
        OpenTable* t = FTables[i];
        if (i > 0) {
            if (t->box >= 0) {
                TCellBorder one(1, FBoxes[size_t(t->box)]);
                MoveRowLinesToPage(one, oldPage, oldRect, prop.pagenr, prop.rectnr, y, 0);
                FBoxes[size_t(t->box)] = one[0];
            }
            if (t->reachedPage < prop.pagenr && !t->work.HeaderList.empty()) {
                if (t->tooTall)
                    prop.YOff = std::max(prop.YOff, y - r->Y + t->fixedHeaderHeight);
                else
                    RepeatHeaderRows(*t, prop, openRowOf(t), false);
                t->headerPage = prop.pagenr;
                t->headerBottom = r->Y + prop.YOff;
            } else if (t->headerPage == prop.pagenr) {
                // A later cell of the row goes on below them too.
                prop.YOff = std::max(prop.YOff, t->headerBottom - r->Y);
            }
            y = r->Y + prop.YOff;
        }
        if (carryCells)
            MoveRowLinesToPage(t->mergeFrames, oldPage, oldRect, prop.pagenr, prop.rectnr, y,
                               kLineFlagCarriedCell);
        // Raised only after the test for repeating header rows above, which would otherwise fail
        // on the first arrival.
        t->reachedPage = std::max(t->reachedPage, prop.pagenr);
    }
    for (OpenRow* row : FRows) {
        if (carryCells)
            MoveRowLinesToPage(row->frames, oldPage, oldRect, prop.pagenr, prop.rectnr, y,
                               kLineFlagCarriedCell);
        // The cell now starts on the new page, so BeforePageAdvance no longer takes a later page
        // end for a first line that did not fit.
        row->cellStartPage = prop.pagenr;
        row->cellStartIdx = page->LineCount();
    }
}

// Unlike the trial, this lays the rows out for good and takes them back only if they turn out too
// tall.
void TTableLayout::RepeatHeaderRows(OpenTable& t, TReformatProp& prop, TParagraph* skip,
                                    bool markPage) {
    TWPVirtPage* page = Page(prop.pagenr);
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!page || !r) return;
    std::vector<TParagraph*> rows;
    TParagraph* firstRow = t.table->ChildPar();
    for (TParagraph* row : t.work.HeaderList) {
        // A header row that is itself being split across pages, or that contains the open row,
        // must not be repeated above its own continuation.
        if (row == skip || (skip && row == skip->ParentRow())) continue;
        if (Has(wpfNoSecondTableHeaderRows) && row != firstRow) continue;
        rows.push_back(row);
        if (!FHeaderListGiven && int32_t(rows.size()) >= kMaxRepeatedHeaderRows) break;
    }
    if (rows.empty()) return;
    const int32_t first = page->LineCount();
    const int32_t rectLines = r->LineCount;
    TReformatProp at = prop;
    const int32_t end = LayOutCopyRows(rows, t, at, RowMode::Repeated);
    // A tenth of an inch must stay free: with maxh = 900 at 96 pixels per inch, rows may end at
    // 891 at the latest.
    if (end > r->maxh - FHost.HostYRes() / 10) {
        // Taller than the page allows: the rows are left out from now on.
        page->SetLineCount(first);
        // The rectangle keeps its own line count, so it has to go back together with the page's.
        if (TWPVirtPagePrintRect* rr = page->GetFreeRect(prop.rectnr)) rr->LineCount = rectLines;
        t.tooTall = true;
        t.fixedHeaderHeight = FHost.HostYRes() / 10;
        Doc()->_IllegalParHeightDuringReformat = true;
        prop.YOff = std::max(prop.YOff, t.fixedHeaderHeight);
        return;
    }
    // The page records the outermost table's rows: a later cell of the
    // same row continues below them, not below a nested table's.
    if (markPage) {
        page->FMode |= kPageModeHasHeaderRows;
        page->FHeaderRowHeight = r->Y + end;
    }
    prop.YOff = end;
}

// ---------------------------------------------------------------------------
// Frames

void TTableLayout::ExtendCellLinesToRowBottom(TCellBorder& frames, TWPVirtPage* page,
                                              int32_t pagenr, int32_t rectnr, int32_t bottom,
                                              bool continues, bool close) {
    // Sets the height of each frame recorded on this page and rectangle so that it ends at bottom.
    // continues marks a frame that goes on to another page; close ends it for good, and closed
    // entries are passed over by later calls, so a frame that ended at its own row is not
    // stretched again.
    if (!page) return;
    for (TBorderBoxStack& f : frames) {
        if (f.pagenr != pagenr || f.rectnr != rectnr || f.linenr <= 0 || f.Closed) continue;
        TWPVirtPageImageLineRef* l = page->LineAt(f.linenr - 1);
        if (!l) continue;
        const TWPVirtPagePrintRect* rect = page->GetFreeRect(rectnr);
        int32_t b = bottom;
        if ((f.lineflags & kLineFlagCellBox) == kLineFlagTableBox && rect)
            b = std::min(b, rect->Y + rect->maxh);
        // A frame closed at its row bottom that reaches the top margin is
        // marked as the first on the page; one that starts above the text
        // area (in the room a tall header took) moves down by that header
        // offset, never below the area's top, so it does not paint over
        // the header.
        if (close && rect && l->Y <= rect->Y) {
            // For an area starting at 100 and a frame at 80, a header offset of 15 moves it to 95
            // and one of 40 stops at 100. This must precede the height below, which is measured
            // from the final top.
            if (l->Y < rect->Y) l->Y = std::min(rect->Y, l->Y + page->FMarginHeaderTop);
            l->lineflags |= WPLineFlagFirstOnPage;
        }
        l->h = std::max(0, b - l->Y);
        if (continues) l->lineflags |= WPLineFlagContinues;
        if (close) {
            l->lineflags |= kLineFlagClosedFrame;
            f.Closed = true;
        }
    }
}

// Gives each open frame a new record at y on the new page and points its entry there. The old
// record stays as the part on the page before. Nothing happens when both pages are the same.
void TTableLayout::MoveRowLinesToPage(TCellBorder& frames, int32_t oldPage, int32_t oldRect,
                                      int32_t newPage, int32_t newRect, int32_t y,
                                      uint32_t addFlags) {
    TWPVirtPage* from = FBlock->GetAPage(oldPage);
    TWPVirtPage* to = Page(newPage);
    if (!from || !to || from == to) return;
    const int32_t dx = to->marginleft() - from->marginleft();
    for (TBorderBoxStack& f : frames) {
        // An entry moved by an earlier cell no longer names the old page and is skipped, so each
        // frame is carried over once however many cells of the row advance.
        if (f.pagenr != oldPage || f.rectnr != oldRect || f.linenr <= 0) continue;
        TWPVirtPageImageLineRef* old = from->LineAt(f.linenr - 1);
        if (!old) continue;
        old->lineflags |= WPLineFlagContinues;
        TWPVirtPageImageLineRef copy = *old;
        // The copy is taken after the old record was marked as continuing, so that mark has to be
        // cleared again; the new part counts as open until its own end is known.
        copy.lineflags = (old->lineflags & ~(WPLineFlagContinues | kLineFlagClosedFrame)) |
                         WPLineFlagCarriedFrame | addFlags;
        copy.x += dx;
        copy.Y = y;
        copy.h = 0;
        copy.extrah = 0;
        copy.NextLineNr = 0;
        f.linenr = to->AddLine(copy, newRect) + 1;
        f.pagenr = newPage;
        f.rectnr = newRect;
        f.lineflags = copy.lineflags;
        f.Closed = false;
    }
}

} // namespace verbora
