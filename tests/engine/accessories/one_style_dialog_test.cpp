/*
 * Checks the dialog that edits or creates a text style, from the plain rules behind its fields to
 * whole runs on an editor, a list of values or a style sheet. The rule tests call free functions
 * on texts, check states and attribute records and need no form. The dialog tests queue their
 * actions for the next modal form before they open it, because the call returns only when the form
 * has closed, and then inspect styles and paragraphs. The form works on a preview of its own, and
 * OK carries the result over while Cancel drops it. The choice to overwrite hand-made formatting
 * is remembered program-wide, so it is reset between tests.
 */
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/bullet_style_dialog.h"
#include "engine/accessories/one_style_dialog.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/style_collection.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/data_cursor.h"
#include "engine/document/format_options.h"
#include "engine/model/attr_codes.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/wp_exception.h"
#include "recording_message_presenter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace verbora {
namespace {

using kesto::platform::StringList;
using testing::FillAndFormat;
using testing::ShownEditor;

const QString kHeading = QStringLiteral("Überschrift");

// --- the rules ---------------------------------------------------------------------------

TEST(OneStyleRules, SizeTextsAndKeys) {
    // Sizes are stored in hundredths of a point, so "10,5" becomes 1050, and value counts only
    // when kind is Set. Blank text deletes the size, while unreadable text and "0" keep the old
    // one.
    struct Case {
        const char* text;
        StyleSizeChange::Kind kind;
        int32_t value;
    };
    // Comma and point both work as decimal sign, and outer blanks are ignored. More than two
    // decimals are cut to whole hundredths: "12,345" is 1234.5 hundredths and ends as 1234.
    const Case cases[] = {
        {"12", StyleSizeChange::Set, 1200},   {"10,5", StyleSizeChange::Set, 1050},
        {"10.5", StyleSizeChange::Set, 1050}, {" 9 ", StyleSizeChange::Set, 900},
        {"", StyleSizeChange::Delete, 0},     {"  ", StyleSizeChange::Delete, 0},
        {"abc", StyleSizeChange::Keep, 0},    {"0", StyleSizeChange::Keep, 0},
        {"1,2,3", StyleSizeChange::Keep, 0},  {"12,345", StyleSizeChange::Set, 1234},
    };
    for (const Case& c : cases) {
        const StyleSizeChange got = StyleSizeFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(got.kind, c.kind) << c.text;
        if (c.kind == StyleSizeChange::Set) {
            EXPECT_EQ(got.value, c.value) << c.text;
        }
    }
    // The text is written with a comma and without trailing zeros. A missing size and a size of 0
    // both show as an empty field.
    EXPECT_EQ(StyleSizeText(1200), QStringLiteral("12"));
    EXPECT_EQ(StyleSizeText(1050), QStringLiteral("10,5"));
    EXPECT_EQ(StyleSizeText(1025), QStringLiteral("10,25"));
    EXPECT_EQ(StyleSizeText(std::nullopt), QString());
    EXPECT_EQ(StyleSizeText(0), QString());
    // The backspace character has to pass the filter together with digits and separators, or typed
    // text could not be taken back.
    for (QChar c : QStringLiteral("0123456789,.\b"))
        EXPECT_TRUE(StyleSizeKeyAccepted(c)) << int(c.unicode());
    // A blank is refused as a key although StyleSizeFromText accepts blanks around a number, so
    // the key filter is stricter than the reader of the text.
    for (QChar c : QStringLiteral("a-+ e"))
        EXPECT_FALSE(StyleSizeKeyAccepted(c)) << int(c.unicode());
    // The checked entries fit steps of one from 6 to 18 (indexes 0 to 12), and the next entry
    // jumps to 20.
    const QStringList items = StyleSizeItems();
    EXPECT_EQ(items.first(), QStringLiteral("6"));
    EXPECT_EQ(items.at(12), QStringLiteral("18"));
    EXPECT_EQ(items.at(13), QStringLiteral("20"));
    EXPECT_EQ(items.last(), QStringLiteral("76"));
    EXPECT_EQ(items.size(), 23);
}

TEST(OneStyleRules, NamesOverwriteBoxAndThreeStates) {
    // The placeholder counts as no name at all, just like an empty or blank text, so a new style
    // has to be given a name of its own.
    const QString fresh = QStringLiteral("<New Style>");
    EXPECT_TRUE(StyleNameAcceptable(QStringLiteral("Zitat"), fresh));
    EXPECT_FALSE(StyleNameAcceptable(fresh, fresh));
    EXPECT_FALSE(StyleNameAcceptable(QStringLiteral("   "), fresh));
    EXPECT_FALSE(StyleNameAcceptable(QString(), fresh));
    struct Box {
        bool show, protect, def, visible;
    };
    // The box shows only when it is wanted and neither protected names nor a value list is in
    // play. One of the two is enough to hide it, whatever the first column says.
    const Box boxes[] = {{true, false, false, true},
                         {false, false, false, false},
                         {true, true, false, false},
                         {true, false, true, false},
                         {false, true, true, false}};
    for (const Box& b : boxes)
        EXPECT_EQ(StyleOverwriteBoxVisible(b.show, b.protect, b.def), b.visible)
            << b.show << b.protect << b.def;
    // The mapping is checked in both directions, so a state survives the way into the box and
    // back. The half-checked state stands for an attribute that is not set, which is different
    // from off.
    for (auto [check, state] :
         {std::pair{int(Qt::Checked), tsTRUE}, std::pair{int(Qt::Unchecked), tsFALSE},
          std::pair{int(Qt::PartiallyChecked), tsIgnore}}) {
        EXPECT_EQ(StyleCheckToState(check), state);
        EXPECT_EQ(StyleStateToCheck(state), check);
    }
}

TEST(OneStyleRules, ValueListLinesKeepQuotedFontNames) {
    // The semicolon ends an entry and does not belong to its line. Joining puts one after each
    // line, the last included, so the text comes back byte for byte.
    const QByteArray text = "cF:'Times New Roman';SZ:1200;cC:red;";
    const QStringList lines = StyleDefLinesFromText(text);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("cF:'Times New Roman'"));
    EXPECT_EQ(StyleDefTextFromLines(lines), text);
    // A semicolon inside quotes stays in its entry.
    EXPECT_EQ(StyleDefLinesFromText("cF:\"A;B\";SZ:900").size(), 2);
    EXPECT_TRUE(StyleDefLinesFromText("").isEmpty());
    // The lines read back give the attributes they were made from, font
    // names with blanks and commas too.
    TWPRTFProps props;
    // The properties are initialised before any record is built on them.
    props.Init();
    TWPTextStyle from(&props), to(&props);
    // A font name with a blank, a size with a fraction (1450 is 14.5 pt) and a paragraph attribute
    // have to survive being split into lines and joined again.
    from.ASetFontName(QStringLiteral("Courier New"));
    from.ASet(WPAT_CharFontSize, 1450);
    from.ASet(WPAT_IndentLeft, 720);
    const QStringList got = StyleDefLinesFromText(from.AGetWPSS(true, true, true, false, false));
    to.ASetWPSS(StyleDefTextFromLines(got));
    EXPECT_EQ(to.AGetFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(to.AGetDef(WPAT_CharFontSize, 0), 1450);
    EXPECT_EQ(to.AGetDef(WPAT_IndentLeft, 0), 720);
}

TEST(OneStyleRules, BaseStylesThatCloseALoop) {
    // A is based on B, B on C, C on nothing; D and E on each other.
    const std::map<QString, QString> bases = {
        {"a", "B"}, {"b", "C"}, {"c", ""}, {"d", "E"}, {"e", "D"}};
    // An unknown name answers with an empty base, the same as a style based on nothing, and so
    // ends the chain.
    const auto baseOf = [&](const QString& n) {
        const auto it = bases.find(n.toLower());
        return it == bases.end() ? QString() : it->second;
    };
    struct Case {
        const char *name, *base;
        bool loop;
    };
    // Each row asks whether basing name on base would lead back to name. C on A does, since A
    // leads to B and B to C. X on D does not: D and E already form a circle, but X is no part of
    // it, and the search still has to end.
    const Case cases[] = {
        {"C", "A", true},  {"c", "b", true},  {"A", "A", true},
        {"A", "C", false}, {"X", "A", false}, {"C", "", false},
        {"X", "D", false}, {"D", "E", true},  {"Neu", "Fehlt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleBaseMakesLoop(QString::fromUtf8(c.name), QString::fromUtf8(c.base), baseOf),
                  c.loop)
            << c.name << " on " << c.base;
}

// A numbering collection whose outline group 1 has the given levels only.
std::array<TWPRTFNumberingStyle*, 9> GroupOne(TWPRTFNumberStyleCollection* numbers,
                                              std::initializer_list<int> keep) {
    // The collection is emptied first so that the new group gets number 1, which the expectation
    // on AddOutlineGroup confirms.
    numbers->Clear();
    std::vector<TWPRTFNumberingStyle*> made(9, nullptr);
    EXPECT_EQ(numbers->AddOutlineGroup(made, 0), 1);
    // Entries of levels that are deleted stay null, so callers may use only the positions they
    // asked to keep. Level n is at index n - 1.
    std::array<TWPRTFNumberingStyle*, 9> levels{};
    for (int level = 1; level <= 9; ++level) {
        if (std::find(keep.begin(), keep.end(), level) != keep.end())
            levels[size_t(level - 1)] = made[size_t(level - 1)];
        else
            numbers->DeleteElement(made[size_t(level - 1)]);
    }
    // A second group, which the level list never takes from.
    std::vector<TWPRTFNumberingStyle*> other(9, nullptr);
    // This group has all nine levels. If the search for a level went beyond group 1, the tests
    // with gaps would find a numbering here.
    numbers->AddOutlineGroup(other, 0);
    return levels;
}

// Choosing a level writes the level, and adds the matching numbering of outline group 1 only when
// the record has none. A numbering already set, here 4711, is left alone.
TEST(OneStyleRules, NumberLevelTakesTheOutlineLevelOnlyWithoutANumbering) {
    TWPRTFProps props;
    props.Init();
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    const auto levels = GroupOne(numbers, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        int item;
        int32_t ownStyle;     // 0: none
        int32_t level, style; // -1: not set
    };
    const Case cases[] = {
        {2, 0, 2, levels[1]->id()}, {9, 0, 9, levels[8]->id()}, {2, 4711, 2, 4711}, {0, 0, -1, -1},
        {0, 4711, -1, 4711},
    };
    for (const Case& c : cases) {
        TWPTextStyle record(&props);
        // Every record starts with level 5, so the rows with item 0 show that the level is removed
        // and not merely left unset.
        record.ASet(WPAT_NumberLevel, 5);
        if (c.ownStyle) record.ASet(WPAT_NumberStyle, c.ownStyle);
        ApplyStyleNumberLevel(&record, c.item, numbers);
        EXPECT_EQ(record.AGetDef(WPAT_NumberLevel, -1), c.level) << c.item;
        EXPECT_EQ(record.AGetDef(WPAT_NumberStyle, -1), c.style) << c.item;
    }
    // A group with levels 1 and 9 only gives level 2 no numbering, and a
    // collection without numbering only the level.
    const auto sparse = GroupOne(numbers, {1, 9});
    // Level 2 was deleted from group 1, so only the level is written, although the second group
    // would have one. Level 9 is still there and is taken.
    for (auto [item, style] : {std::pair{2, -1}, std::pair{9, sparse[8]->id()}}) {
        TWPTextStyle record(&props);
        ApplyStyleNumberLevel(&record, item, numbers);
        EXPECT_EQ(record.AGetDef(WPAT_NumberLevel, -1), item);
        EXPECT_EQ(record.AGetDef(WPAT_NumberStyle, -1), style) << item;
    }
    // Without a collection there is nothing to look in: the level is set and no numbering is
    // added.
    TWPTextStyle record(&props);
    ApplyStyleNumberLevel(&record, 3, nullptr);
    EXPECT_EQ(record.AGetDef(WPAT_NumberLevel, -1), 3);
    EXPECT_FALSE(record.AHasAttrib(WPAT_NumberStyle));
}

// --- the form on an editor ---------------------------------------------------------------

// An editor with three paragraphs; the first and the third use the style
// "Überschrift" (16 pt, italic) and carry hand-made formatting (24 pt on
// every character), the second has the hand-made formatting alone.
struct StyleFixture {
    // The order counts: the text has to exist before its paragraphs can be fetched, and the style
    // before the paragraphs can take it. Binding the dialog and placing the cursor come last.
    StyleFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit,
                      {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")},
                      12240, 15840, &device);
        body = edit->Memo()->Body();
        p1 = body->FirstPar();
        p2 = p1->NextPar();
        p3 = p2->NextPar();
        TWPTextStyle* heading = edit->ParStyles()->AddStyle(kHeading);
        heading->ASet(WPAT_CharFontSize, 1600);
        // Bit 2 of the character styles is italic, bit 1 bold and bit 4 underline, as the test
        // with the three boxes spells out.
        heading->ASetCharStyle(tsTRUE, 2);
        for (TParagraph* p : {p1, p3})
            p->SetStyle(kHeading);
        // All three paragraphs get the same hand-made size, so the one without a style shows what
        // must not be touched when a style is applied again.
        for (TParagraph* p : {p1, p2, p3})
            p->ASetAttrInAllCharsAttr(WPAT_CharFontSize, 2400);
        edit->ReformatAll(true, true);
        dlg.SetEditBox(edit.get());
        // The cursor decides which style the dialog opens, here the heading of the first
        // paragraph.
        Put(p1);
    }
    // The overwrite choice survives the dialog. Without the reset a test would start with the box
    // as the last one left it.
    ~StyleFixture() { SetOneStyleOverwritePreset(false); }
    void Put(TParagraph* p) { edit->TextCursor()->MoveTo(p, 0); }
    TWPTextStyle* Style(const QString& name) { return edit->ParStyles()->FindTextStyle(name); }
    // Runs the dialog with `act` on its form (Cancel when act leaves it
    // open); Execute's answer.
    bool Run(const std::function<void(TWPOneStyleDefinition*)>& act, bool createNew = false) {
        // The action is queued before the dialog opens, since Execute blocks until the form is
        // closed. It is copied into the handler, so the handler does not depend on the argument's
        // lifetime.
        OnNextModal([this, act](QWidget*) {
            TWPOneStyleDefinition* f = dlg.Form();
            ASSERT_NE(f, nullptr);
            act(f);
            // A form still visible at this point would keep the modal loop running, and the test
            // would not come back from Execute.
            if (f->isVisible()) f->btnCancel->click();
        });
        return createNew ? dlg.CreateNewStyleDlg() : dlg.Execute();
    }
    // The order of these members matters. Unit, layout and device are built before the editor and
    // destroyed after it, and the dialog, which refers to the editor, goes first.
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TWPRTFDataBlock* body = nullptr;
    TParagraph *p1 = nullptr, *p2 = nullptr, *p3 = nullptr;
    TWPOneStyleDlg dlg;
};

// Runs the same edit with the overwrite box on and off and compares what happens to the hand-made
// sizes. The style itself has to change in both rounds.
TEST(OneStyleDialog, EditingTheActiveStyleOverwritesOrKeepsHandMadeFormatting) {
    for (bool overwrite : {true, false}) {
        StyleFixture f;
        QString name, size;
        // Both start with a state other than the expected one, so the checks cannot pass when the
        // action on the form never ran.
        Qt::CheckState italic = Qt::Unchecked, bold = Qt::Checked;
        EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
            name = form->NameEdit->text();
            size = form->SizeCombo->currentText();
            italic = form->ItalicCheck->checkState();
            bold = form->BoldCheck->checkState();
            form->BoldCheck->setCheckState(Qt::Checked);
            form->ckOverwriteParProps->setChecked(overwrite);
            form->btnOK->click();
        })) << overwrite;
        EXPECT_EQ(name, kHeading);
        EXPECT_EQ(size, QStringLiteral("16"));
        EXPECT_EQ(italic, Qt::Checked);
        // The style says nothing about bold, and the box shows that as half checked, not as off.
        EXPECT_EQ(bold, Qt::PartiallyChecked);
        TWPTextStyle* style = f.Style(kHeading);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->AGetCharStyle(1), tsTRUE);
        EXPECT_EQ(style->AGetCharStyle(2), tsTRUE);
        EXPECT_EQ(style->AGetDef(WPAT_CharFontSize, 0), 1600);
        // The other paragraph of the style loses its own character
        // formatting only with the box checked (the current one takes the
        // style anew, as the editor's options say); the paragraph of no
        // style keeps it.
        EXPECT_EQ(f.p3->GetCharAttr(0) == 0, overwrite);
        EXPECT_NE(f.p2->GetCharAttr(0), 0u);
        EXPECT_EQ(f.p1->ABaseStyleName(), kHeading);
        // The dialog takes over the choice made on its form, so the next run starts from it.
        EXPECT_EQ(f.dlg.OverwriteMode_Preset, overwrite);
    }
}

TEST(OneStyleDialog, ABaseThatClosesALoopIsRefusedAndTheFormStays) {
    StyleFixture f;
    // Collects the error messages so that the test can count and read them.
    kesto::test::TRecordingMessagePresenter messages;
    kesto::test::ScopedMessagePresenter scope(&messages);
    // This style is already based on the heading, so basing the heading on it closes a circle of
    // two.
    f.edit->ParStyles()->AddStyle(QStringLiteral("Unter"))->SetABaseStyleName(kHeading);
    bool stayed = false;
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        form->BasedOnSel->setEditText(QStringLiteral("Unter"));
        form->btnOK->click();
        // Read directly after the first OK: the refusal must leave the form open, so that the user
        // can correct the entry.
        stayed = form->isVisible();
        // Entry 0 is the empty choice, meaning no base. The second OK is then accepted, and
        // Execute answers true.
        form->BasedOnSel->setCurrentIndex(0);
        form->btnOK->click();
    }));
    EXPECT_TRUE(stayed);
    // One error only: the first OK raised it and the second raised none.
    ASSERT_EQ(messages.Errors.size(), 1);
    EXPECT_TRUE(messages.Errors[0].contains(QStringLiteral("based on itself")));
    EXPECT_TRUE(f.Style(kHeading)->ABaseStyleName().isEmpty());
    EXPECT_EQ(f.Style(QStringLiteral("Unter"))->ABaseStyleName(), kHeading);
}

TEST(OneStyleDialog, CancelChangesNoStyle) {
    StyleFixture f;
    // The style written out as text stands for all its attributes, so a single comparison covers
    // size, character styles and whatever else is set.
    const QByteArray before = f.Style(kHeading)->AGetWPSS(true, true, true, false, false);
    const int count = f.edit->ParStyles()->Count();
    EXPECT_FALSE(f.Run([&](TWPOneStyleDefinition* form) {
        form->SizeCombo->setEditText(QStringLiteral("30"));
        form->NameEdit->setText(QStringLiteral("Anders"));
        form->btnCancel->click();
    }));
    EXPECT_EQ(f.Style(kHeading)->AGetWPSS(true, true, true, false, false), before);
    // The changed name must not have created a style either, so the number of styles is checked as
    // well.
    EXPECT_EQ(f.edit->ParStyles()->Count(), count);
    EXPECT_NE(f.p1->GetCharAttr(0), 0u);
}

TEST(OneStyleDialog, NewStyleKeepsOkDisabledUntilItIsNamed) {
    StyleFixture f;
    // The second paragraph has no style yet, so a style found on it afterwards was assigned by the
    // dialog.
    f.Put(f.p2);
    QString shown;
    std::vector<bool> enabled;
    EXPECT_TRUE(f.Run(
        [&](TWPOneStyleDefinition* form) {
            shown = form->NameEdit->text();
            // The first entry is the state on opening; one more follows for each typed text. Only
            // the last, with a real name, may be true.
            enabled.push_back(form->btnOK->isEnabled());
            for (const char* typed : {"   ", "<New Style>", "Zitat"}) {
                form->NameEdit->setText(QString::fromUtf8(typed));
                enabled.push_back(form->btnOK->isEnabled());
            }
            form->SizeCombo->setEditText(QStringLiteral("14"));
            form->btnOK->click();
        },
        true));
    EXPECT_EQ(shown, GetEngineMessage(meNewStyleName));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true}));
    TWPRTFStyleElement* zitat = f.edit->ParStyles()->FindStyle(QStringLiteral("Zitat"));
    ASSERT_NE(zitat, nullptr);
    EXPECT_EQ(zitat->TextStyle()->AGetDef(WPAT_CharFontSize, 0), 1400);
    // The new style's record started without the paragraph's attributes.
    EXPECT_FALSE(zitat->TextStyle()->AHasAttrib(WPAT_CharStyleON));
    // OK does more than add the style: the paragraph at the cursor takes it.
    EXPECT_EQ(f.p2->Style(), zitat->id());
    EXPECT_NE(f.edit->ParStyles()->FindStyle(kHeading), nullptr);
}

TEST(OneStyleDialog, ProtectedNamesHideTheListsAndTheOverwriteBox) {
    for (bool protect : {false, true}) {
        StyleFixture f;
        f.dlg.ProtectNames = protect;
        // Each variable starts as the opposite of what is expected, so a form that never opened
        // cannot pass.
        bool readOnly = !protect, basedOn = protect, next = protect, box = protect;
        // The answer is not used: the action presses no button, so Run cancels the form.
        f.Run([&](TWPOneStyleDefinition* form) {
            readOnly = form->NameEdit->isReadOnly();
            // Visibility has to be read while the form is open. Once it is hidden, Qt reports its
            // child widgets as not visible, whatever their own setting.
            basedOn = form->BasedOnSel->isVisible() && form->labBasedOn->isVisible();
            next = form->NextSel->isVisible() && form->labNext->isVisible();
            box = form->ckOverwriteParProps->isVisible();
        });
        EXPECT_EQ(readOnly, protect);
        EXPECT_EQ(basedOn, !protect);
        EXPECT_EQ(next, !protect);
        EXPECT_EQ(box, !protect);
    }
    // The box goes with OverwriteMode_Show as well.
    StyleFixture f;
    // Names are not protected here, so the missing box is due to this switch alone.
    f.dlg.OverwriteMode_Show = false;
    bool box = true;
    f.Run([&](TWPOneStyleDefinition* form) { box = form->ckOverwriteParProps->isVisible(); });
    EXPECT_FALSE(box);
}

// With UseStyleDef the dialog edits a list of values and not a style of the editor. OK writes the
// new values into the list, Cancel leaves it as it was, and the editor's styles stay untouched in
// both cases.
TEST(OneStyleDialog, ValueListIsEditedAndNoStyleChanges) {
    for (bool ok : {true, false}) {
        StyleFixture f;
        TWPTextStyle source(f.edit->GetRTData()->RTFProps());
        source.ASetFontName(QStringLiteral("Times New Roman"));
        source.ASet(WPAT_CharFontSize, 1200);
        source.ASet(WPAT_IndentLeft, 360);
        for (const QString& line :
             StyleDefLinesFromText(source.AGetWPSS(true, true, true, false, false)))
            f.dlg.StyleDef.Add(line);
        // Kept for the Cancel round, where the list has to be the same text afterwards.
        const QString before = f.dlg.StyleDef.Text();
        f.dlg.UseStyleDef = true;
        const QByteArray heading = f.Style(kHeading)->AGetWPSS(true, true, true, false, false);
        QString size, font;
        bool readOnly = false, okEnabled = false;
        EXPECT_EQ(f.Run([&](TWPOneStyleDefinition* form) {
            size = form->SizeCombo->currentText();
            font = form->FontCombo->currentText();
            // A value list has no name to edit, so the field is locked. OK is available at once,
            // unlike for a new style that still waits for its name.
            readOnly = form->NameEdit->isReadOnly();
            okEnabled = form->btnOK->isEnabled();
            form->SizeCombo->setEditText(QStringLiteral("20"));
            (ok ? form->btnOK : form->btnCancel)->click();
        }),
                  ok);
        EXPECT_EQ(size, QStringLiteral("12"));
        EXPECT_EQ(font, QStringLiteral("Times New Roman"));
        EXPECT_TRUE(readOnly);
        EXPECT_TRUE(okEnabled);
        // The list is read into a fresh record and compared by attribute, so the test does not
        // depend on the order of the lines.
        TWPTextStyle back(f.edit->GetRTData()->RTFProps());
        QStringList lines;
        for (int i = 0; i < f.dlg.StyleDef.Count(); ++i)
            lines << f.dlg.StyleDef.Strings(i);
        back.ASetWPSS(StyleDefTextFromLines(lines));
        // The entered 20 is stored as 2000 after OK; after Cancel the old 1200 is still there.
        // Font and indent were not touched on the form and have to survive either way.
        EXPECT_EQ(back.AGetDef(WPAT_CharFontSize, 0), ok ? 2000 : 1200);
        EXPECT_EQ(back.AGetFontName(), QStringLiteral("Times New Roman"));
        EXPECT_EQ(back.AGetDef(WPAT_IndentLeft, 0), 360);
        if (!ok) {
            EXPECT_EQ(f.dlg.StyleDef.Text(), before);
        }
        EXPECT_EQ(f.Style(kHeading)->AGetWPSS(true, true, true, false, false), heading);
        // The placeholder name belongs to the form only and must not turn up as a style in the
        // editor.
        EXPECT_EQ(f.edit->ParStyles()->FindStyle(QStringLiteral("<New Style>")), nullptr);
    }
}

TEST(OneStyleDialog, NumberLevelTwoAssignsTheLevelTwoStyleOfOutlineGroupOne) {
    StyleFixture f;
    // Index 1 is level 2, one of the three levels kept. Only the id is remembered, because the
    // element may be replaced when the numbering comes back from the form.
    const int32_t level2 = GroupOne(f.edit->NumberStyles(), {1, 2, 3})[1]->id();
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        // Entry 0 means no level, so from there on the index in the list equals the level.
        form->LevelSel->setCurrentIndex(2);
        form->btnOK->click();
    }));
    TWPTextStyle* style = f.Style(kHeading);
    EXPECT_EQ(style->AGetDef(WPAT_NumberLevel, 0), 2);
    EXPECT_EQ(style->AGetDef(WPAT_NumberStyle, 0), level2);
    // The numbering came back from the preview's copy with the same ids.
    ASSERT_NE(f.edit->NumberStyles()->GetStyle(level2), nullptr);
    EXPECT_EQ(f.edit->NumberStyles()->GetStyle(level2)->LevelInGroup(), 2);
    // "None" deletes the level again.
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        // The second run opens with the level stored by the first, which shows that the value also
        // finds its way back into the list.
        EXPECT_EQ(form->LevelSel->currentIndex(), 2);
        form->LevelSel->setCurrentIndex(0);
        form->btnOK->click();
    }));
    // The attribute has to be gone altogether; a stored 0 would not pass this check.
    EXPECT_FALSE(f.Style(kHeading)->AHasAttrib(WPAT_NumberLevel));
}

TEST(OneStyleDialog, ThreeStateBoxesWriteOnOffOrNotSet) {
    StyleFixture f;
    TWPTextStyle* style = f.Style(kHeading);
    // Together with the italic set by the fixture, every box starts in a state other than its
    // target: bold goes from on to not set, italic from on to off, underline from off to on.
    style->ASetCharStyle(tsFALSE, 4);
    style->ASetCharStyle(tsTRUE, 1);
    struct Case {
        // A pointer to member, since the form does not exist when the table is built. It is
        // applied to the form once that is open.
        QCheckBox* TWPOneStyleDefinition::*box;
        uint16_t bit;
        Qt::CheckState set;
        TThreeState expected;
    };
    const Case cases[] = {
        {&TWPOneStyleDefinition::BoldCheck, 1, Qt::PartiallyChecked, tsIgnore},
        {&TWPOneStyleDefinition::ItalicCheck, 2, Qt::Unchecked, tsFALSE},
        {&TWPOneStyleDefinition::UnderCheck, 4, Qt::Checked, tsTRUE},
    };
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        for (const Case& c : cases)
            (form->*c.box)->setCheckState(c.set);
        form->btnOK->click();
    }));
    // The pointer was fetched before the run, so this also needs the dialog to change the existing
    // record and not to put another in its place.
    for (const Case& c : cases)
        EXPECT_EQ(style->AGetCharStyle(c.bit), c.expected) << c.bit;
}

TEST(OneStyleDialog, FontColourLevelAndOutlineReachTheStyle) {
    StyleFixture f;
    // The blue gives the style a colour to lose; otherwise the later check for a missing attribute
    // would hold from the start.
    f.Style(kHeading)->ASetColor(WPAT_CharColor, MakeColorValue(0, 0, 255));
    QString fontShown;
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        fontShown = form->FontCombo->currentText();
        // The name is typed into the edit part of the list, so it need not be one of the listed
        // entries.
        form->FontCombo->setEditText(QStringLiteral("Courier New"));
        form->IsOutline->click();
        // The hidden colour lists: an empty choice deletes the colour.
        form->FontColor->setCurrentIndex(0);
        form->ColorListChange(form->FontColor);
        // findText gives -1 for a missing entry, which selects nothing; the check for yellow below
        // would then fail.
        form->BKColor->setCurrentIndex(form->BKColor->findText(QStringLiteral("clYellow")));
        form->ColorListChange(form->BKColor);
        form->btnOK->click();
    }));
    // The heading sets no font, and the list shows that as an empty text instead of the font in
    // effect.
    EXPECT_TRUE(fontShown.isEmpty());
    TWPTextStyle* style = f.Style(kHeading);
    EXPECT_EQ(style->AGetFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(style->AGetDef(WPAT_ParIsOutline, 0), 1);
    EXPECT_FALSE(style->AHasAttrib(WPAT_CharColor));
    EXPECT_EQ(style->AGetColor(WPAT_CharBGColor), MakeColorValue(255, 255, 0));
    // An emptied font edit deletes the font.
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        EXPECT_EQ(form->FontCombo->currentText(), QStringLiteral("Courier New"));
        EXPECT_TRUE(form->IsOutline->isChecked());
        form->FontCombo->setEditText(QString());
        form->btnOK->click();
    }));
    EXPECT_FALSE(style->AHasAttrib(WPAT_CharFont));
}

TEST(OneStyleDialog, SizeListIgnoresLettersTyped) {
    StyleFixture f;
    QString typed;
    f.Run([&](TWPOneStyleDefinition* form) {
        form->SizeCombo->setEditText(QString());
        form->SizeCombo->lineEdit()->setFocus();
        // Sends real key events, which setEditText would bypass, so the key filter is at work.
        // From "1a2,5x" the a and the x are dropped, which leaves "12,5".
        QTest::keyClicks(form->SizeCombo->lineEdit(), QStringLiteral("1a2,5x"));
        typed = form->SizeCombo->currentText();
    });
    EXPECT_EQ(typed, QStringLiteral("12,5"));
}

// Without an editor or a style sheet there is nothing to edit, and Execute throws instead of
// opening a form.
TEST(OneStyleDialog, FailsWithoutEditorAndStyleSheet) {
    testing::EditingEngineUnit unit;
    TWPOneStyleDlg dlg;
    // Written out as try and catch because the text of the exception is compared too, not only its
    // type. Coming back without an exception is a failure of its own.
    try {
        dlg.Execute();
        FAIL() << "no exception";
    } catch (const kesto::platform::EWPException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(kOneStyleNeedsEditBox));
    }
}

TEST(OneStyleDialog, OpenDialogHandlerCreatesOrEditsAndRemembersTheOverwriteChoice) {
    StyleFixture f;
    // Sets a known start, since the first form opened for editing below must show the box
    // unchecked.
    SetOneStyleOverwritePreset(false);
    bool handled = false;
    // A print request is not for this handler. It must leave handled at false, so that the caller
    // can tell that nothing was done.
    WPOneStyleOpenDialog(nullptr, f.edit.get(), wpdiaPrint, handled);
    EXPECT_FALSE(handled);
    QString created;
    OnNextModal([&](QWidget* w) {
        // The handler makes its own dialog, so there is no dialog object to ask for the form. It
        // is recognised by its type among the modal windows.
        auto* form = dynamic_cast<TWPOneStyleDefinition*>(w);
        ASSERT_NE(form, nullptr);
        created = form->NameEdit->text();
        form->btnCancel->click();
    });
    WPOneStyleOpenDialog(nullptr, f.edit.get(), wpdiaCreateNewStyle, handled);
    // Handled means that the form was shown. The user's Cancel does not change that.
    EXPECT_TRUE(handled);
    EXPECT_EQ(created, GetEngineMessage(meNewStyleName));
    // The choice of one edit is the start of the next.
    std::vector<bool> shown;
    // The first form starts unchecked and is left checked, the second starts checked and is left
    // unchecked. The states seen on opening are therefore false, then true.
    for (bool choose : {true, false}) {
        OnNextModal([&, choose](QWidget* w) {
            auto* form = dynamic_cast<TWPOneStyleDefinition*>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->NameEdit->text(), kHeading);
            shown.push_back(form->ckOverwriteParProps->isChecked());
            form->ckOverwriteParProps->setChecked(choose);
            form->btnOK->click();
        });
        // Still true from the call before, so it is cleared to show that this call sets it again.
        handled = false;
        WPOneStyleOpenDialog(nullptr, f.edit.get(), wpdiaEditCurrentStyle, handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(OneStyleOverwritePreset(), choose);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST(OneStyleDialog, TheCollectionsWordsChooseNewOrEdit) {
    StyleFixture f;
    TWPDialogCollection dialogs;
    dialogs.SetStyleDialog(&f.dlg);
    // The dialog has no editor of its own now, so the collection has to supply the one that asks.
    f.dlg.SetEditBox(nullptr);
    f.edit->SetWPDialogCollection(&dialogs);
    for (auto [kind, expected] : {std::pair{wpdiaCreateNewStyle, GetEngineMessage(meNewStyleName)},
                                  std::pair{wpdiaEditCurrentStyle, kHeading}}) {
        QString shown;
        OnNextModal([&](QWidget*) {
            ASSERT_NE(f.dlg.Form(), nullptr);
            EXPECT_EQ(f.dlg.Form()->FDialog, &f.dlg);
            shown = f.dlg.Form()->NameEdit->text();
            f.dlg.Form()->btnCancel->click();
        });
        // The form is cancelled, and the answer passes that on: false here means no change, not
        // that the dialog was missing.
        EXPECT_FALSE(f.edit->OpenDialog(kind, QString())) << int(kind);
        EXPECT_EQ(shown, expected) << int(kind);
        // A host that asks with an empty parameter gets the same dialog.
        shown.clear();
        OnNextModal([&](QWidget*) {
            shown = f.dlg.Form()->NameEdit->text();
            f.dlg.Form()->btnCancel->click();
        });
        EXPECT_FALSE(dialogs.ExecuteFor(kind, f.edit.get(), QString())) << int(kind);
        EXPECT_EQ(shown, expected) << int(kind);
    }
    // The collection is declared after the fixture and destroyed before it, so the editor has to
    // let go of it first.
    f.edit->SetWPDialogCollection(nullptr);
    // The editor was lent for the run only, and the dialog has none again afterwards.
    EXPECT_EQ(f.dlg.EditBox(), nullptr);
}

// --- the style sheet ---------------------------------------------------------------------

TEST(OneStyleDialog, StyleSheetStyleIsEditedAndANewOneAdded) {
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    TWPRTFProps props;
    props.Init();
    TWPTextStyle source(&props);
    source.ASet(WPAT_CharFontSize, 1300);
    source.ASet(WPAT_IndentLeft, 720);
    // The style sheet keeps attributes as lines of text, so a record is used to write them here
    // and another to read them back below.
    StringList lines;
    source.AGetAsINI(lines, {wpINI_CharAttr, wpINI_ParAttr});
    TWPStyleCollection sheet;
    sheet.Add(QStringLiteral("Standard"));
    TWPParStyle* brief = sheet.Add(QStringLiteral("Brief"));
    brief->SetValues(lines);
    brief->SetBasedOnStyle(QStringLiteral("Standard"));
    TWPOneStyleDlg dlg;
    dlg.SetStyleCollection(&sheet);
    dlg.SetStyleName(QStringLiteral("Brief"));
    QString size, based;
    bool editable = true;
    OnNextModal([&](QWidget*) {
        TWPOneStyleDefinition* form = dlg.Form();
        size = form->SizeCombo->currentText();
        based = form->BasedOnSel->currentText();
        // On a style sheet the base can only be picked from the list. On an editor its text can be
        // typed, as the test of the refused circle does.
        editable = form->BasedOnSel->isEditable();
        form->SizeCombo->setEditText(QStringLiteral("15"));
        form->NextSel->setCurrentIndex(form->NextSel->findText(QStringLiteral("Standard")));
        form->btnOK->click();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(size, QStringLiteral("13"));
    EXPECT_EQ(based, QStringLiteral("Standard"));
    EXPECT_FALSE(editable);
    TWPTextStyle back(&props);
    StringList values;
    for (int i = 0; i < brief->Values().Count(); ++i)
        values.Add(brief->Values().Strings(i));
    back.ASetAsINI(values, {wpINI_CharAttr, wpINI_ParAttr}, nullptr);
    // 15 pt is stored as 1500. The indent was not shown on the form's fields and has to come
    // through the edit unchanged.
    EXPECT_EQ(back.AGetDef(WPAT_CharFontSize, 0), 1500);
    EXPECT_EQ(back.AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(brief->NextStyle(), QStringLiteral("Standard"));
    EXPECT_EQ(brief->BasedOnStyle(), QStringLiteral("Standard"));

    // An unknown name shows the new-style name; OK waits for a real name.
    dlg.SetStyleName(QStringLiteral("Fehlt"));
    bool enabled = true;
    OnNextModal([&](QWidget*) {
        TWPOneStyleDefinition* form = dlg.Form();
        EXPECT_EQ(form->NameEdit->text(), GetEngineMessage(meNewStyleName));
        enabled = form->btnOK->isEnabled();
        // The style is added under the name entered here. The unknown name that opened the form is
        // not used for it.
        form->NameEdit->setText(QStringLiteral("Anlage"));
        form->btnOK->click();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_FALSE(enabled);
    EXPECT_NE(sheet.Find(QStringLiteral("Anlage")), nullptr);
    EXPECT_EQ(sheet.Find(QStringLiteral("Fehlt")), nullptr);
    // Standard, Brief and the new Anlage. The lookup of the unknown name must not have left a
    // style behind.
    EXPECT_EQ(sheet.StyleCount(), 3);
}

// --- the format menu ---------------------------------------------------------------------

TEST(OneStyleDialog, FormatMenuRunsTheCollectionsDialogsOnThePreview) {
    // The menu entries must run the dialogs of the editor's collection, but on the preview inside
    // the form. The change then reaches the style through OK and not the document directly.
    StyleFixture f;
    TWPDialogCollection dialogs;
    TWPParagraphPropDlg paragraph;
    paragraph.AutoUpdate = true;
    // The paragraph dialog is bound to the document's editor. The menu entry has to switch it to
    // the preview for the run and back afterwards, as the check of EditBox at the end shows.
    paragraph.SetEditBox(f.edit.get());
    dialogs.SetParagraphDialog(&paragraph);
    testing::TestDialog borders(wpdkBorderDialog, QStringLiteral("TWPParagraphBorderDlg"));
    dialogs.SetBorderDialog(&borders);
    f.edit->SetWPDialogCollection(&dialogs);
    TWPCustomRtfEdit* previewSeen = nullptr;
    TWPCustomRtfEdit* preview = nullptr;
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        preview = form->TemplateWP;
        // A second handler is queued from inside the first, because trigger opens a nested modal
        // form and returns only when that has closed.
        OnNextModal([&](QWidget*) {
            TWPParagraphProp* p = paragraph.Form();
            ASSERT_NE(p, nullptr);
            previewSeen = p->FEditBox;
            p->LeftIndent->SetValue(567);
            p->ButOK->click();
        });
        form->mnuParagraph->trigger();
        form->mnuBorders->trigger();
        form->btnOK->click();
    }));
    // The editor lives longer than the collection declared in this test, so the link is cut before
    // the collection is destroyed.
    f.edit->SetWPDialogCollection(nullptr);
    EXPECT_EQ(previewSeen, preview);
    EXPECT_EQ(paragraph.EditBox(), f.edit.get());
    // The indent took the whole way: from the paragraph form into the preview, and with OK from
    // there into the style.
    EXPECT_EQ(f.Style(kHeading)->AGetDef(WPAT_IndentLeft, 0), 567);
    // The document's paragraphs got nothing of their own.
    for (TParagraph* p : {f.p1, f.p2, f.p3})
        EXPECT_FALSE(p->AHasAttrib(WPAT_IndentLeft));
    // This dialog only records how it was called, so the checks are that it ran once and that it
    // was given the preview.
    EXPECT_EQ(borders.Runs, 1);
    EXPECT_EQ(borders.Last.EditBox, preview);
}

TEST(OneStyleDialog, NumberingEntryOpensTheGalleryOrTheBulletStyleForm) {
    // Numbering of its own: the gallery on the preview, outlines locked.
    {
        // The first half has an editor of its own, so the option set further down cannot affect
        // it.
        StyleFixture f;
        bool locked = false;
        TWPCustomRtfEdit* seen = nullptr;
        TWPCustomRtfEdit* preview = nullptr;
        f.Run([&](TWPOneStyleDefinition* form) {
            preview = form->TemplateWP;
            OnNextModal([&](QWidget* w) {
                auto* gallery = dynamic_cast<TWPBulletDialog*>(w);
                ASSERT_NE(gallery, nullptr);
                locked = gallery->DontEditOutline;
                seen = gallery->fsEditBox;
                // Closing the gallery lets trigger return. The style form is then cancelled by
                // Run, whose answer is not needed here.
                gallery->reject();
            });
            form->mnuNumbering->trigger();
        });
        EXPECT_TRUE(locked);
        EXPECT_EQ(seen, preview);
    }
    // Numbering held by the styles: the bullet style form edits the record.
    StyleFixture f;
    // The options are read, extended by one and set again, so the others stay as they were.
    TWPFormatOptionsEx ex = f.edit->FormatOptionsEx();
    ex.insert(wpfNumberingControlledByStyles);
    f.edit->SetFormatOptionsEx(ex);
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        OnNextModal([&](QWidget* w) {
            auto* bullets = dynamic_cast<TWPBulletStyleDialog*>(w);
            ASSERT_NE(bullets, nullptr);
            bullets->SetStyle(5); // "i ii iii iv"
            bullets->SetTextB(QStringLiteral("("));
            bullets->SetTextA(QStringLiteral(")"));
            bullets->btnOK->click();
        });
        form->mnuNumbering->trigger();
        form->btnOK->click();
    }));
    TWPTextStyle* style = f.Style(kHeading);
    // The expected mode is computed from the list entry chosen above, so the test does not depend
    // on the number behind it.
    EXPECT_EQ(style->AGetDef(WPAT_NumberMode, 0), BulletStyleModeOfItem(5, 0));
    QString before, after;
    // The getters also answer whether the attribute is set at all. Both texts must be present in
    // the style, not just equal to a default.
    EXPECT_TRUE(style->AGetStringProp(WPAT_NumberTEXTB, before));
    EXPECT_TRUE(style->AGetStringProp(WPAT_NumberTEXTA, after));
    EXPECT_EQ(before, QStringLiteral("("));
    EXPECT_EQ(after, QStringLiteral(")"));
}

// No collection is attached to the editor, so these menu entries have nothing to run. The form has
// to stay usable, and OK must write the style back exactly as it was.
TEST(OneStyleDialog, FormatMenuWithoutDialogsChangesNothing) {
    StyleFixture f;
    const QByteArray before = f.Style(kHeading)->AGetWPSS(true, true, true, false, false);
    QWidget* modalAfter = nullptr;
    TWPOneStyleDefinition* shown = nullptr;
    EXPECT_TRUE(f.Run([&](TWPOneStyleDefinition* form) {
        shown = form;
        // (The numbering entry opens the form's own gallery.)
        for (QAction* a : {form->mnuParagraph, form->mnuBorders, form->mnuTabs})
            a->trigger();
        // If one of the entries had opened a form that stayed up, it would be the active modal
        // window now. Only the style form may be.
        modalAfter = QApplication::activeModalWidget();
        form->btnOK->click();
    }));
    // The form has closed by now; the two pointers are only compared and not followed.
    EXPECT_EQ(modalAfter, shown);
    EXPECT_EQ(f.Style(kHeading)->AGetWPSS(true, true, true, false, false), before);
}

TEST(OneStyleDialog, GermanFormWithItsPreview) {
    // Declared before the fixture, so the German texts are in place when the form is made and stay
    // until the fixture is gone.
    testing::GermanTexts german;
    StyleFixture f;
    QString title, name, level0, format, overwrite, bold;
    QStringList menu;
    // The texts are copied while the form is open and compared after the run, when the form need
    // not exist any more.
    f.Run([&](TWPOneStyleDefinition* form) {
        title = form->windowTitle();
        name = form->labName->text();
        level0 = form->LevelSel->itemText(0);
        format = form->ModifyEntry->text();
        overwrite = form->ckOverwriteParProps->text();
        bold = form->BoldCheck->text();
        // The captions are collected in the order of the menu, so the comparison fixes the order
        // of the entries too.
        for (QAction* a : form->FormatMenu->actions())
            menu << a->text();
        form->BtnBkColor->setFocus();
        testing::Pump(5);
        testing::GrabToPng(form, QStringLiteral("one-style"));
    });
    EXPECT_EQ(title, QStringLiteral("Formatvorlage bearbeiten"));
    EXPECT_EQ(name, QStringLiteral("Name:"));
    EXPECT_EQ(level0, QStringLiteral("Keine"));
    EXPECT_EQ(format, QStringLiteral("&Format"));
    EXPECT_EQ(overwrite, QStringLiteral("Absatzformatierung überschreiben"));
    EXPECT_EQ(bold, QStringLiteral("Fett:"));
    EXPECT_EQ(menu,
              (QStringList{QStringLiteral("Einzüge und Abstände"),
                           QStringLiteral("Rahmen und Schattierung"), QStringLiteral("Tabulatoren"),
                           QStringLiteral("Nummerierung und Aufzählung")}));
}

// The lists of styles are filled once the form is made: they take the
// width their longest name needs, so that "Nächste Vorlage:" shows
// LibreOffice's "Table Contents" whole.
TEST(OneStyleDialog, StyleListsShowTheirLongestNameWhole) {
    testing::GermanTexts german;
    StyleFixture f;
    // Both names are added before the dialog opens, because its lists are filled from the styles
    // that exist then.
    f.edit->ParStyles()->AddStyle(QStringLiteral("Table Contents"));
    f.edit->ParStyles()->AddStyle(QStringLiteral("Complimentary Close"));
    std::vector<std::pair<int, int>> widths; // shown, needed
    f.Run([&](TWPOneStyleDefinition* form) {
        // Width and size hint are read after the events are worked off, so the layout has had the
        // chance to react to the filled lists.
        testing::Pump(5);
        for (QComboBox* list : {form->BasedOnSel, form->NextSel})
            widths.emplace_back(list->width(), list->sizeHint().width());
    });
    // With no widths collected, the loop below would check nothing and pass, so the number is
    // asserted first.
    ASSERT_EQ(widths.size(), 2u);
    for (const auto& [shown, needed] : widths)
        EXPECT_GE(shown, needed);
}

} // namespace
} // namespace verbora
