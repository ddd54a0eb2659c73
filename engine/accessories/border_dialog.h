#pragma once
// The borders and shading dialog: border lines (on or off, type, width,
// colour) and background colour and shading of a paragraph, of the
// selection or of a part of a table (cell, column, row, table, first, last,
// odd or even rows). The user picks lines in a box diagram, sets their
// properties, chooses the target and applies; in tables the arrow buttons
// walk from cell to cell and arm the last change again.
//
// The changes are collected in two attribute records, Outer (the box:
// left, top, right, bottom) and Inner (its left = the inner vertical lines,
// its top = the inner horizontal ones), and handed to the editor's
// SetBorderProperties with the set of pending properties. The editing rules
// live in TWPBorderEditState, which the tests drive without a window.
#include "engine/accessories/dialog_framework.h"
#include "engine/document/engine_basis.h"
#include "engine/editor/table_command_types.h"
#include "engine/model/wp_types.h"

#include <QComboBox>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QGroupBox;

namespace verbora {

class TWPComboBox;
class TWPRTFProps;
class TWPTextStyle;
class TWPValueEdit;
class TParagraph;

// The lines of the diagram; also the selection mask.
enum BorderLineMask : int32_t {
    wpblLeft = 1,
    wpblTop = 2,
    wpblRight = 4,
    wpblBottom = 8,
    wpblInnerV = 16,
    wpblInnerH = 32,
    wpblOuter = 15,
    wpblInner = 48,
};

// The type list's items: line-type number before "=", name after it.
constexpr int kBorderTypeItemCount = 7;
extern const char* const kBorderTypeItems[kBorderTypeItemCount];
// The width list's items in twips.
constexpr int kBorderWidthItemCount = 10;
extern const int32_t kBorderWidthItems[kBorderWidthItemCount];

// The item that shows a line type: 1 -> 0 ("NONE"), 0 -> 1 ("SINGLE"),
// 2 to 6 -> the same item, anything else -> -1.
int BorderTypeItemIndex(int32_t type);
// The line type an item stands for: the number before "=" for items above
// 0, -1 for item 0 ("NONE") and no item.
int32_t BorderTypeOfItem(int item);

// The values the type list, width edit and line colour list show for a
// box record: for each property the all-sides value, else the first side
// (left, top, right, bottom) with a value of its own; when a side differs
// the mixed value (type 1, width 0, colour 0); -1 when nothing is set.
struct TWPBorderCommonValues {
    int32_t type = -1, width = -1, color = -1;
};
TWPBorderCommonValues BorderCommonValues(TWPTextStyle* Outer);

// Codes of one line in the record it lives in: the outer lines in Outer
// with their side codes, the inner vertical line as Inner's left, the
// inner horizontal one as Inner's top.
struct TWPBorderLineCodes {
    bool inner = false;
    int32_t flag = 0; // the bit in that record's WPAT_BorderFlags
    uint8_t type = 0, width = 0, color = 0;
};
TWPBorderLineCodes BorderLineCodes(int32_t lineMask);

// The editing state of the dialog and its rules. Changes go to the edited
// records and the pending set; nothing reaches the document here.
class TWPBorderEditState {
public:
    explicit TWPBorderEditState(TWPRTFProps* props);
    ~TWPBorderEditState();

    std::unique_ptr<TWPTextStyle> OuterSource, InnerSource, Outer, Inner;
    bool fHasInner = false;
    TWPParagraphBordApply fCurrApply = wpapParagraph;
    int32_t fSelected = 0;
    TWPUpdateBorderProperties fCurrMode;
    TWPUpdateBorderProperties fLastCurrMode;
    int32_t fCurrType = -1, fCurrWidth = -1, fCurrColor = -1;

    // Copies the sources into the edited records and empties the pending
    // set.
    void ResetEdited();
    // Whether a line is switched on in the edited records.
    bool LineOn(int32_t lineMask) const;

    // The selection arrows.
    void ToggleSelected(int32_t lineMask);
    void AllSelectedArrow();
    void InnerSelectedArrow();
    void NoSelectedArrow();
    // A click on a line: its switch toggles and it takes the current type,
    // width and colour.
    void ClickLine(int32_t lineMask);
    // The draw buttons: the selected lines on or off, with the current
    // properties.
    void DrawSelected(bool on);
    // Type, width and colour for the selected lines; they become the
    // current values. A type of -1 ("NONE") leaves no current type.
    void SetType(int32_t type);
    void SetWidth(int32_t width);
    void SetColor(int32_t colorIndex);
    void MarkSpacing();
    // The background colour: an index above 0 sets it (and plain shading),
    // anything else deletes the four background codes.
    void SetBackground(int32_t colorIndex);
    void SetShading(int32_t percent);
    // Before applying: a changed background without a colour also clears
    // the shading.
    void CompletePending();

private:
    // Writes the current type, width and colour (those set) to one line;
    // the properties written.
    TWPUpdateBorderProperties ApplyCurrent(int32_t lineMask);
    TWPTextStyle* RecordOf(int32_t lineMask) const;
};

class TWPParagraphBord2;

// The box diagram: white, the box 20 pixels inside, the lines switched on
// drawn as the document draws them, a marker strip along each line (a
// click switches the line) and two arrows at its ends (a click selects it).
class TWPBorderDiagram : public QWidget {
public:
    explicit TWPBorderDiagram(TWPParagraphBord2* form, QWidget* parent);
    QRect Box() const;
    // The strip of a line (clicking switches it) and its two arrow areas.
    QRect MarkerRect(int32_t lineMask) const;
    QRect ArrowRect(int32_t lineMask, int end) const;
    // Whether the marker of an inner line is shown now.
    bool MarkerVisible(int32_t lineMask) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TWPParagraphBord2* FForm;
};

// The owner-drawn lists of line types and widths: each item is the line it
// stands for.
class BorderSampleCombo : public QComboBox {
public:
    enum class Kind { Type, Width };
    BorderSampleCombo(Kind kind, QWidget* parent);
    Kind SampleKind() const { return FKind; }
    // The width list without a chosen item shows this width (the value of
    // the width edit beside it); -1 shows nothing.
    int32_t EditWidth = -1;
    // Paints the sample of item `row` into `r`.
    void PaintSample(QPainter& p, const QRect& r, int row) const;
    void PaintWidthBar(QPainter& p, const QRect& r, int32_t width) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Kind FKind;
};

class TWPParagraphBorderDlgEx;

// The form.
class TWPParagraphBord2 : public TWPShadedForm {
public:
    explicit TWPParagraphBord2(QObject* aOwner);
    ~TWPParagraphBord2() override;

    TWPCustomRtfEdit* FEditBox = nullptr;
    TWPViewOptionsEx fOldViewOptionsEx;
    std::unique_ptr<TWPBorderEditState> FState;
    QString fApplyModeStr;
    // The inner line markers (PaintV, PaintH) are shown.
    bool PaintVVisible = false;
    bool PaintHVisible = false;
    // The nine property labels in the order of TWPUpdateBorderProperty.
    QLabel* fModLab[9] = {};
    // The ten target items in TWPParagraphBordApply order.
    QAction* fSelMen[10] = {};

    QGroupBox* gbxBorders;
    QLabel* labLines;
    QLabel* labType;
    QLabel* labWidth;
    QLabel* labColor;
    QLabel* labSpace;
    TWPBorderDiagram* PaintBox;
    QToolButton* AllSelectedArrow;
    QToolButton* InnerSelectedArrow;
    QToolButton* NoSelectedArrow;
    QToolButton* DrawLineButton;
    QToolButton* DontDrawLineButton;
    QToolButton* BtnLineColor;
    QLabel* labSelectedHint;
    QLabel* labNewLinesHint;
    BorderSampleCombo* BorderType;
    BorderSampleCombo* WidthCombo;
    TWPValueEdit* vePenWidth;
    TWPValueEdit* veSpace;
    QGroupBox* gbxBackground;
    QLabel* labParColor;
    QLabel* labShading;
    QToolButton* BtnParColor;
    QWidget* PaintParBack;
    TWPValueEdit* cpxShadingValue;
    TWPComboBox* ColorComboBox;
    TWPComboBox* cbxShading;
    QPushButton* btnSelectMode;
    QMenu* ApplyWhereMenue;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* btnPrev;
    QToolButton* btnNext;
    QPushButton* ButUpdate;
    QPushButton* ButOK;
    QPushButton* ButCancel;

    void LoadLocStrings() override;
    void Init(TWPCustomRtfEdit* editbox);
    bool ReadCurrentValues();
    // Copies the sources into the edited records and shows them.
    void ResetEdited();
    void Exit();
    void UpdateBorderControls();
    void ShowCommonValues();

    // Handlers.
    void LineClick(int32_t lineMask);
    void ArrowClick(int32_t lineMask);
    void AllSelectedArrowClick();
    void InnerSelectedArrowClick();
    void NoSelectedArrowClick();
    void DrawLineButtonClick(bool on);
    void BorderTypeChange();
    void WidthComboChange();
    void vePenWidthChange();
    void BtnLineColorClick();
    void ColorComboBoxChange();
    void veSpaceChange();
    void BtnParColorClick();
    void cbxShadingChange();
    void cpxShadingValueChange();
    void ModLabClick(int property);
    void Reset1Click();
    void SelectApplyMode(TWPParagraphBordApply target);
    // The arrow buttons; `ctrl` stands for the Ctrl key held.
    void NavigateClick(QToolButton* button, bool ctrl);
    void ButUpdateClick();
    void ButOKClick();

    // The colour a colour index stands for in the editor's document.
    TColor DocumentColor(int32_t index) const;
    int ScreenPPI() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectColorItem(QComboBox* box, int32_t index);
    void PaintBackSwatch(QPainter& p);
    bool FReading = false;
};

// The component the main window holds: its own apply target, "Selection"
// at first.
class TWPParagraphBorderDlgEx : public TWPCustomAttrDlg {
public:
    explicit TWPParagraphBorderDlgEx(QObject* aOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TWPParagraphBorderDlgEx"); }
    bool Execute() override;
    TWPParagraphBordApply ApplyMode() const { return FApplyMode; }
    void SetApplyMode(TWPParagraphBordApply value) { FApplyMode = value; }
    // The form while Execute runs.
    TWPParagraphBord2* Form() const { return FForm; }

private:
    TWPParagraphBordApply FApplyMode = wpapSelection;
    TWPParagraphBord2* FForm = nullptr;
};

// The older component: its target follows the cursor; AutoUpdate is kept
// for the programs that set it and changes nothing.
class TWPParagraphBorderDlg : public TWPCustomAttrDlg {
public:
    explicit TWPParagraphBorderDlg(QObject* aOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TWPParagraphBorderDlg"); }
    bool Execute() override;
    bool AutoUpdate = false;
    TWPParagraphBord2* Form() const { return FForm; }

private:
    TWPParagraphBord2* FForm = nullptr;
};

// Runs the form of either component: Init, the target of `applyMode` when
// given, the modal showing and Exit.
bool ExecuteBorderForm(TWPCustomAttrDlg* dlg, TWPCustomRtfEdit* editor, bool createAndFree,
                       const TWPParagraphBordApply* applyMode, TWPParagraphBord2*& formRef);

} // namespace verbora
