#include "platform/ftp/ftp_upload.h"

#include <QFile>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>

namespace kesto::platform {
namespace {

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

bool IsConnectionError(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

struct ReadState {
    QFile* File = nullptr;
    bool Failed = false;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* user) {
    auto* state = static_cast<ReadState*>(user);
    const qint64 n = state->File->read(buffer, static_cast<qint64>(size * count));
    if (n < 0) {
        state->Failed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(n);
}

// Tries of one file that the server stored short before the upload fails.
constexpr int kAttemptsPerFile = 3;

// What the library hands over as a download (the size query's header lines)
// goes nowhere.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// libcurl before 8.0.0 accepts the server's data connection in active mode
// without starting TLS on it: the file would go out unencrypted although
// the control connection asked for protected data. Active mode is used only
// with a library that secures it.
bool ActiveModeIsSecure() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->version_num >= 0x080000;
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The size the server gives for the file just stored, asked over the same
// control connection (SIZE); -1 when the server does not tell. The "226"
// after a transfer only says that the data connection ended: a server also
// ends a transfer that way when the connection was reset before the whole
// file had come, for example when a TLS message the server sent late met a
// data connection the client had already closed.
curl_off_t StoredSize(CURL* c, CURLcode& code) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    code = curl_easy_perform(c);
    curl_off_t size = -1;
    if (code == CURLE_OK &&
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK)
        size = -1;
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    return size;
}

} // namespace

QByteArray FtpUploadUrl(const QString& host, int port, const QString& dir, const QString& name) {
    QByteArray url = "ftp://";
    const bool ipv6 = host.contains(u':');
    if (ipv6) url += '[';
    // An IPv6 address stands as it is; a name goes in its ASCII form.
    url += ipv6 ? host.toLatin1() : QUrl::toAce(host);
    if (ipv6) url += ']';
    url += ':' + QByteArray::number(port) + '/';
    const bool absolute = dir.startsWith(u'/');
    if (absolute) url += "%2F";
    for (const QString& segment : dir.split(u'/', Qt::SkipEmptyParts))
        url += QUrl::toPercentEncoding(segment) + '/';
    url += QUrl::toPercentEncoding(name);
    return url;
}

FtpUploadOutcome FtpUpload(const FtpUploadSettings& settings,
                           const std::vector<FtpUploadItem>& items,
                           const FtpUploadProgress& progress) {
    FtpUploadOutcome out;
    GlobalInitOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        out.Result = FtpUploadResult::ConnectionError;
        out.Detail = QStringLiteral("libcurl could not be initialised");
        return out;
    }
    CURL* c = curl.get();
    const QByteArray user = settings.User.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    const QByteArray caFile = QFile::encodeName(settings.CaFile);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings.ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_FTP_RESPONSE_TIMEOUT, settings.StallTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.StallTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Passive: the client opens the data connections; active: the server
    // connects back to the address of the control connection. Where active
    // mode would send the files in the clear, they go passive instead.
    const bool active = !settings.Passive && ActiveModeIsSecure();
    out.ActiveModeRefused = !settings.Passive && !active;
    curl_easy_setopt(c, CURLOPT_FTPPORT, active ? "-" : nullptr);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Discard);

    if (qEnvironmentVariableIsSet("KESTO_FTP_VERBOSE")) curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    long lastControlPort = 0;
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        const FtpUploadItem& item = items[static_cast<size_t>(i)];
        if (progress && !progress(i, count)) {
            out.Result = FtpUploadResult::TransferError;
            out.Detail = QStringLiteral("upload stopped");
            return out;
        }
        if (!IsRegularFile(item.LocalFile)) {
            out.Skipped.push_back(item.LocalFile);
            continue;
        }
        QFile file(item.LocalFile);
        if (!file.open(QIODevice::ReadOnly)) {
            out.Result = FtpUploadResult::TransferError;
            out.Detail = item.LocalFile + QStringLiteral(": ") + file.errorString();
            return out;
        }
        ReadState state{&file};
        const QByteArray url =
            FtpUploadUrl(settings.Host, settings.Port, item.TargetDir, item.TargetName);
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_READDATA, &state);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
        CURLcode code = CURLE_OK, sizeCode = CURLE_OK;
        curl_off_t stored = -1;
        // A file the server got only in part goes again, after a pause: what
        // cut it short depends on the server's timing under load.
        for (int attempt = 1;; ++attempt) {
            file.seek(0);
            error[0] = 0;
            code = curl_easy_perform(c);
            // The control connection's local port tells one connection from
            // another (the data connections are new for every file anyway).
            long localPort = 0;
            if (curl_easy_getinfo(c, CURLINFO_LOCAL_PORT, &localPort) == CURLE_OK &&
                localPort > 0 && localPort != lastControlPort) {
                ++out.ConnectionsOpened;
                lastControlPort = localPort;
            }
            if (code != CURLE_OK) break;
            stored = StoredSize(c, sizeCode);
            if (sizeCode != CURLE_OK || stored < 0 || stored == file.size() ||
                attempt == kAttemptsPerFile)
                break;
            // A moment for a busy server to catch up.
            QThread::msleep(static_cast<unsigned long>(250 * attempt));
        }
        if (sizeCode != CURLE_OK) {
            out.Result = FtpUploadResult::TransferError;
            out.Detail = item.TargetName + QStringLiteral(": ") +
                         QString::fromUtf8(error[0] ? error : curl_easy_strerror(sizeCode));
            return out;
        }
        // A server without SIZE leaves only the transfer's own reply to go by.
        if (stored >= 0 && stored != file.size()) {
            out.Result = FtpUploadResult::TransferError;
            out.Detail = QStringLiteral("%1: the server holds %2 of %3 bytes")
                             .arg(item.TargetName)
                             .arg(static_cast<qint64>(stored))
                             .arg(file.size());
            return out;
        }
        if (code != CURLE_OK) {
            const bool nothingSentYet = out.FilesUploaded == 0;
            out.Result = !state.Failed && (IsConnectionError(code) ||
                                           (code == CURLE_OPERATION_TIMEDOUT && nothingSentYet))
                             ? FtpUploadResult::ConnectionError
                             : FtpUploadResult::TransferError;
            out.Detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
            return out;
        }
        ++out.FilesUploaded;
    }
    return out;
}

} // namespace kesto::platform
