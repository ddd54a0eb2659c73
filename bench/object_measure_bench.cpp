// Measuring text objects as laying out and painting do: page numbers,
// page counts, dates, check boxes, symbols and merge fields, one object
// per call. The objects stand at the end of a paragraph of 100 or 10,000
// characters in a document of 10 or 1,000 laid-out pages; the time per
// object stays the same for every size when measuring an object is
// constant per object (no walk over the pages or the paragraph).
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/date_time.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

// One row per object to append. An empty source is skipped when the object is set up, while params
// is passed on even when empty.
struct Field {
    TWPTextObjType type;
    const char* name;
    const char* source;
    const char* params;
};
const Field Fields[] = {
    {wpobjTextObject, "PAGE", "PAGE", ""},
    {wpobjTextObject, "NUMPAGES", "NUMPAGES", ""},
    {wpobjTextObject, "NEXTPAGE", "NEXTPAGE", ""},
    {wpobjTextObject, "DATE", "DATE \\@ \"dddd, d. mmmm yyyy\"", ""},
    {wpobjTextObject, "FORMCHECKBOX", "FORMCHECKBOX", "true"},
    {wpobjTextObject, "SYMBOL", "SYMBOL 74 \\f \"Wingdings\" \\s 12", ""},
    {wpobjMergeField, "Vorname", "", ""},
};
// Taken from the table, so a new row is both appended to the paragraph and measured without
// touching the loops.
constexpr int FieldCount = int(std::size(Fields));

// Members are destroyed in reverse order: the device goes before the engine, and doc goes last.
// The document therefore outlives the device that its properties point to, which is why the
// destructor has to clear that pointer.
struct Document {
    TWPRTFDataCollection doc;
    TWPRTFEnginePaint engine;
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFDataBlock* body = nullptr;
    TParagraph* par = nullptr;
    int32_t first = 0; // position of the first field

    Document(int pages, int chars) {
        VerboraEditingEngineStartup();
        doc.MakeRTFProps();
        doc.RTFProps()->FXPixelsPerInchCache = doc.RTFProps()->FYPixelsPerInchCache = 600;
        doc.RTFProps()->_SpecialRefCanvas = &device;
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        // The pages are bare objects numbered from 0 and handed over to the body. They only give
        // the document its length; no text is laid out on them.
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<TWPVirtPage>(body);
            page->SetRTFPageNr(i);
            body->AppendFormattedPage(std::move(page));
        }
        body->SetLastPageCount(pages);
        par = body->FirstPar();
        QString text;
        // Whole sentences of 43 characters are added until the length is reached, then the surplus
        // is cut. For 100 characters, three rounds give 129 and truncate leaves exactly 100.
        while (text.size() < chars)
            text += QStringLiteral("Zeugnis für die Klasse 7b mit Bemerkungen. ");
        text.truncate(chars);
        par->SetText(text, TWPCharAttr{});
        // Must be read after the text is set and before the first object is appended. Measure
        // addresses object i as first + i, in table order.
        first = par->CharCount;
        for (const Field& f : Fields) {
            TWPTextObj* obj = par->AppendNewObject(f.type, false, false, 0);
            obj->SetName(QString::fromLatin1(f.name));
            if (*f.source) obj->SetSource(QString::fromLatin1(f.source));
            obj->SetParams(QString::fromLatin1(f.params));
        }
        // Runs after all objects are appended, so that the range up to the last character includes
        // them.
        engine.InitializePar(body, par, 0, par->CharCount - 1);
    }
    ~Document() {
        doc.RTFProps()->_SpecialRefCanvas = nullptr;
        VerboraEditingEngineShutdown();
    }
};

void Measure(benchmark::State& state, bool painting) {
    Document d(int(state.range(0)), int(state.range(1)));
    kesto::platform::ManualDateTimeClock clock(45366.5);
    kesto::platform::RecordingCanvas canvas(QSize(1000, 1000), 600, 600);
    // A null canvas marks the laying-out case; the recording canvas is built either way, outside
    // the timed loop.
    kesto::platform::Canvas* paintCanvas = painting ? &canvas : nullptr;
    const TWPMeasureObjectMode mode =
        painting ? TWPMeasureObjectMode{wpMeasureInPaint} : TWPMeasureObjectMode{wpMeasureInInit};
    TWPVirtPage* page = d.body->GetAPage(0);
    int64_t objects = 0;
    for (auto _ : state) {
        // Size, paint object and lock are reset for each call, so no result of one object reaches
        // the next.
        for (int i = 0; i < FieldCount; ++i) {
            int32_t w = 0, h = 0;
            TWPTextObj* paint = nullptr;
            bool lock = false;
            benchmark::DoNotOptimize(d.engine.MeasureObject(
                mode, d.par, d.first + i, 0, 0, 0, 0, 0, page, w, h, paint, paintCanvas, 0, lock));
        }
        objects += FieldCount;
    }
    state.counters["objects/s"] = benchmark::Counter(double(objects), benchmark::Counter::kIsRate);
    // The inverted rate is elapsed seconds divided by objects: 7,000,000 objects in 1.4 s give
    // 2e-7, that is 200 ns.
    state.counters["ns/object"] = benchmark::Counter(
        double(objects), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void LayingOut(benchmark::State& s) {
    Measure(s, false);
}
void Painting(benchmark::State& s) {
    Measure(s, true);
}

} // namespace

// The product gives four runs: 10 and 1000 pages, each with 100 and 10000 characters. The order
// matters, as Measure reads pages from range(0) and characters from range(1).
BENCHMARK(LayingOut)->ArgsProduct({{10, 1000}, {100, 10000}})->ArgNames({"pages", "chars"});
BENCHMARK(Painting)->ArgsProduct({{10, 1000}, {100, 10000}})->ArgNames({"pages", "chars"});

BENCHMARK_MAIN();
