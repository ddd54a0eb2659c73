// A text-module import as one process, for time and memory measured from
// outside (/usr/bin/time -v): the program's units started as the program
// starts them, a settings database in a fresh temporary folder with both
// stores set up on it, and FILE imported as the import dialog's "Weiter"
// imports it (the importer its extension chooses) into collection 1. With
// --closed the settings database is not opened, as when it could not be.
// Prints every message the program shows, the modules stored, the
// milliseconds of the import and the peak resident memory. With
// --modules N, FILE is first written as a collection of N generated modules
// in the format its extension names (.tbs, .xls, .kttbs), as the import
// benchmark writes them.
//
//   import_driver [--closed] [--modules N] FILE
#include "bench/bench_app.h"
#include "bench/text_module_collection.h"

#include "app/school/school_units.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace kesto;

// Shows nothing: every message goes to standard output, every question is
// answered no (or cancel).
class TPrintingUi : public TKtUi {
public:
    int Shown = 0;
    int ShowTask(QWidget*, const TTaskMessage& m) override {
        Print(m.Instruction + QStringLiteral(": ") + m.Content);
        return kTaskClosed;
    }
    void ShowPlainMessage(const QString& text) override { Print(text); }
    void ShowErrorMessage(const QString& text) override { Print(text); }
    bool AskYesNo(const QString&, const QString& text) override {
        Print(text);
        return false;
    }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString GetKennwort(const QString&, const QString&) override { return {}; }
    QString GetSQLitePassword(const QString&, const QString&) override {
        return QStringLiteral("***Cancel***");
    }
    QString GetDBPassword(const QString&, const QString&) override { return {}; }
    QString KennwortChange(const QString&, const QString&, const QString&) override { return {}; }
    void Beep() override {}
    TKtAnswer AskYesNoCancel(QWidget*, const QString&, const QString& text) override {
        Print(text);
        return TKtAnswer::Cancel;
    }

private:
    void Print(const QString& text) {
        ++Shown;
        std::printf("shown %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    }
};

long PeakResidentKB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    verbora::bench::ChooseOffscreenPlatform();
    QApplication app(argc, argv);
    bool closed = false;
    int modules = 0;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--closed") == 0) {
            closed = true;
        } else if (std::strcmp(argv[first], "--modules") == 0 && first + 1 < argc) {
            modules = std::atoi(argv[++first]);
        } else {
            first = argc;
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: import_driver [--closed] [--modules N] FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[first]);
    if (modules > 0) {
        verbora::bench::Source kind = verbora::bench::Source::Tbs;
        if (!verbora::bench::SourceOfFile(file, kind)) {
            std::fprintf(stderr, "import_driver: --modules needs a .tbs, .xls or .kttbs file\n");
            return 2;
        }
        verbora::bench::WriteCollection(kind, file, modules);
    }
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", (root.path() + "/home/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root.path() + "/home/config").toUtf8());
    QDir().mkpath(root.path() + "/prog");
    TPrintingUi ui;
    SetKtUi(&ui);
    RegisterSchoolUnits();
    if (!KtUnitsStartup(std::make_unique<TKtProg>(root.path() + "/prog/kesto"))) return 1;
    KtProg()->SetDataDir(root.path() + "/data");
    QDir().mkpath(KtProg()->DataDir());
    int stored = -1;
    qint64 ms = 0;
    {
        TdmData data;
        if (!closed) data.DBOpen();
        TKtTextbausteine& store = *KtTextbausteine();
        store.ASammlungID = 1;
        store.AGruppeID = 0;
        store.ABereich.clear();
        QElapsedTimer t;
        t.start();
        try {
            store.ImportByExtension(file);
        } catch (const std::exception& e) {
            std::printf("raised %s\n", e.what());
        }
        ms = t.elapsed();
        if (KtProg()->DBOpen) stored = store.TBAnzahl();
    }
    std::printf("file %s\nmessages %d\nstored %d\nimport_ms %lld\npeak_rss_kb %ld\n",
                qPrintable(file), ui.Shown, stored, ms, PeakResidentKB());
    KtUnitsShutdown();
    SetKtUi(nullptr);
    return 0;
}
