/*
 * Checks the tables of actions and tool buttons, the glyphs cut from the icon strip and the
 * loading of translated captions. The fixture starts the action unit and gives it a loader that
 * returns a strip drawn in memory and counts its calls, so a pixel's grey value tells which row a
 * glyph came from. Captions change when a language is loaded, and the tests read them back by
 * command pair or by action constant. The last test does without the fixture, because it needs the
 * built-in strip instead of the drawn one.
 */
#include "engine/accessories/action_styles.h"
#include "engine/accessories/language_control.h"
#include "engine/accessories/localization_interface.h"
#include "engine/model/wp_messages.h"
#include "german_texts.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace verbora {
namespace {

// The action unit started for one test, with a strip made by the test.
class ActionStylesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WPActionStylesStartup();
        // Strip is read when the loader runs, not when it is set, so a test can replace the
        // picture up to its first glyph request.
        SetActionGlyphStripLoader([this] {
            ++StripLoads;
            return Strip;
        });
    }
    void TearDown() override {
        SetWPLocalizationInterface(nullptr);
        // The loader holds this fixture's pointer, so it is taken out before the fixture is
        // destroyed.
        SetActionGlyphStripLoader({});
        WPActionStylesShutdown();
        WPConstsShutdown();
    }
    // A strip of 198 rows whose row n is grey n in the normal half and
    // red in the disabled half.
    static QImage MakeStrip() {
        // 198 rows of 16 pixels make a strip 3168 pixels high; the row numbers 0 to 197 still fit
        // one colour byte, so no two rows share a grey.
        QImage strip(32, 16 * 198, QImage::Format_RGB32);
        for (int n = 0; n < 198; ++n)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x)
                    strip.setPixel(x, 16 * n + y, x < 16 ? qRgb(n, n, n) : qRgb(255, 0, 0));
        return strip;
    }
    QImage Strip = MakeStrip();
    int StripLoads = 0;
};

TEST_F(ActionStylesTest, CaptionsByCommandPair) {
    struct Case {
        int group, command;
        bool found;
        const char* caption;
    };
    const Case cases[] = {
        {2816, 86, true, "Paragraph Style"},
        {256, 22, false, ""},
        {1280, 5, true, "Zoom In"},
        {1280, 6, true, "Zoom Out"},
        {768, 1, true, "Copy"},
        {1280, 16, true, "Page Setup"},
        {256, 16, false, ""},
    };
    for (const Case& c : cases) {
        // Both strings start as "old" so that a pair that is not found shows that the call empties
        // them instead of leaving them alone.
        QString caption = QStringLiteral("old"), hint = QStringLiteral("old");
        EXPECT_EQ(FindActionCaption(c.group, c.command, caption, hint), c.found)
            << c.group << "," << c.command;
        EXPECT_EQ(caption, QString::fromLatin1(c.caption));
        // Before a language is loaded the hints read like the captions.
        EXPECT_EQ(hint, QString::fromLatin1(c.caption));
    }
    EXPECT_EQ(WPActionKey(wpaZoomOut), QStringLiteral("wpaZoomOut"));
    EXPECT_EQ(WPActionGroup(wpaZoomOut), 1280);
    EXPECT_EQ(WPActionCommand(wpaZoomOut), 5);
}

TEST_F(ActionStylesTest, TablesHaveNoRepeatedPairsCodesOrNames) {
    QSet<QPair<int, int>> pairs;
    for (int i = 0; i < kActionStyleCount; ++i) {
        EXPECT_EQ(WPActionGroup(i) % 256, 0) << i;
        EXPECT_FALSE(pairs.contains({WPActionGroup(i), WPActionCommand(i)}))
            << WPActionKey(i).toStdString();
        pairs.insert({WPActionGroup(i), WPActionCommand(i)});
    }
    QSet<QString> codes, names;
    const TTbBtnSty* buttons = WPToolButtonStyles();
    for (int i = 0; i < kToolButtonCount; ++i) {
        const QString code = QString::fromLatin1(buttons[i].i);
        // Names are compared in capitals because the lookup accepts both cases ("wpi_bold" finds
        // WPI_BOLD); two names that differ only in case would count as one.
        const QString name = QString::fromLatin1(buttons[i].n).toUpper();
        EXPECT_EQ(code.size(), 2) << buttons[i].n;
        EXPECT_TRUE(name.startsWith(QStringLiteral("WPI_"))) << buttons[i].n;
        EXPECT_FALSE(codes.contains(code)) << buttons[i].i;
        EXPECT_FALSE(names.contains(name)) << buttons[i].n;
        EXPECT_LT(buttons[i].icnr, 198) << buttons[i].n;
        codes.insert(code);
        names.insert(name);
    }
}

TEST_F(ActionStylesTest, ButtonGlyphsByNameAndByNumber) {
    EXPECT_EQ(GetButtonGlyphIndex(QStringLiteral("wpi_bold")), 5);
    EXPECT_EQ(GetButtonGlyphIndex(QStringLiteral("WPI_SelAll")), 74);
    EXPECT_EQ(GetButtonGlyphIndex(QStringLiteral("B4")), -1);
    EXPECT_EQ(GetButtonNameByGlyph(5), QStringLiteral("WPI_BOLD"));
    EXPECT_EQ(GetButtonNameByGlyph(41), QStringLiteral("WPI_INSSECTION"));
    EXPECT_EQ(GetButtonNameByGlyph(0), QString());
}

TEST_F(ActionStylesTest, GlyphsAreCutFromTheStripAndCached) {
    const QImage* bold = GetActionGlyph(QStringLiteral("WPI_BOLD"), false);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->size(), QSize(32, 16));
    // WPI_BOLD has glyph number 5, so row 5 of the strip gives grey 5; x = 20 lies past the normal
    // half and shows the red of the disabled one.
    EXPECT_EQ(bold->pixel(3, 3), qRgb(5, 5, 5));
    EXPECT_EQ(bold->pixel(20, 3), qRgb(255, 0, 0));
    // The same address, not just an equal picture, shows that the cached glyph is handed out, even
    // for a name in another case.
    EXPECT_EQ(GetActionGlyph(QStringLiteral("wpi_bold"), false), bold);
    const QImage* narrow = GetActionGlyph(QStringLiteral("WPI_ITALIC"), true);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->size(), QSize(16, 16));
    EXPECT_EQ(narrow->pixel(0, 15), qRgb(8, 8, 8));
    const QImage* unknown = GetActionGlyph(QStringLiteral("WPI_NOTHING"), false);
    ASSERT_NE(unknown, nullptr);
    // An unknown name gets a magenta picture instead of null, and that picture is cached like a
    // real glyph.
    EXPECT_EQ(unknown->pixel(3, 3), qRgb(255, 0, 255));
    EXPECT_EQ(GetActionGlyph(QStringLiteral("WPI_NOTHING"), false), unknown);
    EXPECT_EQ(StripLoads, 1);
}

TEST_F(ActionStylesTest, AStripThatFailsIsNotTriedAgain) {
    Strip = QImage();
    EXPECT_EQ(GetActionGlyph(QStringLiteral("WPI_BOLD"), false), nullptr);
    Strip = MakeStrip();
    EXPECT_EQ(GetActionGlyph(QStringLiteral("WPI_ITALIC"), false), nullptr);
    // The empty image counts as the one attempt: the good strip put in afterwards is not asked
    // for, so WPI_ITALIC stays null as well.
    EXPECT_EQ(StripLoads, 1);
}

QStringList g_hookOrder;
// The hooks are plain functions and cannot capture anything, so the chained procedure and the call
// order live at file level.
TWPLocalizeProc g_savedHook = nullptr;
void ToolbarHook() {
    g_hookOrder << QStringLiteral("toolbar");
    if (g_savedHook) g_savedHook();
}
void CombosHook() {
    g_hookOrder << QStringLiteral("combos");
}

TEST_F(ActionStylesTest, LanguageLoadReplacesCaptionsAndHintsAndRunsTheHook) {
    TWPLanguageControl store;
    store.SetGlobalLanguage(QStringLiteral("DE"));
    // C= carries the caption and H= the hint. wpaBold has no H= line, so its hint becomes empty
    // instead of keeping the English text.
    store.SaveStrings(QStringLiteral("WPAction/wpaBold"), {QStringLiteral("C=Fett")}, 0);
    store.SaveStrings(QStringLiteral("WPAction/wpaZoomOut"),
                      {QStringLiteral("C=Zoom +"), QStringLiteral("H=Vergrößern")}, 0);
    SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(store));
    // The combo unit chains in first, the toolbar unit after it: the
    // toolbar's procedure runs first and then calls the combos'.
    const TWPLocalizeProc before = WPLocalizeActionHook();
    SetWPLocalizeActionHook(&CombosHook);
    g_savedHook = WPLocalizeActionHook();
    SetWPLocalizeActionHook(&ToolbarHook);
    g_hookOrder.clear();
    NotifyLanguageLoaded();
    QString caption, hint;
    ASSERT_TRUE(FindActionCaption(256, 2, caption, hint));
    EXPECT_EQ(caption, QStringLiteral("Fett"));
    EXPECT_EQ(hint, QString());
    ASSERT_TRUE(FindActionCaption(1280, 5, caption, hint));
    EXPECT_EQ(caption, QStringLiteral("Zoom +"));
    EXPECT_EQ(hint, QStringLiteral("Vergrößern"));
    // Without an entry the English texts stay.
    ASSERT_TRUE(FindActionCaption(768, 1, caption, hint));
    EXPECT_EQ(hint, QStringLiteral("Copy"));
    EXPECT_EQ(g_hookOrder, (QStringList{QStringLiteral("toolbar"), QStringLiteral("combos")}));
    // Shut-down of the units in reverse order restores the chain.
    SetWPLocalizeActionHook(g_savedHook);
    SetWPLocalizeActionHook(before);
    EXPECT_EQ(WPLocalizeActionHook(), before);
}

TEST_F(ActionStylesTest, ProgramDataLocalisesTheMendedActions) {
    testing::GermanTexts german;
    LocalizeActionStrings();
    EXPECT_EQ(WPActionCaption(wpaParKeep), QStringLiteral("Absatz zusammenhalten"));
    EXPECT_EQ(WPActionHint(wpaHyperlinkStyle), QStringLiteral("Hyperlink-Stil"));
    EXPECT_EQ(WPActionCaption(wpaFontBKColorSelection), QStringLiteral("Zeichenhintergrund"));
    EXPECT_EQ(WPActionCaption(wpaZoomOut), QStringLiteral("Zoom +"));
}

// The strip the icon unit draws from the icon sheet at build time: every
// button's row has a drawing in its normal half.
TEST(ActionGlyphStripTest, EveryButtonHasAGlyphInTheBuiltInStrip) {
    WPActionStylesStartup();
    // An empty loader makes the unit fall back on the strip that is built in.
    SetActionGlyphStripLoader({});
    const TTbBtnSty* buttons = WPToolButtonStyles();
    for (int i = 0; i < kToolButtonCount; ++i) {
        const QImage* glyph = GetActionGlyph(QString::fromLatin1(buttons[i].n), true);
        ASSERT_NE(glyph, nullptr) << "the strip is built in";
        EXPECT_EQ(glyph->size(), QSize(16, 16));
        int drawn = 0;
        // Magenta is the background, so what differs from it is drawing; at least 5 of the 256
        // pixels must be drawn for the button to pass.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (glyph->pixel(x, y) != qRgb(255, 0, 255)) ++drawn;
        EXPECT_GT(drawn, 4) << buttons[i].n;
    }
    WPActionStylesShutdown();
}

} // namespace
} // namespace verbora
