#pragma once
// TWPRTFEnginePaint: the editing engine that measures, paints and answers
// the document's broadcasts. Every editor owns exactly one. The
// definitions are split:
//   rtf_engine_paint.cpp        life, defaults, broadcasts, code page
//   rtf_engine_paint_desktop.cpp the desktop repaint
//   rtf_engine_paint_pages.cpp   the paint-page list
//   rtf_engine_paint_page.cpp    painting one page (through the layout painter)
//   rtf_engine_hits.cpp          screen rectangles of positions
//   rtf_engine_cursor.cpp        caret, moving the cursor to a point,
//                                scrolling it into view, the hover range
#include "engine/editor/rtf_engine_edit.h"
#include "engine/layout/desktop_paint.h"
#include "engine/layout/measure_link.h"
#include "engine/layout/object_measure.h"
#include "engine/layout/paint_link.h"
#include "engine/layout/text_measure.h"
#include "engine/model/char_attr.h"

#include <QImage>
#include <QLocale>
#include <QRect>

#include <QString>
#include <optional>
#include <vector>

#include <cstdint>
#include <functional>

namespace kesto::platform {
class Canvas;
class FontResolver;
} // namespace kesto::platform

namespace verbora {

// How a desktop paint runs.
enum TWPPaintDesktopMode : int {
    wpClearDoubleBuffer,
    wpDontUseDoubleBuffer,
    wpDontClearBackground,
    wpDontPaintPageBackground,
    wpDontPaintImages,
    wpDrawFocusOptional,
};
using TWPPaintDesktopModes = kesto::platform::EnumSet<TWPPaintDesktopMode>;

enum TWPRTFEnginePaintStateItem : int { wpLockPaint };
using TWPRTFEnginePaintState = kesto::platform::EnumSet<TWPRTFEnginePaintStateItem>;

enum TWPPaintCursorMode : int {
    wpSolidCaret,
    wpInvertedRect,
    wpInvertedLine,
    wpDontDrawCaret,
    wpDottedLine,
};

// The language of the input method typed text comes from. Tests and the
// editor set it; unset, the input method of the running GUI application is
// asked (none: no language).
using TWPInputLanguageSource = std::function<QLocale()>;
TWPInputLanguageSource& WPInputLanguageSource();
// The Windows ANSI code page of a language, from a fixed table (never the
// process locale): 1250 for Central European, 1251 for Cyrillic, 1253
// Greek ... and 1252 for any other.
int32_t WPAnsiCodePageOfLanguage(const QLocale& locale);

// Measuring (engine/layout) reaches the engine through TWPMeasureEngineLink.
// Page painting reaches it through TWPPaintEngineLink.
// The pages in reach of the desktop buffer with their line records, kept
// before a layout pass to tell what it changed on screen.
struct TWPDesktopLines {
    struct Page {
        int32_t Index = 0, RTFPageNr = 0, RTFXOff = 0, RTFYOff = 0, YRes = 0;
        QRect Desk;
        std::vector<TWPVirtPageImageLineRef> Lines;
    };
    bool BufferValid = false;
    int32_t PageCount = 0, DeskWidth = 0, DeskHeight = 0;
    long double Zoom = 0;
    std::vector<Page> Pages;
};

class TWPRTFEnginePaint : public TWPRTFEngineEdit,
                          public TWPMeasureEngineLink,
                          public TWPPaintEngineLink,
                          public TWPObjectMeasureLink {
public:
    TWPRTFEnginePaint();
    ~TWPRTFEnginePaint() override;

    // --- virtual operations added here, in their order ---------------------
    // Whether a page is selected; asks OnGetPageIsSelected.
    virtual bool IsPageSelected(int32_t PaintPageNr);
    virtual void PaintDesktopBackground(kesto::platform::Canvas* Outcanvas, const QRect& PaintRect);
    // The page-painting modes a desktop paint with these modes asks for.
    virtual TWPPaintModes PaintDesktopPrepareExView(TWPPaintDesktopModes PaintDesktopModes);
    // Paints the visible part of the desktop. Remembers the canvas, the
    // size and the modes (without wpClearDoubleBuffer) for broadcast 1000.
    virtual void PaintDesktop(kesto::platform::Canvas* DestCanvas, int32_t ScreenWidth,
                              int32_t ScreenHeight, TWPPaintDesktopModes PaintDesktopModes);
    virtual void PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw, int32_t ph,
                              kesto::platform::Canvas* DestCanvas, const TWPPaintModes& PaintMode,
                              int32_t DestXRes, int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                              TWPRTFEnginePaintPagesModes PaintPageMode, TWPVirtPage* rtfpage);

    // Start and end of a desktop paint; they nest, and only the outermost
    // pair fires _OnStartPaint and _OnEndPaint.
    void StartPaintNotify(QImage* ThisDoubleBuffer);
    void EndPaintNotify();
    // The frame, marks and number of paint page `index` at its window
    // rectangle; tracks the pages in view.
    void PaintPageFrame(kesto::platform::Canvas* Canvas, int32_t index, const QRect& PageRect,
                        TWPDesktopViewTracker& Tracker);
    // The device-pixel ratio of the window the desktop is shown in; the
    // double buffer gets as many device pixels, the layout stays at 96 dpi.
    qreal DevicePixelRatio() const { return FDevicePixelRatio; }
    void SetDevicePixelRatio(qreal v);

    // The laid-out document as one strip into the band (x, y, height h) of
    // a canvas at the given resolutions (0: the canvas's own), from starty
    // (pixels of the strip) on. Answers where the next call goes on, -1
    // when the text ended inside the band; _PaintBottomPos becomes the
    // height drawn (rtf_engine_paint_draw.cpp).
    int32_t Draw(kesto::platform::Canvas* outCanvas, int32_t x, int32_t y, int32_t h, int32_t xres,
                 int32_t yres, int32_t starty, bool HandlePageBreaks);

    // --- overrides ---------------------------------------------------------
    void Repaint() override;
    // Draws the next frames of the animated objects: onto toCanvas when
    // given; else, only for an engine with its own double buffer, into
    // that buffer, and shows the buffer again when something was drawn
    // (rtf_engine_paint_desktop.cpp).
    bool RefreshAniImages(kesto::platform::Canvas* toCanvas, int32_t x, int32_t Y) override;
    // _EditBox holds the editor control as its TWPCustomRTFControl.
    TWPCustomRTFControl* HostEditControl() override {
        return static_cast<TWPCustomRTFControl*>(_EditBox);
    }
    // Rebuilds the paint-page list from the displayed block's pages, the
    // extra-page definitions and the page limits; returns its length (0
    // when re-entered).
    int32_t InitializePaintPages() override;
    void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) override;
    int32_t UpdateCodePage() override;
    // Measures the characters of a paragraph on the reference device, then
    // prepares it as the base does.
    void InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                       int32_t to_pos) override;
    // The text an object shows and its room (engine/layout/object_measure.cpp).
    QString MeasureObject(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par, int32_t posinpar,
                          int32_t PageNumber, int32_t xoff, int32_t maxx, int32_t YOff,
                          int32_t maxy, TWPVirtPage* curr_page, int32_t& w, int32_t& h,
                          TWPTextObj*& PaintObject, kesto::platform::Canvas* PaintCanvas,
                          int32_t SectionID, bool& LockWidth) override;
    void _Lock() override { TWPRTFEngineEdit::_Lock(); }
    void _Unlock() override { TWPRTFEngineEdit::_Unlock(); }

    // --- virtual operations of measuring -----------------------------------
    // The format tables' reference device.
    kesto::platform::MeasureDevice* GetRefCanvas() override;
    // The font name the device gets for a stored name ("MS Sans Serif" is
    // "Arial").
    QString MapFontName(const QString& FontName) override;

    // --- measuring and paint attributes --------------------------------------
    void PropsToFontValues(const TWPCharAttr& Props, TWPSpecialCharacterAttrKinds SpecialTextFlags,
                           TWPFontCacheInput& InputValues);
    void SetCanvasAttr(TParagraph* par, int32_t pos_in_par, kesto::platform::Canvas* aCanvas,
                       bool ChooseHotStyle, bool Printing, TWPPaintExtraParams& CanvasExtraParams,
                       TWPCharAttrStack* BaseCA = nullptr, bool DontCheckObjects = false,
                       bool CheckOnlyThisObject = false, char16_t cw = 0);
    TCharacterAttr* GetSpecialTextStyle(TCharacterAttr* Input, bool Printing, TParagraph* par,
                                        int32_t posinpar);
    TWPSpecialCharacterAttrKinds SpecialTextFlagsForAllText() const {
        return FSpecialTextFlagsForAllText;
    }
    void SetSpecialTextFlagsForAllText(TWPSpecialCharacterAttrKinds v) {
        FSpecialTextFlagsForAllText = v;
    }

    // --- the paint link --------------------------------------------------------
    TWPMeasureEngineLink& PaintMeasureLink() override { return *this; }
    TWPPaintFields PaintFields() override;
    bool PaintPageRecord(int32_t index, TWPRTFEnginePaintPages& rec) override {
        return GetPaintPage(index, rec);
    }
    // Object painting stores the handles and the desktop images here.
    TWPObjectHitRecords ObjectHitRecords() override {
        return {&FSizerRects, &FSizerRectsOnPage, &FDesktopImages};
    }
    // The editor window in-place editors place their controls on
    // (rtf_engine_paint_inplace.cpp).
    TWPInplaceEditHost InplaceEditHost() override;

    // --- the object-measuring link -------------------------------------------
    TWPMeasureEngineLink& ObjectMeasureEngine() override { return *this; }
    void GetPageNumberText(int32_t Number, TWPTextObj* obj, QString& Result,
                           int32_t SectionID) override {
        TWPRTFEngineEdit::GetPageNumberText(Number, obj, Result, SectionID);
    }
    TWPPaintModes ObjectMeasurePaintModes() override { return _CurrentPaintMode; }
    int32_t OverridePageCount() override { return FOverridePageCount; }
    int32_t OverridePageOffset() override { return FOverridePageOffset; }
    bool ObjectClassEvents(TWPTextObj* obj, bool& hasText, bool& hasSize) override;
    bool ObjectClassText(TWPTextObj* obj, QString& text, int32_t PaintingPage) override;
    void ObjectClassCalcSize(TWPTextObj* obj, kesto::platform::Canvas* RefCanvas, int32_t XOff,
                             int32_t XRes, int32_t YRes, int32_t& Distance, int32_t& Width,
                             int32_t& ExtraWidth, int32_t& Height, int32_t& ExtraHeight) override;

    // --- the measuring link --------------------------------------------------
    TWPRTFEngineBasis* MeasuringEngine() override { return this; }
    TWPMeasureFields MeasureFields() override;
    // The text-object class of a field may change the text it shows.
    bool ObjectClassGetText(TWPTextObj* obj, QString& text) override;
    // --- text-object classes painting their objects in lines ---------------
    bool ObjectClassPaintBefore(TWPTextObj* obj, kesto::platform::Canvas* canvas, const QRect& r,
                                int32_t baseLine, int32_t xres, int32_t yres,
                                bool& dontFill) override;
    void ObjectClassPaintAfter(TWPTextObj* obj, kesto::platform::Canvas* canvas, const QRect& r,
                               int32_t baseLine, int32_t xres, int32_t yres) override;
    // --- in-place popups collected while painting ----------------------------
    // Keeps the record (1-based Index) in FPopupRect; the list grows by 20
    // zeroed entries when fewer than 5 are free.
    void AddPopupRect(TWPPopupParagraphObjRect& r) override;
    // Paints the collected popups that are visible in the window: those on
    // page level (onPageLevel) or the others.
    void PaintPopupControls(kesto::platform::Canvas* canvas, const QRect& window, bool onPageLevel);
    void MarkWebLinks(TParagraph* par) override { TWPRTFEngineEdit::MarkWebLinks(par); }
    QString GetNumberText(TParagraph* par, TWPTextStyle*& NumberStyle) override {
        return TWPRTFEngineEdit::GetNumberText(par, NumberStyle);
    }

    // Gives every character above 127 whose font has no glyph for it the
    // first of the replacement fonts that has one (rtf_engine_paint_fixfonts.cpp);
    // the number of characters left without a glyph. The fonts are looked up
    // through `resolver` (nullptr: the system's).
    int32_t FixFontsOfText(const QStringList& RelacementFonts, int32_t Charset,
                           kesto::platform::FontResolver* resolver = nullptr);

    // The colour of a text object's frame: the default.
    TColor GetObjFrameColor(TWPTextObj* obj, TColor DefaultColor) override {
        (void)obj;
        return DefaultColor;
    }

    // --- caret, cursor by point and hover range (rtf_engine_cursor.cpp) ----
    bool GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y, int32_t& w,
                           int32_t& h, bool CharOffset, int32_t linenr, int32_t pagenr,
                           bool FavourizeEnd) override;
    bool MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y, bool DontLeaveDataBlock) override;
    // The caret rectangle in window pixels; nullptr par is the cursor.
    bool GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, TParagraph* par = nullptr,
                       int32_t posinpar = 0);
    bool PaintCursor(TWPPaintCursorMode Mode, TParagraph* par, int32_t posinpar,
                     kesto::platform::Canvas* aCanvas, int32_t xoff, int32_t yoff);
    // Inverts the remembered inverted caret back and forgets it.
    void HideLastCaret(kesto::platform::Canvas* aCanvas = nullptr);
    // Scrolls the cursor into view; true when an offset changed.
    bool ShowCursor() override;
    QRect MarkParagraphStale(TParagraph* par) override;
    // Marks a part of the desktop (desktop pixels) stale in the buffer
    // while the rest of the buffer stays valid: the next paint paints only
    // that part anew. A paint of everything forgets it.
    void InvalidateDesktopRect(const QRect& r) {
        if (!r.isEmpty()) _DBufferStale |= r;
    }
    // The band of the desktop (desktop pixels, the whole page width) that
    // shows the paragraph's lines on the pages in the buffer's reach;
    // empty when none shows.
    QRect ParagraphDesktopRect(TParagraph* par) const;
    // The pages in the buffer's reach and their lines now.
    TWPDesktopLines DesktopLines() const;
    // After a layout pass: when the buffer was valid before it and the
    // pages in its reach are arranged as they were, the buffer stays valid
    // and the lines that differ are marked stale; their area is answered
    // (desktop pixels, possibly empty). Nothing: everything is to be painted.
    std::optional<QRect> KeepBufferOver(const TWPDesktopLines& before);
    bool ScrollLinePos(TParagraph* par, int32_t posinpar, TWPTextObj* Obj, int32_t YOffset,
                       bool Forced);
    // The hover ("hot") range; both paragraphs nullptr clear it.
    bool SetHOTStyle(TParagraph* start_par, TParagraph* end_par, int32_t start_posinpar,
                     int32_t end_posinpar, int32_t HotMode);

    // --- properties --------------------------------------------------------
    TWPRTFEnginePaintState PaintState() const { return FPaintState; }
    void SetPaintState(TWPRTFEnginePaintState v) { FPaintState = v; }
    // The document's right-to-left support.
    bool _RTLSupport() const;
    void Set_RTLSupport(bool v);
    TColor DeskColor() const { return FDeskColor; }
    void SetDeskColor(TColor v) { FDeskColor = v; }
    // clNoColor (536870911) is none; always none with the themed background.
    TColor DeskColorTo() const {
        return ViewOptionsEx().contains(wpPaintThemedBackground) ? clNoColor : FDeskColorTo;
    }
    void SetDeskColorTo(TColor v) { FDeskColorTo = v; }
    bool DeskGradientHorizontal() const { return FDeskGradientHorizontal; }
    void SetDeskGradientHorizontal(bool v) { FDeskGradientHorizontal = v; }
    int32_t PaintPagesHeight() const { return FPaintPagesHeight; }
    // The text extent of all pages (layout pixels) at Resolution; 0 keeps
    // layout pixels.
    int32_t TextWidth(int32_t Resolution);
    int32_t TextHeight(int32_t Resolution);
    TWPHideTableBordersMode HideTableBorders() const { return FHideTableBorders; }
    void SetHideTableBorders(TWPHideTableBordersMode v) { FHideTableBorders = v; }
    bool bPaintInGray() const { return fbPaintInGray; }
    void SetbPaintInGray(bool v) { fbPaintInGray = v; }

    // Holds the engine lock for measuring outside page painting, by the
    // same rule and helper measuring itself uses.
    class MeasureLock : public TWPMeasureLock {
    public:
        explicit MeasureLock(TWPRTFEnginePaint* engine)
            : TWPMeasureLock(engine, engine ? engine->FInPaintRTFPage : 0) {}
    };

    // --- fields, in their order --------------------------------------------
    // FPaintLastHyperlinkTag and FPaintLastHyperlinkName are the paint
    // link's (the page painter keeps an open hyperlink there).
    TWPCharAttr AttrProps;
    int32_t FInPaintRTFPage = 0;
    bool fbPaintInGray = false;
    bool FInRepaint = false;
    bool FInInitializePages = false;
    float FGridLinesH = 0, FGridLinesV = 0;
    TColor FGridLineColor = 0;
    TWPFrameLineMode FShowFrameLine = wpNoFrameLine;
    int32_t FShowFrameLinePos = 0;
    TWPHideTableBordersMode FHideTableBorders = wpDontHide;
    TColor FDeskColorTo = clNoColor;
    bool FDeskGradientHorizontal = false;
    QRect FLastCaretRect;
    bool FHasLastCaret = false;
    TWPPaintCursorMode FHasLastCaretMode = wpSolidCaret;
    int32_t FOverridePageCount = 0, FOverridePageOffset = 0;
    TColor FDeskColor = 0;
    QImage FPaperBackground, FDeskBackground;
    int32_t FThisRTFPage = -1;
    long double FCurrentResizing = 1.0L;
    double FCurrentStretchValue = 1.0;
    bool FWin98 = false;
    QImage dbuffer;
    int32_t FTextHeight = 0, FTextWidth = 0; // layout pixels
    kesto::platform::Canvas* FLastScreenCanvas = nullptr;
    int32_t FLastScreenWidth = 0, FLastScreenHeight = 0;
    TWPPaintDesktopModes FLastPaintDesktopModes;
    bool _FMouseDown = false;
    bool BlockCursor = false;
    bool _ForcedArabicCharset = false;
    int32_t _OverrideCharset = -1;
    int32_t _SpeedReformatOffset = 0, _SpeedReformatCount = 0;
    int32_t _LocatePosition = 0;
    bool _USEWPSAVEDC = false;
    bool _WP6RowBrdFunct = false;
    TWPRTFEnginePaintState FPaintState;
    bool FIgnoreRepaint = false;
    int32_t dbuffer_xoff = 0, dbuffer_yoff = 0;
    // The part of the buffer to paint anew while _DBufferIsValid (desktop
    // pixels).
    QRect _DBufferStale;
    bool _DontUseDoubleBuffer = false;
    int32_t LastTopOffset = 0;
    bool _AllowInplaceEdits = false;
    bool _PaintStageOnDblBuffer = false;
    // Desktop painting.
    bool _ScreenIsLocked = false;
    QRect _PageHintRect;
    bool _NoClipping = false;
    bool _IgnorePaintPageRect = false;
    bool _HasSelectionPaint = false;
    int32_t thisPageMaxHeight = 0;
    int32_t FStartPaint = 0;
    bool FDisableSwitchPathFocus = false;
    qreal FDevicePixelRatio = 1.0;
    // Measuring (its switches are read when a paragraph is measured).
    TWPSpecialCharacterAttrKinds FCurrentHiddenAtttrFlags;
    TWPSpecialCharacterAttrKinds FSpecialTextFlagsForAllText;
    int32_t _MaxFontHeight = 0; // 1/100 pt; 0 = no limit
    bool _DontDetectSymbolFonts = false;
    bool _FixAttrInRTLMode = false;
    bool _VRB5TextOutMethod = false;
    bool FPaintSinglePar = false;
    // Dynamic objects (drag markers and row symbols) under the pointer or
    // a finger (rtf_engine_dynamic_objects.cpp).
    TWPDynamicObject* _HoverDynamicObject = nullptr;
    TWPDynamicObject* _HoverDynamicObjectPressed = nullptr;
    int32_t _HoverDynamicObjectPressedX = 0, _HoverDynamicObjectPressedY = 0;
    int32_t _HoverDynamicObjectPressedPage = -1;
    // The selection was made by a two-finger tap: its markers show.
    bool _SelectionBy2FingerTab = false;
    // The first object of the page owned by this engine (or by none) whose
    // rectangle holds the page-pixel point: X <= x <= X1, Y < y < Y1.
    TWPDynamicObject* FindDynamicObject(int32_t x, int32_t y, TWPVirtPage* rtfpage);
    // A freed object is no longer hovered or pressed.
    void DoFreeNotifyDynamicObject(TWPDynamicObject* Sender) override;
    void SetPressedDynamicObject(TWPDynamicObject* obj) override;

    // --- drawing to a canvas, single paragraphs, frame line -------------------
    // Clipping to the band is left to the caller (rtf_engine_paint_draw.cpp).
    bool _DisableClippingInDrawFunction = false;
    // Only this paragraph's borders are drawn when set.
    TParagraph* _FilterPar = nullptr;
    // Paragraphs of one style make one border box.
    bool _GroupBordersByStyle = false;
    // Paints the style `par` with `text` (its own text when empty) into `r`
    // of the canvas at the resolutions given; answers the height the
    // paragraph takes, 0 without a style. An empty rectangle only measures
    // (rtf_engine_paint_single_par.cpp).
    int32_t PaintSinglePar(TWPTextStyle* par, kesto::platform::Canvas* toCanvas, const QRect& r,
                           int32_t xres, int32_t yres, const QString& text, bool IgnoreFontColor);
    // The guide line of a column or row being resized, at a window x or y;
    // the desktop paint draws it (rtf_engine_frame_line.cpp).
    void FrameLine(TWPFrameLineMode Mode, int32_t Pos);
    // Whether the line left its start position after its start time.
    bool FrameLineWasMoved() const;
    int32_t FStartFrameLinePos = 0;
    int64_t FStartFrameLineTime = 0; // 0: none

    // --- events ------------------------------------------------------------
    std::function<void(void* Sender, int32_t PaintPageNr, bool& Selected)> OnGetPageIsSelected;
    std::function<void(void* Sender, kesto::platform::Canvas* Canvas, const QRect& R)>
        FOnPaintDesktopBackground;
    TWPGetAttrHiddenEvent FOnGetAttrHiddenEvent;
    std::function<void(void* Sender)> FOnChangedTopOffset;
    std::function<void(void* Sender, QImage* ThisDoubleBuffer)> _OnStartPaint;
    std::function<void(void* Sender)> _OnEndPaint;
    std::function<void(void* Sender, kesto::platform::Canvas* Buffer)> _AfterPrepareDoubleBuffer;
    // Kept for the host window: no background fill.
    bool _Transparent = false;
    TWPOnTextObjGetTextEvent FOnTextObjGetText;
    // Sender is the host control, or the engine without one.
    std::function<void(void* Sender, TParagraph* par, int32_t posinpar)> OnActivatingHotStyle;
    std::function<void(void* Sender, TParagraph* par, int32_t posinpar)> OnDeactivateHotStyle;

private:
    void MeasurePage(TWPMeasurePageParam& p);
    // The steps of PaintDesktop.
    void PaintDesktopPages(kesto::platform::Canvas* Canvas, QPoint Origin, const QRect& Area,
                           bool Straight, const TWPPaintModes& Modes);
    void FillGridRowsDuringPaint(const QRect& Area);
    // Paints the stale part of a valid buffer anew; false when the desktop
    // holds what a part cannot be painted without (objects, pop-ups, a
    // background drawn over the buffer): then everything is painted.
    bool RepaintStaleBuffer(QImage& buffer, const TWPPaintDesktopModes& modes);
};

} // namespace verbora
