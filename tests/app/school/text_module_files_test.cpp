/*
 * Exports text modules to stream, SQLite, dBASE, Excel and text files, imports them again from
 * stream, SQLite and Excel files, and checks bytes, rows and user messages. An export test fills
 * the settings database, opens a selection on the store's QY, calls the exporter, closes QY and
 * then reads the file back. An import test generates a file, imports it and compares Rows() with
 * the expected lines. Messages and prompts collect in the shared Ui object, so a test that runs
 * several imports clears the lists it checks in between. Failures are provoked from outside, by a
 * second connection holding a lock, a trigger, a page limit or a child process with a file size
 * limit, and the earlier data must survive them.
 */
#include "app/school/tbs_stream.h"
#include "app/school/text_module_import_progress.h"
#include "platform/xls_file.h"
#include "school_test_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

// Serves both as the expected result of an export and as the input of an import. The head is a
// parameter so that a test can write a file with a head the import rejects.
QByteArray TbsFile(const std::vector<TKtTextbaustein>& modules, const QString& head) {
    TTbsWriter w;
    w.WriteString(head);
    w.WriteListBegin();
    for (const auto& m : modules)
        m.TBS_Save(w);
    w.WriteListEnd();
    w.WriteString("ENDE");
    return w.Data();
}

TKtTextbaustein Module(const QString& code, const QString& text, const QString& area = {},
                       int rating = 0) {
    TKtTextbaustein m;
    m.Code = code;
    m.Text = text;
    m.Bereich = area;
    m.Wertung = rating;
    return m;
}

// An exchange file with the given rows "collection|code|text|area|rating".
void MakeExchange(const QString& file, const QStringList& rows, const QByteArray& key = {},
                  bool withTable = true) {
    // SQLite creates a missing database file but not its directory, so the directory has to exist
    // before Open.
    QDir().mkpath(QFileInfo(file).absolutePath());
    kp::SqlConnection c;
    c.Open(file, key);
    // Gives a valid database that has no module table, which the import must tell apart from an
    // unreadable file.
    if (!withTable) {
        c.ExecSQL("CREATE TABLE Andere (X INTEGER)");
        return;
    }
    c.ExecSQL("CREATE TABLE Textbausteine (ID INTEGER PRIMARY KEY, M BOOLEAN, SammlungID "
              "INTEGER, GruppeID INTEGER, Nummer INTEGER, Fachbereich VARCHAR(100), Text TEXT, KZ "
              "VARCHAR(40), Format VARCHAR(8), Wertung INTEGER)");
    kp::SqlQuery q(&c);
    // Each row needs all five parts, because f[4] is read without a check. Empty parts are kept by
    // split: "2|leer|||0" gives collection 2, code "leer", empty text, empty area and rating 0. A
    // text containing "|" would shift the fields after it.
    for (const QString& r : rows) {
        const QStringList f = r.split(u'|');
        // The columns not named here stay NULL, except ID, which SQLite assigns itself because it
        // is an INTEGER PRIMARY KEY.
        q.SetSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text, Fachbereich, Wertung) VALUES "
                 "(:S, :K, :T, :B, :W)");
        q.BindInteger("S", f[0].toInt());
        q.BindText("K", f[1]);
        q.BindText("T", f[2]);
        q.BindText("B", f[3]);
        q.BindInteger("W", f[4].toInt());
        q.ExecSQL();
    }
}

class ExchangeFileTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // database that did not open.
        ASSERT_TRUE(KtProg()->DBOpen);
    }
    QString Path(const QString& name) const { return Root() + "/x/" + name; }
    // Hidden files are included so that a leftover temporary or journal file is noticed even if
    // its name starts with a dot. The result is sorted by name, and expected lists must be too.
    QStringList FilesIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

// Covers three things at once: which modules the export selects, the exact bytes it writes, and
// that an import of these bytes restores the same rows. "b" is inserted before "a" to show that
// the file does not follow the order of insertion. Rating 200 is above 127, so reading it as a
// signed byte would turn it negative.
TEST_F(ExchangeFileTest, StreamFileLayoutAndRoundTrip) {
    Insert(1, "b", "Zweiter", "Mathe", 2);
    Insert(1, "a", QString::fromUtf8("Käse mit <Er/Sie>"), "Deutsch", 200);
    // A module with the area "*DEL*" counts as deleted: it is in collection 1 like the others but
    // must be missing from the file.
    Insert(1, "weg", "gelöscht", "*DEL*", 0);
    Insert(4, "c", "anderswo", "", 0);
    Store().OpenExportSelection(1, {}, 0, false);
    Store().ExportTBS(Path("out.tbs"));
    // The exporter reads from the selection opened on QY and leaves closing it to the caller.
    Store().QY.Close();
    const QByteArray bytes = ReadFile(Path("out.tbs"));
    const QByteArray expected =
        TbsFile({Module("a", QString::fromUtf8("Käse mit <Er/Sie>"), "Deutsch", 200),
                 Module("b", "Zweiter", "Mathe", 2)},
                "Textbausteine - V1");
    // Compared as hex so that a failure prints readable text instead of raw control bytes.
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // TbsFile uses the stream writer itself, so a few raw bytes are pinned here independently of
    // it. The head is a string, written as 06, its length and its characters; 0x12 is 18, the
    // length of "Textbausteine - V1". The 01 after it opens the list.
    ASSERT_TRUE(bytes.startsWith(QByteArray::fromHex("0612") + "Textbausteine - V1" + '\x01'));
    // The list ends with 00, followed by the string "ENDE" with its length 4. The size 7 is given
    // because the leading zero byte would otherwise end the literal, and the literal is split
    // because the compiler would read the first E as part of the hex escape.
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x00\x06\x04"
                                          "ENDE",
                                          7)));

    // -1 empties all collections, so the module in collection 4 is gone as well and the rows below
    // can come from the file alone.
    Store().DeleteAll(-1);
    Store().ImportTBS(Path("out.tbs"), 1, 0, {});
    EXPECT_EQ(Rows(), QStringList({QString::fromUtf8("1|a|Käse mit <Er/Sie>|Deutsch|200"),
                                   "1|b|Zweiter|Mathe|2"}));
}

// Collection 9 has no modules. An empty selection must not leave an empty or head-only file
// behind.
TEST_F(ExchangeFileTest, StreamExportOfNothingWritesNoFile) {
    Store().OpenExportSelection(9, {}, 0, false);
    Store().ExportTBS(Path("leer.tbs"));
    Store().QY.Close();
    EXPECT_FALSE(QFileInfo::exists(Path("leer.tbs")));
}

// Each case gives the rows, the plain messages and whether ETbsReadError reaches the caller. A
// wrong head is told to the user without an exception, while a file that breaks off raises one.
TEST_F(ExchangeFileTest, StreamImportCases) {
    struct Case {
        const char* name;
        QByteArray file;
        int sammlung;
        QString area;
        QStringList rows, plain;
        bool raises;
    };
    // "z" has no text and is missing from all expected results. "Y" differs from the stored "y" in
    // letter case: in collection 1 it updates that row and takes over the new spelling, while in
    // collection 3 it is inserted as a new row. The last 7 bytes are the list end and "ENDE", so
    // cutting 20 bytes removes them and 13 more, which ends the file inside "z", after "x" and "Y"
    // are complete.
    const QByteArray good =
        TbsFile({Module("x", "eins", "A", 1), Module("Y", "zwei", "", 0), Module("z", "", "", 0)},
                "Textbausteine - V1");
    // Before each case: "X" in collection 9 and "y" in collection 1.
    const Case cases[] = {
        {"into collection 3 with an area",
         good,
         3,
         "Fach",
         {"9|X|alt||0", "1|y|alt||0", "3|x|eins|Fach|1", "3|Y|zwei|Fach|0"},
         {},
         false},
        {"collection 0 means 1, existing code updated",
         good,
         0,
         "",
         {"9|X|alt||0", "1|Y|zwei||0", "1|x|eins|A|1"},
         {},
         false},
        {"wrong head",
         TbsFile({Module("x", "eins")}, "Textbausteine - V2"),
         1,
         "",
         {"9|X|alt||0", "1|y|alt||0"},
         {"Ungültiges Format der Textbausteindatei"},
         false},
        {"cut in the middle keeps the modules before",
         good.left(good.size() - 20),
         1,
         "",
         {"9|X|alt||0", "1|Y|zwei||0", "1|x|eins|A|1"},
         {},
         true},
    };
    for (const Case& c : cases) {
        Store().DeleteAll(-1);
        Insert(9, "X", "alt");
        Insert(1, "y", "alt");
        // Messages add up in Ui, so without this a case would also see those of the case before.
        Ui.Plain.clear();
        WriteFile(Path("in.tbs"), c.file);
        bool raised = false;
        try {
            Store().ImportTBS(Path("in.tbs"), c.sammlung, 0, c.area);
        } catch (const ETbsReadError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
        EXPECT_EQ(Ui.Plain, c.plain) << c.name;
        // The wait cursor must be gone even in the case that ends with an exception, otherwise it
        // would stay over the whole application.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.name;
    }
}

TEST_F(ExchangeFileTest, SQLiteExportWritesAPlainFileWithTheTenColumns) {
    Insert(2, "kz", QString::fromUtf8("Größe"), "Physik", 4);
    Insert(3, "anders", "t", "", 0);
    Store().OpenExportSelection(2, {}, 0, false);
    Store().ExportSQLite(Path("out.kttbs"));
    // After the export the selection is either closed or at its end, which shows that the exporter
    // read it to the last row.
    EXPECT_FALSE(Store().QY.Active() && !Store().QY.Eof());
    Store().QY.Close();
    kp::SqlConnection c;
    c.Open(Path("out.kttbs")); // empty key
    kp::SqlQuery q(&c);
    // table_info returns the columns in the order of their declaration, so the comparison checks
    // the order as well as names and types.
    q.SetSQL("PRAGMA table_info(\"Textbausteine\")");
    QStringList cols;
    for (q.Open(); !q.Eof(); q.Next())
        cols << q.FieldAsString("name") + u' ' + q.FieldAsString("type");
    q.Close();
    EXPECT_EQ(cols,
              QStringList({"ID INTEGER", "M BOOLEAN", "SammlungID INTEGER", "GruppeID INTEGER",
                           "Nummer INTEGER", "Fachbereich VARCHAR(100)", "Text TEXT",
                           "KZ VARCHAR(40)", "Format VARCHAR(8)", "Wertung INTEGER"}));
    q.SetSQL("SELECT SammlungID, KZ, Text, Fachbereich, Wertung, Nummer, M FROM Textbausteine");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldAsString("KZ"), "kz");
    EXPECT_EQ(q.FieldAsString("Text"), QString::fromUtf8("Größe"));
    EXPECT_EQ(q.FieldAsInteger("SammlungID"), 2);
    // Insert was given no number and the file holds 0 for it, whereas M is expected to be NULL and
    // not 0.
    EXPECT_EQ(q.FieldAsInteger("Nummer"), 0);
    EXPECT_TRUE(q.FieldIsNull("M"));
    // A second row would be the module of collection 3, which the selection of collection 2 must
    // exclude.
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.Close();
    // Nothing but the target may remain in the directory, so a temporary file used on the way
    // would have to be removed or renamed by now.
    EXPECT_EQ(FilesIn(Root() + "/x"), QStringList({"out.kttbs"}));
}

// A collection of -1 or 0 keeps the collection stored in each row; another number sends all rows
// there. The row "leer" has no text and is left out in each case.
TEST_F(ExchangeFileTest, SQLiteImportCases) {
    const QStringList fileRows = {"2|abc|neu A||3", "4|d|neu D|Bio|1", "2|leer|||0"};
    struct Case {
        const char* name;
        int sammlung;
        QString area;
        QStringList rows;
    };
    // A code is matched within its target collection. With -1 the file's "abc" goes to collection
    // 2, so "ABC" in collection 5 stays as it is. With 5 both meet, and the one row becomes
    // "5|abc|neu A|Fach|3": the file's spelling, text and rating, and the area passed in, which
    // also replaces "Bio" for "d".
    const Case cases[] = {
        {"keeps each row's collection",
         -1,
         "",
         {"5|ABC|alt||0", "2|abc|neu A||3", "4|d|neu D|Bio|1"}},
        {"collection field empty counts as 0",
         0,
         "",
         {"5|ABC|alt||0", "2|abc|neu A||3", "4|d|neu D|Bio|1"}},
        {"all into 5, codes matched without ASCII case",
         5,
         "Fach",
         {"5|abc|neu A|Fach|3", "5|d|neu D|Fach|1"}},
    };
    MakeExchange(Path("in.kttbs"), fileRows);
    for (const Case& c : cases) {
        Store().DeleteAll(-1);
        Insert(5, "ABC", "alt");
        Store().ImportSQLite(Path("in.kttbs"), c.sammlung, 0, c.area);
        EXPECT_EQ(Rows(), c.rows) << c.name;
        EXPECT_TRUE(Ui.Tasks.empty()) << c.name;
    }
}

// Collection 0 in the selection exports the modules of all collections, and -1 in the import puts
// each back where it came from.
TEST_F(ExchangeFileTest, SQLiteExportThenImportKeepsTheModules) {
    Insert(2, "a", QString::fromUtf8("Der Schüler <Er/Sie> arbeitet mit."), "Deutsch", 2);
    Insert(3, "b", "Zwei", "", 0);
    Store().OpenExportSelection(0, {}, 0, false);
    Store().ExportSQLite(Path("alle.kttbs"));
    Store().QY.Close();
    QStringList before = Rows();
    Store().DeleteAll(-1);
    Store().ImportSQLite(Path("alle.kttbs"), -1, 0, {});
    QStringList after = Rows();
    before.sort();
    after.sort(); // the file holds the export's order
    EXPECT_EQ(after, before);
}

// Goes through the outcomes for one kind of file: key prompt cancelled, wrong key, right key,
// database without modules, and a complete settings database used as an exchange file.
TEST_F(ExchangeFileTest, SQLiteImportOfKeyedMissingAndForeignFiles) {
    MakeExchange(Path("geheim.kttbs"), {"1|g|geheimer Text||0"}, "geheim");
    // No answer left: the prompt cancels and nothing is stored.
    Store().ImportSQLite(Path("geheim.kttbs"), -1, 0, {});
    EXPECT_TRUE(Rows().isEmpty());
    // The count has to be exactly one: the file asks for its key, and a cancelled prompt is not
    // repeated.
    ASSERT_EQ(Ui.Prompts.size(), 1);
    // The wrong key stores nothing and says why, in German, naming the
    // file (the engine's "file is encrypted or is not a database" stays
    // inside).
    Ui.Answers = {"falsch"};
    Store().ImportSQLite(Path("geheim.kttbs"), -1, 0, {});
    EXPECT_TRUE(Rows().isEmpty());
    ASSERT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    EXPECT_EQ(Ui.Contents, QStringList({"Die Datei „" + Path("geheim.kttbs") +
                                        "“ kann nicht gelesen werden: Das Kennwort ist falsch, "
                                        "oder sie ist keine Datenbank."}));
    // Contents is emptied here, but Instructions still holds the "Fehler" from the wrong key until
    // it is cleared before the next check.
    Ui.Contents.clear();
    Ui.Answers = {"geheim"};
    Store().ImportSQLite(Path("geheim.kttbs"), -1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"1|g|geheimer Text||0"}));

    Ui.Instructions.clear();
    Ui.Contents.clear();
    // The file opens without a key but has no module table, so the user gets a notice ("Hinweis")
    // and not an error.
    MakeExchange(Path("ohne.db"), {}, {}, false);
    Store().ImportSQLite(Path("ohne.db"), -1, 0, {});
    EXPECT_EQ(Ui.Instructions, QStringList({"Hinweis"}));
    EXPECT_EQ(Ui.Contents, QStringList({QString::fromUtf8("Die Datei \"") + Path("ohne.db") +
                                        QString::fromUtf8("\" enthält keine verwendbaren "
                                                          "Textbausteine.")}));

    // The settings database of another installation.
    const QString other = Root() + "/other/KestoText_Einstellungen.db";
    QDir().mkpath(Root() + "/other");
    QFile::copy(DatabaseFile(), other);
    {
        kp::SqlConnection c;
        c.Open(other);
        // Area and rating are not given and stay NULL, which Rows() prints as empty parts:
        // "7|fremd|von dort||" with nothing after the last bar, where a stored 0 would show as
        // "0". The block closes this connection before the import opens the same file.
        c.ExecSQL("DELETE FROM Textbausteine; INSERT INTO Textbausteine (SammlungID, KZ, Text, "
                  "Format) VALUES (7, 'fremd', 'von dort', 'RTF')");
    }
    Store().DeleteAll(-1);
    Store().ImportSQLite(other, -1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"7|fremd|von dort||"}));
}

// An unencrypted exchange file that another program holds locked is said
// to be in use; no key is asked for, and nothing is stored.
TEST_F(ExchangeFileTest, SQLiteImportOfAFileInUseSaysSoAndAsksNoKey) {
    MakeExchange(Path("offen.kttbs"), {"1|o|offener Text||0"});
    kp::SqlConnection locker;
    locker.Open(Path("offen.kttbs"));
    // An exclusive transaction keeps other connections from reading the file, so the import
    // already fails on its first access. It must not take that for a wrong key.
    locker.ExecSQL("BEGIN EXCLUSIVE");
    // An answer is ready so that an unwanted prompt would be answered and recorded in Prompts.
    Ui.Answers = {"irgendwas"};
    Store().ImportSQLite(Path("offen.kttbs"), -1, 0, {});
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Ui.Prompts.isEmpty()) << Ui.Prompts.join('|').toStdString();
    EXPECT_EQ(Ui.Contents, QStringList({"Die Datei „" + Path("offen.kttbs") +
                                        "“ wird gerade von einem anderen Programm verwendet. "
                                        "Bitte schließen Sie es und versuchen Sie es dann noch "
                                        "einmal."}));
    // Once the lock is released the same call succeeds, which shows that the failed attempt left
    // nothing behind that blocks the next one.
    locker.ExecSQL("ROLLBACK");
    locker.Close();
    Ui.Contents.clear();
    Store().ImportSQLite(Path("offen.kttbs"), -1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"1|o|offener Text||0"}));
}

TEST_F(ExchangeFileTest, FailedSQLiteImportIsRolledBackAndSaysSo) {
    {
        QDir().mkpath(Root() + "/x");
        kp::SqlConnection c;
        c.Open(Path("ohnekz.kttbs"));
        // The table has the right name but lacks the column KZ, so the file passes as an exchange
        // file and the import fails while working with it. The message has to name the missing
        // column.
        c.ExecSQL("CREATE TABLE Textbausteine (SammlungID INTEGER, Text TEXT);"
                  "INSERT INTO Textbausteine VALUES (1, 'a'), (1, 'b');");
    }
    Insert(1, "alt", "bleibt");
    Store().ImportSQLite(Path("ohnekz.kttbs"), -1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0"}));
    EXPECT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains("KZ"));
    // A transaction left open would hold its lock and would swallow or block what the store writes
    // next.
    EXPECT_FALSE(Data->DBConnection.InTransaction());

    // A locked settings database: the user is asked in German whether to
    // try again (the question says that "Abbrechen" stores nothing, so
    // nothing more is said after it); the connection is usable afterwards
    // and the earlier modules are all there.
    MakeExchange(Path("gut.kttbs"), {"1|neu|x||0"});
    kp::SqlConnection locker;
    locker.Open(DatabaseFile());
    locker.ExecSQL("BEGIN EXCLUSIVE");
    // With a busy timeout of 0 SQLite reports the lock at once instead of waiting for it, which
    // keeps the test fast.
    Data->DBConnection.SetBusyTimeout(0);
    Ui.Instructions.clear();
    Ui.Contents.clear();
    Ui.Tasks.clear();
    Store().ImportSQLite(Path("gut.kttbs"), -1, 0, {});
    EXPECT_EQ(Ui.Instructions, QStringList({"Dateneingabe gesperrt (Hinweis 130)"}));
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].CommandLinks, QStringList({"Wiederholen", "Abbrechen"}));
    EXPECT_TRUE(Ui.Plain.isEmpty()) << Ui.Plain.join('|').toStdString();
    // The lock also blocks reading, so it has to go before Rows() can look at the table.
    locker.ExecSQL("ROLLBACK");
    locker.Close();
    EXPECT_FALSE(Store().QY.Active());
    EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0"}));
}

namespace {

// Runs `write` in a child process whose files may not grow beyond `limit`
// bytes; the exit code is the child's.
template <typename F> int WithFileSizeLimit(rlim_t limit, F write) {
    const pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ would kill the child, and the exporter would have no chance to handle
        // the failed write.
        signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG
        rlimit l{limit, limit};
        setrlimit(RLIMIT_FSIZE, &l);
        write();
        // _exit skips destructors and exit handlers, so the child does not clean up the database
        // and files that still belong to the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Each exporter must either replace its target completely or leave the earlier file as it was,
// with no partial file beside it. The first loop runs the exports under the limit, the second
// repeats them without one to prove that the data really exceeds it: 40 modules of 4,000
// characters are 160,000 characters against 65,536 bytes.
TEST_F(ExchangeFileTest, FailedExportsKeepTheEarlierFile) {
    // Enough text that the new file cannot stay below the limit.
    for (int i = 0; i < 40; ++i)
        Insert(1, QString("k%1").arg(i), QString(4000, QChar(u'a' + i % 26)));
    struct Case {
        const char* name;
        QStringList files; // the first is the export's target
        void (TKtTextbausteine::*writer)(const QString&);
    };
    // The dBASE export writes two files: the table stays below the limit,
    // its memo file does not; both old files must stay, as a pair.
    const Case cases[] = {
        {"SQLite", {"alt.kttbs"}, &TKtTextbausteine::ExportSQLite},
        {"stream", {"alt.tbs"}, &TKtTextbausteine::ExportTBS},
        {"dBASE", {"alt.dbf", "alt.dbt"}, &TKtTextbausteine::ExportDBF},
        {"Excel", {"alt.xls"}, &TKtTextbausteine::ExportXLS},
        {"text", {"alt.csv"}, &TKtTextbausteine::ExportCSV},
    };
    // The file name is appended in the first loop, so the two files of the dBASE pair differ and
    // an exchange of their contents would be noticed.
    const QByteArray old = QByteArray("earlier file, must survive");
    for (const Case& c : cases) {
        for (const QString& f : c.files)
            WriteFile(Path(f), old + f.toUtf8());
        // Both paths are worked out before the fork, so the child receives plain strings.
        const QString dbFile = DatabaseFile();
        const QString target = Path(c.files[0]);
        const auto writer = c.writer;
        const int rc = WithFileSizeLimit(64 * 1024, [&] {
            // The child reads through its own connection: the parent's
            // stays untouched.
            TKtTextbausteine store;
            // A SQLite connection must not be carried across a fork, because both processes would
            // share its file handles and locks.
            kp::SqlConnection conn;
            conn.Open(dbFile);
            store.QY.SetConnection(&conn);
            store.OpenExportSelection(0, {}, 0, false);
            try {
                (store.*writer)(target);
            } catch (const kp::EWPException&) {
                _exit(3); // raised to the caller, which shows it
            }
            store.QY.Close();
            // The child's Ui is a copy, and what is added to it does not reach the parent. The
            // exit code carries the answer instead: 3 if a message was shown, 4 if the export
            // ended silently. As the copy includes the parent's earlier messages, there must be
            // none before the fork.
            _exit(Ui.Plain.size() + Ui.Tasks.size() > 0 ? 3 : 4);
        });
        EXPECT_EQ(rc, 3) << c.name; // the failure was shown or raised
        QStringList sorted = c.files;
        sorted.sort();
        for (const QString& f : c.files)
            EXPECT_EQ(ReadFile(Path(f)), old + f.toUtf8()) << c.name;
        // Finds temporary files that a failed export left in the directory.
        EXPECT_EQ(FilesIn(Root() + "/x"), sorted) << c.name;
        // Removed so that the listing for the next case holds that case's files alone.
        for (const QString& f : c.files)
            QFile::remove(Path(f));
    }
    // Without a limit the same exports replace the files.
    for (const Case& c : cases) {
        for (const QString& f : c.files)
            WriteFile(Path(f), old);
        Store().OpenExportSelection(0, {}, 0, false);
        (Store().*c.writer)(Path(c.files[0]));
        Store().QY.Close();
        for (const QString& f : c.files)
            EXPECT_NE(ReadFile(Path(f)), old) << c.name << " " << f.toStdString();
        // Bigger than the limit that stopped the child.
        EXPECT_GT(QFileInfo(Path(c.files.back())).size(), 64 * 1024) << c.name;
    }
}

// Pins the text format: code page 1252, CRLF after each row, and no quoting. A semicolon inside a
// value becomes a comma because it would otherwise start a new column, while a line break inside a
// text is written as it is.
TEST_F(ExchangeFileTest, TextExportInCp1252WithSemicolonsReplaced) {
    Insert(1, "a;b", QString::fromUtf8("Zeile eins\r\nZeile zwei"), "Deutsch", 2);
    Insert(1, "c", QString::fromUtf8("Größe; gut"), "", 0);
    {
        // Insert stores a number as rating, so NULL has to be set directly. It must come out as an
        // empty column and not as 0.
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("UPDATE Textbausteine SET Wertung = NULL WHERE KZ = 'c'");
        q.ExecSQL();
    }
    Store().OpenExportSelection(0, {}, 0, false);
    Store().ExportCSV(Path("out.csv"));
    Store().QY.Close();
    // In code page 1252 ü is FC, ö is F6 and ß is DF. The literal is split after DF because the
    // following "e" is a hex digit and would be read as part of the escape.
    const QByteArray expected = QByteArray("K\xfcrzel;Text;Gruppe;Wertung\r\n"
                                           "c;Gr\xf6\xdf"
                                           "e, gut;;\r\n"
                                           "a,b;Zeile eins\r\nZeile zwei;Deutsch;2\r\n");
    EXPECT_EQ(ReadFile(Path("out.csv")), expected);
}

// Saving a single module passes the error on to its caller, while the two imports deal with it
// themselves. In each case the user sees one message and the stored module stays.
TEST_F(ExchangeFileTest, ALockedSettingsDatabaseKeepsEveryModule) {
    Insert(1, "alt", "bleibt");
    WriteFile(Path("in.tbs"),
              TbsFile({Module("neu", "eins"), Module("neu2", "zwei")}, "Textbausteine - V1"));
    {
        kp::XlsSheet s;
        s.Name = "Textbausteine";
        s.SetCell(0, 0, kp::XlsCell::FromText("KZ"));
        s.SetCell(0, 1, kp::XlsCell::FromText("Text"));
        // Three rows, so that a message per row would give 3 instead of the expected 1.
        for (int r = 1; r <= 3; ++r) {
            s.SetCell(r, 0, kp::XlsCell::FromText(QString("x%1").arg(r)));
            s.SetCell(r, 1, kp::XlsCell::FromText("Text"));
        }
        ASSERT_TRUE(kp::WriteXls(Path("in.xls"), s));
    }
    kp::SqlConnection locker;
    locker.Open(DatabaseFile());
    locker.ExecSQL("BEGIN EXCLUSIVE");
    Data->DBConnection.SetBusyTimeout(0);
    struct Case {
        const char* name;
        std::function<void()> run;
        bool raises;
        int messages; // the shell's database error display, or the import's own
    };
    const Case cases[] = {
        {"saving one module",
         [&] {
             Store().ABaustein.Clear();
             Store().ABaustein.Code = "neu";
             Store().ABaustein.Text = "Text";
             Store().ABausteinSaveID(-1);
         },
         true, 1},
        {"stream import: one transaction, rolled back and said once",
         [&] { Store().ImportTBS(Path("in.tbs"), 1, 0, {}); }, false, 1},
        {"Excel import: said once, not once per row",
         [&] { Store().ImportXLS(Path("in.xls"), 1, 0, {}); }, false, 1},
    };
    for (const Case& c : cases) {
        Ui.Tasks.clear();
        bool raised = false;
        try {
            c.run();
        } catch (const kp::EWPException&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises) << c.name;
        EXPECT_EQ(int(Ui.Tasks.size()), c.messages) << c.name;
        // A query left open after the failure could keep a read lock and would get in the way of
        // the next use of QY.
        EXPECT_FALSE(Store().QY.Active()) << c.name;
    }
    locker.ExecSQL("ROLLBACK");
    locker.Close();
    EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0"}));
}

// An encrypted exchange file starts with its random salt, which may hold
// no control character at all: such a file is still asked for its key,
// not refused as text (one encrypted file in six was).
TEST_F(ExchangeFileTest, EncryptedFileWhoseSaltLooksLikeTextIsAskedForItsKey) {
    // These are 16 bytes, the size of the salt at the start of an encrypted SQLite file, and all
    // of them are printable.
    QByteArray bytes = "Salz ohne Steuer";
    // Fills the rest with binary data: 11, 84, 157, 230, 47 and so on. As 73 is odd, 256 steps go
    // through all byte values, control characters included. No real key fits, but the test needs
    // just the prompt, which is cancelled for want of an answer.
    for (int i = 0; bytes.size() < 4096; ++i)
        bytes += char((i * 73 + 11) % 256);
    WriteFile(Path("geheim.kttbs"), bytes);
    Store().ImportSQLite(Path("geheim.kttbs"), -1, 0, {});
    EXPECT_EQ(Ui.Prompts, QStringList({"sqlite:" + Path("geheim.kttbs")}));
    EXPECT_FALSE(Ui.Instructions.contains("Datei kann nicht importiert werden"))
        << Ui.Contents.join('|').toStdString();
}

TEST_F(ExchangeFileTest, FilesThatAreNoModuleFileAreNamedNotAskedForAPassword) {
    // The program's own text export, a newer workbook, a note and a text
    // named like a database: none opens the password prompt; each gets a
    // German message that names what can be imported.
    Insert(1, "alt", "bleibt");
    WriteFile(Path("export.csv"), "K\xfcrzel;Text;Gruppe;Wertung\r\nab;Text;;1\r\n");
    // Starts with the signature of a ZIP archive, which is the container of the newer workbook
    // format.
    WriteFile(Path("liste.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(600, 'x'));
    WriteFile(Path("notiz.txt"), "Liebe Eltern\r\n");
    // Has a database's ending but neither SQLite's header nor a single binary byte, unlike the
    // encrypted file in the test above.
    WriteFile(Path("falsch.db"), QByteArray(2048, 'a'));
    for (const char* name : {"export.csv", "liste.xlsx", "notiz.txt", "falsch.db"}) {
        Ui.Prompts.clear();
        Ui.Instructions.clear();
        Ui.Contents.clear();
        // No handler for a dialog is set up here, so the refusal has to come before the import
        // dialog would open and wait for input.
        Store().ImportFile(Path(QString::fromLatin1(name)), nullptr);
        EXPECT_TRUE(Ui.Prompts.isEmpty()) << name << ": " << Ui.Prompts.join(',').toStdString();
        ASSERT_EQ(Ui.Instructions, QStringList{"Datei kann nicht importiert werden"}) << name;
        EXPECT_TRUE(Ui.Contents[0].contains(QString::fromLatin1(name))) << name;
        // The bracket after "*.xls" ties the check to the end of the list of patterns, so that
        // "*.xlsx" would not satisfy it.
        for (const char* kind : {"*.kttbs", "*.tbs", "*.dbf", "*.xls)"})
            EXPECT_TRUE(Ui.Contents[0].contains(QString::fromLatin1(kind)))
                << name << ": " << Ui.Contents[0].toStdString();
        EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0"})) << name;
        // A newer workbook is told how to save it so that it can be read.
        if (QString::fromLatin1(name).endsWith("xlsx"))
            EXPECT_TRUE(Ui.Contents[0].contains("Excel 97-2003")) << Ui.Contents[0].toStdString();
    }
}

TEST_F(ExchangeFileTest, ThousandsOfModulesInOneTransactionWithAProgressWindow) {
    // 2,000 modules of a stream file and of a workbook; half of them update
    // modules already stored (codes in other letter case), a module without
    // text is left out. The progress window shows while they are stored.
    Insert(1, "TB0", "alt");
    Insert(1, "tb1998", "alt");
    Insert(2, "tb5", "andere Sammlung");
    std::vector<TKtTextbaustein> modules;
    kp::XlsSheet sheet;
    sheet.Name = "Textbausteine";
    sheet.SetCell(0, 0, kp::XlsCell::FromText("KZ"));
    sheet.SetCell(0, 1, kp::XlsCell::FromText("Text"));
    for (int i = 0; i < 2000; ++i) {
        modules.push_back(Module(QString("tb%1").arg(i), QString("Text %1").arg(i)));
        sheet.SetCell(i + 1, 0, kp::XlsCell::FromText(QString("tb%1").arg(i)));
        sheet.SetCell(i + 1, 1, kp::XlsCell::FromText(QString("Text %1").arg(i)));
    }
    // A module without text is in the stream file alone; the workbook has none.
    modules.push_back(Module("leer", ""));
    WriteFile(Path("viele.tbs"), TbsFile(modules, "Textbausteine - V1"));
    ASSERT_TRUE(kp::WriteXls(Path("viele.xls"), sheet));
    for (const char* file : {"viele.tbs", "viele.xls"}) {
        // Both files start from the same state: "TB0" and "tb1998" in collection 1. Of the 2,000
        // codes these two are updated and 1,998 inserted, which gives the 2,000 rows expected
        // below; a match that respected letter case would give 2,002. The module in collection 2
        // stays throughout.
        Store().DeleteAll(1);
        Insert(1, "TB0", "alt");
        Insert(1, "tb1998", "alt");
        QStringList seen;
        QTimer watch;
        // The import runs on this same thread, so the timer can fire just when the import lets Qt
        // process events. An empty `seen` therefore means that the window was not visible at any
        // such moment.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = dynamic_cast<TfrmTBImportProgress*>(w); p && p->isVisible()) {
                    if (seen.isEmpty()) p->grab().save("/tmp/mw_png/tb_import_progress.png");
                    seen << p->CountText();
                }
        });
        watch.start(1);
        Ui.Tasks.clear();
        if (QString(file).endsWith("tbs"))
            Store().ImportTBS(Path(file), 1, 0, {});
        else
            Store().ImportXLS(Path(file), 1, 0, {});
        watch.stop();
        const QStringList rows = Rows("WHERE SammlungID = 1");
        EXPECT_EQ(rows.size(), 2000) << file;
        // "TB0" was inserted first and keeps its place with the new spelling and text, so the row
        // was updated and not deleted and inserted again.
        EXPECT_EQ(rows.first(), "1|tb0|Text 0||0") << file; // updated in place
        EXPECT_TRUE(rows.contains("1|tb1998|Text 1998||0")) << file;
        EXPECT_EQ(Rows("WHERE SammlungID = 2"), QStringList{"2|tb5|andere Sammlung||0"}) << file;
        EXPECT_TRUE(Ui.Tasks.empty()) << file;
        EXPECT_FALSE(seen.isEmpty()) << file;
        if (!seen.isEmpty()) EXPECT_TRUE(seen.last().startsWith("Baustein ")) << file;
        EXPECT_FALSE(Data->DBConnection.InTransaction()) << file;
    }
}

TEST_F(ExchangeFileTest, AFailedImportLeavesTheCollectionOrNamesWhatWasLeftOut) {
    Insert(1, "alt", "bleibt");
    {
        kp::SqlQuery q(&Data->DBConnection);
        // ABORT undoes the refused INSERT but leaves the surrounding transaction open, so the
        // import can go on with the next module and commit the rest.
        q.SetSQL("CREATE TRIGGER kein_kaputt BEFORE INSERT ON Textbausteine "
                 "WHEN NEW.KZ = 'kaputt' BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
        q.ExecSQL();
    }
    // One module refused: the others are stored, the message counts both
    // and names the one left out.
    WriteFile(Path("in.tbs"), TbsFile({Module("eins", "Text eins"), Module("kaputt", "zwei"),
                                       Module("drei", "Text drei")},
                                      "Textbausteine - V1"));
    Store().ImportTBS(Path("in.tbs"), 1, 0, {});
    EXPECT_EQ(Rows(),
              QStringList({"1|alt|bleibt||0", "1|eins|Text eins||0", "1|drei|Text drei||0"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains(QString::fromUtf8("Übernommen wurden 2 Bausteine")))
        << Ui.Contents[0].toStdString();
    EXPECT_TRUE(Ui.Contents[0].contains("kaputt"));

    // The disk full halfway: nothing of the file is stored, and the
    // message says that the collection is as it was.
    {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("DROP TRIGGER kein_kaputt");
        q.ExecSQL();
    }
    // 3,000 texts of 200 characters are 600,000 characters, far more than 20 additional pages hold
    // at SQLite's default of 4,096 bytes each (81,920 bytes).
    std::vector<TKtTextbaustein> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(Module(QString("m%1").arg(i), QString(200, QChar(u'a' + i % 26))));
    WriteFile(Path("viele.tbs"), TbsFile(many, "Textbausteine - V1"));
    {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("PRAGMA page_count");
        q.Open();
        const int64_t pages = q.FieldAsInteger("page_count");
        q.Close();
        // SQLite keeps max_page_count for the connection and not in the file, so it must be set on
        // the connection the import writes through. Reaching it gives the same error as a full
        // disk.
        Data->DBConnection.ExecSQL(QString("PRAGMA max_page_count = %1").arg(pages + 20));
    }
    const QStringList before = Rows();
    Ui.Contents.clear();
    Store().ImportTBS(Path("viele.tbs"), 1, 0, {});
    // Unlike the single refused module, a full database affects the whole import: modules that
    // fitted before the limit are rolled back too.
    EXPECT_EQ(Rows(), before);
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains(QString::fromUtf8("unverändert")))
        << Ui.Contents[0].toStdString();
    EXPECT_FALSE(Data->DBConnection.InTransaction());
}
