/*
 * Exercises SqlConnection and SqlQuery on real SQLite files: typed values, scripts, refused files,
 * locks, events and stored dates. The fixture gives a test its own temporary directory; a test
 * usually opens a connection there, hangs handlers on it, and compares what was thrown with what
 * the handler was told. The lock tests hold two connections in a single thread, so the error
 * handler is the one place where the other connection can let go while a call is still waiting for
 * its answer. The date tests reuse the fixture under a fixed time zone.
 */
#include "platform/sql_connection.h"

#include "platform/date_time.h"
#include "scoped_time_zone.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <vector>

using namespace kesto::platform;

namespace {

// A file that cannot be opened reads as empty, so for a missing file this comparison alone proves
// nothing; the test that needs it also checks that the file does not exist.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT needs a function returning void, and a failure leaves this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class SqlConnectionTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
    // Opens, records errors and returns the error code (0 on success).
    int TryOpen(SqlConnection& c, const QString& file, const QByteArray& key = {},
                SqlOpenMode mode = SqlOpenMode::ReadWriteCreate) {
        // Turns the exception into a number that a table can compare.
        try {
            c.Open(file, key, mode);
            return 0;
        } catch (const ESqlError& e) {
            return e.Code();
        }
    }
    // The key is given when the file is first created, so its content is encrypted from the start.
    // The 42 is read back by the test for the right key.
    void MakeKeyed(const QString& file, const QByteArray& key) {
        SqlConnection c;
        c.Open(file, key);
        c.ExecSQL(QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (42);"));
        c.Close();
    }
    // Connections are locals of the test body and are gone before this member removes the
    // directory with their files.
    QTemporaryDir FDir;
};

} // namespace

TEST_F(SqlConnectionTest, TypedBindsAndReadsRoundTrip) {
    SqlConnection c;
    c.Open(Path("a.db"));
    ASSERT_TRUE(c.IsOpen());
    // SQLite has no storage class of its own for booleans or timestamps, so the typed reads below
    // have to convert back what the typed binds stored.
    c.ExecSQL(QStringLiteral("CREATE TABLE t (s TEXT, i BIGINT, f FLOAT, b BOOLEAN, d TIMESTAMP, "
                             "x BLOB, n TEXT);"));
    SqlQuery q(&c);
    q.SetSQL(QStringLiteral("INSERT INTO t VALUES (:S, :I, :F, :B, :D, :X, :N)"));
    const QDateTime when(QDate(2024, 3, 15), QTime(8, 30, 5, 250));
    // The length is given because the first byte is zero; read as a C string the blob would be
    // empty.
    const QByteArray blob("\x00\x01\xff", 3);
    q.BindText(QStringLiteral("s"), QStringLiteral("Grüße")); // names ignore case
    // The colon of the parameter may be given or left out. The value, 2 to the power of 40, would
    // not survive a cut to 32 bits.
    q.BindInteger(QStringLiteral(":I"), int64_t(1) << 40);
    q.BindFloat(QStringLiteral("F"), 2.5);
    q.BindBool(QStringLiteral("B"), true);
    q.BindDateTime(QStringLiteral("D"), when);
    q.BindBlob(QStringLiteral("X"), blob);
    q.BindNull(QStringLiteral("N"));
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);

    // The same query object takes a new statement after ExecSQL.
    q.SetSQL(QStringLiteral("SELECT * FROM t"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString(QStringLiteral("S")), QStringLiteral("Grüße"));
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("i")), int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(q.FieldAsFloat(QStringLiteral("f")), 2.5);
    EXPECT_TRUE(q.FieldAsBool(QStringLiteral("b")));
    EXPECT_EQ(q.FieldAsDateTime(QStringLiteral("d")), when);
    EXPECT_EQ(q.FieldAsBlob(QStringLiteral("x")), blob);
    EXPECT_TRUE(q.FieldIsNull(QStringLiteral("n")));
    // An unknown field gives index -1 and an empty string, not an exception.
    EXPECT_EQ(q.FieldIndex(QStringLiteral("nope")), -1);
    EXPECT_EQ(q.FieldAsString(QStringLiteral("nope")), QString());
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.Close();
    EXPECT_EQ(c.TableNames(), QStringList({"t"}));
}

TEST_F(SqlConnectionTest, ScriptsRunEveryStatementAndTransactionsRollBack) {
    SqlConnection c;
    QStringList trace;
    // Set before Open, so the statement that opening itself runs is traced too.
    c.OnTrace = [&](const QString& sql) { trace << sql; };
    c.Open(Path("b.db"));
    c.ExecSQL(QStringLiteral("BEGIN TRANSACTION;\n\nCREATE TABLE a (x);\nCREATE TABLE b (y);\n"
                             "COMMIT;\n"));
    EXPECT_EQ(c.TableNames(), QStringList({"a", "b"}));
    // A script is traced statement by statement, with the semicolon but without the line break
    // before it.
    EXPECT_TRUE(trace.contains(QStringLiteral("CREATE TABLE b (y);")));
    // SQLite opens a file without reading it, so a wrong file would show up at some later
    // statement. This first query makes Open itself read it.
    EXPECT_EQ(trace.first(), QStringLiteral("SELECT count(*) FROM sqlite_master"));

    c.StartTransaction();
    EXPECT_TRUE(c.InTransaction());
    c.ExecSQL(QStringLiteral("INSERT INTO a VALUES (1)"));
    c.Rollback();
    SqlQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT count(*) AS n FROM a"));
    // count(*) gives one row even for an empty table, so no Eof check is needed.
    q.Open();
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("n")), 0);
}

TEST_F(SqlConnectionTest, FailuresGoThroughTheErrorCallback) {
    SqlConnection c;
    std::vector<int> codes;
    // The handler leaves the action at its default, which ends in ESqlError; the second handler
    // below sets Abort and gets ESqlAbort instead.
    c.OnError = [&](const SqlError& e, SqlErrorAction&) { codes.push_back(e.Code); };
    c.Open(Path("c.db"));
    EXPECT_THROW(c.ExecSQL(QStringLiteral("SELECT * FROM missing")), ESqlError);
    // One failure, one report; the successful Open before it reported nothing.
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], 1); // SQLITE_ERROR

    c.OnError = [&](const SqlError&, SqlErrorAction& a) { a = SqlErrorAction::Abort; };
    EXPECT_THROW(c.ExecSQL(QStringLiteral("nonsense")), ESqlAbort);
}

// Files that must not look connected: each is refused by the proof read,
// reported once, and left exactly as it was.
TEST_F(SqlConnectionTest, HostileFilesAreRefusedAtOpenAndKeptIntact) {
    MakeKeyed(Path("keyed.db"), "geheim");
    QByteArray random(8192, '\0');
    // The fixed seed gives the same bytes on every run.
    QRandomGenerator gen(7);
    for (char& ch : random)
        ch = char(gen.bounded(256));
    WriteAll(Path("random.db"), random);
    WriteAll(Path("text.db"), "Dies ist keine Datenbank, sondern ein Brief.\r\n");
    struct Case {
        const char* file;
        QByteArray key;
        SqlOpenMode mode;
        int code;
    };
    // Code 26 is SQLITE_NOTADB and 14 is SQLITE_CANTOPEN. A missing or wrong key gives the same
    // code as a foreign file, because the undecrypted content does not look like a database
    // either.
    const Case cases[] = {
        {"random.db", {}, SqlOpenMode::ReadWriteCreate, 26},
        {"text.db", {}, SqlOpenMode::ReadWriteCreate, 26},
        {"keyed.db", {}, SqlOpenMode::ReadWriteCreate, 26},       // key missing
        {"keyed.db", "falsch", SqlOpenMode::ReadWriteCreate, 26}, // wrong key
        {"missing.db", {}, SqlOpenMode::ReadWrite, 14},           // not created
    };
    for (const Case& k : cases) {
        // Read before the attempt, so that any byte Open might write shows up in the comparison
        // below.
        const QByteArray before = ReadAll(Path(k.file));
        SqlConnection c;
        int reported = 0;
        c.OnError = [&](const SqlError& e, SqlErrorAction&) {
            reported = e.Code;
            EXPECT_FALSE(e.Message.contains(QStringLiteral("falsch"))); // no key in messages
        };
        // The thrown code and the one told to the handler must agree.
        EXPECT_EQ(TryOpen(c, Path(k.file), k.key, k.mode), k.code) << k.file;
        EXPECT_EQ(reported, k.code) << k.file;
        EXPECT_FALSE(c.IsOpen());
        EXPECT_EQ(ReadAll(Path(k.file)), before) << k.file;
    }
    EXPECT_FALSE(QFile::exists(Path("missing.db")));
}

TEST_F(SqlConnectionTest, RightKeyReads) {
    MakeKeyed(Path("keyed.db"), "geheim");
    // An unencrypted SQLite file begins with this text, so its absence shows that the key took
    // effect.
    EXPECT_FALSE(ReadAll(Path("keyed.db")).startsWith("SQLite format 3"));
    SqlConnection c;
    ASSERT_EQ(TryOpen(c, Path("keyed.db"), "geheim"), 0);
    SqlQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT x FROM t"));
    q.Open();
    EXPECT_EQ(q.FieldAsInteger(QStringLiteral("x")), 42);
}

TEST_F(SqlConnectionTest, ReadOnlyConnectionReportsWrites) {
    {
        // This block closes the first connection before the file is opened again for reading.
        SqlConnection c;
        c.Open(Path("ro.db"));
        c.ExecSQL(QStringLiteral("CREATE TABLE t (x)"));
    }
    SqlConnection c;
    int reported = 0;
    c.OnError = [&](const SqlError& e, SqlErrorAction&) { reported = e.Code; };
    // Opening succeeds, since its proof read writes nothing; the INSERT is the first thing to
    // fail.
    c.Open(Path("ro.db"), {}, SqlOpenMode::ReadOnly);
    EXPECT_THROW(c.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)")), ESqlError);
    EXPECT_EQ(reported, 8); // SQLITE_READONLY
}

TEST_F(SqlConnectionTest, LockedFileIsBusy) {
    SqlConnection holder;
    holder.Open(Path("lock.db"));
    holder.ExecSQL(QStringLiteral("CREATE TABLE t (x)"));
    // An exclusive lock keeps out readers as well, so the other connection already fails at the
    // read inside Open.
    holder.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);"));
    SqlConnection other;
    // Both connections live in one thread, so the holder could not let go during a wait; a timeout
    // would only delay the result.
    other.SetBusyTimeout(0);
    int reported = 0;
    other.OnError = [&](const SqlError& e, SqlErrorAction&) { reported = e.Code; };
    EXPECT_THROW(other.Open(Path("lock.db")), ESqlError);
    EXPECT_EQ(reported, 5); // SQLITE_BUSY
    // Commit also ends a transaction that was begun through ExecSQL.
    holder.Commit();
}

// A file another connection holds past the busy timeout: where running the
// statement again is safe, the error handler may ask for that, and the
// statement then does its work once the other lets go. Inside a
// transaction that already read (where the other may be waiting for this
// one), it is not run again.
TEST_F(SqlConnectionTest, BusyFileIsRetriedWhereThatIsSafe) {
    struct Case {
        const char* name;
        // Takes the other connection's lock (and may prepare `c` first).
        std::function<void(SqlConnection& other, SqlQuery& reader, SqlConnection& c)> hold;
        std::function<void(SqlConnection& c)> work;
        // Expected both as the Retryable flag of the report and as the outcome: where it is true
        // the work succeeds in the end, otherwise it raises.
        bool retryable;
        // The table starts with one row, so 2 means the insert was done exactly once and 1 that
        // nothing was added.
        int64_t rows; // in t afterwards, as `c` sees them
    };
    // The value is bound once; a repeated run has to do with that binding, since the handler does
    // not bind again.
    const auto insert = [](SqlConnection& c) {
        SqlQuery q(&c);
        q.SetSQL(QStringLiteral("INSERT INTO t VALUES (:X)"));
        q.BindInteger(QStringLiteral("X"), 2);
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
    };
    const Case cases[] = {
        {"an insert outside a transaction, another writing",
         [](SqlConnection& o, SqlQuery&, SqlConnection&) {
             // An immediate transaction holds the write lock but lets others read, so the insert
             // fails at the point where it wants to write.
             o.ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
         },
         insert, true, 2},
        {"a write transaction's start, another writing",
         [](SqlConnection& o, SqlQuery&, SqlConnection&) {
             o.ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
         },
         [&](SqlConnection& c) {
             // The lock is met here, before any work is done; once the start has been repeated,
             // insert and commit go through.
             c.StartWriteTransaction();
             insert(c);
             c.Commit();
         },
         true, 2},
        {"a select, another committing",
         [](SqlConnection& o, SqlQuery&, SqlConnection& c) {
             c.ExecSQL(QStringLiteral("SELECT count(*) FROM t")); // schema read
             // The schema is known by now, so the lock is met by the select itself.
             o.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
         },
         [](SqlConnection& c) {
             SqlQuery q(&c);
             q.SetSQL(QStringLiteral("SELECT x FROM t"));
             q.Open();
             EXPECT_FALSE(q.Eof());
         },
         true, 1},
        {"an insert, another holding the file exclusively",
         [](SqlConnection& o, SqlQuery&, SqlConnection&) {
             // Here even the read lock that an insert takes first is refused.
             o.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
         },
         insert, true, 2},
        {"the commit, another reading",
         [](SqlConnection&, SqlQuery& reader, SqlConnection&) {
             reader.SetSQL(QStringLiteral("SELECT x FROM t"));
             // The select stays open on its row and so keeps a read lock. Another connection can
             // still prepare its write, but cannot commit it.
             reader.Open();
         },
         [&](SqlConnection& c) {
             c.StartWriteTransaction();
             insert(c);
             // The commit alone is repeated. The transaction stays open in between, so the insert
             // is neither lost nor done twice.
             c.Commit();
             EXPECT_FALSE(c.InTransaction());
         },
         true, 2},
        {"a write after a read in a transaction, another writing",
         [](SqlConnection& o, SqlQuery&, SqlConnection& c) {
             // The finished select leaves a read lock behind for as long as the transaction lasts,
             // and the insert then tries to raise it to a write lock while the other already holds
             // one.
             c.ExecSQL(QStringLiteral("BEGIN; SELECT count(*) FROM t;"));
             o.ExecSQL(QStringLiteral("BEGIN IMMEDIATE"));
         },
         insert, false, 1},
    };
    for (const Case& k : cases) {
        const QString file = Path("busy.db");
        // The cases share one file name, so the last one's rows have to go first.
        QFile::remove(file);
        {
            SqlConnection make;
            make.Open(file);
            make.ExecSQL(QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);"));
        }
        SqlConnection other;
        other.Open(file);
        // Declared after its connection, so it is destroyed before it.
        SqlQuery reader(&other);
        SqlConnection c;
        c.SetBusyTimeout(0);
        c.Open(file);
        std::vector<bool> reports;
        // Plays the user's answer. It runs inside the failing call, before that call returns or
        // throws.
        c.OnError = [&](const SqlError& e, SqlErrorAction& a) {
            EXPECT_EQ(e.Code, 5) << k.name;
            reports.push_back(e.Retryable);
            // The other lets go while the user is asked.
            reader.Close();
            // In the case with the open select there is no transaction to roll back; closing the
            // reader was enough.
            if (other.InTransaction()) other.Rollback();
            // Retry is asked for even where Retryable is false, which shows that the connection
            // then ignores the request and raises.
            a = SqlErrorAction::Retry;
        };
        k.hold(other, reader, c);
        bool raised = false;
        try {
            k.work(c);
        } catch (const ESqlError& e) {
            raised = true;
            EXPECT_EQ(e.Code(), 5) << k.name;
        }
        // A single entry also shows that the repeated run met no lock again.
        EXPECT_EQ(reports, std::vector<bool>({k.retryable})) << k.name;
        EXPECT_EQ(raised, !k.retryable) << k.name;
        // After the refused retry the transaction is still open and has to end before the rows are
        // counted.
        if (c.InTransaction()) c.Rollback();
        SqlQuery count(&c);
        count.SetSQL(QStringLiteral("SELECT count(*) AS n FROM t"));
        count.Open();
        EXPECT_EQ(count.FieldAsInteger(QStringLiteral("n")), k.rows) << k.name;
    }
}

// A fresh connection that meets a file another holds exclusively is
// opened once the other lets go, when the handler asks to try again; a
// cancel leaves it closed and raises silently.
TEST_F(SqlConnectionTest, OpeningABusyFileIsRetriedOrAbandoned) {
    const QString file = Path("open.db");
    {
        SqlConnection make;
        make.Open(file);
        make.ExecSQL(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    }
    // Both answers start with fresh connections, so the second round owes nothing to the first.
    for (const SqlErrorAction answer : {SqlErrorAction::Retry, SqlErrorAction::Abort}) {
        SqlConnection other;
        other.Open(file);
        other.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        SqlConnection c;
        c.SetBusyTimeout(0);
        int asked = 0;
        c.OnError = [&](const SqlError& e, SqlErrorAction& a) {
            ++asked;
            EXPECT_TRUE(e.Retryable);
            // The lock is released for Abort as well, so the connection stays closed because of
            // the answer and not because of the lock.
            other.Rollback();
            a = answer;
        };
        if (answer == SqlErrorAction::Retry) {
            c.Open(file);
            EXPECT_TRUE(c.IsOpen());
        } else {
            EXPECT_THROW(c.Open(file), ESqlAbort);
            EXPECT_FALSE(c.IsOpen());
        }
        // One question per attempt: the repeated open succeeds at once, and the cancelled one does
        // not ask again.
        EXPECT_EQ(asked, 1);
    }
}

TEST_F(SqlConnectionTest, ConnectionEventsRunInOrder) {
    SqlConnection c;
    QStringList events;
    c.BeforeConnect = [&] { events << "before-connect"; };
    // The %1 is IsOpen at the time of the event, written as 1 or 0: the connection is already open
    // after connecting, still open before disconnecting, and closed after it.
    c.AfterConnect = [&] { events << QStringLiteral("after-connect %1").arg(c.IsOpen()); };
    c.BeforeDisconnect = [&] { events << QStringLiteral("before-disconnect %1").arg(c.IsOpen()); };
    c.AfterDisconnect = [&] { events << QStringLiteral("after-disconnect %1").arg(c.IsOpen()); };
    c.Open(Path("e.db"));
    c.Close();
    c.Close(); // closed: nothing
    EXPECT_EQ(events, QStringList({"before-connect", "after-connect 1", "before-disconnect 1",
                                   "after-disconnect 0"}));
}

TEST_F(SqlConnectionTest, QueriesWithoutOpenConnectionRaise) {
    // Without any connection, and below with one that was never opened, running a query must raise
    // instead of doing nothing.
    SqlQuery none;
    none.SetSQL(QStringLiteral("SELECT 1"));
    EXPECT_THROW(none.Open(), ESqlError);
    SqlConnection closed;
    SqlQuery q(&closed);
    q.SetSQL(QStringLiteral("SELECT 1"));
    EXPECT_THROW(q.ExecSQL(), ESqlError);
}

namespace {
// Stored dates are read in Germany: summer time starts at 02:00 on the last
// Sunday of March (the hour to 03:00 is skipped) and ends at 03:00 on the
// last Sunday of October (the hour from 02:00 comes twice).
class SqlDatesInGermany : public SqlConnectionTest {
private:
    // As a member of the fixture it covers the whole test body, including the conversions done by
    // the test itself.
    ScopedTimeZone FGermany{"Europe/Berlin"};
};
} // namespace

TEST_F(SqlDatesInGermany, DayNumbersAndTextsKeepTheirClockTimeOnTheSummerTimeDays) {
    struct Case {
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {QDate(2024, 3, 31), QTime(1, 30)},
        {QDate(2024, 3, 31), QTime(3, 30)},
        {QDate(2024, 3, 31), QTime(23, 59, 59, 500)},
        {QDate(2024, 10, 27), QTime(2, 30)}, // the hour that comes twice
        {QDate(2024, 10, 27), QTime(12, 0)},
        {QDate(2024, 7, 1), QTime(0, 0)},
        {QDate(1950, 1, 1), QTime(6, 0)},
    };
    SqlConnection c;
    c.Open(Path("dates.db"));
    c.ExecSQL(QStringLiteral("CREATE TABLE t (n FLOAT, s TEXT);"));
    for (const Case& k : cases) {
        // Date and time add up to a day number whose fraction is the clock time: 12:00 adds 0.5,
        // 06:00 adds 0.25. No time zone enters the sum, so a day of 23 or 25 hours must not shift
        // the time read back.
        const double value = DateToDateTime(k.date) + TimeToDateTime(k.time);
        SqlQuery q(&c);
        q.SetSQL(QStringLiteral("INSERT INTO t VALUES (:N, :S)"));
        q.BindFloat(QStringLiteral("N"), value);
        // The text holds the same clock time down to the millisecond, for the row with
        // 23:59:59.500.
        q.BindText(QStringLiteral("S"), k.date.toString(Qt::ISODate) + u' ' +
                                            k.time.toString(QStringLiteral("hh:mm:ss.zzz")));
        q.ExecSQL();
    }
    SqlQuery q(&c);
    q.SetSQL(QStringLiteral("SELECT n, s FROM t"));
    q.Open();
    // The rows come back in the order they were inserted, so the table is walked in step with
    // them.
    for (const Case& k : cases) {
        SCOPED_TRACE((k.date.toString(Qt::ISODate) + u' ' + k.time.toString()).toStdString());
        ASSERT_FALSE(q.Eof());
        for (const char* field : {"n", "s"}) {
            const QDateTime read = q.FieldAsDateTime(QLatin1String(field));
            ASSERT_TRUE(read.isValid()) << field;
            // Date and time are compared separately. In the hour that comes twice, 02:30 stands
            // for two instants, and either is right here as long as the clock time is kept.
            EXPECT_EQ(read.date(), k.date) << field;
            EXPECT_EQ(read.time(), k.time) << field;
        }
        q.Next();
    }
}

TEST_F(SqlDatesInGermany, TheSkippedHourIsReadNotLost) {
    // The local clock has no 02:30 on 31 March 2024; a value stored for it
    // is read as the time the clock shows after the change, from a number
    // and from a text.
    SqlConnection c;
    c.Open(Path("gap.db"));
    c.ExecSQL(QStringLiteral("CREATE TABLE t (n FLOAT, s TEXT);"));
    SqlQuery q(&c);
    q.SetSQL(QStringLiteral("INSERT INTO t VALUES (:N, :S)"));
    // 2.5 / 24 is 02:30 as a fraction of a day; it is built by hand because this is the time the
    // local clock skips.
    q.BindFloat(QStringLiteral("N"), DateToDateTime(QDate(2024, 3, 31)) + 2.5 / 24);
    q.BindText(QStringLiteral("S"), QStringLiteral("2024-03-31 02:30:00"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("SELECT n, s FROM t"));
    q.Open();
    ASSERT_FALSE(q.Eof());
    for (const char* field : {"n", "s"}) {
        const QDateTime read = q.FieldAsDateTime(QLatin1String(field));
        ASSERT_TRUE(read.isValid()) << field;
        EXPECT_EQ(read.date(), QDate(2024, 3, 31)) << field;
        // The clock jumps from 02:00 to 03:00, so half an hour past the jump is 03:30. Number and
        // text must agree on it.
        EXPECT_EQ(read.time(), QTime(3, 30)) << field;
    }
}
