// The main window's commands that put school material into the text: text
// modules from the text-module store, text fields, the field dialogs,
// deleting fields, bookmarks, document variables, the in-place check box
// and the cloze text; and the click on a text-block choice field.
#include "app/shell/main_window.h"

#include "app/shell/field_names.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/school_forms.h"
#include "app/shell/school_interface.h"
#include "engine/document/block_contents.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_finder.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace kesto {

using namespace verbora;

namespace {
const QString kMarkTextFirst =
    QStringLiteral("Bitte zunächst den gewünschten Text mit der Maus markieren");
const QString kNoFieldDeleted =
    QStringLiteral("An dieser Textposition konnte kein Datenfeld gelöscht werden.");
const QString kNativeFormat = QString::fromLatin1(verbora::WPNativeFormatName);
// The two entries of "&Textfeld" with a command of their own; every other
// entry names its field in its status tip.
const QString kPageOfPages = QStringLiteral("Seite n von z");
const QString kAskedField = QStringLiteral("Feld...");
const QString kPageField = QStringLiteral("PAGE");
const QString kPagesField = QStringLiteral("NUMPAGES");
const QString kPageWord = QStringLiteral("Seite ");
const QString kOfWord = QStringLiteral(" von ");
const QString kTextFieldCaption = QStringLiteral("Textfeld einfügen");
const QString kTextFieldPrompt = QStringLiteral("Feldname");
const QString kBookmarkCaption = QStringLiteral("Textmarke einfügen");
const QString kBookmarkPrompt = QStringLiteral("Name:");
const QString kBookmarkDefault = QStringLiteral("Feld");
const QString kVariableCaption = QStringLiteral("Variable");
const QString kVariablePrompt = QStringLiteral("Name");
const QString kValueCaption = QStringLiteral("Wert");
const QString kValuePrompt = QStringLiteral("Text");
// The in-place check box of "Check-Box": half a centimetre wide, group 1,
// number 1, the box at position 2 with margins of 8, no caption, unchecked.
const QString kCheckBoxName = QStringLiteral("CB_");
const QString kCheckBoxClass = QStringLiteral("inkmoor.check");
constexpr int32_t kCheckBoxFieldWidth = 1000;
constexpr int32_t kCheckBoxFieldHeight = -1;
constexpr int32_t kCheckBoxWidth = 283; // 0.5 cm
constexpr char16_t kDeleteChar = 127;

// Blanks and control characters off both ends.
QString TrimBlanks(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && s[from].unicode() <= u' ')
        ++from;
    while (to > from && s[to - 1].unicode() <= u' ')
        --to;
    return s.mid(from, to - from);
}

// The gap of the cloze text: a blank, then "_ " for every character.
QString ClozeGap(const QString& word) {
    return QStringLiteral(" ") + QStringLiteral("_ ").repeated(word.toUcs4().size());
}
} // namespace

// --- text modules ---------------------------------------------------------------

void TfrmText::muTextbauInsertClick() {
    CloseTBSelect();
    // The caret stays where it is; only a selecting mode ends.
    FEditor->SetCPPosition(FEditor->CPPosition());
    FEditor->Refresh();
    FEditor->ShowCursor();
    const QString text = KtGetTB();
    if (!text.isEmpty()) {
        KtInsertModuleText(FEditor, text);
        FEditor->ChangeApplied();
    }
    FEditor->Refresh();
    FEditor->setFocus();
}

void TfrmText::mnuTextbauInsertFromTableClick() {
    const QString text = KtGetTBTextFromTable(true);
    // A cancelled table window answers with nothing: the selection stays
    // (replacing it by nothing would delete the selected text).
    if (!text.isEmpty()) KtInsertModuleText(FEditor, text);
    FEditor->ReformatAll(false, true);
}

void TfrmText::mnuTextbauEditClick() {
    CloseTBSelect();
    KtShowTBTable(this);
}

void TfrmText::mnuSaveTextAsTB_TXTClick(TTextModuleSource source) {
    if (!FEditor->IsSelected()) {
        platform::ShowPlainMessage(kMarkTextFirst);
        return;
    }
    // The native format is 7-bit text (other characters as references).
    const QString text = source == TTextModuleSource::Formatted
                             ? QString::fromLatin1(FEditor->AsANSIString(kNativeFormat, true))
                             : TrimBlanks(FEditor->SelText());
    QString code, collection, group;
    KtDLGTBNewFromText(this, text, code, collection, group);
}

void TfrmText::pmnuTextblockauswahlfeldClick() {
    FEditor->InputTextFieldName(kTextblockField, QString(), QString());
}

void TfrmText::TextObjectClick(TWPTextObj* obj, bool& ignore) {
    (void)ignore;
    if (!obj || obj->Name() != kTextblockField) return;
    try {
        const QString text = KtGetTBTextFromTable(false);
        TWPRTFDataCursor* cur = FEditor->TextCursor();
        TParagraph* par = obj->ParentPar();
        const int32_t at = par ? par->PositionOfObject(obj) + 1 : 0;
        // The text goes in right behind the field, which from now on is no
        // choice field any more and shows nothing. Where the caret cannot
        // go the text goes nowhere else and the field stays.
        if (!text.isEmpty() && cur && at > 0) {
            FEditor->HideSelection();
            if (cur->MoveTo(par, at, true) && cur->active_paragraph == par &&
                cur->active_posinpar == at) {
                obj->SetName(QString());
                KtInsertModuleText(FEditor, text);
            }
        }
    } catch (...) {
        FEditor->ReformatAll(false, true);
        throw;
    }
    FEditor->ReformatAll(false, true);
}

// --- text fields and the field dialogs ------------------------------------------

void TfrmText::mnuTOClick(QAction* entry) {
    if (!entry) return;
    if (entry->text() == kPageOfPages) {
        FEditor->InputString(kPageWord);
        FEditor->InputTextFieldName(kPageField);
        FEditor->InputString(kOfWord);
        FEditor->InputTextFieldName(kPagesField);
    } else if (entry->text() == kAskedField) {
        QString name;
        if (KtUi().InputQuery(this, kTextFieldCaption, kTextFieldPrompt, name) && !name.isEmpty())
            FEditor->InputTextFieldName(name);
    } else if (!entry->statusTip().isEmpty()) {
        FEditor->InputTextFieldName(entry->statusTip());
    }
}

void TfrmText::mnuDatenfeldInsertClick() {
    CloseTBSelect();
    ShowDatenfeldDialog(FEditor);
}

void TfrmText::mnuFormularfeldInsertClick() {
    CloseTBSelect();
    ShowFormularfeldDialog(FEditor, nullptr);
}

void TfrmText::mnuInsertAnkreuzfeldClick() {
    CloseTBSelect();
    ShowAnkreuzfeldDialog(FEditor);
}

void TfrmText::mnuDeleteFieldClick() {
    if (!FEditor->DeleteFieldAtCP()) platform::ShowPlainMessage(kNoFieldDeleted);
    FEditor->Refresh();
    FEditor->setFocus();
}

void TfrmText::btDeleteFieldClick() {
    if (FEditor->CurrentEditField().isEmpty()) return;
    FEditor->ChangeApplied();
    // The field's text is selected (without its tags, which protection
    // keeps in form view) and deleted as by the Delete key.
    FEditor->SelectFieldAtCP(false, false);
    FEditor->SetCPPosition(FEditor->CPPosition());
    FEditor->InputString(QString(QChar(kDeleteChar)));
    FEditor->ReformatAll(false, true);
    FEditor->setFocus();
    FEditor->SetModified(true);
}

void TfrmText::btShowFelderClick() {
    if (TCharacterAttr* marks = FEditor->GetRTData()->SpecialTextAttr(wpInsertpoints))
        marks->SetHidden(!marks->Hidden());
    FEditor->Refresh();
}

void TfrmText::mnuInsertAuswahltextClick() {
    DLGAuswahltextInsert(FEditor);
}

// --- bookmarks and document variables -------------------------------------------

void TfrmText::mnuBookmarkInsertClick() {
    QString name;
    if (!KtUi().InputQuery(this, kBookmarkCaption, kBookmarkPrompt, name)) return;
    if (name.isEmpty()) name = kBookmarkDefault;
    FEditor->BookmarkInput(name, true);
    FEditor->Refresh();
}

void TfrmText::mnuRTFVariableClick() {
    CloseTBSelect();
    DLGRTFVariableSet(FEditor);
}

void TfrmText::mnuRTFVariableInsertClick() {
    QString name;
    if (!KtUi().InputQuery(this, kVariableCaption, kVariablePrompt, name)) return;
    // An input box: closed without OK it answers with its empty default.
    QString value;
    if (!KtUi().InputQuery(this, kValueCaption, kValuePrompt, value)) value.clear();
    TWPRTFExtraDataCollection* variables = FEditor->RTFVariables();
    if (!variables) return;
    variables->AddString(name, value, false);
    // The variable is saved with the document: closing must ask.
    FEditor->SetModified(true);
}

// --- the in-place check box --------------------------------------------------------

void TfrmText::pmnuInsertInplaceEditorClick() {
    TWPTextObj* obj =
        FEditor->InputInplaceEdit(kCheckBoxName, kCheckBoxClass, kCheckBoxFieldWidth,
                                  kCheckBoxFieldHeight, QString(), QString(), QString());
    if (!obj) return;
    obj->SetWidth(kCheckBoxWidth);
    auto* control = dynamic_cast<TWPOEditControl*>(TWPTextObj::ObjRef(obj));
    TVerboraInplaceEditorAbstractBase* box =
        control && control->LocalParagraph() ? control->LocalParagraph()->InplaceEditor() : nullptr;
    if (box) {
        box->group = 1;
        box->number = 1;
        box->SetGUIProp(WPINPL_BOXPOS, 2);
        box->SetGUIProp(WPINPL_MARGIN_V, 8);
        box->SetGUIProp(WPINPL_MARGIN_H, 8);
        box->SetGUIStrProp(WPINPL_CAPTION, QString());
        box->SetGUIProp(WPINPL_CHECKED, 0);
    }
    FEditor->ReformatAll(false, true);
}

// --- the cloze text --------------------------------------------------------------------

void TfrmText::acLueckentextExecute() {
    CloseTBSelect();
    std::unique_ptr<TKtLueckentextForm> form =
        KtForms().Lueckentext ? KtForms().Lueckentext(this) : nullptr;
    if (!form || !form->execute()) return;
    const QString word = form->edSuchwort;
    form.reset();
    // An empty word would make the finder search its last text again.
    if (word.isEmpty()) return;
    TWPTextFinder* finder = FEditor->Finder();
    if (!finder) return;
    // The finder goes on after its last match: the cloze text starts at the
    // beginning of the document.
    finder->ToStart();
    const int32_t replaced = finder->ReplaceAll(word, ClozeGap(word));
    FEditor->SetCPPosition(0);
    if (replaced > 0) {
        FEditor->ChangeApplied();
        FEditor->ReformatAll(false, true);
    }
    FEditor->Refresh();
}

// --- binding ---------------------------------------------------------------------------

void TfrmText::BindFieldCommands() {
    const TfrmTextMenus& m = FMenus;
    const auto bind = [this](QAction* a, void (TfrmText::*command)()) {
        if (a) connect(a, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    bind(m.mnuTextbausteinEinfuegen, &TfrmText::muTextbauInsertClick);
    bind(m.mnuTextbausteineTabelle, &TfrmText::mnuTextbauInsertFromTableClick);
    bind(m.mnuTextbausteinsammlung, &TfrmText::mnuTextbauEditClick);
    bind(m.mnuTextblockauswahlfeld, &TfrmText::pmnuTextblockauswahlfeldClick);
    bind(m.mnuDatenfeld, &TfrmText::mnuDatenfeldInsertClick);
    bind(m.mnuFormularfeld, &TfrmText::mnuFormularfeldInsertClick);
    bind(m.mnuAnkreuzfelder, &TfrmText::mnuInsertAnkreuzfeldClick);
    bind(m.mnuFeldLoeschen, &TfrmText::mnuDeleteFieldClick);
    bind(m.mnuAuswahltext, &TfrmText::mnuInsertAuswahltextClick);
    bind(m.mnuTextmarke, &TfrmText::mnuBookmarkInsertClick);
    bind(m.mnuDokumentvariable, &TfrmText::mnuRTFVariableClick);
    bind(m.mnuRFTVariable, &TfrmText::mnuRTFVariableInsertClick);
    bind(m.mnuCheckBox, &TfrmText::pmnuInsertInplaceEditorClick);
    bind(m.mnuLueckentext, &TfrmText::acLueckentextExecute);
    if (m.pmnuTBNurText)
        connect(m.pmnuTBNurText, &QAction::triggered, this,
                [this] { mnuSaveTextAsTB_TXTClick(TTextModuleSource::PlainText); });
    if (m.pmnuTBFormatiert)
        connect(m.pmnuTBFormatiert, &QAction::triggered, this,
                [this] { mnuSaveTextAsTB_TXTClick(TTextModuleSource::Formatted); });
    if (m.mnuTextfeld && m.mnuTextfeld->menu())
        for (QAction* entry : m.mnuTextfeld->menu()->actions())
            connect(entry, &QAction::triggered, this, [this, entry] { mnuTOClick(entry); });
    if (m.btnDeleteField)
        connect(m.btnDeleteField, &QPushButton::clicked, this, [this] { btDeleteFieldClick(); });
    if (m.btnFieldMarks)
        connect(m.btnFieldMarks, &QPushButton::clicked, this, [this] { btShowFelderClick(); });
}

void TfrmText::BindFieldEvents() {
    FEditor->OnTextObjectClick = [this](TWPCustomRtfEdit*, TWPTextObj* obj, TWPObject*,
                                        bool& ignore) { TextObjectClick(obj, ignore); };
}

} // namespace kesto
