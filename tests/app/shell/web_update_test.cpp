// The web update against a local HTTPS server that the test starts with its
// own certificate (trusted by the test only), the control-file reader, the
// version order and the window.
#include "app/shell/info_dialogs.h"
#include "app/shell/updates_window.h"
#include "app/shell/web_update.h"
#include "app/shell/web_update_control.h"
#include "platform/widgets/url_opener.h"
#include "shell_test_support.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <map>
#include <set>

namespace kesto::test {
namespace {

// Builds the path from KESTO_SOURCE_DIR, so the tests that read the certificate files need that
// variable. Unset, it reads as empty and the path starts at "/tests/app/shell/"; SetUp then stops
// when it cannot open the files.
QString TestFile(const char* name) {
    return qEnvironmentVariable("KESTO_SOURCE_DIR") + QStringLiteral("/tests/app/shell/") +
           QString::fromLatin1(name);
}

// --- prefixes, versions, control file ---------------------------------------

TEST(WebUpdateConvertPrefix, ReplacesEachPrefixOnceWithoutRegardToCase) {
    // The folders end in a slash here, while "/d" and "/t" below do not. The joined path has one
    // slash either way: "{APP}/x.so" gives "/opt/kesto/x.so" and "{DATADIR}x" with "/d" gives
    // "/d/x". "Once" counts per prefix: the second {APP} in "{App}/{APP}" stays, but two different
    // prefixes in one path are both replaced.
    const TUpdateFolders usual{"/opt/kesto/", "/opt/", "/home/u/daten/", "/home/u/vorlagen/"};
    const TUpdateFolders root{"/", "/", "/d", "/t"};
    struct Case {
        const TUpdateFolders& folders;
        QString path, expected;
    } cases[] = {
        {usual, "{APP}/x.so", "/opt/kesto/x.so"},
        {usual, "{DATADIR}x", "/home/u/daten/x"},
        {usual, "{app}/x.so", "/opt/kesto/x.so"},
        {usual, "{App}/{APP}", "/opt/kesto/{APP}"},
        {usual, "{APPDIR}/y", "/opt/kesto/y"},
        {usual, "{PARENTAPPDIR}/z", "/opt/z"},
        {usual, "{TEMPLATEDIR}a.dot", "/home/u/vorlagen/a.dot"},
        {usual, "{FORMULARDIR}b.dot", "/home/u/vorlagen/b.dot"},
        {usual, "{TEMPLATEDIR}{FORMULARDIR}", "/home/u/vorlagen//home/u/vorlagen/"},
        {usual, "kein/{PRÄFIX}", "kein/{PRÄFIX}"},
        {root, "{APP}", "/"},
        {root, "{APP}x.so", "/x.so"},
        {root, "{PARENTAPPDIR}", "/"},
        {root, "{DATADIR}x", "/d/x"},
        {root, "{TEMPLATEDIR}x", "/t/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebUpdateConvertPrefix(c.path, c.folders), c.expected) << c.path.toStdString();
}

TEST(WebUpdateVersions, ComparedPartByPartAsNumbers) {
    // An empty order means that the pair cannot be compared. Missing parts count as zero, so "2"
    // equals "2.0.0", and blanks around a version are ignored but not those inside. Eight parts
    // are accepted and nine are not; ten digits in one part, empty parts, signs, letters and
    // non-ASCII digits are refused too.
    struct Case {
        QString a, b;
        std::optional<int> order;
    } cases[] = {
        {"1.10", "1.9", 1},      {"1.9", "1.10", -1},
        {"2", "2.0.0", 0},       {"1.0.1", "1.0", 1},
        {"0.9.9", "1.0", -1},    {" 3.1 ", "3.1", 0},
        {"007.1", "7.1", 0},     {"1.2.3.4.5.6.7.8", "1.2.3.4.5.6.7.9", -1},
        {"1..2", "1", {}},       {"", "1", {}},
        {"1", "1.", {}},         {"a.1", "1", {}},
        {"1.-2", "1", {}},       {"1.2.3.4.5.6.7.8.9", "1", {}},
        {"1234567890", "1", {}}, {"1 .2", "1", {}},
        {"١.٢", "1", {}},
    };
    for (const Case& c : cases) {
        const auto order = CompareUpdateVersions(c.a, c.b);
        // The assertion ends the test on a mismatch, so the comparison below reads both optionals
        // only when both hold a value.
        ASSERT_EQ(order.has_value(), c.order.has_value()) << c.a.toStdString();
        if (order) {
            // Only the sign counts: the result is reduced to -1, 0 or 1, so any negative or
            // positive number from the comparison will do.
            EXPECT_EQ(*order < 0 ? -1 : *order > 0 ? 1 : 0, *c.order) << c.a.toStdString();
        }
    }
}

// Gives 64 lower-case hex digits, the form the SHA256 line of a control file carries. The bad
// cases rely on that length: left(63) is one digit short, and left(63) plus "g" has the right
// length but a wrong digit.
QByteArray Sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Writes its arguments unchecked, so the same helper makes valid files and ones with a single bad
// field. Lines end in CRLF, and the last one does too.
QByteArray Control(const QByteArray& version, const QByteArray& file, qint64 size,
                   const QByteArray& hashHex) {
    return "[Update]\r\nVersion=" + version + "\r\nFile=" + file +
           "\r\nSize=" + QByteArray::number(size) + "\r\nSHA256=" + hashHex + "\r\n";
}

TEST(WebUpdateControl, ReadsAWellFormedFileAndRefusesEverythingElse) {
    const QByteArray hash = Sha256Hex("paket");
    // The accepted file starts with a UTF-8 byte order mark and a comment line that ends in a bare
    // LF, followed by CRLF lines; the reader must take all three in one file.
    const TUpdateControlResult good =
        ReadUpdateControl("\xEF\xBB\xBF; Kesto\n" + Control("1.4.2", "kesto-1.4.2.deb", 5, hash));
    ASSERT_TRUE(good.Ok) << good.Reason.toStdString();
    EXPECT_EQ(good.Control.Version, "1.4.2");
    EXPECT_EQ(good.Control.File, "kesto-1.4.2.deb");
    EXPECT_EQ(good.Control.Size, 5);
    // The parsed hash is the raw 32-byte digest, not the hex text from the file.
    EXPECT_EQ(good.Control.Sha256, QCryptographicHash::hash("paket", QCryptographicHash::Sha256));

    // Most entries spoil one thing in a file that would otherwise pass, so a refusal points to
    // that rule. In "too large" the fields are valid and only the appended blanks push the length
    // past kMaxUpdateControlSize.
    struct Case {
        const char* what;
        // The binary entry passes its length of 10 because the zero bytes would otherwise end the
        // string. Its literal is split after \x7F since the E that follows is a hex digit and
        // would be read as part of the escape.
        QByteArray bytes;
    } bad[] = {
        {"empty", ""},
        {"blank", " \r\n\r\n"},
        {"binary", QByteArray("\x7F"
                              "ELF\x02\x01\x01\0\0\0",
                              10) +
                       Control("9", "a.deb", 5, hash)},
        {"no section", "Version=2\nFile=a.deb\nSize=5\nSHA256=" + hash},
        {"no version", Control("", "a.deb", 5, hash)},
        {"bad version", Control("2.x", "a.deb", 5, hash)},
        {"other host", Control("2", "https://elsewhere.example/a.deb", 5, hash)},
        {"host only", Control("2", "//elsewhere.example/a.deb", 5, hash)},
        {"parent folder", Control("2", "../../etc/passwd", 5, hash)},
        {"inner parent", Control("2", "/updates/../a.deb", 5, hash)},
        {"folder", Control("2", "/updates/", 5, hash)},
        {"query", Control("2", "a.deb?x=1", 5, hash)},
        {"backslash", Control("2", "..\\a.deb", 5, hash)},
        {"no file", Control("2", "", 5, hash)},
        {"zero size", Control("2", "a.deb", 0, hash)},
        {"negative size", Control("2", "a.deb", -5, hash)},
        {"huge size", Control("2", "a.deb", qint64(1) << 40, hash)},
        {"size text", "[Update]\nVersion=2\nFile=a.deb\nSize=5kB\nSHA256=" + hash},
        {"short hash", Control("2", "a.deb", 5, hash.left(63))},
        {"hash not hex", Control("2", "a.deb", 5, hash.left(63) + "g")},
        {"too large", Control("2", "a.deb", 5, hash) + QByteArray(kMaxUpdateControlSize, ' ')},
    };
    for (const Case& c : bad) {
        const TUpdateControlResult r = ReadUpdateControl(c.bytes);
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_FALSE(r.Reason.isEmpty()) << c.what;
    }
}

TEST(WebUpdatePostData, PercentEncodesNameAndVersionInCp1252) {
    EXPECT_EQ(TWebUpdate::PostUpdateData("Kesto Text", "1.2.0"), "PG=Kesto%20Text&PV=1.2.0&LN=");
    // In CP1252 Ä is the single byte C4, hence %C4 and not the two bytes of UTF-8. "&" and "="
    // inside a value become %26 and %3D, so they cannot be taken for field separators.
    EXPECT_EQ(TWebUpdate::PostUpdateData("Kesto Äpfel", "1&2=3"),
              "PG=Kesto%20%C4pfel&PV=1%262%3D3&LN=");
}

// --- a local HTTPS server -------------------------------------------------------

struct RecordedRequest {
    QByteArray Method, Path, Body;
};

// Answers each path with fixed bytes (status line, headers and body, written
// as they stand, then the connection closes); paths in Hang get no answer.
// Without a certificate it speaks plain HTTP.
class LocalHttpsServer {
public:
    // Looked up when a request arrives, so a test may change the entries between runs. A path that
    // is in neither this map nor Hang gets a 404.
    std::map<QByteArray, QByteArray> Responses;
    // A request for such a path is still recorded in Requests; the connection stays open without a
    // byte of answer, which leaves the client to its own timeout.
    std::set<QByteArray> Hang;
    std::vector<RecordedRequest> Requests;

    // Chooses the server type by the certificate and keeps either one behind the QTcpServer
    // pointer, so Accept and Serve work the same for both. Port and Address use that pointer and
    // make sense only after a successful Start.
    bool Start(const QSslCertificate& cert = QSslCertificate(), const QSslKey& key = QSslKey()) {
        if (cert.isNull()) {
            FServer = std::make_unique<QTcpServer>();
        } else {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(cert);
            conf.setPrivateKey(key);
            // The server asks the client for no certificate; the client's check of the server's
            // certificate is not affected by this.
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(conf);
            FServer = std::move(server);
        }
        // For the TLS server the signal comes after the handshake, so a client that rejects the
        // certificate never gets as far as an entry in Requests.
        QObject::connect(FServer.get(), &QTcpServer::pendingConnectionAvailable,
                         [this] { Accept(); });
        // Port 0 lets the system pick a free port, so several servers and parallel test runs do
        // not collide. The real number is read back through Port.
        return FServer->listen(QHostAddress::LocalHost, 0);
    }
    quint16 Port() const { return FServer->serverPort(); }
    QString Address() const {
        // The scheme follows the server's actual type, so a server started without a certificate
        // reports an http address.
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(dynamic_cast<QSslServer*>(FServer.get()) ? "https" : "http")
            .arg(Port());
    }
    std::vector<QByteArray> Paths() const {
        std::vector<QByteArray> paths;
        for (const auto& r : Requests)
            paths.push_back(r.Path);
        return paths;
    }

private:
    void Accept() {
        while (QTcpSocket* socket = FServer->nextPendingConnection()) {
            socket->setParent(FServer.get());
            // A request can arrive in several pieces. Each connection has its own buffer, shared
            // with the lambda and so kept until the socket and its signal connection are gone.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                Serve(socket, *buffer);
            });
        }
    }
    void Serve(QTcpSocket* socket, QByteArray& buffer) {
        // The blank line marks the end of the headers. Until it has arrived Serve returns and is
        // called again with the longer buffer on the next readyRead.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        // Splitting at LF leaves a CR at the end of each line, which is why the values are trimmed
        // below.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // Waits for the whole body: with the headers ending at offset 200 and a Content-Length of
        // 26, 230 bytes are needed. Without a Content-Length header the length stays 0 and the
        // request is complete at the blank line.
        if (buffer.size() < end + 4 + length) return;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        RecordedRequest request{first.value(0), first.value(1), buffer.mid(end + 4, length)};
        buffer.clear();
        // Recorded before the Hang check, so that tests also see the requests that were left
        // unanswered.
        Requests.push_back(request);
        if (Hang.count(request.Path)) return;
        const auto it = Responses.find(request.Path);
        socket->write(it != Responses.end() ? it->second : Http(404, "nicht da"));
        // Closes only after the pending bytes have been written, so the client receives the full
        // response before the end of the connection.
        socket->disconnectFromHost();
    }

public:
    // A negative length means the true body size. A given length is announced as it stands: 1000
    // bytes sent under a length of 70000 look like a transfer that broke off. Extra headers must
    // each end in CRLF, since the blank line follows them directly.
    static QByteArray Http(int status, const QByteArray& body, qint64 length = -1,
                           const QByteArray& headers = {}) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Length: " + QByteArray::number(length < 0 ? body.size() : length) +
               "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

private:
    std::unique_ptr<QTcpServer> FServer;
};

// The update reads process-wide settings: the default SSL configuration, the server address and
// the opener hook. SetUp saves and replaces them and TearDown puts them back, so that no other
// test in the process meets this fixture's servers or its lambda.
class WebUpdateFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        QFile certFile(TestFile("web_update_test.crt")), keyFile(TestFile("web_update_test.key"));
        ASSERT_TRUE(certFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        FCert = QSslCertificate(certFile.readAll(), QSsl::Pem);
        FKey = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        ASSERT_FALSE(FCert.isNull());
        ASSERT_FALSE(FKey.isNull());
        ASSERT_TRUE(Server.Start(FCert, FKey));
        ASSERT_TRUE(PlainServer.Start());
        // Must be saved before the certificate is trusted, because TrustTestCertificate builds on
        // this copy and TearDown restores it.
        FOldSsl = QSslConfiguration::defaultConfiguration();
        TrustTestCertificate(true);
        FOldServer = WebUpdateServer();
        SetWebUpdateServer(Server.Address());
        FOldOpener = platform::UrlOpenerHook();
        // Stands in for the desktop. The file is read at the moment it is handed over, so the
        // bytes compared later are those the opener was given, whatever happens to the file
        // afterwards. The lambda holds this fixture and must not outlive it.
        platform::UrlOpenerHook() = [this](const QUrl& url) {
            Opened << url;
            OpenedBytes << ReadFile(url.toLocalFile());
            return OpenerAnswer;
        };
        ASSERT_TRUE(FTemp.isValid());
        ASSERT_TRUE(StartProgram());
        // The installed version in these tests. Against it the offered 1.10 is newer as a number
        // but older as text, so a plain string comparison would be noticed.
        KtProg()->PVersion = QStringLiteral("1.9");
    }
    void TearDown() override {
        platform::UrlOpenerHook() = FOldOpener;
        SetWebUpdateServer(FOldServer);
        QSslConfiguration::setDefaultConfiguration(FOldSsl);
        ShellFixture::TearDown();
    }
    // Starts from the saved configuration each time, so false really takes the certificate away
    // again instead of leaving an earlier addition. It affects connections made afterwards.
    void TrustTestCertificate(bool trust) {
        QSslConfiguration conf = FOldSsl;
        if (trust) conf.addCaCertificate(FCert);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
    // An update the server offers as "/updates/<file>" under the control file.
    void Offer(const QByteArray& version, const QByteArray& payload) {
        // Kept so that a test can compare the bytes handed over with those offered. The control
        // file gets the matching size and hash, so an offer passes the checks unless the test
        // changes it.
        Payload = payload;
        Server.Responses["/updates/TEXT_update.inf"] = LocalHttpsServer::Http(
            200, Control(version, "kesto-" + version + ".deb", payload.size(), Sha256Hex(payload)));
        Server.Responses["/updates/kesto-" + version + ".deb"] =
            LocalHttpsServer::Http(200, payload);
    }
    // Uses a fresh TWebUpdate for each call and returns when the update has ended. The requests,
    // opened files and temporary files it causes add up in the fixture until a test clears them.
    TWebUpdateResult Run(int timeoutMs = 3000) {
        TWebUpdate update;
        update.InstalledVersion = KtProg()->PVersion;
        update.TempDir = FTemp.path();
        // The log goes into a subfolder because TempFiles lists only the files directly in the
        // temporary folder; there it would count as a leftover download.
        update.LogFile = FTemp.path() + QStringLiteral("/log/") + kWebUpdateLogFile;
        QDir().mkpath(FTemp.path() + QStringLiteral("/log"));
        update.TimeoutMs = timeoutMs;
        update.PostUpdateInfo = {kWebUpdatePostAction,
                                 TWebUpdate::PostUpdateData(KtProg()->PName, KtProg()->PVersion),
                                 true};
        return update.Run();
    }
    QStringList TempFiles() const { return QDir(FTemp.path()).entryList(QDir::Files); }
    bool Posted() const {
        for (const auto& r : Server.Requests)
            if (r.Method == "POST") return true;
        return false;
    }

    LocalHttpsServer Server;
    // Offers the same over plain HTTP: it must never be asked.
    LocalHttpsServer PlainServer;
    QByteArray Payload;
    QList<QUrl> Opened;
    // Runs parallel to Opened: the entry at an index holds the content of the file opened at that
    // index.
    QList<QByteArray> OpenedBytes;
    bool OpenerAnswer = true;

private:
    QSslCertificate FCert;
    QSslKey FKey;
    QSslConfiguration FOldSsl;
    QString FOldServer;
    platform::TUrlOpener FOldOpener;
    QTemporaryDir FTemp;
};

TEST_F(WebUpdateFixture, NewerVersionIsCheckedHandedOverAndReported) {
    EXPECT_EQ(KtProg()->PName, "Kesto Text");
    // 300004 bytes, with an ending unlike the rest, so a download that lost its tail could not
    // pass for the whole.
    Offer("1.10", QByteArray(300000, 'k') + "ende");
    const TWebUpdateResult r = Run();
    EXPECT_EQ(r.Outcome, TWebUpdateOutcome::Handed);
    EXPECT_EQ(r.Message, kWebUpdateComplete);
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened[0].isLocalFile());
    EXPECT_EQ(Opened[0].toLocalFile(), QFileInfo(r.File).absoluteFilePath());
    EXPECT_EQ(OpenedBytes[0], Payload);
    // The order matters: control file, package, then the notice, which is sent only for an update
    // that was handed over. Stopping at a wrong count also keeps the indexes below in range.
    ASSERT_EQ(Server.Requests.size(), 3u);
    EXPECT_EQ(Server.Requests[0].Path, "/updates/TEXT_update.inf");
    EXPECT_EQ(Server.Requests[1].Path, "/updates/kesto-1.10.deb");
    EXPECT_EQ(Server.Requests[2].Method, "POST");
    EXPECT_EQ(Server.Requests[2].Path, "/download_update.php");
    EXPECT_EQ(Server.Requests[2].Body, "PG=Kesto%20Text&PV=1.9&LN=");
}

TEST_F(WebUpdateFixture, SameOrOlderVersionFetchesNothing) {
    // "1.9.0" equals the installed 1.9 because the missing part counts as zero; in "1.8.99" the 8
    // decides against the 9 before the 99 is looked at.
    for (const char* offered : {"1.9", "1.9.0", "1.8.99"}) {
        // Requests add up over the loop; cleared, a size of 1 shows that only the control file was
        // fetched.
        Server.Requests.clear();
        Offer(offered, "paket");
        const TWebUpdateResult r = Run();
        EXPECT_EQ(r.Outcome, TWebUpdateOutcome::NoNewVersion) << offered;
        EXPECT_EQ(r.Message, kWebUpdateNoNewVersion) << offered;
        EXPECT_EQ(Server.Requests.size(), 1u) << offered;
    }
    EXPECT_TRUE(Opened.isEmpty());
}

// Every hostile answer ends with a message, nothing handed over, nothing left
// in the download folder and no notice to the server.
TEST_F(WebUpdateFixture, HostileServerAnswersInstallNothing) {
    // The size separates two kinds of failure. 1000 bytes under an announced 70000 is a broken
    // transfer and ends as DownloadFailed. 69999 or 140000 bytes with a matching length arrive
    // completely and fail the check, as do 70000 bytes of another letter, where only the hash
    // differs.
    const QByteArray payload = QByteArray(70000, 'p');
    const QByteArray control = Control("2.0", "kesto-2.0.deb", payload.size(), Sha256Hex(payload));
    using S = LocalHttpsServer;
    PlainServer.Responses["/updates/TEXT_update.inf"] = S::Http(200, control);
    PlainServer.Responses["/updates/kesto-2.0.deb"] = S::Http(200, payload);
    // Only the start of the header: each redirect case adds its own path and the closing CRLF.
    const QByteArray toPlain = "Location: " + PlainServer.Address().toLatin1();
    struct Case {
        const char* what;
        QByteArray control;  // the control file's response; empty: hang
        QByteArray download; // the update's response
        TWebUpdateOutcome outcome;
        QString message;
    } cases[] = {
        {"control 404",
         S::Http(404, "weg"),
         {},
         TWebUpdateOutcome::Unreachable,
         kWebUpdateUnreachable},
        {"control 500",
         S::Http(500, "kaputt"),
         {},
         TWebUpdateOutcome::Unreachable,
         kWebUpdateUnreachable},
        {"control redirected to http",
         S::Http(302, "", 0, toPlain + "/updates/TEXT_update.inf\r\n"),
         {},
         TWebUpdateOutcome::Unreachable,
         kWebUpdateUnreachable},
        {"control silent", {}, {}, TWebUpdateOutcome::Unreachable, kWebUpdateUnreachable},
        {"control empty", S::Http(200, ""), {}, TWebUpdateOutcome::Malformed, kWebUpdateMalformed},
        {"control binary",
         S::Http(200, QByteArray("\0\1\2\3PK\3\4", 8) + control),
         {},
         TWebUpdateOutcome::Malformed,
         kWebUpdateMalformed},
        {"control names another server",
         S::Http(200, Control("2.0", "https://elsewhere.example/kesto-2.0.deb", payload.size(),
                              Sha256Hex(payload))),
         {},
         TWebUpdateOutcome::Malformed,
         kWebUpdateMalformed},
        {"control too long",
         S::Http(200, control + QByteArray(kMaxUpdateControlSize, ';')),
         {},
         TWebUpdateOutcome::Malformed,
         kWebUpdateMalformed},
        {"update 404", S::Http(200, control), S::Http(404, "weg"),
         TWebUpdateOutcome::DownloadFailed, kWebUpdateDownloadFailed},
        {"update 500", S::Http(200, control), S::Http(500, "kaputt"),
         TWebUpdateOutcome::DownloadFailed, kWebUpdateDownloadFailed},
        {"update redirected to http", S::Http(200, control),
         S::Http(301, "", 0, toPlain + "/updates/kesto-2.0.deb\r\n"),
         TWebUpdateOutcome::DownloadFailed, kWebUpdateDownloadFailed},
        {"update truncated", S::Http(200, control),
         S::Http(200, payload.left(1000), payload.size()), TWebUpdateOutcome::DownloadFailed,
         kWebUpdateDownloadFailed},
        {"update shorter", S::Http(200, control), S::Http(200, payload.left(69999)),
         TWebUpdateOutcome::CheckFailed, kWebUpdateCheckFailed},
        {"update longer", S::Http(200, control), S::Http(200, payload + payload),
         TWebUpdateOutcome::CheckFailed, kWebUpdateCheckFailed},
        {"update other bytes", S::Http(200, control), S::Http(200, QByteArray(70000, 'q')),
         TWebUpdateOutcome::CheckFailed, kWebUpdateCheckFailed},
        {"update silent",
         S::Http(200, control),
         {},
         TWebUpdateOutcome::DownloadFailed,
         kWebUpdateDownloadFailed},
    };
    for (const Case& c : cases) {
        Server.Responses.clear();
        Server.Hang.clear();
        Server.Requests.clear();
        if (c.control.isEmpty())
            Server.Hang.insert("/updates/TEXT_update.inf");
        else
            Server.Responses["/updates/TEXT_update.inf"] = c.control;
        // Cases that must end at the control file also leave this empty, so the package path hangs
        // for them. Their expected outcome shows that the update never got that far.
        if (c.download.isEmpty())
            Server.Hang.insert("/updates/kesto-2.0.deb");
        else
            Server.Responses["/updates/kesto-2.0.deb"] = c.download;
        // The silent server is given a short timeout; the others a long
        // one, so that a busy machine does not turn an answer into silence.
        const bool silent = c.control.isEmpty() || (c.download.isEmpty() &&
                                                    c.outcome == TWebUpdateOutcome::DownloadFailed);
        QElapsedTimer clock;
        clock.start();
        // Only "control silent" and "update silent" count as silent. The other cases without a
        // download expect a different outcome than DownloadFailed and keep the long limit.
        const TWebUpdateResult r = Run(silent ? 400 : 10000);
        if (silent) {
            // The bound is far above the 400 ms timeout to allow for a slow machine, yet low
            // enough to show that the given timeout is used.
            EXPECT_LT(clock.elapsed(), 5000) << c.what;
        }
        EXPECT_EQ(r.Outcome, c.outcome) << c.what;
        EXPECT_EQ(r.Message, c.message) << c.what;
        EXPECT_TRUE(TempFiles().isEmpty()) << c.what << ": " << TempFiles().join(' ').toStdString();
        EXPECT_FALSE(Posted()) << c.what;
        // The notice goes to "/download_update.php", so this check rules it out by path as Posted
        // does by method.
        for (const QByteArray& path : Server.Paths())
            EXPECT_TRUE(path.startsWith("/updates/")) << c.what << ": " << path.toStdString();
    }
    EXPECT_TRUE(Opened.isEmpty());
    // The plain server would have answered both redirects with a valid control file and package;
    // no request there means that neither redirect was followed.
    EXPECT_TRUE(PlainServer.Requests.empty());
}

TEST_F(WebUpdateFixture, RefusedConnectionOrUntrustedCertificateIsUnreachable) {
    // The offer itself is valid and newer, so the untrusted certificate alone makes the first run
    // fail.
    Offer("2.0", "paket");
    TrustTestCertificate(false);
    EXPECT_EQ(Run().Message, kWebUpdateUnreachable);
    TrustTestCertificate(true);
    // A port nobody listens on: the server's own, once it is closed, is not
    // known here, so take a fresh one and let it go.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    SetWebUpdateServer(QStringLiteral("https://127.0.0.1:%1").arg(closed));
    EXPECT_EQ(Run().Message, kWebUpdateUnreachable);
    // Plain HTTP is never asked.
    PlainServer.Responses = Server.Responses;
    SetWebUpdateServer(PlainServer.Address());
    EXPECT_EQ(Run().Message, kWebUpdateUnreachable);
    // Holds although the first run did contact this server: the connection ended in the handshake,
    // before any request was sent.
    EXPECT_TRUE(Server.Requests.empty());
    EXPECT_TRUE(PlainServer.Requests.empty());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(WebUpdateFixture, UpdateTheDesktopRefusesIsReported) {
    Offer("2.0", "paket");
    OpenerAnswer = false;
    const TWebUpdateResult r = Run();
    EXPECT_EQ(r.Outcome, TWebUpdateOutcome::OpenFailed);
    EXPECT_EQ(r.Message, kWebUpdateOpenFailed);
    // The package was fetched and checked, but the opener's refusal comes before the notice, so
    // the server is not told of an update that did not start.
    EXPECT_FALSE(Posted());
}

// --- the window -------------------------------------------------------------------

template <class T> T* ActiveModal() {
    // Null when no modal window is open or when the active one has another type, so callers test
    // the result before using it.
    return dynamic_cast<T*>(QApplication::activeModalWidget());
}

TEST_F(WebUpdateFixture, WindowShowsVersionAndFormControlsByDatabaseState) {
    for (const bool dbOpen : {false, true}) {
        KtProg()->DBOpen = dbOpen;
        TfrmUpdates form;
        bool seen = false;
        // Queued before execute, which blocks in its own event loop; the lambda runs inside that
        // loop and has to close the window, or execute would not return.
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(ActiveModal<TfrmUpdates>(), &form);
            seen = true;
            EXPECT_EQ(form.windowTitle(), " Kesto Text");
            EXPECT_EQ(form.lbAktuelleVersion()->text(), "Installierte Version:    1.9");
            EXPECT_EQ(form.btFormularDownload()->isEnabled(), dbOpen);
            EXPECT_EQ(!form.lbFormularNr()->isHidden(), dbOpen);
            EXPECT_FALSE(form.Pages()->tabBar()->isVisible());
            EXPECT_EQ(form.btProgrammUpdate()->text(), "Programmupdate suchen");
            EXPECT_EQ(form.btClose()->text(), " Schließen");
            form.btClose()->click();
        });
        EXPECT_TRUE(form.execute(0)) << dbOpen;
        // The checks sit in the lambda, so without this flag a window that closed before the timer
        // fired would pass unchecked.
        EXPECT_TRUE(seen);
    }
}

// The wizard runs from the window; the window stays open whatever it answers.
TEST_F(WebUpdateFixture, WizardRunsFromTheWindowAndTheWindowStaysOpen) {
    KtProg()->SetDataDir(Root() + QStringLiteral("/data"));
    QDir().mkpath(KtProg()->DataDir());
    struct Case {
        bool offer;
        QString message;
        // The total in Opened after the case, not the number it adds, since the list is not
        // cleared between cases. The failing case therefore comes first with 0 and the successful
        // one makes it 1.
        int opened;
    } cases[] = {{false, kWebUpdateUnreachable, 0}, {true, kWebUpdateComplete, 1}};
    for (const Case& c : cases) {
        Server.Responses.clear();
        if (c.offer)
            Offer("2.0", "paket");
        else
            Server.Responses["/updates/TEXT_update.inf"] = LocalHttpsServer::Http(404, "");
        TfrmUpdates form;
        QString status, startText, caption;
        QTimer::singleShot(0, [&] {
            // Has to be queued before the click below: that click blocks while the wizard is open,
            // and this inner timer fires in the wizard's event loop to operate it.
            QTimer::singleShot(0, [&] {
                auto* wizard = ActiveModal<WebUpdateWizard>();
                ASSERT_NE(wizard, nullptr);
                caption = wizard->windowTitle();
                startText = wizard->StatusText();
                // The click returns only when the update has ended, so the status read next is the
                // final message.
                wizard->ButtonStart()->click();
                status = wizard->StatusText();
                // Closes the wizard, which lets the click on btProgrammUpdate return; after that
                // the updates window must be the active modal one again.
                wizard->accept();
            });
            form.btProgrammUpdate()->click();
            EXPECT_EQ(ActiveModal<TfrmUpdates>(), &form);
            form.btClose()->click();
        });
        EXPECT_TRUE(form.execute(0));
        EXPECT_EQ(caption, kWebUpdateWizardCaption);
        EXPECT_EQ(startText, kWebUpdateStartText);
        EXPECT_EQ(status, c.message);
        EXPECT_EQ(Opened.size(), c.opened);
    }
    // The download went to the program's own temporary folder, the log to
    // the data folder.
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened[0].toLocalFile().startsWith(KtProg()->TMPDir()));
    EXPECT_TRUE(QFileInfo::exists(KtProg()->DataDir() + kWebUpdateLogFile));
    // The last request of the second case is the notice, sent with the installed version 1.9 and
    // not the offered 2.0.
    EXPECT_EQ(Server.Requests.back().Body, "PG=Kesto%20Text&PV=1.9&LN=");
}

// The news button (hidden) and the form download (switched off) fetch
// nothing; the news page goes through the program's opener.
TEST_F(WebUpdateFixture, NewsOpensThroughTheOpenerAndFormsDoNothing) {
    TfrmUpdates form;
    // The handlers are called directly, without showing the window, so the state of the buttons
    // plays no part.
    form.btFormularDownloadClick();
    EXPECT_TRUE(Opened.isEmpty());
    form.btNeuerungenClick();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], QUrl(kMakerHomePage));
    EXPECT_TRUE(Server.Requests.empty());
}

TEST_F(WebUpdateFixture, WindowConvertsPrefixesWithTheProgramsFolders) {
    KtProg()->SetDataDir(Root() + QStringLiteral("/data"));
    TfrmUpdates form;
    EXPECT_EQ(form.WebUpdateConvertPrefix("{APP}/x.so"), ProgDir() + "x.so");
    // The program folder lies directly below Root, so its parent is Root itself.
    EXPECT_EQ(form.WebUpdateConvertPrefix("{PARENTAPPDIR}/y"), Root() + "/y");
    EXPECT_EQ(form.WebUpdateConvertPrefix("{DATADIR}z"), KtProg()->DataDir() + "z");
}

TEST_F(WebUpdateFixture, UserWhoFailsTheAdministratorPasswordNeverSeesTheWindow) {
    KtProg()->PWAdmin = QStringLiteral("geheim");
    Ui.Answers = {QStringLiteral("falsch")};
    bool shown = false;
    // With an interval of 0 it fires on every pass of the event loop. If the window did appear, it
    // would be noted and rejected, so the test would fail instead of waiting in a modal loop.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* form = ActiveModal<TfrmUpdates>()) {
            shown = true;
            form->reject();
        }
    });
    guard.start(0);
    EXPECT_FALSE(ShowUpdates(nullptr));
    // Must stop before the second half, where it would reject the window that the right password
    // opens.
    guard.stop();
    EXPECT_FALSE(shown);
    // One wrong answer ends the attempt; the password is not asked for again.
    EXPECT_EQ(Ui.Prompts.size(), 1);
    // The right password opens it.
    Ui.Answers = {QStringLiteral("geheim")};
    QTimer::singleShot(0, [&] {
        if (auto* form = ActiveModal<TfrmUpdates>()) {
            shown = true;
            form->btClose()->click();
        }
    });
    EXPECT_TRUE(ShowUpdates(nullptr));
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace kesto::test
