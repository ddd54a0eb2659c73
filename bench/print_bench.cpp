// Printing a document of many A4 pages (twenty paragraphs of school text
// each, a page break before every twentieth paragraph) from an editor window
// (offscreen): to the recording print device, which keeps every page's
// drawing calls, and through QPrinter into a PDF file at 300 dpi.
//
// Reported: pages per second at 100 and 300 pages, so that the growth can be
// judged (target: linear, the same rate at both sizes).
#include "bench_app.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "platform/print/qt_print_device.h"
#include "platform/print/recording_print_device.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

using namespace verbora;

namespace {

constexpr int ParagraphsPerPage = 20;

struct Document {
    std::unique_ptr<TWPCustomRtfEdit> edit;

    explicit Document(int pages) {
        VerboraEditingEngineStartup();
        VerboraLayoutStartup();
        SetWPNoPrinterInstalled(false);
        edit = std::make_unique<TWPCustomRtfEdit>();
        edit->resize(1000, 800);
        edit->show();
        Idle();
        TWPRTFDataBlock* body = edit->Memo()->Body();
        const QString text = QStringLiteral(
            "Die Klassenkonferenz beschliesst die Versetzung nach den Noten des Halbjahres "
            "und der muendlichen Mitarbeit. ");
        TParagraph* p = body->FirstPar();
        for (int i = 0; i < pages * ParagraphsPerPage; ++i) {
            if (i > 0) p = body->AppendNewPar(true);
            p->SetText(text + QString::number(i));
            if (i > 0 && i % ParagraphsPerPage == 0) p->prop.insert(paprNewPage);
        }
        edit->Memo()->SetDisplayedText(body);
        edit->GetRTData()->NeedReformat(true);
        edit->ReformatAll(true, false);
        Idle();
    }
    ~Document() {
        edit.reset();
        VerboraLayoutShutdown();
        VerboraEditingEngineShutdown();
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

void BM_PrintToRecordingDevice(benchmark::State& state) {
    const int pages = int(state.range(0));
    Document doc(pages);
    if (doc.edit->PageCount() != pages) state.SkipWithError("page count differs");
    for (auto _ : state) {
        kesto::platform::RecordingPrintDevice printer;
        if (!doc.edit->Print(&printer)) state.SkipWithError("printing failed");
        benchmark::DoNotOptimize(printer.Jobs().size());
    }
    Report(state, pages);
}
BENCHMARK(BM_PrintToRecordingDevice)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_PrintToPdf(benchmark::State& state) {
    const int pages = int(state.range(0));
    Document doc(pages);
    if (doc.edit->PageCount() != pages) state.SkipWithError("page count differs");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.pdf"));
    for (auto _ : state) {
        auto printer = kesto::platform::QtPrintDevice::ToPdfFile(file, 300);
        if (!doc.edit->Print(printer.get())) state.SkipWithError("printing failed");
        printer.reset(); // the file is complete when the device goes
    }
    Report(state, pages);
}
BENCHMARK(BM_PrintToPdf)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
