/*
 * Tests the shell's dialogs by running them modally and playing the user from inside. A test
 * queues its input with WhenShown and then calls execute, which blocks in the dialog's event loop
 * until the queued action closes it and then returns the answer. The input must therefore be
 * queued before execute, because a modal call without it would wait for a real user. Link handling
 * is tested without showing a window, by sending the label's signal directly.
 */
#include "app/shell/info_dialogs.h"
#include "app/shell/password_dialogs.h"
#include "app/shell/task_dialog.h"
#include "platform/widgets/url_opener.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace kesto;

namespace {
// Runs `act` once the dialog's modal loop is running.
void WhenShown(QDialog& d, std::function<void()> act) {
    // A zero timer fires as soon as an event loop runs, here the modal one, so act finds the
    // dialog visible. With d as its context the call is dropped if the dialog is destroyed first.
    // act itself is copied, but whatever it captured by reference has to live until the modal call
    // returns.
    QTimer::singleShot(0, &d, [&d, act] {
        EXPECT_TRUE(d.isVisible());
        act();
    });
}
} // namespace

TEST(Dialogs, PasswordPromptAnswersEntryOrNothing) {
    struct Case {
        const char* text;
        bool ok;
        QString expected;
    };
    // The same text is confirmed once and dismissed once, so the empty answer of the second round
    // shows that closing the window discards what was typed.
    const Case cases[] = {{"Geheim", true, QStringLiteral("Geheim")}, {"Geheim", false, QString()}};
    for (const Case& c : cases) {
        TfrmKtGetKennwort d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Bitte Kennwort eingeben"));
        WhenShown(d, [&] {
            EXPECT_TRUE(d.PasswordEdit()->text().isEmpty());
            EXPECT_EQ(d.PasswordEdit()->echoMode(), QLineEdit::Password);
            d.PasswordEdit()->setText(c.text);
            if (c.ok)
                d.OkButton()->click();
            else
                d.reject(); // the window's close box
        });
        EXPECT_EQ(d.execute("Programmkennwort", QString()), c.expected);
        EXPECT_EQ(d.TitleLabel()->text(), QStringLiteral("Programmkennwort"));
        // With an empty second argument the dialog shows its standard explanation.
        EXPECT_TRUE(
            d.TextLabel()->text().startsWith("Die gewünschte Funktion ist nur für Personen"));
    }
}

TEST(Dialogs, SQLiteKeyPromptAnswersCancelText) {
    // One object runs twice: the key of the second run must replace the cancelled answer of the
    // first. Cancelling has a text of its own here, which an empty string could not convey.
    TfrmKtPasswordGetSQLite d;
    WhenShown(d, [&] { d.reject(); });
    EXPECT_EQ(d.execute("Kesto Text", "/tmp/ordner/Module.kttbs"), QStringLiteral("***Cancel***"));
    // Only the file's name is shown, without its folder.
    EXPECT_EQ(d.FileLabel()->text(), QStringLiteral("Module.kttbs"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Kesto Text"));
    WhenShown(d, [&] {
        d.PasswordEdit()->setText("k3y");
        d.OkButton()->click();
    });
    EXPECT_EQ(d.execute("Kesto Text", "/tmp/a.db"), QStringLiteral("k3y"));
}

TEST(Dialogs, DatabasePromptShowsTheDatabase) {
    TfrmKtPasswordGetDB d;
    d.ProgramName = "Kesto Text";
    d.DatabaseName = "Schule.db";
    // Text is entered before cancelling, so the empty result shows that it was thrown away.
    WhenShown(d, [&] {
        d.PasswordEdit()->setText("x");
        d.CancelButton()->click();
    });
    EXPECT_EQ(d.execute(), QString());
    EXPECT_EQ(d.DatabaseLabel()->text(), QStringLiteral("Datenbank: Schule.db"));
    EXPECT_EQ(d.OkButton()->text(), QStringLiteral("Weiter"));
}

TEST(Dialogs, PasswordChangeSavesOnlyAgreeingEntries) {
    TfrmKtKennwortChange d;
    struct Case {
        const char* first;
        const char* second;
        bool enabled;
    };
    // Saving takes two equal entries that are not empty. Two empty fields agree but do not count,
    // and "Abc" against "abc" shows that case matters.
    const Case cases[] = {{"", "", false},      {"abc", "", false}, {"abc", "abd", false},
                          {"abc", "abc", true}, {"", "abc", false}, {"Abc", "abc", false}};
    for (const Case& c : cases) {
        d.NewEdit()->setText(c.first);
        d.RepeatEdit()->setText(c.second);
        EXPECT_EQ(d.SaveButton()->isEnabled(), c.enabled) << c.first << "/" << c.second;
    }
    d.ProgramName = "Kesto Text";
    WhenShown(d, [&] {
        // A disabled Qt button ignores click(), so the dialog can end through this button only
        // after both fields agree.
        EXPECT_FALSE(d.SaveButton()->isEnabled());
        d.NewEdit()->setText("neu");
        d.RepeatEdit()->setText("neu");
        d.SaveButton()->click();
    });
    EXPECT_EQ(d.execute(), QStringLiteral("neu"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral(" Kesto Text"));
}

TEST(Dialogs, InformationWindow) {
    TfrmKtPInfoFRM d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral(" Infos zum Programm"));
    // An empty heading falls back to the program's name, and the last field, when true, adds "
    // (P)" to the version.
    d.Prepare(QString(), TProgramInfo{"Kesto Text", "1.2", "© Kestel Software", true});
    EXPECT_EQ(d.TitleLabel()->text(), QStringLiteral("Kesto Text"));
    EXPECT_EQ(d.VersionLabel()->text(), QStringLiteral("Version 1.2 (P)"));
    d.Prepare("Über", TProgramInfo{"Kesto Text", "1.2", "", false});
    EXPECT_EQ(d.TitleLabel()->text(), QStringLiteral("Über"));
    EXPECT_EQ(d.VersionLabel()->text(), QStringLiteral("Version 1.2"));
    EXPECT_TRUE(d.LinkLabel()->text().contains(kMakerHomePage));
}

// The links of the information window and of a task dialog's text go
// through the program's one URL opener.
TEST(Dialogs, LinksOpenThroughTheUrlOpener) {
    QList<QUrl> opened;
    // The hook is shared by the whole process, so the old one is kept and put back before the
    // results are compared.
    const platform::TUrlOpener oldOpener = platform::UrlOpenerHook();
    platform::UrlOpenerHook() = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    TfrmKtPInfoFRM info;
    // linkActivated is the signal QLabel sends when a link is clicked; sending it by hand needs
    // neither a visible window nor a mouse.
    Q_EMIT info.LinkLabel()->linkActivated(kMakerHomePage);
    TTaskMessage m;
    m.Instruction = "Hinweis";
    m.Content = "Siehe <a href=\"https://example.org/hilfe\">Hilfe</a>";
    TKtTaskDialog task;
    task.SetMessage(m);
    // The label with the message text is found by its anchor. The expected list holds this address
    // once, so exactly one label may contain it.
    for (QLabel* label : task.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("<a href")))
            Q_EMIT label->linkActivated(QStringLiteral("https://example.org/hilfe"));
    platform::UrlOpenerHook() = oldOpener;
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(kMakerHomePage), QUrl("https://example.org/hilfe")}));
}

TEST(Dialogs, TaskDialogButtonsAnswerTheirIdentifiers) {
    TTaskMessage m;
    m.Title = "Kesto Text";
    m.Instruction = "Frage";
    m.Content = "Text <b>fett</b>";
    m.Kind = TTaskKind::Question;
    m.CommandLinks = {"Weiter", "Abbrechen"};
    // The default is given in the same numbers that Execute returns: 100 for the first command
    // link, 101 for the second. So "Abbrechen" is the default here.
    m.DefaultButton = 101;
    for (int pressed : {0, 1}) {
        TKtTaskDialog d;
        d.SetMessage(m);
        ASSERT_EQ(d.Buttons().size(), 2);
        EXPECT_TRUE(d.Buttons()[1]->isDefault());
        EXPECT_FALSE(d.Buttons()[0]->isDefault());
        WhenShown(d, [&] { d.Buttons()[pressed]->click(); });
        EXPECT_EQ(d.Execute(), 100 + pressed);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Kesto Text"));
    }
    // Enter at once chooses the default, the second button.
    TKtTaskDialog enter;
    enter.SetMessage(m);
    WhenShown(enter, [&] {
        // The key goes to the dialog and not to a button, so the dialog itself has to pass Enter
        // on to the default.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&enter, &press);
    });
    EXPECT_EQ(enter.Execute(), 101);

    TKtTaskDialog closed;
    closed.SetMessage(m);
    // Closing the window has an answer of its own and must not count as the default button.
    WhenShown(closed, [&] { closed.reject(); });
    EXPECT_EQ(closed.Execute(), kTaskClosed);

    // A message without command links gets a single OK button, so the user can still answer it.
    TTaskMessage info;
    info.Instruction = "Hinweis";
    TKtTaskDialog ok;
    ok.SetMessage(info);
    ASSERT_EQ(ok.Buttons().size(), 1);
    EXPECT_EQ(ok.Buttons()[0]->text(), QStringLiteral("OK"));
    WhenShown(ok, [&] { ok.Buttons()[0]->click(); });
    EXPECT_EQ(ok.Execute(), kTaskOk);
}
