/*
 * Implements the modal dialog that edits border lines and background of a paragraph, a selection
 * or parts of a table, and the two components that open it. Init creates the edit state, picks a
 * target, reads the target's present values into source records and shows them. Handlers of the
 * controls change only that state and then call UpdateBorderControls, which derives the look of
 * the dialog from it. The document's borders change only in ButUpdateClick, which writes the
 * properties marked in fCurrMode. FReading is set while code fills controls, so that their
 * handlers do not take this for user input.
 */
#include "engine/accessories/border_dialog.h"

#include "engine/accessories/color_picker.h"
#include "engine/accessories/form_texts.h"
#include "engine/accessories/form_widgets.h"
#include "engine/accessories/tool_combo.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/edit_units.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "engine/model/undo_types.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace verbora {

namespace {

// A value field wide enough for its widest text beside its spin button,
// which is twice the field's height wide: at a fixed 90 pixels "100 %"
// scrolled to "00 %".
void FitValueEdit(TWPValueEdit* e, const QString& widest) {
    const int h = std::max(e->MinimumEditHeight(), e->sizeHint().height());
    // With a height of 24 and a text 40 pixels wide this gives 40 + 48 + 14 = 102; a shorter text
    // still gets 90.
    e->setFixedWidth(std::max(90, e->fontMetrics().horizontalAdvance(widest) + 2 * h + 14));
}

// ReadBorderCodes and RemoveRowBorders treat everything between these two codes as border codes,
// so the numbering must stay without foreign codes in between.
constexpr uint8_t kFirstBorderCode = WPAT_BorderTypeL;
constexpr uint8_t kLastBorderCode = WPAT_BorderFlags;
constexpr int32_t kRightBottom = wpblRight | wpblBottom;

// A widget whose painting is a function (the background swatch).
class PaintedPanel : public QWidget {
public:
    PaintedPanel(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), FPaint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FPaint(p);
    }

private:
    std::function<void(QPainter&)> FPaint;
};

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(false);
    b->setIconSize(QSize(20, 16));
    return b;
}

// The small pictures of the line buttons: which lines of a box they stand
// for (outer, inner, none) or a line drawn and a line taken away.
QIcon LineIcon(int kind) {
    QPixmap pm(20, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect box(3, 2, 13, 11);
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DotLine));
    p.drawRect(box);
    p.drawLine(box.center().x(), box.top(), box.center().x(), box.bottom());
    p.drawLine(box.left(), box.center().y(), box.right(), box.center().y());
    p.setPen(QPen(Qt::black, 2));
    // Kind 2 has no case of its own: only the dotted grid drawn above remains, which is the
    // picture for no line.
    switch (kind) {
    case 0:
        p.drawRect(box);
        break;
    case 1:
        p.drawLine(box.center().x(), box.top(), box.center().x(), box.bottom());
        p.drawLine(box.left(), box.center().y(), box.right(), box.center().y());
        break;
    case 3:
        p.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
        break;
    case 4:
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(box.left(), box.top(), box.right(), box.bottom());
        p.drawLine(box.left(), box.bottom(), box.right(), box.top());
        break;
    default:
        break;
    }
    return QIcon(pm);
}

QIcon SwatchIcon(const QColor& c) {
    QPixmap pm(20, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // An invalid colour stands for none and is drawn as a slanting line.
    if (c.isValid())
        p.fillRect(QRect(2, 3, 16, 10), c);
    else
        p.drawLine(2, 12, 17, 3);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel larger than its size, so 15 by 9 frames the 16
    // by 10 filled area exactly.
    p.drawRect(QRect(2, 3, 15, 9));
    return QIcon(pm);
}

// The border and background codes of a paragraph replace those of `to`.
void ReadBorderCodes(TWPTextStyle* to, TParagraph* from) {
    // Cleared before the null test, so without a paragraph the record ends up empty rather than
    // with old values.
    to->AClear();
    if (!from) return;
    for (int i = 0; i < from->_AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        if (!from->_AGetWPAT_GetValue(i, code, value)) continue;
        if ((code >= WPAT_BGColor && code <= WPAT_ShadingType) ||
            (code >= kFirstBorderCode && code <= kLastBorderCode))
            to->ASet(code, value);
    }
}

// The right and bottom lines of `to` as `last` has them: its switches, and
// type, colour and width from its side value, else its all-sides value,
// else -1.
void TakeRightAndBottom(TWPTextStyle* to, TParagraph* last) {
    if (!last) return;
    // Only the right and bottom bits are exchanged. If `to` has left and right switched on and
    // `last` only bottom, the result is left and bottom.
    const int32_t flags = to->AGetDef(WPAT_BorderFlags, 0) & ~kRightBottom;
    to->ASet(WPAT_BorderFlags, flags | (last->AGetDef(WPAT_BorderFlags, 0) & kRightBottom));
    struct Group {
        uint8_t right, bottom, all;
    } const groups[] = {{WPAT_BorderTypeR, WPAT_BorderTypeB, WPAT_BorderType},
                        {WPAT_BorderColorR, WPAT_BorderColorB, WPAT_BorderColor},
                        {WPAT_BorderWidthR, WPAT_BorderWidthB, WPAT_BorderWidth}};
    for (const Group& g : groups)
        for (uint8_t side : {g.right, g.bottom}) {
            int32_t v = 0;
            // The side value wins over the all-sides value. The -1 is written on purpose, since
            // otherwise `to` would keep the value of the first cell for this side.
            if (!last->AGet(side, v) && !last->AGet(g.all, v)) v = -1;
            to->ASet(side, v);
        }
}

// The table cell that holds `par` (itself when it is one).
TParagraph* CellOf(TParagraph* par) {
    // Climbs the parents until one lies directly in a table row, so in a nested table this is the
    // innermost cell. Outside a table the climb ends with nullptr.
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (p->ParentPar() && p->ParentPar()->ParagraphType() == wpIsTableRow) return p;
    return nullptr;
}

TParagraph* LastCellOf(TParagraph* row) {
    // Accepts a null row, so that callers can pass the last child of a table without testing it.
    return row ? row->LastChild() : nullptr;
}

// The first value of the codes that the paragraph has.
bool FirstOf(TParagraph* p, std::initializer_list<uint8_t> codes, int32_t& v) {
    // The order of the list is the order of preference.
    for (uint8_t c : codes)
        if (p->AGet(c, v)) return true;
    return false;
}

} // namespace

// --- TWPParagraphBord2 ----------------------------------------------------------------

TWPParagraphBord2::TWPParagraphBord2(QObject* aOwner) : TWPShadedForm(aOwner) {
    // The controls are built first and connected at the end, so no handler can run while starting
    // values such as the 100 % shading are set.
    setObjectName(QStringLiteral("WPParagraphBord2"));
    setWindowTitle(QStringLiteral("Borders and Shading"));
    auto* top = new QVBoxLayout(this);

    gbxBorders = new QGroupBox(QStringLiteral(" Borders "), this);
    gbxBorders->setObjectName(QStringLiteral("gbxBorders"));
    auto* g = new QGridLayout(gbxBorders);
    PaintBox = new TWPBorderDiagram(this, gbxBorders);
    PaintBox->setMinimumSize(170, 160);
    g->addWidget(PaintBox, 0, 0, 7, 1);

    labLines = MakeLabel(gbxBorders, "labLines", QStringLiteral("Lines:"));
    AllSelectedArrow =
        MakeToolButton(gbxBorders, "AllSelectedArrow", QStringLiteral("Select the outer lines"));
    AllSelectedArrow->setIcon(LineIcon(0));
    InnerSelectedArrow =
        MakeToolButton(gbxBorders, "InnerSelectedArrow", QStringLiteral("Select the inner lines"));
    InnerSelectedArrow->setIcon(LineIcon(1));
    // Its down state mirrors the selection in the edit state; UpdateBorderControls sets it again
    // after each click.
    InnerSelectedArrow->setCheckable(true);
    NoSelectedArrow =
        MakeToolButton(gbxBorders, "NoSelectedArrow", QStringLiteral("Select no line"));
    NoSelectedArrow->setIcon(LineIcon(2));
    auto* arrows = new QHBoxLayout;
    arrows->addWidget(AllSelectedArrow);
    arrows->addWidget(InnerSelectedArrow);
    arrows->addWidget(NoSelectedArrow);
    arrows->addStretch(1);
    g->addWidget(labLines, 0, 1);
    g->addLayout(arrows, 0, 2);

    labSelectedHint = MakeLabel(
        gbxBorders, "labSelectedHint",
        QStringLiteral("Change attributes of selected lines. Activate or deactivate lines."));
    labNewLinesHint = MakeLabel(gbxBorders, "labNewLinesHint",
                                QStringLiteral("Click to create new lines using the current "
                                               "attributes. "));
    // Both hints share one place in the grid, and UpdateBorderControls shows one at a time,
    // depending on whether lines are selected.
    for (QLabel* l : {labSelectedHint, labNewLinesHint}) {
        l->setWordWrap(true);
        l->setMinimumWidth(200);
    }
    auto* hints = new QVBoxLayout;
    hints->addWidget(labSelectedHint);
    hints->addWidget(labNewLinesHint);
    g->addLayout(hints, 1, 1, 1, 2);

    DrawLineButton = MakeToolButton(gbxBorders, "DrawLineButton",
                                    QStringLiteral("Switch the selected lines on"));
    DrawLineButton->setIcon(LineIcon(3));
    DontDrawLineButton = MakeToolButton(gbxBorders, "DontDrawLineButton",
                                        QStringLiteral("Switch the selected lines off"));
    DontDrawLineButton->setIcon(LineIcon(4));
    auto* draws = new QHBoxLayout;
    draws->addWidget(DrawLineButton);
    draws->addWidget(DontDrawLineButton);
    draws->addStretch(1);
    g->addLayout(draws, 2, 2);

    labType = MakeLabel(gbxBorders, "labType", QStringLiteral("Type:"));
    BorderType = new BorderSampleCombo(BorderSampleCombo::Kind::Type, gbxBorders);
    BorderType->setObjectName(QStringLiteral("BorderType"));
    g->addWidget(labType, 3, 1);
    g->addWidget(BorderType, 3, 2);

    labWidth = MakeLabel(gbxBorders, "labWidth", QStringLiteral("Width:"));
    WidthCombo = new BorderSampleCombo(BorderSampleCombo::Kind::Width, gbxBorders);
    WidthCombo->setObjectName(QStringLiteral("WidthCombo"));
    vePenWidth = new TWPValueEdit(gbxBorders);
    vePenWidth->setObjectName(QStringLiteral("vePenWidth"));
    vePenWidth->SetAvailableUnits({euPt});
    vePenWidth->SetUnitType(euPt);
    // The field may stand empty; vePenWidthChange ignores it then.
    vePenWidth->SetAllowUndefined(true);
    FitValueEdit(vePenWidth, QStringLiteral("10,5 pt"));
    auto* width = new QHBoxLayout;
    width->addWidget(WidthCombo, 1);
    width->addWidget(vePenWidth);
    g->addWidget(labWidth, 4, 1);
    g->addLayout(width, 4, 2);

    labColor = MakeLabel(gbxBorders, "labColor", QStringLiteral("Color:"));
    BtnLineColor = MakeToolButton(gbxBorders, "BtnLineColor", QStringLiteral("Line colour"));
    BtnLineColor->setIcon(SwatchIcon(Qt::black));
    auto* colour = new QHBoxLayout;
    colour->addWidget(BtnLineColor);
    colour->addStretch(1);
    g->addWidget(labColor, 5, 1);
    g->addLayout(colour, 5, 2);

    labSpace = MakeLabel(gbxBorders, "labSpace", QStringLiteral("Space:"));
    veSpace = new TWPValueEdit(gbxBorders);
    veSpace->setObjectName(QStringLiteral("veSpace"));
    veSpace->SetAvailableUnits({euPt});
    veSpace->SetUnitType(euPt);
    FitValueEdit(veSpace, QStringLiteral("10,5 pt"));
    g->addWidget(labSpace, 6, 1);
    g->addWidget(veSpace, 6, 2, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    top->addWidget(gbxBorders);

    gbxBackground = new QGroupBox(QStringLiteral(" Background "), this);
    gbxBackground->setObjectName(QStringLiteral("gbxBackground"));
    auto* bg = new QHBoxLayout(gbxBackground);
    labParColor = MakeLabel(gbxBackground, "labParColor", QStringLiteral("Color:"));
    BtnParColor = MakeToolButton(gbxBackground, "BtnParColor", QStringLiteral("Background colour"));
    BtnParColor->setIcon(SwatchIcon(QColor()));
    // The panel has no state of its own; it asks the dialog to paint the colour from the edited
    // record.
    PaintParBack = new PaintedPanel(gbxBackground, [this](QPainter& p) { PaintBackSwatch(p); });
    PaintParBack->setObjectName(QStringLiteral("PaintParBack"));
    PaintParBack->setFixedSize(40, 20);
    labShading = MakeLabel(gbxBackground, "labShading", QStringLiteral("Shading:"));
    cpxShadingValue = new TWPValueEdit(gbxBackground);
    cpxShadingValue->setObjectName(QStringLiteral("cpxShadingValue"));
    cpxShadingValue->SetAvailableUnits({euPercent});
    cpxShadingValue->SetUnitType(euPercent);
    // The same 100 that PaintBackSwatch assumes for a record without a shading value.
    cpxShadingValue->SetValue(100);
    FitValueEdit(cpxShadingValue, QStringLiteral("100 %"));
    bg->addWidget(labParColor);
    bg->addWidget(BtnParColor);
    bg->addWidget(PaintParBack);
    bg->addSpacing(16);
    bg->addWidget(labShading);
    bg->addWidget(cpxShadingValue);
    bg->addStretch(1);
    top->addWidget(gbxBackground);

    // The last colour indexes of lines and background.
    ColorComboBox = new TWPComboBox(this);
    ColorComboBox->setObjectName(QStringLiteral("ColorComboBox"));
    ColorComboBox->DontApplyChanges = true;
    ColorComboBox->SetComboBoxStyle(cbsBKColor);
    // Never shown: the colour button stores its choice here through SelectColorItem, and
    // ColorComboBoxChange reads the index back when the colour label is clicked.
    ColorComboBox->hide();
    cbxShading = new TWPComboBox(this);
    cbxShading->setObjectName(QStringLiteral("cbxShading"));
    cbxShading->DontApplyChanges = true;
    cbxShading->SetComboBoxStyle(cbsParColor);
    cbxShading->hide();

    auto* bottom = new QHBoxLayout;
    // Starts without text, because UpdateBorderControls writes the name of the current target on
    // it.
    btnSelectMode = MakeButton(this, "btnSelectMode", QString());
    ApplyWhereMenue = new QMenu(this);
    ApplyWhereMenue->setObjectName(QStringLiteral("ApplyWhereMenue"));
    // clang-format off
    static const char* const kTargetNames[10] = {"mnuSelection", "mnuParagraph", "mnuCell",
                                                 "mnuColumn",    "mnuRow",       "mnuTable",
                                                 "mnuRowFirst",  "mnuRowLast",   "mnuRowOdd",
                                                 "mnuRowEven"};
    // Names and captions must follow the numeric order of TWPParagraphBordApply: the loop below
    // casts the position to that type, and fSelMen is indexed by the target.
    static const char* const kTargetCaptions[10] = {"Selection", "Paragraph", "Cell",
                                                    "Column",    "Row",       "Table",
                                                    "First Row", "Last Row",  "Odd Rows",
                                                    "Even Rows"};
    // clang-format on
    for (int i = 0; i < 10; ++i) {
        QAction* a = ApplyWhereMenue->addAction(QString::fromLatin1(kTargetCaptions[i]));
        a->setObjectName(QString::fromLatin1(kTargetNames[i]));
        a->setCheckable(true);
        a->setData(i);
        fSelMen[i] = a;
        // The position is captured by value, since i is gone by the time an entry is chosen.
        connect(a, &QAction::triggered, this,
                [this, i] { SelectApplyMode(TWPParagraphBordApply(i)); });
    }
    btnUp = MakeToolButton(this, "btnUp", QStringLiteral("Row up"));
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = MakeToolButton(this, "btnDown", QStringLiteral("Row down"));
    btnDown->setArrowType(Qt::DownArrow);
    btnPrev = MakeToolButton(this, "btnPrev", QStringLiteral("Column left"));
    btnPrev->setArrowType(Qt::LeftArrow);
    btnNext = MakeToolButton(this, "btnNext", QStringLiteral("Column right"));
    btnNext->setArrowType(Qt::RightArrow);
    ButUpdate = MakeButton(this, "ButUpdate", QStringLiteral("Apply"));
    ButOK = MakeButton(this, "ButOK", QStringLiteral("OK"));
    ButOK->setDefault(true);
    ButCancel = MakeButton(this, "ButCancel", QStringLiteral("Cancel"));
    bottom->addWidget(btnSelectMode);
    for (QToolButton* b : {btnUp, btnDown, btnPrev, btnNext})
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(ButUpdate);
    bottom->addWidget(ButOK);
    bottom->addWidget(ButCancel);
    top->addLayout(bottom);

    // Maps each property to the label that shows and toggles its mark. Three properties about line
    // switches share labLines, so code that goes from a label to a property finds more than one
    // entry.
    fModLab[wpSetBorderFlags] = labLines;
    fModLab[wpSetBorderType] = labType;
    fModLab[wpSetBorderWidth] = labWidth;
    fModLab[wpSetBorderColor] = labColor;
    fModLab[wpSetBorderSpacing] = labSpace;
    fModLab[wpSetParColor] = labParColor;
    fModLab[wpSetParShading] = labShading;
    fModLab[wpSetInnerBorderFlags] = labLines;
    fModLab[wpSetOuterBorderFlags] = labLines;
    for (QLabel* l : {labLines, labType, labWidth, labColor, labSpace, labParColor, labShading}) {
        l->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
        l->installEventFilter(this);
    }

    connect(AllSelectedArrow, &QToolButton::clicked, this, [this] { AllSelectedArrowClick(); });
    connect(InnerSelectedArrow, &QToolButton::clicked, this, [this] { InnerSelectedArrowClick(); });
    connect(NoSelectedArrow, &QToolButton::clicked, this, [this] { NoSelectedArrowClick(); });
    connect(DrawLineButton, &QToolButton::clicked, this, [this] { DrawLineButtonClick(true); });
    connect(DontDrawLineButton, &QToolButton::clicked, this,
            [this] { DrawLineButtonClick(false); });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // showing values does not start these handlers.
    connect(BorderType, &QComboBox::activated, this, [this] { BorderTypeChange(); });
    connect(WidthCombo, &QComboBox::activated, this, [this] { WidthComboChange(); });
    // The value fields report through plain callbacks, and their handlers test FReading to tell a
    // value set by code from an edit.
    vePenWidth->OnChange = [this](TWPValueEdit*) { vePenWidthChange(); };
    veSpace->OnChange = [this](TWPValueEdit*) { veSpaceChange(); };
    cpxShadingValue->OnChange = [this](TWPValueEdit*) { cpxShadingValueChange(); };
    connect(BtnLineColor, &QToolButton::clicked, this, [this] { BtnLineColorClick(); });
    connect(BtnParColor, &QToolButton::clicked, this, [this] { BtnParColorClick(); });
    connect(btnSelectMode, &QPushButton::clicked, this, [this] {
        // The point (0, height) is the button's lower left corner, so the menu opens right below
        // it.
        ApplyWhereMenue->popup(btnSelectMode->mapToGlobal(QPoint(0, btnSelectMode->height())));
    });
    const auto modifiersCtrl = [] {
        // Read at the moment of the click; NavigateClick uses it to move without repeating the
        // last change.
        return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    };
    for (QToolButton* b : {btnUp, btnDown, btnPrev, btnNext})
        connect(b, &QToolButton::clicked, this,
                [this, b, modifiersCtrl] { NavigateClick(b, modifiersCtrl()); });
    connect(ButUpdate, &QPushButton::clicked, this, [this] { ButUpdateClick(); });
    connect(ButOK, &QPushButton::clicked, this, [this] { ButOKClick(); });
    connect(ButCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Remembered because UpdateBorderControls writes this text back to the button each time.
    fApplyModeStr = ButUpdate->text();
}

TWPParagraphBord2::~TWPParagraphBord2() = default;

void TWPParagraphBord2::LoadLocStrings() {
    TWPShadedForm::LoadLocStrings();
    LoadTabAndListTexts(LocStringName(), this);
    // Must follow the loading of the texts: with the old string the next UpdateBorderControls
    // would undo the translation of the Apply button.
    fApplyModeStr = ButUpdate->text();
}

int TWPParagraphBord2::ScreenPPI() const {
    // Falls back to 96 dots per inch when the widget reports no usable value.
    return logicalDpiX() > 0 ? logicalDpiX() : 96;
}

TColor TWPParagraphBord2::DocumentColor(int32_t index) const {
    TWPRTFDataCollectionBase* doc = FEditBox ? FEditBox->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    const TColor c = props ? props->GetColor(index) : TColor(0);
    // Callers get a paintable colour in each case: a missing document, missing properties and an
    // index without colour all give 0.
    return c == clNoColor ? TColor(0) : c;
}

void TWPParagraphBord2::SelectColorItem(QComboBox* box, int32_t index) {
    // Only indexes 0 to 15 that the box really has are selected. An index such as 20 leaves no
    // item selected, which is why ColorComboBoxChange falls back to the colour kept in the state.
    box->setCurrentIndex(index >= 0 && index < 16 && index < box->count() ? int(index) : -1);
}

void TWPParagraphBord2::Init(TWPCustomRtfEdit* editbox) {
    // Must run before the dialog is used. Without an editor FState stays null, and the handlers
    // then return without doing anything.
    FEditBox = editbox;
    if (!editbox) return;
    // Kept for Exit, because UpdateBorderControls changes the editor's marking of the current
    // cell, row or table.
    fOldViewOptionsEx = editbox->ViewOptionsEx();
    TWPRTFDataCollectionBase* doc = editbox->GetRTData();
    FState = std::make_unique<TWPBorderEditState>(doc ? doc->RTFProps() : nullptr);
    TWPBorderEditState* s = FState.get();
    // Keeps the SetValue on the width field below from counting as an edit.
    FReading = true;
    if (TParagraph* cell = editbox->TableCell()) {
        int32_t v = 0;
        // The all-sides colour is preferred, then the bottom and the top one. The first hit
        // becomes the current colour of the dialog.
        if (FirstOf(cell, {WPAT_BorderColor, WPAT_BorderColorB, WPAT_BorderColorT}, v)) {
            s->fCurrColor = v;
            SelectColorItem(ColorComboBox, v);
        }
        if (FirstOf(cell, {WPAT_BorderWidth, WPAT_BorderWidthT, WPAT_BorderWidthB}, v)) {
            vePenWidth->SetValue(v);
            s->fCurrWidth = v;
        } else {
            s->fCurrWidth = 0;
        }
    }
    s->Outer->ADel(WPAT_BorderFlags);
    s->Inner->ADel(WPAT_BorderFlags);
    // Having a table at the cursor decides which targets and controls are offered below.
    s->fHasInner = editbox->Table() != nullptr;
    const bool selected = editbox->IsSelected();
    if (s->fHasInner) {
        btnSelectMode->show();
        fSelMen[wpapParagraph]->setVisible(false);
        fSelMen[wpapSelection]->setVisible(selected);
        // A selection takes precedence over the cell with the cursor.
        s->fCurrApply = selected ? wpapSelection : wpapCell;
    } else {
        // Outside a table there is no spacing and no inner line to edit. UpdateBorderControls
        // later tests whether InnerSelectedArrow was hidden here.
        labSpace->hide();
        veSpace->hide();
        InnerSelectedArrow->hide();
        if (selected) {
            // Hides all ten targets first and then brings back the two that make sense for
            // selected text outside a table.
            for (QAction* a : fSelMen)
                a->setVisible(false);
            fSelMen[wpapSelection]->setVisible(true);
            fSelMen[wpapParagraph]->setVisible(true);
            s->fCurrApply = wpapSelection;
        } else {
            // The paragraph is the only possible target, so there is nothing to choose.
            btnSelectMode->setEnabled(false);
            s->fCurrApply = wpapParagraph;
        }
        btnPrev->hide();
        btnNext->hide();
    }
    FReading = false;
    // The order matters: ResetEdited reads the source record that ReadCurrentValues fills. It runs
    // even if nothing could be read, because it also brings the controls up to date.
    ReadCurrentValues();
    ResetEdited();
}

bool TWPParagraphBord2::ReadCurrentValues() {
    TWPCustomRtfEdit* ed = FEditBox;
    TWPBorderEditState* s = FState.get();
    // A false result means that the target has no values to show; callers that test it leave the
    // dialog's values as they are.
    if (!ed || !s) return false;
    TParagraph* table = ed->Table();
    const TWPParagraphBordApply target = s->fCurrApply;
    // Relies on the order of the enumeration: targets above wpapCell are columns, rows and tables.
    // The cell and the paragraph skip the switch and are read from the active paragraph at the
    // end.
    if (table && (target == wpapSelection || target > wpapCell)) {
        switch (target) {
        case wpapTable: {
            TParagraph* firstRow = table->ChildPar();
            TParagraph* first = firstRow ? firstRow->ChildPar() : nullptr;
            TParagraph* last = LastCellOf(table->LastChild());
            if (!first) return false;
            // The outer frame is put together from two corners: left and top come from the first
            // cell of the first row, right and bottom from the last cell of the last row. The
            // inner lines are read from that last cell.
            ReadBorderCodes(s->OuterSource.get(), first);
            TakeRightAndBottom(s->OuterSource.get(), last);
            ReadBorderCodes(s->InnerSource.get(), last);
            return true;
        }
        case wpapRow: {
            TParagraph* row = ed->TableRow();
            TParagraph* first = row ? row->ChildPar() : nullptr;
            if (!first) return false;
            ReadBorderCodes(s->OuterSource.get(), first);
            TakeRightAndBottom(s->OuterSource.get(), LastCellOf(row));
            // Emptied so that no inner values of a former target remain.
            s->InnerSource->AClear();
            return true;
        }
        case wpapSelection: {
            TWPRTFDataCursor* cur = ed->TextCursor();
            // A break here, or below when an end lies outside a cell, leads to the active
            // paragraph instead of giving up.
            if (!cur || !ed->IsSelected()) break;
            int32_t spos = 0, epos = 0;
            // The ends of the selection can lie in any paragraph, so each is raised to the cell
            // around it before its borders are read.
            TParagraph* start = CellOf(cur->GetBlockStart(spos));
            TParagraph* end = CellOf(cur->GetBlockEnd(epos));
            if (!start || !end) break;
            ReadBorderCodes(s->OuterSource.get(), start);
            TakeRightAndBottom(s->OuterSource.get(), end);
            ReadBorderCodes(s->InnerSource.get(), end);
            return true;
        }
        default:
            // Columns and groups of rows have no one record to show.
            return false;
        }
    }
    // The active paragraph gives one record for all its sides, so there are no inner values.
    TParagraph* par = ed->ActiveParagraph();
    if (!par) return false;
    ReadBorderCodes(s->OuterSource.get(), par);
    s->InnerSource->AClear();
    return true;
}

void TWPParagraphBord2::ResetEdited() {
    TWPBorderEditState* s = FState.get();
    if (!s) return;
    // The edited records must be reset before ShowCommonValues, which reads the outer one.
    s->ResetEdited();
    FReading = true;
    int32_t bg = 0, shading = 0;
    // The two background controls follow the source only if it has a background colour; otherwise
    // they keep what they show.
    if (s->OuterSource->AGet(WPAT_BGColor, bg)) {
        SelectColorItem(cbxShading, bg);
        if (s->OuterSource->AGet(WPAT_ShadingValue, shading)) cpxShadingValue->SetValue(shading);
    }
    FReading = false;
    // Called only after FReading is cleared, because ShowCommonValues sets the flag itself and
    // leaves it false at its end.
    ShowCommonValues();
    UpdateBorderControls();
    PaintBox->update();
    PaintParBack->update();
}

void TWPParagraphBord2::ShowCommonValues() {
    TWPBorderEditState* s = FState.get();
    if (!s) return;
    // The controls show one type, width and colour for all sides, so the outer record is first
    // reduced to common values. A negative width appears as 0.
    const TWPBorderCommonValues v = BorderCommonValues(s->Outer.get());
    FReading = true;
    BorderType->setCurrentIndex(BorderTypeItemIndex(v.type));
    vePenWidth->SetValue(v.width < 0 ? 0 : v.width);
    // WidthCombo gets the width as a number to paint, so it can also show one that is not in its
    // list; the update call makes it repaint.
    WidthCombo->EditWidth = v.width < 0 ? 0 : v.width;
    WidthCombo->update();
    SelectColorItem(ColorComboBox, v.color);
    FReading = false;
}

void TWPParagraphBord2::UpdateBorderControls() {
    // The one place that turns target, marks and selected lines into the look of the dialog. It
    // leaves the edited records alone, so it may be called after each change and as often as
    // needed.
    TWPBorderEditState* s = FState.get();
    if (!s) return;
    const TWPParagraphBordApply t = s->fCurrApply;
    // Walking makes sense only for a target at the cursor, not for a selection, a paragraph or
    // groups of rows.
    const bool nav = t == wpapCell || t == wpapColumn || t == wpapRow || t == wpapTable;
    for (QToolButton* b : {btnUp, btnDown, btnPrev, btnNext})
        b->setVisible(nav);
    // A row or table can only be left upwards or downwards, so the sideways buttons are disabled
    // for them.
    btnPrev->setEnabled(t == wpapCell || t == wpapColumn);
    btnNext->setEnabled(t == wpapCell || t == wpapColumn);

    if (TWPCustomRtfEdit* ed = FEditBox) {
        TWPViewOptionsEx ex = ed->ViewOptionsEx();
        const TWPViewOptionsEx before = ex;
        // All three are removed before one is put in, so at most one kind of marking is on. A
        // column is marked through its current cell.
        ex.erase(wpShowCurrentCellAsSelected);
        ex.erase(wpShowCurrentRowAsSelected);
        ex.erase(wpShowCurrentTableAsSelected);
        if (t == wpapCell || t == wpapColumn)
            ex.insert(wpShowCurrentCellAsSelected);
        else if (t == wpapRow)
            ex.insert(wpShowCurrentRowAsSelected);
        else if (t == wpapTable)
            ex.insert(wpShowCurrentTableAsSelected);
        // The editor is touched only if the set has really changed, which spares a repaint on most
        // clicks.
        if (!(ex == before)) {
            ed->SetViewOptionsEx(ex);
            ed->update();
        }
    }

    for (int i = 0; i < 9; ++i) {
        QLabel* l = fModLab[i];
        bool bold = false;
        // The inner loop goes through all properties because labLines stands for three: it is bold
        // as soon as one of them is marked.
        for (int k = 0; k < 9; ++k)
            if (fModLab[k] == l && s->fCurrMode.contains(TWPUpdateBorderProperty(k))) bold = true;
        QFont f = l->font();
        // The font is set only on a change, since setFont makes the layout work again.
        if (f.bold() != bold) {
            f.setBold(bold);
            l->setFont(f);
        }
    }
    for (int i = 0; i < 10; ++i)
        fSelMen[i]->setChecked(i == int(t));
    btnSelectMode->setText(fSelMen[t]->text() + QStringLiteral(" \u25BE"));
    ButUpdate->setText(fApplyModeStr);
    // Without a marked property there is nothing to apply.
    ButUpdate->setEnabled(!s->fCurrMode.empty());

    // A single cell has no inner lines, and the groups of rows do not offer them.
    const bool inner = t == wpapSelection || t == wpapParagraph || t == wpapColumn ||
                       t == wpapRow || t == wpapTable;
    InnerSelectedArrow->setEnabled(inner);
    // Down while the inner lines are selected; released when disabled.
    InnerSelectedArrow->setChecked(inner && (s->fSelected & wpblInnerH) != 0);
    // Tests isHidden, not isVisible: Init calls this before the dialog is on screen, when
    // isVisible would be false for each control. isHidden is true only for a button hidden
    // explicitly, as Init does outside a table.
    const bool innerShown = inner && !InnerSelectedArrow->isHidden();
    // A column is one cell wide and has no vertical line inside; a row is one cell high and has no
    // horizontal one.
    PaintVVisible = innerShown && t != wpapColumn;
    PaintHVisible = innerShown && t != wpapRow;

    // With lines selected the buttons to switch them on and off appear, without any the hint on
    // creating new ones.
    const bool any = s->fSelected != 0;
    labSelectedHint->setVisible(any);
    DrawLineButton->setVisible(any);
    DontDrawLineButton->setVisible(any);
    labNewLinesHint->setVisible(!any);
    BtnLineColor->setIcon(SwatchIcon(
        s->fCurrColor >= 0 ? ColorToQColor(DocumentColor(s->fCurrColor)) : QColor(Qt::black)));
    PaintBox->update();
}

void TWPParagraphBord2::Exit() {
    // Gives the editor back the marking it had before Init. The test for FState makes sure that
    // Init has saved something to restore.
    if (FEditBox && FState) FEditBox->SetViewOptionsEx(fOldViewOptionsEx);
}

// --- line editing ---------------------------------------------------------------------

void TWPParagraphBord2::LineClick(int32_t lineMask) {
    if (!FState) return;
    // The line handlers all work this way: the state object decides what the click does to
    // selection and records, then the refresh repaints the diagram as its last step.
    FState->ClickLine(lineMask);
    UpdateBorderControls();
}

void TWPParagraphBord2::ArrowClick(int32_t lineMask) {
    if (!FState) return;
    FState->ToggleSelected(lineMask);
    UpdateBorderControls();
}

void TWPParagraphBord2::AllSelectedArrowClick() {
    if (!FState) return;
    FState->AllSelectedArrow();
    UpdateBorderControls();
}

void TWPParagraphBord2::InnerSelectedArrowClick() {
    if (!FState) return;
    FState->InnerSelectedArrow();
    UpdateBorderControls();
}

void TWPParagraphBord2::NoSelectedArrowClick() {
    if (!FState) return;
    FState->NoSelectedArrow();
    UpdateBorderControls();
}

void TWPParagraphBord2::DrawLineButtonClick(bool on) {
    if (!FState) return;
    FState->DrawSelected(on);
    UpdateBorderControls();
}

void TWPParagraphBord2::BorderTypeChange() {
    // ModLabClick also calls this directly to take over the type on show, so the guard does not
    // rely on a signal.
    if (FReading || !FState) return;
    FState->SetType(BorderTypeOfItem(BorderType->currentIndex()));
    UpdateBorderControls();
}

void TWPParagraphBord2::WidthComboChange() {
    if (FReading || !FState) return;
    const int i = WidthCombo->currentIndex();
    if (i < 0 || i >= kBorderWidthItemCount) return;
    // Does not touch the state itself: the width goes into the number field, whose OnChange runs
    // vePenWidthChange. Listed and typed widths thus take the same path.
    vePenWidth->SetValueAndNotify(kBorderWidthItems[i]);
}

void TWPParagraphBord2::vePenWidthChange() {
    if (FReading || !FState || vePenWidth->Undefined()) return;
    FState->SetWidth(vePenWidth->Value());
    // The typed width need not be in the list, so no item stays selected and the box paints
    // EditWidth instead.
    WidthCombo->setCurrentIndex(-1);
    WidthCombo->EditWidth = FState->fCurrWidth;
    WidthCombo->update();
    UpdateBorderControls();
}

void TWPParagraphBord2::BtnLineColorClick() {
    if (!FState) return;
    TColor colour = clNoColor;
    // Cancelling, or choosing no colour, leaves the line colour and its mark unchanged.
    if (!WPSelectColor(this, BtnLineColor, FEditBox, colour) || colour == clNoColor) return;
    TWPRTFDataCollectionBase* doc = FEditBox ? FEditBox->GetRTData() : nullptr;
    if (!doc || !doc->RTFProps()) return;
    // The records hold indexes into the document's colour table, so the chosen colour is added
    // there first and its index is passed on.
    const int32_t index = doc->RTFProps()->AddColor(colour);
    FReading = true;
    SelectColorItem(ColorComboBox, index);
    FReading = false;
    FState->SetColor(index);
    UpdateBorderControls();
}

void TWPParagraphBord2::ColorComboBoxChange() {
    if (FReading || !FState) return;
    int32_t index = FState->fCurrColor;
    // The item texts are the colour indexes themselves. With no item selected, as for index 20,
    // the colour in the state stays.
    if (ColorComboBox->currentIndex() >= 0) index = ColorComboBox->currentText().trimmed().toInt();
    FState->SetColor(index);
    UpdateBorderControls();
}

void TWPParagraphBord2::veSpaceChange() {
    if (FReading || !FState) return;
    FState->MarkSpacing();
    UpdateBorderControls();
}

void TWPParagraphBord2::BtnParColorClick() {
    if (!FState) return;
    TColor colour = clNoColor;
    int32_t index = 0;
    TWPRTFDataCollectionBase* doc = FEditBox ? FEditBox->GetRTData() : nullptr;
    if (WPSelectColor(this, BtnParColor, FEditBox, colour) && colour != clNoColor && doc &&
        doc->RTFProps())
        index = doc->RTFProps()->AddColor(colour);
    FReading = true;
    // Index 0 selects no item in the box.
    SelectColorItem(cbxShading, index > 0 ? index : -1);
    FReading = false;
    FState->SetBackground(index);
    PaintParBack->update();
    UpdateBorderControls();
}

void TWPParagraphBord2::cbxShadingChange() {
    if (FReading || !FState) return;
    // Without a selected item the index is -1; there is no fallback to a kept colour as in
    // ColorComboBoxChange.
    const int32_t index =
        cbxShading->currentIndex() >= 0 ? cbxShading->currentText().trimmed().toInt() : -1;
    FState->SetBackground(index);
    PaintParBack->update();
    UpdateBorderControls();
}

void TWPParagraphBord2::cpxShadingValueChange() {
    // An empty field is no value, so the shading stays as it was.
    if (FReading || !FState || cpxShadingValue->Undefined()) return;
    FState->SetShading(cpxShadingValue->Value());
    PaintParBack->update();
    UpdateBorderControls();
}

void TWPParagraphBord2::ModLabClick(int property) {
    // The range is tested before the cast, since the number comes from a position in fModLab.
    if (!FState || property < 0 || property > wpSetOuterBorderFlags) return;
    const auto p = TWPUpdateBorderProperty(property);
    if (FState->fCurrMode.contains(p))
        FState->fCurrMode.erase(p);
    else
        FState->fCurrMode.insert(p);
    UpdateBorderControls();
    // Runs the handler of the matching control, which takes the value on show into the state. The
    // properties for line switches have no such control and end in the default case.
    switch (p) {
    case wpSetBorderType:
        BorderTypeChange();
        break;
    case wpSetBorderWidth:
        WidthComboChange();
        break;
    case wpSetBorderColor:
        ColorComboBoxChange();
        break;
    case wpSetBorderSpacing:
        veSpaceChange();
        break;
    case wpSetParColor:
        cbxShadingChange();
        break;
    case wpSetParShading:
        cpxShadingValueChange();
        break;
    default:
        break;
    }
}

void TWPParagraphBord2::Reset1Click() {
    if (!FState) return;
    // Removes only the marks; the values in the edited records stay.
    FState->fCurrMode.clear();
    UpdateBorderControls();
}

bool TWPParagraphBord2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The first entry that matches decides which property a click on the shared labLines
        // toggles. The cast is valid because the event type was tested first.
        for (int i = 0; i < 7; ++i)
            if (watched == fModLab[i] &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                ModLabClick(i);
                // Ends the handling of this release here, so the label does not see it.
                return true;
            }
    }
    return TWPShadedForm::eventFilter(watched, event);
}

void TWPParagraphBord2::PaintBackSwatch(QPainter& p) {
    const QRect r = PaintParBack->rect();
    p.fillRect(r, palette().color(QPalette::Window));
    int32_t bg = 0;
    // Reads the edited record, not the source, so a new colour shows before it is applied. Without
    // a background colour only the window colour remains.
    if (FState && FState->Outer->AGet(WPAT_BGColor, bg)) {
        const int32_t shading = FState->Outer->AGetDef(WPAT_ShadingValue, 100);
        p.fillRect(r.adjusted(1, 1, -1, -1), ColorToQColor(ShadeColor(DocumentColor(bg), shading)));
    }
    p.setPen(palette().color(QPalette::Mid));
    // The pen adds a pixel to each dimension: for the 40 by 20 panel a rectangle of 39 by 19 just
    // touches the right and bottom edges.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// --- target and table walking ---------------------------------------------------------

void TWPParagraphBord2::SelectApplyMode(TWPParagraphBordApply target) {
    if (!FState) return;
    FState->fCurrApply = target;
    UpdateBorderControls();
    // Pending changes survive a change of target: values are read anew only when nothing is
    // marked. For columns and groups of rows ReadCurrentValues returns false, and the values on
    // show stay.
    if (FState->fCurrMode.empty() && ReadCurrentValues()) ResetEdited();
}

void TWPParagraphBord2::NavigateClick(QToolButton* button, bool ctrl) {
    TWPCustomRtfEdit* ed = FEditBox;
    TWPBorderEditState* s = FState.get();
    if (!ed || !s) return;
    // With the table as target, up and down go from table to table instead of from row to row.
    const bool table = s->fCurrApply == wpapTable;
    bool moved = false;
    if (button == btnUp) {
        moved = ed->MovePosition(table ? wpmTableUp : wpmRowUp, false);
    } else if (button == btnDown) {
        moved = ed->MovePosition(table ? wpmTableDown : wpmRowDown, false);
        ed->ShowCursor();
    } else if (button == btnPrev) {
        moved = ed->MovePosition(wpmColumnLeft, false);
    } else if (button == btnNext) {
        moved = ed->MovePosition(wpmColumnRight, false);
    }
    // After Apply the marks are empty but kept in fLastCurrMode. If the colour was applied to one
    // cell, a step to the next marks the colour again, and Apply gives that cell the same one.
    // With Ctrl held the marks stay empty.
    if (moved && s->fCurrMode.empty() && !s->fLastCurrMode.empty() && !ctrl) {
        // The same change again for the new place; the edited records
        // keep what they hold.
        s->fCurrMode = s->fLastCurrMode;
        ed->ShowCursor();
        UpdateBorderControls();
    }
    // Not reached with marks set, so a repeated change is not overwritten by the values of the new
    // place.
    if (s->fCurrMode.empty() && ReadCurrentValues()) ResetEdited();
}

// --- applying -------------------------------------------------------------------------

namespace {

// Every border code of a row and of its cells goes (recorded for undo).
void RemoveRowBorders(TWPRTFDataCollectionBase* doc, bool undo, TParagraph* row) {
    if (!row) return;
    auto clear = [&](TParagraph* p) {
        // Saved before the codes are deleted, because undo needs the former attributes.
        if (undo && doc) doc->UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeAttributes);
        p->ADelAllFromTo(kFirstBorderCode, kLastBorderCode);
        // Marks the paragraph to be measured again; ButUpdateClick relies on this when it
        // reformats.
        p->prop.insert(paprMustInit);
    };
    // The row can carry border codes itself, so it is cleared along with its cells.
    clear(row);
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        clear(c);
}

// Keeps an undo level open for as long as the object lives, so that it is closed on any way out of
// the block. A null document makes it do nothing. Copying is forbidden because each copy would end
// the level once more.
class UndoLevel {
public:
    explicit UndoLevel(TWPRTFDataCollectionBase* doc) : FDoc(doc) {
        if (FDoc) FDoc->StartUndolevel();
    }
    ~UndoLevel() {
        if (FDoc) FDoc->EndUndolevel();
    }
    UndoLevel(const UndoLevel&) = delete;
    UndoLevel& operator=(const UndoLevel&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
};

} // namespace

void TWPParagraphBord2::ButUpdateClick() {
    TWPCustomRtfEdit* ed = FEditBox;
    TWPBorderEditState* s = FState.get();
    if (!ed || !s) return;
    // Comes before the test of fCurrMode, so that the test sees the state as this call leaves it.
    s->CompletePending();
    // The editor is asked for permission to change only when something is marked.
    if (!s->fCurrMode.empty() && ed->Changing()) {
        TWPRTFDataCollectionBase* doc = ed->GetRTData();
        // Undo is recorded only with a document, with the option switched on and while the undo
        // buffer is not locked. Otherwise the level below gets a null document.
        const bool undo = doc && ed->EditOptions().contains(wpActivateUndo) && !doc->UndoLocked();
        // The removal of the old lines and the new ones are one undo step.
        UndoLevel level(undo ? doc : nullptr);
        // For a row or a table the old border codes go first, so that no cell keeps a setting of
        // its own that SetBorderProperties does not write anew. Other targets go straight to that
        // call.
        if (s->fCurrApply == wpapRow) {
            RemoveRowBorders(doc, undo, ed->TableRow());
        } else if (s->fCurrApply == wpapTable) {
            if (TParagraph* table = ed->Table())
                for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
                    RemoveRowBorders(doc, undo, r);
        }
        ed->SetBorderProperties(s->Inner.get(), s->Outer.get(), s->fCurrApply, s->fCurrMode);
    }
    // The changed paragraphs are marked for measuring; the rest keep theirs.
    ed->ReformatAll(false, true);
    // Copied before the clearing, because NavigateClick offers these marks again at the next
    // place.
    s->fLastCurrMode = s->fCurrMode;
    s->fCurrMode.clear();
    // Refreshing the controls changes at most the marking of the current
    // cell, row or table, which is painted, not laid out.
    UpdateBorderControls();
    ed->update();
}

void TWPParagraphBord2::ButOKClick() {
    // Applies first and closes then, so OK after Apply with nothing newly marked just closes the
    // dialog.
    ButUpdateClick();
    accept();
}

// --- the components -------------------------------------------------------------------

bool ExecuteBorderForm(TWPCustomAttrDlg* dlg, TWPCustomRtfEdit* editor, bool createAndFree,
                       const TWPParagraphBordApply* applyMode, TWPParagraphBord2*& formRef) {
    editor = ActiveEditBox(editor);
    if (!editor) return false;
    auto form = MakeWPForm<TWPParagraphBord2>(dlg);
    // Lets the component reach the dialog while it is open.
    formRef = form.get();
    // Runs on each return below: it restores the editor's view options and clears the caller's
    // pointer. Being declared after the form, it is destroyed before it, so the form still exists
    // when Exit is called.
    struct Done {
        TWPParagraphBord2* form;
        TWPParagraphBord2*& ref;
        ~Done() {
            form->Exit();
            ref = nullptr;
        }
    } done{form.get(), formRef};
    form->Init(editor);
    // Must follow Init, which creates the state and chooses a target itself; a given mode replaces
    // that choice.
    if (applyMode && form->FState) {
        form->FState->fCurrApply = *applyMode;
        form->UpdateBorderControls();
    }
    // With createAndFree the dialog is built and filled but not shown, and the result is false.
    if (createAndFree || !dlg->MayOpenDialog(form.get())) return false;
    dlg->ApplyFormBounds(form.get());
    form->adjustSize();
    // Only OK is reported as a change. What Apply has written before a Cancel stays in the
    // document, though the result is false.
    if (form->exec() != QDialog::Accepted) return false;
    dlg->ChangeApplied(editor);
    return true;
}

TWPParagraphBorderDlgEx::TWPParagraphBorderDlgEx(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkBorderDialog;
}

bool TWPParagraphBorderDlgEx::Execute() {
    if (!EditBox()) return false;
    // Passes its own FApplyMode, so the dialog opens with the target set in the component.
    return ExecuteBorderForm(this, EditBox(), FCreateAndFreeDialog, &FApplyMode, FForm);
}

TWPParagraphBorderDlg::TWPParagraphBorderDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkBorderDialog;
}

bool TWPParagraphBorderDlg::Execute() {
    if (!EditBox()) return false;
    // Passes no mode, so the target chosen by Init stands: the selection, else the cell or the
    // paragraph.
    return ExecuteBorderForm(this, EditBox(), FCreateAndFreeDialog, nullptr, FForm);
}

} // namespace verbora
