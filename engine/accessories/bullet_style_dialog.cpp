/*
 * Edits the numbering held in one text style's WPAT_Number attributes through a modal form.
 * EditStyleNums drives it: the attributes go into the controls through the Set methods, exec runs
 * the form, and on OK the attribute range is cleared and written again from the Get methods. Font
 * colour and indent are also kept in fields beside their controls, so that "no colour" and an
 * untouched indent survive the round trip. Small free functions translate between positions in the
 * type list and stored modes.
 */
#include "engine/accessories/bullet_style_dialog.h"

#include "engine/accessories/outline_def_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_levels.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace verbora {

namespace {

const char16_t kBullet = u'\u2022';

QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

QLineEdit* TextEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Packs the colour with red in the lowest byte, then green, then blue; alpha is dropped. Red 255,
// green 128, blue 0 gives 255 + 128 * 256 = 33023.
TColor ColorOf(const QColor& c) {
    return TColor(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

} // namespace

// A position outside the shown types, including the -1 of a blank combo box, returns the stored
// mode. A style whose mode has no entry in the list therefore keeps it on OK.
int32_t BulletStyleModeOfItem(int item, int32_t storedMode) {
    if (item < 0 || item >= kNumberTypeItemsShown) return storedMode;
    return WPNumberTypeItemMode(item);
}

// Tells two cases apart: no mode, or one outside 0 to 24, gives item 0, while a valid mode whose
// item is not shown gives -1. The -1 leaves the combo box blank and leads BulletStyleModeOfItem
// back to the stored mode.
int BulletStyleItemOfMode(std::optional<int32_t> mode) {
    if (!mode || *mode < 0 || *mode > 24) return 0;
    const int item = WPNumberTypeItemOfMode(*mode);
    return item < kNumberTypeItemsShown ? item : -1;
}

// Supplies the bullet character for items 1 and 2 only where the text is empty, so a symbol
// already chosen is kept when the type changes.
QString BulletStyleTextBeforeForItem(int item, const QString& textBefore) {
    if ((item == 1 || item == 2) && textBefore.isEmpty()) return QString(QChar(kBullet));
    return textBefore;
}

// Builds the controls in code with the form as their parent, which is why the destructor has
// nothing to delete. The signals are connected last, so filling the lists and setting the first
// selections runs none of the handlers.
TWPBulletStyleDialog::TWPBulletStyleDialog(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPBulletStyleDialog"));
    setWindowTitle(QStringLiteral("Edit NumberStyle"));
    SelectType = new QComboBox(this);
    SelectType->setObjectName(QStringLiteral("SelectType"));
    for (const char* item : kTypeItems)
        SelectType->addItem(QString::fromLatin1(item));
    labType = Label(this, "labType", "Type:", SelectType);
    EditTextB = TextEdit(this, "EditTextB");
    labTextB = Label(this, "labTextB", "Text Before:", EditTextB);
    EditTextA = TextEdit(this, "EditTextA");
    labTextA = Label(this, "labTextA", "Text After:", EditTextA);
    SelectFont = new QComboBox(this);
    SelectFont->setObjectName(QStringLiteral("SelectFont"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    // The blank first entry lets the user choose no font; GetFontName treats it like no selection.
    SelectFont->addItem(QString());
    SelectFont->addItems(families);
    labFont = Label(this, "labFont", "Font:", SelectFont);
    cbxFontSize = new QComboBox(this);
    cbxFontSize->setObjectName(QStringLiteral("cbxFontSize"));
    for (const char* item : kSizeItems)
        cbxFontSize->addItem(QString::fromLatin1(item));
    labSize = Label(this, "labSize", "Size:", cbxFontSize);
    EditIndent = new TWPValueEdit(this);
    EditIndent->setObjectName(QStringLiteral("EditIndent"));
    EditIndent->SetAvailableUnits({euInch, euCm, euPt});
    EditIndent->SetUnitType(DefaultDialogUnit());
    labIndent = Label(this, "labIndent", "Indent:", EditIndent);
    CheckUsePrev = new QCheckBox(QStringLiteral("Legal mode: 1)   1.1)    1.1.1)"), this);
    CheckUsePrev->setObjectName(QStringLiteral("CheckUsePrev"));
    btnSelectFont = new QPushButton(QStringLiteral("..."), this);
    btnSelectFont->setObjectName(QStringLiteral("btnSelectFont"));
    btnSelectSymbol = new QPushButton(QString(QChar(u'\u00B5')), this);
    btnSelectSymbol->setObjectName(QStringLiteral("btnSelectSymbol"));
    btnSelectSymbol->setFont(QFont(QStringLiteral("Wingdings")));
    for (QPushButton* b : {btnSelectFont, btnSelectSymbol}) {
        // Without auto-default these buttons do not take over the Enter key when focused; it stays
        // with OK, the default button.
        b->setAutoDefault(false);
        b->setFixedWidth(32);
    }
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);

    auto* grid = new QGridLayout(this);
    grid->addWidget(labType, 0, 0);
    grid->addWidget(SelectType, 0, 1, 1, 3);
    grid->addWidget(labTextB, 1, 0);
    grid->addWidget(EditTextB, 1, 1);
    grid->addWidget(btnSelectSymbol, 1, 2);
    grid->addWidget(labTextA, 2, 0);
    grid->addWidget(EditTextA, 2, 1);
    grid->addWidget(labFont, 3, 0);
    grid->addWidget(SelectFont, 3, 1, 1, 3);
    grid->addWidget(labSize, 4, 0);
    grid->addWidget(cbxFontSize, 4, 1);
    grid->addWidget(btnSelectFont, 4, 2);
    grid->addWidget(labIndent, 5, 0);
    grid->addWidget(EditIndent, 5, 1, 1, 3);
    grid->addWidget(CheckUsePrev, 6, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 7, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    SelectType->setCurrentIndex(0);
    // Filling an empty combo box selects its first entry, so the selection is removed here; index
    // -1 means no size.
    cbxFontSize->setCurrentIndex(-1);

    // The activated signal comes only from a choice by the user. SetStyle thus loads a bullet type
    // without putting a bullet into an empty text, whereas the font signals below also fire on
    // changes made by code.
    connect(SelectType, &QComboBox::activated, this, [this] { SelectTypeChange(); });
    connect(SelectFont, &QComboBox::currentIndexChanged, this, [this] { SelectFontChange(); });
    connect(cbxFontSize, &QComboBox::currentIndexChanged, this, [this] { SelectFontChange(); });
    connect(btnSelectFont, &QPushButton::clicked, this, [this] { btnSelectFontClick(); });
    connect(btnSelectSymbol, &QPushButton::clicked, this, [this] { btnSelectSymbolClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    EditIndent->OnChange = [this](TWPValueEdit*) { FIndentTyped = true; };
}

TWPBulletStyleDialog::~TWPBulletStyleDialog() = default;

int TWPBulletStyleDialog::GetStyle() const {
    return SelectType->currentIndex();
}
// An item outside the list, such as the -1 from BulletStyleItemOfMode, clears the selection.
void TWPBulletStyleDialog::SetStyle(int item) {
    SelectType->setCurrentIndex(item >= 0 && item < SelectType->count() ? item : -1);
}
QString TWPBulletStyleDialog::GetTextB() const {
    return EditTextB->text();
}
void TWPBulletStyleDialog::SetTextB(const QString& value) {
    EditTextB->setText(value);
}
QString TWPBulletStyleDialog::GetTextA() const {
    return EditTextA->text();
}
void TWPBulletStyleDialog::SetTextA(const QString& value) {
    EditTextA->setText(value);
}
// Testing for an index above 0 covers both the blank entry at 0 and no selection at -1.
QString TWPBulletStyleDialog::GetFontName() const {
    return SelectFont->currentIndex() > 0 ? SelectFont->currentText() : QString();
}
void TWPBulletStyleDialog::SetFontName(const QString& value) {
    // MatchFixedString ignores case, so "arial" finds an entry "Arial" instead of adding a second
    // one.
    int i = value.isEmpty() ? -1 : SelectFont->findText(value, Qt::MatchFixedString);
    if (i < 0 && !value.isEmpty()) {
        // A font this system does not list (a symbol font of a document
        // written elsewhere) stays the record's font: OK writes it back.
        SelectFont->addItem(value);
        i = SelectFont->count() - 1;
    }
    SelectFont->setCurrentIndex(i);
    // Called directly because the combo box sends no signal when the index stays the same.
    SelectFontChange();
}
int32_t TWPBulletStyleDialog::GetFontSize() const {
    // Only a size of the list counts.
    if (cbxFontSize->currentIndex() < 0) return 0;
    bool ok = false;
    const int v = cbxFontSize->currentText().trimmed().toInt(&ok);
    return ok ? v : 0;
}
// Takes whole points; 0 or less clears the selection, which GetFontSize reports as 0.
void TWPBulletStyleDialog::SetFontSize(int32_t points) {
    cbxFontSize->setCurrentIndex(points > 0 ? cbxFontSize->findText(QString::number(points)) : -1);
    if (points > 0 && cbxFontSize->currentIndex() < 0) {
        // A size the list does not offer is added, so that it survives OK.
        cbxFontSize->addItem(QString::number(points));
        cbxFontSize->setCurrentIndex(cbxFontSize->count() - 1);
    }
}
// With clNoColor the edits show the form's normal text colour, but the field keeps clNoColor, and
// OK then writes no colour attribute.
void TWPBulletStyleDialog::SetFontColor(TColor value) {
    FFontColor = value;
    const QColor c = value == clNoColor ? palette().color(QPalette::Text) : ColorToQColor(value);
    for (QLineEdit* e : {EditTextB, EditTextA}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, c);
        e->setPalette(pal);
    }
}
// Until a change of the edit is reported, the loaded twips are returned as they were, not read
// back from the control.
int32_t TWPBulletStyleDialog::GetIndent() const {
    return FIndentTyped ? EditIndent->Value() : FIndent;
}
void TWPBulletStyleDialog::SetIndent(int32_t twips) {
    FIndent = twips;
    EditIndent->SetValue(twips);
    // Must follow SetValue, since a change reported during that call would set the flag and make a
    // loaded indent count as typed.
    FIndentTyped = false;
}
bool TWPBulletStyleDialog::GetUsePrev() const {
    return CheckUsePrev->isChecked();
}
void TWPBulletStyleDialog::SetUsePrev(bool value) {
    CheckUsePrev->setChecked(value);
}

void TWPBulletStyleDialog::SelectTypeChange() {
    EditTextB->setText(BulletStyleTextBeforeForItem(SelectType->currentIndex(), EditTextB->text()));
}

// Shows both text edits in the chosen font and sets their charset property to match. It starts
// from the form's own font, so clearing the name brings the edits back to it.
void TWPBulletStyleDialog::SelectFontChange() {
    const QString name = GetFontName();
    QFont f = font();
    if (!name.isEmpty()) f.setFamily(name);
    for (QLineEdit* e : {EditTextB, EditTextA}) {
        e->setFont(f);
        e->setProperty(kEditCharsetProperty,
                       IsSymbolFontName(name) ? kSymbolCharset : kDefaultCharset);
    }
}

void TWPBulletStyleDialog::showEvent(QShowEvent* e) {
    TWPShadedForm::showEvent(e);
    SelectFontChange();
}

// The colour dialog opens on the colour the edits show, which is the normal text colour while none
// is set. Cancelling leaves the field alone; accepting stores an explicit colour.
void TWPBulletStyleDialog::btnSelectFontClick() {
    ColorDialog->setCurrentColor(EditTextB->palette().color(QPalette::Text));
    if (ColorDialog->exec() != QDialog::Accepted) return;
    SetFontColor(ColorOf(ColorDialog->currentColor()));
}

// Picks a character together with its font, as the two belong together: the font is selected and
// the character replaces the whole text before. If the symbol form is cancelled or returns
// character 0, nothing changes.
void TWPBulletStyleDialog::btnSelectSymbolClick() {
    TWPSymbolDlgEx symbols(this);
    symbols.NotAttachedToEditBox = true;
    symbols.UseOKButton = true;
    symbols.Modal = true;
    const QString font = GetFontName();
    if (!font.isEmpty()) symbols.FontName = font;
    symbols.Character = '1';
    if (!symbols.Execute() || symbols.Character == 0) return;
    int i = SelectFont->findText(symbols.FontName, Qt::MatchFixedString);
    if (i < 0 && !symbols.FontName.isEmpty()) {
        // A symbol font the system does not list is still the font chosen.
        SelectFont->addItem(symbols.FontName);
        i = SelectFont->count() - 1;
    }
    SelectFont->setCurrentIndex(i);
    EditTextB->setText(CodePointToUTF16(symbols.Character));
    SelectFontChange();
}

// Returns true only after OK has written the style. A null style or a cancelled form returns
// false, with the style's attributes left as they were. Without a props object the font is neither
// loaded nor written, because the style holds a font number that props translates to and from a
// name.
bool TWPBulletStyleDialog::EditStyleNums(TWPTextStyle* style) {
    if (!style) return false;
    TWPRTFProps* props = style->RTFProps();
    int32_t v = 0;
    std::optional<int32_t> mode;
    if (style->AGet(WPAT_NumberMode, v)) mode = v;
    SetStyle(BulletStyleItemOfMode(mode));
    SetUsePrev((style->AGetDef(WPAT_NumberFLAGS, 0) & kNumberFlagUsePrev) != 0);
    QString text;
    SetTextA(style->AGetStringProp(WPAT_NumberTEXTA, text) ? text : QString());
    SetTextB(style->AGetStringProp(WPAT_NumberTEXTB, text) ? text : QString());
    SetFontName(props && style->AGet(WPAT_NumberFONT, v) ? props->GetFontName(v) : QString());
    // The attribute holds hundredths of a point: 1200 is shown as 12, and 12 is written back as
    // 1200.
    SetFontSize(style->AGetDef(WPAT_NumberFONTSIZE, 0) / 100);
    SetFontColor(style->AGetColor(WPAT_NumberFONTColor));
    SetIndent(style->AGetDef(WPAT_NumberINDENT, 0));

    if (exec() != QDialog::Accepted) return false;

    // Clearing the whole range first means a field left empty leaves no old attribute behind. The
    // former mode is needed below and must be read before this line; an attribute added to the
    // range has to be written again below or OK drops it.
    style->ADelAllFromTo(WPAT_NumberMode, WPAT_Number_RES3);
    const int item = GetStyle();
    // Item 0 stands for no numbering, so the style is left with the range cleared.
    if (item != 0) {
        // For a blank type list the item is -1, and the mode read at the start is written back.
        style->ASet(WPAT_NumberMode, BulletStyleModeOfItem(item, mode.value_or(0)));
        const QString font = GetFontName();
        if (!font.isEmpty() && props) style->ASet(WPAT_NumberFONT, props->AddFontName(font));
        if (GetUsePrev())
            style->ASetAdd(WPAT_NumberFLAGS, kNumberFlagUsePrev);
        else
            style->ASetDel(WPAT_NumberFLAGS, kNumberFlagUsePrev);
        if (!GetTextA().isEmpty()) style->ASetStringProp(WPAT_NumberTEXTA, GetTextA());
        if (!GetTextB().isEmpty()) style->ASetStringProp(WPAT_NumberTEXTB, GetTextB());
        if (GetIndent() != 0) style->ASet(WPAT_NumberINDENT, GetIndent());
        if (FFontColor != clNoColor) style->ASetColor(WPAT_NumberFONTColor, FFontColor);
        if (GetFontSize() > 0) style->ASet(WPAT_NumberFONTSIZE, GetFontSize() * 100);
    }
    return true;
}

} // namespace verbora
