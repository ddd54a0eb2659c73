#pragma once
// What page painting needs of the editing engine that paints. The layout
// layer sits below the editor, so the paint engine implements this link:
// it hands the painter its paint-page records, the engine fields painting
// reads and writes, and the measuring link for the paint attributes. The
// state a page paint leaves in the engine and the painting events live in
// the link itself, so that every engine that paints has them.
#include "engine/layout/measure_link.h"
#include "engine/model/colors_text.h"
#include "engine/model/page_lines.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kesto::platform {
class Canvas;
}
class QWidget;

namespace verbora {

class TWPRTFDataBlock;
class TWPRTFEngineBasis;
class TWPDynamicObject;
class TWPVirtPage;
class TWPVirtPageImage;
class TWPVirtPagePaintParam;
class TVerboraInplaceEditorAbstractBase;
struct TWPPaintExtraParams;

// How a page is placed and mapped. The arrangement sets the first three:
// the page is shown without its side margins, without its top and bottom
// margins, or only as high as its text. The others are chosen by the
// callers of the page painter.
enum TWPRTFEnginePaintPagesMode : int {
    wpNoXMargins,
    wpNoYMargins,
    wpUseTextHeight,
    wpUseProvidedWidthHeight,
    wpDrawFunctionMode,
    wpNoViewPortAPI,
    wpNoViewPortOrgAPI,
    wpUseWorldScaling,
    wpUpsideDownPrinting,
    wpRTF2DestResConversion,
    wpSoftPageBreak,
};
// Narrow: the editor keeps one record a page.
using TWPRTFEnginePaintPagesModes = kesto::platform::EnumSet<TWPRTFEnginePaintPagesMode, uint16_t>;

// One page shown on the desktop. ExternPageRef and WatermarkRef belong to
// the record unless the matching DontFree flag says they belong to an
// extra-page definition.
struct TWPRTFEnginePaintPages {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // desktop pixels
    int32_t RTFXOff = 0, RTFYOff = 0;
    int32_t RTFPageNr = 0; // 1-based page of the displayed block, 0 for an extra page
    TWPRTFEnginePaintPagesModes Modes;
    bool DontFreeExternPageRef = false;
    bool DontFreeWatermarkRef = false;
    TColor Color = 0;
    QObject* ExternPageRef = nullptr;
    QObject* WatermarkRef = nullptr;
    int32_t Width = 0, Height = 0;     // screen pixels at 100 %
    int32_t WidthTw = 0, HeightTw = 0; // twips
    int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    int32_t RTFTextHeight = 0;
    int32_t LastPrintedYPos = 0;
};

// --- events of page painting (Sender is the engine's host control) -------
using TWPPaintWatermarkEvent = std::function<void(
    void* Sender, TWPRTFEngineBasis* RTFEngine, kesto::platform::Canvas* toCanvas,
    const QRect& PageRect, int32_t PaintPageNr, int32_t RTFPageNr, QObject* WaterMarkRef,
    int32_t XRes, int32_t YRes, float CurrentZoom, TWPPaintModes PaintMode)>;
using TWPPaintExternPageEvent = std::function<void(
    void* Sender, TWPRTFEngineBasis* RTFEngine, kesto::platform::Canvas* prCanvas, int32_t xoff,
    int32_t yoff, const QRect& r, int32_t PaintPageNr, QObject* ExternPageRef, int32_t DestXRes,
    int32_t DestYRes)>;
using TWPPaintTextFrameRectEvent =
    std::function<void(void* Sender, TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
                       int32_t PageNr, int32_t FrameNr, TWPVirtPage* Page, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, int32_t Options, bool& Done)>;
enum TWPInternPaintParStage : int {
    wpBeforeLineText,
    wpBeforeLineBorders,
    wpAfterLineText,
    wpAfterLineBorders,
};
// The four override values are reset per line; ParColorOverride and
// TextColorOverride use clNoColor for none.
using TWPInternPaintParEvent = std::function<void(
    void* Sender, TWPInternPaintParStage Stage, void* Editor, TWPVirtPageImageLineRef& LineData,
    TWPVirtPage* ThisRTFpage, TParagraph* Par, int32_t LineNr, kesto::platform::Canvas* Canvas,
    TColor& ParColorOverride, TColor& TextColorOverride, bool& AnyObject, bool& IgnoreOutput)>;
using TWPGetPageGapTextEvent = std::function<QString(void* Sender, int32_t PageNumber)>;
enum TWPDrawUnderlineStage : int { wpDrawBackground, wpDrawForeground };
using TWPDrawUnderlineEvent = std::function<void(
    void* Sender, TWPRTFEngineBasis* Engine, TWPDrawUnderlineStage Stage,
    kesto::platform::Canvas* Canvas, const QRect& R, TWPSpecialCharacterAttrKinds SpecialTextFlags,
    int32_t BaseY, int32_t& LineMode, TColor& LineColor, TWPPaintModes PaintMode, int32_t xres,
    int32_t yres, TParagraph* par, int32_t posinpar, bool& Ignore)>;
using TWPPrepareParForPaintEvent = std::function<void(
    void* Sender, TWPRTFEngineBasis* RTFEngine, TWPRTFDataBlock* RTFDataBlock, TParagraph* Par)>;
using TWPBeforePaintLayerEvent = std::function<void(
    void* Sender, void* Editor, TWPRTFDataBlock* RTFData, kesto::platform::Canvas* Canvas,
    const QRect& R, bool InEditor, bool IsEditing)>;
using TWPLinePaintEvent = std::function<void(void* Sender, TWPRTFEngineBasis* RTFEngine,
                                             TWPVirtPagePaintParam* param, bool EndOfPageRun)>;

// The engine fields a page paint reads and writes that the engine keeps
// elsewhere; written ones are references, the others copies taken when the
// paint starts.
enum TWPPaintNumberMode : int {
    wpnumPaintBackground,
    wpnumHighlightNumGroup,
    wpnumHighlightNumId,
};
using TWPPaintNumberModes = kesto::platform::EnumSet<TWPPaintNumberMode>;

// Which table borders a page paint leaves out: on the desktop, on other
// devices (printer, PDF, images), or everywhere.
enum TWPHideTableBordersMode : int {
    wpDontHide,
    wpHideOnScreen,
    wpHideOnPrinter,
    wpHideAlways,
};

struct TWPPaintFields {
    TWPPaintFields(int32_t& inPaint, bool& paintInGray, double& stretch, int32_t& xPixelsPerInch,
                   int32_t& yPixelsPerInch)
        : FInPaintRTFPage(inPaint), fbPaintInGray(paintInGray), FCurrentStretchValue(stretch),
          FCurrentXPixelsPerInch(xPixelsPerInch), FCurrentYPixelsPerInch(yPixelsPerInch) {}

    int32_t& FInPaintRTFPage;
    bool& fbPaintInGray;
    double& FCurrentStretchValue;
    int32_t& FCurrentXPixelsPerInch;
    int32_t& FCurrentYPixelsPerInch;
    // The layout mode of the desktop (0 to 9).
    int32_t LayoutMode = 0;
    float FGridLinesH = 0, FGridLinesV = 0; // cm
    // The colour of table grid lines, drawn for cells without borders.
    TColor ColorGridLines = clBtnFace;
    bool _DontUseDoubleBuffer = false;
    bool _USEWPSAVEDC = false;
    TColor FPaperColor = 0x00FFFFFF;
    TColor FStdTextColor = 0;
    TColor FHighLightColor = 0;
    TColor FHighLightTextColor = clNoColor;
    int32_t FHighLightCellShading = 0;
    bool _IsRTFLabel = false;
    bool _PrintTableCaptionID = false;
    // The editor control for OnInternPaintPar and BeforePaintLayer.
    void* _EditBox = nullptr;
    // The page symbol under the mouse and the one pressed (painted lighter).
    const TWPDynamicObject* _HoverDynamicObject = nullptr;
    const TWPDynamicObject* _HoverDynamicObjectPressed = nullptr;
    // --- line borders --------------------------------------------------------
    // Only this paragraph's borders are drawn when set.
    const TParagraph* _FilterPar = nullptr;
    TWPHideTableBordersMode FHideTableBorders = wpDontHide;
    // Paragraphs of one style (not only of equal borders) make one box.
    bool _GroupBordersByStyle = false;
    // The page's height in page pixels (0: no limit): a bottom border
    // below it is cut off and not drawn.
    int32_t thisPageMaxHeight = 0;
};

// What is left to draw of an object on the page; the object-paint event
// may change it.
enum TWPTextObjectPaintResultItem : int {
    wpObjPaintContents,
    wpObjPaintFrame,
    wpobjPaintSelection,
    wpobjSizerRectsAreInactive,
    wpobjPaintRedCross,
};
using TWPTextObjectPaintResult = kesto::platform::EnumSet<TWPTextObjectPaintResultItem>;
// Fired before an object on the page is painted (Sender is the host
// control, or the engine without one); X, Y, W, H in output pixels.
using TWPTextObjectPaintEvent = std::function<void(
    void* Sender, TWPTextObj* pobj, kesto::platform::Canvas* toCanvas, int32_t XRes, int32_t YRes,
    int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BASE, TWPVirtPage* PageRef,
    TWPTextObjectPaintModes Modes, const TWPPaintExtraParams& CanvasExtraAttr,
    TWPTextObjectPaintResult& ContinueMode)>;
// Where object painting leaves what hit tests need: the handles of the
// selected object and the paint page they belong to, and the objects
// painted on the desktop. Null members: the engine keeps none.
struct TWPObjectHitRecords {
    std::vector<QRect>* SizerRects = nullptr;
    int32_t* SizerRectsOnPage = nullptr;
    std::vector<TWPVirtPageImage*>* DesktopImages = nullptr;
};

class TWPPaintEngineLink {
public:
    virtual ~TWPPaintEngineLink() = default;

    // The measuring side of the same engine (document, view options,
    // lock, paint attributes).
    virtual TWPMeasureEngineLink& PaintMeasureLink() = 0;
    virtual TWPPaintFields PaintFields() = 0;
    // The paint page at index; false outside the list.
    virtual bool PaintPageRecord(int32_t index, TWPRTFEnginePaintPages& rec) = 0;

    // Paints one object placed on a page, in its layer only (underLayer:
    // the objects under the text). ScaleUnit is output pixels per point;
    // xoff, yoff move the page's pixels onto the canvas; pagePos is the
    // page's place on the desktop. The base (object_paint.cpp) lets the
    // embedded object paint itself through TWPObject::PaintEx and draws
    // the red cross of a missing linked image and the object's frame.
    virtual void PaintTextObject(TWPPaintModes PaintMode, double ScaleUnit, int32_t xoff,
                                 int32_t yoff, TWPVirtPage* page, TWPVirtPageImage& image,
                                 const QRect& clip, kesto::platform::Canvas* canvas,
                                 bool underLayer, TWPTextObj* selected,
                                 const TWPPaintExtraParams& attr, QPoint pagePos);

    // --- objects on the page (object_paint.cpp) ------------------------------
    virtual TWPObjectHitRecords ObjectHitRecords() { return {}; }
    // The colour of an object's frame; the base keeps the default.
    virtual TColor GetObjFrameColor(TWPTextObj* obj, TColor DefaultColor) {
        (void)obj;
        return DefaultColor;
    }
    TWPTextObjectPaintEvent FOnTextObjectPaint;
    // A black handle; unless inactive it is stored (in page pixels) for the
    // hit tests of paint page `paintPage`, whose first handle clears the
    // handles of the page painted before.
    void PaintSizerHandle(kesto::platform::Canvas* canvas, int32_t index, const QRect& handle,
                          int32_t paintPage, bool inactive, int32_t xoff, int32_t yoff);
    // The editor window in-place editors put their window controls on
    // (none: they only paint), with what decides whether they may.
    struct TWPInplaceEditHost {
        QWidget* Window = nullptr;
        bool DoubleBuffered = false;
        bool InScrollTrackMode = false;
        bool AllowInplaceEdits = false;
        bool PaintStageOnDblBuffer = false;
    };
    virtual TWPInplaceEditHost InplaceEditHost() { return {}; }
    // A handler may paint a stage of an in-place editor itself; the editor
    // paints the stage too only when it answers true.
    std::function<bool(TVerboraInplaceEditorAbstractBase* Editor, kesto::platform::Canvas* Canvas,
                       QRect& R, int32_t BaseLine, int Stage, QVariant& PaintData, double Xmul,
                       double Ymul)>
        FOnInplaceeditCustomPaint;

    // The text-object class of an object painted in a line, before and
    // after the object. Before: true when the class painted the object
    // itself; dontFill keeps its rectangle from being filled. The base has
    // no classes.
    virtual bool ObjectClassPaintBefore(TWPTextObj* obj, kesto::platform::Canvas* canvas,
                                        const QRect& r, int32_t baseLine, int32_t xres,
                                        int32_t yres, bool& dontFill) {
        (void)obj, (void)canvas, (void)r, (void)baseLine, (void)xres, (void)yres, (void)dontFill;
        return false;
    }
    virtual void ObjectClassPaintAfter(TWPTextObj* obj, kesto::platform::Canvas* canvas,
                                       const QRect& r, int32_t baseLine, int32_t xres,
                                       int32_t yres) {
        (void)obj, (void)canvas, (void)r, (void)baseLine, (void)xres, (void)yres;
    }

    // A line's in-place editor that wants a popup: the engine keeps the
    // record (for the mouse and to paint the control over the desktop).
    // The base keeps none.
    virtual void AddPopupRect(TWPPopupParagraphObjRect& r) { (void)r; }

    // --- dynamic objects -------------------------------------------------------
    // Told when a dynamic object this engine placed is freed, so that no
    // hover or pressed reference outlives it. The base keeps none.
    virtual void DoFreeNotifyDynamicObject(TWPDynamicObject* Sender) { (void)Sender; }
    // A cursor or selection marker is being dragged: the marker placed anew
    // for it becomes the hover and the pressed object. The base keeps none.
    virtual void SetPressedDynamicObject(TWPDynamicObject* obj) { (void)obj; }
    // Callbacks kept beyond a paint (the free notification of dynamic
    // objects, which live as long as their page) hold this weakly: an
    // engine that is gone is not called.
    std::weak_ptr<TWPPaintEngineLink*> AliveToken() const { return FAliveToken; }

    // --- state a page paint leaves in the engine ----------------------------
    // The modes of the page paint running (empty between paints).
    TWPPaintModes _CurrentPaintMode;
    // The lowest painted line bottom and the sum of the painted line heights.
    int32_t _PaintBottomPos = 0;
    int32_t _PaintRectHeight = 0;
    // False when a line was cut by the clip band in draw-function mode.
    bool FPaintAll = true;
    bool _IgnorePaintPageRect = false;
    bool _HasSelectionPaint = false;

    // The colour glyphs drawn last, as a bitmap kept for the next equal
    // ones: their text and the background they were drawn on.
    QImage aEmojiBitmap;
    QString aEmojiBitmapStr;
    TColor aEmojiBitmapColor = clNoColor;

    // --- switches ------------------------------------------------------------
    // On a printer, backgrounds are left out and coloured text gets a white
    // box (black-and-white printers).
    bool FDisableBackgroundOnBWPrinter = false;
    // Text is written without the per-character advances.
    bool FTextOutWithoutDX = false;
    bool _DrawDebugWordRects = false;
    bool _DrawDebugRTLCursorRects = false;
    int32_t _HighlightedSectionMarker = 0;
    bool _DontShowSoftPageBreak = false;
    bool _DontUpdateObjInHeaderFooter = false;

    // --- numbering highlight -------------------------------------------------
    // With wpnumPaintBackground the numbers of the group PaintNumberGroup
    // get a light fill and the number with the id PaintNumberID a framed box.
    TWPPaintNumberModes PaintNumberMode;
    int32_t PaintNumberID = 0;
    int32_t PaintNumberGroup = 0;

    // --- PDF output ----------------------------------------------------------
    // The tagged-run number of a tagged export (0: no tagging) and the
    // switch for paragraph elements only, without the table structure.
    int32_t FPDFTaggedRun = 0;
    bool FPDFTagOnlyParagraphs = false;
    // The list paragraph tagged last and the lists open at it, outermost
    // first, so that the paragraph after it joins one of them or starts a
    // list inside the last item of its own; the next id for an element of
    // the painter's own (a figure).
    struct TPDFListLevel {
        int64_t Place;          // its items' left indent, then numbering level
        int32_t Id;             // the list element
        const TParagraph* Item; // its item tagged last
    };
    const TParagraph* FPDFListPar = nullptr;
    std::vector<TPDFListLevel> FPDFLists;
    int32_t FPDFListRun = 0;
    int32_t FPDFNextObjectId = 0;
    // A hyperlink left open at a line end: its tag and name, until its
    // closing object is met.
    int32_t FPaintLastHyperlinkTag = 0;
    QString FPaintLastHyperlinkName;

    // --- events --------------------------------------------------------------
    TWPPaintWatermarkEvent OnPaintWatermark;
    TWPPaintExternPageEvent OnPaintExternPage;
    TWPPaintTextFrameRectEvent OnPaintTextFrameRect;
    TWPLinePaintEvent OnCustomLinePaintBefore;
    TWPLinePaintEvent OnCustomLinePaintAfter;
    TWPInternPaintParEvent OnInternPaintPar;
    TWPBeforePaintLayerEvent BeforePaintLayer;
    TWPGetPageGapTextEvent OnGetPageGapText;
    TWPDrawUnderlineEvent OnDrawUnderline;
    TWPPrepareParForPaintEvent _InternOnPrepareParForPaint;
    TWPPrepareParForPaintEvent OnPrepareParForPaint;

private:
    std::shared_ptr<TWPPaintEngineLink*> FAliveToken = std::make_shared<TWPPaintEngineLink*>(this);
};

} // namespace verbora
