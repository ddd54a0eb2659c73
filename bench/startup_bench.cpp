// The program's start as a whole process: the time from starting the
// process to the first painted main window, with no document and with the
// generated 300-page document on the command line; and, for comparison,
// that document's load and full format in a bare editor. Each figure is
// the median of several runs of a fresh process (this program started
// again in a child mode), off screen, on a program in a temporary folder.
//
// The budget of the start with the document is the bare load and format
// plus the empty start, plus a tenth. The bare editor formats with the
// format options the main window sets (hyphenation, kerning, widows and
// orphans): the window pays for those by design, so only that comparison
// is like with like. The bare figure with the editor's default options is
// printed beside it, to show what those options cost.
//
//   startup_bench [PARAGRAPHS]     (default 2,500: about 300 pages)
//
// For profiling one start by hand: `startup_bench --document FILE
// [PARAGRAPHS]` writes the generated document, and `startup_bench --start
// FOLDER [FILE]` starts the program on FOLDER once and quits after the
// first paint.
#include "school_document.h"

#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace kesto;

namespace {

constexpr int kRuns = 5;

// Child: start the program and say "painted" when the main window has
// painted for the first time.
int ChildStart(int argc, char** argv, const QString& root, const QStringList& args) {
    QApplication app(argc, argv);
    KtEngineStartup();
    int rc = 1;
    if (KtUnitsStartup(std::make_unique<TKtProg>(root + QStringLiteral("/prog/kesto")))) {
        // The first paint of the editor (or its viewport) in the main window.
        struct Probe : QObject {
            bool eventFilter(QObject* o, QEvent* e) override {
                auto* w = qobject_cast<QWidget*>(o);
                if (e->type() == QEvent::Paint && !Done && w &&
                    w->window()->objectName() == QStringLiteral("frmText") &&
                    (w->objectName() == QStringLiteral("ROZUrarEziz") ||
                     (w->parentWidget() &&
                      w->parentWidget()->objectName() == QStringLiteral("ROZUrarEziz")))) {
                    Done = true;
                    std::printf("painted\n");
                    std::fflush(stdout);
                    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
                }
                return false;
            }
            bool Done = false;
        } probe;
        {
            app.installEventFilter(&probe);
            TKtMainBlock block;
            block.Start(args);
            rc = block.Run();
        }
        KtUnitsShutdown();
    }
    KtEngineShutdown();
    return rc;
}

// Child: load and format the file in a bare editor; prints the ms. With
// `windowOptions` the editor formats with the main window's format options
// (hyphenation, kerning, widows and orphans ...), which cost time of their own.
int ChildBare(int argc, char** argv, const QString& file, bool windowOptions) {
    QApplication app(argc, argv);
    KtEngineStartup();
    {
        verbora::TWPCustomRichText editor;
        if (windowOptions) {
            using namespace verbora;
            editor.SetFormatOptions({wpDisableAutosizeTables, wpfDontBreakTableRows, wpfAvoidWidows,
                                     wpfAvoidOrphans, wpUseHyphenation});
            editor.SetFormatOptionsEx2(
                {wpfSectionsRestartPageNumbers, wpfUseKerning, wpfNewKeepNSupport});
        }
        QElapsedTimer t;
        t.start();
        editor.LoadFromFile(file, true);
        editor.ReformatAll(true, false);
        std::printf("%lld\n", static_cast<long long>(t.elapsed()));
    }
    KtEngineShutdown();
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from starting the child to its answer line.
double RunChild(const QString& self, const QStringList& args, const QProcessEnvironment& env,
                QString* answer = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(self, args);
    p.waitForReadyRead(120000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const QString line = QString::fromUtf8(p.readLine()).trimmed();
    if (answer) *answer = line;
    p.waitForFinished(120000);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--start") == 0) {
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return ChildStart(argc, argv, QString::fromLocal8Bit(argv[2]), args);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--bare") == 0)
        return ChildBare(argc, argv, QString::fromLocal8Bit(argv[2]), false);
    if (argc >= 3 && std::strcmp(argv[1], "--bare-window-options") == 0)
        return ChildBare(argc, argv, QString::fromLocal8Bit(argv[2]), true);

    int paragraphs = 2500;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') paragraphs = std::atoi(argv[i]);
    if (argc >= 3 && std::strcmp(argv[1], "--document") == 0) {
        paragraphs = argc >= 4 ? std::atoi(argv[3]) : 2500;
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && f.write(verbora::bench::SchoolRtf(paragraphs)) >= 0
                   ? 0
                   : 1;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString file = root.path() + QStringLiteral("/school.rtf");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(verbora::bench::SchoolRtf(paragraphs)) < 0)
            return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<double> empty, withDoc, bare, bareOptions;
    RunChild(self, {QStringLiteral("--start"), root.path()}, env); // first run makes the folders
    for (int i = 0; i < kRuns; ++i) {
        empty.push_back(RunChild(self, {QStringLiteral("--start"), root.path()}, env));
        withDoc.push_back(RunChild(self, {QStringLiteral("--start"), root.path(), file}, env));
        QString ms;
        RunChild(self, {QStringLiteral("--bare"), file}, env, &ms);
        bare.push_back(ms.toDouble());
        RunChild(self, {QStringLiteral("--bare-window-options"), file}, env, &ms);
        bareOptions.push_back(ms.toDouble());
    }
    const double e = Median(empty), d = Median(withDoc), b = Median(bare), bo = Median(bareOptions);
    // The window formats with its own options: the budget is taken from
    // the bare editor that formats with the same ones.
    const double budget = (bo + e) * 1.1;
    std::printf("startup (%d paragraphs, median of %d fresh processes)\n", paragraphs, kRuns);
    std::printf("  empty start to first paint                   %8.1f ms\n", e);
    std::printf("  start with document to first paint           %8.1f ms\n", d);
    std::printf("  bare load and format, window's format options %7.1f ms\n", bo);
    std::printf("  bare load and format, default format options  %7.1f ms\n", b);
    std::printf("  budget (bare with window's options + empty) + 10%% %6.1f ms -> %s, %+.1f%%\n",
                budget, d <= budget ? "within" : "OVER", (d / budget - 1.0) * 100.0);
    std::printf("  window beyond bare load and format + empty   %8.1f ms\n", d - bo - e);
    return 0;
}
