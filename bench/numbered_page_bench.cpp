// PaintRTFPage of a page full of numbered paragraphs with fields and code
// tags: a decimal list and a three-level outline, each paragraph holding a
// "PAGE" and a "DATE" field and a pair of code tags shown as tags, laid out
// by the standard formatter with the real font files at 600
// dpi. Painted at 96 dpi on an image and at 600 dpi on the recording
// backend. Reported: pages per second and numbered paragraphs per second.
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QImage>

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

// Builds one laid-out document that both benchmarks paint. The constructor sets the resolution,
// options and number styles first, then fills the body, and formats last, so that the layout sees
// all of them.
struct NumberedDocument {
    NumberedDocument() {
        bench::EnsureApplication();
        // Being a static finished inside the constructor, it is destroyed after the document that
        // Doc() keeps, and a further NumberedDocument would not start the units again.
        static const bench::ProgramUnits units{VerboraEditingEngineStartup, VerboraLayoutStartup};
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        // Must be set before ReformatAll below, which lays the text out with these values and the
        // reference canvas.
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        TWPFormatOptionsEx2 o = doc.FormatOptionsEx2();
        o.insert(wpfCodeObjectAsXMLTags);
        doc.SetFormatOptionsEx2(o);
        TWPRTFNumberStyleCollection* numbers = props->NumberStyles();
        const int32_t decimal = numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."),
                                                        QString(), 360, 0, false, 0, 0);
        // Indexed by outline level, 1 to 3; entry 0 stays unused.
        int32_t outline[4] = {};
        for (int32_t l = 1; l <= 3; ++l) {
            TWPRTFNumberingStyle* e = numbers->AddOutlineStyle(1, l);
            e->SetStyle(wp_1);
            outline[l] = e->id();
        }
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, 1100);
        uint32_t word = 0;
        props->Attributes()->SetCharAttr(word, a);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        for (int p = 0; p < ParagraphCount; ++p) {
            // The first pass takes the block's first paragraph and later passes append, so no
            // empty paragraph is left at the top.
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            par->SetText(QString());
            par->Append(QStringLiteral("Punkt %1 der Liste, Seite  vom  mit  Code").arg(p), word);
            // Odd p get the decimal style. Even p run through the outline levels 1, 3, 2: p = 0
            // gives outline[1], p = 2 outline[3], p = 4 outline[2].
            par->ASet(WPAT_NumberStyle, p % 2 ? decimal : outline[1 + p % 3]);
            // With the negative first indent, the first line starts at 0 and wrapped lines at 360.
            par->ASet(WPAT_IndentLeft, 360);
            par->ASet(WPAT_IndentFirst, -360);
            // Searched for because the digits of p shift the text. The offsets 6 and 12 count one
            // position for each object inserted before: for p = 0 the objects go in at 25, 31 and
            // 37, each between the two blanks left for it. Changing the wording or the insertion
            // order means recomputing them.
            const int32_t at = int32_t(par->Text().indexOf(QStringLiteral("Seite "))) + 6;
            TWPTextObj* pageField = par->InsertNewObject(at, wpobjTextObject, false, false, 0);
            pageField->SetName(QStringLiteral("PAGE"));
            TWPTextObj* date = par->InsertNewObject(at + 6, wpobjTextObject, false, false, 0);
            date->SetName(QStringLiteral("DATE"));
            TWPTextObj* code = par->InsertNewObject(at + 12, wpobjCode, true, false, 0);
            code->SetName(QStringLiteral("Anrede"));
        }
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();
        // Numbered paragraphs on the first page.
        if (TWPVirtPage* first = body->GetAPage(0)) paragraphsOnPage = first->LineCount();
    }
    static constexpr int ParagraphCount = 60;
    // Declared before doc, whose properties point to it, so that it is destroyed after doc;
    // engine, declared after both, goes first.
    kesto::platform::FontFileMeasureDevice device;
    TWPRTFDataCollection doc;
    TWPRTFDataBlock* body = nullptr;
    TWPRTFEnginePaint engine;
    // Holds the first page's LineCount(); stays 0 when formatting gives no page, and lines/s is
    // then 0.
    int32_t paragraphsOnPage = 0;
};

// Built at the first call, before that benchmark's timed loop, and reused by every later run.
NumberedDocument& Doc() {
    static NumberedDocument d;
    return d;
}

// Call it after the loop, when iterations() is final. 200 iterations in 2 s with 50 lines on the
// page give 100 pages/s and 5,000 lines/s.
void Report(benchmark::State& state, const NumberedDocument& d) {
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()) * d.paragraphsOnPage,
                                                   benchmark::Counter::kIsRate);
}

void BM_NumberedPageImage96(benchmark::State& state) {
    NumberedDocument& d = Doc();
    // 8.5 x 11 inches at 96 dpi, the same area as the 5100 x 6600 recording at 600 dpi.
    QImage img(816, 1056, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        kesto::platform::PainterCanvas canvas(img, 96, 96);
        d.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 96, 96, -1, -1, {}, nullptr);
    }
    Report(state, d);
}
BENCHMARK(BM_NumberedPageImage96)->Unit(benchmark::kMillisecond);

void BM_NumberedPageRecording600(benchmark::State& state) {
    NumberedDocument& d = Doc();
    for (auto _ : state) {
        // A new canvas for each pass keeps records from piling up; creating it is part of the
        // measured time.
        kesto::platform::RecordingCanvas canvas(QSize(5100, 6600), 600, 600);
        d.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 600, 600, -1, -1, {}, nullptr);
        benchmark::DoNotOptimize(canvas.records().size());
    }
    Report(state, d);
}
BENCHMARK(BM_NumberedPageRecording600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
