// The grade table: its entries (clipboard text and entry file) as plain
// data, the table built into the main window's editor and read back from
// the document, and the dialog reached through the main window's command.
#include "school_test_support.h"

#include "app/school/grade_table.h"
#include "app/school/grade_table_dialog.h"
#include "app/shell/main_window_fixture.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "pdf_tools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Builds the byte form the entry file uses: the mark FF FE, then two bytes per code unit with the
// low byte first, so "6" becomes 36 00. Bytes are appended singly because the zero high bytes
// would end a C string.
QByteArray Utf16(const QString& text) {
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// Reads one attribute as a plain number. A null style and an attribute that is not set both give
// -1, so an expected -1 means "not set" just where the style is known to exist.
int32_t Attr(TWPTextStyle* p, uint8_t code) {
    int32_t v = -1;
    return p && p->AGet(code, v) ? v : -1;
}

// A cell's content: characters, objects as [type:name] and [/type], "^"
// after a superscript object, "~" after an editable one.
QString CellText(TParagraph* cell) {
    // The cell must exist: Cell() answers null outside the table, and the loop reads CharCount
    // straight away.
    QString s;
    for (int32_t i = 0; i < cell->CharCount; ++i) {
        // An object takes one character position in the paragraph, so a single index walks text
        // and objects alike. The opening and the closing object are separate positions, which is
        // why a bookmark shows up as "[3:A_DE]^[/3]^", with the marks set for both ends.
        if (TWPTextObj* o = cell->IsCharObject(i) ? cell->GetObjectRef(i) : nullptr) {
            s += o->IsClosing() ? QStringLiteral("[/%1]").arg(int(o->ObjType()))
                                : QStringLiteral("[%1:%2]").arg(int(o->ObjType())).arg(o->Name());
            if (cell->IsCharStyle(i, WPSTY_SUPERSCRIPT)) s += u'^';
            if (o->Mode().contains(wpobjWithinEditable)) s += u'~';
        } else {
            s += QChar(cell->CharItem[size_t(i)]);
        }
    }
    return s;
}

class GradeTableTest : public MainWindowFixture {
protected:
    // The base class comes first because it provides the window and its editor. Position 7 is
    // right behind the seven letters of "Zeugnis", so a table goes in after existing text.
    void SetUp() override {
        MainWindowFixture::SetUp();
        RegisterSchoolUnits();
        OpenText({QStringLiteral("Zeugnis")});
        Editor()->SetCPPosition(7);
    }
    // The dialog hooks are static and outlive a test. One test puts in lambdas that refer to its
    // local variables, so the old hooks must be back before another test can call them.
    void TearDown() override {
        TfrmKtVUVNotentabelleInsert::FontDialog() = FOldFont;
        TfrmKtVUVNotentabelleInsert::FileDialog() = FOldFile;
        MainWindowFixture::TearDown();
        KtUnitEntries() = {};
        KtTextModules() = {};
    }
    // Walks the paragraphs from the first one along NextPar() and gives the first that bears the
    // table's name, or null. The cancel test relies on that null.
    TParagraph* Table() {
        for (TParagraph* p = Par(0); p; p = p->NextPar())
            if (p->Name() == kGradeTableName) return p;
        return nullptr;
    }
    // A null parent gives an empty list, so Cell() on a document without a table ends in its range
    // check.
    static std::vector<TParagraph*> Children(TParagraph* p) {
        std::vector<TParagraph*> out;
        for (TParagraph* c = p ? p->ChildPar() : nullptr; c; c = c->NextPar())
            out.push_back(c);
        return out;
    }
    // Row and column count from 1, row first, and spacer rows count too: subject n stands in table
    // row 2n - 1, so the third subject is in row 5.
    TParagraph* Cell(int row, int col) {
        const auto rows = Children(Table());
        if (row < 1 || row > int(rows.size())) return nullptr;
        const auto cells = Children(rows[size_t(row - 1)]);
        return col >= 1 && col <= int(cells.size()) ? cells[size_t(col - 1)] : nullptr;
    }
    TWPTextStyle* Style(const QString& name) {
        TWPRTFStyleElement* e = Editor()->ParStyles()->FindStyle(name);
        return e ? e->TextStyle() : nullptr;
    }
    void Build(const TKtGradeTableSettings& s, const TKtGradeEntries& e) {
        KtInsertGradeTable(Editor(), s, e);
    }
    static TKtGradeEntries Presets() {
        TKtGradeEntries e;
        e.SetPresets();
        return e;
    }
    // Matches the whole visible text, including the three dots; the caller has to check for null.
    QAction* Command(const QString& text) {
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    }

private:
    // Member initialisers run when the fixture is constructed, before SetUp() and the test body,
    // so these hold the hooks as they were before the test replaced them.
    std::function<bool(QWidget*, QFont&)> FOldFont = TfrmKtVUVNotentabelleInsert::FontDialog();
    std::function<QString(QWidget*, const QString&, const QString&, bool)> FOldFile =
        TfrmKtVUVNotentabelleInsert::FileDialog();
};

} // namespace

TEST(GradeEntries, PresetsAndClipboardText) {
    TKtGradeEntries e;
    e.SetPresets();
    // Entries are addressed column first, then row, the reverse of the fixture's Cell(). Columns 1
    // and 2 hold name and code of the first pair, 4 and 5 those of the second; column 3 is the
    // gap.
    EXPECT_EQ(e.Cell(1, 1), "Deutsch");
    EXPECT_EQ(e.Cell(2, 1), "DE");
    EXPECT_EQ(e.Cell(1, 2), "Religion");
    EXPECT_EQ(e.Cell(2, 3), "MA");
    EXPECT_EQ(e.Cell(4, 1), "Chemie");
    EXPECT_EQ(e.Cell(5, 2), "PH");
    EXPECT_EQ(e.Cell(4, 3), QString());
    // The count includes heading row 0, so 4 leaves the data rows 1 to 3. They go out as three
    // lines of five columns, with the tabs of empty cells kept and no line end after the last.
    e.RowCount = 4;
    EXPECT_EQ(e.ToClipboardText(), "Deutsch\tDE\t\tChemie\tCH\r\nReligion\tRE\t\tPhysik\tPH\r\n"
                                   "Mathematik\tMA\t\t\t");
    TKtGradeEntries back;
    back.RowCount = 4;
    EXPECT_EQ(back.FromClipboardText(e.ToClipboardText()), 3);
    EXPECT_EQ(back.Cells(), e.Cells());
    // More rows and columns than the grid holds are dropped.
    TKtGradeEntries small;
    small.RowCount = 2;
    // The result is the number of rows taken. Of seven fields a to e fit the five columns, and a
    // count of 2 leaves one data row, so "zwei" finds no place. Bare LF line ends work as well as
    // CR LF.
    EXPECT_EQ(small.FromClipboardText("a\tb\tc\td\te\tf\tg\nzwei\tZ\n"), 1);
    EXPECT_EQ(small.Cell(5, 1), "e");
    EXPECT_EQ(small.Cells().size(), 5u);
}

TEST(GradeEntries, EntryFileRoundTripAndFixture) {
    TKtGradeEntries e;
    e.SetPresets();
    // An entry takes one line in the file, so a line break inside a cell would split it. It is
    // written as a single space, as the value read back shows.
    e.SetCell(1, 5, "Sachkunde\r\nund Technik");
    const int widths[6] = {0, 150, 79, 200, 150, 85};
    const QByteArray file = e.ToEntryFile(widths);
    EXPECT_TRUE(file.startsWith("\xFF\xFE"));
    TKtGradeEntries back;
    ASSERT_TRUE(back.FromEntryFile(file));
    EXPECT_EQ(back.RowCount, 11);
    EXPECT_EQ(back.Cell(1, 5), "Sachkunde und Technik");
    EXPECT_EQ(back.Cell(5, 2), "PH");
    EXPECT_EQ(back.Cells().size(), e.Cells().size());

    // A file as the grid writes it: headings in row 0, a comma in a text,
    // LF line ends.
    const QByteArray fixture = Utf16(QStringLiteral(
        "6,4\ncw 0,0\ncw 1,150\ncw 2,79\ncw 3,40\ncw 4,150\ncw 5,85\n0,0,Nr\n1,0,Fachname\n"
        "1,1,Deutsch\n1,2,Kunst, Musik\n2,1,DE\n2,2,KU\n4,3,Sport\n5,3,SP\n"));
    // The first line gives columns and rows, "cw" lines give widths, and the others are column,
    // row, text. Just the first two commas separate: "1,2,Kunst, Musik" is column 1, row 2 with
    // the rest as text. The count 4 replaces the 11 of the file read before.
    ASSERT_TRUE(back.FromEntryFile(fixture));
    EXPECT_EQ(back.RowCount, 4);
    EXPECT_EQ(back.Cell(1, 2), "Kunst, Musik");
    EXPECT_EQ(back.Cell(5, 3), "SP");
    EXPECT_EQ(back.Cell(1, 0), QString()) << "the headings are the dialog's own";
}

TEST(GradeEntries, HostileEntryFiles) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
        int rows;
        size_t cells;
    } cases[] = {
        {"far column and row",
         Utf16("6,3\ncw 10000,5\n10000,1,x\n1,1000000,y\n1,1,Deutsch\n-1,1,z\n1,-2,w\n"), true, 3,
         1},
        {"huge counts", Utf16("100000,1000000\n1,1,a\n1,49,b\n1,50,c\n1,51,d\n"), true, 51, 3},
        {"no header", Utf16("hallo\n1,1,a\n"), false, 11, 0},
        {"empty", QByteArray(), false, 11, 0},
        {"odd UTF-16", QByteArray("\xFF\xFE\x36", 3), false, 11, 0},
        {"cp1252", QByteArray("6,2\r1,1,M\xFCnchen\r"), true, 2, 1},
        {"numbers beyond int", Utf16("6,99999999999999999999\n"), false, 11, 0},
    };
    // A bad position costs that entry alone, while a bad header refuses the file and leaves a new
    // object's 11 rows and no cells. With "6,3" just "1,1,Deutsch" lies inside. The huge row count
    // is cut to 51, making row 50 the last: a, b and c stay, d in row 51 goes. The cp1252 case has
    // no byte order mark and ends its lines with CR alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TKtGradeEntries e;
        EXPECT_EQ(e.FromEntryFile(c.bytes), c.ok);
        EXPECT_EQ(e.RowCount, c.rows);
        EXPECT_EQ(e.Cells().size(), c.cells);
    }
    TKtGradeEntries big;
    EXPECT_FALSE(big.FromEntryFile(QByteArray(TKtGradeEntries::kMaxEntryFileSize + 1, 'a')));
}

TEST_F(GradeTableTest, DefaultTableOfTenSubjectsInTwoPairs) {
    TKtGradeTableSettings s;
    Build(s, Presets());
    TParagraph* table = Table();
    ASSERT_TRUE(table);
    const auto rows = Children(table);
    // Ten subjects per pair with a spacer row between neighbours: 10 + 9 = 19. Two pairs of two
    // columns and one gap column make the five cells.
    ASSERT_EQ(rows.size(), 19u);
    for (TParagraph* r : rows)
        EXPECT_EQ(Children(r).size(), 5u);
    EXPECT_EQ(Attr(table, WPAT_BoxWidth), CmToTwips(17));
    EXPECT_EQ(CmToTwips(2 * 4.5 + 2 * 3.5 + 1.0), CmToTwips(17));
    // Subject rows and exact spacer rows.
    EXPECT_EQ(Attr(rows[0], WPAT_BoxMinHeight), CmToTwips(0.6));
    // Minimum and maximum are equal, so the height is fixed and does not grow with the text.
    EXPECT_EQ(Attr(rows[0], WPAT_BoxMaxHeight), CmToTwips(0.6));
    EXPECT_EQ(Attr(rows[1], WPAT_BoxMinHeight), CmToTwips(0.2));
    EXPECT_EQ(Attr(rows[1], WPAT_BoxMaxHeight), CmToTwips(0.2));
    // Widths and alignments by role.
    const int32_t widths[] = {CmToTwips(4.5), CmToTwips(3.5), CmToTwips(1.0), CmToTwips(4.5),
                              CmToTwips(3.5)};
    const int32_t align[] = {0, 1, 1, 0, 1};
    for (int c = 1; c <= 5; ++c) {
        // The width is set on the cell itself, so Attr() finds it; the alignment may come from the
        // style, so it needs the lookup that follows inheritance.
        EXPECT_EQ(Attr(Cell(1, c), WPAT_COLWIDTH), widths[c - 1]) << c;
        // The grade cells have it from their style "Noten".
        EXPECT_EQ(Cell(1, c)->AGetDefInherited(WPAT_Alignment, -1), align[c - 1]) << c;
    }
    EXPECT_EQ(Attr(Cell(1, 1), WPAT_VertAlignment), 1);
    EXPECT_EQ(Attr(Cell(1, 3), WPAT_VertAlignment), -1);
    // Contents: bookmark after the name, editable grade field.
    EXPECT_EQ(CellText(Cell(1, 1)), "Deutsch [3:A_DE]^[/3]^");
    EXPECT_EQ(CellText(Cell(1, 2)), " [1:Note_DE@zeugnis]~[/1]~ ");
    EXPECT_EQ(CellText(Cell(1, 4)), "Chemie [3:A_CH]^[/3]^");
    // Physik is the second subject of the second pair: table row 2 * 2 - 1 = 3, columns 4 and 5.
    EXPECT_EQ(CellText(Cell(3, 5)), " [1:Note_PH@zeugnis]~[/1]~ ");
    EXPECT_EQ(CellText(Cell(5, 1)), "Mathematik [3:A_MA]^[/3]^");
    EXPECT_EQ(CellText(Cell(5, 4)), QString()) << "no name, no bookmark";
    // Without a code there is no field, but the grade cell still holds one space. Row 19 below is
    // the tenth subject, past the presets, and looks the same.
    EXPECT_EQ(CellText(Cell(5, 5)), " ");
    EXPECT_EQ(CellText(Cell(2, 1)), QString()) << "spacer rows stay empty";
    EXPECT_EQ(CellText(Cell(19, 2)), " ");
    // The styles.
    EXPECT_EQ(Cell(1, 1)->ABaseStyleName(), kSubjectStyle);
    EXPECT_EQ(Cell(1, 2)->ABaseStyleName(), kGradeStyle);
    TWPTextStyle* noten = Style(kGradeStyle);
    ASSERT_TRUE(noten);
    // Font sizes are in hundredths of a point: 1200 is 12 pt.
    EXPECT_EQ(Attr(noten, WPAT_CharFontSize), 1200);
    EXPECT_EQ(Attr(noten, WPAT_ShadingValue), 20);
    EXPECT_EQ(Attr(noten, WPAT_Alignment), 1);
    EXPECT_EQ(Attr(noten, WPAT_BorderFlags), -1);
    EXPECT_EQ(Attr(Style(kSubjectStyle), WPAT_CharFontSize), 900);
    EXPECT_EQ(Style(kSubjectStyle)->AGetFontName(), "Arial");
}

TEST_F(GradeTableTest, MiddleLineSplitsTheGap) {
    TKtGradeTableSettings s;
    s.Mittellinie = true;
    Build(s, Presets());
    const auto rows = Children(Table());
    ASSERT_EQ(rows.size(), 19u);
    ASSERT_EQ(Children(rows[0]).size(), 6u);
    // The gap of 1.0 cm becomes two cells of 0.5 cm, which makes six cells a row. The border sits
    // on the left half alone, and the spacer row has it too, so the line runs on between subjects.
    EXPECT_EQ(Attr(Cell(1, 3), WPAT_COLWIDTH), CmToTwips(0.5));
    EXPECT_EQ(Attr(Cell(1, 4), WPAT_COLWIDTH), CmToTwips(0.5));
    EXPECT_EQ(Attr(Cell(1, 3), WPAT_BorderFlags), 4);
    EXPECT_EQ(Attr(Cell(2, 3), WPAT_BorderFlags), 4);
    EXPECT_EQ(Attr(Cell(1, 4), WPAT_BorderFlags), -1);
    // The extra cell moves the second pair from columns 4 and 5 to 5 and 6.
    EXPECT_EQ(CellText(Cell(1, 5)), "Chemie [3:A_CH]^[/3]^");
    EXPECT_EQ(CellText(Cell(1, 6)), " [1:Note_CH@zeugnis]~[/1]~ ");
}

TEST_F(GradeTableTest, OnePairAndMissingCodes) {
    TKtGradeTableSettings s;
    s.Paare = 1;
    s.Faecher = 3;
    TKtGradeEntries e;
    // Name and code work independently. A name without a code still gets a bookmark, with nothing
    // after "A_", and no grade field; a code without a name gets the field but leaves the subject
    // cell empty.
    e.SetCell(1, 1, "Deutsch");
    e.SetCell(2, 2, "XY"); // a code without a name
    e.SetCell(1, 3, "Sport");
    Build(s, e);
    const auto rows = Children(Table());
    // Three subjects and two spacers make five rows. A single pair needs no gap, so the width is
    // 4.5 + 3.5 = 8 cm.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Children(rows[0]).size(), 2u);
    EXPECT_EQ(Attr(Table(), WPAT_BoxWidth), CmToTwips(8));
    EXPECT_EQ(CellText(Cell(1, 1)), "Deutsch [3:A_]^[/3]^");
    EXPECT_EQ(CellText(Cell(1, 2)), " ");
    EXPECT_EQ(CellText(Cell(3, 1)), QString());
    EXPECT_EQ(CellText(Cell(3, 2)), " [1:Note_XY@zeugnis]~[/1]~ ");
}

TEST_F(GradeTableTest, BordersTabsAndFonts) {
    const struct {
        bool noten, fach;
        int32_t gradeFlags, subjectFlags;
    } borders[] = {
        {false, false, -1, -1}, {true, false, 15, -1}, {false, true, 8, 8}, {true, true, 8, 8}};
    // The four cases redefine the same two styles in one document, so a later definition must
    // replace the earlier one: the grade style goes from 15 to 8 between the second and third
    // case. With the subject border on, both styles get 8 whatever the grade setting is.
    for (const auto& b : borders) {
        TKtGradeTableSettings s;
        s.RahmenNoten = b.noten;
        s.RahmenFach = b.fach;
        KtDefineGradeStyles(Editor()->ParStyles(), s);
        EXPECT_EQ(Attr(Style(kGradeStyle), WPAT_BorderFlags), b.gradeFlags) << b.noten << b.fach;
        EXPECT_EQ(Attr(Style(kSubjectStyle), WPAT_BorderFlags), b.subjectFlags);
    }
    TKtGradeTableSettings s;
    s.FachFillTab = true;
    // No shading means the attribute is absent (-1 below), not stored as 0.
    s.Shading = 0;
    s.FontFach = QFont("DejaVu Serif", 11);
    s.FontFach.setBold(true);
    s.FontNoten = QFont("DejaVu Sans", 14);
    s.FontNoten.setItalic(true);
    Build(s, Presets());
    EXPECT_EQ(CellText(Cell(1, 1)), "Deutsch\t [3:A_DE]^[/3]^");
    TParagraph* cell = Cell(1, 1);
    int32_t pos = 0, color = 0;
    // Fill and kind start with values other than the expected ones, so the checks pass only if
    // TabstopGet() really writes them.
    TTabFill fill = tkDots;
    TTabKind kind = tkLeft;
    ASSERT_EQ(cell->TabstopCount(), 1);
    ASSERT_TRUE(cell->TabstopGet(0, pos, color, fill, kind));
    // The right-aligned tab stands at the full width of the 4.5 cm subject column, which pushes
    // what follows the tab to the cell's right edge.
    EXPECT_EQ(pos, CmToTwips(4.5));
    EXPECT_EQ(kind, tkRight);
    EXPECT_EQ(fill, tkNoFill);
    EXPECT_EQ(Cell(1, 4)->TabstopCount(), 0);
    EXPECT_EQ(Style(kSubjectStyle)->AGetFontName(), "DejaVu Serif");
    EXPECT_EQ(Attr(Style(kSubjectStyle), WPAT_CharFontSize), 1100);
    EXPECT_EQ(Style(kGradeStyle)->AGetFontName(), "DejaVu Sans");
    EXPECT_EQ(Attr(Style(kGradeStyle), WPAT_CharFontSize), 1400);
    EXPECT_EQ(Attr(Style(kGradeStyle), WPAT_ShadingValue), -1);
    int32_t on = 0;
    // The attribute is a set of bits, so the test masks out the one it wants instead of comparing
    // the whole value.
    EXPECT_TRUE(Style(kSubjectStyle)->AGet(WPAT_CharStyleON, on) && (on & WPSTY_BOLD));
    EXPECT_TRUE(Style(kGradeStyle)->AGet(WPAT_CharStyleON, on) && (on & WPSTY_ITALIC));
}

TEST_F(GradeTableTest, DialogFontsEntriesAndMainWindowCommand) {
    // The subject font, then the grade font: each style keeps its own.
    QStringList fonts = {"DejaVu Serif", "DejaVu Sans Mono"};
    // Hands out one font per call, so the order of the two Choose calls below decides which style
    // gets which, and a third call would find the list empty.
    TfrmKtVUVNotentabelleInsert::FontDialog() = [&fonts](QWidget*, QFont& f) {
        f = QFont(fonts.takeFirst(), 10);
        return true;
    };
    const QString entryFile = Root() + "/eintraege.txt";
    int fileDialogs = 0;
    QString startFolder;
    // Serves both saving and loading with the same path. The folder is overwritten on each call,
    // so what remains is the one passed to the load.
    TfrmKtVUVNotentabelleInsert::FileDialog() = [&](QWidget*, const QString&, const QString& folder,
                                                    bool) {
        ++fileDialogs;
        startFolder = folder;
        return entryFile;
    };
    QAction* command = Command(QStringLiteral("Tabelle mit Zensurenfeldern einfügen..."));
    ASSERT_TRUE(command);
    QString caption, labelFach;
    QStringList preset;
    // Both start with the opposite of what is expected, so the checks fail if the lambda never
    // reaches the dialog.
    bool midEnabledWithOne = true, midEnabledWithTwo = false;
    QDir().mkpath("/tmp/mw_png");
    // The command opens a modal dialog and returns after it closes. The timer must therefore be
    // set before the trigger; it fires in the dialog's own event loop and works the controls
    // there.
    QTimer::singleShot(0, [&] {
        auto* f = dynamic_cast<TfrmKtVUVNotentabelleInsert*>(QApplication::activeModalWidget());
        if (!f) return;
        caption = f->windowTitle();
        // The widget's items are addressed row first, and its row 0 is data row 1. Item (1, 4) is
        // therefore entry column 4, row 2: "Physik".
        preset << f->sgDaten->item(0, 1)->text() << f->sgDaten->item(0, 2)->text()
               << f->sgDaten->item(1, 4)->text() << f->sgDaten->item(1, 5)->text();
        f->ChooseFontFach();
        f->ChooseFontNoten();
        labelFach = f->lbFontFach->text();
        f->grab().save("/tmp/mw_png/notentabelle_1.png");
        f->Pages->setCurrentIndex(1);
        f->grab().save("/tmp/mw_png/notentabelle_2.png");
        // Entries saved to a file, changed, and read back.
        f->SaveEntries();
        // Changes a name and the subject count after saving, so that "Deutsch" in the finished
        // table can only come from the file.
        f->sgDaten->item(0, 1)->setText("Geändert");
        f->eAnzahlFaecher->setValue(4);
        f->LoadEntries();
        // One pair has no gap between pairs, so the middle-line box has to be off; with two pairs
        // the gap width can be set again.
        f->eAnzahlSpalten->setValue(1);
        midEnabledWithOne = f->cbMittellinie->isEnabled();
        f->eAnzahlSpalten->setValue(2);
        midEnabledWithTwo = f->eWidthMittelabstand->isEnabled();
        // Set after the load, so the load cannot change it: three subjects give the five rows
        // checked below.
        f->eAnzahlFaecher->setValue(3);
        f->btEinfuegen->click();
    });
    command->trigger();
    PumpEvents();
    EXPECT_EQ(caption, "Hilfsmittel - Tabelle mit Zensurenfeldern erstellen");
    EXPECT_EQ(preset, (QStringList{"Deutsch", "DE", "Physik", "PH"}));
    EXPECT_EQ(labelFach, "DejaVu Serif 10");
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(startFolder, Root()) << "the second dialog starts in the folder chosen before";
    EXPECT_FALSE(midEnabledWithOne);
    EXPECT_TRUE(midEnabledWithTwo);
    EXPECT_TRUE(ReadFile(entryFile).startsWith("\xFF\xFE"));
    ASSERT_TRUE(Table());
    EXPECT_EQ(Children(Table()).size(), 5u);
    EXPECT_EQ(CellText(Cell(1, 1)), "Deutsch [3:A_DE]^[/3]^") << "the saved entry came back";
    EXPECT_EQ(Style(kSubjectStyle)->AGetFontName(), "DejaVu Serif");
    EXPECT_EQ(Style(kGradeStyle)->AGetFontName(), "DejaVu Sans Mono");
    Grab("notentabelle_main_window");
}

TEST_F(GradeTableTest, CancelInsertsNothingAndClipboardRoundTrip) {
    QAction* command = Command(QStringLiteral("Tabelle mit Zensurenfeldern einfügen..."));
    ASSERT_TRUE(command);
    QString pastedName;
    QTimer::singleShot(0, [&] {
        auto* f = dynamic_cast<TfrmKtVUVNotentabelleInsert*>(QApplication::activeModalWidget());
        if (!f) return;
        f->CopyToClipboard();
        QString text = QGuiApplication::clipboard()->text();
        // Swaps one word and leaves tabs and line ends alone, so the text still fits the grid when
        // pasted.
        text.replace("Deutsch", "Englisch");
        QGuiApplication::clipboard()->setText(text);
        f->PasteFromClipboard();
        pastedName = f->sgDaten->item(0, 1)->text();
        // Closing the dialog ends its event loop; without this the trigger below would not return.
        f->btAbbrechen->click();
    });
    command->trigger();
    PumpEvents();
    EXPECT_EQ(pastedName, "Englisch");
    EXPECT_FALSE(Table());
}

TEST_F(GradeTableTest, ExportedThroughTheMainWindowsPdfExport) {
    // The hook is replaced by one that does nothing, so the export starts no viewer. It is put
    // back right after the export, before the first ASSERT, because a failing ASSERT leaves the
    // test at once.
    const auto oldLaunch = PDFLaunchHook();
    PDFLaunchHook() = [](const QString&) {};
    TKtGradeTableSettings s;
    Build(s, Presets());
    const QString target = Root() + "/zeugnis.pdf";
    Window->ExportPDF(target);
    PDFLaunchHook() = oldLaunch;
    QString report;
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    const QString text = PdfText(target);
    for (const char* subject : {"Deutsch", "Religion", "Mathematik", "Chemie", "Physik"})
        EXPECT_TRUE(text.contains(QLatin1String(subject))) << subject << "\n" << text.toStdString();
    // QFile::copy() does not overwrite, so the picture of an earlier run has to go first.
    QFile::remove("/tmp/mw_png/notentabelle.pdf");
    QFile::copy(target, "/tmp/mw_png/notentabelle.pdf");
    // The grade fields are shaded at 20 %, not filled black: beside the
    // text, hardly any pixel of the page is dark.
    const QString png = Root() + "/seite";
    // Draws page 1 alone at 50 dpi. With -singlefile the tool adds ".png" to the name but no page
    // number, which is the name loaded next.
    ASSERT_EQ(
        RunTool("pdftoppm", {"-r", "50", "-png", "-singlefile", "-f", "1", "-l", "1", target, png})
            .ExitCode,
        0);
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    qint64 dark = 0, grey = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int v = qGray(page.pixel(x, y));
            dark += v < 60;
            // A 20 % shade on white is about 255 * 0.8 = 204, inside this range; plain white at
            // 255 stays out.
            grey += v >= 180 && v < 250;
        }
    const qint64 all = qint64(page.width()) * page.height();
    // Whole-number forms of the limits: dark pixels below 1/200 of the page (0.5 %), grey ones
    // above 1/100 (1 %). The second one shows that the shading was drawn at all.
    EXPECT_LT(dark * 200, all) << dark << " dark pixels";
    EXPECT_GT(grey * 100, all) << grey << " grey pixels";
}
