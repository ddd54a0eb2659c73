/*
 * Uploads the files of a local folder tree into one folder on an FTP server, with a dialog for the
 * access data. One TKtFtp object, created by KtFtpStartup, holds the settings. DLGFTPOptions fills
 * it from the program's settings file, runs the dialog on it and writes it back when the dialog is
 * accepted. Upload copies the fields into the same object before it builds the transfer list.
 * Host, directory and passive mode are stored; user name and password stay in the object and last
 * no longer than it does.
 */
#include "app/shell/kt_ftp.h"

#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "platform/ftp/ftp_upload.h"
#include "platform/ini_file.h"
#include "platform/widgets/message_box.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kesto {

namespace kp = platform;

namespace {
// These spellings are the section and keys in the settings file; after a change, values saved
// earlier would no longer be found.
const QString kSection = QStringLiteral("FTP");
const QString kKeyHost = QStringLiteral("FTPHOST");
const QString kKeySubDir = QStringLiteral("FTPSUBDIR");
const QString kKeyPassive = QStringLiteral("FTPPASSIV");

const QString kCheckAccess = QStringLiteral("Bitte kontrollieren Sie die Zugangsdaten.");
const QString kNameFirst =
    QStringLiteral("Bitte geben Sie zunächst einen Namen für den neuen Bilderordner ein.");
const QString kConnectionError =
    QStringLiteral("Fehler beim Verbindungsaufbau. Bitte kontrollieren Sie die Zugangsdaten.");
const QString kTransferError = QStringLiteral("Fehler bei der Datenübertragung");
const QString kTransferDone = QStringLiteral("Datenübertragung abgeschlossen.");

// Characters a picture folder name must not hold.
const QString kBadNameChars = QStringLiteral(" \"#$%&*+,./:;<>?\\{}~§ÄÖÜßäöü");

// Holds the one settings object, empty until start-up. As a static inside the function it is built
// at the first call, independent of the order in which other globals are set up.
std::unique_ptr<TKtFtp>& Instance() {
    static std::unique_ptr<TKtFtp> ftp;
    return ftp;
}
} // namespace

QString FtpNormalizeDir(const QString& dir) {
    // The leading slash is added first, so an empty text becomes "/" and then needs no second one.
    // "bilder" becomes "/bilder/". Upload relies on the closing slash when it appends the folder
    // name.
    QString out = dir;
    if (!out.contains(u'/')) out.prepend(u'/');
    if (!out.endsWith(u'/')) out.append(u'/');
    return out;
}

// Each bad character is replaced by one underscore and none is removed, so "Größe 1" becomes
// "Gr__e_1". The equal length matters to FilterFolderName, which puts the caret back at its old
// position.
QString FtpFilterFolderName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (kBadNameChars.contains(c)) c = u'_';
    return out;
}

// --- TKtFtp -------------------------------------------------------------------

void TKtFtp::LoadData() {
    // Each early return leaves the fields as they are, so with saving switched off the object
    // keeps the values of the last dialog.
    if (!MSaveData) return;
    TKtProg* prog = KtProg();
    if (!prog) return;
    kp::IniFile ini(prog->RegistryFile());
    ini.Load();
    FTPHost = ini.ReadString(kSection, kKeyHost, QString());
    FTPSubDir = ini.ReadString(kSection, kKeySubDir, QString());
    // Passive mode is on when the file has no value for it, in line with the check box's initial
    // state.
    FTPPassive = ini.ReadBool(kSection, kKeyPassive, true);
}

void TKtFtp::SaveData() {
    if (!MSaveData) return;
    TKtProg* prog = KtProg();
    if (!prog) return;
    const QString file = prog->RegistryFile();
    // The settings file's folder may not exist yet, and it has to be there before the file can be
    // saved.
    ForceDir(QFileInfo(file).absolutePath());
    kp::IniFile ini(file);
    // An unreadable store is left alone rather than replaced by these three values.
    if (ini.Load() == kp::IniLoadResult::Unreadable) return;
    // User name and password are left out on purpose: the dialog tells the user that they are not
    // stored.
    ini.WriteString(kSection, kKeyHost, FTPHost);
    ini.WriteString(kSection, kKeySubDir, FTPSubDir);
    ini.WriteBool(kSection, kKeyPassive, FTPPassive);
    ini.Save();
}

bool TKtFtp::DLGFTPOptions(const QString& folder) {
    // Loading comes first because the dialog takes its fields from this object. Saving depends on
    // acceptance, so leaving with Escape writes nothing to the file, even after an upload.
    LoadData();
    TfrmKtFTPOptions form(this);
    const bool ok = form.execute(folder);
    if (ok) SaveData();
    return ok;
}

// --- the window -----------------------------------------------------------------

TfrmKtFTPOptions::TfrmKtFTPOptions(TKtFtp* ftp, QWidget* parent) : QDialog(parent), FFtp(ftp) {
    setWindowTitle(QStringLiteral("Bilder veröffentlichen"));
    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(QStringLiteral(
        "Hier laden Sie alle Bilder des gewählten Ordners samt Unterordnern in einen neuen "
        "Ordner auf Ihrem Webserver. Die Verbindung ist verschlüsselt; Benutzername und "
        "Kennwort werden nicht gespeichert."));
    info->setWordWrap(true);
    layout->addWidget(info);

    // Widgets and inner layouts are created without a parent. Adding them to a layout that belongs
    // to the dialog or the group box hands them over, and they are deleted along with the dialog.
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name für\nBilderordner")));
    edtFolderName = new QLineEdit;
    edtFolderName->setObjectName(QStringLiteral("edtFolderName"));
    edtFolderName->setToolTip(QStringLiteral(
        "Name für Bilderordner eintragen\n\n(Keine Umlaute, Leer- und Sonderzeichen)"));
    nameRow->addWidget(edtFolderName);
    layout->addLayout(nameRow);

    auto* group = new QGroupBox(QStringLiteral(" FTP-Zugangsdaten "));
    auto* grid = new QGridLayout(group);
    // Adds one row of caption and edit field to the grid and returns the edit, so that the caller
    // can keep it in a member. The object name lets the field be found from outside by findChild.
    const auto addEntry = [grid](int row, const QString& caption, const char* name) {
        grid->addWidget(new QLabel(caption), row, 0);
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(edit, row, 1);
        return edit;
    };
    edtHost = addEntry(0, QStringLiteral("FTP-Host"), "edtHost");
    edtSubDir = addEntry(1, QStringLiteral("Verzeichnis"), "edtSubDir");
    edtUser = addEntry(2, QStringLiteral("FTP-Benutzername"), "edtUser");
    edtPassword = addEntry(3, QStringLiteral("FTP-Kennwort"), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    chkPassive = new QCheckBox(QStringLiteral(" Passiven FTP verwenden"));
    chkPassive->setChecked(true);
    grid->addWidget(chkPassive, 4, 1);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    btnUpload = new QPushButton(QStringLiteral(" Bilder hochladen"));
    btnUpload->setToolTip(QStringLiteral("Datenübertragung starten"));
    btnClose = new QPushButton(QStringLiteral(" Schließen"));
    btnClose->setToolTip(QStringLiteral("Übertragung beenden"));
    buttons->addStretch();
    buttons->addWidget(btnUpload);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // textEdited fires for the user's own input and not for setText, so the correction made in
    // FilterFolderName does not call it again.
    connect(edtFolderName, &QLineEdit::textEdited, this,
            [this](const QString& text) { FilterFolderName(text); });
    connect(btnUpload, &QPushButton::clicked, this, [this] { Upload(); });
    // Closing by this button accepts the dialog, which is what makes execute copy the fields and
    // DLGFTPOptions save them.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmKtFTPOptions::FilterFolderName(const QString& text) {
    const QString filtered = FtpFilterFolderName(text);
    if (filtered == text) return;
    // Same length: the caret stays where it was.
    const int caret = edtFolderName->cursorPosition();
    // setText moves the caret to the end, which would disturb typing in the middle of the name;
    // hence the position saved before and restored after.
    edtFolderName->setText(filtered);
    edtFolderName->setCursorPosition(caret);
}

// Both Upload and execute go through here, so the directory in the object is normalized whichever
// way it is taken over. The edit field keeps the text as the user typed it.
void TfrmKtFTPOptions::CopyToSettings() {
    FFtp->FTPHost = edtHost->text();
    FFtp->FTPSubDir = FtpNormalizeDir(edtSubDir->text());
    FFtp->FTPUserID = edtUser->text();
    FFtp->FTPPassword = edtPassword->text();
    FFtp->FTPPassive = chkPassive->isChecked();
}

bool TfrmKtFTPOptions::execute(const QString& folder) {
    FUploadDir = folder;
    edtHost->setText(FFtp->FTPHost);
    edtSubDir->setText(FFtp->FTPSubDir);
    // User name and password come from the object, so they are filled in again when the dialog is
    // reopened during the same run.
    edtUser->setText(FFtp->FTPUserID);
    edtPassword->setText(FFtp->FTPPassword);
    chkPassive->setChecked(FFtp->FTPPassive);
    // A rejected dialog skips the copy; what an earlier upload put into the object remains there.
    if (exec() != QDialog::Accepted) return false;
    CopyToSettings();
    return true;
}

// Runs the whole transfer while the dialog stays open, so the user can correct the data and start
// again. Host and folder name are required; an empty user name or password is passed on as it is.
void TfrmKtFTPOptions::Upload() {
    if (edtHost->text().isEmpty()) {
        kp::ShowPlainMessage(kCheckAccess);
        edtHost->setFocus();
        return;
    }
    if (edtFolderName->text().trimmed().isEmpty()) {
        kp::ShowPlainMessage(kNameFirst);
        edtFolderName->setFocus();
        return;
    }
    CopyToSettings();

    // Every file of the folder and its sub-folders; "*" is what "*.*"
    // means to the user: files without an extension are pictures too.
    QStringList files;
    // No folder is no files (not the current folder's).
    if (!FUploadDir.isEmpty()) FindFiles(FUploadDir, QStringLiteral("*"), files, false, false);
    // The directory ends with a slash after CopyToSettings, so "/bilder/" and "Fest" join to
    // "/bilder/Fest".
    const QString target = FFtp->FTPSubDir + edtFolderName->text().trimmed();
    std::vector<kp::FtpUploadItem> items;
    items.reserve(static_cast<size_t>(files.size()));
    // Each item gets the same target and its bare file name, so pictures from sub-folders land
    // directly in the new folder and the local tree is not rebuilt.
    for (const QString& file : files)
        items.push_back({file, target, QFileInfo(file).fileName()});

    kp::FtpUploadSettings settings;
    settings.Host = FFtp->FTPHost;
    settings.Port = FPort;
    settings.User = FFtp->FTPUserID;
    settings.Password = FFtp->FTPPassword;
    settings.Passive = FFtp->FTPPassive;
    settings.CaFile = FCaFile;
    // One value serves both limits: the wait for the connection and the wait while a transfer
    // stands still.
    settings.ConnectTimeoutSeconds = FTimeoutSeconds;
    settings.StallTimeoutSeconds = FTimeoutSeconds;

    QProgressDialog progress(QStringLiteral("Bilder werden übertragen ..."),
                             QStringLiteral("Abbrechen"), 0, static_cast<int>(items.size()), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    // Without this, Qt would hold the progress window back for its default delay and a short
    // transfer might show none.
    progress.setMinimumDuration(0);
    const kp::FtpUploadOutcome outcome =
        kp::FtpUpload(settings, items, [&progress](int index, int) {
            progress.setValue(index);
            // Handles waiting events between progress reports, so that the window is repainted and
            // a click on "Abbrechen" is noticed. Returning false then asks the upload to stop.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    // Closes the progress window before the result is shown, so the message does not appear over
    // it.
    progress.reset();
    // There is no default branch: a result not named here ends without a message.
    switch (outcome.Result) {
    case kp::FtpUploadResult::Done:
        kp::ShowPlainMessage(kTransferDone);
        break;
    case kp::FtpUploadResult::ConnectionError:
        kp::ShowPlainMessage(kConnectionError);
        break;
    case kp::FtpUploadResult::TransferError:
        kp::ShowPlainMessage(kTransferError);
        break;
    }
}

// --- unit ---------------------------------------------------------------------------

TKtFtp* KtFtp() {
    // Null before KtFtpStartup and after KtFtpShutdown, so a caller outside that span has to test
    // it.
    return Instance().get();
}
void KtFtpStartup() {
    // A second call replaces the object along with its user name and password, and pointers from
    // an earlier KtFtp call are no longer valid.
    Instance() = std::make_unique<TKtFtp>();
}
void KtFtpShutdown() {
    Instance().reset();
}

} // namespace kesto
