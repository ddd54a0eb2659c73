#pragma once
// How a Format call chooses between laying a block out in full, a speed
// reformat of the pages that changed, and a full reformat that resumes at
// the first page touched by an edit; and what a pass needs to start at a
// page other than the first. Internal to the layout library.
#include "engine/document/virt_page.h"
#include "engine/layout/page_columns.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_numbering.h"
#include "engine/layout/page_start_state.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace verbora {

using TWPVirtPageOwningList = std::vector<std::unique_ptr<TWPVirtPage>>;

// The page a pass resumes on as the last layout left it, before it is cut
// back to the resume point: where the pass meets the old layout again on
// that page, the old lines after the meeting point come back from here.
struct OldPageEnd {
    int32_t Page = -1; // -1: none kept
    std::vector<TWPVirtPageImageLineRef> Lines;
    std::vector<TWPVirtPagePrintRect> Rects;
    int32_t LastPrintedYPos = 0, LastPrintedXPos = 0, MaxYOnPage = 0;
    int32_t Images = 0;
    TParagraph* LastTextPar = nullptr;
    bool IgnoreKeepN = false;
};

// The most paragraph states a layout keeps: a pass that runs on through
// the text stops noting them there.
inline constexpr size_t MaxParagraphStates = 1024;

// Where and how one pass starts.
struct PassSetup {
    int32_t FromPage = 0;
    int32_t ToPage = -1;
    // Speed reformat: the walk ends after ToPage and numbers stay.
    bool Speed = false;
    // The page list already holds the pages before FromPage: it is not
    // cleared.
    bool KeepPages = false;
    TParagraph* StartPar = nullptr;
    // The state to resume with at FromPage (nullptr: a fresh start).
    const PageStartState* Resume = nullptr;
    // Filled with the state at each page start (index = page), when given.
    std::vector<PageStartState>* Starts = nullptr;
    // Filled with the state at the start of each top-level paragraph the
    // pass lays out, in document order (at most MaxParagraphStates), when
    // given.
    std::vector<PageStartState>* ParStarts = nullptr;
    // The pass of the call (1 for the first); the keep rules of a second
    // pass use the heights of the first.
    int32_t PassNr = 1;
    // A one-row reformat: only this row is laid out, nothing else changes.
    const TWPReformatOneParProps* RowParams = nullptr;
    // The layout of the last call, for a full pass that may stop where it
    // meets that layout again: its pages from OldPagesFrom on (page i at
    // (*OldPages)[i - OldPagesFrom]) and the states at their starts. Pages
    // taken over are moved out of the list.
    TWPVirtPageOwningList* OldPages = nullptr;
    int32_t OldPagesFrom = 0;
    const std::vector<PageStartState>* OldStarts = nullptr;
    // The page the pass resumes on as it was (OldPagesFrom - 1), and the
    // states of the old layout at the paragraphs after the resume point
    // (OldParStarts from OldParStartsFrom on): the pass may meet the old
    // layout within that page.
    const OldPageEnd* ResumePageEnd = nullptr;
    const std::vector<PageStartState>* OldParStarts = nullptr;
    size_t OldParStartsFrom = 0;
    // The last paragraph (in document order) an edit marked for layout:
    // the old layout can only be met after it. nullptr: none is marked.
    const TParagraph* LastChanged = nullptr;
    // The tree generation the old layout was made at: while it stands, no
    // paragraph was inserted, deleted or moved since, and the old pages'
    // line records name the paragraphs in order without being checked.
    uint64_t OldTreeGeneration = 0;
    // Each paragraph the pass reaches is numbered anew (its number is
    // cleared before it is counted); the others keep theirs.
    bool ClearNumbers = false;
    // The pass ends at the first top-level paragraph after LastChanged: it
    // lays out the changed paragraphs for their heights only.
    bool StopAfterChanges = false;
};

// The paragraphs of a top-level paragraph's subtree, itself included: a
// page's line record belongs to it when it names one of them (compared as
// pointers, never followed: a record may name a paragraph freed since).
class SubtreePars {
public:
    // Takes the subtree of `top`; answers false when a paragraph in it is
    // marked for layout.
    bool Take(TParagraph* top);
    bool Holds(const TParagraph* par) const {
        return par == FTop || (!FInner.empty() && FInner.contains(par));
    }

private:
    const TParagraph* FTop = nullptr;
    std::unordered_set<const TParagraph*> FInner;
};

struct PassResult {
    // The walk ended because it passed ToPage, not at the block's end.
    bool StoppedAfterToPage = false;
    // A keep-with-next paragraph was met that asks for a second pass.
    bool KeepNFound = false;
    // The page at whose first paragraph the pass met the old layout and
    // took the old pages from there on; -1 when it did not.
    int32_t MetOldLayoutAt = -1;
    TParagraph* MetOldLayoutPar = nullptr;
    // It met the old layout within the page it resumed on (MetOldLayoutAt),
    // at the paragraph of the old paragraph state MetOldParState.
    bool MetWithinPage = false;
    size_t MetOldParState = 0;
    // How much further the lines are numbered there than in the old layout.
    int32_t MetOldLayoutLineShift = 0;
};

// One pass of the formatter over the block (page_formatter.cpp). Raises
// the formatter's exceptions after its clean-up.
void FormatPass(TWPRTFDataBlock* block, const PassSetup& setup, PassResult& result);

// The body of Format after the lock test: choice, passes, repetitions and
// splicing (page_formatter_speed.cpp).
void FormatWithRepetitions(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage);

// What the standard formatter keeps in a body block between calls.
class FormatMemo : public TWPFormatterMemo {
public:
    // The pages as laid out (compared, never read through).
    std::vector<const TWPVirtPage*> Pages;
    std::vector<PageStartState> Starts;
    // The states at top-level paragraphs the incremental passes since the
    // last full layout laid out, in document order (see PassSetup).
    std::vector<PageStartState> ParStarts;
    // The document-wide settings the layout was made with.
    uint64_t Fingerprint = 0;
    // The tree generation after the layout.
    uint64_t TreeGeneration = 0;
    // The layout weighed keep-with-next chains in a second pass.
    bool KeepNPass = false;
};

} // namespace verbora
