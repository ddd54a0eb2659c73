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
#include "engine/model/rtf_props.h"

#include <QHash>

#include <algorithm>
#include <climits>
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
// headers and footers are printed, label sheets.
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
void KeepMemo(TWPRTFDataBlock* block, std::vector<TPageStartState> starts) {
    auto memo = std::make_unique<TFormatMemo>();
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
// out by other rules is in use (the two-pass keep-with-next meeting a
// chain, last-page headers, vertical centring, label sheets, bookmarks).
bool MemoHolds(TWPRTFDataBlock* block, const TFormatMemo* memo) {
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
    // The second keep-with-next pass lays the whole block out again by the
    // heights of the first.
    if (doc->FormatOptionsEx2().contains(wpfNewKeepNSupport))
        for (TParagraph* q = block->_FFirstPar(); q; q = q->Next())
            if (q->AGetDefInherited(WPAT_ParKeepN, 0) != 0) return false;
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

// The last paragraph in document order that an edit marked for layout.
const TParagraph* LastChanged(TWPRTFDataBlock* block) {
    const TParagraph* last = nullptr;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        if (Dirty(p)) last = p;
    return last;
}

// The page on which a full reformat of the body can resume, at the first
// top-level paragraph begun there (kept in the memo), for a memo that
// holds; 0 when there is none: the line records of the kept pages no
// longer name the paragraphs of the tree in order (a paragraph was
// deleted) or a keep-with-next chain reaches back over the resume point.
// The numbering counters are kept with each page start.
int32_t ResumePage(TWPRTFDataBlock* block, const TFormatMemo* memo) {
    const int32_t count = block->_PageListCount();

    // Records before each page: a resume point on page S after n lines
    // holds when exactly the records up to there belong to the paragraphs
    // before it, in tree order.
    std::vector<int64_t> before(size_t(count) + 1, 0);
    for (int32_t i = 0; i < count; ++i)
        before[size_t(i) + 1] = before[size_t(i)] + block->GetAPage(i)->LineCount();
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
    int32_t best = 0;
    int32_t nextStart = 1; // the next page whose resume point may come
    TParagraph* prevTop = nullptr;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next()) {
        // The walk ends at the first paragraph an edit changed or made.
        if (Dirty(p)) break;
        if (!p->ParentPar()) {
            while (nextStart < count && !memo->Starts[size_t(nextStart)].StartPar)
                ++nextStart;
            if (nextStart < count && memo->Starts[size_t(nextStart)].StartPar == p) {
                const TPageStartState& st = memo->Starts[size_t(nextStart)];
                const bool chained = prevTop && prevTop->AGetDefInherited(WPAT_ParKeepN, 0) != 0;
                if (!chained && consumed == before[size_t(nextStart)] + st.PageLines)
                    best = nextStart;
                ++nextStart;
            }
            prevTop = p;
        }
        // The records of this paragraph are the next ones; a record naming
        // a paragraph not met here (deleted) holds the walk back, so no
        // later resume point can match. Pointers are compared, never
        // followed.
        while (const TWPVirtPageImageLineRef* rec = nextRecord()) {
            if (rec->Par != p) break;
            ++line;
            ++consumed;
        }
    }
    return best;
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
        const TFormatMemo* kept = nullptr;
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
                const auto* m = dynamic_cast<TFormatMemo*>(memo.get());
                if (MemoHolds(block, m)) {
                    kept = m;
                    resumeAt = ResumePage(block, m);
                }
            }
            FromPage = resumeAt;
        }
        doc->_LastReformatWasSpeedReformatNeedInitPages = false;

        std::vector<TPageStartState> starts;
        TPageStartState resume;
        if (resumeAt > 0) {
            const auto* m = static_cast<TFormatMemo*>(memo.get());
            starts.assign(m->Starts.begin(), m->Starts.begin() + resumeAt + 1);
            resume = m->Starts[size_t(resumeAt)];
            startpar = resume.StartPar;
            // The page count a full pass compares with.
            block->SetLastPageCount(block->_PageListCount());
            // Pages after the resume page go; that page is cut back to what
            // it held when the paragraph began.
            PageList pages = block->TakeVirtPages();
            // Kept aside: the pass takes them over where it meets them.
            oldPages.assign(std::make_move_iterator(pages.begin() + resumeAt + 1),
                            std::make_move_iterator(pages.end()));
            oldPagesFrom = resumeAt + 1;
            pages.resize(size_t(resumeAt) + 1);
            TWPVirtPage* pg = pages.back().get();
            pg->SetLineCount(resume.PageLines);
            pg->DeleteImageRefsUntil(resume.PageImages);
            pg->ClearLastPrintedYPos();
            pg->SetLastPrintedYPos(resume.LastPrintedYPos);
            pg->SetLastPrintedXPos(resume.LastPrintedXPos);
            pg->Fmaxy_on_page = resume.MaxYOnPage;
            block->SetVirtPages(std::move(pages));
        } else if (kept) {
            // A fresh pass makes every page anew; the old ones wait aside.
            block->SetLastPageCount(block->_PageListCount());
            oldPages = block->TakeVirtPages();
            oldPagesFrom = 0;
        }
        // The numbers of the paragraphs the pass does not reach (it met the
        // old layout) are those they have now.
        std::vector<std::pair<TParagraph*, int32_t>> numbers;
        if (!speed && body)
            for (TParagraph* p = resumeAt > 0 ? startpar : block->_FFirstPar(); p; p = p->Next()) {
                if (kept) numbers.emplace_back(p, p->Number);
                p->Number = 0;
            }
        const TParagraph* lastChanged = kept ? LastChanged(block) : nullptr;

        bool again = false;
        for (int32_t pass = 1;; ++pass) {
            TPassSetup setup;
            setup.FromPage = FromPage;
            setup.ToPage = ToPage;
            setup.Speed = speed;
            setup.KeepPages = speed || resumeAt > 0;
            setup.StartPar = startpar;
            setup.Resume = resumeAt > 0 ? &resume : nullptr;
            setup.Starts = speed ? nullptr : &starts;
            setup.PassNr = pass;
            if (kept && pass == 1) {
                setup.OldPages = &oldPages;
                setup.OldPagesFrom = oldPagesFrom;
                setup.OldStarts = &kept->Starts;
                setup.LastChanged = lastChanged;
                setup.KeepPages = true;
            }
            if (!speed && resumeAt == 0) starts.clear();
            TPassResult result;
            try {
                FormatPass(block, setup, result);
            } catch (...) {
                // The pages laid out so far stay; a speed reformat splices
                // them into the old list first.
                if (speed) Splice(block, old, FromPage, ToPage);
                FreePages(oldPages);
                throw;
            }
            if (result.MetOldLayoutAt >= 0) {
                // The rest of the layout is the old one: its page starts and
                // its paragraph numbers hold.
                const size_t at = size_t(result.MetOldLayoutAt);
                starts.resize(at);
                starts.insert(starts.end(), kept->Starts.begin() + ptrdiff_t(at),
                              kept->Starts.end());
                for (size_t i = at; i < starts.size(); ++i)
                    starts[i].Prop.StartLineNr += result.MetOldLayoutLineShift;
                auto from = std::find_if(numbers.begin(), numbers.end(), [&](const auto& n) {
                    return n.first == result.MetOldLayoutPar;
                });
                for (; from != numbers.end(); ++from)
                    from->first->Number = from->second;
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
            if (pass == 1 && result.KeepNFound && body &&
                doc->FormatOptionsEx2().contains(wpfNewKeepNSupport)) {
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
            KeepMemo(block, std::move(starts));
        }
        return;
    }
}

} // namespace verbora
