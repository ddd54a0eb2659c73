/*
 * Edits the paragraph attributes of the bound editor, carrying them between document and widgets
 * in a plain ParagraphPropValues record. Execute builds the form, hands it the editor and options,
 * sizes it and calls Prepare, which fills the lists, builds the preview and loads the state
 * through ReadParagraphPropValues. A change in a widget runs UpdateExample, which writes the
 * record into a demo paragraph, while Apply and OK write the same record into the editor with the
 * same WriteParagraphPropValues. FReading is set while code changes the widgets, so that their
 * change signals do not start a preview update halfway through.
 */
#include "engine/accessories/paragraph_dialog.h"

#include "engine/accessories/form_texts.h"
#include "engine/accessories/form_widgets.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/filler_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/edit_units.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_messages.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace verbora {

using kesto::platform::MulDiv;

// The order is shared with FEdits[0] to FEdits[4] and with ParagraphPropValues::lengths. The loops
// pair them by index alone, so reordering one without the others would write an indent into a
// different attribute.
const uint8_t kParagraphDialogLengthCodes[5] = {WPAT_IndentLeft, WPAT_IndentRight, WPAT_IndentFirst,
                                                WPAT_SpaceBefore, WPAT_SpaceAfter};

namespace {
// One line of text in the units of the "multiple" spacing edit; it is also the value shown when a
// paragraph has no line spacing of its own and inherits none.
constexpr int32_t kOneLine = 240;
} // namespace

// Turns the stored percentage into the edit's units: 150 % gives 150 * 240 / 100 = 360, one and a
// half lines.
int32_t LineHeightToSpacingValue(int32_t percent) {
    return MulDiv(percent, kOneLine, 100);
}

// The inverse, used on writing: 360 gives 360 * 100 / 240 = 150 %.
int32_t SpacingValueToLineHeight(int32_t value) {
    return MulDiv(value, 100, kOneLine);
}

// Asks for the own value first and falls back to the inherited one, keeping the two apart: an own
// value goes to value, an inherited one to undefinedValue. WriteParagraphPropValues ignores
// undefinedValue, so showing an inherited measurement does not turn it into an own one. With an
// empty `inherited`, as for a selection, a missing value leaves its field in the default state,
// which writes nothing.
ParagraphPropValues
ReadParagraphPropValues(const std::function<bool(uint8_t, int32_t&)>& own,
                        const std::function<bool(uint8_t, int32_t&)>& inherited) {
    ParagraphPropValues v;
    for (int i = 0; i < 5; ++i) {
        int32_t value = 0;
        if (own(kParagraphDialogLengthCodes[i], value)) {
            v.lengths[i].value = value;
        } else if (inherited) {
            // `own` takes the variable by reference and may have changed it even when it returned
            // false, so it is reset before the second question. An inherited value that is not
            // found counts as 0.
            value = 0;
            if (!inherited(kParagraphDialogLengthCodes[i], value)) value = 0;
            v.lengths[i].undefinedValue = value;
        }
    }
    // Line spacing: the own values first, then the inherited ones shown
    // grey; a paragraph with neither shows one line.
    int32_t value = 0;
    // WPAT_LineHeight is a percentage; WPAT_SpaceBetween carries its kind in the sign. A
    // SpaceBetween of -300 reads as "exactly" 300, and +300 as "at least" 300. If both are
    // present, the line height wins.
    if (own(WPAT_LineHeight, value)) {
        v.spacingType = wpSpacingMultiple;
        v.spacing.value = LineHeightToSpacingValue(value);
    } else if (own(WPAT_SpaceBetween, value)) {
        v.spacingType = value < 0 ? wpSpacingExactly : wpSpacingAtLeast;
        v.spacing.value = value < 0 ? -value : value;
    } else if (inherited) {
        if (inherited(WPAT_LineHeight, value)) {
            v.spacingType = wpSpacingMultiple;
            v.spacing.undefinedValue = LineHeightToSpacingValue(value);
        } else if (inherited(WPAT_SpaceBetween, value)) {
            v.spacingType = value < 0 ? wpSpacingExactly : wpSpacingAtLeast;
            v.spacing.undefinedValue = value < 0 ? -value : value;
        } else {
            v.spacingType = wpSpacingMultiple;
            v.spacing.undefinedValue = kOneLine;
        }
    }
    // List item 0 is the blank entry, so the attribute value is shifted by one: 0 (left) selects
    // item 1. With a selection and no common value the item stays -1, which leaves the alignment
    // alone on writing.
    if (own(WPAT_Alignment, value))
        v.alignmentItem = value + 1;
    else if (inherited && inherited(WPAT_Alignment, value))
        v.alignmentItem = value + 1;
    else if (inherited)
        v.alignmentItem = 1; // left, the default every paragraph inherits
    // The level is its own list index, because item 0 is "Body". It is not looked up among the
    // inherited values; without an own level the item stays -1.
    if (own(WPAT_NumberLevel, value)) v.outlineItem = value;
    return v;
}

// Separates three states of a field: defined is set, cleared by the user is deleted, and untouched
// is left as it is. The third keeps paragraphs in a selection different where they differed
// before. The target is reached only through Set and Del, so the preview paragraph and the editor
// follow identical rules.
void WriteParagraphPropValues(const ParagraphPropValues& v, const ParAttrAccess& to) {
    for (int i = 0; i < 5; ++i) {
        if (v.lengths[i].value)
            to.Set(kParagraphDialogLengthCodes[i], *v.lengths[i].value);
        else if (v.lengths[i].cleared)
            to.Del(kParagraphDialogLengthCodes[i]);
    }
    // A kind without a number writes nothing unless the user emptied the edit; otherwise an
    // inherited spacing shown grey would be stored as an own one. Past this test only the blank
    // kind can arrive without a value, which is why the other cases dereference it unchecked.
    if (!v.spacing.value && v.spacingType != wpSpacingBlank) {
        if (v.spacing.cleared) {
            to.Del(WPAT_LineHeight);
            to.Del(WPAT_SpaceBetween);
        }
    } else {
        switch (v.spacingType) {
        case wpSpacingBlank:
            to.Del(WPAT_LineHeight);
            to.Del(WPAT_SpaceBetween);
            break;
        // Each of the three kinds removes the attribute it does not use. A line height left behind
        // would win over WPAT_SpaceBetween at the next reading, and the dialog would show
        // "multiple" again.
        case wpSpacingMultiple:
            to.Del(WPAT_SpaceBetween);
            to.Set(WPAT_LineHeight, SpacingValueToLineHeight(*v.spacing.value));
            break;
        case wpSpacingAtLeast:
            to.Del(WPAT_LineHeight);
            to.Set(WPAT_SpaceBetween, *v.spacing.value);
            break;
        // The minus sign marks the exact kind: 300 in the edit is stored as -300, and reading
        // turns it back into 300.
        case wpSpacingExactly:
            to.Del(WPAT_LineHeight);
            to.Set(WPAT_SpaceBetween, -*v.spacing.value);
            break;
        default:
            break;
        }
    }
    // Item 0, the blank entry, deletes the attribute, and -1 matches neither branch, so an
    // alignment without a selected item is not touched.
    if (v.alignmentItem >= 1)
        to.Set(WPAT_Alignment, v.alignmentItem - 1);
    else if (v.alignmentItem == 0)
        to.Del(WPAT_Alignment);
    // "Body" is item 0 and is stored as the absence of a level, not as level 0.
    if (v.outlineItem >= 1)
        to.Set(WPAT_NumberLevel, v.outlineItem);
    else if (v.outlineItem == 0)
        to.Del(WPAT_NumberLevel);
}

// --- TWPParagraphProp -------------------------------------------------------------------

namespace {

// Undefined must be allowed because the edits also have to show "no common value" and inherited
// values. The name is set because the object name identifies the widget.
TWPValueEdit* MakeLengthEdit(QWidget* parent, const char* name) {
    auto* e = new TWPValueEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAvailableUnits({euInch, euCm, euPt});
    e->SetAllowUndefined(true);
    e->SetUnitType(DefaultDialogUnit());
    return e;
}

// The edit's grey inherited number is deliberately not returned as a value. `cleared` tells an
// edit the user emptied from one that was undefined from the start; the first deletes the
// attribute, the second leaves it.
ParEditValue EditValue(TWPValueEdit* e) {
    ParEditValue v;
    if (!e->Undefined())
        v.value = e->Value();
    else
        v.cleared = e->ChangeToUndefined();
    return v;
}

// The counterpart of EditValue. An own value goes before an inherited one, and with neither the
// edit is blank.
void ShowEditValue(TWPValueEdit* e, const ParEditValue& v) {
    if (v.value)
        e->SetValue(*v.value);
    else if (v.undefinedValue)
        e->SetUndefinedValue(*v.undefinedValue);
    else
        e->SetUndefined(true);
}

} // namespace

TWPParagraphProp::TWPParagraphProp(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPParagraphProp"));
    setWindowTitle(QStringLiteral("Paragraph"));
    auto* top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    top->addWidget(PageControl);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* g = new QGridLayout(TabSheet1);
    cbxAlignment = new QComboBox(TabSheet1);
    cbxAlignment->setObjectName(QStringLiteral("cbxAlignment"));
    cbxOutlineLevel = new QComboBox(TabSheet1);
    cbxOutlineLevel->setObjectName(QStringLiteral("cbxOutlineLevel"));
    cbxOutlineLevel->addItem(QStringLiteral("Body"));
    for (int i = 1; i <= 9; ++i)
        cbxOutlineLevel->addItem(QString::number(i));
    LeftIndent = MakeLengthEdit(TabSheet1, "LeftIndent");
    RightIndent = MakeLengthEdit(TabSheet1, "RightIndent");
    FirstIndent = MakeLengthEdit(TabSheet1, "FirstIndent");
    SpacingBefore = MakeLengthEdit(TabSheet1, "SpacingBefore");
    SpacingAfter = MakeLengthEdit(TabSheet1, "SpacingAfter");
    SpacingType = new QComboBox(TabSheet1);
    SpacingType->setObjectName(QStringLiteral("SpacingType"));
    SpacingBetween = MakeLengthEdit(TabSheet1, "SpacingBetween");
    // Line spacing is the one measurement that can also be counted in lines, so it gets euMultiple
    // in addition to the length units.
    SpacingBetween->SetAvailableUnits({euInch, euCm, euPt, euMultiple});

    g->addWidget(MakeLabel(TabSheet1, "labAlignment", QStringLiteral("Alignment:"), cbxAlignment),
                 0, 0);
    g->addWidget(cbxAlignment, 0, 1);
    g->addWidget(MakeLabel(TabSheet1, "labOutline", QStringLiteral("Outline:"), cbxOutlineLevel), 0,
                 2);
    g->addWidget(cbxOutlineLevel, 0, 3);
    g->addWidget(MakeLabel(TabSheet1, "labIndent", QStringLiteral("Indent"), nullptr), 1, 0);
    g->addWidget(MakeLabel(TabSheet1, "labLeft", QStringLiteral("Left:"), LeftIndent), 2, 0);
    g->addWidget(LeftIndent, 2, 1);
    g->addWidget(MakeLabel(TabSheet1, "labRight", QStringLiteral("Right:"), RightIndent), 3, 0);
    g->addWidget(RightIndent, 3, 1);
    g->addWidget(MakeLabel(TabSheet1, "labFirst", QStringLiteral("First Line:"), FirstIndent), 4,
                 0);
    g->addWidget(FirstIndent, 4, 1);
    g->addWidget(MakeLabel(TabSheet1, "labSpacing", QStringLiteral("Spacing"), nullptr), 1, 2);
    g->addWidget(MakeLabel(TabSheet1, "labBefore", QStringLiteral("Before:"), SpacingBefore), 2, 2);
    g->addWidget(SpacingBefore, 2, 3);
    g->addWidget(MakeLabel(TabSheet1, "labAfter", QStringLiteral("After:"), SpacingAfter), 3, 2);
    g->addWidget(SpacingAfter, 3, 3);
    g->addWidget(
        MakeLabel(TabSheet1, "labLineSpacing", QStringLiteral("Line spacing:"), SpacingType), 4, 2);
    g->addWidget(SpacingType, 4, 3);
    g->addWidget(MakeLabel(TabSheet1, "labAt", QStringLiteral("At:"), SpacingBetween), 5, 2);
    g->addWidget(SpacingBetween, 5, 3);
    // The place of the preview editor.
    auto* previewHost = new QWidget(TabSheet1);
    previewHost->setObjectName(QStringLiteral("Bevel1"));
    previewHost->setMinimumHeight(150);
    auto* hostLayout = new QVBoxLayout(previewHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    g->addWidget(previewHost, 6, 0, 1, 4);
    PageControl->addTab(TabSheet1, QStringLiteral("Indents/Spacing"));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* c = new QVBoxLayout(TabSheet2);
    chkPageBreak = MakeCheck(TabSheet2, "chkPageBreak", QStringLiteral("Pagebreak"));
    chkNewSection = MakeCheck(TabSheet2, "chkNewSection", QStringLiteral("New Section"));
    btnSectionProps =
        MakeButton(TabSheet2, "btnSectionProps", QStringLiteral("Section Properties"));
    chkKeep = MakeCheck(TabSheet2, "chkKeep", QStringLiteral("Don't break Paragraph"));
    chkKeepN = MakeCheck(TabSheet2, "chkKeepN", QStringLiteral("Keep Paragraph with next"));
    chkNoProof = MakeCheck(TabSheet2, "chkNoProof", QStringLiteral("No Spellcheck"));
    chkNoWordwrap = MakeCheck(TabSheet2, "chkNoWordwrap", QStringLiteral("No Wordwrap"));
    for (QWidget* w : {static_cast<QWidget*>(chkPageBreak), static_cast<QWidget*>(chkNewSection),
                       static_cast<QWidget*>(btnSectionProps), static_cast<QWidget*>(chkKeep),
                       static_cast<QWidget*>(chkKeepN), static_cast<QWidget*>(chkNoProof),
                       static_cast<QWidget*>(chkNoWordwrap)})
        c->addWidget(w);
    c->addStretch(1);
    PageControl->addTab(TabSheet2, QStringLiteral("Control"));

    auto* buttons = new QHBoxLayout;
    ButOpenTabs = MakeButton(this, "ButOpenTabs", QStringLiteral("Tab Stops..."));
    ButUpdate = MakeButton(this, "ButUpdate", QStringLiteral("Apply"));
    ButOK = MakeButton(this, "ButOK", QStringLiteral("OK"));
    ButOK->setDefault(true);
    ButCancel = MakeButton(this, "ButCancel", QStringLiteral("Cancel"));
    buttons->addWidget(ButOpenTabs);
    buttons->addStretch(1);
    buttons->addWidget(ButUpdate);
    buttons->addWidget(ButOK);
    buttons->addWidget(ButCancel);
    top->addLayout(buttons);

    // The first five follow kParagraphDialogLengthCodes. SpacingBetween comes last, outside the
    // loops over five, because its meaning depends on SpacingType.
    FEdits[0] = LeftIndent;
    FEdits[1] = RightIndent;
    FEdits[2] = FirstIndent;
    FEdits[3] = SpacingBefore;
    FEdits[4] = SpacingAfter;
    FEdits[5] = SpacingBetween;
    for (TWPValueEdit* e : FEdits) {
        e->OnChange = [this](TWPValueEdit*) { UpdateExample(); };
        e->OnUnitChange = [this](TWPValueEdit* s) { SpacingBetweenUnitChange(s); };
    }
    // currentIndexChanged also fires when code changes the index, which is why UpdateExample
    // checks FReading.
    connect(cbxAlignment, &QComboBox::currentIndexChanged, this, [this] { UpdateExample(); });
    connect(cbxOutlineLevel, &QComboBox::currentIndexChanged, this, [this] { UpdateExample(); });
    // `activated` fires on a user's choice only. With currentIndexChanged, loading the state in
    // FormActivate would run SpacingTypeClick and replace the paragraph's spacing with one line.
    connect(SpacingType, &QComboBox::activated, this, [this] { SpacingTypeClick(); });
    connect(ButUpdate, &QPushButton::clicked, this, [this] { ButUpdateClick(); });
    connect(ButOK, &QPushButton::clicked, this, [this] { ButOKClick(); });
    connect(ButCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ButOpenTabs, &QPushButton::clicked, this, [this] { ButOpenTabsClick(); });
    connect(chkPageBreak, &QCheckBox::clicked, this, [this] { chkPageBreakClick(); });

    // The preview: a read-only editor in the place of the bevel.
    FPreview = new TWPCustomRtfEdit(previewHost);
    FPreview->setObjectName(QStringLiteral("PreviewEditor"));
    hostLayout->addWidget(FPreview);
}

TWPParagraphProp::~TWPParagraphProp() = default;

void TWPParagraphProp::LoadLocStrings() {
    TWPShadedForm::LoadLocStrings();
    LoadTabAndListTexts(LocStringName(), this);
}

TWPValueEdit* const* TWPParagraphProp::Edits() const {
    return FEdits;
}

// Needs the form's final width, since the page width is computed from it. The filler text is
// inserted straight into the editor's data, and its second paragraph becomes FDemoPar, the one
// UpdateExample writes to.
void TWPParagraphProp::PreparePreview() {
    TWPCustomRtfEdit* p = FPreview;
    p->Clear();
    p->SetLayoutMode(wplayPageGap);
    TWPViewOptions view = p->ViewOptions();
    view.insert(wpCenterPaintPages);
    view.insert(wpDrawPageMarginLines);
    p->SetViewOptions(view);
    const QColor face = palette().color(QPalette::Window);
    // TColor holds red in the lowest byte and blue in the third, the reverse of the usual RGB
    // notation: red 1, green 2, blue 3 gives 0x030201.
    p->SetPaperColor(TColor(face.red() | (face.green() << 8) | (face.blue() << 16)));
    TTextHeader* header = p->GetRTData()->Header();
    header->SetLeftMargin(0);
    header->SetRightMargin(0);
    // At the preview's zoom of 50 % the page takes 60 % of the form's width.
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Pixels to inches to twips, then divided by the zoom. A form 460 pixels wide at 96 dpi gives
    // 276 pixels, 2.875 inches, 4140 twips and, at 50 %, a page width of 8280.
    header->SetPageWidth(int32_t(width() * 0.6 / dpi * 1440 / 0.5));
    p->SetReadonly(true);
    p->SetZooming(50);
    TParagraph* first = InsertFillerText(p->GetRTData(), {6, 30, 6}, 0);
    FDemoPar = first ? first->NextPar() : nullptr;
    p->ReformatAll(true, true);
}

// The lists must be filled before FormActivate selects items in them, and the preview must exist
// before FormActivate ends with UpdateExample. The SpacingType items follow TWPSpacingTypeItem,
// and the alignment items follow the attribute values shifted by one for the blank entry.
void TWPParagraphProp::Prepare() {
    SpacingType->clear();
    SpacingType->addItem(QString());
    SpacingType->addItem(GetEngineMessage(meSpacingMultiple));
    SpacingType->addItem(GetEngineMessage(meSpacingAtLeast));
    SpacingType->addItem(GetEngineMessage(meSpacingExact));
    cbxAlignment->clear();
    cbxAlignment->addItem(QString());
    for (TWPVCLString m : {meDiaAlLeft, meDiaAlCenter, meDiaAlRight, meDiaAlJustified})
        cbxAlignment->addItem(GetEngineMessage(m));
    PreparePreview();
    FormActivate();
}

// Loads the editor's state into the widgets. It runs under FReading, so the many index and value
// changes do not each reformat the preview from a half-loaded form.
void TWPParagraphProp::FormActivate() {
    FReading = true;
    const bool tabs = FOptions.contains(wpShowParControl);
    PageControl->tabBar()->setVisible(tabs);
    PageControl->setTabVisible(1, tabs);
    PageControl->setCurrentIndex(0);
    for (TWPValueEdit* e : FEdits) {
        e->SetUnitType(DefaultDialogUnit());
        e->SetAllowUndefined(true);
    }
    FirstIndent->SetAllowNegative(true);

    TWPCustomRtfEdit* ed = FEditBox;
    // The paragraph at the cursor may have changed since the cursor last
    // read it; the dialog shows what it holds now.
    if (ed && ed->TextCursor()) ed->TextCursor()->WritingTextAttr()->SetNeedReadAttributes(true);
    TParagraph* ref = nullptr;
    // The reference paragraph exists only without a selection; several paragraphs may inherit
    // different values, so `inherited` then stays empty and nothing is shown grey.
    if (ed && !ed->IsSelected()) ref = ed->ActiveParagraph();
    std::function<bool(uint8_t, int32_t&)> own = [ed](uint8_t code, int32_t& v) {
        return ed && ed->AGet(code, v);
    };
    // A selection shows what all its paragraphs hold. The editor would
    // answer a value they differ in with the cursor paragraph's, and OK
    // would give it to every one of them though nobody changed it.
    if (ed && ed->IsSelected() && ed->TextCursor()) {
        TWPSelectedTextAttrInterface* selected = ed->TextCursor()->SelectedTextAttr();
        selected->SetNeedReadAttributes(true);
        own = [selected](uint8_t code, int32_t& v) { return selected->AGet(code, v); };
    }
    std::function<bool(uint8_t, int32_t&)> inherited;
    if (ref) inherited = [ref](uint8_t code, int32_t& v) { return ref->AGetInherited(code, v); };
    const ParagraphPropValues v = ReadParagraphPropValues(own, inherited);
    for (int i = 0; i < 5; ++i)
        ShowEditValue(FEdits[i], v.lengths[i]);
    SpacingType->setCurrentIndex(v.spacingType);
    // The unit is switched before the value is shown, because 360 means one and a half lines here
    // and not a length in twips.
    if (v.spacingType == wpSpacingMultiple) SpacingBetween->SetUnitType(euMultiple);
    ShowEditValue(SpacingBetween, v.spacing);
    cbxAlignment->setCurrentIndex(v.alignmentItem);
    cbxOutlineLevel->setCurrentIndex(v.outlineItem);

    TWPRTFDataBlock* block = ed ? ed->ActiveText() : nullptr;
    // Remembered for ButUpdateClick, which leaves page break, section and keep settings alone
    // unless the cursor's text is the body and the options ask for the sheet.
    FControlUsable = tabs && block && block->Kind() == wpIsBody;
    PageControl->setTabVisible(1, FControlUsable);
    TParagraph* par = ed ? ed->ActiveParagraph() : nullptr;
    if (FControlUsable && par) {
        // The first paragraph has nothing before it to break from. The disabled box also makes
        // ApplyControlSheet skip the page break.
        chkPageBreak->setEnabled(par->prev() != nullptr);
        chkPageBreak->setChecked(par->IsNewPage());
        chkNewSection->setVisible(FOptions.contains(wpShowSectionProps));
        chkNewSection->setChecked(chkPageBreak->isChecked() && par->prop.contains(paprNewSection));
        const bool keep = FOptions.contains(wpShowKeepControl);
        chkKeep->setVisible(keep);
        chkKeepN->setVisible(keep);
        chkKeep->setChecked(par->AGetDef(WPAT_ParKeep, 0) != 0);
        chkKeepN->setChecked(par->AGetDef(WPAT_ParKeepN, 0) != 0);
        chkNoProof->setVisible(FOptions.contains(wpShowNoProof));
        chkNoProof->setChecked((par->AGetDef(WPAT_ParFlags, 0) & kParFlagNoSpellCheck) != 0);
        chkNoWordwrap->setVisible(FOptions.contains(wpShowNoWordWrap));
        chkNoWordwrap->setChecked(par->AGetDef(WPAT_NoWrap, 0) != 0);
        // setChecked does not emit clicked, so the dependent widgets are brought into line by
        // hand.
        chkPageBreakClick();
    }
    // Must be cleared before the call below, which returns at once while it is set.
    FReading = false;
    UpdateExample();
}

ParagraphPropValues TWPParagraphProp::Values() const {
    ParagraphPropValues v;
    for (int i = 0; i < 5; ++i)
        v.lengths[i] = EditValue(FEdits[i]);
    v.spacingType = SpacingType->currentIndex();
    v.spacing = EditValue(SpacingBetween);
    v.alignmentItem = cbxAlignment->currentIndex();
    v.outlineItem = cbxOutlineLevel->currentIndex();
    return v;
}

// Writes the widgets' state into the demo paragraph. It does nothing while FReading is set or
// before PreparePreview has found that paragraph, which covers signals fired while Prepare first
// fills the lists.
void TWPParagraphProp::UpdateExample() {
    if (FReading || !FDemoPar) return;
    TParagraph* par = FDemoPar;
    ParagraphPropValues v = Values();
    WriteParagraphPropValues(v, {{},
                                 [par](uint8_t code, int32_t value) { par->ASet(code, value); },
                                 [par](uint8_t code) { par->ADel(code); }});
    // The blank type also empties the edit in the preview.
    if (v.spacingType == wpSpacingBlank && !SpacingBetween->Undefined()) {
        // Emptying the edit may report a change, which would call this method again; the flag
        // stops that.
        FReading = true;
        SpacingBetween->SetUndefined(true);
        FReading = false;
    }
    // The attributes were written into the paragraph behind the preview's
    // back: it is laid out anew, not only the paragraphs it knows changed.
    FPreview->ReformatAll(true, true);
}

// Gives the spacing edit a unit and number that fit the chosen kind. The single steps are kept
// from the preview by FReading, and one update follows at the end.
void TWPParagraphProp::SpacingTypeClick() {
    FReading = true;
    switch (SpacingType->currentIndex()) {
    case wpSpacingBlank:
        SpacingBetween->SetUndefined(true);
        break;
    case wpSpacingMultiple:
        SpacingBetween->SetUnitType(euMultiple);
        SpacingBetween->SetValue(kOneLine);
        SpacingBetween->SetUndefined(false);
        break;
    case wpSpacingAtLeast:
    case wpSpacingExactly:
        // A number of lines makes no sense as a length, so leaving "multiple" restarts at 0 in the
        // unit of the neighbouring edit. Going between "at least" and "exactly" keeps the number,
        // since both are lengths.
        if (SpacingBetween->UnitType() == euMultiple) {
            SpacingBetween->SetUnitType(SpacingBefore->UnitType());
            SpacingBetween->SetValue(0);
            SpacingBetween->SetUndefined(false);
        }
        break;
    default:
        break;
    }
    FReading = false;
    UpdateExample();
}

// Connected to all six edits despite its name: a length unit picked in one becomes the shared
// dialog unit and is passed on to the others.
void TWPParagraphProp::SpacingBetweenUnitChange(TWPValueEdit* Sender) {
    const TWPEditUnit unit = Sender->UnitType();
    // Switching the line spacing to lines does not change the shared unit.
    if (unit == euMultiple) return;
    SetDefaultDialogUnit(unit);
    for (TWPValueEdit* e : FEdits) {
        // A spacing edit that counts lines keeps doing so; forcing a length unit on it would
        // contradict the "multiple" kind.
        if (e == SpacingBetween && e->UnitType() == euMultiple) continue;
        if (e->UnitType() != unit) e->SetUnitType(unit);
    }
}

// The measurements and lists go through the editor, which applies them to the selection or the
// current paragraph, while the control sheet changes the cursor's paragraph alone. Reformatting
// comes last so that it covers both.
void TWPParagraphProp::ButUpdateClick() {
    TWPCustomRtfEdit* ed = FEditBox;
    if (!ed) return;
    ParagraphPropValues v = Values();
    WriteParagraphPropValues(v, {{},
                                 [ed](uint8_t code, int32_t value) { ed->ASet(code, value); },
                                 [ed](uint8_t code) { ed->ADel(code); }});
    if (FControlUsable) ApplyControlSheet();
    ed->ReformatAll(false, true);
}

// Expects a non-null FEditBox, which ButUpdateClick has checked. The page break is handled first,
// because the section step asks IsNewPage and must see the new state.
void TWPParagraphProp::ApplyControlSheet() {
    TWPCustomRtfEdit* ed = FEditBox;
    TParagraph* par = ed->ActiveParagraph();
    if (!par) return;
    if (chkPageBreak->isEnabled() && chkPageBreak->isChecked() != par->IsNewPage()) {
        par->SetIsNewPage(chkPageBreak->isChecked());
        ed->ShowCursor();
    }
    if (par->IsNewPage() && chkNewSection->isVisible() &&
        chkNewSection->isChecked() != par->prop.contains(paprNewSection)) {
        // Unticking erases just the flag and leaves SectionID in place. Ticking again therefore
        // only restores the flag when an ID exists, and a new section is started when it is 0.
        if (!chkNewSection->isChecked())
            par->prop.erase(paprNewSection);
        else if (par->SectionID != 0)
            par->prop.insert(paprNewSection);
        else
            par->StartNewSection(true);
    }
    auto flag = [par](QCheckBox* box, uint8_t code) {
        // A box whose option is off is hidden and must not change the attribute. isHidden concerns
        // the box itself, so one on a sheet that is not in front is still written.
        if (box->isHidden()) return;
        if (box->isChecked())
            par->ASet(code, 1);
        else
            par->ADel(code);
    };
    flag(chkKeep, WPAT_ParKeep);
    flag(chkKeepN, WPAT_ParKeepN);
    flag(chkNoWordwrap, WPAT_NoWrap);
    // This switch is a single bit of WPAT_ParFlags, so it is added or removed by mask instead of
    // going through the helper, which sets or deletes a whole attribute.
    if (!chkNoProof->isHidden()) {
        if (chkNoProof->isChecked())
            par->ASetAdd(WPAT_ParFlags, kParFlagNoSpellCheck);
        else
            par->ASetDel(WPAT_ParFlags, kParFlagNoSpellCheck);
    }
}

void TWPParagraphProp::ButOKClick() {
    ButUpdateClick();
    accept();
}

void TWPParagraphProp::ButOpenTabsClick() {
    if (OnEditTabsClick) OnEditTabsClick(this);
    // The handler may have opened another window, so the form is brought back to the front once it
    // returns.
    raise();
    activateWindow();
}

// A new section can only start at a page break, so both section widgets follow that box. Also
// called from FormActivate to set the initial state.
void TWPParagraphProp::chkPageBreakClick() {
    const bool on = chkPageBreak->isChecked();
    chkNewSection->setEnabled(on);
    btnSectionProps->setEnabled(on);
}

// --- TWPParagraphPropDlg ------------------------------------------------------------------

TWPParagraphPropDlg::TWPParagraphPropDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkParagraphDialog;
}

bool TWPParagraphPropDlg::Execute() {
    if (!EditBox()) return false;
    // Form() must not return a form that is gone. The form belongs to the unique_ptr handed to
    // ExecuteModal, and this guard resets the raw pointer on every way out of Execute, an
    // exception included.
    struct FormReset {
        TWPParagraphProp*& f;
        ~FormReset() { f = nullptr; }
    } reset{FForm};
    return ExecuteModal(
        [this] {
            auto form = MakeWPForm<TWPParagraphProp>(this);
            // The raw pointer is taken before the move in the next statement empties the
            // unique_ptr.
            FForm = form.get();
            return std::unique_ptr<TWPShadedForm>(std::move(form));
        },
        [this](TWPShadedForm* f, TWPCustomRtfEdit* editor) {
            auto* form = static_cast<TWPParagraphProp*>(f);
            form->FDialog = this;
            form->FEditBox = editor;
            // FormActivate reads the options and the editor, so both are set before Prepare.
            form->FOptions = Options;
            if (OnEditTabsClick) {
                form->OnEditTabsClick = OnEditTabsClick;
            } else {
                form->ButOpenTabs->hide();
            }
            if (OnSectionPropsClick) {
                // The handler is copied into the connection, so assigning OnSectionPropsClick
                // later does not affect a form already open. Using the form as context ends the
                // connection with it.
                auto call = OnSectionPropsClick;
                QObject::connect(form->btnSectionProps, &QPushButton::clicked, form,
                                 [call, form] { call(form); });
            } else {
                form->btnSectionProps->hide();
            }
            if (AutoUpdate) form->ButUpdate->hide();
            // Comes before Prepare because the preview page is sized from the form's width. Each
            // dimension is raised on its own: a hint of 500 x 300 becomes 500 x 420.
            form->resize(form->sizeHint().expandedTo(QSize(460, 420)));
            form->Prepare();
        });
}

} // namespace verbora
