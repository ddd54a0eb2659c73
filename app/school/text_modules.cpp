/*
 * Keeps the text modules of the table Textbausteine: creates the table and its code index, fills
 * an empty table at the first start, and counts, loads, saves, marks and deletes rows.
 * TextbausteineStartup makes the single store, and Setup then gives its query QY the connection;
 * until that has happened lookups find nothing and writes change nothing. Reads run through
 * SelectRows and writes through Exec, both on QY, so one statement has to end before the next
 * begins. ABaustein is the module being worked on: it is loaded or filled first and written by a
 * later call. Sammlungen and Bereiche are copies of what the table holds, refreshed by
 * SetSammlungen and SetFachbereiche.
 */
#include "app/school/text_modules.h"

#include "app/school/tbs_stream.h"
#include "app/shell/data_module.h"
#include "app/shell/kt_db.h"
#include "app/shell/kt_prog.h"
#include "platform/ascii_case.h"

#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

namespace kesto {

namespace kp = kesto::platform;

namespace {

// The pointer is a function-local static, so it exists from the first call on, whichever caller
// comes first, and stays null until TextbausteineStartup fills it.
std::unique_ptr<TKtTextbausteine>& Global() {
    static std::unique_ptr<TKtTextbausteine> store;
    return store;
}

constexpr int kMaxRecent = 20;

const QString kSelectCount =
    QStringLiteral("SELECT COUNT(ID) AS Anzahl FROM Textbausteine WHERE ID IS NOT NULL");
const QString kSelectSammlungen =
    QStringLiteral("SELECT SammlungID FROM Textbausteine\nGROUP BY SammlungID ORDER BY SammlungID");
// SetFachbereiche joins these three parts with line feeds; the WHERE part is left out when no
// collection is chosen.
const QString kSelectBereiche = QStringLiteral("SELECT Fachbereich FROM Textbausteine");
const QString kWhereSammlung = QStringLiteral("WHERE SammlungID=:SammlungID");
const QString kGroupBereiche = QStringLiteral("GROUP BY Fachbereich ORDER BY Fachbereich");
const QString kDeleteAll = QStringLiteral("DELETE FROM Textbausteine");
const QString kDeleteSammlungPrefix = QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID=");
const QString kDeleteSammlung =
    QStringLiteral("DELETE FROM Textbausteine WHERE SammlungID=:SammlungID");
const QString kDeleteGruppe = QStringLiteral("DELETE FROM Textbausteine WHERE GruppeID =:GruppeID");
const QString kDeleteID = QStringLiteral("DELETE FROM Textbausteine WHERE ID = :TBID");
const QString kDeleteMark = QStringLiteral("DELETE FROM Textbausteine WHERE M = :MarkTrue");
const QString kDeleteFachbereich = QStringLiteral(
    "DELETE FROM Textbausteine WHERE (SammlungID = :SammlungID) AND (Fachbereich = :Fachbereich)");
const QString kSelectRow = QStringLiteral("SELECT * FROM Textbausteine WHERE ID=:TBID");
const QString kSelectID = QStringLiteral("SELECT ID FROM Textbausteine WHERE ID=:TBID");
// The insert and the update use the same parameter names, so that InsertOrUpdate can bind either
// with one piece of code. A new column has to go into both statements and into that binding.
const QString kInsert =
    QStringLiteral("INSERT INTO Textbausteine (\n"
                   "SammlungID, GruppeID, M, Fachbereich, KZ, Text, Format, Wertung\n"
                   ") VALUES (\n"
                   ":SammlungID, :GruppeID, :M, :Fachbereich, :KZ, :Text, :Format, :Wertung\n"
                   ")");
const QString kUpdatePrefix =
    QStringLiteral("UPDATE Textbausteine SET\n"
                   "SammlungID=:SammlungID, GruppeID=:GruppeID, M=:M, Fachbereich=:Fachbereich, "
                   "KZ=:KZ\n"
                   ", Text=:Text, Format=:Format, Wertung=:Wertung\n"
                   "WHERE ID=");
const QString kSelectByCodeUpper = QStringLiteral(
    "SELECT ID FROM Textbausteine WHERE (SammlungID=:SammlungID) AND (UPPER(KZ)=:KZ)");
const QString kSelectByText =
    QStringLiteral("SELECT ID FROM Textbausteine WHERE (SammlungID=:SammlungID) AND (Text=:Text)");
const QString kMark = QStringLiteral("UPDATE Textbausteine SET M=:Mark WHERE ID=:ID");
// Limited to one collection, unlike kDeleteMark, which takes the marked rows of the whole table.
const QString kMoveMarked =
    QStringLiteral("UPDATE Textbausteine SET Fachbereich=:Fachbereich WHERE (M=:MarkTrue) AND "
                   "(SammlungID=:SammlungID)");
// The outer brackets matter: GetBausteinIDFromCode may append kAndSammlung, and AND binds tighter
// than OR. Without them an exact match of KZ would count in every collection.
const QString kSelectByCode =
    QStringLiteral("SELECT ID FROM Textbausteine WHERE ((KZ=:KZ) OR (UPPER(KZ)=:KZU))");
const QString kAndSammlung = QStringLiteral("AND (SammlungID=:SammlungID)");
// SQLite uses an index on an expression only for queries that contain the same expression, so
// UPPER of KZ has to stay alike here and in kSelectByCodeUpper.
const QString kCodeIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS \"ixSammlungUpperKZ\" ON \"Textbausteine\" (\"SammlungID\", "
    "UPPER(\"KZ\"))");

const QString kSetupError = QStringLiteral("Fehler beim Einrichten der Textbausteintabellen");
const QString kTbsError = QStringLiteral("Fehler Übernahme der Textbausteine");
const QString kSampleError = QStringLiteral("Fehler Übernahme der Mustertextbausteine");
const QString kFreeError = QStringLiteral("Fehler TB-F10");
const QString kInfo = QStringLiteral("I");

bool Usable(const kp::SqlQuery& q) {
    return q.Connection() && q.Connection()->IsOpen();
}

// SQL function behind UPPER: "bär1" becomes "BäR1". It has to fold codes just as kp::AsciiUpper
// does for the bound value, or a stored code would no longer be found. NULL gives NULL, which
// equals no code.
void AsciiUpperFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    // Asked for after sqlite3_value_text, because that call may convert the value to UTF-8 and so
    // change its length in bytes.
    const int n = sqlite3_value_bytes(argv[0]);
    // Only the bytes a to z change: every byte of a multi-byte UTF-8
    // sequence is 0x80 or above and stays as it is.
    std::string out(reinterpret_cast<const char*>(text), size_t(n));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    // SQLITE_TRANSIENT makes SQLite take its own copy; `out` is gone when this function returns.
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

// The registration belongs to this one connection and ends with it. SQLITE_DETERMINISTIC is needed
// for kCodeIndex, since SQLite refuses an index on a function not declared so.
void RegisterAsciiUpper(kp::SqlConnection& connection) {
    if (!connection.Handle()) return;
    sqlite3_create_function(connection.Handle(), "UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, &AsciiUpperFunction, nullptr, nullptr);
}

// Null before TextbausteineStartup and again after TextbausteineShutdown. The store keeps the
// ownership.
TKtTextbausteine* KtTextbausteine() {
    return Global().get();
}

void TextbausteineStartup() {
    // A second call keeps the existing store, with its lists and the module being edited.
    if (!Global()) Global() = std::make_unique<TKtTextbausteine>();
}

void TextbausteineShutdown() {
    try {
        Global().reset();
    } catch (const std::exception& e) {
        ShowTaskMessage(nullptr, kFreeError, QString::fromUtf8(e.what()), kInfo);
    }
}

TKtTextbausteine::TKtTextbausteine() = default;
// QY works on the connection of the data module, which the store does not own, so the store should
// be gone before that connection is.
TKtTextbausteine::~TKtTextbausteine() {
    QY.Close();
}

// Runs one writing statement and returns the number of rows it changed, or 0 without an open
// connection. `bind` is called after SetSQL because it fills the parameters of that very
// statement. QY is closed after an error too, so the next method finds it free.
template <typename Bind> int64_t TKtTextbausteine::Exec(const QString& sql, Bind bind) {
    QY.Close();
    if (!Usable(QY)) return 0;
    QY.SetSQL(sql);
    bind(QY);
    try {
        QY.ExecSQL();
    } catch (...) {
        QY.Close();
        throw;
    }
    const int64_t n = QY.RowsAffected();
    QY.Close();
    return n;
}

namespace {

// Runs the select in q and hands each row to `row`; closes q in any case.
template <typename Bind, typename Row>
void SelectRows(kp::SqlQuery& q, const QString& sql, Bind bind, Row row) {
    // `row` returns false to stop after the current row. It must not run another statement on q,
    // as that would close the select still being read; callers therefore copy what they need and
    // write afterwards.
    q.Close();
    if (!Usable(q)) return;
    q.SetSQL(sql);
    bind(q);
    try {
        for (q.Open(); !q.Eof(); q.Next())
            if (!row(q)) break;
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
}

void NoBind(kp::SqlQuery&) {}

// Runs `work` (a lookup and the write that depends on it) in one write
// transaction of the query's connection, unless one is open already (an
// import's): another process saving the same code between the lookup and
// the insert would otherwise leave the code twice in the collection.
template <typename Work> void InWriteTransaction(kp::SqlQuery& q, Work work) {
    kp::SqlConnection* c = q.Connection();
    // Inside a transaction already open, `work` just joins it, and commit or rollback stay with
    // whoever began it. Without an open connection `work` runs too, but its statements do nothing.
    if (!c || !c->IsOpen() || c->InTransaction()) {
        work();
        return;
    }
    c->StartWriteTransaction();
    try {
        work();
        c->Commit();
    } catch (...) {
        q.Close();
        // SQLite ends a transaction by itself after some errors, so the rollback is tried only
        // while one is still open. If the rollback fails as well, that error is dropped so that
        // the caller gets the first one, which tells the cause.
        if (c->InTransaction()) {
            TQuietDatabaseErrors quiet;
            try {
                c->Rollback();
            } catch (const kp::ESqlError&) {
            }
        }
        throw;
    }
}

} // namespace

// Connects the store and prepares its table; to be called after TextbausteineStartup and once the
// data module exists. The steps build on each other: UPPER before the index that uses it, the
// table before the lists, the lists before the first import. Database errors of the single steps
// are caught here, so a failed import is reported but does not change the result.
bool TKtTextbausteine::Setup() {
    TdmData* dm = TdmData::Instance();
    if (!dm) return false;
    QY.Close();
    QY.SetConnection(&dm->DBConnection);
    RegisterAsciiUpper(dm->DBConnection);
    bool result = false;
    try {
        RunResourceSQL(kScript);
        result = true;
    } catch (const kp::EWPException&) {
        // a database that cannot take the tables still starts
    }
    // The imports and the saving look every code up by "UPPER(KZ)", which
    // "ixKZ" cannot serve: without this index each lookup reads the whole
    // collection and an import grows with the square of its size. It rests
    // on the deterministic UPPER registered above (the library's own,
    // which any other connection uses, folds the same ASCII letters).
    try {
        dm->DBConnection.ExecSQL(kCodeIndex);
    } catch (const kp::EWPException&) {
        // the lookups still work, only slower
    }
    // Reading both lists proves that the table is there, so this sets the result to true even when
    // the script above failed, for instance on a database that already has the table but cannot be
    // written.
    try {
        SetSammlungen();
        SetFachbereiche();
        result = true;
    } catch (const kp::EWPException& e) {
        ShowTaskMessage(nullptr, kSetupError, e.Message(), kInfo);
    }
    TKtProg* prog = KtProg();
    if (!prog) return result;
    try {
        // Only an empty table is filled, so modules of the user are not mixed with imported ones.
        // The file in the data directory comes first.
        if (TBAnzahl() <= 0) {
            const QString tbs = prog->DataDir() + kFileTBS;
            if (!prog->DataDir().isEmpty() && QFileInfo(tbs).isFile()) {
                try {
                    ImportTBS(tbs, 1, 0, QString());
                } catch (const kp::EWPException& e) {
                    ShowTaskMessage(nullptr, kTbsError,
                                    e.Message() + QStringLiteral("<br><br>") + tbs, kInfo);
                }
            }
        }
        // Counted again: the sample collection is the second choice, taken when the first file was
        // absent, failed or brought no module.
        if (TBAnzahl() <= 0) {
            QString sample = prog->ProgDir() + kSampleKttbs;
            if (!QFileInfo(sample).isFile()) sample = prog->ProgDir() + kSampleDb;
            if (QFileInfo(sample).isFile()) {
                try {
                    ImportSQLite(sample, -1, 0, QString());
                } catch (const kp::EWPException& e) {
                    ShowTaskMessage(nullptr, kSampleError,
                                    e.Message() + QStringLiteral("<br><br>") + sample, kInfo);
                }
            }
        }
        // The filter lists were filled before the first-start import; the
        // windows must offer the collections and areas it brought.
        SetSammlungen();
        SetFachbereiche();
    } catch (const kp::EWPException& e) {
        ShowTaskMessage(nullptr, kSetupError, e.Message(), kInfo);
    }
    return result;
}

// 0 also when there is no open connection. COUNT gives a single row, so the callback stops after
// it.
int32_t TKtTextbausteine::TBAnzahl() {
    int32_t n = 0;
    SelectRows(QY, kSelectCount, NoBind, [&](kp::SqlQuery& q) {
        n = int32_t(q.FieldAsInteger(QStringLiteral("Anzahl")));
        return false;
    });
    return n;
}

void TKtTextbausteine::SetSammlungen() {
    Sammlungen.clear();
    SelectRows(QY, kSelectSammlungen, NoBind, [&](kp::SqlQuery& q) {
        Sammlungen << q.FieldAsString(QStringLiteral("SammlungID"));
        return true;
    });
}

// Lists the areas of the collection ASammlungID, or of the whole table when it is 0 or less. With
// 3 the statement gets the WHERE line and the binding; both hang on the same condition and must
// change together, since the parameter exists only with that line. Modules without an area add no
// entry.
void TKtTextbausteine::SetFachbereiche() {
    Bereiche.clear();
    QString sql = kSelectBereiche;
    if (ASammlungID > 0) sql += u'\n' + kWhereSammlung;
    sql += u'\n' + kGroupBereiche;
    SelectRows(
        QY, sql,
        [&](kp::SqlQuery& q) {
            if (ASammlungID > 0) q.BindInteger(QStringLiteral("SammlungID"), ASammlungID);
        },
        [&](kp::SqlQuery& q) {
            const QString v = q.FieldAsString(QStringLiteral("Fachbereich"));
            if (!v.isEmpty()) Bereiche << v;
            return true;
        });
}

// A negative number empties the whole table, 0 or more only that collection: -1 runs kDeleteAll, 2
// ends the statement with "SammlungID=2". Both lists are read again, because a collection and its
// areas may have vanished.
int64_t TKtTextbausteine::DeleteAll(int32_t ADelSammlung) {
    const QString sql =
        ADelSammlung < 0 ? kDeleteAll : kDeleteSammlungPrefix + QString::number(ADelSammlung);
    const int64_t n = Exec(sql, NoBind);
    SetSammlungen();
    SetFachbereiche();
    return n;
}

// Leaves Sammlungen and Bereiche as they were, unlike DeleteAll; a caller that shows them has to
// refresh them.
int64_t TKtTextbausteine::DeleteBausteineSammlung(int32_t aSammlungID, bool) {
    return Exec(kDeleteSammlung,
                [&](kp::SqlQuery& q) { q.BindInteger(QStringLiteral("SammlungID"), aSammlungID); });
}

// Deletes the group in every collection, as the statement has no condition on SammlungID.
int64_t TKtTextbausteine::DeleteBausteineGruppe(int32_t aGruppeID, bool) {
    return Exec(kDeleteGruppe,
                [&](kp::SqlQuery& q) { q.BindInteger(QStringLiteral("GruppeID"), aGruppeID); });
}

int64_t TKtTextbausteine::DeleteBaustein(int32_t ABausteinID) {
    return Exec(kDeleteID,
                [&](kp::SqlQuery& q) { q.BindInteger(QStringLiteral("TBID"), ABausteinID); });
}

int64_t TKtTextbausteine::DeleteBausteinAllMark() {
    // Marked modules of every collection go, as the table window's
    // question says.
    const int64_t n =
        Exec(kDeleteMark, [](kp::SqlQuery& q) { q.BindBool(QStringLiteral("MarkTrue"), true); });
    SetFachbereiche();
    return n;
}

// Works in the collection ASammlungID, so that has to be set before the call.
int64_t TKtTextbausteine::DeleteBausteinFachbereich(int32_t, const QString& AFachbereich) {
    const int64_t n = Exec(kDeleteFachbereich, [&](kp::SqlQuery& q) {
        q.BindInteger(QStringLiteral("SammlungID"), ASammlungID);
        q.BindText(QStringLiteral("Fachbereich"), AFachbereich);
    });
    SetFachbereiche();
    return n;
}

// Fills ABaustein from the row ATBID. The current collection, group, area and rating go in first
// as defaults, so an id without a row leaves a blank module ready for a new entry.
void TKtTextbausteine::ABausteinLoadID(int32_t ATBID) {
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Bereich = ABereich;
    ABaustein.Wertung = AWertung;
    SelectRows(
        QY, kSelectRow, [&](kp::SqlQuery& q) { q.BindInteger(QStringLiteral("TBID"), ATBID); },
        [&](kp::SqlQuery& q) {
            ABaustein.ID = int32_t(q.FieldAsInteger(QStringLiteral("ID")));
            ABaustein.SammlungID = int32_t(q.FieldAsInteger(QStringLiteral("SammlungID")));
            ABaustein.GruppeID = int32_t(q.FieldAsInteger(QStringLiteral("GruppeID")));
            ABaustein.M = q.FieldAsBool(QStringLiteral("M"));
            ABaustein.Code = q.FieldAsString(QStringLiteral("KZ"));
            ABaustein.Text = q.FieldAsString(QStringLiteral("Text"));
            ABaustein.Format = q.FieldAsString(QStringLiteral("Format"));
            ABaustein.Bereich = q.FieldAsString(QStringLiteral("Fachbereich"));
            ABaustein.Wertung = int32_t(q.FieldAsInteger(QStringLiteral("Wertung")));
            return false;
        });
    // The area and rating loaded become the defaults of the next new module: after a module of
    // area "Deutsch", loading an id without a row gives a blank one in "Deutsch". ASammlungID and
    // AGruppeID do not follow the row.
    ABereich = ABaustein.Bereich;
    AWertung = ABaustein.Wertung;
}

// A negative rowId inserts; any other overwrites that row, so 12 gives "WHERE ID=12". The target
// is rowId alone: b.ID is not looked at, and after an insert it is not set to the new row's ID.
void TKtTextbausteine::InsertOrUpdate(int32_t rowId, const TKtTextbaustein& b) {
    const QString sql = rowId < 0 ? kInsert : kUpdatePrefix + QString::number(rowId);
    Exec(sql, [&](kp::SqlQuery& q) {
        q.BindInteger(QStringLiteral("SammlungID"), b.SammlungID);
        q.BindInteger(QStringLiteral("GruppeID"), b.GruppeID);
        q.BindBool(QStringLiteral("M"), b.M);
        q.BindText(QStringLiteral("Fachbereich"), b.Bereich);
        q.BindText(QStringLiteral("KZ"), b.Code);
        q.BindText(QStringLiteral("Text"), b.Text);
        q.BindText(QStringLiteral("Format"), b.Format);
        q.BindInteger(QStringLiteral("Wertung"), b.Wertung);
    });
}

// Writes ABaustein to the row ATBID if that exists, else to the row of its collection with the
// same code, else as a new row. With ATBID -1 and code "a1", while the collection holds "A1" as ID
// 12, the lookup by code gives 12 and that row is overwritten. An empty text is refused before
// anything is touched.
bool TKtTextbausteine::ABausteinSaveID(int32_t ATBID) {
    if (ABaustein.Text.isEmpty()) return false;
    if (ABaustein.SammlungID <= 0) ABaustein.SammlungID = 1;
    // Lookup and write share QY, so the select has to be finished before InsertOrUpdate starts;
    // SelectRows sees to that by closing it.
    InWriteTransaction(QY, [&] {
        int32_t row = -1;
        SelectRows(
            QY, kSelectID, [&](kp::SqlQuery& q) { q.BindInteger(QStringLiteral("TBID"), ATBID); },
            [&](kp::SqlQuery& q) {
                row = int32_t(q.FieldAsInteger(QStringLiteral("ID")));
                return false;
            });
        if (row < 0 && !ABaustein.Code.isEmpty())
            row = GetBausteinIDFromCode(ABaustein.Code, ABaustein.SammlungID);
        InsertOrUpdate(row, ABaustein);
    });
    // Reached only after the write went through, as an error leaves by exception. The new area
    // goes to the end; the sorted order returns with the next SetFachbereiche.
    if (!ABaustein.Bereich.isEmpty() && !Bereiche.contains(ABaustein.Bereich))
        Bereiche << ABaustein.Bereich;
    return true;
}

// Adds ABaustein without an ID to go by: a module of the same collection with the same code, ASCII
// letters in any case, is overwritten. A module without a code is matched by its exact text
// instead, so adding the same text twice leaves one row. Bereiche is not extended here.
bool TKtTextbausteine::AddTBABaustein() {
    if (ABaustein.Text.isEmpty()) return false;
    if (ABaustein.SammlungID <= 0) ABaustein.SammlungID = 1;
    const bool byCode = !ABaustein.Code.isEmpty();
    InWriteTransaction(QY, [&] {
        int32_t row = -1;
        SelectRows(
            QY, byCode ? kSelectByCodeUpper : kSelectByText,
            [&](kp::SqlQuery& q) {
                q.BindInteger(QStringLiteral("SammlungID"), ABaustein.SammlungID);
                if (byCode)
                    q.BindText(QStringLiteral("KZ"), kp::AsciiUpper(ABaustein.Code));
                else
                    q.BindText(QStringLiteral("Text"), ABaustein.Text);
            },
            [&](kp::SqlQuery& q) {
                row = int32_t(q.FieldAsInteger(QStringLiteral("ID")));
                return false;
            });
        InsertOrUpdate(row, ABaustein);
    });
    return true;
}

// Replaces whatever ABaustein held, so unsaved changes there are lost. With ASammlungID at -1 the
// module lands in collection 1, since AddTBABaustein raises numbers of 0 or less to 1.
void TKtTextbausteine::AddTBString(const QString& aCode, const QString& aText,
                                   const QString& aBereich, int32_t aWertung) {
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Code = aCode;
    ABaustein.Text = aText;
    ABaustein.Bereich = aBereich;
    ABaustein.Wertung = aWertung;
    AddTBABaustein();
}

void TKtTextbausteine::BausteinMarkID(int32_t ATBID, bool aM) {
    Exec(kMark, [&](kp::SqlQuery& q) {
        q.BindBool(QStringLiteral("Mark"), aM);
        q.BindInteger(QStringLiteral("ID"), ATBID);
    });
}

void TKtTextbausteine::BausteinMoveFachbereichMark(const QString& ANewFachbereich) {
    Exec(kMoveMarked, [&](kp::SqlQuery& q) {
        q.BindText(QStringLiteral("Fachbereich"), ANewFachbereich);
        q.BindBool(QStringLiteral("MarkTrue"), true);
        q.BindInteger(QStringLiteral("SammlungID"), ASammlungID);
    });
    // The move may bring a new area into being and leave an old one without modules.
    SetFachbereiche();
    ABereich = ABaustein.Bereich;
}

// Returns the ID of a module with this code, ASCII letters in any case, or -1 if there is none. A
// negative aSammlungID searches all collections; the same code may then exist several times, and
// the first row the database delivers is taken, in no fixed order.
int32_t TKtTextbausteine::GetBausteinIDFromCode(const QString& aTBCode, int32_t aSammlungID) {
    QString sql = kSelectByCode;
    if (aSammlungID >= 0) sql += u'\n' + kAndSammlung;
    int32_t id = -1;
    SelectRows(
        QY, sql,
        [&](kp::SqlQuery& q) {
            q.BindText(QStringLiteral("KZ"), aTBCode);
            q.BindText(QStringLiteral("KZU"), kp::AsciiUpper(aTBCode));
            if (aSammlungID >= 0) q.BindInteger(QStringLiteral("SammlungID"), aSammlungID);
        },
        [&](kp::SqlQuery& q) {
            id = int32_t(q.FieldAsInteger(QStringLiteral("ID")));
            return false;
        });
    return id;
}

// With a negative ASammlungID a module of any collection counts.
bool TKtTextbausteine::TBExists(const QString& aTBCode) {
    return GetBausteinIDFromCode(aTBCode, ASammlungID) >= 0;
}

// Puts a text at the front of the list of recent ones; the parameter hides the member ABaustein
// here. An equal text in any case is removed first: "b", "a" plus "A" gives "A", "b". The loop
// runs from the end because removing an entry shifts only those behind it, which are already
// checked. Beyond kMaxRecent entries the oldest drops out.
void TKtTextbausteine::ListeLetzteBausteineAdd(const QString& ABaustein) {
    if (ABaustein.isEmpty()) return;
    for (qsizetype i = ListeLetzteBausteine.size() - 1; i >= 0; --i)
        if (ListeLetzteBausteine[i].compare(ABaustein, Qt::CaseInsensitive) == 0)
            ListeLetzteBausteine.removeAt(i);
    ListeLetzteBausteine.prepend(ABaustein);
    while (ListeLetzteBausteine.size() > kMaxRecent)
        ListeLetzteBausteine.removeLast();
}

} // namespace kesto
