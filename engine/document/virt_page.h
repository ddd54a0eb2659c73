#pragma once
// TWPVirtPage: one formatted page of a text block. This holds what a block
// needs to prepare its pages: paper and margins in twips and in device
// pixels, the resolutions, the numbers of the page and the frames of other
// blocks (headers and footers) shown on it. The formatter fills the lines.
#include "engine/model/page_lines.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFDataBlock;
class TWPTextObj;

// A frame of another block shown on a page (a header or footer), in device
// pixels of the page.
struct TWPVirtPageRTFDataFrame {
    TWPRTFDataBlock* RTFData = nullptr;
    uint16_t Flags = 0;
    int32_t x = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t Y = 0;
    uint16_t zorder = 0;
    uint16_t SelectedPage = 0;
    TWPTextObj* txtobj = nullptr;
};

// A rectangle text flows into, device pixels.
struct TWPVirtPagePrintRect {
    int32_t x = 0, Y = 0, w = 0, h = 0, maxh = 0, maxhmax = 0, LineCount = 0;
};

class TWPVirtPage : public TWPVirtPageLines {
public:
    explicit TWPVirtPage(TWPRTFDataBlock* Owner);
    ~TWPVirtPage();
    TWPVirtPage(const TWPVirtPage&) = delete;
    TWPVirtPage& operator=(const TWPVirtPage&) = delete;

    // Prepares the page before formatting. Sizes in twips; the pixel values
    // use the horizontal resolution for widths and left and right margins
    // and the vertical resolution for heights and top and bottom margins.
    void Init(int32_t logPageNr, int32_t XPixelsPerInch, int32_t YPixelsPerInch, int32_t WidthTW,
              int32_t HeightTW, int32_t marginleft, int32_t margintop, int32_t marginright,
              int32_t marginbottom);

    TWPRTFDataBlock* RTFData() const { return FOwner; }
    void SetRTFData(TWPRTFDataBlock* owner) { FOwner = owner; }

    // Frames of other blocks on this page.
    void AddRTFDataFrame(const TWPVirtPageRTFDataFrame& frame);
    int32_t RTFDataFrameCount() const { return int32_t(fRTFDataRefLinks.size()); }
    const TWPVirtPageRTFDataFrame* RTFDataFrame(int32_t i) const;
    TWPVirtPageRTFDataFrame* RTFDataFrame(int32_t i);
    // Removes the frames; `kindsMask` bit k set removes frames of blocks of
    // kind k, 0 removes all.
    void ClearRTFData(uint32_t kindsMask = 0);
    // Frees the images placed on the page (the formatter places them).
    void FreeImages() {}

    int32_t PageWidth() const { return FPageWidth; }
    int32_t PageHeight() const { return FPageHeight; }
    int32_t PageMarginLeft() const { return FPageMarginLeft; }
    int32_t PageMarginRight() const { return FPageMarginRight; }
    int32_t PageMarginTop() const { return FPageMarginTop; }
    int32_t PageMarginBottom() const { return FPageMarginBottom; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t marginleft() const { return FMarginLeft; }
    int32_t marginright() const { return FMarginRight; }
    int32_t margintop() const { return FMarginTop; }
    int32_t marginbottom() const { return FMarginBottom; }
    int32_t XPixelsPerInch() const { return FXPixelsPerInch; }
    int32_t YPixelsPerInch() const { return FYPixelsPerInch; }
    int32_t SectionID() const { return FPageSectionID; }
    void SetSectionID(int32_t id) { FPageSectionID = id; }
    int32_t RTFPageNr() const { return FRTFPageNr; }
    void SetRTFPageNr(int32_t nr) { FRTFPageNr = nr; }
    int32_t LastPrintedYPos() const { return FLastPrintedYPos; }
    // Only raises the value.
    void SetLastPrintedYPos(int32_t y) {
        if (y > FLastPrintedYPos) FLastPrintedYPos = y;
    }
    // Appends a copy of the line record and counts it in free rectangle
    // `rectnr` (made when missing); returns the line's index.
    int32_t AddLine(const TWPVirtPageImageLineRef& lineData, int32_t rectnr);
    const std::vector<TWPVirtPagePrintRect>& FreePageRects() const { return FFreePageRects; }

    int32_t defcolmode = 0;
    bool fLockedSize = false;
    int32_t FMarginHeaderTop = 0;
    int32_t FRTFPageNrInSection = -1;
    int32_t FPagenrAsDefined = -1;
    int32_t Fmaxy_on_page = 0;
    int32_t Fmaxy_on_page_possible = 0;
    bool _AbortInit = false;

private:
    TWPRTFDataBlock* FOwner = nullptr;
    int32_t FPageHeight = 0, FPageWidth = 0;
    int32_t FPageMarginLeft = 0, FPageMarginRight = 0, FPageMarginTop = 0, FPageMarginBottom = 0;
    int32_t FWidth = 0, FHeight = 0;
    int32_t FMarginLeft = 0, FMarginRight = 0, FMarginTop = 0, FMarginBottom = 0;
    int32_t FXPixelsPerInch = 0, FYPixelsPerInch = 0;
    int32_t FLastPrintedYPos = 0;
    int32_t FLastPrintedXPos = 0;
    int32_t FPageSectionID = 0;
    int32_t FRTFPageNr = -1;
    std::vector<TWPVirtPageRTFDataFrame> fRTFDataRefLinks;
    std::vector<TWPVirtPagePrintRect> FFreePageRects;
};

} // namespace verbora
