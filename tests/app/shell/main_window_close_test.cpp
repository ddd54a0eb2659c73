// Closing the main window: the save question and its answers, what closing
// does to the database, the placement and the editor, and the view
// settings kept between runs for both variants.
#include "main_window_fixture.h"

#include "platform/ini_file.h"

#include <QFile>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Runs the main window through closing and restarting against real settings files, and checks what
// each step leaves behind. A test opens a window, sets the scripted answers in Ui, closes, and
// then reads the result from KtProg, the editor and the ini file. KtProg outlives the window, so
// its database flag and paths can still be checked after the window is gone. Only KtUnitsShutdown
// followed by StartUnits stands for a new program run.
class MainWindowCloseTest : public MainWindowFixture {
protected:
    // A document with text, changed since it was opened.
    void OpenModified() {
        Open({WriteRtf("Brief.rtf", "Hallo\\par")});
        Editor()->SetLastFileName(QString()); // a new document: saving asks for a name
        // No edit is made here; the flag alone makes CloseWindow ask its question.
        Editor()->SetModified(true);
    }
    platform::IniFile Settings() {
        // Read from disk on every call, so it shows what closing wrote. Without running units the
        // path falls back to the installed variant's file.
        platform::IniFile ini(KtProg() ? KtProg()->RegistryFile()
                                       : Root() + "/home/config/Kestel Software/Kesto Text.ini");
        ini.Load();
        return ini;
    }
};

TEST_F(MainWindowCloseTest, UnmodifiedDocumentClosesWithoutQuestion) {
    Open();
    ASSERT_TRUE(KtProg()->DBOpen);
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(Ui.Asked.empty());
    EXPECT_FALSE(KtProg()->DBOpen);
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_FALSE(Settings().ReadString(u"Ansicht", u"frmText").isEmpty());
}

TEST_F(MainWindowCloseTest, SaveQuestionAndItsAnswers) {
    const QString saved = Root() + "/docs/gespeichert.kestodoc";
    QDir().mkpath(Root() + "/docs");
    struct Case {
        const char* name;
        TKtAnswer answer;
        QString saveAs; // the Save As dialog's answer
        bool closes;
        bool fileWritten;
    };
    // An empty saveAs stands for a cancelled Save As dialog. Answering yes and then cancelling
    // there must keep the window open, just like cancel.
    const Case cases[] = {
        {"cancel", TKtAnswer::Cancel, {}, false, false},
        {"no", TKtAnswer::No, {}, true, false},
        {"yes, save as cancelled", TKtAnswer::Yes, {}, false, false},
        {"yes, saved", TKtAnswer::Yes, saved, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by an earlier round would make the fileWritten check meaningless.
        QFile::remove(saved);
        OpenModified();
        Ui.Asked.clear();
        Ui.YesNoCancelAnswer = c.answer;
        SetSaveAs(c.saveAs);
        EXPECT_EQ(CloseWindow(), c.closes);
        // Must stop the test on failure, because the next lines index the first question.
        ASSERT_EQ(Ui.Asked.size(), 1u);
        EXPECT_EQ(Ui.Asked[0].Caption, "Achtung");
        EXPECT_EQ(Ui.Asked[0].Text, "Möchten Sie die Änderungen im aktuellen Text speichern?");
        EXPECT_EQ(KtProg()->DBOpen, !c.closes);
        EXPECT_EQ(QFileInfo::exists(saved), c.fileWritten);
        if (!c.closes) {
            EXPECT_TRUE(Editor()->Modified()); // the edits are still there
            EXPECT_FALSE(Editor()->IsEmpty());
        }
        Window.reset();
        // A round that closed also shut the database while the units kept running, so the next
        // round needs it opened again.
        if (!KtProg()->DBOpen) Data->DBOpen();
    }
}

TEST_F(MainWindowCloseTest, FirstRunDefaultsAndStartValues) {
    ASSERT_TRUE(StartUnits());
    // Taken before a window exists: opening one turns on Formatzeichen, Gitterlinien and
    // Feldmarkierungen, while Textmarken stays off.
    const TKtViewFlags start = KtViewFlags();
    EXPECT_TRUE(start.Lineale && start.Werkzeugleiste && start.Statuszeile && start.Leerzeichen &&
                start.TPKAZ);
    EXPECT_FALSE(start.Formatzeichen || start.Gitterlinien || start.Feldmarkierungen ||
                 start.Textmarken);
    Open();
    const TKtViewFlags f = KtViewFlags();
    EXPECT_TRUE(f.Lineale && f.Werkzeugleiste && f.Statuszeile && f.Feldmarkierungen &&
                f.Formatzeichen && f.Leerzeichen && f.Gitterlinien && f.TPKAZ);
    EXPECT_FALSE(f.Textmarken);
    EXPECT_FALSE(Window->WPToolBar()->isHidden());
    EXPECT_FALSE(Window->wpRh()->isHidden());
    EXPECT_FALSE(Window->wpStatus()->isHidden());
    TKtProg* p = KtProg();
    EXPECT_EQ(p->TemplateDir(), p->DataDir() + "Vorlagen/");
    EXPECT_EQ(p->ProofDir(), p->ProgDir() + "Rechtschreibung/");
    EXPECT_TRUE(QFileInfo(p->TemplateDir()).isDir());
    EXPECT_FALSE(QFileInfo::exists(p->ProofDir()));
    EXPECT_EQ(KtLetterheadFile(), p->DataDir() + "Briefkopf.stv");
}

TEST_F(MainWindowCloseTest, HiddenToolbarStaysHiddenAtTheNextStart) {
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "installed");
        // Both variants begin without saved settings. The toolbar is then visible, so one trigger
        // of its toggle hides it.
        QFile::remove(ProgDir() + "kesto.ini");
        QFile::remove(Root() + "/home/config/Kestel Software/Kesto Text.ini");
        if (portable) WriteFile(ProgDir() + "setup.ini", "[SETUP]\r\nPV=1\r\n");
        Open();
        Menus().mnuWerkzeugleiste->trigger();
        Menus().mnuZoom200->trigger();
        EXPECT_TRUE(CloseWindow());
        Window.reset();
        const QString file = portable ? ProgDir() + "kesto.ini" : KtProg()->RegistryFile();
        platform::IniFile ini(file);
        ASSERT_EQ(ini.Load(), platform::IniLoadResult::Ok);
        // The fallbacks here are the opposite of what is expected (true against false, 0 against
        // 200), so a missing key fails the test.
        EXPECT_FALSE(ini.ReadBool(u"Ansicht", u"Werkzeugleiste", true));
        EXPECT_EQ(ini.ReadInteger(u"Ansicht", u"Zoomfaktor", 0), 200);
        EXPECT_EQ(ini.ValueExists(u"Programm", u"Daten"), !portable);
        if (!portable) {
            EXPECT_EQ(ini.ReadString(u"Programm", u"Daten"), KtProg()->DataDir());
        }
        // Drops the state held in memory, so the hidden toolbar can only come from the ini file.
        // The path above had to be taken from KtProg before this.
        KtUnitsShutdown();
        ASSERT_TRUE(StartUnits());
        Open();
        EXPECT_TRUE(Window->WPToolBar()->isHidden());
        EXPECT_FALSE(Menus().mnuWerkzeugleiste->isChecked());
        EXPECT_EQ(Editor()->AutoZoom(), wpAutoZoomWidth); // "Zoomfaktor" is never read
        Window.reset();
        KtUnitsShutdown();
        QFile::remove(ProgDir() + "setup.ini");
    }
}

TEST_F(MainWindowCloseTest, PortableVariantIgnoresAnUnreadableIniFile) {
    WriteFile(ProgDir() + "setup.ini", "[SETUP]\r\nPV=1\r\n");
    // The file can be neither read nor written, yet start and close must both succeed without a
    // message.
    QDir().mkpath(ProgDir() + "kesto.ini"); // a folder in the file's place
    Open();
    EXPECT_TRUE(KtProg()->PPortableVersion);
    EXPECT_EQ(KtProg()->DataDir(), ProgDir() + "Daten/");
    EXPECT_EQ(KtProg()->DataDirCode, "P");
    EXPECT_TRUE(KtViewFlags().Gitterlinien); // the defaults
    EXPECT_TRUE(CloseWindow());
    Window.reset();
    EXPECT_TRUE(QFileInfo(ProgDir() + "kesto.ini").isDir());
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}

TEST_F(MainWindowCloseTest, GarbageInTheViewSectionGivesTheDefaults) {
    // Written before the units start, so the first load meets it. "vielleicht" is no boolean and
    // 99999999999999 exceeds 32 bits, yet both flags end up true, as without an entry. The valid
    // Werkzeugleiste=0 between them must still count: one bad line does not discard the section.
    WriteFile(Root() + "/home/config/Kestel Software/Kesto Text.ini",
              "[Ansicht]\r\nLineale=vielleicht\r\nWerkzeugleiste=0\r\nTextmarken=\x01\xff\r\n"
              "Gitterlinien=99999999999999\r\n");
    Open();
    EXPECT_TRUE(KtViewFlags().Lineale);
    EXPECT_FALSE(KtViewFlags().Werkzeugleiste);
    EXPECT_FALSE(KtViewFlags().Textmarken);
    EXPECT_TRUE(KtViewFlags().Gitterlinien);
    EXPECT_TRUE(Window->isVisible());
}

} // namespace
