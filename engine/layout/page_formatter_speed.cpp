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
    std::set<int32_t> ids;
    for (int32_t i = 0; i < block->_PageListCount(); ++i)
        ids.insert(block->GetAPage(i)->SectionID());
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
void KeepMemo(TWPRTFDataBlock* block, std::vector<PageStartState> starts, bool keepNPass) {
    auto memo = std::make_unique<FormatMemo>();
    memo->TreeGeneration = TParagraph::TreeGeneration();
    memo->KeepNPass = keepNPass;
    memo->Pages.reserve(size_t(block->_PageListCount()));
    for (int32_t i = 0; i < block->_PageListCount(); ++i)
        memo->Pages.push_back(block->GetAPage(i));
    starts.resize(memo->Pages.size());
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
    // The headers and footers shown must be as laid out.
    std::set<TWPRTFDataBlock*> shown;
    for (int32_t i = 0; i < count; ++i) {
        TWPVirtPage* pg = block->GetAPage(i);
        for (int32_t f = 0; f < pg->RTFDataFrameCount(); ++f)
            if (const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(f))
                if (fr->RTFData && fr->RTFData != block) shown.insert(fr->RTFData);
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
    // The last paragraph in document order an edit marked for layout
    // (nullptr: none).
    const TParagraph* LastChanged = nullptr;
};

// One walk over the block's paragraphs: up to the first marked one it
// looks for the last page start before it, and on to the end for the last
// marked one. The numbering counters are kept with each page start.
ResumePoint FindResumePoint(TWPRTFDataBlock* block, const FormatMemo* memo) {
    ResumePoint found;
    const int32_t count = block->_PageListCount();
    // While no paragraph was inserted, deleted or moved since the layout,
    // its line records name the paragraphs in tree order: they need no
    // check.
    const bool sameTree =
        memo->TreeGeneration != 0 && memo->TreeGeneration == TParagraph::TreeGeneration();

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
    int32_t nextStart = 1; // the next page whose resume point may come
    TParagraph* prevTop = nullptr;
    TParagraph* rest = nullptr; // the first top-level paragraph not passed
    SubtreePars subtree;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar()) {
        // The resume walk ends at the first paragraph an edit changed or
        // made (a cell's paragraph: at its table).
        if (!subtree.Take(p)) {
            rest = p;
            break;
        }
        while (nextStart < count && !memo->Starts[size_t(nextStart)].StartPar)
            ++nextStart;
        if (nextStart < count && memo->Starts[size_t(nextStart)].StartPar == p) {
            const PageStartState& st = memo->Starts[size_t(nextStart)];
            const bool chained = prevTop && KeepsWithNext(prevTop) && ChainReachesChange(p);
            if (!chained && (sameTree || consumed == before[size_t(nextStart)] + st.PageLines))
                found.Page = nextStart;
            ++nextStart;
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
    for (TParagraph* p = rest; p; p = p->Next())
        if (Dirty(p)) found.LastChanged = p;
    return found;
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
    pg->ClearLastPrintedYPos();
    pg->SetLastPrintedYPos(resume.LastPrintedYPos);
    pg->SetLastPrintedXPos(resume.LastPrintedXPos);
    pg->Fmaxy_on_page = resume.MaxYOnPage;
    pg->IgnoreKeepN = resume.IgnoreKeepN;
    if (!resume.Rects.empty()) {
        pg->SetFreeRectCount(int32_t(resume.Rects.size()));
        for (size_t r = 0; r < resume.Rects.size(); ++r)
            *pg->GetFreeRect(int32_t(r)) = resume.Rects[r];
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
        const FormatMemo* kept = nullptr;
        const TParagraph* lastChanged = nullptr;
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
                const auto* m = dynamic_cast<FormatMemo*>(memo.get());
                if (MemoHolds(block, m)) {
                    kept = m;
                    const ResumePoint point = FindResumePoint(block, m);
                    resumeAt = point.Page;
                    lastChanged = point.LastChanged;
                }
            }
            FromPage = resumeAt;
        }
        doc->_LastReformatWasSpeedReformatNeedInitPages = false;

        std::vector<PageStartState> starts;
        PageStartState resume;
        if (resumeAt > 0) {
            // The states before the resume page are taken over (moved: the
            // pass reads only the old states after it, and the memo goes).
            auto* m = static_cast<FormatMemo*>(memo.get());
            resume = m->Starts[size_t(resumeAt)];
            starts.assign(std::make_move_iterator(m->Starts.begin()),
                          std::make_move_iterator(m->Starts.begin() + resumeAt + 1));
            startpar = resume.StartPar;
            // The page count a full pass compares with.
            block->SetLastPageCount(block->_PageListCount());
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
            heights.Resume = resumeAt > 0 ? &resume : nullptr;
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
            if (resumeAt > 0) {
                CutBackToResume(block, resumeAt, resume, nullptr);
            } else {
                PageList made = block->TakeVirtPages();
                FreePages(made);
            }
            firstPass = 2;
        }

        bool again = false;
        int32_t lastPass = firstPass;
        for (int32_t pass = firstPass;; ++pass) {
            lastPass = pass;
            PassSetup setup;
            setup.FromPage = FromPage;
            setup.ToPage = ToPage;
            setup.Speed = speed;
            setup.KeepPages = speed || resumeAt > 0;
            setup.StartPar = startpar;
            setup.Resume = resumeAt > 0 ? &resume : nullptr;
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
            }
            if (!speed && resumeAt == 0) starts.clear();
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
                // hold.
                const size_t at = size_t(result.MetOldLayoutAt);
                starts.resize(at);
                auto& old = static_cast<FormatMemo*>(memo.get())->Starts;
                starts.insert(starts.end(), std::make_move_iterator(old.begin() + ptrdiff_t(at)),
                              std::make_move_iterator(old.end()));
                for (size_t i = at; i < starts.size(); ++i)
                    starts[i].Prop.StartLineNr += result.MetOldLayoutLineShift;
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
        memo.reset();
        if (again) continue;
        if (speed) {
            if (!Splice(block, old, FromPage, ToPage)) {
                FromPage = -1;
                ToPage = -1;
                continue;
            }
        } else if (body) {
            KeepMemo(block, std::move(starts), lastPass >= 2);
        }
        return;
    }
}

} // namespace verbora
