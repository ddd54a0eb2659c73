/*
 * Checks the combo boxes that a toolbar creates from two-character codes, from their size and hint
 * to their contents and drawing. Settings reach a box through a callable, and the colour, style
 * and font boxes refill when they drop down, taking the document's data from the editor bound to
 * the toolbar. The tests therefore bind the editor, open the list and then look at the items.
 * Changes of the caret's font or style come in through separate functions that update the box
 * without opening it. The fixture swaps the screen font source for a fixed one and restores it
 * afterwards.
 */
#include "engine/accessories/tool_combo_toolbar.h"

#include "dialog_test_fixture.h"
#include "engine/editor/set_mode_control.h"
#include "engine/editor/table_add_types.h"
#include "engine/model/wp_messages.h"
#include "gui_app_env.h"

#include <QAbstractItemView>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace verbora {
namespace {

using testing::Pump;

// Keeps texts and order as they are, including the leading blank of the sizes.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.append(box.itemText(i));
    return items;
}

// Gives back a callable instead of the settings themselves, with the remaining fields at their
// defaults. The height is captured by value because the callable outlives this function's
// parameter.
TWPToolComboSettingsSource Settings(int buttonHeight) {
    return [buttonHeight] {
        TWPToolComboSettings s;
        s.ButtonHeight = buttonHeight;
        return s;
    };
}

TEST(ToolbarCombos, EachCodeMakesItsBox) {
    struct Case {
        const char* code;
        int32_t tag;
        int width; // 0: not fixed by the button height
        // The item count right after creation, before the list was ever opened; -1 leaves it
        // unchecked because the fonts depend on the machine. The style box starts empty and the
        // colour boxes hold a single item until they are filled.
        int count;
        const char* hint;
    } const cases[] = {
        {"1a", wptcStyle, 0, 0, "Paragraph Style"},
        {"1b", wptcFontName, 0, -1, "Font Name"},
        {"1c", wptcFontSize, 60, 65, "Font Size"},
        {"1d", wptcTextColor, 60, 1, "Font Color"},
        {"1e", wptcBackground, 90, 1, "Character Background"},
        {"1f", wptcParColor, 60, 1, "Paragraph Background"},
    };
    // The boxes become children of the toolbar, which deletes them, so the test does not.
    TWPCustomToolPanel toolbar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TWPTBCombo* box = CreateToolbarCombo(&toolbar, QString::fromLatin1(c.code), Settings(30));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &toolbar);
        EXPECT_EQ(box->Tag, c.tag);
        EXPECT_EQ(box->ItemHeight(), 24);
        EXPECT_EQ(box->y(), 4);
        // Tab must pass the boxes by.
        EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus);
        // With buttons 30 high the fixed widths are two or three times that height: 60 or 90.
        if (c.width) {
            EXPECT_EQ(box->width(), c.width);
        }
        if (c.count >= 0) {
            EXPECT_EQ(box->count(), c.count);
        }
        EXPECT_EQ(box->toolTip(), QString::fromLatin1(c.hint));
    }
    // An unknown code gives no box, and the codes are case-sensitive: "1a" is known, "1A" is not.
    EXPECT_EQ(CreateToolbarCombo(&toolbar, QStringLiteral("1g"), Settings(30)), nullptr);
    EXPECT_EQ(CreateToolbarCombo(&toolbar, QStringLiteral("1A"), Settings(30)), nullptr);
    // Small buttons keep the size box readable.
    EXPECT_EQ(CreateToolbarCombo(&toolbar, QStringLiteral("1c"), Settings(14))->width(), 44);
    // Doubling a button height of 14 would give 28, so the 44 above is a lower limit for the
    // width.
    TWPTBCombo* colour = CreateToolbarCombo(&toolbar, QStringLiteral("1d"), Settings(30));
    EXPECT_EQ(colour->itemText(0), QStringLiteral("0"));
    EXPECT_EQ(colour->maxVisibleItems(), 16);
}

TEST(ToolbarCombos, SizeBoxListsTheToolbarsRange) {
    TWPCustomToolPanel toolbar;
    TWPTBCombo* box = CreateToolbarCombo(&toolbar, QStringLiteral("1c"), [] {
        TWPToolComboSettings s;
        s.FontSizeFrom = 0;
        s.FontSizeTo = 4;
        return s;
    });
    // The range was set from 0 to 4, but there is no size 0, so the list begins at 1.
    EXPECT_EQ(Items(*box), (QStringList{" 1", " 2", " 3", " 4"}));
}

TEST(ToolbarCombos, FontBoxTakesTheFontChoiceAndTrueTypeOnly) {
    const TWPScreenFontSource saved = WPScreenFontSource();
    const QString sans = TestSansFamily();
    const QString missing = QStringLiteral("Kesto Nirgends Sans");
    // Refers to local strings, so the saved source has to be back in place before the test ends.
    WPScreenFontSource() = [&] { return QStringList{missing, sans}; };
    FreeFontLists();
    TWPCustomToolPanel toolbar;
    TWPTBCombo* all = CreateToolbarCombo(&toolbar, QStringLiteral("1b"), Settings(22));
    TWPTBCombo* trueType = CreateToolbarCombo(&toolbar, QStringLiteral("1b"), [] {
        TWPToolComboSettings s;
        s.TrueTypeOnly = true;
        return s;
    });
    EXPECT_EQ(Items(*all), (QStringList{missing, sans}));
    EXPECT_EQ(Items(*trueType), QStringList{sans});
    // Both screen fonts count as fixed, including the one that the TrueType list drops.
    EXPECT_EQ(all->FixedCount(), 2);
    EXPECT_EQ(all->lineEdit()->maxLength(), 31);
    const QFontMetrics fm(all->font());
    // The width follows the longest listed name, measured in the box's own font, plus 60 pixels.
    EXPECT_EQ(all->width(), std::max(fm.horizontalAdvance(missing), fm.horizontalAdvance(sans)) + 60);
    WPScreenFontSource() = saved;
    FreeFontLists();
}

// A toolbar with a bound editor whose document uses two fonts.
class ToolbarCombosWithEditor : public ::testing::Test {
protected:
    void SetUp() override {
        edit = testing::ShownEditor::Make<TWPCustomRichText>();
        testing::FillAndFormat(*edit, {QStringLiteral("eins"), QStringLiteral("zwei")}, 12240,
                               15840, &device);
        // Saved here and restored in TearDown, which also runs after a failed assertion, so a test
        // in this fixture may set a source of its own.
        saved = WPScreenFontSource();
        WPScreenFontSource() = [] {
            return QStringList{QStringLiteral("Aaa Sans"), QStringLiteral("Zzz Serif")};
        };
        FreeFontLists();
    }
    void TearDown() override {
        WPScreenFontSource() = saved;
        FreeFontLists();
    }
    // Opens the list (what it shows is looked at while it is open).
    void Drop(TWPTBCombo* box) {
        // Closes a list left open by an earlier call, so that the next showPopup is a real opening
        // and fills the items again.
        box->hidePopup();
        Pump(3);
        box->showPopup();
        Pump(3);
    }
    // The order matters for destruction: edit is declared after the units and the device and is
    // therefore destroyed before them.
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TWPScreenFontSource saved;
};

TEST_F(ToolbarCombosWithEditor, ColourBoxesFillFromTheToolbarsEditor) {
    TWPCustomToolPanel toolbar;
    TWPTBCombo* box = CreateToolbarCombo(&toolbar, QStringLiteral("1d"), Settings(22));
    toolbar.show();
    Drop(box);
    // Without an editor the drop-down replaces the single starting item with the standard colours.
    EXPECT_EQ(box->count(), 16);
    toolbar.SetRTFedit(edit.get());
    Drop(box);
    ASSERT_GT(edit->TextColorCount(), 0);
    // The same box now lists the document's colours, so the editor is looked up when the list
    // opens and not when the box is made.
    EXPECT_EQ(box->count(), edit->TextColorCount());
    EXPECT_EQ(box->itemText(box->count() - 1), QString::number(edit->TextColorCount() - 1));
}

TEST_F(ToolbarCombosWithEditor, StyleBoxListsTheDocumentsStylesWithTheActiveOneSelected) {
    TWPCustomToolPanel toolbar;
    TWPTBCombo* box = CreateToolbarCombo(&toolbar, QStringLiteral("1a"), Settings(22));
    toolbar.show();
    Drop(box);
    EXPECT_EQ(box->count(), 0); // no editor: nothing to list
    TWPRTFStyleCollection* styles = edit->GetRTData()->RTFProps()->ParStyles();
    // Added in reverse alphabetical order, so the expected list shows that the names are sorted,
    // with the three fixed entries in front.
    styles->AddStyle(QStringLiteral("Zitat"));
    styles->AddStyle(QStringLiteral("Brief"));
    edit->CurrAttr()->SetStyleName(QStringLiteral("Zitat"));
    toolbar.SetRTFedit(edit.get());
    Drop(box);
    EXPECT_EQ(Items(*box), (QStringList{GetEngineMessage(meUndefinedStyle),
                                        GetEngineMessage(meEditCurrStyle),
                                        GetEngineMessage(meCreateNewStyle), "Brief", "Zitat"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Zitat"));
}

TEST_F(ToolbarCombosWithEditor, FontBoxPutsTheDocumentsFontsInFrontOnEveryDropDown) {
    TWPCustomToolPanel toolbar;
    TWPTBCombo* box = CreateToolbarCombo(&toolbar, QStringLiteral("1b"), Settings(22));
    toolbar.show();
    EXPECT_EQ(Items(*box), (QStringList{"Aaa Sans", "Zzz Serif"}));
    edit->SelectAll();
    edit->CurrAttr()->SetFontName(QStringLiteral("Liberation Serif"));
    toolbar.SetRTFedit(edit.get());
    // Differs from the listed name in case, yet "Zzz Serif" has to be selected.
    box->SetLastFontName(QStringLiteral("zzz serif"));
    // The second round shows that the document's fonts are replaced on opening and do not pile up
    // in front of the screen fonts.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Drop(box);
        QStringList docFonts;
        // Asks the editor directly for the fonts it contributes, so the expected list is the
        // editor's answer followed by the two screen fonts.
        const int32_t n = edit->FontListAssign(
            docFonts, TWPFontListAssignMode{wpfla_Favorites, wpfla_InsertAtStart, wpfla_Seperator});
        ASSERT_GT(n, 0);
        // This family is missing from the fixture's font source, so it can have come from the
        // document alone.
        EXPECT_TRUE(docFonts.contains(QStringLiteral("Liberation Serif")));
        EXPECT_EQ(Items(*box), docFonts + QStringList({"Aaa Sans", "Zzz Serif"}));
        EXPECT_EQ(box->currentText(), QStringLiteral("Zzz Serif"));
    }
}

TEST_F(ToolbarCombosWithEditor, CursorMovesShowTheFontAndTheStyle) {
    TWPCustomToolPanel toolbar;
    TWPTBCombo* font = CreateToolbarCombo(&toolbar, QStringLiteral("1b"), Settings(22));
    // The cases run in order on one box. A blank name clears the selection, an unknown font is
    // appended and selected, and it is still in the list for the last case, where the leading
    // blank does not hinder the match.
    struct Case {
        QString name;
        QStringList items;
        QString selected;
    } const cases[] = {
        {"zzz serif", {"Aaa Sans", "Zzz Serif"}, "Zzz Serif"},
        {"  ", {"Aaa Sans", "Zzz Serif"}, QString()},
        {"Neue Schrift", {"Aaa Sans", "Zzz Serif", "Neue Schrift"}, "Neue Schrift"},
        {" Aaa Sans", {"Aaa Sans", "Zzz Serif", "Neue Schrift"}, "Aaa Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ShowToolbarFontName(font, c.name);
        // The name is kept as it was passed, with its blanks and its case; just the search is
        // lenient.
        EXPECT_EQ(font->LastFontName(), c.name);
        EXPECT_EQ(Items(*font), c.items);
        EXPECT_EQ(font->currentIndex() >= 0 ? font->currentText() : QString(), c.selected);
    }

    TWPTBCombo* style = CreateToolbarCombo(&toolbar, QStringLiteral("1a"), Settings(22));
    TWPRTFStyleCollection* styles = edit->GetRTData()->RTFProps()->ParStyles();
    styles->AddStyle(QStringLiteral("Zitat"));
    ShowToolbarStyleName(style, edit.get(), QStringLiteral("Zitat"), false);
    EXPECT_EQ(style->currentText(), QStringLiteral("Zitat"));
    // The three fixed entries plus "Zitat".
    ASSERT_EQ(style->count(), 4);
    // A null name selects the entry for an undefined style.
    ShowToolbarStyleName(style, edit.get(), QString(), false);
    EXPECT_EQ(style->currentText(), GetEngineMessage(meUndefinedStyle));
    // A style the list holds is only selected; a new one refills the list.
    styles->AddStyle(QStringLiteral("Brief"));
    ShowToolbarStyleName(style, edit.get(), QStringLiteral("Zitat"), false);
    EXPECT_EQ(style->count(), 4);
    ShowToolbarStyleName(style, edit.get(), QStringLiteral("Brief"), true);
    // The last argument was true this time, and the refilled list has the document's styles
    // without the three fixed entries.
    EXPECT_EQ(Items(*style), (QStringList{"Brief", "Zitat"}));
    EXPECT_EQ(style->currentText(), QStringLiteral("Brief"));
}

// The items as the toolbar draws them, written to /tmp/accessories_png.
TEST_F(ToolbarCombosWithEditor, ItemsDrawTheMarkAndTheSwatches) {
    // Replaces the fixture's source with one real family, so that the mark has a TrueType face to
    // stand for; TearDown restores the original.
    WPScreenFontSource() = [] { return QStringList{TestSansFamily()}; };
    FreeFontLists();
    TWPCustomToolPanel toolbar;
    TWPTBCombo* font = CreateToolbarCombo(&toolbar, QStringLiteral("1b"), Settings(22));
    TWPTBCombo* colour = CreateToolbarCombo(&toolbar, QStringLiteral("1d"), Settings(22));
    TWPTBCombo* par = CreateToolbarCombo(&toolbar, QStringLiteral("1f"), Settings(22));
    // The colour boxes would otherwise hold one item, and rows 1 and 3 are drawn below. A null
    // editor gives the standard colours.
    FillColorItems(nullptr, colour);
    FillColorItems(nullptr, par);
    QImage img(240, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // The draw handlers are called directly with chosen rectangles, so the pixel positions
        // below do not depend on the widget style or on an open list.
        ASSERT_TRUE(font->OnDrawItem(font, p, QRect(0, 0, 240, 20), 0, false, false));
        ASSERT_TRUE(colour->OnDrawItem(colour, p, QRect(0, 20, 120, 20), 1, false, false));
        ASSERT_TRUE(par->OnDrawItem(par, p, QRect(120, 20, 120, 20), 3, false, false));
        ASSERT_TRUE(par->OnDrawItem(par, p, QRect(0, 40, 120, 20), 0, false, false));
        ASSERT_TRUE(colour->OnDrawItem(colour, p, QRect(120, 40, 120, 20), 0, false, false));
    }
    QDir().mkpath(QStringLiteral("/tmp/accessories_png"));
    img.save(QStringLiteral("/tmp/accessories_png/toolbar_combo_items.png"));
    // The TrueType mark at (left + 2, (top + bottom - 12) / 2): its grey and
    // black corners.
    EXPECT_EQ(img.pixel(2, 4) & 0xFFFFFF, 0x808080u);
    // In the item from 0 to 20 the mark starts at x = 0 + 2 and y = (0 + 20 - 12) / 2 = 4, the
    // point checked above; this one lies three pixels further right and down.
    EXPECT_EQ(img.pixel(5, 7) & 0xFFFFFF, 0x000000u);
    // The swatch of colour 1 (red) inside its black frame; colour 3 of the
    // paragraph box is blue with the grey line a third above its bottom.
    EXPECT_EQ(img.pixel(2, 21) & 0xFFFFFF, 0x000000u);
    // The middle of the cell drawn at (0, 20) with a size of 120 by 20, well inside the frame.
    EXPECT_EQ(img.pixel(60, 30) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(180, 25) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(180, 32) & 0xFFFFFF, 0x808080u);
    // Item 0 of the paragraph box is no colour; of the text colour box it is
    // colour 0.
    EXPECT_EQ(img.pixel(60, 50), toolbar.palette().color(QPalette::Base).rgb());
    // Same row number as the check above but in the other box, so a shared drawing routine has to
    // tell the two kinds of box apart.
    EXPECT_EQ(img.pixel(180, 50) & 0xFFFFFF, 0x000000u);
}

} // namespace
} // namespace verbora
