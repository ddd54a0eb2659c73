// The table level of the page formatter on a generated A4 document of
// school lists: text paragraphs between tables of 10 columns with two
// header rows each (repeated on every page) and a nested 2 x 2 table in
// every tenth row; measured with the real fonts of the platform's font
// files at 600 dpi.
//
// The same 2,000 rows are built once as 20 tables of 100 rows and once as
// 200 tables of 10 rows (each table with its two header rows and the text
// paragraph before it). A full Format of each is reported in pages per
// second; table layout that is linear in rows and cells keeps the two
// times within a factor of 1.5 of each other (a 100-row table costing ten
// times a 10-row one), "no walk from the table start per row".
#include "bench_table.h"

#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_file_measure_device.h"

#include "layout_bench_doc.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace verbora;

namespace {

constexpr int TotalRows = 2000;
constexpr int Columns = 10;
constexpr int HeaderRows = 2;

struct Document : bench::LayoutBenchDoc {
    explicit Document(int rowsPerTable) {
        TWPRTFProps* props = doc.RTFProps();
        SetA4(1134, 1134, 1134, 1134);
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, 1000);
        const uint32_t plain = uint32_t(props->Attributes()->GetIndex(a));
        const QString words = QStringLiteral("sehr gut, fleißig");
        for (int t = 0; t < TotalRows / rowsPerTable; ++t) {
            TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
            par->Insert(
                0, QStringLiteral("Liste %1 der Klasse 4b – Leistungen im Halbjahr").arg(t + 1),
                plain);
            TParagraph* table = par->AppendNewTable(true);
            TParagraph* first = AppendBenchGrid(table, body, rowsPerTable, Columns, words);
            TParagraph* row = first;
            for (int r = 0; row; ++r, row = row->NextPar()) {
                if (r < HeaderRows) row->prop.insert(paprIsHeader);
                if (r % 10 == 5) {
                    TParagraph* cell = row->ChildPar()->NextPar()->NextPar();
                    TParagraph* nested = cell->AppendNewTable(true);
                    AppendBenchGrid(nested, body, 2, 2, QStringLiteral("innen"));
                }
            }
        }
        // Every paragraph measured once, outside the timing.
        body->Reformat();
    }
};

Document& Doc(int rowsPerTable) {
    static std::map<int, std::unique_ptr<Document>> docs;
    auto& d = docs[rowsPerTable];
    if (!d) d = std::make_unique<Document>(rowsPerTable);
    return *d;
}

void FullFormat(benchmark::State& state) {
    Document& d = Doc(int(state.range(0)));
    for (auto _ : state) {
        d.body->ClearVirtPages(); // nothing kept: from scratch
        d.body->Reformat();
    }
    state.counters["pages"] = d.body->_PageListCount();
    state.counters["tables"] = double(TotalRows / state.range(0));
    state.counters["pages/s"] = benchmark::Counter(
        double(d.body->_PageListCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(TotalRows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(FullFormat)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
