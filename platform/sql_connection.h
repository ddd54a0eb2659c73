#pragma once
// A thin RAII layer over SQLCipher's C API: one connection, prepared
// queries with named parameters and typed binds, transactions and one error
// callback that decides whether a failure raises or abandons silently.
//
// Opening always proves the connection with a read: SQLite opens files
// lazily and SQLCipher only notices a wrong key on the first page read, so
// without the proof a random file or a wrong key would look connected.
//
// Keys are handed to sqlite3_key only; they never appear in SQL text, in the
// statement trace or in an error message.
#include "platform/wp_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kesto::platform {

// A failure the error callback let through: the engine's primary result
// code and its reason.
class ESqlError : public EWPException {
public:
    ESqlError(int code, const QString& message) : EWPException(message), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// A failure the error callback chose to abandon without a message. Callers
// that show messages catch it and stay silent.
class ESqlAbort : public ESqlError {
public:
    using ESqlError::ESqlError;
};

struct SqlError {
    int Code = 0;         // primary result code (SQLITE_BUSY = 5, ...)
    int ExtendedCode = 0; // extended result code
    QString Message;      // the engine's reason
    // The file was busy past the busy timeout and the statement can run
    // again as it is: it held no lock (outside a transaction, or the
    // transaction's opening statement), or it is the COMMIT, which keeps
    // the transaction when it fails so.
    bool Retryable = false;
};

// Retry runs the statement again (only for a retryable failure; otherwise
// it counts as Fail).
enum class SqlErrorAction { Fail, Abort, Retry };

enum class SqlOpenMode {
    ReadWriteCreate, // a missing file is created
    ReadWrite,       // a missing file is an error
    ReadOnly,
};

class SqlConnection {
public:
    SqlConnection();
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Called for every failure before it is raised; the handler may turn
    // `action` into Abort. Without a handler every failure raises ESqlError.
    std::function<void(const SqlError& error, SqlErrorAction& action)> OnError;
    std::function<void()> BeforeConnect;
    std::function<void()> AfterConnect;
    std::function<void()> BeforeDisconnect;
    std::function<void()> AfterDisconnect;
    // Every SQL text handed to the engine, as written (never a bound value).
    std::function<void(const QString& sql)> OnTrace;

    // Opens `fileName`, keys it with `key` when that is not empty and proves
    // the connection by reading the schema. A failure is reported through
    // OnError and raised (ESqlError or ESqlAbort); the connection stays closed.
    void Open(const QString& fileName, const QByteArray& key = {},
              SqlOpenMode mode = SqlOpenMode::ReadWriteCreate);
    // Runs BeforeDisconnect, closes and runs AfterDisconnect. Safe when closed.
    void Close();
    bool IsOpen() const { return FDb != nullptr; }
    const QString& FileName() const { return FFileName; }

    // Milliseconds to wait for another process's lock before SQLITE_BUSY.
    void SetBusyTimeout(int ms);
    int BusyTimeout() const { return FBusyTimeout; }

    // Runs every statement of `sql` in order (a script).
    void ExecSQL(const QString& sql);
    void StartTransaction() { ExecSQL(QStringLiteral("BEGIN TRANSACTION")); }
    // A transaction that takes the file's write lock at once: a lookup and
    // the write that depends on it cannot be overtaken by another process,
    // and a busy file is met here, where waiting and trying again are safe,
    // not at a write in the middle (where another process's reader would
    // have to give way first).
    void StartWriteTransaction() { ExecSQL(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")); }
    void Commit() { ExecSQL(QStringLiteral("COMMIT")); }
    void Rollback() { ExecSQL(QStringLiteral("ROLLBACK")); }
    bool InTransaction() const;

    QStringList TableNames();
    sqlite3* Handle() const { return FDb; }

    // Reports the engine's current error of `rc` through OnError and raises.
    [[noreturn]] void RaiseError(int rc);
    // Reports the failure `rc` of a statement through OnError: true when
    // the handler asked to run it again and that is safe (a busy file, see
    // SqlError::Retryable); otherwise raises. `wasAutocommit` is whether the
    // connection was outside a transaction before the statement ran, `sql`
    // the statement's text.
    bool RetryOrRaise(int rc, bool wasAutocommit, const QString& sql);
    void Trace(const QString& sql) const {
        if (OnTrace) OnTrace(sql);
    }

private:
    sqlite3* FDb = nullptr;
    QString FFileName;
    int FBusyTimeout = 1000;
};

// One query bound to a connection. Parameters are named (":Kategorie") and
// matched without regard to case; every bind is typed.
class SqlQuery {
public:
    explicit SqlQuery(SqlConnection* connection = nullptr);
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    SqlConnection* Connection() const { return FConnection; }
    void SetConnection(SqlConnection* connection);

    // Closes the query and drops its parameters.
    void SetSQL(const QString& sql);
    const QString& SQL() const { return FSQL; }

    void BindText(const QString& name, const QString& value);
    void BindInteger(const QString& name, int64_t value);
    void BindFloat(const QString& name, double value);
    void BindBool(const QString& name, bool value);
    void BindDateTime(const QString& name, const QDateTime& value);
    void BindBlob(const QString& name, const QByteArray& value);
    void BindNull(const QString& name);

    // Runs every statement of the text; parameters go to each statement that
    // names them. RowsAffected() is the change count of the last statement,
    // -1 when it was no change.
    void ExecSQL();
    // Runs a SELECT and stands on its first row (Eof() when there is none).
    void Open();
    bool Active() const { return FStmt != nullptr; }
    bool Eof() const { return FEof; }
    void Next();
    void Close();

    int64_t RowsAffected() const { return FRowsAffected; }
    int FieldCount() const;
    int FieldIndex(const QString& name) const; // -1 when missing
    bool FieldIsNull(const QString& name) const;
    QVariant Field(const QString& name) const;
    QString FieldAsString(const QString& name) const;
    int64_t FieldAsInteger(const QString& name) const;
    double FieldAsFloat(const QString& name) const;
    bool FieldAsBool(const QString& name) const;
    QDateTime FieldAsDateTime(const QString& name) const;
    QByteArray FieldAsBlob(const QString& name) const;

private:
    struct Param {
        QString Name;
        QVariant Value; // QMetaType: QString, qlonglong, double, bool, QDateTime, QByteArray
        bool IsNull = false;
    };
    void Bind(const QString& name, QVariant value, bool isNull = false);
    void BindAll(sqlite3_stmt* stmt);
    void Step();
    SqlConnection& RequireConnection() const;

    SqlConnection* FConnection = nullptr;
    QString FSQL;
    std::vector<Param> FParams;
    sqlite3_stmt* FStmt = nullptr;
    bool FEof = true;
    int64_t FRowsAffected = -1;
};

// The date-time form the settings database stores ("yyyy-MM-dd hh:mm:ss.zzz").
QString SqlDateTimeText(const QDateTime& value);
QDateTime SqlDateTimeFromText(const QString& text);

} // namespace kesto::platform
