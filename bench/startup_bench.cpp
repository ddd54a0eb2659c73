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
// The font files of family names the resolver's table does not know are
// asked of fontconfig once per family, weight and slant. The start with the
// document is measured a second time with fontconfig asked at every use (the
// cache off), and both again with the document in "Liberation Serif", a
// family fontconfig answers: each line says how often fontconfig was asked
// and how long that took, and its share of the start.
//
// For profiling one start by hand: `startup_bench --document FILE
// [PARAGRAPHS] [FONT]` writes the generated document, and `startup_bench
// --start FOLDER [FILE]` (or --start-uncached, with the cache off) starts
// the program on FOLDER once and quits after the first paint.
#include "school_document.h"

#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rich_text.h"
#include "platform/graphics/font_resolver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

using namespace kesto;

namespace {

constexpr int kRuns = 5;

// The generated document with `font` as its one font.
QByteArray SchoolDocument(int paragraphs, const QByteArray& font) {
    QByteArray rtf = verbora::bench::SchoolRtf(paragraphs);
    if (!font.isEmpty()) rtf.replace("{\\f0\\fswiss Arial;}", "{\\f0\\froman " + font + ";}");
    return rtf;
}

// Child: start the program and say "painted" when the main window has
// painted for the first time; at the end, how often fontconfig was asked
// and for how many nanoseconds ("fontconfig N NS"). With `uncached` the
// font resolver asks fontconfig at every use.
int ChildStart(int argc, char** argv, const QString& root, const QStringList& args, bool uncached) {
    QApplication app(argc, argv);
    platform::FontResolver& fonts = platform::FontResolver::Instance();
    if (uncached) fonts.setSystemCaching(false);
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
    std::printf("fontconfig %d %lld\n", fonts.systemLookups(),
                static_cast<long long>(fonts.systemLookupNanoseconds()));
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

// What a started child said of fontconfig.
struct FontconfigUse {
    int lookups = 0;
    double ms = 0;
};

// Milliseconds from starting the child to its answer line.
double RunChild(const QString& self, const QStringList& args, const QProcessEnvironment& env,
                QString* answer = nullptr, FontconfigUse* fontconfig = nullptr) {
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
    if (fontconfig) {
        const QStringList rest = QString::fromUtf8(p.readAll()).split(u'\n');
        for (const QString& l : rest) {
            const QStringList w = l.trimmed().split(u' ');
            if (w.size() == 3 && w[0] == QLatin1String("fontconfig")) {
                fontconfig->lookups = w[1].toInt();
                fontconfig->ms = w[2].toDouble() / 1e6;
            }
        }
    }
    return ms;
}

// Starts of one kind: times and what fontconfig cost in each.
struct Starts {
    std::vector<double> ms, fontconfigMs;
    int lookups = 0;
    void Run(const QString& self, const QStringList& args, const QProcessEnvironment& env) {
        FontconfigUse use;
        ms.push_back(RunChild(self, args, env, nullptr, &use));
        fontconfigMs.push_back(use.ms);
        lookups = use.lookups;
    }
    void Print(const char* what) const {
        const double m = Median(ms), f = Median(fontconfigMs);
        std::printf("  %-44s %8.1f ms (fontconfig asked %6d times, %7.1f ms, %4.1f%%)\n", what, m,
                    lookups, f, m > 0 ? f / m * 100.0 : 0.0);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 &&
        (std::strcmp(argv[1], "--start") == 0 || std::strcmp(argv[1], "--start-uncached") == 0)) {
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return ChildStart(argc, argv, QString::fromLocal8Bit(argv[2]), args,
                          std::strcmp(argv[1], "--start-uncached") == 0);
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
        const QByteArray font = argc >= 5 ? QByteArray(argv[4]) : QByteArray();
        QFile f(QString::fromLocal8Bit(argv[2]));
        return f.open(QIODevice::WriteOnly) && f.write(SchoolDocument(paragraphs, font)) >= 0 ? 0
                                                                                              : 1;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString file = root.path() + QStringLiteral("/school.rtf");
    const QString serifFile = root.path() + QStringLiteral("/school-serif.rtf");
    for (const auto& [path, font] :
         {std::pair{file, QByteArray()}, std::pair{serifFile, QByteArray("Liberation Serif")}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(SchoolDocument(paragraphs, font)) < 0)
            return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<double> bare, bareOptions;
    Starts empty, withDoc, withDocUncached, serif, serifUncached;
    const QString start = QStringLiteral("--start"), uncached = QStringLiteral("--start-uncached");
    RunChild(self, {start, root.path()}, env); // first run makes the folders
    for (int i = 0; i < kRuns; ++i) {
        empty.Run(self, {start, root.path()}, env);
        withDoc.Run(self, {start, root.path(), file}, env);
        withDocUncached.Run(self, {uncached, root.path(), file}, env);
        serif.Run(self, {start, root.path(), serifFile}, env);
        serifUncached.Run(self, {uncached, root.path(), serifFile}, env);
        QString ms;
        RunChild(self, {QStringLiteral("--bare"), file}, env, &ms);
        bare.push_back(ms.toDouble());
        RunChild(self, {QStringLiteral("--bare-window-options"), file}, env, &ms);
        bareOptions.push_back(ms.toDouble());
    }
    const double e = Median(empty.ms), d = Median(withDoc.ms), b = Median(bare),
                 bo = Median(bareOptions);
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
    std::printf("fontconfig in a start (median of %d; fontconfig's time is inside the start's)\n",
                kRuns);
    empty.Print("empty start");
    withDoc.Print("with document (Arial), cache on");
    withDocUncached.Print("with document (Arial), fontconfig every use");
    serif.Print("with document (Liberation Serif), cache on");
    serifUncached.Print("with document (Liberation Serif), every use");
    return 0;
}
