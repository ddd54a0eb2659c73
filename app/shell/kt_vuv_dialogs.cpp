// The wrappers that show the program's editor dialogs for an editor, the
// table properties and the rotated cell text.
#include "app/shell/kt_vuv.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/school_forms.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kesto {

using namespace verbora;

// Connects an editor to forms built by factories kept in one shared table, which is created on
// first use. A modal call builds a form, fills in its fields, runs it, and copies the results into
// the document only after OK. The field dialogs instead live on in a second shared record and are
// pointed at an editor when they are shown again. Table edits first locate table, row and cell
// from the active paragraph, then compare what the form gives back with what it showed. Changes
// that affect the layout end in a full reformat.
TKtFormFactories& KtForms() {
    static TKtFormFactories forms;
    return forms;
}

namespace {

// Gives null both for an empty factory entry and for a factory that returns no form, so callers
// need a single test before they touch the fields. The unique_ptr owns the form, which is why an
// exception from execute still destroys it.
template <class Form>
std::unique_ptr<Form> MakeForm(const TKtFormFactory<Form>& factory, QWidget* owner,
                               const QString& caption) {
    if (!factory) return nullptr;
    std::unique_ptr<Form> form = factory(owner);
    if (form) form->SetCaption(caption);
    return form;
}

// The top-level window around the editor, so a modal form belongs to the whole window and not to
// the editor widget; null for a null editor.
QWidget* OwnerOf(TWPCustomRtfEdit* editor) {
    return editor ? editor->window() : nullptr;
}

void Reformat(TWPCustomRtfEdit* editor) {
    editor->ReformatAll(true, true);
    editor->Refresh();
}

// The editor may have no attribute entry for insert points; then nothing is shown or changed.
void ShowMarks(TWPCustomRtfEdit* editor) {
    if (TCharacterAttr* marks = editor->GetRTData()->SpecialTextAttr(wpInsertpoints))
        marks->SetHidden(false);
}

// QPointer does not own its widget and turns null when the widget is destroyed. That is how a form
// that freed itself is noticed and built anew instead of being reached through a dangling pointer.
struct ModelessDialogs {
    QPointer<QWidget> Formularfeld, Datenfeld, Ankreuzfeld;
};
ModelessDialogs& Modeless() {
    static ModelessDialogs d;
    return d;
}

// Takes the pointer by reference, so a newly built form is stored in the shared record for the
// next call. Three cases: a visible dialog is only brought to the front and keeps its editor and
// names, a hidden one is reused with the new editor, and a missing one is built first.
void ShowModeless(QPointer<QWidget>& instance, const TKtFieldDialogFactory& factory,
                  TWPCustomRtfEdit* editor, const QStringList* names) {
    try {
        editor->Refresh();
        if (instance && instance->isVisible()) {
            instance->activateWindow();
            instance->setFocus();
            return;
        }
        if (!instance) {
            if (!factory) return;
            instance = factory(editor->parentWidget());
            if (!instance) return;
        }
        // The record holds plain widgets, so the field-dialog interface has to be asked for. A
        // form without it is still shown, just without names or editor. Names go in before the
        // editor, and null names leave the dialog's present list alone.
        auto* dialog = dynamic_cast<TKtFieldDialog*>(instance.data());
        if (dialog) {
            if (names) dialog->SetFieldNames(*names);
            dialog->SetEditor(editor);
        }
        instance->show();
    } catch (...) {
        // A dialog that fails to show leaves the editor as it is.
    }
}

// A missing attribute, a null paragraph and a stored 0 all read as 0. The table properties rely on
// this when the caret has no row or cell.
int32_t Attr(TParagraph* p, uint8_t code) {
    int32_t v = 0;
    return p && p->AGet(code, v) ? v : 0;
}

// The counterpart of Attr: 0 is stored by removing the attribute, so reading it back gives 0 again
// and no explicit zero stays in the paragraph.
void SetOrDelete(TParagraph* p, uint8_t code, int32_t value) {
    if (!p) return;
    if (value != 0)
        p->ASet(code, value);
    else
        p->ADel(code);
}

// The twips of a length the table form gives back in centimetres. The form
// shows two decimals and gives back what it shows: a length left as shown
// is the one the table held (LibreOffice's 9355 twips, not 9354).
int32_t TwipsOfFormCm(double cm, int32_t held) {
    // The tolerance absorbs floating-point noise but lies well below the form's step of 0.01. With
    // 9355 twips held, 16.50 comes back as 9355, while 16.51 differs by 0.01 and is converted. A
    // held 0 shown as 0.00 stays 0.
    const double shown = std::round(TwipsToCm(held) * 100) / 100;
    return std::abs(cm - shown) < 0.001 ? held : CmToTwips(cm);
}

bool Selected(TParagraph* p) {
    return p->prop.contains(paprIsSelected) || p->prop.contains(paprCellIsSelected);
}

// The cells of the table marked as selected.
std::vector<TParagraph*> SelectedCells(TParagraph* table) {
    // Walks only the direct rows of the table and their direct cells, so cells of a table nested
    // inside a cell are not collected. The table must not be null.
    std::vector<TParagraph*> cells;
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar())
            if (Selected(cell)) cells.push_back(cell);
    return cells;
}

} // namespace

void DLGRTFVariableSet(TWPCustomRtfEdit* editor) {
    if (!editor) return;
    auto form = MakeForm(KtForms().RTFVariableSet, OwnerOf(editor),
                         QStringLiteral(" Dokumentvariable einfügen"));
    if (form && form->execute()) WriteRTFVariable(editor, form->edName, form->edWert);
}

bool DLGEditorOptions(QWidget* owner, TWPCustomRtfEdit* editor) {
    auto form =
        MakeForm(KtForms().EditorOptions, owner, QStringLiteral("Textverarbeitung anpassen"));
    if (!form || !form->execute()) return false;
    // The options can be changed without an editor; OK then still answers true.
    if (editor) {
        editor->SetModified(true);
        editor->Refresh();
    }
    return true;
}

void DLGAuswahltextInsert(TWPCustomRtfEdit* editor) {
    if (!editor) return;
    auto form =
        MakeForm(KtForms().Hyperlink, OwnerOf(editor), QStringLiteral("Auswahltext einfügen"));
    if (!form) return;
    // Reuses the hyperlink form with other labels: the link text carries the default text and the
    // link address carries the comma-separated choices, and both are inserted as a hyperlink.
    form->lbText = QStringLiteral("Standardtext");
    form->lbLink = QStringLiteral("Auswahlmöglichkeiten (durch Komma getrennt)");
    if (!form->execute()) return;
    editor->InputHyperlink(form->LinkText, form->LinkURL);
    Reformat(editor);
}

void DLGAbsatzkontrolle(TWPCustomRtfEdit* editor) {
    if (!editor) return;
    auto form = MakeForm(KtForms().Absatzkontrolle, OwnerOf(editor),
                         QStringLiteral("Zeilen- und Seitenumbruch"));
    if (!form) return;
    // The form works on the editor it is given here, so after OK only the new layout is left to
    // do.
    form->Editor = editor;
    if (form->execute()) Reformat(editor);
}

void DLGWatermark(TWPCustomRtfEdit* editor, const QString& text) {
    if (!editor) return;
    auto form =
        MakeForm(KtForms().Watermark, OwnerOf(editor), QStringLiteral(" Formularhintergrund"));
    if (!form) return;
    form->Editor = editor;
    form->Text = text;
    if (!form->execute()) return;
    editor->SetModified(true);
    Reformat(editor);
}

void DLGNotentabelleInsert(QWidget* owner, TWPCustomRtfEdit* editor) {
    auto form = MakeForm(KtForms().NotentabelleInsert, owner,
                         QStringLiteral("Hilfsmittel - Tabelle mit Zensurenfeldern erstellen"));
    if (!form) return;
    form->Editor = editor;
    // The answer is not used: this function neither reformats nor marks the document as modified
    // after the form closes.
    form->execute();
}

void DLGTabelleAnkreuzfelderInsert(QWidget* owner, TWPCustomRtfEdit* editor) {
    auto form = MakeForm(KtForms().TabelleAnkreuzfelder, owner,
                         QStringLiteral("Hilfsmittel - Tabelle mit Ankreuzfeldern erstellen"));
    if (!form) return;
    form->Editor = editor;
    form->execute();
}

void ShowFormularfeldDialog(TWPCustomRtfEdit* editor, const QStringList* fieldNames) {
    if (!editor) return;
    // Makes the insert-point marks visible before ShowModeless, whose refresh comes first and so
    // repaints the editor with them, even if no form is registered.
    ShowMarks(editor);
    ShowModeless(Modeless().Formularfeld, KtForms().Formularfeld, editor, fieldNames);
}

void ShowDatenfeldDialog(TWPCustomRtfEdit* editor) {
    if (!editor) return;
    ShowMarks(editor);
    ShowModeless(Modeless().Datenfeld, KtForms().Datenfeld, editor, nullptr);
}

void ShowAnkreuzfeldDialog(TWPCustomRtfEdit* editor) {
    if (!editor) return;
    ShowModeless(Modeless().Ankreuzfeld, KtForms().Ankreuzfeld, editor, nullptr);
}

// Null before the first showing and again once the form is destroyed; a hidden form is still
// returned.
QWidget* FormularfeldDialog() {
    return Modeless().Formularfeld.data();
}
QWidget* DatenfeldDialog() {
    return Modeless().Datenfeld.data();
}
QWidget* AnkreuzfeldDialog() {
    return Modeless().Ankreuzfeld.data();
}

void DLGTabelleneigenschaften(QWidget* owner, TWPCustomRtfEdit* editor) {
    if (!editor) return;
    TParagraph* par = editor->ActiveParagraph();
    TParagraph* table = par ? par->ParentTable() : nullptr;
    if (!table) {
        ShowTaskMessage(owner, kNoTable, kPutCursorInTable, QStringLiteral("I"));
        return;
    }
    TParagraph* row = par->ParentRow();
    TParagraph* cell = par->ParentCellFromTable(table);
    auto form =
        MakeForm(KtForms().Tabelleneigenschaften, owner, QStringLiteral("Tabelleneigenschaften"));
    if (!form) return;
    // The held values are kept in twips for the whole call, because the form works in rounded
    // centimetres and the later comparisons need the exact originals.
    const int32_t tableWidth = Attr(table, WPAT_BoxWidth);
    const int32_t align = Attr(table, WPAT_Box_Align);
    const int32_t cellWidth = Attr(cell, WPAT_COLWIDTH);
    const int32_t rowHeight = Attr(row, WPAT_BoxMinHeight);
    form->eTableName = table->Name();
    form->eTableWidth = TwipsToCm(tableWidth);
    // Attribute value 8 is list entry 1, 16 is entry 2 and anything else entry 0; the write-back
    // below uses the same mapping in reverse.
    form->cbTableBoxAlign = align == 8 ? 1 : align == 16 ? 2 : 0;
    form->eCellWidth = TwipsToCm(cellWidth);
    form->eRowHeight = TwipsToCm(rowHeight);
    form->cbRowheightFormat = Attr(row, WPAT_BoxMaxHeight) > 0 ? 1 : 0;
    form->cbVertAlign = Attr(cell, WPAT_VertAlignment);
    form->TableEnabled = true;
    form->RowEnabled = row != nullptr;
    form->CellEnabled = cell != nullptr;
    // What the form shows, as its lists give it back untouched.
    const int shownAlign = std::clamp(form->cbTableBoxAlign, 0, 2);
    // A value outside the list is compared as its nearest entry: a stored vertical alignment of 5
    // counts as 2, so a form that returns 2 causes no write and the 5 stays.
    const int shownFormat = std::clamp(form->cbRowheightFormat, 0, 1);
    const int shownVert = std::clamp(form->cbVertAlign, 0, 2);
    if (!form->execute()) return;

    // Only what the user changed is written: over selected cells and rows
    // the form shows those of the cursor, and a value left as shown would
    // give them all the cursor cell's width or alignment.
    const bool selection = editor->IsSelected();
    const std::vector<TParagraph*> cells =
        selection ? SelectedCells(table) : std::vector<TParagraph*>{};
    // Falls back to the caret's cell when there is a selection but no cell of this table is
    // marked, and does nothing when there is no cell either.
    const auto forCells = [&](auto apply) {
        if (selection && !cells.empty())
            for (TParagraph* c : cells)
                apply(c);
        else if (cell)
            apply(cell);
    };
    const int32_t newCellWidth = TwipsOfFormCm(form->eCellWidth, cellWidth);
    if (newCellWidth != cellWidth)
        forCells([&](TParagraph* c) { SetOrDelete(c, WPAT_COLWIDTH, newCellWidth); });
    const int vert = form->cbVertAlign;
    if (vert != shownVert)
        forCells([&](TParagraph* c) {
            SetOrDelete(c, WPAT_VertAlignment, vert == 1 || vert == 2 ? vert : 0);
        });
    const int32_t newHeight = TwipsOfFormCm(form->eRowHeight, rowHeight);
    // Height and format are written together, so a change in either one counts. If the height was
    // 0 and stays 0, a changed format alone writes nothing, since there is no height to fix.
    const bool rowChanged = newHeight != rowHeight || form->cbRowheightFormat != shownFormat;
    if (row && rowChanged && (rowHeight != 0 || newHeight != 0)) {
        const auto applyRow = [&](TParagraph* r) {
            if (newHeight > 0) {
                r->ASet(WPAT_BoxMinHeight, newHeight);
                // Entry 1 makes the height exact by setting minimum and maximum alike: 567 twips
                // gives 567 for both. Entry 0 keeps 567 as the minimum and removes the maximum, so
                // the row may grow.
                if (form->cbRowheightFormat == 1)
                    r->ASet(WPAT_BoxMaxHeight, newHeight);
                else
                    r->ADel(WPAT_BoxMaxHeight);
            } else {
                r->ADel(WPAT_BoxMinHeight);
                r->ADel(WPAT_BoxMaxHeight);
            }
        };
        // The caret's row is changed even when it is not marked; the loop then skips it and takes
        // the other marked rows.
        applyRow(row);
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
            if (r != row && Selected(r)) applyRow(r);
    }
    const int32_t newTableWidth = TwipsOfFormCm(form->eTableWidth, tableWidth);
    // Alignment is written only if the table had a width before or has one now; with both at 0 it
    // stays as it was.
    if (tableWidth != 0 || newTableWidth != 0) {
        if (newTableWidth != tableWidth) SetOrDelete(table, WPAT_BoxWidth, newTableWidth);
        const int entry = form->cbTableBoxAlign;
        if (entry != shownAlign)
            SetOrDelete(table, WPAT_Box_Align, entry == 1 ? 8 : entry == 2 ? 16 : 0);
    }
    // Runs after every OK, even if no measure changed, because the name is always taken over.
    table->SetName(form->eTableName);
    Reformat(editor);
    editor->SetModified(true);
}

void TableInsertTextRotate(TWPCustomRtfEdit* editor, const QString& text, int angle) {
    if (!editor) return;
    TParagraph* par = editor->ActiveParagraph();
    TParagraph* table = par ? par->ParentTable() : nullptr;
    TParagraph* cell = table ? par->ParentCellFromTable(table) : nullptr;
    if (!cell) {
        ShowTaskMessage(OwnerOf(editor), kNoTable, kPutCursorInCell, QStringLiteral("I"));
        return;
    }
    QString value = text;
    // The prompt appears only for an empty argument, and cancelling it leaves the cell unchanged.
    if (value.isEmpty() &&
        !KtUi().InputQuery(OwnerOf(editor), QStringLiteral("Gedrehten Text eingeben"),
                           QStringLiteral("Text"), value))
        return;
    TWPTextObjTextRenderMode mode;
    switch (angle) {
    case 90:
        mode.insert(wpTextRotate90);
        break;
    case 180:
        mode.insert(wpTextRotate180);
        break;
    case 270:
        mode.insert(wpTextRotate270);
        break;
    // Any other angle, 0 included, ends here before the cell is touched.
    default:
        return;
    }
    cell->SetTextObject(QString(), value, mode, 0);
    Reformat(editor);
    editor->SetModified(true);
}

} // namespace kesto
