// Undoing a paste: a chain of pasted paragraphs (40 per page, about 80
// characters each, every tenth paragraph followed by a 2 x 3 table) is
// linked into a body after its third paragraph and recorded in one undo
// level as the editor records new paragraphs; the timed part is the single
// Undo that takes them out again. 10 to 200 pages, so the growth
// shows: paragraphs_per_s stays level when undo is linear in the paste.
#include "engine/document/document_collection.h"
#include "engine/model/rtf_props.h"

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

constexpr int kParagraphsPerPage = 40;

// Builds the pasted chain after `after` and records each top-level
// paragraph as inserted; returns the number of paragraphs.
int Paste(TWPRTFDataCollectionBase& doc, TWPRTFDataBlock* body, TParagraph* after, int pages) {
    int made = 0;
    doc.StartUndolevel();
    TParagraph* last = after;
    for (int i = 0; i < pages * kParagraphsPerPage; ++i) {
        auto* p = new TParagraph(body);
        p->InsertQuickly(0,
                         QStringLiteral("Eingefuegter Absatz %1 mit ungefaehr achtzig Zeichen "
                                        "Text fuer die Messung")
                             .arg(i),
                         0);
        last->SetNextPar(p);
        last = p;
        ++made;
        doc.UndoBufferSaveTo(p, wpuDeletePar, wputInput);
        if (i % 10 == 9) {
            TParagraph* table = TParagraph::CreateTable(p);
            for (int r = 0; r < 2; ++r) {
                TParagraph* row = table->AppendNewRow(true);
                for (int c = 0; c < 3; ++c)
                    row->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("Zelle"), 0);
            }
            last = table;
            doc.UndoBufferSaveTo(table, wpuDeletePar, wputInput);
        }
    }
    doc.EndUndolevel();
    return made;
}

void BM_UndoPaste(benchmark::State& state) {
    const int pages = int(state.range(0));
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    TWPRTFDataBlock* body = doc.Append(wpIsBody, wpraIgnored, QString());
    TParagraph* p = body->FirstPar();
    p->SetText(QStringLiteral("Erster"));
    p->AppendNewPar(true)->SetText(QStringLiteral("Zweiter"));
    p->NextPar()->AppendNewPar(true)->SetText(QStringLiteral("Dritter"));
    doc.Cursor()->SetRTFData(body);
    body->SetActivateUNDO(true);
    int pasted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.UndoClear();
        TParagraph* third = body->FirstPar()->NextPar()->NextPar();
        pasted = Paste(doc, body, third, pages);
        state.ResumeTiming();
        doc.Undo();
    }
    int left = 0;
    for (TParagraph* q = body->FirstPar(); q; q = q->NextPar())
        ++left;
    if (left != 3) state.SkipWithError("undo left pasted paragraphs");
    state.counters["pages"] = pages;
    state.counters["paragraphs_per_s"] = benchmark::Counter(
        double(pasted) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UndoPaste)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
