// Reading the fields of a long form letter as mail merge and the writers
// do: for every opening field find its closing partner and read the text
// between them. 6,000 paragraphs (about 300 pages), each with two merge
// fields and every third with a hyperlink around an e-mail address whose
// source is read from its text. Untagged pairs are matched by nesting,
// tagged ones by tag. The Time column is one pass over the whole document.
#include "bench_block.h"
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int ParagraphCount = 6'000;

TWPTextObj* Put(TParagraph* p, int32_t at, TWPTextObjType type, bool opening, int32_t tag) {
    p->InsertQuickly(at, QString(QChar(opening ? WPObjCharOpening : WPObjCharClosing)), 0);
    auto* obj = new TWPTextObj();
    obj->SetObjType(type);
    obj->SetMode({wpobjUsedPairwise, opening ? wpobjIsOpening : wpobjIsClosing});
    obj->SetTag(tag);
    p->SetObjectRef(at, obj);
    return obj;
}

// Builds the letter; the opening objects in text order.
std::vector<TWPTextObj*> Build(BenchBlock& block, bool tagged) {
    std::vector<TWPTextObj*> fields;
    TParagraph* last = nullptr;
    int32_t tag = 0;
    for (int i = 0; i < ParagraphCount; ++i) {
        auto* p = new TParagraph(&block);
        p->InsertQuickly(0,
                         QStringLiteral("Sehr geehrte Frau Name, Ihr Kind Vorname besucht "
                                        "die Klasse 7b. Kontakt: sekretariat@schule.de"),
                         0);
        if (last)
            last->SetNextPar(p);
        else
            block.SetFirstPar(p);
        last = p;
        // Insert from the back so earlier positions stay valid.
        if (i % 3 == 0) {
            Put(p, p->CharCount, wpobjHyperlink, false, tagged ? ++tag : 0);
            TWPTextObj* link = Put(p, 70, wpobjHyperlink, true, tagged ? tag : 0);
            link->SetMode(link->Mode() | TWPTextObjModes{wpobjReadSourceFromEmbeddedText});
            fields.push_back(link);
        }
        Put(p, 47, wpobjMergeField, false, tagged ? ++tag : 0);
        fields.push_back(Put(p, 40, wpobjMergeField, true, tagged ? tag : 0));
        Put(p, 23, wpobjMergeField, false, tagged ? ++tag : 0);
        fields.push_back(Put(p, 19, wpobjMergeField, true, tagged ? tag : 0));
    }
    return fields;
}

void ReadAllFields(benchmark::State& state, bool tagged) {
    BenchBlock block;
    const std::vector<TWPTextObj*> fields = Build(block, tagged);
    int64_t chars = 0;
    for (auto _ : state) {
        for (TWPTextObj* f : fields) {
            chars += f->EndTag() != nullptr;
            chars += f->Source().size() + f->EmbeddedText().size();
        }
        benchmark::DoNotOptimize(chars);
    }
    state.counters["fields"] = double(fields.size());
    state.counters["fields_per_s"] = benchmark::Counter(
        double(fields.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadFieldsByNesting(benchmark::State& state) {
    ReadAllFields(state, false);
}
BENCHMARK(BM_ReadFieldsByNesting)->Unit(benchmark::kMillisecond);

void BM_ReadFieldsByTag(benchmark::State& state) {
    ReadAllFields(state, true);
}
BENCHMARK(BM_ReadFieldsByTag)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
