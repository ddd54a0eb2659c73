// Uploads a list of local files to an FTP server over explicit TLS (the
// connection is refused when the server offers no TLS). All files go over
// one connection, which is kept open from the first file to the last.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace kesto::platform {

struct FtpUploadItem {
    QString LocalFile;
    QString TargetDir;  // "/bilder/klasse/" (absolute) or "bilder/" (below the login folder)
    QString TargetName; // the file's name on the server, without folder
};

struct FtpUploadSettings {
    QString Host;
    int Port = 21;
    QString User, Password;
    bool Passive = true;
    // Certificates to trust besides the system's (a PEM file); empty: the system's only.
    QString CaFile;
    long ConnectTimeoutSeconds = 30;
    // A transfer that moves no byte for this long is broken off.
    long StallTimeoutSeconds = 60;
};

enum class FtpUploadResult {
    Done,
    ConnectionError, // no connection, no TLS, certificate refused or login refused
    TransferError,   // connected, but a file could not be read or sent
};

struct FtpUploadOutcome {
    FtpUploadResult Result = FtpUploadResult::Done;
    QString Detail; // the library's message for the failure, for logs
    int FilesUploaded = 0;
    int ConnectionsOpened = 0;    // control connections: 1 when every file went over the same one
    std::vector<QString> Skipped; // not regular files (folders, FIFOs, devices)
    // Active mode was asked for, but the TLS library would have sent the
    // files unencrypted that way: they went in passive mode.
    bool ActiveModeRefused = false;
};

// Called before each file with its index and the number of files; returning
// false stops the upload (answered as a transfer error).
using FtpUploadProgress = std::function<bool(int index, int count)>;

FtpUploadOutcome FtpUpload(const FtpUploadSettings& settings,
                           const std::vector<FtpUploadItem>& items,
                           const FtpUploadProgress& progress = {});

// "ftp://host:port/<dir><name>" with every path segment percent-encoded; an
// absolute folder starts with "%2F" so that the server starts from its root.
QByteArray FtpUploadUrl(const QString& host, int port, const QString& dir, const QString& name);

} // namespace kesto::platform
