#pragma once
// TWPVirtPage: one formatted page of a text block. It holds the paper and
// margins in twips and in device pixels, the formatted line records, the
// free rectangles text flows into (columns or labels), the images placed on
// the page with their wrap modes, the frames of other blocks shown on it
// (headers, footers, text boxes), hover rectangles of links and the markers
// painted over it. The formatter fills pages; painting, hit tests and
// printing read them. Coordinates are device pixels of the page.
//
// The definitions are split:
//   virt_page.cpp         life, Init, lines, frames, rectangles, markers
//   virt_page_hits.cpp    hit tests of lines, table borders, images, links
//   virt_page_images.cpp  images and the text flow around them
//   virt_page_paint.cpp   page numbers and the painter's line callback
#include "engine/document/engine_basis.h"
#include "engine/document/page_kinds.h"
#include "engine/model/page_lines.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPRTFDataBlock;
class TWPTextObj;
class TWPVirtPage;
class TParagraph;

// A rectangle with inclusive edges for hit tests (left, top, right, bottom).
struct TWPPageRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int32_t x, int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// A frame of another block shown on a page, in device pixels of the page.
struct TWPVirtPageRTFDataFrame {
    TWPRTFDataBlock* RTFData = nullptr;
    uint16_t Flags = 0;
    int32_t x = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t Y = 0;
    uint16_t zorder = 0;
    uint16_t SelectedPage = 0; // page of RTFData that is shown
    TWPTextObj* txtobj = nullptr;
};
// A frame is copied whole from its record.
using TWPVirtPageRTFDataFrame_Record = TWPVirtPageRTFDataFrame;

// A rectangle text flows into, device pixels.
struct TWPVirtPagePrintRect {
    int32_t x = 0, Y = 0, w = 0, h = 0, maxh = 0, maxhmax = 0, LineCount = 0;
    int32_t IsColumn = 0, columnflags = 0, Flags = 0, Options = 0;
    bool operator==(const TWPVirtPagePrintRect&) const = default;
};

enum TWPVirtPageImageModeItem : int {
    wpImageUnderPage,        // $1
    wpImgLeftWrap,           // $2
    wpImgRightWrap,          // $4
    wpOnlyPositionFrame,     // $8
    wpImgNoWrap,             // $10
    wpAlreadyMoved,          // $20
    wpImagePositionedAsChar, // $40
};
using TWPVirtPageImageMode = kesto::platform::EnumSet<TWPVirtPageImageModeItem>;

// An image placed on a page.
class TWPVirtPageImage {
public:
    int32_t Offset() const { return FOffset; }
    // Moving the offset to V shifts the image by the difference and grows
    // it by the same amount, so that its far edges stay where they were.
    void SetOffset(int32_t V) {
        x += FOffset - V;
        y += FOffset - V;
        w += V - FOffset;
        h += V - FOffset;
        FOffset = V;
    }

    int32_t screenx = 0, screeny = 0;
    int32_t x = 0, w = 0, y = 0, h = 0;
    TWPVirtPage* AnchorPage = nullptr;
    int32_t AnchorX = 0, AnchorY = 0;
    TWPTextObj* textobj = nullptr; // not owned
    TWPVirtPageImageMode Mode;
    // The room it keeps free of text on each side, in page pixels: taken
    // from its object when it is placed (TWPVirtPage::AddImage), so that
    // the text flow reads it for every line without asking the object.
    int32_t RoomLeft = 0, RoomRight = 0, RoomTop = 0, RoomBottom = 0;

private:
    int32_t FOffset = 0;
};

enum TWPPageHoverRectMode : uint8_t { wpUserLink, wpUserLink2, wpUserLink3, wpSectionLink };

// A link rectangle an engine added to the page.
struct TWPPageHoverRects {
    const void* fEngine = nullptr;
    void* fdest = nullptr;
    int32_t FTag = 0;
    TWPPageHoverRectMode fdestmode = wpUserLink;
    TWPPageRect rec;
};

enum TWPDynmicObjectType : uint8_t {
    wpObjDefault,
    wpObjCPPos,
    wpObjSelStart,
    wpObjSelEnd,
    wpObjSort,
    wpObjFilter,
    wpObjGroup,
    wpObjCollapse,
};
enum TWPDynmicObjectPaintType : uint8_t {
    wpObjDragMarker,
    wpObjRectangle,
    wpObjArrowLeft,
    wpObjArrowRight,
    wpObjArrowDown,
    wpObjArrowUp,
    wpObjDrawFilter,
    wpObjDrawAddGroup,
    wpObjDrawDelGroup,
};

// A marker painted over a page (drag marker, sort or filter arrow ...).
// Its owner is told when it goes.
class TWPDynamicObject {
public:
    using NotifyEvent = std::function<void(TWPDynamicObject* Sender)>;
    explicit TWPDynamicObject(NotifyEvent aFreeNotifyOwner = {})
        : NotifyOwner(std::move(aFreeNotifyOwner)) {}
    ~TWPDynamicObject() {
        if (NotifyOwner) NotifyOwner(this);
    }
    TWPDynamicObject(const TWPDynamicObject&) = delete;
    TWPDynamicObject& operator=(const TWPDynamicObject&) = delete;

    const void* Owner = nullptr;
    NotifyEvent NotifyOwner;
    TWPDynmicObjectType ObjType = wpObjDefault;
    TWPDynmicObjectPaintType PaintType = wpObjDragMarker;
    TColor Color = 0;
    int32_t Param = 0;
    QString Name;
    TParagraph* Par = nullptr;
    int32_t PosInPar = 0;
    bool Used = false;
    int32_t X = 0, Y = 0, X1 = 0, Y1 = 0, OffX = 0, OffY = 0;
    TWPPageRect HotR;
    int32_t relX = 0, relY = 0;
};

class TWPVirtPagePaintParam;
// The painter's per-line callback; EndOfPageRun is true for the closing
// call an entry asked for.
using TWPVirtPagePaintEvent = std::function<void(void* Sender, TWPRTFEngineBasis* RTFEngine,
                                                 TWPVirtPagePaintParam* param, bool EndOfPageRun)>;

// What LineCallback hands to the painter for a run of lines of one
// paragraph (its background and borders).
class TWPVirtPagePaintParam {
public:
    // Paints the custom paragraph objects of FPar over the union of the
    // first and the current rectangle.
    void PaintParagraphObjects(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas);

    TWPVirtPageImageLineRef _lineref;
    kesto::platform::Canvas* FCanvas = nullptr;
    TParagraph* FPar = nullptr;
    TParagraph* FFirstPar = nullptr;
    TParagraph* FUseUntilIncludingPar = nullptr;
    TParagraph* FUseUntilExcludingPar = nullptr;
    bool FNotUsedAnyMore = false;
    int32_t FLine = 0;
    TWPVirtPage* FPage = nullptr;
    int32_t FPageNo = 0;
    TWPPageRect FRect;
    TWPPageRect FFirstRect;
    bool FPaintingInEditor = false;
    int32_t FTag = 0;
    bool FAnyObject = false;
    bool FCallAgainToClose = false;
};

// The parameter record of the text-object paint calculation event.
struct TWPExTextObjectPaintCalcEventParams {
    TWPRTFEngineBasis* Engine = nullptr;
    TWPTextObj* pobj = nullptr;
    TParagraph* Par = nullptr;
    TWPVirtPage* Page = nullptr;
    int32_t pagenr = 0;
    TWPRTFDataBlock* textbody = nullptr;
    kesto::platform::Canvas* PaintCanvas = nullptr;
};

enum TWPVirtPageFindMode : uint8_t { wpNoChange, wpFoundY, wpNoSpaceAtAll, wpFoundXY };

// What lies under the mouse at a table.
enum TWPFrameBorderItem : int {
    wpLineLeft,               // $1
    wpLineRight,              // $2
    wpLineTop,                // $4
    wpLineBottom,             // $8
    wpLineBottomLeft,         // $10
    wpLineInRight,            // $20
    wpLineInBottom,           // $40
    wpLineMiddleV,            // $80
    wpLineMiddleH,            // $100
    wpClickLeftMargin,        // $200
    wpClickRightMargin,       // $400
    wpIsTableBorder,          // $800
    wpIsTableOuterLeftBorder, // $1000
    wpLineSmallerThanX,
    wpNoStandardPar,
};
using TWPFrameBorder = kesto::platform::EnumSet<TWPFrameBorderItem>;

inline constexpr char WPMsgVirtPageNotValid[] = "Instance of TWPVirtPage is not valid!";

class TWPVirtPage : public TWPVirtPageLines {
public:
    explicit TWPVirtPage(TWPRTFDataBlock* Owner);
    ~TWPVirtPage();
    TWPVirtPage(const TWPVirtPage&) = delete;
    TWPVirtPage& operator=(const TWPVirtPage&) = delete;

    // Prepares the page before formatting (sizes in twips): takes the
    // label sheet's geometry while one is active, lets the document's hook
    // resize body pages, converts to pixels and builds the free rectangles.
    void Init(int32_t logPageNr, int32_t XPixelsPerInch, int32_t YPixelsPerInch, int32_t WidthTW,
              int32_t HeightTW, int32_t marginleft, int32_t margintop, int32_t marginright,
              int32_t marginbottom);

    TWPRTFDataBlock* RTFData() const { return FOwner; }
    void SetRTFData(TWPRTFDataBlock* owner) { FOwner = owner; }
    bool IsLastPage() const;
    // The number shown on the page (virt_page_paint.cpp).
    int32_t PageNr() const;

    // ---------------------------------------------------------------
    // Lines
    // Appends a copy of the line record and counts it in free rectangle
    // `rectnr` (made when missing); returns the line's index.
    int32_t AddLine(const TWPVirtPageImageLineRef& lineData, int32_t rectnr);
    int32_t LineNrFromParLin(const TParagraph* Par, int32_t lin) const;
    // The lowest pixel used by a line; also kept as LastPrintedYPos.
    int32_t TextHeight();
    bool ReduceMaxY(int32_t maxy);
    int32_t FindPar(const TParagraph* par) const;
    int32_t FindFirstTextLine() const;
    int32_t FindFirstTextLine(TParagraph*& Par, int32_t& lin) const;
    int32_t FindLastTextLine() const;
    TParagraph* FindFirstTextPar(int32_t& posinpar, bool IgnoreBands) const;
    TParagraph* FindFirstTextParStart(bool IgnoreBands) const;
    TParagraph* FindParBeforeY(int32_t Y, int32_t& StartY, bool IgnoreBands) const;

    // ---------------------------------------------------------------
    // Hit tests (virt_page_hits.cpp)
    int32_t FindLineXY(int32_t x, int32_t Y, bool OnlyTextIgnoreX);
    bool FindLineXYBelowText() const { return _FindLineXYBelowText; }
    int32_t FindTableBorderXY(int32_t x, int32_t Y, TWPFrameBorder& FrameBorder, bool FindCells,
                              TWPEditOptionsSet EditOptions, double zoom) const;
    TWPVirtPageImage* FindImageXY(int32_t x, int32_t Y, TThreeState OverText);
    TWPVirtPageImage* ImageUnderText() const { return _ImageUnderText; }
    bool FindImageOrLink(const void* Engine, int32_t x, int32_t Y, TWPVirtPageImage*& aImage,
                         TWPPageHoverRects*& aLink, TThreeState OverText, bool InSubLayers);

    // ---------------------------------------------------------------
    // Objects on the page
    int32_t EmbeddedObjectCount(TWPTextObjTypes Mask, const QString& RequiredName = QString());
    TWPTextObj* EmbeddedObjectGet(int32_t Index) const;

    // ---------------------------------------------------------------
    // Free rectangles
    // The rectangle, making empty ones up to Index; nullptr for a negative
    // index or one beyond any page's count of columns and labels. Valid
    // until the rectangles are added to, cleared or cut.
    TWPVirtPagePrintRect* GetFreeRect(int32_t Index);
    int32_t FreeRectCount() const { return int32_t(FFreePageRects.size()); }
    void SetFreeRectCount(int32_t value);
    void ClearFreeRects() { FFreePageRects.clear(); }
    const std::vector<TWPVirtPagePrintRect>& FreePageRects() const { return FFreePageRects; }

    // ---------------------------------------------------------------
    // Images (virt_page_images.cpp)
    void AddImage(int32_t& ImageRefNr, TWPTextObj* Ref, int32_t x, int32_t Y, int32_t w, int32_t h,
                  TWPVirtPageImageMode Mode);
    // An image anchored at (x, Y) on this page, placed by the object's
    // relative position (twips) from xoff.
    void AddImage(int32_t& ImageRefNr, TWPTextObj* Ref, int32_t x, int32_t Y, int32_t xoff);
    TWPVirtPageImageMode TXTObjImageMode(const TWPTextObj* Ref,
                                         const TWPVirtPageImage& imageobj) const;
    bool MoveImage(const TWPTextObj* Ref, int32_t x, int32_t Y);
    bool MoveImage(const TWPTextObj* Ref, int32_t x, int32_t Y, int32_t w, int32_t h);
    TWPVirtPageImage* FindImage(const TWPTextObj* Ref) const;
    void DeleteImageRefs(const TWPTextObj* Ref);
    void DeleteImageRefsUntil(int32_t nr);
    // Raises WPMsgVirtPageNotValid once the page's image list is gone.
    int32_t ImageRefCount() const;
    void SetImageRefCount(int32_t value) { DeleteImageRefsUntil(value); }
    TWPVirtPageImage* GetImageRef(int32_t Index) const;
    // Frees the images whose object sits in par; all of them for nullptr.
    void FreeImages(const TParagraph* par = nullptr);
    TWPVirtPageFindMode FindStartPos(int32_t minx, int32_t& x, int32_t x1, int32_t Y, int32_t w,
                                     int32_t h, int32_t& nospaceuntil) const;
    TWPVirtPageFindMode FindEndPos(int32_t& x, int32_t x1, int32_t Y, int32_t w, int32_t h) const;

    // ---------------------------------------------------------------
    // Links
    void AddLinkRect(const TWPPageRect& r, const void* Engine, TWPPageHoverRectMode Mode);
    TWPPageHoverRects* FindLinkXY(int32_t x, int32_t Y, const void* Engine,
                                  TWPPageHoverRectMode Mode, bool all) const;
    void FreeLinks(const void* Engine, bool all);
    int32_t LinkCount() const { return FExtras ? int32_t(FExtras->HoverRects.size()) : 0; }

    // ---------------------------------------------------------------
    // Frames of other blocks
    void AddRTFData(TWPRTFDataBlock* RTFData);
    void AddRTFData(const TWPVirtPageRTFDataFrame_Record& RTFFrame);
    void AddRTFDataFrame(const TWPVirtPageRTFDataFrame& frame) {
        fRTFDataRefLinks.push_back(frame);
    }
    void RemoveRTFData(const TWPTextObj* textobj);
    TWPVirtPageRTFDataFrame* GetRTFData(int32_t Index);
    bool GetRTFData(int32_t Index, TWPVirtPageRTFDataFrame*& p);
    int32_t RTFDataFrameCount() const { return int32_t(fRTFDataRefLinks.size()); }
    const TWPVirtPageRTFDataFrame* RTFDataFrame(int32_t i) const;
    TWPVirtPageRTFDataFrame* RTFDataFrame(int32_t i);
    void DeleteRTFData(int32_t nr);
    void ClearAllRTFData() { fRTFDataRefLinks.clear(); }
    // Removes the frames; `kindsMask` bit k set removes frames of blocks of
    // kind k, 0 removes all.
    void ClearRTFData(uint32_t kindsMask = 0);
    TWPVirtPage* ElementPage(int32_t Index, int32_t& offx, int32_t& offy);
    TWPVirtPageRTFDataFrame* FindRTFDataXY(int32_t& x, int32_t& Y);
    TWPVirtPageRTFDataFrame* FindRTFDataXYRecursive(int32_t& x, int32_t& Y);
    TWPVirtPageRTFDataFrame* FindRTFData(const TWPRTFDataBlock* datalayer);
    TWPVirtPageRTFDataFrame* FindRTFData(TWPPagePropertyKind Kind);
    TWPVirtPageRTFDataFrame* FindRTFData(const TWPRTFDataBlock* datalayer, int32_t& X, int32_t& Y);

    // ---------------------------------------------------------------
    // Markers
    TWPDynamicObject* AddDynamicObject(std::unique_ptr<TWPDynamicObject> obj);
    int32_t DynamicObjectCount() const {
        return FExtras ? int32_t(FExtras->DynamicObjects.size()) : 0;
    }
    TWPDynamicObject* DynamicObject(int32_t i) const;
    void FreeDynamicObject(const void* Owner, bool NotUsed, bool All);

    // Lets the painter draw per-paragraph backgrounds and borders
    // (virt_page_paint.cpp).
    void LineCallback(const TWPVirtPagePaintEvent& CallBack, void* Sender,
                      TWPRTFEngineBasis* RTFEngine, bool PaintInEditor,
                      kesto::platform::Canvas* Canvas, int32_t PageNo, int32_t xoff, int32_t YOff,
                      bool CellsOnly);

    // ---------------------------------------------------------------
    // Sizes and numbers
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
    int32_t RTFPageNrInSection() const { return FRTFPageNrInSection; }
    int32_t PagenrAsDefined() const { return FPagenrAsDefined; }
    int32_t PagenrOffset() const { return FPagenrOffset; }
    void SetPagenrOffset(int32_t v) { FPagenrOffset = v; }
    int32_t LastPrintedYPos() const { return FLastPrintedYPos; }
    // Only raises the value.
    void SetLastPrintedYPos(int32_t y) {
        if (y > FLastPrintedYPos) FLastPrintedYPos = y;
    }
    void ClearLastPrintedYPos() { FLastPrintedYPos = 0; }
    int32_t LastPrintedXPos() const { return FLastPrintedXPos; }
    void SetLastPrintedXPos(int32_t x) { FLastPrintedXPos = x; }
    TParagraph* StartPar() const { return FStartPar; }
    void SetStartPar(TParagraph* p) { FStartPar = p; }
    TParagraph* LastTextPar() const { return FLastTextPar; }
    void SetLastTextPar(TParagraph* p) { FLastTextPar = p; }
    bool StartedWithFF() const { return FStartedWithFF; }
    void SetStartedWithFF(bool v) { FStartedWithFF = v; }
    TWPRTFEngineBasis* OnePageRTFEngine() const {
        return FExtras ? FExtras->OnePageRTFEngine : nullptr;
    }
    void SetOnePageRTFEngine(TWPRTFEngineBasis* e) {
        if (e || FExtras) MakeExtras().OnePageRTFEngine = e;
    }

    int32_t defcolmode = 0;
    bool fLockedSize = false;
    int32_t FMarginHeaderTop = 0;
    int32_t FRTFPageNrInSection = -1;
    int32_t FPagenrAsDefined = -1;
    int32_t Fmaxy_on_page = 0;
    int32_t Fmaxy_on_page_possible = 0;
    int32_t _LastCellNr = 0;
    int32_t FHeaderRowHeight = 0;
    uint32_t FMode = 0;
    bool _AbortInit = false;
    bool IgnoreKeepN = false;

private:
    // The text lines the line searches look at: no excluded lines, no frame
    // lines unless they count as text, no tables or rows.
    bool IsTextLineForSearch(const TWPVirtPageImageLineRef& line, bool IgnoreBands) const;
    // Builds the label rectangles; false when the labels have no room.
    bool InitLabelRects(int32_t logPageNr);
    bool ImageIsHit(const TWPVirtPageImage& img, int32_t x, int32_t Y) const;

    // What few pages hold: the objects asked for last, link rectangles,
    // markers and the engine of a one-page view. Made when first needed:
    // a long document has many pages without any.
    struct Extras {
        std::vector<TWPTextObj*> AllObjects;
        std::vector<std::unique_ptr<TWPPageHoverRects>> HoverRects;
        std::vector<std::unique_ptr<TWPDynamicObject>> DynamicObjects;
        TWPRTFEngineBasis* OnePageRTFEngine = nullptr;
    };
    Extras& MakeExtras();

    TWPRTFDataBlock* FOwner = nullptr;
    int32_t FPageHeight = 0, FPageWidth = 0;
    int32_t FPageMarginLeft = 0, FPageMarginRight = 0, FPageMarginTop = 0, FPageMarginBottom = 0;
    int32_t FPagenrOffset = 0;
    int32_t FWidth = 0, FHeight = 0;
    int32_t FMarginLeft = 0, FMarginRight = 0, FMarginTop = 0, FMarginBottom = 0;
    int32_t FXPixelsPerInch = 0, FYPixelsPerInch = 0;
    int32_t FLastPrintedYPos = 0;
    int32_t FLastPrintedXPos = 0;
    int32_t FPageSectionID = 0;
    int32_t FRTFPageNr = -1;
    bool _FindLineXYBelowText = false;
    TWPVirtPageImage* _ImageUnderText = nullptr;
    TParagraph* FStartPar = nullptr;
    TParagraph* FLastTextPar = nullptr;
    bool FStartedWithFF = false;
    std::vector<TWPVirtPageRTFDataFrame> fRTFDataRefLinks;
    std::vector<TWPVirtPagePrintRect> FFreePageRects;
    // Gone (nullptr) only while the page is being destroyed.
    std::unique_ptr<std::vector<std::unique_ptr<TWPVirtPageImage>>> FImageRefs;
    std::unique_ptr<Extras> FExtras;
};

using TWPVirtPageList = std::vector<TWPVirtPage*>;
using TWPVirtPageImageList = std::vector<TWPVirtPageImage*>;

} // namespace verbora
