// The RTF writer: writing a generated school document of 25,000, 50,000 and
// 100,000 paragraphs (about 75, 150 and 300 pages: runs in three fonts and
// colours, a heading style, an outline list and a 3-column table after
// every 50 paragraphs). Figures in MB/s of RTF written; the time for the
// larger document is about twice that of the smaller one when writing is
// linear (compare the ms columns).
#include "bench_app.h"

#include "bench_table.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/rtf_reader.h"
#include "engine/formats/rtf_writer.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace verbora;

// The document and the formats, started at the first use for the rest of
// the program.
void StartUnits() {
    static const bench::ProgramUnits units{VerboraDocumentStartup, VerboraFormatsStartup};
}

std::unique_ptr<TWPRTFDataCollectionBase> MakeDocument(int paragraphs) {
    StartUnits();
    auto doc = std::make_unique<TWPRTFDataCollectionBase>();
    doc->MakeRTFProps();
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
    TWPRTFStyleElement* heading = props->ParStyles()->Add(QStringLiteral("\u00dcberschrift"));
    heading->TextStyle()->ASet(WPAT_SpaceBefore, 240);
    const int32_t group = props->NewOutlineGroup();
    const int32_t level1 = props->NumberStyles()->AddNumberStyle(
        wp_1, QString(), QStringLiteral("."), QString(), 360, 0, false, group, 1);
    TWPRTFDataBlock* body = doc->Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* p = body->FirstPar();
    const QString a = QStringLiteral("Die Sch\u00fclerinnen und Sch\u00fcler der Klasse 5a ");
    const QString b = QStringLiteral("lesen \u201ewie jedes Jahr\u201c im M\u00e4rz {Text} ");
    const QString c = QStringLiteral("12,50 \u20ac \u2013 \u00bd Preis.");
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = p->AppendNewPar(true);
        p->InsertQuickly(0, a, index[size_t(i % 12)]);
        p->InsertQuickly(p->CharCount, b, index[size_t((i + 5) % 12)]);
        p->InsertQuickly(p->CharCount, c, 0);
        if (i % 25 == 0) p->ASetBaseStyle(heading->id());
        if (i % 7 == 0) p->ASet(WPAT_NumberStyle, level1);
        if (i % 50 == 49) {
            TParagraph* table = TParagraph::CreateTable(p);
            AppendBenchRows(table, body, 4);
            p = table;
        }
    }
    return doc;
}

QByteArray Write(TWPRTFDataCollectionBase& doc, TWPRTFDataBlock* block = nullptr) {
    TWPRTFWriter w(&doc);
    w.SetOptions(QStringLiteral("RTF"));
    // The device's own growth is not the writer's cost: room for the
    // largest document is taken at once.
    QByteArray out;
    out.reserve(64 * 1024 * 1024);
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    w.WriteText(&buf, block ? block : doc.Get(wpIsBody, wpraOnAllPages, QString()), nullptr,
                nullptr, 0, 0);
    return out;
}

void BM_WriteRtf(benchmark::State& state) {
    const int paragraphs = int(state.range(0));
    auto doc = MakeDocument(paragraphs);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = Write(*doc);
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
    state.counters["paragraphs/s"] = benchmark::Counter(
        double(paragraphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteRtf)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Tables nested 16, 32 and 64 deep, as the reader makes them of
// paragraphs with "\\itap": each level holds a paragraph of a style with a
// few words before the table of the next level. Each level adds a table,
// a row, a cell and a paragraph, so the time is to grow about linearly
// with the depth.
void BM_WriteNestedTables(benchmark::State& state) {
    StartUnits();
    const int depth = int(state.range(0));
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    QByteArray rtf = "{\\rtf1{\\stylesheet{\\s1 Normal;}}";
    for (int d = 1; d <= depth; ++d)
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(d) + "\\s1 a b c d e f g h\\par";
    for (int d = depth; d > 1; --d)
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(d) +
               " x\\nestcell{\\*\\nesttableprops\\trowd\\cellx100\\nestrow}";
    rtf += "\\pard\\intbl x\\cell\\row\\pard\\par}";
    TWPRTFDataBlock* block = nullptr;
    {
        TWPRTFReader reader(&doc);
        reader.SetOptions(QStringLiteral("RTF"));
        QBuffer in;
        in.setData(rtf);
        in.open(QIODevice::ReadOnly);
        block = reader.Parse(&in);
    }
    if (!block) {
        state.SkipWithError("the nested tables were not read");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = Write(doc, block);
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteNestedTables)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
