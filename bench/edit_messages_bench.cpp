// The edit-control text messages a screen reader or dictation program sends
// over a whole document: the school document of 2,500 paragraphs (about 300
// A4 pages, with tables, header and footer) in an editor window
// (offscreen).
//
// BM_WMGetText: WM_GETTEXT of the whole text into a caller's buffer.
// BM_WMGetTextLength: the length alone, which builds the same text.
// BM_EMGetTextRange: the whole text by cursor positions, each paragraph
// end a carriage return.
// All three should grow linearly with the text: bytes/s counts the UTF-16
// bytes handed out; ms per call is what a screen reader waits.
#include "bench_app.h"
#include "school_document.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/edit_control_messages.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

struct Editor {
    // The editor goes before the unit it uses.
    bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown}};
    std::unique_ptr<TWPCustomRtfEdit> edit = std::make_unique<TWPCustomRtfEdit>();
    explicit Editor(int paragraphs) {
        edit->CheckHasBody();
        bench::FillSchoolDocument(*edit->GetRTData(), paragraphs);
        edit->Memo()->SetDisplayedText(edit->GetRTData()->Get(wpIsBody, wpraOnAllPages, QString()));
        edit->CheckHasBody();
        edit->SetHandleRichEditMsg(true);
    }
};

void BM_WMGetText(benchmark::State& state) {
    Editor e(int(state.range(0)));
    const int32_t length = e.edit->WMGetTextLength();
    std::vector<char16_t> buffer(size_t(length) + 1);
    for (auto _ : state) {
        const int32_t n = e.edit->WMGetText(length + 1, buffer.data());
        benchmark::DoNotOptimize(n);
        if (n != length) state.SkipWithError("short copy");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length * 2);
    state.counters["chars"] = length;
}
BENCHMARK(BM_WMGetText)->Arg(250)->Arg(2500)->Unit(benchmark::kMillisecond);

void BM_WMGetTextLength(benchmark::State& state) {
    Editor e(int(state.range(0)));
    int32_t length = 0;
    for (auto _ : state) {
        length = e.edit->WMGetTextLength();
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length * 2);
}
BENCHMARK(BM_WMGetTextLength)->Arg(2500)->Unit(benchmark::kMillisecond);

void BM_EMGetTextRange(benchmark::State& state) {
    Editor e(int(state.range(0)));
    const int32_t length = int32_t(e.edit->PositionText(0, -1).size());
    std::vector<char16_t> buffer(size_t(length) + 1);
    for (auto _ : state) {
        TWPTextRange range{{0, -1}, buffer.data()};
        benchmark::DoNotOptimize(e.edit->EMGetTextRange(&range));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length * 2);
}
BENCHMARK(BM_EMGetTextRange)->Arg(250)->Arg(2500)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN();
