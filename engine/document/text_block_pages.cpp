/*
 * Keeps a block's formatted pages and prepares each page before text is laid on it. Body and
 * footnote blocks use the page list, the other kinds a single standard page. GetPages makes
 * missing list pages and runs InitPage on each, which picks the header and footer, measures them
 * through ReformatSpecial and derives the text margins from their heights. ReformatSpecial and
 * Reformat pass the actual layout to a formatter. Replacing or clearing the list also drops the
 * formatter's memo, which describes the old pages.
 */
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/model/rtf_props.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

namespace {
// Plain pointers that are not deleted here, so an installed formatter must outlive its use through
// them.
TWPAbstractRTFDataBlockFormatter* gFormatter = nullptr;
TWPAbstractRTFDataBlockFormatter* gWebFormatter = nullptr;
constexpr int32_t kMaxNewPagesPerCall = 1'000'000;
// In twips, 10,000 inches; from this page height on, InitPage leaves the footer out.
constexpr int32_t kMaxPageHeightForFooter = 14'400'000;
// The least height, 10 points, that must remain between the top and bottom margins.
constexpr int32_t kMinTextHeightTw = 200;
} // namespace

TWPAbstractRTFDataBlockFormatter* GlobalRTFDataBlockFormatter() {
    return gFormatter;
}
void SetGlobalRTFDataBlockFormatter(TWPAbstractRTFDataBlockFormatter* f) {
    gFormatter = f;
}
TWPAbstractRTFDataBlockFormatter* GlobalRTFDataBlockWebFormatter() {
    return gWebFormatter;
}
void SetGlobalRTFDataBlockWebFormatter(TWPAbstractRTFDataBlockFormatter* f) {
    gWebFormatter = f;
}

// Reports at least one page, even before the first layout.
int32_t TWPRTFDataBlock::PageCount() const {
    if (FKind != wpIsBody && FKind != wpIsFootnote) return 1;
    return FPageList.empty() ? 1 : int32_t(FPageList.size());
}

// Unlike GetPages this makes nothing; an index outside the list gives nullptr.
TWPVirtPage* TWPRTFDataBlock::GetAPage(int32_t Index) const {
    if (Index < 0 || Index >= int32_t(FPageList.size())) return nullptr;
    return FPageList[size_t(Index)].get();
}

int32_t TWPRTFDataBlock::TextHeightOnPage(int32_t Index) const {
    const TWPVirtPage* page = GetAPage(Index);
    return page ? page->Fmaxy_on_page : 0;
}

void TWPRTFDataBlock::ClearVirtPages() {
    FFormatterMemo.reset();
    for (auto& p : FPageList)
        p->FreeImages();
    FPageList.clear();
}

// The pages move to the caller with their images, and the block is left with an empty list, so new
// pages count from 0 again.
std::vector<std::unique_ptr<TWPVirtPage>> TWPRTFDataBlock::TakeVirtPages() {
    FFormatterMemo.reset();
    std::vector<std::unique_ptr<TWPVirtPage>> pages;
    pages.swap(FPageList);
    return pages;
}

// The pages are pointed at this block but keep their page numbers, so a spliced list must arrive
// correctly numbered.
void TWPRTFDataBlock::SetVirtPages(std::vector<std::unique_ptr<TWPVirtPage>> pages) {
    FFormatterMemo.reset();
    ClearVirtPages();
    FPageList = std::move(pages);
    for (auto& p : FPageList)
        if (p) p->SetRTFData(this);
}

void TWPRTFDataBlock::AppendFormattedPage(std::unique_ptr<TWPVirtPage> page) {
    if (!page) return;
    FFormatterMemo.reset();
    page->SetRTFData(this);
    // Taken before the push, so the first page gets number 0.
    page->SetRTFPageNr(int32_t(FPageList.size()));
    FPageList.push_back(std::move(page));
}

// For a body, adds up the printed height below the top margin of each page: a top margin of 96 and
// a last printed position of 480 add 384. Pages without lines add nothing. Other kinds return the
// height stored by their last layout.
int32_t TWPRTFDataBlock::Height() const {
    if (Empty()) return 0;
    if (FKind != wpIsBody) return FTextHeight;
    int32_t h = 0;
    for (const auto& p : FPageList)
        if (p->LineCount() > 0 && p->LastPrintedYPos() - p->margintop() > 0)
            h += p->LastPrintedYPos() - p->margintop();
    return h;
}

bool TWPRTFDataBlock::IsVisible(TWPRTFEngineBasis* InRTFEngine) const {
    // Without an engine argument the cursor's engine is asked; if there is none either, the block
    // counts as not visible.
    if (!InRTFEngine && FDataCollection) InRTFEngine = FDataCollection->Cursor()->RTFEngine();
    return InRTFEngine && InRTFEngine->RTFDataIsVisible(const_cast<TWPRTFDataBlock*>(this));
}

int32_t TWPRTFDataBlock::GetPageOfBookmark(const QString& BookmarkName) const {
    // Reads the current list, not the one a running layout fills. The object slot of an entry
    // holds the page number itself as an integer, not an address.
    const kesto::platform::StringList& list = FBookmarkList[FBookmarkListSelect ? 1 : 0];
    auto lookup = [&](const QString& name) -> int32_t {
        const int i = list.IndexOf(name);
        return i < 0 ? -1 : int32_t(reinterpret_cast<intptr_t>(list.Objects(i)));
    };
    int32_t page = lookup(BookmarkName);
    // The full name is tried first, so a bookmark that contains a backslash is still found. After
    // that the part before the backslash counts: "Intro \h" is looked up as "Intro". The result is
    // -1 when both fail.
    if (page < 0 && BookmarkName.contains(QLatin1Char('\\'))) {
        QString part = BookmarkName.left(BookmarkName.indexOf(QLatin1Char('\\')));
        while (part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        page = lookup(part);
    }
    return page;
}

void TWPRTFDataBlock::Reformat(int32_t FromPage, int32_t ToPage,
                               TWPAbstractRTFDataBlockFormatter* reformatfkt, void* rowparams) {
    TWPRTFDataCollectionBase* doc = FDataCollection;
    if (doc) {
        // Cleared at the start so that both flags describe this run only.
        doc->NoReformatterFound = false;
        doc->_IllegalParHeightDuringReformat = false;
    }
    TWPAbstractRTFDataBlockFormatter* docFormatter = doc ? doc->Formatter() : nullptr;
    // The document's formatter serves other kinds only if it declares _UseForAllBodyKinds; an
    // explicit argument comes before it and the global one after it. A missing formatter is not
    // reported through NoReformatterFound here, as it is for a body.
    if (FKind != wpIsBody) {
        TWPAbstractRTFDataBlockFormatter* f = reformatfkt;
        if (!f && docFormatter && docFormatter->_UseForAllBodyKinds) f = docFormatter;
        if (!f) f = gFormatter;
        if (f) f->Format(this, FromPage, ToPage, rowparams);
        return;
    }
    if (!rowparams && doc)
        for (int i = 0; i < doc->Count(); ++i) {
            TWPRTFDataBlock* b = doc->Items(i);
            if (b->Kind() == wpIsHeader || b->Kind() == wpIsFooter)
                b->StandardPage()->ClearRTFData();
        }
    TWPAbstractRTFDataBlockFormatter* f = reformatfkt ? reformatfkt : docFormatter;
    if (!f) f = gFormatter;
    if (!f) {
        if (doc) doc->NoReformatterFound = true;
        return;
    }
    f->Format(this, FromPage, ToPage, rowparams);
}

// Returns the text height, laying the block out only when FNeedReformat is set or the resolution
// differs from the standard page's. A change of paper size or margins alone starts no new layout,
// so the caller must set FNeedReformat for it.
int32_t TWPRTFDataBlock::ReformatSpecial(int32_t XPixelsPerInch, int32_t YPixelsPerInch,
                                         int32_t WidthTW, int32_t HeightTW, int32_t marginleft,
                                         int32_t margintop, int32_t marginright,
                                         int32_t marginbottom, bool HeightOfVisibleOnly,
                                         TWPAbstractRTFDataBlockFormatter* reformatfkt) {
    if (FKind != wpIsBody) FStandardPage->ClearRTFData();
    // A nested call during the layout skips this branch and returns the heights stored so far.
    if (!FInSpecialReformat &&
        (FNeedReformat || FStandardPage->XPixelsPerInch() != XPixelsPerInch ||
         FStandardPage->YPixelsPerInch() != YPixelsPerInch)) {
        FInSpecialReformat = true;
        // Clears the flag on every way out, including the early footnote return and an exception.
        struct Reset {
            bool& f;
            ~Reset() { f = false; }
        } reset{FInSpecialReformat};
        FStandardPage->FreeImages();
        FStandardPage->Init(-1, XPixelsPerInch, YPixelsPerInch, WidthTW, HeightTW,
                            marginleft + FLeftMarginOffset, margintop,
                            marginright + FRightMarginOffset, marginbottom);
        Reformat(-1, -1, reformatfkt);
        FNeedReformat = false;
        if (FKind == wpIsFooter) GrowOverImages();
        // A footnote's text stands on the page list, not on the standard page, so its height is
        // read there.
        if (FKind == wpIsFootnote && !FPageList.empty()) return TextHeightOnPage(0);
    }
    return HeightOfVisibleOnly ? FAbsoluteTextHeight : FTextHeight;
}

// A footer must be tall enough for the images anchored in it; those placed
// relative to the page stand outside its text flow.
void TWPRTFDataBlock::GrowOverImages() {
    const TWPVirtPage* page = FStandardPage.get();
    for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
        const TWPVirtPageImage* img = page->GetImageRef(i);
        if (!img || (img->textobj && img->textobj->Mode().contains(wpobjRelativeToPage))) continue;
        // Measured from the top margin: y 300, height 200 and margin 96 need 404, so a text height
        // of 350 grows to 404. The 64-bit sum cannot overflow, and an image that ends above the
        // margin needs 0.
        const int64_t bottom = int64_t(img->y) + img->h - page->margintop();
        const int32_t needed = int32_t(std::clamp<int64_t>(bottom, 0, INT32_MAX));
        FTextHeight = std::max(FTextHeight, needed);
        FAbsoluteTextHeight = std::max(FAbsoluteTextHeight, needed);
    }
}

TWPVirtPage* TWPRTFDataBlock::GetPages(int32_t Index) {
    if (Index < 0) Index = 0;
    TWPRTFProps* props = FRTFProps;
    const int32_t X = props ? props->FXPixelsPerInchCache : 96;
    const int32_t Y = props ? props->FYPixelsPerInchCache : 96;
    if (FKind != wpIsBody && FKind != wpIsFootnote) {
        FStandardPage->SetRTFData(this);
        // Width 0 means the page was not set up yet. During a special reformat the sizes given to
        // ReformatSpecial must stand.
        if (FStandardPage->PageWidth() == 0 && !FInSpecialReformat && FDataCollection) {
            TWPRTFSectionProps* s =
                FDataCollection->GetSectionProps(FDataCollection->NewSectionIDInReformat());
            FStandardPage->Init(-1, X, Y, s->PageWidth(), s->PageHeight(),
                                s->LeftMargin() + FLeftMarginOffset, s->TopMargin(),
                                s->RightMargin() + FRightMarginOffset, s->BottomMargin());
        }
        return FStandardPage.get();
    }
    // All pages up to Index are made: index 4 on an empty list makes five. The limit bounds one
    // call, and an index beyond it yields nullptr.
    int32_t made = 0;
    while (int32_t(FPageList.size()) <= Index && made < kMaxNewPagesPerCall) {
        auto page = std::make_unique<TWPVirtPage>(this);
        TWPVirtPage* raw = page.get();
        raw->SetRTFPageNr(int32_t(FPageList.size()));
        FPageList.push_back(std::move(page));
        ++made;
        // InitPage counts from 1, the page list from 0.
        InitPage(raw, raw->RTFPageNr() + 1);
    }
    return GetAPage(Index);
}

void TWPRTFDataBlock::InitPage(TWPVirtPage* aPage, int32_t pnr) {
    if (!aPage) return;
    TWPRTFDataCollectionBase* doc = FDataCollection;
    // At least 1, because the resolution is also a divisor when pixels are turned back into twips.
    const int32_t X = FRTFProps ? std::max(1, FRTFProps->FXPixelsPerInchCache) : 96;
    const int32_t Y = FRTFProps ? std::max(1, FRTFProps->FYPixelsPerInchCache) : 96;
    const int32_t P = pnr - 1;
    // Judged by the stored page count: with 5, pages from 5 on are last. While the count is 0,
    // every page is treated as last.
    const bool LastPage = pnr >= FLastPageCount;
    int32_t keptFootTw = 0;
    // With a stored count of 5, page 4 keeps at least the bottom room that the last-page footer
    // needed.
    if (doc && pnr == FLastPageCount - 1) keptFootTw = doc->FLastPageFootHeight;
    aPage->ClearRTFData();
    if (!doc) {
        // Without a document there are no section properties, so the page gets fixed margins on
        // 8.5 by 11 inch paper.
        aPage->Init(pnr, X, Y, 12240, 15840, 1880, 1440, 1880, 1440);
        return;
    }
    const int32_t sectionId = doc->NewSectionIDInReformat();
    TWPRTFSectionProps* sect = doc->GetSectionProps(sectionId);
    if (sectionId > 0) aPage->SetSectionID(sectionId);
    const int32_t W = sect->PageWidth();
    const int32_t H = sect->PageHeight();

    // Which header and footer.
    TWPRTFDataBlock* header = nullptr;
    TWPRTFDataBlock* footer = nullptr;
    const TWPPrintHeaderFooter phf = doc->PrintParameter()->PrintHeaderFooter();
    // Only body pages carry headers and footers; a footnote page goes straight to the margins.
    bool lookFor = FKind == wpIsBody && phf != wprNever;
    if (lookFor) {
        switch (phf) {
        case wprNotOnFirstPage:
            lookFor = P != 0;
            break;
        case wprNotOnFirstAndLastPages:
            lookFor = P != 0 && !LastPage;
            break;
        case wprNotOnLastPage:
            lookFor = !LastPage;
            break;
        case wprOnlyOnFirstPage:
            lookFor = P == 0;
            break;
        case wprOnlyOnEvenPages:
            lookFor = (pnr % 2) == 0;
            break;
        case wprOnlyOnOddPages:
            lookFor = (pnr % 2) != 0;
            break;
        default:
            break;
        }
    }
    if (lookFor && phf == wprUseOnlyALLPAGEStext) {
        header = doc->Find(wpIsHeader, wpraOnAllPages, QString(), 0);
        footer = doc->Find(wpIsFooter, wpraOnAllPages, QString(), 0);
    } else if (lookFor) {
        // A section that selects its own header and footer gets neither inherited nor
        // document-level texts for a missing one.
        const bool ownHF = sect->Select().contains(wpsec_SelectHeaderFooter);
        if (sectionId > 0) {
            // The page index inside the section: P 7 with an offset of 5 gives 2.
            const int32_t inSection = P - doc->FNewSectionPageOffset;
            header = doc->FindSpecialText(FCurrentFormatPar, FCurrentFormatPosInPar, inSection,
                                          wpIsHeader, LastPage, false, sectionId);
            footer = doc->FindSpecialText(FCurrentFormatPar, FCurrentFormatPosInPar, inSection,
                                          wpIsFooter, LastPage, false, sectionId);
            if (doc->SectionPropertyCount() > 1 && !ownHF &&
                !doc->FormatOptionsEx3().contains(wpfNeverLookForInheritedHeaderFooterInSections)) {
                // Inherit from the nearest earlier section that has one.
                std::vector<int32_t> tried;
                // Walks back over the pages already made and tries each section once. Header and
                // footer are filled separately, so they can come from different sections.
                for (int32_t i = aPage->RTFPageNr() - 1; i >= 0 && (!header || !footer); --i) {
                    const TWPVirtPage* prev = GetAPage(i);
                    const int32_t id = prev ? prev->SectionID() : 0;
                    if (id <= 0 || std::find(tried.begin(), tried.end(), id) != tried.end())
                        continue;
                    tried.push_back(id);
                    if (!header)
                        header = doc->Find(wpIsHeader, wpraOnAllPages, QStringLiteral("*"), id);
                    if (!footer)
                        footer = doc->Find(wpIsFooter, wpraOnAllPages, QStringLiteral("*"), id);
                }
            }
        }
        if (!ownHF) {
            auto docLevel = [&](TWPPagePropertyKind kind) {
                TWPRTFDataBlock* b = doc->FindSpecialText(FCurrentFormatPar, FCurrentFormatPosInPar,
                                                          P, kind, LastPage, false, 0);
                // A text tied to another section is refused unless ManualHFChange is on: one used
                // for section 3 is dropped in section 2, one with 0 is accepted.
                if (b && !doc->ManualHFChange() && b->UsedForSectionID() != 0 &&
                    b->UsedForSectionID() != sectionId)
                    b = nullptr;
                return b;
            };
            if (!header) header = docLevel(wpIsHeader);
            if (!footer) footer = docLevel(wpIsFooter);
        }
    }

    // Margins, mirrored on every second page.
    int32_t left = sect->LeftMargin();
    int32_t right = sect->RightMargin();
    bool exchanged = false;
    if (sect->MarginMirror()) {
        const bool even = (pnr % 2) == 0;
        // Even pages swap their margins; the book print option makes it the odd ones.
        exchanged = doc->FormatOptionsEx2().contains(wpMarginMirrorBookPrint) ? !even : even;
        if (exchanged) std::swap(left, right);
    }
    // Headers and footers are laid out once with the exchanged margins;
    // pages with normal margins shift their frames.
    const int32_t hfLeft = sect->MarginMirror() ? sect->RightMargin() : sect->LeftMargin();
    const int32_t hfRight = sect->MarginMirror() ? sect->LeftMargin() : sect->RightMargin();
    // With left 1800 and right 1000 the header was laid out at 1000, so on an unswapped page its
    // frame moves 800 twips right, 53 pixels at 96 per inch.
    const int32_t shiftPx =
        (sect->MarginMirror() && !exchanged) ? MulDiv(left - right, X, 1440) : 0;
    const int32_t pageHeightPx = MulDiv(H, Y, 1440);
    const int32_t pageWidthPx = MulDiv(W, X, 1440);

    int32_t top = sect->TopMargin();
    int32_t headerExcessPx = 0;
    if (header) {
        int32_t hPx = header->ReformatSpecial(X, Y, W, H, hfLeft, sect->TopMargin(), hfRight,
                                              sect->BottomMargin(), false);
        // Keeps an oversized header from crowding out the text: on a page of 1056 pixels, one
        // above 792 is cut to 528.
        if (hPx > pageHeightPx * 3 / 4) hPx = pageHeightPx / 2;
        TWPVirtPageRTFDataFrame f;
        f.RTFData = header;
        f.x = shiftPx;
        f.Y = MulDiv(sect->MarginHeader(), Y, 1440);
        f.w = pageWidthPx;
        f.h = hPx;
        aPage->AddRTFDataFrame(f);
        // An empty header still gets its frame but moves the text down only with this option.
        if (!header->Empty() || doc->FormatOptionsEx().contains(wpfDontIgnoreEmptyHeader)) {
            // A header margin of 720 plus a header of 96 pixels (1440 twips at 96 per inch) gives
            // 2160; over a top margin of 1440 the excess is 720 twips, or 48 pixels.
            top = std::max(sect->MarginHeader() + MulDiv(hPx, 1440, Y), sect->TopMargin());
            if (top > sect->TopMargin()) headerExcessPx = MulDiv(top - sect->TopMargin(), Y, 1440);
        }
    }
    int32_t bottom = sect->BottomMargin();
    if (footer && H < kMaxPageHeightForFooter) {
        const bool visibleOnly = doc->FormatOptionsEx().contains(wpfIgnoreTrailingEmptyParAtFooter);
        int32_t fPx = footer->ReformatSpecial(X, Y, W, H, hfLeft, sect->TopMargin(), hfRight,
                                              sect->BottomMargin(), visibleOnly);
        int32_t bottomTw = MulDiv(fPx, 1440, Y) + sect->MarginFooter();
        // Stored before the cut below, for the page before the last to read.
        if (footer->Range() == wpraOnLastPage) doc->FLastPageFootHeight = bottomTw;
        // More than three quarters of the page is cut to half. The frame height is only ever
        // reduced, never stretched.
        if (bottomTw > H * 3 / 4) {
            bottomTw = H / 2;
            fPx = std::min(fPx, MulDiv(bottomTw, Y, 1440));
        }
        TWPVirtPageRTFDataFrame f;
        f.RTFData = footer;
        f.x = shiftPx;
        // Counted up from the lower page edge, so the footer ends at its margin.
        f.Y = pageHeightPx - MulDiv(bottomTw, Y, 1440);
        f.w = pageWidthPx;
        f.h = fPx;
        aPage->AddRTFDataFrame(f);
        if (footer->Empty()) {
            bottom = sect->BottomMargin();
        } else if (doc->FormatOptions().contains(wpFooterMinimumDistanceToText)) {
            bottom = std::max(bottomTw, sect->BottomMargin());
        } else {
            // A footer of 720 twips on a margin of 720 needs 1440; the added distance makes it
            // 1497, which wins over a bottom margin of 1440.
            bottom = std::max(bottomTw + kFooterTextDistanceTw, sect->BottomMargin());
        }
    }
    bottom = std::max(bottom, keptFootTw);
    // With too little room for text, both margins are given up instead of leaving none: at height
    // 15840 this happens once they reach 15640 together. The side margins stay.
    if (top + bottom >= H - kMinTextHeightTw) {
        top = 0;
        bottom = 0;
        headerExcessPx = 0;
    }
    // Init keeps the frames of headers and footers but resets the header
    // offset, which is set afterwards.
    aPage->Init(pnr, X, Y, W, H, left, top, right, bottom);
    aPage->FMarginHeaderTop = headerExcessPx;
}

} // namespace verbora
