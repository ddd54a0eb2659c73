// The FTP publishing facility: the settings object with its registry store
// and the window that uploads every file of a picture folder into a new
// folder on an FTP server (over TLS, see platform/ftp).
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kesto {

// A server folder as the upload uses it: a leading "/" when it holds no "/"
// at all, and always a trailing "/".
QString FtpNormalizeDir(const QString& dir);
// The picture folder name with every character the server might not take
// (blank, umlauts, punctuation) replaced by "_".
QString FtpFilterFolderName(const QString& name);

class TKtFtp {
public:
    QString FTPHost;
    QString FTPSubDir;
    QString FTPUserID;   // never stored
    QString FTPPassword; // never stored
    bool FTPPassive = true;
    bool MSaveData = true;

    // Host, folder and passive flag from / to section "FTP" of the user's
    // registry file (only while MSaveData).
    void LoadData();
    void SaveData();
    // Loads the settings, shows the window for `folder` and saves the
    // settings when it answers true.
    bool DLGFTPOptions(const QString& folder);
};

class TfrmKtFTPOptions : public QDialog {
public:
    explicit TfrmKtFTPOptions(TKtFtp* ftp, QWidget* parent = nullptr);

    // Fills the entries from the settings object and shows the window
    // modally; on OK copies the entries back. True on OK.
    bool execute(const QString& folder);
    // " Bilder hochladen".
    void Upload();

    // The server port (21) and extra trusted certificates; tests use a
    // local server.
    int FPort = 21;
    QString FCaFile;
    long FTimeoutSeconds = 30;

    QString FUploadDir;
    QLineEdit* edtFolderName = nullptr;
    QLineEdit* edtHost = nullptr;
    QLineEdit* edtSubDir = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;
    QCheckBox* chkPassive = nullptr;
    QPushButton* btnUpload = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void CopyToSettings();
    void FilterFolderName(const QString& text);

    TKtFtp* FFtp;
};

// The settings object made at start-up and freed at shut-down.
TKtFtp* KtFtp();
void KtFtpStartup();
void KtFtpShutdown();

} // namespace kesto
