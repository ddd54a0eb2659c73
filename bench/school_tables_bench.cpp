// The school tools' hot paths:
//
// BM_GradeTable: the grade table of 25 and 50 subjects in 2 pairs built at
// the cursor of an empty document (styles, 49 or 99 rows of 5 cells, one
// reformat per table). Twice the subjects should take about twice the
// time (time per subject flat).
//
// BM_CheckBoxPreview: the check-box table of 100 and 200 rows of 8 check-box
// columns built into the preview editor (emptied, heading, table, reformat):
// time per row flat.
//
// BM_CheckBoxInsert: that table taken from the preview in the native format
// and inserted at the start of a document of about 300 pages, then the one
// delayed reformat of the target run: the cost of the reformat is the
// document's, so twice the rows add little.
//
// BM_SchoolSave / BM_SchoolLoad: SaveData and LoadData on data files that
// hold the dates of 30 and 60 school years; the file is read and written
// whole, so twice the years take about twice the time. A save replaces the
// file atomically and syncs it: its wall time is mostly the disk's.
#include "app/school/checkbox_table.h"
#include "app/school/grade_table.h"
#include "app/school/school_data.h"
#include "bench_app.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/formats/formats_startup.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kesto;
using namespace verbora;

namespace {

void BM_GradeTable(benchmark::State& state) {
    // The page formatter lays the pages out at each reformat.
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    auto edit = std::make_unique<TWPCustomRtfEdit>();
    edit->CheckHasBody();
    edit->resize(800, 1000);
    // Shown (off screen), so that the reformat lays the pages out.
    edit->show();
    QCoreApplication::processEvents();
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
    // What was built: the rows of the table and the pages laid out.
    int rows = 0;
    for (TParagraph* p = edit->Memo()->Body()->FirstPar(); p; p = p->NextPar())
        if (p->Name() == kGradeTableName)
            for (TParagraph* r = p->ChildPar(); r; r = r->NextPar())
                ++rows;
    state.counters["rows"] = rows;
    state.counters["subjects"] = settings.Faecher;
}
BENCHMARK(BM_GradeTable)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

TKtCheckBoxGrid CheckBoxGrid(int rows) {
    TKtCheckBoxGrid g;
    g.Titel = QStringLiteral("Kriterium");
    g.Ueberschrift = QStringLiteral("Lernstand");
    for (int c = 0; c < 8; ++c)
        g.ColumnTitles << QString::number(c + 1);
    for (int r = 0; r < rows; ++r)
        g.Texts << QStringLiteral("Kriterium Nummer %1 der Bewertung").arg(r + 1);
    return g;
}

TKtCheckBoxTableSettings CheckBoxSettings(int rows) {
    TKtCheckBoxTableSettings s;
    s.AnzahlZeilen = rows;
    s.AnzahlSpalten = 8;
    return s;
}

std::unique_ptr<TWPCustomRtfEdit> ShownEditor() {
    auto edit = std::make_unique<TWPCustomRtfEdit>();
    edit->CheckHasBody();
    edit->resize(800, 1000);
    edit->show();
    QCoreApplication::processEvents();
    return edit;
}

void BM_CheckBoxPreview(benchmark::State& state) {
    // The page formatter lays the pages out at each reformat.
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown}};
    auto edit = ShownEditor();
    const int rows = int(state.range(0));
    const TKtCheckBoxTableSettings s = CheckBoxSettings(rows);
    const TKtCheckBoxGrid g = CheckBoxGrid(rows);
    for (auto _ : state)
        KtBuildCheckBoxTable(edit.get(), s, g, QStringLiteral("AKTB_Bench"));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CheckBoxPreview)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CheckBoxInsert(benchmark::State& state) {
    // The page formatter lays the pages out at each reformat; the native
    // format carries the table from the preview to the text.
    const bench::StartedUnits units{{VerboraEditingEngineStartup, VerboraEditingEngineShutdown},
                                    {VerboraLayoutStartup, VerboraLayoutShutdown},
                                    {VerboraFormatsStartup, VerboraFormatsShutdown}};
    auto preview = ShownEditor();
    const int rows = int(state.range(0));
    KtBuildCheckBoxTable(preview.get(), CheckBoxSettings(rows), CheckBoxGrid(rows),
                         QStringLiteral("AKTB_Bench"));
    const QString table = QString::fromLatin1(preview->AsANSIString(QStringLiteral("VERBORA")));
    auto target = ShownEditor();
    // Laid out in pages, as the program shows its documents.
    target->SetLayoutMode(wplayFullLayout);
    QString text;
    for (int i = 0; i < 15000; ++i)
        text += QStringLiteral("Absatz %1 eines langen Dokuments mit etwas Text.\r\n").arg(i);
    target->LoadFromString(text.toLatin1(), QString(), true);
    target->ReformatAll(true, true);
    const QByteArray base = target->AsANSIString(QStringLiteral("VERBORA"));
    int pages = target->PageCount();
    for (auto _ : state) {
        state.PauseTiming();
        target->LoadFromString(base, QStringLiteral("VERBORA"), true);
        target->ReformatAll(true, true);
        target->SetCPPosition(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        target->SetSelectionAsString(table);
        target->DelayedReformat();
        target->Refresh();
        // The delayed reformat runs as the window's next event.
        QCoreApplication::processEvents();
        pages = target->PageCount();
    }
    state.counters["rows"] = rows;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_CheckBoxInsert)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A data file with `years` school years of dates.
QByteArray DataFile(int years) {
    QByteArray t = "[SCHULE]\r\nSchulname1=Grundschule am Park\r\nSchuljahr=2019/2020\r\n"
                   "Halbjahr=1\r\nBriefPostanschrift=Parkweg 1#12345 Musterhausen\r\n";
    for (int y = 0; y < years; ++y) {
        const QByteArray year = QByteArray::number(1990 + y);
        t += "[TERMINE_SJ" + year + "]\r\n";
        for (const char* key :
             {"ErsterSchultagHJ1", "LetzterSchultagHJ1", "ZeugniskonferenzHJ1", "ZeugnisausgabeHJ1",
              "ErsterSchultagHJ2", "LetzterSchultagHJ2", "ZeugniskonferenzHJ2", "ZeugnisausgabeHJ2",
              "Einschulung", "SLEKonferenz", "SLEAusgabe", "ZeugnisausgabeAbgaenger"})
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
