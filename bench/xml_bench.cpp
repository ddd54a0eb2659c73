// Reading and writing a 1 MB XML document; figures in MB/s
// (bytes_per_second).
#include "engine/xml/xml_tree.h"

#include <benchmark/benchmark.h>

namespace {

// About 1 MB shaped like the localisation data: nested groups of elements
// with attributes, contents with entities and 8-bit text.
QByteArray MakeDocument() {
    // The accented letters are single Windows-1252 bytes, as the declared encoding says, so the
    // reader also has to convert 8-bit text.
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<loc>\r\n";
    int i = 0;
    // The size is tested only before a new group, so the document ends up to one group over 1 MB.
    while (doc.size() < 1024 * 1024) {
        doc += " <DE>\r\n  <WPString>";
        // The counter i runs on through the groups: the first holds me0 to me19, the second me20
        // to me39, so no two of these elements share a name.
        for (int k = 0; k < 20; ++k, ++i) {
            doc += "<me" + QByteArray::number(i) +
                   " C=\"Seiten Layout &amp; R\xE4nder\" CS=\"1\">Text " + QByteArray::number(i) +
                   " &lt;b&gt; f\xFCr &apos;Sch\xFCler&apos;</me" + QByteArray::number(i) + ">\r\n";
        }
        doc += "  </WPString>\r\n  <VRBDlg><Orientation C=\"Ausrichtung\" I0=\"Normal\" "
               "I1=\"Querformat\"/></VRBDlg>\r\n";
        doc += " </DE>\r\n";
    }
    doc += "</loc>\r\n";
    return doc;
}

const QByteArray& Document() {
    // Built on the first call, which the benchmarks make ahead of their timed loops, and then
    // shared by them.
    static const QByteArray doc = MakeDocument();
    return doc;
}

void BM_ReadTree(benchmark::State& state) {
    const QByteArray& doc = Document();
    for (auto _ : state) {
        // A fresh tree for each pass, so the figure includes building and freeing the nodes.
        verbora::TWPXMLTree tree;
        tree.LoadFromString(doc);
        benchmark::DoNotOptimize(tree.Tree()->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);

void BM_ReadEventsOnly(benchmark::State& state) {
    const QByteArray& doc = Document();
    for (auto _ : state) {
        verbora::TWPCustomXMLInterface reader;
        int starts = 0;
        // The handler only counts, so this measures parsing without a tree; the difference to
        // BM_ReadTree is the cost of the tree.
        reader.OnStartTag = [&](verbora::TWPCustomXMLInterface*, const QString&,
                                std::unique_ptr<verbora::TWPXMLParams>&, bool) { ++starts; };
        reader.SetAsString(doc);
        benchmark::DoNotOptimize(starts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_ReadEventsOnly)->Unit(benchmark::kMillisecond);

void BM_WriteTree(benchmark::State& state) {
    verbora::TWPXMLTree tree;
    // Loading happens before the loop, so only the writing is timed.
    tree.LoadFromString(Document());
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = tree.AsString();
        // The output may differ in length from the input, so the bytes written are summed.
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

// 1 MB of text made of entities and ampersands that end at a blank: the
// decoding must stay linear.
void BM_DecodeEntities(benchmark::State& state) {
    QString text;
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("&amp;&lt;&#65;&#x20AC;&auml;&&&&&&&&&& x ");
    verbora::TWPCustomXMLInterface reader;
    reader.SetUTF8(true);
    for (auto _ : state) {
        // DecodeEntities changes its argument in place, so each pass needs an undecoded copy.
        QString t = text;
        reader.DecodeEntities(t);
        benchmark::DoNotOptimize(t.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_DecodeEntities)->Unit(benchmark::kMillisecond);

// One reference name running over the whole text: "&&&&...&" then a blank.
void BM_DecodeAmpersandRun(benchmark::State& state) {
    // No semicolon ever closes a reference here, so a search that started again at each ampersand
    // would take quadratic time.
    const QString text = QString(1024 * 1024, QLatin1Char('&')) + QLatin1Char(' ');
    verbora::TWPCustomXMLInterface reader;
    for (auto _ : state) {
        QString t = text;
        reader.DecodeEntities(t);
        benchmark::DoNotOptimize(t.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_DecodeAmpersandRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
