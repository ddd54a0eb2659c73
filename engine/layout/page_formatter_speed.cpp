// The Format entry's passes: a full reformat, the speed reformat of the
// pages that changed (spliced into the old page list), and a full reformat
// that resumes at the first page an edit touched, keeping the pages before
// it when the state kept at that page start proves that they stay equal.
#include "engine/layout/page_formatter_speed.h"

#include "engine/document/document_collection.h"
#include "engine/document/label_def.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/note_census.h"
#include "engine/model/rtf_props.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace verbora {

namespace {

using PageList = std::vector<std::unique_ptr<TWPVirtPage>>;

void FreePages(PageList& pages) {
    for (auto& p : pages)
        if (p) p->FreeImages();
    pages.clear();
}

bool Dirty(const TParagraph* p) {
    return p->prop.contains(paprMustReformat) || p->prop.contains(paprMustInit);
}

bool InsideTableRow(const TParagraph* par) {
    for (const TParagraph* p = par; p; p = p->ParentPar())
        if (p->ParagraphType() == wpIsTableRow) return true;
    return false;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t MixSection(uint64_t h, const TWPRTFSectionProps* s) {
    if (!s) return Mix(h, 0);
    for (int64_t v :
         {int64_t(s->PageWidth()), int64_t(s->PageHeight()), int64_t(s->LeftMargin()),
          int64_t(s->RightMargin()), int64_t(s->TopMargin()), int64_t(s->BottomMargin()),
          int64_t(s->MarginHeader()), int64_t(s->MarginFooter()), int64_t(s->Select().bits()),
          int64_t(s->Landscape()), int64_t(s->DefaultTabstop())})
        h = Mix(h, uint64_t(v));
    return h;
}

// The document-wide settings a layout depends on beyond its paragraphs:
// options, resolution, the page set-up and default tab stop of the
// sections in use, the kinds of text shown hidden, the text scaling, how
// headers and footers are printed, label sheets, the notes there are.
uint64_t Fingerprint(TWPRTFDataBlock* block) {
    TWPRTFDataCollectionBase* doc = block->DataCollection();
    const TWPRTFProps* props = block->RTFProps();
    uint64_t h = 0;
    h = Mix(h, doc->FormatOptions().bits());
    h = Mix(h, doc->FormatOptionsEx().bits());
    h = Mix(h, doc->FormatOptionsEx2().bits());
    h = Mix(h, uint64_t(props ? props->FXPixelsPerInchCache : 0));
    h = Mix(h, uint64_t(props ? props->FYPixelsPerInchCache : 0));
    h = Mix(h, uint64_t(doc->HiddenAtttrFlags().bits()));
    h = Mix(h, uint64_t(doc->RTFEngineParams.Resizing));
    h = Mix(h, uint64_t(doc->PrintParameter() ? doc->PrintParameter()->PrintHeaderFooter() : 0));
    h = Mix(h, uint64_t(doc->LabelDef() && doc->LabelDef()->Active()));
    // A note added or deleted takes or gives back room at the foot of pages
    // the pass may not reach: the pages kept no longer hold.
    h = Mix(h, uint64_t(WPNoteObjectsAlive()));
    h = MixSection(h, doc->Header());
    // Pages of one section follow each other: each run is entered once.
    std::set<int32_t> ids;
    int32_t last = 0;
    for (int32_t i = 0; i < block->_PageListCount(); ++i) {
        const int32_t id = block->GetAPage(i)->SectionID();
        if (id != last) ids.insert(id);
        last = id;
    }
    for (int32_t id : ids)
        if (id != 0) h = MixSection(Mix(h, uint64_t(id)), doc->GetSectionProps(id));
    // The headers and footers there are: a text added or deleted changes
    // what the kept pages show (and a deleted one must not be asked).
    for (int i = 0; i < doc->Count(); ++i) {
        const TWPRTFDataBlock* b = doc->Items(i);
        if (b->Kind() != wpIsHeader && b->Kind() != wpIsFooter) continue;
        h = Mix(h, uint64_t(uint32_t(b->id())));
        h = Mix(h, uint64_t(b->Kind()) | uint64_t(b->Range()) << 8 |
                       uint64_t(uint32_t(b->UsedForSectionID())) << 16);
        h = Mix(h, uint64_t(qHash(b->Name())));
    }
    return h;
}

// Saves what the next call needs to resume: the pages and their start
// states.
void KeepMemo(TWPRTFDataBlock* block, std::vector<PageStartState> starts, bool keepNPass,
              std::vector<PageStartState> parStarts) {
    auto memo = std::make_unique<FormatMemo>();
    memo->ParStarts = std::move(parStarts);
    memo->TreeGeneration = TParagraph::TreeGeneration();
    memo->KeepNPass = keepNPass;
    memo->Pages.reserve(size_t(block->_PageListCount()));
    for (int32_t i = 0; i < block->_PageListCount(); ++i)
        memo->Pages.push_back(block->GetAPage(i));
    starts.resize(memo->Pages.size());
    // One a page for as long as the document stays: without the room the
    // pass grew the list by.
    starts.shrink_to_fit();
    memo->Starts = std::move(starts);
    memo->Fingerprint = Fingerprint(block);
    block->FFormatterMemo = std::move(memo);
}

// Whether the pages and page starts kept from the last call can be proved
// equal to what a from-scratch layout gives up to any point before the
// first change: the memo belongs to these pages, no setting it records
// changed, no header or footer shown was edited, and none of what is laid
// out by other rules is in use (last-page headers, vertical centring,
// label sheets, bookmarks).
bool MemoHolds(TWPRTFDataBlock* block, const FormatMemo* memo) {
    TWPRTFDataCollectionBase* doc = block->DataCollection();
    const int32_t count = block->_PageListCount();
    if (!memo || count < 1 || int32_t(memo->Pages.size()) != count ||
        int32_t(memo->Starts.size()) != count)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (memo->Pages[size_t(i)] != block->GetAPage(i)) return false;
    if (doc->HasSpecialTextForLastPage() || (doc->LabelDef() && doc->LabelDef()->Active()) ||
        doc->FormatOptions().contains(wpfCenterOnPageVert) || block->BookmarkList().Count() > 0 ||
        memo->Fingerprint != Fingerprint(block))
        return false;
    // The headers and footers shown must be as laid out. A page mostly
    // shows what the page before it shows: those are not entered again.
    std::set<TWPRTFDataBlock*> shown;
    const TWPVirtPage* prev = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        TWPVirtPage* pg = block->GetAPage(i);
        for (int32_t f = 0; f < pg->RTFDataFrameCount(); ++f) {
            const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(f);
            if (!fr || !fr->RTFData || fr->RTFData == block) continue;
            const TWPVirtPageRTFDataFrame* was =
                prev && f < prev->RTFDataFrameCount() ? prev->RTFDataFrame(f) : nullptr;
            if (!was || was->RTFData != fr->RTFData) shown.insert(fr->RTFData);
        }
        prev = pg;
    }
    for (TWPRTFDataBlock* b : shown) {
        if (!doc->Verify(b)) return false;
        for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
            if (Dirty(p)) return false;
    }
    return true;
}

bool KeepsWithNext(TParagraph* p) {
    return p->AGetDefInherited(WPAT_ParKeepN, 0) != 0;
}

// Whether the keep-with-next chain that runs on into `par` holds a
// paragraph an edit marked, from `par` to the chain's end (the first
// paragraph that does not keep with its next): the chain was weighed by
// its heights before `par`.
bool ChainReachesChange(TParagraph* par) {
    SubtreePars subtree;
    for (TParagraph* q = par; q; q = q->NextPar()) {
        if (!subtree.Take(q)) return true;
        if (!KeepsWithNext(q)) return false;
    }
    return false;
}

// Where a full reformat of the body can resume after an edit, for a memo
// that holds, and the last paragraph the edit marked.
struct ResumePoint {
    // The page at whose first top-level paragraph (kept in the memo) the
    // pass resumes; 0 when there is none: the line records of the kept
    // pages no longer name the paragraphs of the tree in order (a
    // paragraph was deleted) or a keep-with-next chain with a changed
    // paragraph reaches back over the resume point.
    int32_t Page = 0;
    // The paragraph state of the memo (an index into its ParStarts) the
    // pass resumes with, on page Page, instead of the page's start; -1:
    // the page's start.
    int32_t ParState = -1;
    // The memo's paragraph states of the paragraphs before the resume
    // point.
    size_t ParStatesBefore = 0;
    // The last paragraph in document order an edit marked for layout
    // (nullptr: none).
    const TParagraph* LastChanged = nullptr;
};

// One walk over the block's paragraphs: up to the first marked one it
// looks for the last page start, or the last paragraph state, before it
// (the state at the marked paragraph itself counts: where a paragraph
// begins depends only on the paragraphs before it), and on to the end for
// the last marked one. The numbering counters are kept with each state.
ResumePoint FindResumePoint(TWPRTFDataBlock* block, const FormatMemo* memo) {
    ResumePoint found;
    const int32_t count = block->_PageListCount();
    // While no paragraph was inserted, deleted or moved since the layout,
    // its line records name the paragraphs in tree order: they need no
    // check.
    const bool sameTree =
        memo->TreeGeneration != 0 && memo->TreeGeneration == TParagraph::TreeGeneration();
    // An outline paragraph kept with the text after it weighs paragraphs
    // beyond the next one: only page starts are resumed at then.
    const bool parResume =
        !block->DataCollection()->FormatOptions().contains(wpfKeepOutlineWithNext);
    const std::vector<PageStartState>& parStates = memo->ParStarts;

    // Records before each page: a resume point on page S after n lines
    // holds when exactly the records up to there belong to the paragraphs
    // before it, in tree order.
    std::vector<int64_t> before;
    if (!sameTree) {
        before.assign(size_t(count) + 1, 0);
        for (int32_t i = 0; i < count; ++i)
            before[size_t(i) + 1] = before[size_t(i)] + block->GetAPage(i)->LineCount();
    }
    int32_t page = 0, line = 0;
    int64_t consumed = 0;
    auto nextRecord = [&]() -> const TWPVirtPageImageLineRef* {
        while (page < count) {
            const TWPVirtPage* pg = block->GetAPage(page);
            if (line < pg->LineCount()) return pg->LineAt(line);
            ++page;
            line = 0;
        }
        return nullptr;
    };
    auto recordsMatch = [&](const PageStartState& st) {
        if (sameTree) return true;
        const int32_t at = st.CursorPage();
        return at >= 0 && at < count && consumed == before[size_t(at)] + st.PageLines;
    };
    int32_t nextStart = 1; // the next page whose resume point may come
    size_t nextParState = 0;
    // With no paragraph marked, the last page start is resumed at, as
    // before paragraph states were kept: a change made without a mark
    // still reaches the last page.
    ResumePoint pageStart;
    TParagraph* prevTop = nullptr;
    TParagraph* rest = nullptr; // the first top-level paragraph not passed
    SubtreePars subtree;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar()) {
        const PageStartState* parState =
            nextParState < parStates.size() && parStates[nextParState].StartPar == p
                ? &parStates[nextParState]
                : nullptr;
        // The resume walk ends at the first paragraph an edit changed or
        // made (a cell's paragraph: at its table).
        if (!subtree.Take(p)) {
            // Its own state holds unless the paragraph before it keeps with
            // it: that one's chain was weighed by the old heights. (The
            // first paragraph's is the fresh start.)
            if (parState && parResume && prevTop && !KeepsWithNext(prevTop) &&
                parState->CursorPage() >= found.Page && recordsMatch(*parState)) {
                found.Page = parState->CursorPage();
                found.ParState = int32_t(nextParState);
                found.ParStatesBefore = nextParState;
            }
            rest = p;
            break;
        }
        // Asked only at a state: the attribute look-up costs.
        int chainedKnown = -1;
        auto chained = [&] {
            if (chainedKnown < 0)
                chainedKnown = prevTop && KeepsWithNext(prevTop) && ChainReachesChange(p);
            return chainedKnown == 1;
        };
        while (nextStart < count && !memo->Starts[size_t(nextStart)].StartPar)
            ++nextStart;
        bool atPageStart = false;
        if (nextStart < count && memo->Starts[size_t(nextStart)].StartPar == p) {
            const PageStartState& st = memo->Starts[size_t(nextStart)];
            if (!chained() && recordsMatch(st)) {
                found.Page = nextStart;
                found.ParState = -1;
                found.ParStatesBefore = nextParState;
                pageStart = found;
                atPageStart = true;
            }
            ++nextStart;
        }
        if (parState) {
            if (!atPageStart && parResume && prevTop && parState->CursorPage() >= found.Page &&
                !chained() && recordsMatch(*parState)) {
                found.Page = parState->CursorPage();
                found.ParState = int32_t(nextParState);
                found.ParStatesBefore = nextParState;
            }
            ++nextParState;
        }
        prevTop = p;
        if (sameTree) continue;
        // The records of this paragraph (of its rows and cells, in the
        // order their lines were made) are the next ones; a record naming
        // a paragraph not met here (deleted) holds the walk back, so no
        // later resume point can match.
        while (const TWPVirtPageImageLineRef* rec = nextRecord()) {
            if (!subtree.Holds(rec->Par)) break;
            ++line;
            ++consumed;
        }
    }
    if (!rest) return pageStart;
    for (TParagraph* p = rest; p; p = p->Next())
        if (Dirty(p)) found.LastChanged = p;
    return found;
}

// The page `at` as it stands, before it is cut back for a resume.
OldPageEnd KeepPageEnd(TWPRTFDataBlock* block, int32_t at) {
    OldPageEnd end;
    const TWPVirtPage* pg = block->GetAPage(at);
    if (!pg) return end;
    end.Page = at;
    end.Lines.reserve(size_t(pg->LineCount()));
    for (int32_t i = 0; i < pg->LineCount(); ++i)
        end.Lines.push_back(*pg->LineAt(i));
    end.Rects = pg->FreePageRects();
    end.LastPrintedYPos = pg->LastPrintedYPos();
    end.LastPrintedXPos = pg->LastPrintedXPos();
    end.MaxYOnPage = pg->Fmaxy_on_page;
    end.Images = pg->ImageRefCount();
    end.LastTextPar = pg->LastTextPar();
    end.IgnoreKeepN = pg->IgnoreKeepN;
    return end;
}

// The paragraph states the next layout may resume with: those of the old
// layout before the resume point, those the pass noted, and where the pass
// met the old layout, the old ones from there on (their lines numbered on
// by `shift`). Near the change they count most: beyond the limit the
// farthest old ones go.
std::vector<PageStartState> MergeParStates(std::vector<PageStartState>& old, size_t before,
                                           std::vector<PageStartState>& made, size_t afterFrom,
                                           int32_t shift) {
    constexpr size_t quarter = MaxParagraphStates / 4;
    before = std::min(before, old.size());
    afterFrom = std::clamp(afterFrom, before, old.size());
    const size_t first = before > quarter ? before - quarter : 0;
    const size_t last = std::min(old.size(), afterFrom + quarter);
    std::vector<PageStartState> merged;
    merged.reserve((before - first) + made.size() + (last - afterFrom));
    for (size_t i = first; i < before; ++i)
        merged.push_back(std::move(old[i]));
    for (PageStartState& st : made)
        merged.push_back(std::move(st));
    for (size_t i = afterFrom; i < last; ++i) {
        merged.push_back(std::move(old[i]));
        merged.back().ShiftLineNumbers(shift);
    }
    return merged;
}

// Cuts the block's pages back to what they held when the paragraph of
// `resume` began page `resumeAt`: the pages after it go into `aside`
// (freed when it is nullptr), that page keeps its lines and images up to
// there and gets its free rectangles of then.
void CutBackToResume(TWPRTFDataBlock* block, int32_t resumeAt, const PageStartState& resume,
                     PageList* aside) {
    PageList pages = block->TakeVirtPages();
    const auto from = pages.begin() + std::min<ptrdiff_t>(resumeAt + 1, ptrdiff_t(pages.size()));
    if (aside) {
        aside->assign(std::make_move_iterator(from), std::make_move_iterator(pages.end()));
    } else {
        PageList gone(std::make_move_iterator(from), std::make_move_iterator(pages.end()));
        FreePages(gone);
    }
    pages.resize(size_t(resumeAt) + 1);
    TWPVirtPage* pg = pages.back().get();
    pg->SetLineCount(resume.PageLines);
    pg->DeleteImageRefsUntil(resume.PageImages);
    if (resume.LastLinePage() == resumeAt)
        if (TWPVirtPageImageLineRef* last = pg->LineAt(resume.LastLineNr())) {
            last->lineflags = resume.LastLineFlags;
            last->NextLineNr = resume.LastLineNext;
        }
    pg->ClearLastPrintedYPos();
    pg->SetLastPrintedYPos(resume.LastPrintedYPos);
    pg->SetLastPrintedXPos(resume.LastPrintedXPos);
    pg->Fmaxy_on_page = resume.MaxYOnPage;
    pg->IgnoreKeepN = resume.Rest().IgnoreKeepN;
    if (const PageRects& rects = resume.Rects(); !rects.empty()) {
        pg->SetFreeRectCount(int32_t(rects.size()));
        for (size_t r = 0; r < rects.size(); ++r)
            *pg->GetFreeRect(int32_t(r)) = rects[r];
    }
    block->SetVirtPages(std::move(pages));
}

// The top-level paragraph `par` stands in.
const TParagraph* TopLevel(const TParagraph* par) {
    while (par && par->ParentPar())
        par = par->ParentPar();
    return par;
}

// Replaces the old pages FromPage .. ToPage - 1 (as far as both lists
// reach) by the new ones and makes the old list the block's again.
// Answers false when a moved page does not carry its index.
bool Splice(TWPRTFDataBlock* block, PageList& old, int32_t FromPage, int32_t ToPage) {
    PageList fresh = block->TakeVirtPages();
    bool numbersKept = true;
    const int64_t last = std::min<int64_t>(
        {int64_t(ToPage) - 1, int64_t(fresh.size()) - 1, int64_t(old.size()) - 1});
    for (int64_t i = std::max(0, FromPage); i <= last; ++i) {
        if (old[size_t(i)]) old[size_t(i)]->FreeImages();
        old[size_t(i)] = std::move(fresh[size_t(i)]);
        if (old[size_t(i)]->RTFPageNr() != int32_t(i)) numbersKept = false;
    }
    FreePages(fresh);
    block->SetVirtPages(std::move(old));
    old.clear();
    return numbersKept;
}

} // namespace

bool SubtreePars::Take(TParagraph* top) {
    FTop = top;
    FInner.clear();
    if (Dirty(top)) return false;
    if (!top->HasChildren()) return true;
    const TParagraph* end = top->NextPar();
    for (TParagraph* q = top->Next(); q && q != end; q = q->Next()) {
        if (Dirty(q)) return false;
        FInner.insert(q);
    }
    return true;
}

void FormatWithRepetitions(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage) {
    TWPRTFDataCollectionBase* doc = block->DataCollection();
    const bool body = block->Kind() == wpIsBody;
    if (doc->FormatOptionsEx2().contains(wpfNewKeepNSupport)) {
        ToPage = -1;
        FromPage = 0;
    }
    for (;;) {
        // Choosing full or speed reformat.
        PageList old;
        bool speed = false;
        TParagraph* startpar = block->_FFirstPar();
        int32_t resumeAt = 0;
        std::unique_ptr<TWPFormatterMemo> memo = std::move(block->FFormatterMemo);
        // The memo of the last layout when it still describes the pages:
        // the pass may then stop where its layout meets the old one.
        FormatMemo* kept = nullptr;
        const TParagraph* lastChanged = nullptr;
        // The paragraph state resumed with (-1: a page start) and the old
        // paragraph states before the resume point.
        int32_t parState = -1;
        size_t parStatesBefore = 0;
        PageList oldPages;
        int32_t oldPagesFrom = 0;
        if (body && ToPage >= 0 && block->_PageListCount() > 0) {
            speed = true;
            doc->_LastReformatWasSpeedReformat = true;
            const int32_t count = block->_PageListCount();
            FromPage = std::clamp(FromPage, 0, count - 1);
            if (ToPage == count) ToPage = INT32_MAX;
            // Back to a page that starts outside a table row.
            while (FromPage > 1) {
                TParagraph* sp = block->GetAPage(FromPage)->StartPar();
                if (sp && !InsideTableRow(sp)) break;
                --FromPage;
            }
            if (FromPage <= 1) {
                FromPage = 0;
            } else {
                startpar = block->GetAPage(FromPage)->StartPar();
                // A page whose start paragraph was deleted since cannot be
                // resumed at.
                if (!block->Validate(startpar)) {
                    FromPage = 0;
                    startpar = block->_FFirstPar();
                }
            }
            old = block->TakeVirtPages();
            // Blank pages keep the indexes of the new ones.
            for (int32_t i = 0; i < FromPage; ++i)
                block->AppendFormattedPage(std::make_unique<TWPVirtPage>(block));
        } else {
            if (body) {
                doc->_LastReformatWasSpeedReformat = false;
                auto* m = dynamic_cast<FormatMemo*>(memo.get());
                if (MemoHolds(block, m)) {
                    kept = m;
                    const ResumePoint point = FindResumePoint(block, m);
                    resumeAt = point.Page;
                    parState = point.ParState;
                    parStatesBefore = point.ParStatesBefore;
                    lastChanged = point.LastChanged;
                }
            }
            FromPage = resumeAt;
        }
        doc->_LastReformatWasSpeedReformatNeedInitPages = false;

        std::vector<PageStartState> starts;
        PageStartState resume;
        // A pass that resumes at a page start or at a paragraph's state
        // (page 0's start is the fresh start).
        const bool resuming = resumeAt > 0 || parState >= 0;
        // The resume page as it was laid out: the pass may meet it again.
        OldPageEnd resumePageEnd;
        if (resuming) {
            // The states before the resume page are taken over (moved: the
            // pass reads only the old states after it, and the memo goes).
            // The start of the resume page comes before a paragraph's state
            // on it (or is that state).
            resume =
                parState >= 0 ? kept->ParStarts[size_t(parState)] : kept->Starts[size_t(resumeAt)];
            starts.assign(std::make_move_iterator(kept->Starts.begin()),
                          std::make_move_iterator(kept->Starts.begin() + resumeAt + 1));
            startpar = resume.StartPar;
            // The page count a full pass compares with.
            block->SetLastPageCount(block->_PageListCount());
            resumePageEnd = KeepPageEnd(block, resumeAt);
            // Pages after the resume page go (kept aside: the pass takes
            // them over where it meets them); that page is cut back to
            // what it held when the paragraph began.
            CutBackToResume(block, resumeAt, resume, &oldPages);
            oldPagesFrom = resumeAt + 1;
        } else if (kept) {
            // A fresh pass makes every page anew; the old ones wait aside.
            block->SetLastPageCount(block->_PageListCount());
            oldPages = block->TakeVirtPages();
            oldPagesFrom = 0;
        }
        const bool twoPass = body && doc->FormatOptionsEx2().contains(wpfNewKeepNSupport);

        // The old layout weighed keep-with-next chains by the paragraphs'
        // heights: the changed paragraphs are laid out once for theirs
        // (the others keep the heights they had), and the pass that follows
        // is a second pass from the resume point on.
        int32_t firstPass = 1;
        if (kept && twoPass && kept->KeepNPass) {
            PassSetup heights;
            heights.FromPage = FromPage;
            heights.ToPage = ToPage;
            heights.KeepPages = true;
            heights.StartPar = startpar;
            heights.Resume = resuming ? &resume : nullptr;
            heights.LastChanged = lastChanged;
            heights.StopAfterChanges = true;
            heights.ClearNumbers = true;
            PassResult result;
            try {
                FormatPass(block, heights, result);
            } catch (...) {
                FreePages(oldPages);
                throw;
            }
            if (const TParagraph* last = TopLevel(lastChanged))
                for (TParagraph* p = startpar; p; p = p->NextPar()) {
                    p->SetFormattedHeight(p->Height(true));
                    if (p == last) break;
                }
            if (resuming) {
                CutBackToResume(block, resumeAt, resume, nullptr);
            } else {
                PageList made = block->TakeVirtPages();
                FreePages(made);
            }
            firstPass = 2;
        }

        bool again = false;
        int32_t lastPass = firstPass;
        // The paragraph states the pass with the old layout noted, and
        // where the old ones hold again after it (none: the pass did not
        // meet the old layout).
        std::vector<PageStartState> madeParStates;
        size_t oldParStatesFrom = kept ? kept->ParStarts.size() : 0;
        int32_t lineShift = 0;
        for (int32_t pass = firstPass;; ++pass) {
            lastPass = pass;
            PassSetup setup;
            setup.FromPage = FromPage;
            setup.ToPage = ToPage;
            setup.Speed = speed;
            setup.KeepPages = speed || resuming;
            setup.StartPar = startpar;
            setup.Resume = resuming ? &resume : nullptr;
            setup.Starts = speed ? nullptr : &starts;
            setup.PassNr = pass;
            // The numbers of the paragraphs the pass does not reach (it met
            // the old layout) are those they have now.
            setup.ClearNumbers = !speed && body;
            if (kept && pass == firstPass) {
                setup.OldPages = &oldPages;
                setup.OldPagesFrom = oldPagesFrom;
                setup.OldStarts = &kept->Starts;
                setup.LastChanged = lastChanged;
                setup.OldTreeGeneration = kept->TreeGeneration;
                setup.KeepPages = true;
                setup.ParStarts = &madeParStates;
                if (resuming) setup.ResumePageEnd = &resumePageEnd;
                setup.OldParStarts = &kept->ParStarts;
                setup.OldParStartsFrom = parStatesBefore + (parState >= 0 ? 1 : 0);
            }
            if (!speed && !resuming) starts.clear();
            PassResult result;
            try {
                FormatPass(block, setup, result);
            } catch (...) {
                // The pages laid out so far stay; a speed reformat splices
                // them into the old list first.
                if (speed) Splice(block, old, FromPage, ToPage);
                FreePages(oldPages);
                throw;
            }
            // An edit made the first keep-with-next chain of a layout that
            // had none: the second pass goes over the whole block.
            if (kept && pass == 1 && result.KeepNFound && twoPass) {
                FromPage = 0;
                ToPage = -1;
                again = true;
                break;
            }
            if (result.MetOldLayoutAt >= 0) {
                // The rest of the layout is the old one: its page starts
                // hold (met within a page: from the next page on), and its
                // paragraph states from the paragraph met on.
                const size_t at = size_t(result.MetOldLayoutAt) + (result.MetWithinPage ? 1 : 0);
                starts.resize(at);
                auto& old = kept->Starts;
                starts.insert(starts.end(), std::make_move_iterator(old.begin() + ptrdiff_t(at)),
                              std::make_move_iterator(old.end()));
                for (size_t i = at; i < starts.size(); ++i)
                    starts[i].ShiftLineNumbers(result.MetOldLayoutLineShift);
                lineShift = result.MetOldLayoutLineShift;
                const std::vector<PageStartState>& oldPar = kept->ParStarts;
                if (result.MetWithinPage) {
                    oldParStatesFrom = result.MetOldParState;
                } else {
                    oldParStatesFrom = std::min(setup.OldParStartsFrom, oldPar.size());
                    while (oldParStatesFrom < oldPar.size() &&
                           oldPar[oldParStatesFrom].CursorPage() < result.MetOldLayoutAt)
                        ++oldParStatesFrom;
                }
                break;
            }
            if (speed) {
                const int32_t oldCount = int32_t(old.size());
                const int32_t newCount = block->_PageListCount();
                // Longer, or one page shorter, or (having reached the end)
                // shorter by more: old pages would stay behind the new end
                // with records of paragraphs that may be gone.
                if (newCount > oldCount || newCount == oldCount - 1 ||
                    (!result.StoppedAfterToPage && newCount < oldCount)) {
                    FreePages(old);
                    doc->_LastReformatWasSpeedReformat = false;
                    FromPage = 0;
                    ToPage = -1;
                    again = true;
                }
                break;
            }
            // Keep-with-next chains are weighed in a second pass by the
            // heights of the first (this option always lays out in full).
            if (pass == 1 && result.KeepNFound && twoPass) {
                for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar())
                    p->SetFormattedHeight(p->Height(true));
                continue;
            }
            // A header or footer kept for the last page needs the new count.
            if (pass == 1 && body && block->_PageListCount() != block->LastPageCount() &&
                doc->HasSpecialTextForLastPage())
                continue;
            break;
        }
        FreePages(oldPages);
        // The paragraph states hold only when the pass that noted them was
        // the last.
        std::vector<PageStartState> parStates;
        if (kept && !speed && !again && lastPass == firstPass)
            parStates = MergeParStates(kept->ParStarts, resuming ? parStatesBefore : 0,
                                       madeParStates, oldParStatesFrom, lineShift);
        memo.reset();
        if (again) continue;
        if (speed) {
            if (!Splice(block, old, FromPage, ToPage)) {
                FromPage = -1;
                ToPage = -1;
                continue;
            }
        } else if (body) {
            KeepMemo(block, std::move(starts), lastPass >= 2, std::move(parStates));
        }
        return;
    }
}

} // namespace verbora
