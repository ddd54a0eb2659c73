#pragma once
// The rulers beside the editor: the horizontal one above the text with the
// page width, the margins, the paragraph's indents and tab stops and, in
// tables, the cell borders; the vertical one at its left with the page
// height and the top and bottom margins. Both are bound to an editor, which
// tells them its zoom and page offset and asks them to follow the cursor;
// what the user drags is written back through the editor's operations after
// the editor agreed (message 1040) and announced (1041).
#include "engine/editor/rtf_edit_fwd.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/model/borders_tabs.h"
#include "platform/enum_set.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPImageList;
class TWPRTFDataCollectionBase;
class RulerGuideLine;

enum TWPRulerElement : int {
    wprulerLeftIndent = 0,
    wprulerFirstIndent = 1,
    wprulerRightIndent = 2,
    wprulerTab = 3,
    wprulerMarginLeft = 4,
    wprulerMarginRight = 5,
    wprulerMarginTop = 6,
    wprulerMarginBottom = 7,
};

enum TWPRulerMarginsItem : int { wpStartMargin, wpEndMargin };
using TWPRulerMargins = kesto::platform::EnumSet<TWPRulerMarginsItem>;

enum TWPRulerUnit : int { wrCentimeter, wrInch };

enum TWPRulerDrawOption : int {
    wrUseSmallNumbers,
    wrShow3DLines,
    wrShadedBackground,
    wpDrawThemedBackground,
    wpDrawPageShade,
    wpDrawFramelines,
};
using TWPRulerDrawOptions = kesto::platform::EnumSet<TWPRulerDrawOption>;

enum TWPRulerMargin : int {
    wprulMarginNone,
    wprulMarginLeft,
    wprulMarginRight,
    wprulMarginTop,
    wprulMarginBottom,
};

class TWPCustomRuler;
using TWPRulerDrawBackgroundEvent = std::function<void(
    TWPCustomRuler* Sender, kesto::platform::Canvas& toCanvas, const QRect& DrawRec)>;
using TWPRulerChangingEvent =
    std::function<void(TWPCustomRuler* Sender, TWPRulerElement Element, bool& Proceed)>;
using TWPRulerChangedEvent = std::function<void(TWPCustomRuler* Sender, TWPRulerElement Element)>;

// What both rulers share: colours, margins mode, zoom, units, the offset of
// the page edge, the change protocol with the editor, the guide line across
// the editor and the paint buffer.
class TWPCustomRuler : public QWidget, public IWPRulerCoupling {
public:
    explicit TWPCustomRuler(QWidget* parent = nullptr);
    ~TWPCustomRuler() override;

    // --- the editor's binding ------------------------------------------
    void SetZoom(double Zoom) override;
    // 0: no page margins; 3 (the page layouts): both.
    void SetMargins(int32_t Mode) override;
    void FOffset(int32_t Offset) override { SetOffset(Offset); }
    // Stores the document and the editor; the rulers read their values.
    void UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                    TParagraph* Par) override;
    TWPCustomRtfEdit* EditBox() const override;
    void SetEditBox(TWPCustomRtfEdit* Editor) override;
    void Invalidate() override {
        FLaidOut = false;
        update();
    }
    void Update() override {
        FLaidOut = false;
        repaint();
    }
    bool Destroying() const override { return FDestroying; }

    // Asks the document's editors (1040; a refusal raises) and OnChanging.
    virtual bool Changing(TWPRulerElement Element);
    // OnChanged, the document modified, 1041 to its editors.
    virtual void Changed(TWPRulerElement Element);

    // --- properties ----------------------------------------------------
    QColor ColorBack() const;
    void SetColorBack(const QColor& c) { SetValue(FColorBack, c); }
    QColor ColorPaper() const { return FColorPaper; }
    void SetColorPaper(const QColor& c) { SetValue(FColorPaper, c); }
    QColor ColorMargin() const { return FColorMargin; }
    void SetColorMargin(const QColor& c) { SetValue(FColorMargin, c); }
    QColor ColorFrame() const { return FColorFrame; }
    void SetColorFrame(const QColor& c) { SetValue(FColorFrame, c); }
    QColor ColorTableMarker() const { return FColorTableMarker; }
    void SetColorTableMarker(const QColor& c) { SetValue(FColorTableMarker, c); }
    QColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(const QColor& c) { SetValue(FColorBorder, c); }
    QColor ColorLines() const { return FColorLines; }
    void SetColorLines(const QColor& c) { SetValue(FColorLines, c); }
    TWPRulerMargins Margins() const { return FMargins; }
    void SetMarginsSet(TWPRulerMargins m) { SetValue(FMargins, m); }
    TWPRulerUnit Units() const { return FUnits; }
    void SetUnits(TWPRulerUnit u) { SetValue(FUnits, u); }
    int32_t IntervallStepsInch() const { return FIntervallStepsInch; }
    void SetIntervallStepsInch(int32_t v) { SetValue(FIntervallStepsInch, std::max(1, v)); }
    int32_t IntervallStepsCM() const { return FIntervallStepsCM; }
    void SetIntervallStepsCM(int32_t v) { SetValue(FIntervallStepsCM, std::max(1, v)); }
    int32_t Offset() const { return FOffsetPx; }
    void SetOffset(int32_t v) { SetValue(FOffsetPx, v); }
    double Zoom() const { return FZoom; }
    TWPRulerDrawOptions DrawOptions() const { return FDrawOptions; }
    void SetDrawOptions(TWPRulerDrawOptions v) { SetValue(FDrawOptions, v); }
    TWPRTFDataCollectionBase* Document() const { return FDocument; }

    TWPRulerDrawBackgroundEvent OnPaint;
    TWPRulerChangingEvent OnChanging;
    TWPRulerChangedEvent OnChanged;
    // The ruler's own double-click event: runs when the editor opened no
    // dialog for the double click.
    std::function<void(TWPCustomRuler* Sender)> OnDblClick;

    // The ruler's picture as it is painted into its buffer.
    virtual void PaintTo(kesto::platform::Canvas& canvas) = 0;
    // The guide line across the editor while a marker is dragged (null when
    // none shows).
    QWidget* GuideLine() const;
    // Whether the ruler holds the mouse for a hover or a drag.
    bool HasCapture() const { return FCaptured; }

    // The screen resolution the rulers convert twips by.
    static int32_t PixelsPerInch();

protected:
    void paintEvent(QPaintEvent* e) override;
    // The editor went away (during a drag, too): capture and guide line go.
    virtual void EditorGone();
    void Capture();
    void ReleaseCapture();
    // The guide line on the bound editor at a point of this ruler: vertical
    // for the horizontal ruler, horizontal for the vertical one.
    void ShowGuideLine(QPoint rulerPoint, bool vertical);
    void HideGuideLine();
    // The scale's step in units: the given step, else 1, 2.5, 5, 10 while
    // it is shorter than 4 pixels. Twips per unit in `unitTw`.
    double ScaleStep(double baseStep, double& unitTw) const;
    bool TimeLocked(int64_t until) const;
    static int64_t Now();

    template <typename T> void SetValue(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Invalidate();
    }
    // The hit rectangles and edges come from painting: a ruler changed
    // since its last paint lays itself out before it tests the mouse.
    void EnsureLaidOut();
    // The style's tool-bar panel at the ruler's size.
    QImage ThemedBackground() const;
    void resizeEvent(QResizeEvent* e) override;

    QPointer<TWPCustomRtfEdit> FEditBox;
    TWPRTFDataCollectionBase* FDocument = nullptr;
    QColor FColorBack;
    QColor FColorPaper;
    QColor FColorMargin;
    QColor FColorFrame;
    QColor FColorTableMarker;
    QColor FColorBorder;
    QColor FColorLines;
    TWPRulerMargins FMargins{wpStartMargin, wpEndMargin};
    TWPRulerUnit FUnits = wrCentimeter;
    int32_t FIntervallStepsInch = 8;
    int32_t FIntervallStepsCM = 4;
    int32_t FOffsetPx = 30;
    double FZoom = 1.0;
    TWPRulerDrawOptions FDrawOptions;
    bool FMouseDown = false;
    TWPRulerMargin FCurrentMargin = wprulMarginNone;
    // Mouse-down is ignored until then (after a double click).
    int64_t FDblClickLockUntil = 0;
    // Clicks add no tab stop until then (after a drag).
    int64_t FClickLockUntil = 0;
    QImage FBuffer;
    bool FLaidOut = false;

private:
    QPointer<RulerGuideLine> FGuide;
    QMetaObject::Connection FEditorGone;
    bool FCaptured = false;
    bool FDestroying = false;
};

enum TWPRulerDesign : int {
    wpRulerSimple,
    wpRulerNorm,
    wpRulerBlue,
    wpRulerOrange,
    wpRulerYellow,
};

enum TWPRulerOption : int {
    wrShowTabSelector,
    wrShowTabStops,
    wrShowIndents,
    wpUseIntervalls,
    wpNoVertRulerAttached,
    wpRulerReadOnly,
    wpPageMarginsReadOnly,
    wpIgnoreROReriRoruReadonly,
};
using TWPRulerOptions = kesto::platform::EnumSet<TWPRulerOption>;

enum TWPRulerSymbols : int { wpsymStandard, wpsymShaded };

enum TWPRulerItemType : int {
    wprulLeftIndent = 0,
    wprulLeftIndentSimple = 1,
    wprulFirstIndent = 2,
    wprulRightIndent = 3,
    wprulTabCenter = 4,
    wprulTabRight = 5,
    wprulTabDecimal = 6,
    wprulTabLeft = 7,
    wprulTabBar = 8,
    wprulTableColumn = 9,
    wprulTableBorder = 10,
};

enum TWPRulerItemModeItem : int { wprulDisabled, wprulTempHidden, wprulNotMouseActive };
using TWPRulerItemMode = kesto::platform::EnumSet<TWPRulerItemModeItem>;

struct TWPRulerItem {
    TWPRulerItemType FTyp = wprulLeftIndent;
    // Twips from the text origin.
    int32_t FValue = 0;
    TWPRulerItemMode FMode;
    // The tab stop as the paragraph stores it, or the column number.
    int32_t FId = 0;
    int32_t FMin = 0;
    int32_t FMax = 0;
    // Where the marker was drawn, in ruler pixels.
    QRect r;
    bool IsTab() const { return FTyp >= wprulTabCenter && FTyp <= wprulTabBar; }
    bool IsIndent() const { return FTyp <= wprulRightIndent; }
};

// The ruler above the text.
class TWPRuler : public TWPCustomRuler {
public:
    explicit TWPRuler(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {100, 26}; }

    void UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                    TParagraph* Par) override;
    bool Changing(TWPRulerElement Element) override;
    void PaintTo(kesto::platform::Canvas& canvas) override;

    TWPRulerDesign Design() const { return FDesign; }
    void SetDesign(TWPRulerDesign d);
    TTabKind TabKind() const { return FTabKind; }
    void SetTabKind(TTabKind k) { SetValue(FTabKind, k); }
    TWPRulerOptions Options() const { return FOptions; }
    void SetOptions(TWPRulerOptions o) { SetValue(FOptions, o); }
    TWPRulerSymbols SymbolSelection() const { return FSymbolSelection; }
    void SetSymbolSelection(TWPRulerSymbols s) { SetValue(FSymbolSelection, s); }
    int32_t VertRulerWidth = 26;
    int32_t MouseX() const { return FMouseX; }
    int32_t MouseY() const { return FMouseY; }

    // What the ruler shows, in twips.
    int32_t PageWidth() const { return FPageWidth; }
    int32_t LeftMargin() const { return FLeftMargin; }
    int32_t RightMargin() const { return FRightMargin; }
    int32_t CellLeft() const { return FCellLeft; }
    int32_t CellRight() const { return FCellRight; }
    bool InTable() const { return FTable; }
    const std::vector<TWPRulerItem>& Items() const { return FItems; }
    // The item list of a ruler without editor.
    void AddItem(const TWPRulerItem& item);
    void ClearItems() { FItems.clear(); }
    int32_t CurrentItem() const { return FCurrentItem; }
    QRect TabSelectorRect() const { return FTabSelector; }
    // A position of v twips from the text origin in ruler pixels, and back.
    int32_t TwipsToX(int32_t v) const;
    int32_t XToTwips(int32_t x) const;
    int32_t Origin() const;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void EditorGone() override;

private:
    int32_t ItemAt(QPoint p, Qt::KeyboardModifiers mods) const;
    void Hover(QPoint p, Qt::KeyboardModifiers mods);
    void DragTo(QPoint p, Qt::KeyboardModifiers mods);
    void ApplyMargin();
    void ApplyItem();
    void ClickAt(QPoint p);
    void EndDrag();
    int32_t IndexOf(TWPRulerItemType typ) const;
    void PaintScale(kesto::platform::Canvas& c, int32_t lineY);
    void PaintTabSelector(kesto::platform::Canvas& c);
    void PaintMarker(kesto::platform::Canvas& c, TWPRulerItem& item);

    TWPRulerDesign FDesign = wpRulerNorm;
    TTabKind FTabKind = tkLeft;
    TWPRulerOptions FOptions{wrShowTabSelector, wrShowTabStops, wrShowIndents, wpUseIntervalls,
                             wpNoVertRulerAttached};
    TWPRulerSymbols FSymbolSelection = wpsymStandard;
    int32_t FMouseX = 0, FMouseY = 0;
    int32_t FPageWidth = 11906;
    int32_t FLeftMargin = 1134;
    int32_t FRightMargin = 1134;
    int32_t FCellLeft = 0, FCellRight = 0;
    bool FTable = false;
    int32_t FLeftMarginX = 0, FRightMarginX = 0;
    QRect FTabSelector;
    int32_t FCurrentItem = -1;
    bool FShiftMode = false;
    bool FShiftAtDown = false;
    QPoint FPressAt;
    std::vector<TWPRulerItem> FItems;
};

// The ruler at the left of the text.
class TWPVertRuler : public TWPCustomRuler {
public:
    explicit TWPVertRuler(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 100}; }

    void UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                    TParagraph* Par) override;
    void PaintTo(kesto::platform::Canvas& canvas) override;

    // Margin changes are written without asking.
    bool IgnoreROReriRoruReadonly = false;

    int32_t PageHeight() const { return FPageHeight; }
    int32_t TopMargin() const { return FTopMargin; }
    int32_t BottomMargin() const { return FBottomMargin; }
    int32_t TextTop() const { return FTextTop; }
    int32_t TextBottom() const { return FTextBottom; }
    TWPRulerMargin CurrentMargin() const { return FCurrentMargin; }
    int32_t TwipsToY(int32_t v) const;
    int32_t YToTwips(int32_t y) const;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void EndDrag();
    int32_t FPageHeight = 16838;
    int32_t FTopMargin = 1134;
    int32_t FBottomMargin = 1134;
    int32_t FTextTop = 0, FTextBottom = 0;
};

// The markers' image list over the SVG sheet "WPRULERSVGCMP" (3 columns by
// 11 rows), made by the accessories' start-up; null when the sheet could
// not be loaded, and the bitmap markers are used.
TWPImageList* RulerImageList();
void VerboraRulersStartup();
void VerboraRulersShutdown();
// The marker bitmaps: 11 x 15 cells, one column per item type; rows simple,
// disabled, then one per design. Null images when missing.
QImage RulerBitmap(TWPRulerSymbols symbols);
QImage RulerMask();

constexpr char kRulerSheetResource[] = "WPRULERSVGCMP";
constexpr int kRulerSheetColumns = 3;
constexpr int kRulerSheetRows = 11;
constexpr char kRulerBitmapResource[] = "WPRULERIMG";
constexpr char kRulerBitmapShadedResource[] = "WPRULERIMG2";
constexpr char kRulerMaskResource[] = "MASK_RULIMG";
// The fill of the marker bodies (elements "_B_...") per design.
QString RulerDesignColor(TWPRulerDesign design);

} // namespace verbora
