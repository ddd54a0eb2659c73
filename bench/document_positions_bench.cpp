// Addressing paragraphs of a body: index paths (as undo records them),
// absolute positions (as the cursor and the finder use them) and
// renumbering. Documents of N paragraphs: plain text with every tenth
// paragraph followed by a 3 x 3 table, all of it in a numbered list. Each
// benchmark runs at 10,000 and 20,000 paragraphs so that the growth shows:
// the per-paragraph figures stay flat when nothing is quadratic.
#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

struct Doc {
    explicit Doc(int paragraphs) {
        doc.MakeRTFProps();
        doc.SetFormatOptionsEx(TWPFormatOptionsEx{wpfNumberingControlledByStyles});
        doc.RTFProps()->ParStyles()->AddStyle(QStringLiteral("Liste"))->ASet(WPAT_NumberMode, 1);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        TParagraph* last = body->FirstPar();
        last->SetText(QStringLiteral("Anfang"));
        int made = 1;
        for (int i = 1; made < paragraphs; ++i) {
            last = last->AppendNewPar(true);
            last->SetText(QStringLiteral("Absatz %1 mit etwas Text").arg(i));
            last->SetStyle(QStringLiteral("Liste"));
            ++made;
            if (i % 10 == 0) {
                TParagraph* table = TParagraph::CreateTable(last);
                ++made;
                for (int r = 0; r < 3; ++r) {
                    TParagraph* row = table->AppendNewRow(true);
                    ++made;
                    for (int c = 0; c < 3; ++c) {
                        row->AppendNewCell(true)->SetText(QStringLiteral("Zelle"));
                        ++made;
                    }
                }
                last = table;
            }
        }
        for (TParagraph* p = body->FirstPar(); p; p = p->Next())
            all.push_back(p);
    }
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
    std::vector<TParagraph*> all;
};

// Every paragraph in document order: its index path and back.
void BM_IndexPathsAllParagraphs(benchmark::State& state) {
    Doc d(int(state.range(0)));
    int64_t found = 0;
    for (auto _ : state) {
        for (TParagraph* p : d.all) {
            int32_t a = 0, s = 0, c = 0;
            d.body->GetParagraphNr(p, a, s, c);
            found += d.body->ParagraphFind(a, s, c) == p;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["paragraphs"] = double(d.all.size());
    state.counters["ns_per_par"] =
        benchmark::Counter(double(d.all.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IndexPathsAllParagraphs)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// One position lookup at the end of the text (the longest walk).
void BM_SetPositionAtEnd(benchmark::State& state) {
    Doc d(int(state.range(0)));
    const int32_t end = d.body->GetPosition(d.all.back(), 0);
    int32_t pos = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.body->SetPosition(end, pos));
    state.counters["paragraphs"] = double(d.all.size());
}
BENCHMARK(BM_SetPositionAtEnd)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);

// The end of the text (MaxInt) does not walk.
void BM_SetPositionMaxInt(benchmark::State& state) {
    Doc d(int(state.range(0)));
    int32_t pos = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.body->SetPosition(INT_MAX, pos));
}
BENCHMARK(BM_SetPositionMaxInt)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);

void BM_RenumberText(benchmark::State& state) {
    Doc d(int(state.range(0)));
    for (auto _ : state)
        d.body->RenumberText(nullptr);
    state.counters["paragraphs"] = double(d.all.size());
    state.counters["ns_per_par"] =
        benchmark::Counter(double(d.all.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenumberText)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
