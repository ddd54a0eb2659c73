/*
 * Runs SQL through SQLCipher's C API and turns the engine's result codes into exceptions after
 * asking the owner's error callback. SqlConnection owns the handle and must be open before a
 * SqlQuery can run on it; the query borrows the connection by pointer, keeps its values by name
 * and holds one prepared statement while rows are read. Both split their text with PrepareNext and
 * pass failed statements to RetryOrRaise, which returns just when the statement is to run again.
 * That depends on whether a transaction was open beforehand, so callers note this ahead of each
 * attempt.
 */
#include "platform/sql_connection.h"

#include "platform/date_time.h"

// sqlite3_key is declared only with the codec switched on.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QTimeZone>

namespace kesto::platform {

namespace {

// The statement that proves a fresh connection: it reads page 1, which is
// where SQLCipher finds out whether the key fits and SQLite whether the file
// is a database at all.
constexpr const char* kProofSql = "SELECT count(*) FROM sqlite_master";

// SQLite reports a parameter's name with its prefix, callers may leave it out: "Kategorie",
// ":Kategorie" and "@Kategorie" all come to the same name. A '$' prefix stays on.
QString StripColon(const QString& name) {
    return name.startsWith(u':') || name.startsWith(u'@') ? name.mid(1) : name;
}

// Prepares the next statement of `sql` starting at `pos`. Returns the result
// code; *stmt is null when only blanks or comments remained.
int PrepareNext(sqlite3* db, const QByteArray& sql, int& pos, sqlite3_stmt** stmt, QString* text) {
    const char* start = sql.constData() + pos;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, start, int(sql.size() - pos), stmt, &tail);
    // Positions count UTF-8 bytes, not characters. For "BEGIN; COMMIT" the first call uses 6 bytes
    // and gives "BEGIN;", the second starts at 6. Without a tail the whole rest counts as used, so
    // that the callers' loops end.
    const int used = tail ? int(tail - start) : int(sql.size() - pos);
    if (text) *text = QString::fromUtf8(start, used).trimmed();
    pos += used;
    return rc;
}

// END is SQLite's other word for COMMIT. The keyword must come first in the text, which
// PrepareNext has trimmed; behind a comment it is not recognised, and the statement then counts as
// not retryable.
bool IsCommit(const QString& sql) {
    return sql.startsWith(u"COMMIT", Qt::CaseInsensitive) ||
           sql.startsWith(u"END", Qt::CaseInsensitive);
}

// The engine's current error on `db` for the result `rc`.
SqlError ErrorOf(sqlite3* db, int rc) {
    SqlError e;
    e.ExtendedCode = db ? sqlite3_extended_errcode(db) : rc;
    // The low byte of an extended code is the primary one: SQLITE_BUSY_SNAPSHOT, 517, gives 517 &
    // 0xFF = 5, SQLITE_BUSY. When the handle reports no error, rc fills in.
    e.Code = (db ? e.ExtendedCode : rc) & 0xFF;
    if (e.Code == 0) e.Code = rc & 0xFF;
    e.Message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return e;
}

// Whatever is not Abort raises ESqlError, Retry included, so callers settle a retry before they
// come here.
[[noreturn]] void Throw(const SqlError& e, SqlErrorAction action) {
    if (action == SqlErrorAction::Abort) throw ESqlAbort(e.Code, e.Message);
    throw ESqlError(e.Code, e.Message);
}

} // namespace

// --- SqlConnection -----------------------------------------------------------

SqlConnection::SqlConnection() = default;

SqlConnection::~SqlConnection() {
    // Destruction must not raise or call back into owners that may be gone.
    BeforeDisconnect = nullptr;
    AfterDisconnect = nullptr;
    // sqlite3_close_v2 accepts a handle with unfinished statements and frees it once the last of
    // them is finalized. A query that outlives its connection can therefore still close its own
    // statement.
    if (FDb) sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void SqlConnection::SetBusyTimeout(int ms) {
    // The value is kept for the next Open as well as set on an open handle. Zero, which negative
    // values become, means not waiting at all.
    FBusyTimeout = ms < 0 ? 0 : ms;
    if (FDb) sqlite3_busy_timeout(FDb, FBusyTimeout);
}

void SqlConnection::RaiseError(int rc) {
    // The error is copied before the handler runs, because any further call on the handle may
    // replace it.
    const SqlError e = ErrorOf(FDb, rc);
    SqlErrorAction action = SqlErrorAction::Fail;
    if (OnError) OnError(e, action);
    // Nothing can be run again from here, so a handler that asks for Retry gets an ordinary
    // failure.
    if (action == SqlErrorAction::Retry) action = SqlErrorAction::Fail;
    Throw(e, action);
}

bool SqlConnection::RetryOrRaise(int rc, bool wasAutocommit, const QString& sql) {
    SqlError e = ErrorOf(FDb, rc);
    // The state after the failure is set against the one before. A busy BEGIN IMMEDIATE was and is
    // outside a transaction: retryable. A busy COMMIT was and is inside: retryable. An INSERT
    // inside is not, nor is a statement whose failure made the engine roll the transaction back,
    // as the work before it is gone.
    const bool autocommit = !InTransaction();
    // A statement inside a transaction that is not its COMMIT may hold a
    // read lock that the other process waits for: running it again would
    // only wait again. Its transaction must be rolled back instead.
    e.Retryable =
        e.Code == SQLITE_BUSY && (wasAutocommit ? autocommit : !autocommit && IsCommit(sql));
    SqlErrorAction action = SqlErrorAction::Fail;
    if (OnError) OnError(e, action);
    if (action == SqlErrorAction::Retry) {
        if (e.Retryable) return true;
        action = SqlErrorAction::Fail;
    }
    Throw(e, action);
}

// Works on a local handle and sets FDb just after the proof has passed, so the connection counts
// as closed while BeforeConnect and OnError run. An open connection is closed first, with its
// disconnect callbacks.
void SqlConnection::Open(const QString& fileName, const QByteArray& key, SqlOpenMode mode) {
    Close();
    if (BeforeConnect) BeforeConnect();
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == SqlOpenMode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
    if (mode == SqlOpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    const QByteArray path = fileName.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    SqlError e;
    // sqlite3_open_v2 usually hands out a handle even when it fails, and that has to be closed.
    // The message is copied first, since its text belongs to the handle, and the file is let go
    // before the handler runs. This does not return: Retry raises like Fail.
    auto fail = [&](int code) {
        e.ExtendedCode = db ? sqlite3_extended_errcode(db) : code;
        e.Code = e.ExtendedCode & 0xFF;
        if (e.Code == 0) e.Code = code & 0xFF;
        e.Message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
        if (db) sqlite3_close_v2(db);
        FDb = nullptr;
        SqlErrorAction action = SqlErrorAction::Fail;
        if (OnError) OnError(e, action);
        if (action == SqlErrorAction::Abort) throw ESqlAbort(e.Code, e.Message);
        throw ESqlError(e.Code, e.Message);
    };
    if (rc != SQLITE_OK) fail(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, FBusyTimeout);
    // The key must be set before anything reads a page, hence ahead of the proof. It is passed
    // with its length, so zero bytes inside it count.
    if (!key.isEmpty()) {
        rc = sqlite3_key(db, key.constData(), int(key.size()));
        if (rc != SQLITE_OK) fail(rc);
    }
    for (;;) {
        Trace(QString::fromLatin1(kProofSql));
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, kProofSql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            // A count yields one row, and reaching it is the whole proof; the number itself is not
            // looked at.
            if (rc == SQLITE_ROW) rc = SQLITE_OK;
        }
        // Finalized before the handler is asked, so that the proof holds no lock while somebody
        // decides. A null statement, left by a failed prepare, is allowed here.
        sqlite3_finalize(stmt);
        // Extended codes are switched on, so a busy file may also show up as SQLITE_BUSY_RECOVERY,
        // 261; the mask brings it back to 5.
        if ((rc & 0xFF) != SQLITE_BUSY) break;
        // Another process holds the file (a hot journal of a killed one
        // being rolled back, or a commit): the fresh connection holds no
        // lock, so the proof can simply run again when asked to.
        SqlError busy = ErrorOf(db, rc);
        busy.Retryable = true;
        SqlErrorAction action = SqlErrorAction::Fail;
        if (OnError) OnError(busy, action);
        if (action == SqlErrorAction::Retry) continue;
        sqlite3_close_v2(db);
        FDb = nullptr;
        Throw(busy, action);
    }
    if (rc != SQLITE_OK) fail(rc);
    FDb = db;
    FFileName = fileName;
    if (AfterConnect) AfterConnect();
}

// BeforeDisconnect still finds the connection open and may run SQL, AfterDisconnect finds it
// closed. If BeforeDisconnect throws, the connection stays open. The file name is kept after
// closing.
void SqlConnection::Close() {
    if (!FDb) return;
    if (BeforeDisconnect) BeforeDisconnect();
    // Statements a caller left open must not keep the file busy.
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    if (AfterDisconnect) AfterDisconnect();
}

bool SqlConnection::InTransaction() const {
    // The engine is asked instead of a flag being kept: it also knows of a BEGIN inside a script
    // and of a transaction it rolled back itself after an error.
    return FDb && sqlite3_get_autocommit(FDb) == 0;
}

// When a statement fails, those before it stay done unless the script opened a transaction around
// them.
void SqlConnection::ExecSQL(const QString& sql) {
    if (!FDb) throw ESqlError(SQLITE_MISUSE, QStringLiteral("Connection is not open"));
    const QByteArray bytes = sql.toUtf8();
    int pos = 0;
    while (pos < bytes.size()) {
        sqlite3_stmt* stmt = nullptr;
        QString text;
        const int start = pos;
        int rc = PrepareNext(FDb, bytes, pos, &stmt, &text);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            // Reading the schema may meet a busy file too.
            const bool autocommit = !InTransaction();
            // PrepareNext has already moved past the failed statement; going back to its start
            // prepares it again.
            if (RetryOrRaise(rc, autocommit, text)) pos = start;
            continue;
        }
        if (!stmt) continue;
        Trace(text);
        for (;;) {
            // Read anew for each attempt and before stepping, because BEGIN and COMMIT change this
            // state themselves.
            const bool autocommit = !InTransaction();
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) break;
            // Reset before the handler asks anybody: a halted statement
            // must hold nothing while the user decides. The reset keeps the
            // connection's error.
            sqlite3_reset(stmt);
            try {
                // Coming back at all means "run it again", so the result need not be tested; every
                // other outcome is thrown, and the statement must be freed on that way out.
                RetryOrRaise(rc, autocommit, text);
            } catch (...) {
                sqlite3_finalize(stmt);
                throw;
            }
        }
        sqlite3_finalize(stmt);
    }
}

QStringList SqlConnection::TableNames() {
    QStringList names;
    SqlQuery q(this);
    // Tables SQLite makes for itself, such as sqlite_sequence, are listed too when the file has
    // them.
    q.SetSQL(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    q.Open();
    for (; !q.Eof(); q.Next())
        names.append(q.FieldAsString(QStringLiteral("name")));
    q.Close();
    return names;
}

// --- SqlQuery ----------------------------------------------------------------

SqlQuery::SqlQuery(SqlConnection* connection) : FConnection(connection) {}

SqlQuery::~SqlQuery() {
    Close();
}

void SqlQuery::SetConnection(SqlConnection* connection) {
    // The statement belongs to the old connection and cannot move; the SQL text and the parameters
    // are kept.
    Close();
    FConnection = connection;
}

SqlConnection& SqlQuery::RequireConnection() const {
    // Using a query without an open connection is a caller's mistake, not
    // an engine failure: it raises without going through the error callback.
    if (!FConnection) throw ESqlError(SQLITE_MISUSE, QStringLiteral("Query has no connection"));
    if (!FConnection->IsOpen())
        throw ESqlError(SQLITE_MISUSE, QStringLiteral("Connection is not open"));
    return *FConnection;
}

void SqlQuery::SetSQL(const QString& sql) {
    Close();
    FSQL = sql;
    // Parameters go with the old text, so binds have to follow SetSQL.
    FParams.clear();
    FRowsAffected = -1;
}

// Stores the value under the bare name, replacing an earlier one. The engine gets it in BindAll,
// so a bind made while rows are being read takes effect with the next ExecSQL or Open.
void SqlQuery::Bind(const QString& name, QVariant value, bool isNull) {
    const QString n = StripColon(name);
    for (Param& p : FParams)
        if (p.Name.compare(n, Qt::CaseInsensitive) == 0) {
            p.Value = std::move(value);
            p.IsNull = isNull;
            return;
        }
    FParams.push_back(Param{n, std::move(value), isNull});
}

void SqlQuery::BindText(const QString& name, const QString& value) {
    // A null QString is stored as empty text; a NULL in the database takes BindNull.
    Bind(name, QVariant(value.isNull() ? QStringLiteral("") : value));
}
void SqlQuery::BindInteger(const QString& name, int64_t value) {
    // The cast fixes the variant's type to LongLong. Where int64_t is a long, the variant would
    // hold another type, for which BindAll has no case and would bind NULL.
    Bind(name, QVariant(qlonglong(value)));
}
void SqlQuery::BindFloat(const QString& name, double value) {
    Bind(name, QVariant(value));
}
void SqlQuery::BindBool(const QString& name, bool value) {
    Bind(name, QVariant(value));
}
void SqlQuery::BindDateTime(const QString& name, const QDateTime& value) {
    Bind(name, QVariant(value));
}
void SqlQuery::BindBlob(const QString& name, const QByteArray& value) {
    Bind(name, QVariant(value));
}
void SqlQuery::BindNull(const QString& name) {
    Bind(name, QVariant(), true);
}

// Goes by the parameters the statement has, numbered from 1, and looks each up by name. Stored
// values it does not name are ignored, which lets one set serve a whole script; a parameter
// without a stored value becomes NULL without an error. The caller frees the statement when this
// throws.
void SqlQuery::BindAll(sqlite3_stmt* stmt) {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        // A plain "?" has no name to look up and keeps SQLite's default, NULL.
        if (!raw) continue;
        const QString name = StripColon(QString::fromUtf8(raw));
        const Param* found = nullptr;
        for (const Param& p : FParams)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0) found = &p;
        int rc = SQLITE_OK;
        if (!found || found->IsNull) {
            rc = sqlite3_bind_null(stmt, i);
        } else {
            const QVariant& v = found->Value;
            switch (v.typeId()) {
            case QMetaType::QString: {
                const QByteArray b = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; b is gone before
                // the statement is stepped.
                rc = sqlite3_bind_text(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                break;
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, i, v.toDouble());
                break;
            case QMetaType::QDateTime: {
                // The text holds the value's own wall-clock time without a zone. An invalid date
                // is bound as empty text, not as NULL.
                const QByteArray b = SqlDateTimeText(v.toDateTime()).toUtf8();
                rc = sqlite3_bind_text(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // A zero-length blob is still a blob, not NULL.
                rc = b.isEmpty() ? sqlite3_bind_zeroblob(stmt, i, 0)
                                 : sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()),
                                                     SQLITE_TRANSIENT);
                break;
            }
            default:
                rc = sqlite3_bind_null(stmt, i);
            }
        }
        if (rc != SQLITE_OK) FConnection->RaiseError(rc);
    }
}

void SqlQuery::ExecSQL() {
    Close();
    SqlConnection& c = RequireConnection();
    const QByteArray bytes = FSQL.toUtf8();
    int pos = 0;
    FRowsAffected = -1;
    while (pos < bytes.size()) {
        sqlite3_stmt* stmt = nullptr;
        QString text;
        const int start = pos;
        int rc = PrepareNext(c.Handle(), bytes, pos, &stmt, &text);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            // As in SqlConnection::ExecSQL, returning means the same statement is prepared once
            // more.
            if (c.RetryOrRaise(rc, !c.InTransaction(), text)) pos = start;
            continue;
        }
        if (!stmt) continue;
        c.Trace(text);
        try {
            BindAll(stmt);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        int before = 0;
        for (;;) {
            const bool autocommit = !c.InTransaction();
            // The running total is taken before each attempt and subtracted later: 10 before and
            // 13 after gives 3. It includes rows changed by triggers.
            before = sqlite3_total_changes(c.Handle());
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) break;
            sqlite3_reset(stmt); // see SqlConnection::ExecSQL
            try {
                c.RetryOrRaise(rc, autocommit, text);
            } catch (...) {
                sqlite3_finalize(stmt);
                throw;
            }
        }
        // Has to be asked before the statement is finalized. An UPDATE that matches nothing
        // reports 0, a SELECT -1; a trailing comment is skipped above and leaves the last count
        // standing.
        const bool changes = sqlite3_stmt_readonly(stmt) == 0;
        sqlite3_finalize(stmt);
        FRowsAffected = changes ? sqlite3_total_changes(c.Handle()) - before : -1;
    }
}

void SqlQuery::Open() {
    Close();
    SqlConnection& c = RequireConnection();
    const QByteArray bytes = FSQL.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    QString text;
    for (;;) {
        // Each attempt starts at the beginning, and the position is then dropped: the first
        // statement is run, further ones in the text are ignored.
        int pos = 0;
        const int rc = PrepareNext(c.Handle(), bytes, pos, &stmt, &text);
        if (rc == SQLITE_OK) break;
        sqlite3_finalize(stmt);
        stmt = nullptr;
        c.RetryOrRaise(rc, !c.InTransaction(), text);
    }
    if (!stmt) throw ESqlError(SQLITE_MISUSE, QStringLiteral("Query has no statement"));
    c.Trace(text);
    // Stored before binding, so that Close() in the handlers below frees it.
    FStmt = stmt;
    try {
        BindAll(stmt);
    } catch (...) {
        Close();
        throw;
    }
    FEof = false;
    // The first step takes the read lock; a busy file may be met there
    // (later steps hold it already).
    for (;;) {
        const bool autocommit = !c.InTransaction();
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return;
        // Without rows the statement stays open: FieldCount and FieldIndex still work, while the
        // field getters see FEof and return their empty values.
        if (rc == SQLITE_DONE) {
            FEof = true;
            return;
        }
        sqlite3_reset(FStmt); // see SqlConnection::ExecSQL
        try {
            c.RetryOrRaise(rc, autocommit, text);
        } catch (...) {
            Close();
            throw;
        }
    }
}

// A failure between rows is not retried, since running the statement again would start over at the
// first row. Finalizing in Close() leaves the error on the connection, where RaiseError reads it.
void SqlQuery::Step() {
    if (!FStmt) return;
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return;
    FEof = true;
    if (rc != SQLITE_DONE) {
        Close();
        FConnection->RaiseError(rc);
    }
}

void SqlQuery::Next() {
    // The check for FEof matters: stepping a finished statement again makes SQLite restart it from
    // the first row.
    if (!FStmt || FEof) return;
    Step();
}

// May be called repeatedly. The text and the parameters stay, so the query can be run again; FEof
// ends a caller's row loop.
void SqlQuery::Close() {
    if (FStmt) sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FEof = true;
}

int SqlQuery::FieldCount() const {
    return FStmt ? sqlite3_column_count(FStmt) : 0;
}

// Names match without regard to case and the first match wins, so columns of the same name in a
// join need aliases.
int SqlQuery::FieldIndex(const QString& name) const {
    if (!FStmt) return -1;
    const int n = sqlite3_column_count(FStmt);
    for (int i = 0; i < n; ++i)
        if (QString::fromUtf8(sqlite3_column_name(FStmt, i)).compare(name, Qt::CaseInsensitive) ==
            0)
            return i;
    return -1;
}

bool SqlQuery::FieldIsNull(const QString& name) const {
    const int i = FieldIndex(name);
    // A missing column and a position past the last row count as NULL, so a misspelt name does not
    // raise.
    return i < 0 || FEof || sqlite3_column_type(FStmt, i) == SQLITE_NULL;
}

QVariant SqlQuery::Field(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return {};
    // Follows the type of the stored value, not the column's declaration. SQLite has no type for
    // truth values or dates, so those need FieldAsBool and FieldAsDateTime.
    switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(FStmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(FStmt, i));
    case SQLITE_TEXT:
        return QVariant(FieldAsString(name));
    case SQLITE_BLOB:
        return QVariant(FieldAsBlob(name));
    default:
        return {};
    }
}

QString SqlQuery::FieldAsString(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return {};
    // The text is fetched before its length: the first call may convert the value to UTF-8, and
    // sqlite3_column_bytes then measures that form. NULL gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
    const int len = sqlite3_column_bytes(FStmt, i);
    return text ? QString::fromUtf8(text, len) : QString();
}

int64_t SqlQuery::FieldAsInteger(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return 0;
    // SQLite converts other types, so the text "12abc" gives 12. NULL gives 0 as well; FieldIsNull
    // tells them apart.
    return sqlite3_column_int64(FStmt, i);
}

double SqlQuery::FieldAsFloat(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return 0.0;
    return sqlite3_column_double(FStmt, i);
}

bool SqlQuery::FieldAsBool(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return false;
    if (sqlite3_column_type(FStmt, i) == SQLITE_TEXT) {
        const QString t = FieldAsString(name).trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0) return false;
        // Other text has to be a whole number: "1" is true, while "yes" and "2.5" do not parse,
        // give 0 and so are false.
        return t.toLongLong() != 0;
    }
    return sqlite3_column_int64(FStmt, i) != 0;
}

QDateTime SqlQuery::FieldAsDateTime(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return {};
    switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_TEXT:
        return SqlDateTimeFromText(FieldAsString(name));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // A number is a day count from 30 Dec 1899 with the time as fraction:
        // a calendar date and a wall-clock time. Adding the elapsed time to a
        // local midnight of 1899 would move the result by every change of
        // the zone's offset since then, summer time included.
        return DateTimeToQDateTime(sqlite3_column_double(FStmt, i));
    default:
        return {};
    }
}

QByteArray SqlQuery::FieldAsBlob(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0 || FEof) return {};
    const void* data = sqlite3_column_blob(FStmt, i);
    const int len = sqlite3_column_bytes(FStmt, i);
    // Copied, because SQLite's pointer ends with the next step or with Close(). An empty blob and
    // NULL both come out empty here.
    return data && len > 0 ? QByteArray(static_cast<const char*>(data), len) : QByteArray();
}

QString SqlDateTimeText(const QDateTime& value) {
    // Year first and fixed widths make the stored texts of four-digit years sort in order of time.
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) : QString();
}

QDateTime SqlDateTimeFromText(const QString& text) {
    // Date and time are read apart and joined: read as one local time, the
    // hour skipped when summer time starts is no time at all.
    const QString t = text.trimmed();
    constexpr qsizetype kDateLength = 10; // yyyy-MM-dd
    const QDate date = QDate::fromString(t.left(kDateLength), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return {};
    if (t.size() == kDateLength) return LocalDateTime(date, QTime(0, 0));
    // Ten characters went into the date and a text of exactly ten has returned, so there is one at
    // index 10.
    const QChar sep = t.at(kDateLength);
    if (sep != u' ' && sep != u'T') return {};
    const QString timeText = t.mid(kDateLength + 1);
    // Each form must fit the whole rest: "14:05" fails the first two and passes the third. Text
    // with a zone behind the time, such as "14:05:00Z", fits none and gives an invalid value.
    for (const char* f : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"}) {
        const QTime time = QTime::fromString(timeText, QString::fromLatin1(f));
        if (time.isValid()) return LocalDateTime(date, time);
    }
    return {};
}

} // namespace kesto::platform
