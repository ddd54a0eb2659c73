/*
 * Lets the user edit one paragraph style in a form whose preview holds the working record: the
 * first paragraph of the preview editor. The controls write their attributes straight into that
 * record and have the preview laid out again, while ShowRecord goes the other way under the
 * FReading flag. TWPOneStyleDlg::Run fills the record from a value list, a style collection or an
 * editor's style, shows the form and, after OK only, writes the result back to where it came from.
 * The free functions ahead of the classes hold the rules for sizes, check states, numbering, base
 * styles and value text, and need no form.
 */
#include "engine/accessories/one_style_dialog.h"

#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/bullet_style_dialog.h"
#include "engine/accessories/color_picker.h"
#include "engine/accessories/font_list.h"
#include "engine/accessories/form_texts.h"
#include "engine/accessories/form_widgets.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/style_collection.h"
#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/editor/filler_text.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/format_settings.h"
#include "platform/widgets/message_box.h"
#include "platform/wp_exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace verbora {

using kesto::platform::StringList;

namespace {

constexpr int kFillerWords = 12;
// The style sheet's value lines go in and out in the groups the sheet
// exchanges with editors.
constexpr TWPStyleAsIniOptions kSheetOptions{wpINI_Names,   wpINI_CharAttr,   wpINI_ParAttr,
                                             wpINI_Borders, wpINI_ParSpecial, wpINI_Tabstops};
// The colour names of the hidden lists.
// clang-format off
constexpr const char* kColorNames[] = {"clNone",   "clBlack",  "clMaroon", "clGreen", "clOlive",
                                       "clNavy",   "clPurple", "clTeal",   "clGray",  "clSilver",
                                       "clRed",    "clLime",   "clYellow", "clBlue",  "clFuchsia",
                                       "clAqua",   "clWhite"};
// clang-format on
// The words of the collection's parameter.
const QString kParamNew = QStringLiteral("new");
const QString kParamEdit = QStringLiteral("edit");

// Carries the overwrite choice from one edit request to the next for the life of the process.
// Execute and WPOneStyleOpenDialog copy it into the dialog before the run and back afterwards.
bool g_overwritePreset = false;

// The form's own message, below its localisation entry.
constexpr char kFormName[] = "WPOneStyleDefinition";
constexpr char kBaseLoopKey[] = "msgBaseLoop";
constexpr char kBaseLoopText[] =
    "A style cannot be based on itself or on a style that is based on it.";

QString FormText(const char* key, const char* builtIn) {
    return LoadFormText(kFormName, key, builtIn);
}

// Compares whole comma-separated words, trimmed and in any case: "x, Edit" contains "edit", but
// "edited" does not.
bool HasWord(const QString& params, const QString& word) {
    for (const QString& w : params.split(QLatin1Char(',')))
        if (w.trimmed().compare(word, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// NoInsert keeps a typed text out of the drop-down list when Enter is pressed. Without it each
// typed font or size would become a new item.
QComboBox* MakeCombo(QWidget* parent, const char* name, bool editable) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QAction* MakeAction(QMenu* menu, const char* name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QColor SwatchColor(TColor c) {
    return ColorToQColor(c);
}

// A framed swatch; the background list's swatches carry two lines across.
QIcon SwatchIcon(const QString& name, bool background) {
    QPixmap pm(24, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    TColor c = 0;
    // clNone, clNoColor and names that IdentToColor does not know get the frame alone, with a
    // transparent inside.
    const bool none = !IdentToColor(name, c) || c == clNoColor || name == QLatin1String("clNone");
    if (!none) p.fillRect(pm.rect().adjusted(0, 0, -1, -1), SwatchColor(c));
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the 24 by 14
    // pixmap needs a 23 by 13 rectangle for the right and bottom edges to show.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    if (background) {
        // With a height of 14 the two lines fall on rows 4 and 9.
        const int h = pm.height();
        p.drawLine(0, h / 3, pm.width() - 1, h / 3);
        p.drawLine(0, 2 * h / 3, pm.width() - 1, 2 * h / 3);
    }
    return QIcon(pm);
}

} // namespace

// --- rules ------------------------------------------------------------------------------

QStringList StyleSizeItems() {
    // Gives every size from 6 to 18 and then ten larger ones in growing steps, 23 items in all.
    // The list is only a help: the box is editable and takes sizes between them.
    QStringList items;
    for (int i = 6; i <= 18; ++i)
        items << QString::number(i);
    for (int i : {20, 22, 24, 28, 32, 36, 42, 48, 56, 76})
        items << QString::number(i);
    return items;
}

// Judges one character at a time, so a text such as "1,,2" can still be typed; StyleSizeFromText
// turns it down as a whole.
bool StyleSizeKeyAccepted(QChar c) {
    return c.isDigit() || c == u',' || c == u'.' || c == u'\b';
}

// Turns the typed size into a change of the record. An empty text asks for the size to be deleted,
// "10,5" gives Set with 1050, and a text that is no usable size gives the default-made change,
// which carries no new value.
StyleSizeChange StyleSizeFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {StyleSizeChange::Delete, 0};
    QString number = t;
    number.replace(u',', u'.');
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (!ok || !(v > 0) || v > 1600) return {};
    // The record holds 1/100 pt; halves round to even as everywhere.
    return {StyleSizeChange::Set, int32_t(std::nearbyint(v * 100))};
}

// The way back from the record to the size box: 1050 becomes "10.50", then "10.5", then "10,5". A
// missing, zero or negative size gives an empty text.
QString StyleSizeText(std::optional<int32_t> size) {
    if (!size || *size <= 0) return QString();
    QString text = QString::number(*size / 100.0, 'f', 2);
    // The text has two decimals at this point, so the loop stops at the point at the latest and
    // can't eat zeros of the whole part: 1000 goes from "10.00" to "10." and then to "10".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    text.replace(u'.', kesto::platform::GermanFormatSettings().DecimalSeparator);
    return text;
}

// newStyleName is the placeholder Run shows when no style was found. It is refused as a name, so
// the user has to type another one. The comparison is exact, including case and blanks.
bool StyleNameAcceptable(const QString& name, const QString& newStyleName) {
    return !name.trimmed().isEmpty() && name != newStyleName;
}

bool StyleOverwriteBoxVisible(bool showOption, bool protectNames, bool useStyleDef) {
    return showOption && !protectNames && !useStyleDef;
}

// The middle state of the box becomes tsIgnore, so a style can say neither on nor off.
// StyleStateToCheck is the inverse; both have to change together, or ShowRecord would show another
// state than the one StyleCheckClick stored.
TThreeState StyleCheckToState(int checkState) {
    switch (checkState) {
    case Qt::Checked:
        return tsTRUE;
    case Qt::Unchecked:
        return tsFALSE;
    default:
        return tsIgnore;
    }
}

int StyleStateToCheck(TThreeState state) {
    switch (state) {
    case tsTRUE:
        return Qt::Checked;
    case tsFALSE:
        return Qt::Unchecked;
    default:
        return Qt::PartiallyChecked;
    }
}

// Sets the number level from an item of the level list, where the item's index is the level
// itself. Item 0 ("None"), and -1 for no selection, remove the level but leave a number style the
// record may hold.
void ApplyStyleNumberLevel(TWPTextStyle* record, int item, TWPRTFNumberStyleCollection* numbers) {
    if (!record) return;
    if (item < 1 || item > 9) {
        record->ADel(WPAT_NumberLevel);
        return;
    }
    record->ASet(WPAT_NumberLevel, item);
    int32_t style = 0;
    // A number style already in the record wins, so changing the level does not replace it. Only a
    // record without one gets the style that numbering group 1 has for this level.
    if (record->AGet(WPAT_NumberStyle, style) || !numbers) return;
    std::array<TWPRTFNumberingStyle*, 9> levels{};
    // The array starts with null pointers and level n sits at index n - 1, so level 3 is read from
    // levels[2]. Where the group has no style for the level, the record keeps the level alone.
    numbers->InitGroupArray(1, levels);
    if (TWPRTFNumberingStyle* level = levels[size_t(item - 1)])
        record->ASet(WPAT_NumberStyle, level->id());
}

// Follows the chain of base styles upward from the proposed base and answers true when it comes
// back to the style itself. With C based on A and B based on C, giving A the base B visits b, c
// and a, and is a loop. Names are compared trimmed and in lower case. Without baseOf only a style
// based directly on itself is found.
bool StyleBaseMakesLoop(const QString& name, const QString& base,
                        const std::function<QString(const QString&)>& baseOf) {
    if (base.trimmed().isEmpty()) return false;
    QSet<QString> seen;
    const QString self = name.trimmed().toLower();
    for (QString n = base.trimmed(); !n.isEmpty(); n = baseOf ? baseOf(n).trimmed() : QString()) {
        const QString key = n.toLower();
        if (key == self) return true;
        // A loop among other styles that does not pass through this one is not made by this
        // choice, so the answer is false. The test also ends a walk that would otherwise never
        // stop.
        if (seen.contains(key)) return false;
        seen.insert(key);
    }
    return false;
}

// Splits the style text at semicolons that stand outside quotes: a:1;b:"x;y"; gives the lines a:1
// and b:"x;y". Quotes stay in the line, and blank entries are dropped.
QStringList StyleDefLinesFromText(const QByteArray& text) {
    QStringList lines;
    const QString t = QString::fromUtf8(text);
    QString entry;
    QChar quote;
    for (QChar c : t) {
        // Inside quotes only the same quote character ends the quoted part, so an apostrophe
        // between double quotes is plain text. There is no escape character, and a quote left open
        // takes the rest of the text into one entry.
        if (!quote.isNull()) {
            entry += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            entry += c;
        } else if (c == u';') {
            if (!entry.trimmed().isEmpty()) lines << entry.trimmed();
            entry.clear();
        } else {
            entry += c;
        }
    }
    // The last entry needs no closing semicolon, so it is picked up after the loop.
    if (!entry.trimmed().isEmpty()) lines << entry.trimmed();
    return lines;
}

// The inverse of StyleDefLinesFromText. Lines "a:1" and "b:2;" give "a:1;b:2;": a semicolon is
// added only where the line has none, as a line entered by hand may already end with one.
QByteArray StyleDefTextFromLines(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        const QString l = line.trimmed();
        if (l.isEmpty()) continue;
        text += l.toUtf8();
        if (!l.endsWith(u';')) text += ';';
    }
    return text;
}

bool OneStyleOverwritePreset() {
    return g_overwritePreset;
}
void SetOneStyleOverwritePreset(bool value) {
    g_overwritePreset = value;
}

// --- TWPOneStyleDefinition ----------------------------------------------------------------

TWPOneStyleDefinition::TWPOneStyleDefinition(QObject* aOwner) : TWPShadedForm(aOwner) {
    setObjectName(QStringLiteral("WPOneStyleDefinition"));
    setWindowTitle(QStringLiteral("Modify Style"));
    auto* top = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    top->addLayout(g);

    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    labName = MakeLabel(this, "labName", QStringLiteral("Name:"), NameEdit);
    BasedOnSel = MakeCombo(this, "BasedOnSel", true);
    labBasedOn = MakeLabel(this, "labBasedOn", QStringLiteral("Based on:"), BasedOnSel);
    NextSel = MakeCombo(this, "NextSel", true);
    labNext = MakeLabel(this, "labNext", QStringLiteral("Next Style:"), NextSel);
    FontCombo = MakeCombo(this, "FontCombo", true);
    labFont = MakeLabel(this, "labFont", QStringLiteral("Font:"), FontCombo);
    SizeCombo = MakeCombo(this, "SizeCombo", true);
    SizeCombo->addItems(StyleSizeItems());
    // Filling an empty combo box selects its first item. Index -1 takes that back, so no size
    // looks chosen before a record is shown.
    SizeCombo->setCurrentIndex(-1);
    labSize = MakeLabel(this, "labSize", QStringLiteral("Size:"), SizeCombo);
    BoldCheck = MakeCheck(this, "BoldCheck", QStringLiteral("Bold:"));
    ItalicCheck = MakeCheck(this, "ItalicCheck", QStringLiteral("Italic:"));
    UnderCheck = MakeCheck(this, "UnderCheck", QStringLiteral("Underline:"));
    for (QCheckBox* c : {BoldCheck, ItalicCheck, UnderCheck}) {
        c->setTristate(true);
        // The box stands right of its caption, as the labels of the form do.
        c->setLayoutDirection(Qt::RightToLeft);
    }
    BtnFontColor = MakeButton(this, "BtnFontColor", QString());
    BtnBkColor = MakeButton(this, "BtnBkColor", QString());
    for (QPushButton* b : {BtnFontColor, BtnBkColor})
        b->setFixedSize(34, 24);
    labColors = MakeLabel(this, "labColors", QStringLiteral("Colors:"), BtnFontColor);
    IsOutline = MakeCheck(this, "IsOutline", QStringLiteral("Is Outline Level:"));
    IsOutline->setLayoutDirection(Qt::RightToLeft);
    LevelSel = MakeCombo(this, "LevelSel", false);
    labNone = MakeLabel(this, "labNone", QStringLiteral("None"), nullptr);
    // The label stays hidden and only carries the text for "None", which a localisation can change
    // like that of the other labels. LoadLocStrings then copies it into the list.
    labNone->hide();
    LevelSel->addItem(labNone->text());
    // The order matters: the index of an item is its level, with 0 for none. ShowRecord and
    // LevelSelChange use the index without converting it.
    for (int i = 1; i <= 9; ++i)
        LevelSel->addItem(QString::number(i));
    labLevel = MakeLabel(this, "labLevel", QStringLiteral("Number Level:"), LevelSel);

    FontColor = MakeCombo(this, "FontColor", false);
    BKColor = MakeCombo(this, "BKColor", false);
    for (const char* n : kColorNames) {
        FontColor->addItem(SwatchIcon(QLatin1String(n), false), QLatin1String(n));
        BKColor->addItem(SwatchIcon(QLatin1String(n), true), QLatin1String(n));
    }
    ValueMemo = new QPlainTextEdit(this);
    ValueMemo->setObjectName(QStringLiteral("ValueMemo"));
    ValueMemo->setReadOnly(true);
    for (QWidget* w : {static_cast<QWidget*>(FontColor), static_cast<QWidget*>(BKColor),
                       static_cast<QWidget*>(ValueMemo)})
        w->hide();

    g->addWidget(labName, 0, 0);
    g->addWidget(NameEdit, 0, 1, 1, 3);
    g->addWidget(labBasedOn, 1, 0);
    g->addWidget(BasedOnSel, 1, 1);
    g->addWidget(labNext, 1, 2);
    g->addWidget(NextSel, 1, 3);
    g->addWidget(labFont, 2, 0);
    g->addWidget(FontCombo, 2, 1);
    g->addWidget(labSize, 2, 2);
    g->addWidget(SizeCombo, 2, 3);
    auto* styles = new QHBoxLayout;
    styles->addWidget(BoldCheck);
    styles->addSpacing(12);
    styles->addWidget(ItalicCheck);
    styles->addSpacing(12);
    styles->addWidget(UnderCheck);
    styles->addStretch(1);
    g->addLayout(styles, 3, 0, 1, 4);
    g->addWidget(labColors, 4, 0);
    auto* colours = new QHBoxLayout;
    colours->addWidget(BtnFontColor);
    colours->addWidget(BtnBkColor);
    colours->addStretch(1);
    g->addLayout(colours, 4, 1);
    // The two colour lists share their grid cell with the colour buttons. They stay hidden, and
    // DoShow makes sure that the buttons are the ones visible there.
    g->addWidget(FontColor, 4, 1);
    g->addWidget(BKColor, 4, 1);
    g->addWidget(labLevel, 4, 2);
    g->addWidget(LevelSel, 4, 3);
    g->addWidget(IsOutline, 5, 0, 1, 2, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // The preview: it shows the record and takes no input of its own.
    TemplateWP = new TWPCustomRtfEdit(this);
    TemplateWP->setObjectName(QStringLiteral("TemplateWP"));
    TemplateWP->setFocusPolicy(Qt::NoFocus);
    TemplateWP->setAttribute(Qt::WA_TransparentForMouseEvents);
    TemplateWP->setMinimumHeight(90);
    // The preview wraps at its own width, so it is laid out again when
    // the form gives it another size (the form sees the events of every
    // control, see TWPShadedForm).
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("PreviewFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(TemplateWP);
    top->addWidget(frame, 1);
    top->addWidget(ValueMemo);

    ckOverwriteParProps =
        MakeCheck(this, "ckOverwriteParProps", QStringLiteral("Overwrite paragraph properties"));
    top->addWidget(ckOverwriteParProps);

    auto* buttons = new QHBoxLayout;
    ModifyEntry = MakeButton(this, "ModifyEntry", QStringLiteral("&Format"));
    FormatMenu = new QMenu(this);
    FormatMenu->setObjectName(QStringLiteral("FormatMenu"));
    mnuParagraph = MakeAction(FormatMenu, "mnuParagraph", QStringLiteral("Alignment and Spacing"));
    mnuBorders = MakeAction(FormatMenu, "mnuBorders", QStringLiteral("Shading"));
    mnuTabs = MakeAction(FormatMenu, "mnuTabs", QStringLiteral("Tab Stops"));
    mnuNumbering = MakeAction(FormatMenu, "mnuNumbering", QStringLiteral("Bullets and Numbering"));
    // Tab stops of a style are set through the paragraph's own dialog.
    mnuTabs->setVisible(false);
    btnOK = MakeButton(this, "btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Cancel"));
    buttons->addWidget(ModifyEntry);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    // The connections are made once all controls exist, because a handler touches more than its
    // own sender: NameEditChange, for one, enables btnOK.
    connect(NameEdit, &QLineEdit::textChanged, this, [this] { NameEditChange(); });
    connect(FontCombo, &QComboBox::currentTextChanged, this, [this] { FontComboChange(); });
    connect(SizeCombo, &QComboBox::currentTextChanged, this, [this] { SizeComboChange(); });
    for (QCheckBox* c : {BoldCheck, ItalicCheck, UnderCheck})
        connect(c, &QCheckBox::stateChanged, this, [this, c] { StyleCheckClick(c); });
    connect(BtnFontColor, &QPushButton::clicked, this, [this] { BtnFontColorClick(); });
    connect(BtnBkColor, &QPushButton::clicked, this, [this] { BtnBkColorClick(); });
    // Unlike the change signals of the text, check and level boxes, clicked is not sent by
    // setChecked, nor activated by setCurrentIndex. The change signals also fire when ShowRecord
    // fills the controls, which is why their handlers test FReading.
    connect(IsOutline, &QCheckBox::clicked, this, [this] { IsOutlineClick(); });
    connect(LevelSel, &QComboBox::currentIndexChanged, this, [this] { LevelSelChange(); });
    connect(FontColor, &QComboBox::activated, this, [this] { ColorListChange(FontColor); });
    connect(BKColor, &QComboBox::activated, this, [this] { ColorListChange(BKColor); });
    connect(ModifyEntry, &QPushButton::clicked, this, [this] { ModifyEntryClick(); });
    connect(mnuParagraph, &QAction::triggered, this, [this] { FormatDialog(wpdiaParagraphProp); });
    connect(mnuBorders, &QAction::triggered, this, [this] { FormatDialog(wpdiaBorders); });
    connect(mnuTabs, &QAction::triggered, this, [this] { FormatDialog(wpdiaTabstops); });
    connect(mnuNumbering, &QAction::triggered, this, [this] { BulletsClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Creation: the font list, and a preview that wraps at its width,
    // shows its text to the end and takes the form's highlight colours.
    FontCombo->addItems(WPFontChoiceList(fsScreenFonts));
    FontCombo->setCurrentIndex(-1);
    TemplateWP->SetLayoutMode(wplayNormal);
    TemplateWP->SetWordWrap(true);
    TemplateWP->SetScrollBars(ssNone);
    TWPViewOptions view = TemplateWP->ViewOptions();
    view.erase(wpNoEndOfDocumentLine);
    TemplateWP->SetViewOptions(view);
    const QColor hl = GetHighlightColor();
    const QColor hlText = GetHighlightTextColor();
    // A TColor holds red in the lowest byte, then green, then blue, the reverse of the usual RGB
    // order: red 0x11, green 0x22 and blue 0x33 give 0x332211.
    TemplateWP->SetHighLightColor(TColor(hl.red() | (hl.green() << 8) | (hl.blue() << 16)));
    TemplateWP->SetHighLightTextColor(
        TColor(hlText.red() | (hlText.green() << 8) | (hlText.blue() << 16)));
    // The form's gallery edits no outline group.
    FBulletDlg = std::make_unique<TWPBulletDlg>();
    FBulletDlg->DontEditOutline = true;
    // The gallery works on the preview and not on the document, so what it changes can still be
    // dropped by Cancel. Run hands the preview's number styles to the editor after OK.
    FBulletDlg->SetEditBox(TemplateWP);
    resize(sizeHint().expandedTo(QSize(480, 400)));
}

TWPOneStyleDefinition::~TWPOneStyleDefinition() = default;

// The base class and the list texts come first, because item 0 of the level list is copied from a
// label whose text they may have just replaced.
void TWPOneStyleDefinition::LoadLocStrings() {
    TWPShadedForm::LoadLocStrings();
    LoadTabAndListTexts(LocStringName(), this);
    // Item 0 of the level list is the hidden label's text.
    if (LevelSel && labNone) LevelSel->setItemText(0, labNone->text());
}

// Gives the paragraph that stands for the style, or nullptr when the preview has no memo, body or
// paragraph. The preview owns it. It is fetched anew for each use instead of being kept, as work
// on the preview could replace the paragraph; Run also asks again after the form has closed.
TParagraph* TWPOneStyleDefinition::Record() const {
    TWPRTFDataBlock* body = TemplateWP->Memo() ? TemplateWP->Memo()->Body() : nullptr;
    return body ? body->FirstPar() : nullptr;
}

// Gives the preview filler text to show the attributes on. Clear discards the old content, so this
// has to run before the record is fetched and filled, as Run does.
void TWPOneStyleDefinition::PrepareTemplate() {
    TemplateWP->Clear();
    InsertFillerText(TemplateWP->GetRTData(), {kFillerWords}, 0);
    UpdatePreview();
}

// The handlers that change the record end here, so that the preview and the two colour buttons
// follow each change.
void TWPOneStyleDefinition::UpdatePreview() {
    TemplateWP->ReformatAll(true, true);
    PaintColorButtons();
}

// Uses the same switches as Run does for the value list, so the text is what such a list would be
// made from.
QString TWPOneStyleDefinition::RecordText() {
    TParagraph* rec = Record();
    return rec ? QString::fromUtf8(rec->AGetWPSS(true, true, true, false, false)) : QString();
}

// Copies the record into the controls. FReading has to stay true meanwhile: setting a box fires
// its change signal, and the handler would write half-read values back into the record.
void TWPOneStyleDefinition::ShowRecord() {
    TParagraph* rec = Record();
    if (!rec) return;
    FReading = true;
    BoldCheck->setCheckState(Qt::CheckState(StyleStateToCheck(rec->AGetCharStyle(WPSTY_BOLD))));
    ItalicCheck->setCheckState(Qt::CheckState(StyleStateToCheck(rec->AGetCharStyle(WPSTY_ITALIC))));
    UnderCheck->setCheckState(
        Qt::CheckState(StyleStateToCheck(rec->AGetCharStyle(WPSTY_UNDERLINE))));
    int32_t v = 0;
    // The selection is cleared before the text is set, so a size outside the list, such as 10,5,
    // is shown as plain text without leaving another item selected.
    SizeCombo->setCurrentIndex(-1);
    SizeCombo->setEditText(rec->AGet(WPAT_CharFontSize, v) ? StyleSizeText(v) : QString());
    QString font;
    // The record holds the font as a number, which only the RTF properties can turn into a name.
    // Without them the font box stays empty.
    if (rec->AGet(WPAT_CharFont, v) && rec->RTFProps()) font = rec->RTFProps()->GetFontName(v);
    // MatchFixedString ignores case. A font that is not in the list gives -1, and its name is
    // still shown through setEditText.
    const int fontItem = font.isEmpty() ? -1 : FontCombo->findText(font, Qt::MatchFixedString);
    FontCombo->setCurrentIndex(fontItem);
    FontCombo->setEditText(font);
    IsOutline->setChecked(rec->AGetDef(WPAT_ParIsOutline, 0) > 0);
    const int level = rec->AGetDef(WPAT_NumberLevel, 0);
    // A level outside 1 to 9 is shown as "None". The record keeps its value, because
    // LevelSelChange does nothing while FReading is set.
    LevelSel->setCurrentIndex(level >= 1 && level <= 9 ? level : 0);
    FReading = false;
    PaintColorButtons();
}

// Run fills only the record and the name, base and next fields. The check boxes, size, font and
// level get their values here, through ShowRecord, when the form appears.
void TWPOneStyleDefinition::DoShow() {
    FontColor->hide();
    BKColor->hide();
    BtnFontColor->show();
    BtnBkColor->show();
    TWPShadedForm::DoShow();
    QFont f = ckOverwriteParProps->font();
    f.setPixelSize(10);
    ckOverwriteParProps->setFont(f);
    ShowRecord();
    // The form was sized before the style lists had names and before the
    // dialog font: it grows to show the longest name whole.
    resize(size().expandedTo(sizeHint()));
}

bool TWPOneStyleDefinition::eventFilter(QObject* watched, QEvent* event) {
    if (SizeCombo && watched == SizeCombo->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a single printable character is tested, so control characters such as Backspace
        // pass. Pasted text does not come through here as characters either, and is judged by
        // StyleSizeFromText.
        const QString text = key->text();
        // Typed characters other than a number's are ignored; keys that
        // type nothing (arrows, Delete) work as usual.
        if (text.size() == 1 && text[0].isPrint() && !StyleSizeKeyAccepted(text[0])) return true;
    }
    if (TemplateWP && watched == TemplateWP && event->type() == QEvent::Resize) {
        // The base filter runs first and its answer is returned after the layout, so laying out
        // the preview does not alter whether the event goes on to it.
        const bool handled = TWPShadedForm::eventFilter(watched, event);
        TemplateWP->ReformatAll(false, true);
        return handled;
    }
    // Mouse presses in a QPlainTextEdit arrive at its viewport and not at the widget itself, so
    // the viewport is what has to be compared. The press is not consumed.
    if (ValueMemo && watched == ValueMemo->viewport() &&
        event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->modifiers() & Qt::ControlModifier) ValueMemo->setPlainText(RecordText());
    }
    return TWPShadedForm::eventFilter(watched, event);
}

// The base style is tested before the form closes, so after the message the user is back in the
// open form with all input kept. Without FDialog there is no style source to ask, and the form is
// accepted at once.
void TWPOneStyleDefinition::btnOKClick() {
    if (FDialog &&
        !FDialog->BaseAcceptable(NameEdit->text().trimmed(), BasedOnSel->currentText().trimmed())) {
        kesto::platform::ShowErrorMessage(FormText(kBaseLoopKey, kBaseLoopText));
        return;
    }
    accept();
}

void TWPOneStyleDefinition::NameEditChange() {
    btnOK->setEnabled(StyleNameAcceptable(NameEdit->text(), GetEngineMessage(meNewStyleName)));
}

// Runs for each typed character, so partial names go into the record too, until the name is
// complete. An empty box removes the font from the style instead of storing an empty name.
void TWPOneStyleDefinition::FontComboChange() {
    TParagraph* rec = Record();
    if (FReading || !rec) return;
    TemplateWP->SetCPPosition(0);
    const QString name = FontCombo->currentText().trimmed();
    if (name.isEmpty())
        rec->ADel(WPAT_CharFont);
    else
        rec->ASetFontName(name);
    UpdatePreview();
}

void TWPOneStyleDefinition::SizeComboChange() {
    TParagraph* rec = Record();
    if (FReading || !rec) return;
    const StyleSizeChange change = StyleSizeFromText(SizeCombo->currentText());
    // A text that is no usable size leaves the last good one in the record. Typing 1700 stores
    // 100, 1700 and 17000 in turn; the fourth digit exceeds the limit, so the size stays at 170
    // pt.
    if (change.kind == StyleSizeChange::Keep) return;
    if (change.kind == StyleSizeChange::Set)
        rec->ASet(WPAT_CharFontSize, change.value);
    else
        rec->ADel(WPAT_CharFontSize);
    UpdatePreview();
}

void TWPOneStyleDefinition::StyleCheckClick(QCheckBox* box) {
    TParagraph* rec = Record();
    if (FReading || !rec) return;
    // A box that is neither bold nor italic counts as underline, so a further check box connected
    // to this handler needs its own case.
    const uint16_t bit = box == BoldCheck     ? WPSTY_BOLD
                         : box == ItalicCheck ? WPSTY_ITALIC
                                              : WPSTY_UNDERLINE;
    rec->ASetCharStyle(StyleCheckToState(box->checkState()), bit);
    UpdatePreview();
}

// Common end of the colour buttons and the colour lists. A picker that was cancelled passes chosen
// as false and changes nothing, while clNoColor is a real choice that removes the colour from the
// style. ShowRecord never calls it, so it needs no FReading test.
void TWPOneStyleDefinition::SetColor(uint8_t code, bool chosen, TColor colour) {
    TParagraph* rec = Record();
    if (!chosen || !rec) return;
    if (colour == clNoColor)
        rec->ADel(code);
    else
        rec->ASetColor(code, colour);
    UpdatePreview();
}

void TWPOneStyleDefinition::BtnFontColorClick() {
    TColor colour = clNoColor;
    const bool chosen = WPSelectColor(this, BtnFontColor, TemplateWP, colour);
    SetColor(WPAT_CharColor, chosen, colour);
}

void TWPOneStyleDefinition::BtnBkColorClick() {
    TColor colour = clNoColor;
    const bool chosen = WPSelectColor(this, BtnBkColor, TemplateWP, colour);
    SetColor(WPAT_CharBGColor, chosen, colour);
}

void TWPOneStyleDefinition::ColorListChange(QComboBox* list) {
    const uint8_t code = list == FontColor ? WPAT_CharColor : WPAT_CharBGColor;
    TColor c = 0;
    const QString name = list->currentText();
    // An empty or unknown name counts as clNoColor, which SetColor turns into a removed attribute.
    if (name.isEmpty() || !IdentToColor(name, c)) c = clNoColor;
    SetColor(code, true, c);
}

void TWPOneStyleDefinition::PaintColorButtons() {
    TParagraph* rec = Record();
    // The record holds an index into the colour table, not the colour. An attribute that is not
    // set gives no value, so the buttons can show "undefined" differently from black.
    auto colourOf = [rec](uint8_t code) -> std::optional<QColor> {
        int32_t index = 0;
        if (!rec || !rec->AGet(code, index) || !rec->RTFProps()) return std::nullopt;
        return ColorToQColor(rec->RTFProps()->GetColorTable(index));
    };
    auto paint = [](QPushButton* b, std::optional<QColor> c, bool background) {
        QPixmap pm(22, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        if (background) {
            // Without a colour the inside stays transparent. The fill covers 20 by 14 pixels and
            // the frame is drawn as 19 by 13, which puts its line on the outer pixels of the fill.
            if (c) p.fillRect(QRect(1, 1, 20, 14), *c);
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawRect(QRect(1, 1, 19, 13));
        } else {
            QFont f = b->font();
            f.setBold(true);
            f.setPixelSize(11);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QRect(0, 0, 22, 11), Qt::AlignCenter, QStringLiteral("A"));
            // The bar under the letter shows the font colour, and white when the style sets none.
            p.fillRect(QRect(2, 12, 18, 4), c ? *c : QColor(Qt::white));
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawRect(QRect(2, 12, 17, 3));
        }
        p.end();
        b->setIcon(QIcon(pm));
        b->setIconSize(pm.size());
    };
    paint(BtnFontColor, colourOf(WPAT_CharColor), false);
    paint(BtnBkColor, colourOf(WPAT_CharBGColor), true);
}

void TWPOneStyleDefinition::IsOutlineClick() {
    TParagraph* rec = Record();
    if (FReading || !rec) return;
    // Unchecking removes the attribute instead of storing 0, so the style then says nothing about
    // the outline. ShowRecord reads a missing value as 0, which shows as unchecked.
    if (IsOutline->isChecked())
        rec->ASet(WPAT_ParIsOutline, 1);
    else
        rec->ADel(WPAT_ParIsOutline);
    UpdatePreview();
}

void TWPOneStyleDefinition::LevelSelChange() {
    TParagraph* rec = Record();
    if (FReading || !rec) return;
    // The number styles are those of the preview, which Run has filled from the editor, so the
    // level finds the numbering the document uses.
    ApplyStyleNumberLevel(rec, LevelSel->currentIndex(), TemplateWP->NumberStyles());
    UpdatePreview();
}

void TWPOneStyleDefinition::ModifyEntryClick() {
    // popup returns at once. The chosen command arrives later through the triggered signal of its
    // action.
    FormatMenu->popup(ModifyEntry->mapToGlobal(QPoint(0, ModifyEntry->height())));
}

void TWPOneStyleDefinition::FormatDialog(int kind) {
    // Without a dialog of that kind nothing opens and nothing changes.
    if (FDialogCollection) {
        TemplateWP->SetCPPosition(0);
        FDialogCollection->ExecuteFor(TWPCustomRtfEditDialog(kind), TemplateWP, QString());
    }
    raise();
    activateWindow();
    // The dialog has changed the preview without going through the controls, so they are read
    // again from the record. Otherwise they would go on showing the old values.
    ShowRecord();
    UpdatePreview();
}

void TWPOneStyleDefinition::BulletsClick() {
    TParagraph* rec = Record();
    if (!rec) return;
    // Run sets this option on the preview to match the style sheet or the editor. With it the
    // numbering is edited directly on the record; without it the gallery runs on the preview, and
    // its changes reach the editor through the number styles that Run copies back.
    if (TemplateWP->FormatOptionsEx().contains(wpfNumberingControlledByStyles)) {
        // The style holds its numbering itself.
        auto form = MakeWPForm<TWPBulletStyleDialog>(this);
        form->EditStyleNums(rec);
    } else if (FBulletDlg) {
        TemplateWP->SetCPPosition(0);
        FBulletDlg->Execute();
    }
    raise();
    activateWindow();
    ShowRecord();
    UpdatePreview();
}

// --- TWPOneStyleDlg -----------------------------------------------------------------------

TWPOneStyleDlg::TWPOneStyleDlg(QObject* aOwner) : TWPCustomAttrDlg(aOwner) {
    FImplementsID = wpdkStyleDialog;
}

TWPOneStyleDlg::~TWPOneStyleDlg() = default;

// Editor and style collection exclude each other, and the one set last wins. Only a real editor
// drops the collection; passing nullptr leaves it in place. SetStyleCollection does the same the
// other way round.
void TWPOneStyleDlg::SetEditBox(TWPCustomRtfEdit* Value) {
    TWPCustomAttrDlg::SetEditBox(Value);
    if (Value) FStyleCollection = nullptr;
}

void TWPOneStyleDlg::SetStyleCollection(TWPStyleCollection* Value) {
    FStyleCollection = Value;
    if (Value) TWPCustomAttrDlg::SetEditBox(nullptr);
}

// While the form is open this is the name as typed so far. Once Run has ended it is again the name
// that was set beforehand; the name actually stored is kept in FDefinedName.
QString TWPOneStyleDlg::StyleName() const {
    if (FForm) return FForm->NameEdit->text();
    return FStyleName;
}

// A collection set on this dialog goes before the one of the editor. With neither, the result is
// nullptr and the form's format commands open nothing.
IWPDialogCollection* TWPOneStyleDlg::DialogCollection() const {
    if (FDialogCollection) return FDialogCollection;
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(EditBox())) return rich->WPDialogCollection();
    return nullptr;
}

bool TWPOneStyleDlg::BaseAcceptable(const QString& name, const QString& base) const {
    // In these modes the base style can't be chosen in the form, so there is nothing to refuse.
    if (UseStyleDef || ProtectNames) return true;
    // Both lambdas answer an empty name for a style that does not exist, which ends the walk in
    // StyleBaseMakesLoop. They capture plain pointers and must not outlive this call.
    std::function<QString(const QString&)> baseOf;
    if (FStyleCollection) {
        TWPStyleCollection* sheet = FStyleCollection;
        baseOf = [sheet](const QString& n) {
            TWPParStyle* s = sheet->Find(n);
            return s ? s->BasedOnStyle() : QString();
        };
    } else if (TWPCustomRtfEdit* editor = EditBox()) {
        TWPRTFStyleCollection* styles = editor->ParStyles();
        baseOf = [styles](const QString& n) {
            TWPRTFStyleElement* e = styles ? styles->FindStyle(n) : nullptr;
            return e ? e->TextStyle()->ABaseStyleName() : QString();
        };
    }
    return !StyleBaseMakesLoop(name, base, baseOf);
}

bool TWPOneStyleDlg::CreateNewStyleDlg() {
    FCreateNew = true;
    // The destructor clears the flag on every way out, including an exception from Run. A flag
    // left set would turn the next edit into a new style.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{FCreateNew};
    return Run();
}

bool TWPOneStyleDlg::Execute() {
    // Opened through the dialog collection, the parameter says which of
    // the two requests it is.
    const QString& params = ExecuteForParams();
    // "new" is tested first, so a parameter with both words makes a new style. Only the "edit"
    // request carries the overwrite choice over to later calls.
    if (HasWord(params, kParamNew)) return CreateNewStyleDlg();
    if (HasWord(params, kParamEdit)) {
        OverwriteMode_Preset = OneStyleOverwritePreset();
        const bool done = Run();
        SetOneStyleOverwritePreset(OverwriteMode_Preset);
        return done;
    }
    return Run();
}

// Returns true only when a style or the value list was written. FDefinedName is cleared first and
// filled at the end, so it stays empty after a cancel or a failure, and also for a value list,
// which has no name.
bool TWPOneStyleDlg::Run() {
    FDefinedName.clear();
    TWPCustomRtfEdit* editor = EditBox();
    if (!UseStyleDef && !FStyleCollection && !editor)
        throw kesto::platform::EWPException(QString::fromLatin1(kOneStyleNeedsEditBox));
    // The editor is asked for permission only when its own styles are to change. A value list is
    // edited without it, even if an editor is set.
    if (editor && !UseStyleDef && !MayChange()) return false;

    auto owned = MakeWPForm<TWPOneStyleDefinition>(this);
    TWPOneStyleDefinition* form = owned.get();
    // FForm lets StyleName read the typed name while the form is open. formReset is declared after
    // owned and so is destroyed before it, which clears the pointer before the form goes, on an
    // early return or exception too.
    FForm = form;
    struct FormReset {
        QPointer<TWPOneStyleDefinition>& f;
        ~FormReset() { f = nullptr; }
    } formReset{FForm};
    form->FDialog = this;
    form->FDialogCollection = DialogCollection();
    // A zero in either coordinate counts as "no position given" and leaves the placement to the
    // form.
    if (WindowLeft != 0 && WindowTop != 0) form->move(WindowLeft, WindowTop);

    // 1. The name: the given one, else the editor's active style.
    QString name = FStyleName;
    if (name.isEmpty() && editor) name = editor->ActiveStyleName();
    form->NameEdit->setText(name);
    // 2. The record.
    form->PrepareTemplate();
    TWPCustomRtfEdit* preview = form->TemplateWP;
    TParagraph* rec = form->Record();
    // 3. The style lists and the numbering of the preview.
    QStringList names;
    TWPRTFStyleCollection* parStyles = editor ? editor->ParStyles() : nullptr;
    TWPFormatOptionsEx ex = preview->FormatOptionsEx();
    // The option is removed first, so that the style sheet or the editor alone decides it and no
    // earlier setting of the preview shows through.
    ex.erase(wpfNumberingControlledByStyles);
    if (FStyleCollection) {
        FStyleCollection->GetStyleList(names);
        // With a style sheet the user can choose only among its styles. With an editor both boxes
        // stay editable and accept a name that is not in the list.
        form->BasedOnSel->setEditable(false);
        form->NextSel->setEditable(false);
        if (FStyleCollection->NumberingControlledByStyles())
            ex.insert(wpfNumberingControlledByStyles);
    } else if (editor) {
        if (parStyles) parStyles->GetStringList(names, false, QString());
        // The preview works on a copy of the editor's number styles, so changes in the form leave
        // the document alone until OK.
        if (TWPRTFNumberStyleCollection* numbers = editor->NumberStyles())
            if (TWPRTFNumberStyleCollection* mine = preview->NumberStyles()) mine->Assign(numbers);
        if (editor->FormatOptionsEx().contains(wpfNumberingControlledByStyles))
            ex.insert(wpfNumberingControlledByStyles);
    }
    preview->SetFormatOptionsEx(ex);
    for (QComboBox* list : {form->BasedOnSel, form->NextSel}) {
        // Their width follows the names they get.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->clear();
        // The empty first item stands for "no style". selectName relies on it being at index 0.
        list->addItem(QString());
        list->addItems(names);
    }
    // 4. A new style starts without a name.
    if (FCreateNew) name.clear();
    // 5. The overwrite box and the protected names.
    form->ckOverwriteParProps->setChecked(OverwriteMode_Preset);
    const bool locked = ProtectNames || UseStyleDef;
    form->NameEdit->setReadOnly(locked);
    for (QWidget* w :
         {static_cast<QWidget*>(form->BasedOnSel), static_cast<QWidget*>(form->NextSel),
          static_cast<QWidget*>(form->labBasedOn), static_cast<QWidget*>(form->labNext)})
        w->setVisible(!locked);
    form->ckOverwriteParProps->setVisible(
        StyleOverwriteBoxVisible(OverwriteMode_Show, ProtectNames, UseStyleDef));

    // 6. The record from the value list, the style sheet or the editor.
    const QString newName = GetEngineMessage(meNewStyleName);
    // Finds the name without regard to case. A name missing from the list is still shown in an
    // editable box, so that OK does not lose it; a box that is not editable keeps its selection.
    auto selectName = [](QComboBox* list, const QString& n) {
        const int i = n.isEmpty() ? 0 : list->findText(n, Qt::MatchFixedString);
        if (i >= 0)
            list->setCurrentIndex(i);
        else if (list->isEditable())
            list->setEditText(n);
    };
    // The start for a new or unknown style: the placeholder name, no next style and no character
    // attributes. For a new style this follows from the name cleared in step 4, which makes both
    // lookups below fail.
    auto notFound = [&] {
        form->NameEdit->setText(newName);
        selectName(form->NextSel, QString());
        if (rec) rec->AClearCharAttr();
    };
    TWPParStyle* sheetStyle = nullptr;
    TWPRTFStyleElement* element = nullptr;
    bool found = false;
    if (UseStyleDef) {
        QStringList lines;
        for (int i = 0; i < StyleDef.Count(); ++i)
            lines << StyleDef.Strings(i);
        // Joining the lines with semicolons first makes one text, so the record is read from the
        // same form in which step 8 writes it.
        if (rec) rec->ASetWPSS(StyleDefTextFromLines(lines), false, false, false);
        found = true;
    } else if (FStyleCollection) {
        sheetStyle = name.isEmpty() ? nullptr : FStyleCollection->Find(name);
        if (sheetStyle) {
            found = true;
            selectName(form->BasedOnSel, sheetStyle->BasedOnStyle());
            selectName(form->NextSel, sheetStyle->NextStyle());
            // Replaces the requested name with the one the style is stored under.
            form->NameEdit->setText(sheetStyle->Name());
            if (rec) {
                StringList lines;
                for (int i = 0; i < sheetStyle->Values().Count(); ++i)
                    lines.Add(sheetStyle->Values().Strings(i));
                rec->ASetAsINI(lines, kSheetOptions, nullptr);
            }
        } else {
            notFound();
        }
    } else {
        element = parStyles && !name.isEmpty() ? parStyles->FindStyle(name) : nullptr;
        if (element) {
            found = true;
            TWPTextStyle* style = element->TextStyle();
            selectName(form->BasedOnSel, style->ABaseStyleName());
            selectName(form->NextSel, element->NextStyleName());
            form->NameEdit->setText(element->Name());
            if (rec) {
                // The cast picks the Assign of TWPTextStyle, as the source is a style and not a
                // paragraph.
                static_cast<TWPTextStyle*>(rec)->Assign(style);
                rec->SetName(QString());
                // The record stands alone in the preview, without a base.
                rec->ASetBaseStyle(0);
                // The names of the base and next style are held by the two lists from here on, and
                // come back from there in step 14.
                rec->ADel(WPAT_STYLE_BASE_NAME);
                rec->ADel(WPAT_STYLE_NEXT);
            }
        } else {
            notFound();
        }
    }
    // Overrides what NameEditChange did during the filling. A style that was found can be
    // confirmed at once, while a new one needs a change of the name first.
    form->btnOK->setEnabled(found);
    form->UpdatePreview();

    // 7. Show.
    bool ok = false;
    // With FCreateAndFreeDialog set the form is built and filled but not shown. ok then stays
    // false, so nothing is written, just as after Cancel.
    if (!FCreateAndFreeDialog && MayOpenDialog(form)) ok = form->exec() == QDialog::Accepted;
    rec = form->Record();
    // 8. The value list takes the record.
    if (UseStyleDef) {
        // The test comes before Clear, so a cancelled dialog leaves the value list as it was.
        if (!ok || !rec) return false;
        StyleDef.Clear();
        for (const QString& line :
             StyleDefLinesFromText(rec->AGetWPSS(true, true, true, false, false)))
            StyleDef.Add(line);
        return true;
    }
    // 9. Cancelled, or no name.
    const QString styleName = form->NameEdit->text().trimmed();
    // An empty name is treated like Cancel. The editor gets back the modified state held in
    // FOldModified, so a dialog without result does not mark the document as changed.
    if (!ok || styleName.isEmpty() || !rec) {
        if (editor) editor->SetModified(FOldModified);
        return false;
    }
    // 10. The overwrite choice.
    OverwriteMode_Preset = form->ckOverwriteParProps->isChecked();
    const QString basedOn = form->BasedOnSel->currentText().trimmed();
    const QString next = form->NextSel->currentText().trimmed();
    // 11. The style sheet.
    if (FStyleCollection) {
        // A style that was found is changed in place, and a new name renames it instead of making
        // a second one. A new style is added only under a name other than the placeholder;
        // otherwise the call fails here.
        if (!sheetStyle && styleName != newName) sheetStyle = FStyleCollection->Add(styleName);
        if (!sheetStyle) return false;
        StringList lines;
        rec->AGetAsINI(lines, kSheetOptions);
        sheetStyle->SetName(styleName);
        sheetStyle->SetValues(lines);
        sheetStyle->SetNextStyle(next);
        sheetStyle->SetBasedOnStyle(basedOn);
        FDefinedName = styleName;
        return true;
    }
    // parStyles is null when there is no editor, so from here on editor can be used without a
    // test.
    if (!parStyles) return false;
    // 12. The editor's style, made when it is new.
    if (!element || HasWord(ExecuteForParams(), kParamNew) || FCreateNew)
        element = parStyles->Add(styleName);
    if (!element) return false;
    // 13. The numbering the preview may have changed.
    if (TWPRTFNumberStyleCollection* numbers = editor->NumberStyles())
        if (TWPRTFNumberStyleCollection* mine = preview->NumberStyles()) numbers->Assign(mine);
    // 14. The attributes, the name, the next and the base style.
    TWPTextStyle* style = element->TextStyle();
    // The record carries neither base nor next style and its own name was cleared, so these three
    // are set after Assign. Set before it, they could be lost again.
    style->Assign(rec);
    element->SetName(styleName);
    element->SetNextStyleName(next);
    style->SetABaseStyleName(basedOn);
    // 15. The selection or current paragraph takes the style; the others of
    // that style lose their own attributes or are laid out again.
    editor->SetActiveStyleName(styleName);
    if (OverwriteMode_Preset)
        editor->ParStyleNormalizePar(styleName);
    else
        editor->ParStyleMarkForReformat(styleName);
    // Both branches only prepare the paragraphs, so the document is laid out afterwards. The style
    // and its attributes have to be in place by then.
    editor->ReformatAll(true, true);
    editor->SetFocusValues(true);
    ChangeApplied(editor);
    FDefinedName = styleName;
    return true;
}

void WPOneStyleOpenDialog(QObject* Owner, TWPCustomRtfEdit* Editor,
                          TWPCustomRtfEditDialog DialogType, bool& Handled) {
    // Handled is left alone for other dialog kinds, so another handler can still take them. For
    // the two kinds served here it becomes true even if the user cancels.
    if (DialogType != wpdiaCreateNewStyle && DialogType != wpdiaEditCurrentStyle) return;
    TWPOneStyleDlg dlg(Owner);
    dlg.SetEditBox(Editor);
    if (DialogType == wpdiaCreateNewStyle) {
        dlg.CreateNewStyleDlg();
    } else {
        // The dialog object lives for this call only, so the overwrite choice has to be taken from
        // the shared preset and put back after the run. A new style does not touch it.
        dlg.OverwriteMode_Preset = OneStyleOverwritePreset();
        dlg.Execute();
        SetOneStyleOverwritePreset(dlg.OverwriteMode_Preset);
    }
    Handled = true;
}

} // namespace verbora
