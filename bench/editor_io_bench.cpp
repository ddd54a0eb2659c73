// The editor's loading and saving against the native reader and writer
// alone (about 10 MB of the native format), and the editor's bulk input:
// InputStringW of 1 and 2 MB of text holding a carriage return every 100
// characters, and FastAppendText of about 150 and 300 pages. Twice the input
// should take at most 2.2 times as long.
//
//   BM_NativeRead / BM_EditorLoadFromFile      the editor's share of a load
//   BM_NativeWrite / BM_EditorSaveToStream     the editor's share of a save
//   BM_EditorSaveToFile                        the same into a file; the
//                                              difference to SaveToStream is
//                                              the write and flush to disk
#include "bench_app.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/formats/native_writer.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace verbora;

namespace {

void StartUnits() {
    static const bench::ProgramUnits units{VerboraEditingEngineStartup, VerboraLayoutStartup,
                                           VerboraFormatsStartup};
}

const QString& Line() {
    static const QString text = QStringLiteral(
        "Die Sch\u00fclerinnen und Sch\u00fcler der Klasse 5a lesen \u201ewie jedes Jahr\u201c "
        "im M\u00e4rz; Einw\u00e4nde bis Freitag, 12,50 \u20ac & mehr <Text> ");
    return text;
}

// `paragraphs` paragraphs of about a line and a half each, in runs of a
// few attribute records, into the body of `doc`.
void Fill(TWPRTFDataCollectionBase* doc, int paragraphs) {
    TWPStoredCharAttrInterface attr(doc->RTFProps());
    std::vector<uint32_t> index;
    for (int i = 0; i < 50; ++i) {
        attr.Clear();
        attr.SetFontName(i % 2 ? QStringLiteral("Arial") : QStringLiteral("Times New Roman"));
        attr.SetIntValue(WPAT_CharFontSize, 900 + 50 * i);
        index.push_back(attr.CharAttr());
    }
    TWPRTFDataBlock* body = doc->Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0) p = p->AppendNewPar(true);
        p->InsertQuickly(0, Line(), index[size_t(i % 50)]);
        p->InsertQuickly(p->CharCount, Line(), index[size_t((i + 7) % 50)]);
    }
}

QByteArray WriteNative(TWPRTFDataCollectionBase& doc) {
    TVERBORAWriter w(&doc);
    w.SetOptions(QStringLiteral("VERBORA"));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    w.WriteText(&buf, doc.Get(wpIsBody, wpraOnAllPages, QString()), nullptr, nullptr, 0, 0);
    return out;
}

// About 10 MB of the native format and the folder it lies in.
struct NativeFile {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    NativeFile() {
        StartUnits();
        int paragraphs = 20000;
        for (;;) {
            TWPRTFDataCollectionBase doc;
            doc.MakeRTFProps();
            Fill(&doc, paragraphs);
            bytes = WriteNative(doc);
            if (bytes.size() >= 10 * 1024 * 1024) break;
            paragraphs = int(double(paragraphs) * (10.5 * 1024 * 1024) / double(bytes.size())) + 1;
        }
        path = dir.filePath(QStringLiteral("gross.kestodoc"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

NativeFile& File() {
    static NativeFile file;
    return file;
}

std::unique_ptr<TWPCustomRtfEdit> MakeEditor() {
    StartUnits();
    auto edit = std::make_unique<TWPCustomRtfEdit>();
    edit->resize(1000, 800);
    edit->CheckHasBody();
    return edit;
}

void BM_NativeRead(benchmark::State& state) {
    QByteArray input = File().bytes;
    for (auto _ : state) {
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        TVERBORAReader r(&doc);
        r.SetOptions(QStringLiteral("VERBORA"));
        QBuffer buf(&input);
        buf.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(r.Parse(&buf));
    }
    state.SetBytesProcessed(int64_t(input.size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_NativeRead)->Unit(benchmark::kMillisecond);

void BM_EditorLoadFromFile(benchmark::State& state) {
    const QString path = File().path;
    auto edit = MakeEditor();
    for (auto _ : state) {
        if (!edit->LoadFromFile(path, true, QStringLiteral("VERBORA")))
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(int64_t(File().bytes.size()) * int64_t(state.iterations()));
}
BENCHMARK(BM_EditorLoadFromFile)->Unit(benchmark::kMillisecond);

void BM_NativeWrite(benchmark::State& state) {
    auto edit = MakeEditor();
    edit->LoadFromFile(File().path, true, QStringLiteral("VERBORA"));
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = WriteNative(*edit->GetRTData());
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_NativeWrite)->Unit(benchmark::kMillisecond);

void BM_EditorSaveToStream(benchmark::State& state) {
    auto edit = MakeEditor();
    edit->LoadFromFile(File().path, true, QStringLiteral("VERBORA"));
    int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        if (!edit->SaveToStream(&buf, QStringLiteral("VERBORA")))
            state.SkipWithError("save failed");
        bytes += out.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EditorSaveToStream)->Unit(benchmark::kMillisecond);

void BM_EditorSaveToFile(benchmark::State& state) {
    auto edit = MakeEditor();
    edit->LoadFromFile(File().path, true, QStringLiteral("VERBORA"));
    const QString target = File().dir.filePath(QStringLiteral("kopie.kestodoc"));
    for (auto _ : state) {
        if (!edit->SaveToFile(target, false, QStringLiteral("VERBORA")))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(QFile(target).size() * int64_t(state.iterations()));
}
BENCHMARK(BM_EditorSaveToFile)->Unit(benchmark::kMillisecond);

// range(0) characters with a carriage return after every 100.
void BM_InputStringW(benchmark::State& state) {
    const int chars = int(state.range(0));
    QString text;
    text.reserve(chars);
    while (text.size() < chars) {
        const QString& line = Line();
        text += line.left(std::min<qsizetype>(99, chars - text.size()));
        if (text.size() < chars) text += QLatin1Char('\r');
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = MakeEditor();
        state.ResumeTiming();
        edit->InputStringW(text);
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(chars) * 2 * int64_t(state.iterations()));
    state.counters["CR"] = double(chars / 100);
}
BENCHMARK(BM_InputStringW)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// A source of range(0) paragraphs (3,000 are about 150 pages of the
// letter size the editor starts with) appended to a one-paragraph editor.
void BM_FastAppendText(benchmark::State& state) {
    const int paragraphs = int(state.range(0));
    auto source = MakeEditor();
    Fill(source->GetRTData(), paragraphs);
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = MakeEditor();
        edit->InputStringW(QStringLiteral("Anfang"));
        state.ResumeTiming();
        edit->FastAppendText(source.get(), true, {});
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.counters["paragraphs/s"] = benchmark::Counter(
        double(paragraphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastAppendText)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
