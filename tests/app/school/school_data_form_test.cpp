// The master-data form on the global school object, driven off screen.
#include "school_test_support.h"

#include "app/school/school_data.h"
#include "app/school/school_data_form.h"
#include "app/shell/kt_date.h"
#include "platform/ini_file.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

// Gives a whole-day value with no time part, so the checks can compare stored dates with ==. A
// date that is not set is 0 in these tests.
TDateTime D(int y, int m, int d) {
    return DateToDateTime(QDate(y, m, d));
}

// Keeps one global school per test. SetUp only names the data file below the test's root and does
// not write it, so a test that needs stored values must write the file and call LoadData itself.
class SchoolFormTest : public ShellFixture {
protected:
    // The clock is fixed before the startups because a new school takes its year and half-year
    // from today; 12 December 2026 gives half-year 1 of 2026/2027.
    void SetUp() override {
        ShellFixture::SetUp();
        SetTodayProvider([] { return QDate(2026, 12, 12); });
        ASSERT_TRUE(StartProgram());
        ZeugnisStartup();
        SchuleStartup();
        School().datafile = Root() + "/data/KESTO.INI";
    }
    // Shuts down in the reverse order of SetUp. LoadData switches the date pattern by state and
    // the clock is replaced for the whole process, so both are put back here; otherwise the next
    // test would inherit them.
    void TearDown() override {
        SchuleShutdown();
        ZeugnisShutdown();
        SetDefaultDatePattern(QString());
        SetTodayProvider({});
        ShellFixture::TearDown();
    }
    // Looks the global object up anew on each call, so it may be used only between SchuleStartup
    // and SchuleShutdown.
    TKtSchule& School() { return *KtSchule(); }

    // Runs execute; `act` works on the shown form, then OK or cancel.
    bool Run(TfrmSchuldaten& form, std::function<void(TfrmSchuldaten&)> act, bool ok) {
        // The timer is queued before execute blocks and fires once the form's own event loop runs,
        // so `act` meets the form already shown. Capturing `form` by reference works because
        // execute does not return until the button has closed it.
        QTimer::singleShot(0, [&form, act, ok] {
            if (act) act(form);
            (ok ? form.btOK : form.btAbbrechen)->click();
        });
        // True after OK and false after cancel. The values `act` collected are ready when this
        // returns.
        return form.execute();
    }
    // Column 1 holds the date text. The item pointer is not tested, so `row` must be one of the
    // form's date rows.
    QString Cell(TfrmSchuldaten& f, int row) { return f.sgTermine->item(row, 1)->text(); }
};

} // namespace

// MV shows days and months without leading zeros, BY with two digits. The grid is filled when the
// form is built, so LoadData has to come first.
TEST_F(SchoolFormTest, GridDatesFollowTheState) {
    const struct {
        const char* land;
        const char* shown;
    } cases[] = {{"MV", "1.8.2019"}, {"BY", "01.08.2019"}};
    for (const auto& c : cases) {
        // The dates of a school year lie in a section named after its first year: 2019/2020 is
        // read from TERMINE_SJ2019.
        WriteFile(School().datafile, QByteArray("[SCHULE]\r\nBundesland=") + c.land +
                                         "\r\nSchuljahr=2019/2020\r\n[TERMINE_SJ2019]\r\n"
                                         "ErsterSchultagHJ1=01.08.2019\r\n");
        // An empty argument means the year written in the file.
        School().LoadData(QString());
        TfrmSchuldaten form;
        QString shown, label;
        Run(
            form,
            [&](TfrmSchuldaten& f) {
                // The cells are copied while the form is open and compared after Run, when the
                // dialog is closed again. Row 0 is the first school day of half-year 1.
                shown = Cell(f, 0);
                label = f.lbBundesland->text();
            },
            false);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(label, BundeslandText(QString::fromLatin1(c.land)));
    }
}

// Follows one OK through all its effects: the school object, the report card's place and dates,
// and the file on disk.
TEST_F(SchoolFormTest, OkWritesBackAndSaves) {
    // There is no file yet, so this loads the defaults, among them the range 1 to 13. The unusable
    // range texts entered below end at the same two numbers.
    School().LoadData(QString());
    // The form splits the leading salutation off into the combo box and joins both parts again on
    // OK, so the stored name comes back unchanged.
    School().LeitungName = "Frau Dr. Muster";
    School().BriefPostanschrift = "Schulweg 2\r\n12345 Ort";
    School().Elternsprechtag = "Dienstag";
    School().Schuljahr = "2026/2027";
    School().Halbjahr = 1;
    TfrmSchuldaten form;
    QString anrede, name;
    ASSERT_TRUE(Run(
        form,
        [&](TfrmSchuldaten& f) {
            anrede = f.cbLeitungAnrede->currentText();
            name = f.eLeitungName->text();
            f.eSchulname1->setText("GS Süd");
            f.eStufeVon->setText("x");
            f.eStufeBis->setText("");
            f.eOrt->setText("Musterstadt");
            // The index counts from 0, so 1 selects half-year 2. The rows of half-year 2 then
            // supply the dates without a half-year number, such as DatErsterSchultagHJ.
            f.cbHalbjahr->setCurrentIndex(1);
            // Typed without leading zeros on purpose: 2.2.2027 is accepted and reaches the file as
            // 02.02.2027.
            f.sgTermine->item(2, 1)->setText("2.2.2027");   // first day, half-year 2
            f.sgTermine->item(7, 1)->setText("20.1.2027");  // conference, half-year 2
            f.sgTermine->item(8, 1)->setText("29.01.2027"); // issue, half-year 2
        },
        true));
    EXPECT_EQ(anrede, "Frau");
    EXPECT_EQ(name, "Dr. Muster");
    const TKtSchule& s = School();
    EXPECT_EQ(s.LeitungName, "Frau Dr. Muster");
    EXPECT_EQ(s.schulname1, "GS Süd");
    EXPECT_EQ(s.StufeVon, 1);
    EXPECT_EQ(s.StufeBis, 13);
    EXPECT_EQ(s.BriefPostanschrift, "Schulweg 2\r\n12345 Ort");
    EXPECT_EQ(s.Elternsprechtag, "Dienstag") << "fields the form does not show stay";
    EXPECT_EQ(s.Halbjahr, 2);
    EXPECT_EQ(s.DatErsterSchultagHJ, D(2027, 2, 2));
    EXPECT_EQ(s.DatZeugnisausgabe, D(2027, 1, 29));
    // OK also hands the place, the issue date and the conference date to the global report card,
    // so printing uses what was just entered.
    EXPECT_EQ(KtZeugnis()->Ausstellungsort, "Musterstadt");
    EXPECT_EQ(KtZeugnis()->Ausstellungsdatum, D(2027, 1, 29));
    EXPECT_EQ(KtZeugnis()->Konferenzdatum, D(2027, 1, 20));
    // Read with a separate object, so these values come from the disk and not from the school in
    // memory.
    kp::IniFile ini(School().datafile);
    ASSERT_EQ(ini.Load(), kp::IniLoadResult::Ok);
    EXPECT_EQ(ini.ReadString(u"SCHULE", u"Schulname1"), "GS Süd");
    EXPECT_EQ(ini.ReadString(u"TERMINE_SJ2026", u"ErsterSchultagHJ2"), "02.02.2027");
}

// Without a known salutation the whole name stays in the name field and the combo box is empty.
TEST_F(SchoolFormTest, NameWithoutSalutationDoesNotGrow) {
    School().LeitungName = "Dr. Muster";
    // Two rounds with a new form each, because a separator wrongly added when joining an empty
    // salutation would pile up with every OK.
    for (int i = 0; i < 2; ++i) {
        TfrmSchuldaten form;
        QString anrede;
        ASSERT_TRUE(Run(
            form, [&](TfrmSchuldaten& f) { anrede = f.cbLeitungAnrede->currentText(); }, true));
        EXPECT_EQ(anrede, QString());
        EXPECT_EQ(School().LeitungName, "Dr. Muster");
    }
}

TEST_F(SchoolFormTest, CancelChangesNothing) {
    School().schulname1 = "Alt";
    TfrmSchuldaten form;
    EXPECT_FALSE(Run(
        form, [](TfrmSchuldaten& f) { f.eSchulname1->setText("Neu"); }, false));
    EXPECT_EQ(School().schulname1, "Alt");
    // SetUp named the file without creating it, so its absence shows that cancel saved nothing.
    EXPECT_FALSE(QFileInfo::exists(School().datafile));
}

// The list begins at 2000/2001 and ends one year after the current one. A school year starts on 1
// August: 5 March 2027 still belongs to 2026/2027, while 1 August 2027 is already 2027/2028.
TEST_F(SchoolFormTest, SchoolYearsOfferedFollowTheClock) {
    const struct {
        QDate today;
        const char* current;
        const char* last;
    } cases[] = {
        {QDate(2027, 3, 5), "2026/2027", "2027/2028"},
        {QDate(2027, 8, 1), "2027/2028", "2028/2029"},
        {QDate(2019, 12, 1), "2019/2020", "2020/2021"},
    };
    for (const auto& c : cases) {
        // The date is copied into the provider because the provider stays installed until
        // TearDown, when `cases` no longer exists.
        SetTodayProvider([d = c.today] { return d; });
        const QStringList years = TfrmSchuldaten::SchoolYears();
        EXPECT_EQ(years.first(), "2000/2001");
        EXPECT_TRUE(years.contains(QString::fromLatin1(c.current))) << c.current;
        EXPECT_EQ(years.last(), QString::fromLatin1(c.last));
    }
}

// With today in 2026/2027 the offered years end at 2027/2028, and XX is no known state. The combo
// boxes must show such values all the same, or a plain OK would replace them.
TEST_F(SchoolFormTest, UnknownYearAndStateAreKept) {
    School().Schuljahr = "2031/2032";
    School().bundesland = "XX";
    TfrmSchuldaten form;
    QString year, land;
    ASSERT_TRUE(Run(
        form,
        [&](TfrmSchuldaten& f) {
            year = f.cbSchuljahr->currentText();
            land = f.cbBundesland->currentText();
        },
        true));
    EXPECT_EQ(year, "2031/2032");
    EXPECT_EQ(land, "XX");
    EXPECT_EQ(School().Schuljahr, "2031/2032");
    EXPECT_EQ(School().bundesland, "XX");
}

TEST_F(SchoolFormTest, ChoosingAYearReloadsItsDates) {
    WriteFile(School().datafile, "[SCHULE]\r\nSchuljahr=2020/2021\r\n"
                                 "[TERMINE_SJ2020]\r\nEinschulung=29.08.2020\r\n"
                                 "[TERMINE_SJ2019]\r\nEinschulung=10.08.2019\r\n"
                                 "ErsterSchultagHJ1=01.08.2019\r\n");
    School().LoadData(QString());
    TfrmSchuldaten form;
    QString before, after, first, afterEmptyYear;
    Run(
        form,
        [&](TfrmSchuldaten& f) {
            before = Cell(f, 4);
            const int i = f.cbSchuljahr->findText("2019/2020");
            f.cbSchuljahr->setCurrentIndex(i);
            // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so
            // the test sends it by hand to start the reload.
            Q_EMIT f.cbSchuljahr->activated(i);
            after = Cell(f, 4);
            first = Cell(f, 0);
            // No section exists for 2018, so the cells have to become empty instead of keeping the
            // dates of 2019.
            f.SchuljahrChosen("2018/2019");
            afterEmptyYear = Cell(f, 0);
        },
        false);
    EXPECT_EQ(before, "29.08.2020");
    EXPECT_EQ(after, "10.08.2019");
    EXPECT_EQ(first, "01.08.2019");
    EXPECT_EQ(afterEmptyYear, QString());
    // The choice sets the year on the school object at once, so it stands even though the form was
    // cancelled.
    EXPECT_EQ(School().Schuljahr, "2018/2019");
}

// Row 4 is the DatEinschulung date, row 9 DatZeugnisausgabeAbgaenger and row 11 DatSLEAusgabe.
// Rows 4 and 11 are cleared in two different ways and row 9 shows that the neighbours stay.
TEST_F(SchoolFormTest, DateCellsAreClearedButNoneAdded) {
    School().DatEinschulung = D(2026, 8, 1);
    School().DatSLEAusgabe = D(2027, 2, 1);
    School().DatZeugnisausgabeAbgaenger = D(2027, 7, 1);
    TfrmSchuldaten form;
    QString minus, key, kept;
    int rows = 0;
    Run(
        form,
        [&](TfrmSchuldaten& f) {
            f.sgTermine->setCurrentCell(4, 1);
            f.btTerminMinus->click();
            minus = Cell(f, 4);
            // Column 0 is current here, yet the key clears the date in column 1 of that row.
            f.sgTermine->setCurrentCell(11, 0);
            // The form reacts to the release of the key, so no press is sent. sendEvent delivers
            // at once and does not take ownership, so the event can live on the stack.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(f.sgTermine, &release);
            key = Cell(f, 11);
            kept = Cell(f, 9);
            f.btTerminPlus->click();
            rows = f.sgTermine->rowCount();
        },
        true);
    EXPECT_EQ(minus, QString());
    EXPECT_EQ(key, QString());
    EXPECT_EQ(kept, "01.07.2027");
    EXPECT_EQ(rows, TfrmSchuldaten::kDateRows);
    EXPECT_TRUE(Ui.Plain.contains(
        "Das Einfügen von eigenen Terminen ist in dieser Programmversion nicht vorgesehen."));
    // An emptied cell is written back as 0, no date.
    EXPECT_EQ(School().DatEinschulung, 0);
    EXPECT_EQ(School().DatSLEAusgabe, 0);
    EXPECT_EQ(School().DatZeugnisausgabeAbgaenger, D(2027, 7, 1));
}

TEST_F(SchoolFormTest, ShowDialogSavesAndPagesAreGrabbed) {
    School().LoadData(QString());
    School().LeitungName = "Herr Lehmann";
    School().BriefPostanschrift = "Postfach 12\r\n12345 Musterhausen";
    QDir().mkpath("/tmp/mw_png");
    QTimer::singleShot(0, [] {
        // ShowDialog builds its own form, so the test can reach it only as the active modal
        // widget. The timer must be queued before the call, which blocks until the form closes.
        auto* f = dynamic_cast<TfrmSchuldaten*>(QApplication::activeModalWidget());
        if (!f) return;
        for (int i = 0; i < f->Pages->count(); ++i) {
            f->Pages->setCurrentIndex(i);
            f->grab().save(QStringLiteral("/tmp/mw_png/schuldaten_%1.png").arg(i + 1));
        }
        f->eSchulname3->setText("Dritte Zeile");
        f->btOK->click();
    });
    School().ShowDialog();
    EXPECT_EQ(School().schulname3, "Dritte Zeile");
    kp::IniFile ini(School().datafile);
    ASSERT_EQ(ini.Load(), kp::IniLoadResult::Ok);
    EXPECT_EQ(ini.ReadString(u"SCHULE", u"Schulname3"), "Dritte Zeile");
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/tmp/mw_png/schuldaten_%1.png").arg(i)));
}

TEST_F(SchoolFormTest, ShowDialogRegWritesTheRegistryStore) {
    QTimer::singleShot(0, [] {
        auto* f = dynamic_cast<TfrmSchuldaten*>(QApplication::activeModalWidget());
        if (!f) return;
        f->eSchulformen->setText("OBS");
        f->btOK->click();
    });
    School().ShowDialogReg();
    // Emptied first, so the text must come from the store. The default would be GS, so OBS cannot
    // be mistaken for it.
    School().schulformen.clear();
    School().LoadDataReg();
    EXPECT_EQ(School().schulformen, "OBS");
}

TEST_F(SchoolFormTest, ShowDialogReportsAFailedSave) {
    // A folder below a plain file cannot be made.
    WriteFile(Root() + "/plain", "x");
    School().datafile = Root() + "/plain/sub/KESTO.INI";
    QTimer::singleShot(0, [] {
        if (auto* f = dynamic_cast<TfrmSchuldaten*>(QApplication::activeModalWidget()))
            f->btOK->click();
    });
    School().ShowDialog();
    ASSERT_EQ(Ui.Errors.size(), 1);
    // The failure is reported once and names the full path.
    EXPECT_EQ(Ui.Errors[0], "Die Schuldaten konnten nicht in der Datei " + Root() +
                                "/plain/sub/KESTO.INI gespeichert werden.");
}
