// The toolbar: building from configuration strings and element sets, the
// layout in rows, the buttons and what clicks and the editor's reports do.
#include "../editor/rtf_edit_fixture.h"
#include "recording_message_presenter.h"

#include "engine/accessories/accessories_startup.h"
#include "engine/accessories/action_styles.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/accessories/tool_bar.h"
#include "engine/editor/rich_text.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_messages.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::LayoutUnit;
using testing::Pump;

// What the editor got from the toolbar.
class RecordingRichText : public TWPCustomRichText {
public:
    using TWPCustomRichText::TWPCustomRichText;
    // Each entry has the form "type text group/number index", so a whole series of reports can be
    // compared with one string list. The tests build their own event strings in the same form,
    // which lets the two lists be compared directly; change both together.
    QStringList Icons, Choices;
    // The override records and does not call the base class, so a click in a test changes nothing
    // in the document through this path. The type is written as it arrives here, after the
    // toolbar's own event handler has had its chance to change it.
    void OnToolBarIconSelection(QObject*, TWpSelNr& Typ, const QString& str, int32_t group,
                                int32_t num, int32_t index) override {
        Icons << QStringLiteral("%1 %2 %3/%4 %5")
                     .arg(int(Typ))
                     .arg(str)
                     .arg(group)
                     .arg(num)
                     .arg(index);
    }
    void OnToolBarSelection(QObject*, TWpSelNr& Typ, int32_t num, const QString& str) override {
        Choices << QStringLiteral("%1 %2 %3").arg(int(Typ)).arg(str).arg(num);
    }
};

// The accessories started, a form with a toolbar above a rich-text editor,
// shown off screen; the toolbar builds once it is shown.
class ToolbarFixture : public ::testing::Test {
protected:
    // The toolbar and the editor are children of the form, which owns them; bar and editor are
    // plain pointers that must not be used after the form is gone. The form stays hidden here, so
    // a test can still set properties before the first build.
    ToolbarFixture() {
        VerboraAccessoriesStartup();
        form = std::make_unique<QWidget>();
        form->resize(800, 400);
        bar = new TWPToolbar(form.get());
        bar->resize(600, 31);
        // Enabled without an editor, unless a test asks for the automatic
        // enabling.
        bar->AutoEnabling = false;
        editor = new RecordingRichText(form.get());
        editor->setGeometry(0, 100, 400, 250);
    }
    // The order matters. The form goes first, taking the toolbar and editor with it while the
    // accessories are still started. The localization interface is then removed, so that the
    // German texts of one test do not reach the next, and the accessories are shut down last.
    ~ToolbarFixture() override {
        form.reset();
        SetWPLocalizationInterface(nullptr);
        VerboraAccessoriesShutdown();
    }
    // The toolbar builds in response to being shown, so the pending events are processed before
    // the test goes on. Call it before reading slots or buttons.
    void Show() {
        form->show();
        Pump();
    }
    // The command pairs of the built slots, in order.
    QStringList Pairs() const {
        // Slots count from 1 up to and including UsedSlots(), unlike the lists they are copied
        // into, which count from 0.
        QStringList out;
        for (int s = 1; s <= bar->UsedSlots(); ++s)
            out << QStringLiteral("%1/%2").arg(bar->Slot(s).group).arg(bar->Slot(s).number);
        return out;
    }
    TWPSpeedButton* Button(int s) const { return bar->Slot(s).Face.data(); }
    // Counts the button widgets under the toolbar rather than its slots. A button left over from
    // an earlier, longer build would make this number larger than UsedSlots().
    int ButtonCount() const { return int(bar->findChildren<TWPSpeedButton*>().size()); }
    // Sets every element set empty, so a test names only what it wants.
    void NoElements() {
        // The bracket joins the eight changes into a single build at EndUpdate, instead of a build
        // for intermediate states in which some sets are still filled.
        bar->BeginUpdate();
        bar->Setsel_ListBoxes({});
        bar->Setsel_StatusIcons({});
        bar->Setsel_ActionIcons({});
        bar->Setsel_DatabaseIcons({});
        bar->Setsel_EditIcons({});
        bar->Setsel_InsertIcons({});
        bar->Setsel_TableIcons({});
        bar->Setsel_OutlineIcons({});
        bar->EndUpdate();
    }

    EditingEngineUnit unit;
    LayoutUnit layout;
    // Must be declared before the scoped presenter, which takes its address: members are
    // constructed in order of declaration and destroyed in reverse.
    kesto::test::TRecordingMessagePresenter messages;
    kesto::test::ScopedMessagePresenter scoped{&messages};
    std::unique_ptr<QWidget> form;
    TWPToolbar* bar = nullptr;
    RecordingRichText* editor = nullptr;
};

// The properties are read before Show(), so they are the constructor's values and owe nothing to a
// build. The second half sets a string on the hidden toolbar: it is kept without building a slot,
// and showing the form then produces exactly one build from it.
TEST_F(ToolbarFixture, DefaultsAfterConstruction) {
    EXPECT_EQ(bar->objectName(), QStringLiteral("WPToolBar"));
    EXPECT_EQ(bar->ShowAllElements(), wpSelectedElements);
    EXPECT_EQ(bar->sel_ListBoxes(),
              (TwpTbListboxen{SelFontName, SelFontSize, SelFontColor, SelParColor}));
    EXPECT_EQ(bar->sel_StatusIcons(),
              (TwpTbIcons{SelBold, SelItalic, SelUnder, SelLeft, SelRight, SelBlock, SelCenter}));
    EXPECT_EQ(bar->sel_TableIcons(), TwpTbIcons5{SelCreateTable});
    EXPECT_TRUE(bar->KeepGroupsTogether());
    EXPECT_EQ(bar->WidthBetweenGroups(), 4);
    EXPECT_EQ(bar->ButtonHeight(), 22);
    EXPECT_EQ(bar->BorderWidth(), 1);
    EXPECT_EQ(bar->SlotCapacity(), 40);
    // A TColor holds red in its lowest byte, so 0x0000FF is red and not blue. The test of the
    // linked control relies on this entry: colour number 1 without an editor gives QColor(255, 0,
    // 0).
    EXPECT_EQ(bar->StandardPalette()[1], TColor(0x0000FF));
    EXPECT_EQ(bar->StandardPalette()[13], TColor(0xC0C0C0));
    // Nothing is built before the window exists.
    bar->SetConfigString(QStringLiteral("B4B5"));
    EXPECT_EQ(bar->UsedSlots(), 0);
    Show();
    EXPECT_EQ(bar->UsedSlots(), 2);
    EXPECT_EQ(bar->BuildCount(), 1);
}

// --- the configuration string ---------------------------------------------

TEST_F(ToolbarFixture, ConfigurationStrings) {
    // The string is read in pairs of characters, and upper and lower case differ: "b4" builds
    // nothing while "B4" does. An unknown pair is skipped as a pair, so "ZZB4" still finds "B4",
    // and a single character left at the end is ignored.
    Show();
    struct Case {
        const char* config;
        QStringList pairs;
        // One "|" or "-" adds the group distance of 4, and two in a row add it twice, giving 8. A
        // separator with no button after it, as in "B4|", adds no slot.
        int gap; // between the first two buttons; -1 when fewer
    } const cases[] = {
        {"B4B5", {"256/2", "256/3"}, 0},
        {"B4|B5", {"256/2", "256/3"}, 4},
        {"B4-B5", {"256/2", "256/3"}, 4},
        {"B4||B5", {"256/2", "256/3"}, 8},
        {"B4;B5", {"256/2", "256/3"}, 0},
        {"B4 B5", {"256/2", "256/3"}, 0},
        {"b4", {}, -1},
        {"B4|", {"256/2"}, -1},
        {"B4B", {"256/2"}, -1},
        {"ZZB4", {"256/2"}, -1},
        {"1dC2", {"256/22", "512/4"}, 0},
        {"Fb", {"1280/14"}, -1},
    };
    // All cases run on the same toolbar, so each build also has to clear away what the one before
    // it left. That is why the widgets are counted as well as the slots.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        bar->SetConfigString(QString::fromLatin1(c.config));
        EXPECT_EQ(Pairs(), c.pairs);
        EXPECT_EQ(ButtonCount(), c.pairs.size()) << "buttons beyond the build are freed";
        if (c.gap >= 0) {
            const QRect a = Button(1)->geometry(), b = Button(2)->geometry();
            // QRect::right() is the last column inside the rectangle, hence the extra 1. A button
            // 22 wide at x 3 has right() 24: a neighbour at 25 gives a gap of 0, and one at 29
            // gives 4.
            EXPECT_EQ(b.left() - a.right() - 1, c.gap);
            EXPECT_EQ(a.top(), b.top());
        }
    }
    // The names and glyphs come from the button table.
    bar->SetConfigString(QStringLiteral("B4"));
    EXPECT_EQ(bar->Slot(1).name, QStringLiteral("WPI_BOLD"));
    EXPECT_EQ(bar->Slot(1).iconnr, 5);
    EXPECT_EQ(Button(1)->ImageNr(), 5);
    EXPECT_EQ(Button(1)->Tag, 11);
    EXPECT_EQ(Button(1)->size(), QSize(22, 22));
}

// A window that wants fewer buttons in a view sets a shorter string; the
// string is cut as the toolbar reads it, so nothing else moves.
TEST(ToolbarConfigString, WithoutDropsTheNamedButtonsOnly) {
    // Returns true for a command to be dropped: the whole of group 2048, but in group 1280 just
    // the commands 3 and 4. "F7F8F9Fa" stands for 1280/3, 1280/4, 1280/6 and 1280/5, so "F9Fa"
    // remains.
    const auto tablesAndFit = [](int32_t group, int32_t command) {
        return group == 2048 || (group == 1280 && (command == 3 || command == 4));
    };
    struct Case {
        const char* config;
        const char* expected;
    } const cases[] = {
        {"B4H1B5", "B4B5"},
        {"F7F8F9Fa", "F9Fa"},
        {"B4|H1H3|B5", "B4|B5"}, // a group gone leaves one gap
        {"B4||B5", "B4||B5"},    // gaps of the string itself stay
        {"[H1]H1", "[H1]"},      // an action name is no code
        {"ZZH1", "ZZ"},          // unknown codes stay
        {"B4 ;H1", "B4 ;"},      // blanks and ";" stay
        {"B4H", "B4H"},          // the unread last character stays
        {"1a1bH1", "1a1b"},      // combo codes are no buttons
        {"", ""},
    };
    // The cut is a static function from string to string, so this test needs no fixture, form or
    // toolbar.
    for (const Case& c : cases)
        EXPECT_EQ(TWPToolbar::ConfigStringWithout(QString::fromLatin1(c.config), tablesAndFit),
                  QString::fromLatin1(c.expected))
            << c.config;
    // The string of the next test, so both must be changed together. The group that begins with H1
    // vanishes whole and takes one of its two separators along, so "E1" and "CaCb" end up one "|"
    // apart.
    const QString window =
        QStringLiteral("1a1b1c1d1e1fB4B5B6B7B8B9|C1C2C3C4|F7F8F9Fa|E1|H1H3H4H5H6H7H8HiHj|CaCb");
    EXPECT_EQ(TWPToolbar::ConfigStringWithout(window, tablesAndFit),
              QStringLiteral("1a1b1c1d1e1fB4B5B6B7B8B9|C1C2C3C4|F9Fa|E1|CaCb"));
}

TEST_F(ToolbarFixture, TheMainWindowStringBuildsInItsOrderWithOneSeparatorEach) {
    Show();
    const QString config =
        QStringLiteral("1a1b1c1d1e1fB4B5B6B7B8B9|C1C2C3C4|F7F8F9Fa|E1|H1H3H4H5H6H7H8HiHj|CaCb");
    bar->SetConfigString(config);
    // The codes 1a, 1b and 1c have no entry here because they build combo boxes, which take no
    // slot. The first pair therefore belongs to 1d. The C codes show that code order and command
    // order differ: C2 is 512/4 and C4 is 512/2.
    const QStringList pairs = {"256/22",  "256/23",  "256/24",  "256/2",  "256/3",   "256/4",
                               "256/7",   "256/8",   "256/6",   "512/1",  "512/4",   "512/3",
                               "512/2",   "1280/3",  "1280/4",  "1280/6", "1280/5",  "768/9",
                               "2048/1",  "2048/7",  "2048/8",  "2048/9", "2048/11", "2048/10",
                               "2048/12", "2048/16", "2048/17", "2304/1", "2304/2"};
    EXPECT_EQ(Pairs(), pairs);
    // One separator in front of the first control after each "|".
    QList<int> spaced;
    // Holds combo boxes and buttons together in the order of the string, unlike the slots, which
    // cover the buttons alone.
    const std::vector<QWidget*> list = bar->ConfigurationList();
    for (size_t i = 0; i < list.size(); ++i)
        if (dynamic_cast<TWPToolChild*>(list[i])->AddSpace == 1)
            spaced << int(i);
        else
            EXPECT_EQ(dynamic_cast<TWPToolChild*>(list[i])->AddSpace, 0);
    // The style, font and size boxes come first, then the buttons.
    ASSERT_EQ(list.size(), size_t(pairs.size()) + 3);
    EXPECT_EQ(list[0], bar->GetStyleBox());
    EXPECT_EQ(list[1], bar->GetFontBox());
    EXPECT_EQ(list[2], bar->GetSizeBox());
    QList<int> expected;
    // These are the first buttons after the five separators. Three combo boxes stand ahead of the
    // buttons in the list, so a position among the pairs is moved by 3: 512/1 is at 9 in the pairs
    // and at 12 in the list.
    for (const char* first : {"512/1", "1280/3", "768/9", "2048/1", "2304/1"})
        expected << 3 + int(pairs.indexOf(QString::fromLatin1(first)));
    EXPECT_EQ(spaced, expected);
    // In the string's order from left to right.
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i]->y() == list[i - 1]->y()) {
            // Only neighbours in the same row are compared. The 29 buttons at 22 each need 638,
            // more than the toolbar's 600, so the controls wrap and x starts again at the left.
            EXPECT_GT(list[i]->x(), list[i - 1]->x());
        }
}

TEST_F(ToolbarFixture, ActionReferencesBuildButtonsSizedToTheirCaption) {
    // The name in brackets is matched with the action's object name, not its caption, and without
    // regard to case: "[printaction]" finds "PrintAction". A name that matches no action builds no
    // slot, and reading goes on behind the bracket.
    TWPActionList actions;
    auto* one = new QAction(QStringLiteral("Drucken"), &actions);
    one->setObjectName(QStringLiteral("PrintAction"));
    auto* two = new QAction(QStringLiteral("Mit Bild"), &actions);
    two->setObjectName(QStringLiteral("Picture"));
    // The image number makes the button reserve room for a glyph. This is why the width expected
    // below is 22 plus the caption for this action, but the caption alone for the other.
    two->setProperty("ImageIndex", 3);
    actions.Actions = {one, two, new QAction(QStringLiteral("Third"), &actions)};
    bar->ActionList = &actions;
    QList<TWPSpeedButton*> initialised;
    // Assigned before the build, since it is called while the buttons are made. It runs for
    // buttons that come from actions and not for those from the button table, so Button(2), made
    // by "B4", is missing from the recorded list.
    bar->OnInitActionButton = [&](TWPToolbar* sender, TWPSpeedButton* b) {
        EXPECT_EQ(sender, bar);
        initialised << b;
    };
    Show();
    bar->SetConfigString(QStringLiteral("[printaction]B4[Picture][Missing]x"));
    ASSERT_EQ(bar->UsedSlots(), 3);
    EXPECT_EQ(bar->Slot(1).Action.data(), one);
    EXPECT_TRUE(bar->Slot(1).name.isEmpty());
    EXPECT_EQ(bar->Slot(2).name, QStringLiteral("WPI_BOLD"));
    EXPECT_EQ(bar->Slot(3).Action.data(), two);
    EXPECT_EQ(initialised, (QList<TWPSpeedButton*>{Button(1), Button(3)}));
    const QFontMetrics fm(Button(1)->font());
    // The blanks are part of the measured text and serve as padding: one behind a caption without
    // a glyph, three behind one with a glyph.
    EXPECT_EQ(Button(1)->width(), fm.horizontalAdvance(QStringLiteral("Drucken ")));
    EXPECT_EQ(Button(3)->width(), 22 + fm.horizontalAdvance(QStringLiteral("Mit Bild   ")));
    // Clicking an action button runs the action.
    int runs = 0;
    QObject::connect(one, &QAction::triggered, [&] { ++runs; });
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // Without "]" the name runs up to the last character, which is not read.
    bar->SetConfigString(QStringLiteral("[Picture"));
    // The last character is dropped, so "[Picture" asks for "Pictur", which names no action. With
    // one more character, "[Picturex" asks for "Picture" and finds it.
    EXPECT_EQ(bar->UsedSlots(), 0);
    bar->SetConfigString(QStringLiteral("[Picturex"));
    ASSERT_EQ(bar->UsedSlots(), 1);
    EXPECT_EQ(bar->Slot(1).Action.data(), two);
}

// Checks the option on both ways of building, the string and the element sets. The 13 codes all
// give a button at first; with tables forbidden four of them remain, so the option takes out
// commands one by one and not the whole group 2048.
TEST_F(ToolbarFixture, TableCodesAreLeftOutWhileTheEditorForbidsTables) {
    Show();
    bar->SetRTFedit(editor);
    const QString config = QStringLiteral("H1H2HgH3H4H5H6H7H8HaHbHhHi");
    bar->SetConfigString(config);
    EXPECT_EQ(bar->UsedSlots(), 13);
    TWPEditOptionsEx2 ex2 = editor->Memo()->EditOptionsEx2();
    ex2.insert(wpDisallowTables);
    editor->Memo()->SetEditOptionsEx2(ex2);
    // Clearing the string and setting it again after the option has changed makes sure that the
    // buttons checked next were built with the option in force.
    bar->SetConfigString(QString());
    bar->SetConfigString(config);
    EXPECT_EQ(Pairs(), (QStringList{"2048/18", "2048/2", "2048/15", "2048/16"}));
    // The element sets leave them out alike.
    bar->SetConfigString(QString());
    NoElements();
    // Of these five elements the border dialog (2048/18) and the top border (2048/4) stay;
    // creating a table, inserting a row and splitting a cell are left out.
    bar->Setsel_TableIcons({SelCreateTable, SelBorderDialog, SelInsRow, SelSplitCell, SelBTop});
    EXPECT_EQ(Pairs(), (QStringList{"2048/18", "2048/4"}));
}

// --- element sets ------------------------------------------------------------

TEST_F(ToolbarFixture, ElementSetsBuildTheirButtonsOnly) {
    Show();
    NoElements();
    // Each case holds a function rather than a value because the sets have different types and
    // setters. An expected empty list, as for SelInsSection, means that the element is accepted
    // and yet builds no button.
    struct Case {
        const char* name;
        std::function<void()> set;
        QStringList pairs;
    } const cases[] = {
        {"normal", [&] { bar->Setsel_StatusIcons({SelNormal}); }, {"256/1"}},
        {"smaller", [&] { bar->Setsel_StatusIcons({SelDecSize}); }, {"256/15"}},
        {"all borders on", [&] { bar->Setsel_TableIcons({SelBAllOn}); }, {"2048/15"}},
        {"all borders off", [&] { bar->Setsel_TableIcons({SelBAllOff}); }, {"2048/2"}},
        {"split and combine",
         [&] {
             bar->Setsel_TableIcons({SelCombineCell, SelSplitCell});
         },
         {"2048/13", "2048/14"}},
        {"border dialog", [&] { bar->Setsel_TableIcons({SelBorderDialog}); }, {"2048/18"}},
        {"alignment in its order",
         [&] {
             // The order in which the elements are written has no effect. The toolbar builds them
             // in its own order, here left, centre, block, right by the pairs below, and that
             // order is what the test fixes.
             bar->Setsel_StatusIcons({SelRight, SelLeft, SelBlock, SelCenter});
         },
         {"512/1", "512/4", "512/3", "512/2"}},
        {"colour buttons",
         [&] {
             bar->Setsel_ListBoxes({SelParColor, SelFontColor, SelBackgroundColor});
         },
         {"256/22", "256/23", "256/24"}},
        {"zoom and pages",
         [&] {
             bar->Setsel_ActionIcons({SelZoomCombo, SelNextPage});
         },
         {"1280/14", "1280/7"}},
        {"undo", [&] { bar->Setsel_EditIcons({SelUndo}); }, {"768/9"}},
        {"no section button", [&] { bar->Setsel_InsertIcons({SelInsSection}); }, {}},
        {"outline",
         [&] {
             bar->Setsel_OutlineIcons({SelNumbers, SelBullets, SelParKeep});
         },
         {"2304/1", "2304/2", "1792/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the sets of the case before; without it the buttons would add up from case to
        // case.
        NoElements();
        c.set();
        EXPECT_EQ(Pairs(), c.pairs);
        EXPECT_EQ(ButtonCount(), c.pairs.size());
    }
}

TEST_F(ToolbarFixture, AllButtonsWithoutListBoxesBuildNoComboBox) {
    Show();
    // The list boxes are emptied first because wpAllButtons takes the buttons of all sets but
    // still goes by this set for lists. The colour buttons belong to the list set, so they are
    // absent too.
    bar->Setsel_ListBoxes({});
    bar->SetShowAllElements(wpAllButtons);
    EXPECT_TRUE(bar->findChildren<QComboBox*>().isEmpty());
    for (int k = 0; k < kToolComboCount; ++k)
        EXPECT_EQ(bar->Combo(TWPToolCombo(k)), nullptr);
    // Every button of the sets: no colour buttons without lists.
    EXPECT_FALSE(Pairs().contains(QStringLiteral("256/22")));
    EXPECT_TRUE(Pairs().contains(QStringLiteral("2048/14")));
    EXPECT_TRUE(Pairs().contains(QStringLiteral("1536/9")));
    EXPECT_TRUE(messages.Errors.isEmpty());
    // This mode brings the colour buttons to the front although the list box set is still empty,
    // so here the mode decides and not the set.
    bar->SetShowAllElements(wpButtonsAndLists);
    EXPECT_EQ(Pairs().mid(0, 3), (QStringList{"256/22", "256/23", "256/24"}));
}

TEST_F(ToolbarFixture, ThePreviewSetKeepsOnlyPrintZoomAndPages) {
    Show();
    // The comparison covers the whole list and its order. It begins with 1024/1 and ends with
    // 2048/1, with the group 1280 between them, so a change to the preview set has to be repeated
    // here.
    bar->SetPreviewButtons();
    EXPECT_EQ(Pairs(), (QStringList{"1024/1", "1280/1", "1280/2", "1280/3", "1280/4", "1280/6",
                                    "1280/5", "1280/7", "1280/8", "2048/1"}));
}

TEST_F(ToolbarFixture, AnInitAskedForDuringAnUpdateRunsOnceAtTheLastEndUpdate) {
    Show();
    const int before = bar->BuildCount();
    const QStringList built = Pairs();
    // The calls nest by a counter. Two are opened here, so the first EndUpdate brings it to 1 and
    // builds nothing; the second brings it to 0 and runs the one build that both changes asked
    // for.
    bar->BeginUpdate();
    bar->BeginUpdate();
    bar->SetConfigString(QStringLiteral("B4"));
    bar->Setsel_TableIcons({});
    bar->EndUpdate();
    EXPECT_EQ(bar->BuildCount(), before);
    EXPECT_EQ(Pairs(), built);
    bar->EndUpdate();
    EXPECT_EQ(bar->BuildCount(), before + 1);
    // The element sets still name other buttons, but a configuration string that is not empty
    // takes precedence over them.
    EXPECT_EQ(Pairs(), QStringList{"256/2"});
    // One EndUpdate more than there were BeginUpdate calls. The counter stays at 0; if it became
    // negative, the next BeginUpdate would only bring it back to 0 and no longer hold back a
    // build.
    bar->EndUpdate();
    EXPECT_EQ(bar->ToolbarUpdateCount(), 0);
}

TEST_F(ToolbarFixture, TheSlotArrayGrowsByThirtyBeforeItIsFull) {
    Show();
    // The array grows when the count reaches one less than its capacity, to the count plus 30.
    // From 40 this happens at 39, giving 69, and from 69 at 68, giving 98. With 38 buttons it is
    // still 40, and 45 lies between the two steps.
    for (const auto& [count, capacity] : {std::pair{38, 40}, {39, 69}, {45, 69}, {68, 98}}) {
        bar->SetConfigString(QStringLiteral("B4").repeated(count));
        EXPECT_EQ(bar->UsedSlots(), count);
        EXPECT_EQ(bar->SlotCapacity(), capacity) << count;
        EXPECT_EQ(ButtonCount(), count);
    }
    bar->SetConfigString(QStringLiteral("B4"));
    EXPECT_EQ(ButtonCount(), 1) << "buttons beyond the build are freed";
}

// --- layout --------------------------------------------------------------------

TEST_F(ToolbarFixture, AGroupThatDoesNotFitStartsTheNextRowWhole) {
    Show();
    // The numbers below depend on this width. Left would take 161 to 182 and so fits, but Center
    // would start at 183 and end beyond 200.
    bar->resize(200, 31);
    NoElements();
    // Seven character buttons (3..157), then the alignment group: Left fits
    // after the gap (161), Center would cross the edge.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        bar->SetKeepGroupsTogether(keep);
        bar->Setsel_StatusIcons({SelNormal, SelBold, SelItalic, SelUnder, SelSuper, SelSub,
                                 SelStrikeOut, SelLeft, SelCenter, SelBlock, SelRight});
        ASSERT_EQ(bar->UsedSlots(), 11);
        EXPECT_EQ(Button(1)->pos(), QPoint(3, 3));
        EXPECT_EQ(Button(7)->pos(), QPoint(3 + 6 * 22, 3));
        // The first row starts at y 3, is 22 high and is followed by 2 of space, so the second is
        // at 27. A wrapped row begins at x 1 and not at 3, which puts its second button at 23.
        const int row2 = 3 + 22 + 2;
        if (keep) {
            // With groups kept together Left moves down too, although it would have fitted,
            // because its whole group does not.
            EXPECT_EQ(Button(8)->pos(), QPoint(1, row2));
            EXPECT_EQ(Button(9)->pos(), QPoint(23, row2));
        } else {
            EXPECT_EQ(Button(8)->pos(), QPoint(161, 3));
            EXPECT_EQ(Button(9)->pos(), QPoint(1, row2));
        }
    }
}

TEST_F(ToolbarFixture, ATopToolbarGrowsByARowAndTwoWhenItWraps) {
    Show();
    // A toolbar aligned to the top sets its own height from the number of rows: 28 for one row and
    // 52 for two. The ten buttons of the longer string need 220 and so cannot stay in one row of
    // 200.
    bar->SetAlign(alTop);
    bar->resize(200, 31);
    bar->SetConfigString(QStringLiteral("B4B5B6"));
    const int oneRow = bar->height();
    EXPECT_EQ(oneRow, 3 + 22 + 1 + 2);
    bar->SetConfigString(QStringLiteral("B4B5B6B7B8B9C1C2C3C4"));
    EXPECT_EQ(bar->height(), oneRow + 22 + 2);
    EXPECT_EQ(bar->sizeHint().height(), bar->height());
    // Wider, one row again.
    bar->resize(600, bar->height());
    EXPECT_EQ(bar->height(), oneRow);
    // A toolbar not aligned keeps its height.
    bar->SetAlign(alNone);
    // At 200 the buttons need two rows again, which would ask for 52; the height of 40 stays
    // because the toolbar no longer manages it.
    bar->resize(200, 40);
    EXPECT_EQ(bar->height(), 40);
}

TEST_F(ToolbarFixture, AddedControlsFollowTheButtonsAfterTheNextSizeMessage) {
    Show();
    bar->SetConfigString(QStringLiteral("B4B5"));
    // Created without a parent. AddControl makes the toolbar its parent, so the toolbar frees it
    // and the test must not.
    auto* extra = new QLineEdit;
    extra->setObjectName(QStringLiteral("Extra"));
    extra->resize(50, 20);
    bar->AddControl(extra);
    EXPECT_EQ(extra->parentWidget(), bar);
    // AddControl does not place the control at once; the position is set when the pending message
    // is handled, so the events must be processed before it is read.
    Pump();
    EXPECT_EQ(extra->x(), Button(2)->geometry().right() + 1);
    // A lower control is centred in the row of 22: at a height of 20 it moves down by 1, from 3 to
    // 4.
    EXPECT_EQ(extra->y(), 3 + (22 - 20) / 2);
}

// --- buttons and clicks ----------------------------------------------------------

TEST_F(ToolbarFixture, ClicksReportDownAndUpAndReachTheEditor) {
    // A click passes first through OnIconSelection and then to the editor, with the same
    // arguments. The first click presses Bold and reports type 6, the second releases it and
    // reports type 7.
    Show();
    bar->SetConfigString(QStringLiteral("B4C1C2"));
    bar->SetRTFedit(editor);
    QStringList events;
    bar->OnIconSelection = [&](QObject* sender, TWpSelNr& typ, const QString& str, int32_t g,
                               int32_t n, int32_t index) {
        EXPECT_EQ(sender, bar);
        events << QStringLiteral("%1 %2 %3/%4 %5").arg(int(typ)).arg(str).arg(g).arg(n).arg(index);
    };
    QTest::mouseClick(Button(1), Qt::LeftButton);
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(events, (QStringList{"6 WPI_BOLD 256/2 0", "7 WPI_BOLD 256/2 0"}));
    EXPECT_EQ(editor->Icons, events);
    // An event handler that sets vuvNone keeps the editor out.
    bar->OnIconSelection = [&](QObject*, TWpSelNr& typ, const QString&, int32_t, int32_t, int32_t) {
        // The type is passed by reference, so the handler's change is what the toolbar sees when
        // it decides whether to go on to the editor.
        typ = vuvNone;
    };
    editor->Icons.clear();
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(editor->Icons.isEmpty());
    EXPECT_TRUE(Button(1)->Down()) << "the button toggled all the same";
    // Nothing happens during an update of the panel.
    bar->OnIconSelection = nullptr;
    // The qualified name selects the base class's version, not the toolbar's own BeginUpdate,
    // which holds back builds. This one holds back clicks and reports.
    bar->TWPCustomToolPanel::BeginUpdate();
    QTest::mouseClick(Button(1), Qt::LeftButton);
    bar->TWPCustomToolPanel::EndUpdate();
    EXPECT_TRUE(editor->Icons.isEmpty());
}

TEST_F(ToolbarFixture, AlignmentButtonsReleaseEachOther) {
    Show();
    // The four buttons share the group index 512, which is also their command group, and this
    // makes them exclude each other. Button(2) is C2, that is 512/4, so slot numbers must not be
    // taken for command numbers.
    bar->SetConfigString(QStringLiteral("C1C2C3C4"));
    EXPECT_TRUE(Button(1)->Down()) << "Left starts down";
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_TRUE(Button(2)->Down());
    EXPECT_FALSE(Button(1)->Down());
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(Button(1)->Down());
    EXPECT_FALSE(Button(2)->Down());
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(Button(1)->Down()) << "Left cannot be released by a second click";
    EXPECT_EQ(Button(3)->GroupIndex(), 512);
}

TEST_F(ToolbarFixture, SelectAndDeselectByTheEditorAndByNumbers) {
    Show();
    bar->SetConfigString(QStringLiteral("B4C1C2C3C4"));
    // The last argument packs the command: the high byte times 256 is the group and the low byte
    // the number. 0x0202 is 512/2 and 0x0102 is 256/2. The argument before it is 1 to select or
    // enable and 0 to undo that.
    bar->PerformAll(WPPerformSelectIcon, 1, 0x0202);
    TWPSpeedButton* right = bar->GetIcon(0, 512, 2);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->Down());
    EXPECT_FALSE(bar->GetIcon(0, 512, 1)->Down());
    bar->PerformAll(WPPerformSelectIcon, 0, 0x0202);
    EXPECT_FALSE(right->Down());
    // The return value is the state before the call, not the success of it: 0 for a button that
    // was up, then 1 for the same button when it is already down.
    EXPECT_EQ(bar->SelectIcon(0, 256, 2), 0);
    EXPECT_EQ(bar->SelectIcon(0, 256, 2), 1);
    EXPECT_EQ(bar->DeselectIcon(0, 256, 2), 1);
    EXPECT_EQ(bar->DeselectIcon(0, 256, 0), 0) << "num 0: any command of the group";
    bar->PerformAll(WPPerformEnableIcon, 0, 0x0102);
    EXPECT_FALSE(bar->GetIcon(0, 256, 2)->isEnabled());
    bar->PerformAll(WPPerformEnableIcon, 1, 0x0102);
    EXPECT_TRUE(bar->GetIcon(0, 256, 2)->isEnabled());
    EXPECT_TRUE(messages.Plain.isEmpty());
}

TEST_F(ToolbarFixture, EnableIconWithANegativeNumberSparesThatCommand) {
    Show();
    bar->SetConfigString(QStringLiteral("H1H3H4HiB4"));
    // A number of -1 means all commands of the group except command 1. A number of 0, used further
    // down, means the whole group. Neither touches a button of another group, as Bold shows.
    bar->EnableIcon(0, 2048, false, -1);
    EXPECT_TRUE(bar->GetIcon(0, 2048, 1)->isEnabled());
    for (int n : {7, 8, 16})
        EXPECT_FALSE(bar->GetIcon(0, 2048, n)->isEnabled()) << n;
    EXPECT_TRUE(bar->GetIcon(0, 256, 2)->isEnabled());
    EXPECT_EQ(bar->EnableIcon(0, 2048, true, 0), 0) << "the last earlier state";
    for (int n : {1, 7, 8, 16})
        EXPECT_TRUE(bar->GetIcon(0, 2048, n)->isEnabled()) << n;
}

TEST_F(ToolbarFixture, RequestsWithoutAButtonTravelToTheNextToolbar) {
    Show();
    TWPToolbar second(form.get());
    second.show();
    second.SetConfigString(QStringLiteral("FbB5"));
    Pump();
    bar->SetConfigString(QStringLiteral("B4"));
    // A request that finds no button here is passed on to the next toolbar. The first toolbar has
    // just 256/2, so 256/3 and the zoom display are both answered by the second.
    bar->SetNextToolBar(&second);
    bar->SelectIcon(0, 256, 3);
    EXPECT_TRUE(second.GetIcon(0, 256, 3)->Down());
    bar->UpdateZoomDisplay(75);
    EXPECT_EQ(second.GetIcon(0, 1280, 14)->text(), QStringLiteral("75%"));
    // A loop of two toolbars is cut at the first forwarded request.
    second.SetNextToolBar(bar);
    // Neither toolbar has 2048/1, so the request would go round between them without end. The
    // toolbar reports the loop and clears its own link; the link from the second one stays, and
    // with one direction left the later requests come to an end without another message.
    bar->SelectIcon(0, 2048, 1);
    EXPECT_EQ(messages.Plain, QStringList{GetEngineMessage(meRecursiveToolbarUsage)});
    EXPECT_EQ(bar->NextToolBar(), nullptr);
    bar->SelectIcon(0, 2048, 1);
    second.SelectIcon(0, 2048, 1);
    EXPECT_EQ(messages.Plain.size(), 1);
}

// --- the zoom button ----------------------------------------------------------------

TEST_F(ToolbarFixture, TheZoomButtonShowsTheZoomAndOffersItsMenu) {
    Show();
    bar->SetConfigString(QStringLiteral("B4Fb"));
    bar->SetRTFedit(editor);
    TWPSpeedButton* zoom = bar->GetIcon(0, 1280, 14);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text(), QStringLiteral("100%"));
    // The zoom button has a fixed width of 80 instead of the square size of the others, so
    // changing its text does not move the buttons behind it.
    EXPECT_EQ(zoom->width(), 80);
    bar->UpdateZoomDisplay(75);
    EXPECT_EQ(zoom->text(), QStringLiteral("75%"));

    QStringList events;
    bar->OnIconSelection = [&](QObject*, TWpSelNr& typ, const QString& str, int32_t g, int32_t n,
                               int32_t index) {
        events << QStringLiteral("%1 %2 %3/%4 %5").arg(int(typ)).arg(str).arg(g).arg(n).arg(index);
    };
    bar->ZoomClick(zoom);
    QMenu* menu = bar->ZoomMenu();
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%",
                                     "Page Width", "Full Page", "Two Pages"}));
    EXPECT_FALSE(zoom->Down());
    // The menu is closed before the entry is triggered directly, so the test does not depend on
    // mouse positions in an open popup.
    menu->hide();
    menu->actions().at(8)->trigger();
    // The zoom travels as the text of the report, not as its index, which is -1 here. Entry 8,
    // counted from 0, is "Page Width"; having no percentage, it is sent as the negative code -13.
    EXPECT_EQ(events, QStringList{"6 -13 1280/14 -1"});
    EXPECT_EQ(editor->Icons, events);
    // The toolbar's own icon list brings its own entries.
    TWPImageList own;
    // Each entry is written as caption=value. The second has a value that is no number, and
    // choosing it is reported as -1000.
    own.ZoommenuItems = {QStringLiteral("Halb=50"), QStringLiteral("Kaputt=x")};
    bar->SetWPImageList(&own);
    // The click fills the same menu object anew from the current icon list, so the pointer fetched
    // earlier stays valid but its earlier actions must not be used again.
    bar->ZoomClick(zoom);
    menu->hide();
    ASSERT_EQ(menu->actions().size(), 2);
    events.clear();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(events, QStringList{"6 -1000 1280/14 -1"});
}

// --- the editor's reports -------------------------------------------------------------

TEST_F(ToolbarFixture, ColourReportsPaintTheColourButtons) {
    Show();
    bar->SetConfigString(QStringLiteral("1d1e1f"));
    bar->SetRTFedit(editor);
    TWPRTFProps* props = bar->RTFProps();
    ASSERT_NE(props, nullptr);
    ASSERT_GT(props->ColorTableCount(), 3);
    TWPSpeedButton* text = bar->GetIcon(0, 256, 22);
    // The number of colours is itself one past the last valid index, so this tests the upper
    // limit: the button shows no colour instead of reading beyond the table.
    bar->UpdateSelection(vuvColor, QString(), props->ColorTableCount());
    EXPECT_EQ(text->ImageOverlayRectColor(), clNoColor);
    bar->UpdateSelection(vuvColor, QString(), 2);
    EXPECT_EQ(text->ImageOverlayRectColor(), props->GetColorTable(2));
    bar->UpdateSelection(vuvBkColor, QString(), 3);
    EXPECT_EQ(bar->GetIcon(0, 256, 23)->ImageOverlayRectColor(), props->GetColorTable(3));
    bar->UpdateSelection(vuvParColor, QString(), 1);
    EXPECT_EQ(bar->GetIcon(0, 256, 24)->ImageOverlayRectColor(), props->GetColorTable(1));
    // Index 0 stands for no colour and not for the first table entry. The button still shows
    // colour 2 from above, so the report has to clear it.
    bar->UpdateSelection(vuvColor, QString(), 0);
    EXPECT_EQ(text->ImageOverlayRectColor(), clNoColor);
    // Reports are ignored during an update of the panel.
    bar->TWPCustomToolPanel::BeginUpdate();
    bar->UpdateSelection(vuvColor, QString(), 2);
    bar->TWPCustomToolPanel::EndUpdate();
    EXPECT_EQ(text->ImageOverlayRectColor(), clNoColor);
}

TEST_F(ToolbarFixture, TheColourButtonsTakeTheHintsOfTheColourBoxes) {
    Show();
    bar->SetConfigString(QStringLiteral("1d1e1fB4"));
    // The colour buttons are commands of group 256, but their hints are stored under group 2816
    // with other numbers: 22 takes 3, 23 takes 4 and 24 takes 10. An empty hint falls back to the
    // caption.
    const struct { int command, hint; } cases[] = {{22, 3}, {23, 4}, {24, 10}};
    for (const auto& c : cases) {
        QString caption, hint;
        ASSERT_TRUE(FindActionCaption(2816, c.hint, caption, hint));
        EXPECT_EQ(bar->GetIcon(0, 256, c.command)->toolTip(), hint.isEmpty() ? caption : hint);
        EXPECT_FALSE(bar->GetIcon(0, 256, c.command)->toolTip().isEmpty());
    }
    QString caption, hint;
    ASSERT_TRUE(FindActionCaption(256, 2, caption, hint));
    EXPECT_EQ(bar->GetIcon(0, 256, 2)->toolTip(), hint.isEmpty() ? caption : hint);
}

TEST_F(ToolbarFixture, GermanTextsGiveEveryButtonItsNewHint) {
    Show();
    bar->SetConfigString(QStringLiteral("B4B5C1H1Fa"));
    const QString before = bar->GetIcon(0, 256, 2)->toolTip();
    TWPLanguageControl store;
    QFile data(QStringLiteral(KESTO_LOCALISATION_DATA));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    store.LoadFromStream(&data);
    store.SetGlobalLanguage(QStringLiteral("DE"));
    SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(store));
    // Reloads the texts and passes them on to buttons that already exist; the toolbar is not built
    // again between here and the checks.
    LocalizeActionStrings();
    for (int s = 1; s <= bar->UsedSlots(); ++s) {
        QString caption, hint;
        ASSERT_TRUE(FindActionCaption(bar->Slot(s).group, bar->Slot(s).number, caption, hint));
        EXPECT_EQ(Button(s)->toolTip(), hint.isEmpty() ? caption : hint) << s;
    }
    // Without this the loop above would also pass if the language had no effect at all, since
    // texts and hints would still agree.
    EXPECT_NE(bar->GetIcon(0, 256, 2)->toolTip(), before);
}

TEST_F(ToolbarFixture, ALinkedLineEditFollowsTheCharacterButtons) {
    auto* linked = new QLineEdit(form.get());
    linked->setObjectName(QStringLiteral("Vorschau"));
    Show();
    bar->SetConfigString(QStringLiteral("B4B5C1"));
    bar->SetRTFedit(editor);
    // The control is looked up by this object name when a click is applied, which is why the line
    // edit was named before.
    bar->UpdateObjectName = QStringLiteral("Vorschau");
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(linked->font().bold());
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_TRUE(linked->font().italic());
    EXPECT_FALSE(linked->font().bold()) << "one style alone";
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_FALSE(linked->font().italic());
    // Alignment buttons leave it alone.
    QFont f = linked->font();
    f.setBold(true);
    linked->setFont(f);
    QTest::mouseClick(Button(3), Qt::LeftButton);
    EXPECT_TRUE(linked->font().bold());
    // A name that names nothing is cleared.
    bar->UpdateObjectName = QStringLiteral("Weg");
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(bar->UpdateObjectName.isEmpty());
    // The linked object directly, with the standard colours without editor.
    auto* label = new QLabel(form.get());
    bar->SetUpdateObject(label);
    editor->clearFocus();
    // Without an editor there is no colour table to ask, so the colour number is looked up in the
    // toolbar's standard palette, where entry 1 is red.
    bar->SetRTFedit(nullptr);
    ASSERT_EQ(bar->RtfEdit(), nullptr);
    bar->setEnabled(true);
    bar->ApplyToLinkedControl(vuvColor, QString(), 1);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    bar->ApplyToLinkedControl(vuvName, QStringLiteral("Liberation Serif"), 0);
    EXPECT_EQ(label->font().family(), QStringLiteral("Liberation Serif"));
    // Deleting the control directly must also clear the toolbar's reference to it, or the next
    // click would write to a destroyed object.
    delete label;
    EXPECT_EQ(bar->UpdateObject(), nullptr);
}

// --- painting -------------------------------------------------------------------------

TEST_F(ToolbarFixture, ButtonsPaintTheirGlyphOverlayColourAndDisabledLook) {
    Show();
    bar->SetConfigString(QStringLiteral("1dB4"));
    TWPSpeedButton* colour = bar->GetIcon(0, 256, 22);
    TWPSpeedButton* bold = bar->GetIcon(0, 256, 2);
    TWPImageList* list = bar->CurrentWPImageList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->GylphColorRect.Enabled);
    const QImage plain = colour->grab().toImage();
    colour->SetImageOverlayRectColor(TColor(0x00FF00));
    const QImage overlaid = colour->grab().toImage();
    // Where the button draws the image, and the rectangle scaled from the
    // basis width to it.
    TWPImageListItem* item = list->GetImage(22, 22, false, false, false, false);
    ASSERT_NE(item, nullptr);
    const int iw = item->Width(), ih = item->Height();
    // Repeats the button's own placing of the image and must follow it when that changes. An image
    // of 16 by 16 would stand at x 3, from 7 / 2 rounded down, and at y 1, from 3 - 2.
    const int ix = (22 - iw + 1) / 2, iy = (22 - ih) / 2 - 2;
    const TWPGylphColorRect& r = list->GylphColorRect;
    // The rectangle is given for an image of the basis width and is scaled to the real size. With
    // a basis of 16, an 8 becomes 12 in an image 24 wide. The height is scaled by the same basis.
    const int x0 = ix + r.X * iw / r.BasisWidth, x1 = ix + r.X1 * iw / r.BasisWidth;
    const int y0 = iy + r.Y * ih / r.BasisWidth, y1 = iy + r.Y1 * ih / r.BasisWidth;
    ASSERT_LT(x0, x1);
    ASSERT_LT(y0, y1);
    // The right and lower edges are exclusive, so the last coloured pixel is at x1 - 1 and y1 - 1.
    // The two corners and the centre are tested, then a point just outside.
    for (const QPoint p :
         {QPoint(x0, y0), QPoint(x1 - 1, y1 - 1), QPoint((x0 + x1) / 2, (y0 + y1) / 2)})
        EXPECT_EQ(overlaid.pixelColor(p), QColor(0, 255, 0)) << p.x() << "," << p.y();
    EXPECT_NE(overlaid.pixelColor(x1 + 1, (y0 + y1) / 2), QColor(0, 255, 0));
    EXPECT_NE(plain.pixelColor((x0 + x1) / 2, (y0 + y1) / 2), QColor(0, 255, 0));

    const QImage enabled = bold->grab().toImage();
    bold->SetButtonEnabled(false);
    const QImage disabled = bold->grab().toImage();
    EXPECT_NE(enabled, disabled);
    // The disabled look: the icon list's drawing of the glyph, greyed and
    // faded towards the button's face. A bitmap set is drawn alike in every
    // state, so that the button greys it itself; else a disabled button
    // looks as usable as the others.
    QImage expected(bold->size(), QImage::Format_ARGB32_Premultiplied);
    // The glyph is drawn on a transparent ground so that its alpha tells which pixels belong to
    // it. Only fully opaque ones are compared below, because half-covered edges mix with the
    // button's face.
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        item->Draw(&p, ix, iy, iw, ih, bold->ImageNr(), true, false, 0);
    }
    int glyphPixels = 0, grey = 0, dark = 0, lighter = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (qAlpha(expected.pixel(x, y)) == 255) {
                ++glyphPixels;
                const QRgb d = disabled.pixel(x, y);
                // A pixel counts as grey when its neighbouring channels differ by at most 8, which
                // leaves room for rounding. A dark pixel has to be at least 40 lighter than the
                // original: from 60 it must reach 100.
                if (std::abs(qRed(d) - qGreen(d)) <= 8 && std::abs(qGreen(d) - qBlue(d)) <= 8)
                    ++grey;
                // The dark strokes are drawn clearly lighter.
                if (qGray(expected.pixel(x, y)) < 128) {
                    ++dark;
                    if (qGray(d) >= qGray(expected.pixel(x, y)) + 40) ++lighter;
                }
            }
    // The minimum numbers keep the two comparisons after them from passing with 0 equal to 0 if
    // the glyph came out empty.
    ASSERT_GT(glyphPixels, 20);
    ASSERT_GT(dark, 10);
    EXPECT_EQ(grey, glyphPixels);
    EXPECT_EQ(lighter, dark);

    // Seen: a strip of the colour button with an overlay and the bold
    // button disabled.
    QImage strip(2 * 22 + 4, 22, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        p.drawImage(0, 0, overlaid);
        p.drawImage(26, 0, disabled);
    }
    // The picture is for looking at and is written only when the variable names a directory; no
    // check depends on it. The second button stands at 26, which is 22 plus the gap of 4.
    const QString dir = QString::fromLocal8Bit(qgetenv("KESTO_TOOLBAR_PNG_DIR"));
    if (!dir.isEmpty()) strip.scaled(strip.size() * 4).save(dir + QStringLiteral("/buttons.png"));
}

TEST_F(ToolbarFixture, AnEditorDestroyedWhileBoundLeavesTheToolbarWorking) {
    // Turned on before the form is shown, because the fixture turns it off and this test needs the
    // toolbar to follow its editor: enabled while one is bound, disabled when it goes.
    bar->AutoEnabling = true;
    Show();
    bar->SetConfigString(QStringLiteral("B4C1"));
    bar->SetRTFedit(editor);
    ASSERT_TRUE(bar->isEnabled());
    // The deleted editor takes itself off the form's list of children, so the form does not free
    // it a second time. The buttons keep a reference of their own, which has to be cleared along
    // with the toolbar's.
    delete editor;
    editor = nullptr;
    EXPECT_EQ(bar->RtfEdit(), nullptr);
    EXPECT_EQ(Button(1)->RtfEdit(), nullptr);
    EXPECT_FALSE(bar->isEnabled());
    // Losing the editor has disabled the toolbar, and a disabled widget gets no clicks. It is
    // enabled by hand to show that clicking and building still work with no editor bound.
    bar->setEnabled(true);
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_TRUE(Button(1)->Down());
    bar->SetConfigString(QStringLiteral("B4B5"));
    EXPECT_EQ(bar->UsedSlots(), 2);
}

} // namespace
} // namespace verbora
