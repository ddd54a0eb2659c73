// The editor's merge walk over generated letters (bench/merge_document.h):
// fields in the body and in the header and footer of every page kind.
//
// BM_MergeAnswered / BM_MergeUnanswered: 1,000 fields in 100 pages and
// 2,000 in 200, every field answered with a new value, or none answered.
// The walk goes on behind each field, never from the block's start, so
// twice the fields in twice the text take about twice as long.
// BM_MergeUnclosed: 5,000 and 10,000 opening objects without a closing
// one: each is skipped without a search to the end of the text.
// BM_InsertDataFields: 100 data fields inserted one after the other into
// the 200-page letter as the data-field dialog does it (insert, protection
// off, the whole merge over all blocks, protection back, one step on,
// reformat); ms_per_insert is what the user waits per "Einfügen".
#include "bench_app.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/formats/formats_startup.h"
#include "engine/merge/merge_text.h"
#include "engine/model/paragraph.h"
#include "merge_document.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace verbora;

namespace {

// The units a merge benchmark runs with.
bench::StartedUnits Units() {
    return {{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
            {VerboraFormatsStartup, VerboraFormatsShutdown}};
}

QByteArray Letter(int pages, int fields) {
    return kesto::bench::MergeDocument(
        pages, fields, [](int i) { return QByteArray("Feld") + QByteArray::number(i % 50); });
}

// Loads the letter with a field in every header and footer kind.
void Load(TWPCustomRtfEdit& edit, const QByteArray& letter) {
    edit.LoadFromString(letter, QStringLiteral("VERBORA"), true);
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    const QByteArray special = "<!Verbora_Format V=800/><div>Seite <mergefield name=\"Kopf\">"
                               "x</mergefield></div>";
    for (TWPPagePropertyRange r :
         {wpraOnAllPages, wpraOnFirstPage, wpraOnOddPages, wpraOnEvenPages, wpraOnLastPage})
        for (TWPPagePropertyKind k : {wpIsHeader, wpIsFooter})
            doc->Get(k, r, QString())->RtfText()->SetAsString(special);
    edit.ReformatAll(true, false);
}

void Merge(benchmark::State& state, bool answered) {
    const bench::StartedUnits units = Units();
    const int pages = int(state.range(0)), fields = int(state.range(1));
    {
        TWPCustomRtfEdit edit;
        int n = 0;
        edit.OnMailMergeGetText = [answered, &n](TWPCustomRtfEdit*, const QString&,
                                                 TWPMMInsertTextContents* contents) {
            if (answered) contents->SetStringValue(QStringLiteral("Wert %1").arg(++n % 100));
        };
        const QByteArray letter = Letter(pages, fields);
        for (auto _ : state) {
            state.PauseTiming();
            Load(edit, letter);
            state.ResumeTiming();
            benchmark::DoNotOptimize(edit.MergeText(QString(), true));
        }
        state.counters["pages"] = double(pages);
        state.counters["us_per_field"] =
            benchmark::Counter(double(fields) * double(state.iterations()) / 1e6,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

void BM_MergeAnswered(benchmark::State& state) {
    Merge(state, true);
}
BENCHMARK(BM_MergeAnswered)->Args({100, 1000})->Args({200, 2000})->Unit(benchmark::kMillisecond);

void BM_MergeUnanswered(benchmark::State& state) {
    Merge(state, false);
}
BENCHMARK(BM_MergeUnanswered)->Args({100, 1000})->Args({200, 2000})->Unit(benchmark::kMillisecond);

void BM_MergeUnclosed(benchmark::State& state) {
    const bench::StartedUnits units = Units();
    const int unclosed = int(state.range(0));
    {
        TWPCustomRtfEdit edit;
        edit.OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString&,
                                     TWPMMInsertTextContents* contents) {
            contents->SetStringValue(QStringLiteral("neu"));
        };
        const QByteArray letter = Letter(unclosed / 50, 100);
        for (auto _ : state) {
            state.PauseTiming();
            Load(edit, letter);
            // Fifty openings without partner in every page's first paragraph
            // and in each of the others in turn.
            int placed = 0;
            for (TParagraph* p = edit.Memo()->Body()->FirstPar(); p && placed < unclosed;
                 p = p->NextPar())
                for (int i = 0; i < 5 && placed < unclosed; ++i, ++placed)
                    p->Append(wpobjMergeField, false, QStringLiteral("Offen"), QString(), 0)
                        ->NewTag();
            state.ResumeTiming();
            benchmark::DoNotOptimize(edit.MergeText(QString(), true));
        }
        state.counters["unclosed"] = double(unclosed);
    }
}
BENCHMARK(BM_MergeUnclosed)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InsertDataFields(benchmark::State& state) {
    const bench::StartedUnits units = Units();
    constexpr int kInserts = 100;
    {
        TWPCustomRtfEdit edit;
        edit.OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString& name,
                                     TWPMMInsertTextContents* contents) {
            if (name == QLatin1String("Datum"))
                contents->SetStringValue(QStringLiteral("05.03.2025"));
        };
        const QByteArray letter = Letter(200, 2000);
        for (auto _ : state) {
            state.PauseTiming();
            Load(edit, letter);
            edit.Memo()->Cursor()->MoveTo(edit.Memo()->Body()->FirstPar(), 10);
            state.ResumeTiming();
            for (int i = 0; i < kInserts; ++i) {
                edit.InputMergeField(
                    i % 2 ? QStringLiteral("Name@schueler") : QStringLiteral("Datum"), QString());
                const TProtectProp protection = edit.ProtectedProp();
                edit.SetProtectedProp({});
                edit.MergeText(QString(), true);
                edit.SetProtectedProp(protection);
                edit.CPMoveNext();
                edit.SetModified(true);
                edit.ReformatAll(false, false);
            }
        }
        state.counters["ms_per_insert"] =
            benchmark::Counter(double(kInserts) * double(state.iterations()) / 1e3,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_InsertDataFields)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
