/*
 * Tests the module store against a real SQLite database: what its set-up creates, and how rows are
 * counted, listed, saved, found, marked and deleted. The store carries state between calls, namely
 * the current collection, group, area and rating and the working record ABaustein, so tests set
 * these first and then compare the stored rows or the lists. Tests that write in several rounds
 * empty the table with DeleteAll(-1) and insert the same rows again each time. The closing test
 * uses a store that has no database at all.
 */
#include "school_test_support.h"

#include "app/shell/kt_db.h"

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class TextModuleStoreTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(KtProg()->DBOpen);
    }
    QStringList Columns(const QString& table) {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("PRAGMA table_info(\"" + table + "\")");
        QStringList c;
        for (q.Open(); !q.Eof(); q.Next())
            c << q.FieldAsString("name") + u' ' + q.FieldAsString("type");
        q.Close();
        return c;
    }
    // Joins the SQL of all tables and indexes into one string, so that a single comparison shows
    // whether anything in the schema changed. Entries without SQL, such as automatic indexes, are
    // skipped by group_concat.
    QString Schema() {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("SELECT group_concat(sql, ';') AS S FROM sqlite_master");
        q.Open();
        const QString s = q.FieldAsString("S");
        q.Close();
        return s;
    }
};

} // namespace

TEST_F(TextModuleStoreTest, ScriptCreatesTheTablesAndIndexOnceThroughTheHook) {
    // DBOpen on a fresh database ran the store's set-up through the hook.
    EXPECT_TRUE(Store().QY.Connection() == &Data->DBConnection);
    struct Case {
        const char* table;
        QStringList columns;
    };
    const Case cases[] = {
        {"Textbausteinsammlungen",
         {"ID INTEGER", "ParentID INTEGER", "Name VARCHAR(150)", "Besitzer VARCHAR(150)",
          "Typ INTEGER", "POS INTEGER", "Aktiv BOOLEAN", "Beschreibung TEXT",
          "Einstellungen BLOB"}},
        {"Textbausteingruppen",
         {"ID INTEGER", "ParentID INTEGER", "SammlungID INTEGER", "Name VARCHAR(150)",
          "Datenfeld VARCHAR(150)", "Typ INTEGER", "POS INTEGER", "M BOOLEAN", "Aktiv BOOLEAN",
          "Beschreibung TEXT"}},
        {"Textbausteine",
         {"ID INTEGER", "SammlungID INTEGER", "GruppeID INTEGER", "Nummer INTEGER",
          "Fachbereich VARCHAR(100)", "Name VARCHAR(150)", "Text TEXT", "Daten BLOB",
          "KZ VARCHAR(40)", "KEY VARCHAR(20)", "Typ INTEGER", "Format VARCHAR(8)", "POS INTEGER",
          "M BOOLEAN", "MI INTEGER", "Wertung INTEGER", "Aktiv BOOLEAN"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Columns(c.table), c.columns) << c.table;
    kp::SqlQuery q(&Data->DBConnection);
    // The index columns come back in key order, collection first and then code.
    q.SetSQL("PRAGMA index_info(\"ixKZ\")");
    QStringList ix;
    for (q.Open(); !q.Eof(); q.Next())
        ix << q.FieldAsString("name");
    q.Close();
    EXPECT_EQ(ix, QStringList({"SammlungID", "KZ"}));

    // Runs the script again over a filled table: the schema must stay the same to the letter and
    // the row must survive, because the script has to be harmless on an existing database.
    const QString before = Schema();
    Insert(1, "a", "x");
    RunResourceSQL(TKtTextbausteine::kScript);
    EXPECT_EQ(Schema(), before);
    EXPECT_EQ(Rows().size(), 1);
}

// The case rules of the other tests rest on this: "abc" finds "ABC", but "ä" and "Ä" are different
// codes.
TEST_F(TextModuleStoreTest, UpperFoldsOnlyAsciiLetters) {
    kp::SqlQuery q(&Data->DBConnection);
    q.SetSQL("SELECT UPPER('abcä') AS U");
    q.Open();
    EXPECT_EQ(q.FieldAsString("U"), QStringLiteral("ABCä"));
    q.Close();
}

TEST_F(TextModuleStoreTest, CodeLookupsUseTheIndexOnUpperCasedCodes) {
    // The imports' lookup is served by an index on the collection and the
    // upper-cased code, not by reading the whole collection.
    kp::SqlQuery q(&Data->DBConnection);
    // SQLite uses an index on an expression only when the query contains that same expression, so
    // UPPER(KZ) has to be written as the index has it. EXPLAIN QUERY PLAN describes the access
    // without running the query.
    q.SetSQL("EXPLAIN QUERY PLAN SELECT ID FROM Textbausteine WHERE (SammlungID=:SammlungID) "
             "AND (UPPER(KZ)=:KZ)");
    q.BindInteger("SammlungID", 1);
    q.BindText("KZ", "ABC");
    QString plan;
    for (q.Open(); !q.Eof(); q.Next())
        plan += q.FieldAsString("detail");
    q.Close();
    EXPECT_TRUE(plan.contains("ixSammlungUpperKZ")) << plan.toStdString();
    // A connection without our function (another tool, another program)
    // keeps that index right only while the library's UPPER folds the same
    // letters as ours.
    kp::SqlConnection plain;
    plain.Open(DatabaseFile());
    kp::SqlQuery u(&plain);
    u.SetSQL("SELECT UPPER('abcäz') AS U");
    u.Open();
    EXPECT_EQ(u.FieldAsString("U"), QStringLiteral("ABCäZ"));
    u.Close();
    Insert(1, "xä", "eins");
    // Written by the plain connection, so its own UPPER computes the index entry for this row.
    plain.ExecSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text) VALUES (1, 'Yä', 'zwei')");
    plain.Close();
    // The upsert finds both rows through the index, whichever connection
    // wrote them.
    Store().ASammlungID = 1;
    // "Xä" and the stored "xä" both fold to "Xä", so the row is updated and takes the new
    // spelling. A missed index entry would show as a third row.
    Store().AddTBString("Xä", "eins neu", "", 0);
    Store().AddTBString("yä", "zwei neu", "", 0);
    EXPECT_EQ(Rows(), QStringList({"1|Xä|eins neu||0", "1|yä|zwei neu||0"}));
}

TEST_F(TextModuleStoreTest, CountsAndLists) {
    auto& s = Store();
    EXPECT_EQ(s.TBAnzahl(), 0);
    Insert(3, "a", "t1", "Deutsch");
    Insert(1, "b", "t2", "Mathe");
    Insert(3, "c", "t3", "");
    Insert(1, "d", "t4", "Biologie");
    Insert(10, "e", "t5", "Zeichnen");
    EXPECT_EQ(s.TBAnzahl(), 5);
    s.SetSammlungen();
    // The numbers are in numeric order; sorted as text, "10" would come before "3".
    EXPECT_EQ(s.Sammlungen, QStringList({"1", "3", "10"}));
    struct Case {
        int sammlung;
        QStringList bereiche;
    };
    // Collection 0 stands for all collections, and 7 has no modules. The module with an empty area
    // adds no entry to the list for collection 3.
    const Case cases[] = {
        {1, {"Biologie", "Mathe"}},
        {3, {"Deutsch"}},
        {0, {"Biologie", "Deutsch", "Mathe", "Zeichnen"}},
        {7, {}},
    };
    for (const Case& c : cases) {
        // SetFachbereiche reads the current collection, so it has to be set first.
        s.ASammlungID = c.sammlung;
        s.SetFachbereiche();
        EXPECT_EQ(s.Bereiche, c.bereiche) << c.sammlung;
    }
}

TEST_F(TextModuleStoreTest, DeleteAllRemovesTheCollectionAndRefreshesBothLists) {
    struct Case {
        int del;
        QStringList left, sammlungen, bereiche;
    };
    // -1 deletes every collection; 3 deletes only its own modules and leaves the row of collection
    // 1.
    const Case cases[] = {
        {-1, {}, {}, {}},
        {3, {"1|b|t2|Mathe|0"}, {"1"}, {"Mathe"}},
    };
    for (const Case& c : cases) {
        Store().DeleteAll(-1);
        Insert(3, "a", "t1", "Deutsch");
        Insert(1, "b", "t2", "Mathe");
        Store().ASammlungID = 0;
        // Both lists are filled before the deletion and not by the test afterwards, so "3" and
        // "Deutsch" can vanish only if DeleteAll refreshes them itself.
        Store().SetSammlungen();
        Store().SetFachbereiche();
        Store().DeleteAll(c.del);
        EXPECT_EQ(Rows(), c.left) << c.del;
        EXPECT_EQ(Store().Sammlungen, c.sammlungen) << c.del;
        EXPECT_EQ(Store().Bereiche, c.bereiche) << c.del;
    }
}

TEST_F(TextModuleStoreTest, SavingTheWorkingRecord) {
    struct Case {
        const char* name;
        QString code, text;
        int sammlung;
        bool result;
        QStringList rows;
    };
    // With the ID -1 the row is looked up by code within the record's collection: "abc" overwrites
    // "ABC" in collection 2 but is inserted in collection 5. An empty text is refused and leaves
    // the table as it was.
    const Case cases[] = {
        {"empty text stores nothing", "abc", "", 2, false, {"2|ABC|alt||0", "2|Ä|alt2||0"}},
        {"ASCII case matches", "abc", "neu", 2, true, {"2|abc|neu|B|4", "2|Ä|alt2||0"}},
        {"umlaut case differs",
         "ä",
         "neu",
         2,
         true,
         {"2|ABC|alt||0", "2|Ä|alt2||0", "2|ä|neu|B|4"}},
        {"other collection inserts",
         "abc",
         "neu",
         5,
         true,
         {"2|ABC|alt||0", "2|Ä|alt2||0", "5|abc|neu|B|4"}},
        {"collection 0 becomes 1",
         "",
         "neu",
         0,
         true,
         {"2|ABC|alt||0", "2|Ä|alt2||0", "1||neu|B|4"}},
    };
    for (const Case& c : cases) {
        Store().DeleteAll(-1);
        Insert(2, "ABC", "alt");
        Insert(2, "Ä", "alt2");
        auto& b = Store().ABaustein;
        // Clears the whole record first so that no field set or loaded in the previous round is
        // saved again.
        b.Clear();
        b.Code = c.code;
        b.Text = c.text;
        b.SammlungID = c.sammlung;
        b.Bereich = "B";
        b.Wertung = 4;
        EXPECT_EQ(Store().ABausteinSaveID(-1), c.result) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
    }
    // A stored ID wins over the code; the new area joins the list.
    Store().DeleteAll(-1);
    // The record has the code "y", which no row has, yet the row with code "x" is overwritten
    // because its ID is given.
    const int64_t id = Insert(1, "x", "alt");
    Store().ABaustein.Clear();
    Store().ABaustein.Code = "y";
    Store().ABaustein.Text = "neu";
    Store().ABaustein.Bereich = "Kunst";
    EXPECT_TRUE(Store().ABausteinSaveID(int32_t(id)));
    EXPECT_EQ(Rows(), QStringList({"1|y|neu|Kunst|0"}));
    EXPECT_TRUE(Store().Bereiche.contains("Kunst"));
}

TEST_F(TextModuleStoreTest, UpsertByCodeOrByText) {
    struct Case {
        const char* name;
        QString code, text;
        int sammlung;
        QStringList rows;
    };
    // Without a code the text is the key, and only within the record's collection: "gleich" in
    // collection 2 is untouched while the row in collection 1 is updated.
    const Case cases[] = {
        // the update writes the record's (empty) code too
        {"same text updates", "", "gleich", 1, {"1||gleich||0", "2||gleich||0"}},
        {"other text inserts",
         "",
         "anders",
         1,
         {"1|neu|gleich||0", "2||gleich||0", "1||anders||0"}},
        {"code matches without case", "NEU", "x", 1, {"1|NEU|x||0", "2||gleich||0"}},
    };
    for (const Case& c : cases) {
        Store().DeleteAll(-1);
        Insert(1, "neu", "gleich");
        Insert(2, "", "gleich");
        Store().ABaustein.Clear();
        Store().ABaustein.Code = c.code;
        Store().ABaustein.Text = c.text;
        Store().ABaustein.SammlungID = c.sammlung;
        EXPECT_TRUE(Store().AddTBABaustein()) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
    }
    Store().ABaustein.Clear();
    // A cleared record has neither code nor text, so nothing is stored and the answer is false.
    EXPECT_FALSE(Store().AddTBABaustein());
}

TEST_F(TextModuleStoreTest, LoadingMovesTheFiltersOnlyWhenTheRowExists) {
    auto& s = Store();
    const int64_t id = Insert(4, "kz", "Text", "Deutsch", 3, true);
    // Inserted and deleted again to get an ID that surely has no row.
    const int64_t gone = Insert(4, "weg", "weg");
    s.DeleteBaustein(int32_t(gone));
    s.ASammlungID = 7;
    s.AGruppeID = 2;
    s.ABereich = "Mathe";
    s.AWertung = 5;
    s.ABausteinLoadID(int32_t(gone));
    // When the row is missing, the working record is marked with -1 and takes its collection,
    // group, area and rating from the filters, ready for a new module.
    EXPECT_EQ(s.ABaustein.ID, -1);
    EXPECT_EQ(s.ABaustein.SammlungID, 7);
    EXPECT_EQ(s.ABaustein.GruppeID, 2);
    EXPECT_EQ(s.ABaustein.Bereich, "Mathe");
    EXPECT_EQ(s.ABaustein.Wertung, 5);
    EXPECT_EQ(s.ABereich, "Mathe");

    s.ABausteinLoadID(int32_t(id));
    EXPECT_EQ(s.ABaustein.ID, id);
    EXPECT_EQ(s.ABaustein.SammlungID, 4);
    EXPECT_EQ(s.ABaustein.Code, "kz");
    EXPECT_EQ(s.ABaustein.Text, "Text");
    EXPECT_TRUE(s.ABaustein.M);
    // When the row exists, it goes the other way: the area and rating filters follow the loaded
    // module.
    EXPECT_EQ(s.ABereich, "Deutsch");
    EXPECT_EQ(s.AWertung, 3);
}

TEST_F(TextModuleStoreTest, MarkedModulesMoveInTheCollectionButGoEverywhere) {
    auto& s = Store();
    const int64_t a = Insert(1, "a", "t", "Alt");
    const int64_t b = Insert(2, "b", "t", "Alt");
    Insert(1, "c", "t", "Alt");
    s.BausteinMarkID(int32_t(a), true);
    s.BausteinMarkID(int32_t(b), true);
    s.ASammlungID = 1;
    s.ABaustein.Bereich = "Neu";
    s.BausteinMoveFachbereichMark("Neu");
    // Only "a" moves: "b" is marked but lies in collection 2, and "c" lies in the current
    // collection but is not marked.
    EXPECT_EQ(Rows(), QStringList({"1|a|t|Neu|0", "2|b|t|Alt|0", "1|c|t|Alt|0"}));
    EXPECT_EQ(s.Bereiche, QStringList({"Alt", "Neu"}));
    EXPECT_EQ(s.ABereich, "Neu");
    // Deleting ignores the current collection, so both marked rows go and the count is 2.
    EXPECT_EQ(s.DeleteBausteinAllMark(), 2);
    EXPECT_EQ(Rows(), QStringList({"1|c|t|Alt|0"}));
}

TEST_F(TextModuleStoreTest, FindingByCode) {
    auto& s = Store();
    const int64_t a = Insert(3, "Gut", "t");
    const int64_t u = Insert(2, "Ä", "t");
    struct Case {
        QString code;
        int sammlung;
        int64_t id;
    };
    // The collection -1 searches all of them, any other number only that one, so "gut" is found
    // with -1 but not in collection 2.
    const Case cases[] = {
        {"GUT", 3, a}, {"gut", -1, a}, {"gut", 2, -1}, {"ä", -1, -1}, {"Ä", -1, u}, {"", -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.GetBausteinIDFromCode(c.code, c.sammlung), c.id)
            << c.code.toStdString() << " " << c.sammlung;
    // TBExists takes no collection; it looks in the current one, and the same code is therefore
    // missing once that is 1.
    s.ASammlungID = 3;
    EXPECT_TRUE(s.TBExists("gUt"));
    s.ASammlungID = 1;
    EXPECT_FALSE(s.TBExists("gUt"));
}

TEST_F(TextModuleStoreTest, RecentListKeepsTwentyDistinctMostRecentFirst) {
    auto& s = Store();
    for (int i = 0; i < 25; ++i)
        s.ListeLetzteBausteineAdd(QString("Text %1").arg(i));
    // Of "Text 0" to "Text 24" the five oldest fall off the end, which leaves "Text 24" in front
    // and "Text 5" at the back.
    ASSERT_EQ(s.ListeLetzteBausteine.size(), 20);
    EXPECT_EQ(s.ListeLetzteBausteine.front(), "Text 24");
    EXPECT_EQ(s.ListeLetzteBausteine.back(), "Text 5");
    // Entries that differ only in case count as the same: "Text 10" goes and the new spelling
    // moves to the front, so the size stays 20. The empty text that follows is not recorded.
    s.ListeLetzteBausteineAdd("TEXT 10");
    s.ListeLetzteBausteineAdd("");
    EXPECT_EQ(s.ListeLetzteBausteine.size(), 20);
    EXPECT_EQ(s.ListeLetzteBausteine.front(), "TEXT 10");
    EXPECT_EQ(s.ListeLetzteBausteine.count("Text 10"), 0);
}

// Uses no fixture, so the store never gets a connection. Its calls must answer with "none", "not
// found" and "nothing deleted" instead of failing.
TEST(TextModuleStoreWithoutDatabase, AnswersNeutrally) {
    TKtTextbausteine s;
    EXPECT_EQ(s.TBAnzahl(), 0);
    EXPECT_EQ(s.GetBausteinIDFromCode("x", -1), -1);
    EXPECT_EQ(s.DeleteAll(-1), 0);
}
