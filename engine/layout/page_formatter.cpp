#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_speed.h"
#include "engine/layout/line_breaker.h"
#include "engine/layout/inplace_editors.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/object_paint.h"
#include "engine/layout/image_object.h"

#include "engine/layout/line_align.h"
#include "engine/layout/page_columns.h"
#include "engine/layout/footnote_area.h"
#include "engine/layout/page_formatter_flow.h"
#include "engine/layout/page_formatter_lines.h"
#include "engine/layout/paragraph_objects.h"
#include "engine/layout/tab_stops.h"
#include "engine/layout/page_formatter_numbering.h"
#include "engine/layout/table_format.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/label_def.h"
#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/line_generation.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace verbora {

using kesto::platform::EWPException;
using kesto::platform::MulDiv;

namespace {

int32_t gPageLimit = WPDefaultReformatPageLimit;
int32_t gStepLimit = WPDefaultReformatStepLimit;
int32_t gStepsPerParagraph = WPDefaultReformatStepsPerParagraph;
int gStarted = 0;
std::unique_ptr<TWPSTDRTFBlockFormatter> gFormatter;

// The pages a walk skips looking for one with a free rectangle.
constexpr int32_t MaxPagesWithoutRect = 1000;
// Each FormatBlock call starts its step counter here.
constexpr int32_t FirstStep = 100;
// Bits of a paragraph's ParFlags: a style that always starts a page, and a
// break before every paragraph but the first.
constexpr int32_t WPParFlagStylePageBreak = 0x100;
constexpr int32_t WPParFlagPageBreakAfterFirst = 0x2000;
// A free rectangle whose column is balanced against the text above it.
constexpr int32_t WPRectFlagBalance = 1;
// Report groups and bands are at least this high (twips); hidden bands
// keep one twip.
constexpr int32_t BandMinHeightTw = 300;
constexpr int32_t HiddenBandHeightTw = 1;
// The lines a cell narrower than half an inch is broken into at most.
constexpr int32_t NarrowCellLines = 7;

// The cursor of a nested level (the children of a paragraph): it walks all
// its paragraphs, also where the level above lays out only its own
// paragraph (a cell of a row), or a cell would show its first child only.
TReformatProp NestedLevel(const TReformatProp& prop) {
    TReformatProp sub = prop;
    sub.OnlyThis = false;
    return sub;
}


// One line being built: the characters from CharStart, its geometry on the
// page and the spacing above it.
struct TOpenLine {
    int32_t CharStart = 0;
    int32_t CharLen = 0;
    int32_t x = 0;
    int32_t w = 0; // usable width
    int32_t h = 0;
    int32_t base = 0;
    int32_t spaceAbove = 0;
    // x is where the text starts. On the first line of a numbered
    // paragraph the number stands this far before it: the line record
    // starts at the number and carries the distance as its text offset.
    int32_t txoff = 0;
    bool hardEnd = false; // ended by a line feed
    bool hyphenated = false; // ends at a hyphenation point
    // The special-text kinds opened within the line (hyperlink, bookmark ...)
    TWPSpecialCharacterAttrKinds kinds;
    int32_t rectH = 0;    // height of the free rectangle the line goes into
    // What the line's tabs need of the walk; none: tabs keep their width.
    const TWPTabContext* tabs = nullptr;
};

// The state of one Format pass; freed on every way out.
class TFormatRun : public TTableLayoutHost {
public:
    TFormatRun(TWPRTFDataBlock* block, const TPassSetup& setup, TPassResult& result)
        : FBlock(block), FDoc(block->DataCollection()), FProps(block->RTFProps()),
          FFromPage(setup.FromPage), FToPage(setup.ToPage), FSetup(setup), FResult(result) {
        FXRes = FProps && FProps->FXPixelsPerInchCache > 0 ? FProps->FXPixelsPerInchCache : 96;
        FYRes = FProps && FProps->FYPixelsPerInchCache > 0 ? FProps->FYPixelsPerInchCache : 96;
        FScreenPixel =
            int32_t(std::nearbyint(double(FXRes) / std::max(1, WPScreenResolution()) + 0.49));
    }
    ~TFormatRun() override { CleanUp(); }

    void Pass(TParagraph* startpar);
    // The pass of the call this run is (1 for the first); the keep rules of
    // a second pass use the heights of the first.
    void SetPassNr(int32_t nr) { FPassNr = nr; }
    // A keep-with-next paragraph was met that asks for a second pass.
    bool KeepNFound() const { return FKeepNFound; }

    // What the table level uses of the run.
    TWPRTFDataBlock* HostBlock() override { return FBlock; }
    void HostFormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                         int32_t level) override {
        FormatBlock(par, prop, tableprop, level);
    }
    bool HostNextPage(TReformatProp& prop, TParagraph* par) override {
        return NextPage(prop, par, false);
    }
    void HostHardBreak(TParagraph* par, TReformatProp& prop) override { HardBreak(par, prop); }
    bool HostNeedsPageBreakBefore(TParagraph* par, const TReformatProp& prop) override {
        return NeedsPageBreakBefore(par, prop);
    }
    int32_t HostBottomLimit(const TReformatProp& prop) override { return BottomLimit(prop); }
    void HostCutBack(const TReformatProp& snap, int32_t lines, int32_t images, int32_t rectLines,
                     int32_t lastPage) override {
        CutBack(snap, lines, images, lastPage, rectLines);
    }
    bool HostOverflow() const override { return FOverflow; }
    TWPFormatNumbering& HostNumbering() override { return FNumbering; }
    void HostAddWork(TParagraph* par) override { FWorkList.push_back(par); }
    int32_t HostXRes() const override { return FXRes; }
    int32_t HostYRes() const override { return FYRes; }
    int32_t HostScreenPixel() const override { return FScreenPixel; }

private:
    TWPVirtPage* Page(const TReformatProp& prop) { return FBlock->GetPages(prop.pagenr); }
    TWPVirtPagePrintRect* Rect(const TReformatProp& prop) {
        return Page(prop)->GetFreeRect(prop.rectnr);
    }
    int32_t BottomLimit(const TReformatProp& prop);
    bool SinglePageBlock() const {
        return FBlock->Kind() != wpIsBody && FBlock->Kind() != wpIsFootnote &&
               !FBlock->FAllowMultiPage;
    }

    void FormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop, int32_t level);
    void FormatTextPar(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                       int32_t level, bool withChildren, int32_t breakBeforeLine = -1);
    // Lays a text paragraph out with the keep rules (keep together, widows,
    // orphans): it is retried at most once.
    void FormatTextParKept(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                           int32_t level, bool withChildren);
    // Takes back what was laid out after a snapshot: the snapshot's page
    // keeps its first lines and images (its rectangle its first
    // `rectLines`, the rectangles after it none; counts left alone when
    // negative), the later pages up to `lastPage` are emptied.
    void CutBack(const TReformatProp& snap, int32_t lines, int32_t images, int32_t lastPage,
                 int32_t rectLines = -1);
    // Finds the characters of the line starting at `pos` for the usable
    // width; answers the position after the line.
    int32_t BreakLine(TParagraph* par, int32_t pos, int32_t maxLen, bool noWrap, TOpenLine& line);
    void ApplyLineSpacing(TParagraph* par, TOpenLine& line, int32_t lineNr);
    // Whether `par` is numbered (it has a number and a numbering style
    // that counts), and the width its number takes with the gap after it,
    // measured by the engine in its number-only mode.
    bool NumberWidth(TParagraph* par, int32_t& width);
    void FinishLine(TParagraph* par, TReformatProp& prop, TOpenLine& line, int32_t lineNr,
                    bool lastLine, int32_t padB, int32_t spaceAfter, uint32_t extraFlags);
    bool NextPage(TReformatProp& prop, TParagraph* par, bool hard);
    // Continues in the next free rectangle (a column or label) of the page,
    // or on the next page. Without `force` it only moves down by `pending`
    // when that still fits; answers whether a new rectangle or page began.
    bool NextFreeRect(TReformatProp& prop, TParagraph* par, bool force, int32_t pending = 0);
    bool NeedsPageBreakBefore(TParagraph* par, const TReformatProp& prop);
    // The hard break before `par`: to the next label in label-sheet mode,
    // else to the next page; a section it opens is in force on that page.
    void HardBreak(TParagraph* par, TReformatProp& prop);
    // What a paragraph that opens a section changes: the section in force,
    // the page numbers; and the restart base of paprPagenrRestart.
    void StartSectionInReformat(TParagraph* par, TReformatProp& prop, bool keepPageSection);
    // A paragraph of the block's top level that asks for other text
    // columns than those the cursor is in starts them below what the page
    // holds so far.
    void ApplyColumns(TParagraph* par, TReformatProp& prop);
    bool ColumnsApply() const;
    // The widths the columns of the section `par` stands in have, when
    // they differ; nullptr for equal columns.
    const TWPColumnWidths* SectionColumnWidths(TParagraph* par) const;
    // A paragraph that starts a column (paprNewColumn) goes to the next
    // column, or to the next page from the last column and where the text
    // runs in one column; at the top of a column it stays there.
    void ColumnBreak(TParagraph* par, TReformatProp& prop);
    // Outline counters restarted by the section `par` opens, before the
    // paragraph itself is numbered.
    void ResetNumbersForSection(TParagraph* par);
    // The keep-with-next test of a second pass: a chain that would end near
    // the bottom moves to the next rectangle or page, once per page.
    void CheckKeepWithNext(TParagraph* par, TReformatProp& prop, int32_t level);
    // An outline paragraph that fits a page with the start of the text after
    // it, but not the rest of this one, moves to the next page.
    void KeepOutlineWithNext(TParagraph* par, TReformatProp& prop);
    // Finds room for a line beside the page's floating objects: moves its
    // start right or the line down, and narrows it at its right end.
    // Answers false when the line went on to the next rectangle or page.
    // `firstW` and `firstH` are what the line's first piece needs (-1: its
    // first character).
    bool RoomBesideObjects(TParagraph* par, TReformatProp& prop, int32_t pos, TOpenLine& line,
                           int32_t right, int32_t firstW = -1, int32_t firstH = -1);
    // A report group or band: its opening line, its children below it and,
    // for a group, its closing line.
    void FormatBand(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop, int32_t level);
    // Moves a keep-with-next chain that fits a page but not the rest of
    // this one to the next page (once per page).
    void KeepWithNext(TParagraph* par, TReformatProp& prop);
    void CenterPagesVertically();
    // Enters the images standing in the text of the line into the page's
    // image list: on the line's base line when they are lower than its
    // ascent, else at the line top. Called before the line is finished.
    void EnterInlineImages(TParagraph* par, TReformatProp& prop, const TOpenLine& line);
    // Enters a named bookmark met in a line of `par` on page `pagenr` into
    // the block's bookmark index (the list not in use during the run): the
    // first paragraph of a name wins; a paragraph laid out again (moved by
    // a keep rule) takes its new page.
    void NoteBookmark(const QString& name, TParagraph* par, int32_t pagenr);
    void CleanUp();
    // Whether a FormatBlock call that has taken `steps` steps must give up.
    bool StepLimitReached(int32_t steps);
    // Notes the state at the start of page `pagenr` for a later resume.
    void NoteStartState(const TReformatProp& prop, TParagraph* par);
    // The run's state as `par` is about to be laid out at `prop`, and the
    // way back to it: the page cut back to what it held then, the pages
    // after it up to `lastPage` emptied.
    TPageStartState TakeState(const TReformatProp& prop, TParagraph* par) const;
    void RestoreState(const TPageStartState& st, TReformatProp& prop, int32_t lastPage);
    // Notes, before a paragraph of the top level is laid out in columns,
    // the state from which the column group it goes into can be laid out
    // again.
    void NoteColumnStart(const TReformatProp& prop, TParagraph* par);
    // Balances the columns of the group the cursor is in, which end here
    // (the text after them asks for other columns, or the block ends):
    // the text of the group on this page is laid out again with the
    // columns cut to the least height that holds it, so that they end
    // about level. `next` is the paragraph after the group (nullptr at the
    // block's end).
    void BalanceColumns(TReformatProp& prop, TParagraph* next);
    // True when `par`, about to begin on the page of `prop`, began that
    // page in the old layout too, with everything the rest of the layout
    // depends on equal, and no paragraph after it changed: the rest would
    // come out as it was. The old page's lines from there on and the old
    // pages after it are then taken over.
    bool MeetOldLayout(const TReformatProp& prop, TParagraph* par);

    TWPRTFDataBlock* FBlock;
    TWPRTFDataCollectionBase* FDoc;
    TWPRTFProps* FProps;
    int32_t FFromPage;
    int32_t FToPage;
    const TPassSetup& FSetup;
    TPassResult& FResult;
    int32_t FXRes = 96, FYRes = 96;
    TParagraph* FStartPar = nullptr;
    int32_t FPageNrBase = 0;
    int32_t FEmptyPagesBeyondLimit = 0;
    // The steps a FormatBlock call may take; counted once, when a call first
    // passes the step limit.
    int64_t FStepAllowance = -1;
    bool FInNextPage = false;
    bool FOverflow = false;
    bool FCleaned = false;
    // The page and rectangle a keep-with-next chain was moved to or found
    // too tall for.
    int32_t FKeepNPage = -1;
    int32_t FKeepNRect = 0;
    // One screen pixel in layout pixels: a tolerance of width and height tests.
    int32_t FScreenPixel = 1;
    TWPFormatNumbering FNumbering;
    // The running page number and the number within the section, of the
    // page being filled.
    int32_t FPageNr = 1;
    int32_t FPageNrInSection = 1;
    int32_t FPassNr = 1;
    bool FKeepNFound = false;
    // The paragraph of the last line finished (a page advance inside it
    // does not start a page at it).
    TParagraph* FPlacedPar = nullptr;
    // The pass has laid out the last paragraph an edit marked.
    bool FPassedChanges = false;
    // The text columns in force: a new page is divided into them.
    TWPColumnSetting FColumns;
    // Balancing columns: the state from which the column group the cursor
    // is in can be laid out again (the page and first rectangle of the
    // group in Group*), the state at the start of the last top-level
    // paragraph laid out in columns, and, while a group is laid out again,
    // the bottom its columns are cut to and the paragraph it ends before.
    struct ColumnStart {
        bool valid = false;
        int32_t groupPage = -1, groupFirst = -1;
        TPageStartState state;
    };
    ColumnStart FColumnStart;
    ColumnStart FLastParStart;
    bool FBalancing = false;
    int32_t FBalancePage = -1, FBalanceFirst = -1, FBalanceCount = 0, FBalanceBottom = 0;
    TParagraph* FBalanceStop = nullptr;
    // The last page whose columns were balanced: its start is not kept for
    // resuming (its paragraphs stand elsewhere than the pass noted).
    int32_t FBalancedPage = -1;
    // Merge-state objects handed to paragraphs during the pass.
    std::vector<TParagraph*> FWorkList;
    // The bookmark names entered in this pass: their index in the list and
    // the paragraph that holds them.
    QHash<QString, std::pair<int, TParagraph*>> FBookmarks;
    // The table and row levels.
    TTableLayout FTables{*this};
    // The footnotes of the body and the room they take at each page's foot.
    std::unique_ptr<TWPFootnoteArea> FNotes;
};

void TFormatRun::EnterInlineImages(TParagraph* par, TReformatProp& prop, const TOpenLine& line) {
    if (!par->HasObjects()) return;
    TWPVirtPage* page = Page(prop);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t top = (r ? r->Y : 0) + prop.YOff + line.spaceAbove;
    // A bordered cell paragraph draws its frame on the line top.
    const int32_t frameGap =
        par->prop.contains(paprIsTable) && par->AGetDef(WPAT_BorderFlags, 0) != 0 ? FScreenPixel
                                                                                  : 0;
    const int32_t end =
        std::min<int32_t>(line.CharStart + line.CharLen, int32_t(par->CharPos.size()));
    // Each character's xoff is its distance from the one before it, after
    // tabs and alignment (the first one's is the alignment offset).
    int32_t x = line.x;
    for (int32_t k = line.CharStart; k < end; ++k) {
        const TWPCharPos& c = par->CharPos[size_t(k)];
        x += c.xoff;
        const bool hidden =
            size_t(k) < par->CharAttr.size() && (std::as_const(par->CharAttr)[size_t(k)] & WPCharFlagHidden);
        TWPTextObj* obj = par->IsCharObject(k) ? par->GetObjectRef(k) : nullptr;
        if (obj && !hidden && obj->ObjType() == wpobjImage &&
            !obj->Mode().contains(wpobjRelativeToPage) &&
            !obj->Mode().contains(wpobjRelativeToParagraph)) {
            TWPVirtPageImageMode mode;
            int32_t y = top + line.base - c.Height;
            if (c.Height >= line.base) {
                mode.insert(wpImagePositionedAsChar);
                y = top + frameGap;
            }
            int32_t nr = -1;
            page->AddImage(nr, obj, x, y, c.Width, c.Height, mode);
        }
    }
}

void TFormatRun::NoteBookmark(const QString& name, TParagraph* par, int32_t pagenr) {
    kesto::platform::StringList& list = FBlock->BookmarkListNotInUse();
    // Pages are entered counted from 1.
    void* page = kesto::platform::StringList::IntToObject(pagenr + 1);
    auto it = FBookmarks.find(name);
    if (it == FBookmarks.end())
        FBookmarks.insert(name, {list.AddObject(name, page), par});
    else if (par && it->second == par)
        list.SetObjects(it->first, page);
}

int32_t TFormatRun::BottomLimit(const TReformatProp& prop) {
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return 0;
    int32_t maxh = r->maxh;
    const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
    if (FDoc->FormatOptionsEx2().contains(wpfIgnoreSoftPagebreaks) ||
        (labels && !FDoc->FormatOptionsEx2().contains(wpfLabelAllowSoftPagebreak)))
        maxh *= 3;
    int32_t limit = r->Y + maxh;
    if (FNotes && FNotes->Active()) limit -= FNotes->Reserved(Page(prop));
    if (FBalancing && prop.pagenr == FBalancePage && prop.rectnr >= FBalanceFirst &&
        prop.rectnr < FBalanceFirst + FBalanceCount)
        limit = std::min(limit, FBalanceBottom);
    return limit;
}

void TFormatRun::CleanUp() {
    if (FCleaned) return;
    FCleaned = true;
    kesto::platform::StringList& marks = FBlock->BookmarkListNotInUse();
    marks.Sort();
    FBlock->ToggleBookmarkList();
    for (TParagraph* p : FWorkList)
        if (p) p->SetTemporaryParams(nullptr);
    FWorkList.clear();
    FBlock->FCurrentFormatPar = nullptr;
    FBlock->FCurrentFormatPosInPar = 0;
}

void TFormatRun::KeepWithNext(TParagraph* par, TReformatProp& prop) {
    // With the two-pass keep the first pass only notes that a chain exists.
    if (FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) &&
        !FDoc->FormatOptions().contains(wpfIgnoreKeepN) && prop.table_col == 0 &&
        par->AGetDefInherited(WPAT_ParKeepN, 0) != 0)
        FKeepNFound = true;
    if (FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) ||
        FDoc->FormatOptions().contains(wpfIgnoreKeepN) || prop.table_col > 0 ||
        prop.footerheight < -99000 || par->AGetDefInherited(WPAT_ParKeepN, 0) == 0 ||
        (FKeepNPage == prop.pagenr && FKeepNRect == prop.rectnr) || prop.YOff <= 0)
        return;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    const int32_t limit = BottomLimit(prop);
    const int32_t y = r->Y + prop.YOff;
    // The heights the paragraphs had when last laid out; the paragraph
    // after the last keep-with-next one belongs to the chain.
    int32_t sum = 0;
    for (TParagraph* q = par; q; q = q->NextPar()) {
        sum += q->Height(true);
        if (y + sum >= limit || q->AGetDefInherited(WPAT_ParKeepN, 0) == 0) break;
    }
    // Columns and labels are rectangles of their own: a chain that fits
    // one moves to the next rectangle, which may be on the same page.
    if (sum > r->maxh + prop.footerheight) {
        FKeepNPage = prop.pagenr;
        FKeepNRect = prop.rectnr;
    } else if (y + sum > limit + 2 * FScreenPixel) {
        if (NextFreeRect(prop, par, true)) {
            FKeepNPage = prop.pagenr;
            FKeepNRect = prop.rectnr;
        }
    }
}

// Moves the text of every page with lines to the page's vertical middle; a
// text taller than the page moves up.
void TFormatRun::CenterPagesVertically() {
    const int32_t count =
        FBlock->Kind() == wpIsBody || FBlock->Kind() == wpIsFootnote ? FBlock->_PageListCount() : 1;
    // Pages before the pass's first page were centred when laid out.
    for (int32_t i = std::max(0, FFromPage); i < count; ++i) {
        TWPVirtPage* page = FBlock->GetPages(i);
        if (!page || page->LineCount() == 0) continue;
        int32_t minY = INT32_MAX, maxY = INT32_MIN;
        for (int32_t n = 0; n < page->LineCount(); ++n) {
            const TWPVirtPageImageLineRef* l = page->LineAt(n);
            minY = std::min(minY, l->Y);
            maxY = std::max(maxY, l->Y + l->h);
        }
        const int32_t d = (page->Height() - (maxY - minY)) / 2 - minY;
        if (d == 0) continue;
        for (int32_t n = 0; n < page->LineCount(); ++n)
            page->LineAt(n)->Y += d;
        for (int32_t n = 0; n < page->ImageRefCount(); ++n)
            if (TWPVirtPageImage* img = page->GetImageRef(n)) img->y += d;
    }
}

bool TFormatRun::NeedsPageBreakBefore(TParagraph* par, const TReformatProp& prop) {
    const TWPFormatOptionsEx2 ex2 = FDoc->FormatOptionsEx2();
    if (ex2.contains(wpfIgnoreHardPagebreaks) || par->Hidden()) return false;
    if (FBlock->FInSpecialReformat) return false;
    if (par->prop.contains(paprNewPage)) return true;
    // A section with a page size of its own needs a page of that size.
    if (par->prop.contains(paprNewSection) && par->SectionID != 0 && !prop.IsNewPage &&
        ex2.contains(wpfSectionsWithPagesizeStartNewPage)) {
        const TWPRTFSectionProps* next = FDoc->GetSectionProps(par->SectionID);
        if (next->Select().contains(wpsec_PageSize) &&
            !next->SamePageSize(FDoc->GetSectionProps(FDoc->NewSectionIDInReformat())))
            return true;
    }
    TWPTextStyle* base = par->ABaseStyle();
    const int32_t styleFlags = base ? base->AGetDefInherited(WPAT_ParFlags, 0) : 0;
    if (styleFlags & WPParFlagStylePageBreak) return true;
    return par->PrevPar() &&
           ((styleFlags | par->AGetDef(WPAT_ParFlags, 0)) & WPParFlagPageBreakAfterFirst);
}

void TFormatRun::HardBreak(TParagraph* par, TReformatProp& prop) {
    if (par == FStartPar) {
        // The first paragraph of the run already starts its page.
        Page(prop)->SetStartedWithFF(true);
        return;
    }
    FBlock->FCurrentFormatPar = par;
    const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
    if (!FBlock->FInSpecialReformat &&
        ((par->prop.contains(paprNewSection) && par->SectionID != 0) || labels)) {
        FDoc->SetNewSectionIDInReformat(par->SectionID);
        // The page that follows is the first of the section.
        FPageNrInSection = 0;
        FDoc->FNewSectionPageOffset = prop.pagenr + 1;
        FDoc->LatelyDeletedObjects().clear();
    }
    const bool advanced = labels ? NextFreeRect(prop, par, true) : NextPage(prop, par, true);
    if (advanced && !FOverflow) {
        Page(prop)->SetStartedWithFF(true);
        Page(prop)->SetStartPar(par);
    }
    prop.IsNewPage = true;
}

void TFormatRun::FormatBand(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                            int32_t level) {
    if (NeedsPageBreakBefore(par, prop)) {
        HardBreak(par, prop);
        if (FOverflow) return;
    }
    const int32_t minHeight = MulDiv(BandMinHeightTw, FYRes, 1440);
    const int32_t height = FDoc->FormatOptionsEx2().contains(wpHideReporterBands)
                               ? MulDiv(HiddenBandHeightTw, FYRes, 1440)
                               : minHeight;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (r && r->Y + prop.YOff + minHeight > BottomLimit(prop)) {
        NextPage(prop, par, false);
        if (FOverflow) return;
    }
    par->pagenr = prop.pagenr - FPageNrBase;
    auto bandLine = [&](uint32_t flags, int32_t lineNr) {
        TOpenLine line;
        line.x = 0;
        line.w = Page(prop)->Width();
        line.h = height;
        FinishLine(par, prop, line, lineNr, true, 0, 0, flags);
    };
    for (TLine& l : par->Lines)
        l.PageLineNr = 0;
    bandLine(WPLineFlagBandStart, 0);
    par->LimitLines(1);
    if (par->HasChildren() && !par->prop.contains(paprIsCollapsed)) {
        TReformatProp sub = NestedLevel(prop);
        sub.LastLinePage = -1;
        sub.LastLineNr = -1;
        if (!par->prop.contains(paprIsTable))
            sub.extra_paddl = sub.extra_paddr = sub.extra_paddt = sub.extra_paddb = 0;
        FormatBlock(par->ChildPar(), sub, tableprop, level + 1);
        prop.TakePositionFrom(sub);
        prop.IsNewPage = sub.IsNewPage;
        if (FOverflow) return;
    }
    if (par->ParagraphType() == wpIsReportGroup) {
        // The closing line is a record of the page only: the group's one
        // formatted line stays its opening line.
        std::vector<TLine> opening = par->Lines;
        bandLine(WPLineFlagGroupEnd, 1);
        par->Lines = opening;
        LinesChanged();
    }
}

void TFormatRun::CheckKeepWithNext(TParagraph* par, TReformatProp& prop, int32_t level) {
    if (!FDoc->FormatOptionsEx2().contains(wpfNewKeepNSupport) ||
        FDoc->FormatOptions().contains(wpfIgnoreKeepN) || level != 0 ||
        FBlock->FInSpecialReformat || FPassNr < 2 || prop.YOff <= 0)
        return;
    TWPVirtPage* page = Page(prop);
    auto keepsN = [](TParagraph* q) { return q->AGetDefInherited(WPAT_ParKeepN, 0) != 0; };
    if (!keepsN(par)) {
        page->IgnoreKeepN = false;
        return;
    }
    TParagraph* prev = par->PrevPar();
    if (page->IgnoreKeepN || (prev && keepsN(prev))) return;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    const int32_t sum = WPKeepNChainHeight(par, r->maxh);
    if (sum > 0 && prop.YOff + sum >= r->maxh - FYRes / 3)
        if (NextFreeRect(prop, par, true) && !FOverflow) Page(prop)->IgnoreKeepN = true;
}

void TFormatRun::KeepOutlineWithNext(TParagraph* par, TReformatProp& prop) {
    if (!FDoc->FormatOptions().contains(wpfKeepOutlineWithNext) || prop.table_col > 0 ||
        prop.footerheight < -99000 || prop.YOff <= 0 ||
        par->AGetDefInherited(WPAT_ParIsOutline, 0) == 0)
        return;
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    const int32_t h = WPKeepOutlineHeight(par, FDoc->_KeepOutlineWithNextLineCount);
    if (r->Y + prop.YOff + h > BottomLimit(prop) && h <= r->maxh) NextFreeRect(prop, par, true);
}

bool TFormatRun::RoomBesideObjects(TParagraph* par, TReformatProp& prop, int32_t pos,
                                   TOpenLine& line, int32_t right, int32_t firstW,
                                   int32_t firstH) {
    TWPVirtPage* page = Page(prop);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t top = r ? r->Y : 0;
    // The first piece of the line: its first character.
    const TWPCharPos* cp = size_t(pos) < par->CharPos.size() ? &par->CharPos[size_t(pos)] : nullptr;
    const int32_t w0 = firstW >= 0 ? firstW : (cp ? cp->Width : 0);
    const int32_t h0 = firstH > 0 ? firstH : (cp && cp->Height > 0 ? cp->Height : FYRes / 10);
    for (;;) {
        const int32_t y = top + prop.YOff + line.spaceAbove;
        int32_t x = line.x, until = -1;
        const TWPVirtPageFindMode found = page->FindStartPos(line.x, x, right, y, w0, h0, until);
        if (found != wpNoSpaceAtAll) {
            if (found == wpFoundXY) line.x = x;
            int32_t end = line.x;
            if (page->FindEndPos(end, right, y, w0, h0) == wpFoundXY) right = std::min(right, end);
            line.w = std::max(0, right - line.x);
            return true;
        }
        // Down to the object's bottom, or a sixteenth of an inch.
        const int32_t down = until > y ? until - y : std::max(1, FYRes / 16);
        if (y + down + h0 <= BottomLimit(prop)) {
            prop.YOff += down;
            continue;
        }
        // No room left beside the objects on this page.
        if (par->IsCharObject(pos) && cp && cp->Width >= 2 && cp->Height >= 2) {
            TWPCharPos& c = par->CharPos[size_t(pos)];
            int32_t w = c.Width, h = c.Height >= 32001 ? 0 : c.Height;
            WPFitObjectSize(w, h, std::max(1, right - line.x), std::max(1, BottomLimit(prop) - y));
            c.Width = uint16_t(w);
            c.Height = uint16_t(h);
            c.BASE = uint16_t(std::min<int32_t>(c.BASE, h));
            FDoc->StatusMsg(WPStatusImageShrinked, QString::fromLatin1(WPMsgImageShrinked) +
                                                       QString::number(prop.pagenr + 1));
            line.w = std::max(0, right - line.x);
            return true;
        }
        FDoc->StatusMsg(WPStatusNoRoomBesideObjects, QString::fromLatin1(WPMsgNoRoomBesideObjects));
        NextFreeRect(prop, par, true);
        return false;
    }
}

void TFormatRun::ResetNumbersForSection(TParagraph* par) {
    if (FBlock->FInSpecialReformat || !par->prop.contains(paprNewSection) || par->SectionID == 0)
        return;
    if (FDoc->GetSectionProps(par->SectionID)->Select().contains(wpsec_ResetOutlineNums))
        FNumbering.ClearCounters();
}

void TFormatRun::StartSectionInReformat(TParagraph* par, TReformatProp& prop,
                                        bool keepPageSection) {
    TWPVirtPage* page = Page(prop);
    const bool startsPage = page->LineCount() == 0;
    if (!FBlock->FInSpecialReformat && par->prop.contains(paprNewSection) && par->SectionID != 0) {
        FDoc->SetNewSectionIDInReformat(par->SectionID);
        const TWPRTFSectionProps* s = FDoc->GetSectionProps(par->SectionID);
        if (s->Select().contains(wpsec_ResetPageNumber) ||
            FDoc->FormatOptionsEx2().contains(wpfSectionsRestartPageNumbers)) {
            FPageNr = 1;
            if (startsPage) page->FPagenrAsDefined = 1;
        }
        FPageNrInSection = 1;
        // A section that starts its page numbers that page: the final
        // numbering walk goes by the pages' sections.
        if (startsPage) {
            page->FRTFPageNrInSection = 1;
            if (!keepPageSection) page->SetSectionID(FDoc->NewSectionIDInReformat());
        }
        FDoc->FNewSectionPageOffset = par == FBlock->_FFirstPar() ? 0 : prop.pagenr;
        const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
        if (labels) {
            if (!keepPageSection) page->SetSectionID(par->SectionID);
            const TWPVirtPageImageLineRef* only = page->LineAt(0);
            if (page->LineCount() == 0 ||
                (page->LineCount() == 1 && only && (only->lineflags & WPLineFlagCarriedFrame))) {
                FBlock->InitPage(page, prop.pagenr + 1);
                if (const TWPVirtPagePrintRect* r = Rect(prop)) prop.area_w = r->w;
            }
        }
    }
    if (par->prop.contains(paprPagenrRestart)) {
        FPageNrBase = prop.pagenr;
        page->SetPagenrOffset(FPageNrBase);
    }
}

bool TFormatRun::ColumnsApply() const {
    // Labels and rectangles of the page-measure hook have their own layout.
    return FBlock->Kind() == wpIsBody && !FBlock->FInSpecialReformat &&
           !(FDoc->LabelDef() && FDoc->LabelDef()->Active()) && !FDoc->_InternOnMeasurePage &&
           !FDoc->_InternOnMeasurePage_PaintEngine;
}

const TWPColumnWidths* TFormatRun::SectionColumnWidths(TParagraph*) const {
    return nullptr;
}

void TFormatRun::ApplyColumns(TParagraph* par, TReformatProp& prop) {
    if (!ColumnsApply()) return;
    const TWPColumnSetting want = WPColumnsOf(par, SectionColumnWidths(par));
    TWPVirtPage* page = Page(prop);
    if (!page || page->_AbortInit || WPColumnsMatch(page, prop.rectnr, want)) return;
    // Columns that end here end level.
    if (FColumns.count > 1) {
        BalanceColumns(prop, par);
        page = Page(prop);
        if (!page || FOverflow) return;
    }
    const TWPVirtPagePrintRect* r = Rect(prop);
    if (!r) return;
    // Below everything the page holds so far.
    const int32_t top = WPLowestLineOnPage(page, r->Y + prop.YOff);
    prop.rectnr = WPStartColumns(page, prop.rectnr, top, want);
    FColumns = want;
    prop.YOff = 0;
    if (const TWPVirtPagePrintRect* now = Rect(prop)) {
        prop.area_x = 0;
        prop.area_w = now->w;
        // Text below the columns' end starts the next page.
        if (now->maxh <= 0) NextPage(prop, par, false);
    }
}

void TFormatRun::ColumnBreak(TParagraph* par, TReformatProp& prop) {
    if (par == FStartPar || par->Hidden() || FBlock->FInSpecialReformat ||
        FDoc->FormatOptionsEx2().contains(wpfIgnoreHardPagebreaks))
        return;
    if (prop.YOff == 0) return; // nothing stands in this column yet
    FBlock->FCurrentFormatPar = par;
    const int32_t page = prop.pagenr;
    NextFreeRect(prop, par, true);
    if (prop.pagenr != page && !FOverflow) Page(prop)->SetStartPar(par);
}

bool TFormatRun::NextFreeRect(TReformatProp& prop, TParagraph* par, bool force, int32_t pending) {
    TWPVirtPage* page = Page(prop);
    const TWPVirtPagePrintRect* r = Rect(prop);
    const int32_t y = (r ? r->Y : 0) + prop.YOff;
    page->Fmaxy_on_page = std::max(page->Fmaxy_on_page, y);
    if (!force && y + std::max(pending, 1) <= BottomLimit(prop) - prop.footerheight) {
        prop.YOff += pending;
        return false;
    }
    prop.Mode.erase(wpfrmForceNewPageAtStart);
    if (prop.rectnr + 1 >= page->FreeRectCount()) return NextPage(prop, par, false);
    if (prop.LastLinePage == prop.pagenr)
        if (TWPVirtPageImageLineRef* l = page->LineAt(prop.LastLineNr))
            l->lineflags |= WPLineFlagContinues;
    ++prop.rectnr;
    TWPVirtPagePrintRect* next = Rect(prop);
    if (next->Flags & WPRectFlagBalance) {
        // A balanced column starts below what the page holds so far.
        next->Flags &= ~WPRectFlagBalance;
        next->Y = std::max(next->Y, page->Fmaxy_on_page);
    }
    // Inside a table the cursor keeps its cell's area.
    if (prop.table_col == 0 && prop.tblarea_w == 0) {
        prop.area_x = 0;
        prop.area_w = next->w;
    }
    prop.YOff = 0;
    prop.IsNewPage = true;
    return true;
}

bool TFormatRun::NextPage(TReformatProp& prop, TParagraph* par, bool hard) {
    if (FInNextPage || FTables.AdvanceBlocked()) return false;
    FInNextPage = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{FInNextPage};
    prop.parminheight = 0;
    TWPVirtPage* page = Page(prop);
    // A page too small for any line would make pages without end.
    if (prop.pagenr > gPageLimit && page->LineCount() == 0) {
        if (FEmptyPagesBeyondLimit >= WPReformatEmptyPagesAllowed) {
            FDoc->_PageSizeToSmallError = true;
            throw EWPException(QString::fromLatin1(WPMsgPageTooSmall) +
                               QString::number(gPageLimit) + QLatin1Char(']'));
        }
        ++FEmptyPagesBeyondLimit;
    } else {
        FEmptyPagesBeyondLimit = 0;
    }
    if (prop.LastLinePage == prop.pagenr)
        if (TWPVirtPageImageLineRef* l = page->LineAt(prop.LastLineNr))
            l->lineflags |= WPLineFlagContinues;
    if ((FBlock->FInSpecialReformat && !FBlock->FAllowMultiPage) || SinglePageBlock()) {
        FOverflow = true;
        return false;
    }
    FTables.BeforePageAdvance(prop);
    const int32_t oldPage = prop.pagenr, oldRect = prop.rectnr;
    ++prop.pagenr;
    page = FBlock->GetPages(prop.pagenr);
    // A page an earlier cell of the same row already went on to is continued.
    const bool again = FTables.PageReached(prop.pagenr);
    // Lines an earlier run left on the page go, unless the document keeps
    // them (a row laid out again in place); a hard break always starts clean.
    if (!again && (hard || !FDoc->_DontCleanPageInReformat)) page->SetLineCount(0);
    if (!again) {
        page->FMode = 0;
        page->FHeaderRowHeight = 0;
        page->SetPagenrOffset(FPageNrBase);
        page->SetSectionID(FDoc->NewSectionIDInReformat());
        page->FPagenrAsDefined = ++FPageNr;
        page->FRTFPageNrInSection = ++FPageNrInSection;
        // The text columns in force go on on the new page.
        if (ColumnsApply()) {
            WPResetColumns(page);
            if (FColumns.count > 1)
                WPStartColumns(page, 0, page->FreeRectCount() ? page->FreePageRects()[0].Y : 0,
                               FColumns);
        }
    }
    if (par && !again) {
        // Only a page that opens with the paragraph's first line starts at
        // it: a speed reformat lays its start paragraph out from the top.
        page->SetStartPar(par != FPlacedPar ? par : nullptr);
        page->SetLastTextPar(par);
    }
    prop.YOff = 0;
    prop.rectnr = 0;
    prop.IsNewPage = true;
    // Inside a table the cursor keeps its cell's area. A page the measure
    // hook set up may be of another width: then every level that is no
    // cell, the table level too, takes the new rectangle's width.
    const bool remeasured = FBlock->fMeasurePage || page->_AbortInit;
    if (prop.table_col == 0 && (prop.tblarea_w == 0 || remeasured)) {
        if (const TWPVirtPagePrintRect* r = Rect(prop)) prop.area_w = r->w;
        if (prop.tblarea_w == 0) prop.area_x = 0;
    }
    FTables.AfterPageAdvance(prop, oldPage, oldRect, again);
    return true;
}

void TFormatRun::NoteStartState(const TReformatProp& prop, TParagraph* par) {
    std::vector<TPageStartState>* starts = FSetup.Starts;
    if (!starts || prop.pagenr < 0 || FBalancing || prop.pagenr <= FBalancedPage) return;
    if (int32_t(starts->size()) <= prop.pagenr) starts->resize(size_t(prop.pagenr) + 1);
    TPageStartState& st = (*starts)[size_t(prop.pagenr)];
    if (st.StartPar) return; // the first paragraph begun on the page counts
    if (!FBlock->GetAPage(prop.pagenr)) return;
    st = TakeState(prop, par);
}

TPageStartState TFormatRun::TakeState(const TReformatProp& prop, TParagraph* par) const {
    TPageStartState st;
    const TWPVirtPage* page = FBlock->GetAPage(prop.pagenr);
    if (!page) return st;
    st.StartPar = par;
    st.Prop = prop;
    st.PageLines = page->LineCount();
    st.PageImages = page->ImageRefCount();
    st.LastPrintedYPos = page->LastPrintedYPos();
    st.LastPrintedXPos = page->LastPrintedXPos();
    st.MaxYOnPage = page->Fmaxy_on_page;
    st.PageNrBase = FPageNrBase;
    st.SectionID = FDoc->NewSectionIDInReformat();
    st.NewSectionPageOffset = FDoc->FNewSectionPageOffset;
    st.EmptyPagesBeyondLimit = FEmptyPagesBeyondLimit;
    st.KeepNPage = FKeepNPage;
    st.KeepNRect = FKeepNRect;
    st.PageNr = FPageNr;
    st.PageNrInSection = FPageNrInSection;
    st.Numbering = FNumbering;
    st.Rects = page->FreePageRects();
    st.IgnoreKeepN = page->IgnoreKeepN;
    st.Columns = FColumns;
    return st;
}

void TFormatRun::RestoreState(const TPageStartState& st, TReformatProp& prop, int32_t lastPage) {
    CutBack(st.Prop, st.PageLines, st.PageImages, lastPage);
    if (TWPVirtPage* page = FBlock->GetAPage(st.Prop.pagenr)) {
        page->ClearLastPrintedYPos();
        page->SetLastPrintedYPos(st.LastPrintedYPos);
        page->SetLastPrintedXPos(st.LastPrintedXPos);
        page->Fmaxy_on_page = st.MaxYOnPage;
        page->IgnoreKeepN = st.IgnoreKeepN;
        page->SetFreeRectCount(int32_t(st.Rects.size()));
        for (size_t r = 0; r < st.Rects.size(); ++r)
            *page->GetFreeRect(int32_t(r)) = st.Rects[r];
    }
    FPageNrBase = st.PageNrBase;
    FDoc->SetNewSectionIDInReformat(st.SectionID);
    FDoc->FNewSectionPageOffset = st.NewSectionPageOffset;
    FEmptyPagesBeyondLimit = st.EmptyPagesBeyondLimit;
    FKeepNPage = st.KeepNPage;
    FKeepNRect = st.KeepNRect;
    FPageNr = st.PageNr;
    FPageNrInSection = st.PageNrInSection;
    FNumbering = st.Numbering;
    FColumns = st.Columns;
    prop = st.Prop;
}

namespace {

// The first rectangle of the column group `rectnr` of the page belongs to.
int32_t ColumnGroupStart(const TWPVirtPage* page, int32_t rectnr) {
    const auto& rects = page->FreePageRects();
    if (rectnr < 0 || rectnr >= int32_t(rects.size())) return rectnr;
    const int32_t col = rects[size_t(rectnr)].IsColumn;
    return col > 1 ? std::max(0, rectnr - (col - 1)) : rectnr;
}

} // namespace

void TFormatRun::NoteColumnStart(const TReformatProp& prop, TParagraph* par) {
    if (FBalancing || FColumns.count <= 1 ||
        FDoc->FormatOptionsEx2().contains(wpDisableBalancedColumns) || !ColumnsApply() ||
        FSetup.Speed)
        return;
    const TWPVirtPage* page = Page(prop);
    if (!page) return;
    const int32_t first = ColumnGroupStart(page, prop.rectnr);
    if (!FColumnStart.valid || FColumnStart.groupPage != prop.pagenr ||
        FColumnStart.groupFirst != first) {
        // The group begins with this paragraph, or with the one before it
        // that ran on into it.
        const bool atTop = prop.rectnr == first && prop.YOff == 0;
        if (atTop) {
            FColumnStart = {true, prop.pagenr, first, TakeState(prop, par)};
        } else if (FLastParStart.valid) {
            FColumnStart = FLastParStart;
            FColumnStart.groupPage = prop.pagenr;
            FColumnStart.groupFirst = first;
        } else {
            FColumnStart.valid = false;
        }
    }
    FLastParStart = {true, prop.pagenr, first, TakeState(prop, par)};
}

void TFormatRun::BalanceColumns(TReformatProp& prop, TParagraph* next) {
    if (FBalancing || FColumns.count <= 1 || FOverflow ||
        FDoc->FormatOptionsEx2().contains(wpDisableBalancedColumns) || !ColumnsApply() ||
        FSetup.Speed)
        return;
    TWPVirtPage* page = Page(prop);
    if (!page) return;
    const int32_t first = ColumnGroupStart(page, prop.rectnr);
    if (FColumnStart.groupPage != prop.pagenr || FColumnStart.groupFirst != first) {
        // No paragraph began in the group: the last one ran on into it.
        if (!FLastParStart.valid) return;
        FColumnStart = FLastParStart;
        FColumnStart.groupPage = prop.pagenr;
        FColumnStart.groupFirst = first;
    }
    if (!FColumnStart.valid) return;
    const auto& rects = page->FreePageRects();
    const int32_t count = rects[size_t(first)].IsColumn > 0 ? FColumns.count : 1;
    if (count <= 1 || first + count > int32_t(rects.size())) return;
    // How high the text of each column stands.
    const int32_t top = rects[size_t(first)].Y;
    int32_t used = 0, total = 0;
    for (int32_t c = 0; c < count; ++c) {
        const TWPVirtPagePrintRect& r = rects[size_t(first + c)];
        int32_t low = r.Y;
        for (int32_t i = 0; i < page->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = page->LineAt(i);
            if (l && l->Y >= r.Y && l->Y < r.Y + std::max(1, r.maxh) && l->x >= r.x &&
                l->x < r.x + r.w)
                low = std::max(low, l->Y + l->h + l->extrah);
        }
        used = std::max(used, low - top);
        total += low - r.Y;
    }
    if (used <= 0) return;
    const int32_t lastPage = FBlock->_PageListCount() - 1;
    const ColumnStart from = FColumnStart;
    const TReformatProp before = prop;
    // Lays the group out again with its columns cut `height` below their
    // top; answers whether its text then ends in them.
    auto layOut = [&](int32_t height) {
        FBalancing = true;
        FBalancePage = from.groupPage;
        FBalanceFirst = first;
        FBalanceCount = count;
        FBalanceBottom = top + height;
        FBalanceStop = next;
        RestoreState(from.state, prop, std::max(lastPage, FBlock->_PageListCount() - 1));
        TReformatProp tableprop;
        FormatBlock(from.state.StartPar, prop, tableprop, 0);
        FBalancing = false;
        const bool fits = !FOverflow && prop.pagenr == from.groupPage &&
                          prop.rectnr >= first && prop.rectnr < first + count;
        return fits;
    };
    // The least height that holds the text: between an even share of it
    // and the height it takes now.
    int32_t lo = std::max(1, total / count), hi = used;
    if (lo >= hi) return;
    bool lastFits = false;
    int32_t tried = -1;
    while (lo < hi && !FOverflow) {
        const int32_t mid = lo + (hi - lo) / 2;
        tried = mid;
        lastFits = layOut(mid);
        if (lastFits)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (FOverflow) return;
    if (tried != hi || !lastFits) {
        if (!layOut(hi)) {
            // Cannot happen (it held at this height before); the text as
            // it was laid out first.
            RestoreState(from.state, prop, FBlock->_PageListCount() - 1);
            TReformatProp tableprop;
            FBalanceStop = next;
            FBalancing = true;
            FBalancePage = -1;
            FormatBlock(from.state.StartPar, prop, tableprop, 0);
            FBalancing = false;
        }
    }
    // The pages after the group that a trial reached hold nothing now.
    {
        auto pages = FBlock->TakeVirtPages();
        const size_t keep = std::max(size_t(prop.pagenr) + 1, size_t(before.pagenr) + 1);
        while (pages.size() > keep && pages.back() && pages.back()->LineCount() == 0) {
            pages.back()->FreeImages();
            pages.pop_back();
        }
        FBlock->SetVirtPages(std::move(pages));
    }
    // Its paragraphs stand elsewhere than noted for the page's start.
    FBalancedPage = from.groupPage;
    if (std::vector<TPageStartState>* starts = FSetup.Starts)
        if (int32_t(starts->size()) > from.groupPage) (*starts)[size_t(from.groupPage)] = {};
    FColumnStart.valid = false;
    FLastParStart.valid = false;
}

namespace {

bool SameRects(const std::vector<TWPVirtPagePrintRect>& a,
               const std::vector<TWPVirtPagePrintRect>& b) {
    auto fields = [](const TWPVirtPagePrintRect& r) {
        return std::tie(r.x, r.Y, r.w, r.h, r.maxh, r.maxhmax, r.LineCount, r.IsColumn,
                        r.columnflags, r.Flags, r.Options);
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const auto& x, const auto& y) { return fields(x) == fields(y); });
}

// The cursors compared field by field, all but the paragraph they were
// taken at and the running line number (lines numbered on from there
// only shift). The last line's index counts only on its own page.
bool SameCursor(const TReformatProp& a, const TReformatProp& b) {
    auto fields = [](const TReformatProp& r) {
        return std::tie(r.pagenr, r.rectnr, r.tblarea_x, r.tblarea_w, r.area_x, r.area_w,
                        r.table_col, r.YOff, r.footerheight, r.headerheight, r.TableXoff,
                        r.TableX1off, r.parminheight, r.parmaxheight, r.OnlyThis, r.IsNewPage,
                        r.DisableAutoFit, r.Flags, r.colwidth, r.padding_par, r.extra_paddl,
                        r.extra_paddr, r.extra_paddt, r.extra_paddb, r.LastLinePage, r.Mode,
                        r.CellStartLineNr, r.IgnoreMaxHeight, r.InheritedParFlags);
    };
    if (fields(a) != fields(b)) return false;
    return a.LastLinePage != a.pagenr || a.LastLineNr == b.LastLineNr;
}

bool SameFrames(TWPVirtPage* a, TWPVirtPage* b) {
    if (a->RTFDataFrameCount() != b->RTFDataFrameCount()) return false;
    for (int32_t i = 0; i < a->RTFDataFrameCount(); ++i) {
        const TWPVirtPageRTFDataFrame* x = a->RTFDataFrame(i);
        const TWPVirtPageRTFDataFrame* y = b->RTFDataFrame(i);
        if (!x || !y) return x == y;
        if (std::tie(x->RTFData, x->Flags, x->x, x->w, x->h, x->Y, x->SelectedPage, x->txtobj) !=
            std::tie(y->RTFData, y->Flags, y->x, y->w, y->h, y->Y, y->SelectedPage, y->txtobj))
            return false;
    }
    return true;
}

} // namespace

bool TFormatRun::MeetOldLayout(const TReformatProp& prop, TParagraph* par) {
    TWPVirtPageOwningList* oldPages = FSetup.OldPages;
    const std::vector<TPageStartState>* oldStarts = FSetup.OldStarts;
    if (!oldPages || !oldStarts || !FPassedChanges || FSetup.Speed || FOverflow) return false;
    const int32_t k = prop.pagenr;
    const int32_t slot = k - FSetup.OldPagesFrom;
    if (slot < 0 || slot >= int32_t(oldPages->size()) || k >= int32_t(oldStarts->size()))
        return false;
    TWPVirtPage* old = (*oldPages)[size_t(slot)].get();
    const TPageStartState& st = (*oldStarts)[size_t(k)];
    if (!old || st.StartPar != par || FBlock->_PageListCount() != k + 1) return false;
    // Only where the paragraph begins the page in this pass as well.
    if (FSetup.Starts && int32_t(FSetup.Starts->size()) > k && (*FSetup.Starts)[size_t(k)].StartPar)
        return false;
    TWPVirtPage* page = FBlock->GetAPage(k);
    if (!page) return false;
    if (!SameCursor(prop, st.Prop)) return false;
    // Images placed on the page before the paragraph would have to be
    // compared by place and size: pages that hold any are laid out on.
    if (page->LineCount() != st.PageLines || st.PageImages != 0 || page->ImageRefCount() != 0 ||
        old->ImageRefCount() != 0)
        return false;
    if (page->LastPrintedYPos() != st.LastPrintedYPos ||
        page->LastPrintedXPos() != st.LastPrintedXPos || page->Fmaxy_on_page != st.MaxYOnPage ||
        page->IgnoreKeepN != st.IgnoreKeepN || !SameRects(page->FreePageRects(), st.Rects))
        return false;
    if (FPageNrBase != st.PageNrBase || FDoc->NewSectionIDInReformat() != st.SectionID ||
        FDoc->FNewSectionPageOffset != st.NewSectionPageOffset ||
        FEmptyPagesBeyondLimit != st.EmptyPagesBeyondLimit || FKeepNPage != st.KeepNPage ||
        FKeepNRect != st.KeepNRect || FPageNr != st.PageNr ||
        FPageNrInSection != st.PageNrInSection || !(FNumbering == st.Numbering) ||
        !(FColumns == st.Columns))
        return false;
    if (page->StartPar() != old->StartPar() || page->StartedWithFF() != old->StartedWithFF() ||
        page->SectionID() != old->SectionID() || !SameFrames(page, old) ||
        old->LineCount() < st.PageLines)
        return false;

    // The old lines from here on must name the paragraphs from `par` on in
    // document order, every one: a paragraph deleted since (or moved) must
    // not stay named on a page taken over. Pointers are compared, never
    // followed. While the tree is as it was for the old layout, they do.
    if (FSetup.OldTreeGeneration == 0 || TParagraph::TreeGeneration() != FSetup.OldTreeGeneration) {
        int32_t at = slot, line = st.PageLines;
        auto next = [&]() -> const TWPVirtPageImageLineRef* {
            while (at < int32_t(oldPages->size())) {
                const TWPVirtPage* pg = (*oldPages)[size_t(at)].get();
                if (pg && line < pg->LineCount()) return pg->LineAt(line);
                ++at;
                line = 0;
            }
            return nullptr;
        };
        TSubtreePars subtree;
        for (TParagraph* q = par; q; q = q->NextPar()) {
            subtree.Take(q);
            while (const TWPVirtPageImageLineRef* rec = next()) {
                if (!subtree.Holds(rec->Par)) break;
                ++line;
            }
        }
        if (next()) return false;
    }

    // The old page's lines from the paragraph on follow the new ones; the
    // page ends as the old one did.
    for (int32_t i = st.PageLines; i < old->LineCount(); ++i)
        page->AppendLine(*old->LineAt(i));
    // The last line laid out here leads on to the first one taken over,
    // as it did.
    if (prop.LastLinePage == k)
        if (TWPVirtPageImageLineRef* last = page->LineAt(prop.LastLineNr))
            if (const TWPVirtPageImageLineRef* was = old->LineAt(prop.LastLineNr))
                last->NextLineNr = was->NextLineNr;
    page->SetFreeRectCount(old->FreeRectCount());
    for (int32_t r = 0; r < old->FreeRectCount(); ++r)
        if (TWPVirtPagePrintRect* to = page->GetFreeRect(r)) *to = old->FreePageRects()[size_t(r)];
    page->SetLastPrintedYPos(old->LastPrintedYPos());
    page->SetLastPrintedXPos(old->LastPrintedXPos());
    page->Fmaxy_on_page = old->Fmaxy_on_page;
    page->SetLastTextPar(old->LastTextPar());
    page->IgnoreKeepN = old->IgnoreKeepN;
    for (size_t i = size_t(slot) + 1; i < oldPages->size(); ++i)
        FBlock->AppendFormattedPage(std::move((*oldPages)[i]));
    // A line more or less before here numbers the lines after it on.
    const int32_t shift = prop.StartLineNr - st.Prop.StartLineNr;
    if (shift != 0)
        for (TParagraph* q = par; q; q = q->Next())
            if (!q->Lines.empty()) q->SetLineStartNr(q->LineStartNr() + shift);
    FResult.MetOldLayoutLineShift = shift;
    FResult.MetOldLayoutAt = k;
    FResult.MetOldLayoutPar = par;
    return true;
}

int32_t TFormatRun::BreakLine(TParagraph* par, int32_t pos, int32_t maxLen, bool noWrap,
                              TOpenLine& line) {
    const int32_t n = par->CharCount;
    int32_t width = 0;
    int32_t lastBreak = -1;
    bool lastBreakHyphen = false;
    // Where the word being placed began, and the width before it.
    int32_t wordStart = pos, widthBeforeWord = 0;
    const bool hyphenation = FDoc->FormatOptions().contains(wpUseHyphenation) &&
                             !par->prop.contains(paprDisableHyphenation);
    int32_t i = pos;
    line.h = line.base = 0;
    line.hardEnd = false;
    line.hyphenated = false;
    bool tabSeen = false;
    // Text after a right stop at the edge runs on up to here.
    int32_t runOnUntil = -1;
    auto charW = [par](int32_t k) -> int32_t { return WPLineCharWidth(par, k); };
    while (i < n) {
        const char16_t c = par->CharItem[size_t(i)];
        if (c == 10) {
            // The line feed follows the last letter like any character: the
            // painter takes that letter's advance from the line feed's offset.
            if (size_t(i) < par->CharPos.size())
                par->CharPos[size_t(i)].xoff = uint16_t(i == pos ? 0 : charW(i - 1));
            ++i;
            line.hardEnd = true;
            break;
        }
        if (c == 9 && line.tabs) {
            const TWPTabResult t = AdvanceToTabStop(*line.tabs, i, line.x + width, !tabSeen);
            tabSeen = true;
            if (t.breakBefore && i > pos) break;
            runOnUntil = t.runOnUntil;
        }
        const int32_t cw = charW(i);
        if (WPLineTooLong(par, i, pos, maxLen)) {
            if (lastBreak > pos) i = lastBreak;
            break;
        }
        // Blanks may hang over the right edge; anything else that does not
        // fit ends the line at the last break opportunity.
        if (!noWrap && i > pos && !WPIsLineBlank(c) && i >= runOnUntil && width + cw > line.w) {
            int32_t byHandler = -1;
            if (hyphenation && FDoc->OnHyphenate) {
                int32_t wordEnd = i;
                while (wordEnd < n && !par->IsSpace(wordEnd) && !par->IsWordDelimiter(wordEnd))
                    ++wordEnd;
                byHandler = WPHandlerHyphenation(FDoc, par, wordStart, wordEnd, widthBeforeWord,
                                                 line.w, FXRes, charW);
            }
            if (byHandler > pos && byHandler > lastBreak) {
                i = byHandler;
                line.hyphenated = true;
            } else if (lastBreak > pos) {
                i = lastBreak;
                line.hyphenated = lastBreakHyphen;
            }
            break;
        }
        width += cw;
        if (size_t(i) < par->CharPos.size()) {
            TWPCharPos& cp = par->CharPos[size_t(i)];
            cp.xoff = uint16_t(i == pos ? 0 : charW(i - 1));
        }
        ++i;
        if (WPLineMayBreakAfter(par, i - 1)) {
            lastBreak = i;
            lastBreakHyphen = false;
            wordStart = i;
            widthBeforeWord = width;
        } else if (hyphenation && i < n && size_t(i - 1) < par->CharAttr.size() &&
                   (std::as_const(par->CharAttr)[size_t(i - 1)] & WPCharFlagHyphenPoint) &&
                   width + WPHyphenWidth(par, i - 1, FXRes) <= line.w) {
            lastBreak = i;
            lastBreakHyphen = true;
        }
    }
    line.CharStart = pos;
    line.CharLen = i - pos;
    int32_t descent = 0;
    for (int32_t k = pos; k < i && size_t(k) < par->CharPos.size(); ++k) {
        TWPCharPos& cp = par->CharPos[size_t(k)];
        // A character taller than 8 inches and than the rectangle would
        // start page after page; it is cut to the rectangle.
        if (line.rectH > 10 && cp.Height > 8 * FYRes && cp.Height > line.rectH) {
            const int32_t cut = line.rectH - 10;
            cp.BASE = uint16_t(MulDiv(cp.BASE, cut, cp.Height));
            cp.Height = uint16_t(cut);
        }
        line.h = std::max<int32_t>(line.h, cp.Height);
        line.base = std::max<int32_t>(line.base, cp.BASE);
        descent = std::max<int32_t>(descent, int32_t(cp.Height) - int32_t(cp.BASE));
    }
    // The letters keep the room below the baseline that a picture standing
    // on it takes from the line's height.
    // Never beyond the rectangle, where a cut character was made to fit.
    line.h = std::max(line.h, std::min(line.base + descent,
                                       line.rectH > 10 ? line.rectH : INT32_MAX));
    return i;
}

bool TFormatRun::NumberWidth(TParagraph* par, int32_t& width) {
    width = 0;
    if (par->Number <= 0 || par->Hidden()) return false;
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* element = nullptr;
    TWPTextStyle* style = par->GetNumberStyleEx(level, skip, element);
    if (!style || style->AGetDef(WPAT_NumberMode, 0) == 0) return false;
    TWPRTFEngineBasis* engine = FDoc->RTFEngine();
    if (!engine) return true;
    // The number-only mode stops measuring at the number, but what the
    // measuring sets up on the way (the default height, the flags it
    // clears for the next measuring) belongs to the real measuring: it is
    // put back, also when the engine throws.
    struct Restore {
        TWPRTFDataBlock* block;
        TParagraph* par;
        bool mode;
        uint16_t height, base;
        TParProp props;
        ~Restore() {
            block->_TestNumberOnly = mode;
            par->_DefaultHeight = height;
            par->_DefaultBase = base;
            par->prop = props;
        }
    } restore{FBlock, par, FBlock->_TestNumberOnly, par->_DefaultHeight, par->_DefaultBase, {}};
    restore.props = par->prop;
    FBlock->_TestNumberOnly = true;
    FBlock->_TestNumberOnlyWidth = 0;
    engine->InitializePar(FBlock, par, 0, INT32_MAX);
    width = std::max(0, FBlock->_TestNumberOnlyWidth);
    return true;
}

// Line height percentage, exact and minimum spacing.
void TFormatRun::ApplyLineSpacing(TParagraph* par, TOpenLine& line, int32_t lineNr) {
    if (par->Hidden()) return;
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(FYRes, sb, sa, lhMin, lhMult);
    const int32_t h0 = line.h;
    int32_t h = h0;
    int32_t base = line.base;
    int32_t shift = 0;
    if (lhMult >= 1) {
        h = int32_t(int64_t(h) * lhMult / 100);
    } else if (lhMin < 0) {
        shift = (h + lhMin) / 2;
        base -= shift;
        h = -lhMin;
    } else if (lhMin > 0) {
        h = std::max(h, lhMin);
    }
    if (h0 - h > line.spaceAbove + shift) {
        if (base > h) base = h * 4 / 5;
        if (!par->prop.contains(paprIsTable) || lineNr > 0) line.spaceAbove = 0;
    }
    if (h < base) base = h;
    // The exact spacing has already placed the base.
    if (h > h0 && lhMin >= 0) base += (h - h0) / 2;
    line.h = h;
    line.base = std::max(base, 0);
}

void TFormatRun::FinishLine(TParagraph* par, TReformatProp& prop, TOpenLine& line, int32_t lineNr,
                            bool lastLine, int32_t padB, int32_t spaceAfter, uint32_t extraFlags) {
    FPlacedPar = par;
    const int32_t h = line.h;
    const int32_t base = line.base;
    const int32_t after = lastLine ? spaceAfter + padB : 0;
    TWPVirtPagePrintRect* r = Rect(prop);
    TWPVirtPage* page = Page(prop);
    const int32_t top = (r ? r->Y : 0) + prop.YOff;
    TWPVirtPageImageLineRef rec;
    rec.Par = par;
    rec.x = line.x - line.txoff;
    rec.Y = top;
    rec.w = line.w + line.txoff;
    rec.txoff = line.txoff;
    const int32_t total = line.spaceAbove + h + after;
    rec.h = total <= 0 ? 0 : total;
    rec.LineNr = WPClipLineValue(lineNr);
    rec.table_col = WPClipLineValue(prop.table_col);
    if (rec.h == 0) {
        rec.tybase = 0;
    } else {
        rec.tybase = WPClipLineValue(base + line.spaceAbove);
        if (rec.tybase >= rec.h) rec.tybase = uint16_t(rec.h * 4 / 5);
    }
    uint32_t flags = extraFlags;
    if (par->prop.contains(paprInActive)) flags |= WPLineFlagInActive;
    // The kinds open at the line's end and any opened within it.
    const TWPSpecialCharacterAttrKinds k = prop.InheritedParFlags | line.kinds;
    if (k.contains(wpTableOfContents)) flags |= WPLineFlagTableOfContents;
    if (k.contains(wpAutomaticText)) flags |= WPLineFlagAutomaticText;
    if (k.contains(wpHyperlink)) flags |= WPLineFlagHyperlink;
    if (k.contains(wpBookmarkedText)) flags |= WPLineFlagBookmark;
    if (k.contains(wpProtectedText)) flags |= WPLineFlagProtected;
    if (prop.LastLinePage != prop.pagenr) flags |= WPLineFlagFirstOnPage;
    rec.lineflags = flags;

    if (FBlock->FInSpecialReformat) {
        FBlock->FTextHeight = std::max(FBlock->FTextHeight, rec.Y + rec.h);
        if (line.CharLen > 0 || par->prop.contains(paprIsTable))
            FBlock->FAbsoluteTextHeight = std::max(FBlock->FAbsoluteTextHeight, rec.Y + rec.h);
    }
    prop.YOff += total;

    const int32_t idx = page->AddLine(rec, prop.rectnr);
    if (prop.LastLinePage == prop.pagenr)
        if (TWPVirtPageImageLineRef* prev = page->LineAt(prop.LastLineNr))
            prev->NextLineNr = WPClipLineValue(idx);
    prop.LastLineNr = idx;
    prop.LastLinePage = prop.pagenr;
    prop.IsNewPage = false;
    page->SetLastPrintedYPos(rec.Y + rec.h);
    page->SetLastPrintedXPos(std::max(page->LastPrintedXPos(), rec.x + rec.w));
    page->Fmaxy_on_page = std::max(page->Fmaxy_on_page, rec.Y + rec.h);

    TLine tl;
    tl.CharStart = line.CharStart;
    tl.CharPLen = line.CharLen;
    tl.RectWidth = line.w;
    // Where the line's rectangle starts: tab stops count from there, also
    // when painting looks up a tab's fill.
    tl.PartXoff = (r ? r->x : 0) + prop.area_x;
    tl.PageNum = std::max(0, prop.pagenr - FPageNrBase);
    tl.Height = WPClipLineValue(h);
    tl.BASE = WPClipLineValue(base);
    tl.PageLineNr = WPClipLineValue(idx + 1);
    par->MakeLine(lineNr, tl);
}

void TFormatRun::CutBack(const TReformatProp& snap, int32_t lines, int32_t images, int32_t lastPage,
                         int32_t rectLines) {
    TWPVirtPage* first = FBlock->GetAPage(snap.pagenr);
    FPlacedPar = nullptr; // the paragraph is laid out again from its start
    if (!first) return;
    first->SetLineCount(lines);
    for (int32_t i = snap.rectnr; rectLines >= 0 && i < first->FreeRectCount(); ++i)
        if (TWPVirtPagePrintRect* r = first->GetFreeRect(i))
            r->LineCount = i == snap.rectnr ? rectLines : 0;
    first->DeleteImageRefsUntil(images);
    if (snap.LastLinePage == snap.pagenr)
        if (TWPVirtPageImageLineRef* l = first->LineAt(snap.LastLineNr)) {
            l->NextLineNr = 0;
            l->lineflags &= ~WPLineFlagContinues;
        }
    first->TextHeight();
    first->Fmaxy_on_page = first->LastPrintedYPos();
    for (int32_t i = snap.pagenr + 1; i <= lastPage; ++i)
        if (TWPVirtPage* pg = FBlock->GetAPage(i)) {
            pg->SetLineCount(0);
            pg->FreeImages();
            pg->ClearLastPrintedYPos();
            pg->Fmaxy_on_page = 0;
        }
}

void TFormatRun::FormatTextParKept(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                                   int32_t level, bool withChildren) {
    const TWPFormatOptions fo = FDoc->FormatOptions();
    const bool widows = fo.contains(wpfAvoidWidows), orphans = fo.contains(wpfAvoidOrphans);
    const bool rules = !fo.contains(wpfIgnoreKeep) || widows || orphans;
    if (!rules || prop.footerheight < -99000 || par->Hidden()) {
        FormatTextPar(par, prop, tableprop, level, withChildren);
        return;
    }
    const TReformatProp snap = prop;
    TWPVirtPage* snapPage = Page(prop);
    const int32_t snapLines = snapPage->LineCount();
    const int32_t snapImages = snapPage->ImageRefCount();
    auto rectLines = [&]() {
        const TWPVirtPagePrintRect* r = snapPage->GetFreeRect(snap.rectnr);
        return r ? r->LineCount : 0;
    };
    const int32_t snapRectLines = rectLines();
    const bool keepTogether = !fo.contains(wpfIgnoreKeep) && par->AGetParKeep(false);
    FormatTextPar(par, prop, tableprop, level, withChildren);
    // Only a paragraph that ran from its rectangle (the page, a column or a
    // label) into the next one, below other text in its first rectangle,
    // can be helped by moving.
    const bool nextRect = prop.pagenr == snap.pagenr
                              ? prop.rectnr == snap.rectnr + 1
                              : prop.pagenr == snap.pagenr + 1 && prop.rectnr == 0 &&
                                    snap.rectnr + 1 >= snapPage->FreeRectCount();
    if (FOverflow || !nextRect || snap.YOff <= 0) return;
    const int32_t count = par->LineCount();
    // The paragraph's first lines are the records its first rectangle got
    // (children come after all of its lines).
    const int32_t onFirst = std::clamp(rectLines() - snapRectLines, 0, count);
    const int32_t onLast = count - onFirst;
    if (onFirst == 0) return;
    if (prop.table_col > 0) {
        // In a cell the row moves, not the paragraph: the pages after this
        // one may hold the text of the row's other cells.
        if (keepTogether || (widows && count >= 2 && onFirst == 1))
            prop.Mode.insert(wpfrmIsKeepRowTogether);
        return;
    }
    const int32_t lastPage = prop.pagenr;
    if (keepTogether || (widows && count >= 2 && onFirst == 1)) {
        CutBack(snap, snapLines, snapImages, lastPage, snapRectLines);
        prop = snap;
        par->Lines.clear();
        LinesChanged();
        if (!NextFreeRect(prop, par, true) || FOverflow) return;
        FormatTextPar(par, prop, tableprop, level, withChildren);
    } else if (orphans && count >= 2 && onLast == 1) {
        CutBack(snap, snapLines, snapImages, lastPage, snapRectLines);
        prop = snap;
        par->Lines.clear();
        LinesChanged();
        FormatTextPar(par, prop, tableprop, level, withChildren, count - 2);
    }
}

void TFormatRun::FormatTextPar(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                               int32_t level, bool withChildren, int32_t breakBeforeLine) {
    for (TLine& l : par->Lines)
        l.PageLineNr = 0;
    const int32_t maxLen = WPParMaxLength(par, FDoc);
    const bool noWrap =
        FDoc->FormatOptionsEx2().contains(wpfIgnoreSoftParagraphbreaks) ||
        (FDoc->FormatOptionsEx().contains(wpAllow_WPAT_NoWrap) && par->AGetDef(WPAT_NoWrap, 0));
    par->SetLineStartNr(prop.StartLineNr);
    par->SetInheritedFlags(prop.InheritedParFlags);
    par->prop.erase(paprHasHyphenation);

    const bool hidden = par->Hidden();
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(FYRes, sb, sa, lhMin, lhMult);
    auto tw = [&](uint8_t code) {
        int32_t v = 0;
        if (!par->AGet(code, v)) par->AGetInherited(code, v);
        return MulDiv(v, FXRes, 1440);
    };
    const int32_t indL = tw(WPAT_IndentLeft), indR = tw(WPAT_IndentRight),
                  indF = tw(WPAT_IndentFirst);
    const int32_t padL = par->PaddingL(), padR = par->PaddingR(), padT = par->PaddingT(),
                  padB = par->PaddingB();
    // A numbered paragraph's first line starts at its number's end when
    // that lies further right; a hanging first-line indent is where the
    // number stands, not the text.
    int32_t numberW = 0;
    const bool numbered = !hidden && NumberWidth(par, numberW);
    const bool firstIndent = !(numbered && indF <= 0);
    int32_t xmlDepth = 0;
    if (FDoc->FormatOptions().contains(wpfXMLOutlineMode))
        for (TParagraph* q = par; q; q = q->ParentPar())
            ++xmlDepth;

    int32_t pos = 0;
    int32_t lineNr = 0;
    const int32_t n = hidden ? 0 : par->CharCount;
    // The page the paragraph's floating objects were placed on, and whether
    // it has any.
    int32_t placedOnPage = -1, placedInRect = -1;
    bool positioned = false;
    // Objects that leave no room anywhere are placed again on one more page
    // at most.
    int32_t placements = 0;
    // What the first line needs beside positioned objects (-1: its first
    // character).
    int32_t firstW = -1, firstH = -1;
    TWPTabContext tabs;
    tabs.doc = FDoc;
    tabs.par = par;
    tabs.indentLeftTw = MulDiv(indL, 1440, FXRes);
    tabs.paddingLeft = padL;
    tabs.inCell = par->prop.contains(paprIsTable);
    tabs.xres = FXRes;
    tabs.screenPixel = FScreenPixel;
    if (const TWPRTFSectionProps* sp = FDoc->GetSectionProps(FDoc->NewSectionIDInReformat()))
        tabs.defaultTab = sp->DefaultTabstop();
    const int32_t alignment = WPLineAlignment(FDoc, par);
    // In a block of one page at its last rectangle a paragraph cannot move
    // on for its objects: it would be cut off.
    auto mayMoveOn = [&] {
        const bool onePage =
            (FBlock->FInSpecialReformat && !FBlock->FAllowMultiPage) || SinglePageBlock();
        return !onePage || prop.rectnr + 1 < Page(prop)->FreeRectCount();
    };
    // A paragraph whose objects reach below the bottom starts on the next
    // rectangle or page.
    if (n > 0 && prop.YOff >= 1 && mayMoveOn())
        if (const TWPVirtPagePrintRect* r = Rect(prop))
            if (WPParagraphObjectBelowLimit(par, r->Y + prop.YOff + par->_DefaultHeight,
                                            BottomLimit(prop), FYRes))
                NextFreeRect(prop, par, true);
    if (FOverflow) {
        par->LimitLines(0);
        return;
    }
    do {
        TOpenLine line;
        // The orphan rule breaks the page before this line.
        if (lineNr == breakBeforeLine) {
            NextFreeRect(prop, par, true);
            if (FOverflow) break;
        }
        for (;;) {
            const TWPVirtPagePrintRect* r = Rect(prop);
            const int32_t rx = r ? r->x : 0;
            // The XML outline shows the tree: a fifth of an inch a level,
            // again in every rectangle the paragraph reaches.
            if (xmlDepth > 0 && r) {
                prop.area_x = FXRes * xmlDepth / 5;
                prop.area_w = r->w - prop.area_x;
            }
            line.x = rx + prop.area_x + indL + padL + (lineNr == 0 && firstIndent ? indF : 0);
            line.txoff = 0;
            if (lineNr == 0 && numbered) {
                // The number stands at the first-line indent; the text
                // starts at the number's end when that lies further right.
                const int32_t numberX = rx + prop.area_x + padL + indL + indF;
                line.x = std::max(line.x, numberX + numberW);
                line.txoff = line.x - numberX;
            }
            const int32_t right = rx + prop.area_x + prop.area_w - indR - padR;
            line.w = std::max(0, right - line.x);
            int32_t space = 0;
            if (lineNr == 0) {
                const bool dropBefore = prop.IsNewPage && !FDoc->FormatOptionsEx().contains(
                                                              wpDontIgnoreSpacebeforeOnTopOfPage);
                space = (dropBefore ? 0 : sb) + padT;
            }
            line.spaceAbove = space;
            line.rectH = r ? r->maxh : 0;
            if (lineNr == 0 && (placedOnPage != prop.pagenr || placedInRect != prop.rectnr) &&
                placements++ < 2 &&
                (n > 0 || (hidden && FDoc->FormatOptionsEx2().contains(
                                         wpfUseFloatingImagesOfHiddenParagraph)))) {
                // The objects go with the paragraph's first line; an object
                // in the text is made to fit the column.
                if (r) {
                    TWPObjectFitPage fit;
                    fit.width = Page(prop)->Width();
                    fit.height = Page(prop)->Height();
                    fit.yres = FYRes;
                    fit.headerFooter =
                        FBlock->Kind() == wpIsHeader || FBlock->Kind() == wpIsFooter;
                    fit.fullWidthInHeaderFooter = FDoc->FormatOptionsEx2().contains(
                        wpAllowFullWidthImagesInHeaderFooter);
                    WPFitInlineObjects(par, line.w, r->maxh, FScreenPixel, fit);
                }
                if (placedOnPage >= 0)
                    if (TWPVirtPage* old = FBlock->GetAPage(placedOnPage)) old->FreeImages(par);
                TWPParObjectsContext oc;
                oc.page = Page(prop);
                oc.par = par;
                oc.lineX = rx + prop.area_x;
                oc.y = (r ? r->Y : 0) + prop.YOff + (hidden ? 0 : par->_DefaultHeight);
                oc.areaX = prop.area_x;
                oc.areaW = prop.area_w;
                oc.yoff = prop.YOff;
                oc.maxh = r ? r->maxh : 0;
                oc.mayMove = mayMoveOn();
                const TWPParObjectsPlacement placed = PlaceParagraphObjects(oc);
                positioned = placed.positioned;
                firstW = placed.firstWordWidth;
                firstH = placed.firstCharHeight;
                placedOnPage = prop.pagenr;
                placedInRect = prop.rectnr;
                if (placed.needsNextRect) {
                    Page(prop)->FreeImages(par);
                    placedOnPage = -1;
                    NextFreeRect(prop, par, true);
                    if (FOverflow) break;
                    continue;
                }
                prop.YOff += placed.moveDown;
            }
            if (positioned && n > 0 &&
                !RoomBesideObjects(par, prop, pos, line, right, lineNr == 0 ? firstW : -1,
                                   lineNr == 0 ? firstH : -1)) {
                if (FOverflow) break;
                continue;
            }
            tabs.levelX = rx + prop.area_x;
            tabs.levelWidth = prop.area_w;
            tabs.textRight = right;
            tabs.indentX = rx + prop.area_x + indL + padL;
            tabs.firstLine = lineNr == 0;
            line.tabs = &tabs;
            if (lineNr == 0 && pos == 0 && n > 0) {
                // A cell's figure stands at its decimal stop.
                const int32_t shift = WPAutoDecimalTabShift(tabs, line.x);
                line.x += shift;
                line.w = std::max(0, line.w - shift);
            }
            int32_t end = pos;
            // A cell narrower than half an inch that still holds about two
            // characters a line keeps the rest on its seventh line.
            const bool narrowCell = (prop.table_col > 0 || par->prop.contains(paprIsTable)) &&
                                    prop.area_w < FXRes / 2 && lineNr + 1 >= NarrowCellLines &&
                                    pos < 2 * (lineNr + 1);
            if (n > 0) {
                end = BreakLine(par, pos, maxLen, noWrap || narrowCell, line);
            } else {
                line.CharStart = pos;
                line.CharLen = 0;
                line.h = hidden ? 0 : par->_DefaultHeight;
                line.base = hidden ? 0 : par->_DefaultBase;
            }
            ApplyLineSpacing(par, line, lineNr);
            space = line.spaceAbove;
            const bool last = end >= n;
            const int32_t need = space + line.h + (last ? sa + padB : 0);
            const int32_t y = (r ? r->Y : 0) + prop.YOff;
            // A line that does not fit goes to the next page; at the top of
            // a page only when the page could never hold it.
            // Rows of a table leave room for its footer rows.
            // The notes marked in the line go to the foot of its page too.
            const int32_t notes =
                FNotes && !hidden ? FNotes->Needed(Page(prop), par, line.CharStart, line.CharLen)
                                  : 0;
            const bool fits =
                hidden || y + need + notes <= BottomLimit(prop) - std::max(0, prop.footerheight);
            if (!fits && (prop.YOff > 0 || !r || line.h > r->maxh)) {
                const bool advanced = NextFreeRect(prop, par, true);
                if (FOverflow) break;
                if (advanced) continue;
            }
            if (line.hyphenated) par->prop.insert(paprHasHyphenation);
            if (n > 0)
                AlignLineOnPage(FDoc, par, line.CharStart, line.CharLen, line.x, line.x + line.w,
                                alignment, last, line.hardEnd);
            // The line's objects open and close special text, the kinds of
            // which the line records.
            line.kinds = prop.InheritedParFlags;
            for (int32_t k = line.CharStart; k < line.CharStart + line.CharLen; ++k)
                if (par->IsCharObject(k))
                    if (const TWPTextObj* obj = par->GetObjectRef(k)) {
                        obj->UpdateSpecialTextFlags(prop.InheritedParFlags, true, true);
                        line.kinds |= prop.InheritedParFlags;
                        if (obj->ObjType() == wpobjBookmark && !obj->IsClosing() &&
                            !obj->Name().isEmpty())
                            NoteBookmark(obj->Name(), par, prop.pagenr);
                    }
            EnterInlineImages(par, prop, line);
            FinishLine(par, prop, line, lineNr, last, padB, sa,
                       ((n == 0 && line.h == 0 && !hidden) ? WPLineFlagEmptyParNoHeight : 0) |
                           (line.hyphenated ? WPLineFlagHyphenated : 0) |
                           (notes > 0 || (FNotes && FNotes->HasNotes(par, line.CharStart,
                                                                     line.CharLen))
                                ? WPLineFlagFootnote
                                : 0));
            ++prop.StartLineNr;
            ++lineNr;
            pos = end;
            break;
        }
        // A one-page block cuts off what does not fit.
        if (FOverflow) break;
    } while (pos < n);
    par->LimitLines(lineNr);
    if (!FOverflow && withChildren && par->HasChildren() && !par->prop.contains(paprIsCollapsed)) {
        TReformatProp sub = NestedLevel(prop);
        FormatBlock(par->ChildPar(), sub, tableprop, level + 1);
        prop.TakePositionFrom(sub);
        prop.IsNewPage = sub.IsNewPage;
    }
}

void TFormatRun::FormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                             int32_t level) {
    int32_t steps = FirstStep;
    TParagraph* p = par;
    for (; p && !FOverflow; p = prop.OnlyThis ? nullptr : p->NextPar()) {
        if (level == 0 && FSetup.StopAfterChanges && FPassedChanges) break;
        if (level == 0 && FBalancing && p == FBalanceStop) break;
        // Between paragraphs of the outermost level no position is in use:
        // those of paragraphs laid out long ago may be packed (not while
        // columns are laid out again for balancing: the paragraph after
        // them is being laid out).
        if (level == 0 && !FBalancing) WPCharPosSafePoint();
        if (level == 0 && MeetOldLayout(prop, p)) break;
        if (p == FSetup.LastChanged) FPassedChanges = true;
        if (level == 0) NoteStartState(prop, p);
        if (p->prop.contains(paprMustInit)) {
            FBlock->InitializePar(p);
        } else if (TWPRTFEngineBasis* e = FDoc->RTFEngine()) {
            e->InitParPadding(FBlock, p);
        }
        TWPVirtPage* page = Page(prop);
        if (level == 0 && page->LineCount() == 0) page->SetStartPar(p);
        const TWPParagraphType kind = p->ParagraphType();
        const bool isTable = kind == wpIsTable || kind == wpIsTableRow;
        if (!FBlock->FInSpecialReformat && !isTable && kind != wpIsReportGroup)
            page->SetLastTextPar(p);
        FBlock->FCurrentFormatPar = p;
        FBlock->FCurrentFormatPosInPar = 0;
        p->prop.erase(paprMustReformat);
        if (FSetup.ClearNumbers) p->Number = 0;
        if (++steps > gStepLimit && StepLimitReached(steps))
            throw EWPException(QString::fromLatin1(WPMsgProblemInText));
        if (level == 0) {
            ApplyColumns(p, prop);
            NoteColumnStart(prop, p);
        }

        if (isTable) {
            p = FTables.FormatTableLevel(p, prop, tableprop, level);
            if (FOverflow) break;
            continue;
        }
        // Hidden text boxes keep no place on the page.
        if (kind == wpIsTextBoxPar && p->Hidden()) continue;
        if (kind >= wpIsReportGroup && kind <= wpIsReportFooterBand) {
            FormatBand(p, prop, tableprop, level);
            continue;
        }

        ResetNumbersForSection(p);
        // A speed reformat leaves the numbers as they are.
        if (!p->Hidden() && !FSetup.Speed)
            FNumbering.Count(p, FDoc->FormatOptionsEx(), FDoc->FormatOptionsEx2());
        if (NeedsPageBreakBefore(p, prop)) {
            HardBreak(p, prop);
            if (FOverflow) break;
        }
        if (level == 0 && p->prop.contains(paprNewColumn)) {
            ColumnBreak(p, prop);
            if (FOverflow) break;
        }
        KeepWithNext(p, prop);
        if (FOverflow) break;
        CheckKeepWithNext(p, prop, level);
        KeepOutlineWithNext(p, prop);
        if (FOverflow) break;
        StartSectionInReformat(p, prop, false);
        // A speed reformat ends once it has passed the last changed page.
        if (FSetup.Speed && FToPage >= 0 && FToPage < prop.pagenr) {
            FResult.StoppedAfterToPage = true;
            break;
        }
        p->pagenr = prop.pagenr - FPageNrBase;

        TReformatProp sub = NestedLevel(prop);
        const int32_t answer = FBlock->BeforeFormatPar(Page(prop), p, sub, prop, !p->HasChildren());
        if (answer == 1 || answer == 3) {
            if (p->ChildPar()) {
                sub.Par = p->ChildPar();
                FormatBlock(p->ChildPar(), sub, tableprop, level + 1);
                prop.TakePositionFrom(sub);
            }
            if (answer == 1) continue;
        } else if (answer == 2) {
            continue;
        }
        FormatTextParKept(p, prop, tableprop, level, answer == 0);
    }
    // The columns of the block's last text end level.
    if (level == 0 && !p && !FOverflow) BalanceColumns(prop, nullptr);
}

bool TFormatRun::StepLimitReached(int32_t steps) {
    if (FStepAllowance < 0) {
        // Counted only now: a run within the fixed limit pays nothing. The
        // paragraph tree admits no circles, so the walk ends.
        int64_t count = 0;
        for (TParagraph* p = FBlock->_FFirstPar(); p; p = p->globalnext())
            ++count;
        FStepAllowance = std::max<int64_t>(gStepLimit, count * std::max(0, gStepsPerParagraph));
    }
    return steps > FStepAllowance;
}

void TFormatRun::Pass(TParagraph* startpar) {
    if (const TWPReformatOneParProps* rp = FSetup.RowParams) {
        // One row laid out again where it stands: the pages, numbers and
        // sections around it stay.
        FStartPar = nullptr;
        FBlock->InitNumberTree();
        FBlock->FTextHeight = 0;
        FBlock->FAbsoluteTextHeight = 0;
        FBlock->FCurrentFormatPar = rp->startpar;
        FBlock->FCurrentFormatPosInPar = 0;
        TReformatProp prop = rp->startprop;
        TReformatProp tableprop = rp->table_startprop;
        if (TParagraph* p = rp->startpar) {
            prop.Par = p;
            if (p->ParagraphType() == wpIsTableRow && p->ParentPar() &&
                p->ParentPar()->ParagraphType() == wpIsTable)
                FTables.FormatOneRow(p, prop, tableprop, rp->format_objects, rp->frmlevel);
            else
                FormatBlock(p, prop, tableprop, rp->frmlevel);
        }
        CleanUp();
        return;
    }
    // A resumed full pass treats its first paragraph as the full pass did.
    FStartPar = FSetup.Resume ? FBlock->_FFirstPar() : startpar;
    FPassedChanges = !FSetup.LastChanged;
    const bool body = FBlock->Kind() == wpIsBody;
    FBlock->InitNumberTree();
    FBlock->BookmarkListNotInUse().Clear();
    FBlock->BookmarkListNotInUse().SetSorted(false);
    // A pass that starts at a later page keeps the bookmarks of the pages
    // before it.
    if (FFromPage > 0) {
        const kesto::platform::StringList& inUse = FBlock->BookmarkList();
        for (int i = 0; i < inUse.Count(); ++i) {
            const intptr_t page = inUse.IntObject(i);
            if (page >= 1 && page <= FFromPage)
                NoteBookmark(inUse.Strings(i), nullptr, int32_t(page) - 1);
        }
    }
    if (!FSetup.KeepPages) FBlock->SetLastPageCount(FBlock->_PageListCount());
    FBlock->FTextHeight = 0;
    FBlock->FAbsoluteTextHeight = 0;
    FBlock->FCurrentFormatPar = FBlock->_FFirstPar();
    FBlock->FCurrentFormatPosInPar = 0;
    if ((body || FBlock->Kind() == wpIsFootnote) && !FSetup.KeepPages) FBlock->ClearVirtPages();
    if (body) {
        for (int i = 0; i < FDoc->Count(); ++i)
            FDoc->Items(i)->SetDisplayOrder(0);
        FDoc->FCurrentDisplayOrder = 0;
    }
    const TPageStartState* resume = FSetup.Resume;
    if (resume) {
        // Resuming where a paragraph began: the section and page-number
        // base in force there.
        FPageNrBase = resume->PageNrBase;
        FEmptyPagesBeyondLimit = resume->EmptyPagesBeyondLimit;
        FKeepNPage = resume->KeepNPage;
        FKeepNRect = resume->KeepNRect;
        FPageNr = resume->PageNr;
        FPageNrInSection = resume->PageNrInSection;
        FNumbering = resume->Numbering;
        FDoc->SetNewSectionIDInReformat(resume->SectionID);
        FDoc->FNewSectionPageOffset = resume->NewSectionPageOffset;
        FDoc->LatelyDeletedObjects().clear();
        FBlock->FCurrentFormatPar = startpar;
    } else if (FDoc->RTFEngine() && !FBlock->FInSpecialReformat) {
        const bool labels = FDoc->LabelDef() && FDoc->LabelDef()->Active();
        if (startpar &&
            ((startpar->prop.contains(paprNewSection) && startpar->SectionID != 0) || labels)) {
            FDoc->SetNewSectionIDInReformat(startpar->SectionID);
            FDoc->FNewSectionPageOffset = 0;
        } else {
            FDoc->SetNewSectionIDInReformat(0);
            FDoc->FNewSectionPageOffset = -1;
        }
        FDoc->LatelyDeletedObjects().clear();
    }
    FBlock->fMeasurePage = false;
    if (body && !FBlock->FInSpecialReformat) {
        FNotes = std::make_unique<TWPFootnoteArea>(FBlock, FXRes, FYRes);
        if (!FNotes->Active()) FNotes.reset();
    }
    TReformatProp prop;
    if (resume) prop = resume->Prop;
    prop.Par = startpar;
    int32_t pagenr = std::max(0, FFromPage);
    for (int32_t skipped = 0; skipped < MaxPagesWithoutRect; ++skipped, ++pagenr) {
        TWPVirtPage* pg = FBlock->GetPages(pagenr);
        if (!pg || pg->FreeRectCount() > 0) break;
    }
    prop.pagenr = pagenr;
    TWPVirtPage* page = FBlock->GetPages(pagenr);
    if (!page) return;
    if (TWPVirtPagePrintRect* r = page->GetFreeRect(0)) {
        if (!resume) prop.area_w = r->w;
        if (FBlock->FInSpecialReformat) r->Y = 0;
    }
    if (!body) {
        page->SetLineCount(0);
        page->SetImageRefCount(0);
    }
    // A resumed pass continues on a page that stays as it was laid out,
    // in the columns it had there.
    if (ColumnsApply()) {
        if (!resume) WPResetColumns(page);
        FColumns = resume ? resume->Columns : TWPColumnSetting{};
        if (const TWPVirtPagePrintRect* r = page->GetFreeRect(prop.rectnr); r && !resume)
            prop.area_w = r->w;
    }
    if (!resume)
        page->SetSectionID(FDoc->NewSectionIDInReformat() ? FDoc->NewSectionIDInReformat()
                                                          : page->SectionID());
    TReformatProp tableprop;
    if (startpar) FormatBlock(startpar, prop, tableprop, 0);

    if (FBlock->FInSpecialReformat) {
        FBlock->FTextHeight = std::max(FBlock->FTextHeight, 0);
        FBlock->FAbsoluteTextHeight = std::max(FBlock->FAbsoluteTextHeight, 0);
        FDoc->StatusMsg(WPStatusReformat, QString::fromLatin1(WPMsgReformatSpecial) +
                                              QString::number(FBlock->FTextHeight));
    } else {
        FDoc->StatusMsg(WPStatusReformat, QString::fromLatin1(WPMsgReformatBody));
    }
    if (FDoc->FormatOptions().contains(wpfCenterOnPageVert)) CenterPagesVertically();
    CleanUp();
}

// The pages of the body lay their headers and footers out again only when
// the block says it needs it (InitPage), and an edit of one of their
// paragraphs only marks the paragraph. A block whose paragraphs carry the
// marks of an edit not yet laid out is marked before the body's pages are
// made.
void MarkEditedSpecialTexts(TWPRTFDataBlock* body, TWPRTFDataCollectionBase* doc) {
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* b = doc->Items(i);
        const TWPPagePropertyKind k = b->Kind();
        if (b == body || b->NeedReformat() || k == wpIsBody || k == wpIsLoadedBody ||
            k == wpIsDeleted)
            continue;
        for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
            if (p->prop.contains(paprMustReformat) || p->prop.contains(paprMustInit)) {
                b->SetNeedReformat(true);
                break;
            }
    }
}

// Every page in order: the number shown and the number in its section.
void NumberPages(TWPRTFDataBlock* block, TWPRTFDataCollectionBase* doc) {
    int32_t n = 0, s = 0, prevSection = 0;
    for (int32_t i = 0; i < block->_PageListCount(); ++i) {
        TWPVirtPage* page = block->GetAPage(i);
        const int32_t id = page->SectionID();
        if (id != 0 && id != prevSection) {
            s = 0;
            if (doc->GetSectionProps(id)->Select().contains(wpsec_ResetPageNumber) ||
                doc->FormatOptionsEx2().contains(wpfSectionsRestartPageNumbers))
                n = 0;
        }
        prevSection = id;
        page->FPagenrAsDefined = n + 1;
        page->FRTFPageNrInSection = s + 1;
        ++n;
        ++s;
    }
}

} // namespace

int32_t& WPReformatPageLimit() {
    return gPageLimit;
}
int32_t& WPReformatStepLimit() {
    return gStepLimit;
}
int32_t& WPReformatStepsPerParagraph() {
    return gStepsPerParagraph;
}

uint16_t WPClipLineValue(int32_t v) {
    if (v <= 0) return 0;
    const uint16_t low = uint16_t(uint32_t(v) & 0xFFFFu);
    return low == 32766 ? uint16_t(1000) : low;
}

void FormatPass(TWPRTFDataBlock* block, const TPassSetup& setup, TPassResult& result) {
    TWPCharPosWork work;
    TFormatRun run(block, setup, result);
    run.SetPassNr(setup.PassNr);
    run.Pass(setup.StartPar);
    result.KeepNFound = run.KeepNFound();
}

// The texts of the notes at the foot of the pages of their marks.
void PlaceFootnotes(TWPRTFDataBlock* block) {
    if (block->FInSpecialReformat) return;
    const TWPRTFProps* props = block->RTFProps();
    const int32_t xres = props && props->FXPixelsPerInchCache > 0 ? props->FXPixelsPerInchCache : 96;
    const int32_t yres = props && props->FYPixelsPerInchCache > 0 ? props->FYPixelsPerInchCache : 96;
    TWPFootnoteArea(block, xres, yres).Place();
}

void TWPSTDRTFBlockFormatter::Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                                     void* rowparams) {
    TWPRTFDataCollectionBase* doc = block ? block->DataCollection() : nullptr;
    if (!doc || doc->FLocked > 0) return;
    TWPRTFProps* props = block->RTFProps();
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    if (styles) styles->Set_OptimizedSearch(true);
    struct SearchOff {
        TWPRTFStyleCollection* s;
        ~SearchOff() {
            if (s) s->Set_OptimizedSearch(false);
        }
    } searchOff{styles};
    doc->_PageSizeToSmallError = false;
    if (rowparams) {
        // The pages change behind what an incremental reformat kept.
        block->FFormatterMemo.reset();
        TPassSetup setup;
        setup.KeepPages = true;
        setup.RowParams = static_cast<const TWPReformatOneParProps*>(rowparams);
        TPassResult result;
        FormatPass(block, setup, result);
        if (block->Kind() == wpIsBody) PlaceFootnotes(block);
        return;
    }
    if (block->Kind() == wpIsBody) MarkEditedSpecialTexts(block, doc);
    FormatWithRepetitions(block, FromPage, ToPage);
    if (block->Kind() == wpIsBody) {
        // Endnotes may add pages: they are numbered with the others.
        PlaceFootnotes(block);
        NumberPages(block, doc);
    }
}

void VerboraLayoutStartup() {
    if (gStarted++ > 0) return;
    gFormatter = std::make_unique<TWPSTDRTFBlockFormatter>();
    SetGlobalRTFDataBlockFormatter(gFormatter.get());
    InstallLineBreaker();
    InstallDefaultObjectPainter();
    VerboraImageObjectStartup();
    RegisterInplaceEditors();
    VerboraEditControlStartup();
}

void VerboraLayoutShutdown() {
    if (gStarted <= 0 || --gStarted > 0) return;
    VerboraEditControlShutdown();
    UnregisterInplaceEditors();
    VerboraImageObjectShutdown();
    RemoveDefaultObjectPainter();
    RemoveLineBreaker();
    if (GlobalRTFDataBlockFormatter() == gFormatter.get()) SetGlobalRTFDataBlockFormatter(nullptr);
    gFormatter.reset();
}

TWPSTDRTFBlockFormatter* WPStandardFormatter() {
    return gFormatter.get();
}

} // namespace verbora
