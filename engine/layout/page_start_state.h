#pragma once
// The state a layout keeps at the start of each page (and of some
// top-level paragraphs) for the next reformat to resume at, kept small: a
// long document keeps one a page. What changes from page to page (where
// the cursor stands, how far the page is filled, the page numbers) is the
// state's own; the rest of the cursor, the section, the numbering
// counters and the columns, and apart from them the page's free
// rectangles, are held once for the states that have them alike, which in
// a run of plain text is all of them. Internal to the layout library.
#include "engine/document/virt_page.h"
#include "engine/layout/page_columns.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_numbering.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

// What a page-start state holds besides its place: the cursor's settings
// (its place fields stay at their defaults here), the section and
// page-number base in force, the keep-with-next marks and the text
// columns. (The numbering counters are held apart: in a text of lists they
// differ from page to page where all of this stays.)
struct PageStateShared {
    TReformatProp Prop;
    int32_t PageNrBase = 0;
    int32_t SectionID = 0;
    int32_t NewSectionPageOffset = -1;
    int32_t EmptyPagesBeyondLimit = 0;
    int32_t KeepNPage = -1;
    int32_t KeepNRect = 0;
    bool IgnoreKeepN = false;
    TWPColumnSetting Columns;
    bool operator==(const PageStateShared&) const = default;
};

using PageRects = std::vector<TWPVirtPagePrintRect>;

// Hands out the parts states share: one equal to the last part handed out
// is given again instead of a new one. States taken one after the other
// (pages in order) are alike, so the last part is all it compares with.
class PageStateSharing {
public:
    std::shared_ptr<const PageStateShared> Share(PageStateShared&& part);
    std::shared_ptr<const TWPFormatNumbering> Share(const TWPFormatNumbering& numbering);
    std::shared_ptr<const PageRects> Share(const PageRects& rects);

private:
    std::shared_ptr<const PageStateShared> FLastShared;
    std::shared_ptr<const TWPFormatNumbering> FLastNumbering;
    std::shared_ptr<const PageRects> FLastRects;
};

// The block level at the start of a top-level paragraph (kept for the
// first one begun on each page, and for the paragraphs an incremental
// pass laid out), with what the page held then: a pass can resume there,
// on that page cut back to these lines.
class PageStartState {
public:
    TParagraph* StartPar = nullptr; // nullptr: no paragraph begun on the page
    int32_t PageLines = 0, PageImages = 0;
    // The flags and the link of the page's last line then (when the
    // cursor's last line is on the page): a pass that ran on from there
    // may have marked it as continued or linked it on.
    uint32_t LastLineFlags = 0;
    uint16_t LastLineNext = 0;
    int32_t LastPrintedYPos = 0, LastPrintedXPos = 0, MaxYOnPage = 0;
    // The running page number and the number within the section.
    int32_t PageNr = 1, PageNrInSection = 1;

    // The block cursor.
    TReformatProp Prop() const;
    // Keeps the cursor, its settings, `rest`, the numbering counters and
    // the page's free rectangles through `sharing` (the place fields of
    // `rest.Prop` are not read).
    void SetCursor(const TReformatProp& prop, PageStateShared&& rest,
                   const TWPFormatNumbering& numbering, const PageRects& rects,
                   PageStateSharing& sharing);
    // The page and rectangle the cursor stands on, its last line's page
    // and index there, and the number of the next line.
    int32_t CursorPage() const { return FPagenr; }
    int32_t LastLinePage() const { return FLastLinePage; }
    int32_t LastLineNr() const { return FLastLineNr; }
    int32_t StartLineNr() const { return FStartLineNr; }
    // The lines from here on are numbered on by `shift` (a line more or
    // less before them).
    void ShiftLineNumbers(int32_t shift) { FStartLineNr += shift; }
    // The settings and counters; the defaults for a state not taken.
    const PageStateShared& Rest() const;
    // The numbering counters before the paragraph is numbered.
    const TWPFormatNumbering& Numbering() const;
    // The page's free rectangles then.
    const PageRects& Rects() const;
    // The parts this state may share with others (for counting them).
    const void* SharedPart() const { return FShared.get(); }
    const void* SharedNumbering() const { return FNumbering.get(); }
    const void* SharedRects() const { return FRects.get(); }

private:
    // The cursor's paragraph is not among them: at the block level it is
    // where the pass began, the same for all its states.
    int32_t FPagenr = 0, FRectnr = 0, FYOff = 0;
    int32_t FLastLinePage = -1, FLastLineNr = -1, FStartLineNr = 0;
    std::shared_ptr<const PageStateShared> FShared;
    std::shared_ptr<const TWPFormatNumbering> FNumbering;
    std::shared_ptr<const PageRects> FRects; // nullptr: none
};

} // namespace verbora
