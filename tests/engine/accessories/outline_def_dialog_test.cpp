/*
 * Checks numbering-level editing in two layers: free functions that translate between stored
 * number texts, mode codes and what the user sees, and the form built on them. The form tests fill
 * a fixture's style collection, open a form on one group or one style, drive its widgets as a user
 * would, and compare the form's working records with the collection before or after ApplyStyles.
 * Stored texts mark a level by a single character code, while edit fields show it in braces, so
 * many expectations check that translation in one direction or the other. Modal dialogs are
 * handled by a callback that has to be registered before the call that opens them.
 */
#include "../editor/rtf_edit_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/outline_def_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace verbora {
namespace {

// A stored level reference is one character whose code is the level minus one, so level 1 is code
// 0. Strings with it are built from QChar, because a C string literal would end at the zero.
const QChar kL1(char16_t(0)), kL2(char16_t(1)), kL3(char16_t(2));

TEST(OutlineDefRules, TypeItemTablesOverEveryMode) {
    // mode, item of the 14-entry list, item the definition form shows.
    struct Case {
        // Modes whose item is 8 to 13 have no counterpart in the form's shorter list, so they show
        // as -1, no selection. Mode 6, for example, is item 8 in the long list and -1 in the form.
        int32_t mode;
        int item;
        int shown;
    };
    const Case cases[] = {
        {0, 0, 0},  {1, 3, 3},    {2, 4, 4},    {3, 5, 5},  {4, 6, 6},  {5, 7, 7},  {6, 8, -1},
        {7, 9, -1}, {8, 10, -1},  {9, 0, 0},    {10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0},
        {14, 0, 0}, {15, 11, -1}, {16, 12, -1}, {17, 0, 0}, {18, 0, 0}, {19, 2, 2}, {20, 0, 0},
        {21, 0, 0}, {22, 0, 0},   {23, 13, -1}, {24, 1, 1},
    };
    // The rows run through modes 0 to 24 without a gap; the count catches a row that gets lost.
    ASSERT_EQ(std::size(cases), 25u);
    for (const Case& c : cases) {
        EXPECT_EQ(WPNumberTypeItemOfMode(c.mode), c.item) << c.mode;
        EXPECT_EQ(OutlineTypeItemShown(c.mode), c.shown) << c.mode;
        // Every item names the mode it came from, except the modes without
        // an item of their own.
        if (c.item != 0 || c.mode == 0) {
            // Item 0 is shared by mode 0 and fallbacks such as 9 to 14, so the way back from item
            // 0 can only give mode 0.
            EXPECT_EQ(WPNumberTypeItemMode(c.item), c.mode) << c.mode;
        }
    }
    // No mode, and modes outside the table, show "1 2 3".
    EXPECT_EQ(OutlineTypeItemShown(std::nullopt), 3);
    EXPECT_EQ(OutlineTypeItemShown(25), 3);
    EXPECT_EQ(OutlineTypeItemShown(-1), 3);
    // The two lookups have different defaults: an unknown mode is item 0 in the long list but item
    // 3 in the form.
    EXPECT_EQ(WPNumberTypeItemOfMode(25), 0);
    EXPECT_EQ(WPNumberTypeItemMode(14), 0);
    // The form writes " " as 7 and no item as "1 2 3".
    const int32_t written[] = {7, 24, 19, 1, 2, 3, 4, 5};
    // Items 1 to 7 survive a round trip: item 5 writes mode 3, which shows as item 5 again. Item 0
    // does not, since it writes mode 7 and mode 7 shows as -1.
    for (int item = 0; item < 8; ++item)
        EXPECT_EQ(OutlineModeOfTypeItem(item), written[item]);
    EXPECT_EQ(OutlineModeOfTypeItem(-1), 1);
    EXPECT_EQ(OutlineModeOfTypeItem(8), 1);
}

TEST(OutlineDefRules, NumberTextsLegalTextsSizesAndFonts) {
    struct TextCase {
        QString stored, shown;
    };
    // Codes 0 to 8 turn into {1} to {9}, so code 8 gives {9}. Braces already in the stored text
    // pass through unchanged.
    const TextCase texts[] = {
        {QString(kL1) + u'.' + kL2 + u'.', QStringLiteral("{1}.{2}.")},
        {QStringLiteral("(") + QChar(char16_t(8)) + u')', QStringLiteral("({9})")},
        // Codes above 8 are literal characters.
        {QString(QChar(char16_t(9))) + QChar(char16_t(31)),
         QString(QChar(char16_t(9))) + QChar(char16_t(31))},
        {QStringLiteral("{1}"), QStringLiteral("{1}")},
        {QString(), QString()},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(NumberTextForEdit(c.stored), c.shown) << c.shown.toStdString();
    // Each one-character code grows to three characters, so 10000 codes become 30000.
    const QString longText(10000, kL3);
    EXPECT_EQ(NumberTextForEdit(longText).size(), 30000);

    // With true the text chains all levels up to the given one; with false it holds only the
    // level's own placeholder.
    EXPECT_EQ(LegalNumberText(3, true), QStringLiteral("{1}.{2}.{3}."));
    EXPECT_EQ(LegalNumberText(3, false), QStringLiteral("{3}."));
    EXPECT_EQ(LegalNumberText(1, true), QStringLiteral("{1}."));
    EXPECT_EQ(LegalNumberText(9, true).count(QLatin1Char('{')), 9);

    struct SizeCase {
        const char* text;
        std::optional<int32_t> size;
    };
    // Sizes are held in hundredths of a point, so "12" gives 1200, and blanks around the number
    // are ignored. Zero, blank or unparsable text gives no value instead of a size of 0.
    const SizeCase sizes[] = {{"0", std::nullopt},    {"abc", std::nullopt}, {"", std::nullopt},
                              {"  ", std::nullopt},   {"12", 1200},          {" 9 ", 900},
                              {"10,5", std::nullopt}, {"72", 7200}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(FontSizeOfText(QString::fromLatin1(c.text)), c.size) << c.text;

    struct FontCase {
        const char* name;
        bool symbol;
    };
    // Case is ignored. "Symbol" has to be the whole name, since Symbola fails, while Wingdings
    // counts as a prefix: "WINGDINGS 3" matches and "My Wingdings" does not.
    const FontCase fonts[] = {{"Symbol", true},    {"symbol", true},      {"Webdings", true},
                              {"Wingdings", true}, {"WINGDINGS 3", true}, {"Arial", false},
                              {"Symbola", false},  {"", false},           {"My Wingdings", false}};
    for (const FontCase& c : fonts)
        EXPECT_EQ(IsSymbolFontName(QString::fromLatin1(c.name)), c.symbol) << c.name;
}

TEST(OutlineDefRules, PreviewTexts) {
    // Both arrays are indexed by level minus one, so modes[1] and starts[1] belong to {2}.
    std::array<int32_t, 9> modes{}, starts{};
    modes.fill(1);
    starts.fill(1);
    EXPECT_EQ(LevelPreviewText(QStringLiteral("{1}.{2}."), modes, starts), QStringLiteral("1.1."));
    // Mode 3 counts in small roman numerals, so a start of 4 previews as "iv".
    modes[1] = 3;
    starts[1] = 4;
    starts[0] = 0; // counts from 1
    EXPECT_EQ(LevelPreviewText(QStringLiteral("{1}.{2})"), modes, starts), QStringLiteral("1.iv)"));
    // Mode 5 counts in small letters and goes on with two after z: 26 is z, 27 is aa, 28 is ab.
    modes[2] = 5;
    starts[2] = 28;
    EXPECT_EQ(LevelPreviewText(QStringLiteral("[{3}]"), modes, starts), QStringLiteral("[ab]"));
    // Only "{1}".."{9}" are placeholders.
    EXPECT_EQ(LevelPreviewText(QStringLiteral("{10}{0}{"), modes, starts),
              QStringLiteral("{10}{0}{"));
    // A bullet mode has no number text.
    modes[0] = 24;
    // The placeholder is replaced by nothing, and the literal text around it stays.
    EXPECT_EQ(LevelPreviewText(QStringLiteral("{1}-"), modes, starts), QStringLiteral("-"));
}

// A level's text comes from its stored text if there is one, otherwise from the before text, the
// level's placeholder and the after text. Level 5 with "(" and ")" gives "({5})"; in the row with
// both "x" and a stored text, the "x" is dropped.
TEST(OutlineDefRules, LevelTextsFromRecords) {
    TWPRTFProps props;
    struct Case {
        int32_t mode;
        QString before, after, stored;
        int level;
        QString shown;
    };
    const Case cases[] = {
        {3, QStringLiteral("("), QStringLiteral(")"), QString(), 5, QStringLiteral("({5})")},
        {1, QString(), QStringLiteral("."), QString(), 1, QStringLiteral("{1}.")},
        {1, QStringLiteral("x"), QString(), QString(kL1) + u'.' + kL2, 2,
         QStringLiteral("{1}.{2}")},
        // Symbol modes keep the stored text as it is, or join before and after.
        {24, QStringLiteral("\u2022"), QStringLiteral(" "), QString(), 1,
         QStringLiteral("\u2022 ")},
        {7, QString(), QString(), QString(kL1), 1, QString(kL1)},
        {19, QStringLiteral("+"), QString(), QString(), 3, QStringLiteral("+")},
    };
    for (const Case& c : cases) {
        TWPTextStyle r(&props);
        r.ASet(WPAT_NumberMode, c.mode);
        // Empty strings are left unset, so these rows test a missing attribute and not one that
        // holds an empty text.
        if (!c.before.isEmpty()) r.ASetStringProp(WPAT_NumberTEXTB, c.before);
        if (!c.after.isEmpty()) r.ASetStringProp(WPAT_NumberTEXTA, c.after);
        if (!c.stored.isEmpty()) r.ASetStringProp(WPAT_NumberTEXT, c.stored);
        EXPECT_EQ(LevelNumberText(&r, c.level), c.shown) << c.shown.toStdString();
    }
    // A null record is allowed and gives an empty text.
    EXPECT_EQ(LevelNumberText(nullptr, 1), QString());
}

// --- the form ------------------------------------------------------------------------

struct OutlineFormFixture {
    OutlineFormFixture() { numbers = props.NumberStyles(); }
    // Takes a level counted from 1 and looks it up again on each call, so the result reflects
    // deletions made in between. A level the group lacks gives null.
    TWPRTFNumberingStyle* GroupLevel(int32_t group, int level) {
        std::array<TWPRTFNumberingStyle*, 9> items{};
        numbers->InitGroupArray(group, items);
        return items[size_t(level - 1)];
    }
    // Init takes no arguments, so the collection, group and id are set before it runs. A nonzero
    // group opens its nine levels; group 0 with an id opens that single style.
    std::unique_ptr<TWPOutlineDefDlg> Form(int32_t group, int32_t id = -1) {
        auto f = MakeWPForm<TWPOutlineDefDlg>();
        f->NumStyles = numbers;
        f->OutlineGroup = group;
        f->NumberStyleId = id;
        f->Init();
        return f;
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
    // raised by hand to reach the form's handler.
    static void Pick(QComboBox* box, int item) {
        box->setCurrentIndex(item);
        Q_EMIT box->activated(item);
    }
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = nullptr;
};

TEST(OutlineDefForm, GroupWithoutLevelThreeKeepsItsRowEmptyAndOkWritesTheOthers) {
    OutlineFormFixture fx;
    TWPRTFNumberingStyle* third = fx.GroupLevel(1, 3);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(fx.numbers->DeleteElement(third));
    // Counted after the deletion, so the later comparison shows that ApplyStyles does not create
    // the missing level again.
    const int count = fx.numbers->Count();
    auto f = fx.Form(1);
    EXPECT_TRUE(f->rbHierarchicList->isChecked());
    EXPECT_FALSE(f->rbSimpleList->isEnabled());
    EXPECT_FALSE(f->LevelExists(3));
    EXPECT_EQ(f->LevelPreview_Text(3), QString());
    EXPECT_EQ(f->LevelText(5), QStringLiteral("({5})"));
    // Selecting the empty row shows nothing of its own; typing there is not
    // written anywhere.
    f->SetrgLevelItemIndex(4);
    const QString level4 = f->edNumberText->text();
    f->SetrgLevelItemIndex(3);
    // Row 3 has no record to load from, so the edit still holds the text of level 4.
    EXPECT_EQ(f->edNumberText->text(), level4);
    f->edNumberText->setText(QStringLiteral("{3}:"));
    f->SetrgLevelItemIndex(2);
    f->edNumberText->setText(QStringLiteral("{1}-{2}"));
    f->ApplyStyles();
    EXPECT_EQ(fx.numbers->Count(), count);
    EXPECT_EQ(fx.GroupLevel(1, 3), nullptr);
    // Applying replaces the before and after texts of each existing level by one combined text,
    // including levels such as 5 that were not edited here.
    for (int l : {1, 2, 4, 5, 6, 7, 8, 9}) {
        TWPTextStyle* ts = fx.GroupLevel(1, l)->TextStyle();
        EXPECT_FALSE(ts->AHasAttrib(WPAT_NumberTEXTB)) << l;
        EXPECT_FALSE(ts->AHasAttrib(WPAT_NumberTEXTA)) << l;
        EXPECT_TRUE(ts->AHasAttrib(WPAT_NumberTEXT)) << l;
    }
    QString stored;
    ASSERT_TRUE(fx.GroupLevel(1, 2)->TextStyle()->AGetStringProp(WPAT_NumberTEXT, stored));
    // The braces typed by the user are stored as level codes again: {1}-{2} becomes code 0, a
    // dash, code 1.
    EXPECT_EQ(stored, QString(kL1) + u'-' + kL2);
    EXPECT_EQ(fx.GroupLevel(1, 5)->NumberText(), QStringLiteral("({5})"));
}

TEST(OutlineDefForm, LegalNumberingStoredTextsAndPreview) {
    OutlineFormFixture fx;
    TWPRTFNumberingStyle* second = fx.GroupLevel(1, 2);
    TWPRTFNumberingStyle* first = fx.GroupLevel(1, 1);
    second->TextStyle()->ASetStringProp(WPAT_NumberTEXT, QString(kL1) + u'.' + kL2 + u'.');
    // The preview of level 2 also prints level 1, so both levels need a known mode and start value
    // to give "1.1.".
    for (TWPRTFNumberingStyle* s : {first, second}) {
        s->TextStyle()->ASet(WPAT_NumberMode, 1);
        s->TextStyle()->ASet(WPAT_Number_STARTAT, 1);
    }
    auto f = fx.Form(1);
    EXPECT_EQ(f->LevelText(2), QStringLiteral("{1}.{2}."));
    EXPECT_EQ(f->LevelPreview_Text(2), QStringLiteral("1.1."));

    f->SetrgLevelItemIndex(3);
    EXPECT_FALSE(f->chLegalNumbering->isChecked());
    // Toggling the box rewrites the text of the selected level at once, both in the edit and in
    // the level's text.
    f->chLegalNumbering->setChecked(true);
    EXPECT_EQ(f->edNumberText->text(), QStringLiteral("{1}.{2}.{3}."));
    EXPECT_EQ(f->LevelText(3), QStringLiteral("{1}.{2}.{3}."));
    f->chLegalNumbering->setChecked(false);
    EXPECT_EQ(f->LevelText(3), QStringLiteral("{3}."));
    // Selecting a level unchecks the box without touching the text.
    f->chLegalNumbering->setChecked(true);
    f->SetrgLevelItemIndex(2);
    EXPECT_FALSE(f->chLegalNumbering->isChecked());
    EXPECT_EQ(f->LevelText(3), QStringLiteral("{1}.{2}.{3}."));
    EXPECT_EQ(f->LevelText(2), QStringLiteral("{1}.{2}."));
}

TEST(OutlineDefForm, SizeTypeStartAndIndentEdits) {
    OutlineFormFixture fx;
    fx.GroupLevel(1, 4)->TextStyle()->ASet(WPAT_CharFontSize, 1400);
    auto f = fx.Form(1);
    f->SetrgLevelItemIndex(4);
    // This is the form's working record, not the style in the collection, which is why the edits
    // below show up here first.
    TWPTextStyle* r = f->LevelRecord(4);
    EXPECT_EQ(f->cbxFontSize->currentText(), QStringLiteral("14"));
    for (const char* text : {"0", "abc"}) {
        // Setting a valid size first makes sure the attribute exists, so its absence afterwards is
        // due to the invalid text.
        f->cbxFontSize->setCurrentText(QStringLiteral("12"));
        EXPECT_EQ(r->AGetDef(WPAT_CharFontSize, 0), 1200);
        f->cbxFontSize->setCurrentText(QString::fromLatin1(text));
        EXPECT_FALSE(r->AHasAttrib(WPAT_CharFontSize)) << text;
    }
    // " " writes mode 7, which the list then shows as no item.
    OutlineFormFixture::Pick(f->SelectType, 0);
    EXPECT_EQ(r->AGetDef(WPAT_NumberMode, -1), 7);
    // Leaving the level and coming back makes the form load the type list from the record again.
    f->SetrgLevelItemIndex(1);
    f->SetrgLevelItemIndex(4);
    EXPECT_EQ(f->SelectType->currentIndex(), -1);
    OutlineFormFixture::Pick(f->SelectType, 5);
    EXPECT_EQ(r->AGetDef(WPAT_NumberMode, -1), 3);

    f->EditStartAt->SetValueAndNotify(3);
    EXPECT_EQ(r->AGetDef(WPAT_Number_STARTAT, 0), 3);
    EXPECT_EQ(f->LevelPreview_Text(4), QStringLiteral("iii)"));
    // Zero stands for no start value: the attribute is removed, the field goes blank and the
    // preview counts from 1.
    f->EditStartAt->SetValueAndNotify(0);
    EXPECT_FALSE(r->AHasAttrib(WPAT_Number_STARTAT));
    EXPECT_TRUE(f->EditStartAt->text().isEmpty());
    EXPECT_EQ(f->LevelPreview_Text(4), QStringLiteral("i)"));

    // The unit is set first so that 720 is taken as twips and reaches the record unconverted.
    f->EditIndent->SetUnitType(euTwips);
    f->EditIndent->SetValueAndNotify(720);
    EXPECT_EQ(r->AGetDef(WPAT_NumberINDENT, 0), 720);
    f->EditSpace->SetUnitType(euTwips);
    f->EditSpace->SetValueAndNotify(180);
    EXPECT_EQ(r->AGetDef(WPAT_Number_SPACE, 0), 180);
    // Nothing reaches the collection before ApplyStyles.
    EXPECT_EQ(fx.GroupLevel(1, 4)->TextStyle()->AGetDef(WPAT_NumberINDENT, 0), 360);
    EXPECT_EQ(fx.GroupLevel(1, 4)->TextStyle()->AGetDef(WPAT_CharFontSize, 0), 1400);
    f->ApplyStyles();
    TWPTextStyle* s = fx.GroupLevel(1, 4)->TextStyle();
    EXPECT_EQ(s->AGetDef(WPAT_NumberINDENT, 0), 720);
    EXPECT_EQ(s->AGetDef(WPAT_Number_SPACE, 0), 180);
    EXPECT_EQ(s->AGetDef(WPAT_NumberMode, 0), 3);
    // Removal has to carry over too: the style started with 1400, and merely copying the
    // attributes present in the record would leave it there.
    EXPECT_FALSE(s->AHasAttrib(WPAT_CharFontSize));
    EXPECT_FALSE(s->AHasAttrib(WPAT_Number_STARTAT));
}

TEST(OutlineDefForm, SymbolAndColourDialogs) {
    OutlineFormFixture fx;
    auto f = fx.Form(1);
    f->SetrgLevelItemIndex(2);
    const QString before = f->edNumberText->text();
    // Registered before the click, because the click opens a modal dialog and does not return
    // until the callback has ended it.
    OnNextModal([](QWidget* w) {
        auto* s = dynamic_cast<TWPSymbolDialogEx*>(w);
        ASSERT_NE(s, nullptr);
        s->SelectFont(QStringLiteral("Wingdings"));
        s->FCurrentChar = 'J';
        s->OKButton->click();
    });
    f->btnSymbol->click();
    // The chosen character is appended to the existing text, while the font applies to the level
    // as a whole and also switches the edit to the symbol charset.
    EXPECT_EQ(f->edNumberText->text(), before + u'J');
    EXPECT_EQ(f->LevelText(2), before + u'J');
    EXPECT_EQ(f->SelectFont->currentText(), QStringLiteral("Wingdings"));
    EXPECT_EQ(f->LevelRecord(2)->AGetFontName(), QStringLiteral("Wingdings"));
    EXPECT_EQ(f->edNumberText->property(kEditCharsetProperty).toInt(), kSymbolCharset);

    // Cancelled: nothing appended.
    OnNextModal([](QWidget* w) { w->close(); });
    f->btnSymbol->click();
    EXPECT_EQ(f->LevelText(2), before + u'J');

    OnNextModal([](QWidget* w) {
        auto* c = dynamic_cast<QColorDialog*>(w);
        ASSERT_NE(c, nullptr);
        c->setCurrentColor(QColor(255, 0, 0));
        c->accept();
    });
    // This button opens the colour dialog; the choice goes to the level's text colour and tints
    // the edit to match.
    f->btnSelectFont->click();
    EXPECT_EQ(ColorToQColor(f->LevelRecord(2)->AGetColor(WPAT_CharColor)), QColor(255, 0, 0));
    EXPECT_EQ(f->edNumberText->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST(OutlineDefForm, SingleStyleMode) {
    OutlineFormFixture fx;
    auto* style = dynamic_cast<TWPRTFNumberingStyle*>(fx.numbers->FindNumberStyle(wp_1, 0));
    ASSERT_NE(style, nullptr);
    auto f = fx.Form(0, style->id());
    EXPECT_TRUE(f->rbSimpleList->isChecked());
    EXPECT_FALSE(f->rbHierarchicList->isEnabled());
    EXPECT_TRUE(f->rgLevel->isHidden());
    EXPECT_EQ(f->edNumberText->text(), QStringLiteral("{1}."));
    EXPECT_EQ(f->SelectType->currentIndex(), 3);
    // Item 7 writes mode 5, small letters, which is why number 2 comes out as "b)" below.
    OutlineFormFixture::Pick(f->SelectType, 7);
    f->edNumberText->setText(QStringLiteral("{1})"));
    f->ApplyStyles();
    EXPECT_EQ(style->TextStyle()->AGetDef(WPAT_NumberMode, 0), 5);
    EXPECT_EQ(style->NumberText(), QStringLiteral("{1})"));
    EXPECT_FALSE(style->TextStyle()->AHasAttrib(WPAT_NumberTEXTA));
    EXPECT_EQ(style->GetNumberString(2), QStringLiteral("b)"));
    // An id that is not there edits nothing.
    auto none = fx.Form(0, 99999);
    EXPECT_FALSE(none->LevelExists(1));
    // There is no expectation on the result; the call just has to get through without a style to
    // write to.
    none->ApplyStyles();
}

TEST(OutlineDefForm, HostileCollections) {
    // Duplicate ids (elements appended without one): the first style of
    // the id is edited.
    {
        OutlineFormFixture fx;
        auto* a = static_cast<TWPRTFNumberingStyle*>(fx.numbers->NewItem());
        a->SetStyle(wp_1);
        auto* b = static_cast<TWPRTFNumberingStyle*>(fx.numbers->NewItem());
        // The rest of this block depends on the two ids being equal, so that is checked before the
        // form looks one up.
        ASSERT_EQ(a->id(), b->id());
        b->SetStyle(wp_a);
        auto f = fx.Form(0, a->id());
        // Item 3 stands for mode 1, which shows that the form loaded the first style and not the
        // lettered one.
        EXPECT_EQ(f->SelectType->currentIndex(), 3);
        f->edNumberText->setText(QStringLiteral("#{1}"));
        f->ApplyStyles();
        EXPECT_EQ(a->NumberText(), QStringLiteral("#{1}"));
        EXPECT_FALSE(b->TextStyle()->AHasAttrib(WPAT_NumberTEXT));
    }
    // A group with levels 1 and 9 only.
    {
        OutlineFormFixture fx;
        for (int l = 2; l <= 8; ++l)
            ASSERT_TRUE(fx.numbers->DeleteElement(fx.GroupLevel(1, l)));
        auto f = fx.Form(1);
        EXPECT_TRUE(f->LevelExists(1));
        EXPECT_TRUE(f->LevelExists(9));
        for (int l = 2; l <= 8; ++l)
            EXPECT_FALSE(f->LevelExists(l));
        f->SetrgLevelItemIndex(9);
        f->chLegalNumbering->setChecked(true);
        EXPECT_EQ(f->LevelPreview_Text(9), QStringLiteral("I.1.1.1.1.1.1.1.1."));
        f->ApplyStyles();
        EXPECT_EQ(fx.GroupLevel(1, 9)->NumberText(), LegalNumberText(9, true));
    }
    // A 10,000-character number text and placeholder codes above 8.
    {
        OutlineFormFixture fx;
        const QString odd = QString(10000, QLatin1Char('x')) + QChar(char16_t(12)) + kL1;
        fx.GroupLevel(1, 1)->TextStyle()->ASetStringProp(WPAT_NumberTEXT, odd);
        auto f = fx.Form(1);
        // Code 12 stays one literal character, while code 0 at the end expands to the three
        // characters of {1}.
        EXPECT_EQ(f->LevelText(1).size(), 10000 + 1 + 3);
        EXPECT_TRUE(f->LevelPreview_Text(1).endsWith(QString(QChar(char16_t(12))) + u'I'));
        f->ApplyStyles();
        QString back;
        ASSERT_TRUE(fx.GroupLevel(1, 1)->TextStyle()->AGetStringProp(WPAT_NumberTEXT, back));
        // The text went through its brace form and back, so equality shows that neither the
        // length, the literal code nor the trailing zero character was lost.
        EXPECT_EQ(back, odd);
    }
}

TEST(OutlineDefForm, ShownWithGermanTextsAndItsPreview) {
    testing::GermanTexts german;
    OutlineFormFixture fx;
    fx.GroupLevel(1, 2)->TextStyle()->ASetColor(WPAT_CharColor, TColor(0x0000C0));
    auto f = fx.Form(1);
    // Filled inside the callback and compared after exec. Visibility in particular can only be
    // sampled while the form is on screen.
    QString title, row1;
    bool simpleShown = false;
    OnNextModal([&](QWidget* w) {
        auto* form = dynamic_cast<TWPOutlineDefDlg*>(w);
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        row1 = form->LevelPreview_Text(1);
        simpleShown = form->rbSimpleList->isVisible();
        form->resize(640, 420);
        // Level 3 is selected so that the later jump back to level 1 is a real change.
        form->SetrgLevelItemIndex(3);
        testing::Pump(5);
        testing::GrabToPng(form, QStringLiteral("outline_definition"));
        // The list type switch hides the levels and selects level 1.
        form->rbSimpleList->setEnabled(true);
        // The button is disabled for a group, and Qt ignores a click on a disabled button, hence
        // the enabling just before.
        form->rbSimpleList->click();
        EXPECT_TRUE(form->rgLevel->isHidden());
        EXPECT_EQ(form->FrgLevelItemIndex, 1);
        form->btnCancel->click();
    });
    // Blocks until the callback clicks Cancel, which is what produces the Rejected result.
    EXPECT_EQ(f->exec(), QDialog::Rejected);
    // The form takes its German texts from the program's data.
    EXPECT_EQ(title, QStringLiteral("Nummerierung"));
    EXPECT_EQ(f->labStartAt->text(), QStringLiteral("Beginnen mit:"));
    EXPECT_EQ(f->btnCancel->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(row1, QStringLiteral("I."));
    EXPECT_TRUE(simpleShown);
}

} // namespace
} // namespace verbora
