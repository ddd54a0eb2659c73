/*
 * Drives the selection list editor against a database table and checks both what its grid shows
 * and what it stores. The tests seed Einstellungen through AddRow, open the dialog modally, carry
 * out their steps from a zero-delay timer inside its event loop, and then read the table back with
 * Rows. Seeded rows carry Typ 3 and Aktiv 0 while rows written by the editor come back with 0 and
 * 1, so the end of a Rows string tells whether a list was rewritten. The steps must close the
 * dialog themselves, because the modal call waits for that. The last test reaches the editor
 * through the chooser and the installed dialog hooks.
 */
#include "shell_test_support.h"

#include "app/shell/selection_list_edit.h"
#include "app/shell/selection_list_select.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kesto;
using namespace kesto::test;
namespace kp = kesto::platform;

namespace {

class SelectionListEditTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StartWithDatabase();
        // An earlier test may have asked the application to quit outside
        // its event loop; modal loops would then end at once.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // The timer is queued before the loop starts, so this exec has something that ends it.
        QCoreApplication::exec();
    }
    void TearDown() override {
        // The dialog hooks are set through a free function and outlive a test. The print test's
        // hook captures a local list by reference, so the hooks are cleared before the next test
        // runs.
        SetSelectionListDialogs({});
        ShellFixture::TearDown();
    }
    // Typ 3 and Aktiv 0 are fixed on purpose: they differ from the 0 and 1 that the editor writes,
    // which lets a test recognise an untouched row.
    void AddRow(const QString& kategorie, const QString& code, const QString& text, int pos) {
        kp::SqlQuery q(&Data->DBConnection);
        q.SetSQL(QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS, \"Pos\", Typ, "
                                "Aktiv) VALUES (:Kategorie, :Name, :VS, :Pos, 3, 0)"));
        q.BindText(QStringLiteral("Kategorie"), kategorie);
        q.BindText(QStringLiteral("Name"), code);
        q.BindText(QStringLiteral("VS"), text);
        q.BindInteger(QStringLiteral("Pos"), pos);
        q.ExecSQL();
    }
    // The stored rows of a category: "Pos:Name=VS/Typ/Aktiv".
    QStringList Rows(const QString& kategorie) {
        kp::SqlQuery q(&Data->DBConnection);
        // Name settles ties between equal positions, so the order is the same on every run: B and
        // C both have position 2 and come back as B, C.
        q.SetSQL(QStringLiteral("SELECT * FROM Einstellungen WHERE Kategorie = :Kategorie "
                                "ORDER BY \"Pos\",Name"));
        q.BindText(QStringLiteral("Kategorie"), kategorie);
        q.Open();
        // The flag is formatted as a number, so the first seeded row reads "1:A=Astronomie/3/0".
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1:%2=%3/%4/%5")
                       .arg(q.FieldAsInteger("Pos"))
                       .arg(q.FieldAsString("Name"), q.FieldAsString("VS"))
                       .arg(q.FieldAsInteger("Typ"))
                       .arg(q.FieldAsBool("Aktiv"));
        q.Close();
        return out;
    }
    // Column 0 is the drag handle and is left out. The items in columns 1 and 2 must exist in each
    // row, because item() returns null for a cell without one; a blank row reads "=".
    static QStringList GridRows(TfrmDLGAuswahldatenDBEdit& d) {
        QStringList out;
        for (int r = 0; r < d.Grid()->rowCount(); ++r)
            out << d.Grid()->item(r, 1)->text() + "=" + d.Grid()->item(r, 2)->text();
        return out;
    }
    // The cell editor open in the grid (closed ones wait for deletion).
    static QLineEdit* OpenEditor(TfrmDLGAuswahldatenDBEdit& d) {
        // The table makes its cell editors children of the viewport, so the search starts there.
        for (auto* e : d.Grid()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    // Queues act before execute starts the modal loop, so that it runs as soon as the loop does,
    // and returns the answer of execute. The references captured by the timer stay valid because
    // execute returns only after the dialog has closed, which act has to bring about.
    bool Run(const QString& kategorie, const std::function<void(TfrmDLGAuswahldatenDBEdit&)>& act) {
        TfrmDLGAuswahldatenDBEdit dlg;
        bool ran = false;
        QTimer::singleShot(0, &dlg, [&] {
            ran = true;
            act(dlg);
        });
        const bool ok = dlg.execute(kategorie, QStringLiteral("Fächer"));
        // If the loop ended before the timer fired, none of the expectations in act would have
        // been checked and the test would pass empty.
        EXPECT_TRUE(ran);
        return ok;
    }
    // The rows go in unsorted and B and C share position 2, so the expected order A, B, C cannot
    // come from the order of insertion. The Klasse row shows whether saving one list leaves other
    // categories alone.
    void AddABC() {
        AddRow("Fach", "C", "Chemie", 2);
        AddRow("Fach", "A", "Astronomie", 1);
        AddRow("Fach", "B", "Biologie", 2);
        AddRow("Klasse", "5a", "Klasse 5a", 1);
    }
};

TEST_F(SelectionListEditTest, TheGridShowsTheListUnderItsHeadings) {
    AddABC();
    Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        QStringList headings;
        for (int c = 0; c < 3; ++c)
            headings << d.Grid()->horizontalHeaderItem(c)->text();
        EXPECT_EQ(headings, QStringList({"-", "Kürzel", "Bezeichnung"}));
        EXPECT_EQ(d.LabelBezeichnung()->text(), "Fächer");
        EXPECT_EQ(d.LabelKategorie()->text(), "Fach");
        EXPECT_EQ(GridRows(d), QStringList({"A=Astronomie", "B=Biologie", "C=Chemie"}));
        // Filling the grid must not count as a change, or merely looking at a list would rewrite
        // it on closing.
        EXPECT_FALSE(d.Changed());
        d.ButtonClose()->click();
    });
    // An empty list still has one row to type into.
    Run("Neu", [&](TfrmDLGAuswahldatenDBEdit& d) {
        EXPECT_EQ(GridRows(d), QStringList({"="}));
        d.ButtonClose()->click();
    });
    EXPECT_EQ(Rows("Fach").size(), 3); // unchanged: not saved
    EXPECT_EQ(Rows("Fach")[0], "1:A=Astronomie/3/0");
}

TEST_F(SelectionListEditTest, SavingReplacesTheRowsInGridOrder) {
    AddABC();
    const bool ok = Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        // Plus inserts below the current row and minus removes it, so the current cell is set
        // before each click. After the first plus the grid is A, blank, B, C: row 1 is the new row
        // and row 2 is B.
        d.Grid()->setCurrentCell(0, 1);
        d.ButtonPlus()->click(); // below A
        d.Grid()->item(1, 1)->setText("D");
        d.Grid()->item(1, 2)->setText("Deutsch");
        d.Grid()->setCurrentCell(2, 1);
        d.ButtonMinus()->click(); // B goes
        d.Grid()->setCurrentCell(1, 1);
        d.ButtonPlus()->click(); // an empty row after D, dropped
        EXPECT_TRUE(d.Changed());
        EXPECT_EQ(GridRows(d), QStringList({"A=Astronomie", "D=Deutsch", "=", "C=Chemie"}));
        d.ButtonClose()->click();
    });
    EXPECT_TRUE(ok);
    // Positions are grid row numbers counted from 1, and the dropped blank row still uses up its
    // number: A is 1, D is 2, the blank would be 3, so C gets 4.
    EXPECT_EQ(Rows("Fach"),
              QStringList({"1:A=Astronomie/0/1", "2:D=Deutsch/0/1", "4:C=Chemie/0/1"}));
    // The replacement is limited to the edited category.
    EXPECT_EQ(Rows("Klasse").size(), 1);
}

TEST_F(SelectionListEditTest, EnterMovesOnAndAddsARowAtTheEnd) {
    AddABC();
    struct Case {
        int row, column;         // the current cell when Enter is pressed
        int wantRow, wantColumn; // the current cell after it
        int wantRows;            // the grid's rows after it
    };
    const Case cases[] = {
        {0, 1, 0, 2, 3},                  // code -> description
        {0, 2, 1, 1, 3},                  // description -> the next row's code
        {1, 0, 1, 1, 3},                  // the handle -> the code
        {2, 1, 2, 2, 3}, {2, 2, 3, 1, 4}, // past the last cell: a new row at the end
    };
    Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
            // Enter in the last cell appends a row. Trimming back to three rows gives each case
            // the same starting grid, whatever the order of the table.
            while (d.Grid()->rowCount() > 3)
                d.Grid()->removeRow(d.Grid()->rowCount() - 1);
            d.Grid()->setCurrentCell(c.row, c.column);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // The key goes to the grid itself because no cell is being edited here; the next test
            // covers Enter inside an open cell editor.
            QApplication::sendEvent(d.Grid(), &enter);
            EXPECT_EQ(d.Grid()->currentRow(), c.wantRow);
            EXPECT_EQ(d.Grid()->currentColumn(), c.wantColumn);
            EXPECT_EQ(d.Grid()->rowCount(), c.wantRows);
            EXPECT_TRUE(d.isVisible()); // Enter never closes the editor
        }
        // The row added by the last case is still there, but a blank row alone does not count as a
        // change.
        EXPECT_EQ(GridRows(d), QStringList({"A=Astronomie", "B=Biologie", "C=Chemie", "="}));
        d.ButtonClose()->click();
    });
    // Nothing typed, nothing moved: the list stays as it was stored.
    EXPECT_EQ(Rows("Fach")[0], "1:A=Astronomie/3/0");
}

TEST_F(SelectionListEditTest, EnterInACellKeepsTheTextAndGoesOn) {
    AddABC();
    Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        // Typing a description into the last row, then a code into the row
        // that Enter adds.
        d.Grid()->setCurrentCell(2, 2);
        d.Grid()->editItem(d.Grid()->item(2, 2));
        QLineEdit* editor = OpenEditor(d);
        ASSERT_NE(editor, nullptr);
        editor->setText("Chemie und Physik");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QCoreApplication::processEvents(); // the editor commits and closes
        EXPECT_EQ(d.Grid()->rowCount(), 4);
        EXPECT_EQ(d.Grid()->currentRow(), 3);
        EXPECT_EQ(d.Grid()->currentColumn(), 1);
        EXPECT_TRUE(d.isVisible());
        // The new row's code cell is open for typing.
        QLineEdit* next = OpenEditor(d);
        ASSERT_NE(next, nullptr);
        // A different pointer shows that a new editor was opened for the added row and the first
        // one was not simply found again.
        ASSERT_NE(next, editor);
        next->setText("D");
        QApplication::sendEvent(next, &enter);
        QCoreApplication::processEvents();
        EXPECT_EQ(d.Grid()->currentColumn(), 2);
        EXPECT_EQ(GridRows(d),
                  QStringList({"A=Astronomie", "B=Biologie", "C=Chemie und Physik", "D="}));
        d.ButtonClose()->click();
    });
    // A row with a code but no description is kept, as "4:D="; the rows dropped on saving in these
    // tests have both cells blank.
    EXPECT_EQ(Rows("Fach"), QStringList({"1:A=Astronomie/0/1", "2:B=Biologie/0/1",
                                         "3:C=Chemie und Physik/0/1", "4:D=/0/1"}));
}

// Plays a row drag without a mouse by sending the drag enter and drop events straight to the
// viewport, then compares the order in the grid with the stored one. Dropping in the upper half of
// a row puts the dragged row before it, in the lower half after it.
TEST_F(SelectionListEditTest, ARowDroppedWithTheMouseMovesAndIsSaved) {
    struct Case {
        int from;       // the dragged row
        int onto;       // the row it is dropped on
        bool upperHalf; // above that row's middle (else below it)
        QStringList want;
    };
    const Case cases[] = {
        {0, 2, false, {"B", "C", "A"}}, // first to the end
        {2, 0, true, {"C", "A", "B"}},  // last to the top
        {0, 1, true, {"A", "B", "C"}},  // onto its own place: nothing moves
        {2, 1, true, {"A", "C", "B"}},  {0, 1, false, {"B", "A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.onto << (c.upperHalf ? "^" : "v"));
        {
            // The previous case left its own order in the table, so each case starts again from
            // the same rows.
            kp::SqlQuery q(&Data->DBConnection);
            q.SetSQL(QStringLiteral("DELETE FROM Einstellungen"));
            q.ExecSQL();
        }
        AddABC();
        const bool moves = c.want != QStringList({"A", "B", "C"});
        Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
            QTableWidget* g = d.Grid();
            g->setCurrentCell(c.from, 0);
            g->selectRow(c.from);
            // The model hands the caller ownership of the mime data, built here from the selected
            // row. The events keep only a pointer to it, so it has to outlive both of them.
            std::unique_ptr<QMimeData> mime(
                g->model()->mimeData(g->selectionModel()->selectedIndexes()));
            const QRect cell = g->visualItemRect(g->item(c.onto, 1));
            // Two pixels inside the edge puts the point clearly in one half. For {0, 2, false}
            // that is just above the bottom of row 2, so A lands after C.
            const QPoint at(cell.center().x(), c.upperHalf ? cell.top() + 2 : cell.bottom() - 2);
            QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(g->viewport(), &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(g->viewport(), &drop);
            QStringList codes;
            for (int r = 0; r < g->rowCount(); ++r)
                codes << g->item(r, 1)->text();
            EXPECT_EQ(codes, c.want);
            EXPECT_EQ(d.Changed(), moves);
            d.ButtonClose()->click();
        });
        QStringList stored;
        // Takes the code out of a stored string: "1:A=Astronomie/0/1" becomes "A=Astronomie/0/1"
        // after the colon and "A" before the equals sign.
        for (const QString& row : Rows("Fach"))
            stored << row.section(':', 1).section('=', 0, 0);
        EXPECT_EQ(stored, c.want);
        if (moves) {
            // Saving numbers the list afresh: C was stored at position 2 and has to be at 1 once
            // it has been moved to the top.
            EXPECT_TRUE(Rows("Fach")[0].startsWith("1:"));
        }
    }
}

// The answer of execute tells how the dialog was closed, not whether anything was saved: the close
// box answers false, yet its change is stored like the others.
TEST_F(SelectionListEditTest, ClosingWaysAndTheirAnswers) {
    AddABC();
    struct Case {
        const char* what;
        std::function<void(TfrmDLGAuswahldatenDBEdit&)> close;
        bool want;
    };
    const Case cases[] = {
        {"button", [](TfrmDLGAuswahldatenDBEdit& d) { d.ButtonClose()->click(); }, true},
        {"Esc",
         [](TfrmDLGAuswahldatenDBEdit& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
         },
         true},
        {"close box", [](TfrmDLGAuswahldatenDBEdit& d) { d.close(); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own code, N1 to N3, so a matching stored row cannot be left over
        // from the case before.
        const QString code = QStringLiteral("N%1").arg(++n);
        const bool ok = Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
            d.Grid()->item(0, 1)->setText(code); // a change: saved in every case
            c.close(d);
        });
        EXPECT_EQ(ok, c.want);
        EXPECT_EQ(Rows("Fach")[0], "1:" + code + "=Astronomie/0/1");
    }
}

TEST_F(SelectionListEditTest, ToolsSortClearAndTheOnlyRow) {
    AddABC();
    Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        // The new text makes the two sort orders differ: by text this row goes last, by code it
        // stays first.
        d.Grid()->item(0, 2)->setText("Zoologie");
        d.ActionSortText()->trigger();
        EXPECT_EQ(GridRows(d), QStringList({"B=Biologie", "C=Chemie", "A=Zoologie"}));
        d.ActionSortCode()->trigger();
        EXPECT_EQ(GridRows(d), QStringList({"A=Zoologie", "B=Biologie", "C=Chemie"}));
        d.ActionDefaults()->trigger(); // does nothing
        EXPECT_EQ(GridRows(d).size(), 3);
        Ui.YesNoAnswer = false;
        d.ActionClear()->trigger();
        EXPECT_EQ(GridRows(d).size(), 3);
        // Checked after the refusal and before the second clear, while just one question has been
        // recorded.
        EXPECT_EQ(Ui.Questions, QStringList({"Möchten Sie die komplette Liste löschen?"}));
        EXPECT_EQ(Ui.YesNoCaptions, QStringList({"Auswahldaten"}));
        Ui.YesNoAnswer = true;
        d.ActionClear()->trigger();
        EXPECT_EQ(GridRows(d), QStringList({"="}));
        d.Grid()->item(0, 1)->setText("X");
        d.Grid()->setCurrentCell(0, 1);
        d.ButtonMinus()->click(); // the only row is emptied, not removed
        EXPECT_EQ(GridRows(d), QStringList({"="}));
        d.ButtonClose()->click();
    });
    // A list whose only row is blank is stored as no rows at all.
    EXPECT_TRUE(Rows("Fach").isEmpty());
}

TEST_F(SelectionListEditTest, PrintingSavesFirst) {
    AddABC();
    QStringList printed;
    TSelectionListDialogs dialogs;
    dialogs.Print = [&](kp::SqlQuery& rows) {
        for (; !rows.Eof(); rows.Next())
            printed << rows.FieldAsString("Name");
    };
    SetSelectionListDialogs(dialogs);
    Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        // This edit is only in the grid when printing starts, so finding E among the printed codes
        // shows that the save came first.
        d.Grid()->item(1, 1)->setText("E");
        d.ActionPrint()->trigger();
        EXPECT_FALSE(d.Changed());
        d.ButtonClose()->click();
    });
    // E appears in its grid place between A and C, not where sorting by code would put it.
    EXPECT_EQ(printed, QStringList({"A", "E", "C"}));
}

TEST_F(SelectionListEditTest, ALockedDatabaseKeepsTheOldRows) {
    AddABC();
    kp::SqlConnection other;
    other.Open(DatabaseFile());
    other.StartTransaction();
    other.ExecSQL("DELETE FROM Einstellungen WHERE Kategorie = 'Klasse'"); // holds the write lock
    // Shortens the wait for the lock, so that the editor's save fails quickly.
    Data->DBConnection.SetBusyTimeout(50);
    Run("Fach", [&](TfrmDLGAuswahldatenDBEdit& d) {
        d.Grid()->item(0, 1)->setText("Z");
        d.ButtonClose()->click();
    });
    other.Rollback();
    other.Close();
    // The old marks 3/0 and the doubled position 2 are still there, so the failed save neither
    // removed nor renumbered a row.
    EXPECT_EQ(Rows("Fach"),
              QStringList({"1:A=Astronomie/3/0", "2:B=Biologie/3/0", "2:C=Chemie/3/0"}));
    // A failed save has to end its transaction, or later statements on this connection would run
    // inside it.
    EXPECT_FALSE(Data->DBConnection.InTransaction());
}

TEST_F(SelectionListEditTest, TheChooserOpensTheInstalledEditor) {
    AddABC();
    InstallSelectionListDialogs();
    // The chooser's "Liste bearbeiten..." opens the editor; it adds a row.
    QTimer::singleShot(0, [] {
        auto* chooser =
            dynamic_cast<TfrmDLGAuswahldatenDBSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        // Queued before the edit action is triggered, because trigger does not return until the
        // editor has closed. The timer therefore fires in the editor's own loop, where the editor
        // is the active modal widget.
        QTimer::singleShot(0, [] {
            auto* editor =
                dynamic_cast<TfrmDLGAuswahldatenDBEdit*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->Grid()->setCurrentCell(2, 1);
            editor->ButtonPlus()->click();
            editor->Grid()->item(3, 1)->setText("D");
            editor->ButtonClose()->click();
        });
        chooser->ActionEdit()->trigger();
        // Once the editor has closed, the chooser shows the saved list with D as row 3, which is
        // the row ticked next.
        EXPECT_EQ(chooser->Grid()->rowCount(), 4);
        chooser->SetTicked(3, true);
        chooser->ButtonOk()->click();
    });
    // This call runs the chooser's modal loop, in which the queued steps take place, and returns
    // the code of the ticked row.
    EXPECT_EQ(KtOptions()->DLGAuswahldatenToString("Fach", "", true), "D");
}

} // namespace
