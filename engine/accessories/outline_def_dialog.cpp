/*
 * Runs the dialog that edits the numbering of one list style or of a nine-level outline group,
 * with rules that turn stored number text into editable and preview text. Init copies the styles
 * into nine level slots, and the change handlers write each edit into the slot of the selected
 * level. Nothing reaches the styles until ApplyStyles copies the slots back, so NumStyles,
 * OutlineGroup and NumberStyleId must be set before Init. Selecting a level reloads the fields
 * from its slot, with flags that keep those reloads from being taken for user edits. The preview
 * rows paint through the form from the same slots.
 */
#include "engine/accessories/outline_def_dialog.h"

#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/number_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

// Item index to numbering mode, the inverse of kModeItems for the modes that have an item: item 8
// gives mode 6, and kModeItems[6] gives 8 again. A change to one table needs the same change in
// the other.
constexpr int32_t kTypeItemModes[kNumberTypeItemCount] = {0, 24, 19, 1, 2,  3,  4,
                                                          5, 6,  7,  8, 15, 16, 23};
// The engine-wide table: numbering mode 0..24 -> item of the type list.
constexpr int kModeItems[25] = {0, 3, 4,  5,  6, 7, 8, 9, 10, 0, 0,  0, 0,
                                0, 0, 11, 12, 0, 0, 2, 0, 0,  0, 13, 1};
// What the definition form writes for its eight items: " " is mode 7 here.
constexpr int32_t kOutlineItemModes[kNumberTypeItemsShown] = {7, 24, 19, 1, 2, 3, 4, 5};
// Position of mode 1 in the type list; it is also the item shown when a record carries no usable
// mode.
constexpr int kDecimalItem = 3;
constexpr int kLevels = 9;
constexpr int kRowTop = 12;
constexpr int kDefaultPreviewSize = 11;

// Builds the placeholder that stands for a level's number in editable text: level 3 gives "{3}".
// LevelPreviewText recognises exactly this form with one digit, which is enough for nine levels.
QString Braced(int level) {
    return QLatin1Char('{') + QString::number(level) + QLatin1Char('}');
}

// Red goes into the lowest byte and blue into the third, so red 0x12, green 0x34, blue 0x56
// becomes 0x563412. Alpha is dropped.
TColor ColorOf(const QColor& c) {
    return TColor(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

QColor WindowTextColor() {
    return ColorToQColor(clWindowText);
}

// Makes a length field that starts in the default dialog unit and refuses negative input. The
// parent widget owns it.
TWPValueEdit* LengthEdit(QWidget* parent, const char* name) {
    auto* e = new TWPValueEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetAvailableUnits({euInch, euCm, euPt});
    e->SetUnitType(DefaultDialogUnit());
    e->SetAllowNegative(false);
    return e;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

} // namespace

// --- rules -------------------------------------------------------------------------

int32_t WPNumberTypeItemMode(int item) {
    // An item outside the table answers mode 0 instead of reading past its end.
    return item >= 0 && item < kNumberTypeItemCount ? kTypeItemModes[item] : 0;
}

int WPNumberTypeItemOfMode(int32_t mode) {
    // Modes without an item of their own, such as 9 or 17, share item 0 with mode 0 and with
    // values out of range.
    return mode >= 0 && mode <= 24 ? kModeItems[mode] : 0;
}

// Chooses the combo index for a stored mode. A missing or out-of-range mode shows as the decimal
// item, while a mode whose item lies past the eight shown gives -1, which leaves the combo without
// a selection: mode 6 is item 8, so it gives -1.
int OutlineTypeItemShown(std::optional<int32_t> mode) {
    if (!mode || *mode < 0 || *mode > 24) return kDecimalItem;
    const int item = WPNumberTypeItemOfMode(*mode);
    return item < kNumberTypeItemsShown ? item : -1;
}

// An index outside the eight items, including the -1 of an empty selection, falls back to mode 1.
int32_t OutlineModeOfTypeItem(int item) {
    return item >= 0 && item < kNumberTypeItemsShown ? kOutlineItemModes[item] : 1;
}

// Stored text marks a level with a character of code 0 to 8, meaning levels 1 to 9. Each becomes a
// placeholder and the rest is copied, so code 0, ".", code 1 reads "{1}.{2}".
QString NumberTextForEdit(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (QChar c : stored) {
        if (c.unicode() <= 8)
            out += Braced(c.unicode() + 1);
        else
            out += c;
    }
    return out;
}

// In these modes the number text is itself what gets printed, so LevelNumberText adds no level
// placeholder to it.
bool IsSymbolNumberMode(int32_t mode) {
    return mode == 7 || mode == 15 || mode == 16 || mode == 19 || mode == 24;
}

// Derives the editable text of a level from its record. The full number text wins if present;
// otherwise the text is put together from the before and after parts, with the level's placeholder
// between them unless the mode is a symbol mode. Before "(" and after ")" on level 2 give "({2})".
// A null record gives an empty string.
QString LevelNumberText(TWPTextStyle* record, int level) {
    if (!record) return QString();
    const int32_t mode = record->AGetDef(WPAT_NumberMode, 0);
    QString stored, before, after;
    // Whether the attribute is present is kept apart from its content, because a present but empty
    // text must still win over the before and after parts.
    const bool hasText = record->AGetStringProp(WPAT_NumberTEXT, stored);
    if (!record->AGetStringProp(WPAT_NumberTEXTB, before)) before.clear();
    if (!record->AGetStringProp(WPAT_NumberTEXTA, after)) after.clear();
    // Symbol text is returned as stored, since a low character code in it must not be turned into
    // a placeholder.
    if (IsSymbolNumberMode(mode)) return hasText ? stored : before + after;
    if (hasText) return NumberTextForEdit(stored);
    return before + Braced(level) + after;
}

// Level 3 gives "{1}.{2}.{3}." with legal numbering and "{3}." without. Levels outside 1 to 9 are
// clamped first.
QString LegalNumberText(int level, bool legal) {
    level = std::clamp(level, 1, kLevels);
    if (!legal) return Braced(level) + QLatin1Char('.');
    QString text;
    for (int l = 1; l <= level; ++l)
        text += Braced(l) + QLatin1Char('.');
    return text;
}

// Reads whole points and returns hundredths, so "12" gives 1200. Empty text, zero, fractions such
// as "10.5" and sizes beyond 100000 give no value, which the caller takes as a request to remove
// the size. The limit keeps the product inside 32 bits.
std::optional<int32_t> FontSizeOfText(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int whole = t.toInt(&ok);
    if (t.isEmpty() || !ok || whole == 0 || std::abs(whole) > 100000) return std::nullopt;
    return int32_t(std::nearbyint(double(whole) * 100.0));
}

// Wingdings is matched by prefix so that "Wingdings 2" and "Wingdings 3" count too; the other two
// names must match in full. Case is ignored.
bool IsSymbolFontName(const QString& name) {
    return name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Webdings"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
}

// Replaces each "{1}" to "{9}" with the start number of that level, formatted in that level's own
// mode. With starts 3 and 1 and decimal modes, "{1}.{2}." becomes "3.1.". Anything else in braces,
// such as "{0}" or "{10}", is copied literally.
QString LevelPreviewText(const QString& numberText, const std::array<int32_t, 9>& modes,
                         const std::array<int32_t, 9>& starts) {
    QString out;
    out.reserve(numberText.size());
    for (qsizetype i = 0; i < numberText.size(); ++i) {
        // The length test comes before the look at the next two characters, so a lone "{" near the
        // end is copied and nothing is read past the text.
        if (numberText[i] == QLatin1Char('{') && i + 2 < numberText.size() &&
            numberText[i + 2] == QLatin1Char('}') && numberText[i + 1] >= QLatin1Char('1') &&
            numberText[i + 1] <= QLatin1Char('9')) {
            const size_t l = size_t(numberText[i + 1].unicode() - u'1');
            // A start of zero or less counts as 1.
            out += NumberToText(starts[l] > 0 ? starts[l] : 1, modes[l]);
            // Together with the loop's own increment this steps over all three characters of the
            // placeholder.
            i += 2;
        } else {
            out += numberText[i];
        }
    }
    return out;
}

// --- the level chooser and the preview rows ----------------------------------------

OutlineLevelChooser::OutlineLevelChooser(TWPOutlineDefDlg* form, QWidget* parent)
    : QComboBox(parent), FForm(form) {}

// The list is refilled just before it opens because its length depends on the level selected at
// that moment.
void OutlineLevelChooser::showPopup() {
    FForm->FillLevelChooser();
    QComboBox::showPopup();
}

OutlineLevelPreview::OutlineLevelPreview(TWPOutlineDefDlg* form, int level, QWidget* parent)
    : QWidget(parent), FForm(form), FLevel(level) {
    setObjectName(QStringLiteral("LevelPreview%1").arg(level));
}

void OutlineLevelPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    FForm->PaintLevel(p, FLevel, rect());
}

void OutlineLevelPreview::mousePressEvent(QMouseEvent* e) {
    // A click on a row selects its level the same way as the radio button beside it.
    if (e->button() == Qt::LeftButton) FForm->SetrgLevelItemIndex(FLevel);
}

// --- TWPOutlineDefDlg --------------------------------------------------------------

TWPOutlineDefDlg::TWPOutlineDefDlg(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPOutlineDefDlg"));
    setWindowTitle(QStringLiteral("Numbering"));

    gbType = new QGroupBox(QStringLiteral(" Type "), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    rbSimpleList = new QRadioButton(QStringLiteral("Simple List"), gbType);
    rbSimpleList->setObjectName(QStringLiteral("rbSimpleList"));
    rbHierarchicList = new QRadioButton(QStringLiteral("Hierarchic List"), gbType);
    rbHierarchicList->setObjectName(QStringLiteral("rbHierarchicList"));
    chUseParStyleLevel = new QCheckBox(QStringLiteral("Use level of paragraph style"), gbType);
    chUseParStyleLevel->setObjectName(QStringLiteral("chUseParStyleLevel"));
    chUseParStyleLevel->hide();
    auto* typeBox = new QVBoxLayout(gbType);
    typeBox->addWidget(rbSimpleList);
    typeBox->addWidget(rbHierarchicList);
    typeBox->addWidget(chUseParStyleLevel);
    typeBox->addStretch(1);

    gbDefinition = new QGroupBox(QStringLiteral(" Definition "), this);
    gbDefinition->setObjectName(QStringLiteral("gbDefinition"));
    SelectType = new QComboBox(gbDefinition);
    SelectType->setObjectName(QStringLiteral("SelectType"));
    for (const char* item : kTypeItems)
        SelectType->addItem(QString::fromLatin1(item));
    labType = Label(gbDefinition, "labType", "Type:", SelectType);
    edNumberText = new QLineEdit(gbDefinition);
    edNumberText->setObjectName(QStringLiteral("edNumberText"));
    labText = Label(gbDefinition, "labText", "Text:", edNumberText);
    cbInsertLevel = new OutlineLevelChooser(this, gbDefinition);
    cbInsertLevel->setObjectName(QStringLiteral("cbInsertLevel"));
    cbInsertLevel->setMinimumWidth(48);
    SelectFont = new QComboBox(gbDefinition);
    SelectFont->setObjectName(QStringLiteral("SelectFont"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    SelectFont->addItems(families);
    // A combo selects its first entry when items are added to it while empty; -1 undoes that, so
    // no font appears chosen before a level is loaded.
    SelectFont->setCurrentIndex(-1);
    labFont = Label(gbDefinition, "labFont", "Font:", SelectFont);
    cbxFontSize = new QComboBox(gbDefinition);
    cbxFontSize->setObjectName(QStringLiteral("cbxFontSize"));
    cbxFontSize->setEditable(true);
    for (const char* item : kSizeItems)
        cbxFontSize->addItem(QString::fromLatin1(item));
    cbxFontSize->setCurrentIndex(-1);
    labSize = Label(gbDefinition, "labSize", "Size:", cbxFontSize);
    btnSelectFont = new QPushButton(QStringLiteral("..."), gbDefinition);
    btnSelectFont->setObjectName(QStringLiteral("btnSelectFont"));
    btnSymbol = new QPushButton(QString(QChar(u'\u00B5')), gbDefinition);
    btnSymbol->setObjectName(QStringLiteral("btnSymbol"));
    btnSymbol->setFont(QFont(QStringLiteral("Wingdings")));
    for (QPushButton* b : {btnSelectFont, btnSymbol}) {
        // Push buttons in a dialog are auto-default, so without this Enter could open the colour
        // or symbol dialog instead of pressing OK.
        b->setAutoDefault(false);
        b->setFixedWidth(32);
    }
    EditIndent = LengthEdit(gbDefinition, "EditIndent");
    labIndent = Label(gbDefinition, "labIndent", "Indent:", EditIndent);
    EditSpace = LengthEdit(gbDefinition, "EditSpace");
    labSpace = Label(gbDefinition, "labSpace", "Distance:", EditSpace);
    EditStartAt = new TWPValueEdit(gbDefinition);
    EditStartAt->setObjectName(QStringLiteral("EditStartAt"));
    // The start value is a count and not a length, so no length units are offered.
    EditStartAt->SetAvailableUnits({});
    EditStartAt->SetUnitType(euStandard);
    EditStartAt->NoUnitText = true;
    labStartAt = Label(gbDefinition, "labStartAt", "Start with:", EditStartAt);
    chLegalNumbering =
        new QCheckBox(QStringLiteral("Show higher levels (legal numbering)"), gbDefinition);
    chLegalNumbering->setObjectName(QStringLiteral("chLegalNumbering"));

    auto* def = new QGridLayout(gbDefinition);
    def->addWidget(labType, 0, 0);
    def->addWidget(SelectType, 0, 1, 1, 3);
    def->addWidget(labText, 1, 0);
    def->addWidget(edNumberText, 1, 1, 1, 2);
    def->addWidget(cbInsertLevel, 1, 3);
    def->addWidget(labFont, 2, 0);
    def->addWidget(SelectFont, 2, 1, 1, 3);
    def->addWidget(labSize, 3, 0);
    def->addWidget(cbxFontSize, 3, 1);
    def->addWidget(btnSelectFont, 3, 2);
    def->addWidget(btnSymbol, 3, 3);
    def->addWidget(labIndent, 4, 0);
    def->addWidget(EditIndent, 4, 1, 1, 3);
    def->addWidget(labSpace, 5, 0);
    def->addWidget(EditSpace, 5, 1, 1, 3);
    def->addWidget(labStartAt, 6, 0);
    def->addWidget(EditStartAt, 6, 1, 1, 3);
    def->addWidget(chLegalNumbering, 7, 0, 1, 4);
    def->setColumnStretch(1, 1);

    rgLevel = new QGroupBox(QStringLiteral(" Level "), this);
    rgLevel->setObjectName(QStringLiteral("rgLevel"));
    // Room for the top margin and nine rows of 22 pixels, 210 in all; LayoutLevelRows divides this
    // back to (210 - 12) / 9 = 22.
    rgLevel->setMinimumSize(220, 12 + 9 * 22);
    // The box has no layout. Its rows are placed by hand, so the form watches its resize events to
    // place them again.
    rgLevel->installEventFilter(this);
    for (int l = 1; l <= kLevels; ++l) {
        auto* radio = new QRadioButton(QString::number(l), rgLevel);
        radio->setObjectName(QStringLiteral("rbLevel%1").arg(l));
        LevelRadio[size_t(l - 1)] = radio;
        // The clicked signal comes only from the user, so setChecked in SetrgLevelItemIndex does
        // not call back into it.
        connect(radio, &QRadioButton::clicked, this, [this, l] { SetrgLevelItemIndex(l); });
        LevelPreview[size_t(l - 1)] = new OutlineLevelPreview(this, l, rgLevel);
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

    auto* top = new QGridLayout(this);
    top->addWidget(gbType, 0, 0);
    top->addWidget(gbDefinition, 1, 0);
    top->addWidget(rgLevel, 0, 1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons, 2, 0, 1, 2);
    top->setColumnStretch(1, 1);

    // Each slot keeps its record for the life of the form, and Init only empties it. The change
    // handlers use the selected record without a null check, so all nine must exist before any
    // signal is connected.
    for (Level& l : FLevels)
        l.Record = std::make_unique<TWPTextStyle>(nullptr);

    // The activated signal fires only on a user's choice, whereas textChanged, currentTextChanged
    // and toggled also fire when code changes the control. That is why their handlers need the
    // loading guards.
    connect(SelectType, &QComboBox::activated, this, [this] { SelectTypeChange(); });
    connect(edNumberText, &QLineEdit::textChanged, this, [this] { edNumberTextChange(); });
    connect(cbxFontSize, &QComboBox::currentTextChanged, this, [this] { cbxFontSizeChange(); });
    connect(SelectFont, &QComboBox::activated, this, [this] { SelectFontChange(); });
    connect(btnSelectFont, &QPushButton::clicked, this, [this] { btnSelectFontClick(); });
    connect(btnSymbol, &QPushButton::clicked, this, [this] { btnSymbolClick(); });
    connect(chLegalNumbering, &QCheckBox::toggled, this, [this] { chLegalNumberingClick(); });
    connect(rbSimpleList, &QRadioButton::clicked, this, [this] { ListTypeClick(); });
    connect(rbHierarchicList, &QRadioButton::clicked, this, [this] { ListTypeClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    EditIndent->OnChange = [this](TWPValueEdit*) { EditIndentChange(); };
    EditSpace->OnChange = [this](TWPValueEdit*) { EditSpaceChange(); };
    EditStartAt->OnChange = [this](TWPValueEdit*) { EditStartAtChange(); };

    SetrgLevelItemIndex(1);
}

TWPOutlineDefDlg::~TWPOutlineDefDlg() = default;

// Levels count from 1 and anything outside 1 to 9 gives null. The record is there even for a level
// that does not exist in the group; LevelExists tells the two apart. The slot keeps ownership.
TWPTextStyle* TWPOutlineDefDlg::LevelRecord(int level) const {
    return level >= 1 && level <= kLevels ? FLevels[size_t(level - 1)].Record.get() : nullptr;
}

bool TWPOutlineDefDlg::LevelExists(int level) const {
    return level >= 1 && level <= kLevels && FLevels[size_t(level - 1)].Exists;
}

QString TWPOutlineDefDlg::LevelText(int level) const {
    return level >= 1 && level <= kLevels ? FLevels[size_t(level - 1)].Text : QString();
}

void TWPOutlineDefDlg::LayoutLevelRows() {
    // Integer division leaves any remainder free at the bottom: a height of 215 gives rows of 22
    // and 5 spare pixels. The minimum of 1 keeps the geometry valid in a very small box.
    const int rowHeight = std::max(1, (rgLevel->height() - kRowTop) / kLevels);
    for (int l = 0; l < kLevels; ++l) {
        const int top = kRowTop + l * rowHeight;
        LevelRadio[size_t(l)]->setGeometry(10, top, 50, rowHeight);
        LevelPreview[size_t(l)]->setGeometry(60, top, std::max(1, rgLevel->width() - 60 - 4),
                                             rowHeight);
    }
}

bool TWPOutlineDefDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rgLevel && event->type() == QEvent::Resize) LayoutLevelRows();
    return TWPShadedForm::eventFilter(watched, event);
}

// Each showing places the rows again and starts on level 1. The fields are reloaded from the slot,
// so edits already made there survive.
void TWPOutlineDefDlg::showEvent(QShowEvent* e) {
    TWPShadedForm::showEvent(e);
    LayoutLevelRows();
    SetrgLevelItemIndex(1);
}

// Loads the slots for editing. All of them are emptied first so that nothing is left from an
// earlier run. A group with at least one style fills the slots by level; otherwise the single
// style goes into slot 1. The radio button of the other list type is disabled, so the user cannot
// change the kind of list here.
void TWPOutlineDefDlg::Init() {
    for (Level& l : FLevels) {
        l.Exists = false;
        l.Text.clear();
        l.Record->AClear();
        l.Record->SetRTFProps(nullptr);
    }
    std::array<TWPRTFNumberingStyle*, 9> items{};
    const bool group =
        NumStyles && OutlineGroup > 0 && NumStyles->InitGroupArray(OutlineGroup, items) > 0;
    if (group) {
        for (int l = 1; l <= kLevels; ++l) {
            TWPRTFNumberingStyle* item = items[size_t(l - 1)];
            TWPTextStyle* source = item ? item->TextStyle() : nullptr;
            // A level without a style keeps Exists false, so its row stays blank and ApplyStyles
            // passes over it.
            if (!source) continue;
            Level& level = FLevels[size_t(l - 1)];
            level.Record->SetRTFProps(source->RTFProps());
            level.Record->Assign(source);
            level.Text = LevelNumberText(level.Record.get(), l);
            level.Exists = true;
        }
        rbHierarchicList->setEnabled(true);
        rbHierarchicList->setChecked(true);
        rbSimpleList->setEnabled(false);
        rgLevel->setVisible(true);
    } else {
        auto* style =
            NumStyles
                ? dynamic_cast<TWPRTFNumberingStyle*>(NumStyles->FindNumberStyle(NumberStyleId, 0))
                : nullptr;
        // FindNumberStyle answers the id of a group level with level 1 of
        // that group; the form edits exactly the style asked for.
        if (style && style->id() != NumberStyleId) style = nullptr;
        if (style) {
            TWPTextStyle* source = style->TextStyle();
            // All nine records get the same properties object, though only the first receives the
            // style's attributes.
            for (Level& l : FLevels)
                l.Record->SetRTFProps(source->RTFProps());
            FLevels[0].Record->Assign(source);
            FLevels[0].Text = LevelNumberText(FLevels[0].Record.get(), 1);
            FLevels[0].Exists = true;
        }
        rbSimpleList->setEnabled(true);
        rbSimpleList->setChecked(true);
        rbHierarchicList->setEnabled(false);
        rgLevel->setVisible(false);
    }
    // Selected last, since this call copies the freshly loaded slot into the fields.
    SetrgLevelItemIndex(1);
}

// Writes the slots back to the styles, which are looked up again by group or id because the form
// keeps no pointers to them. Levels that were not loaded or no longer have a style are skipped.
void TWPOutlineDefDlg::ApplyStyles() {
    if (!NumStyles) return;
    if (OutlineGroup > 0) {
        std::array<TWPRTFNumberingStyle*, 9> items{};
        NumStyles->InitGroupArray(OutlineGroup, items);
        for (int l = 1; l <= kLevels; ++l) {
            TWPRTFNumberingStyle* item = items[size_t(l - 1)];
            const Level& level = FLevels[size_t(l - 1)];
            if (!item || !item->TextStyle() || !level.Exists) continue;
            item->TextStyle()->Assign(level.Record.get());
            // The edited text lives in the slot beside the record, whose own text attributes are
            // still those from loading. Setting it after Assign makes the edit the final word.
            item->SetNumberText(level.Text);
        }
        return;
    }
    auto* style = dynamic_cast<TWPRTFNumberingStyle*>(NumStyles->FindNumberStyle(NumberStyleId, 0));
    if (!style || style->id() != NumberStyleId || !FLevels[0].Exists) return;
    style->TextStyle()->Assign(FLevels[0].Record.get());
    style->SetNumberText(FLevels[0].Text);
}

// Reduces the form to the definition box. Init shows the level box again for a group, so this call
// belongs after Init.
void TWPOutlineDefDlg::NarrowToDefinition() {
    gbType->hide();
    rgLevel->hide();
    adjustSize();
}

// Makes a level current and loads its slot into the fields. The flag stops re-entry and mutes the
// handlers of the controls set here. For a level that does not exist, only the index, the radio
// button and the highlighted row change.
void TWPOutlineDefDlg::SetrgLevelItemIndex(int level) {
    if (inSetrgLevelItemIndex || level < 1 || level > kLevels) return;
    inSetrgLevelItemIndex = true;
    FrgLevelItemIndex = level;
    LevelRadio[size_t(level - 1)]->setChecked(true);
    const Level& l = FLevels[size_t(level - 1)];
    if (l.Exists) {
        edNumberText->setText(l.Text);
        ShowLevelValues();
        // The box is an action on the text and not a stored property, so it starts unchecked on
        // each level. Without the flag, a checked box being cleared here would overwrite the text
        // just loaded with the plain "{n}." form.
        chLegalNumbering->setChecked(false);
    }
    inSetrgLevelItemIndex = false;
    RepaintLevels();
}

// Fills the fields from the selected record under FLoading, so that setting them does not write
// back. An absent attribute empties its field instead of showing zero, because the handlers treat
// empty as "not set".
void TWPOutlineDefDlg::ShowLevelValues() {
    TWPTextStyle* r = LevelRecord(FrgLevelItemIndex);
    FLoading = true;
    int32_t v = 0;
    std::optional<int32_t> mode;
    if (r->AGet(WPAT_NumberMode, v)) mode = v;
    SelectType->setCurrentIndex(OutlineTypeItemShown(mode));
    if (r->AGet(WPAT_CharFontSize, v))
        cbxFontSize->setCurrentText(QString::number(v / 100));
    else
        cbxFontSize->setCurrentText(QString());
    const TColor color = r->AGetColor(WPAT_CharColor);
    QPalette pal = edNumberText->palette();
    pal.setColor(QPalette::Text, color == clNoColor ? WindowTextColor() : ColorToQColor(color));
    edNumberText->setPalette(pal);
    if (r->AGet(WPAT_NumberINDENT, v))
        EditIndent->SetValue(v);
    else
        EditIndent->clear();
    if (r->AGet(WPAT_Number_SPACE, v))
        EditSpace->SetValue(v);
    else
        EditSpace->clear();
    if (r->AGet(WPAT_Number_STARTAT, v) && v > 0)
        EditStartAt->SetValue(v);
    else
        EditStartAt->clear();
    QString font;
    if (r->AGet(WPAT_CharFont, v)) font = r->AGetFontName();
    if (!font.isEmpty()) {
        // This match ignores case, so a stored name in another spelling still finds the listed
        // family.
        int i = SelectFont->findText(font, Qt::MatchFixedString);
        if (i < 0) {
            // A font the system does not list stays choosable.
            SelectFont->addItem(font);
            i = SelectFont->count() - 1;
        }
        SelectFont->setCurrentIndex(i);
    } else {
        SelectFont->setCurrentIndex(-1);
    }
    ApplyFontToEdit(font);
    FLoading = false;
}

void TWPOutlineDefDlg::ApplyFontToEdit(const QString& name) {
    // Starting from the form's font drops the family of the level shown before, also when the new
    // name is empty.
    QFont f = font();
    if (!name.isEmpty()) f.setFamily(name);
    edNumberText->setFont(f);
    edNumberText->setProperty(kEditCharsetProperty,
                              IsSymbolFontName(name) ? kSymbolCharset : kDefaultCharset);
}

void TWPOutlineDefDlg::RepaintLevels() {
    for (OutlineLevelPreview* p : LevelPreview)
        p->update();
}

void TWPOutlineDefDlg::SelectTypeChange() {
    if (Loading()) return;
    LevelRecord(FrgLevelItemIndex)
        ->ASet(WPAT_NumberMode, OutlineModeOfTypeItem(SelectType->currentIndex()));
    RepaintLevels();
}

void TWPOutlineDefDlg::edNumberTextChange() {
    // Only the level-switch flag is tested, since text set by the legal numbering box or the
    // symbol button must be stored like typed text.
    if (inSetrgLevelItemIndex) return;
    FLevels[size_t(FrgLevelItemIndex - 1)].Text = edNumberText->text();
    RepaintLevels();
}

void TWPOutlineDefDlg::cbxFontSizeChange() {
    if (Loading()) return;
    TWPTextStyle* r = LevelRecord(FrgLevelItemIndex);
    if (const std::optional<int32_t> size = FontSizeOfText(cbxFontSize->currentText()))
        r->ASet(WPAT_CharFontSize, *size);
    else
        r->ADel(WPAT_CharFontSize);
    RepaintLevels();
}

// Picks the text colour, starting from the one in the edit's palette, which ShowLevelValues keeps
// in step with the record. The choice goes to both the palette and the record; cancelling changes
// neither.
void TWPOutlineDefDlg::btnSelectFontClick() {
    ColorDialog->setCurrentColor(edNumberText->palette().color(QPalette::Text));
    if (ColorDialog->exec() != QDialog::Accepted) return;
    const QColor c = ColorDialog->selectedColor().isValid() ? ColorDialog->selectedColor()
                                                            : ColorDialog->currentColor();
    QPalette pal = edNumberText->palette();
    pal.setColor(QPalette::Text, c);
    edNumberText->setPalette(pal);
    LevelRecord(FrgLevelItemIndex)->ASetColor(WPAT_CharColor, ColorOf(c));
    RepaintLevels();
}

void TWPOutlineDefDlg::SelectFontChange() {
    if (Loading()) return;
    const QString name = SelectFont->currentIndex() >= 0 ? SelectFont->currentText() : QString();
    LevelRecord(FrgLevelItemIndex)->ASetFontName(name);
    ApplyFontToEdit(name);
    RepaintLevels();
}

void TWPOutlineDefDlg::EditIndentChange() {
    if (Loading()) return;
    TWPTextStyle* r = LevelRecord(FrgLevelItemIndex);
    // An empty field removes the attribute, while a typed 0 is stored as a real indent of zero.
    // EditSpaceChange keeps the same distinction.
    if (EditIndent->text().trimmed().isEmpty())
        r->ADel(WPAT_NumberINDENT);
    else
        r->ASet(WPAT_NumberINDENT, EditIndent->Value());
    RepaintLevels();
}

void TWPOutlineDefDlg::EditSpaceChange() {
    if (Loading()) return;
    TWPTextStyle* r = LevelRecord(FrgLevelItemIndex);
    if (EditSpace->text().trimmed().isEmpty())
        r->ADel(WPAT_Number_SPACE);
    else
        r->ASet(WPAT_Number_SPACE, EditSpace->Value());
    RepaintLevels();
}

// Only starts above zero are stored. A typed 0 deletes the attribute and empties the field, which
// matches how ShowLevelValues shows a missing start.
void TWPOutlineDefDlg::EditStartAtChange() {
    if (Loading()) return;
    TWPTextStyle* r = LevelRecord(FrgLevelItemIndex);
    const int32_t v = EditStartAt->text().trimmed().isEmpty() ? 0 : EditStartAt->Value();
    if (v > 0) {
        r->ASet(WPAT_Number_STARTAT, v);
    } else {
        r->ADel(WPAT_Number_STARTAT);
        if (!EditStartAt->text().isEmpty()) {
            // Clearing the field reports a change of its own; the flag keeps that from running
            // this handler a second time.
            FLoading = true;
            EditStartAt->clear();
            FLoading = false;
        }
    }
    RepaintLevels();
}

// Appends the chosen symbol to the end of the number text and switches the level to the symbol's
// font. That font then applies to the whole text of the level, not just to the new character.
void TWPOutlineDefDlg::btnSymbolClick() {
    TWPSymbolDlgEx symbols(this);
    symbols.NotAttachedToEditBox = true;
    symbols.UseOKButton = true;
    symbols.Modal = true;
    const QString font = SelectFont->currentIndex() >= 0 ? SelectFont->currentText() : QString();
    if (!font.isEmpty()) symbols.FontName = font;
    if (!symbols.Execute() || symbols.Character == 0) return;
    // A character beyond U+FFFF becomes two UTF-16 units. Setting the text also stores it in the
    // slot through edNumberTextChange.
    edNumberText->setText(edNumberText->text() + CodePointToUTF16(symbols.Character));
    int i = SelectFont->findText(symbols.FontName, Qt::MatchFixedString);
    if (i < 0 && !symbols.FontName.isEmpty()) {
        SelectFont->addItem(symbols.FontName);
        i = SelectFont->count() - 1;
    }
    SelectFont->setCurrentIndex(i);
    // Setting the index in code does not fire activated, so the handler is called directly to put
    // the font into the record.
    SelectFontChange();
}

void TWPOutlineDefDlg::chLegalNumberingClick() {
    if (inSetrgLevelItemIndex) return;
    // Replaces the whole text, including anything typed by hand: on level 2, checking gives
    // "{1}.{2}." and unchecking gives "{2}.".
    edNumberText->setText(LegalNumberText(FrgLevelItemIndex, chLegalNumbering->isChecked()));
}

void TWPOutlineDefDlg::ListTypeClick() {
    rgLevel->setVisible(rbHierarchicList->isChecked());
    // A simple list uses only the first slot, so hiding the level box also moves the selection
    // back to level 1.
    if (!rgLevel->isVisible()) SetrgLevelItemIndex(1);
}

// Offers levels 1 up to the selected one, as a number can include its own level and those above it
// but none below.
void TWPOutlineDefDlg::FillLevelChooser() {
    cbInsertLevel->clear();
    for (int l = 1; l <= FrgLevelItemIndex; ++l)
        cbInsertLevel->addItem(QString::number(l));
}

void TWPOutlineDefDlg::cbInsertLevelCloseUp() {
    const int i = cbInsertLevel->currentIndex();
    if (i < 0) return;
    // Index 0 stands for level 1, so index 1 inserts "{2}." at the cursor, replacing any selected
    // text.
    edNumberText->insert(Braced(i + 1) + QLatin1Char('.'));
}

// Collects modes and starts from all nine slots, because a level's text may refer to any of them.
// Records without these attributes, such as the emptied slots of a simple list, count as mode 1
// starting at 1.
QString TWPOutlineDefDlg::LevelPreview_Text(int level) const {
    if (!LevelExists(level)) return QString();
    std::array<int32_t, 9> modes{}, starts{};
    for (int l = 0; l < kLevels; ++l) {
        TWPTextStyle* r = FLevels[size_t(l)].Record.get();
        modes[size_t(l)] = r->AGetDef(WPAT_NumberMode, 1);
        starts[size_t(l)] = r->AGetDef(WPAT_Number_STARTAT, 1);
    }
    return LevelPreviewText(LevelText(level), modes, starts);
}

void TWPOutlineDefDlg::PaintLevel(QPainter& p, int level, const QRect& rect) const {
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    p.fillRect(inner, Qt::white);
    if (level == FrgLevelItemIndex) {
        p.setPen(palette().color(QPalette::Highlight));
        // An outline drawn with a pen reaches one pixel past the rectangle's right and bottom, so
        // both are pulled in to keep the frame inside the white area.
        p.drawRect(inner.adjusted(0, 0, -1, -1));
    }
    // A level that does not exist still gets its background and selection frame, but no text.
    if (!LevelExists(level)) return;
    TWPTextStyle* r = LevelRecord(level);
    QFont f = font();
    int32_t v = 0;
    if (r->AGet(WPAT_CharFont, v)) {
        const QString name = r->AGetFontName();
        if (!name.isEmpty()) f.setFamily(name);
    }
    const int points = r->AGet(WPAT_CharFontSize, v) ? v / 100 : kDefaultPreviewSize;
    // The size is at least two thirds of the row height: a row of 22 gives 14 pixels, so 11 points
    // draws at 14 and 20 points at 20. The floor of 1 is there because Qt rejects a pixel size of
    // zero or less.
    f.setPixelSize(std::max({1, points, rect.height() * 2 / 3}));
    p.setFont(f);
    const TColor color = r->AGetColor(WPAT_CharColor);
    p.setPen(color == clNoColor ? WindowTextColor() : ColorToQColor(color));
    p.drawText(QRect(rect.left() + 8, rect.top(), std::max(1, rect.width() - 8), rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LevelPreview_Text(level));
}

} // namespace verbora
