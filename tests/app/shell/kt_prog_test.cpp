/*
 * Tests the program object TKtProg and the message and window routines around it: how folders are
 * derived, the passwords asked at the start, the ini files, the wait window and the restoring of
 * window positions. StartProgram() creates the global object that KtProg() returns, and
 * KtProgShutdown() removes it, so tests that start several times repeat this pair and must drop
 * old references. Files are written to the test's program folder before the start, because that is
 * when they take effect. The fixture's Ui records prompts and messages and supplies prepared
 * answers in order.
 */
#include "app/shell/info_dialogs.h"
#include "app/shell/kt_file.h"
#include "shell_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

using namespace kesto;
using namespace kesto::test;

namespace {
// Adds nothing to the base class; it only gives these tests a suite name of their own.
class KtProgTest : public ShellFixture {};
} // namespace

TEST_F(KtProgTest, FoldersOfTheInstalledAndThePortableVariant) {
    struct Case {
        const char* setup;
        bool portable;
        QString dataDir;
    };
    const QString installed = Root() + "/home/data/Kestel Software/Kesto Text/";
    const QString portable = ProgDir() + "Daten/";
    const Case cases[] = {
        {nullptr, false, installed}, // no setup.ini
        {"[SETUP]\r\nPV=1\r\n", true, portable},
        {"[setup]\r\npv = 1\r\n", true, portable}, // names ignore case
        {"[SETUP]\r\nPV=2\r\n", false, installed},
        {"[SETUP]\r\nPV=ja\r\n", false, installed}, // garbage: installed
        {"\xff\xfe\x00[\x01garbage", false, installed},
    };
    for (const Case& c : cases) {
        // On a file system that respects case these are two different files, so both have to go
        // before the next case.
        QFile::remove(ProgDir() + "setup.ini");
        QFile::remove(ProgDir() + "SETUP.INI");
        // Written in capitals although the program folder otherwise uses small letters: the file
        // must be found whatever its case.
        if (c.setup) WriteFile(ProgDir() + "SETUP.INI", c.setup); // as copied from Windows
        ASSERT_TRUE(StartProgram());
        // Valid only until KtProgShutdown() at the end of the round; the next start creates a new
        // object.
        TKtProg& p = *KtProg();
        EXPECT_EQ(p.PPortableVersion, c.portable) << (c.setup ? c.setup : "none");
        EXPECT_EQ(p.DefaultDataDir(), c.dataDir);
        // The picture folder hangs off the data folder, so this has to be set before DefaultImgDir
        // is asked.
        p.SetDataDir(p.DefaultDataDir());
        EXPECT_EQ(p.DefaultImgDir(), c.dataDir + "_Bilder/");
        // Given without a closing slash, which the setter or the derived path has to supply.
        p.SetTemplateDir(p.DataDir() + "Vorlagen");
        EXPECT_EQ(p.TemplateImageDir(), c.dataDir + "Vorlagen/Bilder/");
        EXPECT_EQ(p.ADir(), AddPathDelimiter(GetMyDocumentsDir()));
        const QString tmp = p.TMPDir();
        EXPECT_TRUE(QFileInfo(tmp).isDir());
        EXPECT_TRUE(QFileInfo(tmp).fileName().startsWith("Kesto Text-"));
        EXPECT_EQ(p.ProgIniFile(), ProgDir() + "kesto.ini");
        EXPECT_EQ(p.PasswordFile(), ProgDir() + "kesto.ktl");
        // The portable variant keeps user settings in the same kesto.ini beside the program, so
        // nothing is written to the user's configuration folder; the installed one uses a file
        // named after the product.
        EXPECT_EQ(p.RegistryFile(), c.portable
                                        ? ProgDir() + "kesto.ini"
                                        : Root() + "/home/config/Kestel Software/Kesto Text.ini");
        KtProgShutdown();
    }
}

TEST_F(KtProgTest, FoldersDerivedFromOthers) {
    ASSERT_TRUE(StartProgram());
    TKtProg& p = *KtProg();
    EXPECT_EQ(p.PName, QStringLiteral("Kesto Text"));
    EXPECT_EQ(p.PCode, QStringLiteral("KestoText"));
    EXPECT_EQ(p.RegKeyUser, QStringLiteral("Software\\Kestel Software\\Kesto Text"));
    EXPECT_EQ(p.ProgDir(), ProgDir());
    // The data folder stays empty until somebody sets it; starting the program does not choose
    // one.
    EXPECT_EQ(p.DataDir(), QString());
    EXPECT_EQ(p.DefaultImgDir(), QString()); // no data folder, no picture folder
    EXPECT_EQ(p.TemplateImageDir(), QString());
    p.SetTemplateDir(Root() + "/data/Vorlagen");
    EXPECT_EQ(p.TemplateImageDir(), Root() + "/data/Vorlagen/Bilder/");
    // A picture folder set by hand takes precedence over the one derived from the template folder.
    p.SetTemplateImageDir(Root() + "/bilder/");
    EXPECT_EQ(p.TemplateImageDir(), Root() + "/bilder/");
    // A working folder that does not exist is not kept; the documents folder takes its place until
    // a valid one is set.
    p.SetADir(Root() + "/does-not-exist");
    EXPECT_EQ(p.ADir(), AddPathDelimiter(GetMyDocumentsDir()));
    p.SetADir(Root());
    EXPECT_EQ(p.ADir(), Root() + "/");
    // This folder is not created here and yet comes back as set, unlike the working folder above.
    p.SetBackupDir(Root() + "/backup");
    EXPECT_EQ(p.BackupDir(), Root() + "/backup/");

    // Without any application-data folder the installed variant keeps its
    // data beside the program.
    const QByteArray oldHome = qgetenv("HOME");
    // Both variables have to go, since the data folder falls back to a place below HOME when
    // XDG_DATA_HOME is not set.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(p.DefaultDataDir(), ProgDir() + "Daten/");
    qputenv("HOME", oldHome);
}

TEST_F(KtProgTest, EachInstanceHasItsOwnTemporaryFolder) {
    ASSERT_TRUE(StartProgram());
    // A second object beside the global one plays the part of another running instance.
    TKtProg other(ProgramFile());
    const QString mine = KtProg()->TMPDir();
    const QString theirs = other.TMPDir();
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_NE(mine, theirs);
    // The file proves that the whole folder survives, not just its name.
    WriteFile(theirs + "/brief.pdf", "x");
    // The two paths are copies, so they can still be checked after the global object is gone.
    KtProgShutdown(); // removes only this instance's folder
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(theirs + "/brief.pdf"));
}

TEST_F(KtProgTest, ProgramPasswordDecidesTheStart) {
    struct Case {
        const char* file;
        std::vector<QString> answers;
        bool starts;
        int prompts;
    };
    const Case cases[] = {
        {nullptr, {}, true, 0},                                             // no password file
        {"[Kennwort]\r\nPWProg=\r\n", {}, true, 0},                         // empty password
        {"[Daten]\r\nx=1\r\nPWProg=Geheim\\1\r\n", {"Geheim\\1"}, true, 1}, // any section, literal
        {"[Daten]\r\nPWProg=Geheim\r\n", {"geheim"}, false, 1},             // case matters
        {"[Daten]\r\nPWProg=Geheim\r\n", {}, false, 1},                     // cancelled
    };
    for (const Case& c : cases) {
        QFile::remove(ProgDir() + "kesto.ktl");
        if (c.file) WriteFile(ProgDir() + "kesto.ktl", c.file);
        // The recorder collects over the whole test, so its lists are emptied here to make the
        // counts below belong to one case.
        Ui.Prompts.clear();
        Ui.Plain.clear();
        Ui.Answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(StartProgram(), c.starts) << (c.file ? c.file : "none");
        EXPECT_EQ(Ui.Prompts.size(), c.prompts);
        if (c.prompts) {
            EXPECT_EQ(Ui.Prompts.first(), QStringLiteral("Programmkennwort"));
        }
        if (!c.starts) {
            EXPECT_EQ(KtProg(), nullptr);
            EXPECT_EQ(Ui.Plain, QStringList({"Sie haben ein ungültiges Kennwort eingegeben\r"
                                             "und dürfen das Programm nicht verwenden."}));
            // A refused start leaves no window and no data folder behind. The cases share one root
            // folder, so the successful starts before must not have made it either.
            EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(Root() + "/home/data")); // nothing written
        }
        KtProgShutdown();
    }
}

TEST_F(KtProgTest, UnreadablePasswordFileRefusesTheStartAndSaysWhy) {
    // A folder cannot be read as a file. The program must not treat this like a missing password
    // file, which would let everybody in; it refuses without even asking.
    QDir().mkpath(ProgDir() + "kesto.ktl"); // a folder where the file belongs
    EXPECT_FALSE(StartProgram());
    ASSERT_EQ(Ui.Plain.size(), 1);
    EXPECT_TRUE(Ui.Plain[0].startsWith(QStringLiteral("Die Kennwortdatei \"")));
    EXPECT_TRUE(Ui.Prompts.isEmpty());
}

TEST_F(KtProgTest, AdministratorPasswordIsRememberedOnlyWhenRight) {
    // Only the administrator password is set, so the start itself asks for nothing and both
    // answers below are left for CheckPWAdmin.
    WriteFile(ProgDir() + "kesto.ktl", "[Kennwort]\r\nPWAdmin=Chef\r\n");
    ASSERT_TRUE(StartProgram());
    TKtProg& p = *KtProg();
    Ui.Answers = {"falsch", "Chef"};
    EXPECT_FALSE(p.CheckPWAdmin());
    EXPECT_EQ(Ui.Instructions, QStringList({"Kennwort ungültig"}));
    EXPECT_TRUE(p.CheckPWAdmin()); // asked again after the wrong entry
    EXPECT_TRUE(p.CheckPWAdmin()); // remembered now
    // Three calls but two prompts: the third was answered from memory.
    EXPECT_EQ(Ui.Prompts, QStringList({"Administratorkennwort", "Administratorkennwort"}));
}

TEST_F(KtProgTest, PasswordSaveKeepsTheRestOfTheFile) {
    WriteFile(ProgDir() + "kesto.ktl", "; Kopf\r\n[Daten]\r\nLizenz=ABC\\1\r\nPWProg=alt\r\n");
    // Needed for the start itself, which asks for the old program password.
    Ui.Answers = {"alt"};
    ASSERT_TRUE(StartProgram());
    KtProg()->PWProg = "neu";
    KtProg()->PWAdmin = "Chef";
    EXPECT_TRUE(KtProg()->PWSave());
    // PWProg is replaced on its own line, and the new PWAdmin is added behind it in the same
    // section. The comment, the unrelated entry with its backslash and the line ends must come
    // through byte for byte.
    EXPECT_EQ(ReadFile(ProgDir() + "kesto.ktl"),
              QByteArray("; Kopf\r\n[Daten]\r\nLizenz=ABC\\1\r\nPWProg=neu\r\nPWAdmin=Chef\r\n"));
}

TEST_F(KtProgTest, MessageRoutines) {
    ASSERT_TRUE(StartProgram());
    KtProg()->ShowWaitInfo("lange Arbeit");
    ASSERT_NE(KtProg()->WaitInfo(), nullptr);
    // The text is adjusted before display: angle brackets become square ones, and "DBISAM" is
    // shortened to "DB".
    ShowTaskMessage(nullptr, "Titel", "Taste <AB> und DBISAM", "W");
    EXPECT_EQ(KtProg()->WaitInfo(), nullptr); // messages never hide behind it
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].Title, QStringLiteral("Kesto Text"));
    EXPECT_EQ(Ui.Tasks[0].Content, QStringLiteral("Taste [AB] und DB"));
    EXPECT_EQ(Ui.Tasks[0].Kind, TTaskKind::Warning);
    EXPECT_EQ(Ui.Beeps, 1);
    ShowTaskMessage(nullptr, "x", "y", "E");
    // A small w is not recognised as a warning and falls back to plain information.
    ShowTaskMessage(nullptr, "x", "y", "w"); // kinds compare with case
    EXPECT_EQ(Ui.Tasks[1].Kind, TTaskKind::Error);
    EXPECT_EQ(Ui.Tasks[2].Kind, TTaskKind::Information);

    struct Case {
        int answer;
        int result;
    };
    // The command links have the ids 100 and 101, and the result is the id less 99, so the first
    // link gives 1. Closing the window goes through the same subtraction.
    for (const Case c : {Case{100, 1}, Case{101, 2}, Case{kTaskClosed, kTaskClosed - 99}}) {
        Ui.TaskAnswer = c.answer;
        EXPECT_EQ(AskTaskChoice(nullptr, "Frage", "<AB>DBISAM", "Weiter", "Abbrechen"), c.result);
    }
    // AskTaskChoice changes the brackets too but leaves "DBISAM" as it is, unlike ShowTaskMessage.
    EXPECT_EQ(Ui.Tasks.back().Content, QStringLiteral("[AB]DBISAM"));
    EXPECT_EQ(Ui.Tasks.back().CommandLinks, QStringList({"Weiter", "Abbrechen"}));
    // The second link is preselected, so pressing Enter here means "Abbrechen".
    EXPECT_EQ(Ui.Tasks.back().DefaultButton, 101);
    EXPECT_EQ(Ui.Tasks.back().Kind, TTaskKind::Question);
}

TEST_F(KtProgTest, NumberedNotices) {
    ASSERT_TRUE(StartProgram());
    struct Case {
        int number;
        const char* instruction;
    };
    // The number appears in the heading of some notices only; 510 has none. For 999 no notice
    // exists, and nothing is shown.
    const Case cases[] = {{130, "Dateneingabe gesperrt (Hinweis 130)"},
                          {510, "Kennwort ungültig"},
                          {201, "Datenordner kann nicht angelegt werden (Fehler 201)"},
                          {999, nullptr}};
    for (const Case& c : cases) {
        Ui.Tasks.clear();
        ShowNumberedNotice(c.number);
        if (!c.instruction) {
            EXPECT_TRUE(Ui.Tasks.empty());
            continue;
        }
        ASSERT_EQ(Ui.Tasks.size(), 1u);
        EXPECT_EQ(Ui.Tasks[0].Instruction, QString::fromUtf8(c.instruction));
        EXPECT_EQ(Ui.Tasks[0].Kind, TTaskKind::Warning);
    }
    ShowNumberedNotice(130);
    EXPECT_TRUE(Ui.Tasks.back().Content.startsWith(
        "<b>Die Datenbankdatei ist gerade von mehreren Benutzern gleichzeitig geöffnet.</b>"));
}

TEST_F(KtProgTest, CheckDataDirReportsAFolderThatCannotBeMade) {
    ASSERT_TRUE(StartProgram());
    // A file where a parent folder would be needed makes creating the data folder fail, whatever
    // rights the user running the test has.
    WriteFile(Root() + "/blocker", "x");
    KtProg()->SetDataDir(Root() + "/blocker/Daten");
    EXPECT_FALSE(KtProg()->CheckDataDir(true));
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    // The path in the message ends with a slash because SetDataDir added one.
    EXPECT_TRUE(Ui.Tasks[0].Content.startsWith("Der ausgewählte Datenordner \"" + Root() +
                                               "/blocker/Daten/\" kann nicht angelegt werden"));
    KtProg()->SetDataDir(Root() + "/ok/Daten");
    EXPECT_TRUE(KtProg()->CheckDataDir(true));
}

TEST_F(KtProgTest, IniFilesByName) {
    ASSERT_TRUE(StartProgram());
    TKtProg& p = *KtProg();
    // "prog" means the file beside the program, while the empty name means the one in the data
    // folder. An unknown name gives an empty path, and writing to it fails below.
    EXPECT_EQ(p.TrimIniFileName("prog"), ProgDir() + "kesto.ini");
    EXPECT_EQ(p.TrimIniFileName(""), Root() + "/home/data/Kestel Software/Kesto Text/kesto.ini");
    EXPECT_EQ(p.TrimIniFileName("Prog"), QString()); // names compare with case
    // The key comes last, after the value here and after the default in INIReadString; swapping
    // the two would still compile.
    EXPECT_TRUE(p.INIWriteString("", "Programm", "C:\\Daten\\", "Daten"));
    // Section and key are found regardless of case, and the backslashes come back unaltered.
    EXPECT_EQ(p.INIReadString("", "programm", "-", "daten"), QStringLiteral("C:\\Daten\\"));
    EXPECT_EQ(p.INIReadString("", "Programm", "-", "fehlt"), QStringLiteral("-"));
    EXPECT_FALSE(p.INIWriteString("unbekannt", "S", "v", "k"));
}

TEST_F(KtProgTest, WindowPlacementIsPulledBackOnScreen) {
    ASSERT_TRUE(StartProgram());
    // The part of the registry key after the program's own becomes the section name in the
    // settings file.
    const QString key = KtProg()->RegKeyUser + "\\Ansicht";
    QWidget w;
    w.setObjectName("frmMain");
    w.setGeometry(100, 120, 400, 300);
    SaveWindowPlacement(&w, key);
    EXPECT_TRUE(QString::fromUtf8(ReadFile(KtProg()->RegistryFile())).contains("[Ansicht]"));
    QWidget back;
    // The object name is the key of the entry, so another window of the same name picks up the
    // stored position.
    back.setObjectName("frmMain");
    RestoreWindowPlacement(&back, key);
    EXPECT_EQ(back.geometry(), QRect(100, 120, 400, 300));

    struct Case {
        const char* stored;
        bool maximised;
        QPoint pos;
    };
    // The stored fields are left, top, width, height and state. A position off the screen is
    // pulled to its edge. A width of 30 or a minimised state leads to a maximised window, and an
    // unreadable entry leaves the window where it was.
    const Case cases[] = {{"-500,-20,400,300,0", false, QPoint(0, 0)},
                          {"100,100,30,300,0", true, QPoint(0, 0)},  // too small
                          {"100,100,400,300,2", true, QPoint(0, 0)}, // minimised
                          {"garbage", false, QPoint(10, 10)}};
    for (const Case& c : cases) {
        WriteFile(KtProg()->RegistryFile(),
                  QByteArray("[Ansicht]\r\nfrmMain=") + c.stored + "\r\n");
        QWidget f;
        f.setObjectName("frmMain");
        f.setGeometry(10, 10, 200, 200);
        RestoreWindowPlacement(&f, key);
        EXPECT_EQ(f.windowState().testFlag(Qt::WindowMaximized), c.maximised) << c.stored;
        // A maximised window takes its place from the screen, so the positions given for those
        // cases are not compared.
        if (!c.maximised) {
            EXPECT_EQ(f.geometry().topLeft(), c.pos) << c.stored;
        }
    }
}

TEST(WindowPlacement, FirstWindowIsAGoodShareOfTheFreeAreaCentred) {
    const QSize minimum(550, 300);
    const QRect areas[] = {QRect(0, 0, 1600, 1200), QRect(0, 0, 1024, 768),
                           QRect(0, 27, 1920, 1053),   // a panel at the top
                           QRect(1920, 0, 1280, 1024), // the second of two screens
                           QRect(0, 0, 600, 320)};     // hardly bigger than the minimum
    for (const QRect& a : areas) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(a.x())
                         .arg(a.y())
                         .arg(a.width())
                         .arg(a.height())
                         .toStdString());
        const QRect r = FirstWindowGeometry(a, minimum);
        EXPECT_TRUE(a.contains(r));
        // Compares the left and right margins. An odd remainder cannot be halved, so they may
        // differ by one pixel.
        EXPECT_LE(std::abs((r.left() - a.left()) - (a.right() - r.right())), 1);
        EXPECT_LE(std::abs((r.top() - a.top()) - (a.bottom() - r.bottom())), 1);
        // At least three quarters of the area, but not below the minimum and not above the area.
        // For 1600 by 1200 that means 1200 by 900. For 600 by 320 the minimum of 550 by 300
        // decides, since three quarters would be only 450 by 240.
        EXPECT_GE(r.width(), std::min(a.width(), std::max(minimum.width(), a.width() * 3 / 4)));
        EXPECT_GE(r.height(), std::min(a.height(), std::max(minimum.height(), a.height() * 3 / 4)));
        // Where the area allows, room is left for a title bar above it.
        if (a.height() * 9 / 10 >= minimum.height()) {
            // The small area is exempt: nine tenths of 320 are 288, less than the minimum height
            // of 300.
            EXPECT_LE(r.height(), a.height() * 9 / 10);
        }
    }
    // No area at all: the minimum at the origin, not nothing.
    EXPECT_EQ(FirstWindowGeometry(QRect(), minimum).size(), minimum);
}

TEST(WindowPlacement, StoredPlacementIsPulledOntoTheScreensThereAre) {
    // The second screen starts where the first ends, and it is smaller, so moving and shrinking
    // can both be tested on it.
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* what;
        QRect stored;
        QRect expected;
    };
    // The window across both screens has 120 pixels on the first and 680 on the second, so it goes
    // to the second and starts at 1920. The one at 3500 moves left until it just fits: 1920 + 1280
    // - 800 = 2400. Size changes only when the window is larger than its screen.
    const Case cases[] = {
        {"inside the first", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"inside the second", QRect(2000, 50, 800, 600), QRect(2000, 50, 800, 600)},
        {"across both, mostly on the second", QRect(1800, 100, 800, 600),
         QRect(1920, 100, 800, 600)},
        {"left of everything", QRect(-700, 100, 800, 600), QRect(0, 100, 800, 600)},
        {"above the top", QRect(100, -300, 800, 600), QRect(100, 0, 800, 600)},
        {"on a third screen that is gone", QRect(3500, 200, 800, 600), QRect(2400, 200, 800, 600)},
        {"larger than its screen", QRect(2000, 0, 1600, 1200), QRect(1920, 0, 1280, 1024)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampToScreens(c.stored, two), c.expected) << c.what;
}

TEST_F(KtProgTest, WaitWindowIsOneAtATime) {
    ASSERT_TRUE(StartProgram());
    KtProg()->ShowWaitInfo("Eins");
    TfrmKtWaitInfo* first = KtProg()->WaitInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    KtProg()->ShowWaitInfo("Zwei");
    // Comparing the pointers shows that the second call reuses the window and does not stack
    // another on top.
    EXPECT_EQ(KtProg()->WaitInfo(), first); // only the text changes
    EXPECT_EQ(first->Text(), QStringLiteral("Zwei"));
    KtProg()->WaitInfoSetText("Drei");
    EXPECT_EQ(first->Text(), QStringLiteral("Drei"));
    KtProg()->HideWaitInfo();
    EXPECT_EQ(KtProg()->WaitInfo(), nullptr);
    KtProg()->WaitInfoSetText("nichts"); // no window: nothing
    EXPECT_EQ(KtProg()->WaitInfo(), nullptr);
}

TEST_F(KtProgTest, VersionAndCommonDataFolder) {
    // The null pointer stands for a missing version record; the names then keep their placeholder
    // text, and the registry key is built from it.
    const TKtProg none(ProgramFile(), nullptr); // a program without version record
    EXPECT_EQ(none.PName, QStringLiteral("Updated at run-time"));
    EXPECT_EQ(none.PCode, QStringLiteral("Updated at run-time"));
    EXPECT_EQ(none.RegKeyUser, QStringLiteral("Software\\Kestel Software\\Updated at run-time"));

    ASSERT_TRUE(StartProgram());
    TKtProg& p = *KtProg();
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    // Points the search for system-wide settings into the test folder, so a real installation on
    // the machine cannot influence the result.
    qputenv("XDG_CONFIG_DIRS", (Root() + "/etc").toUtf8());
    EXPECT_EQ(p.DataDirCommon(), QString());
    // Below the configuration folder the path is made of the company and the product name.
    WriteFile(Root() + "/etc/Kestel Software/Kesto Text/setup.ini",
              "[SETUP]\r\nDatenordnerF=\\\\server\\daten\r\n");
    EXPECT_EQ(p.DataDirCommon(), QStringLiteral("\\\\server\\daten")); // no delimiter added
    WriteFile(ProgDir() + "setup.ini", "[SETUP]\r\nDatenordnerF=/srv/kesto\r\n");
    EXPECT_EQ(p.DataDirCommon(), QStringLiteral("/srv/kesto")); // the program's own comes first
    qputenv("XDG_CONFIG_DIRS", oldDirs);
}

TEST_F(KtProgTest, SoundsBeepsAndRestartAfterUpdate) {
    ASSERT_TRUE(StartProgram());
    ShowTaskMessage(nullptr, "a", "b", "I", "Ding"); // a named sound that does not exist
    // When a sound is named, no ordinary beep replaces it, even if the sound is missing.
    EXPECT_EQ(Ui.Beeps, 0);
    ShowTaskMessage(nullptr, "a", "b", "I");
    EXPECT_EQ(Ui.Beeps, 1);
    EXPECT_FALSE(KtProg()->RestartAfterUpdate({}));
    EXPECT_FALSE(KtProg()->RestartAfterUpdate({"update"})); // case matters
    // The restart is tested only with administrator rights; other users skip this part.
    if (KtProg()->KtIsAdmin()) {
        // The restart ends the application's event loop. Outside of it the
        // request would stay pending and end the next window's loop at once,
        // so it runs inside the application's loop, which it then ends.
        bool restarted = false;
        // Capturing by reference is fine here, since exec() below returns before the variable goes
        // out of scope.
        QTimer::singleShot(0, [&] { restarted = KtProg()->RestartAfterUpdate({"/UPDATE"}); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(restarted);
        EXPECT_EQ(Ui.Instructions.last(), QStringLiteral("Update ausgeführt"));
    }
    // The result true means that changes are forbidden, so callers have to stop on true, not on
    // false.
    KtProg()->ReadOnly = true;
    EXPECT_TRUE(KtProg()->CheckReadOnly(true));
    EXPECT_EQ(Ui.Instructions.last(), QStringLiteral("Schreibschutz aktiv"));
    EXPECT_EQ(Ui.Contents.last(),
              QStringLiteral("Sie haben keine Berechtigung zum Ändern der Daten."));
}
