// The page formatter on a generated A4 document of German text (paragraphs
// of about 75 words with bold, italic and underlined runs, a heading with
// an outline number every twelfth paragraph, header and footer), measured
// once with the real fonts of the platform's font files at 600 dpi.
//
// Full: a from-scratch Format of the whole body; reported in pages per
// second, for a document of 250 paragraphs (about 30 pages) and one of
// 2,500 (about 300). Linear layout keeps the two rates within 1.5 times.
//
// Typed: one character typed at the start of a paragraph of the long
// document begun on page 5, 150 or 295 that wraps one of its lines anew,
// then the Format that follows (a full reformat, which resumes at that
// page); reported in ms per keystroke, next to the same Format laid out
// from scratch.
//
// KeepWithNextChain: a body of that many one-word paragraphs, each kept
// with the next (the chain test of one pass), laid out from scratch;
// reported in paragraphs per second. A chain taller than a page never
// moves, so the walk must stay linear in the paragraphs.
//
// Left out: tables (the table level of the formatter is not built, its
// rows get no lines) and the PAGE field in header and footer (text objects
// are not measured by the formatter yet; the header and footer hold plain
// text).
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_file_measure_device.h"
#include "school_text.h"

#include "bench_app.h"
#include "layout_bench_doc.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

using namespace verbora;

namespace {

constexpr int ShortDoc = 250;
constexpr int LongDoc = 2500;

struct Document : bench::LayoutBenchDoc {
    // `chain`: one-word paragraphs kept with the next instead of the text.
    explicit Document(int paragraphs, bool chain = false) {
        bench::FillSchoolText(doc, paragraphs, chain);
        // Header and footer are laid out again only when their block asks.
        doc.MarkAllForReformat();
        body->Reformat(); // measures every paragraph once
    }
    // The first paragraph begun on page index `page` in which one character
    // typed at its start wraps a line differently, with that character
    // already typed and laid out.
    TParagraph* TypeWhereItWraps(int32_t page, uint32_t& attr) {
        for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar()) {
            if (p->LineCount() < 2 || p->Lines[0].PageNum < page) continue;
            if (p->Lines[0].PageNum > page) break;
            std::vector<int32_t> shifted;
            for (const TLine& l : p->Lines)
                shifted.push_back(l.CharStart + (shifted.empty() ? 0 : 1));
            attr = p->CharAttr.empty() ? 0 : p->CharAttr[0];
            p->Insert(0, QStringLiteral("W"), attr);
            body->Reformat();
            std::vector<int32_t> now;
            for (const TLine& l : p->Lines)
                now.push_back(l.CharStart);
            if (now != shifted) return p;
            p->DeleteChars(0, 1);
            body->Reformat();
        }
        return nullptr;
    }
};

Document& Doc(int paragraphs) {
    static std::map<int, std::unique_ptr<Document>> docs;
    if (docs.empty()) bench::FreeAfterRun([] { docs.clear(); });
    auto& d = docs[paragraphs];
    if (!d) d = std::make_unique<Document>(paragraphs);
    return *d;
}

void FullFormat(benchmark::State& state) {
    Document& d = Doc(int(state.range(0)));
    for (auto _ : state) {
        d.body->ClearVirtPages(); // nothing kept: from scratch
        d.body->Reformat();
    }
    state.counters["pages"] = d.body->_PageListCount();
    state.counters["pages/s"] = benchmark::Counter(
        double(d.body->_PageListCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One character typed at the start of a paragraph begun on the page
// (counted from 1) that wraps one of its lines anew, then the Format after
// it; `resume` false lays out from scratch. The character is taken back
// outside the timing.
void Typed(benchmark::State& state, bool resume) {
    Document& d = Doc(LongDoc);
    d.body->ClearVirtPages();
    d.body->Reformat();
    uint32_t attr = 0;
    TParagraph* par = d.TypeWhereItWraps(int32_t(state.range(0)) - 1, attr);
    if (!par) {
        state.SkipWithError("no paragraph on that page wraps");
        return;
    }
    par->DeleteChars(0, 1);
    d.body->Reformat();
    for (auto _ : state) {
        par->Insert(0, QStringLiteral("W"), attr);
        if (!resume) d.body->ClearVirtPages();
        d.body->Reformat();
        state.PauseTiming();
        par->DeleteChars(0, 1);
        d.body->Reformat();
        state.ResumeTiming();
    }
    state.counters["pages"] = d.body->_PageListCount();
}

void KeepWithNextChain(benchmark::State& state) {
    static std::map<int64_t, std::unique_ptr<Document>> docs;
    if (docs.empty()) bench::FreeAfterRun([] { docs.clear(); });
    auto& d = docs[state.range(0)];
    if (!d) d = std::make_unique<Document>(int(state.range(0)), true);
    for (auto _ : state) {
        d->body->ClearVirtPages();
        d->body->Reformat();
    }
    state.counters["pages"] = d->body->_PageListCount();
    state.counters["pars/s"] = benchmark::Counter(
        double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void TypedResume(benchmark::State& s) {
    Typed(s, true);
}
void TypedFromScratch(benchmark::State& s) {
    Typed(s, false);
}

} // namespace

BENCHMARK(FullFormat)->Arg(ShortDoc)->Arg(LongDoc)->Unit(benchmark::kMillisecond);
BENCHMARK(TypedResume)->Arg(5)->Arg(150)->Arg(295)->Unit(benchmark::kMillisecond);
BENCHMARK(TypedFromScratch)->Arg(5)->Arg(150)->Arg(295)->Unit(benchmark::kMillisecond);
BENCHMARK(KeepWithNextChain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The documents are freed after the benchmarks, before the static
// destructors (bench_app.h).
int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv);
}
