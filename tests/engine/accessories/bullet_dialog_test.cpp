/*
 * Tests the numbering gallery on two levels: the plain rule functions that sort, press, place and
 * apply items, and the modal form working on a real editor. The form tests share GalleryFixture,
 * which fills an editor with four paragraphs and hands it to the dialog. A test numbers some
 * paragraphs, puts the cursor in one and calls Run, whose callback acts on the open form. Widgets
 * can be inspected only inside that callback, while paragraph attributes and the style collection
 * are checked after it returns. Because a modal call blocks, the handler for a dialog has to be
 * queued before the action that opens it.
 */
#include "dialog_test_fixture.h"
#include "document_dump.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/bullet_style_dialog.h"
#include "engine/accessories/outline_def_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/document/data_cursor.h"
#include "engine/document/format_options.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::DumpBlock;
using testing::DumpLevel;
using testing::FillAndFormat;
using testing::ShownEditor;

TEST(BulletGalleryRules, TabsOfTheStyleKinds) {
    struct Case {
        int kind;
        int32_t group;
        bool text;
        GalleryTab tab;
    };
    // Each row reads kind, group, has text, expected tab. Bullet kinds need a text to qualify, so
    // wp_bullet with text goes to Bullets and without it to None. The plain number kinds qualify
    // either way, wp_1st, wp_One and wp_First do not, and the rows with a group other than 0 give
    // None whatever their kind.
    const Case cases[] = {
        {wp_bullet, 0, true, GalleryTab::Bullets}, {wp_bullet, 0, false, GalleryTab::None},
        {wp_circle, 0, true, GalleryTab::Bullets}, {wp_unicode, 0, true, GalleryTab::Bullets},
        {wp_char, 0, false, GalleryTab::None},     {wp_char, 0, true, GalleryTab::Bullets},
        {wp_1, 0, false, GalleryTab::Numbers},     {wp_lg_i, 0, true, GalleryTab::Numbers},
        {wp_a, 0, true, GalleryTab::Numbers},      {wp_01, 0, false, GalleryTab::Numbers},
        {wp_none, 0, false, GalleryTab::Numbers},  {wp_1st, 0, true, GalleryTab::None},
        {wp_One, 0, true, GalleryTab::None},       {wp_First, 0, true, GalleryTab::None},
        {wp_1, 2, true, GalleryTab::None},         {wp_bullet, 1, true, GalleryTab::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GalleryTabOfStyle(c.kind, c.group, c.text), c.tab) << c.kind << " " << c.group;
}

TEST(BulletGalleryRules, PressingPlacingAndWhatOkWrites) {
    // Two no-numbering items (0, 2) and two style items (1, 3).
    std::vector<GalleryItemState> items{
        {false, false}, {true, false}, {false, false}, {true, false}};
    auto downs = [&] {
        std::vector<bool> d;
        for (const auto& i : items)
            d.push_back(i.Down);
        return d;
    };
    // The return value says whether the press counts as a modification. Only one style item can be
    // down, so pressing 3 after 1 releases 1.
    EXPECT_TRUE(GalleryPress(items, 1));
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(GalleryPress(items, 3));
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false, true}));
    // The no-numbering item presses all of its kind and releases the rest.
    EXPECT_TRUE(GalleryPress(items, 2));
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, true, false}));
    // Releasing a pressed item is no modification; no-numbering stays.
    EXPECT_FALSE(GalleryPress(items, 0));
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, true, false}));
    // Pressing a style item that is already down releases it. The second call therefore returns
    // false and the gallery falls back to the no-numbering state, with items 0 and 2 down.
    EXPECT_TRUE(GalleryPress(items, 1));
    EXPECT_FALSE(GalleryPress(items, 1));
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, true, false}));
    // An index past the four items is ignored and reported as no modification.
    EXPECT_FALSE(GalleryPress(items, 9));

    struct Place {
        QPoint next;
        int width96;
        QPoint at;
    };
    // An item is 60 wide and must end within the width less 8, otherwise it starts a new row at x
    // 2, 84 further down. From x 250 it ends at 310: width 318 leaves exactly 310 and it stays,
    // width 317 leaves 309 and it moves from y 86 to 170. An item already at the row start stays
    // even at width 10, since a new row would not help.
    const Place places[] = {{{2, 2}, 300, {2, 2}},      {{188, 2}, 300, {188, 2}},
                            {{250, 2}, 300, {2, 86}},   {{250, 86}, 318, {250, 86}},
                            {{250, 86}, 317, {2, 170}}, {{2, 2}, 10, {2, 2}}};
    for (const Place& p : places)
        EXPECT_EQ(GalleryItemPlace(p.next, p.width96), p.at) << p.width96;
    // The width is converted from the given resolution to 96 dpi, so 600 at 192 becomes 300. A
    // resolution of 0 returns the width unchanged.
    EXPECT_EQ(GalleryWidthAt96(600, 192), 300);
    EXPECT_EQ(GalleryWidthAt96(300, 96), 300);
    EXPECT_EQ(GalleryWidthAt96(300, 0), 300);

    struct Rule {
        int32_t id;
        bool own;
        int32_t group, level, flags;
        GalleryApply a;
    };
    // The inputs are style id, whether the style has its own indents, group, level and flags, with
    // 360 as the default number indent. For level 3 of a group without own indents the left indent
    // is 3 * 360 = 1080 and the first line -360, or -1080 when flag 2 is set. 0x802 contains that
    // bit too, so it gives the same result. Own indents suppress the computed ones.
    const Rule rules[] = {
        {0, false, 0, 0, 0, {0, 0, false, {}, {}, false}},
        {7, true, 0, 0, 0, {7, {}, true, {}, {}, false}},
        {7, true, 3, 2, 0, {7, 2, false, {}, {}, false}},
        {9, false, 1, 3, 0, {9, 3, false, 1080, -360, false}},
        {9, false, 1, 3, 2, {9, 3, false, 1080, -1080, false}},
        {9, false, 1, 3, 0x802, {9, 3, false, 1080, -1080, false}},
        {5, false, 0, 0, 2, {5, {}, true, 0, 0, true}},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(GalleryApplyRule(r.id, r.own, r.group, r.level, r.flags, 360), r.a)
            << r.id << " " << r.flags;
}

// --- the form ------------------------------------------------------------------------

struct GalleryFixture {
    // The order matters: the editor must exist and hold its text before the paragraph pointers are
    // collected, and the dialog gets the editor last. The pointers belong to the document body and
    // are only borrowed here.
    GalleryFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit,
                      {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"),
                       QStringLiteral("vier")},
                      12240, 15840, &device);
        for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            pars.push_back(p);
        numbers = edit->NumberStyles();
        dlg.SetEditBox(edit.get());
    }
    // The gallery takes the current numbering from the paragraph at the cursor, so a test sets the
    // paragraph's attributes and calls this before Run.
    void Put(int i) { edit->TextCursor()->MoveTo(pars[size_t(i)], 0); }
    // Levels count from 1 while the array starts at 0, so level 3 is read from index 2. The array
    // starts out null, which is what a level not filled in by the group would return.
    TWPRTFNumberingStyle* Level(int32_t group, int level) {
        std::array<TWPRTFNumberingStyle*, 9> items{};
        numbers->InitGroupArray(group, items);
        return items[size_t(level - 1)];
    }
    // Looks only in group 0, where the styles outside any outline are kept, so an outline level of
    // the same kind is not returned. The result is null if the style found has another type.
    TWPRTFNumberingStyle* Single(int kind) {
        return dynamic_cast<TWPRTFNumberingStyle*>(numbers->FindNumberStyle(kind, 0));
    }
    // Every paragraph with its text and attributes, the numbering style by
    // its number and by what it is.
    QString Dump() { return DumpBlock(edit->Memo()->Body(), DumpLevel::Full); }
    // Joins the ids in collection order, so an added, removed or reordered style changes the
    // string.
    QString StyleIds() {
        QStringList ids;
        for (int i = 0; i < numbers->Count(); ++i)
            ids << QString::number(numbers->Items(i)->id());
        return ids.join(QLatin1Char(','));
    }
    // Queues the callback and then blocks in Execute until the form closes. If the callback leaves
    // the form open it is cancelled here, otherwise the test would hang. The pointer is tested
    // again because the callback may already have closed the form. The result is true after OK and
    // false after Cancel.
    bool Run(const std::function<void(TWPBulletDialog*)>& act) {
        OnNextModal([this, act](QWidget*) {
            ASSERT_NE(dlg.dia, nullptr);
            act(dlg.dia);
            if (dlg.dia && dlg.dia->isVisible()) dlg.dia->btnCancel->click();
        });
        return dlg.Execute();
    }
    // Searches the items of all tabs and returns null when the style is not offered. Passing null
    // would find the first no-numbering item instead.
    static TWPBulletDialogBtn* ItemOf(TWPBulletDialog* d, TWPRTFNumberingStyle* s) {
        for (TWPBulletDialogBtn* b : d->FAllOptions)
            if (b->NumberStyle() == s) return b;
        return nullptr;
    }
    // Members are destroyed in reverse order, so the dialog goes before the editor it refers to,
    // and the editor before the device and the units declared above it.
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    std::vector<TParagraph*> pars;
    TWPRTFNumberStyleCollection* numbers = nullptr;
    TWPBulletDlg dlg;
};

TEST(BulletGallery, TabsHoldTheQualifyingStylesAndBulletsWithoutTextAreLeftOut) {
    GalleryFixture f;
    // Two styles that differ in what matters here: the first is a bullet without text, the second
    // a circle with one. Both are added before the form opens, so that it sees them when it fills
    // its tabs.
    auto* bare = static_cast<TWPRTFNumberingStyle*>(f.numbers->Add(QString()));
    bare->SetStyle(wp_bullet);
    auto* circle = static_cast<TWPRTFNumberingStyle*>(f.numbers->Add(QString()));
    circle->SetStyle(wp_circle);
    circle->SetTextA(QStringLiteral("o"));
    f.Put(0);
    // The flags start with the opposite of the expected values, so a callback that never ran would
    // fail the checks.
    bool bareShown = true, circleShown = false, firstIsNone = false, outlineFirst = false;
    size_t bullets = 0, numbersTab = 0, outline = 0;
    int groups = 0;
    f.Run([&](TWPBulletDialog* d) {
        bareShown = GalleryFixture::ItemOf(d, bare) != nullptr;
        circleShown = GalleryFixture::ItemOf(d, circle) != nullptr;
        bullets = d->ItemsOf(d->TabSheet1).size();
        numbersTab = d->ItemsOf(d->TabSheet2).size();
        outline = d->ItemsOf(d->TabSheet3).size();
        firstIsNone = d->ItemsOf(d->TabSheet2).front()->NumberStyle() == nullptr;
        outlineFirst = d->ItemsOf(d->TabSheet3).front()->NumberStyle() == nullptr;
        groups = d->cbSelectOutline->count();
    });
    EXPECT_FALSE(bareShown);
    EXPECT_TRUE(circleShown);
    // The default styles: the bullet style and six bullets, and the number
    // kinds but the ordinal and character ones.
    EXPECT_EQ(bullets, size_t(1 + 1 + 6 + 1));
    EXPECT_EQ(numbersTab, size_t(1 + 6));
    // The outline tab holds the no-numbering item and the nine levels of one group, although the
    // combo box lists two entries.
    EXPECT_EQ(outline, size_t(1 + 9));
    EXPECT_TRUE(firstIsNone);
    EXPECT_TRUE(outlineFirst);
    EXPECT_EQ(groups, 2);
}

TEST(BulletGallery, NoNumberingAfterAStyleAndOkWithoutPressing) {
    GalleryFixture f;
    TWPRTFNumberingStyle* decimal = f.Single(wp_1);
    // The paragraph is numbered before the gallery opens, so the form must come up on the numbers
    // tab with this style's item already pressed.
    f.pars[1]->ASet(WPAT_NumberStyle, decimal->id());
    f.Put(1);
    std::vector<bool> downs;
    bool tab2 = false, activePressed = false;
    EXPECT_TRUE(f.Run([&](TWPBulletDialog* d) {
        tab2 = d->PageControl1->currentWidget() == d->TabSheet2;
        activePressed = GalleryFixture::ItemOf(d, decimal)->Down();
        TWPRTFNumberingStyle* other = f.Single(wp_a);
        d->ItemClick(GalleryFixture::ItemOf(d, other));
        // The no-numbering item of the first tab is used although the style was pressed on another
        // one. The press state spans all tabs, so every no-numbering item goes down and every
        // style item comes up.
        d->ItemClick(d->ItemsOf(d->TabSheet1).front());
        for (TWPBulletDialogBtn* b : d->FAllOptions)
            downs.push_back(b->Down());
        for (size_t i = 0; i < downs.size(); ++i)
            EXPECT_EQ(downs[i], d->FAllOptions[i]->NumberStyle() == nullptr) << i;
        d->btnOk->click();
    }));
    EXPECT_TRUE(tab2);
    EXPECT_TRUE(activePressed);
    // No numbering is written as an explicit 0 for style and level. The default of -1 makes a
    // missing attribute fail the check.
    EXPECT_EQ(f.pars[1]->AGetDef(WPAT_NumberStyle, -1), 0);
    EXPECT_EQ(f.pars[1]->AGetDef(WPAT_NumberLevel, -1), 0);

    // OK without pressing anything changes nothing.
    f.pars[2]->ASet(WPAT_NumberStyle, decimal->id());
    f.Put(2);
    const QString before = f.Dump();
    // The paragraph has a style but neither level nor indents. Had OK applied the item that is
    // pressed on opening, the dump would differ, so this shows that OK writes only after a real
    // press.
    f.edit->SetModified(false);
    bool modified = true;
    EXPECT_TRUE(f.Run([&](TWPBulletDialog* d) {
        modified = d->Modified;
        d->btnOk->click();
    }));
    EXPECT_FALSE(modified);
    EXPECT_EQ(f.Dump(), before);
}

TEST(BulletGallery, OkIndentsOfOutlineLevelsAndSingleStyles) {
    // Runs the same level with and without flag 2, which changes only the first line indent: -360
    // without it and -1080, the whole left indent, with it.
    for (int32_t flags : {0, 2}) {
        GalleryFixture f;
        // Both checks guard the numbers below: 1080 is 3 * 360 and is computed only because the
        // level style has no left indent of its own.
        ASSERT_EQ(f.edit->DefaultNumberIndent(), 360);
        TWPRTFNumberingStyle* third = f.Level(1, 3);
        ASSERT_FALSE(third->TextStyle()->AHasAttrib(WPAT_IndentLeft));
        if (flags) third->TextStyle()->ASet(WPAT_NumberFLAGS, flags);
        f.Put(0);
        EXPECT_TRUE(f.Run([&](TWPBulletDialog* d) {
            d->ItemClick(GalleryFixture::ItemOf(d, third));
            d->btnOk->click();
        }));
        EXPECT_EQ(f.pars[0]->AGetDef(WPAT_NumberStyle, -1), third->id()) << flags;
        EXPECT_EQ(f.pars[0]->AGetDef(WPAT_NumberLevel, -1), 3) << flags;
        EXPECT_EQ(f.pars[0]->AGetDef(WPAT_IndentLeft, -1), 1080) << flags;
        EXPECT_EQ(f.pars[0]->AGetDef(WPAT_IndentFirst, -1), flags ? -1080 : -360) << flags;
    }
    // A single style without indents of its own: the level goes, the
    // indents come from the automatic hanging indent.
    GalleryFixture f;
    TWPRTFNumberingStyle* roman = f.Single(wp_i);
    // A leftover level and a left indent of 2000 are set first, so the test can tell that OK
    // removes the one and replaces the other.
    f.pars[3]->ASet(WPAT_NumberLevel, 4);
    f.pars[3]->ASet(WPAT_IndentLeft, 2000);
    f.Put(3);
    EXPECT_TRUE(f.Run([&](TWPBulletDialog* d) {
        d->ItemClick(GalleryFixture::ItemOf(d, roman));
        d->btnOk->click();
    }));
    EXPECT_EQ(f.pars[3]->AGetDef(WPAT_NumberStyle, -1), roman->id());
    EXPECT_FALSE(f.pars[3]->AHasAttrib(WPAT_NumberLevel));
    // The hanging indent takes the style's number indent of 360.
    EXPECT_EQ(f.pars[3]->AGetDef(WPAT_IndentLeft, -1), 360);
    EXPECT_EQ(f.pars[3]->AGetDef(WPAT_IndentFirst, -1), -360);
    EXPECT_NE(f.pars[3]->AGetDef(WPAT_IndentLeft, -1), 2000);
}

TEST(BulletGallery, CancelledNewNumberAndNewOutlineLeaveTheCollection) {
    GalleryFixture f;
    f.Put(0);
    const QString ids = f.StyleIds();
    // The callback queues a second handler while the gallery is open, because the menu actions
    // open the definition dialog on top of it. Each handler serves one dialog and must be queued
    // just before its trigger.
    f.Run([&](TWPBulletDialog* d) {
        OnNextModal([](QWidget* w) {
            auto* def = dynamic_cast<TWPOutlineDefDlg*>(w);
            ASSERT_NE(def, nullptr);
            // A single number has no levels to choose from, so the level selector is hidden. The
            // outline variant below must offer all nine.
            EXPECT_TRUE(def->rgLevel->isHidden());
            def->btnCancel->click();
        });
        d->mnuNewNumber->trigger();
        OnNextModal([](QWidget* w) {
            auto* def = dynamic_cast<TWPOutlineDefDlg*>(w);
            ASSERT_NE(def, nullptr);
            EXPECT_TRUE(def->LevelExists(9));
            def->btnCancel->click();
        });
        d->mnuNewOutline->trigger();
    });
    EXPECT_EQ(f.StyleIds(), ids);

    // Confirmed, they stay after the gallery is cancelled.
    int groupsAfter = 0;
    QString shownNumber;
    f.Run([&](TWPBulletDialog* d) {
        OnNextModal([](QWidget* w) {
            auto* def = dynamic_cast<TWPOutlineDefDlg*>(w);
            ASSERT_NE(def, nullptr);
            // The placeholder {1} stands for the number itself, so the string for 3 becomes "3:".
            // The text also serves to find the new item on the numbers tab.
            def->edNumberText->setText(QStringLiteral("{1}:"));
            def->btnOK->click();
        });
        d->mnuNewNumber->trigger();
        for (TWPBulletDialogBtn* b : d->ItemsOf(d->TabSheet2))
            if (b->NumberStyle() && b->NumberStyle()->NumberText() == QStringLiteral("{1}:"))
                shownNumber = b->NumberStyle()->GetNumberString(3);
        OnNextModal([](QWidget* w) { dynamic_cast<TWPOutlineDefDlg*>(w)->btnOK->click(); });
        d->mnuNewOutline->trigger();
        groupsAfter = d->cbSelectOutline->count();
        // The new group is appended to the combo box, selected at once and its tab brought to the
        // front.
        EXPECT_EQ(d->cbSelectOutline->currentIndex(), groupsAfter - 1);
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TabSheet3);
    });
    EXPECT_EQ(shownNumber, QStringLiteral("3:"));
    EXPECT_EQ(groupsAfter, 3);
    // This run ended with Cancel, yet the ids differ: styles confirmed in the definition dialog
    // enter the collection right away and do not wait for the gallery's OK.
    EXPECT_NE(f.StyleIds(), ids);
}

TEST(BulletGallery, NewBulletFromTheSymbolChooser) {
    GalleryFixture f;
    f.Put(0);
    const int count = f.numbers->Count();
    TWPRTFNumberingStyle* made = nullptr;
    bool onBullets = false;
    f.Run([&](TWPBulletDialog* d) {
        // Starts on the numbers tab, so that the switch to the bullets tab after the new bullet is
        // made can be seen.
        d->PageControl1->setCurrentWidget(d->TabSheet2);
        OnNextModal([](QWidget* w) {
            auto* s = dynamic_cast<TWPSymbolDialogEx*>(w);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->FFontName, QStringLiteral("Wingdings"));
            EXPECT_EQ(s->FCurrentChar, uint32_t('1'));
            s->FCurrentChar = 'v';
            s->OKButton->click();
        });
        d->mnuNewBullet->trigger();
        onBullets = d->PageControl1->currentWidget() == d->TabSheet1;
        // A new style is appended, so it is the last of the collection. It stays there after the
        // gallery is cancelled, which lets the checks below read it.
        made = f.numbers->GetItem(f.numbers->Count() - 1);
        EXPECT_NE(GalleryFixture::ItemOf(d, made), nullptr);
    });
    ASSERT_EQ(f.numbers->Count(), count + 1);
    EXPECT_TRUE(onBullets);
    EXPECT_EQ(made->Style(), wp_bullet);
    EXPECT_EQ(made->TextB(), QStringLiteral("v"));
    EXPECT_EQ(made->Font(), QStringLiteral("Wingdings"));
    EXPECT_EQ(made->Indent(), 360);
    EXPECT_EQ(made->Group(), 0);
}

TEST(BulletGallery, RightClickMenusAndDontEditOutline) {
    for (bool dont : {false, true}) {
        GalleryFixture f;
        f.dlg.DontEditOutline = dont;
        f.Put(0);
        bool outlineMenu = !dont, bulletMenu = false, replaceVisible = true;
        f.Run([&](TWPBulletDialog* d) {
            d->PageControl1->setCurrentWidget(d->TabSheet3);
            QTest::mouseClick(d->OutlineBtns[1], Qt::RightButton);
            outlineMenu = d->ItemMenu->isVisible();
            // The menu is hidden after each look, otherwise the next check could see the one
            // opened before.
            d->ItemMenu->hide();
            // The right click records the item even when DontEditOutline keeps the menu from
            // opening.
            EXPECT_EQ(d->CurrentItem.data(), d->OutlineBtns[1]);
            d->PageControl1->setCurrentWidget(d->TabSheet1);
            QTest::mouseClick(d->ItemsOf(d->TabSheet1)[1], Qt::RightButton);
            bulletMenu = d->ItemMenu->isVisible();
            // The current paragraph has no numbering: nothing to replace.
            replaceVisible = d->mnuReplace->isVisible();
            d->ItemMenu->hide();
            // No menu for the no-numbering item.
            QTest::mouseClick(d->ItemsOf(d->TabSheet1)[0], Qt::RightButton);
            EXPECT_FALSE(d->ItemMenu->isVisible());
        });
        EXPECT_EQ(outlineMenu, !dont);
        EXPECT_TRUE(bulletMenu);
        EXPECT_FALSE(replaceVisible);
    }
}

TEST(BulletGallery, ReplaceStyleInTextIsOneUndoStep) {
    GalleryFixture f;
    f.edit->SetEditOptions({wpActivateUndo});
    TWPRTFNumberingStyle* decimal = f.Single(wp_1);
    TWPRTFNumberingStyle* letters = f.Single(wp_a);
    TWPRTFNumberingStyle* roman = f.Single(wp_lg_i);
    f.pars[0]->ASet(WPAT_NumberStyle, decimal->id());
    f.pars[1]->ASet(WPAT_NumberStyle, letters->id());
    f.pars[2]->ASet(WPAT_NumberStyle, decimal->id());
    // Clears the steps that setting up the paragraphs may have left, so the single Undo below can
    // only concern the replacement.
    f.edit->GetRTData()->UndoClear();
    f.Put(0);
    const QString before = f.Dump();
    int highlightId = 0;
    f.Run([&](TWPBulletDialog* d) {
        // Sets the item directly, as a right click would, and calls the menu's handler. The item
        // is pressed and Modified set beforehand to show that replacing resets both, leaving
        // nothing for a later OK to apply.
        d->CurrentItem = GalleryFixture::ItemOf(d, roman);
        d->CurrentItem->SetDown(true);
        d->Modified = true;
        d->ReplaceClick();
        EXPECT_FALSE(d->Modified);
        EXPECT_FALSE(d->CurrentItem->Down());
        // The highlight in the editor moves on to the new style while the gallery is still open.
        highlightId = f.edit->Memo()->PaintNumberID;
    });
    EXPECT_EQ(highlightId, roman->id());
    EXPECT_EQ(f.pars[0]->AGetDef(WPAT_NumberStyle, -1), roman->id());
    EXPECT_EQ(f.pars[1]->AGetDef(WPAT_NumberStyle, -1), letters->id());
    EXPECT_EQ(f.pars[2]->AGetDef(WPAT_NumberStyle, -1), roman->id());
    EXPECT_FALSE(f.pars[3]->AHasAttrib(WPAT_NumberStyle));
    // Paragraphs 0 and 2 used the replaced style. One Undo must bring both back, while the
    // replacement itself outlived the Cancel of the gallery.
    EXPECT_TRUE(f.edit->Undo());
    EXPECT_EQ(f.Dump(), before);

    // A group: every paragraph of the group goes to the item's style.
    GalleryFixture g;
    g.edit->SetEditOptions({wpActivateUndo});
    // Two levels of group 1 and one single style. With the cursor in level 2, the replacement must
    // reach level 1 as well but leave the single style alone.
    g.pars[0]->ASet(WPAT_NumberStyle, g.Level(1, 1)->id());
    g.pars[0]->ASet(WPAT_NumberLevel, 1);
    g.pars[1]->ASet(WPAT_NumberStyle, g.Level(1, 2)->id());
    g.pars[1]->ASet(WPAT_NumberLevel, 2);
    g.pars[2]->ASet(WPAT_NumberStyle, g.Single(wp_1)->id());
    g.Put(1);
    TWPRTFNumberingStyle* bullet = g.Single(wp_bullet);
    g.Run([&](TWPBulletDialog* d) {
        EXPECT_EQ(d->PageControl1->currentWidget(), d->TabSheet3);
        d->CurrentItem = GalleryFixture::ItemOf(d, bullet);
        d->ReplaceClick();
    });
    EXPECT_EQ(g.pars[0]->AGetDef(WPAT_NumberStyle, -1), bullet->id());
    EXPECT_EQ(g.pars[1]->AGetDef(WPAT_NumberStyle, -1), bullet->id());
    EXPECT_EQ(g.pars[2]->AGetDef(WPAT_NumberStyle, -1), g.Single(wp_1)->id());
}

TEST(BulletGallery, HighlightWhileOpenOffAfterOkAndCancelAndNoEditor) {
    {
        // Without an editor Execute returns false and opens no form, which the guard confirms by
        // its count of 0.
        TWPBulletDlg none;
        NoDialogGuard guard;
        EXPECT_FALSE(none.Execute());
        EXPECT_EQ(guard.Shown, 0);
    }
    GalleryFixture f;
    TWPRTFNumberingStyle* second = f.Level(1, 2);
    f.pars[2]->ASet(WPAT_NumberStyle, second->id());
    f.pars[2]->ASet(WPAT_NumberLevel, 2);
    f.Put(2);
    // Both ways of closing run on the same fixture, so the second round also shows that the
    // highlight comes back after having been cleared. The OK round presses nothing and leaves the
    // paragraph's numbering as it is.
    for (bool ok : {false, true}) {
        TWPPaintNumberModes during;
        int32_t id = 0, group = 0;
        EXPECT_EQ(f.Run([&](TWPBulletDialog* d) {
            during = f.edit->Memo()->PaintNumberMode;
            id = f.edit->Memo()->PaintNumberID;
            group = f.edit->Memo()->PaintNumberGroup;
            if (ok) d->btnOk->click();
        }),
                  ok);
        EXPECT_TRUE(during.contains(wpnumPaintBackground));
        EXPECT_TRUE(during.contains(wpnumHighlightNumGroup));
        EXPECT_TRUE(during.contains(wpnumHighlightNumId));
        EXPECT_EQ(id, second->id());
        EXPECT_EQ(group, 1);
        EXPECT_TRUE(f.edit->Memo()->PaintNumberMode.empty()) << ok;
    }
}

TEST(BulletGallery, ItemsWrapAtTheScrollBoxWidth) {
    GalleryFixture f;
    f.Put(0);
    f.Run([&](TWPBulletDialog* d) {
        for (int width : {300, 460}) {
            d->resize(width, 360);
            // Called again after the resize so that the items are laid out for the new width.
            d->FormShow();
            const int client =
                GalleryWidthAt96(d->ScrollBox1->viewport()->width(), d->logicalDpiX());
            const std::vector<TWPBulletDialogBtn*> items = d->ItemsOf(d->TabSheet1);
            ASSERT_GT(items.size(), 4u);
            // Counts the first row by its y of 2. Items start every 62 from x 2 and are 60 wide:
            // with a client width of 300 the fourth ends at 248, within 292, and a fifth would end
            // at 310, so four fit.
            int perRow = 0;
            while (size_t(perRow) < items.size() && items[size_t(perRow)]->y() == 2)
                ++perRow;
            // As many as fit: the next would reach beyond the width less 8.
            EXPECT_LE(2 + (perRow - 1) * 62 + 60, client - 8) << width;
            if (size_t(perRow) < items.size()) {
                EXPECT_GT(2 + perRow * 62 + 60, client - 8) << width;
            }
            EXPECT_EQ(items[size_t(perRow)]->pos(), QPoint(2, 86)) << width;
        }
    });
}

TEST(BulletGallery, GermanTabsWithTheirPictures) {
    // Declared before the fixture, so the German texts are in force for the whole life of the
    // form.
    testing::GermanTexts german;
    GalleryFixture f;
    f.pars[0]->ASet(WPAT_NumberStyle, f.Level(1, 1)->id());
    f.pars[0]->ASet(WPAT_NumberLevel, 1);
    f.Put(0);
    QStringList tabs;
    QString add, edit;
    f.Run([&](TWPBulletDialog* d) {
        d->resize(420, 380);
        for (int i = 0; i < d->PageControl1->count(); ++i)
            tabs << d->PageControl1->tabText(i);
        add = d->btnAdd->text();
        edit = d->btnCustomize->text();
        const char* names[] = {"gallery_bullets", "gallery_numbers", "gallery_outline"};
        for (int i = 0; i < 3; ++i) {
            d->PageControl1->setCurrentIndex(i);
            d->FormShow();
            d->FormActivate();
            // The page is selected again because the two form handlers before it may choose a page
            // themselves. The picture thus shows page i in any case.
            d->PageControl1->setCurrentIndex(i);
            testing::Pump(5);
            testing::GrabToPng(d, QString::fromLatin1(names[i]));
        }
    });
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Aufzählungszeichen"),
                                 QStringLiteral("Nummerierung"), QStringLiteral("Gliederung")}));
    EXPECT_EQ(add, QStringLiteral("Hinzufügen"));
    EXPECT_EQ(edit, QStringLiteral("Bearbeiten"));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST(BulletGallery, StyleDefinitionRequests) {
    // The style definition dialog asks for the gallery without outline
    // editing through its parameter word.
    GalleryFixture f;
    f.Put(0);
    bool dont = false;
    // ExecuteFor is called directly instead of through the fixture's Run, so the handler is queued
    // here and has to close the form itself.
    OnNextModal([&](QWidget* w) {
        auto* d = dynamic_cast<TWPBulletDialog*>(w);
        ASSERT_NE(d, nullptr);
        dont = d->DontEditOutline;
        d->btnCancel->click();
    });
    EXPECT_FALSE(f.dlg.ExecuteFor(f.edit.get(), QString::fromLatin1(kDontEditOutlineWord)));
    EXPECT_TRUE(dont);

    // Numbering controlled by the styles: the bullet style form edits the
    // numbering of the paragraph at the cursor (the style's record).
    TWPFormatOptionsEx ex = f.edit->FormatOptionsEx();
    ex.insert(wpfNumberingControlledByStyles);
    // The options are read as a set, extended and written back. From here on the same ExecuteFor
    // call opens the bullet style form instead of the gallery.
    f.edit->SetFormatOptionsEx(ex);
    f.pars[0]->ASet(WPAT_IndentLeft, 300);
    OnNextModal([](QWidget* w) {
        auto* b = dynamic_cast<TWPBulletStyleDialog*>(w);
        ASSERT_NE(b, nullptr);
        // Item 3 of the type list is stored as mode 1, which is the value checked below. The left
        // indent of 300 set above must survive, since the form writes back only numbering.
        b->SetStyle(3);
        b->EditTextA->setText(QStringLiteral(")"));
        b->btnOK->click();
    });
    EXPECT_TRUE(f.dlg.ExecuteFor(f.edit.get(), QString::fromLatin1(kDontEditOutlineWord)));
    EXPECT_EQ(f.pars[0]->AGetDef(WPAT_NumberMode, 0), 1);
    QString after;
    EXPECT_TRUE(f.pars[0]->AGetStringProp(WPAT_NumberTEXTA, after));
    EXPECT_EQ(after, QStringLiteral(")"));
    EXPECT_EQ(f.pars[0]->AGetDef(WPAT_IndentLeft, 0), 300);
    EXPECT_TRUE(f.edit->Modified());

    // The modified mark is cleared first, so that a cancelled form which still touched the
    // document would show up.
    f.edit->SetModified(false);
    OnNextModal([](QWidget* w) { dynamic_cast<TWPBulletStyleDialog*>(w)->btnCancel->click(); });
    EXPECT_FALSE(f.dlg.ExecuteFor(f.edit.get(), QString()));
    EXPECT_EQ(f.pars[0]->AGetDef(WPAT_NumberMode, 0), 1);
    EXPECT_FALSE(f.edit->Modified());
}

} // namespace
} // namespace verbora
