/*
 * Exercises the exchange of text modules with .xls workbooks in both directions. Export tests fill
 * the database, write the rows selected in the store's query QY and read the file back cell by
 * cell. Import tests take a workbook, built here or by another program, and compare the table
 * through Rows(), which gives collection, code, text, area and rating joined by "|". Messages to
 * the user are collected in Ui, so a silent run can be told from one that reported an error.
 */
#include "platform/xls_file.h"
#include "school_test_support.h"

#include <QDir>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class ExcelExchangeTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // against a closed database.
        ASSERT_TRUE(KtProg()->DBOpen);
        QDir().mkpath(Root() + "/x");
    }
    QString Path(const QString& name) const { return Root() + "/x/" + name; }
    // ExportXLS writes the selection that OpenExportSelection left in QY, so the order of the
    // calls matters and QY is closed only afterwards. With the default sammlung 0, rows of
    // different collections land in one file.
    void Export(const QString& file, int sammlung = 0) {
        Store().OpenExportSelection(sammlung, {}, 0, false);
        Store().ExportXLS(file);
        Store().QY.Close();
    }
    // A workbook of rows of texts ("" leaves the cell out); a text that is
    // a number is written as a number cell.
    void MakeWorkbook(const QString& file, const std::vector<QStringList>& rows) {
        kp::XlsSheet s;
        s.Name = "Textbausteine";
        for (size_t r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < rows[r].size(); ++c) {
                const QString& v = rows[r][c];
                // Only a truly empty string is left out. Blanks such as "  " still become a text
                // cell, which the import case about skipped rows relies on.
                if (v.isEmpty()) continue;
                bool isNumber = false;
                // isNumber is true only if the whole text parses: "2.5" becomes a number cell,
                // "gut" stays text.
                const double n = v.toDouble(&isNumber);
                s.SetCell(int(r), int(c),
                          isNumber ? kp::XlsCell::FromNumber(n) : kp::XlsCell::FromText(v));
            }
        ASSERT_TRUE(kp::WriteXls(file, s));
    }
    // The tests need KESTO_SOURCE_DIR set to the source root. The import ignores a file it cannot
    // find, so a wrong path shows up as missing rows and not as an error.
    static QString Fixture(const char* name) {
        return qEnvironmentVariable("KESTO_SOURCE_DIR") + "/tests/platform/exchange_files/" + name;
    }
};

QString Text(const kp::XlsSheet& s, int row, int col) {
    const kp::XlsCell* c = s.Cell(row, col);
    return c ? c->AsText() : QStringLiteral("<none>");
}

} // namespace

TEST_F(ExcelExchangeTest, ExportWritesTheSheetHeaderRowAndWidths) {
    Insert(1, "b", QString::fromUtf8("Zweiter Text für <Er/Sie>"), "Mathe", 2);
    Insert(1, "a", QString::fromUtf8("Größe"), "Deutsch", 7);
    Insert(2, "c", "Ohne Wertung", "", 0);
    {
        // Insert takes the rating as a number, so an empty rating has to be set by SQL afterwards.
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL("UPDATE Textbausteine SET Wertung = NULL WHERE KZ = 'c'");
        q.ExecSQL();
    }
    Export(Path("out.xls"));
    // The workbook has no sheet called "irgendeins"; the read must still return the sheet it does
    // have.
    const kp::XlsSheet s = kp::ReadXls(Path("out.xls"), "irgendeins");
    EXPECT_EQ(s.Name, "Textbausteine");
    const QStringList heads = {"KZ", "Text", "Fachbereich", "Wertung"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(Text(s, 0, c), heads[c]);
        // The silver fill 12632256: red, green and blue 192.
        ASSERT_TRUE(s.Cell(0, c)->Fill.has_value());
        EXPECT_EQ(*s.Cell(0, c)->Fill, 0xC0C0C0u);
    }
    // Comparing the whole map also rules out a height on any row but the header.
    EXPECT_EQ(s.RowHeights, (std::map<int, int>{{0, kp::XlsRowHeightFromPixels(35)}}));
    EXPECT_EQ(kp::XlsPixelsFromRowHeight(s.RowHeights.at(0)), 35);
    const int widths[] = {100, 600, 80, 80};
    ASSERT_EQ(s.ColumnWidths.size(), 4u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(kp::XlsPixelsFromColumnWidth(s.ColumnWidths.at(c)), widths[c]) << c;
    // Ordered by subject area, then code; the rating is a number cell, an
    // empty one is left out.
    EXPECT_EQ(Text(s, 1, 0), "c");
    // The empty area sorts ahead of "Deutsch" and "Mathe", so c is row 1, a row 2 and b row 3,
    // although b was inserted first.
    EXPECT_EQ(Text(s, 1, 2), "<none>");
    EXPECT_EQ(Text(s, 1, 3), "<none>");
    EXPECT_EQ(Text(s, 2, 0), "a");
    EXPECT_EQ(Text(s, 2, 1), QString::fromUtf8("Größe"));
    EXPECT_EQ(s.Cell(2, 3)->Type, kp::XlsCell::Kind::Number);
    EXPECT_EQ(Text(s, 2, 3), "7");
    EXPECT_EQ(Text(s, 3, 1), QString::fromUtf8("Zweiter Text für <Er/Sie>"));
    EXPECT_FALSE(s.Cell(1, 0)->Fill.has_value());
    // Cells is counted by row: the header and three texts make 4.
    EXPECT_EQ(s.Cells.size(), 4u);
    EXPECT_TRUE(Ui.Tasks.empty());
}

TEST_F(ExcelExchangeTest, ExportThenImportKeepsCodeTextAreaAndRating) {
    // 300 times 43 characters plus "Ende" give 12,904, below the 32,767 an .xls cell can hold, so
    // the text must come back whole. Ending on "Ende" matters too: the import trims texts, and a
    // trailing blank would make the comparison fail.
    const QString longText =
        QString::fromUtf8("Lange Beurteilung mit Ümlauten, 日本語 und €. ").repeated(300) + "Ende";
    Insert(2, "a", QString::fromUtf8("Der Schüler <Er/Sie> arbeitet mit."), "Deutsch", 2);
    Insert(2, "lang", longText, "Deutsch", 9);
    Insert(2, "b", "Zwei", "Mathe", 0);
    Export(Path("rund.xls"), 2);
    QStringList before = Rows();
    Store().DeleteAll(-1);
    Store().ImportXLS(Path("rund.xls"), 2, 0, {});
    QStringList after = Rows();
    // Sorting both lists compares content alone, whatever order the import stored the rows in.
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
    EXPECT_TRUE(Ui.Tasks.empty());
}

// A row whose code already exists in the target collection overwrites that entry in place and
// brings its own spelling of the code: "abc" replaces "ABC" in collection 3 and keeps its
// position, while "ABC" in collection 0 stays as it was. New codes are appended. A rating counts
// only as a whole number, so 2.5 is stored as 0 although it arrives as a number cell.
TEST_F(ExcelExchangeTest, ImportCases) {
    struct Case {
        const char* name;
        std::vector<QStringList> sheet;
        int sammlung;
        QString area;
        QStringList rows;
    };
    // Before each case: "ABC" in collection 3 and in collection 0.
    const Case cases[] = {
        {"headers in another order, codes matched without ASCII case",
         {{"Text", "KZ", "Wertung"}, {"neu", "abc", "4"}, {QString::fromUtf8("zwei"), "x", "1"}},
         3,
         "",
         {"3|abc|neu||4", "0|ABC|alt||0", "3|x|zwei||1"}},
        {"rows without code or text are skipped",
         {{"KZ", "Text"}, {"", "ohne Kürzel"}, {"ohne", ""}, {"  ", "  "}, {"ok", " getrimmt "}},
         3,
         "",
         {"3|ABC|alt||0", "0|ABC|alt||0", "3|ok|getrimmt||0"}},
        {"a rating that is not a number gives 0",
         {{"KZ", "Text", "Wertung"},
          {"w1", "eins", "gut"},
          {"w2", "zwei", "2.5"},
          {"w3", "drei", "7"}},
         3,
         "",
         {"3|ABC|alt||0", "0|ABC|alt||0", "3|w1|eins||0", "3|w2|zwei||0", "3|w3|drei||7"}},
        {"the dialog's area replaces the file's",
         {{"KZ", "Text", "Fachbereich"}, {"f", "text", "Datei"}},
         3,
         "Dialog",
         {"3|ABC|alt||0", "0|ABC|alt||0", "3|f|text|Dialog|0"}},
        {"the last column of a header counts",
         {{"KZ", "Text", "Text", "Fachbereich"}, {"d", "erste", "zweite", "Bio"}},
         3,
         "",
         {"3|ABC|alt||0", "0|ABC|alt||0", "3|d|zweite|Bio|0"}},
        {"collection 0 stays 0",
         {{"KZ", "Text"}, {"abc", "null"}},
         0,
         "",
         {"3|ABC|alt||0", "0|abc|null||0"}},
        {"without the code column nothing is stored",
         {{"Text"}, {"nur Text"}},
         3,
         "",
         {"3|ABC|alt||0", "0|ABC|alt||0"}},
    };
    for (const Case& c : cases) {
        // -1 clears all collections; otherwise the rows of the previous case would mix with this
        // one's.
        Store().DeleteAll(-1);
        Insert(3, "ABC", "alt");
        Insert(0, "ABC", "alt");
        MakeWorkbook(Path("in.xls"), c.sheet);
        Store().ImportXLS(Path("in.xls"), c.sammlung, 0, c.area);
        EXPECT_EQ(Rows(), c.rows) << c.name;
        // Skipped rows, unusable ratings and even a missing code column are passed over without a
        // message.
        EXPECT_TRUE(Ui.Tasks.empty()) << c.name;
    }
}

TEST_F(ExcelExchangeTest, WorkbooksMadeByOtherProgramsImport) {
    // See tests/platform/exchange_files/README.md.
    Store().ImportXLS(Fixture("textbausteine_libreoffice.xls"), 1, 0, {});
    EXPECT_EQ(Rows(),
              QStringList({"1|lob1|<Er/Sie> arbeitet im Unterricht stets aufmerksam mit.|Deutsch|1",
                           QString::fromUtf8("1|Mathe2|Die Grundrechenarten beherrscht <er/sie> "
                                             "sicher; Textaufgaben gelingen öfter.|Mathematik|2"),
                           QString::fromUtf8("1|größe|Schülerin mit Übersicht: äöü ÄÖÜ ß "
                                             "€.|Sachkunde|0"),
                           "1|summe|Bewertung aus Formel|Mathematik|3"}));
    Store().DeleteAll(-1);
    Store().ImportXLS(Fixture("textbausteine_xlwt.xls"), 2, 0, {});
    // The import trims texts, hence trimmed() on the repeated sentence: 17 characters of prefix
    // and 400 times 25, less the last blank, make 10,016. The "halb" row expects 0 for a rating
    // that is not whole.
    EXPECT_EQ(
        Rows(),
        QStringList({QString::fromUtf8("2|einleben|Der Schüler <Er/Sie> hat sich gut "
                                       "eingelebt.|Sozialverhalten|2"),
                     QString::fromUtf8("2|ausflug|Preis: 5 € – Ausflug ins "
                                       "Museum.|Elternbrief|1"),
                     QString::fromUtf8("2|lang|Langer Baustein: ") +
                         QString::fromUtf8("Übung macht den Meister. ").repeated(400).trimmed() +
                         "|Deutsch|3",
                     "2|halb|Halbe Wertung zählt nicht.|Mathematik|0"}));
}

TEST_F(ExcelExchangeTest, AFailingRowIsShownAndTheNextRowsAreStored) {
    {
        kp::SqlQuery q(&Data->DBConnection);
        // The trigger refuses a single code, so the failure falls between two good rows. ABORT
        // undoes just the failing statement, and what was inserted before it stands.
        q.SetSQL("CREATE TRIGGER kein_kaputt BEFORE INSERT ON Textbausteine "
                 "WHEN NEW.KZ = 'kaputt' BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
        q.ExecSQL();
    }
    MakeWorkbook(Path("rows.xls"),
                 {{"KZ", "Text"}, {"vorher", "eins"}, {"kaputt", "zwei"}, {"nachher", "drei"}});
    Store().ImportXLS(Path("rows.xls"), 1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"1|vorher|eins||0", "1|nachher|drei||0"}));
    EXPECT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_FALSE(Ui.Contents[0].isEmpty());
    // QY is shared by the store's operations, so a failed row must not leave it open.
    EXPECT_FALSE(Store().QY.Active());
}

TEST_F(ExcelExchangeTest, WithoutTheSettingsDatabaseOneMessageThenStop) {
    // Each of 2,000 rows showed its own error box.
    std::vector<QStringList> rows{{"KZ", "Text"}};
    for (int i = 0; i < 2000; ++i)
        rows.push_back({"k" + QString::number(i), "Text"});
    MakeWorkbook(Path("viele.xls"), rows);
    // The workbook is complete by now, so the closed database is the only thing that can stop the
    // import. One message for 2,000 rows shows that it gives up instead of trying each row.
    Data->DBClose();
    Store().ImportXLS(Path("viele.xls"), 1, 0, {});
    EXPECT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains("nicht geöffnet")) << Ui.Contents[0].toStdString();
}

TEST_F(ExcelExchangeTest, FilesThatAreNoWorkbookStoreNothing) {
    Insert(1, "alt", "bleibt");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    // The lambda runs at once and returns the bytes of a sound workbook. Its first half still
    // begins like one, so the cut file must be reported as damaged and not as a foreign format.
    const QByteArray workbook = [&] {
        MakeWorkbook(Path("gut.xls"), {{"KZ", "Text"}, {"neu", "neu"}});
        return ReadFile(Path("gut.xls"));
    }();
    const Case cases[] = {
        {"renamed text file", "KZ;Text;Fachbereich;Wertung\r\nneu;Text;;1\r\n",
         kp::kXlsNotAWorkbook},
        {"cut workbook", workbook.left(workbook.size() / 2), kp::kXlsDamaged},
    };
    for (const Case& c : cases) {
        WriteFile(Path("kaputt.xls"), c.bytes);
        // Declared inside the loop, so the message of one case cannot stand in for an exception
        // the next one failed to throw. An unreadable file reaches the caller as an exception,
        // unlike a failing row, which is shown through Ui.
        QString error;
        try {
            Store().ImportXLS(Path("kaputt.xls"), 1, 0, {});
        } catch (const kp::EWPException& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0"})) << c.name;
    }
    // A file that does not exist is ignored.
    Store().ImportXLS(Path("fehlt.xls"), 1, 0, {});
    EXPECT_EQ(Rows(), QStringList({"1|alt|bleibt||0"}));
}

TEST_F(ExcelExchangeTest, TextsLongerThanACellAreNamedNotCut) {
    Insert(1, "kurz", "passt");
    // 40,000 characters exceed the 32,767 of an .xls cell. The whole module is then left out, so
    // the sheet keeps 2 rows, the header and "kurz", and a single message names the missing code.
    Insert(1, "riesig", QString(40000, u'x'));
    Export(Path("lang.xls"));
    const kp::XlsSheet s = kp::ReadXls(Path("lang.xls"), "Textbausteine");
    EXPECT_EQ(s.Cells.size(), 2u);
    EXPECT_EQ(Text(s, 1, 0), "kurz");
    EXPECT_EQ(Ui.Instructions, QStringList({"Fehler"}));
    ASSERT_EQ(Ui.Contents.size(), 1);
    EXPECT_TRUE(Ui.Contents[0].contains("riesig"));
}
