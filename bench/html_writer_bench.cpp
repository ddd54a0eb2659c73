// The HTML writer: writing the 300-page school document (2,500 paragraphs
// of 75 words, half of it for the scaling check), a generated document of
// 50,000 and 100,000 short paragraphs (runs in three fonts and colours, a
// heading style, a numbered list and a small table every 50 paragraphs),
// and a table of 1,000 and 2,000 rows of 50 cells - each as HTML and as
// XHTML. Figures in MB/s of markup written; twice the input should take
// about twice as long (compare the ms columns): the scan of a table for its
// widest row and its border test stay linear in the cells.
#include "bench_app.h"
#include "bench_table.h"
#include "school_document.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/html_writer.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

using namespace verbora;

std::unique_ptr<TWPRTFDataCollectionBase> NewDocument() {
    static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraFormatsStartup};
    auto doc = std::make_unique<TWPRTFDataCollectionBase>();
    doc->MakeRTFProps();
    return doc;
}

TWPRTFDataBlock* Body(TWPRTFDataCollectionBase& doc) {
    return doc.Get(wpIsBody, wpraOnAllPages, QString());
}

std::unique_ptr<TWPRTFDataCollectionBase> School(int paragraphs) {
    auto doc = NewDocument();
    bench::FillSchoolDocument(*doc, paragraphs);
    return doc;
}

std::unique_ptr<TWPRTFDataCollectionBase> Generated(int paragraphs) {
    auto doc = NewDocument();
    TWPRTFProps* props = doc->RTFProps();
    TWPStoredCharAttrInterface attr(props);
    const QString fonts[] = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                             QStringLiteral("Courier New")};
    std::vector<uint32_t> index;
    for (int i = 0; i < 12; ++i) {
        attr.Clear();
        attr.SetFontName(fonts[i % 3]);
        attr.SetIntValue(WPAT_CharFontSize, 1000 + 100 * (i % 4));
        if (i % 2) attr.IncludeStyle(afsBold);
        if (i % 5 == 0) attr.SetColor(TColor(0x0000C0 + i));
        index.push_back(attr.CharAttr());
    }
    TWPRTFStyleElement* heading = props->ParStyles()->Add(QStringLiteral("\u00dcberschrift 1"));
    heading->TextStyle()->ASet(WPAT_SpaceBefore, 240);
    const int32_t list = props->NumberStyles()->AddNumberStyle(wp_1, QString(), QStringLiteral("."),
                                                               QString(), 360, 0, false, 0, 0);
    TWPRTFDataBlock* body = Body(*doc);
    TParagraph* p = body->FirstPar();
    const QString a = QStringLiteral("Die Sch\u00fclerinnen und Sch\u00fcler der Klasse 5a ");
    const QString b = QStringLiteral("lesen \u201ewie jedes Jahr\u201c im M\u00e4rz <Text> ");
    const QString c = QStringLiteral("12,50 \u20ac \u2013 \u00bd Preis.");
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = p->AppendNewPar(true);
        p->InsertQuickly(0, a, index[size_t(i % 12)]);
        p->InsertQuickly(p->CharCount, b, index[size_t((i + 5) % 12)]);
        p->InsertQuickly(p->CharCount, c, 0);
        if (i % 25 == 0) p->ASetBaseStyle(heading->id());
        if (i % 7 == 0) p->ASet(WPAT_NumberStyle, list);
        if (i % 50 == 49) {
            TParagraph* table = TParagraph::CreateTable(p);
            AppendBenchRows(table, body, 4);
            p = table;
        }
    }
    return doc;
}

std::unique_ptr<TWPRTFDataCollectionBase> BigTable(int rows) {
    auto doc = NewDocument();
    TWPRTFDataBlock* body = Body(*doc);
    TParagraph* p = body->FirstPar();
    p->SetText(QStringLiteral("Tabelle"));
    TParagraph* table = TParagraph::CreateTable(p);
    AppendBenchGrid(table, body, rows, 50, QString());
    // Uniform borders, so the border test runs over every cell.
    for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar())
            cell->ASet(WPAT_BorderFlags, row->NextPar() ? 7 : 15);
    table->AppendNewPar(true)->SetText(QStringLiteral("Ende"));
    return doc;
}

QByteArray Write(TWPRTFDataCollectionBase& doc, const char* format) {
    TWPHTMLWriter w(&doc);
    w.SetOptions(QLatin1String(format));
    // The device's own growth is not the writer's cost.
    QByteArray out;
    out.reserve(256 * 1024 * 1024);
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    w.WriteText(&buf, Body(doc), nullptr, nullptr, 0, 0);
    return out;
}

template <class Make> void Run(benchmark::State& state, Make make, int arg, const char* format) {
    auto doc = make(arg);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = Write(*doc, format);
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
}

void BM_SchoolHtml(benchmark::State& s) {
    Run(s, School, int(s.range(0)), "HTML");
}
void BM_SchoolXhtml(benchmark::State& s) {
    Run(s, School, int(s.range(0)), "XHTML");
}
void BM_GeneratedHtml(benchmark::State& s) {
    Run(s, Generated, int(s.range(0)), "HTML");
}
void BM_GeneratedXhtml(benchmark::State& s) {
    Run(s, Generated, int(s.range(0)), "XHTML");
}
void BM_TableHtml(benchmark::State& s) {
    Run(s, BigTable, int(s.range(0)), "HTML");
}
void BM_TableXhtml(benchmark::State& s) {
    Run(s, BigTable, int(s.range(0)), "XHTML");
}

BENCHMARK(BM_SchoolHtml)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchoolXhtml)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedHtml)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedXhtml)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableHtml)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableXhtml)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
