// The main window's data-field walk (KtMergeFields with its answer) over a
// generated document: pages of 15 paragraphs of about 200 characters with
// the fields spread evenly, half of them "Klasse" (its content written as
// RTF and read back), half "Datum" (today's date).
//
// BM_MergeFields: 500 fields in 150 pages and 1,000 in 300. Each field is
// answered where the walk stands, never by a walk from the document's
// start, so twice the fields in twice the text take about twice as long:
// time_per_field stays flat. The walk's closing reformat is included.
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "bench_app.h"
#include "engine/editor/rtf_edit.h"
#include "merge_document.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

QByteArray Document(int pages, int fields) {
    return kesto::bench::MergeDocument(
        pages, fields, [](int i) -> QByteArray { return i % 2 ? "Klasse" : "Datum"; });
}

void BM_MergeFields(benchmark::State& state) {
    kesto::KtEngineStartup();
    const int pages = int(state.range(0)), fields = int(state.range(1));
    {
        TWPCustomRtfEdit edit;
        edit.OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString& name,
                                     TWPMMInsertTextContents* contents) {
            kesto::KtMergeAnswer(name, contents);
        };
        const QByteArray doc = Document(pages, fields);
        for (auto _ : state) {
            state.PauseTiming();
            edit.LoadFromString(doc, QStringLiteral("VERBORA"), true);
            edit.ReformatAll(true, false);
            state.ResumeTiming();
            kesto::KtMergeFields(&edit);
        }
        state.counters["pages"] = double(pages);
        state.counters["time_per_field"] =
            benchmark::Counter(double(fields) * double(state.iterations()),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    kesto::KtEngineShutdown();
}
BENCHMARK(BM_MergeFields)->Args({150, 500})->Args({300, 1000})->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
