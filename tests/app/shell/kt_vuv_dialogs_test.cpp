// The editor glue's dialog wrappers with recording forms: table
// properties, rotated cell text, the document variable and the modeless
// field dialogs.
#include "main_window_fixture.h"

#include "app/shell/school_forms.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <QWidget>

#include <cmath>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// A table-properties form that records what it was filled with and answers
// with the values a test sets.
class RecordingTableForm : public TKtTablePropertiesForm {
public:
    // The answer may be empty, which leaves the form as it was filled. The target of seen is not
    // owned and has to outlive the form.
    explicit RecordingTableForm(std::function<void(TKtTablePropertiesForm&)> answer,
                                TKtTableProperties* seen, bool ok)
        : FAnswer(std::move(answer)), FSeen(seen), FOk(ok) {}
    void SetCaption(const QString&) override {}
    // The snapshot is taken before the answer runs, so it holds what the dialog wrapper filled in
    // and not what the test then sets. Copying through the base class leaves out the form's own
    // members.
    bool execute() override {
        *FSeen = static_cast<const TKtTableProperties&>(*this);
        // Calling an empty std::function would throw, hence the check.
        if (FAnswer) FAnswer(*this);
        return FOk;
    }

private:
    std::function<void(TKtTablePropertiesForm&)> FAnswer;
    TKtTableProperties* FSeen;
    bool FOk;
};

class FieldDialog : public QWidget, public TKtFieldDialog {
public:
    // Qt::Tool makes the dialog a window of its own although it has a parent, which still owns and
    // deletes it.
    explicit FieldDialog(QWidget* parent) : QWidget(parent, Qt::Tool) {}
    void SetEditor(TWPCustomRtfEdit* e) override { Editor = e; }
    void SetFieldNames(const QStringList& names) override { Names = names; }
    TWPCustomRtfEdit* Editor = nullptr;
    QStringList Names;
};

class KtVUVDialogsTest : public MainWindowFixture {
protected:
    void TearDown() override {
        // The registered factories capture the fixture or locals of a test body, so none may stay
        // registered for the next test.
        KtForms() = TKtFormFactories();
        MainWindowFixture::TearDown();
    }
    // A document with one table of one row and two cells; the caret in
    // the first cell.
    void OpenTable() {
        Open({WriteRtf("t.rtf", "Davor\\par")});
        Editor()->TableAdd(2, 1, {});
        // Building the table must not count as a change, because the tests read Modified() to
        // learn whether the dialog applied something.
        Editor()->SetModified(false);
        ASSERT_NE(Table(), nullptr);
        PutCaretIn(Cell(0));
    }
    // Tables, rows and cells are nested paragraphs: the first body paragraph with a child is taken
    // as the table, its child is the row, and the row's children are the cells. Gives null when no
    // paragraph has a child.
    TParagraph* Table() {
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            if (p->ChildPar()) return p;
        return nullptr;
    }
    TParagraph* Row() { return Table()->ChildPar(); }
    // Counts from 0 along the row's siblings and gives null past the last cell.
    TParagraph* Cell(int n) {
        TParagraph* c = Row()->ChildPar();
        while (c && n-- > 0)
            c = c->NextPar();
        return c;
    }
    // A cell may hold its text in a child paragraph or directly in itself; the caret goes to
    // whichever is there.
    void PutCaretIn(TParagraph* cell) {
        TParagraph* p = cell->ChildPar() ? cell->ChildPar() : cell;
        Editor()->Memo()->Cursor()->MoveTo(p, 0);
    }
    // Replaces the factory registered before, so one test can run the dialog several times with
    // different answers. Passing false for ok plays a cancelled dialog.
    void RegisterTableForm(std::function<void(TKtTablePropertiesForm&)> answer, bool ok = true) {
        KtForms().Tabelleneigenschaften = [this, answer, ok](QWidget*) {
            ++FormsMade;
            return std::make_unique<RecordingTableForm>(answer, &Seen, ok);
        };
    }
    // Gives -1 for an attribute that is not set, so a comparison with -1 checks that it was
    // removed or never made.
    int32_t A(TParagraph* p, uint8_t code) { return p->AGetDef(code, -1); }

    TKtTableProperties Seen;
    int FormsMade = 0;
};

TEST_F(KtVUVDialogsTest, TablePropertiesWithoutTableShowOnlyAMessage) {
    Open({WriteRtf("p.rtf", "kein Tisch\\par")});
    RegisterTableForm({});
    DLGTabelleneigenschaften(Window.get(), Editor());
    // The check for a table has to come before the form is created, not just before it is shown.
    EXPECT_EQ(FormsMade, 0);
    EXPECT_EQ(Ui.Instructions, QStringList{"Keine Tabelle ausgewählt"});
    EXPECT_EQ(Ui.Contents, QStringList{"Bitte setzen Sie zunächst den Cursor in die Tabelle"});
}

TEST_F(KtVUVDialogsTest, TablePropertiesFillTheFormFromTheAttributes) {
    // Attribute values against the form's list entries: 8 is entry 1, 16 is entry 2, and 4 shares
    // entry 0 with a table that has no alignment.
    const struct {
        int32_t align;
        int expected;
    } aligns[] = {{8, 1}, {16, 2}, {4, 0}, {0, 0}};
    for (const auto& a : aligns) {
        OpenTable();
        // Lengths are stored in twips, 1440 to the inch: 5670 / 1440 * 2.54 is about 10.001 cm,
        // which the tolerance of 0.01 below accepts.
        Table()->ASet(WPAT_BoxWidth, 5670);
        if (a.align) Table()->ASet(WPAT_Box_Align, a.align);
        Cell(0)->ASet(WPAT_COLWIDTH, 1134);
        Cell(0)->ASet(WPAT_VertAlignment, 2);
        Row()->ASet(WPAT_BoxMinHeight, 567);
        // A maximum equal to the minimum means an exact row height, which the form shows as entry
        // 1 of the height format.
        Row()->ASet(WPAT_BoxMaxHeight, 567);
        RegisterTableForm({}, false);
        DLGTabelleneigenschaften(Window.get(), Editor());
        ASSERT_EQ(FormsMade, 1);
        EXPECT_EQ(Seen.cbTableBoxAlign, a.expected) << a.align;
        EXPECT_NEAR(Seen.eTableWidth, 10.0, 0.01);
        EXPECT_NEAR(Seen.eCellWidth, 2.0, 0.01);
        EXPECT_NEAR(Seen.eRowHeight, 1.0, 0.01);
        EXPECT_EQ(Seen.cbRowheightFormat, 1);
        EXPECT_EQ(Seen.cbVertAlign, 2);
        EXPECT_TRUE(Seen.TableEnabled && Seen.RowEnabled && Seen.CellEnabled);
        EXPECT_FALSE(Editor()->Modified()); // cancelled: nothing applied
        // The count is checked for exactly one form in each pass, so it starts again from 0.
        FormsMade = 0;
        Window.reset();
    }
}

TEST_F(KtVUVDialogsTest, TablePropertiesAppliedOnOk) {
    OpenTable();
    RegisterTableForm([](TKtTablePropertiesForm& f) {
        f.eCellWidth = 3;
        f.cbVertAlign = 1;
        f.eRowHeight = 2;
        f.cbRowheightFormat = 1;
        f.eTableWidth = 8;
        f.cbTableBoxAlign = 2;
        f.eTableName = "Noten";
    });
    DLGTabelleneigenschaften(Window.get(), Editor());
    EXPECT_EQ(A(Cell(0), WPAT_COLWIDTH), CmToTwips(3));
    EXPECT_EQ(A(Cell(0), WPAT_VertAlignment), 1);
    // An exact height is written as both minimum and maximum.
    EXPECT_EQ(A(Row(), WPAT_BoxMinHeight), CmToTwips(2));
    EXPECT_EQ(A(Row(), WPAT_BoxMaxHeight), CmToTwips(2));
    EXPECT_EQ(A(Table(), WPAT_BoxWidth), CmToTwips(8));
    // Entry 2 is written back as 16, the reverse of the mapping used when the form is filled.
    EXPECT_EQ(A(Table(), WPAT_Box_Align), 16);
    EXPECT_EQ(Table()->Name(), "Noten");
    EXPECT_TRUE(Editor()->Modified());

    // Minimum height removes the exact one, 0 removes both, entry 0 of the
    // vertical alignment removes it.
    RegisterTableForm([](TKtTablePropertiesForm& f) {
        f.cbRowheightFormat = 0;
        f.cbVertAlign = 0;
    });
    // The answer leaves the height alone, so the form returns the 2 cm it was filled with from the
    // first run and the minimum stays.
    DLGTabelleneigenschaften(Window.get(), Editor());
    EXPECT_EQ(A(Row(), WPAT_BoxMinHeight), CmToTwips(2));
    EXPECT_EQ(A(Row(), WPAT_BoxMaxHeight), -1);
    EXPECT_EQ(A(Cell(0), WPAT_VertAlignment), -1);
    RegisterTableForm([](TKtTablePropertiesForm& f) { f.eRowHeight = 0; });
    DLGTabelleneigenschaften(Window.get(), Editor());
    EXPECT_EQ(A(Row(), WPAT_BoxMinHeight), -1);
    EXPECT_EQ(A(Row(), WPAT_BoxMaxHeight), -1);
}

// The form shows and gives back two decimals of a centimetre. LibreOffice's
// lengths left as the form showed them stay as the table held them; a
// length the user changed is written.
TEST_F(KtVUVDialogsTest, LengthsLeftAsShownKeepTheirTwips) {
    // Rounding can lose a twip: 9355 twips are about 16.501 cm, shown as 16.5, and 16.5 cm are
    // only about 9354.3 twips. Writing back each shown value would therefore alter a table nobody
    // edited.
    const auto twoDecimals = [](double cm) { return std::round(cm * 100) / 100; };
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        OpenTable();
        Table()->ASet(WPAT_BoxWidth, 9355);
        Cell(0)->ASet(WPAT_COLWIDTH, 3118);
        Row()->ASet(WPAT_BoxMinHeight, 850);
        RegisterTableForm([&](TKtTablePropertiesForm& f) {
            f.eTableWidth = change ? 16.0 : twoDecimals(f.eTableWidth);
            f.eCellWidth = change ? 5.0 : twoDecimals(f.eCellWidth);
            f.eRowHeight = change ? 1.0 : twoDecimals(f.eRowHeight);
        });
        DLGTabelleneigenschaften(Window.get(), Editor());
        EXPECT_EQ(A(Table(), WPAT_BoxWidth), change ? CmToTwips(16.0) : 9355);
        EXPECT_EQ(A(Cell(0), WPAT_COLWIDTH), change ? CmToTwips(5.0) : 3118);
        EXPECT_EQ(A(Row(), WPAT_BoxMinHeight), change ? CmToTwips(1.0) : 850);
        Window.reset();
    }
}

// Two selected cells of different widths and alignments: the form shows
// the cursor cell's, and OK without a change leaves each cell as it was.
TEST_F(KtVUVDialogsTest, SelectedCellsKeepTheirOwnWidthsUnlessOneIsGiven) {
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        OpenTable();
        Cell(0)->ASet(WPAT_COLWIDTH, 1134);
        Cell(0)->ASet(WPAT_VertAlignment, 1);
        Cell(1)->ASet(WPAT_COLWIDTH, 2268);
        Cell(1)->ASet(WPAT_VertAlignment, 2);
        const auto parOf = [](TParagraph* c) { return c->ChildPar() ? c->ChildPar() : c; };
        TWPRTFDataCursor* cursor = Editor()->Memo()->Cursor();
        // The selection runs from the first cell's text into the second's, so the dialog has two
        // cells to apply its values to.
        cursor->SelectFromHere(parOf(Cell(0)), 0);
        cursor->SelectToHere(parOf(Cell(1)), 0, false, false);
        ASSERT_TRUE(Editor()->IsSelected());
        RegisterTableForm([&](TKtTablePropertiesForm& f) {
            // The form shows about 2 cm from the first cell. If that unchanged value were applied
            // to the selection, the second cell would drop from 2268 to 1134 twips.
            f.eCellWidth = change ? 3.0 : std::round(f.eCellWidth * 100) / 100;
        });
        DLGTabelleneigenschaften(Window.get(), Editor());
        EXPECT_EQ(A(Cell(0), WPAT_COLWIDTH), change ? CmToTwips(3.0) : 1134);
        EXPECT_EQ(A(Cell(1), WPAT_COLWIDTH), change ? CmToTwips(3.0) : 2268);
        // The answer never touches the vertical alignment, so both cells keep their own even in
        // the pass that changes the width.
        EXPECT_EQ(A(Cell(0), WPAT_VertAlignment), 1);
        EXPECT_EQ(A(Cell(1), WPAT_VertAlignment), 2);
        Window.reset();
    }
}

TEST_F(KtVUVDialogsTest, AlignmentWithoutAnyTableWidthChangesNothing) {
    OpenTable();
    Table()->ASet(WPAT_Box_Align, 8);
    // Entry 2 would be stored as 16, but with no table width set the old 8 has to stay, and no
    // width may appear as a side effect.
    RegisterTableForm([](TKtTablePropertiesForm& f) { f.cbTableBoxAlign = 2; });
    DLGTabelleneigenschaften(Window.get(), Editor());
    EXPECT_EQ(A(Table(), WPAT_Box_Align), 8);
    EXPECT_EQ(A(Table(), WPAT_BoxWidth), -1);
}

TEST_F(KtVUVDialogsTest, RotatedTextInACell) {
    const struct {
        int angle;
        TWPTextObjTextRenderModeItem mode;
        bool made;
    } rows[] = {{90, wpTextRotate90, true},
                {180, wpTextRotate180, true},
                {270, wpTextRotate270, true},
                {45, wpTextRotate90, false}};
    // An angle of 45 is refused: no object is made and the document stays unmodified. The mode in
    // that row is not compared.
    for (const auto& r : rows) {
        OpenTable();
        TableInsertTextRotate(Editor(), "Deutsch", r.angle);
        TWPTextObj* obj = nullptr;
        // The object takes a character position in the cell's paragraph, so the search goes
        // through the positions until one yields an object.
        for (int i = 0; i < Cell(0)->CharCount && !obj; ++i)
            obj = Cell(0)->GetObjectRef(i);
        EXPECT_EQ(obj != nullptr, r.made) << r.angle;
        if (obj) {
            EXPECT_TRUE(obj->RenderMode().contains(r.mode)) << r.angle;
            EXPECT_EQ(obj->Params(), "Deutsch");
        }
        EXPECT_EQ(Editor()->Modified(), r.made);
        Window.reset();
    }
    // Asked for when empty; cancelled, nothing happens.
    OpenTable();
    TableInsertTextRotate(Editor(), QString(), 90);
    EXPECT_EQ(Ui.Inputs, QStringList{"Gedrehten Text eingeben|Text"});
    EXPECT_FALSE(Editor()->Modified());
    // Outside a cell: the message.
    Window.reset();
    Open({WriteRtf("p.rtf", "kein Tisch\\par")});
    TableInsertTextRotate(Editor(), "x", 90);
    // Stops the test before last() is called on an empty list.
    ASSERT_FALSE(Ui.Contents.isEmpty());
    EXPECT_EQ(Ui.Instructions.last(), "Keine Tabelle ausgewählt");
    EXPECT_EQ(Ui.Contents.last(), "Bitte setzen Sie zunächst den Cursor in die Tabellenzelle");
}

TEST_F(KtVUVDialogsTest, ModelessFieldDialogsKeepOneInstance) {
    Open();
    int made = 0;
    KtForms().Formularfeld = [&made](QWidget* owner) -> QWidget* {
        ++made;
        return new FieldDialog(owner);
    };
    // An exception from a factory must not leave the show call, and no dialog may be remembered
    // afterwards.
    KtForms().Datenfeld = [](QWidget*) -> QWidget* { throw std::runtime_error("kaputt"); };
    const QStringList names{"Name", "Klasse"};
    ShowFormularfeldDialog(Editor(), &names);
    auto* d = dynamic_cast<FieldDialog*>(FormularfeldDialog());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Editor, Editor());
    EXPECT_EQ(d->Names, names);
    ShowFormularfeldDialog(Editor(), nullptr); // visible: focused, not made again
    // Hiding keeps the instance alive, so the next call has to show the same widget, and the count
    // of made dialogs stays at 1.
    d->hide();
    ShowFormularfeldDialog(Editor(), nullptr); // hidden: shown again
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(made, 1);
    // The dialog is destroyed without telling the glue, which must notice this and make a second
    // one instead of using the old pointer. From here on d must not be used.
    delete d; // the form freed itself on closing
    ShowFormularfeldDialog(Editor(), nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_NE(FormularfeldDialog(), nullptr);
    EXPECT_NO_THROW(ShowDatenfeldDialog(Editor())); // swallowed
    EXPECT_EQ(DatenfeldDialog(), nullptr);
    EXPECT_NO_THROW(ShowAnkreuzfeldDialog(Editor())); // none registered
    // Removes the second dialog before the test's locals go out of scope.
    delete FormularfeldDialog();
}

TEST_F(KtVUVDialogsTest, DocumentVariableDialog) {
    Open();
    struct Form : TKtRTFVariableSetForm {
        // Points to a string of the test, because the form belongs to the dialog call and its own
        // members cannot be read afterwards.
        QString* caption;
        explicit Form(QString* c) : caption(c) {}
        void SetCaption(const QString& c) override { *caption = c; }
        // Plays a user who enters a name and a value and confirms.
        bool execute() override {
            edName = "MOD";
            edWert = "FM";
            return true;
        }
    };
    QString caption;
    DLGRTFVariableSet(Editor()); // nothing registered: as Cancel
    EXPECT_FALSE(Editor()->Modified());
    KtForms().RTFVariableSet = [&caption](QWidget*) { return std::make_unique<Form>(&caption); };
    DLGRTFVariableSet(Editor());
    EXPECT_EQ(caption, " Dokumentvariable einfügen");
    // The value is read back from the document under the entered name, which shows that both
    // fields reached it.
    EXPECT_EQ(ReadRTFVariable(Editor(), "MOD"), "FM");
    EXPECT_TRUE(Editor()->Modified());
}

} // namespace
