/*
 * Drives the text module dialogs as a user would, with key events, button clicks and combo box
 * signals, and checks the widgets, the store and the database rows afterwards. Since a modal call
 * blocks, a test first queues its actions with WhenModal and then opens the dialog; the queued
 * actions must end by closing it, or the call does not return. The fixture opens a database and
 * forgets the pick window's remembered place, so that the tests do not depend on their order.
 * Messages and errors are read from the fixture's Ui object. Three tests also save pictures of the
 * windows.
 */
#include "school_test_support.h"

#include "app/school/text_module_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace kesto;
using namespace kesto::test;

namespace {

const QString kPngDir = QStringLiteral("/tmp/school_png/");

// Runs `act` on the modal window once its loop runs.
template <class W> void WhenModal(std::function<void(W&)> act) {
    // A zero timer fires only when an event loop runs, so the action can be queued before the
    // blocking call and starts inside it. The lambda holds its own copy of the function, but what
    // that function captures by reference must live until the dialog closes.
    QTimer::singleShot(0, [act] {
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        // No modal window yet, or one of another type: the action queues itself again for the next
        // round of the loop. It keeps polling until a window of type W is the active modal one.
        if (!window) {
            WhenModal<W>(act);
            return;
        }
        act(*window);
    });
}

// sendEvent delivers directly and returns after the handlers have run, so a test can check the
// result on its next line. The widget needs no keyboard focus.
void Key(QWidget* w, int key, const QString& text = {}, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
}

// Types the text as keys.
void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // Qt names letter keys by their capitals, so "a" is sent as 0x41, which is Qt::Key_A.
        // Characters beyond ASCII get key 0 and are carried by the event's text alone; "Ä" arrives
        // that way.
        const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0;
        Key(w, key, QString(c));
        Key(w, key, QString(c), QEvent::KeyRelease);
    }
}

// A failed ASSERT leaves only this function; the calling test goes on and is still reported as
// failed.
void Save(QWidget& w, const QString& name) {
    QDir().mkpath(kPngDir);
    ASSERT_TRUE(w.grab().save(kPngDir + name + ".png"));
}

// Every row needs an item in this column, since item() returns null for an unset cell.
QStringList Column(const QTableWidget* g, int col) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->item(r, col)->text();
    return out;
}

// Gives each test an open database, no remembered window place and an empty list of last used
// modules. The helpers fill the table, change a stored format, or make the table unreachable to
// provoke a database error.
class TextModuleWindowsTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        StartWithDatabase();
        // The bounds are static and outlive a window. Without this, the test for the first
        // window's place would see what an earlier test left. TearDown forgets them again for
        // tests outside this fixture.
        TfrmTBSelect::ForgetBounds();
        Store().ListeLetzteBausteine.clear();
    }
    void TearDown() override {
        TfrmTBSelect::ForgetBounds();
        StoreFixture::TearDown();
    }
    // A dozen modules over two collections, subject areas and ratings.
    void FillDozen() {
        // This has to stay the first insert: a test expects "gut" to have ID 1.
        Insert(1, "gut", "<Schülervorname> arbeitet stets gut mit.", "Deutsch", 2);
        Insert(1, "lob", "<Er/Sie> hat sich sehr bemüht.", "Deutsch", 1);
        Insert(1, "les", "<Schülervorname> liest flüssig und sinnentnehmend.", "Deutsch");
        // This text and the next are shown as text blocks because of how they begin. "spo" below
        // has plain text and becomes a block only through its Format, set after the inserts.
        Insert(1, "rtf", "{\\rtf1\\ansi Fett}", "Deutsch", 3);
        Insert(1, "blk", "<!Verbora_Format=1>Block", "Deutsch");
        Insert(1, "rec", "Rechnet sicher im Zahlenraum bis 100.", "Mathe", 3);
        Insert(1, "geo", "Erkennt geometrische Formen.", "Mathe");
        Insert(1, "sach", "Zeigt großes Interesse am Sachunterricht.", "Sachkunde", 2);
        Insert(1, "spo", "Bewegt sich gern.", "Sport");
        Insert(1, "kun", "Gestaltet fantasievoll.", "Kunst", 1);
        Insert(2, "frz", "Parle bien.", "Französisch");
        Insert(2, "eng", "Speaks well.", "Englisch", 2);
        SetFormat("spo", "VRB");
        Store().SetSammlungen();
        Store().SetFachbereiche();
    }
    // Selects by code alone, across all collections, so the code must be unique in the test data,
    // as the twelve in FillDozen are.
    void SetFormat(const QString& code, const QString& format) {
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("UPDATE Textbausteine SET Format = :F WHERE KZ = :K");
        q.BindText("F", format);
        q.BindText("K", code);
        q.ExecSQL();
    }
    // Renaming the table leaves the connection open but makes each later statement on
    // Textbausteine fail. Call it after a window has loaded its rows, so that the next access is
    // the one that breaks.
    void BreakTable() { Data->DBConnection.ExecSQL("ALTER TABLE Textbausteine RENAME TO Weg"); }
};

} // namespace

TEST(TextModuleKeys, RulesAsTables) {
    // code entry
    const std::pair<char16_t, char16_t> entry[] = {
        {u',', u'+'}, {u'-', u'+'}, {u'.', u'+'}, {u'/', u'+'}, {9, u'+'},
        {u' ', u'+'}, {u'!', u'+'}, {u'*', u'+'}, {u'+', u'+'}, {u'a', u'a'},
        {u'1', u'1'}, {u'Ä', u'Ä'}, {8, 8},       {43, 43},     {u':', u':'}};
    // 9 is the tab, which separates like a blank. 8 is backspace and must pass unchanged, or the
    // field could not be corrected. ":" passes too, so not all punctuation turns into a plus.
    for (const auto& [in, out] : entry)
        EXPECT_EQ(TBNummerKeyChar(QChar(in)), QChar(out)) << int(in);
    // editor code field
    const std::pair<char16_t, bool> code[] = {
        {8, true},       {u'0', true},    {u'9', true},    {u'A', true},   {u'z', true},
        {u'_', true},    {0x00C4, true},  {0x00DC, true},  {0x00DF, true}, {0x00E4, true},
        {0x00FC, true},  {u'-', false},   {u'.', false},   {u' ', false},  {0x00C3, false},
        {0x00DD, false}, {0x00E3, false}, {0x00FD, false}, {u'+', false},  {u'é', true}};
    // The codes are tested at their limits: 0xC4 and 0xDC are accepted, 0xC3 and 0xDD are not;
    // likewise 0xE4 and 0xFC against 0xE3 and 0xFD. "é" is 0xE9, inside the second range, and so
    // is accepted although it is no German letter.
    for (const auto& [c, ok] : code)
        EXPECT_EQ(TBCodeKeyAccepted(QChar(c)), ok) << int(c);
    // rating keys
    const std::pair<int, int> rating[] = {
        {Qt::Key_0, 0}, {Qt::Key_3, 3}, {Qt::Key_9, 9}, {Qt::Key_A, -1}, {Qt::Key_Return, -1}};
    // -1 stands for "no rating key", because 0 is itself a valid result.
    for (const auto& [key, r] : rating)
        EXPECT_EQ(TBRatingKey(key), r) << key;
}

// One dialog object is executed three times, which also shows that a later run does not keep the
// text of the one before.
TEST_F(TextModuleWindowsTest, CodeEntryDialog) {
    Store().ASammlungID = 3;
    TfrmTBNummer d(Store());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Textbaustein einfügen"));
    WhenModal<TfrmTBNummer>([&](TfrmTBNummer&) {
        EXPECT_EQ(d.lbSammlung->text(), QStringLiteral("Bausteinsammlung Nr. 3"));
        EXPECT_FALSE(d.btnOK->isEnabled());
        // The blank and the dot are each replaced as they are typed, so the field already holds
        // the joined codes "12+13+a".
        Type(d.edTBCode, "12 13.a");
        EXPECT_EQ(d.edTBCode->text(), QStringLiteral("12+13+a"));
        EXPECT_TRUE(d.btnOK->isEnabled());
        Save(d, "code_entry");
        // This removes the "a" and leaves "12+13+". A trailing plus does not disable OK; only the
        // empty field does, as the next step shows.
        Key(d.edTBCode, Qt::Key_Backspace);
        EXPECT_TRUE(d.btnOK->isEnabled());
        d.edTBCode->selectAll();
        Key(d.edTBCode, Qt::Key_Backspace);
        EXPECT_EQ(d.edTBCode->text(), QString());
        EXPECT_FALSE(d.btnOK->isEnabled());
        Type(d.edTBCode, "x,y-z/1");
        EXPECT_EQ(d.edTBCode->text(), QStringLiteral("x+y+z+1"));
        d.btnOK->click();
    });
    // Blocks until the queued action has clicked OK. The text is still readable after closing,
    // which is how a caller gets the codes.
    EXPECT_TRUE(d.execute());
    EXPECT_EQ(d.edTBCode->text(), QStringLiteral("x+y+z+1"));
    // Enter closes with OK, an empty field too; the field starts empty.
    WhenModal<TfrmTBNummer>([&](TfrmTBNummer&) {
        EXPECT_TRUE(d.edTBCode->text().isEmpty());
        Key(d.edTBCode, Qt::Key_Return, "\r");
    });
    EXPECT_TRUE(d.execute());
    WhenModal<TfrmTBNummer>([&](TfrmTBNummer&) { d.btnCancel->click(); });
    EXPECT_FALSE(d.execute());
}

// The window is never executed here: its constructor already fills the grid, and the handlers work
// without a modal loop.
TEST_F(TextModuleWindowsTest, PickWindowFollowsTheFilters) {
    FillDozen();
    Store().ASammlungID = 1;
    Store().ABereich.clear();
    Store().AWertung = 0;
    {
        TfrmTBSelect w(Store());
        EXPECT_EQ(TfrmTBSelect::Current(), &w);
        EXPECT_TRUE(w.windowTitle().endsWith("[Bausteinsammlung Nr. 1]"));
        EXPECT_EQ(w.windowTitle(),
                  QStringLiteral("Textbausteine auswählen  [Bausteinsammlung Nr. 1]"));
        // Twelve modules are stored, but two belong to collection 2. The empty subject area and
        // rating 0 filter nothing.
        ASSERT_EQ(w.sgTB->rowCount(), 10);
        // ordered by subject area, then code
        EXPECT_EQ(Column(w.sgTB, 1), (QStringList{"blk", "gut", "les", "lob", "rtf", "kun", "geo",
                                                  "rec", "sach", "spo"}));
        const QStringList texts = Column(w.sgTB, 2);
        EXPECT_EQ(texts[0], QStringLiteral("[Textblock] blk"));
        EXPECT_EQ(texts[4], QStringLiteral("[Textblock] rtf"));
        EXPECT_EQ(texts[9], QStringLiteral("[Textblock] spo")); // Format VRB
        EXPECT_EQ(texts[1], QStringLiteral("<Schülervorname> arbeitet stets gut mit."));
        // The last column joins subject area and rating with a dot; "les" has rating 0 and shows
        // the subject area alone.
        EXPECT_EQ(Column(w.sgTB, 3)[1], QStringLiteral("Deutsch.2"));
        EXPECT_EQ(Column(w.sgTB, 3)[2], QStringLiteral("Deutsch"));
        // the check box carries the module's ID
        const QTableWidgetItem* check = w.sgTB->item(1, 0);
        EXPECT_EQ(check->checkState(), Qt::Unchecked);
        EXPECT_TRUE(check->flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(w.sgTB->item(1, 2)->flags() & Qt::ItemIsUserCheckable);
        // Row 1 is "gut", the first module inserted. The ID hangs on the check box item, so a
        // ticked row leads to its module without searching by code.
        EXPECT_EQ(check->data(Qt::UserRole).toLongLong(), 1);
        EXPECT_EQ(w.lbBereich->text(), QStringLiteral("Fachbereich"));
        EXPECT_EQ(w.sgTB->horizontalHeaderItem(3)->text(), QStringLiteral("Fachbereich"));
        EXPECT_TRUE(w.btnUebernehmen->isEnabled());
        EXPECT_EQ(w.cbBereich->currentText(), QStringLiteral("<alle>"));
        // a collection, then a subject area and a rating
        w.cbSammlung->setCurrentIndex(w.cbSammlung->findText("2"));
        // Setting the index from code does not emit activated, which Qt reserves for a choice by
        // the user. The signal is therefore sent by hand, here and at the other combo boxes.
        w.cbSammlung->activated(w.cbSammlung->currentIndex());
        EXPECT_EQ(Store().ASammlungID, 2);
        EXPECT_EQ(Column(w.sgTB, 1), (QStringList{"eng", "frz"}));
        // Back to collection 1 first, since "Mathe" has modules only there: "rec" with rating 3
        // and "geo" with none.
        w.cbSammlung->setCurrentIndex(w.cbSammlung->findText("1"));
        w.cbSammlung->activated(w.cbSammlung->currentIndex());
        w.cbBereich->setCurrentIndex(w.cbBereich->findText("Mathe"));
        w.cbBereich->activated(w.cbBereich->currentIndex());
        EXPECT_EQ(Store().ABereich, QStringLiteral("Mathe"));
        EXPECT_EQ(Column(w.sgTB, 1), (QStringList{"geo", "rec"}));
        // Red marks a subject area filter in force. The label must turn black again once "<alle>"
        // is chosen, which is checked below.
        EXPECT_EQ(w.lbBereich->palette().color(QPalette::WindowText), QColor(Qt::red));
        // releasing "3" anywhere chooses the rating
        Key(w.sgTB, Qt::Key_3, "3", QEvent::KeyRelease);
        EXPECT_EQ(Store().AWertung, 3);
        EXPECT_EQ(w.cbWertung->currentText(), QStringLiteral("3"));
        EXPECT_EQ(Column(w.sgTB, 1), (QStringList{"rec"}));
        EXPECT_EQ(Column(w.sgTB, 3), (QStringList{"Mathe.3"}));
        // Index 0 is the entry for no filter in both boxes. In the store it becomes rating 0 and
        // an empty subject area, not the caption "<alle>".
        w.cbWertung->setCurrentIndex(0);
        w.cbWertung->activated(0);
        w.cbBereich->setCurrentIndex(0);
        w.cbBereich->activated(0);
        EXPECT_EQ(Store().ABereich, QString());
        EXPECT_EQ(Store().AWertung, 0);
        EXPECT_EQ(w.lbBereich->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(w.sgTB->rowCount(), 10);
    }
    // The window went out of scope with the block above, and its end must also clear the pointer
    // that Current() returns.
    EXPECT_EQ(TfrmTBSelect::Current(), nullptr);
    // A current subject area that no module has: added, chosen, red; the
    // grid hidden and nothing to take.
    Store().ABereich = "Musik";
    TfrmTBSelect w(Store());
    EXPECT_EQ(w.cbBereich->currentText(), QStringLiteral("Musik"));
    EXPECT_EQ(w.lbBereich->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.sgTB->rowCount(), 0);
    // isHidden asks for the grid's own state. isVisible would be false in any case, because the
    // window itself was never shown.
    EXPECT_TRUE(w.sgTB->isHidden());
    EXPECT_FALSE(w.btnUebernehmen->isEnabled());
}

TEST_F(TextModuleWindowsTest, PickWindowChoosesAndRemembersItsPlace) {
    FillDozen();
    // Leaves five rows in code order: blk, gut, les, lob, rtf. The row numbers 1, 3, 2 and 4 used
    // below rely on this order.
    Store().ABereich = "Deutsch";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect moved;
    {
        TfrmTBSelect w(Store());
        // The first window of the run: top right, 5 pixels from the edge.
        EXPECT_EQ(w.geometry().right(), screen.right() - 5);
        EXPECT_EQ(w.geometry().top(), screen.top());
        EXPECT_EQ(w.geometry().height(), screen.height() - 100);
        EXPECT_GE(w.minimumWidth(), 460);
        EXPECT_GE(w.minimumHeight(), 250);
        WhenModal<TfrmTBSelect>([&](TfrmTBSelect&) {
            w.sgTB->item(1, 0)->setCheckState(Qt::Checked);
            w.sgTB->item(3, 0)->setCheckState(Qt::Checked);
            // Moved while open; closing by the button is what stores the place. The geometry is
            // read back instead of repeating the four numbers, so the later comparison uses what
            // the window really got.
            w.setGeometry(40, 50, 500, 400);
            moved = w.geometry();
            w.btnUebernehmen->click();
        });
        EXPECT_TRUE(w.execute());
        // The codes come in the order of the grid, joined by plus signs, the same form the code
        // entry dialog yields.
        EXPECT_EQ(w.aTBCode, QStringLiteral("gut+lob"));
        // The list has the newest entry first: "gut" is taken before "lob", so the text of "lob"
        // stands on top.
        EXPECT_EQ(Store().ListeLetzteBausteine,
                  (QStringList{"<Er/Sie> hat sich sehr bemüht.",
                               "<Schülervorname> arbeitet stets gut mit."}));
    }
    // A later window sits where the last was closed; a double click ticks
    // its row and takes it.
    TfrmTBSelect w(Store());
    EXPECT_EQ(w.geometry(), moved);
    // The signal is emitted directly, without mouse events. Row 2 is "les", and the result is that
    // code alone, so the ticks of the earlier window were not carried over.
    WhenModal<TfrmTBSelect>([&](TfrmTBSelect&) { w.sgTB->cellDoubleClicked(2, 1); });
    EXPECT_TRUE(w.execute());
    EXPECT_EQ(w.aTBCode, QStringLiteral("les"));
    EXPECT_EQ(w.sgTB->item(2, 0)->checkState(), Qt::Checked);
    // Enter in the grid takes the current row.
    TfrmTBSelect w2(Store());
    WhenModal<TfrmTBSelect>([&](TfrmTBSelect&) {
        // Only the current cell is set and no box is ticked. Enter alone must then take row 4,
        // "rtf".
        w2.sgTB->setCurrentCell(4, 1);
        Key(w2.sgTB, Qt::Key_Return, "\r");
    });
    EXPECT_TRUE(w2.execute());
    EXPECT_EQ(w2.aTBCode, QStringLiteral("rtf"));
}

TEST_F(TextModuleWindowsTest, PickWindowPicture) {
    // A dozen modules of one subject area, two of them formatted blocks.
    const char* texts[] = {
        "<Schülervorname> arbeitet stets gut mit.",
        "<Er/Sie> hat sich sehr bemüht.",
        ("<Schülervorname> liest flüssig und sinnentnehmend, auch längere Texte, und gibt "
         "deren Inhalt mit eigenen Worten wieder."),
        "{\\rtf1\\ansi Fett}",
        "<!Verbora_Format=1>Block",
        "Schreibt sauber und leserlich.",
        "Hört aufmerksam zu.",
        "Erzählt lebendig.",
        "Beherrscht die Rechtschreibung sicher.",
        "Trägt Gedichte ausdrucksvoll vor.",
        "Arbeitet gern in der Gruppe.",
        "Findet Fehler in eigenen Texten."};
    int i = 0;
    for (const char* t : texts) {
        ++i;
        // The number is padded to two digits, d01 to d12, because the grid sorts codes as text and
        // would put "d10" before "d2". That keeps the rows in the order of the array. The ratings
        // run 1, 2, 3, 0 and repeat.
        Insert(1, QStringLiteral("d%1").arg(i, 2, 10, QChar('0')), QString::fromUtf8(t), "Deutsch",
               i % 4);
    }
    Store().SetFachbereiche();
    Store().ABereich = "Deutsch";
    TfrmTBSelect w(Store());
    WhenModal<TfrmTBSelect>([&](TfrmTBSelect&) {
        ASSERT_EQ(w.sgTB->rowCount(), 12);
        w.sgTB->item(1, 0)->setCheckState(Qt::Checked);
        w.sgTB->item(5, 0)->setCheckState(Qt::Checked);
        // Gives pending layout and resize events a few rounds before row heights are measured and
        // the picture is taken.
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
        // Rows as high as their wrapped text, not more.
        EXPECT_LT(w.sgTB->rowHeight(0), 2 * w.sgTB->rowHeight(3) + 1);
        Save(w, "pick_window");
        w.reject();
    });
    EXPECT_FALSE(w.execute());
}

TEST_F(TextModuleWindowsTest, PickWindowKeepsItsEntriesWhenTheDatabaseFails) {
    FillDozen();
    TfrmTBSelect w(Store());
    ASSERT_EQ(w.sgTB->rowCount(), 10);
    WhenModal<TfrmTBSelect>([&](TfrmTBSelect&) {
        // The rows are already loaded, so it is the reload after the rating change that fails. The
        // error must be reported once, and the ten old rows must remain instead of an empty grid.
        BreakTable();
        w.cbWertung->setCurrentIndex(2);
        w.cbWertung->activated(2);
        EXPECT_EQ(Ui.Errors.size(), 1);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.sgTB->rowCount(), 10);
        w.reject();
    });
    EXPECT_FALSE(w.execute());
}

TEST_F(TextModuleWindowsTest, EditorCaptionsFieldsAndSaving) {
    Store().ASammlungID = 1;
    // Set directly, because no module is stored yet from which the subject areas could come. The
    // box can then show "Mathe", the area handed over below.
    Store().Bereiche = QStringList{"Deutsch", "Mathe"};
    // A new module from a text: the text, an empty code, Save disabled
    // until a code is typed.
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx& e) {
        EXPECT_EQ(e.windowTitle(),
                  QStringLiteral("Neuen Textbaustein anlegen   [Bausteinsammlung Nr. 1]"));
        EXPECT_EQ(e.edText->toPlainText(), QStringLiteral("Markierter Text"));
        EXPECT_EQ(e.edCode->text(), QString());
        EXPECT_FALSE(e.btnSave->isEnabled());
        EXPECT_FALSE(e.edCode->isReadOnly());
        EXPECT_TRUE(e.cbBereich->isVisibleTo(&e));
        EXPECT_EQ(e.cbBereich->currentText(), QStringLiteral("Mathe"));
        EXPECT_FALSE(e.btnNeu->isVisibleTo(&e));
        // The minus and the dot are dropped, not replaced as in the code entry dialog: "Ä-ß._1a"
        // leaves "Äß_1a".
        Type(e.edCode, "Ä-ß._1a");
        EXPECT_EQ(e.edCode->text(), QStringLiteral("Äß_1a"));
        EXPECT_TRUE(e.btnSave->isEnabled());
        // Save needs both a code and a text. Clearing the text disables it although the code is
        // filled in, and an inserted placeholder is enough to enable it again.
        e.edText->clear();
        EXPECT_FALSE(e.btnSave->isEnabled());
        e.InsertVariable("<Datum>");
        EXPECT_TRUE(e.btnSave->isEnabled());
        e.edText->setPlainText("{\\rtf1 fett}");
        e.btnSave->click();
    });
    // Opens the editor and returns true because the module was saved. The first argument "alt"
    // does not reach the code field, which the check above finds empty.
    EXPECT_TRUE(Store().DLGTBNewFromText("alt", "Markierter Text", "Mathe", 2, false, nullptr));
    // A new module shows the store's rating, not the one handed over.
    EXPECT_EQ(Rows(), QStringList{"1|Äß_1a|{\\rtf1 fett}|Mathe|0"});
    // The format follows from the text: the content set before saving begins with "{\rtf1". It
    // must be right both in the store's current module and in the database, which the query below
    // reads.
    EXPECT_EQ(Store().ABaustein.Format, QStringLiteral("RTF"));
    {
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("SELECT Format FROM Textbausteine");
        q.Open();
        EXPECT_EQ(q.FieldAsString("Format"), QStringLiteral("RTF"));
    }
    // An existing module, only its text: the code read-only, no subject
    // area or rating; the font size lives on.
    const int64_t id = Insert(1, "k1", "alt", "Deutsch", 1);
    Store().ABausteinLoadID(int32_t(id));
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Textbaustein ") + QString::number(id) +
                                       QStringLiteral(" ändern   [Bausteinsammlung Nr. 1]"));
        EXPECT_TRUE(e.edCode->isReadOnly());
        EXPECT_FALSE(e.cbBereich->isVisibleTo(&e));
        EXPECT_FALSE(e.cbWertung->isVisibleTo(&e));
        EXPECT_EQ(e.edCode->text(), QStringLiteral("k1"));
        EXPECT_EQ(e.sbFontSize->value(), 10);
        e.sbFontSize->setValue(14);
        e.edText->setPlainText("neu");
        e.btnSave->click();
    });
    EXPECT_TRUE(Store().DLGTBEdit(int32_t(id), true, nullptr));
    // Subject area and rating were hidden in this mode, yet they must survive the save unchanged;
    // only the text differs.
    EXPECT_TRUE(Rows().contains("1|k1|neu|Deutsch|1"));
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx& e) {
        EXPECT_EQ(e.sbFontSize->value(), 14);
        EXPECT_EQ(e.edText->font().pointSize(), 14);
        e.btnCancel->click();
    });
    // Cancel makes the call return false. This second editor opened with size 14 although it is a
    // new window, so the size is kept outside the window.
    EXPECT_FALSE(Store().DLGTBEdit(int32_t(id), false, nullptr));
}

TEST_F(TextModuleWindowsTest, EditorStaysOpenWhenSavingFails) {
    // The editor takes its content from the store's current module, so that is filled before the
    // window is made. With code and text present, Save can be clicked at once.
    Store().ABaustein.Clear();
    Store().ABaustein.Code = "x";
    Store().ABaustein.Text = "Text";
    TfrmTBEditEx e(Store());
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx&) {
        // Broken only now, so that the save is the step that fails. The window must stay open with
        // the text intact, or the user's input would be lost.
        BreakTable();
        e.btnSave->click();
        EXPECT_EQ(Ui.Errors.size(), 1);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.edText->toPlainText(), QStringLiteral("Text"));
        e.reject();
    });
    EXPECT_FALSE(e.Execute(TfrmTBEditEx::kNew, false));
}

TEST_F(TextModuleWindowsTest, EditorPlaceholderMenu) {
    // The expected menu, submenu by submenu. Order counts, and "-" stands for a separator. An
    // entry's caption is also the text it inserts, so a changed caption changes what ends up in
    // modules.
    const std::pair<const char*, QStringList> expected[] = {
        {"Schüler",
         {"<Schülername>",
          "<Schülervorname>",
          "<Schülervorname1>",
          "<Schülernames>",
          "<Schülervornames>",
          "<SchülerGeburtsjahr>",
          "<SchülerGeburtsdatum>",
          "<SchülerGeburtsort>",
          "<SchülerSchulform>",
          "<SchülerStufe>",
          "<SchülerNeueStufe>",
          "<SchülerKlasse>",
          "<SchülerEinschuljahr>",
          "<SchülerZugangdatum>",
          "<SchülerAbgangdatum>",
          "<SchülerAbgangjahr>",
          "<SchülerZugangjahr>",
          "<SchülerAbschluss>",
          "<SchülerAusbildungsberuf>",
          "-",
          "<Er/Sie>",
          "<Sein/Ihr>",
          "<Text-Junge/Text-Mädchen>"}},
        {"Schule",
         {"<Schuljahr>", "<Halbjahr>", "<DatumZeugniskonferenz>", "<DatumZeugnisausgabe>",
          "<Unterrichtsbeginn>", "<Elternsprechtag>", "-", "<Schulname1>", "<Schulname2>",
          "<Schulname3>", "<SchuleStrasse>", "<SchulePLZ>", "<SchuleOrt>", "<SchuleTelefon>",
          "<SchuleEMail>", "<SchuleInternet>"}},
        {"Datum", {"<Datum>", "<Jahr>", "<Monat>", "<Tag>"}},
    };
    Store().ABaustein.Clear();
    Store().ABaustein.Code = "k";
    Store().ABaustein.Text = "Heute ist .";
    TfrmTBEditEx e(Store());
    const QList<QAction*> subs = e.pmVariablen->actions();
    ASSERT_EQ(subs.size(), 3);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(subs[qsizetype(i)]->menu());
        EXPECT_EQ(subs[qsizetype(i)]->text(), QString::fromUtf8(expected[i].first));
        QStringList entries;
        for (QAction* a : subs[qsizetype(i)]->menu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_EQ(entries, expected[i].second) << expected[i].first;
    }
    WhenModal<TfrmTBEditEx>([&](TfrmTBEditEx&) {
        // Choosing an entry puts its caption at the caret.
        QTextCursor c = e.edText->textCursor();
        // "Heute ist " has ten characters, so position 10 lies just before the full stop, and the
        // placeholder must land between the two.
        c.setPosition(10);
        e.edText->setTextCursor(c);
        e.ShowVariableMenu();
        // subs[2] is the "Datum" submenu, whose first entry is "<Datum>". trigger() runs the entry
        // without a mouse click.
        QMenu* schule = subs[2]->menu();
        schule->actions()[0]->trigger();
        EXPECT_EQ(e.edText->toPlainText(), QStringLiteral("Heute ist <Datum>."));
        // An inserted placeholder must count as an edit, just like typed text.
        EXPECT_TRUE(e.edText->document()->isModified());
        // The window with its menu and the first submenu open, as one picture.
        QMenu* pupil = subs[0]->menu();
        pupil->popup(e.pmVariablen->geometry().topRight());
        // Menus are windows of their own and do not appear in e.grab(). Each is grabbed separately
        // and painted onto a canvas that is 420 pixels wider and 560 higher than the editor, to
        // leave room for them.
        QImage shot(e.size() + QSize(420, 560), QImage::Format_ARGB32);
        shot.fill(Qt::darkGray);
        QPainter p(&shot);
        p.drawPixmap(0, 0, e.grab());
        const QPoint at(std::max(0, e.btnVariable->x() + 20), std::max(0, e.height() - 150));
        p.drawPixmap(at, e.pmVariablen->grab());
        p.drawPixmap(at + QPoint(e.pmVariablen->width(), 0), pupil->grab());
        // The painter has to let go of the image before it is saved.
        p.end();
        QDir().mkpath(kPngDir);
        EXPECT_TRUE(shot.save(kPngDir + "module_editor.png"));
        // The open popups are closed from the inside out before the editor, so that none is left
        // over when its window goes.
        pupil->hide();
        e.pmVariablen->hide();
        e.reject();
    });
    EXPECT_FALSE(e.Execute(TfrmTBEditEx::kNew, false));
}

// Both help calls hand their text to the Ui object, which records it in order: title in
// Instructions, body in Contents. Only the start and end of the long text are pinned.
TEST_F(TextModuleWindowsTest, HelpTexts) {
    TfrmTBSelect w(Store());
    w.ShowHelp();
    w.lbSammlungIDClick();
    EXPECT_EQ(Ui.Instructions,
              (QStringList{"Textbausteine aus Liste auswählen", "Baustensammlung auswählen"}));
    ASSERT_EQ(Ui.Contents.size(), 2);
    EXPECT_TRUE(Ui.Contents[0].startsWith("<b>Einzelbaustein einfügen:</b><br><br>Auswahl"));
    EXPECT_TRUE(Ui.Contents[0].endsWith("vergrößern und verschieben)"));
}
