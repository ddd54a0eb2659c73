// Scrolling the desktop, the page shown, the extra-page definitions and the
// read side of the paint-page list.
#include "engine/document/document_collection.h"
#include "engine/document/rtf_control_base.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// nearbyint follows the current rounding mode, which by default sends exact halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. The rounded value has to fit in int32_t.
int32_t RoundHalfEven(long double v) {
    return int32_t(std::nearbyint(v));
}

} // namespace

// ---------------------------------------------------------------------
// Offsets

// Scrolling leaves the double buffer valid: it holds the desktop from its
// own origin, which a scroll does not change, and the desktop painter only
// copies from it while the window stays inside it. Invalidating it here
// would repaint every page on every scroll step.
void TWPRTFEngineEdit::SetTopOffset(int32_t value) {
    // Tells whether the latest request was cut back to the desktop. It is reset before anything
    // else, so it is also refreshed when the offset turns out unchanged.
    FScrolledOut = false;
    int32_t a = value;
    if (EditOptionsEx().contains(wpNoVertScrolling) ||
        (FSinglePageMode && FAutoZoom == wpAutoZoomFullPage))
        a = 0;
    // With an infinite text area neither bound applies, so even a negative offset is kept.
    if (!ViewOptions().contains(wpInfiniteTextArea)) {
        // The upper bound must come before the lower one. With a desktop of 500 and a window of
        // 800 the upper bound is -300, and the zero test below then lifts it to 0. In the other
        // order the offset would stay at -300.
        if (a > FDeskHeight - FWindowHeight) {
            a = FDeskHeight - FWindowHeight;
            FScrolledOut = true;
        }
        if (a < 0) {
            a = 0;
            FScrolledOut = true;
        }
    }
    if (a == F_TopOffset) return;
    const int32_t old = F_TopOffset;
    // The host gets the distance, not the new position, and gets it while F_TopOffset still holds
    // the old value.
    if (TWPCustomRTFControl* host = HostEditControl()) host->_BeforeChangeTopLeftOffset(a - old, 0);
    F_TopOffset = a;
    bool ignore = false;
    // The handler runs with the new offset already in place and can veto it through ignore, which
    // restores the old one. Both broadcasts below go out either way. The third argument is false
    // for vertical and true for horizontal scrolling.
    if (OnChangeScrollPosition) OnChangeScrollPosition(FHostControl, this, false, ignore);
    if (ignore) F_TopOffset = old;
    BroadcastEvent(WPMSG_ScrollPositionChanged);
    BroadcastEvent(WPMSG_ScrollbarsNeedUpdate);
}

// Follows the same sequence as SetTopOffset, but the bounds hold here even with
// wpInfiniteTextArea.
void TWPRTFEngineEdit::SetLeftOffset(int32_t value) {
    FScrolledOut = false;
    int32_t a = value;
    if (EditOptionsEx().contains(wpNoHorzScrolling) || FEditBoxModes.contains(wpemLimitTextWidth))
        a = 0;
    // For example, a desktop of 1200 in a window of 1000 turns a request of 300 into 200 and sets
    // FScrolledOut.
    if (a > FDeskWidth - FWindowWidth) {
        a = FDeskWidth - FWindowWidth;
        FScrolledOut = true;
    }
    if (a < 0) {
        a = 0;
        FScrolledOut = true;
    }
    if (a == F_LeftOffset) return;
    const int32_t old = F_LeftOffset;
    if (TWPCustomRTFControl* host = HostEditControl()) host->_BeforeChangeTopLeftOffset(0, a - old);
    F_LeftOffset = a;
    bool ignore = false;
    if (OnChangeScrollPosition) OnChangeScrollPosition(FHostControl, this, true, ignore);
    if (ignore) F_LeftOffset = old;
    BroadcastEvent(WPMSG_ScrollPositionChanged);
    BroadcastEvent(WPMSG_ScrollbarsNeedUpdate);
}

// Gives the top offset with the zoom divided out: an offset of 300 at a zoom of 1.5 reads as 200.
// A zoom that is zero, negative or not a number returns the raw offset instead of dividing.
int32_t TWPRTFEngineEdit::ScrollPosition() const {
    const long double zoom = CurrentZooming();
    if (!(zoom > 0)) return F_TopOffset;
    return RoundHalfEven((long double)F_TopOffset / zoom);
}

// Scales back to desktop units and leaves the limits to SetTopOffset, so reading ScrollPosition
// afterwards can give a different value than v.
void TWPRTFEngineEdit::SetScrollPosition(int32_t v) {
    SetTopOffset(RoundHalfEven((long double)v * CurrentZooming()));
}

// ---------------------------------------------------------------------
// The page shown

int32_t TWPRTFEngineEdit::PageNumber() const {
    // This number is not checked against the page list, so callers that index _PaintPages with it
    // must test the range themselves.
    if (FSinglePageMode) return FLastSetPageNumber;
    auto visible = [this](const TWPRTFEnginePaintPages& p) {
        // A page that only touches the top or left edge of the window still counts, while one
        // starting exactly at the far edge does not. With an offset of 1000 and a window height of
        // 600, Bottom 1000 is visible and Top 1600 is not.
        return p.Right >= F_LeftOffset && p.Left < F_LeftOffset + FWindowWidth &&
               p.Bottom >= F_TopOffset && p.Top < F_TopOffset + FWindowHeight;
    };
    const int32_t n = PaintPageCount();
    // The page last asked for wins while any part of it shows. Without this, a last page too short
    // to reach the top of the window would be reported as the one before it.
    if (FLastSetPageNumber >= 0 && FLastSetPageNumber < n &&
        visible(_PaintPages[size_t(FLastSetPageNumber)]))
        return FLastSetPageNumber;
    for (int32_t i = 0; i < n; ++i)
        if (visible(_PaintPages[size_t(i)])) return i;
    return -1;
}

void TWPRTFEngineEdit::SetPageNumber(int32_t p) {
    if (p < 0) p = 0;
    if (FSinglePageMode) {
        FLastSetPageNumber = p;
        InitializePaintPages();
        ReorderPaintPages();
        Repaint();
        return;
    }
    // An empty list makes p -1, which the next line rejects.
    p = std::min(p, PaintPageCount() - 1);
    if (p < 0 || p == PageNumber()) return;
    // Stored before scrolling, so a scroll handler that asks for PageNumber already gets the new
    // page if it is in view.
    FLastSetPageNumber = p;
    const TWPRTFEnginePaintPages& page = _PaintPages[size_t(p)];
    // With a single column the horizontal offset is left as the user had it.
    if (FPageColumns > 1) {
        if (EditOptionsEx().contains(wpNoHorzScrolling) ||
            FEditBoxModes.contains(wpemLimitTextWidth) || FDeskWidth <= FWindowWidth)
            SetLeftOffset(0);
        else
            SetLeftOffset(page.Left - FXOffset);
    }
    if (EditOptionsEx().contains(wpNoVertScrolling) || FDeskHeight < FWindowHeight)
        SetTopOffset(0);
    else
        SetTopOffset(page.Top);
    Repaint();
}

void TWPRTFEngineEdit::SetViewPage(int32_t index) {
    if (index < 0 || index >= PaintPageCount()) return;
    const TWPRTFEnginePaintPages& page = _PaintPages[size_t(index)];
    // The gaps are subtracted as stored (twips) on purpose: callers rely on
    // the page landing exactly there.
    const int32_t top = page.Top - FYBetween;
    const int32_t left = page.Left - FXBetween;
    // FLastSetPageNumber is not changed here, so PageNumber can go on reporting the earlier page
    // while that one is still in view. For a first page near the desktop origin the target can be
    // negative, and the setters then clamp it to 0.
    if (!FEngineModes.contains(wpNoVScroll)) SetTopOffset(top);
    if (!FEngineModes.contains(wpNoHScroll)) SetLeftOffset(left);
}

void TWPRTFEngineEdit::SetSelectedPage(int32_t v) {
    if (v == FSelectedPage) return;
    FSelectedPage = v;
    Repaint();
}

void TWPRTFEngineEdit::SetSinglePageMode(bool v) {
    if (v == FSinglePageMode) return;
    FSinglePageMode = v;
    Repaint();
}

void TWPRTFEngineEdit::SetResizing(int32_t value) {
    // Without a document the value is kept in the engine itself; otherwise it belongs to the
    // document's parameters and FOwnResizing is not touched.
    if (!HasData()) {
        FOwnResizing = value;
        return;
    }
    TWPRTFDataCollectionBase* doc = RTFData();
    if (doc->RTFEngineParams.Resizing == value) return;
    doc->RTFEngineParams.Resizing = value;
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* block = doc->Items(i);
        if (!block || block->Empty()) continue;
        // The paragraphs are marked before ReformatAll runs, so that it finds them flagged for
        // initialisation under the new value.
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
            p->prop.insert(paprMustInit);
    }
    // Cleared ahead of the reformat so that layout does not pick up fonts cached under the former
    // setting.
    if (TWPRTFProps* props = doc->RTFProps()) props->FontCache()->Clear();
    ReformatAll(false, false);
}

// ---------------------------------------------------------------------
// Extra pages

TWPRTFExternPageRef* TWPRTFEngineEdit::ExternPageRefAdd(TWPRTFExternPageRefMode mode,
                                                        int32_t PageNrX, int32_t Order,
                                                        QObject* ExternPageRef,
                                                        QObject* WatermarkRef) {
    auto def = std::make_unique<TWPRTFExternPageRef>();
    def->mode = mode;
    def->PageNrX = PageNrX;
    def->Order = Order;
    def->ExternPageRef = ExternPageRef;
    def->WatermarkRef = WatermarkRef;
    // The list size before insertion serves as the tie-breaker in the sort below.
    def->AddOrder = int32_t(FExternPageRefs.size());
    // The list owns the definition. The pointer stays good through the push and the sort, since
    // these move only the unique_ptr, and ends with ExternPageRefDelete or ExternPageRefClear.
    TWPRTFExternPageRef* result = def.get();
    FExternPageRefs.push_back(std::move(def));
    std::stable_sort(FExternPageRefs.begin(), FExternPageRefs.end(),
                     [](const std::unique_ptr<TWPRTFExternPageRef>& a,
                        const std::unique_ptr<TWPRTFExternPageRef>& b) {
                         if (a->Order != b->Order) return a->Order < b->Order;
                         // On equal Order the later addition comes first: two definitions added in
                         // turn to an empty list, both with Order 5, end up as second, first.
                         return a->AddOrder > b->AddOrder;
                     });
    return result;
}

void TWPRTFEngineEdit::ExternPageRefDelete(TWPRTFExternPageRef* Def) {
    // Def is compared by address and not read until it is found, so null or an unknown pointer
    // does nothing.
    auto it = std::find_if(FExternPageRefs.begin(), FExternPageRefs.end(),
                           [Def](const auto& d) { return d.get() == Def; });
    if (it == FExternPageRefs.end()) return;
    // A paint page must not keep pointing at objects that go with it.
    for (TWPRTFEnginePaintPages& page : _PaintPages) {
        // Only references flagged as not to be freed by the page are dropped. This has to precede
        // the erase, which destroys Def.
        if (page.DontFreeExternPageRef && page.ExternPageRef == Def->ExternPageRef)
            page.ExternPageRef = nullptr;
        if (page.DontFreeWatermarkRef && page.WatermarkRef == Def->WatermarkRef)
            page.WatermarkRef = nullptr;
    }
    FExternPageRefs.erase(it);
}

void TWPRTFEngineEdit::ExternPageRefClear() {
    // Goes through ExternPageRefDelete rather than clearing the vector, so that paint pages are
    // detached from each definition too.
    while (!FExternPageRefs.empty())
        ExternPageRefDelete(FExternPageRefs.back().get());
}

// ---------------------------------------------------------------------
// Accessors

bool TWPRTFEngineEdit::GetPaintPage(int32_t index, TWPRTFEnginePaintPages& PaintPageRec,
                                    TWPVirtPage*& rtfpage) {
    // On failure rtfpage is null, but PaintPageRec may already be filled, for instance for a page
    // with no document page behind it.
    rtfpage = nullptr;
    if (!GetPaintPage(index, PaintPageRec)) return false;
    TWPRTFDataBlock* block = DisplayedText();
    if (!block || PaintPageRec.RTFPageNr <= 0) return false;
    if (PaintPageRec.RTFPageNr > block->_PageListCount()) return false;
    // RTFPageNr counts from 1 and GetAPage from 0; zero or less means there is no document page.
    rtfpage = block->GetAPage(PaintPageRec.RTFPageNr - 1);
    return rtfpage != nullptr;
}

namespace {

// Shared range check for the getters below: an index outside the list yields 0.
template <typename F>
int32_t PaintPageValue(const std::vector<TWPRTFEnginePaintPages>& pages, int32_t index, F value) {
    if (index < 0 || index >= int32_t(pages.size())) return 0;
    return value(pages[size_t(index)]);
}

} // namespace

int32_t TWPRTFEngineEdit::GetPaintPageLeft(int32_t index) const {
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.Left; });
}

int32_t TWPRTFEngineEdit::GetPaintPageTop(int32_t index) const {
    // An index past the end reads the last page, unlike the left, width and height getters. A
    // negative index or an empty list still gives 0.
    if (index >= PaintPageCount()) index = PaintPageCount() - 1;
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.Top; });
}

int32_t TWPRTFEngineEdit::GetPaintPageWidth(int32_t index) const {
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.Right - p.Left; });
}

int32_t TWPRTFEngineEdit::GetPaintPageHeight(int32_t index) const {
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.Bottom - p.Top; });
}

bool TWPRTFEngineEdit::GetPaintPageWH(int32_t pageno, int32_t& width_tw, int32_t& height_tw) const {
    // Zeroed first, so the caller never sees stale sizes when the result is false.
    width_tw = height_tw = 0;
    if (pageno < 0 || pageno >= PaintPageCount()) return false;
    width_tw = _PaintPages[size_t(pageno)].WidthTw;
    height_tw = _PaintPages[size_t(pageno)].HeightTw;
    return true;
}

int32_t TWPRTFEngineEdit::GetPaintPageTextHeight(int32_t index) const {
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.LastPrintedYPos; });
}

int32_t TWPRTFEngineEdit::GetPaintPageTopMargin(int32_t index) const {
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.MarginTop; });
}

int32_t TWPRTFEngineEdit::GetPaintPageBottomMargin(int32_t index) const {
    return PaintPageValue(_PaintPages, index, [](const auto& p) { return p.MarginBottom; });
}

TWPVirtPage* TWPRTFEngineEdit::GetPaintPageRTFPage(int32_t index) const {
    if (index >= PaintPageCount()) index = PaintPageCount() - 1;
    // Catches a negative index and also the empty list, where the clamp above produced -1.
    if (index < 0) return nullptr;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(index)];
    TWPRTFDataBlock* block = DisplayedText();
    if (!block || p.RTFPageNr <= 0 || p.RTFPageNr > block->_PageListCount()) return nullptr;
    return block->GetAPage(p.RTFPageNr - 1);
}

TParagraph* TWPRTFEngineEdit::GetPaintPageStartPar(int32_t index) const {
    TWPVirtPage* page = GetPaintPageRTFPage(index);
    if (!page) return nullptr;
    // FindFirstTextPar needs a variable for the position; it is not used here.
    int32_t posinpar = 0;
    return page->FindFirstTextPar(posinpar, false);
}

int32_t TWPRTFEngineEdit::PageTextHeightPix() {
    const int32_t nr = PageNumber();
    if (nr < 0 || nr >= PaintPageCount()) return 0;
    const TWPRTFEnginePaintPages& p = _PaintPages[size_t(nr)];
    // A page showing an extra page reports its full height, before any document page is looked up.
    if (p.ExternPageRef) return p.Height;
    TWPVirtPage* page = GetPaintPageRTFPage(nr);
    if (!page) return 0;
    // Converts from layout to screen resolution: a position of 2880 at 1440 units per inch becomes
    // 192 on a 96 dpi screen.
    return MulDiv(page->LastPrintedYPos(), WPScreenResolution(), CurrentYPixelsPerInch());
}

} // namespace verbora
