// The main window's "Datei einfügen..." (insert) and "Dokument anfügen"
// (append) of a generated file into a generated document: both are the
// school text of the formatter benchmark (about 8.3 paragraphs a page),
// the file saved in the native format. Timed: the whole command, from the
// chosen file to the reformatted document of both parts.
//
// BM_InsertFile / BM_AppendFile: 150 pages into 150 and 300 into 300. The
// join reads the file in an editor of its own, writes both parts as native
// text and reads them back as one document, so twice the pages should take
// about twice as long: time_per_page (per page of the sum) stays flat.
//
// BM_InsertHugeFile: a file of 100 MB (argument 0: school text as plain
// text; 1: a native document whose paragraphs are that text; 2: nothing
// but zero bytes, a sparse file), inserted
// into a 3-page document. Reported: the time, whether the file was joined
// ("joined" 1) or refused with a message and the document left as it was
// ("joined" 0), the characters of the document afterwards in millions
// ("Mchars"), and the peak memory of the process while the command ran
// ("peak_MB", the high-water mark reset before it).
#include "bench_app.h"
#include "bench_window_program.h"

#include "app/shell/app_units.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "app/shell/template_window.h"
#include "engine/editor/rich_text.h"
#include "school_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace kesto;
using namespace verbora;

namespace {

constexpr double kParsPerPage = 2500.0 / 300.0; // the school text's measure
constexpr qint64 kHugeBytes = 100 * 1024 * 1024;
const QString kNative = QStringLiteral("VERBORA");

int Paragraphs(int pages) {
    return int(pages * kParsPerPage + 0.5);
}

// The process's peak resident memory in MB since the last ResetPeak().
double PeakMB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Program : bench::WindowProgram {
    std::map<int, QByteArray> documents; // native text by pages
};

Program& TheProgram() {
    static Program p;
    return p;
}

// The school text of about `pages` pages as native text.
const QByteArray& SchoolDocument(int pages) {
    QByteArray& doc = TheProgram().documents[pages];
    if (doc.isEmpty()) {
        TWPCustomRtfEdit e;
        bench::FillSchoolText(*e.GetRTData(), Paragraphs(pages));
        doc = e.AsANSIString(kNative);
    }
    return doc;
}

// The file of `pages` pages, written once.
QString SchoolFile(int pages) {
    const QString path = TheProgram().Path(QStringLiteral("teil%1.kestodoc").arg(pages));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(SchoolDocument(pages));
    }
    return path;
}

void LoadMain(TfrmText& w, int pages) {
    TWPCustomRichText* e = w.Editor();
    e->LoadFromString(SchoolDocument(pages), kNative, true);
    e->ReformatAll(true, false);
    e->SetLastFileName(TheProgram().Path(QStringLiteral("haupt.kestodoc")));
    e->SetModified(false);
}

enum class Join { Insert, Append };

// Runs the command with the dialog answering `file`; false when it threw.
bool RunJoin(TfrmText& w, Join join, const QString& file) {
    OpenFileDialog() = [file](QWidget*, const QString&, const QString&, const QString&) {
        return file;
    };
    TemplateSelection() = [file](TfrmFormularAuswahl& t) {
        t.FileName = file;
        t.cbFormularkopf()->setChecked(false);
        return true;
    };
    try {
        if (join == Join::Insert)
            w.mnuInsertFileClick();
        else
            w.btAddFileClick();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void JoinFiles(benchmark::State& state, Join join) {
    Program& p = TheProgram();
    TfrmText& w = *p.window;
    const int mainPages = int(state.range(0)), filePages = int(state.range(1));
    const QString file = SchoolFile(filePages);
    int pagesAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadMain(w, mainPages);
        state.ResumeTiming();
        if (!RunJoin(w, join, file)) {
            state.SkipWithError("the command failed");
            return;
        }
        state.PauseTiming();
        pagesAfter = w.Editor()->PageCount();
        state.ResumeTiming();
    }
    state.counters["pages_after"] = pagesAfter;
    state.counters["time_per_page"] =
        benchmark::Counter(double(mainPages + filePages) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InsertFile(benchmark::State& state) {
    JoinFiles(state, Join::Insert);
}
void BM_AppendFile(benchmark::State& state) {
    JoinFiles(state, Join::Append);
}

enum class Huge { Text, Native, Zeros };

// 100 MB of the school text (plain text lines or native paragraphs), or
// of zero bytes.
QString HugeFile(Huge kind) {
    const bool native = kind == Huge::Native;
    const QString path = TheProgram().Path(kind == Huge::Native ? QStringLiteral("gross.kestodoc")
                                           : kind == Huge::Text ? QStringLiteral("gross.txt")
                                                                : QStringLiteral("leer.txt"));
    if (QFile::exists(path)) return path;
    if (kind == Huge::Zeros) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.resize(kHugeBytes);
        return path;
    }
    // About 75 words, as a paragraph of the school text.
    const QByteArray line =
        QByteArray("Die Schueler uebten Groessen und Masse im Unterricht, damit alle "
                   "Aufgaben der Klassenarbeit geloest werden koennen. ")
            .repeated(5);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return path;
    qint64 written = 0;
    if (native) written += f.write("<!Verbora_Format V=800/>");
    while (written < kHugeBytes)
        written += native ? f.write("<div>" + line + "</div>\n") : f.write(line + "\r\n");
    return path;
}

void BM_InsertHugeFile(benchmark::State& state) {
    Program& p = TheProgram();
    TfrmText& w = *p.window;
    const QString file = HugeFile(Huge(state.range(0)));
    bool joined = false;
    double peak = 0, chars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadMain(w, 3);
        const QByteArray before = w.Editor()->AsANSIString(kNative);
        ResetPeak();
        state.ResumeTiming();
        const bool ok = RunJoin(w, Join::Insert, file);
        state.PauseTiming();
        peak = PeakMB();
        chars = double(w.Editor()->text().size()) / 1e6;
        joined = ok && w.Editor()->Modified();
        if (!joined && w.Editor()->AsANSIString(kNative) != before) {
            state.SkipWithError("a refused file changed the document");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["joined"] = joined;
    state.counters["Mchars"] = chars;
    state.counters["peak_MB"] = peak;
}

} // namespace

BENCHMARK(BM_InsertFile)->Args({150, 150})->Args({300, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFile)->Args({150, 150})->Args({300, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertHugeFile)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunBenchmarksWith<QApplication>(argc, argv, [] {
        TheProgram();
        benchmark::RunSpecifiedBenchmarks();
        TheProgram().window.reset();
    });
}
