#include "app/shell/data_module.h"

#include "app/shell/kt_options.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"

#include <QDir>
#include <QFileInfo>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kLockingModeNormal = QStringLiteral("PRAGMA locking_mode = NORMAL");
const QString kOptimize = QStringLiteral("PRAGMA optimize");
const QString kErrorPrefix = QStringLiteral("Datenbankfehler ");
// The engine's result codes for a file that cannot be opened or made and
// for one that another process holds.
constexpr int kCantOpen = 14;
constexpr int kBusy = 5;
constexpr int kBusyNotice = 130;

TdmData* g_instance = nullptr;
bool g_closing = false;
bool g_quiet = false;

std::function<void()>& TextModuleSetup() {
    static std::function<void()> setup;
    return setup;
}

void SetDBOpenFlag(bool open) {
    if (TKtProg* p = KtProg()) p->DBOpen = open;
}

const QString kFileLine = QStringLiteral("\nDatei: %1");
const QString kBusyQuestion = QStringLiteral(
    "<b>Die Datenbankdatei wird gerade von einem anderen Programm oder einem zweiten "
    "Kesto-Fenster verwendet.</b><br><br>Kesto hat eine Sekunde gewartet. Wählen Sie "
    "„Wiederholen“, wenn die andere Arbeit (zum Beispiel ein Import von Textbausteinen) beendet "
    "ist. Mit „Abbrechen“ bleibt ungespeichert, was gerade gespeichert werden sollte.");
const QString kRetry = QStringLiteral("Wiederholen");
const QString kCancel = QStringLiteral("Abbrechen");
const QString kForeignDatabase =
    QStringLiteral("Die Datei „%1“ ist keine Einstellungsdatenbank von Kesto. Sie bleibt "
                   "unverändert; Kesto arbeitet ohne gespeicherte Einstellungen weiter.");
// The mark of the program's databases in the SQLite header: the
// application id ("KTXT") and the version of the tables' layout.
constexpr int64_t kApplicationId = 0x4B545854;
constexpr int64_t kSchemaVersion = 1;
// The tables a settings database of ours holds, with their columns: the
// settings and the text modules (a file may have been made by the
// text-module side first).
struct OwnTable {
    const char* name;
    const char* columns;
};
const OwnTable kOwnTables[] = {
    {"Einstellungen", "ID ParentID Nr Kategorie Name TYP POS Statistik Aktiv Standard Feldname "
                      "VS VI VB VF VD VT VDT VC VTXT VBLB"},
    {"Textbausteinsammlungen",
     "ID ParentID Name Besitzer Typ POS Aktiv Beschreibung Einstellungen"},
    {"Textbausteingruppen", "ID ParentID SammlungID Name Datenfeld Typ POS M Aktiv Beschreibung"},
    {"Textbausteine", "ID SammlungID GruppeID Nummer Fachbereich Name Text Daten KZ KEY Typ Format "
                      "POS M MI Wertung Aktiv"},
};

enum class DatabaseKind { Empty, Own, OwnUnmarked, Foreign };

int64_t PragmaValue(kp::SqlConnection& c, const QString& pragma) {
    kp::SqlQuery q(&c);
    q.SetSQL(QStringLiteral("PRAGMA ") + pragma);
    q.Open();
    const int64_t value = q.Eof() ? 0 : q.FieldAsInteger(pragma);
    q.Close();
    return value;
}

QStringList ColumnsOf(kp::SqlConnection& c, const QString& table) {
    QStringList columns;
    kp::SqlQuery q(&c);
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    q.SetSQL(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    q.Open();
    for (; !q.Eof(); q.Next())
        columns << q.FieldAsString(QStringLiteral("name")).toLower();
    q.Close();
    columns.sort();
    return columns;
}

// Ours by the mark; without one, only a file whose every table is one of
// ours with exactly our columns (as earlier versions made them, unmarked),
// or one without tables. A table name alone proves nothing: another
// program may call a table "Einstellungen" too.
DatabaseKind Classify(kp::SqlConnection& c) {
    const int64_t id = PragmaValue(c, QStringLiteral("application_id"));
    if (id == kApplicationId) return DatabaseKind::Own;
    if (id != 0) return DatabaseKind::Foreign;
    bool any = false;
    for (const QString& t : c.TableNames()) {
        if (t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) continue;
        const OwnTable* own = nullptr;
        for (const OwnTable& o : kOwnTables)
            if (t.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0) own = &o;
        if (!own) return DatabaseKind::Foreign;
        QStringList expected = QString::fromLatin1(own->columns).toLower().split(u' ');
        expected.sort();
        if (ColumnsOf(c, t) != expected) return DatabaseKind::Foreign;
        any = true;
    }
    return any ? DatabaseKind::OwnUnmarked : DatabaseKind::Empty;
}

// Closes the connection without reporting or optimising anything: the
// optimising pass before a disconnect may write statistics into the file.
void CloseQuietly(kp::SqlConnection& connection) {
    if (!connection.IsOpen()) return;
    const bool wasClosing = g_closing;
    g_closing = true;
    auto before = std::move(connection.BeforeDisconnect);
    connection.BeforeDisconnect = nullptr;
    connection.Close();
    connection.BeforeDisconnect = std::move(before);
    g_closing = wasClosing;
}

} // namespace

bool DBClosing() {
    return g_closing;
}

void SetDBClosing(bool value) {
    g_closing = value;
}

TQuietDatabaseErrors::TQuietDatabaseErrors() : FOld(g_quiet) {
    g_quiet = true;
}
TQuietDatabaseErrors::~TQuietDatabaseErrors() {
    g_quiet = FOld;
}

void SetTextModuleSetup(std::function<void()> setup) {
    TextModuleSetup() = std::move(setup);
}

QString DatabaseErrorText(int code) {
    const QString head = kErrorPrefix + QString::number(code);
    switch (code) {
    case 5:
        return {};
    case 8:
        return head + QStringLiteral(": Sie haben keine Zugriffsrechte auf die Datei.");
    case 11:
        return head + QStringLiteral(": Dateikennwort ungültig oder Datei defekt.");
    case 14:
        return head + QStringLiteral(": Die Datei kann nicht geöffnet oder angelegt werden.");
    case 26:
        return head + QStringLiteral(": Keine gültige Datenbankdatei");
    default:
        return head;
    }
}

TdmData::TdmData() : QY(&DBConnection) {
    g_instance = this;
    DBConnection.OnError = [this](const kp::SqlError& e, kp::SqlErrorAction& a) { OnError(e, a); };
    DBConnection.AfterConnect = [this] { SetDBOpenFlag(DBConnection.IsOpen()); };
    DBConnection.AfterDisconnect = [] { SetDBOpenFlag(false); };
    DBConnection.BeforeDisconnect = [this] {
        TWaitCursor wait;
        try {
            DBConnection.ExecSQL(kOptimize);
        } catch (const kp::ESqlError&) {
            // reported by OnError unless closing; the disconnect goes on
        }
    };
}

TdmData::~TdmData() {
    QY.Close();
    // The settings store's query must not keep pointing at a connection
    // that is gone.
    if (TKtOptions* options = KtOptions(); options && options->QY.Connection() == &DBConnection)
        options->QY.SetConnection(nullptr);
    g_closing = true; // nothing is reported while the module goes
    DBClose();
    g_closing = false;
    if (g_instance == this) g_instance = nullptr;
}

TdmData* TdmData::Instance() {
    return g_instance;
}

QString TdmData::DatabaseFileName() const {
    const TKtProg* p = KtProg();
    // Without a data folder (or with a relative one) the name would point
    // into whatever folder the process runs in: there is no file then.
    if (!p || p->DataDir().isEmpty() || QDir::isRelativePath(p->DataDir())) return {};
    return p->DataDir() + p->PCode + kDatabaseSuffix;
}

void TdmData::OnError(const kp::SqlError& error, kp::SqlErrorAction& action) {
    if (g_closing) {
        action = kp::SqlErrorAction::Abort;
        return;
    }
    // A busy file is no failure of the row at hand: asked about also where
    // row failures are skipped silently, or the row would be lost without a
    // word.
    if (g_quiet && !(error.Code == kBusy && error.Retryable)) {
        action = kp::SqlErrorAction::Abort;
        return;
    }
    if (error.Code == kBusy) {
        // Busy past the timeout: asked again as long as the user wants
        // (nothing is lost while the statement waits); a cancel or a busy
        // statement that cannot simply run again is abandoned after the
        // German notice, so no caller adds the engine's English text.
        if (error.Retryable) {
            const QString file = DatabaseFileName();
            const QString content = file.isEmpty()
                                        ? kBusyQuestion
                                        : kBusyQuestion + QStringLiteral("<br><br>Datei: ") +
                                              QDir::toNativeSeparators(file);
            action = AskTaskChoice(nullptr, NumberedNoticeInstruction(kBusyNotice), content, kRetry,
                                   kCancel) == 1
                         ? kp::SqlErrorAction::Retry
                         : kp::SqlErrorAction::Abort;
        } else {
            ShowNumberedNotice(kBusyNotice);
            action = kp::SqlErrorAction::Abort;
        }
        SetDBOpenFlag(DBConnection.IsOpen());
        return;
    }
    // The user must know which file is meant to look after it.
    const QString file = DatabaseFileName();
    const QString text = DatabaseErrorText(error.Code);
    platform::ShowPlainMessage(
        file.isEmpty() ? text : text + kFileLine.arg(QDir::toNativeSeparators(file)));
    action = kp::SqlErrorAction::Fail;
    SetDBOpenFlag(DBConnection.IsOpen());
}

void TdmData::DBOpen(const QString& password) {
    (void)password; // the settings database is always a plain file
    QY.Close();
    DBConnection.Close();
    TKtProg* prog = KtProg();
    if (!prog) return;
    const QString file = DatabaseFileName();
    prog->Password.clear();
    if (file.isEmpty()) {
        // No data folder yet: said as the open of a file that cannot be
        // made, and the stores stay without database.
        prog->DBOpen = false;
        if (!g_closing && !g_quiet) platform::ShowPlainMessage(DatabaseErrorText(kCantOpen));
        return;
    }
    const QFileInfo info(file);
    const kp::SqlOpenMode mode = FForceReadOnly || (info.exists() && !info.isWritable())
                                     ? kp::SqlOpenMode::ReadOnly
                                     : kp::SqlOpenMode::ReadWriteCreate;
    try {
        DBConnection.Open(file, {}, mode);
        DBConnection.ExecSQL(kLockingModeNormal);
    } catch (const kp::ESqlError&) {
        // Reported by OnError. A connection whose pragma failed is not
        // usable either: close it so the stores see a closed database.
        CloseQuietly(DBConnection);
        prog->DBOpen = false;
        return;
    }
    // The file of another program under our name is left exactly as it is:
    // the stores would add their tables to it.
    DatabaseKind kind = DatabaseKind::Foreign;
    try {
        kind = Classify(DBConnection);
    } catch (const kp::ESqlError&) {
        // Reported by OnError: a file whose table list cannot be read is
        // damaged, and the stores stay without database as for any other.
        CloseQuietly(DBConnection);
        prog->DBOpen = false;
        return;
    }
    if (kind == DatabaseKind::Foreign) {
        CloseQuietly(DBConnection);
        prog->DBOpen = false;
        if (!g_closing && !g_quiet)
            platform::ShowPlainMessage(kForeignDatabase.arg(QDir::toNativeSeparators(file)));
        return;
    }
    TWaitCursor wait;
    QY.SetConnection(&DBConnection);
    try {
        if (TKtOptions* options = KtOptions()) options->Setup();
        if (TextModuleSetup()) TextModuleSetup()();
        // Marked once its tables are there (a read-only file stays as it is).
        if (kind != DatabaseKind::Own && mode != kp::SqlOpenMode::ReadOnly &&
            DBConnection.IsOpen()) {
            DBConnection.ExecSQL(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
            DBConnection.ExecSQL(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        }
    } catch (const kp::ESqlError&) {
        // reported by OnError
    } catch (const kp::EWPException& e) {
        platform::ShowPlainMessage(e.Message());
    }
}

void TdmData::DBClose() {
    if (!DBConnection.IsOpen()) return;
    const bool wasClosing = g_closing;
    g_closing = true;
    QY.Close();
    // Every failure here is silent, and the connection is closed in any
    // case: a failing BEGIN (a transaction left open) must not keep the
    // file open, so the open transaction is committed instead.
    try {
        if (!DBConnection.InTransaction()) DBConnection.StartTransaction();
    } catch (const kp::ESqlError&) {
    }
    try {
        DBConnection.Commit();
    } catch (const kp::ESqlError&) {
        try {
            DBConnection.Rollback();
        } catch (const kp::ESqlError&) {
        }
    }
    DBConnection.Close();
    SetDBOpenFlag(false);
    g_closing = wasClosing;
}

} // namespace kesto
