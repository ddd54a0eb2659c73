#include "engine/document/virt_page.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::MulDiv;

TWPVirtPage::TWPVirtPage(TWPRTFDataBlock* Owner) : FOwner(Owner) {}

TWPVirtPage::~TWPVirtPage() = default;

void TWPVirtPage::Init(int32_t logPageNr, int32_t XPixelsPerInch, int32_t YPixelsPerInch,
                       int32_t WidthTW, int32_t HeightTW, int32_t marginleft, int32_t margintop,
                       int32_t marginright, int32_t marginbottom) {
    (void)logPageNr;
    FXPixelsPerInch = XPixelsPerInch;
    FYPixelsPerInch = YPixelsPerInch;
    _AbortInit = false;
    ClearRTFData(1u << wpIsFootnote);
    // Body pages after the first may be resized by the document's hook.
    if (FOwner && FOwner->Kind() == wpIsBody && logPageNr > 0 && FOwner->DataCollection()) {
        int32_t cols = 0, colflags = 0;
        FOwner->DataCollection()->MeasurePage(this, logPageNr, WidthTW, HeightTW, marginleft,
                                              margintop, marginright, marginbottom, cols, colflags);
    }
    FPageWidth = WidthTW;
    FPageHeight = HeightTW;
    FPageMarginLeft = marginleft;
    FPageMarginTop = margintop;
    FPageMarginRight = marginright;
    FPageMarginBottom = marginbottom;
    FWidth = MulDiv(WidthTW, XPixelsPerInch, 1440);
    FHeight = MulDiv(HeightTW, YPixelsPerInch, 1440);
    FMarginLeft = MulDiv(marginleft, XPixelsPerInch, 1440);
    FMarginRight = MulDiv(marginright, XPixelsPerInch, 1440);
    FMarginTop = MulDiv(margintop, YPixelsPerInch, 1440);
    FMarginBottom = MulDiv(marginbottom, YPixelsPerInch, 1440);
    FMarginHeaderTop = 0;
    FreeImages();
    FLastPrintedXPos = 0;
    FLastPrintedYPos = 0;
    ClearLines();
    FFreePageRects.clear();
    if (!_AbortInit) {
        TWPVirtPagePrintRect r;
        r.x = FMarginLeft;
        r.Y = FMarginTop;
        r.w = FWidth - FMarginLeft - FMarginRight;
        r.maxh = r.maxhmax = FHeight - FMarginTop - FMarginBottom;
        FFreePageRects.push_back(r);
    }
    Fmaxy_on_page_possible = FHeight - FMarginTop - FMarginBottom;
    Fmaxy_on_page = 0;
}

int32_t TWPVirtPage::AddLine(const TWPVirtPageImageLineRef& lineData, int32_t rectnr) {
    // Rectangles are columns or labels of one page; a number far beyond any
    // page's count is a caller's error and is not counted.
    constexpr int32_t MaxFreeRects = 1024;
    if (rectnr >= 0 && rectnr < MaxFreeRects) {
        if (size_t(rectnr) >= FFreePageRects.size()) FFreePageRects.resize(size_t(rectnr) + 1);
        ++FFreePageRects[size_t(rectnr)].LineCount;
    }
    return AppendLine(lineData);
}

void TWPVirtPage::AddRTFDataFrame(const TWPVirtPageRTFDataFrame& frame) {
    fRTFDataRefLinks.push_back(frame);
}

const TWPVirtPageRTFDataFrame* TWPVirtPage::RTFDataFrame(int32_t i) const {
    if (i < 0 || i >= RTFDataFrameCount()) return nullptr;
    return &fRTFDataRefLinks[size_t(i)];
}

TWPVirtPageRTFDataFrame* TWPVirtPage::RTFDataFrame(int32_t i) {
    if (i < 0 || i >= RTFDataFrameCount()) return nullptr;
    return &fRTFDataRefLinks[size_t(i)];
}

void TWPVirtPage::ClearRTFData(uint32_t kindsMask) {
    if (kindsMask == 0) {
        fRTFDataRefLinks.clear();
        return;
    }
    std::erase_if(fRTFDataRefLinks, [kindsMask](const TWPVirtPageRTFDataFrame& f) {
        return f.RTFData && (kindsMask & (1u << f.RTFData->Kind())) != 0;
    });
}

} // namespace verbora
