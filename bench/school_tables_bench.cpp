// The school tools' hot paths:
//
// BM_GradeTable: the grade table of 25 and 50 subjects in 2 pairs built at
// the cursor of an empty document (styles, 49 or 99 rows of 5 cells, one
// reformat per table). Twice the subjects should take about twice the
// time (time per subject flat).
//
// BM_SchoolSave / BM_SchoolLoad: SaveData and LoadData on data files that
// hold the dates of 30 and 60 school years; the file is read and written
// whole, so twice the years take about twice the time.
#include "app/school/grade_table.h"
#include "app/school/school_data.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "widget_bench_main.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kesto;
using namespace verbora;

namespace {

void BM_GradeTable(benchmark::State& state) {
    VerboraEditingEngineStartup();
    {
        auto edit = std::make_unique<TWPCustomRtfEdit>();
        edit->CheckHasBody();
        edit->resize(800, 1000);
        TKtGradeTableSettings settings;
        settings.Faecher = int(state.range(0));
        TKtGradeEntries entries;
        entries.RowCount = settings.Faecher + 1;
        for (int r = 1; r <= settings.Faecher; ++r) {
            entries.SetCell(1, r, QStringLiteral("Fach %1").arg(r));
            entries.SetCell(2, r, QStringLiteral("F%1").arg(r));
            entries.SetCell(4, r, QStringLiteral("Kurs %1").arg(r));
            entries.SetCell(5, r, QStringLiteral("K%1").arg(r));
        }
        for (auto _ : state) {
            state.PauseTiming();
            edit->Memo()->Body()->Clear(true);
            edit->SetCPPosition(0);
            state.ResumeTiming();
            KtInsertGradeTable(edit.get(), settings, entries);
        }
        state.counters["subjects"] = settings.Faecher;
        state.counters["us_per_subject"] = benchmark::Counter(
            double(settings.Faecher) * double(state.iterations()) * 1e-6,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    VerboraEditingEngineShutdown();
}
BENCHMARK(BM_GradeTable)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

// A data file with `years` school years of dates.
QByteArray DataFile(int years) {
    QByteArray t = "[SCHULE]\r\nSchulname1=Grundschule am Park\r\nSchuljahr=2019/2020\r\n"
                   "Halbjahr=1\r\nBriefPostanschrift=Parkweg 1#12345 Musterhausen\r\n";
    for (int y = 0; y < years; ++y) {
        const QByteArray year = QByteArray::number(1990 + y);
        t += "[TERMINE_SJ" + year + "]\r\n";
        for (const char* key : {"ErsterSchultagHJ1", "LetzterSchultagHJ1", "ZeugniskonferenzHJ1",
                                "ZeugnisausgabeHJ1", "ErsterSchultagHJ2", "LetzterSchultagHJ2",
                                "ZeugniskonferenzHJ2", "ZeugnisausgabeHJ2", "Einschulung",
                                "SLEKonferenz", "SLEAusgabe", "ZeugnisausgabeAbgaenger"})
            t += QByteArray(key) + "=01.08." + year + "\r\n";
        t += "Elternsprechtag=Dienstag\r\nUnterrichtsbeginn=07:45\r\n";
    }
    return t;
}

void Prepare(const QTemporaryDir& dir, TKtSchule& school, int years) {
    school.datafile = dir.filePath(QStringLiteral("KESTO.INI"));
    QFile f(school.datafile);
    f.open(QIODevice::WriteOnly);
    f.write(DataFile(years));
    f.close();
    school.LoadData(QString());
}

void BM_SchoolSave(benchmark::State& state) {
    QTemporaryDir dir;
    TKtSchule school;
    Prepare(dir, school, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(school.SaveData());
    state.counters["years"] = double(state.range(0));
}
BENCHMARK(BM_SchoolSave)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_SchoolLoad(benchmark::State& state) {
    QTemporaryDir dir;
    TKtSchule school;
    Prepare(dir, school, int(state.range(0)));
    for (auto _ : state)
        school.LoadData(QStringLiteral("2005/2006"));
    state.counters["years"] = double(state.range(0));
}
BENCHMARK(BM_SchoolLoad)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN();
