// TWPComboBox: the stand-alone combo box that fills itself for its style,
// reads the bound editor's state and applies a choice to the editor.
#include "engine/accessories/tool_combo.h"
#include "engine/accessories/tool_combo_draw.h"

#include "engine/document/document_collection.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/set_mode_control.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/format_settings.h"

#include <QLineEdit>

#include <cmath>

namespace verbora {

namespace {

// Both sides are trimmed because the size items carry a leading blank: a search for "10" has to
// find the item " 10".
bool SameTrimmed(const QString& item, const QString& text) {
    return item.trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// The number is first written with exactly two decimals, so chopping zeros stops at the point and
// cannot eat into a whole size: 10 becomes "10.00", "10." and then " 10", while 10.5 becomes
// "10.50", "10.5" and " 10,5". The separator is replaced last, since the chopping looks for a
// point.
QString WPFontSizeItemText(double Points) {
    const double rounded = std::nearbyint(Points * 100) / 100;
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    text.replace(QLatin1Char('.'), kesto::platform::GermanFormatSettings().DecimalSeparator);
    return QLatin1Char(' ') + text;
}

TWPComboBox::TWPComboBox(QWidget* parent) : TWPTBCombo(parent) {
    FTrueTypeBitmap = TrueTypeMarkBitmap(palette().color(QPalette::Base));
    // A view does not own its delegate; this one is freed with the box, which its constructor
    // makes its parent.
    setItemDelegate(new TWPComboItemDelegate(this));
}

// A range test, so the four font styles must stay next to each other in the enum.
// cbsIntelligentFontList lies outside it and is refilled by its own branch of UpdateItems.
bool TWPComboBox::IsFontStyle() const {
    return FComboBoxStyle >= cbsPrinterFonts && FComboBoxStyle <= cbsTrueTypeFonts;
}

bool TWPComboBox::IsColorStyle() const {
    return FComboBoxStyle == cbsColor || FComboBoxStyle == cbsBKColor ||
           FComboBoxStyle == cbsParColor;
}

bool TWPComboBox::IsStyleNames() const {
    return FComboBoxStyle == cbsStyleNames || FComboBoxStyle == cbsStyleNamesEx;
}

// Null when no editor is bound or when the bound one is not a rich-text editor. Reading the state
// and applying a choice go through here; filling the lists needs only RtfEdit.
TWPCustomRichText* TWPComboBox::RichText() const {
    return dynamic_cast<TWPCustomRichText*>(RtfEdit());
}

void TWPComboBox::SetComboBoxStyle(TWPComboBoxStyle Value) {
    if (FComboBoxStyle == Value) return;
    const bool wasPreview = FComboBoxStyle == cbsStyleNamesEx;
    FComboBoxStyle = Value;
    // The style preview is a list to choose from; leaving it makes the box
    // a plain drop-down list.
    if (wasPreview || Value == cbsStyleNamesEx) setEditable(false);
    // Has to follow the assignment, as UpdateItems switches on the stored style. Setting the same
    // style again returns early and refills nothing.
    UpdateItems();
}

int TWPComboBox::IndexOf(const QString& Text) const {
    for (int i = 0; i < count(); ++i)
        if (SameTrimmed(itemText(i), Text)) return i;
    return -1;
}

void TWPComboBox::FillFonts(bool trueTypeOnly) {
    const bool screen = FComboBoxStyle == cbsScreenFonts || trueTypeOnly;
    QStringList names = WPFontChoiceList(screen ? fsScreenFonts : fsPrinterFonts);
    if (trueTypeOnly) names.removeIf([](const QString& n) { return !IsTrueTypeFont(n); });
    clear();
    addItems(names);
    // The count is taken before the document's fonts go in: PutDocumentFontsInFront treats
    // whatever exceeds it as old front entries, and here that is none.
    SetFixedCount(count());
    PutDocumentFontsInFront();
}

void TWPComboBox::PutDocumentFontsInFront() {
    // The entries in front of the fixed list are the last document's.
    const int front = count() - FixedCount();
    // With 48 items and a FixedCount of 45 the first three go, each from position 0 because the
    // rest move up. Without an editor the list is left with its fixed part alone.
    for (int i = 0; i < front; ++i)
        removeItem(0);
    if (TWPCustomRtfEdit* e = RtfEdit()) {
        QStringList docFonts;
        e->FontListAssign(docFonts, kDocumentFontModes);
        insertItems(0, docFonts);
    }
}

// The list is emptied before the editor, document and style collection are looked up, so a missing
// link leaves an empty list and not the names of an earlier document. With selectActive the index
// that GetStringList returns for the active style becomes the selection; DropDown passes false and
// only renews the names.
void TWPComboBox::FillStyleNames(bool selectActive) {
    clear();
    TWPCustomRtfEdit* e = RtfEdit();
    TWPRTFDataCollectionBase* doc = e ? e->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    if (!styles) return;
    QStringList names;
    const QString active = selectActive ? e->ActiveStyleName() : QString();
    const int32_t index = styles->GetStringList(names, !NoEditItemsInStyleList, active);
    addItems(names);
    if (selectActive) setCurrentIndex(index);
}

void TWPComboBox::SelectFontName(const QString& Name) {
    if (Name.trimmed().isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    int i = IndexOf(Name);
    // A font the list does not know is appended so that it can be selected. In the styles served
    // by FillFonts the entry lasts until the next refill clears the list.
    if (i < 0) {
        addItem(Name);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

void TWPComboBox::UpdateItems() {
    switch (FComboBoxStyle) {
    case cbsPrinterFonts:
    case cbsScreenFonts:
        FillFonts(false);
        break;
    case cbsTrueTypeFonts:
        FillFonts(true);
        break;
    case cbsFontSize:
        clear();
        for (int n = 6; n <= 72; ++n)
            addItem(QLatin1Char(' ') + QString::number(n), n);
        break;
    case cbsColor:
    case cbsBKColor:
    case cbsParColor:
        FillColorItems(RtfEdit(), this);
        break;
    case cbsHtmlFontSize:
        clear();
        for (int n : {8, 10, 12, 14, 18, 24, 36})
            addItem(QLatin1Char(' ') + QString::number(n), n);
        break;
    case cbsParAlignment:
        clear();
        // The order of these items is their meaning: Click sends the index itself, so the
        // justified entry is applied as 3.
        for (TWPVCLString m : {meDiaAlLeft, meDiaAlCenter, meDiaAlRight, meDiaAlJustified})
            addItem(GetEngineMessage(m));
        setCurrentIndex(0);
        break;
    case cbsStyleNames:
    case cbsStyleNamesEx:
        FillStyleNames(true);
        break;
    case cbsIntelligentFontList:
        // Only the front part is renewed; the fixed fonts are not filled in here and must already
        // be in the list, with FixedCount set to match.
        PutDocumentFontsInFront();
        if (!LastFontName().isEmpty())
            if (const int i = IndexOf(LastFontName()); i >= 0) setCurrentIndex(i);
        break;
    case cbsStandard:
    case cbsAnyFonts:
    case cbsFontSizeManual:
        break;
    }
    if (OnUpdateItems) OnUpdateItems(this);
}

void TWPComboBox::UpdateSizeFromEditor() {
    TWPCustomRichText* e = RichText();
    const double size = e ? e->CurrAttr()->Size() : 0;
    if (size <= 0) {
        setCurrentIndex(-1);
        return;
    }
    const QString text = WPFontSizeItemText(size);
    // A size that is not listed is inserted behind the nearest whole one: for 10.5 the item " 10"
    // is found at index 4, so " 10,5" goes in at 5. For 80 there is no whole item either and it
    // goes to the front. The final lookup is needed because the insertion decides the index.
    if (IndexOf(text) < 0) {
        const int whole = IndexOf(QString::number(std::nearbyint(size), 'f', 0));
        insertItem(whole < 0 ? 0 : whole + 1, text);
    }
    setCurrentIndex(IndexOf(text));
}

void TWPComboBox::UpdateFromEditor() {
    TWPCustomRichText* e = RichText();
    if (!e || FApplying) return;
    TWPSetModeControl* attr = e->CurrAttr();
    // An editor without data leaves the selection as it is. Styles that fall to the default below
    // do not follow the editor at all.
    if (!e->Memo() || !e->Memo()->HasData()) return;
    switch (FComboBoxStyle) {
    case cbsPrinterFonts:
    case cbsScreenFonts:
    case cbsAnyFonts:
    case cbsTrueTypeFonts:
        SelectFontName(attr->FontName());
        break;
    case cbsFontSize:
        UpdateSizeFromEditor();
        break;
    case cbsColor:
        SelectFontSizeItem(this, attr->Color());
        break;
    case cbsBKColor:
        SelectFontSizeItem(this, attr->BKColor());
        break;
    case cbsParColor:
        SelectFontSizeItem(this, attr->ParColor());
        break;
    case cbsStyleNames:
    case cbsStyleNamesEx:
        FillStyleNames(true);
        break;
    default:
        break;
    }
}

void TWPComboBox::PerformAll(int32_t Msg, intptr_t w, intptr_t l) {
    if (Msg == WPPerformSetEditor) {
        // Only a rich-text editor is bound; anything else unbinds.
        auto* e = reinterpret_cast<TWPCustomRtfEdit*>(l);
        // The message must carry a TWPCustomRtfEdit pointer in l, because the integer is cast back
        // to exactly that type before the dynamic cast tests for the rich-text class. A null
        // pointer passes through and unbinds.
        SetRtfEdit(dynamic_cast<TWPCustomRichText*>(e));
        UpdateFromEditor();
        return;
    }
    TWPTBCombo::PerformAll(Msg, w, l);
}

void TWPComboBox::DropDown() {
    if (RtfEdit()) {
        if (IsFontStyle()) {
            // Refilling clears the selection, so the editor's font is selected again right after
            // it.
            UpdateItems();
            UpdateFromEditor();
        } else if (IsColorStyle()) {
            const int sel = currentIndex();
            FillColorItems(RtfEdit(), this);
            // The selection is carried over by index; -1 passes the test too and keeps the box
            // without a selection.
            if (sel < count()) setCurrentIndex(sel);
        } else if (IsStyleNames()) {
            FillStyleNames(false);
        }
    }
    // The event comes after the filling, so a handler finds the finished list and can still change
    // it before it is shown.
    TWPTBCombo::DropDown();
}

// Reached from ListClosed once a choice stands. OnClick is raised in any case, OnSelect only when
// the box may apply changes, and it is raised even without an editor. The style then decides what
// is sent: a name as text, a size or colour as the number in the item (" 12" gives 12), an
// alignment as the index.
void TWPComboBox::Click() {
    TWPTBCombo::Click();
    if (DontApplyChanges) return;
    if (OnSelect) OnSelect(this);
    TWPCustomRichText* e = RichText();
    if (!e) return;
    TWpSelNr typ = vuvNone;
    int32_t num = 0;
    QString str;
    bool ok = false;
    switch (FComboBoxStyle) {
    case cbsPrinterFonts:
    case cbsScreenFonts:
    case cbsAnyFonts:
    case cbsTrueTypeFonts:
        typ = vuvName;
        str = currentText();
        break;
    case cbsFontSize:
    case cbsFontSizeManual:
    case cbsHtmlFontSize:
        typ = vuvSize;
        num = currentText().trimmed().toInt(&ok);
        if (!ok) num = 0;
        break;
    case cbsColor:
    case cbsBKColor:
    case cbsParColor:
        typ = FComboBoxStyle == cbsColor     ? vuvColor
              : FComboBoxStyle == cbsBKColor ? vuvBkColor
                                             : vuvParColor;
        num = currentText().trimmed().toInt(&ok);
        if (!ok) num = 0;
        break;
    case cbsParAlignment:
        typ = vuvParAlign;
        num = currentIndex();
        break;
    case cbsStyleNames:
    case cbsStyleNamesEx:
        typ = vuvStyleNames;
        str = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
        break;
    case cbsStandard:
    case cbsIntelligentFontList:
        return;
    }
    if (typ == vuvNone) return;
    FApplying = true;
    // The guard resets the flag however the function is left, also by an exception; a flag left
    // set would stop UpdateFromEditor for good. It covers the focus change as well as the
    // selection call.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FApplying};
    if (e->isVisible()) e->setFocus(Qt::OtherFocusReason);
    e->OnToolBarSelection(parent(), typ, num, str);
}

} // namespace verbora
