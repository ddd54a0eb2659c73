#pragma once
// The web update: fetches the control file from the download server over
// verified HTTPS, compares versions, streams a newer version to disk,
// checks it against the control file's size and SHA-256 and only then hands
// it to the desktop (the package installer) through the program's opener.
// Afterwards the server is told which program fetched an update.
//
// Every transfer runs in a local event loop, so the caller (the wizard)
// waits for the answer while the window keeps painting.
#include "app/shell/web_update_control.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace kesto {

// The wizard's texts and ours for what its texts do not cover.
inline const QString kWebUpdateWizardCaption = QStringLiteral("Online-Update");
inline const QString kWebUpdateStartText =
    QStringLiteral("Klicken Sie auf Start, um mit der Updateprüfung zu beginnen...");
inline const QString kWebUpdateNoNewVersion = QStringLiteral("Keine neue Version verfügbar.");
inline const QString kWebUpdateUnreachable =
    QStringLiteral("Konnte den Updateserver nicht erreichen");
inline const QString kWebUpdateComplete = QStringLiteral("Update ist komplett ...");
inline const QString kWebUpdateMalformed =
    QStringLiteral("Die Updateinformationen des Servers sind fehlerhaft.");
inline const QString kWebUpdateDownloadFailed =
    QStringLiteral("Das Update konnte nicht heruntergeladen werden.");
inline const QString kWebUpdateCheckFailed =
    QStringLiteral("Die heruntergeladene Datei ist fehlerhaft und wurde gelöscht.");
inline const QString kWebUpdateOpenFailed =
    QStringLiteral("Das Update konnte nicht zur Installation übergeben werden.");

// Where the control file lies on the server and the action told about a
// fetched update.
inline const QString kWebUpdateControlPath = QStringLiteral("/updates/TEXT_update.inf");
inline const QString kWebUpdatePostAction = QStringLiteral("download_update.php");
inline const QString kWebUpdateLogFile = QStringLiteral("WUPDATE.LOG");
inline const QString kDefaultWebUpdateServer =
    QStringLiteral("https://download.kestel-software.de");

// The download server ("https://host[:port]"): the one setting of the web
// update. Tests point it at a local server.
QString WebUpdateServer();
void SetWebUpdateServer(const QString& server);

enum class TWebUpdateOutcome {
    Unreachable,    // the control file could not be fetched
    Malformed,      // the control file is not one
    NoNewVersion,   // the installed version is as new or newer
    DownloadFailed, // the update could not be fetched
    CheckFailed,    // the fetched file has the wrong size or hash: deleted
    OpenFailed,     // the desktop did not take the file
    Handed,         // the checked file went to the package installer
};

struct TWebUpdateResult {
    TWebUpdateOutcome Outcome = TWebUpdateOutcome::Unreachable;
    QString Message; // what the wizard shows
    QString File;    // the checked file handed over (Handed only)
};

// Told to the server after an update was handed over.
struct TPostUpdateInfo {
    QString Action;  // relative to the server
    QByteArray Data; // form data, percent-encoded
    bool Enabled = false;
};

class TWebUpdate {
public:
    TWebUpdate();
    ~TWebUpdate();
    TWebUpdate(const TWebUpdate&) = delete;
    TWebUpdate& operator=(const TWebUpdate&) = delete;

    QString Server = WebUpdateServer();
    QString ControlFile = kWebUpdateControlPath;
    QString InstalledVersion;
    QString TempDir;       // where the update is stored; must exist
    QString LogFile;       // appended to; empty: no log
    int TimeoutMs = 30000; // longest time without any data
    TPostUpdateInfo PostUpdateInfo;

    // "PG=" + name + "&PV=" + version + "&LN=", each value in cp1252 and
    // percent-encoded.
    static QByteArray PostUpdateData(const QString& name, const QString& version);

    // Checks for a newer version and hands it over.
    TWebUpdateResult Run();

private:
    enum class Fetch { Ok, Unreachable, Failed, TooLong };
    QUrl ServerUrl(const QString& path) const;
    QNetworkRequest Request(const QUrl& url) const;
    // Fetches `url` into memory, at most `limit` bytes.
    Fetch FetchBytes(const QUrl& url, qint64 limit, QByteArray& bytes);
    // Streams `url` into `file`, checking size and hash; deletes the file on
    // any failure.
    TWebUpdateOutcome Download(const QUrl& url, const TUpdateControl& control, const QString& file);
    Fetch Wait(QNetworkReply* reply);
    void Post();
    void Log(const QString& line) const;

    std::unique_ptr<QNetworkAccessManager> FManager;
};

} // namespace kesto
