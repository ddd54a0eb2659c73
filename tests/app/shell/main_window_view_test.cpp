// The main window as the user meets it on the screen: where the first
// window goes, the scroll bars, what closing does to the window's dialogs,
// the folders the file dialogs start in, and a screen, caret and status
// bar that follow every command.
#include "main_window_fixture.h"
#include "modal_dialogs.h"

#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "engine/accessories/page_setup_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/caret.h"
#include "engine/editor/find_replace_dialogs.h"
#include "engine/model/page_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Runs the event loop for about `ms` milliseconds (timers included).
void RunEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(w, &release);
}

class MainWindowViewTest : public MainWindowFixture {
protected:
    void TearDown() override {
        OpenFileDialog() = FOldOpen;
        if (TWPFindDialog* d = WPFindDialog(false)) d->close();
        MainWindowFixture::TearDown();
    }
    // The entry of the main menu at "menu › entry › ...", null when missing.
    QAction* Entry(const QString& path) {
        const QStringList parts = path.split(QStringLiteral(" › "));
        QList<QAction*> actions = Window->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& part : parts) {
            found = nullptr;
            for (QAction* a : actions)
                if (a->text() == part) found = a;
            if (!found) return nullptr;
            actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
        }
        return found;
    }
    void Click(const QString& path) {
        QAction* a = Entry(path);
        ASSERT_NE(a, nullptr) << path.toStdString();
        a->trigger();
        PumpEvents(3);
    }

    // The status bar's texts once it has caught up, and what they must be
    // by the editor's own counts.
    void ExpectStatusCurrent(const char* what) {
        QElapsedTimer t;
        t.start();
        while (Window->StatusUpdatePending() && t.elapsed() < 5000)
            RunEventsFor(20);
        EXPECT_EQ(Window->StatusText(2), QStringLiteral(" Seite %1 von %2")
                                             .arg(Editor()->CPPage() + 1)
                                             .arg(Editor()->PageCount()))
            << what;
        EXPECT_EQ(Window->StatusText(3), QStringLiteral(" Wörter: %1     Zeilen: %2")
                                             .arg(Editor()->CountWords())
                                             .arg(Editor()->CountLines()))
            << what;
    }
    // The caret shows inside the editor's window.
    void ExpectCaretInView(const char* what) {
        TWPCaret* caret = Editor()->Caret();
        ASSERT_NE(caret, nullptr);
        EXPECT_TRUE(caret->Visible()) << what;
        EXPECT_TRUE(Editor()->viewport()->rect().contains(caret->Rect()))
            << what << ": caret at " << caret->X() << "," << caret->Y() << ", window "
            << Editor()->viewport()->width() << "x" << Editor()->viewport()->height();
    }

private:
    TKtOpenDialog FOldOpen = OpenFileDialog();
};

// --- the first window ------------------------------------------------------------------

TEST_F(MainWindowViewTest, FirstStartCentresAGoodShareOfTheScreen) {
    Open();
    const QRect area = Window->screen()->availableGeometry();
    const QRect frame = Window->frameGeometry();
    Grab("first_start");
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // Centred: the gaps left and right, above and below differ by a pixel
    // at most, and by the frame the window system adds once it shows.
    const QRect inside = Window->geometry();
    const int frameW = frame.width() - inside.width(), frameH = frame.height() - inside.height();
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1 + frameW);
    EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1 + frameH);
    EXPECT_GE(frame.width(), area.width() * 3 / 4);
    EXPECT_GE(frame.height(), area.height() * 3 / 4);
    EXPECT_LT(frame.width(), area.width());
}

TEST_F(MainWindowViewTest, ASavedPlacementComesBackOnTheScreen) {
    ASSERT_TRUE(StartUnits());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect stored;
        bool keptAsStored;
    };
    const Case cases[] = {
        {QRect(area.left() + 20, area.top() + 30, 600, 400), true},
        // Saved on a screen to the right that is not there any more.
        {QRect(area.right() + 500, area.top() + 40, 600, 400), false},
        // Saved above the top edge: the title bar would be out of reach.
        {QRect(area.left() + 10, area.top() - 200, 600, 400), false},
    };
    for (const Case& c : cases) {
        WriteFile(KtProg()->RegistryFile(), QStringLiteral("[Ansicht]\r\nfrmText=%1,%2,%3,%4,0\r\n")
                                                .arg(c.stored.x())
                                                .arg(c.stored.y())
                                                .arg(c.stored.width())
                                                .arg(c.stored.height())
                                                .toUtf8());
        Open();
        const QRect g = Window->frameGeometry();
        const QRect inside = Window->geometry();
        // The frame is known only once the window showed: a pixel or two
        // of it may stand out where it was not known when placing.
        const QMargins frame(inside.left() - g.left(), inside.top() - g.top(),
                             g.right() - inside.right(), g.bottom() - inside.bottom());
        EXPECT_TRUE(area.marginsAdded(frame).contains(g)) << c.stored.x() << "," << c.stored.y();
        EXPECT_TRUE(area.contains(inside))
            << c.stored.x() << "," << c.stored.y() << " -> " << inside.x() << "," << inside.y()
            << " " << inside.width() << "x" << inside.height() << " in " << area.width() << "x"
            << area.height();
        EXPECT_EQ(inside.size(), c.stored.size()) << c.stored.x() << "," << c.stored.y();
        if (c.keptAsStored) {
            EXPECT_EQ(Window->geometry(), c.stored);
        }
        Window.reset();
    }
}

// --- closing -------------------------------------------------------------------------------

TEST_F(MainWindowViewTest, ClosingTheWindowClosesItsDialogsSoTheProgramEnds) {
    OpenText({"Ein Satz zum Suchen."});
    Click(QStringLiteral("&Bearbeiten › &Suchen..."));
    TWPFindDialog* find = WPFindDialog(false);
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    Click(QStringLiteral("&Datei › &Beenden"));
    EXPECT_FALSE(Window->isVisible());
    EXPECT_FALSE(find->isVisible());
    // Nothing is left on screen that would keep the program running.
    QStringList open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            open << w->metaObject()->className() + QStringLiteral(" ") + w->windowTitle();
    EXPECT_TRUE(open.isEmpty()) << open.join(" | ").toStdString();
}

// --- the file dialogs' folders ---------------------------------------------------------------

TEST_F(MainWindowViewTest, FileDialogsStartInTheLastFolderElseTheDocumentsFolder) {
    // The session's documents folder, as the desktop names it.
    const QString documents = Root() + "/home/Dokumente";
    WriteFile(Root() + "/home/config/user-dirs.dirs",
              ("XDG_DOCUMENTS_DIR=\"" + documents + "\"\n").toUtf8());
    QStringList asked;
    OpenFileDialog() = [&asked](QWidget*, const QString&, const QString& folder, const QString&) {
        asked << folder;
        return QString();
    };
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "documents folder exists" : "no documents folder");
        if (exists) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        Open();
        asked.clear();
        Click(QStringLiteral("&Datei › Text öf&fnen..."));
        ASSERT_EQ(asked.size(), 1);
        // Never a folder that is not there: the dialog would fall back to
        // the process's working folder.
        EXPECT_TRUE(QFileInfo(asked[0]).isDir()) << asked[0].toStdString();
        if (exists) {
            EXPECT_EQ(QDir(asked[0]).canonicalPath(), QDir(documents).canonicalPath());
        } else {
            EXPECT_EQ(QDir(asked[0]).canonicalPath(), QDir::home().canonicalPath());
        }
        Window.reset();
    }
    // After a file was opened, the dialogs start in its folder.
    const QString file = WriteRtf("brief.rtf", "Hallo\\par");
    Open();
    OpenFileDialog() = [&asked, file](QWidget*, const QString&, const QString& folder,
                                      const QString&) {
        asked << folder;
        return asked.size() == 1 ? file : QString();
    };
    asked.clear();
    Click(QStringLiteral("&Datei › Text öf&fnen..."));
    Click(QStringLiteral("&Datei › Text öf&fnen..."));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(QDir(asked[1]).canonicalPath(), QFileInfo(file).canonicalPath());
}

// --- the screen follows every command --------------------------------------------------------

TEST_F(MainWindowViewTest, CommandsAndKeysLeaveTheScreenCaretAndStatusBarCurrent) {
    OpenText({"Eins zwei drei", "vier fünf", "sechs"});
    Window->activateWindow();
    Editor()->setFocus();
    PumpEvents();
    Window->UpdateStatus();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"Seitenwechsel",
         [this] {
             Editor()->SetCPPosition(4);
             Click(QStringLiteral("&Einfügen › Seitenwechsel"));
         }},
        {"arrow up", [this] { PressKey(Editor(), Qt::Key_Up); }},
        {"Ctrl+End", [this] { PressKey(Editor(), Qt::Key_End, Qt::ControlModifier); }},
        {"Ctrl+Home", [this] { PressKey(Editor(), Qt::Key_Home, Qt::ControlModifier); }},
        {"Neuer Abschnitt",
         [this] {
             PressKey(Editor(), Qt::Key_End, Qt::ControlModifier);
             Click(QStringLiteral("&Einfügen › Neuer Abschnitt"));
         }},
        {"paste",
         [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("noch mehr Wörter hier"));
             Click(QStringLiteral("&Bearbeiten › &Einfügen"));
         }},
        {"undo", [this] { Click(QStringLiteral("&Bearbeiten › &Rückgängig")); }},
        {"Ctrl+Home again", [this] { PressKey(Editor(), Qt::Key_Home, Qt::ControlModifier); }},
        {"undo of the page break",
         [this] {
             PressKey(Editor(), Qt::Key_End, Qt::ControlModifier);
             Click(QStringLiteral("&Bearbeiten › &Rückgängig"));
         }},
        // Commands that change the pages without a key or a click into
        // the text: the count follows too.
        {"Seite einrichten with wide margins",
         [this] {
             // The first section: room for one line a page.
             PressKey(Editor(), Qt::Key_Home, Qt::ControlModifier);
             const int32_t before = Editor()->PageCount();
             OnNextModal([](QWidget* w) {
                 auto* page = dynamic_cast<TWPPageProp*>(w);
                 ASSERT_NE(page, nullptr);
                 page->MT->SetValueAndNotify(8200);
                 page->MB->SetValueAndNotify(8200);
                 page->btnOK->click();
             });
             Click(QStringLiteral("Forma&t › &Seite einrichten..."));
             EXPECT_GT(Editor()->PageCount(), before);
         }},
        {"Datei einfügen",
         [this] {
             const int32_t before = Editor()->PageCount();
             const QString file =
                 WriteRtf("anlage.rtf", "Eins\\par\\page Zwei\\par\\page Drei\\par");
             OpenFileDialog() = [file](QWidget*, const QString&, const QString&, const QString&) {
                 return file;
             };
             Click(QStringLiteral("&Einfügen › Datei einfügen..."));
             EXPECT_GT(Editor()->PageCount(), before);
         }},
    };
    for (const Step& s : steps) {
        s.act();
        PumpEvents(5);
        ExpectCaretInView(s.what);
        ExpectStatusCurrent(s.what);
    }
    Grab("after_commands");
}

TEST_F(MainWindowViewTest, APageBreakFromTheMenuShowsTheNewPageWithTheCaret) {
    OpenText({"Erste Seite", "Zweite Seite"});
    Window->activateWindow();
    Editor()->setFocus();
    Editor()->SetCPPosition(11);
    PumpEvents();
    Click(QStringLiteral("&Einfügen › Seitenwechsel"));
    PumpEvents(5);
    ASSERT_EQ(Editor()->PageCount(), 2);
    EXPECT_EQ(Editor()->CPPage(), 1);
    ExpectCaretInView("page break");
    // What the window shows is what a full repaint shows: nothing stale.
    const QImage shown = Editor()->viewport()->grab().toImage();
    Editor()->Refresh();
    PumpEvents(5);
    EXPECT_TRUE(shown == Editor()->viewport()->grab().toImage());
    Grab("page_break_from_menu");
}

// --- scroll bars --------------------------------------------------------------------------------

TEST_F(MainWindowViewTest, ALongDocumentHasAVerticalScrollBarAtOnceAndInTheWholePageView) {
    QByteArray body;
    for (int i = 0; i < 3; ++i)
        body += "Seite\\par\\page ";
    body += "Ende\\par";
    const QString file = WriteRtf("drei.rtf", body);
    // Opened from the command line, before the window shows.
    Open({file});
    ASSERT_GE(Editor()->PageCount(), 3);
    QScrollBar* bar = Editor()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    Click(QStringLiteral("&Ansicht › ganze Seite"));
    PumpEvents(5);
    EXPECT_TRUE(bar->isVisible()) << "whole page";
    EXPECT_GT(bar->maximum(), 0) << "whole page";
    Grab("whole_page_view");
}

// A far page of a long text whose pages' line records the window packed
// while it laid the text out and painted the pages before: it shows as it
// shows with every page live, and a click on it places the caret where it
// does then.
TEST_F(MainWindowViewTest, AFarPageOfALongTextShowsAndHitsTheSameWithItsLinesPacked) {
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("Zeile %1 eines langen Textes.\r\n")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
    const QString file = Root() + "/docs/lang.txt";
    WriteFile(file, text);
    struct Budget {
        size_t was = verbora::WPPageLinesLiveBudget();
        ~Budget() { verbora::WPPageLinesLiveBudget() = was; }
    } budget;
    // Only the page used last stays live.
    verbora::WPPageLinesLiveBudget() = 0;
    Open({file});
    ASSERT_GE(Editor()->PageCount(), 40);
    QScrollBar* bar = Editor()->verticalScrollBar();
    bar->setValue(bar->maximum() * 9 / 10);
    PumpEvents(5);
    verbora::TWPRTFDataBlock* body = Editor()->Memo()->Body();
    auto packedPages = [&] {
        int n = 0;
        for (int32_t i = 0; i < body->_PageListCount(); ++i)
            n += body->GetAPage(i)->LinesPacked() ? 1 : 0;
        return n;
    };
    EXPECT_GE(packedPages(), body->_PageListCount() - 2);
    const QImage packed = Editor()->viewport()->grab().toImage();
    Grab("far_page_lines_packed");
    auto unpackAll = [&] {
        verbora::WPPageLinesLiveBudget() = SIZE_MAX;
        for (int32_t i = 0; i < body->_PageListCount(); ++i)
            body->GetAPage(i)->LineAt(0);
        EXPECT_EQ(packedPages(), 0);
    };
    // Every page live: the same view.
    unpackAll();
    Editor()->Refresh();
    PumpEvents(5);
    EXPECT_TRUE(packed == Editor()->viewport()->grab().toImage());
    // A click in the middle of the view, the pages packed and live.
    const QPoint middle(Editor()->viewport()->width() / 2, Editor()->viewport()->height() / 2);
    auto clickAt = [&] {
        ClickAt(middle);
        return std::make_pair(Editor()->CPParNr(), Editor()->CPPosition());
    };
    verbora::WPPageLinesLiveBudget() = 0;
    verbora::WPPageLinesSafePoint();
    EXPECT_GE(packedPages(), body->_PageListCount() - 1);
    const auto hitPacked = clickAt();
    // A line far down the text.
    const QString line = Editor()->CPPar();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Zeile "))) << line.toStdString();
    EXPECT_GT(line.mid(6, 5).toInt(), 3000 * 3 / 4) << line.toStdString();
    unpackAll();
    EXPECT_EQ(clickAt(), hitPacked);
}

} // namespace
