// The stream file and the SQLite exchange file of the text-module store.
#include "app/school/tbs_stream.h"
#include "app/school/text_module_export_dialog.h"
#include "app/school/text_module_import_dialog.h"
#include "app/school/text_module_import_progress.h"
#include "app/school/text_modules.h"
#include "app/shell/data_module.h"
#include "app/shell/kt_db.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/dbase_file.h"
#include "platform/streams.h"
#include "platform/widgets/message_box.h"
#include "platform/xls_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryFile>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <optional>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kTbsHeader = QStringLiteral("Textbausteine - V1");
const QString kTbsFooter = QStringLiteral("ENDE");
const QString kDeletedArea = QStringLiteral("*DEL*");
const QString kBadFormat = QStringLiteral("Ungültiges Format der Textbausteindatei");
const QString kError = QStringLiteral("Fehler");
const QString kHint = QStringLiteral("Hinweis");
const QString kTbsWriteFailed =
    QStringLiteral("Die Textbausteindatei konnte nicht gespeichert werden!<br><br>Vermutlich "
                   "besitzen Sie nicht die erforderlichen Zugriffsrechte.<br><br>Wenden Sie sich "
                   "an den Administrator.");
const QString kExportFailed = QStringLiteral("Fehler beim Exportieren der Textbausteinsammlung");
const QString kWaitPrefix = QStringLiteral("Textbaustein ");
const QString kInfo = QStringLiteral("I");
const QString kWarning = QStringLiteral("W");
const QString kTable = QStringLiteral("Textbausteine");
// Tables to read source files are small next to this; a longer file is not
// one of ours and is not read into memory.
constexpr qint64 kMaxTbsFile = 256LL * 1024 * 1024;

const QString kImportUpdatePrefix =
    QStringLiteral("UPDATE Textbausteine SET\n"
                   "SammlungID=:SammlungID, GruppeID=:GruppeID, Fachbereich=:Fachbereich, KZ=:KZ\n"
                   ", Text=:Text, Format=:Format, Wertung=:Wertung\n"
                   "WHERE ID=");
const QString kImportInsert =
    QStringLiteral("INSERT INTO Textbausteine (\n"
                   "SammlungID, GruppeID, Fachbereich, KZ, Text, Format, Wertung\n"
                   ") VALUES (\n"
                   ":SammlungID, :GruppeID, :Fachbereich, :KZ, :Text, :Format, :Wertung\n"
                   ")");
const QString kSelectAll = QStringLiteral("SELECT * FROM Textbausteine");
const QString kExchangeTable = QStringLiteral("CREATE TABLE IF NOT EXISTS \"Textbausteine\" (\n"
                                              "\"ID\" INTEGER PRIMARY KEY\n"
                                              ", \"M\" BOOLEAN\n"
                                              ", \"SammlungID\" INTEGER\n"
                                              ", \"GruppeID\" INTEGER\n"
                                              ", \"Nummer\" INTEGER\n"
                                              ", \"Fachbereich\" VARCHAR(100)\n"
                                              ", \"Text\" TEXT\n"
                                              ", \"KZ\" VARCHAR(40)\n"
                                              ", \"Format\" VARCHAR(8)\n"
                                              ", \"Wertung\" INTEGER\n"
                                              ")");
const QString kExchangeInsert =
    QStringLiteral("INSERT INTO Textbausteine (\n"
                   "SammlungID, GruppeID, Nummer, KZ, Text, Format, Fachbereich, Wertung\n"
                   ") VALUES (\n"
                   ":SammlungID, :GruppeID, :Nummer, :KZ, :Text, :Format, :Fachbereich, :Wertung\n"
                   ")");
const QString kSelection = QStringLiteral("SELECT * FROM Textbausteine WHERE ID IS NOT NULL");

void SetWaitText(const QString& code) {
    if (TKtProg* p = KtProg()) p->WaitInfoSetText(kWaitPrefix + code);
}

void HideWait() {
    if (TKtProg* p = KtProg()) p->HideWaitInfo();
}

// The message after a rolled-back import: a database error says its code's
// text, anything else its own.
QString ErrorText(const kp::EWPException& e) {
    if (const auto* sql = dynamic_cast<const kp::ESqlError*>(&e)) {
        if (sql->Code() == SQLITE_BUSY || sql->Code() == SQLITE_LOCKED)
            return QStringLiteral("Die Datenbankdatei wird gerade von einem anderen Programm oder "
                                  "einem zweiten Kesto-Fenster verwendet.");
        const QString t = DatabaseErrorText(sql->Code());
        return t.isEmpty() ? sql->Message() : t;
    }
    return e.Message();
}

// A failure of the disk (full, limit reached, I/O) or of the database as a
// whole (locked by another program, read-only, closed) ends the import or
// export; other row failures only drop that row.
bool IsDiskFailure(const kp::ESqlError& e) {
    switch (e.Code()) {
    case SQLITE_MISUSE: // the connection is not open
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

void BindValue(kp::SqlQuery& q, const QString& param, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        q.BindNull(param);
    else if (v.typeId() == QMetaType::LongLong)
        q.BindInteger(param, v.toLongLong());
    else if (v.typeId() == QMetaType::Double)
        q.BindFloat(param, v.toDouble());
    else
        q.BindText(param, v.toString());
}

const QString kImportUpdateNoFormatPrefix =
    QStringLiteral("UPDATE Textbausteine SET\n"
                   "SammlungID=:SammlungID, GruppeID=:GruppeID, Fachbereich=:Fachbereich, KZ=:KZ\n"
                   ", Text=:Text, Wertung=:Wertung\n"
                   "WHERE ID=");
const QString kImportInsertNoFormat =
    QStringLiteral("INSERT INTO Textbausteine (\n"
                   "SammlungID, GruppeID, Fachbereich, KZ, Text, Wertung\n"
                   ") VALUES (\n"
                   ":SammlungID, :GruppeID, :Fachbereich, :KZ, :Text, :Wertung\n"
                   ")");
const QString kXlsSheet = QStringLiteral("Textbausteine");
const QString kHeadKZ = QStringLiteral("KZ");
const QString kHeadText = QStringLiteral("Text");
const QString kHeadBereich = QStringLiteral("Fachbereich");
const QString kHeadWertung = QStringLiteral("Wertung");
// The header row's fill: silver, 12632256 as a colour value (red, green
// and blue 192 each).
constexpr kp::XlsRgb kXlsHeadFill = 0xC0C0C0;
constexpr int kXlsHeadHeight = 35;                                         // pixels
constexpr int kXlsWidthKZ = 100, kXlsWidthText = 600, kXlsWidthOther = 80; // pixels
// What one cell and one sheet of a workbook can hold.
constexpr int kXlsMaxText = 32767;
constexpr int kXlsMaxModules = 65535;
const QString kDbfFailed = QStringLiteral("Fehler beim Anlegen der DBF-Datei");

// One record of an import; an invalid value is stored as NULL.
struct ImportRecord {
    QVariant Sammlung, Gruppe, Bereich, Format, Wertung;
    QString Code, Text;
};

// Where the modules of the table lie, read once when an import starts: a
// lookup per module read would scan the whole table (the codes are compared
// upper-cased, which no index serves), and an import of thousands of
// modules would take minutes.
class StoredModules {
public:
    explicit StoredModules(kp::SqlQuery& qy) {
        qy.Close();
        qy.SetSQL(QStringLiteral("SELECT ID, SammlungID, KZ, Text FROM Textbausteine ORDER BY ID"));
        try {
            for (qy.Open(); !qy.Eof(); qy.Next()) {
                if (qy.FieldIsNull(QStringLiteral("SammlungID"))) continue;
                const int64_t collection = qy.FieldAsInteger(QStringLiteral("SammlungID"));
                const int64_t id = qy.FieldAsInteger(QStringLiteral("ID"));
                // The first row of a code counts, as the lookup by SQL finds
                // it; a NULL matches nothing there.
                if (!qy.FieldIsNull(QStringLiteral("KZ")))
                    Add(FByCode,
                        Key(collection, kp::AsciiUpper(qy.FieldAsString(QStringLiteral("KZ")))),
                        id);
                if (!qy.FieldIsNull(QStringLiteral("Text")))
                    Add(FByText, Key(collection, qy.FieldAsString(QStringLiteral("Text"))), id);
            }
        } catch (...) {
            qy.Close();
            throw;
        }
        qy.Close();
    }
    // The row of the collection whose code equals `code` in ASCII upper
    // case; -1 when there is none or the collection is no number.
    int64_t ByCode(const QVariant& collection, const QString& code) const {
        const std::optional<int64_t> c = Number(collection);
        return c ? FByCode.value(Key(*c, kp::AsciiUpper(code)), -1) : -1;
    }
    int64_t ByText(int64_t collection, const QString& text) const {
        return FByText.value(Key(collection, text), -1);
    }
    void Stored(const QVariant& collection, const QString& code, const QString& text, int64_t id) {
        const std::optional<int64_t> c = Number(collection);
        if (!c) return;
        Add(FByCode, Key(*c, kp::AsciiUpper(code)), id);
        Add(FByText, Key(*c, text), id);
    }

private:
    static void Add(QHash<QString, int64_t>& map, const QString& key, int64_t id) {
        if (!map.contains(key)) map.insert(key, id);
    }
    static QString Key(int64_t collection, const QString& s) {
        return QString::number(collection) + QChar(0x1F) + s;
    }
    static std::optional<int64_t> Number(const QVariant& v) {
        if (!v.isValid() || v.isNull()) return std::nullopt;
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? std::optional<int64_t>(n) : std::nullopt;
    }
    QHash<QString, int64_t> FByCode, FByText;
};

// One import into the settings database: the modules stored in one
// transaction, the progress window, and what was left out and why.
class ImportRun {
public:
    ImportRun(kp::SqlQuery& qy, int total) : FQY(qy), FStored(qy), FProgress(nullptr, total) {}
    ~ImportRun() { FProgress.hide(); }

    // Updates the module of the record's collection with the same code
    // (ASCII case ignored) or inserts one. A failure of this row alone
    // drops it (noted); a failure of the database as a whole raises.
    void Store(const ImportRecord& r, bool withFormat) {
        Step(r.Code);
        try {
            StoreRow(r, withFormat);
            ++FDone;
        } catch (const kp::ESqlError& e) {
            if (IsDiskFailure(e)) throw;
            Drop(r.Code, ErrorText(e));
        }
    }
    // The working record as the store saves it (mark and format included),
    // found by its code, or by its text when it has none.
    void StoreModule(const TKtTextbaustein& b,
                     const std::function<void(int32_t row, const TKtTextbaustein&)>& save) {
        Step(b.Code);
        const QVariant collection(qlonglong(b.SammlungID));
        const int64_t row = b.Code.isEmpty() ? FStored.ByText(b.SammlungID, b.Text)
                                             : FStored.ByCode(collection, b.Code);
        try {
            save(int32_t(row), b);
            ++FDone;
        } catch (const kp::ESqlError& e) {
            if (IsDiskFailure(e)) throw;
            Drop(b.Code, ErrorText(e));
            return;
        }
        FStored.Stored(collection, b.Code, b.Text, row >= 0 ? row : LastInsertId());
    }
    int Done() const { return FDone; }
    // What was left out, for the message after the import; empty when
    // every module was stored.
    QString DroppedText() const {
        if (FDropped.isEmpty()) return {};
        QStringList shown = FDropped.mid(0, 20);
        QString codes = shown.join(QStringLiteral(", "));
        if (FDropped.size() > shown.size())
            codes += QStringLiteral(" und %1 weitere").arg(FDropped.size() - shown.size());
        return QStringLiteral("Übernommen wurden %1 Bausteine. Nicht übernommen wurden %2 "
                              "Bausteine (%3):<br><br>%4")
            .arg(FDone)
            .arg(FDropped.size())
            .arg(FFirstError, codes);
    }

private:
    void Step(const QString& code) { FProgress.Step(++FSeen, code); }
    void Drop(const QString& code, const QString& why) {
        if (FFirstError.isEmpty()) FFirstError = why;
        FDropped << (code.isEmpty() ? QStringLiteral("(ohne Kürzel)") : code);
    }
    int64_t LastInsertId() const {
        kp::SqlConnection* c = FQY.Connection();
        return c && c->Handle() ? sqlite3_last_insert_rowid(c->Handle()) : -1;
    }
    void StoreRow(const ImportRecord& r, bool withFormat) {
        kp::SqlQuery& qy = FQY;
        try {
            const int64_t row = FStored.ByCode(r.Sammlung, r.Code);
            if (withFormat)
                qy.SetSQL(row < 0 ? kImportInsert : kImportUpdatePrefix + QString::number(row));
            else
                qy.SetSQL(row < 0 ? kImportInsertNoFormat
                                  : kImportUpdateNoFormatPrefix + QString::number(row));
            BindValue(qy, QStringLiteral("SammlungID"), r.Sammlung);
            BindValue(qy, QStringLiteral("GruppeID"), r.Gruppe);
            BindValue(qy, QStringLiteral("Fachbereich"), r.Bereich);
            qy.BindText(QStringLiteral("KZ"), r.Code);
            qy.BindText(QStringLiteral("Text"), r.Text);
            if (withFormat) BindValue(qy, QStringLiteral("Format"), r.Format);
            BindValue(qy, QStringLiteral("Wertung"), r.Wertung);
            qy.ExecSQL();
            qy.Close();
            FStored.Stored(r.Sammlung, r.Code, r.Text, row >= 0 ? row : LastInsertId());
        } catch (...) {
            qy.Close();
            throw;
        }
    }

    kp::SqlQuery& FQY;
    StoredModules FStored;
    TfrmTBImportProgress FProgress;
    int FSeen = 0, FDone = 0;
    QStringList FDropped;
    QString FFirstError;
};

// The import running now; StoreImported hands its records to it.
ImportRun* gImport = nullptr;

// Stores the record in the import running now.
void StoreImported(kp::SqlQuery& qy, const ImportRecord& r, bool withFormat) {
    (void)qy;
    if (gImport) gImport->Store(r, withFormat);
}

// The user was asked about a busy database and chose "Abbrechen": the
// question said that nothing would be stored.
bool CancelledAtBusyFile(const kp::EWPException& e) {
    const auto* abort = dynamic_cast<const kp::ESqlAbort*>(&e);
    return abort && abort->Code() == SQLITE_BUSY;
}

const QString kNothingImported =
    QStringLiteral("<br><br>Die Textbausteinsammlung ist unverändert: kein Baustein wurde "
                   "übernommen.");

// Runs `body` inside one transaction of the settings connection: thousands
// of modules are written in a second, where a transaction per module took
// minutes. Any error rolls the whole import back and is shown, so the user
// never takes a rolled-back import for a done one; modules left out of a
// committed import are named. Returns the modules stored, -1 when nothing
// was.
int InImportTransaction(kp::SqlQuery& qy, const std::function<void()>& body, int total = 0) {
    qy.Close();
    kp::SqlConnection* settings = qy.Connection();
    if (!settings || !settings->IsOpen()) return -1;
    TQuietDatabaseErrors quiet;
    try {
        // The write lock before the stored modules are read: no other
        // process changes them between that reading and the commit, and a
        // busy file is met here, where the user can wait and try again.
        settings->StartWriteTransaction();
    } catch (const kp::ESqlError& e) {
        if (!CancelledAtBusyFile(e))
            ShowTaskMessage(nullptr, kError, ErrorText(e) + kNothingImported, kInfo);
        return -1;
    }
    QString dropped;
    int done = -1;
    try {
        ImportRun run(qy, total);
        gImport = &run;
        struct Clear {
            ~Clear() { gImport = nullptr; }
        } clear;
        body();
        settings->Commit();
        dropped = run.DroppedText();
        done = run.Done();
    } catch (const kp::EWPException& e) {
        qy.Close();
        try {
            settings->Rollback();
        } catch (const kp::ESqlError&) {
        }
        if (!CancelledAtBusyFile(e))
            ShowTaskMessage(nullptr, kError, ErrorText(e) + kNothingImported, kInfo);
        return -1;
    }
    if (!dropped.isEmpty()) ShowTaskMessage(nullptr, kError, dropped, kWarning);
    return done;
}

const QString kCannotImport = QStringLiteral("Datei kann nicht importiert werden");
const QString kSupported = QStringLiteral(
    "Importiert werden können Kesto-Textbausteindateien (*.kttbs, *.db), "
    "Textbausteindateien (*.tbs), dBASE-Dateien (*.dbf) und Excel-Arbeitsmappen im Format "
    "Excel 97-2003 (*.xls).");

// Why the file cannot be imported as text modules; empty when one of the
// importers takes it. A file whose extension names no importer goes to the
// SQLite importer, which would ask for a database password first: a file
// that plainly is no database is refused before that.
QString ImportRefusal(const QString& file) {
    const QString ext = QFileInfo(file).suffix().toUpper();
    if (ext == QLatin1String("TBS") || ext == QLatin1String("DBF") || ext == QLatin1String("XLS"))
        return {};
    QFile f(file);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly)) head = f.read(512);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return {};
    // An encrypted database shows nothing but its random first page: under
    // a database's own extension it may be one, and its password is asked.
    const bool zip = head.startsWith("PK\x03\x04");
    const bool compound = head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // Text only when no byte of the head is a control character: the first
    // 16 bytes of an encrypted file are its random salt, and one in six of
    // those has none (such a file was refused as text now and then).
    bool text = !head.isEmpty();
    for (const char c : head)
        if (uchar(c) < 0x09 || (uchar(c) > 0x0D && uchar(c) < 0x20)) text = false;
    const bool databaseName = ext == QLatin1String("KTTBS") || ext == QLatin1String("DB") ||
                              ext == QLatin1String("SQLITE") || ext == QLatin1String("SQLITE3") ||
                              ext == QLatin1String("DB3");
    if (databaseName && !zip && !compound && !text && f.size() >= 1024 && f.size() % 512 == 0)
        return {};
    QString what;
    if (ext == QLatin1String("CSV") || ext == QLatin1String("TXT"))
        what = QStringLiteral("Eine Textdatei mit Trennzeichen (wie sie der Export als CSV-Datei "
                              "schreibt) kann nicht wieder eingelesen werden.");
    else if (ext == QLatin1String("XLSX") || zip)
        what = QStringLiteral("Eine Excel-Arbeitsmappe im neueren Format (*.xlsx) speichern Sie "
                              "bitte in Excel als „Excel 97-2003-Arbeitsmappe (*.xls)“.");
    else
        what = QStringLiteral("Sie ist keine Textbausteindatei und keine Datenbank.");
    return QStringLiteral("Die Datei „") + QFileInfo(file).fileName() +
           QStringLiteral("“ kann nicht importiert werden. ") + what + QStringLiteral("<br><br>") +
           kSupported;
}

// The settings database takes the modules; without it (it failed to open)
// an import is refused once, before any file is read, instead of failing
// row by row.
const QString kNoSettingsDatabase =
    QStringLiteral("Die Einstellungsdatenbank ist nicht geöffnet. Es wurden keine Textbausteine "
                   "übernommen.");
bool SettingsDatabaseOpen(kp::SqlQuery& qy) {
    const kp::SqlConnection* settings = qy.Connection();
    if (settings && settings->IsOpen()) return true;
    ShowTaskMessage(nullptr, kError, kNoSettingsDatabase, kInfo);
    HideWait();
    return false;
}

QString FileQuoted(const QString& file) {
    return QStringLiteral("Die Datei \"") + file + QStringLiteral("\"");
}

QVariant FieldOf(const kp::DbfTable& t, const QStringList& rec, const QString& name) {
    const int i = t.FieldIndex(name);
    return i < 0 || i >= rec.size() ? QVariant() : QVariant(rec[i]);
}

} // namespace

// --- working record in the stream file ---

void TKtTextbaustein::TBS_Save(TTbsWriter& aW) const {
    aW.WriteString(Code);
    aW.WriteString(Text);
    aW.WriteString(Bereich);
    aW.WriteInteger(Wertung);
    aW.WriteInteger(GruppeVon);
    aW.WriteInteger(GruppeBis);
}

void TKtTextbaustein::TBS_Load(TTbsReader& aR) {
    Code = aR.ReadString();
    Text = aR.ReadString();
    Bereich = aR.ReadString();
    Wertung = aR.ReadInteger();
    GruppeVon = aR.ReadInteger();
    GruppeBis = aR.ReadInteger();
}

// --- stream file ---

void TKtTextbausteine::ImportTBS(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                                 const QString& aFachbereich) {
    if (!QFileInfo(aFilename).isFile()) return;
    TWaitCursor wait;
    const std::optional<QByteArray> bytes = kp::ReadWholeFile(aFilename, kMaxTbsFile);
    if (!bytes) throw kp::EWPException(QStringLiteral("Die Datei kann nicht gelesen werden."));
    // The file is read whole first: the modules are then written in one
    // transaction, and a damaged place is known before anything is stored.
    std::vector<TKtTextbaustein> modules;
    QString damage;
    bool known = false;
    try {
        known = ReadTbsFile(*bytes, [&](const TKtTextbaustein& m) { modules.push_back(m); });
    } catch (const ETbsReadError& e) {
        known = true;
        damage = e.Message();
    }
    if (!known) {
        kp::ShowPlainMessage(kBadFormat);
        return;
    }
    const int stored = InImportTransaction(
        QY,
        [&] {
            for (const TKtTextbaustein& m : modules) {
                ABaustein.Clear();
                ABaustein.Code = m.Code;
                ABaustein.Text = m.Text;
                ABaustein.Bereich = m.Bereich;
                ABaustein.Wertung = m.Wertung;
                if (aSammlungID > 0) ABaustein.SammlungID = aSammlungID;
                if (aGruppeID > 0) ABaustein.GruppeID = aGruppeID;
                if (!aFachbereich.isEmpty()) ABaustein.Bereich = aFachbereich;
                // A module without text is not stored (as the store's upsert).
                if (ABaustein.Text.isEmpty()) continue;
                if (gImport)
                    gImport->StoreModule(ABaustein, [this](int32_t row, const TKtTextbaustein& b) {
                        InsertOrUpdate(row, b);
                    });
            }
        },
        int(modules.size()));
    // The modules before a damaged place are kept; the user learns how many.
    if (!damage.isEmpty())
        throw ETbsReadError(
            QStringLiteral("Die Textbausteindatei ist beschädigt (%1). Übernommen wurden %2 "
                           "Bausteine vor der beschädigten Stelle.")
                .arg(damage)
                .arg(std::max(0, stored)));
}

bool ReadTbsFile(QByteArrayView bytes,
                 const std::function<void(const TKtTextbaustein&)>& onModule) {
    TTbsReader r(bytes);
    QString header;
    try {
        header = r.ReadString();
    } catch (const ETbsReadError&) {
    }
    if (header != kTbsHeader) return false;
    r.ReadListBegin();
    while (!r.EndOfData() && r.NextTag() != tbsEndList) {
        TKtTextbaustein m;
        try {
            m.TBS_Load(r);
        } catch (const ETbsReadError&) {
            // its values become empty; the next value follows
            m = TKtTextbaustein();
        }
        onModule(m);
    }
    r.ReadListEnd();
    r.ReadString();
    return true;
}

bool TKtTextbausteine::TBS_SaveToFile(const QString& aFileName) {
    TTbsWriter w;
    w.WriteString(kTbsHeader);
    w.WriteListBegin();
    for (const auto& m : Items)
        if (m->Bereich != kDeletedArea) m->TBS_Save(w);
    w.WriteListEnd();
    w.WriteString(kTbsFooter);
    ForceDir(QFileInfo(aFileName).absolutePath());
    // Written beside the target and renamed over it only when complete, so
    // a failed write leaves the earlier file as it was.
    if (!kp::SaveFileSafely(aFileName, w.Data())) {
        ShowTaskMessage(nullptr, kError, kTbsWriteFailed, kWarning);
        return false;
    }
    return true;
}

void TKtTextbausteine::ExportTBS(const QString& AExportFile) {
    if (!QY.Active()) return;
    Items.clear();
    for (; !QY.Eof(); QY.Next()) {
        auto m = std::make_unique<TKtTextbaustein>();
        m->Code = QY.FieldAsString(QStringLiteral("KZ"));
        m->Text = QY.FieldAsString(QStringLiteral("Text"));
        m->Bereich = QY.FieldAsString(QStringLiteral("Fachbereich"));
        m->Wertung = int32_t(QY.FieldAsInteger(QStringLiteral("Wertung")));
        Items.push_back(std::move(m));
    }
    if (!Items.empty()) TBS_SaveToFile(AExportFile);
    Items.clear();
}

// --- selection ---

void TKtTextbausteine::OpenExportSelection(int32_t aSammlungID, const QString& aFachbereich,
                                           int32_t aWertung, bool aNurMarkierte) {
    QY.Close();
    QString sql = kSelection;
    if (aSammlungID > 0) sql += QStringLiteral("\nAND SammlungID = :SammlungID");
    if (!aFachbereich.isEmpty()) sql += QStringLiteral("\nAND Fachbereich = :Fachbereich");
    if (aWertung > 0) sql += QStringLiteral("\nAND Wertung = :Wertung");
    if (aNurMarkierte) sql += QStringLiteral("\nAND M =:Mark");
    sql += QStringLiteral("\nORDER BY Fachbereich, KZ, POS");
    if (!QY.Connection() || !QY.Connection()->IsOpen()) return;
    QY.SetSQL(sql);
    if (aSammlungID > 0) QY.BindInteger(QStringLiteral("SammlungID"), aSammlungID);
    if (!aFachbereich.isEmpty()) QY.BindText(QStringLiteral("Fachbereich"), aFachbereich);
    if (aWertung > 0) QY.BindInteger(QStringLiteral("Wertung"), aWertung);
    if (aNurMarkierte) QY.BindBool(QStringLiteral("Mark"), true);
    try {
        QY.Open();
    } catch (...) {
        QY.Close();
        throw;
    }
}

// --- SQLite exchange file ---

void TKtTextbausteine::ImportSQLite(const QString& aFilename, int32_t aSammlungID,
                                    int32_t aGruppeID, const QString& aFachbereich) {
    if (!QFileInfo(aFilename).isFile()) return;
    if (const QString refusal = ImportRefusal(aFilename); !refusal.isEmpty()) {
        HideWait();
        ShowTaskMessage(nullptr, kCannotImport, refusal, kWarning);
        return;
    }
    QString key;
    try {
        key = GetSQLitePassword(aFilename);
    } catch (const kp::ESqlError& e) {
        ShowTaskMessage(nullptr, kError, SQLiteFileErrorText(aFilename, e.Code()), kInfo);
        HideWait();
        return;
    }
    if (key == kSQLiteCancel) {
        HideWait();
        return;
    }
    kp::SqlConnection source;
    source.OnError = [](const kp::SqlError&, kp::SqlErrorAction& a) {
        a = kp::SqlErrorAction::Abort;
    };
    try {
        source.Open(aFilename, key.toUtf8(), kp::SqlOpenMode::ReadOnly);
    } catch (const kp::ESqlError& e) {
        // A wrong key or a file of another cipher: nothing can be read.
        ShowTaskMessage(nullptr, kError, SQLiteFileErrorText(aFilename, e.Code()), kInfo);
        HideWait();
        return;
    }
    bool hasTable = false;
    try {
        hasTable = TableExists(source, kTable);
    } catch (const kp::ESqlError&) {
    }
    if (!hasTable) {
        ShowTaskMessage(nullptr, kHint,
                        QStringLiteral("Die Datei \"") + aFilename +
                            QStringLiteral("\" enthält keine verwendbaren Textbausteine."),
                        kInfo);
        HideWait();
        return;
    }
    kp::SqlQuery src(&source);
    src.SetSQL(kSelectAll);
    try {
        src.Open();
    } catch (const kp::ESqlError&) {
        HideWait();
        return;
    }
    InImportTransaction(QY, [&] {
        if (src.FieldIndex(QStringLiteral("KZ")) < 0)
            throw kp::EWPException(QStringLiteral("Die Spalte \"KZ\" fehlt in der Datei."));
        if (aSammlungID <= 0 && src.FieldIndex(QStringLiteral("SammlungID")) < 0)
            throw kp::EWPException(QStringLiteral("Die Spalte \"SammlungID\" fehlt in der Datei."));
        for (; !src.Eof(); src.Next()) {
            ImportRecord r;
            r.Text = src.FieldAsString(QStringLiteral("Text"));
            if (r.Text.isEmpty()) continue;
            r.Code = src.FieldAsString(QStringLiteral("KZ"));
            SetWaitText(r.Code);
            r.Sammlung = aSammlungID > 0 ? QVariant(qlonglong(aSammlungID))
                                         : src.Field(QStringLiteral("SammlungID"));
            r.Gruppe = aGruppeID > 0 ? QVariant(qlonglong(aGruppeID))
                                     : src.Field(QStringLiteral("GruppeID"));
            r.Bereich = !aFachbereich.isEmpty() ? QVariant(aFachbereich)
                                                : src.Field(QStringLiteral("Fachbereich"));
            r.Format = src.Field(QStringLiteral("Format"));
            r.Wertung = src.Field(QStringLiteral("Wertung"));
            StoreImported(QY, r, true);
        }
    });
    HideWait();
    src.Close();
    source.Close();
}

void TKtTextbausteine::ExportSQLite(const QString& AExportFile) {
    const QFileInfo target(AExportFile);
    ForceDir(target.absolutePath());
    // The database is built in a temporary file beside the target and
    // renamed over it only after its COMMIT: a failed export leaves the
    // earlier file of that name as it was.
    QString tmpName;
    {
        QTemporaryFile tmp(target.absolutePath() + u'/' + target.fileName() +
                           QStringLiteral(".XXXXXX"));
        tmp.setAutoRemove(false);
        if (!tmp.open()) {
            kp::ShowPlainMessage(kExportFailed);
            KtUi().Beep();
            return;
        }
        tmpName = tmp.fileName();
    }
    bool ok = false;
    {
        kp::SqlConnection out;
        out.OnError = [](const kp::SqlError&, kp::SqlErrorAction& a) {
            a = kp::SqlErrorAction::Abort;
        };
        try {
            out.Open(tmpName, {}, kp::SqlOpenMode::ReadWrite);
            out.ExecSQL(QStringLiteral("BEGIN"));
            try {
                out.ExecSQL(kExchangeTable);
            } catch (const kp::ESqlError& e) {
                if (IsDiskFailure(e)) throw;
            }
            kp::SqlQuery ins(&out);
            for (; QY.Active() && !QY.Eof(); QY.Next()) {
                const QString code = QY.FieldAsString(QStringLiteral("KZ"));
                SetWaitText(code);
                ins.SetSQL(kExchangeInsert);
                ins.BindInteger(QStringLiteral("SammlungID"),
                                QY.FieldAsInteger(QStringLiteral("SammlungID")));
                ins.BindInteger(QStringLiteral("GruppeID"),
                                QY.FieldAsInteger(QStringLiteral("GruppeID")));
                ins.BindInteger(QStringLiteral("Nummer"),
                                QY.FieldAsInteger(QStringLiteral("Nummer")));
                ins.BindText(QStringLiteral("KZ"), code);
                ins.BindText(QStringLiteral("Text"), QY.FieldAsString(QStringLiteral("Text")));
                ins.BindText(QStringLiteral("Format"), QY.FieldAsString(QStringLiteral("Format")));
                ins.BindText(QStringLiteral("Fachbereich"),
                             QY.FieldAsString(QStringLiteral("Fachbereich")));
                ins.BindInteger(QStringLiteral("Wertung"),
                                QY.FieldAsInteger(QStringLiteral("Wertung")));
                try {
                    ins.ExecSQL();
                } catch (const kp::ESqlError& e) {
                    if (IsDiskFailure(e)) throw;
                }
                ins.Close();
            }
            out.ExecSQL(QStringLiteral("COMMIT"));
            ok = true;
        } catch (const kp::EWPException&) {
            try {
                if (out.IsOpen() && out.InTransaction()) out.ExecSQL(QStringLiteral("ROLLBACK"));
            } catch (const kp::ESqlError&) {
            }
        }
        out.Close();
    }
    HideWait();
    // The temporary file was made for the owner only; an exchange file is
    // meant to be passed on.
    if (ok)
        QFile::setPermissions(tmpName, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (ok && std::rename(QFile::encodeName(tmpName).constData(),
                          QFile::encodeName(AExportFile).constData()) != 0)
        ok = false;
    if (!ok) {
        QFile::remove(tmpName);
        QFile::remove(tmpName + QStringLiteral("-journal"));
        kp::ShowPlainMessage(kExportFailed);
        KtUi().Beep();
    }
}

} // namespace kesto

namespace kesto {

// --- dBASE ---

void TKtTextbausteine::ImportDBF(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                                 const QString& aFachbereich) {
    if (!QFileInfo(aFilename).isFile()) return;
    if (!SettingsDatabaseOpen(QY)) return;
    QString error;
    const std::optional<kp::DbfTable> table = kp::ReadDbf(aFilename, &error);
    if (!table) {
        ShowTaskMessage(nullptr, kError,
                        FileQuoted(aFilename) + QStringLiteral(" wurde nicht eingelesen.<br><br>") +
                            error,
                        kInfo);
        HideWait();
        return;
    }
    InImportTransaction(QY, [&] {
        if (table->FieldIndex(QStringLiteral("KZ")) < 0)
            throw kp::EWPException(QStringLiteral("Das Feld \"KZ\" fehlt in der Datei."));
        for (const QStringList& rec : table->Records) {
            ImportRecord r;
            r.Text = FieldOf(*table, rec, QStringLiteral("Text")).toString();
            if (r.Text.isEmpty()) continue;
            r.Code = FieldOf(*table, rec, QStringLiteral("KZ")).toString();
            SetWaitText(r.Code);
            r.Sammlung = aSammlungID > 0 ? QVariant(qlonglong(aSammlungID))
                                         : FieldOf(*table, rec, QStringLiteral("SammlungID"));
            r.Gruppe = aGruppeID > 0 ? QVariant(qlonglong(aGruppeID))
                                     : FieldOf(*table, rec, QStringLiteral("GruppeID"));
            r.Bereich = !aFachbereich.isEmpty()
                            ? QVariant(aFachbereich)
                            : FieldOf(*table, rec, QStringLiteral("Fachbereich"));
            const QVariant w = FieldOf(*table, rec, QStringLiteral("Wertung"));
            bool ok = false;
            const qlonglong wn = w.toString().toLongLong(&ok);
            r.Wertung = ok ? QVariant(wn) : QVariant();
            StoreImported(QY, r, false);
        }
    });
    HideWait();
    // What a damaged file lost is told; what it held is in the store.
    QStringList lost;
    if (table->DamagedMemos > 0)
        lost << QStringLiteral("%1 Texte konnten nicht oder nur teilweise gelesen werden.")
                    .arg(table->DamagedMemos);
    if (table->MissingRecords > 0)
        lost
            << QStringLiteral("%1 Datensätze fehlen am Ende der Datei.").arg(table->MissingRecords);
    if (!lost.isEmpty())
        ShowTaskMessage(nullptr, kHint,
                        FileQuoted(aFilename) + QStringLiteral(" ist beschädigt. ") +
                            lost.join(u' ') +
                            QStringLiteral("<br><br>Übernommen wurde, was lesbar war."),
                        kWarning);
}

void TKtTextbausteine::ExportDBF(const QString& AExportFile) {
    kp::DbfTable t;
    // The maker's other programs read this layout, including the fields
    // its own import does not take back (collection, group, area).
    // clang-format off
    t.Fields = {{QStringLiteral("M"), 'L', 1, 0},          {QStringLiteral("SAMMLUNG"), 'N', 9, 0},
                {QStringLiteral("GRUPPE"), 'N', 9, 0},     {QStringLiteral("NUMMER"), 'N', 9, 0},
                {QStringLiteral("FACHBEREIC"), 'C', 100, 0}, {QStringLiteral("KZ"), 'C', 20, 0},
                {QStringLiteral("WERTUNG"), 'N', 9, 0},    {QStringLiteral("TITEL"), 'C', 200, 0},
                {QStringLiteral("TEXT"), 'M', 10, 0}};
    // clang-format on
    for (; QY.Active() && !QY.Eof(); QY.Next()) {
        auto num = [&](const char* f) {
            return QString::number(QY.FieldAsInteger(QString::fromLatin1(f)));
        };
        t.Records.push_back(
            {QY.FieldAsBool(QStringLiteral("M")) ? QStringLiteral("T") : QStringLiteral("F"),
             num("SammlungID"), num("GruppeID"), num("Nummer"),
             QY.FieldAsString(QStringLiteral("Fachbereich")),
             QY.FieldAsString(QStringLiteral("KZ")), num("Wertung"), QString(),
             QY.FieldAsString(QStringLiteral("Text"))});
    }
    ForceDir(QFileInfo(AExportFile).absolutePath());
    if (!kp::WriteDbf(AExportFile, t)) kp::ShowPlainMessage(kDbfFailed);
    KtUi().Beep();
}

// --- Excel ---

void TKtTextbausteine::ImportXLS(const QString& aFilename, int32_t aSammlungID, int32_t aGruppeID,
                                 const QString& aFachbereich) {
    if (!QFileInfo(aFilename).isFile()) return;
    if (!SettingsDatabaseOpen(QY)) return;
    // A file that is no workbook raises here, before anything is stored.
    const kp::XlsSheet sheet = kp::ReadXls(aFilename, kXlsSheet);
    // Each column is found by its header in the first row; of two columns
    // with the same header the last one counts.
    int colKZ = -1, colText = -1, colBereich = -1, colWertung = -1;
    if (const auto head = sheet.Cells.find(0); head != sheet.Cells.end())
        for (const auto& [column, cell] : head->second) {
            const QString h = cell.AsText().trimmed();
            if (h.compare(kHeadKZ, Qt::CaseInsensitive) == 0) colKZ = column;
            if (h.compare(kHeadText, Qt::CaseInsensitive) == 0) colText = column;
            if (h.compare(kHeadBereich, Qt::CaseInsensitive) == 0) colBereich = column;
            if (h.compare(kHeadWertung, Qt::CaseInsensitive) == 0) colWertung = column;
        }
    const auto cellText = [&](int row, int column) {
        const kp::XlsCell* c = column < 0 ? nullptr : sheet.Cell(row, column);
        return c ? c->AsText().trimmed() : QString();
    };
    InImportTransaction(
        QY,
        [&] {
            for (const auto& [row, cells] : sheet.Cells) {
                if (row == 0) continue;
                ImportRecord r;
                r.Code = cellText(row, colKZ);
                r.Text = cellText(row, colText);
                if (r.Code.isEmpty() || r.Text.isEmpty()) continue;
                SetWaitText(r.Code);
                r.Bereich = aFachbereich.isEmpty() ? cellText(row, colBereich) : aFachbereich;
                bool ok = false;
                const int rating = cellText(row, colWertung).toInt(&ok);
                r.Wertung = qlonglong(ok ? rating : 0);
                r.Sammlung = qlonglong(aSammlungID);
                r.Gruppe = qlonglong(aGruppeID);
                StoreImported(QY, r, false);
            }
        },
        int(sheet.Cells.size()) - 1);
    HideWait();
}

void TKtTextbausteine::ExportXLS(const QString& AExportFile) {
    if (!QY.Active()) return;
    kp::XlsSheet sheet;
    sheet.Name = kXlsSheet;
    const QString heads[] = {kHeadKZ, kHeadText, kHeadBereich, kHeadWertung};
    for (int c = 0; c < 4; ++c)
        sheet.SetCell(0, c, kp::XlsCell::FromText(heads[c]));
    sheet.RowFills[0] = kXlsHeadFill;
    sheet.RowHeights[0] = kp::XlsRowHeightFromPixels(kXlsHeadHeight);
    const int widths[] = {kXlsWidthKZ, kXlsWidthText, kXlsWidthOther, kXlsWidthOther};
    for (int c = 0; c < 4; ++c)
        sheet.ColumnWidths[c] = kp::XlsColumnWidthFromPixels(widths[c]);
    // A text longer than a cell holds is not cut: its module stays out of
    // the file, and the user learns which ones.
    QStringList tooLong;
    int row = 0;
    for (; !QY.Eof(); QY.Next()) {
        const QString code = QY.FieldAsString(QStringLiteral("KZ"));
        const QString text = QY.FieldAsString(QStringLiteral("Text"));
        const QString area = QY.FieldAsString(QStringLiteral("Fachbereich"));
        if (code.size() > kXlsMaxText || text.size() > kXlsMaxText || area.size() > kXlsMaxText) {
            tooLong << code.left(40);
            continue;
        }
        if (row >= kXlsMaxModules)
            throw kp::EWPException(
                QStringLiteral("Eine Excel-Tabelle fasst höchstens %1 Bausteine; bitte eine "
                               "kleinere Auswahl exportieren.")
                    .arg(kXlsMaxModules));
        ++row;
        if (!code.isEmpty()) sheet.SetCell(row, 0, kp::XlsCell::FromText(code));
        if (!text.isEmpty()) sheet.SetCell(row, 1, kp::XlsCell::FromText(text));
        if (!area.isEmpty()) sheet.SetCell(row, 2, kp::XlsCell::FromText(area));
        if (!QY.FieldIsNull(QStringLiteral("Wertung")))
            sheet.SetCell(
                row, 3,
                kp::XlsCell::FromNumber(double(QY.FieldAsInteger(QStringLiteral("Wertung")))));
    }
    ForceDir(QFileInfo(AExportFile).absolutePath());
    QString error;
    if (!kp::WriteXls(AExportFile, sheet, &error))
        throw kp::EWPException(QStringLiteral("Die Datei \"") + AExportFile +
                               QStringLiteral("\" konnte nicht gespeichert werden: ") + error);
    if (!tooLong.isEmpty())
        ShowTaskMessage(nullptr, kError,
                        QStringLiteral("Diese Bausteine sind länger als die %1 Zeichen einer "
                                       "Excel-Zelle und wurden nicht exportiert:<br><br>")
                                .arg(kXlsMaxText) +
                            tooLong.join(QStringLiteral(", ")),
                        kWarning);
}

// --- text file ---

void TKtTextbausteine::ExportCSV(const QString& AExportFile) {
    if (!QY.Active()) return;
    // Nothing is quoted: ";" inside a value becomes ",", and a text with
    // line breaks spans several lines, as the programs reading it expect.
    const auto value = [](const QString& v) {
        QString out = v;
        out.replace(u';', u',');
        return out;
    };
    QString text = QStringList({QStringLiteral("Kürzel"), QStringLiteral("Text"),
                                QStringLiteral("Gruppe"), QStringLiteral("Wertung")})
                       .join(u';') +
                   QStringLiteral("\r\n");
    for (; !QY.Eof(); QY.Next()) {
        const QString rating = QY.FieldIsNull(QStringLiteral("Wertung"))
                                   ? QString()
                                   : QY.FieldAsString(QStringLiteral("Wertung"));
        text += QStringList({value(QY.FieldAsString(QStringLiteral("KZ"))),
                             value(QY.FieldAsString(QStringLiteral("Text"))),
                             value(QY.FieldAsString(QStringLiteral("Fachbereich"))), value(rating)})
                    .join(u';') +
                QStringLiteral("\r\n");
    }
    ForceDir(QFileInfo(AExportFile).absolutePath());
    QString error;
    if (!kp::SaveFileSafely(AExportFile, kp::ToCp1252(text), &error))
        throw kp::EWPException(QStringLiteral("Die Datei \"") + AExportFile +
                               QStringLiteral("\" konnte nicht gespeichert werden: ") + error);
}

// --- import ---

void TKtTextbausteine::ImportFile(const QString& AFile, QWidget* AOwner) {
    // Said before the import dialog: nothing there could make the file
    // importable.
    if (const QString refusal = ImportRefusal(AFile); !refusal.isEmpty()) {
        ShowTaskMessage(AOwner, kCannotImport, refusal, kWarning);
        return;
    }
    TfrmDLGTBImport dlg(AOwner, ASammlungID, Bereiche, Gruppenbezeichnung);
    if (!dlg.execute(AFile)) {
        ASammlungID = -1;
        return;
    }
    bool ok = false;
    const int n = dlg.eBausteinsammlungID->text().trimmed().toInt(&ok);
    ASammlungID = ok ? n : 0;
    ABereich = dlg.cbFachbereich->currentText();
    if (ABereich.contains(u'<')) ABereich.clear();
    if (dlg.cbDelete->isChecked()) DeleteAll(ASammlungID);
    ImportByExtension(AFile);
}

void TKtTextbausteine::ImportByExtension(const QString& AFile) {
    const QString ext = QFileInfo(AFile).suffix().toUpper();
    const auto finish = [] {
        KtUi().Beep();
        HideWait();
    };
    try {
        TWaitCursor wait;
        if (ext == QStringLiteral("TBS"))
            ImportTBS(AFile, ASammlungID, AGruppeID, ABereich);
        else if (ext == QStringLiteral("XLS"))
            ImportXLS(AFile, ASammlungID, AGruppeID, ABereich);
        else if (ext == QStringLiteral("DBF"))
            ImportDBF(AFile, ASammlungID, AGruppeID, ABereich);
        else
            ImportSQLite(AFile, ASammlungID, AGruppeID, ABereich);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    SetSammlungen();
    SetFachbereiche();
    ABereich.clear();
    AWertung = 0;
}

// --- export ---

void TKtTextbausteine::ExportFile(QWidget* AOwner) {
    TfrmDLGTBExport dlg(AOwner, ASammlungID, Sammlungen, Bereiche, Gruppenbezeichnung);
    if (!dlg.execute(ABereich)) return;
    ASammlungID = dlg.SammlungID;
    ABaustein.Bereich = dlg.Fachbereich.compare(TfrmDLGTBExport::kAll, Qt::CaseInsensitive) == 0
                            ? QString()
                            : dlg.Fachbereich;
    ABaustein.Wertung = dlg.Wertungsstufe;
    ABaustein.M = dlg.NurMarkierte;
    const auto finish = [this] {
        KtUi().Beep();
        QY.Close();
    };
    try {
        OpenExportSelection(ASammlungID, ABaustein.Bereich, ABaustein.Wertung, ABaustein.M);
        TWaitCursor wait;
        const QString ext = QFileInfo(dlg.ExportFile).suffix().toUpper();
        if (ext == QStringLiteral("XLS"))
            ExportXLS(dlg.ExportFile);
        else if (ext == QStringLiteral("TBS"))
            ExportTBS(dlg.ExportFile);
        else if (ext == QStringLiteral("TXT") || ext == QStringLiteral("CSV"))
            ExportCSV(dlg.ExportFile);
        else if (ext == QStringLiteral("DBF"))
            ExportDBF(dlg.ExportFile);
        else
            ExportSQLite(dlg.ExportFile);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace kesto
