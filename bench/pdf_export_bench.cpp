// The main window's PDF export of the generated school document (A4, about
// 30 and 300 pages) from an editor window (offscreen): the whole export
// (copy into the hidden editor, its layout, every page painted into a PDF
// file through the exporter), and apart from it the copy alone (the
// document's text form read back into a hidden editor and laid out).
//
// Reported: pages per second of each at both sizes, so that the growth can
// be judged (target: pages per second at 300 pages within 1.5 times of the
// rate at 30).
#include "bench_app.h"
#include "school_document.h"

#include "app/shell/main_program.h"
#include "app/shell/main_window_export.h"
#include "engine/editor/rtf_edit.h"
#include "engine/merge/pdf_export.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace verbora;

namespace {

// About 5.2 paragraphs of the school text fill a page of the editor.
int ParagraphsFor(int pages) {
    return pages * 1566 / 300;
}

struct Document {
    std::unique_ptr<TWPCustomRtfEdit> edit;

    explicit Document(int pages) {
        kesto::KtEngineStartup();
        edit = std::make_unique<TWPCustomRtfEdit>();
        edit->resize(1000, 800);
        edit->show();
        Idle();
        edit->SetTextSaveFormat(QStringLiteral("VERBORA"));
        edit->LoadFromString(bench::SchoolRtf(ParagraphsFor(pages)), QStringLiteral("RTF"), true);
        edit->ReformatAll(true, false);
        Idle();
    }
    ~Document() {
        edit.reset();
        kesto::KtEngineShutdown();
    }
    static void Idle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

void Report(benchmark::State& state, int pages) {
    const double total = double(state.iterations()) * pages;
    state.counters["pages/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}

void BM_ExportPdf(benchmark::State& state) {
    Document doc(int(state.range(0)));
    const int pages = doc.edit->PageCount();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.pdf"));
    verbora::PDFLaunchHook() = {}; // no viewer
    for (auto _ : state)
        kesto::WritePdf(*doc.edit, file, kesto::TPdfExportKind::View);
    Report(state, pages);
}
BENCHMARK(BM_ExportPdf)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CopyIntoHiddenEditor(benchmark::State& state) {
    Document doc(int(state.range(0)));
    const int pages = doc.edit->PageCount();
    for (auto _ : state) {
        auto hidden = TWPCustomRtfEdit::CreateDynamic();
        kesto::PrepareExportEditor(*hidden, *doc.edit, kesto::TPdfExportKind::View);
        if (hidden->PageCount() != pages) state.SkipWithError("page count differs");
    }
    Report(state, pages);
}
BENCHMARK(BM_CopyIntoHiddenEditor)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
