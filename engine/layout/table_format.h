#pragma once
// The table and row levels of the page formatter: table widths, column
// widths, cells laid out side by side, row heights with their limits,
// vertical alignment and merges, header and footer rows repeated on every
// page, the keep rules of tables and rows, and the frame lines that borders
// and backgrounds are painted from. Internal to the layout library.
#include "engine/document/environment.h"
#include "engine/document/format_options.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_numbering.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPVirtPage;
struct TWPVirtPagePrintRect;

// Line flags of the table level.
inline constexpr uint32_t kLineFlagTableBox = 0x3;         // the frame of a table on a page
inline constexpr uint32_t kLineFlagCellBox = 0x13;         // the frame of a cell
inline constexpr uint32_t kLineFlagCarriedCell = 0x100002; // added to a cell frame carried over
inline constexpr uint32_t kLineFlagClosedFrame = 0x800000; // a cell frame ended at its row bottom
inline constexpr uint32_t kLineFlagRepeatedRow = 0x40000;  // lines of repeated header/footer rows
inline constexpr uint32_t kLineFlagDataRowPlaceholder = 0x1800000;

// Bits of TWPVirtPage::FMode the table level keeps: which repeated rows a
// page already carries.
inline constexpr uint32_t kPageModeHasHeaderRows = 1u << wpfrmParentHasHeader;
inline constexpr uint32_t kPageModeHasFooterRows = 1u << wpfrmHasFooterRows;

// At most this many header rows of a table repeat when no header list is given.
inline constexpr int32_t kMaxRepeatedHeaderRows = 3;

// One frame line the table level still extends or carries: a table frame
// on the border-box stack or a cell frame of an open row.
struct TBorderBoxStack {
    TParagraph* par = nullptr;
    uint32_t lineflags = 0;
    int32_t pagenr = -1;
    int32_t rectnr = 0;
    int32_t linenr = 0; // index + 1 of the frame line on its page, 0: none
    int32_t padx = 0, pady = 0, padr = 0, padb = 0;
    bool Closed = false;
};
using TCellBorder = std::vector<TBorderBoxStack>;

// What the table level needs of the formatter run that owns it.
class TTableLayoutHost {
public:
    virtual ~TTableLayoutHost() = default;
    virtual TWPRTFDataBlock* HostBlock() = 0;
    // FormatBlock of the run: lays out `par` (only it with OnlyThis).
    virtual void HostFormatBlock(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                                 int32_t level) = 0;
    virtual bool HostNextPage(TReformatProp& prop, TParagraph* par) = 0;
    virtual void HostHardBreak(TParagraph* par, TReformatProp& prop) = 0;
    virtual bool HostNeedsPageBreakBefore(TParagraph* par, const TReformatProp& prop) = 0;
    virtual int32_t HostBottomLimit(const TReformatProp& prop) = 0;
    // Takes back what was laid out after a snapshot (see FormatRun::CutBack).
    virtual void HostCutBack(const TReformatProp& snap, int32_t lines, int32_t images,
                             int32_t rectLines, int32_t lastPage) = 0;
    virtual bool HostOverflow() const = 0;
    virtual TWPFormatNumbering& HostNumbering() = 0;
    // Hands a paragraph whose merge state the pass's clean-up frees.
    virtual void HostAddWork(TParagraph* par) = 0;
    virtual int32_t HostXRes() const = 0;
    virtual int32_t HostYRes() const = 0;
    virtual int32_t HostScreenPixel() const = 0;
    // Between two rows of a table at the outermost level: no character
    // position is in use, so those of rows laid out long ago may be packed.
    virtual void HostBetweenRows() {}
};

class TTableLayout {
public:
    explicit TTableLayout(TTableLayoutHost& host);
    ~TTableLayout();
    TTableLayout(const TTableLayout&) = delete;
    TTableLayout& operator=(const TTableLayout&) = delete;

    // A table (or a row standing outside one, which becomes a table) met by
    // FormatBlock. Answers the paragraph the walk continues after (a
    // normalised tree may have put paragraphs after the table).
    TParagraph* FormatTableLevel(TParagraph* par, TReformatProp& prop, TReformatProp& tableprop,
                                 int32_t level);

    // One row of a table laid out again in place (a one-row reformat):
    // `tableprop` is the table's cursor as its rows start from it, `work`
    // (when given) the header and footer rows to use; `level` is the row's.
    void FormatOneRow(TParagraph* row, TReformatProp& prop, const TReformatProp& tableprop,
                      const TReformatWorkObjects* work, int32_t level);

    // The page advance of the run, inside a table: before it the footer
    // rows go onto the old page and the open frames reach its bottom;
    // `PageReached` tells whether an earlier cell of an open row already
    // went to the next page (it is then continued, not cleared); after it
    // the header rows repeat and the open frames are carried.
    void BeforePageAdvance(TReformatProp& prop);
    // Rows laid out on trial or repeated on a page stay on that page: the
    // run refuses page advances while this answers true.
    bool AdvanceBlocked();
    bool PageReached(int32_t pagenr) const;
    void AfterPageAdvance(TReformatProp& prop, int32_t oldPage, int32_t oldRect, bool again);

    // Frame operations (exposed for their tests).
    void ExtendCellLinesToRowBottom(TCellBorder& frames, TWPVirtPage* page, int32_t pagenr,
                                    int32_t rectnr, int32_t bottom, bool continues, bool close);
    void MoveRowLinesToPage(TCellBorder& frames, int32_t oldPage, int32_t oldRect, int32_t newPage,
                            int32_t newRect, int32_t y, uint32_t addFlags);

private:
    struct OpenTable;
    struct OpenRow;
    struct CellRun;
    struct RowSnapshot;
    struct KeptStart;

    TWPRTFDataCollectionBase* Doc() const;
    bool Has(TWPFormatOption o) const;
    bool Has(TWPFormatOptionEx o) const;
    bool Has(TWPFormatOptionEx2 o) const;
    TWPVirtPage* Page(int32_t pagenr) const;
    TWPVirtPagePrintRect* Rect(const TReformatProp& prop) const;
    int32_t TwX(int32_t tw) const;
    int32_t TwY(int32_t tw) const;

    // Normalising (table_normalise.cpp).
    TParagraph* NormaliseStrayRow(TParagraph* row);
    void NormaliseTableChildren(TParagraph* table);
    void SeparateFollowingTable(TParagraph* table);

    // Lays the table out; a kept table that ran onto the next page is
    // moved there once when `mayMove`.
    void FormatTable(TParagraph* table, TReformatProp& prop, int32_t level, bool mayMove);
    // Table width and x offset (relative to the rectangle) for the cursor.
    void TableGeometry(TParagraph* table, const TReformatProp& prop, int32_t level, OpenTable& t);
    // Height of rows laid out on trial at the cursor's position; the page
    // is restored afterwards.
    int32_t TrialRowsHeight(const std::vector<TParagraph*>& rows, OpenTable& t,
                            const TReformatProp& prop);

    // Rows (table_rows.cpp).
    enum class RowMode { Normal, Repeated, Trial };
    void FormatRowKept(TParagraph* row, TReformatProp& rowprop, OpenTable& t, int32_t level);
    // `firstLineMoved` (when given) tells whether a cell's first line went
    // on to a later page than the row's start.
    void FormatRow(TParagraph* row, TReformatProp& rowprop, OpenTable& t, int32_t level,
                   RowMode mode, bool* firstLineMoved = nullptr);
    void GetRowHeightLimits(const TReformatProp& src, TReformatProp& dst, TParagraph* row);
    void CellWidths(TParagraph* row, OpenTable& t, int32_t rowWidth, std::vector<CellRun>& cells);
    void PlaceDataRowPlaceholder(TParagraph* row, TReformatProp& rowprop, OpenTable& t);
    void VerticalAlign(CellRun& c, int32_t rowPage, int32_t bottom);
    // Drops the row's text lines from `fromIdx` on that start at or below
    // `cutY` and renumbers what refers to the page's lines.
    void CutOverflowLines(OpenRow& r, int32_t pagenr, int32_t rectnr, int32_t fromIdx,
                          int32_t cutY);
    void RowIndicator(TParagraph* row, TReformatProp& rowprop, OpenTable& t);
    RowSnapshot TakeSnapshot(const TReformatProp& prop);
    void RestoreSnapshot(const RowSnapshot& s, int32_t lastPage);
    // Header and footer rows laid out again on a page.
    // `markPage`: the rows are the outermost table's, which the page notes.
    void RepeatHeaderRows(OpenTable& t, TReformatProp& prop, TParagraph* skip, bool markPage);
    void RepeatFooterRows(OpenTable& t, TReformatProp& prop);
    int32_t LayOutCopyRows(const std::vector<TParagraph*>& rows, OpenTable& t,
                           const TReformatProp& at, RowMode mode);

    TTableLayoutHost& FHost;
    TWPRTFDataBlock* FBlock;
    // The border-box stack: one frame per open table.
    TCellBorder FBoxes;
    std::vector<OpenTable*> FTables;
    std::vector<OpenRow*> FRows;
    // The adjacent-table rule: the last table laid out with it and where
    // its group started.
    std::unique_ptr<KeptStart> FLastKept;
    // The header rows to repeat come from a given list (all of them), not
    // from the table (at most three).
    bool FHeaderListGiven = false;
    // Rows laid out as repeated copies or on trial; no repetition inside.
    int32_t FCopyDepth = 0;
    int32_t FTableCount = 0;
};

} // namespace verbora
