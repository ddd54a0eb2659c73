/*
 * Keeps typed settings and selection lists as rows of the table Einstellungen, looked up by
 * Kategorie and Name. The typed writers hand a column and a binding callback to WriteValue, which
 * updates the row or inserts a new one. The typed readers go through ReadValue to SelectOne and
 * return the caller's default when no row is found. Nearly all of this shares the one query QY, so
 * a result must be read and closed before the next statement is set. Setup gives QY its connection
 * and has to run before any other access.
 */
#include "app/shell/kt_options.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_db.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_text.h"
#include "app/shell/kt_ui.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

namespace kesto {

namespace kp = kesto::platform;

namespace {

// Closes the store's query when the scope ends, also when a step throws.
struct CloseQueryAtExit {
    // Held by reference, so the query must outlive the guard.
    kp::SqlQuery& query;
    ~CloseQueryAtExit() { query.Close(); }
};

// Runs a query for at most one row with its text parameters; `take` reads
// the row when there is one. The query is closed after, also when a step
// throws. True when a row came.
bool SelectOne(kp::SqlQuery& q, const QString& sql,
               std::initializer_list<std::pair<QString, QString>> params,
               const std::function<void(kp::SqlQuery&)>& take) {
    q.SetSQL(sql);
    for (const auto& [name, value] : params)
        q.BindText(name, value);
    const CloseQueryAtExit closeQuery{q};
    q.Open();
    if (q.Eof()) return false;
    // Runs once, for the first row only. Without a row the caller's variable keeps the value it
    // had before, which is how the readers and lookups return their defaults.
    take(q);
    return true;
}

const QString kCreateScript = QStringLiteral("SQL_SQLite_CreateTables_Einstellungen");
const QString kNotSaved = QStringLiteral(": Daten konnten nicht gespeichert werden (");
const QString kImportWait = QStringLiteral("Auswahldaten einfügen ");
const QString kKatDatei = QStringLiteral("DATEI");
const QString kKategorie = QStringLiteral("Kategorie");
const QString kName = QStringLiteral("Name");
const QString kTyp = QStringLiteral("Typ");
const QString kID = QStringLiteral("ID");
const QString kVS = QStringLiteral("VS");
const QString kVI = QStringLiteral("VI");
const QString kVB = QStringLiteral("VB");
const QString kVF = QStringLiteral("VF");
const QString kVDT = QStringLiteral("VDT");
const QString kVTXT = QStringLiteral("VTXT");
const QString kVBLB = QStringLiteral("VBLB");
// %1 is the name of the last placeholder, not of the column. The two imports fill in "Pos" and
// "POS", and each must bind its position under the spelling it chose.
const QString kImportInsert = QStringLiteral(
    "INSERT INTO Einstellungen (Kategorie, Name, VS, Aktiv, Statistik, \"POS\") VALUES "
    "(:Kategorie, :Name, :VS, :Aktiv, :Statistik, :%1)");

// These numbers are stored in the column Typ, so existing rows depend on them and they must not be
// renumbered. The value 5 is not used here.
enum SettingType : int {
    typString = 0,
    typInteger = 1,
    typBool = 2,
    typFloat = 3,
    typDateTime = 4,
    typText = 6,
    typBlob = 7
};

// Files stored in the table are read whole; a settings row is no place
// for anything larger.
constexpr qint64 kMaxStoredFile = 256 * 1024 * 1024;

// Callers test each callback before using it. Without one, the selection returns its preset, while
// editing and printing show nothing.
TSelectionListDialogs& Dialogs() {
    static TSelectionListDialogs dialogs;
    return dialogs;
}

std::unique_ptr<TKtOptions>& Instance() {
    static std::unique_ptr<TKtOptions> options;
    return options;
}

// Also false while there is no program object. The typed reads and writes ask this first; the
// lookups, deletions, list fills and imports do not, so their callers need an open database.
bool DatabaseOpen() {
    const TKtProg* p = KtProg();
    return p && p->DBOpen;
}

// EWPException carries its text as a QString, so it is tried first; the text of any other
// exception is read as UTF-8.
QString ExceptionText(const std::exception& e) {
    if (const auto* wp = dynamic_cast<const kp::EWPException*>(&e)) return wp->Message();
    return QString::fromUtf8(e.what());
}

// Text resources are UTF-8 when they decode as such, else cp1252.
QStringList ResourceLines(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = kp::FromCp1252(bytes);
    // A byte order mark left in place would become part of the first line's code.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Text ending in a line break splits into one empty piece too many: "a\nb\n" gives "a", "b"
    // and "". Only that last piece is dropped; blank lines further up stay and count in the line
    // numbers the import uses as positions.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

void SetSelectionListDialogs(TSelectionListDialogs dialogs) {
    Dialogs() = std::move(dialogs);
}

TKtOptions::TKtOptions() = default;
TKtOptions::~TKtOptions() = default;

bool TKtOptions::Setup() {
    TdmData* dm = TdmData::Instance();
    // Must come before the script, and again if the data module is replaced, since QY works on the
    // connection given here. Without a data module QY gets none.
    QY.SetConnection(dm ? &dm->DBConnection : nullptr);
    RunResourceSQL(kCreateScript);
    return true;
}

// --- typed writes ------------------------------------------------------------

void TKtOptions::WriteValue(const QString& kategorie, const QString& name, int typ,
                            const QString& column, const QString& prefix,
                            const std::function<void(kp::SqlQuery&)>& bind) {
    // With no open database the write is dropped without a message.
    if (!DatabaseOpen()) return;
    // The lookup and the write in one write transaction: two processes
    // saving the same new setting at once would each insert a row.
    kp::SqlConnection* connection = QY.Connection();
    // A transaction is started only when none is running. Inside a caller's transaction the write
    // joins it, and commit or rollback stay with the caller.
    const bool own = connection && connection->IsOpen() && !connection->InTransaction();
    // Does nothing unless this call started the transaction and it is still open. A failing
    // rollback is swallowed, so the error that led here remains the one reported.
    const auto rollback = [&] {
        if (!own || !connection->InTransaction()) return;
        TQuietDatabaseErrors quiet;
        try {
            connection->Rollback();
        } catch (const kp::ESqlError&) {
        }
    };
    try {
        if (own) connection->StartWriteTransaction();
        // A negative id means there is no such row yet. The lookup closes QY before it returns,
        // which leaves QY free for the write below.
        const int64_t id = GetIDFromName(kategorie, name);
        const bool blob = typ == typBlob;
        // The column text "VS,VBLB" marks a stored file. It needs statements of its own, because
        // the general pattern would turn it into ":VS,VBLB", which has only one placeholder.
        const bool file = column == kVS + u',' + kVBLB;
        if (id < 0) {
            if (file)
                QY.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, Typ, VS, "
                                         "VBLB) VALUES (:Kategorie, :Name, :Typ, :VS, :VBLB)"));
            else
                QY.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, Typ, %1) "
                                         "VALUES (:Kategorie, :Name, :Typ, :%1)")
                              .arg(column));
        } else if (file) {
            QY.SetSQL(QStringLiteral("UPDATE Einstellungen SET Kategorie=:Kategorie, Name=:Name, "
                                     "Typ=:Typ, VS=:VS, VBLB=:VBLB WHERE ID=:ID"));
            QY.BindInteger(kID, id);
        } else if (blob) {
            QY.SetSQL(QStringLiteral("UPDATE Einstellungen SET Kategorie=:Kategorie, Name=:Name, "
                                     "Typ=:Typ, VBLB=:VBLB WHERE ID=:ID"));
            QY.BindInteger(kID, id);
        } else {
            // For the column VI this gives "VI=:VI". Only the column of the written type changes:
            // a row that held a string and now gets an integer keeps its old VS, while Typ becomes
            // 1.
            QY.SetSQL(QStringLiteral("UPDATE Einstellungen SET Kategorie=:Kategorie, Name=:Name, "
                                     "Typ=:Typ, %1=:%1 WHERE ID=")
                          .arg(column) +
                      QString::number(id));
        }
        QY.BindText(kKategorie, kategorie);
        QY.BindText(kName, name);
        QY.BindInteger(kTyp, typ);
        // The callback must bind under the column's own name, as the placeholder is built from it.
        bind(QY);
        QY.ExecSQL();
        // Read before Close, while the count still belongs to this statement.
        const bool written = QY.RowsAffected() >= 0;
        QY.Close();
        // Committed before the message below, so the transaction is not held open while the user
        // reads it.
        if (own) connection->Commit();
        if (!written)
            platform::ShowPlainMessage(prefix + kNotSaved + kategorie + QStringLiteral(" : ") +
                                       name + u')');
    } catch (const kp::ESqlAbort&) {
        // the user has been told (or chose to cancel a busy file's wait)
        QY.Close();
        rollback();
    } catch (const std::exception& e) {
        // Closed before the rollback so that no statement is still active. The error ends in a
        // message here and is not passed on, so callers do not learn that the write failed.
        QY.Close();
        rollback();
        platform::ShowPlainMessage(ExceptionText(e));
    }
}

void TKtOptions::WriteDBString(const QString& k, const QString& n, const QString& v) {
    // The prefix tells the user which writer failed: for category K and name N the message reads
    // "S: Daten konnten nicht gespeichert werden (K : N)".
    WriteValue(k, n, typString, kVS, QStringLiteral("S"),
               [&](kp::SqlQuery& q) { q.BindText(kVS, v); });
}

void TKtOptions::WriteDBInteger(const QString& k, const QString& n, int32_t v) {
    WriteValue(k, n, typInteger, kVI, QStringLiteral("I"),
               [&](kp::SqlQuery& q) { q.BindInteger(kVI, v); });
}

void TKtOptions::WriteDBBool(const QString& k, const QString& n, bool v) {
    WriteValue(k, n, typBool, kVB, QStringLiteral("B"),
               [&](kp::SqlQuery& q) { q.BindBool(kVB, v); });
}

void TKtOptions::WriteDBFloat(const QString& k, const QString& n, double v) {
    WriteValue(k, n, typFloat, kVF, QStringLiteral("F"),
               [&](kp::SqlQuery& q) { q.BindFloat(kVF, v); });
}

void TKtOptions::WriteDBDateTime(const QString& k, const QString& n, TDateTime v) {
    // The value is converted to a QDateTime for binding; ReadDBDateTime converts it back.
    WriteValue(k, n, typDateTime, kVDT, QStringLiteral("DT"),
               [&](kp::SqlQuery& q) { q.BindDateTime(kVDT, DateTimeToQDateTime(v)); });
}

void TKtOptions::WriteDBTXT(const QString& k, const QString& n, const QString& v) {
    WriteValue(k, n, typText, kVTXT, QStringLiteral("TXT"),
               [&](kp::SqlQuery& q) { q.BindText(kVTXT, v); });
}

void TKtOptions::WriteDBBLB(const QString& k, const QString& n, const QByteArray& v) {
    WriteValue(k, n, typBlob, kVBLB, QStringLiteral("BLB"),
               [&](kp::SqlQuery& q) { q.BindBlob(kVBLB, v); });
}

void TKtOptions::WriteDBFileToBLB(const QString& k, const QString& n, const QString& fileName) {
    if (!DatabaseOpen()) return;
    const QFileInfo info(fileName);
    // Stays empty when fileName is not an existing regular file. The row is then still written,
    // with the file's name in VS and NULL as its content.
    std::optional<QByteArray> content;
    if (info.isFile()) {
        QFile f(fileName);
        // A file that is too large or cannot be opened is reported, and an existing row keeps its
        // old content.
        if (info.size() > kMaxStoredFile || !f.open(QIODevice::ReadOnly)) {
            platform::ShowPlainMessage(QStringLiteral("FILE") + kNotSaved + k +
                                       QStringLiteral(" : ") + n + u')');
            return;
        }
        content = f.read(kMaxStoredFile);
    }
    WriteValue(k, n, typBlob, kVS + u',' + kVBLB, QStringLiteral("FILE"), [&](kp::SqlQuery& q) {
        // Only the name is stored, without its folder; ReadDBBLBToFile later takes the name or the
        // suffix from it.
        q.BindText(kVS, info.fileName());
        if (content)
            q.BindBlob(kVBLB, *content);
        else
            q.BindNull(kVBLB);
    });
}

// --- typed reads --------------------------------------------------------------

bool TKtOptions::ReadValue(const QString& kategorie, const QString& name, const QString& column,
                           const std::function<void(kp::SqlQuery&)>& take) {
    if (!DatabaseOpen()) return false;
    // Typ is not checked. Any row with this category and name counts as found, even if it was
    // written as another type, and then the reader's own column decides the result instead of the
    // default.
    return SelectOne(QY,
                     QStringLiteral("SELECT %1 FROM Einstellungen WHERE Kategorie=:Kategorie AND "
                                    "Name=:Name")
                         .arg(column),
                     {{kKategorie, kategorie}, {kName, name}}, take);
}

QString TKtOptions::ReadDBString(const QString& k, const QString& n, const QString& def) {
    QString r = def;
    ReadValue(k, n, kVS, [&](kp::SqlQuery& q) { r = q.FieldAsString(kVS); });
    return r;
}

int32_t TKtOptions::ReadDBInteger(const QString& k, const QString& n, int32_t def) {
    int32_t r = def;
    ReadValue(k, n, kVI, [&](kp::SqlQuery& q) {
        const int64_t v = q.FieldAsInteger(kVI);
        // Values outside the 32-bit range stop at its ends instead of wrapping: 3000000000 is
        // returned as 2147483647.
        r = int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()));
    });
    return r;
}

bool TKtOptions::ReadDBBool(const QString& k, const QString& n, bool def) {
    bool r = def;
    ReadValue(k, n, kVB, [&](kp::SqlQuery& q) { r = q.FieldAsBool(kVB); });
    return r;
}

double TKtOptions::ReadDBFloat(const QString& k, const QString& n, double def) {
    double r = def;
    ReadValue(k, n, kVF, [&](kp::SqlQuery& q) { r = q.FieldAsFloat(kVF); });
    return r;
}

TDateTime TKtOptions::ReadDBDateTime(const QString& k, const QString& n, TDateTime def) {
    TDateTime r = def;
    ReadValue(k, n, kVDT, [&](kp::SqlQuery& q) {
        // A row with a NULL date gives 0.0, not the caller's default, which applies only when
        // there is no row.
        r = q.FieldIsNull(kVDT) ? 0.0 : QDateTimeToDateTime(q.FieldAsDateTime(kVDT));
    });
    return r;
}

QString TKtOptions::ReadDBTXT(const QString& k, const QString& n, const QString& def) {
    QString r = def;
    ReadValue(k, n, kVTXT, [&](kp::SqlQuery& q) { r = q.FieldAsString(kVTXT); });
    return r;
}

QByteArray TKtOptions::ReadDBBLB(const QString& k, const QString& n, const QByteArray& def) {
    QByteArray r = def;
    ReadValue(k, n, kVBLB, [&](kp::SqlQuery& q) { r = q.FieldAsBlob(kVBLB); });
    return r;
}

QString TKtOptions::ReadDBBLBToFile(const QString& k, const QString& n, const QString& folder,
                                    const QString& fileName) {
    // An empty result stands for every failure: no open database, no such row, no usable name, or
    // a folder or file that could not be written.
    if (!DatabaseOpen()) return {};
    QString stored;
    QByteArray data;
    if (!SelectOne(QY,
                   QStringLiteral("SELECT VS, VBLB FROM Einstellungen WHERE "
                                  "Kategorie=:Kategorie AND Name=:Name"),
                   {{kKategorie, k}, {kName, n}}, [&](kp::SqlQuery& q) {
                       stored = q.FieldAsString(kVS);
                       data = q.FieldAsBlob(kVBLB);
                   }))
        return {};
    // The stored name comes from the database: only its last part counts,
    // so it can never point outside the target folder.
    const QString storedName = QFileInfo(stored.replace(u'\\', u'/')).fileName();
    QString target;
    if (!fileName.isEmpty()) {
        // The caller's name gets the suffix of the stored one: "out" with a stored "logo.png"
        // becomes "out.png". Only the part after the last dot counts, and a suffix already in
        // fileName is kept, so "out.png" would become "out.png.png".
        const QString suffix = QFileInfo(storedName).suffix();
        target = suffix.isEmpty() ? fileName : fileName + u'.' + suffix;
    } else {
        target = storedName;
    }
    if (target.isEmpty()) return {};
    if (!folder.isEmpty() && !ForceDir(folder)) return {};
    const QString path = JoinPath(folder, target);
    // The path is returned only after the open, a complete write and the commit have all
    // succeeded.
    kesto::platform::SaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) return {};
    return path;
}

// --- lookups ------------------------------------------------------------------------

int64_t TKtOptions::GetIDFromName(const QString& k, const QString& n) {
    // -1 stands for "no such row"; WriteValue relies on it to choose between INSERT and UPDATE.
    int64_t id = -1;
    SelectOne(QY,
              QStringLiteral("SELECT ID FROM Einstellungen WHERE Kategorie = :Kategorie  AND "
                             "Name = :Name"),
              {{kKategorie, k}, {kName, n}}, [&](kp::SqlQuery& q) { id = q.FieldAsInteger(kID); });
    return id;
}

QString TKtOptions::GetBezeichnungFromName(const QString& k, const QString& n) {
    // An unknown name is returned unchanged, so the caller has something to show. A row that
    // exists with an empty VS gives the empty text.
    QString r = n;
    SelectOne(QY,
              QStringLiteral("SELECT VS FROM Einstellungen WHERE Kategorie = :Kategorie AND "
                             "Name = :Name"),
              {{kKategorie, k}, {kName, n}}, [&](kp::SqlQuery& q) { r = q.FieldAsString(kVS); });
    return r;
}

QString TKtOptions::GetNameFromBezeichnung(const QString& k, const QString& bezeichnung) {
    // The reverse lookup, which falls back to the text passed in. If several rows of the category
    // share the same VS, the database decides which one comes first, as no order is given.
    QString r = bezeichnung;
    SelectOne(QY,
              QStringLiteral("SELECT Name FROM Einstellungen WHERE Kategorie = :Kategorie AND "
                             "VS = :VS"),
              {{kKategorie, k}, {kVS, bezeichnung}},
              [&](kp::SqlQuery& q) { r = q.FieldAsString(kName); });
    return r;
}

int64_t TKtOptions::CountEinstellungenKategorie(const QString& k) {
    int64_t count = 0;
    const auto take = [&](kp::SqlQuery& q) { count = q.FieldAsInteger(QStringLiteral("Anzahl")); };
    // kAllCategories counts the whole table. Any other category is compared in upper case on both
    // sides, so "Farbe" and "FARBE" count together.
    if (k == kAllCategories)
        SelectOne(QY, QStringLiteral("SELECT COUNT (ID) AS Anzahl FROM Einstellungen"), {}, take);
    else
        // SQLite's UPPER folds ASCII letters only; so does the parameter.
        SelectOne(QY,
                  QStringLiteral("SELECT COUNT (ID) AS Anzahl FROM Einstellungen WHERE "
                                 "UPPER(Kategorie) =:Kategorie"),
                  {{kKategorie, kp::AsciiUpper(k)}}, take);
    return count;
}

bool TKtOptions::DeleteEinstellung(const QString& k, const QString& n) {
    QY.SetSQL(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie AND "
                             "Name = :Name"));
    QY.BindText(kKategorie, k);
    QY.BindText(kName, n);
    {
        // The inner block closes QY before the return, and also when ExecSQL throws; the exception
        // itself goes on to the caller.
        const CloseQueryAtExit closeQY{QY};
        QY.ExecSQL();
    }
    return true;
}

bool TKtOptions::DeleteEinstellungenKategorie(const QString& k) {
    if (k == kAllCategories) {
        // Empties the whole table, single settings and stored files included, not just the
        // selection lists.
        QY.SetSQL(QStringLiteral("DELETE FROM Einstellungen"));
    } else {
        QY.SetSQL(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie"));
        QY.BindText(kKategorie, k);
    }
    {
        const CloseQueryAtExit closeQY{QY};
        QY.ExecSQL();
    }
    return false;
}

// --- selection lists -------------------------------------------------------------------

QString TKtOptions::DLGAuswahldatenToString(const QString& kategorie, const QString& vorgabeKZ,
                                            bool mehrfachauswahl) {
    // Without a dialog the preset comes back, as if the user had left the choice unchanged.
    if (!Dialogs().Select) return vorgabeKZ;
    return Dialogs().Select(kategorie, vorgabeKZ, mehrfachauswahl);
}

void TKtOptions::DLGAuswahldatenEdit(const QString& kategorie, const QString& bezeichnung) {
    if (Dialogs().Edit) Dialogs().Edit(kategorie, bezeichnung);
}

void TKtOptions::FillList(QStringList& list, const QString& sql, const QString& kategorie,
                          const std::function<QString(kp::SqlQuery&)>& line) {
    // Cleared before the query runs, so after an exception the list holds none or only some of the
    // rows, never its former content.
    list.clear();
    QY.SetSQL(sql);
    QY.BindText(kKategorie, kategorie);
    {
        const CloseQueryAtExit closeQY{QY};
        QY.Open();
        // The callback gets QY on the current row and must only read from it; another statement on
        // QY would end this loop's result.
        for (; !QY.Eof(); QY.Next())
            list.append(line(QY));
    }
}

bool TKtOptions::AuswahldatenSetStringsKZ(QStringList& list, const QString& kategorie,
                                          const QString& leerEintrag) {
    FillList(list,
             QStringLiteral("SELECT \"Pos\", Name, Kategorie FROM Einstellungen WHERE Kategorie = "
                            ":Kategorie ORDER BY \"Pos\",Name"),
             kategorie, [](kp::SqlQuery& q) { return q.FieldAsString(kName); });
    // The extra entry goes to the front only if no row already has that code: "A", "B" with "-"
    // becomes "-", "A", "B". Passing kNoEmptyEntry leaves the list as it is.
    if (leerEintrag != kNoEmptyEntry && !list.contains(leerEintrag)) list.prepend(leerEintrag);
    return true;
}

bool TKtOptions::AuswahldatenSetStringsName(QStringList& list, const QString& kategorie,
                                            const QString& leerEintrag) {
    (void)leerEintrag;
    // Sorted by position and name like the list of codes, but filled with the descriptions. No
    // extra entry is put in front here.
    FillList(list,
             QStringLiteral("SELECT \"Pos\", Name, VS FROM Einstellungen WHERE Kategorie "
                            "=:Kategorie ORDER BY \"Pos\",Name"),
             kategorie, [](kp::SqlQuery& q) { return q.FieldAsString(kVS); });
    return true;
}

bool TKtOptions::AuswahldatenSetStringsKZName(QStringList& list, const QString& kategorie,
                                              const QString& leerEintrag) {
    (void)leerEintrag;
    // Gives lines such as "R=Rot", the form AuswahldatenImportFromStringList reads.
    FillList(list,
             QStringLiteral("SELECT \"Pos\", Name, Kategorie, VS FROM Einstellungen WHERE "
                            "Kategorie = :Kategorie ORDER BY \"Pos\",Name"),
             kategorie,
             [](kp::SqlQuery& q) { return q.FieldAsString(kName) + u'=' + q.FieldAsString(kVS); });
    return true;
}

bool TKtOptions::AuswahldatenPrint(const QString& kategorie) {
    TdmData* dm = TdmData::Instance();
    if (!dm) return false;
    QString sql = QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen\n"
                                 "WHERE UPPER(Kategorie) <> :KatDatei\n");
    // The condition and the binding further down depend on the same test, so that the parameter is
    // bound only when its placeholder is in the text.
    if (!kategorie.isEmpty()) sql += QStringLiteral("AND Kategorie = :Kategorie\n");
    sql += QStringLiteral("ORDER BY Kategorie, \"POS\" ,Name");
    // A query of its own, because it is handed to the print callback while open; the callback can
    // use the settings store without disturbing it.
    kp::SqlQuery q(&dm->DBConnection);
    q.SetSQL(sql);
    q.BindText(QStringLiteral("KatDatei"), kKatDatei);
    if (!kategorie.isEmpty()) q.BindText(kKategorie, kategorie);
    try {
        q.Open();
    } catch (const kp::ESqlError&) {
        return false;
    }
    // An empty result prints nothing but still answers true; false means no data module or a
    // failed query.
    if (!q.Eof() && Dialogs().Print) Dialogs().Print(q);
    q.Close();
    return true;
}

void TKtOptions::AuswahldatenImportFromResTXT(const QString& resourceName, const QString& kategorie,
                                              int maxKZLength) {
    TWaitCursor wait;
    const std::optional<QByteArray> bytes = LoadDBDataResource(resourceName);
    // Checked before anything is deleted, so a missing resource leaves the existing list in place.
    if (!bytes) throw kp::EWPException(QStringLiteral("Resource %1 not found").arg(resourceName));
    const QStringList lines = ResourceLines(*bytes);
    QY.SetSQL(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie = :Kategorie"));
    QY.BindText(kKategorie, kategorie);
    try {
        QY.ExecSQL();
    } catch (...) {
        QY.Close();
        throw;
    }
    for (int i = 0; i < lines.size(); ++i) {
        QString code = GetToken(lines[i], u';', 1);
        // Zero or a negative length means no limit. With a length of 3, "ABCD" is stored as "ABC".
        if (maxKZLength > 0) code = code.left(maxKZLength);
        QString bez = GetToken(lines[i], u';', 2);
        bool ok = false;
        // Split at "#" over the whole line, unlike the two fields above. Text that is not a number
        // counts as 0 when it is bound below.
        const int statistik = GetToken(lines[i], u'#', 3).trimmed().toInt(&ok);
        // Compared after the code was shortened. A description equal to the code counts as none,
        // and such a line is then skipped.
        if (bez == code) bez.clear();
        if (code.isEmpty() || bez.isEmpty()) continue;
        QY.SetSQL(kImportInsert.arg(QStringLiteral("Pos")));
        QY.BindText(kKategorie, kategorie);
        QY.BindText(kName, code);
        QY.BindText(kVS, bez);
        QY.BindBool(QStringLiteral("Aktiv"), true);
        QY.BindInteger(QStringLiteral("Statistik"), ok ? statistik : 0);
        QY.BindInteger(QStringLiteral("Pos"), i);
        try {
            TQuietDatabaseErrors quiet;
            QY.ExecSQL();
            KtUi().Beep();
        } catch (const kp::ESqlError&) {
            // a row that cannot be stored is skipped
        }
        QY.Close();
    }
}

void TKtOptions::AuswahldatenImportFromStringList(const QStringList& list, const QString& kategorie,
                                                  int maxKZLength) {
    TWaitCursor wait;
    TKtProg* prog = KtProg();
    if (prog) prog->ShowWaitInfo(kImportWait + kategorie);
    // Takes the wait message away on every way out, including an exception. P may be null when
    // there is no program object.
    struct HideWait {
        TKtProg* P;
        ~HideWait() {
            if (P) P->HideWaitInfo();
        }
    } hide{prog};
    // The old rows go first, so the list replaces the category. kategorie must name a single
    // category here, as kAllCategories would empty the whole table.
    DeleteEinstellungenKategorie(kategorie);
    for (int i = 0; i < list.size(); ++i) {
        QString code = GetToken(list[i], u'=', 1);
        if (maxKZLength > 0) code = code.left(maxKZLength);
        QString bez = GetToken(list[i], u'=', 2);
        if (bez == code) bez.clear();
        // Only the code is required, unlike in the resource import: "A=A" is stored with the name
        // A and an empty VS.
        if (code.isEmpty()) continue;
        QY.SetSQL(kImportInsert.arg(QStringLiteral("POS")));
        QY.BindText(kKategorie, kategorie);
        QY.BindText(kName, code);
        QY.BindText(kVS, bez);
        QY.BindBool(QStringLiteral("Aktiv"), true);
        QY.BindInteger(QStringLiteral("Statistik"), 0);
        QY.BindInteger(QStringLiteral("POS"), i);
        try {
            TQuietDatabaseErrors quiet;
            QY.ExecSQL();
        } catch (const kp::ESqlError&) {
            // a row that cannot be stored is skipped
        }
        QY.Close();
    }
}

// --- start-up --------------------------------------------------------------------------

TKtOptions* KtOptions() {
    // Null before KtOptionsStartup and after KtOptionsShutdown. The store stays owned by Instance,
    // so callers must not delete it.
    return Instance().get();
}

void KtOptionsStartup() {
    // A repeated call keeps the existing store, so pointers already handed out stay valid.
    if (!Instance()) Instance() = std::make_unique<TKtOptions>();
}

void KtOptionsShutdown() {
    try {
        Instance().reset();
    } catch (...) {
        // freeing the store must never stop the shut-down
    }
}

} // namespace kesto
