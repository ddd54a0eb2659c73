// The standard dialogs of the rich-text component: the save question, find
// and replace, the font, and the questions for a hyperlink, a merge field
// and a bookmark; and the filter texts of the file dialogs.
#include "engine/editor/rich_text.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/find_replace_dialogs.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/wp_messages.h"
#include "platform/numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <utility>

namespace verbora {

namespace {
// A search text equal to this marker stands for the current selection, cut to kSelectedMaxLength
// characters; InitialSearchText does the exchange.
constexpr char kSelectedParam[] = "@SELECTED@";
constexpr int kSelectedMaxLength = 60;
constexpr char kMergeFieldTextFormat[] = "[%1]";
// The afs codes are bit positions, so each is shifted into a mask; the masks can then be joined
// and tested in one style value.
constexpr int32_t kBold = 1 << afsBold, kItalic = 1 << afsItalic, kUnderline = 1 << afsUnderline,
                  kStrikeOut = 1 << afsStrikeOut;

// Keys are ignored while a question of the component is open.
struct KeyLock {
    TWPCustomRtfEdit* e;
    // The state found at construction is put back, not plain false, so a lock taken inside another
    // one leaves the outer lock in force.
    bool was;
    explicit KeyLock(TWPCustomRtfEdit* editor) : e(editor), was(editor->KeyInLock()) {
        e->SetKeyInLock(true);
    }
    ~KeyLock() { e->SetKeyInLock(was); }
};

// A one-line question; false when it was not confirmed.
bool AskText(QWidget* owner, const QString& caption, const QString& prompt, QString& value) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setInputMode(QInputDialog::TextInput);
    // The value is both the proposed text and the answer: on cancel it keeps what the caller
    // passed in. A confirmed empty text still counts as an answer and returns true.
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------

QStringList WPFilterToQt(const QString& Filter) {
    QStringList out;
    // Labels and pattern lists alternate between the bars. "Text|*.txt;*.asc" has the parts "Text"
    // and "*.txt;*.asc" and becomes the one entry "Text (*.txt *.TXT *.asc *.ASC)".
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Steps over label and pattern pairs; a last label without a pattern part makes no entry.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // Linux names are case-sensitive: each pattern both ways.
            for (const QString& v : {t.toLower(), t.toUpper()})
                if (!patterns.contains(v)) patterns << v;
        }
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

// Gives the 1-based number of the first entry that holds the file's extension, 0 when none does or
// the name has no extension. With "Web|*.htm|Text|*.txt" and "a.TXT" the search is for "*.TXT"; it
// matches at i = 2, so the result is 2 / 2 + 1 = 2.
int32_t WPGetFilterIndex(const QString& Filter, const QString& FileName) {
    const QString suffix = QFileInfo(FileName).suffix();
    if (suffix.isEmpty()) return 0;
    const QString wanted = QStringLiteral("*.") + suffix.toUpper();
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (int i = 0; i < parts.size(); i += 2) {
        const QString entry =
            parts[i] + QLatin1Char('|') + (i + 1 < parts.size() ? parts[i + 1] : QString());
        // Both sides are in upper case, so case plays no part. This looks for a substring in label
        // and patterns together: "*.HTM" is also found in an entry that lists just "*.html".
        if (entry.toUpper().contains(wanted)) return i / 2 + 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The save question
// ---------------------------------------------------------------------------

bool TWPCustomRichText::CanClose() {
    if (!Modified()) return true;
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    GetEngineMessage(meSaveChangedText),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
    case QMessageBox::Yes:
        // With empty arguments Save takes the remembered file name, or asks for one through SaveAs
        // when there is none. A failed save or a cancelled file dialog gives false, so the text
        // stays open with its changes.
        return Save(QString(), QString());
    // Escape ends here too, since Qt takes the Cancel button as the box's escape button.
    case QMessageBox::Cancel:
        return false;
    case QMessageBox::No:
        // The changes are given up: with the flag cleared, a second CanClose does not ask again.
        SetModified(false);
        return true;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// Find and replace
// ---------------------------------------------------------------------------

namespace {
QString InitialSearchText(TWPCustomRtfEdit* editor, const QString& param) {
    if (param != QLatin1String(kSelectedParam)) return param;
    // Without a document there is no cursor to ask for a selection, so the marker yields an empty
    // text.
    return editor->Memo()->HasData()
               ? editor->Memo()->Cursor()->GetSelTextW().left(kSelectedMaxLength)
               : QString();
}
} // namespace

bool TWPCustomRichText::FindDialog(const QString& InitialText) {
    // Find and replace are not left open side by side: each of the two methods closes the other's
    // dialog first.
    if (TWPFindDialog* replace = WPReplaceDialog(false)) replace->close();
    TWPFindDialog* find = WPFindDialog(true);
    // An empty argument leaves the text of the previous search in the field. The marker without a
    // document empties it.
    if (!InitialText.isEmpty()) find->FindEdit()->setText(InitialSearchText(this, InitialText));
    // The dialog is obtained without naming an editor, so it has to be tied to this one on each
    // call.
    find->Bind(this);
    find->DownButton()->setChecked(true);
    find->MatchCaseBox()->setChecked(false);
    find->WholeWordBox()->setChecked(false);
    // The dialog outlives a single call. Without this, each call would add one more handler, and
    // closing the dialog would also run those of editors it served before.
    QObject::disconnect(find, &QDialog::finished, nullptr, nullptr);
    QObject::connect(find, &QDialog::finished, this, [this] { IgnoreMouse(); });
    find->show();
    // The dialog is not modal and show() returns at once: the result says that the dialog is
    // visible, not that anything was found.
    return find->isVisible();
}

// Works as FindDialog does with the roles exchanged, but leaves the search direction alone.
bool TWPCustomRichText::ReplaceDialog(const QString& InitialText) {
    if (TWPFindDialog* find = WPFindDialog(false)) find->close();
    TWPFindDialog* replace = WPReplaceDialog(true);
    if (!InitialText.isEmpty()) replace->FindEdit()->setText(InitialSearchText(this, InitialText));
    replace->Bind(this);
    replace->MatchCaseBox()->setChecked(false);
    replace->WholeWordBox()->setChecked(false);
    QObject::disconnect(replace, &QDialog::finished, nullptr, nullptr);
    QObject::connect(replace, &QDialog::finished, this, [this] { IgnoreMouse(); });
    replace->show();
    return replace->isVisible();
}

QDialog* TWPCustomRichText::GlobalFindDialog() {
    return WPFindDialog(false);
}

QDialog* TWPCustomRichText::GlobalReplaceDialog() {
    return WPReplaceDialog(false);
}

// ---------------------------------------------------------------------------
// Hyperlink, merge field, bookmark
// ---------------------------------------------------------------------------

bool TWPCustomRichText::EditHyperlink(const QString& LinkText) {
    if (!Memo()->HasData()) return false;
    TWPTextObj* link = HyperlinkAtCP();
    QString url = link ? link->Source() : QString();
    {
        // The lock lasts only for the question: the block ends, and the key state is restored,
        // before the text is changed. A cancelled question restores it as well.
        KeyLock lock(this);
        if (!AskText(this, GetEngineMessage(wpInsertHyperlink),
                     GetEngineMessage(wpInsertHyperlink_URL), url))
            return false;
    }
    if (link) {
        link->SetSource(url);
        // A link is a pair of tags, and both must carry the same address.
        if (TWPTextObj* end = link->EndTag()) end->SetSource(url);
    } else if (IsSelected()) {
        InputHyperlink(url);
    } else {
        // Without a caller's text the address itself becomes the visible text of the link.
        InputHyperlink(LinkText.isEmpty() ? url : LinkText, url);
    }
    return true;
}

// A field at the cursor is renamed, otherwise a new one is put in; FieldName is only the name
// proposed for a new one. Returns nullptr without a document or when the question is cancelled.
TWPTextObj* TWPCustomRichText::EditMergeField(const QString& FieldName) {
    if (!Memo()->HasData()) return nullptr;
    TWPTextObj* field = FieldAtCP(false);
    QString name = field ? field->Name() : FieldName;
    {
        KeyLock lock(this);
        if (!AskText(this, GetEngineMessage(wpInsertMailmergeField),
                     GetEngineMessage(wpInsertMailmergeField_Name), name))
            return nullptr;
    }
    if (field) {
        field->SetName(name);
        if (TWPTextObj* end = field->EndTag()) end->SetName(name);
        ChangeApplied();
        return field;
    }
    if (IsSelected())
        return InputCode(wpobjMergeField, name, QString(),
                         TWPInputCodeOptions{wpinpWrapSelectedText});
    // Nothing is selected, so the field gets a placeholder as its text: the name City shows as
    // [City].
    return InputMergeField(name, QString::fromLatin1(kMergeFieldTextFormat).arg(name));
}

bool TWPCustomRichText::BookmarkEdit(const QString& InitialName) {
    if (!Memo()->HasData()) return false;
    TWPTextObj* mark = BookmarkAtCP();
    QString name = mark ? mark->Name() : InitialName;
    {
        KeyLock lock(this);
        if (!AskText(this, GetEngineMessage(wpInsertBookmark),
                     GetEngineMessage(wpInsertBookmark_Name), name))
            return false;
    }
    if (mark) {
        mark->SetName(name);
        if (TWPTextObj* end = mark->EndTag()) end->SetName(name);
        ChangeApplied();
    } else {
        // The result of the input is not passed on: true means that the question was confirmed.
        BookmarkInput(name);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The font
// ---------------------------------------------------------------------------

QFont TWPCustomRichText::UpdateFontValues() {
    QFont font;
    TWPSetModeControl* a = CurrAttr();
    font.setFamily(a->FontName());
    const int32_t style = a->Style();
    font.setBold((style & kBold) != 0);
    font.setItalic((style & kItalic) != 0);
    font.setUnderline((style & kUnderline) != 0);
    font.setStrikeOut((style & kStrikeOut) != 0);
    // Whole points, halves to the even neighbour.
    const double size = kesto::platform::RoundHalfEven(a->Size());
    // Qt accepts only sizes above zero; otherwise the font keeps its default size.
    if (size > 0) font.setPointSizeF(size);
    return font;
}

QColor TWPCustomRichText::UpdateFontColor() {
    const int32_t nr = CurrAttr()->Color();
    // Colour number 0 stands for no colour and gives an invalid QColor, which ApplyFont in turn
    // leaves unapplied.
    return nr == 0 ? QColor() : CurrAttr()->NrToColor(nr);
}

// Runs Change between BeginUpdate and EndUpdate. The guards are destroyed in reverse order, so
// EndUpdate comes first and SetFocusValues after it, also when Change throws.
void TWPCustomRichText::ChangeFontAttributes(
    const std::function<void(TWPSetModeControl*)>& Change) {
    struct Refresh {
        TWPCustomRichText* e;
        ~Refresh() { e->SetFocusValues(false); }
    } refresh{this};
    TWPSetModeControl* a = CurrAttr();
    a->BeginUpdate();
    struct End {
        TWPSetModeControl* a;
        ~End() { a->EndUpdate(); }
    } end{a};
    Change(a);
}

// Applies the font as a whole, so styles it lacks are removed from the text; FontSelect applies
// just the differences.
void TWPCustomRichText::ApplyFont(const QFont& Font, const QColor& Color) {
    ChangeFontAttributes([&](TWPSetModeControl* a) {
        a->SetFontName(Font.family());
        int32_t has = 0;
        if (Font.bold()) has |= kBold;
        if (Font.italic()) has |= kItalic;
        if (Font.underline()) has |= kUnderline;
        if (Font.strikeOut()) has |= kStrikeOut;
        const int32_t all = kBold | kItalic | kUnderline | kStrikeOut;
        // A font with all four styles set deletes none of them.
        if (has != all) a->DeleteStyle(all & ~has);
        if (has) a->AddStyle(has);
        if (Color.isValid()) {
            // Red goes into the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
            // 255 + 128 * 256 = 33023.
            const uint32_t bgr = uint32_t(Color.red()) | (uint32_t(Color.green()) << 8) |
                                 (uint32_t(Color.blue()) << 16);
            a->SetColor(a->ColorToNr(bgr, true));
        }
        // A font sized in pixels reports -1 here; the text then keeps its size.
        if (Font.pointSizeF() > 0) a->SetSize(Font.pointSizeF());
    });
}

bool TWPCustomRichText::FontSelect() {
    if (!Changing()) return false;
    // Declared after Changing() has agreed, so ChangeApplied follows on the later ways out too,
    // cancelling included.
    struct Applied {
        TWPCustomRichText* e;
        ~Applied() { e->ChangeApplied(); }
    } applied{this};
    QFontDialog dialog(UpdateFontValues(), this);
    // What the dialog shows at first, as it reads the font given. Text in
    // several fonts, sizes or styles gives it none of them, so it shows its
    // own default: only what the user changed there is applied, and the
    // dialog has no colour to change.
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    ChangeFontAttributes([&](TWPSetModeControl* a) {
        if (chosen.family() != shown.family()) a->SetFontName(chosen.family());
        const std::pair<bool (QFont::*)() const, int32_t> styles[] = {
            {&QFont::bold, kBold},
            {&QFont::italic, kItalic},
            {&QFont::underline, kUnderline},
            {&QFont::strikeOut, kStrikeOut}};
        for (const auto& [has, bit] : styles) {
            // A style left as shown is not touched, so a selection that is bold only in part stays
            // so unless the user switched bold.
            if ((chosen.*has)() == (shown.*has)()) continue;
            if ((chosen.*has)())
                a->AddStyle(bit);
            else
                a->DeleteStyle(bit);
        }
        // With 12 shown and 12 chosen no size is set, and a selection mixing 10 and 14 points
        // keeps both.
        if (chosen.pointSizeF() > 0 && chosen.pointSizeF() != shown.pointSizeF())
            a->SetSize(chosen.pointSizeF());
    });
    ChangeApplied();
    return true;
}

} // namespace verbora
