/*
 * Checks which modules are in the table after the database is first opened, depending on the files
 * that lie in the data folder and beside the program. Two helpers build those source files, a
 * stream file and a sample database; each case then starts from a wiped folder, opens the database
 * through TdmData and compares the rows and the messages shown. The data folder and the options
 * have to be set before that opening, since the import runs inside it. A second test imports the
 * sample collection from the source tree and expands each of its modules for both sexes.
 */
#include "app/school/tbs_stream.h"
#include "school_test_support.h"

#include "app/school/school_data.h"
#include "app/shell/kt_db.h"

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

// The stream is a title, a list with one record per code and a closing word. With `cut` the last
// three bytes are missing, which damages the end but leaves the records whole; that is why the
// damaged case still expects module "a" next to the error message.
QByteArray Tbs(const QStringList& codes, bool cut = false) {
    TTbsWriter w;
    w.WriteString("Textbausteine - V1");
    w.WriteListBegin();
    for (const QString& c : codes) {
        TKtTextbaustein m;
        m.Code = c;
        m.Text = "Text " + c;
        m.TBS_Save(w);
    }
    w.WriteListEnd();
    w.WriteString("ENDE");
    return cut ? w.Data().left(w.Data().size() - 3) : w.Data();
}

// Each row is "collection|code|text". The table has no columns for area and rating, so imported
// sample rows show both as empty ("4|k|aus kttbs||"), whereas modules from a stream file show the
// rating 0.
void Sample(const QString& file, const QStringList& rows) {
    kp::SqlConnection c;
    c.Open(file);
    c.ExecSQL("CREATE TABLE Textbausteine (ID INTEGER PRIMARY KEY, SammlungID INTEGER, KZ "
              "VARCHAR(40), Text TEXT)");
    kp::SqlQuery q(&c);
    for (const QString& r : rows) {
        q.SetSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text) VALUES (:S, :K, :T)");
        q.BindInteger("S", r.section(u'|', 0, 0).toInt());
        q.BindText("K", r.section(u'|', 1, 1));
        q.BindText("T", r.section(u'|', 2, 2));
        q.ExecSQL();
    }
}

class TextModuleSetupTest : public StoreFixture {};

} // namespace

TEST_F(TextModuleSetupTest, FirstStartFillsAnEmptyStore) {
    ASSERT_TRUE(StartProgram());
    KtProg()->SetDataDir(Root() + "/data");
    KtOptionsStartup();
    const QString data = Root() + "/data/";
    const QString prog = ProgDir();
    struct Case {
        const char* name;
        QByteArray tbs;   // "Textbausteine.tbs" in the data folder, when not empty
        bool kttbs, db;   // the sample files beside the program
        bool filled;      // a module stored before the set-up
        QStringList rows; // "collection|code|text|area|rating"
        QStringList instructions;
    };
    // Together the cases fix the order of the sources: a stream file wins over the samples, the
    // .kttbs sample wins over the .db one, and a table that already has a row takes nothing from
    // any of them.
    const Case cases[] = {
        {"nothing", {}, false, false, false, {}, {}},
        {"stream file",
         Tbs({"a", "b"}),
         true,
         false,
         false,
         {"1|a|Text a||0", "1|b|Text b||0"},
         {}},
        {"sample keeps its collections",
         {},
         true,
         true,
         false,
         {"4|k|aus kttbs||", "2|l|aus kttbs||"},
         {}},
        {"sample db when only that exists", {}, false, true, false, {"6|d|aus db||"}, {}},
        {"filled table imports nothing", Tbs({"a"}), true, true, true, {"9|alt|bleibt||0"}, {}},
        {"damaged stream file",
         Tbs({"a"}, true),
         false,
         false,
         false,
         {"1|a|Text a||0"},
         {"Fehler Übernahme der Textbausteine"}},
    };
    for (const Case& c : cases) {
        // The last round's data object owns the database connection, so it is released before the
        // folder is deleted.
        Data.reset();
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        // The samples lie beside the program, where wiping the data folder does not reach them;
        // one left over would be imported in the next round.
        QFile::remove(prog + "Mustertextbausteine.kttbs");
        QFile::remove(prog + "Mustertextbausteine.db");
        if (!c.tbs.isEmpty()) WriteFile(data + "Textbausteine.tbs", c.tbs);
        if (c.kttbs) Sample(prog + "Mustertextbausteine.kttbs", {"4|k|aus kttbs", "2|l|aus kttbs"});
        if (c.db) Sample(prog + "Mustertextbausteine.db", {"6|d|aus db"});
        // Creates the table with the program's own script before DBOpen runs, so that the set-up
        // meets a module that is already stored.
        if (c.filled) {
            kp::SqlConnection pre;
            pre.Open(DatabaseFile());
            pre.ExecSQL(QString::fromUtf8(*LoadDBDataResource(TKtTextbausteine::kScript)));
            pre.ExecSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text, Wertung) VALUES (9, "
                        "'alt', 'bleibt', 0)");
        }
        // The recorded messages pile up otherwise, and the check for exactly one content would
        // count earlier rounds.
        Ui.Tasks.clear();
        Ui.Instructions.clear();
        Ui.Contents.clear();
        Data = std::make_unique<TdmData>();
        Data->DBOpen();
        ASSERT_TRUE(KtProg()->DBOpen) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
        EXPECT_EQ(Ui.Instructions, c.instructions) << c.name;
        if (!c.instructions.isEmpty()) {
            ASSERT_EQ(Ui.Contents.size(), 1);
            EXPECT_TRUE(Ui.Contents[0].endsWith("<br><br>" + data + "Textbausteine.tbs"))
                << Ui.Contents[0].toStdString();
            // An index above 0 means that some explanation stands before the blank line and the
            // file path.
            EXPECT_GT(Ui.Contents[0].indexOf("<br><br>"), 0);
        }
        EXPECT_TRUE(Ui.Plain.isEmpty()) << c.name;
    }
}

TEST_F(TextModuleSetupTest, TheShippedSampleCollectionImports) {
    const QString source = qEnvironmentVariable("KESTO_SOURCE_DIR");
    // Without the variable the test fails instead of passing unnoticed with nothing imported.
    ASSERT_FALSE(source.isEmpty());
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(QFile::copy(source + "/resources/textbausteine/Mustertextbausteine.kttbs",
                            ProgDir() + "Mustertextbausteine.kttbs"));
    KtProg()->SetDataDir(Root() + "/data");
    QDir().mkpath(KtProg()->DataDir());
    KtOptionsStartup();
    Data = std::make_unique<TdmData>();
    Data->DBOpen();
    EXPECT_GT(Store().TBAnzahl(), 0);
    EXPECT_EQ(Store().Sammlungen, QStringList({"1", "2"}));
    EXPECT_TRUE(Ui.Tasks.empty());
    // Its modules use placeholders and the "<Er/Sie>" alternatives.
    EXPECT_TRUE(Rows().join(u'\n').contains("<Er/Sie>"));

    // Every module inserted for a pupil reads as a finished sentence: each
    // placeholder is one the lookup fills, for either sex, and no tag is
    // left in angle brackets or swallowed with the word it stood for.
    SchuleStartup();
    for (const char* sex : {"m", "w"}) {
        *KtSchueler() = TKtSchueler();
        KtSchueler()->Vorname = "Anna";
        KtSchueler()->Geschlecht = QString::fromLatin1(sex);
        KtSchueler()->Klasse = "5a";
        KtSchueler()->Stufe = 5;
        for (const QString& row : Rows()) {
            // The text is the third part of "collection|code|text|area|rating".
            const QString raw = row.section(u'|', 2, 2);
            const QString text = TKtTextbausteine::TrimTBString(raw);
            EXPECT_FALSE(text.contains(u'<') || text.contains(u'>'))
                << sex << ": " << text.toStdString();
            // Has to stop the test, because the next check reads the first character and an empty
            // text has none.
            ASSERT_FALSE(text.isEmpty()) << raw.toStdString();
            EXPECT_TRUE(text.front().isUpper()) << sex << ": " << text.toStdString();
            // A tag that named a person or a class is filled, not dropped.
            if (raw.contains(u"<Schülervorname>"))
                EXPECT_TRUE(text.startsWith("Anna ")) << sex << ": " << text.toStdString();
            if (raw.contains(u"<SchülerKlasse>"))
                EXPECT_TRUE(text.contains("Klasse 5a")) << text.toStdString();
        }
    }
    SchuleShutdown();
}
