// Starts tests/platform/ftp/ftps_server.py on a free loopback port for the
// length of a test, with the web update's test certificate.
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kesto::test {

class FtpsTestServer {
public:
    // mode: "tls", "plain", "drop", "stall" or "silent" (see the script).
    explicit FtpsTestServer(const QString& mode = QStringLiteral("tls")) {
        const QString source = qEnvironmentVariable("KESTO_SOURCE_DIR");
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter, which has python3-pyftpdlib.
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {source + QStringLiteral("/tests/platform/ftp/ftps_server.py"), FRoot.path(),
                        CertFile(), source + QStringLiteral("/tests/app/shell/web_update_test.key"),
                        mode});
        if (!FProcess.waitForStarted(10000)) return;
        while (FProcess.state() == QProcess::Running && !FProcess.canReadLine())
            FProcess.waitForReadyRead(10000);
        const QByteArray line = FProcess.readLine().trimmed();
        if (line.startsWith("PORT ")) FPort = line.mid(5).toInt();
    }
    ~FtpsTestServer() {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    FtpsTestServer(const FtpsTestServer&) = delete;
    FtpsTestServer& operator=(const FtpsTestServer&) = delete;

    int Port() const { return FPort; }
    // The folder the user "lehrer" (password "geheim") sees as "/".
    QString Root() const { return FRoot.path(); }
    static QString CertFile() {
        return qEnvironmentVariable("KESTO_SOURCE_DIR") +
               QStringLiteral("/tests/app/shell/web_update_test.crt");
    }

private:
    QTemporaryDir FRoot;
    QProcess FProcess;
    int FPort = 0;
};

} // namespace kesto::test
