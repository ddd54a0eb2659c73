// The FTP settings object, its window and the picture upload against a local
// FTPS server started by the test.
#include "app/shell/kt_ftp.h"
#include "ftps_test_server.h"
#include "platform/ini_file.h"
#include "shell_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace kesto::test {
namespace {

// Runs `act` on the modal window once its loop runs.
void WhenModal(std::function<void(QDialog*)> act) {
    // The timer fires only when an event loop runs, so WhenModal has to be called before the
    // dialog opens and blocks. The lambda holds its own copy of act because this function has
    // returned by then.
    QTimer::singleShot(0, qApp, [act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

// Sends one key press per character, because setText would bypass the keyboard handling that the
// typing test is about. The key code is 0; the line edit takes the character from the event's
// text.
void Type(QLineEdit* edit, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

TEST(FtpNormalizeDir, LeadingSlashOnlyWithoutAnySlashTrailingSlashAlways) {
    const std::pair<QString, QString> cases[] = {
        {"bilder", "/bilder/"},
        {"/bilder", "/bilder/"},
        {"a/b", "a/b/"},
        {"/bilder/", "/bilder/"},
        {"", "/"},
        {"a/", "a/"},
        {"/", "/"},
    };
    // "a/b" contains a slash, so it stays relative and only gains the one at the end. The empty
    // name becomes a single "/", not two.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FtpNormalizeDir(in), out) << in.toStdString();
}

TEST(FtpFilterFolderName, EveryListedCharacterBecomesAnUnderscore) {
    const QString bad = QStringLiteral(" \"#$%&*+,./:;<>?\\{}~§ÄÖÜßäöü");
    // Guards the list itself: if the umlauts were read in a wrong encoding, the count would no
    // longer be 28.
    ASSERT_EQ(bad.size(), 28);
    for (const QChar c : bad)
        EXPECT_EQ(FtpFilterFolderName(QStringLiteral("a") + c + QStringLiteral("b")), "a_b")
            << QString(c).toStdString();
    // The é shows that letters outside ASCII are not replaced as such, only the listed ones.
    const std::pair<QString, QString> kept[] = {
        {"Klasse-5a_2025", "Klasse-5a_2025"}, {"(x)!'=@[]^`|", "(x)!'=@[]^`|"}, {"é", "é"}};
    for (const auto& [in, out] : kept)
        EXPECT_EQ(FtpFilterFolderName(in), out);
}

TEST(TfrmKtFTPOptions, TypingTheFolderNameReplacesCharactersAtOnce) {
    TKtFtp ftp;
    TfrmKtFTPOptions form(&ftp);
    Type(form.edtFolderName, QStringLiteral("Klasse 5ä"));
    EXPECT_EQ(form.edtFolderName->text(), "Klasse_5_");
    // Position 6 lies just behind "Klasse". After the insertion the cursor must stand at 7; a
    // replacement that set the whole text anew would leave it at the end and disturb typing in the
    // middle.
    form.edtFolderName->setCursorPosition(6);
    Type(form.edtFolderName, QStringLiteral("/"));
    EXPECT_EQ(form.edtFolderName->text(), "Klasse__5_");
    EXPECT_EQ(form.edtFolderName->cursorPosition(), 7);
    EXPECT_EQ(form.windowTitle(), "Bilder veröffentlichen");
    EXPECT_EQ(form.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.chkPassive->isChecked());
}

class KtFtpFixture : public ShellFixture {
protected:
    // Asks KtProg() on each call, so it works only after StartProgram() has succeeded.
    QString Registry() const { return KtProg()->RegistryFile(); }
};

TEST_F(KtFtpFixture, SettingsLiveInSectionFtpWithoutUserAndPassword) {
    ASSERT_TRUE(StartProgram());
    TKtFtp fresh;
    // Set against the default on purpose: LoadData has to bring back true when the key is missing,
    // not just leave the field alone.
    fresh.FTPPassive = false;
    fresh.LoadData();
    EXPECT_EQ(fresh.FTPHost, "");
    EXPECT_EQ(fresh.FTPSubDir, "");
    EXPECT_TRUE(fresh.FTPPassive);

    TKtFtp ftp;
    ftp.FTPHost = "ftp.schule.example";
    ftp.FTPSubDir = "/bilder/";
    ftp.FTPUserID = "lehrer";
    ftp.FTPPassword = "GeheimesWort";
    ftp.FTPPassive = false;
    ftp.SaveData();
    // Searches the raw bytes, so user name and password would be found under whatever key or
    // section they were written.
    const QByteArray bytes = ReadFile(Registry());
    EXPECT_FALSE(bytes.contains("lehrer"));
    EXPECT_FALSE(bytes.contains("GeheimesWort"));
    platform::IniFile ini(Registry());
    ASSERT_EQ(ini.Load(), platform::IniLoadResult::Ok);
    EXPECT_EQ(ini.ReadSection(u"FTP"), QStringList({"FTPHOST", "FTPSUBDIR", "FTPPASSIV"}));
    EXPECT_EQ(ini.ReadString(u"FTP", u"FTPHOST"), "ftp.schule.example");

    TKtFtp loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.FTPHost, "ftp.schule.example");
    EXPECT_EQ(loaded.FTPSubDir, "/bilder/");
    EXPECT_FALSE(loaded.FTPPassive);
    EXPECT_EQ(loaded.FTPUserID, "");

    TKtFtp off;
    // With MSaveData off, both directions do nothing: the stored host is not read, and "anders"
    // does not replace it, as the reload below shows.
    off.MSaveData = false;
    off.LoadData();
    EXPECT_EQ(off.FTPHost, "");
    off.FTPHost = "anders";
    off.SaveData();
    loaded.LoadData();
    EXPECT_EQ(loaded.FTPHost, "ftp.schule.example");
}

TEST_F(KtFtpFixture, DialogSavesOnlyWhenClosedWithOk) {
    ASSERT_TRUE(StartProgram());
    TKtFtp ftp;
    // The cancelled round comes first, while the settings are still empty; after a saved round,
    // "verworfen" being discarded could not be told by empty fields.
    for (const bool ok : {false, true}) {
        // Queued before DLGFTPOptions, which blocks until the window is closed.
        WhenModal([ok](QDialog* d) {
            auto* host = d->findChild<QLineEdit*>("edtHost");
            auto* dir = d->findChild<QLineEdit*>("edtSubDir");
            auto* user = d->findChild<QLineEdit*>("edtUser");
            host->setText(ok ? "gesichert" : "verworfen");
            dir->setText("bilder");
            user->setText("lehrer");
            if (ok)
                static_cast<TfrmKtFTPOptions*>(d)->btnClose->click();
            else
                d->reject();
        });
        EXPECT_EQ(ftp.DLGFTPOptions(QStringLiteral("/tmp")), ok);
        // A fresh object sees what reached the settings file, not what is still held in ftp.
        TKtFtp stored;
        stored.LoadData();
        EXPECT_EQ(stored.FTPHost, ok ? "gesichert" : "");
        EXPECT_EQ(stored.FTPSubDir, ok ? "/bilder/" : "");
    }
    EXPECT_FALSE(ReadFile(Registry()).contains("lehrer"));
}

TEST_F(KtFtpFixture, UploadAsksForHostAndFolderNameFirst) {
    ASSERT_TRUE(StartProgram());
    TKtFtp ftp;
    TfrmKtFTPOptions form(&ftp);
    form.edtFolderName->setText("Fest");
    form.Upload();
    EXPECT_EQ(Ui.Plain, QStringList{"Bitte kontrollieren Sie die Zugangsdaten."});
    // focusWidget() names the child that last received setFocus, so this works although the form
    // is never shown.
    EXPECT_EQ(form.focusWidget(), form.edtHost);
    form.edtHost->setText("127.0.0.1");
    // Blanks alone count as no name.
    form.edtFolderName->setText("  ");
    form.Upload();
    // value(1) gives an empty string if the second message is missing, where an index would go out
    // of range.
    EXPECT_EQ(Ui.Plain.value(1),
              "Bitte geben Sie zunächst einen Namen für den neuen Bilderordner ein.");
    EXPECT_EQ(form.focusWidget(), form.edtFolderName);
    EXPECT_EQ(ftp.FTPHost, ""); // nothing copied before both are there
}

TEST_F(KtFtpFixture, UploadPutsEveryFileOfTheTreeIntoOneServerFolder) {
    ASSERT_TRUE(StartProgram());
    FtpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    const QString pics = Root() + "/bilder";
    WriteFile(pics + "/a.jpg", "A");
    WriteFile(pics + "/ohne_endung", "O");
    WriteFile(pics + "/fahrt/b.jpg", "B");
    WriteFile(pics + "/fahrt/tag2/c.png", "C");
    WriteFile(pics + "/fahrt/tag2/a.jpg", "A2"); // same name: one of the two stays

    TKtFtp ftp;
    TfrmKtFTPOptions form(&ftp);
    // Points the form at the test server: its port, its certificate file and a limit of ten
    // seconds. These are set directly on the form, not through its input fields.
    form.FPort = server.Port();
    form.FCaFile = FtpsTestServer::CertFile();
    form.FTimeoutSeconds = 10;
    form.FUploadDir = pics;
    form.edtHost->setText("127.0.0.1");
    form.edtSubDir->setText("web");
    form.edtUser->setText("lehrer");
    form.edtPassword->setText("geheim");
    // The blanks around the name are trimmed, so the folder on the server is Klasse_5.
    form.edtFolderName->setText(" Klasse_5 ");
    form.Upload();
    EXPECT_EQ(Ui.Plain, QStringList{"Datenübertragung abgeschlossen."});
    // Upload copies the input into the settings object and normalises the folder on the way: "web"
    // becomes "/web/".
    EXPECT_EQ(ftp.FTPSubDir, "/web/");
    EXPECT_EQ(ftp.FTPPassword, "geheim");
    const QDir target(server.Root() + "/web/Klasse_5");
    // Five local files give four names, since subfolders are flattened and the two a.jpg share one
    // place.
    EXPECT_EQ(target.entryList(QDir::Files, QDir::Name),
              QStringList({"a.jpg", "b.jpg", "c.png", "ohne_endung"}));
    EXPECT_EQ(ReadFile(target.filePath("b.jpg")), "B");
    EXPECT_TRUE(
        QStringList({"A", "A2"}).contains(QString::fromLatin1(ReadFile(target.filePath("a.jpg")))));

    // Emptied so that the next comparison sees the second upload's message alone.
    Ui.Plain.clear();
    form.edtPassword->setText("falsch");
    form.Upload();
    EXPECT_EQ(
        Ui.Plain,
        QStringList{"Fehler beim Verbindungsaufbau. Bitte kontrollieren Sie die Zugangsdaten."});
    // Without a picture folder nothing is uploaded, least of all the current folder.
    form.FUploadDir.clear();
    form.edtPassword->setText("geheim");
    form.edtFolderName->setText("leer");
    form.Upload();
    // The folder name is new, so its absence shows that not even an empty folder was made.
    EXPECT_FALSE(QDir(server.Root() + "/web/leer").exists());
}

TEST_F(KtFtpFixture, AServerThatBreaksOffGivesTheTransferError) {
    ASSERT_TRUE(StartProgram());
    FtpsTestServer server(QStringLiteral("drop"));
    ASSERT_GT(server.Port(), 0);
    const QString pics = Root() + "/bilder";
    // 2 << 20 is 2097152 bytes, far more than the tiny files of the test before.
    WriteFile(pics + "/gross.jpg", QByteArray(2 << 20, 'g'));
    TKtFtp ftp;
    TfrmKtFTPOptions form(&ftp);
    form.FPort = server.Port();
    form.FCaFile = FtpsTestServer::CertFile();
    form.FTimeoutSeconds = 10;
    form.FUploadDir = pics;
    form.edtHost->setText("127.0.0.1");
    form.edtUser->setText("lehrer");
    form.edtPassword->setText("geheim");
    form.edtFolderName->setText("x");
    form.Upload();
    // This text differs from the one for a failed login, so the user can tell a broken transfer
    // from wrong access data.
    EXPECT_EQ(Ui.Plain, QStringList{"Fehler bei der Datenübertragung"});
}

} // namespace
} // namespace kesto::test
