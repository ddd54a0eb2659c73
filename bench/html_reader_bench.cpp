// The HTML reader over generated documents, in MB/s (bytes_per_second):
// a 300-page report (headings, paragraphs with bold, italic, links and
// spans, a style block), the same at half size (reading should scale
// linearly), a 1,000 x 20 table with row and column spans, and for
// comparison a plain scan of the same bytes that counts "<" and ">".
// CSS: a 100 KB and a 200 KB style sheet.
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/css_parser.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/html_reader.h"
#include "platform/heap.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The heap keeps freed memory for reuse as the program does (its main
// sets this): otherwise glibc hands a freed document's memory back or keeps
// it depending on where the last allocation that outlives the document
// happens to lie, and the same read measured 10 ms or 35 ms. The document
// is still destroyed in the timed loop.
[[maybe_unused]] const bool kKeepFreedHeap = (kesto::platform::KeepFreedHeapForReuse(), true);

// About 3,000 characters of text per page.
QByteArray Report(int pages) {
    QByteArray t = "<!DOCTYPE html><html><head><meta charset=utf-8><title>Zeugnisse</title>"
                   "<style>p.text{margin-top:6pt;text-indent:0.5cm} h2{font-size:14pt}</style>"
                   "</head><body>\n";
    for (int p = 0; p < pages; ++p) {
        t += "<h2>Bericht " + QByteArray::number(p + 1) + "</h2>\n";
        for (int i = 0; i < 6; ++i) {
            t += "<p class=text>Die Sch\xC3\xBClerinnen und Sch\xC3\xBCler der <b>Klasse 5a</b> "
                 "haben im <i>M\xC3\xA4rz</i> an der Projektwoche &quot;Wasser&quot; "
                 "teilgenommen &ndash; mit gro\xC3\x9F"
                 "em Erfolg. "
                 "<span style=\"color:#336699\">Weitere Informationen</span> finden Sie "
                 "unter <a href=\"https://schule.example/projekt\">der Projektseite</a>. "
                 "Die Noten werden am Ende des Halbjahres bekannt gegeben, die Zeugnisse "
                 "liegen im Sekretariat zur Abholung bereit. Bei Fragen wenden Sie sich "
                 "bitte an die Klassenleitung oder an das Sekretariat der Schule.</p>\n";
        }
    }
    return t + "</body></html>";
}

QByteArray SpanTable(int rows, int cols) {
    QByteArray t = "<table border=1 width=100%>";
    for (int r = 0; r < rows; ++r) {
        t += "<tr>";
        for (int c = 0; c < cols;) {
            if (r % 10 == 0 && c % 5 == 0 && c + 2 <= cols) {
                t += "<td colspan=2 rowspan=2>S" + QByteArray::number(r) + "</td>";
                c += 2;
            } else if (r % 10 == 1 && c % 5 == 0 && c + 2 <= cols) {
                c += 2; // covered by the row above
            } else {
                t += "<td width=40>" + QByteArray::number(r * cols + c) + "</td>";
                ++c;
            }
        }
        t += "</tr>\n";
    }
    return t + "</table>";
}

QByteArray StyleSheet(int kb) {
    QByteArray t;
    for (int i = 0; t.size() < kb * 1024; ++i)
        t += "p.c" + QByteArray::number(i) +
             " { font-family: \"Times New Roman\", serif; font-size: 12pt; color: #112233; "
             "margin: 1pt 2pt 3pt 4pt; border: 1px solid blue } /* rule */\n";
    return t;
}

void ReadHtml(benchmark::State& state, const QByteArray& html) {
    static const verbora::bench::ProgramUnits units{verbora::VerboraDocumentStartup,
                                                    verbora::VerboraFormatsStartup};
    // The read alone, as in the RTF benchmark: making the empty document
    // before it and freeing the document after it are not timed.
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<verbora::TWPRTFDataCollectionBase>();
        doc->MakeRTFProps();
        QByteArray copy = html;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        state.ResumeTiming();
        {
            verbora::TWPHTMLReader reader(doc.get());
            reader.SetOptions(QStringLiteral("HTML"));
            benchmark::DoNotOptimize(reader.Parse(&in));
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * html.size());
}

void BM_Report300(benchmark::State& state) {
    static const QByteArray html = Report(300);
    ReadHtml(state, html);
}
BENCHMARK(BM_Report300)->Unit(benchmark::kMillisecond);

void BM_Report150(benchmark::State& state) {
    static const QByteArray html = Report(150);
    ReadHtml(state, html);
}
BENCHMARK(BM_Report150)->Unit(benchmark::kMillisecond);

void BM_ScanReport300(benchmark::State& state) {
    static const QByteArray html = Report(300);
    for (auto _ : state) {
        int64_t n = 0;
        for (char c : html)
            n += (c == '<') + (c == '>');
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * html.size());
}
BENCHMARK(BM_ScanReport300)->Unit(benchmark::kMillisecond);

void BM_SpanTable1000x20(benchmark::State& state) {
    static const QByteArray html = SpanTable(1000, 20);
    ReadHtml(state, html);
}
BENCHMARK(BM_SpanTable1000x20)->Unit(benchmark::kMillisecond);

void BM_SpanTable500x20(benchmark::State& state) {
    static const QByteArray html = SpanTable(500, 20);
    ReadHtml(state, html);
}
BENCHMARK(BM_SpanTable500x20)->Unit(benchmark::kMillisecond);

void ParseCss(benchmark::State& state, const QByteArray& css) {
    const QString text = QString::fromLatin1(css);
    for (auto _ : state) {
        verbora::TWPCSSParser parser;
        parser.SetAsString(text);
        benchmark::DoNotOptimize(parser.StyleCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * css.size());
}

void BM_Css100K(benchmark::State& state) {
    static const QByteArray css = StyleSheet(100);
    ParseCss(state, css);
}
BENCHMARK(BM_Css100K)->Unit(benchmark::kMillisecond);

void BM_Css200K(benchmark::State& state) {
    static const QByteArray css = StyleSheet(200);
    ParseCss(state, css);
}
BENCHMARK(BM_Css200K)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
