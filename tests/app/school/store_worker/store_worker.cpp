// A second program process on one settings database: it starts as the
// program does (units, data module, the database opened with both stores)
// and works through the stores' own operations, the ones the windows call.
// The two-process store test runs two of these at once and kills them at
// random moments.
//
//   school_store_worker import ROOT EXCHANGEFILE COLLECTION
//     imports the exchange file into the collection, as the import dialog's
//     "Weiter" does;
//   school_store_worker write ROOT ROUND COUNT COLLECTION
//     COUNT times: saves a module as the module editor does, takes over one
//     into COLLECTION as the paste table does (a code the import also
//     brings), and saves settings as the check-box table dialog does;
//   school_store_worker write ROOT ROUND COUNT COLLECTION hold
//     first holds a write transaction open: makes ROOT/holding and waits
//     until the other process has met the busy file and ROOT/asked is there
//     (30 seconds at most), then commits and writes as above. The test
//     starts the importer once ROOT/holding is there, so that the two meet
//     however fast the machine is.
//
// ROOT is the test's folder: the program in ROOT/prog, its data folder
// ROOT/data, its user folders below ROOT/home. Every message the program
// shows goes to standard output as "SHOWN <text>"; the question about a
// busy database is answered "Wiederholen", written as "RETRY" and marked by
// making ROOT/asked. After an operation that showed nothing, "DONE ..."
// names what it stored.
#include "app/school/school_units.h"
#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"
#include "app/shell/kt_db.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "recording_message_presenter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <memory>

#include <unistd.h>

namespace {

using namespace kesto;

QString g_root;

void Touch(const QString& name) {
    QFile f(g_root + u'/' + name);
    (void)f.open(QIODevice::WriteOnly);
}

void Say(const QString& line) {
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', ' ');
    bytes += '\n';
    // One write per line: a kill leaves whole lines behind.
    (void)!::write(1, bytes.constData(), size_t(bytes.size()));
}

class TWorkerUi : public TKtUi, public test::TRecordingMessagePresenter {
public:
    int Shown = 0;

    int ShowTask(QWidget*, const TTaskMessage& m) override {
        if (m.CommandLinks.contains(QStringLiteral("Wiederholen"))) {
            Say(QStringLiteral("RETRY ") + m.Instruction);
            Touch(QStringLiteral("asked"));
            return kTaskFirstCommandLink + m.CommandLinks.indexOf(QStringLiteral("Wiederholen"));
        }
        Show(m.Instruction + QStringLiteral(": ") + m.Content);
        return kTaskOk;
    }
    void ShowPlainMessage(const QString& text) override { Show(text); }
    void ShowErrorMessage(const QString& text) override { Show(text); }
    bool AskYesNo(const QString&, const QString& text) override {
        Show(text);
        return false;
    }
    QString GetKennwort(const QString&, const QString&) override { return {}; }
    QString GetSQLitePassword(const QString&, const QString& file) override {
        Show(QStringLiteral("key asked for ") + file);
        return kSQLiteCancel;
    }
    QString GetDBPassword(const QString&, const QString&) override { return {}; }
    QString KennwortChange(const QString&, const QString&, const QString&) override { return {}; }
    void Beep() override {}
    TKtAnswer AskYesNoCancel(QWidget*, const QString&, const QString& text) override {
        Show(text);
        return TKtAnswer::Cancel;
    }

private:
    void Show(const QString& text) {
        ++Shown;
        Say(QStringLiteral("SHOWN ") + text);
    }
};

// Runs `op`; says "DONE <what>" when it showed nothing.
template <typename Op> void Done(TWorkerUi& ui, const QString& what, Op op) {
    const int before = ui.Shown;
    op();
    if (ui.Shown == before) Say(QStringLiteral("DONE ") + what);
}

int Import(TWorkerUi& ui, const QString& file, int collection) {
    TKtTextbausteine* store = KtTextbausteine();
    Done(ui, QStringLiteral("import %1").arg(collection), [&] {
        store->ASammlungID = collection;
        store->AGruppeID = 0;
        store->ABereich.clear();
        store->ImportByExtension(file);
    });
    return 0;
}

// Holds the file's write lock until the other process has asked about it.
void HoldUntilAsked(TdmData& data) {
    data.DBConnection.StartWriteTransaction();
    Touch(QStringLiteral("holding"));
    const QDeadlineTimer limit(30000);
    while (!QFile::exists(g_root + QStringLiteral("/asked")) && !limit.hasExpired())
        QThread::msleep(10);
    data.DBConnection.Commit();
}

int Write(TWorkerUi& ui, int round, int count, int collection) {
    TKtTextbausteine* store = KtTextbausteine();
    TKtOptions* options = KtOptions();
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("w%1_%2").arg(round).arg(i);
        const QString text = QStringLiteral("writer %1 %2").arg(round).arg(i);
        Done(ui, QStringLiteral("module 2 %1 %2").arg(code, text), [&] {
            store->ABaustein.Clear();
            store->ABaustein.SammlungID = 2;
            store->ABaustein.Code = code;
            store->ABaustein.Text = text;
            store->ABausteinSaveID(-1);
        });
        // A code the import brings too, taken over as the paste table does.
        const QString shared = QStringLiteral("imp%1").arg((round * 7919 + i * 104729) % 10000);
        Done(ui, QStringLiteral("shared %1 %2").arg(collection).arg(shared), [&] {
            store->ASammlungID = collection;
            store->AGruppeID = 0;
            store->AddTBString(shared, text, QString(), 0);
        });
        const int value = round * 1000 + i;
        const QString name = QStringLiteral("n%1").arg(i % 5);
        Done(ui, QStringLiteral("setting %1 %2").arg(name).arg(value),
             [&] { options->WriteDBInteger(QStringLiteral("Zweiprozess"), name, value); });
        const QString fresh = QStringLiteral("r%1_%2").arg(round).arg(i);
        Done(ui, QStringLiteral("fresh %1").arg(fresh),
             [&] { options->WriteDBString(QStringLiteral("Zweiprozess"), fresh, text); });
        // Spread over the other process's import, as a user's saves are.
        QThread::msleep(100);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const QString root = g_root = QString::fromLocal8Bit(argv[2]);
    qputenv("XDG_DATA_HOME", (root + "/home/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/home/config").toUtf8());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TWorkerUi ui;
    SetKtUi(&ui);
    RegisterSchoolUnits();
    if (!KtUnitsStartup(std::make_unique<TKtProg>(root + QStringLiteral("/prog/kesto")))) return 3;
    KtProg()->SetDataDir(root + QStringLiteral("/data"));
    int rc = 2;
    {
        TdmData data;
        data.DBOpen();
        if (!KtProg()->DBOpen) {
            rc = 4;
        } else if (qstrcmp(argv[1], "import") == 0) {
            rc = Import(ui, QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
        } else if (qstrcmp(argv[1], "write") == 0 && argc >= 6) {
            if (argc >= 7 && qstrcmp(argv[6], "hold") == 0) HoldUntilAsked(data);
            rc = Write(ui, QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                       QByteArray(argv[5]).toInt());
        }
    }
    KtUnitsShutdown();
    SetKtUi(nullptr);
    return rc;
}
