// Protection checks and attribute changes over a whole long body, as the
// editor makes them before deleting or formatting a select-all:
//  - every position of 10,000 paragraphs with two fields each checked with
//    IsProtected, once with the open-object tables of a checking scope and
//    once with the plain backward walk (smaller sizes: it grows with the
//    square of the length);
//  - IsSelectionProtected over the same body;
//  - ApplyChangesRec switching bold on and off over 1 MB of selected text.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"

#include <benchmark/benchmark.h>

#include <climits>

using namespace verbora;

namespace {

// Builds long bodies in memory, attaches an engine whose broadcast does nothing, and times
// protection checks and attribute changes on them. Two benchmarks ask the engine about one
// position after another, one asks the cursor about a whole selection, and the last changes
// attributes through the cursor. Text, engine and selection are set up before the timed loop, so
// their cost stays out of the figures. The engine is detached from the collection while both still
// exist.
class Engine : public TWPRTFEngineBasis {
public:
    void BroadcastMsg(TWPRTFDataCollectionBase*, int32_t, void*) override {}
};

struct Doc {
    // Each paragraph: "Name: " [field "Vorname"] ", Klasse " [field "5b"] "."
    Doc(int pars, TWPTextObjType type) {
        doc.MakeRTFProps();
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        for (int i = 0; i < pars; ++i) {
            TParagraph* p = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
            p->Append(QStringLiteral("Name: "));
            TWPTextObj* a = p->AppendNewObjectPair(type, QStringLiteral("Vorname"), 0);
            p->Append(QStringLiteral(", Klasse "));
            TWPTextObj* b = p->AppendNewObjectPair(type, QStringLiteral("5b"), 0);
            p->Append(QStringLiteral("."));
            for (TWPTextObj* o : {a, b}) {
                // The flag goes on both tags of the pair and is added to the modes already set; an
                // object without an end tag is skipped.
                o->SetMode(o->Mode() | TWPTextObjModes{wpobjWithinEditable});
                if (TWPTextObj* e = o->EndTag())
                    e->SetMode(e->Mode() | TWPTextObjModes{wpobjWithinEditable});
            }
        }
        doc.SetRTFEngine(&engine, true);
        doc.Cursor()->SetRTFData(body);
        doc.Cursor()->SetRTFEngine(&engine);
    }
    ~Doc() { doc.SetRTFEngine(&engine, false); }
    // Adds one per paragraph for the position behind its last character, matching the inclusive
    // bound in CheckAll: 6 characters give 7 positions.
    int64_t Positions() {
        int64_t n = 0;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            n += p->CharCount + 1;
        return n;
    }
    // The hit count is returned so that the caller can keep the compiler from dropping the checks;
    // its value is not verified.
    int CheckAll() {
        int hits = 0;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
            for (int32_t i = 0; i <= p->CharCount; ++i)
                hits += engine.IsProtected(p, i, true).empty() ? 0 : 1;
        return hits;
    }
    // Declared before the collection and so destroyed after it, since members go in reverse order.
    Engine engine;
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = nullptr;
};

// Expects the units of a single iteration; the library multiplies by the iteration count. 1,000
// units over 5 iterations in 2 seconds show as 2,500 per second.
void Report(benchmark::State& state, int64_t units, const char* name) {
    state.counters[name] =
        benchmark::Counter(double(units), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CheckEveryPositionScoped(benchmark::State& state) {
    Doc d(int(state.range(0)), wpobjMergeField);
    d.engine.SetProtectedProp(TProtectProp{ppAllExceptForEditFields});
    for (auto _ : state) {
        // Opened anew in each iteration, so setting up and dropping the scope is part of the
        // measured time.
        TWPRTFEngineBasis::ProtectionCheckScope scope(&d.engine);
        benchmark::DoNotOptimize(d.CheckAll());
    }
    Report(state, d.Positions(), "positions/s");
}
BENCHMARK(BM_CheckEveryPositionScoped)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_CheckEveryPositionWalk(benchmark::State& state) {
    Doc d(int(state.range(0)), wpobjMergeField);
    d.engine.SetProtectedProp(TProtectProp{ppAllExceptForEditFields});
    for (auto _ : state)
        benchmark::DoNotOptimize(d.CheckAll());
    Report(state, d.Positions(), "positions/s");
}
// Shares the sizes 1000 and 2000 with the scoped run for comparison; with quadratic growth the
// rate roughly halves between them.
BENCHMARK(BM_CheckEveryPositionWalk)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Bookmarks in every paragraph, none protected: the whole selection is
// checked.
void BM_IsSelectionProtected(benchmark::State& state) {
    Doc d(int(state.range(0)), wpobjBookmark);
    d.engine.SetProtectedProp(TProtectProp{ppProtectionTextObjects, ppProtected});
    TWPRTFDataCursor* c = d.doc.Cursor();
    // INT_MAX asks for more than the body holds, which saves working out its length.
    c->SetSelPosLen(0, INT_MAX);
    for (auto _ : state)
        benchmark::DoNotOptimize(c->IsSelectionProtected());
    Report(state, d.Positions(), "positions/s");
}
BENCHMARK(BM_IsSelectionProtected)->Arg(10000)->Unit(benchmark::kMillisecond);

// 20,000 paragraphs of 50 characters in runs of five different records.
void BM_ApplyChangesRecSelectAll(benchmark::State& state) {
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TWPAttrCache* cache = doc.RTFProps()->Attributes();
    uint32_t idx[5];
    for (int k = 0; k < 5; ++k) {
        TWPCharAttr ca;
        ca.SetCode(WPAT_CharFontSize, 900 + 100 * k);
        // Records 1 and 3 also get a font, while the sizes run from 900 to 1300, so all five
        // differ.
        if (k % 2) ca.SetCode(WPAT_CharFont, k);
        idx[k] = uint32_t(cache->GetIndex(ca));
    }
    const QString run = QStringLiteral("0123456789");
    int64_t chars = 0;
    for (int i = 0; i < 20000; ++i) {
        TParagraph* p = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
        // The starting record shifts by one per paragraph: 0 1 2 3 4, then 1 2 3 4 0. Adjacent
        // runs thus never share a record, even across a paragraph break.
        for (int k = 0; k < 5; ++k)
            p->Append(run, idx[(i + k) % 5]);
        chars += p->CharCount;
    }
    Engine engine;
    doc.SetRTFEngine(&engine, true);
    TWPRTFDataCursor* c = doc.Cursor();
    c->SetRTFData(body);
    c->SetRTFEngine(&engine);
    c->SetSelPosLen(0, INT_MAX);
    TWPTextStyleApplyRec on;
    on.Op = wpCharAAdd;
    on.CValue = WPAT_CharStyleON;
    on.BValue = WPSTY_BOLD;
    TWPTextStyleApplyRec off = on;
    off.Op = wpCharASub;
    bool bold = false;
    for (auto _ : state) {
        // Flipped before the call, so the first pass adds bold and the next removes it; repeating
        // one direction would leave nothing to change.
        bold = !bold;
        c->ApplyChangesRec(true, true, wpNoUndoRecording, {bold ? on : off});
    }
    // Two bytes per UTF-16 character: 1,000,000 characters count as 2,000,000 bytes a pass.
    Report(state, chars * 2, "bytes/s");
    // Here the engine is declared after the collection and is destroyed first, so it has to be
    // detached before the function ends.
    doc.SetRTFEngine(&engine, false);
}
BENCHMARK(BM_ApplyChangesRecSelectAll)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
