// How fast the writer base turns a document into bytes: a body of about
// 10 MB of text (100,000 paragraphs of 100 characters, every 50th
// paragraph followed by a 3 x 3 table, attribute changes inside the
// paragraphs) written through the paragraph walk character by character
// (cp1252 and UTF-8), in runs of equal attributes, and as markup with
// escapes; plus 10 MB of binary data as Base64. Reported as MB/s of text.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_writer.h"
#include "engine/model/rtf_props.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

// Built once and then shared by the benchmarks below. `chars` is summed while building, so the
// throughput figures rest on what was inserted and not on a nominal size.
struct Doc {
    Doc() {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        const QString line = QStringLiteral(
            "Die Schülerin <arbeitet> sorgfältig & zuverlässig mit – 10 € für die Klassenfahrt. ");
        TParagraph* p = body->FirstPar();
        // The block's existing first paragraph takes the first text; only later rounds append one.
        for (int i = 0; i < 100000; ++i) {
            if (i > 0) p = p->AppendNewPar(true);
            p->InsertQuickly(0, line.left(50), 0);
            p->InsertQuickly(50, line.mid(50, 20), 7);
            // Starts again at column 50 of the 83-character line, so the paragraph gets 50 + 20 +
            // 33 = 103 characters, in three runs with attributes 0, 7, 0.
            p->InsertQuickly(70, line.mid(50), 0);
            chars += p->CharCount;
            // True for i = 49, 99, ...: 2,000 tables, whose nine cells of 5 characters add 90,000
            // to `chars`.
            if (i % 50 == 49) {
                TParagraph* table = TParagraph::CreateTable(p);
                for (int r = 0; r < 3; ++r) {
                    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
                    for (int c = 0; c < 3; ++c) {
                        // AppendNewRow is already followed by a first cell, so only columns 1 and
                        // 2 append another.
                        if (c > 0) cell = cell->AppendNewCell(true);
                        cell->SetText(QStringLiteral("Zelle"));
                        chars += 5;
                    }
                }
                // The next paragraph is appended from the table, not from the paragraph ahead of
                // it.
                p = table;
            }
        }
    }
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
    int64_t chars = 0;
};

// Built on the first call; callers fetch it before their timing loop, so the construction is not
// measured.
Doc& TheDoc() {
    static Doc d;
    return d;
}

class HtmlWriter : public TWPCustomTextWriter {
public:
    using TWPCustomTextWriter::TWPCustomTextWriter;
    // Sends each character through the escaping, so that `<`, `>` and `&` in the sample text cost
    // what they do in markup.
    bool WriteChar(uint16_t c) override { return WriteHTMLChar(c); }
    bool WriteParagraphStart(TParagraph*, TWPParagraphType, TWPTextStyle*) override {
        return WriteString("<p>");
    }
    bool WriteParagraphEnd(TParagraph*, TWPParagraphType, bool) override {
        return WriteString("</p>\r\n");
    }
};

enum class Mode { Cp1252, Utf8, Runs, Html };

void Write(benchmark::State& state, Mode mode) {
    Doc& d = TheDoc();
    QByteArray out;
    out.reserve(int(d.chars * 2));
    for (auto _ : state) {
        out.clear();
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        HtmlWriter html(&d.doc);
        TWPCustomTextWriter plain(&d.doc);
        // A reference to the chosen object, not a copy, so HtmlWriter's overrides stay in effect.
        TWPCustomTextWriter& w = mode == Mode::Html ? html : plain;
        w.FNeedEndPar = true;
        w.Switches.FOptUTF8 = mode == Mode::Utf8;
        // Cp1252 is the mode in which neither this switch nor the UTF-8 one is set.
        w.bWriteSubTexts = mode == Mode::Runs;
        if (!w.WriteText(&buf, d.body, nullptr, nullptr, 0, 0)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(out.size());
    }
    // Counts two bytes per character, the UTF-16 size of the text, in every mode; the rates
    // therefore compare directly although the output sizes differ.
    state.SetBytesProcessed(state.iterations() * d.chars * 2);
    state.counters["out_MB"] = double(out.size()) / 1e6;
}

void BM_WriteCp1252(benchmark::State& s) {
    Write(s, Mode::Cp1252);
}
void BM_WriteUtf8(benchmark::State& s) {
    Write(s, Mode::Utf8);
}
void BM_WriteRuns(benchmark::State& s) {
    Write(s, Mode::Runs);
}
void BM_WriteHtml(benchmark::State& s) {
    Write(s, Mode::Html);
}
BENCHMARK(BM_WriteCp1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond);

void BM_Base64TenMB(benchmark::State& state) {
    Doc& d = TheDoc();
    QByteArray data(10 * 1000 * 1000, '\0');
    // The shifted term moves the pattern on every 256 bytes: byte 0 is 0, byte 256 is 1.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + (i >> 8));
    QByteArray out;
    for (auto _ : state) {
        out.clear();
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        TWPCustomTextWriter w(&d.doc);
        // WriteText is not used here, so the output is opened and closed by hand around the
        // encoding.
        w.BeginWriting(&buf);
        w.WriteBase64Encoded(&in);
        w.EndWriting(&buf);
        benchmark::DoNotOptimize(out.size());
    }
    // Measures the binary input; the Base64 output is about a third larger.
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Base64TenMB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
