/*
 * Checks what the selection list report prints for each variable name, and that its RTF is still
 * built when the date cannot be had. Every test starts with its own database, a fixed date and a
 * fixed program name, version and file name. Rows go into the table Einstellungen under the
 * category Liste and are read back through a query that the test opens and moves along itself.
 * AuswahldatenReportValue gets either that query, at its current row, or null when there is no
 * row.
 */
#include "shell_test_support.h"

#include "app/shell/kt_date.h"
#include "app/shell/selection_list_report.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class SelectionListReportTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StartWithDatabase();
        SetTodayProvider([] { return QDate(2025, 3, 5); });
        KtProg()->PName = QStringLiteral("Kesto Text");
        KtProg()->PVersion = QStringLiteral("1.2.3");
        KtProg()->SetAFileName(QStringLiteral("/home/lehrer/Briefe/Elternbrief.ktx"));
    }
    void TearDown() override {
        // The provider is shared by the whole test program, so a fixed or throwing clock must not
        // stay behind for the next test.
        SetTodayProvider({});
        ShellFixture::TearDown();
    }
    void Add(const QString& name, int typ, const QString& values) {
        kp::SqlQuery q(&Data->DBConnection);
        // `values` is one "column=literal" pair. "VS='Text'" gives the column VS and the literal
        // 'Text', both put into the SQL as they stand, so a text needs its own quotes.
        q.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, \"Pos\", Typ, %1) "
                                "VALUES ('Liste', :Name, 1, :Typ, %2)")
                     .arg(values.section('=', 0, 0), values.section('=', 1)));
        q.BindText(QStringLiteral("Name"), name);
        q.BindInteger(QStringLiteral("Typ"), typ);
        q.ExecSQL();
    }
};

TEST_F(SelectionListReportTest, Variables) {
    const std::pair<const char*, const char*> cases[] = {
        {"Datum", "05.03.2025"},
        {"Jahr", "2025"},
        {"Monat", "03"},
        {"monat", "03"}, // without regard to case
        {"PName", "Kesto Text"},
        {"PVersion", "1.2.3"},
        {"Datenbank", "Elternbrief.ktx"},
        {"DATEI", "Elternbrief.ktx"},
        {"Titel", "Einstellungen Kesto Text"},
        {"Unbekannt", ""},
        {"", ""},
        {"Einstellungen", ""},
        {"Einstellungen.Name", ""}, // no row to take it from
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(AuswahldatenReportValue(name, nullptr), want) << name;
}

TEST_F(SelectionListReportTest, AValueThatThrowsPrintsEmpty) {
    SetTodayProvider([]() -> QDate { throw std::runtime_error("Uhr steht"); });
    const std::pair<const char*, const char*> cases[] = {
        {"Datum", ""},
        {"Jahr", ""},
        {"Monat", ""},
        {"PName", "Kesto Text"}, // the others are still answered
        {"Titel", "Einstellungen Kesto Text"},
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(AuswahldatenReportValue(name, nullptr), want) << name;
    // The report is built all the same, without the date in its footer.
    Add("s", 0, "VS='Text'");
    kp::SqlQuery q(&Data->DBConnection);
    q.SetSQL(QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen "
                            "WHERE Kategorie = 'Liste' ORDER BY Name"));
    q.Open();
    AuswahldatenReport report;
    ASSERT_NO_THROW(report = AuswahldatenReportRtf(q));
    q.Close();
    // The brackets around the date stay and are empty.
    EXPECT_TRUE(report.Rtf.contains("Kesto Text 1.2.3    ()"));
    EXPECT_EQ(report.Records, 1);
}

TEST_F(SelectionListReportTest, RowFieldsByValueType) {
    Add("s", 0, "VS='Text'");
    Add("i", 1, "VI=42");
    Add("bt", 2, "VB=1");
    Add("bf", 2, "VB=0");
    Add("f", 3, "VF=2.5");
    // A row of type 4 without a stored date prints empty, not the text in its VS.
    Add("dt0", 4, "VS='x'");
    Add("x", 6, "VS='y'");
    Add("o", 5, "VS='Beschreibung'");
    KtOptions()->WriteDBDateTime("Liste", "dt", DateToDateTime(QDate(2024, 12, 24)));
    kp::SqlQuery q(&Data->DBConnection);
    q.SetSQL(QStringLiteral("SELECT *, VS AS Bezeichnung FROM Einstellungen "
                            "WHERE Kategorie = 'Liste' ORDER BY Name"));
    q.Open();
    QStringList got;
    // Typ decides what Bezeichnung prints, not the alias in the query: row i has no VS and still
    // gives 42. Einstellungen.VS is empty even for row s, whose VS holds a text.
    for (; !q.Eof(); q.Next())
        got << AuswahldatenReportValue("Einstellungen.Kategorie", &q) + "/" +
                   AuswahldatenReportValue("einstellungen.name", &q) + "=" +
                   AuswahldatenReportValue("Einstellungen.Bezeichnung", &q) + "|" +
                   AuswahldatenReportValue("Einstellungen.VS", &q);
    q.Close();
    EXPECT_EQ(got, QStringList({"Liste/bf=|", "Liste/bt=X|", "Liste/dt=24.12.2024|", "Liste/dt0=|",
                                "Liste/f=2,5|", "Liste/i=42|", "Liste/o=Beschreibung|",
                                "Liste/s=Text|", "Liste/x=X|"}));
}

} // namespace
