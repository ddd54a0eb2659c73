/*
 * Builds the insert-table form and turns its entries into a table in the editor.
 * TWPTableDlg::Execute creates the form, hands it the editor, decides whether nesting is offered
 * and fills the two lists, and only then resets the entries to their starting values. The OK
 * button runs ApplyTable, which reads the entries, has the editor add the table, then sets width,
 * margin and cursor on the result. The list positions carry meaning: the alignment index is cast
 * to the enum and border index 0 means borders, so filling order and reading code must change
 * together.
 */
#include "engine/accessories/insert_table_dialog.h"

#include "engine/accessories/value_edit.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_messages.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace verbora {

namespace {

const char* const kCaption = "Insert Table";
const char* const kColumnsCaption = "Number of Columns:";
const char* const kRowsCaption = "Number of Rows:";
const char* const kAlignmentCaption = "Alignment:";
const char* const kBorderCaption = "Border:";
const char* const kWidthCaption = "Width:";
const char* const kNestCaption = "Create nested Table:";
const char* const kOkCaption = "&Ok";
const char* const kCancelCaption = "Cancel";

constexpr int32_t kStartCount = 2;
constexpr int32_t kFullWidth = 100;
// Three digits are needed for the full width of 100 but also admit numbers up to 999, so the
// change handlers and ApplyTable still have to limit what was typed.
constexpr int kDigits = 3;

TWPValueEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* e = new TWPValueEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAvailableUnits({});
    e->SetUnitType(euStandard);
    e->NoUnitText = true;
    e->setMaxLength(kDigits);
    return e;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

// The width of the text area of the editor's section.
int32_t TextAreaWidth(TWPCustomRtfEdit* editor) {
    // The active section decides, because its page size and margins can differ from the
    // document's; the document's text area is the fallback. A page 12240 wide with margins of 1440
    // on both sides gives 9360. Margins wider than the page give 0, not a negative width.
    if (TWPRTFSectionProps* s = editor->ActiveSection())
        return std::max(0, s->PageWidth() - s->LeftMargin() - s->RightMargin());
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    return doc ? std::max(0, doc->PageTextAreaWidth()) : 0;
}

} // namespace

// Shares out the part of W the table leaves free: half of it goes to the left when centred, the
// whole of it when right-aligned. With W 9000 and 50 percent, rest is 50, so centred gives 9000 *
// 50 / 200 = 2250 and right gives 9000 * 50 / 100 = 4500. Percentages outside 0 to 100 are clamped
// first, so the margin cannot turn negative for a positive W.
int32_t WPTableLeftMargin(int32_t W, int32_t WidthPercent, TWPTableDialogAlignment Alignment) {
    const int32_t rest = kFullWidth - std::clamp(WidthPercent, 0, kFullWidth);
    switch (Alignment) {
    case wptaCenter:
        return kesto::platform::MulDiv(W, rest, 2 * kFullWidth);
    case wptaRight:
        return kesto::platform::MulDiv(W, rest, kFullWidth);
    default:
        return 0;
    }
}

// --- TWPTableDialog -----------------------------------------------------------------

TWPTableDialog::TWPTableDialog(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPTableDialog"));
    setWindowTitle(QString::fromLatin1(kCaption));
    seColumns = NumberEdit(this, "seColumns");
    seRows = NumberEdit(this, "seRows");
    seWidth = NumberEdit(this, "seWidth");
    CmbBxAlignment = new QComboBox(this);
    CmbBxAlignment->setObjectName(QStringLiteral("CmbBxAlignment"));
    CmbBxBorder = new QComboBox(this);
    CmbBxBorder->setObjectName(QStringLiteral("CmbBxBorder"));
    cbNestTable = new QCheckBox(QString::fromLatin1(kNestCaption), this);
    cbNestTable->setObjectName(QStringLiteral("cbNestTable"));
    cbNestTable->setLayoutDirection(Qt::RightToLeft);
    // Stays hidden unless Execute finds that nesting is offered; ApplyTable ignores the check mark
    // of a hidden box.
    cbNestTable->hide();
    btnOk = new QPushButton(QString::fromLatin1(kOkCaption), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QString::fromLatin1(kCancelCaption), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ShowBord = new QPushButton(this);
    ShowBord->setObjectName(QStringLiteral("ShowBord"));
    ShowBord->hide();
    // The labels come after the entry fields because each takes its field as buddy, and the
    // pointer must already be set.
    labColumns = Label(this, "labColumns", kColumnsCaption, seColumns);
    labRows = Label(this, "labRows", kRowsCaption, seRows);
    labAlignment = Label(this, "labAlignment", kAlignmentCaption, CmbBxAlignment);
    labBorder = Label(this, "labBorder", kBorderCaption, CmbBxBorder);
    labWidth = Label(this, "labWidth", kWidthCaption, seWidth);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(labColumns, 0, 0);
    grid->addWidget(seColumns, 0, 1);
    grid->addWidget(labRows, 1, 0);
    grid->addWidget(seRows, 1, 1);
    grid->addWidget(labAlignment, 2, 0);
    grid->addWidget(CmbBxAlignment, 2, 1);
    grid->addWidget(labBorder, 3, 0);
    grid->addWidget(CmbBxBorder, 3, 1);
    grid->addWidget(labWidth, 4, 0);
    grid->addWidget(seWidth, 4, 1);
    grid->addWidget(cbNestTable, 5, 0, 1, 2, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addSpacing(8);
    column->addLayout(buttons);

    // Whole tables only: no count below 1, no width above the text area.
    for (TWPValueEdit* e : {seColumns, seRows})
        e->OnChange = [](TWPValueEdit* Sender) {
            if (Sender->IntValue() < 1) Sender->SetValue(1);
        };
    // Only the upper limit is enforced while typing; a width below 1 is raised to 1 when
    // ApplyTable reads it.
    seWidth->OnChange = [](TWPValueEdit* Sender) {
        if (Sender->IntValue() > kFullWidth) Sender->SetValue(kFullWidth);
    };
    // The form closes only when a table was made, so after a failure the entries are still there
    // for another try.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (ApplyTable()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Both lists are still empty here, so this call sets just the three numbers; Execute calls it
    // again after filling the lists.
    ResetValues();
}

void TWPTableDialog::ResetValues() {
    seColumns->SetValue(kStartCount);
    seRows->SetValue(kStartCount);
    seWidth->SetValue(kFullWidth);
    // Left is index 1, so the list needs at least two entries before it can be selected.
    if (CmbBxAlignment->count() > wptaLeft) CmbBxAlignment->setCurrentIndex(wptaLeft);
    if (CmbBxBorder->count() > 0) CmbBxBorder->setCurrentIndex(0);
}

void TWPTableDialog::DoShow() {
    TWPShadedForm::DoShow();
    ResetValues();
}

// Limits the entries once more by itself, since it does not rely on the change handlers having
// run. Without an editor, or when TableAdd returns no cell, it returns false before touching
// cursor or table properties.
bool TWPTableDialog::ApplyTable() {
    TWPCustomRtfEdit* editor = EditBox;
    if (!editor) return false;
    const int32_t cols = std::max(1, seColumns->IntValue());
    const int32_t rows = std::max(1, seRows->IntValue());
    const int32_t width = std::clamp(seWidth->IntValue(), 1, kFullWidth);
    TWPTableAddOptions options;
    // Index 0 is the "yes" entry Execute puts first. An empty list reports -1 and so gives a table
    // without borders.
    if (CmbBxBorder->currentIndex() == 0) options.insert(wptblActivateBorders);
    // isHidden tells whether the box itself was hidden, which holds independently of the form
    // being on screen; isVisible would also be false while the form is not shown.
    if (!cbNestTable->isHidden() && cbNestTable->isChecked())
        options.insert(wptblAllowNestedTables);
    TParagraph* cell = editor->TableAdd(cols, rows, options);
    if (!cell) return false;
    // Puts the cursor at the start of the cell TableAdd returned, so typing goes on inside the new
    // table.
    if (TWPRTFDataCursor* cur = editor->TextCursor()) {
        cur->active_paragraph = cell;
        cur->active_posinpar = 0;
    }
    TParagraph* table = cell->ParentTable();
    if (table && width < kFullWidth) {
        // The attribute is written in hundredths of a percent: 50 percent becomes 5000. At full
        // width nothing is written, and alignment is skipped too, as there is no free space to
        // shift the table into.
        table->ASet(WPAT_BoxWidth_PC, width * 100);
        const auto alignment = TWPTableDialogAlignment(CmbBxAlignment->currentIndex());
        if (alignment == wptaCenter || alignment == wptaRight)
            table->ASet(WPAT_BoxMarginLeft,
                        WPTableLeftMargin(TextAreaWidth(editor), width, alignment));
        table->prop.insert(paprMustInit);
    }
    // A table that ends its paragraph chain gets a standard paragraph behind it, which leaves a
    // place for text after the table.
    if (table && !table->NextPar()) {
        TParagraph* after = table->AppendNewPar(true);
        after->SetParagraphType(wpIsSTDPar);
    }
    // Comes last, so that the reformat covers the width, the margin and the added paragraph
    // together.
    editor->DelayedReformat();
    editor->Repaint();
    return true;
}

// --- TWPTableDlg --------------------------------------------------------------------

TWPTableDlg::TWPTableDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkTableDialog;
}

// Nesting needs the cursor inside a table in either case. With wpNestingAsInEditOptions set, the
// editor's own option decides and wpAllowTableInTable has no influence; without it,
// wpAllowTableInTable decides alone.
bool TWPTableDlg::NestingOffered(TWPCustomRtfEdit* editor) const {
    const bool inTable = editor && editor->Table() != nullptr;
    if (FOptions.contains(wpNestingAsInEditOptions))
        return inTable && editor->EditOptions().contains(wpAllowCreateTableInTable);
    return inTable && FOptions.contains(wpAllowTableInTable);
}

// Independent of NestingOffered: the box can be checked while hidden, which has no effect on the
// table made.
bool TWPTableDlg::NestingDefault(TWPCustomRtfEdit* editor) const {
    return editor && editor->Table() != nullptr && FOptions.contains(wpDefaultTableInTable);
}

bool TWPTableDlg::Execute() {
    return ExecuteModal(
        [this] { return MakeWPForm<TWPTableDialog>(this); },
        [this](TWPShadedForm* form, TWPCustomRtfEdit* editor) {
            auto* f = static_cast<TWPTableDialog*>(form);
            f->EditBox = editor;
            f->Options = FOptions;
            f->cbNestTable->setVisible(NestingOffered(editor));
            f->cbNestTable->setChecked(NestingDefault(editor));
            f->CmbBxBorder->clear();
            f->CmbBxBorder->addItems({GetEngineMessage(meDiaYes), GetEngineMessage(meDiaNo)});
            f->CmbBxAlignment->clear();
            // The order must match TWPTableDialogAlignment (centre 0, left 1, right 2), because
            // ApplyTable casts the index straight to that enum.
            f->CmbBxAlignment->addItems({GetEngineMessage(meDiaAlCenter),
                                         GetEngineMessage(meDiaAlLeft),
                                         GetEngineMessage(meDiaAlRight)});
            // Must follow the filling of both lists, since clearing them dropped their selection.
            f->ResetValues();
        });
}

} // namespace verbora
