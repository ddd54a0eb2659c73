/*
 * Tests the life of the settings database against real files on disk: creating, recognising,
 * refusing, locking and closing it, and the German messages that go with each outcome. Prepare
 * comes first in each fixture test, because it builds the program, the data folder, the settings
 * store and the data module but leaves the database closed. DBOpen and DBClose then drive the
 * module, KtProg()->DBOpen tells whether the store can be used, and KtOptions() reads and writes
 * through it. Messages to the user land in the recording Ui and the connection's SQL in Trace, so
 * the tests compare texts and their order instead of windows.
 */
#include "app/shell/kt_db.h"
#include "shell_test_support.h"

#include <QRandomGenerator>

#include <unistd.h>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

// Extends the shell fixture with a prepared but unopened data module and a log of its SQL.
// Preparing is a call of its own and not part of SetUp, so that a test can skip before it or
// repeat it in each round of a loop.
class DataModuleTest : public ShellFixture {
protected:
    // Program, settings store and data module; the database not yet open.
    void Prepare() {
        ASSERT_TRUE(StartProgram());
        // The folder is set and created before anything is opened: SQLite creates a missing file,
        // but not a missing folder.
        KtProg()->SetDataDir(Root() + "/data");
        QDir().mkpath(KtProg()->DataDir());
        KtOptionsStartup();
        Data = std::make_unique<TdmData>();
        // Without a waiting time a locked file fails at once, so the tests with a second
        // connection need not sit out a timeout.
        Data->DBConnection.SetBusyTimeout(0);
        Data->DBConnection.OnTrace = [this](const QString& sql) { Trace << sql; };
    }
    // Holds the statements in the order the hook reported them. It covers Data->DBConnection only,
    // not the extra connections that tests open themselves.
    QStringList Trace;
};

// The key goes in with Open, before the first statement, so the new table is written under it from
// the start. The connection ends with the function and leaves the file free for the test.
void MakeKeyed(const QString& file, const QByteArray& key) {
    kp::SqlConnection c;
    c.Open(file, key);
    c.ExecSQL("CREATE TABLE Textbausteine (KZ TEXT); INSERT INTO Textbausteine VALUES ('a');");
}

// The same size and seed give the same bytes on each run, so a failing case can be repeated.
// bounded(256) yields 0 to 255, the full range of a byte.
QByteArray RandomBytes(int size, quint32 seed) {
    QByteArray b(size, '\0');
    QRandomGenerator gen(seed);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

} // namespace

TEST_F(DataModuleTest, FreshDatabaseGetsTheSettingsTableAndKeepsRows) {
    Prepare();
    bool hookSawTable = false;
    // The hook runs while DBOpen is still at work, which is how it shows the order of the steps.
    // It asks for the name in lower case although the script writes a capital, so TableExists has
    // to ignore case.
    SetTextModuleSetup([&] { hookSawTable = TableExists(Data->DBConnection, "einstellungen"); });
    Data->DBOpen();
    ASSERT_TRUE(KtProg()->DBOpen);
    EXPECT_TRUE(hookSawTable); // the settings store was set up first
    EXPECT_EQ(QFileInfo(DatabaseFile()).fileName(), QStringLiteral("KestoText_Einstellungen.db"));
    // Stops the test here if opening ran fewer statements, because the next two lines index the
    // list.
    ASSERT_GE(Trace.size(), 2);
    EXPECT_EQ(Trace[0], QStringLiteral("SELECT count(*) FROM sqlite_master")); // the proof read
    EXPECT_EQ(Trace[1], QStringLiteral("PRAGMA locking_mode = NORMAL"));

    // The table exactly as the script reads.
    kp::SqlQuery q(&Data->DBConnection);
    q.SetSQL("PRAGMA table_info(\"Einstellungen\")");
    q.Open();
    QStringList columns;
    for (; !q.Eof(); q.Next())
        columns << q.FieldAsString("name") + u' ' + q.FieldAsString("type");
    q.Close();
    EXPECT_EQ(columns, QStringList({"ID INTEGER",
                                    "ParentID INTEGER",
                                    "Nr INTEGER",
                                    "Kategorie VARCHAR(40)",
                                    "Name VARCHAR(150)",
                                    "TYP INTEGER",
                                    "POS INTEGER",
                                    "Statistik INTEGER",
                                    "Aktiv BOOLEAN",
                                    "Standard BOOLEAN",
                                    "Feldname VARCHAR(60)",
                                    "VS VARCHAR(250)",
                                    "VI BIGINT",
                                    "VB BOOLEAN",
                                    "VF FLOAT",
                                    "VD DATE",
                                    "VT TIME",
                                    "VDT TIMESTAMP",
                                    "VC MONEY",
                                    "VTXT TEXT",
                                    "VBLB BLOB"}));

    KtOptions()->WriteDBString("Programm", "Schule", "Gymnasium");
    Trace.clear();
    Data->DBClose();
    EXPECT_FALSE(KtProg()->DBOpen);
    EXPECT_EQ(Trace, QStringList({"BEGIN TRANSACTION", "COMMIT", "PRAGMA optimize"}));

    Data->DBOpen();
    ASSERT_TRUE(KtProg()->DBOpen);
    // The default "-" differs from the stored text, so a row lost between closing and reopening
    // would show.
    EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "-"), QStringLiteral("Gymnasium"));
    EXPECT_TRUE(Ui.AllShown().isEmpty());
}

// Files the settings database must not be: each gives one clear message,
// leaves the store closed (reads give their defaults, writes do nothing)
// and the file exactly as it was.
TEST_F(DataModuleTest, HostileDatabaseFiles) {
    // make writes the file at the path it is given. The table is built before Prepare has set the
    // data folder, so message keeps %1 and the loop fills in the path.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString message;
    };
    // Each message names the file (%1).
    const Case cases[] = {
        {"random bytes", [](const QString& f) { WriteFile(f, RandomBytes(16384, 1)); },
         QStringLiteral("Datenbankfehler 26: Keine gültige Datenbankdatei\nDatei: %1")},
        {"foreign file", [](const QString& f) { WriteFile(f, "%PDF-1.4\n%\xe2\xe3\n1 0 obj\n"); },
         QStringLiteral("Datenbankfehler 26: Keine gültige Datenbankdatei\nDatei: %1")},
        // An encrypted file without its key cannot be told from random bytes.
        {"encrypted", [](const QString& f) { MakeKeyed(f, "geheim"); },
         QStringLiteral("Datenbankfehler 26: Keine gültige Datenbankdatei\nDatei: %1")},
        // A sound database of another program: nothing of ours is added.
        {"foreign database",
         [](const QString& f) {
             kp::SqlConnection c;
             c.Open(f);
             c.ExecSQL("CREATE TABLE Kunden (Name TEXT); INSERT INTO Kunden VALUES ('Meier');");
         },
         QStringLiteral("Die Datei „%1“ ist keine Einstellungsdatenbank von Kesto. Sie bleibt "
                        "unverändert; Kesto arbeitet ohne gespeicherte Einstellungen weiter.")},
        // Another program's database that happens to have a table of
        // our name: its name proves nothing.
        {"foreign database with a table Einstellungen",
         [](const QString& f) {
             kp::SqlConnection c;
             c.Open(f);
             // These columns differ from those of the creation script, so a check for the table's
             // name alone would wrongly accept the file.
             c.ExecSQL("CREATE TABLE Einstellungen (Schluessel TEXT, Wert TEXT); "
                       "INSERT INTO Einstellungen VALUES ('Farbe', 'blau');");
         },
         QStringLiteral("Die Datei „%1“ ist keine Einstellungsdatenbank von Kesto. Sie bleibt "
                        "unverändert; Kesto arbeitet ohne gespeicherte Einstellungen weiter.")},
        // Our tables exactly, beside one of another program's.
        {"our tables and another",
         [](const QString& f) {
             kp::SqlConnection c;
             c.Open(f);
             // Running the program's own script makes this part of the file match, so the extra
             // table alone has to cause the refusal.
             c.ExecSQL(
                 QString::fromUtf8(*LoadDBDataResource("SQL_SQLite_CreateTables_Einstellungen")));
             c.ExecSQL("CREATE TABLE Kunden (Name TEXT);");
         },
         QStringLiteral("Die Datei „%1“ ist keine Einstellungsdatenbank von Kesto. Sie bleibt "
                        "unverändert; Kesto arbeitet ohne gespeicherte Einstellungen weiter.")},
        // Our tables in a file that another program marked as its own.
        {"marked by another program",
         [](const QString& f) {
             kp::SqlConnection c;
             c.Open(f);
             c.ExecSQL(
                 QString::fromUtf8(*LoadDBDataResource("SQL_SQLite_CreateTables_Einstellungen")));
             // application_id lies in the database header and not in a table. The tables stay the
             // same as ours, and only this number, neither 0 nor the program's mark, tells the
             // file apart.
             c.ExecSQL("PRAGMA application_id = 1234");
         },
         QStringLiteral("Die Datei „%1“ ist keine Einstellungsdatenbank von Kesto. Sie bleibt "
                        "unverändert; Kesto arbeitet ohne gespeicherte Einstellungen weiter.")},
        {"damaged",
         [](const QString& f) {
             {
                 // The inner block ends the connection before the file is read back as raw bytes,
                 // so the tables have reached the disk by then.
                 kp::SqlConnection c;
                 c.Open(f);
                 c.ExecSQL("CREATE TABLE t (x); CREATE TABLE u (y);");
             }
             QByteArray bytes = ReadFile(f);
             // The first 100 bytes are SQLite's file header and stay intact, so the file still
             // passes as a database. Bytes 100 to 499 are overwritten, which gives error 11 for a
             // damaged file and not 26 for a file that is no database.
             bytes.replace(100, 400, RandomBytes(400, 2)); // the schema page behind the header
             WriteFile(f, bytes);
         },
         QStringLiteral(
             "Datenbankfehler 11: Dateikennwort ungültig oder Datei defekt.\nDatei: %1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        QFile::remove(DatabaseFile());
        c.make(DatabaseFile());
        // Taken after make and before DBOpen. The same bytes are expected again once opening,
        // reading, writing and closing have all been tried.
        const QByteArray before = ReadFile(DatabaseFile());
        Data->DBOpen();
        EXPECT_FALSE(KtProg()->DBOpen);
        EXPECT_FALSE(Data->DBConnection.IsOpen());
        EXPECT_EQ(Ui.Plain, QStringList({c.message.arg(DatabaseFile())}))
            << Ui.Plain.join("|").toStdString();
        EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "Vorgabe"),
                  QStringLiteral("Vorgabe"));
        EXPECT_EQ(KtOptions()->ReadDBInteger("Programm", "Zahl", 7), 7);
        KtOptions()->WriteDBString("Programm", "Schule", "x");
        // Closing runs although nothing is open. The checks after it expect no changed byte and no
        // second message.
        Data->DBClose();
        EXPECT_EQ(ReadFile(DatabaseFile()), before);
        EXPECT_EQ(Ui.Plain.size(), 1);
        // Replaces the fixture by hand between rounds. Without the emptied Ui the next round would
        // still find this round's message, and its comparison with a list of one would fail. SetUp
        // also runs after the last round, so that the TearDown called by GoogleTest finds a
        // fixture that is set up.
        TearDown();
        Ui = TRecordingUi();
        SetUp();
    }
}

namespace {
int64_t Pragma(const QString& file, const char* name) {
    kp::SqlConnection c;
    c.Open(file, {}, kp::SqlOpenMode::ReadOnly);
    kp::SqlQuery q(&c);
    q.SetSQL(QStringLiteral("PRAGMA ") + name);
    q.Open();
    return q.FieldAsInteger(QString::fromLatin1(name));
}
} // namespace

// The program's databases carry a mark of their own in the SQLite header
// (application id "KTXT", and the layout's version): a new file gets it,
// and so does a file of an earlier version without it, once its tables are
// recognised as ours exactly; its rows stay.
TEST_F(DataModuleTest, OwnDatabasesAreMarked) {
    // 4B, 54, 58 and 54 are the ASCII codes of K, T, X and T, with the first letter in the highest
    // byte.
    constexpr int64_t kMark = 0x4B545854;
    Prepare();
    Data->DBOpen();
    ASSERT_TRUE(KtProg()->DBOpen);
    // Closed first, so that the mark is read from the file on disk and not through the module's
    // own connection.
    Data->DBClose();
    EXPECT_EQ(Pragma(DatabaseFile(), "application_id"), kMark);
    EXPECT_EQ(Pragma(DatabaseFile(), "user_version"), 1);

    QFile::remove(DatabaseFile());
    {
        // As an earlier version left it: the tables of both scripts, a row,
        // no mark.
        kp::SqlConnection c;
        c.Open(DatabaseFile());
        // The scripts run on a bare connection, past the data module, so nothing here sets the
        // mark.
        for (const char* script :
             {"SQL_SQLite_CreateTables_Einstellungen", "SQL_SQLite_CreateTables_Textbau"})
            c.ExecSQL(QString::fromUtf8(*LoadDBDataResource(script)));
        c.ExecSQL("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('Programm', 'Schule', "
                  "'Realschule')");
    }
    // An unmarked SQLite file answers 0. Without this check the comparison at the end could pass
    // on a file that had carried the mark from the start.
    ASSERT_EQ(Pragma(DatabaseFile(), "application_id"), 0);
    Data->DBOpen();
    ASSERT_TRUE(KtProg()->DBOpen) << Ui.AllShown().join('|').toStdString();
    EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "-"), QStringLiteral("Realschule"));
    Data->DBClose();
    EXPECT_EQ(Pragma(DatabaseFile(), "application_id"), kMark);
    EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join('|').toStdString();
}

// The path leads through an ordinary file, so neither the folder nor the database can be created,
// not even by root. SQLite reports this as code 14.
TEST_F(DataModuleTest, DataFolderThatCannotHoldTheFile) {
    Prepare();
    WriteFile(Root() + "/blocked", "x");
    KtProg()->SetDataDir(Root() + "/blocked/Daten"); // a file stands where the folder should be
    Data->DBOpen();
    EXPECT_FALSE(KtProg()->DBOpen);
    EXPECT_EQ(Ui.Plain, QStringList({"Datenbankfehler 14: Die Datei kann nicht geöffnet oder "
                                     "angelegt werden.\nDatei: " +
                                     DatabaseFile()}));
}

// An empty folder and a relative one must both give an empty file name. A relative path would
// otherwise resolve against whatever folder the process happens to run in and leave a database
// there.
TEST_F(DataModuleTest, NoDataFolderMakesNoDatabaseInTheCurrentFolder) {
    // Run in a folder of the test's own: nothing may appear there.
    const QString here = Root() + "/cwd";
    QDir().mkpath(here);
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here));
    for (const char* folder : {"", "Daten/"}) {
        SCOPED_TRACE(folder);
        Prepare();
        // Overrides the valid folder that Prepare has just set.
        KtProg()->SetDataDir(QString::fromLatin1(folder));
        EXPECT_TRUE(Data->DatabaseFileName().isEmpty());
        Data->DBOpen();
        EXPECT_FALSE(KtProg()->DBOpen);
        EXPECT_FALSE(Data->DBConnection.IsOpen());
        // There is no "Datei:" line here, unlike in the other messages with code 14, because there
        // is no file name to show.
        EXPECT_EQ(Ui.Plain, QStringList({"Datenbankfehler 14: Die Datei kann nicht geöffnet oder "
                                         "angelegt werden."}));
        // The stores stay without database.
        EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "Vorgabe"),
                  QStringLiteral("Vorgabe"));
        EXPECT_TRUE(QDir(here).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << QDir(here)
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                   .join(' ')
                   .toStdString();
        // A new fixture for each round, as in the loop over hostile files, keeps the expected list
        // down to one message.
        TearDown();
        Ui = TRecordingUi();
        SetUp();
    }
    QDir::setCurrent(oldCwd);
}

// An exclusive lock shuts out readers too, so opening fails although it starts with a mere read.
// The notice arrives as an instruction, while Plain, which gets the numbered error texts, stays
// empty.
TEST_F(DataModuleTest, FileLockedByAnotherProgramGivesNotice130) {
    Prepare();
    kp::SqlConnection other;
    // The file does not exist yet: this connection comes first and holds the lock before the
    // module has touched the path.
    other.Open(DatabaseFile());
    other.ExecSQL("BEGIN EXCLUSIVE");
    Data->DBOpen();
    EXPECT_FALSE(KtProg()->DBOpen);
    EXPECT_EQ(Ui.Instructions, QStringList({"Dateneingabe gesperrt (Hinweis 130)"}));
    EXPECT_TRUE(Ui.Plain.isEmpty());
    other.Rollback();
}

// A second running instance holds the file past the busy timeout: the user
// is asked in German whether to try again. "Wiederholen" (once the other
// is done) saves; "Abbrechen" leaves the old value and says nothing more,
// least of all the engine's English text.
TEST_F(DataModuleTest, BusyDatabaseAsksToRetryInGerman) {
    Prepare();
    kp::SqlConnection other; // NORMAL locking lets a second instance in
    other.Open(DatabaseFile());
    // work is the action tried while the other connection holds its lock. retry selects the answer
    // given to the dialog and with it the expected outcome.
    struct Case {
        const char* name;
        std::function<void()> work;
        bool retry;
    };
    const Case cases[] = {
        {"a setting saved, cancelled", [] { KtOptions()->WriteDBInteger("Programm", "Zahl", 2); },
         false},
        {"a setting saved, tried again", [] { KtOptions()->WriteDBInteger("Programm", "Zahl", 3); },
         true},
        {"the database opened, cancelled", [this] { Data->DBOpen(); }, false},
        {"the database opened, tried again", [this] { Data->DBOpen(); }, true},
    };
    for (const Case& k : cases) {
        Data->DBOpen();
        ASSERT_TRUE(KtProg()->DBOpen) << k.name;
        // Written without any lock, this 1 is the old value that a cancelled save has to leave in
        // place. The lists are cleared after it, so that the locked action alone is counted.
        KtOptions()->WriteDBInteger("Programm", "Zahl", 1);
        Ui.Tasks.clear();
        Ui.Instructions.clear();
        Ui.Plain.clear();
        // The case's name decides what kind of round this is: with "opened" in it DBOpen is
        // tested, otherwise a write. A renamed case has to keep that word.
        const bool opening = QString::fromLatin1(k.name).contains("opened");
        if (opening) Data->DBClose();
        // IMMEDIATE takes the write lock but lets the module, which is already open, go on
        // reading. EXCLUSIVE blocks reading as well, which is needed to stop an opening at its
        // first query.
        other.ExecSQL(opening ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
        // Plays the user and the other program at once. For a retry it releases the lock before it
        // answers, so the second attempt gets through. The answer is the number of the first
        // command link plus the link's index, so "Wiederholen" adds 0 and "Abbrechen" adds 1.
        Ui.AnswerTask = [&](const TTaskMessage& m) {
            if (k.retry && other.InTransaction()) other.Rollback();
            return kTaskFirstCommandLink +
                   (m.CommandLinks.indexOf(k.retry ? "Wiederholen" : "Abbrechen"));
        };
        k.work();
        // The hook refers to this round's case, so it is removed before the round ends.
        Ui.AnswerTask = nullptr;
        // After a cancelled round the lock is still held and would get in the way of the reading
        // and closing below.
        if (other.InTransaction()) other.Rollback();
        ASSERT_EQ(Ui.Tasks.size(), 1u) << k.name;
        EXPECT_EQ(Ui.Tasks[0].Instruction, QStringLiteral("Dateneingabe gesperrt (Hinweis 130)"));
        EXPECT_EQ(Ui.Tasks[0].CommandLinks, QStringList({"Wiederholen", "Abbrechen"}));
        EXPECT_TRUE(Ui.Tasks[0].Content.contains(DatabaseFile())) << k.name;
        EXPECT_TRUE(Ui.Plain.isEmpty()) << k.name << ": " << Ui.Plain.join('|').toStdString();
        if (opening) {
            EXPECT_EQ(KtProg()->DBOpen, k.retry) << k.name;
        } else {
            // A retry stores 3 and a cancelled save keeps 1. The 2 of the cancelled case must not
            // turn up.
            EXPECT_EQ(KtOptions()->ReadDBInteger("Programm", "Zahl", 0), k.retry ? 3 : 1) << k.name;
        }
        Data->DBClose();
    }
}

TEST_F(DataModuleTest, ReadOnlyFileReadsAndReportsWrites) {
    Prepare();
    Data->DBOpen();
    // The first opening is a normal one, because a read-only connection could create neither the
    // file nor this row.
    KtOptions()->WriteDBString("Programm", "Schule", "Realschule");
    Data->DBClose();
    // Set while the database is closed, so it applies to the next DBOpen. No file permission is
    // involved, so the test also works for root.
    Data->SetForceReadOnly(true);
    Data->DBOpen();
    ASSERT_TRUE(KtProg()->DBOpen);
    EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "-"), QStringLiteral("Realschule"));
    KtOptions()->WriteDBString("Programm", "Schule", "Gymnasium");
    ASSERT_FALSE(Ui.Plain.isEmpty());
    EXPECT_EQ(Ui.Plain[0],
              QStringLiteral("Datenbankfehler 8: Sie haben keine Zugriffsrechte auf die Datei.") +
                  "\nDatei: " + DatabaseFile());
    // The refused write must not show in later reads either: the stored text still counts.
    EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "-"), QStringLiteral("Realschule"));
}

// Sets up a commit that cannot succeed. The reader keeps a shared lock through its open query
// while the module has a transaction with a new row. In SQLite's rollback-journal mode a commit
// needs the file to itself, so COMMIT fails, and DBClose has to go on with ROLLBACK without
// telling the user.
TEST_F(DataModuleTest, ClosingIsSilentEvenWhenTheCommitFails) {
    Prepare();
    Data->DBOpen();
    KtOptions()->WriteDBString("Programm", "A", "1");
    kp::SqlConnection reader;
    reader.Open(DatabaseFile());
    reader.ExecSQL("BEGIN; SELECT count(*) FROM Einstellungen;"); // holds a shared lock
    kp::SqlQuery hold(&reader);
    hold.SetSQL("SELECT * FROM Einstellungen");
    hold.Open();
    // Starts a transaction directly on the module's connection, which gives closing something to
    // commit.
    Data->DBConnection.ExecSQL("BEGIN; INSERT INTO Einstellungen (Kategorie) VALUES ('offen');");
    Trace.clear();
    Data->DBClose();
    EXPECT_FALSE(Data->DBConnection.IsOpen());
    EXPECT_FALSE(KtProg()->DBOpen);
    EXPECT_TRUE(Trace.contains("COMMIT"));
    EXPECT_TRUE(Trace.contains("ROLLBACK"));
    // The failed commit must not cut closing short: the last step still runs, after the rollback.
    EXPECT_EQ(Trace.last(), QStringLiteral("PRAGMA optimize"));
    EXPECT_TRUE(Ui.AllShown().isEmpty());
    // DBClosing() has to answer false again once DBClose has returned, even after a failed commit.
    EXPECT_FALSE(DBClosing());
}

// Three answers are told apart here: an empty string without any prompt for a file that needs no
// key or does not exist, the entered key, and the text ***Cancel***.
TEST_F(DataModuleTest, SQLitePasswordPrompt) {
    Prepare();
    const QString plain = Root() + "/plain.kttbs";
    {
        kp::SqlConnection c;
        c.Open(plain);
        c.ExecSQL("CREATE TABLE t (x)");
    }
    const QString keyed = Root() + "/keyed.kttbs";
    // The ü takes two bytes in UTF-8, so a key converted in any other way on its path from the
    // prompt to the file would not match.
    MakeKeyed(keyed, QStringLiteral("Schlüssel").toUtf8());
    EXPECT_EQ(GetSQLitePassword(plain), QString());
    EXPECT_EQ(GetSQLitePassword(Root() + "/missing.kttbs"), QString());
    EXPECT_TRUE(Ui.Prompts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Root() + "/missing.kttbs")); // not created

    // One answer is queued for two calls. The first gets it, and the second, with nothing left to
    // enter, ends as cancelled.
    Ui.Answers = {"Schlüssel"};
    const QString key = GetSQLitePassword(keyed);
    EXPECT_EQ(key, QStringLiteral("Schlüssel"));
    EXPECT_EQ(Ui.Prompts, QStringList({"sqlite:" + keyed}));
    EXPECT_EQ(GetSQLitePassword(keyed), QStringLiteral("***Cancel***"));
    EXPECT_TRUE(Ui.Plain.isEmpty()); // the test connection reports nothing

    kp::SqlConnection right;
    right.Open(keyed, key.toUtf8());
    EXPECT_TRUE(TableExists(right, "TEXTBAUSTEINE"));
    kp::SqlConnection wrong;
    int code = 0;
    // The handler keeps the code before Open throws. It is 26, the same as for random bytes: with
    // a wrong key the file cannot be recognised as a database.
    wrong.OnError = [&](const kp::SqlError& e, kp::SqlErrorAction&) { code = e.Code; };
    EXPECT_THROW(wrong.Open(keyed, "falsch"), kp::ESqlError);
    EXPECT_EQ(code, 26);
}

TEST_F(DataModuleTest, ResourceScripts) {
    Prepare();
    Data->DBOpen();
    // An unknown name has to throw and not quietly run nothing. This comes before the test's
    // provider is set, so it checks the normal lookup.
    EXPECT_THROW(RunResourceSQL("SQL_Gibt_Es_Nicht"), kp::EWPException);
    SetDBDataResourceProvider([](const QString& name) -> std::optional<QByteArray> {
        if (name == "Test_Gut")
            return QByteArray(
                "BEGIN TRANSACTION;\nCREATE TABLE IF NOT EXISTS \"Probe\" (x);\nCOMMIT;\n");
        if (name == "Test_Kaputt")
            return QByteArray("BEGIN TRANSACTION;\nCREATE TABLE Probe2 (x);\nKAPUTT;\nCOMMIT;\n");
        return std::nullopt;
    });
    RunResourceSQL("Test_Gut");
    EXPECT_TRUE(TableExists(Data->DBConnection, "probe"));
    // The script breaks off at KAPUTT, when BEGIN and CREATE have already run. The checks below
    // expect the transaction to be rolled back, and Probe2 to be gone with it.
    EXPECT_THROW(RunResourceSQL("Test_Kaputt"), kp::ESqlError);
    EXPECT_FALSE(Data->DBConnection.InTransaction()); // no half script left open
    EXPECT_FALSE(TableExists(Data->DBConnection, "Probe2"));
    EXPECT_FALSE(Data->QY.Active());
    // The compiled script is there as well.
    ASSERT_TRUE(LoadDBDataResource("SQL_SQLite_CreateTables_Einstellungen").has_value());
    EXPECT_TRUE(LoadDBDataResource("SQL_SQLite_CreateTables_Einstellungen")
                    ->startsWith("BEGIN TRANSACTION;\n\n"));
    // The provider is set through a free function and not on the fixture, so it is taken out here
    // before other tests load scripts.
    SetDBDataResourceProvider({});
}

// Codes with a text of their own get the German explanation, and 19 just its number. Code 5,
// SQLite's busy state, gives an empty string, which lets a caller tell it from errors that need a
// message.
TEST(DatabaseErrorText, ByCode) {
    EXPECT_EQ(DatabaseErrorText(11),
              QStringLiteral("Datenbankfehler 11: Dateikennwort ungültig oder Datei defekt."));
    EXPECT_EQ(DatabaseErrorText(8),
              QStringLiteral("Datenbankfehler 8: Sie haben keine Zugriffsrechte auf die Datei."));
    EXPECT_EQ(DatabaseErrorText(26),
              QStringLiteral("Datenbankfehler 26: Keine gültige Datenbankdatei"));
    EXPECT_EQ(DatabaseErrorText(19), QStringLiteral("Datenbankfehler 19"));
    EXPECT_EQ(DatabaseErrorText(5), QString()); // notice 130 instead
}

// Permissions only bind other users than root; as root the same paths are
// covered by the forced read-only mode and the blocked data folder above.
TEST_F(DataModuleTest, PermissionsOfFileAndFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    Prepare();
    Data->DBOpen();
    KtOptions()->WriteDBString("Programm", "Schule", "Realschule");
    Data->DBClose();
    // Only the file loses its write permission, so DBOpen still succeeds and reading works. The
    // write is what fails, with code 8.
    QFile::setPermissions(DatabaseFile(), QFileDevice::ReadOwner);
    Data->DBOpen();
    ASSERT_TRUE(KtProg()->DBOpen);
    EXPECT_EQ(KtOptions()->ReadDBString("Programm", "Schule", "-"), QStringLiteral("Realschule"));
    KtOptions()->WriteDBString("Programm", "Schule", "x");
    ASSERT_FALSE(Ui.Plain.isEmpty());
    EXPECT_TRUE(Ui.Plain[0].startsWith("Datenbankfehler 8"));
    Data->DBClose();
    // Has to come before the folder loses its write permission, because deleting a file needs
    // write access to the folder and not to the file.
    QFile::remove(DatabaseFile());
    // Entering and listing the folder stay possible but creating a file does not, so opening the
    // missing database ends with code 14.
    QFile::setPermissions(KtProg()->DataDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Ui.Plain.clear();
    Data->DBOpen();
    EXPECT_FALSE(KtProg()->DBOpen);
    EXPECT_EQ(Ui.Plain, QStringList({"Datenbankfehler 14: Die Datei kann nicht geöffnet oder "
                                     "angelegt werden.\nDatei: " +
                                     DatabaseFile()}));
    // Write permission comes back at the end, since nothing in the folder could be removed without
    // it.
    QFile::setPermissions(KtProg()->DataDir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
