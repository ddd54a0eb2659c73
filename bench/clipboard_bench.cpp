// Copy and paste through the clipboard (offscreen) of the 300-page school
// document (2,500 paragraphs) in the native, RTF and HTML formats, upper-
// casing a selection of 20,000 characters through the toolbar command, and
// the character-attribute update of the component after selecting all.
// Each should grow linearly with the document (the selection).
//
// Reported: MB/s of the format written (copy) or read (paste), characters
// per second for the case command, and ms per attribute update.
#include "bench_app.h"
#include "school_document.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

using namespace verbora;

namespace {

// The units a clipboard benchmark runs with: the formats read and write
// the clipboard's texts.
bench::StartedUnits Units() {
    return {{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
            {VerboraLayoutStartup, VerboraLayoutShutdown},
            {VerboraFormatsStartup, VerboraFormatsShutdown}};
}

constexpr int Paragraphs = 2'500;

std::unique_ptr<TWPCustomRichText> MakeEditor(int paragraphs) {
    auto edit = std::make_unique<TWPCustomRichText>();
    edit->resize(1000, 800);
    bench::FillSchoolDocument(*edit->GetRTData(), paragraphs);
    edit->Memo()->SetDisplayedText(edit->Memo()->Body());
    edit->CheckHasBody();
    edit->ReformatAll(true, false);
    return edit;
}

bool HasWriter(const char* name) {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env) return false;
    for (const auto* c : env->WriterList())
        if (c->DoAcceptsFormatName(QString::fromLatin1(name))) return true;
    return false;
}

// Copies everything with the options, then pastes it into an empty editor.
// `writer`: a writer the format needs (asked once the units have started).
void CopyPaste(benchmark::State& state, TWPClipboardOptions copyOptions, const QString& mime,
               const char* writer = nullptr) {
    const bench::StartedUnits units = Units();
    if (writer && !HasWriter(writer)) {
        state.SkipWithError("no writer registered for the format");
        return;
    }
    auto source = MakeEditor(int(state.range(0)));
    source->SetClipboardOptions(copyOptions);
    int64_t bytes = 0;
    for (auto _ : state) {
        source->SelectAll();
        source->CopyToClipboard(false);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(mime)) {
            state.SkipWithError("format not offered");
            break;
        }
        bytes += data->data(mime).size();
        // Only the measured format is offered to the paste.
        auto only = std::make_unique<QMimeData>();
        only->setData(mime, data->data(mime));
        QGuiApplication::clipboard()->setMimeData(only.release());
        auto target = std::make_unique<TWPCustomRtfEdit>();
        target->CheckHasBody();
        benchmark::DoNotOptimize(target->PasteFromClipboard());
    }
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["pages"] = double(source->PageCount());
}

void BM_CopyPasteNative(benchmark::State& state) {
    CopyPaste(state, {wpcoDontCopyRTF}, WPClipboardMimeType("VERBORA Format"));
}
void BM_CopyPasteRTF(benchmark::State& state) {
    CopyPaste(state, {wpcoDontCopyVERBORA}, WPClipboardMimeType("Rich Text Format"));
}
void BM_CopyPasteHTML(benchmark::State& state) {
    CopyPaste(state, {wpcoAlsoCopyHTML, wpcoDontCopyRTF, wpcoDontCopyVERBORA},
              WPClipboardMimeType("HTML Format"), "HTML");
}
BENCHMARK(BM_CopyPasteNative)->Arg(250)->Arg(Paragraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPasteRTF)->Arg(250)->Arg(Paragraphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPasteHTML)->Arg(250)->Arg(Paragraphs)->Unit(benchmark::kMillisecond);

// Upper and lower case of the first N characters, with undo recording.
void BM_ConvertCase(benchmark::State& state) {
    const bench::StartedUnits units = Units();
    auto edit = MakeEditor(Paragraphs);
    edit->SetEditOptions({wpActivateUndo});
    TWPRTFDataCursor* cur = edit->Memo()->Cursor();
    const int32_t chars = int32_t(state.range(0));
    bool upper = true;
    for (auto _ : state) {
        edit->SetSelPosLen(0, chars);
        TWpSelNr typ = vuvIconSel;
        edit->OnToolBarIconSelection(nullptr, typ, QString(), wptgCharAttr, upper ? 20 : 21, 0);
        upper = !upper;
        benchmark::DoNotOptimize(cur->active_paragraph);
    }
    state.counters["chars/s"] =
        benchmark::Counter(double(chars) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertCase)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The component's attribute update with everything selected.
void BM_UpdateCharAttrAllSelected(benchmark::State& state) {
    const bench::StartedUnits units = Units();
    auto edit = MakeEditor(int(state.range(0)));
    edit->SelectAll();
    for (auto _ : state)
        edit->DoUpdateCharAttr();
    state.counters["pages"] = double(edit->PageCount());
}
BENCHMARK(BM_UpdateCharAttrAllSelected)->Arg(250)->Arg(Paragraphs)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN();
