/*
 * Drives the dialog in which the user ticks entries of a selection list, and checks the string it
 * answers. The lists are rows of the table Einstellungen, grouped by Kategorie, and each test adds
 * its own to a new database. Run opens the dialog modally and lets a callback tick rows, press
 * buttons or read the grid from inside the modal loop. The preset and the answer are codes joined
 * by commas. The last tests cover the password before editing, the settings store as caller, and
 * awkward list names and sizes.
 */
#include "shell_test_support.h"

#include "app/shell/selection_list_select.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class SelectionListSelectTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StartWithDatabase();
        // An earlier test may have asked the application to quit outside
        // its event loop; modal loops would then end at once. Running the
        // application's loop for a moment clears that request.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    void TearDown() override {
        // The installed dialogs are global and may hold a callback that refers to local variables
        // of the test just ended, so they are removed here.
        SetSelectionListDialogs({});
        ShellFixture::TearDown();
    }
    // A row of the list `kategorie`.
    void AddRow(const QString& kategorie, const QString& code, const QString& text, int pos) {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, \"Pos\", Typ, "
                                "Aktiv) VALUES (:Kategorie, :Name, :VS, :Pos, 0, 1)"));
        q.BindText(QStringLiteral("Kategorie"), kategorie);
        q.BindText(QStringLiteral("Name"), code);
        q.BindText(QStringLiteral("VS"), text);
        q.BindInteger(QStringLiteral("Pos"), pos);
        q.ExecSQL();
    }
    // The list "Fach": A, B, C in that order (by Pos, then by code).
    void AddABC() {
        // The rows are added out of order on purpose. A comes first by its Pos 1, while B and C
        // share Pos 2 and are ordered by code. The row of the list Klasse must not turn up in
        // Fach.
        AddRow("Fach", "C", "Chemie", 2);
        AddRow("Fach", "A", "Astronomie", 1);
        AddRow("Fach", "B", "Biologie", 2);
        AddRow("Klasse", "5a", "Klasse 5a", 1);
    }
    // Runs the chooser; `act` runs while it is open.
    QString Run(const QString& kategorie, const QString& preset, bool multi,
                const std::function<void(TfrmDLGAuswahldatenDBSelect&)>& act) {
        TfrmDLGAuswahldatenDBSelect dlg;
        bool ran = false;
        // execute() blocks, so the callback is queued beforehand and fires once the dialog's loop
        // runs.
        QTimer::singleShot(0, &dlg, [&] {
            ran = true;
            act(dlg);
            // A callback that only looks at the dialog leaves it open. Without this reject()
            // execute() would not return.
            if (dlg.isVisible()) dlg.reject();
        });
        const QString answer = dlg.execute(kategorie, preset, multi);
        // If the modal loop ended at once, the checks inside `act` would be skipped unnoticed.
        EXPECT_TRUE(ran);
        return answer;
    }
    // One entry for each row: the code from column 1, then + when ticked or - when not, such as
    // "A+".
    static QStringList Ticks(TfrmDLGAuswahldatenDBSelect& d) {
        QStringList out;
        for (int r = 0; r < d.Grid()->rowCount(); ++r)
            out << d.Grid()->item(r, 1)->text() + (d.Ticked(r) ? "+" : "-");
        return out;
    }
};

TEST_F(SelectionListSelectTest, TheGridShowsTheListInOrderWithThePresetTicked) {
    AddABC();
    Run("Fach", "A,C", true, [&](TfrmDLGAuswahldatenDBSelect& d) {
        EXPECT_EQ(d.windowTitle(), "Auswahl Fach  (Bitte ankreuzen)");
        EXPECT_EQ(Ticks(d), QStringList({"A+", "B-", "C+"}));
        EXPECT_EQ(d.Grid()->item(1, 2)->text(), "Biologie");
        // Ticked rows bold on yellow, the others plain.
        for (int col = 0; col < 3; ++col) {
            EXPECT_TRUE(d.Grid()->item(0, col)->font().bold());
            EXPECT_EQ(d.Grid()->item(0, col)->background().color(), QColor(Qt::yellow));
            EXPECT_FALSE(d.Grid()->item(1, col)->font().bold());
            EXPECT_EQ(d.Grid()->item(1, col)->background().style(), Qt::NoBrush);
        }
        EXPECT_TRUE(d.ButtonAll()->isVisible());
        EXPECT_TRUE(d.ButtonNone()->isVisible());
        EXPECT_TRUE(d.ButtonAll()->isEnabled());
        EXPECT_TRUE(d.ActionPrint()->isEnabled());
    });
}

TEST_F(SelectionListSelectTest, TheAnswerByChoiceAndButton) {
    AddABC();
    AddRow("Leer", "", "", 1);
    struct Case {
        const char* what;
        QString kategorie, preset;
        bool multi;
        std::function<void(TfrmDLGAuswahldatenDBSelect&)> act;
        QString want;
    };
    auto ok = [](TfrmDLGAuswahldatenDBSelect& d) { d.ButtonOk()->click(); };
    auto cancel = [](TfrmDLGAuswahldatenDBSelect& d) { d.ButtonCancel()->click(); };
    // Three outcomes look alike but differ. A preset code that is not in the list, such as X, is
    // dropped, and OK then answers an empty string. OK on a list without entries answers the
    // marker {EMPTY}. Cancel answers the preset as it came in, even for a list without entries.
    const Case cases[] = {
        {"OK without change", "Fach", "A,C", true, ok, "A,C"},
        {"cancel answers the preset", "Fach", "A,C", true,
         [](TfrmDLGAuswahldatenDBSelect& d) {
             // B is ticked as well, so OK would give "A,B,C". Cancel has to ignore the change.
             d.SetTicked(1, true);
             d.ButtonCancel()->click();
         },
         "A,C"},
        {"single choice answers the first ticked", "Fach", "A,C", false, ok, "A"},
        {"nothing ticked", "Fach", "X", true, ok, ""},
        {"no entries", "Nichts", "A", true, ok, "{EMPTY}"},
        {"no entries, cancelled", "Nichts", "A", true, cancel, "A"},
        {"alle", "Fach", "", true,
         [](TfrmDLGAuswahldatenDBSelect& d) {
             d.ButtonAll()->click();
             d.ButtonOk()->click();
         },
         "A,B,C"},
        {"kein", "Fach", "A,B", true,
         [](TfrmDLGAuswahldatenDBSelect& d) {
             d.ButtonNone()->click();
             d.ButtonOk()->click();
         },
         ""},
        {"Esc cancels", "Fach", "B", true,
         [](TfrmDLGAuswahldatenDBSelect& d) {
             d.SetTicked(0, true);
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // The key goes straight to the grid, so the result does not depend on which widget
             // has the focus.
             QApplication::sendEvent(d.Grid(), &esc);
         },
         "B"},
        {"Enter is OK", "Fach", "B", true,
         [](TfrmDLGAuswahldatenDBSelect& d) {
             // A is added to the preset B. The answer follows the order of the grid, not the order
             // of ticking, hence "A,B".
             d.SetTicked(0, true);
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(d.Grid(), &enter);
         },
         "A,B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.kategorie, c.preset, c.multi, c.act), c.want);
    }
}

TEST_F(SelectionListSelectTest, SingleChoiceActsLikeRadioButtonsAndDoubleClickCloses) {
    AddABC();
    Run("Fach", "A", false, [&](TfrmDLGAuswahldatenDBSelect& d) {
        // In single choice the button stays visible but is disabled. For a list without entries it
        // is hidden instead.
        EXPECT_FALSE(d.ButtonAll()->isEnabled());
        EXPECT_TRUE(d.ButtonAll()->isVisible());
        d.SetTicked(2, true); // a click on C's check box
        EXPECT_EQ(Ticks(d), QStringList({"A-", "B-", "C+"}));
        EXPECT_FALSE(d.Grid()->item(0, 1)->font().bold());
        d.ButtonCancel()->click();
    });
    // Nothing here presses OK. Had the double click not closed the dialog, Run would reject it and
    // the answer would be the preset "A". Row 1 is B, which replaces A in single choice.
    EXPECT_EQ(Run("Fach", "A", false,
                  [](TfrmDLGAuswahldatenDBSelect& d) { Q_EMIT d.Grid()->cellDoubleClicked(1, 2); }),
              "B");
    // With several allowed a double click adds the row and closes.
    EXPECT_EQ(Run("Fach", "A", true,
                  [](TfrmDLGAuswahldatenDBSelect& d) { Q_EMIT d.Grid()->cellDoubleClicked(2, 1); }),
              "A,C");
}

TEST_F(SelectionListSelectTest, AnEmptyListHidesTheButtonsAndTheListPrint) {
    Run("Nichts", "", true, [](TfrmDLGAuswahldatenDBSelect& d) {
        EXPECT_EQ(d.Grid()->rowCount(), 0);
        EXPECT_FALSE(d.ButtonAll()->isVisible());
        EXPECT_FALSE(d.ButtonNone()->isVisible());
        EXPECT_FALSE(d.ActionPrint()->isEnabled());
    });
}

TEST_F(SelectionListSelectTest, EditingTheListNeedsTheAdministratorAndRefillsTheGrid) {
    AddABC();
    int edits = 0;
    TSelectionListDialogs dialogs;
    // Stands in for the list editor and adds a fourth row while it runs, so the dialog has to read
    // the list again afterwards to show D.
    dialogs.Edit = [&](const QString& kategorie, const QString& bezeichnung) {
        ++edits;
        EXPECT_EQ(kategorie, "Fach");
        EXPECT_EQ(bezeichnung, "");
        AddRow("Fach", "D", "Deutsch", 3);
    };
    SetSelectionListDialogs(dialogs);
    KtProg()->PWAdmin = QStringLiteral("Chef");
    // One answer is used up by each password prompt, so the first trigger below gets the wrong one
    // and the second the right one.
    Ui.Answers = {"falsch", "Chef"};
    Run("Fach", "", true, [&](TfrmDLGAuswahldatenDBSelect& d) {
        d.ActionEdit()->trigger(); // wrong password: no editor
        EXPECT_EQ(edits, 0);
        EXPECT_EQ(d.Grid()->rowCount(), 3);
        d.ActionEdit()->trigger();
        EXPECT_EQ(edits, 1);
        EXPECT_EQ(Ticks(d), QStringList({"A-", "B-", "C-", "D-"}));
    });
}

TEST_F(SelectionListSelectTest, TheSettingsStoreAsksTheInstalledChooser) {
    AddABC();
    // Without an installed chooser the store answers the preset unchanged.
    EXPECT_EQ(KtOptions()->DLGAuswahldatenToString("Fach", "B", true), "B"); // none installed
    InstallSelectionListDialogs();
    QTimer::singleShot(0, [] {
        // The store creates the dialog itself, so the test can reach it only as the active modal
        // window.
        auto* d = dynamic_cast<TfrmDLGAuswahldatenDBSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Row 2 is C. Together with the preset B this gives "B,C".
        d->SetTicked(2, true);
        d->ButtonOk()->click();
    });
    EXPECT_EQ(KtOptions()->DLGAuswahldatenToString("Fach", "B", true), "B,C");
}

TEST_F(SelectionListSelectTest, HostileListsAndPresets) {
    // Quotes and a semicolon in the list name would break an SQL statement that had the name
    // pasted in. They must reach the query as plain data.
    const QString quoted = QStringLiteral("Fa'ch;\"x\"");
    AddRow(quoted, "a'1", QString(10000, QLatin1Char('z')), 1);
    AddRow(quoted, "b;2", "zwei", 2);
    QStringList preset;
    // The codes 0 to 999 are not in the list and must drop out of the answer. Only b;2 remains,
    // which also shows that a semicolon does not split a code.
    for (int i = 0; i < 1000; ++i)
        preset << QString::number(i);
    preset << "b;2";
    EXPECT_EQ(Run(quoted, preset.join(','), true,
                  [](TfrmDLGAuswahldatenDBSelect& d) {
                      EXPECT_EQ(d.Grid()->item(0, 2)->text().size(), 10000);
                      d.ButtonOk()->click();
                  }),
              "b;2");
}

} // namespace
