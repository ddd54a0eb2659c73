// Tab stops in the page formatter: an A4 document of tabulated lines (a
// grade list), each paragraph with 20 tab stops of all four kinds and 20
// tabs between short figures such as "12,5", measured once with the real
// fonts of the platform's font files at 600 dpi.
//
// FullFormat: a from-scratch Format of the whole body, for a document of
// about 50 pages and one of about 500; reported in pages per second and in
// nanoseconds per tab. The search for a tab's stop costs the same whatever
// the document's length: the two documents' times per tab stay within 1.5
// times of each other.
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_file_measure_device.h"

#include "layout_bench_doc.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace verbora;

namespace {

constexpr int StopsPerPar = 20;
// Lines of 8 pt on an A4 page with margins of 2.5 and 2 cm.
constexpr int ParsPerPage = 71;

struct Document : bench::LayoutBenchDoc {
    int64_t tabs = 0;

    explicit Document(int pages) {
        TWPRTFProps* props = doc.RTFProps();
        SetA4(1417, 1134, 1417, 1134);
        doc.Header()->SetDecimalTabChar(u',');
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, 800);
        const uint32_t plain = uint32_t(props->Attributes()->GetIndex(a));
        const TTabKind kinds[] = {tkLeft, tkRight, tkCenter, tkDecimal};
        for (int p = 0; p < pages * ParsPerPage; ++p) {
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            QString text = QStringLiteral("Nr. %1").arg(p + 1);
            for (int t = 0; t < StopsPerPar; ++t)
                text += QStringLiteral("\t%1,%2").arg((p + t) % 15 + 1).arg(t % 10);
            par->Insert(0, text, plain);
            for (int t = 0; t < StopsPerPar; ++t)
                par->TabstopAdd(440 * (t + 1), kinds[(p + t) % 4]);
            tabs += StopsPerPar;
        }
        body->Reformat(); // measures every paragraph once
    }
};

Document& Doc(int pages) {
    static std::map<int, std::unique_ptr<Document>> docs;
    auto& d = docs[pages];
    if (!d) d = std::make_unique<Document>(pages);
    return *d;
}

void FullFormat(benchmark::State& state) {
    Document& d = Doc(int(state.range(0)));
    for (auto _ : state) {
        d.body->ClearVirtPages(); // nothing kept: from scratch
        d.body->Reformat();
    }
    const double runs = double(state.iterations());
    state.counters["pages"] = d.body->_PageListCount();
    state.counters["pages/s"] =
        benchmark::Counter(double(d.body->_PageListCount()) * runs, benchmark::Counter::kIsRate);
    // Seconds per tab, printed with its SI prefix (n: nanoseconds).
    state.counters["s/tab"] = benchmark::Counter(
        double(d.tabs) * runs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(FullFormat)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
