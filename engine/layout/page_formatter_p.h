#pragma once
// The state of one pass of the page formatter, shared by its sources:
// page_formatter.cpp (the walk over the paragraphs, page and column
// advance, keep rules, resuming) and page_formatter_text.cpp (a text
// paragraph broken into lines on the page). Internal to the layout library.
#include "engine/layout/footnote_area.h"
#include "engine/layout/page_columns.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_numbering.h"
#include "engine/layout/page_formatter_speed.h"
#include "engine/layout/tab_stops.h"
#include "engine/layout/table_format.h"

#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace verbora {

// The cursor of a nested level (the children of a paragraph): it walks all
// its paragraphs, also where the level above lays out only its own
// paragraph (a cell of a row), or a cell would show its first child only.
inline TReformatProp NestedLevel(const TReformatProp& prop) {
    TReformatProp sub = prop;
    sub.OnlyThis = false;
    return sub;
}

// One line being built: the characters from CharStart, its geometry on the
// page and the spacing above it.
struct OpenLine {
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
    bool hardEnd = false;    // ended by a line feed
    bool hyphenated = false; // ends at a hyphenation point
    // The special-text kinds opened within the line (hyperlink, bookmark ...)
    TWPSpecialCharacterAttrKinds kinds;
    int32_t rectH = 0; // height of the free rectangle the line goes into
    // What the line's tabs need of the walk; none: tabs keep their width.
    const TWPTabContext* tabs = nullptr;
};

// The state of one Format pass; freed on every way out.
class FormatRun : public TTableLayoutHost {
public:
    FormatRun(TWPRTFDataBlock* block, const PassSetup& setup, PassResult& result)
        : FBlock(block), FDoc(block->DataCollection()), FProps(block->RTFProps()),
          FFromPage(setup.FromPage), FToPage(setup.ToPage), FSetup(setup), FResult(result) {
        FXRes = FProps && FProps->FXPixelsPerInchCache > 0 ? FProps->FXPixelsPerInchCache : 96;
        FYRes = FProps && FProps->FYPixelsPerInchCache > 0 ? FProps->FYPixelsPerInchCache : 96;
        FScreenPixel =
            int32_t(std::nearbyint(double(FXRes) / std::max(1, WPScreenResolution()) + 0.49));
    }
    ~FormatRun() override { CleanUp(); }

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
    void HostBetweenRows() override;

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
    int32_t BreakLine(TParagraph* par, int32_t pos, int32_t maxLen, bool noWrap, OpenLine& line);
    void ApplyLineSpacing(TParagraph* par, OpenLine& line, int32_t lineNr);
    // Whether `par` is numbered (it has a number and a numbering style
    // that counts), and the width its number takes with the gap after it,
    // measured by the engine in its number-only mode.
    bool NumberWidth(TParagraph* par, int32_t& width);
    void FinishLine(TParagraph* par, TReformatProp& prop, OpenLine& line, int32_t lineNr,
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
    bool RoomBesideObjects(TParagraph* par, TReformatProp& prop, int32_t pos, OpenLine& line,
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
    void EnterInlineImages(TParagraph* par, TReformatProp& prop, const OpenLine& line);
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
    // Notes the state at the start of a top-level paragraph, when the pass
    // keeps them.
    void NoteParState(const TReformatProp& prop, TParagraph* par);
    // The run's state as `par` is about to be laid out at `prop`, and the
    // way back to it: the page cut back to what it held then, the pages
    // after it up to `lastPage` emptied.
    PageStartState TakeState(const TReformatProp& prop, TParagraph* par) const;
    void RestoreState(const PageStartState& st, TReformatProp& prop, int32_t lastPage);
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
    // True when `par`, about to begin on the page of `prop`, began on that
    // page in the old layout too, with everything the rest of the layout
    // depends on equal, and no paragraph after it changed: the rest would
    // come out as it was. The old state compared is that of the page's
    // start where `par` begins the page in both layouts, else the one the
    // old layout kept at `par`. The old page's lines from there on and the
    // old pages after it are then taken over.
    bool MeetOldLayout(const TReformatProp& prop, TParagraph* par);
    // The index of the old layout's state at `par` on page `k` among its
    // paragraph states after the resume point; -1 when none was kept.
    int64_t OldParStateOnPage(const TParagraph* par, int32_t k);
    // The same within the page the pass resumed on: `par`, about to be laid
    // out, stood there in the old layout at a state equal to the run's
    // now. The old lines of that page from `par` on and the old pages
    // after it are then taken over.
    bool MeetOldLayoutWithinPage(const TReformatProp& prop, TParagraph* par);
    // Whether the run at `prop` on `page` stands where the old layout stood
    // at `st`: the cursor, what the page holds so far (no images) and the
    // run's counters and settings.
    bool SameAsOldState(const TReformatProp& prop, TWPVirtPage* page,
                        const PageStartState& st) const;

    TWPRTFDataBlock* FBlock;
    TWPRTFDataCollectionBase* FDoc;
    TWPRTFProps* FProps;
    int32_t FFromPage;
    int32_t FToPage;
    const PassSetup& FSetup;
    PassResult& FResult;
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
    // The parts the states the run takes share.
    mutable PageStateSharing FStateSharing;
    // The running page number and the number within the section, of the
    // page being filled.
    int32_t FPageNr = 1;
    int32_t FPageNrInSection = 1;
    // Both numbers as they were before the pass advanced to each page
    // (index: the page; -1: not advanced to in this pass). A cut-back that
    // empties the pages after a snapshot takes their advances back: the
    // numbers count pages, not the times a retried paragraph reached one.
    std::vector<std::pair<int32_t, int32_t>> FNumbersBeforePage;
    int32_t FPassNr = 1;
    bool FKeepNFound = false;
    // The paragraph of the last line finished (a page advance inside it
    // does not start a page at it).
    TParagraph* FPlacedPar = nullptr;
    // The pass has laid out the last paragraph an edit marked.
    bool FPassedChanges = false;
    // The first of the old paragraph states not on a page before the one
    // the pass is on (the pass goes on through the pages).
    size_t FOldParCursor = 0;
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
        PageStartState state;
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

} // namespace verbora
