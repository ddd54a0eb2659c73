// The program's start: the unit start-up list and its shut-down, the
// program password, the main block with its splash window and the
// language module.
#include "main_window_fixture.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_ftp.h"
#include "app/shell/language_module.h"
#include "app/shell/splash_window.h"
#include "engine/accessories/language_control.h"
#include "engine/editor/links_find_types.h"
#include "engine/model/edit_units.h"
#include "engine/model/wp_messages.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <stdexcept>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class ProgramStartTest : public MainWindowFixture {
protected:
    // The entries are global and may hold functions that refer to local variables of the test,
    // which no longer exist once its body has returned. They are replaced before the base class
    // tidies up, so nothing called from there can reach them.
    void TearDown() override {
        KtUnitEntries() = TKtUnitEntries();
        MainWindowFixture::TearDown();
    }
};

// Lets the expected call lists be written as plain literals and compared with the traces as whole
// vectors, order included.
std::vector<QString> Strings(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list)
        out.push_back(QString::fromUtf8(s));
    return out;
}

TEST_F(ProgramStartTest, UnitsStartInOrderAndShutDownInReverse) {
    std::vector<QString> calls;
    TKtUnitEntries& e = KtUnitEntries();
    // Makes a hook that adds its name to the list. The list is captured by reference, so the hooks
    // must not outlive this test; TearDown sees to that.
    const auto rec = [&calls](const char* name) {
        return [&calls, name] { calls.push_back(name); };
    };
    e.ZeugnisStartup = rec("+Zeugnis");
    e.SchuleStartup = rec("+Schule");
    e.TextbausteineStartup = rec("+Textbausteine");
    e.BriefStartup = rec("+Brief");
    e.FtpStartup = rec("+Ftp");
    e.FtpShutdown = rec("-Ftp");
    e.ZeugnisShutdown = rec("-Zeugnis");
    // This and the next line leave the state of a program that has already run. The start has to
    // reset both, which is checked after it.
    SetDBClosing(true);
    KtViewFlags().Formatzeichen = true; // left over from a former run
    // Reading the trace also empties it, so this call drops what earlier starts left behind. For
    // the same reason the reading after the shutdown finds the ten "-" entries alone, without the
    // ten "+" ones.
    KtUnitTrace();

    ASSERT_TRUE(StartUnits());
    EXPECT_EQ(KtUnitTrace(),
              Strings({"+KtProg", "+KtDB", "+KtZeugnis", "+KtSchule", "+KtTextbausteine",
                       "+KtEinstellungen", "+KtDatum", "+KtBrief", "+KtVUV", "+KtFtp"}));
    EXPECT_EQ(calls, Strings({"+Zeugnis", "+Schule", "+Textbausteine", "+Brief", "+Ftp"}));
    EXPECT_FALSE(DBClosing());
    ASSERT_NE(KtFtp(), nullptr);
    EXPECT_TRUE(KtFtp()->FTPPassive);
    EXPECT_TRUE(KtFtp()->MSaveData);
    EXPECT_EQ(LastEnteredDate(), QDate(2025, 3, 5));
    EXPECT_FALSE(KtViewFlags().Formatzeichen);
    // Fetched now because KtProg() is null after the shutdown, when the path is needed to see that
    // the folder is gone.
    const QString tmp = KtProg()->TMPDir();
    // Given values so that the shutdown has something to clear.
    KtLetterheadFile() = "x/Briefkopf.stv";
    KtLetterheadFileCopy() = "x/Briefkopf.stv";

    KtUnitsShutdown();
    EXPECT_EQ(KtUnitTrace(),
              Strings({"-KtFtp", "-KtVUV", "-KtBrief", "-KtDatum", "-KtEinstellungen",
                       "-KtTextbausteine", "-KtSchule", "-KtZeugnis", "-KtDB", "-KtProg"}));
    // The shutdown runs backwards, so the hook of the unit started earlier is the last one called,
    // after that of Ftp.
    EXPECT_EQ(calls.back(), "-Zeugnis");
    EXPECT_TRUE(KtLetterheadFile().isEmpty());
    EXPECT_TRUE(KtLetterheadFileCopy().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_EQ(KtProg(), nullptr);
    EXPECT_EQ(KtFtp(), nullptr);
}

TEST_F(ProgramStartTest, WrongOrCancelledProgramPasswordEndsTheStartInTheFirstStep) {
    // Two rounds: one wrong answer, and no answer at all, which stands for a cancelled question.
    // The second round also shows that a start can be tried again after a failed one.
    for (const QStringList& answers : {QStringList{"falsch"}, QStringList{}}) {
        WriteFile(ProgDir() + "kesto.ktl", "[Daten]\r\nPWProg=Geheim\r\n");
        Ui.Answers.assign(answers.begin(), answers.end());
        KtUnitTrace();
        EXPECT_FALSE(StartUnits());
        // Not even the first unit has entered itself: the password is asked before anything counts
        // as started, so there is nothing to shut down.
        EXPECT_TRUE(KtUnitTrace().empty());
        EXPECT_FALSE(KtUnitsStarted());
        EXPECT_EQ(KtProg(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        // The main block never ran: started on an empty data folder, no
        // settings database (no data folder at all) exists.
        EXPECT_FALSE(QDir(Root() + "/home/data").exists());
    }
}

// The listener is a plain function and cannot carry state of its own, so the count is kept in a
// global that the test resets before it registers.
int g_languageListenerCalls = 0;
void CountLanguageLoaded() {
    ++g_languageListenerCalls;
}

TEST_F(ProgramStartTest, MainBlockShowsTheSplashOnlyWhileTheWindowIsMade) {
    ASSERT_TRUE(StartUnits());
    g_languageListenerCalls = 0;
    RegisterLanguageNotify(&CountLanguageLoaded, true);
    // A unit other than the expected one, so that finding euCm after the start proves that the
    // start has set it.
    SetDefaultDialogUnit(euInch);
    // Filled while the splash window exists. It is gone once Start returns, so its properties are
    // copied here and checked afterwards.
    struct Seen {
        bool splash = false, shown = false;
        QSize client;
        QString title;
        QStringList texts;
        bool icon = false;
    } seen;
    TKtMainBlock block;
    // Start calls this function to make the main window, with the splash already up. That makes it
    // the one place where the test can look at the splash from inside the start.
    block.Start({}, [&seen](const QStringList& args) {
        if (TfrmStartbild* s = TfrmStartbild::Instance()) {
            seen.splash = true;
            seen.shown = s->isVisible();
            seen.client = s->size();
            seen.title = s->lbTitle()->text();
            for (QLabel* l : s->findChildren<QLabel*>())
                seen.texts << l->text();
            seen.icon = !s->Image1()->pixmap().isNull();
            s->grab().save("/tmp/mw_png/splash.png");
        }
        return std::make_unique<TfrmText>(args);
    });
    // Taken off again, or language changes in later tests would go on counting.
    RegisterLanguageNotify(&CountLanguageLoaded, false);
    EXPECT_TRUE(seen.splash);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.client, QSize(464, 171));
    EXPECT_EQ(seen.title, "Kesto Text");
    EXPECT_TRUE(seen.texts.contains("Kestel Software"));
    EXPECT_TRUE(seen.texts.contains("Programm wird gestartet...."));
    EXPECT_TRUE(seen.icon);
    EXPECT_EQ(TfrmStartbild::Instance(), nullptr);
    ASSERT_NE(block.frmText, nullptr);
    EXPECT_TRUE(block.frmText->isVisible());
    EXPECT_EQ(block.DataWPLanguage->WPLanguageControl1.GlobalLanguage(), "DE");
    ASSERT_NE(WPLocalizationInterface(), nullptr);
    EXPECT_EQ(WPLocalizationInterface()->Language(), "DE");
    // Exactly one notification: the language is loaded once during the start, not again when the
    // window is made.
    EXPECT_EQ(g_languageListenerCalls, 1);
    EXPECT_TRUE(WPLanguageLoaded());
    EXPECT_EQ(DefaultDialogUnit(), euCm);
    // The engine speaks German from the start: its texts come from the
    // program's localisation data.
    EXPECT_EQ(GetEngineMessage(meTextNotFound), QStringLiteral("Text nicht gefunden"));
    // The engine's built-in text differs, so the German one cannot be a mere fallback.
    EXPECT_NE(DefaultEngineMessage(meTextNotFound), GetEngineMessage(meTextNotFound));
    EXPECT_EQ(GetEngineMessage(meDiaNo), QStringLiteral("Nein"));
    // The dialog forms are made in the interface font of the start-up.
    EXPECT_EQ(WPDefaultInterfaceFontName(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(WPDefaultInterfaceFontSize(), -10);
    EXPECT_EQ(block.frmText->Editor()->WPDialogCollection(), &block.frmText->WPDialogCollection);
    EXPECT_TRUE(KtProg()->DBOpen);
}

TEST_F(ProgramStartTest, QtDialogsAndEngineMessagesSpeakGermanWhileTheProgramRuns) {
    ASSERT_TRUE(StartUnits());
    struct Text {
        const char* context;
        const char* english;
        const char* german;
    };
    // Qt's own texts, as its file, print and message-box dialogs use them.
    const Text qtTexts[] = {
        {"QPlatformTheme", "Cancel", "Abbrechen"},
        {"QPlatformTheme", "Open", "Öffnen"},
        {"QPlatformTheme", "Save", "Speichern"},
    };
    {
        // The block lives in this inner scope so that its destruction can be observed: the
        // translations have to go with it.
        TKtMainBlock block;
        block.Start({});
        for (const Text& t : qtTexts)
            EXPECT_EQ(QCoreApplication::translate(t.context, t.english),
                      QString::fromUtf8(t.german))
                << t.english;
        // The engine's messages the user meets while finding and replacing.
        EXPECT_EQ(GetEngineMessage(meTextNotFound), QStringLiteral("Text nicht gefunden"));
        EXPECT_EQ(WPFormatOneInteger(GetEngineMessage(meTextFoundAndReplaced), 1),
                  QStringLiteral("Text 1-mal gefunden und ersetzt!"));
    }
    // The block gone, Qt is as it was.
    for (const Text& t : qtTexts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.english), QString::fromUtf8(t.english));
}

TEST_F(ProgramStartTest, SplashGoesAlsoWhenMakingTheWindowThrows) {
    ASSERT_TRUE(StartUnits());
    TKtMainBlock block;
    bool splashWhileMaking = false;
    // The return type is written out because the function has no return statement, from which the
    // compiler would otherwise deduce void.
    EXPECT_THROW(block.Start({},
                             [&](const QStringList&) -> std::unique_ptr<TfrmText> {
                                 splashWhileMaking = TfrmStartbild::Instance() != nullptr;
                                 throw std::runtime_error("window broke");
                             }),
                 std::runtime_error);
    EXPECT_TRUE(splashWhileMaking);
    // The block still exists at this point, so the splash must have been removed while the
    // exception left Start and not by the block's destructor.
    EXPECT_EQ(TfrmStartbild::Instance(), nullptr);
    PumpEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

// A document named on the command line that cannot be opened is said so
// while the program starts, in a real message box: the splash window, which
// keeps on top, steps aside, or the box would wait unseen beneath it.
TEST_F(ProgramStartTest, StartErrorsShowAboveTheSplash) {
    ASSERT_TRUE(StartUnits());
    const QString docs = Root() + QStringLiteral("/docs/");
    // Creates the docs folder on the way, which the picture saved next needs. A folder with a
    // document's name exists but cannot be read as a file.
    QDir().mkpath(docs + QStringLiteral("ordner.rtf"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The format is named explicitly, as the ending .rtf would not tell Qt how to encode the
    // picture.
    ASSERT_TRUE(picture.save(docs + QStringLiteral("bild.rtf"), "PNG"));
    struct Case {
        const char* name;
        QString file;
    };
    const Case cases[] = {
        {"missing file", docs + QStringLiteral("fehlt.rtf")},
        {"folder", docs + QStringLiteral("ordner.rtf")},
        {"picture named .rtf", docs + QStringLiteral("bild.rtf")},
    };
    // The real message boxes; the recording presenter again afterwards.
    struct RealBoxes {
        // A guard object: with no presenter set, real message boxes appear, and the destructor
        // puts the recording one back even if an ASSERT leaves the test early.
        TRecordingUi& ui;
        explicit RealBoxes(TRecordingUi& u) : ui(u) { platform::SetMessagePresenter(nullptr); }
        ~RealBoxes() { platform::SetMessagePresenter(&ui); }
    } real(Ui);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Seen {
            bool box = false, boxVisible = false, splash = false, splashVisible = false;
            QString text;
        } seen;
        // The message box blocks Start in an event loop of its own, so the test can look at it
        // just from a timer that fires inside that loop, here every 10 ms.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Gives null while no modal window is open or when it is another kind of window; the
            // timer then tries again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Stopped before the box is touched, so that it is handled once.
            poll.stop();
            seen.box = true;
            seen.boxVisible = box->isVisible();
            seen.text = box->text();
            const TfrmStartbild* s = TfrmStartbild::Instance();
            seen.splash = s != nullptr;
            seen.splashVisible = s && s->isVisible();
            box->grab().save(QStringLiteral("/tmp/mw_png/start_error_box.png"));
            // Closes the box, which lets Start go on. Without this the test would hang here.
            box->accept();
        });
        poll.start();
        TKtMainBlock block;
        block.Start({c.file});
        // Needed when no box appeared, as the timer would otherwise keep firing during the checks.
        poll.stop();
        ASSERT_TRUE(seen.box) << "no message box";
        EXPECT_TRUE(seen.boxVisible);
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Die Datei „"))) << seen.text.toStdString();
        EXPECT_TRUE(seen.splash) << "the message comes while the program starts";
        // The splash has to be hidden and not destroyed while the message shows, which is why its
        // existence and its visibility are recorded separately.
        EXPECT_FALSE(seen.splashVisible) << "the splash window covers the message";
        // The start goes on: the window shows, the splash is gone.
        EXPECT_EQ(TfrmStartbild::Instance(), nullptr);
        ASSERT_NE(block.frmText, nullptr);
        EXPECT_TRUE(block.frmText->isVisible());
    }
}

TEST_F(ProgramStartTest, LanguageModuleKeepsItsStoredSettingsAndFreesTheInterface) {
    {
        // Made without a program start, so what is checked are the module's own settings. The
        // localisation interface exists exactly as long as the module does: it is there inside
        // this scope and null right after it.
        TDataWPLanguage module;
        EXPECT_FALSE(module.WPLanguageControl1.Active());
        EXPECT_FALSE(module.WPLanguageControl1.AutoLoadStrings());
        EXPECT_FALSE(module.WPLanguageControl1.AutoSaveStrings());
        EXPECT_EQ(module.WPLanguageControl1.GlobalLanguage(), "DE");
        ASSERT_NE(WPLocalizationInterface(), nullptr);
        // The store holds the program's data: German texts of actions and
        // the mended action elements beside the others.
        QString text;
        int cs = 0;
        // Entries are addressed by a path of group and name. A single text is read from the
        // strings and a list from the actions, so both ways of loading are covered.
        EXPECT_TRUE(
            WPLocalizationInterface()->LoadString(QStringLiteral("WPString/meUnitCm"), text, cs));
        EXPECT_EQ(text, QStringLiteral("CM"));
        QStringList entries;
        EXPECT_TRUE(WPLocalizationInterface()->LoadStrings(QStringLiteral("WPAction/wpaParKeep"),
                                                           entries, cs));
    }
    EXPECT_EQ(WPLocalizationInterface(), nullptr);
}

} // namespace
