/*
 * Fetches a control file from the update server, compares its version with the installed one,
 * downloads the newer package, checks its size and SHA-256 and opens it with the desktop. Run
 * drives these steps in order and stops at the first that fails, turning it into an outcome and a
 * message for the user. Each request is started asynchronously but waited for in Wait, which spins
 * an event loop, so callers see blocking calls while data arrives through readyRead handlers. The
 * caller must fill in the public settings before Run. Details of failures go to the log, not into
 * the message.
 */
#include "app/shell/web_update.h"

#include "platform/codepage.h"
#include "platform/widgets/url_opener.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kesto {

namespace {

QString& ServerSetting() {
    // Initialised at the first call and then shared by the whole process; handing out a reference
    // lets the setter and the getter use the same string.
    static QString server = kDefaultWebUpdateServer;
    return server;
}

// Failures of the connection itself, as opposed to answers of the server.
bool IsConnectionFailure(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    // Also the error that abort() leaves behind, so callers that abort on purpose must look at
    // their own flags before the result of Wait.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return true;
    default:
        return false;
    }
}

} // namespace

QString WebUpdateServer() {
    return ServerSetting();
}

void SetWebUpdateServer(const QString& server) {
    ServerSetting() = server;
}

TWebUpdate::TWebUpdate() : FManager(std::make_unique<QNetworkAccessManager>()) {}

TWebUpdate::~TWebUpdate() = default;

QByteArray TWebUpdate::PostUpdateData(const QString& name, const QString& version) {
    // Encoded from the Windows-1252 bytes, not UTF-8: "Ä 1" becomes "%C4%201", where UTF-8 would
    // give "%C3%84%201". Percent encoding also keeps "&" and "=" in a name from splitting the
    // fields.
    return "PG=" + platform::ToCp1252(name).toPercentEncoding() +
           "&PV=" + platform::ToCp1252(version).toPercentEncoding() + "&LN=";
}

QUrl TWebUpdate::ServerUrl(const QString& path) const {
    // Drops one trailing slash of the server, because the path is expected to start with its own;
    // otherwise the two would meet as "//". An empty URL is the sign of failure that callers test
    // for.
    QUrl url(Server.endsWith(u'/') ? Server.chopped(1) + path : Server + path);
    // Plain HTTP is never used: the update is a program the user installs.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) return {};
    return url;
}

QNetworkRequest TWebUpdate::Request(const QUrl& url) const {
    QNetworkRequest request(url);
    // Limits the time without progress, not the whole transfer, so a long download may go on while
    // a stalled one ends and releases the loop in Wait.
    request.setTransferTimeout(TimeoutMs);
    // Redirects are followed only to HTTPS addresses (see Wait).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    return request;
}

// Blocks until the reply has finished and sorts the end into a Fetch value. The reply stays with
// the caller, who may still read the remaining bytes from it. Fetch::Ok needs both no network
// error and status 200.
TWebUpdate::Fetch TWebUpdate::Wait(QNetworkReply* reply) {
    bool insecure = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, &insecure](const QUrl& to) {
        if (to.scheme() == u"https") {
            // Under the user-verified policy the redirect goes on only once this signal is
            // emitted.
            Q_EMIT reply->redirectAllowed();
        } else {
            insecure = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so entering the loop then
    // would hang. User input is held back during the wait, so a click or key press cannot start a
    // second run or close the window in the middle of this one.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The handler above refers to this call's state.
    QObject::disconnect(reply, &QNetworkReply::redirected, nullptr, nullptr);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the general error, since the abort above would otherwise be logged as a mere
    // cancellation.
    if (insecure) {
        Log(QStringLiteral("redirect to a plain HTTP address refused: ") + reply->url().toString());
        return Fetch::Unreachable;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Log(reply->url().toString() + QStringLiteral(": ") + reply->errorString());
        return IsConnectionFailure(reply->error()) ? Fetch::Unreachable : Fetch::Failed;
    }
    // Other success codes count as failures too: a 204 has no body and a 206 only a part of it.
    if (status != 200) {
        Log(reply->url().toString() + QStringLiteral(": HTTP ") + QString::number(status));
        return Fetch::Failed;
    }
    return Fetch::Ok;
}

// Collects the body in memory and gives up as soon as it exceeds the limit, so an endless answer
// cannot fill the memory. `bytes` is appended to, so it must come in empty, and it may hold
// partial data unless the result is Ok.
TWebUpdate::Fetch TWebUpdate::FetchBytes(const QUrl& url, qint64 limit, QByteArray& bytes) {
    bool tooLong = false; // outlives the reply that reports into it
    std::unique_ptr<QNetworkReply> reply(FManager->get(Request(url)));
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        bytes += reply->readAll();
        if (bytes.size() > limit) {
            tooLong = true;
            reply->abort();
        }
    });
    const Fetch result = Wait(reply.get());
    // Must come before the result is used: the abort for excess length reaches Wait as a cancelled
    // connection.
    if (tooLong) return Fetch::TooLong;
    // Picks up what arrived with the end of the transfer without a readyRead of its own; the limit
    // is therefore tested once more.
    if (result == Fetch::Ok) bytes += reply->readAll();
    return bytes.size() > limit ? Fetch::TooLong : result;
}

TWebUpdateOutcome TWebUpdate::Download(const QUrl& url, const TUpdateControl& control,
                                       const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Log(QStringLiteral("cannot write ") + fileName);
        return TWebUpdateOutcome::DownloadFailed;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    // These flags, the file and the hash are declared before the reply, so they outlive the
    // handlers that refer to them.
    bool tooLong = false, writeFailed = false;
    std::unique_ptr<QNetworkReply> reply(FManager->get(Request(url)));
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // Counted before hashing and writing, so the file never grows beyond the announced size:
        // with 1000 announced and 900 received, a chunk of 200 makes 1100 and is dropped whole.
        if (received > control.Size) {
            tooLong = true;
            reply->abort();
            return;
        }
        hash.addData(chunk);
        if (file.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        if (!tooLong && !writeFailed) take();
    });
    const Fetch result = Wait(reply.get());
    // Takes the rest still buffered in the reply. If there is none, an empty chunk changes neither
    // the count nor the hash.
    if (result == Fetch::Ok && !tooLong && !writeFailed) take();
    // Closed before the file is removed or handed on, so that buffered data is written out and no
    // handle stays open.
    file.close();
    // Stands for "nothing wrong so far" here; the file is handed over only later, in Run. Excess
    // length is asked first because its abort also makes the result differ from Ok.
    TWebUpdateOutcome outcome = TWebUpdateOutcome::Handed;
    if (tooLong) {
        Log(QStringLiteral("the update is longer than announced"));
        outcome = TWebUpdateOutcome::CheckFailed;
    } else if (writeFailed || result != Fetch::Ok) {
        outcome = TWebUpdateOutcome::DownloadFailed;
    } else if (received != control.Size) {
        Log(QStringLiteral("the update has %1 bytes instead of %2")
                .arg(received)
                .arg(control.Size));
        outcome = TWebUpdateOutcome::CheckFailed;
    } else if (hash.result() != control.Sha256) {
        Log(QStringLiteral("the update's SHA-256 differs"));
        outcome = TWebUpdateOutcome::CheckFailed;
    }
    // A partial or mismatching file must not stay in the temporary folder under the name of a
    // package.
    if (outcome != TWebUpdateOutcome::Handed) file.remove();
    return outcome;
}

void TWebUpdate::Post() {
    const QUrl url = ServerUrl(u'/' + PostUpdateInfo.Action);
    // No usable address means no notice, and Run goes on to report success all the same.
    if (url.isEmpty()) return;
    QNetworkRequest request = Request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(FManager->post(request, PostUpdateInfo.Data));
    // The notice is for the maker's counts only; a failure changes nothing.
    Wait(reply.get());
}

void TWebUpdate::Log(const QString& line) const {
    // Logging must never stop an update: without a name, or when the file can't be opened, the
    // line is dropped.
    if (LogFile.isEmpty()) return;
    QFile log(LogFile);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    log.write(
        (QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm ")) + line + u'\n')
            .toUtf8());
}

TWebUpdateResult TWebUpdate::Run() {
    TWebUpdateResult r;
    const QUrl controlUrl = ServerUrl(ControlFile);
    if (controlUrl.isEmpty()) {
        Log(QStringLiteral("no HTTPS address for the update server: ") + Server);
        r.Message = kWebUpdateUnreachable;
        return r;
    }
    QByteArray bytes;
    // The default branch covers both Unreachable and Failed, so the user reads the same message
    // for a dead connection and an HTTP 404; the log tells them apart.
    switch (FetchBytes(controlUrl, kMaxUpdateControlSize, bytes)) {
    case Fetch::Ok:
        break;
    case Fetch::TooLong:
        Log(QStringLiteral("control file too large"));
        r.Outcome = TWebUpdateOutcome::Malformed;
        r.Message = kWebUpdateMalformed;
        return r;
    default:
        r.Message = kWebUpdateUnreachable;
        return r;
    }
    const TUpdateControlResult control = ReadUpdateControl(bytes);
    // The versions are compared only when the control file could be read. An empty order thus
    // stands for either unreadable side, and control.Ok tells below which one to log.
    const std::optional<int> order =
        control.Ok ? CompareUpdateVersions(control.Control.Version, InstalledVersion)
                   : std::nullopt;
    if (!order) {
        Log(control.Ok ? QStringLiteral("installed version unreadable: ") + InstalledVersion
                       : control.Reason);
        r.Outcome = TWebUpdateOutcome::Malformed;
        r.Message = kWebUpdateMalformed;
        return r;
    }
    // Zero is the same version and a negative value an older one on the server, so a downgrade is
    // never fetched.
    if (*order <= 0) {
        Log(QStringLiteral("no new version (") + control.Control.Version + u')');
        r.Outcome = TWebUpdateOutcome::NoNewVersion;
        r.Message = kWebUpdateNoNewVersion;
        return r;
    }
    const TUpdateControl& c = control.Control;
    // A name with a leading slash counts from the server's root, any other from the control file's
    // folder: with the control file at "/u/c.txt", "p.deb" becomes "/u/p.deb" and "/p.deb" stays
    // at the root.
    const QUrl fileUrl =
        c.File.startsWith(u'/') ? ServerUrl(c.File) : controlUrl.resolved(QUrl(c.File));
    // Only the part after the last slash names the local file, so "a/b/p.deb" is stored as "p.deb"
    // directly in the temporary folder. Without such a folder the target stays empty and the run
    // ends before any download.
    const QString target =
        TempDir.isEmpty() ? QString() : QDir(TempDir).filePath(c.File.section(u'/', -1));
    if (fileUrl.isEmpty() || target.isEmpty()) {
        r.Outcome = TWebUpdateOutcome::DownloadFailed;
        r.Message = kWebUpdateDownloadFailed;
        return r;
    }
    Log(QStringLiteral("fetching version ") + c.Version + QStringLiteral(" from ") +
        fileUrl.toString());
    r.Outcome = Download(fileUrl, c, target);
    if (r.Outcome != TWebUpdateOutcome::Handed) {
        r.Message = r.Outcome == TWebUpdateOutcome::CheckFailed ? kWebUpdateCheckFailed
                                                                : kWebUpdateDownloadFailed;
        return r;
    }
    // The path is made absolute because the desktop's handler need not share this program's
    // working directory. The downloaded file is left in place if this fails.
    if (!platform::OpenUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()))) {
        Log(QStringLiteral("the desktop did not take ") + target);
        r.Outcome = TWebUpdateOutcome::OpenFailed;
        r.Message = kWebUpdateOpenFailed;
        return r;
    }
    Log(QStringLiteral("handed to the installer: ") + target);
    // Sent last, so that only updates the desktop accepted are reported; the result is the same
    // whether it arrives or not.
    if (PostUpdateInfo.Enabled) Post();
    r.File = target;
    r.Message = kWebUpdateComplete;
    return r;
}

} // namespace kesto
