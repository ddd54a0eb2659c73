// The text-module table window, its rename dialog and its paste table on a
// temporary settings database, headless: questions and passwords answered
// by the recording presenter, modal windows driven from a timer.
#include "school_test_support.h"

#include "app/school/tb_paste_table.h"
#include "app/school/tb_rename_dialog.h"
#include "app/school/tb_table_rules.h"
#include "app/school/tb_table_window.h"
#include "app/school/text_module_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace kesto;
using namespace kesto::test;

namespace {

// Operates the table window, the rename dialog and the paste table through their buttons, actions,
// keys and methods, then compares the grid, the store's filters and the database rows. The fixture
// gives each test a database without modules and neutral filters; tests that need content add the
// same eight modules. A modal window blocks the call that opens it, so the order is fixed: first
// set the presenter's answer or queue a timer that will handle the dialog, then run the command,
// then check.
const QString kPngDir = QStringLiteral("/tmp/school_png/");

// Must be called before the command that opens the window, since that command returns only after
// the window has closed. The zero timer fires inside the dialog's own event loop and queues itself
// again until a modal window of type W is active. The action is copied into the timer, but what it
// captures by reference must still exist when it runs.
template <class W> void WhenModal(std::function<void(W&)> act) {
    QTimer::singleShot(0, [act] {
        // The cast gives null both when no modal window is open and when one of another class is,
        // and either case means trying again.
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!window) {
            WhenModal<W>(act);
            return;
        }
        act(*window);
    });
}

// Counts and closes any modal window that opens within the next second
// (a command that must not open one would otherwise wait forever).
struct ModalGuard {
    // Counts the timer ticks that found a modal window, so one that stays open after close() is
    // counted again 50 ms later. The tests expect 0.
    int Opened = 0;
    QTimer Timer;
    ModalGuard() {
        Timer.setInterval(50);
        // The handler keeps a pointer to the guard. The timer is a member and stops with it, so
        // the guard watches for exactly as long as it is in scope.
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++Opened;
                w->close();
            }
        });
        Timer.start();
    }
};

// Sends the events straight to the widget, so it needs neither focus nor a visible window. Key and
// text are passed separately because the grid's command depends on both.
void Key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Sends a real press and release instead of calling click(), which could not carry a modifier key.
// The point is the middle of the widget, so that the release still lies on it and completes the
// click.
void Click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

void Save(QWidget& w, const QString& name) {
    QDir().mkpath(kPngDir);
    // A failed assertion leaves this helper only, and the calling test runs on. The same holds for
    // the other helpers that assert.
    ASSERT_TRUE(w.grab().save(kPngDir + name + ".png"));
}

// A cell without an item counts as empty text, so the list has one entry per row and an index in
// it is also the row number. RowOf relies on that.
QStringList Column(const QTableWidget* g, int col) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, col) ? g->item(r, col)->text() : QString());
    return out;
}

void Choose(QComboBox* box, const QString& text) {
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
    // Qt sends activated only when a user picks an entry, not when code sets the index, so it is
    // emitted here by hand.
    Q_EMIT box->activated(at);
}

class TBTableWindowTest : public StoreFixture {
protected:
    // The window takes its filters from the store, so they are set to collection 1, no area and no
    // rating before a test opens one. The base set-up and the database have to come first.
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        Store().ASammlungID = 1;
        Store().ABereich.clear();
        Store().AWertung = 0;
    }
    // The order of the inserts matters: the tests expect "rec", the fourth, to have ID 4 and the
    // next new module to have ID 9. The last argument sets the mark, which lob, rec and frz carry;
    // frz is in collection 2, to show which commands stay within a collection.
    void Fill() {
        Insert(1, "gut", "<Schülervorname> arbeitet stets gut mit.", "Deutsch", 2);
        Insert(1, "lob", "<Er/Sie> hat sich sehr bemüht.", "Deutsch", 1, true);
        Insert(1, "rtf", "{\\rtf1\\ansi Fett}", "Deutsch", 3);
        Insert(1, "rec", "Rechnet sicher im Zahlenraum bis 100.", "Mathe", 3, true);
        Insert(1, "geo", "Erkennt geometrische Formen.", "Mathe", 5);
        Insert(1, "spo", "Bewegt sich gern.", "Sport");
        Insert(2, "frz", "Parle bien.", "Mathe", 5, true);
        Insert(2, "eng", "Speaks well.", "Englisch", 2);
        platform::SqlQuery q(&Data->DBConnection);
        // Gives plain text a format, so that "spo" appears as a text block because of its format
        // alone.
        q.SetSQL("UPDATE Textbausteine SET Format = 'VRB' WHERE KZ = 'spo'");
        q.ExecSQL();
        // Follows the inserts and precedes the window, whose filter boxes need the new collections
        // and areas as entries.
        Store().SetSammlungen();
        Store().SetFachbereiche();
    }
    // Prepares the window without showing it, which is enough for its grid, boxes and commands to
    // be used.
    std::unique_ptr<TfrmTBTabelle> Open() {
        auto w = std::make_unique<TfrmTBTabelle>(Store());
        w->Prepare();
        return w;
    }
    // Gives -1 when the code is not in the grid, which the tests also use to prove that a row has
    // gone.
    int RowOf(const TfrmTBTabelle& w, const QString& code) {
        return int(Column(w.sgTB, 0).indexOf(code));
    }
    // Makes the row current, and the commands for a single module work on the current row.
    void SelectCode(TfrmTBTabelle& w, const QString& code) {
        const int row = RowOf(w, code);
        ASSERT_GE(row, 0) << code.toStdString();
        w.sgTB->setCurrentCell(row, 1);
    }
    // Answers the next task question with its first (1) or second button.
    void AnswerTasks(int button) { Ui.TaskAnswer = kTaskFirstCommandLink + button - 1; }
};

} // namespace

TEST_F(TBTableWindowTest, GridColumnsTextBlocksStarsAndStatus) {
    Fill();
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Textbausteinsammlung bearbeiten"));
    EXPECT_EQ(w->sgTB->horizontalHeaderItem(0)->text(), QStringLiteral("Kürzel"));
    EXPECT_EQ(w->sgTB->horizontalHeaderItem(1)->text(), QStringLiteral("Text"));
    EXPECT_EQ(w->sgTB->horizontalHeaderItem(2)->text(), QStringLiteral("Fachbereich"));
    // Ordered by area, then code; collection 1 only.
    EXPECT_EQ(Column(w->sgTB, 0), (QStringList{"gut", "lob", "rtf", "geo", "rec", "spo"}));
    EXPECT_EQ(
        Column(w->sgTB, 1),
        (QStringList{"<Schülervorname> arbeitet stets gut mit.", "<Er/Sie> hat sich sehr bemüht.",
                     "[Textblock]  rtf", "Erkennt geometrische Formen.",
                     "Rechnet sicher im Zahlenraum bis 100.", "[Textblock]  spo"}));
    // The rating follows the area after a dot. "spo" was inserted without a rating, so its cell is
    // just "Sport".
    EXPECT_EQ(Column(w->sgTB, 2),
              (QStringList{"Deutsch.2", "Deutsch.1", "Deutsch.3", "Mathe.5", "Mathe.3", "Sport"}));
    QStringList marks;
    for (int r = 0; r < w->sgTB->rowCount(); ++r)
        if (w->sgTB->item(r, 2)->data(TfrmTBTabelle::kMarkRole).toBool())
            marks << w->sgTB->item(r, 0)->text();
    // The star is no part of the cell's text; it is kept as item data under kMarkRole in the area
    // column. The marked frz is absent because it belongs to collection 2.
    EXPECT_EQ(marks, (QStringList{"lob", "rec"}));
    EXPECT_EQ(w->sgTB->item(0, 2)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_TRUE(w->lbStatus->text().startsWith("6  Textbausteine     [Bausteinsammlung Nr. 1]   "));
    EXPECT_TRUE(w->lbStatus->text().endsWith(KtProg()->PName));
    EXPECT_EQ(w->cbSammlung->currentText(), "1");
    EXPECT_EQ(w->cbBereich->currentText(), kTBAlle);
    EXPECT_EQ(w->actRename->text(), QStringLiteral("Fachbereich umbenennen..."));
    EXPECT_EQ(w->actDeleteGroup->text(), QStringLiteral("Fachbereich löschen..."));
    EXPECT_EQ(w->cbBereich->toolTip(), QStringLiteral("Auswahl Fachbereich"));
    EXPECT_FALSE(w->actDownload->isVisible());
    // The sample collection's entry only when the file is beside the program.
    EXPECT_FALSE(w->actSample->isVisible());
    // Selecting a row takes its module.
    SelectCode(*w, "rec");
    // Modules are numbered in the order of their insertion, and rec was the fourth.
    EXPECT_EQ(w->FTBID, 4);
    w->resize(900, 500);
    w->show();
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    Save(*w, "tb_table_window");
}

TEST_F(TBTableWindowTest, FilterBoxesWriteTheStoreAndStayAfterClosing) {
    Fill();
    {
        // The block destroys the first window before the second one opens, so the filters found
        // later can only have come through the store.
        auto w = Open();
        Choose(w->cbWertung, "3");
        EXPECT_EQ(Store().AWertung, 3);
        EXPECT_EQ(Column(w->sgTB, 0), (QStringList{"rtf", "rec"}));
        Choose(w->cbBereich, "Mathe");
        EXPECT_EQ(Store().ABereich, "Mathe");
        EXPECT_EQ(Column(w->sgTB, 0), QStringList{"rec"});
        // A rating of 0 lifts that filter. With 3 still set, frz, rated 5, would be missing from
        // collection 2 below.
        Choose(w->cbWertung, "0");
        Choose(w->cbSammlung, "2");
        EXPECT_EQ(Store().ASammlungID, 2);
        EXPECT_EQ(Column(w->sgTB, 0), QStringList{"frz"});
        // The area survives the change of collection; Mathe occurs in both.
        EXPECT_EQ(w->cbBereich->currentText(), "Mathe");
        Choose(w->cbBereich, kTBAlle);
        // The entry for all areas is kept in the store as an empty string and not as the text
        // shown in the box.
        EXPECT_EQ(Store().ABereich, QString());
        EXPECT_EQ(Column(w->sgTB, 0), (QStringList{"eng", "frz"}));
        Choose(w->cbBereich, "Englisch");
    }
    EXPECT_EQ(Store().ASammlungID, 2);
    EXPECT_EQ(Store().ABereich, "Englisch");
    // The next window opens on the filters the store kept.
    auto again = Open();
    EXPECT_EQ(again->cbSammlung->currentText(), "2");
    EXPECT_EQ(again->cbBereich->currentText(), "Englisch");
    EXPECT_EQ(Column(again->sgTB, 0), QStringList{"eng"});
}

TEST_F(TBTableWindowTest, EmptyCollectionHidesTheGridAndDisablesCommands) {
    auto w = Open();
    // Asks for isHidden because the window itself was not shown: isVisible would be false here
    // even for a grid that was not hidden.
    EXPECT_TRUE(w->sgTB->isHidden());
    EXPECT_TRUE(w->lbStatus->text().startsWith("0  Textbausteine"));
    for (QWidget* b : std::initializer_list<QWidget*>{w->btnBearbeiten, w->btnLoeschen,
                                                      w->btnKopieren, w->btnMark, w->btnPrint})
        EXPECT_FALSE(b->isEnabled());
    for (QAction* a : {w->actBearbeiten, w->actLoeschen, w->actKopieren, w->actPrint})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // New has to stay available, as it is a way to the first module of an empty collection.
    EXPECT_TRUE(w->btnNeu->isEnabled());
    // No module exists, yet collection 1 is offered and selected.
    EXPECT_EQ(w->cbSammlung->count(), 1);
    EXPECT_EQ(w->cbSammlung->currentText(), "1");
}

TEST_F(TBTableWindowTest, ReadOnlyModeOffersNoChangingCommand) {
    Fill();
    // Set before the window is created, so that its title and commands are built for this mode.
    KtProg()->ReadOnly = true;
    auto w = Open();
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("  (schreibgeschützt)")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Textbausteine  (schreibgeschützt)"));
    for (QWidget* b : std::initializer_list<QWidget*>{w->btnNeu, w->btnBearbeiten, w->btnLoeschen,
                                                      w->btnKopieren, w->btnMark})
        EXPECT_FALSE(b->isEnabled());
    // A submenu is disabled through its menu action, which closes the way to the entries inside
    // it.
    for (QAction* a : {w->actNeu, w->actBearbeiten, w->actLoeschen, w->actKopieren,
                       w->actImportFile, w->actSample, w->mnuBearbeiten->menuAction(),
                       w->mnuImport->menuAction(), w->mnuLoeschen->menuAction()})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Export, print and help remain.
    EXPECT_TRUE(w->actExport->isEnabled());
    EXPECT_TRUE(w->actPrint->isEnabled());
    EXPECT_TRUE(w->btnPrint->isEnabled());
    EXPECT_TRUE(w->actHilfe->isEnabled());
    // Keys and direct calls change nothing either.
    const QStringList before = Rows();
    ModalGuard guard;
    SelectCode(*w, "gut");
    Key(w->sgTB, Qt::Key_Delete, QString());
    Key(w->sgTB, Qt::Key_X, "x");
    // Calling the methods directly bypasses the disabled buttons and actions, so the methods
    // themselves have to refuse.
    w->DeleteClick(false);
    w->MarkClick();
    w->NewClick();
    w->DeleteMarkedClick();
    w->SampleImportClick();
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(guard.Opened, 0);
    // The refusal comes before any question is put to the user.
    EXPECT_TRUE(Ui.Tasks.empty());
}

TEST_F(TBTableWindowTest, DeleteAsksUnlessCtrlIsHeldOnTheButton) {
    Fill();
    auto w = Open();
    SelectCode(*w, "geo");
    // The second button is Abbrechen, so the first attempt must leave the module in place.
    AnswerTasks(2);
    w->actLoeschen->trigger();
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].Instruction, QStringLiteral("Textbaustein löschen"));
    EXPECT_EQ(Ui.Tasks[0].Content, TBDeleteContent("geo", 1));
    EXPECT_EQ(Ui.Tasks[0].CommandLinks,
              (QStringList{QStringLiteral("Textbaustein löschen"), QStringLiteral("Abbrechen")}));
    // Rows count from 0 in the order gut, lob, rtf, geo, so geo is still in row 3.
    EXPECT_EQ(RowOf(*w, "geo"), 3);
    AnswerTasks(1);
    Key(w->sgTB, Qt::Key_Delete, QString());
    EXPECT_EQ(Ui.Tasks.size(), 2u);
    EXPECT_EQ(RowOf(*w, "geo"), -1);
    // The row number stays selected.
    EXPECT_EQ(w->sgTB->currentRow(), 3);
    EXPECT_EQ(Rows("WHERE KZ = 'geo'"), QStringList());
    // Ctrl with the button: no question.
    SelectCode(*w, "gut");
    Click(w->btnLoeschen, Qt::ControlModifier);
    // The count is still 2 from the earlier questions, which shows that this deletion did not ask.
    EXPECT_EQ(Ui.Tasks.size(), 2u);
    EXPECT_EQ(RowOf(*w, "gut"), -1);
    EXPECT_EQ(Rows("WHERE KZ = 'gut'"), QStringList());
    // Without Ctrl the button asks.
    SelectCode(*w, "lob");
    AnswerTasks(2);
    Click(w->btnLoeschen);
    EXPECT_EQ(Ui.Tasks.size(), 3u);
    EXPECT_NE(RowOf(*w, "lob"), -1);
}

TEST_F(TBTableWindowTest, MarkButtonFlipsStarAndDatabase) {
    Fill();
    auto w = Open();
    // Reads the mark straight from the database, so the stored value and the star in the grid are
    // checked independently. The codes used here are unique, so the first row found is the right
    // one.
    auto marked = [&](const QString& code) {
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("SELECT M FROM Textbausteine WHERE KZ = :K");
        q.BindText("K", code);
        q.Open();
        const bool m = q.FieldAsBool("M");
        q.Close();
        return m;
    };
    SelectCode(*w, "gut");
    const int row = w->sgTB->currentRow();
    w->btnMark->click();
    // gut starts unmarked and lob marked, so the two clicks cover both directions. The third
    // click, on gut again, shows that a mark just set can be removed.
    EXPECT_TRUE(marked("gut"));
    EXPECT_TRUE(w->sgTB->item(row, 2)->data(TfrmTBTabelle::kMarkRole).toBool());
    SelectCode(*w, "lob");
    w->btnMark->click();
    EXPECT_FALSE(marked("lob"));
    EXPECT_FALSE(w->sgTB->item(w->sgTB->currentRow(), 2)->data(TfrmTBTabelle::kMarkRole).toBool());
    // The grid's rows stay where they were (no refill moved them).
    EXPECT_EQ(w->sgTB->currentRow(), 1);
    SelectCode(*w, "gut");
    w->btnMark->click();
    EXPECT_FALSE(marked("gut"));
}

TEST_F(TBTableWindowTest, DigitsFilterByRatingOtherKeysOpenTheEditor) {
    Fill();
    auto w = Open();
    Key(w->sgTB, Qt::Key_5, "5");
    EXPECT_EQ(w->cbWertung->currentText(), "5");
    EXPECT_EQ(Store().AWertung, 5);
    EXPECT_EQ(Column(w->sgTB, 0), QStringList{"geo"});
    Key(w->sgTB, Qt::Key_0, "0");
    // The digit 0 lifts the rating filter, which brings back all six rows of collection 1.
    EXPECT_EQ(w->sgTB->rowCount(), 6);
    SelectCode(*w, "rec");
    // Starts with a value no expected ID has, so the check below fails if the editor was not
    // opened.
    int editedID = -2;
    QString code;
    // Queued before the key is sent, because Key does not return until the editor has closed.
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx& e) {
        editedID = e.FTBID;
        code = e.edCode->text();
        // Ends the editor without saving, which lets the waiting key call return.
        e.reject();
    });
    Key(w->sgTB, Qt::Key_X, "x");
    EXPECT_EQ(editedID, 4);
    EXPECT_EQ(code, "rec");
    // Arrow keys only move.
    ModalGuard guard;
    Key(w->sgTB, Qt::Key_Down, QString());
    QApplication::processEvents();
    EXPECT_EQ(guard.Opened, 0);
}

TEST_F(TBTableWindowTest, NewPresetsFromTheSelectedModuleAndSelectsTheNewRow) {
    Fill();
    auto w = Open();
    SelectCode(*w, "rec");
    // A new module takes collection, area and rating from the selected one, here 1, Mathe and 3
    // from rec. Code and text start empty.
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx& e) {
        EXPECT_EQ(e.edSammlung->text(), "1");
        EXPECT_EQ(e.cbBereich->currentText(), "Mathe");
        EXPECT_EQ(e.cbWertung->currentIndex(), 3);
        EXPECT_EQ(e.edCode->text(), QString());
        EXPECT_EQ(e.edText->toPlainText(), QString());
        e.edCode->setText("add");
        e.edText->setPlainText("Addiert sicher.");
        e.btnSave->click();
    });
    w->btnNeu->click();
    EXPECT_EQ(Rows("WHERE KZ = 'add'"), QStringList{"1|add|Addiert sicher.|Mathe|3"});
    EXPECT_EQ(w->sgTB->item(w->sgTB->currentRow(), 0)->text(), "add");
    // Fill used the IDs 1 to 8, so the new module has 9. It is also the selected one, and the copy
    // below starts from it.
    EXPECT_EQ(w->FTBID, 9);
    // Copy: text, area and rating, a new code.
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx& e) {
        EXPECT_EQ(e.edCode->text(), QString());
        EXPECT_EQ(e.edText->toPlainText(), "Addiert sicher.");
        e.edCode->setText("add2");
        // The collection can be changed while copying. The copy is then stored in collection 4 and
        // its source stays in 1.
        e.edSammlung->setText("4");
        e.btnSave->click();
    });
    w->btnKopieren->click();
    EXPECT_EQ(Rows("WHERE KZ = 'add2'"), QStringList{"4|add2|Addiert sicher.|Mathe|3"});
    // A new collection appears in the box.
    EXPECT_GE(w->cbSammlung->findText("4"), 0);
}

TEST_F(TBTableWindowTest, RenameDialogAndMergingAreas) {
    Fill();
    auto w = Open();
    Choose(w->cbBereich, "Mathe");
    WhenModal<TfrmBereichRename>([&](TfrmBereichRename& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral(" Textbausteinsammlung"));
        EXPECT_EQ(d.lbTitel->text(), QStringLiteral("Fachbereich umbenennen"));
        EXPECT_EQ(d.cbAlt->currentText(), "Mathe");
        // The button follows the rename rule on every change of the two fields: it is off for an
        // empty or unchanged new name and for the entry for all areas as the old one.
        EXPECT_FALSE(d.btnAusfuehren->isEnabled());
        d.edNeu->setText("Mathe");
        EXPECT_FALSE(d.btnAusfuehren->isEnabled());
        d.edNeu->setText("Deutsch");
        EXPECT_TRUE(d.btnAusfuehren->isEnabled());
        d.cbAlt->setEditText(kTBAlle);
        EXPECT_FALSE(d.btnAusfuehren->isEnabled());
        d.cbAlt->setEditText("Mathe");
        // Clicking into the old name empties the new one.
        Click(d.cbAlt->lineEdit());
        EXPECT_EQ(d.edNeu->text(), QString());
        // The blanks around the name are removed before it is stored. Otherwise the modules would
        // form an area of their own beside Deutsch instead of joining it.
        d.edNeu->setText("  Deutsch ");
        d.btnAusfuehren->click();
    });
    w->actRename->trigger();
    // Collection 1's Mathe merged into Deutsch; collection 2's stays.
    EXPECT_EQ(Rows("WHERE Fachbereich = 'Mathe'"), QStringList{"2|frz|Parle bien.|Mathe|5"});
    // Three modules were in Deutsch already, and rec and geo join them from Mathe.
    EXPECT_EQ(Rows("WHERE Fachbereich = 'Deutsch'").size(), 5);
    // The filter moves on to the new name, since the old one no longer lists anything in this
    // collection.
    EXPECT_EQ(Store().ABereich, "Deutsch");
    EXPECT_EQ(w->cbBereich->currentText(), "Deutsch");
    EXPECT_EQ(w->sgTB->rowCount(), 5);
    // The list holds the areas of the current collection: Mathe has gone from it, and Englisch
    // exists only in collection 2.
    EXPECT_EQ(Store().Bereiche, (QStringList{"Deutsch", "Sport"}));
    // Cancelled: nothing renamed, the area filter emptied.
    WhenModal<TfrmBereichRename>([](TfrmBereichRename& d) { d.btnAbbrechen->click(); });
    w->actRename->trigger();
    EXPECT_EQ(Rows("WHERE Fachbereich = 'Deutsch'").size(), 5);
    EXPECT_EQ(Store().ABereich, QString());
}

TEST_F(TBTableWindowTest, MoveMarkedModulesToTheTypedArea) {
    Fill();
    auto w = Open();
    AnswerTasks(1);
    // The typed area is taken from these answers, so it has to be set before the command runs.
    Ui.Answers = {"Neu"};
    w->actMove->trigger();
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].Instruction,
              QStringLiteral("Textbausteine in anderen Fachbereich verschieben"));
    EXPECT_EQ(Ui.Inputs, QStringList{QStringLiteral(
                             "Textbausteine in anderen Fachbereich verschieben|Neuer Fachbereich "
                             "(Kürzel)")});
    // The marked modules of the current collection only.
    EXPECT_EQ(Rows("WHERE Fachbereich = 'Neu'"),
              (QStringList{"1|lob|<Er/Sie> hat sich sehr bemüht.|Neu|1",
                           "1|rec|Rechnet sicher im Zahlenraum bis 100.|Neu|3"}));
    // The area cells read "Neu.1" and "Neu.3", so they are searched for the name instead of
    // compared with it.
    EXPECT_EQ(Column(w->sgTB, 2).filter("Neu").size(), 2);
    // An empty answer moves nothing.
    Ui.Answers = {""};
    // Collection 2 has a marked module, frz, and the question is still answered with yes. The
    // empty area name is thus the only thing that stops the move.
    Choose(w->cbSammlung, "2");
    w->actMove->trigger();
    EXPECT_EQ(Rows("WHERE Fachbereich = ''"), QStringList());
}

TEST_F(TBTableWindowTest, GroupDeleteWithAllDeletesTheCurrentCollection) {
    Fill();
    auto w = Open();
    AnswerTasks(1);
    Choose(w->cbBereich, "Mathe");
    w->actDeleteGroup->trigger();
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].Instruction, QStringLiteral("Textbausteingruppe löschen"));
    EXPECT_EQ(Ui.Tasks[0].Content, TBDeleteGroupContent("Mathe"));
    // rec and geo are deleted, and frz stays because the group is limited to the current
    // collection.
    EXPECT_EQ(Rows("WHERE Fachbereich = 'Mathe'"), QStringList{"2|frz|Parle bien.|Mathe|5"});
    EXPECT_EQ(w->cbBereich->currentText(), kTBAlle);
    EXPECT_EQ(w->sgTB->rowCount(), 4);
    // The submenu offers the entry only with an area chosen.
    Q_EMIT w->mnuLoeschen->aboutToShow();
    EXPECT_FALSE(w->actDeleteGroup->isEnabled());
    // Reached without the submenu (its command), "<alle>" means the
    // collection.
    w->DeleteGroupClick();
    ASSERT_EQ(Ui.Tasks.size(), 2u);
    EXPECT_EQ(Ui.Tasks[1].Instruction, QStringLiteral("Alle Textbausteine löschen"));
    EXPECT_TRUE(Ui.Tasks[1].Content.startsWith(QString::fromUtf8(
        "Durch Ausführen dieser Funktion wird die komplette Textbausteinsammlung gelöscht.")));
    // Collection 1 is emptied while both modules of collection 2 remain.
    EXPECT_EQ(Rows("WHERE SammlungID = 1"), QStringList());
    EXPECT_EQ(Rows("WHERE SammlungID = 2").size(), 2);
    EXPECT_TRUE(w->sgTB->isHidden());
    // The whole collection through its own entry, cancelled and confirmed.
    Choose(w->cbSammlung, "2");
    AnswerTasks(2);
    w->actDeleteCollection->trigger();
    EXPECT_EQ(Rows().size(), 2);
    // The first 40 characters reach just past the opening line with the collection's number,
    // enough to show that the question names collection 2.
    EXPECT_TRUE(Ui.Tasks.back().Content.startsWith(TBDeleteCollectionContent(2).left(40)));
    AnswerTasks(1);
    w->actDeleteCollection->trigger();
    EXPECT_EQ(Rows(), QStringList());
}

TEST_F(TBTableWindowTest, DeletingMarkedModulesReachesEveryCollection) {
    Fill();
    auto w = Open();
    AnswerTasks(2);
    w->actDeleteMarked->trigger();
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].Instruction, QStringLiteral("Mrkierte Textbausteine löschen"));
    EXPECT_EQ(Rows().size(), 8);
    AnswerTasks(1);
    w->actDeleteMarked->trigger();
    // The store deletes the marked modules of every collection: frz of
    // collection 2 goes with lob and rec; unmarked modules stay.
    EXPECT_EQ(Rows("WHERE M = 1"), QStringList());
    // Three of the eight modules were marked. The grid then shows four, as lob and rec were the
    // two marked ones among its six.
    EXPECT_EQ(Rows().size(), 5);
    EXPECT_EQ(Rows("WHERE SammlungID = 2"), QStringList{"2|eng|Speaks well.|Englisch|2"});
    EXPECT_EQ(w->sgTB->rowCount(), 4);
}

TEST_F(TBTableWindowTest, WrongAdministratorPasswordChangesNothing) {
    Fill();
    KtProg()->PWAdmin = "geheim";
    auto w = Open();
    // Rename and delete group work on an area, and the single commands on a selected module. Both
    // are chosen here so that the password is the only obstacle.
    Choose(w->cbBereich, "Mathe");
    SelectCode(*w, "rec");
    const QStringList before = Rows();
    // Rows() lists collection, code, text, area and rating but not the mark, so the marked modules
    // are compared separately.
    const QStringList marked = Rows("WHERE M = 1");
    const QString check = NumberedNoticeInstruction(510);
    ASSERT_FALSE(check.isEmpty());
    // Questions are answered with yes in advance. A command that went on despite the wrong
    // password would therefore change the data and be noticed.
    AnswerTasks(1);
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"new", [&] { w->btnNeu->click(); }},
        {"edit", [&] { w->btnBearbeiten->click(); }},
        {"copy", [&] { w->btnKopieren->click(); }},
        {"delete", [&] { w->actLoeschen->trigger(); }},
        {"ctrl delete", [&] { Click(w->btnLoeschen, Qt::ControlModifier); }},
        {"mark", [&] { w->btnMark->click(); }},
        {"import file", [&] { w->actImportFile->trigger(); }},
        {"paste table", [&] { w->actPasteTable->trigger(); }},
        {"rename", [&] { w->actRename->trigger(); }},
        {"move", [&] { w->actMove->trigger(); }},
        {"delete collection", [&] { w->actDeleteCollection->trigger(); }},
        {"delete group", [&] { w->actDeleteGroup->trigger(); }},
        {"delete marked", [&] { w->actDeleteMarked->trigger(); }},
        {"key x", [&] { Key(w->sgTB, Qt::Key_X, "x"); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        // The records are emptied for each command, so the counts below belong to that command
        // alone.
        Ui.Tasks.clear();
        Ui.Inputs.clear();
        Ui.Prompts.clear();
        // The first answer is the wrong password. The second would serve as the area name if the
        // move command went on to ask for one.
        Ui.Answers = {"falsch", "Neu"};
        ModalGuard guard;
        run();
        QApplication::processEvents();
        EXPECT_EQ(guard.Opened, 0);
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(Rows("WHERE M = 1"), marked);
        // One password prompt and one notice are expected. The notice is recorded among the tasks,
        // so a count of 1 also shows that no confirming question followed.
        EXPECT_EQ(Ui.Prompts.size(), 1);
        ASSERT_EQ(Ui.Tasks.size(), 1u);
        EXPECT_EQ(Ui.Tasks[0].Instruction, check);
        EXPECT_TRUE(Ui.Inputs.isEmpty());
    }
    // The right password lets the command run (and is remembered).
    Ui.Tasks.clear();
    Ui.Answers = {"geheim"};
    SelectCode(*w, "rec");
    w->btnMark->click();
    // rec was marked, so the button removes its mark and the list becomes shorter.
    EXPECT_NE(Rows("WHERE M = 1"), marked);
    EXPECT_TRUE(Ui.Tasks.empty());
}

TEST_F(TBTableWindowTest, SqlMetacharactersStayText) {
    Fill();
    auto w = Open();
    // The quote would end an SQL string and the rest would be read as a statement if the name were
    // put into the SQL text. As a bound parameter it is stored unchanged.
    const QString evil = QStringLiteral("x'); DROP TABLE Textbausteine; --");
    WhenModal<TfrmBereichRename>([&](TfrmBereichRename& d) {
        d.cbAlt->setEditText("Mathe");
        d.edNeu->setText(evil);
        d.btnAusfuehren->click();
    });
    w->actRename->trigger();
    // This helper takes a condition as plain SQL, so the quote in the name has to be doubled here:
    // x' becomes x''.
    EXPECT_EQ(Rows(QStringLiteral("WHERE Fachbereich = '%1'").arg(QString(evil).replace("'", "''")))
                  .size(),
              2);
    EXPECT_EQ(w->cbBereich->currentText(), evil);
    EXPECT_EQ(w->sgTB->rowCount(), 2);
    // The area filter with the same text lists exactly those.
    Choose(w->cbBereich, kTBAlle);
    // The area is chosen anew after the entry for all areas, so the rows come from a query with
    // this name as the filter value.
    Choose(w->cbBereich, evil);
    EXPECT_EQ(Column(w->sgTB, 0), (QStringList{"geo", "rec"}));
}

TEST_F(TBTableWindowTest, LockedDatabaseReportsAndKeepsTheWindow) {
    Fill();
    auto w = Open();
    // Another connection holds the write lock.
    platform::SqlConnection other;
    other.Open(DatabaseFile());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. The window's
    // attempt to delete therefore fails.
    other.ExecSQL("BEGIN IMMEDIATE");
    SelectCode(*w, "gut");
    w->DeleteClick(false);
    // The lock has to be released before the second attempt below, which must succeed.
    other.ExecSQL("ROLLBACK");
    other.Close();
    EXPECT_FALSE(Ui.AllShown().isEmpty());
    EXPECT_EQ(Rows().size(), 8);
    // The grid shows what the database holds.
    EXPECT_EQ(w->sgTB->rowCount(), 6);
    // The module is still listed, as the failed deletion must not take it out of the grid.
    EXPECT_NE(RowOf(*w, "gut"), -1);
    // And works again once the lock is gone.
    SelectCode(*w, "gut");
    w->DeleteClick(false);
    EXPECT_EQ(RowOf(*w, "gut"), -1);
}

// --- paste table ---

class TBPasteTableTest : public TBTableWindowTest {
protected:
    // Execute blocks in a modal loop, so the timer that ends it has to be set first. It fires as
    // soon as the loop runs, and the prepared object is returned for direct use. Binding the timer
    // to the window drops it if the window is destroyed earlier.
    std::unique_ptr<TfrmTBImportTabelle> Paste() {
        auto p = std::make_unique<TfrmTBImportTabelle>(Store());
        // Execute's set-up without the modal loop.
        QTimer::singleShot(0, p.get(), [raw = p.get()] { raw->done(0); });
        p->Execute();
        return p;
    }
};

TEST_F(TBPasteTableTest, LayoutAndPlaceholdersOfAPastedRow) {
    auto p = Paste();
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Datenimport - Textbausteine aus Tabelle einfügen"));
    EXPECT_EQ(p->Headings(), (QStringList{"Kürzel", "Fachbereich", "Text", "Wertung"}));
    EXPECT_EQ(p->sgTabelle->rowCount(), 99);
    EXPECT_GE(p->minimumWidth(), 620);
    EXPECT_GE(p->minimumHeight(), 300);
    // Pasting starts at the current cell, so it has to be set first.
    p->sgTabelle->setCurrentCell(0, 0);
    // The second row has an empty area and a rating that is no number. Both are accepted and
    // stored as an empty area and 0.
    QApplication::clipboard()->setText(
        QString::fromUtf8("v1\tDeutsch\t[Vorname] hat gut gearbeitet.\t2\r\n"
                          "v2\t\t[Name] kam [Wiederbeginn] in [Folgeklasse].\tx\r\n"));
    AnswerTasks(1);
    p->btnEinfuegen->click();
    ASSERT_EQ(Ui.Tasks.size(), 1u);
    EXPECT_EQ(Ui.Tasks[0].Instruction, QStringLiteral("Textbausteine aus Zwischenablage einfügen"));
    // The placeholders are converted when pasting, so the user sees the final text before taking
    // it over.
    EXPECT_EQ(p->Cell(0, 2), QStringLiteral("<Schülervorname> hat gut gearbeitet."));
    p->btnUebernehmen->click();
    EXPECT_EQ(Ui.Tasks[1].Instruction, QStringLiteral("Textbausteine übernehmen"));
    EXPECT_EQ(Rows(), (QStringList{"1|v1|<Schülervorname> hat gut gearbeitet.|Deutsch|2",
                                   "1|v2|<Schülername> kam <Konferenzdatum> in "
                                   "<SchülerNeueStufe>.||0"}));
    // Cancelled questions change nothing.
    AnswerTasks(2);
    QApplication::clipboard()->setText("v3\tX\tText\t1");
    p->btnEinfuegen->click();
    // The first paste filled rows 0 and 1, so row 2 is where another module would be expected.
    EXPECT_EQ(p->Cell(2, 0), QString());
    // The row is given a code and a text, which would make it complete. Only the cancelled
    // question keeps it out of the database.
    p->SetCell(2, 0, "v3");
    p->SetCell(2, 2, "Text");
    p->btnUebernehmen->click();
    EXPECT_EQ(Rows().size(), 2);
    p->show();
    QApplication::processEvents();
    Save(*p, "tb_paste_table");
}

TEST_F(TBPasteTableTest, MovedColumnsMapByHeadingAndTakeOverUpdatesByCode) {
    Insert(1, "a", "alt", "Mathe", 1);
    // The same code in another collection must stay as it is, because a module is updated by its
    // code within the current collection.
    Insert(2, "a", "andere Sammlung", "Mathe", 1);
    auto p = Paste();
    // The text column moved to the front.
    p->sgTabelle->horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(p->Headings(), (QStringList{"Text", "Kürzel", "Fachbereich", "Wertung"}));
    // The current cell takes a logical column, so the first visible one is translated: position 0
    // is now column 2.
    p->sgTabelle->setCurrentCell(0, p->sgTabelle->horizontalHeader()->logicalIndex(0));
    // Cells are filled in the visible order: text, code, area, rating. The third line has a code
    // and an area but no text, so it is not taken and two rows remain.
    p->PasteTableText(QString::fromUtf8("neu [gut]\ta\tDeutsch\t4\nzweiter\tb\n\tc\td\n"));
    const auto rows = p->TakeRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Code, "a");
    EXPECT_EQ(rows[0].Text, "neu <gut>");
    EXPECT_EQ(rows[0].Bereich, "Deutsch");
    EXPECT_EQ(rows[0].Wertung, 4);
    AnswerTasks(1);
    p->Uebernehmen();
    // Module a of collection 1 is updated in place and b is added. b has no area, so a pasted row
    // does not inherit the one above it.
    EXPECT_EQ(Rows(), (QStringList{"1|a|neu <gut>|Deutsch|4", "2|a|andere Sammlung|Mathe|1",
                                   "1|b|zweiter||0"}));
}

TEST_F(TBPasteTableTest, AreaOfTheFirstEntryCarriesOnAndFillsAll) {
    auto p = Paste();
    // Typing: area in the first row, then only codes and texts.
    p->sgTabelle->setItem(0, 0, new QTableWidgetItem("k1"));
    p->sgTabelle->setItem(0, 1, new QTableWidgetItem("Sport"));
    p->sgTabelle->setItem(0, 2, new QTableWidgetItem("Läuft schnell."));
    p->sgTabelle->setItem(1, 0, new QTableWidgetItem("k2"));
    p->sgTabelle->setItem(1, 2, new QTableWidgetItem("Springt weit."));
    p->sgTabelle->setItem(2, 0, new QTableWidgetItem("k3"));
    EXPECT_EQ(p->NewCode, "Sport");
    EXPECT_EQ(p->Cell(1, 1), "Sport");
    // Entering a code is enough to fill in the area; this row has no text yet.
    EXPECT_EQ(p->Cell(2, 1), "Sport");
    // "for all": every row with a text gets the first row's area.
    p->SetCell(0, 1, "Turnen");
    // Row 4 has a text but no code, and row 3 above it is empty. The command for all rows goes by
    // the text and does not stop at the gap.
    p->SetCell(4, 2, "Schwimmt.");
    AnswerTasks(1);
    p->BereichFuerAlle();
    EXPECT_EQ(Ui.Tasks.back().Instruction, QStringLiteral("Bereich [Turnen] für alle eintragen"));
    EXPECT_EQ(p->Cell(1, 1), "Turnen");
    EXPECT_EQ(p->Cell(4, 1), "Turnen");
    // A row without text keeps its area.
    EXPECT_EQ(p->Cell(2, 1), "Sport");
    p->ShowHelp();
    EXPECT_EQ(Ui.Tasks.back().Instruction, QStringLiteral("Textbaustein-Schnelleingabe"));
}

TEST_F(TBPasteTableTest, HostileClipboards) {
    auto p = Paste();
    // Empty: nothing changes.
    p->PasteTableText(QString());
    EXPECT_EQ(p->sgTabelle->rowCount(), 99);
    EXPECT_TRUE(p->TakeRows().empty());
    // 10,000 lines grow the grid.
    QString many;
    for (int i = 0; i < 10000; ++i)
        many += QStringLiteral("c%1\tB\tText %1\t1\n").arg(i);
    p->sgTabelle->setCurrentCell(0, 0);
    p->PasteTableText(many);
    // The grid grows from 99 rows to exactly the number needed.
    EXPECT_EQ(p->sgTabelle->rowCount(), 10000);
    EXPECT_EQ(p->TakeRows().size(), 10000u);
    // Cells of 1 MB and extra columns beyond the grid.
    const QString big(1 << 20, u'y');
    p->sgTabelle->setCurrentCell(0, 0);
    p->PasteTableText(QStringLiteral("big\tB\t") + big + QStringLiteral("\t2\textra\tmehr"));
    EXPECT_EQ(p->Cell(0, 2).size(), 1 << 20);
    // The two cells beyond the fourth column are dropped instead of adding columns.
    EXPECT_EQ(p->sgTabelle->columnCount(), 4);
    // Quoted cells with line breaks stay in one row.
    p->sgTabelle->setCurrentCell(1, 0);
    // Of the three quotes after the 2, the first two stand for one quote in the text and the third
    // closes the cell.
    p->PasteTableText(QStringLiteral("q\tB\t\"Zeile 1\nZeile \"\"2\"\"\"\t3\n"));
    EXPECT_EQ(p->Cell(1, 2), QStringLiteral("Zeile 1\nZeile \"2\""));
    // This row still holds its value from the 10,000 lines, so the break inside the quotes did not
    // spill into it.
    EXPECT_EQ(p->Cell(2, 0), "c2");
}

TEST_F(TBTableWindowTest, PasteTableFromTheWindowRefillsItsGrid) {
    Fill();
    auto w = Open();
    // Takes over and closes the table from inside its modal loop. The command below returns after
    // that, and the window's grid can then be checked.
    WhenModal<TfrmTBImportTabelle>([&](TfrmTBImportTabelle& p) {
        p.SetCell(0, 0, "neu");
        p.SetCell(0, 1, "Kunst");
        p.SetCell(0, 2, "Malt [gern].");
        AnswerTasks(1);
        p.Uebernehmen();
        p.btnFertig->click();
    });
    w->actPasteTable->trigger();
    // SetCell leaves the brackets as they are typed, and they are converted when the row is taken
    // over.
    EXPECT_EQ(Rows("WHERE KZ = 'neu'"), QStringList{"1|neu|Malt <gern>.|Kunst|0"});
    EXPECT_NE(RowOf(*w, "neu"), -1);
    // The window also renews its area box, so that the new area can be chosen as a filter.
    EXPECT_GE(w->cbBereich->findText("Kunst"), 0);
}
