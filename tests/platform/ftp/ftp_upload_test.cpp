// Uploads to a local FTPS server started by the test.
#include "ftps_test_server.h"
#include "platform/ftp/ftp_upload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kesto::platform {
namespace {

using test::FtpsTestServer;

// Writes a local test file and makes the folders above it, so the path needs a slash. The function
// returns void because ASSERT_TRUE needs that; a failed open ends only this helper, and the
// calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty one: the
// check of leer.txt against "" passes only when the file exists.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Settings that the test server accepts. Tests for other cases copy them and change one thing, so
// a different result comes from that change alone. The port is copied as a number, so the server
// object must live until the upload is over.
FtpUploadSettings Settings(const FtpsTestServer& server) {
    FtpUploadSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = server.Port();
    s.User = QStringLiteral("lehrer");
    s.Password = QStringLiteral("geheim");
    s.CaFile = FtpsTestServer::CertFile();
    s.ConnectTimeoutSeconds = 10;
    s.StallTimeoutSeconds = 10;
    return s;
}

// An FTP URL path starts at the login folder, so a folder with a leading slash needs that slash
// written as %2F: "/" with "Bär.jpg" gives "/%2FB%C3%A4r.jpg", the ä as its two UTF-8 bytes.
// Repeated slashes collapse, an empty folder leaves just the name, and an IPv6 host gets brackets
// so that its colons are not read as the port's.
TEST(FtpUploadUrl, EncodesEachSegmentAndMarksAbsoluteFolders) {
    struct Case {
        QString host;
        int port;
        QString dir, name;
        QByteArray url;
    } cases[] = {
        {"127.0.0.1", 2121, "/bilder/Klasse_5_/", "a.jpg",
         "ftp://127.0.0.1:2121/%2Fbilder/Klasse_5_/a.jpg"},
        {"example.org", 21, "a/b/", "x y#?.png", "ftp://example.org:21/a/b/x%20y%23%3F.png"},
        {"h", 21, "/", "Bär.jpg", "ftp://h:21/%2FB%C3%A4r.jpg"},
        {"h", 21, "//x//", "%", "ftp://h:21/%2Fx/%25"},
        {"::1", 21, "", "f", "ftp://[::1]:21/f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpUploadUrl(c.host, c.port, c.dir, c.name), c.url) << c.url.constData();
}

TEST(FtpUpload, PutsEveryFileOfATreeOverOneTlsConnection) {
    FtpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    QTemporaryDir local;
    const QString l = local.path();
    WriteFile(l + "/a.jpg", "AAA");
    // A TLS record carries at most 16384 bytes, so this file needs at least 13 of them, while
    // a.jpg fits into one.
    WriteFile(l + "/sub/b.png", QByteArray(200000, 'b'));
    WriteFile(l + "/sub/tief/Übung ä.gif", "ü");
    WriteFile(l + "/leer.txt", "");
    std::vector<FtpUploadItem> items;
    for (const char* name : {"a.jpg", "sub/b.png", "sub/tief/Übung ä.gif", "leer.txt"}) {
        const QString rel = QString::fromUtf8(name);
        // Only the part after the last slash becomes the remote name: "sub/b.png" goes up as
        // "b.png". All four files land in one folder, so their names must differ there.
        items.push_back({l + u'/' + rel, QStringLiteral("/bilder/Klasse_5_/"),
                         rel.mid(rel.lastIndexOf(u'/') + 1)});
    }
    std::vector<int> seen;
    // The callback gets the zero-based index and the total, and returns true to go on. The check
    // on seen below wants one call for each file, in the order of the items.
    const FtpUploadOutcome out = FtpUpload(Settings(server), items, [&](int i, int n) {
        EXPECT_EQ(n, 4);
        seen.push_back(i);
        return true;
    });
    EXPECT_EQ(out.Result, FtpUploadResult::Done) << out.Detail.toStdString();
    EXPECT_EQ(out.FilesUploaded, 4);
    // Counts control connections: FTP opens a data connection for each transfer, yet four files
    // must leave this at 1, with one login for all.
    EXPECT_EQ(out.ConnectionsOpened, 1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    const QString target = server.Root() + "/bilder/Klasse_5_/";
    EXPECT_EQ(ReadFile(target + "a.jpg"), "AAA");
    EXPECT_EQ(ReadFile(target + "b.png"), QByteArray(200000, 'b'));
    EXPECT_EQ(ReadFile(target + "Übung ä.gif"), "ü");
    EXPECT_EQ(ReadFile(target + "leer.txt"), "");
}

TEST(FtpUpload, ActiveModeLetsTheServerConnectBackForEachFile) {
    FtpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    QTemporaryDir local;
    WriteFile(local.path() + "/a.jpg", "aktiv");
    WriteFile(local.path() + "/b.jpg", QByteArray(100000, 'b'));
    FtpUploadSettings active = Settings(server);
    active.Passive = false;
    const FtpUploadOutcome out = FtpUpload(active, {{local.path() + "/a.jpg", "/aktiv/", "a.jpg"},
                                                    {local.path() + "/b.jpg", "/aktiv/", "b.jpg"}});
    // The server requires TLS on its data connections: what arrived went
    // encrypted. libcurl before 8.0.0 would have sent it in the clear in
    // active mode, so there the upload goes passive.
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    // version_num holds one byte each for major, minor and patch: 7.88.1 is 0x075801, below
    // 0x080000, so a refusal of active mode is expected there. It describes the library loaded at
    // run time. Both files must arrive in either case.
    EXPECT_EQ(out.ActiveModeRefused, curl->version_num < 0x080000) << curl->version;
    EXPECT_EQ(out.Result, FtpUploadResult::Done) << out.Detail.toStdString();
    EXPECT_EQ(out.FilesUploaded, 2);
    EXPECT_EQ(out.ConnectionsOpened, 1);
    EXPECT_EQ(ReadFile(server.Root() + "/aktiv/a.jpg"), "aktiv");
    EXPECT_EQ(ReadFile(server.Root() + "/aktiv/b.jpg"), QByteArray(100000, 'b'));
}

// Nothing has been transferred when these uploads fail, which is what sets ConnectionError apart
// from the TransferError of the later tests.
TEST(FtpUpload, RefusalsBeforeAnyFileAreConnectionErrors) {
    QTemporaryDir local;
    WriteFile(local.path() + "/x.jpg", "x");
    const std::vector<FtpUploadItem> items{{local.path() + "/x.jpg", "/d/", "x.jpg"}};
    FtpsTestServer tls;
    FtpsTestServer plain(QStringLiteral("plain"));
    ASSERT_GT(tls.Port(), 0);
    ASSERT_GT(plain.Port(), 0);
    struct Case {
        const char* what;
        FtpUploadSettings settings;
    };
    FtpUploadSettings wrongPassword = Settings(tls);
    wrongPassword.Password = QStringLiteral("falsch");
    FtpUploadSettings untrusted = Settings(tls);
    // Without the CA file nothing vouches for the test server's certificate, so the TLS handshake
    // has to fail.
    untrusted.CaFile.clear();
    FtpUploadSettings noTls = Settings(plain);
    FtpUploadSettings refused = Settings(tls);
    refused.Port = 1; // nothing listens there
    FtpUploadSettings wrongHostName = Settings(tls);
    // The top-level name "invalid" is reserved and never resolves, so this case fails at the name
    // lookup, before any certificate is compared with the host name.
    wrongHostName.Host = QStringLiteral("localhost.invalid");
    const Case cases[] = {{"wrong password", wrongPassword},
                          {"untrusted certificate", untrusted},
                          {"server without TLS", noTls},
                          {"refused connection", refused},
                          {"unknown host", wrongHostName}};
    for (const Case& c : cases) {
        const FtpUploadOutcome out = FtpUpload(c.settings, items);
        EXPECT_EQ(out.Result, FtpUploadResult::ConnectionError)
            << c.what << ": " << out.Detail.toStdString();
        EXPECT_EQ(out.FilesUploaded, 0) << c.what;
    }
    EXPECT_FALSE(QFile::exists(tls.Root() + "/d/x.jpg"));
    EXPECT_FALSE(QFile::exists(plain.Root() + "/d/x.jpg"));
}

TEST(FtpUpload, ATransferBrokenOffByTheServerIsATransferError) {
    QTemporaryDir local;
    WriteFile(local.path() + "/klein.jpg", "k");
    WriteFile(local.path() + "/gross.jpg", QByteArray(4 << 20, 'g'));
    FtpsTestServer dropping(QStringLiteral("drop"));
    ASSERT_GT(dropping.Port(), 0);
    const FtpUploadOutcome broken =
        FtpUpload(Settings(dropping), {{local.path() + "/klein.jpg", "/d/", "klein.jpg"},
                                       {local.path() + "/gross.jpg", "/d/", "gross.jpg"}});
    // The first file got through, so the break in the second counts as a transfer error, and
    // FilesUploaded stays at 1.
    EXPECT_EQ(broken.Result, FtpUploadResult::TransferError) << broken.Detail.toStdString();
    EXPECT_EQ(broken.FilesUploaded, 1);
}

// The server ends each data connection's TLS handshake late, after the
// client has written the whole file: its last handshake message meets a
// closed connection, the client's system resets it and drops what it had not
// sent yet, and the server stores the part it got with a "226" (most times:
// hence several files). Such a file must not count as uploaded.
TEST(FtpUpload, AFileTheServerGotOnlyInPartIsNeverReportedAsUploaded) {
    FtpsTestServer server(QStringLiteral("late"));
    ASSERT_GT(server.Port(), 0);
    QTemporaryDir local;
    std::vector<std::pair<QString, QByteArray>> files{{"klein.jpg", "k"}};
    for (const int size : {40000, 60000, 100000, 150000, 200000})
        files.push_back({QStringLiteral("bild%1.png").arg(size), QByteArray(size, 'g')});
    files.push_back({"danach.jpg", "d"});
    std::vector<FtpUploadItem> items;
    for (const auto& [name, bytes] : files) {
        WriteFile(local.path() + u'/' + name, bytes);
        items.push_back({local.path() + u'/' + name, QStringLiteral("/d/"), name});
    }
    const FtpUploadOutcome out = FtpUpload(Settings(server), items);
    // Items and files were filled in the same order, so a count of 3 vouches for klein.jpg,
    // bild40000.png and bild60000.png. Files after the count may be cut or absent and are not
    // checked.
    for (int i = 0; i < out.FilesUploaded; ++i) {
        const auto& [name, bytes] = files[size_t(i)];
        const QByteArray stored = ReadFile(server.Root() + "/d/" + name);
        EXPECT_EQ(stored.size(), bytes.size()) << name.toStdString() << " counted as uploaded";
        // Compared as a bool so that a mismatch does not print up to 200000 bytes; the size check
        // above already shows how much is missing.
        EXPECT_TRUE(stored == bytes) << name.toStdString();
    }
    // Whether a file is cut depends on timing, so both ends are valid: all files whole, or an
    // error with a reason.
    if (out.Result == FtpUploadResult::Done) {
        EXPECT_EQ(out.FilesUploaded, int(files.size()));
    } else {
        EXPECT_EQ(out.Result, FtpUploadResult::TransferError);
        EXPECT_FALSE(out.Detail.isEmpty());
    }
}

TEST(FtpUpload, AServerThatStopsAnsweringEndsTheUploadWithinTheTimeout) {
    QTemporaryDir local;
    WriteFile(local.path() + "/klein.jpg", "k");
    // More than the sockets buffer between the two ends.
    WriteFile(local.path() + "/gross.jpg", QByteArray(48 << 20, 'g'));
    const std::vector<FtpUploadItem> items{{local.path() + "/klein.jpg", "/d/", "klein.jpg"},
                                           {local.path() + "/gross.jpg", "/d/", "gross.jpg"}};
    struct Case {
        const char* mode;
        FtpUploadResult result;
        int uploaded;
    } cases[] = {
        // Accepts the connection and never greets.
        {"silent", FtpUploadResult::ConnectionError, 0},
        // Takes the first file, then hangs in the middle of the second.
        {"stall", FtpUploadResult::TransferError, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case starts its own server, since the mode is given at construction. The stopwatch
        // starts later, so the server's start is not measured.
        FtpsTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.Port(), 0);
        FtpUploadSettings s = Settings(server);
        s.ConnectTimeoutSeconds = 2;
        s.StallTimeoutSeconds = 2;
        QElapsedTimer clock;
        clock.start();
        const FtpUploadOutcome out = FtpUpload(s, items);
        // Milliseconds: six times the 2 s limits, which leaves room for a slow machine.
        EXPECT_LT(clock.elapsed(), 12000);
        EXPECT_EQ(out.Result, c.result) << out.Detail.toStdString();
        EXPECT_FALSE(out.Detail.isEmpty());
        EXPECT_EQ(out.FilesUploaded, c.uploaded);
    }
}

TEST(FtpUpload, AnUnreadableFileIsATransferError) {
    QTemporaryDir local;
    FtpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    const QString locked = local.path() + "/gesperrt.jpg";
    WriteFile(locked, "x");
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Root can read a file without any permission bits, so the test first tries the open itself
    // and skips if it works.
    if (QFile(locked).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running as a user who reads every file";
    const FtpUploadOutcome unreadable =
        FtpUpload(Settings(server), {{locked, "/d/", "gesperrt.jpg"}});
    EXPECT_EQ(unreadable.Result, FtpUploadResult::TransferError);
}

TEST(FtpUpload, SkipsFifosAndStopsWhenAsked) {
    FtpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    QTemporaryDir local;
    const QString fifo = local.path() + "/rohr";
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so the
    // upload has to recognise it beforehand.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    WriteFile(local.path() + "/a.jpg", "a");
    const FtpUploadOutcome out = FtpUpload(
        Settings(server), {{fifo, "/d/", "rohr"}, {local.path() + "/a.jpg", "/d/", "a.jpg"}});
    EXPECT_EQ(out.Result, FtpUploadResult::Done) << out.Detail.toStdString();
    // Skipped lists local paths, not remote names, and a skipped item still leaves the result at
    // Done.
    EXPECT_EQ(out.Skipped, std::vector<QString>{fifo});
    EXPECT_EQ(ReadFile(server.Root() + "/d/a.jpg"), "a");
    EXPECT_FALSE(QFile::exists(server.Root() + "/d/rohr"));

    // Returning false at the first call stops the upload before a.jpg is stored, and this is
    // reported as TransferError too. The folder /e/ is new because /d/ already holds an a.jpg from
    // the upload above.
    const FtpUploadOutcome stopped =
        FtpUpload(Settings(server), {{local.path() + "/a.jpg", "/e/", "a.jpg"}},
                  [](int, int) { return false; });
    EXPECT_EQ(stopped.Result, FtpUploadResult::TransferError);
    EXPECT_FALSE(QFile::exists(server.Root() + "/e/a.jpg"));
}

} // namespace
} // namespace kesto::platform
