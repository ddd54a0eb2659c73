/*
 * Covers the table of engine messages and page range captions, and the slots holding procedures to
 * call once a language is loaded. Both are global state. The message tests therefore begin with
 * WPConstsStartup() to get the default texts, while the notification tests use a fixture that
 * empties the slots before and after each run. The procedures append their number to gCalls, which
 * makes the order of the calls visible.
 */
#include "engine/model/wp_messages.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace verbora;

namespace {
std::vector<int> gCalls;
// Each N gives a separate function with its own address, which the registry needs to tell the
// procedures apart; the recorded number shows which one ran.
template <int N> void Proc() {
    gCalls.push_back(N);
}

class LanguageNotify : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        Clear();
    }
    void TearDown() override { Clear(); }
    // Unregisters all twelve procedures the tests use, whether or not they are registered at the
    // moment, so a test need not undo its own registrations.
    static void Clear() {
        for (TWPLanguageNotifyProc p :
             {&Proc<0>, &Proc<1>, &Proc<2>, &Proc<3>, &Proc<4>, &Proc<5>, &Proc<6>, &Proc<7>,
              &Proc<8>, &Proc<9>, &Proc<10>, &Proc<11>})
            RegisterLanguageNotify(p, false);
    }
};
} // namespace

TEST(EngineMessages, TableHoldsTheLiteralTexts) {
    WPConstsStartup();
    struct Case {
        TWPVCLString id;
        const char* text;
    };
    const Case cases[] = {
        {meDefaultUnit_INCH_or_CM, "INCH"},
        {meDecimalSeperator, ""},
        {meDefaultCharSet, "0"},
        {meFilterCSS, "Stylesheets files (*.sty,*.css,*.wpcss)|*.STY;*.CSS;*.wpcss; "},
        {meObjNotSupported, "Cannot use other objects than of type \"TWPObject\"."},
        {meCannotRenameFile, "Cannot rename file %s!"},
        {meWrongUsageOfFastAppend, "cannot append text to \"<self>\""},
        {meIOClassError, "Incorrect IO Class :"},
        {meutNone, ""},
        {meutChangeAttributes, "Attribute Modification"},
        {meTextFoundAndReplaced, "Found and replaced text %d times!"},
        {wpCannotInsObject, "Cannot insert object in Object"},
        {wpZoom100, "100%"},
        {wpThumbnails, "Thumbnails"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetEngineMessage(c.id), QString::fromUtf8(c.text)) << int(c.id);
    // Ties the last id to the table size: an id appended after wpThumbnails fails here until this
    // line is adapted.
    EXPECT_EQ(int(wpThumbnails) + 1, WPVCLStringCount);
    // Only the decimal separator and the "no undo" caption are empty.
    for (int i = 0; i < WPVCLStringCount; ++i)
        EXPECT_EQ(GetEngineMessage(TWPVCLString(i)).isEmpty(),
                  i == meDecimalSeperator || i == meutNone)
            << i;
    EXPECT_EQ(GetEngineMessage(meFilter),
              "RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
              "(*.txt)|*.TXT|Native "
              "Files (*.VRB)|*.VRB|All files (*.*)|*.*");
    EXPECT_EQ(GetEngineMessage(TWPVCLString(115)), QString());
    // An id below the table gives an empty string, so callers can't tell it from an entry whose
    // text is empty.
    EXPECT_EQ(GetEngineMessage(TWPVCLString(-1)), QString());
    EXPECT_EQ(GetPageRangeCaption(0), "All pages");
    EXPECT_EQ(GetPageRangeCaption(8), "Disabled");
    EXPECT_EQ(GetPageRangeCaption(9), "Not on first page");
    EXPECT_EQ(GetPageRangeCaption(10), "");
    EXPECT_EQ(GetPageRangeCaption(12), "");
    EXPECT_EQ(WPDefaultInterfaceFontName(), "Segoe UI");
    EXPECT_EQ(WPDefaultInterfaceFontSize(), 8);
}

TEST(EngineMessages, LocalisationReplacesAndStartUpRestores) {
    WPConstsStartup();
    SetEngineMessage(meReady, QStringLiteral("Bereit"));
    SetPageRangeCaption(1, QStringLiteral("Ungerade Seiten"));
    SetEngineMessage(TWPVCLString(500), QStringLiteral("ignored"));
    EXPECT_EQ(GetEngineMessage(meReady), "Bereit");
    // The default text stays available while a replacement is in force.
    EXPECT_EQ(DefaultEngineMessage(meReady), "Ready");
    EXPECT_EQ(GetPageRangeCaption(1), "Ungerade Seiten");
    // Replacements live until the next shutdown and startup, which bring back both the messages
    // and the captions.
    WPConstsShutdown();
    WPConstsStartup();
    EXPECT_EQ(GetEngineMessage(meReady), "Ready");
    EXPECT_EQ(GetPageRangeCaption(1), "Odd pages");
}

TEST_F(LanguageNotify, CallsInSlotOrderAndKeepsAtMostElevenProcedures) {
    RegisterLanguageNotify(&Proc<3>, true);
    RegisterLanguageNotify(&Proc<1>, true);
    RegisterLanguageNotify(&Proc<3>, true); // the same procedure occupies one slot
    RegisterLanguageNotify(&Proc<2>, true);
    RegisterLanguageNotify(&Proc<1>, false); // frees slot 1 ...
    RegisterLanguageNotify(&Proc<4>, true);  // ... which the next one takes
    NotifyLanguageLoaded();
    EXPECT_TRUE(WPLanguageLoaded());
    // The slots went from 3, 1, 2 to 3, free, 2, and then 4 filled the gap. Calls follow the
    // slots, not the time of registration, so 4 runs before 2.
    EXPECT_EQ(gCalls, (std::vector<int>{3, 4, 2}));

    Clear();
    gCalls.clear();
    TWPLanguageNotifyProc all[] = {&Proc<0>, &Proc<1>, &Proc<2>, &Proc<3>, &Proc<4>,  &Proc<5>,
                                   &Proc<6>, &Proc<7>, &Proc<8>, &Proc<9>, &Proc<10>, &Proc<11>};
    // The return value is the procedure itself even for the twelfth, which finds no slot, so it
    // does not tell whether the registration was stored.
    for (TWPLanguageNotifyProc p : all)
        EXPECT_EQ(RegisterLanguageNotify(p, true), p);
    NotifyLanguageLoaded();
    EXPECT_EQ(gCalls,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})); // the twelfth is not stored
}
