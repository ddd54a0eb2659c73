// The text-module exchange files at two sizes: importing a file of N
// modules into a store that already holds N (half the file's codes are
// there already, in other letter case, and are updated; the other half is
// new), in each format the import reads; and exporting N modules to each
// format. Twice the modules should take at most 2.2 times as long. Each
// runs on a settings database in a temporary folder.
#include "bench_app.h"
#include "bench_program.h"

#include "app/school/school_units.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "app/shell/kt_ui.h"
#include "platform/sql_connection.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace kesto;

// Answers every prompt with its default and keeps count of the messages:
// a benchmark whose import or export showed one did not measure the work.
class QuietUi : public TKtUi {
public:
    int Messages = 0;
    void ShowPlainMessage(const QString&) override { ++Messages; }
    void ShowErrorMessage(const QString&) override { ++Messages; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    int ShowTask(QWidget*, const TTaskMessage&) override {
        ++Messages;
        return kTaskOk;
    }
    QString GetKennwort(const QString&, const QString&) override { return {}; }
    QString GetSQLitePassword(const QString&, const QString&) override {
        return QStringLiteral("***Cancel***");
    }
    QString GetDBPassword(const QString&, const QString&) override { return {}; }
    QString KennwortChange(const QString&, const QString&, const QString&) override { return {}; }
    void Beep() override {}
    TKtAnswer AskYesNoCancel(QWidget*, const QString&, const QString&) override {
        return TKtAnswer::Cancel;
    }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
};

enum class Format { SQLite, Stream, DBase, Excel, Text };

const char* Extension(Format f) {
    switch (f) {
    case Format::SQLite:
        return "kttbs";
    case Format::Stream:
        return "tbs";
    case Format::DBase:
        return "dbf";
    case Format::Excel:
        return "xls";
    case Format::Text:
        return "csv";
    }
    return "";
}

// Program services, the settings database with the text-module store set
// up on it as at a real start, and N modules in collection 1.
class ModuleStore {
public:
    explicit ModuleStore(int modules) : FModules(modules) {
        QDir().mkpath(FRoot.path() + "/files");
        SetKtUi(&Ui);
        verbora::bench::StartProgramServices(FRoot.path());
        RegisterSchoolUnits();
        TextbausteineStartup();
        FData = std::make_unique<TdmData>();
        FData->DBOpen();
        Refill();
    }
    ~ModuleStore() {
        FData.reset();
        TextbausteineShutdown();
        KtUnitEntries() = {};
        verbora::bench::StopProgramServices();
        SetKtUi(nullptr);
    }
    TKtTextbausteine& Store() { return *KtTextbausteine(); }
    QString File(const QString& name) const { return FRoot.path() + "/files/" + name; }

    // Collection 1 holds exactly the N modules "kz0" ... again.
    void Refill() {
        Store().DeleteAll(-1);
        Insert(1, 0, FModules, QStringLiteral("kz%1"));
    }
    // A file of N modules: codes "KZ<N/2>" ... "KZ<3N/2 - 1>", so half
    // match the store's codes in other letter case.
    void MakeSource(Format f, const QString& file) {
        Insert(9, FModules / 2, FModules, QStringLiteral("KZ%1"));
        Export(f, file, 9);
        Store().DeleteAll(9);
    }
    void Export(Format f, const QString& file, int sammlung = 0) {
        TKtTextbausteine& s = Store();
        s.OpenExportSelection(sammlung, {}, 0, false);
        switch (f) {
        case Format::SQLite:
            s.ExportSQLite(file);
            break;
        case Format::Stream:
            s.ExportTBS(file);
            break;
        case Format::DBase:
            s.ExportDBF(file);
            break;
        case Format::Excel:
            s.ExportXLS(file);
            break;
        case Format::Text:
            s.ExportCSV(file);
            break;
        }
        s.QY.Close();
    }
    void Import(Format f, const QString& file) {
        TKtTextbausteine& s = Store();
        switch (f) {
        case Format::SQLite:
            s.ImportSQLite(file, 1, 0, {});
            break;
        case Format::Stream:
            s.ImportTBS(file, 1, 0, {});
            break;
        case Format::DBase:
            s.ImportDBF(file, 1, 0, {});
            break;
        case Format::Excel:
            s.ImportXLS(file, 1, 0, {});
            break;
        case Format::Text:
            break;
        }
    }
    int Count() { return Store().TBAnzahl(); }

    QuietUi Ui;

private:
    void Insert(int sammlung, int first, int count, const QString& code) {
        platform::SqlConnection& db = FData->DBConnection;
        db.StartTransaction();
        platform::SqlQuery q(&db);
        q.SetSQL(QStringLiteral("INSERT INTO Textbausteine (SammlungID, KZ, Text, Fachbereich, "
                                "Wertung) VALUES (:S, :K, :T, :B, :W)"));
        for (int i = first; i < first + count; ++i) {
            q.BindInteger(QStringLiteral("S"), sammlung);
            q.BindText(QStringLiteral("K"), code.arg(i));
            q.BindText(QStringLiteral("T"),
                       QStringLiteral("<Er/Sie> hat im Halbjahr %1 sehr gut mitgearbeitet; die "
                                      "Hausaufgaben waren stets vollständig.")
                           .arg(i));
            q.BindText(QStringLiteral("B"), QStringLiteral("Fach %1").arg(i % 12));
            q.BindInteger(QStringLiteral("W"), i % 10);
            q.ExecSQL();
        }
        q.Close();
        db.Commit();
    }

    QTemporaryDir FRoot;
    std::unique_ptr<TdmData> FData;
    int FModules;
};

void BM_Import(benchmark::State& state, Format f) {
    const int n = int(state.range(0));
    ModuleStore db(n);
    const QString file = db.File(QStringLiteral("quelle.") + Extension(f));
    db.MakeSource(f, file);
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.Refill();
        state.ResumeTiming();
        db.Import(f, file);
        state.PauseTiming();
        count = db.Count();
        state.ResumeTiming();
    }
    if (count != n + n / 2 || db.Ui.Messages != 0)
        state.SkipWithError("the import did not store what the file holds");
    state.counters["modules/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Export(benchmark::State& state, Format f) {
    const int n = int(state.range(0));
    ModuleStore db(n);
    const QString file = db.File(QStringLiteral("ziel.") + Extension(f));
    for (auto _ : state)
        db.Export(f, file);
    if (!QFileInfo(file).isFile() || db.Ui.Messages != 0)
        state.SkipWithError("the export wrote no file");
    state.counters["modules/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

#define TEXT_MODULE_BENCH(fn, name, format, iterations)                                            \
    BENCHMARK_CAPTURE(fn, name, format)                                                            \
        ->Arg(10000)                                                                               \
        ->Arg(20000)                                                                               \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(iterations)

// The stream and Excel imports run without a transaction, so every module
// is a commit of its own with its disk sync: one run of each size is
// minutes already.
TEXT_MODULE_BENCH(BM_Import, sqlite, Format::SQLite, 3);
TEXT_MODULE_BENCH(BM_Import, tbs, Format::Stream, 1);
TEXT_MODULE_BENCH(BM_Import, dbf, Format::DBase, 3);
TEXT_MODULE_BENCH(BM_Import, xls, Format::Excel, 1);
TEXT_MODULE_BENCH(BM_Export, sqlite, Format::SQLite, 3);
TEXT_MODULE_BENCH(BM_Export, tbs, Format::Stream, 3);
TEXT_MODULE_BENCH(BM_Export, dbf, Format::DBase, 3);
TEXT_MODULE_BENCH(BM_Export, xls, Format::Excel, 3);
TEXT_MODULE_BENCH(BM_Export, csv, Format::Text, 3);

} // namespace

KESTO_WIDGET_BENCHMARK_MAIN()
