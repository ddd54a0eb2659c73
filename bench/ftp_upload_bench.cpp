// Uploading 1,000 and 2,000 small files to a local FTPS server: every file
// goes over the one control connection, so the time grows with the files.
#include "ftps_test_server.h"
#include "platform/ftp/ftp_upload.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kesto;

// Times one FtpUpload call that sends a whole list of 512-byte files to a server on the loopback
// address. The files and the server are made before the loop, so their cost stays out of the
// figure.
void BM_FtpUploadSmallFiles(benchmark::State& state) {
    // A value already set in the environment wins over KESTO_SOURCE.
    if (qEnvironmentVariableIsEmpty("KESTO_SOURCE_DIR")) qputenv("KESTO_SOURCE_DIR", KESTO_SOURCE);
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir local;
    std::vector<platform::FtpUploadItem> items;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("bild%1.jpg").arg(i);
        QFile f(local.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) state.SkipWithError("cannot write files");
        f.write(QByteArray(512, 'x'));
        // f is closed by its destructor at the end of each pass, so the bytes are on disk before
        // the upload begins.
        items.push_back({f.fileName(), QStringLiteral("/bench/"), name});
    }
    test::FtpsTestServer server;
    if (server.Port() <= 0) state.SkipWithError("no FTPS server (python3-pyftpdlib)");
    platform::FtpUploadSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = server.Port();
    s.User = QStringLiteral("lehrer");
    s.Password = QStringLiteral("geheim");
    s.CaFile = test::FtpsTestServer::CertFile();
    int connections = 0;
    for (auto _ : state) {
        const platform::FtpUploadOutcome out = platform::FtpUpload(s, items);
        // The count is compared too: 999 of 1,000 files must not pass as a quicker run.
        if (out.Result != platform::FtpUploadResult::Done || out.FilesUploaded != count)
            state.SkipWithError("upload failed");
        connections = out.ConnectionsOpened;
    }
    state.counters["files"] = count;
    state.counters["connections"] = connections;
}
// Iterations(1) fixes one upload per size instead of repeating until a minimum time is reached.
BENCHMARK(BM_FtpUploadSmallFiles)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
