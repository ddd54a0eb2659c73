#include "platform/dbase_file.h"
#include "school_test_support.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class DbaseExchangeTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        ASSERT_TRUE(KtProg()->DBOpen);
    }
    QString Path(const QString& name) const { return Root() + "/x/" + name; }
};

} // namespace

TEST_F(DbaseExchangeTest, ExportWritesTheLayoutInCodePage850) {
    const QString longCode = "abcdefghijklmnopqrstuvwxy"; // 25 characters
    Insert(2, longCode, QString::fromUtf8("Größe ä"), QString::fromUtf8("Bär"), 3, true);
    Store().OpenExportSelection(0, {}, 0, false);
    Store().ExportDBF(Path("out.dbf"));
    Store().QY.Close();
    EXPECT_EQ(Ui.Beeps, 1);
    const QByteArray dbf = ReadFile(Path("out.dbf"));
    const QByteArray dbt = ReadFile(Path("out.dbt"));
    ASSERT_GT(dbf.size(), 32 + 9 * 32 + 1);
    EXPECT_EQ(uint8_t(dbf[29]), 0x10);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(dbf.constData() + 4), 1u);
    struct Field {
        const char* name;
        char type;
        int width;
    };
    const Field fields[] = {{"M", 'L', 1},       {"SAMMLUNG", 'N', 9},     {"GRUPPE", 'N', 9},
                            {"NUMMER", 'N', 9},  {"FACHBEREIC", 'C', 100}, {"KZ", 'C', 20},
                            {"WERTUNG", 'N', 9}, {"TITEL", 'C', 200},      {"TEXT", 'M', 10}};
    int recordLength = 1;
    for (int i = 0; i < 9; ++i) {
        const QByteArray d = dbf.mid(32 + 32 * i, 32);
        EXPECT_EQ(QByteArray(d.constData()), QByteArray(fields[i].name)) << i;
        EXPECT_EQ(d[11], fields[i].type) << fields[i].name;
        EXPECT_EQ(uint8_t(d[16]), fields[i].width) << fields[i].name;
        recordLength += fields[i].width;
    }
    EXPECT_EQ(dbf[32 + 9 * 32], '\x0D');
    EXPECT_EQ(qFromLittleEndian<uint16_t>(dbf.constData() + 10), recordLength);
    const QByteArray record = dbf.mid(32 + 9 * 32 + 1, recordLength);
    EXPECT_EQ(record.mid(1, 1), "T");
    EXPECT_EQ(record.mid(2, 9), "        2");
    EXPECT_EQ(record.mid(29, 3), QByteArray("B\x84r")); // "ä" in code page 850
    EXPECT_EQ(record.mid(129, 20), longCode.left(20).toLatin1());
    EXPECT_TRUE(dbf.endsWith('\x1A'));
    EXPECT_TRUE(dbt.contains(QByteArray("Gr\x94\xe1"
                                        "e \x84")));
}

TEST_F(DbaseExchangeTest, ExportThenImportKeepsCodesTextsAndRatings) {
    Insert(2, "a", QString::fromUtf8("Der Schüler <Er/Sie>"), "Deutsch", 3);
    Insert(2, "b", QString(700, u'x'), "Mathe", 0); // a memo over two blocks
    Store().OpenExportSelection(0, {}, 0, false);
    Store().ExportDBF(Path("rund.dbf"));
    Store().QY.Close();
    Store().DeleteAll(-1);
    Insert(4, "A", "alt");
    Store().ImportDBF(Path("rund.dbf"), 4, 0, "Fach");
    EXPECT_EQ(Rows(), QStringList({QString::fromUtf8("4|a|Der Schüler <Er/Sie>|Fach|3"),
                                   "4|b|" + QString(700, u'x') + "|Fach|0"}));
    EXPECT_TRUE(Ui.Tasks.empty());
}

TEST_F(DbaseExchangeTest, HostileAndIncompleteTablesKeepTheStore) {
    Insert(1, "alt", "bleibt");
    kp::DbfTable t;
    t.Fields = {{"KZ", 'C', 10, 0}, {"TEXT", 'C', 20, 0}};
    t.Records = {{"k1", "eins"}, {"k2", "zwei"}};
    kp::DbfFiles files = kp::BuildDbf(t);
    // The header claims a million records; only the two there are read,
    // and the user learns that the rest is missing.
    qToLittleEndian<uint32_t>(1000000, files.Dbf.data() + 4);
    WriteFile(Path("viel.dbf"), files.Dbf);
    Store().ImportDBF(Path("viel.dbf"), 1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0", "1|k1|eins||", "1|k2|zwei||"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains("999998 Datensätze fehlen"))
        << Ui.Contents[0].toStdString();

    // Without the code field nothing is stored, and the user is told.
    kp::DbfTable noCode;
    noCode.Fields = {{"TEXT", 'C', 20, 0}};
    noCode.Records = {{"eins"}};
    ASSERT_TRUE(kp::WriteDbf(Path("ohnekz.dbf"), noCode));
    Store().ImportDBF(Path("ohnekz.dbf"), 1, 0, {});
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(Ui.Instructions, QStringList({"Hinweis", "Fehler"}));

    // Bytes that are no table at all: refused, and the user is told.
    WriteFile(Path("text.dbf"), "just some text, no table");
    Store().ImportDBF(Path("text.dbf"), 1, 0, {});
    EXPECT_EQ(Rows().size(), 3);
    ASSERT_EQ(Ui.Contents.size(), 3);
    EXPECT_TRUE(Ui.Contents[2].contains(kp::kDbfNotATable)) << Ui.Contents[2].toStdString();
    EXPECT_TRUE(Ui.Contents[2].contains("text.dbf")) << Ui.Contents[2].toStdString();
}

// The shared reproducers: work bounded by the files' sizes, and a word to
// the user. Before, the overlapping memos took 51 s, 2.1 GB of memory and
// grew the settings database by 1.08 GB; the empty fields took 37 s and
// 555 MB and imported nothing without a word.
TEST_F(DbaseExchangeTest, DamagedTablesAreBoundedAndTold) {
    const QString dir =
        qEnvironmentVariable("KESTO_SOURCE_DIR") + "/tests/platform/exchange_files/";
    Insert(1, "alt", "bleibt");

    // 511 records name blocks 1 to 511 of a memo file whose texts have no
    // end mark: each runs to the next one's block and is cut there.
    QDir().mkpath(Root() + "/x");
    ASSERT_TRUE(QFile::copy(dir + "memo-overlap-256k.dbf", Path("memo.dbf")));
    ASSERT_TRUE(QFile::copy(dir + "memo-overlap-256k.dbt", Path("memo.dbt")));
    Store().ImportDBF(Path("memo.dbf"), 1, 0, {});
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 1 + 511);
    qsizetype stored = 0;
    for (const QString& r : rows)
        stored += r.size();
    EXPECT_LE(stored, 262144 + 511 * 20);
    EXPECT_TRUE(rows[1].startsWith("1|K1|Das ist ein Baustein ohne Ende."))
        << rows[1].left(60).toStdString();
    EXPECT_EQ(Ui.Instructions, QStringList({"Hinweis"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains("510 Texte")) << Ui.Contents[0].toStdString();
    EXPECT_TRUE(Ui.Contents[0].contains("memo.dbf")) << Ui.Contents[0].toStdString();

    // 2,046 fields without room: refused before a record is read.
    Store().DeleteAll(-1);
    Ui.Tasks.clear();
    Ui.Instructions.clear();
    Ui.Contents.clear();
    Store().ImportDBF(dir + "zero-fields-1000.dbf", 1, 0, {});
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains(kp::kDbfNotATable)) << Ui.Contents[0].toStdString();
}

TEST_F(DbaseExchangeTest, WithoutTheSettingsDatabaseOneMessageAndNothingRead) {
    kp::DbfTable t;
    t.Fields = {{"KZ", 'C', 10, 0}, {"TEXT", 'C', 20, 0}};
    for (int i = 0; i < 2000; ++i)
        t.Records.push_back({QString::number(i), "Text"});
    QDir().mkpath(Root() + "/x");
    ASSERT_TRUE(kp::WriteDbf(Path("viele.dbf"), t));
    Data->DBClose();
    Store().ImportDBF(Path("viele.dbf"), 1, 0, {});
    EXPECT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains("nicht geöffnet")) << Ui.Contents[0].toStdString();
}

TEST_F(DbaseExchangeTest, TableMadeByAnotherProgramImports) {
    // python3-dbf wrote it (tests/platform/exchange_files/README.md): its
    // field "SAMMLUNGID" gives the collection when the dialog leaves it
    // open; "FACHBEREIC" is not "Fachbereich", so no subject area comes.
    const QString file = qEnvironmentVariable("KESTO_SOURCE_DIR") +
                         "/tests/platform/exchange_files/textbausteine_dbase.dbf";
    Insert(3, "dbf1", "alt");
    Store().ImportDBF(file, 0, 0, {});
    EXPECT_EQ(
        Rows(),
        QStringList(
            {QString::fromUtf8("3|dbf1|Der Schüler <Er/Sie> liest flüssig vor.||2"),
             "3|DBF2|" +
                 QString::fromUtf8("Größere Aufgaben gelingen öfter; Übung hilft. ").repeated(30) +
                 "||1"}));
    EXPECT_TRUE(Ui.Tasks.empty());
}
