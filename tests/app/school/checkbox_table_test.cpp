// The check-box table: its naming, grid, entry-file and settings rules as
// plain functions, the table built into an editor and read back from the
// document, and the dialog reached through the main window's command.
#include "school_test_support.h"

#include "app/school/checkbox_table.h"
#include "app/school/checkbox_table_dialog.h"
#include "app/school/field_dialogs.h"
#include "app/school/grade_table.h"
#include "app/shell/main_window_fixture.h"
#include "engine/document/object_manager.h"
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
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Answers -1 both for a null style and for an attribute that is not set, so the tests below
// compare with -1 to prove that the table builder left an attribute out.
int32_t Attr(TWPTextStyle* p, uint8_t code) {
    int32_t v = -1;
    return p && p->AGet(code, v) ? v : -1;
}

// Direct children only, in document order. Applied to a table it gives the rows, applied to a row
// the cells. A null parent gives an empty list, so a failed lookup shows up as a wrong size in the
// caller instead of a crash.
std::vector<TParagraph*> Children(TParagraph* p) {
    std::vector<TParagraph*> out;
    for (TParagraph* c = p ? p->ChildPar() : nullptr; c; c = c->NextPar())
        out.push_back(c);
    return out;
}

// Walks only the top-level paragraphs of the body and answers the first match. An empty name
// matches a table without a name, which is how the dialog's preview table is found before the user
// has typed one.
TParagraph* FindTable(TWPCustomRtfEdit* editor, const QString& name) {
    for (TParagraph* p = editor->Memo()->Body()->FirstPar(); p; p = p->NextPar())
        if (p->ParagraphType() == wpIsTable && p->Name() == name) return p;
    return nullptr;
}

// The first object of a paragraph.
TWPTextObj* FirstObject(TParagraph* p) {
    for (int32_t i = 0; p && i < p->CharCount; ++i)
        if (p->IsCharObject(i)) return p->GetObjectRef(i);
    return nullptr;
}

// The cell's text, objects as [name|source|params].
QString CellText(TParagraph* cell) {
    QString s;
    // A null cell leaves the text empty. A position marked as an object whose reference is null
    // falls through to the else branch and is added as its raw character.
    for (int32_t i = 0; cell && i < cell->CharCount; ++i) {
        if (TWPTextObj* o = cell->IsCharObject(i) ? cell->GetObjectRef(i) : nullptr)
            s += QStringLiteral("[%1|%2|%3]").arg(o->Name(), o->Source(), o->Params());
        else
            s += QChar(cell->CharItem[size_t(i)]);
    }
    return s;
}

// Runs each test against a real main window, editor and database. Hooks that the tests replace are
// process-wide, so the fixture remembers the two dialog hooks when it is constructed and puts them
// back in TearDown.
class CheckBoxTableTest : public MainWindowFixture {
protected:
    // The base fixture must come first, because Editor() and the document need its window.
    // "Bewertung" has nine characters, so position 9 puts the cursor behind the word and tables
    // are inserted without splitting it.
    void SetUp() override {
        MainWindowFixture::SetUp();
        RegisterSchoolUnits();
        QDir().mkpath("/tmp/mw_png");
        OpenText({QStringLiteral("Bewertung")});
        Editor()->SetCPPosition(9);
    }
    // The replaced hooks can hold lambdas that refer to locals of the finished test. Leaving one
    // in place would let a later test call into variables that no longer exist.
    void TearDown() override {
        TfrmKtVUVTabelleAnkreuzfelder::FontDialog() = FOldFont;
        TfrmKtVUVTabelleAnkreuzfelder::FileDialog() = FOldFile;
        SetRandomSource({});
        MainWindowFixture::TearDown();
        KtUnitEntries() = {};
        KtTextModules() = {};
    }
    // Finds the action by its exact visible text, so a changed menu caption makes the lookup
    // answer null.
    QAction* Command(const QString& text) {
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Runs the dialog through the main window's command; `act` answers it.
    void RunCommand(std::function<void(TfrmKtVUVTabelleAnkreuzfelder&)> act) {
        QAction* command = Command(QStringLiteral("Tabelle mit Ankreuzfeldern einfügen..."));
        // A failed ASSERT leaves only this helper. The calling test goes on with whatever values
        // its variables were given at the start.
        ASSERT_TRUE(command);
        bool seen = false;
        // The timer has to be set before the command is triggered: trigger() does not return while
        // the modal dialog is open, and the dialog's own event loop is what fires the timer. If
        // another window is active, `act` is not run and the check of `seen` fails.
        QTimer::singleShot(0, [&] {
            auto* f =
                dynamic_cast<TfrmKtVUVTabelleAnkreuzfelder*>(QApplication::activeModalWidget());
            if (!f) return;
            seen = true;
            act(*f);
        });
        command->trigger();
        // If the command opened no dialog, the timer is still waiting. Pumping here lets it fire
        // while the locals it refers to are still alive.
        PumpEvents();
        EXPECT_TRUE(seen) << "the real form opened";
    }
    // Four column titles fit the default of four box columns. The settings, not these lists,
    // decide the size of the table: a test with two columns and one row gets just that from the
    // same sample.
    static TKtCheckBoxGrid Sample() {
        TKtCheckBoxGrid g;
        g.Titel = "Kriterium";
        g.ColumnTitles = QStringList{"++", "+", "-", "--"};
        g.Texts = QStringList{"lesen", "schreiben", "rechnen"};
        return g;
    }
    // Rows of "Kategorie" in the order they were first written.
    QStringList StoredKeys() {
        // ID order shows the order of writing, which the settings test compares key by key.
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("SELECT Name FROM Einstellungen WHERE Kategorie = 'HM-TabelleAKF' ORDER BY ID");
        QStringList keys;
        for (q.Open(); !q.Eof(); q.Next())
            keys << q.FieldAsString("Name");
        q.Close();
        return keys;
    }

private:
    // Initialised when the fixture object is created, which is before SetUp and the test body, so
    // these hold the hooks as they were before a test replaced them.
    std::function<bool(QWidget*, QFont&)> FOldFont = TfrmKtVUVTabelleAnkreuzfelder::FontDialog();
    std::function<QString(QWidget*, const QString&, const QString&, bool)> FOldFile =
        TfrmKtVUVTabelleAnkreuzfelder::FileDialog();
};

} // namespace

TEST(CheckBoxTableRules, NamesWidthsAndSymbols) {
    const struct {
        const char* in;
        const char* out;
    } names[] = {{"Noten", "AKTB_Noten"},
                 {"AKTB_Noten", "AKTB_Noten"},
                 {"aktb_Noten", "AKTB_aktb_Noten"},
                 {"AKTB", "AKTB_AKTB"}};
    // The prefix is added unless the name already begins with exactly "AKTB_". The comparison
    // minds letter case, and "AKTB" without the underscore does not count as prefixed.
    for (const auto& n : names)
        EXPECT_EQ(KtCheckBoxTableName(QString::fromUtf8(n.in)), QString::fromUtf8(n.out));

    TKtCheckBoxTableSettings s;
    // The text column gets what the box columns leave of the table width: 17 - 4 * 1 = 13 cm by
    // default, and 17 - 8 * 1.5 = 5 cm with the values set next.
    EXPECT_DOUBLE_EQ(s.TextColumnWidth(), 13.0);
    s.AnzahlSpalten = 8;
    s.WidthNoten = 1.5;
    EXPECT_DOUBLE_EQ(s.TextColumnWidth(), 5.0);

    // Each of the fifteen symbols: "Check-Box" is a form check box of the
    // table builder, every other an "ANKREUZFELD" with its source as it is.
    const auto& entries = KtCheckBoxEntries();
    ASSERT_EQ(entries.size(), 15u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const CheckBoxSymbol sym = KtCheckBoxSymbol(int(i));
        if (QString::fromUtf8(entries[i].entry) == "Check-Box") {
            EXPECT_EQ(sym.Name, "FORMCHECKBOX");
            EXPECT_EQ(sym.Source, "_Check");
        } else {
            EXPECT_EQ(sym.Name, "ANKREUZFELD") << i;
            EXPECT_EQ(sym.Source, QString::fromUtf8(entries[i].source)) << i;
        }
    }
    // FormatAKF is an index into this list, so the order of the entries is part of the stored
    // settings. Moving an entry would change the symbol that a saved index selects.
    EXPECT_EQ(KtCheckBoxSymbol(2).Source, "X# ");
    EXPECT_EQ(TKtCheckBoxTableSettings{}.FormatAKF, 2) << "\"X oder Leer\" at first";
}

TEST(CheckBoxTableRules, ClipboardTitleRowAndEntryFile) {
    // The first line becomes the title and each further line a row, so a text needs at least two
    // lines to be taken. A line end after the last line adds no row: "T\nx\n" gives one row, not
    // two.
    const struct {
        const char* name;
        QString text;
        bool taken;
        int rows;
        const char* title;
    } pastes[] = {
        {"three lines", "Kriterium\r\nlesen\r\nschreiben", true, 2, "Kriterium"},
        {"LF and a last line end", "T\nx\n", true, 1, "T"},
        {"one line", "nur Titel", false, 0, ""},
        {"empty", "", false, 0, ""},
    };
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.name);
        TKtCheckBoxGrid g;
        int rows = 0;
        EXPECT_EQ(g.SetColumn1Text(p.text, rows), p.taken);
        EXPECT_EQ(rows, p.rows);
        EXPECT_EQ(g.Titel, QString::fromUtf8(p.title));
    }
    TKtCheckBoxGrid g;
    int rows = 0;
    ASSERT_TRUE(g.SetColumn1Text("Kriterium\r\nlesen\r\nschreiben", rows));
    EXPECT_EQ(g.Texts, (QStringList{"lesen", "schreiben"}));
    EXPECT_EQ(g.Column1Text(), "Kriterium\r\nlesen\r\nschreiben");

    // 5,000 lines stay within the row spin box's 200.
    QStringList many;
    // Line "0" becomes the title, so the rows begin with "1" and the two hundredth row, the last
    // one kept, is "200".
    for (int i = 0; i < 5000; ++i)
        many << QString::number(i);
    ASSERT_TRUE(g.SetColumn1Text(many.join('\n'), rows));
    EXPECT_EQ(rows, 200);
    EXPECT_EQ(g.Texts.size(), 200);
    EXPECT_EQ(g.Texts.last(), "200");

    // The title row as the settings keep it.
    TKtCheckBoxGrid t;
    t.Titel = "Kriterium";
    t.ColumnTitles = QStringList{"ja", "nein"};
    // The stored form starts with an empty line, followed by the title and the column titles, each
    // ended by CR LF. SetRowTitelText has to pass over that empty line, or the titles would shift
    // by one.
    EXPECT_EQ(t.RowTitelText(), "\r\nKriterium\r\nja\r\nnein\r\n");
    TKtCheckBoxGrid back;
    back.SetRowTitelText(t.RowTitelText());
    EXPECT_EQ(back.Titel, "Kriterium");
    EXPECT_EQ(back.ColumnTitles, t.ColumnTitles);

    // The entry file: column 1 as cp1252 lines; a line break in a cell
    // becomes a blank.
    TKtCheckBoxGrid e;
    e.Titel = "Größe";
    e.Texts = QStringList{"Äpfel\nund Birnen", "süß"};
    const QByteArray file = KtCheckBoxEntryFile(e, 2);
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the "e" of "Größe" is one. Joined together it would no longer be the intended byte.
    EXPECT_EQ(file, QByteArray("Gr\xF6\xDF"
                               "e\r\n\xC4pfel und Birnen\r\ns\xFC\xDF\r\n"));
    TKtCheckBoxGrid read;
    ASSERT_TRUE(KtReadCheckBoxEntryFile(file, read, rows));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(read.Titel, "Größe");
    EXPECT_EQ(read.Texts, (QStringList{"Äpfel und Birnen", "süß"}));
    // One byte above the limit is enough for the file to be refused.
    EXPECT_FALSE(KtReadCheckBoxEntryFile(QByteArray(kMaxCheckBoxEntryFile + 1, 'a'), read, rows));
}

TEST(CheckBoxTableRules, FontTextForm) {
    QFont f("DejaVu Serif", 11);
    f.setBold(true);
    f.setUnderline(true);
    // The last field adds up the styles: 5 for bold with underline here, 2 for italic alone in the
    // settings test below. The fourth field is the size in points.
    EXPECT_EQ(KtFontToText(f), "DejaVu Serif,1,0,11,5");
    // Starts with another family, size and style than the text describes, so the checks show that
    // the text really replaced them.
    QFont back("Arial", 8);
    KtTextToFont(KtFontToText(f), back);
    EXPECT_EQ(back.family(), "DejaVu Serif");
    EXPECT_EQ(back.pointSize(), 11);
    EXPECT_TRUE(back.bold());
    EXPECT_FALSE(back.italic());
    EXPECT_TRUE(back.underline());
    // An empty text keeps the font as it was created.
    QFont kept("Arial", 8);
    KtTextToFont(QString(), kept);
    EXPECT_EQ(kept.family(), "Arial");
    EXPECT_EQ(kept.pointSize(), 8);
}

TEST_F(CheckBoxTableTest, SettingsWrittenInOrderAndReadBack) {
    TKtOptions* store = KtOptions();
    ASSERT_TRUE(store);
    // Read before this test writes anything, so the values come from the reader's own defaults.
    TKtCheckBoxTableSettings defaults = KtReadCheckBoxSettings(*store);
    EXPECT_EQ(defaults.AnzahlZeilen, 8);
    EXPECT_EQ(defaults.AnzahlSpalten, 4);
    EXPECT_DOUBLE_EQ(defaults.HeightZeile, 0.8);
    EXPECT_EQ(defaults.SizeCheckbox, 16);
    EXPECT_EQ(defaults.FontTitel.family(), "Arial");
    EXPECT_EQ(defaults.FontTitel.pointSize(), 8);

    // The values differ from the defaults checked above, for example 12 rows instead of 8 and size
    // 20 instead of 16. A setting that was not stored or not read back would therefore show its
    // default and fail.
    TKtCheckBoxTableSettings s;
    s.AnzahlZeilen = 12;
    s.AnzahlSpalten = 3;
    s.WidthTabelle = 16.5;
    s.HeightZeile = 0;
    s.FixedRowHeight = false;
    s.RahmenTitel = true;
    s.TitelzeileRotate = true;
    s.FormatAKF = 14;
    s.SizeCheckbox = 20;
    s.ShadingAKFTitel = 15;
    s.FontTitel = QFont("DejaVu Sans", 10);
    s.FontTitel.setItalic(true);
    s.RowTitel = "\r\nKriterium\r\nja\r\nnein\r\n";
    KtWriteCheckBoxSettings(*store, s);
    // Pins the exact set of 19 keys and their order of writing. A new setting has to be added here
    // and to the count in the close-box test.
    EXPECT_EQ(StoredKeys(),
              (QStringList{"AKF-RTSP", "AKF-RAKS", "AKF-RTitel", "AKF-FXRH", "AKF-FXRHT",
                           "AKF-FLTAB", "AKF-TZR90", "AKF-ANZZL", "AKF-ANZSP", "AKF-WTB",
                           "AKF-WAKF", "AKF-HZ", "AKF-HZH", "AKF-FM", "AKF-FS", "AKF-SHAKFTitel",
                           "AKF-FNTTitel", "AKF-FNTText", "AKF-SP"}));
    EXPECT_EQ(store->ReadDBString(kCheckBoxCategory, "AKF-FNTTitel", {}), "DejaVu Sans,1,0,10,2");
    const TKtCheckBoxTableSettings r = KtReadCheckBoxSettings(*store);
    EXPECT_EQ(r.AnzahlZeilen, 12);
    EXPECT_EQ(r.AnzahlSpalten, 3);
    EXPECT_DOUBLE_EQ(r.WidthTabelle, 16.5);
    EXPECT_DOUBLE_EQ(r.HeightZeile, 0);
    EXPECT_FALSE(r.FixedRowHeight);
    EXPECT_TRUE(r.RahmenTitel);
    EXPECT_TRUE(r.TitelzeileRotate);
    EXPECT_EQ(r.FormatAKF, 14);
    EXPECT_EQ(r.SizeCheckbox, 20);
    EXPECT_EQ(r.ShadingAKFTitel, 15);
    EXPECT_EQ(r.FontTitel.family(), "DejaVu Sans");
    EXPECT_TRUE(r.FontTitel.italic());
    EXPECT_EQ(r.RowTitel, s.RowTitel);

    // Values outside the controls' ranges come back within them.
    store->WriteDBInteger(kCheckBoxCategory, "AKF-ANZZL", 100000);
    store->WriteDBInteger(kCheckBoxCategory, "AKF-FM", -3);
    store->WriteDBFloat(kCheckBoxCategory, "AKF-WTB", 1e300);
    const TKtCheckBoxTableSettings c = KtReadCheckBoxSettings(*store);
    // Each value moves to the nearest limit and does not fall back to its default: 100000 rows
    // become 200, not 8, and format -3 becomes 0, not 2.
    EXPECT_EQ(c.AnzahlZeilen, 200);
    EXPECT_EQ(c.FormatAKF, 0);
    EXPECT_DOUBLE_EQ(c.WidthTabelle, 50);
}

TEST_F(CheckBoxTableTest, DefaultTableInTheEditor) {
    TKtCheckBoxTableSettings s;
    TKtCheckBoxGrid g = Sample();
    g.Ueberschrift = "Lernstand";
    g.Zusatzfeld = "Bemerkung";
    // Matches the three sample texts. The default of 8 would give five further rows.
    s.AnzahlZeilen = 3;
    KtBuildCheckBoxTable(Editor(), s, g, "AKTB_Test");
    TParagraph* table = FindTable(Editor(), "AKTB_Test");
    ASSERT_TRUE(table);
    EXPECT_EQ(Attr(table, WPAT_BoxWidth), CmToTwips(17));
    const auto rows = Children(table);
    ASSERT_EQ(rows.size(), 4u) << "a header row and three rows";
    EXPECT_TRUE(rows[0]->prop.contains(paprIsHeader));
    for (TParagraph* r : rows)
        ASSERT_EQ(Children(r).size(), 5u);
    // The header row: exact height; titles of the text and box columns.
    EXPECT_EQ(Attr(rows[0], WPAT_BoxMinHeight), CmToTwips(1));
    // An exact height is written as equal minimum and maximum. Setting the minimum alone lets a
    // row grow, as the next test shows.
    EXPECT_EQ(Attr(rows[0], WPAT_BoxMaxHeight), CmToTwips(1));
    const auto head = Children(rows[0]);
    EXPECT_EQ(CellText(head[0]), "Kriterium");
    EXPECT_EQ(Attr(head[0], WPAT_BorderFlags), -1) << "no frame around the title";
    EXPECT_EQ(Attr(head[0], WPAT_PaddingLeft), CmToTwips(0.1));
    EXPECT_EQ(CellText(head[1]), "++");
    EXPECT_EQ(CellText(head[4]), "--");
    EXPECT_EQ(Attr(head[1], WPAT_BorderFlags), 15);
    // Font sizes are held in hundredths of a point: the title font of 8 points gives 800, and the
    // check-box size of 16 gives the 1600 expected below.
    EXPECT_EQ(Attr(head[1], WPAT_CharFontSize), 800);
    EXPECT_EQ(Attr(head[1], WPAT_ShadingValue), -1);
    // The data rows: 13 cm for the text, 1 cm per box, exact 0.8 cm.
    const auto cells = Children(rows[1]);
    EXPECT_EQ(Attr(cells[0], WPAT_COLWIDTH), CmToTwips(13));
    EXPECT_EQ(Attr(cells[1], WPAT_COLWIDTH), CmToTwips(1));
    EXPECT_EQ(Attr(rows[1], WPAT_BoxMinHeight), CmToTwips(0.8));
    EXPECT_EQ(Attr(rows[1], WPAT_BoxMaxHeight), CmToTwips(0.8));
    EXPECT_EQ(CellText(cells[0]), "lesen");
    EXPECT_EQ(Attr(cells[0], WPAT_CharFontSize), 900);
    EXPECT_EQ(Attr(cells[0], WPAT_BorderFlags), 15);
    // The third part is the object's Params, which hold "false" for a box that is not ticked.
    EXPECT_EQ(CellText(cells[1]), "[ANKREUZFELD|X# |false]");
    EXPECT_EQ(Attr(cells[1], WPAT_Alignment), 1);
    EXPECT_EQ(Attr(cells[1], WPAT_CharFontSize), 1600);
    EXPECT_EQ(cells[1]->AGetFontName(), "Courier New");
    EXPECT_EQ(CellText(Children(rows[3])[0]), "rechnen");
    // Heading above, remarks field below.
    TParagraph* first = Editor()->Memo()->Body()->FirstPar();
    EXPECT_EQ(first->Text(), "Lernstand");
    EXPECT_EQ(Attr(first, WPAT_CharFontSize), 1200);
    // Looks at the first object of each paragraph behind the table, so the test does not depend on
    // how many paragraphs lie between the table and the field.
    bool field = false;
    for (TParagraph* p = table->NextPar(); p; p = p->NextPar())
        if (TWPTextObj* o = FirstObject(p))
            field = field || (o->ObjType() == wpobjMergeField && o->Name() == "Bemerkung");
    EXPECT_TRUE(field) << "an edit field named after the remarks field";
    // The four styles.
    for (const char* name : {"AKFTitel", "AKFTitelFeld", "AKFFeld", "AKFText"})
        EXPECT_TRUE(Editor()->ParStyles()->FindStyle(name)) << name;
}

TEST_F(CheckBoxTableTest, HeightsRotationBordersAndFormCheckBox) {
    const struct {
        const char* name;
        double height;
        bool fixed;
        int32_t min, max;
    } heights[] = {{"exact", 0.8, true, CmToTwips(0.8), CmToTwips(0.8)},
                   {"minimum only", 0.8, false, CmToTwips(0.8), -1},
                   {"growing with the text", 0, true, -1, -1}};
    // The third case shows that a height of 0 overrides the fixed flag: neither limit is set,
    // although `fixed` is true. With 0.8 the flag decides only whether the maximum is written as
    // well.
    for (const auto& h : heights) {
        SCOPED_TRACE(h.name);
        TKtCheckBoxTableSettings s;
        s.AnzahlZeilen = 2;
        s.HeightZeile = h.height;
        s.FixedRowHeight = h.fixed;
        s.FixedRowHeightHeader = false;
        KtBuildCheckBoxTable(Editor(), s, Sample(), "T");
        // Should the table be missing, Children gets null and answers an empty list, so the size
        // check below reports it before any row is touched.
        const auto rows = Children(FindTable(Editor(), "T"));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(Attr(rows[1], WPAT_BoxMinHeight), h.min);
        EXPECT_EQ(Attr(rows[2], WPAT_BoxMaxHeight), h.max);
        EXPECT_EQ(Attr(rows[0], WPAT_BoxMaxHeight), -1) << "header height only a minimum";
    }
    TKtCheckBoxTableSettings s;
    s.AnzahlZeilen = 1;
    // Fewer columns than the sample has titles: "++" and "+" are used and the other two are left
    // out, which gives three cells per row with the text column.
    s.AnzahlSpalten = 2;
    s.TitelzeileRotate = true;
    s.RahmenTextSpalte = false;
    s.RahmenAnkreuzSpalten = false;
    s.ShadingAKFTitel = 25;
    s.FachFillTab = true;
    s.FormatAKF = 14; // "Check-Box"
    KtBuildCheckBoxTable(Editor(), s, Sample(), "R");
    const auto rows = Children(FindTable(Editor(), "R"));
    ASSERT_EQ(rows.size(), 2u);
    const auto head = Children(rows[0]);
    ASSERT_EQ(head.size(), 3u);
    // A rotated title is a text object with the title in its Params, not plain characters, so it
    // is looked up as an object and CellText would not show the bare title.
    TWPTextObj* rotated = FirstObject(head[1]);
    ASSERT_TRUE(rotated);
    EXPECT_TRUE(rotated->RenderMode().contains(wpTextRotate90));
    EXPECT_EQ(rotated->Params(), "++");
    EXPECT_EQ(Attr(head[1], WPAT_VertAlignment), 2) << "rotated titles stand at the bottom";
    EXPECT_EQ(Attr(head[1], WPAT_ShadingValue), 25);
    EXPECT_EQ(Attr(head[1], WPAT_BorderFlags), -1);
    const auto cells = Children(rows[1]);
    // With FachFillTab the text is followed by a tab character, and the cell gets one tab stop for
    // it.
    EXPECT_EQ(CellText(cells[0]), "lesen\t");
    EXPECT_EQ(cells[0]->TabstopCount(), 1);
    EXPECT_EQ(Attr(cells[0], WPAT_BorderFlags), -1);
    // 17 cm of table width less two box columns of 1 cm.
    EXPECT_EQ(Attr(cells[0], WPAT_COLWIDTH), CmToTwips(15));
    EXPECT_EQ(CellText(cells[1]), "[FORMCHECKBOX|_Check|false]");
    TWPTextObj* box = FirstObject(cells[1]);
    ASSERT_TRUE(box);
    EXPECT_FALSE(GetFormCheckboxState(box, true));
    // The return value tells whether the object was a check box at all, not its new state. The
    // state is read separately on the next line.
    EXPECT_TRUE(KtToggleCheckBoxObject(box));
    EXPECT_TRUE(GetFormCheckboxState(box, true));
    EXPECT_FALSE(KtToggleCheckBoxObject(rotated)) << "a title is no check box";
}

TEST_F(CheckBoxTableTest, DialogPreviewInsertAndStoredSettings) {
    // Messages shown while the window was being set up would otherwise be counted with the one
    // expected below.
    Ui.Instructions.clear();
    QString caption, previewText, titleAfterPaste;
    // Each flag starts with the opposite of the expected value, so a callback that stops early or
    // does not run cannot pass the checks.
    bool toggled = false, stillOpen = false, buttonsOnPage1 = true, buttonsOnPage3 = false;
    int rowsAfterPaste = 0;
    // Results are copied into locals and checked once the dialog has closed. An ASSERT inside the
    // lambda would leave it before the last click and keep the modal dialog open.
    RunCommand([&](TfrmKtVUVTabelleAnkreuzfelder& f) {
        caption = f.windowTitle();
        buttonsOnPage1 = f.btEinfuegen->isVisible();
        f.grab().save("/tmp/mw_png/ankreuztabelle_1.png");
        f.Pages->setCurrentIndex(1);
        QGuiApplication::clipboard()->setText("Kriterium\r\nlesen\r\nschreiben");
        f.PasteFromClipboard();
        rowsAfterPaste = f.eAnzahlZeilen->value();
        // Row 0 of the grid is the title row and column 1 holds the texts. The box columns
        // therefore start at column 2, where "gut" is set next.
        titleAfterPaste = f.sgDaten->item(0, 1)->text();
        f.sgDaten->item(0, 2)->setText("gut");
        f.sgDaten->item(0, 3)->setText("schlecht");
        f.eUeberschrift->setText("Lesen und Schreiben");
        f.grab().save("/tmp/mw_png/ankreuztabelle_2.png");
        f.Pages->setCurrentIndex(2);
        buttonsOnPage3 = f.btEinfuegen->isVisible();
        PumpEvents();
        f.grab().save("/tmp/mw_png/ankreuztabelle_3.png");
        // No name: a message and nothing inserted.
        f.btEinfuegen->click();
        // A click on a box of the preview toggles it there.
        TParagraph* table = FindTable(f.vuvResult, QString());
        const auto rows = Children(table);
        if (rows.size() > 1) {
            // The first data row is row 1, behind the header, and its first box is cell 1, behind
            // the text cell.
            TWPTextObj* box = FirstObject(Children(rows[1])[1]);
            bool ignore = false;
            f.PreviewObjectClick(box, ignore);
            // The handler sets `ignore` when it has dealt with the click itself. Both that and the
            // new tick are needed for the test to pass.
            toggled = ignore && box && IsObjChecked(box);
        }
        previewText = f.vuvResult->text();
        f.eTabellenName->setText("Noten");
        f.btEinfuegen->click();
        stillOpen = f.isVisible();
        f.btSchliessen->click();
    });
    EXPECT_EQ(caption, "Hilfsmittel - Tabelle mit Ankreuzfeldern erstellen");
    EXPECT_FALSE(buttonsOnPage1);
    EXPECT_TRUE(buttonsOnPage3);
    EXPECT_EQ(rowsAfterPaste, 2);
    EXPECT_EQ(titleAfterPaste, "Kriterium");
    ASSERT_EQ(Ui.Instructions.size(), 1);
    EXPECT_EQ(Ui.Instructions[0], "Tabellenname fehlt");
    EXPECT_TRUE(Ui.Contents[0].startsWith("Jede Ankreuztabelle muss einen eindeutigen Namen"));
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(stillOpen) << "the dialog stays open after inserting";
    EXPECT_TRUE(previewText.contains("Lesen und Schreiben"));

    // Inserted once, under its prefixed name, the clicked box unclicked.
    EXPECT_FALSE(FindTable(Editor(), QString()));
    TParagraph* table = FindTable(Editor(), "AKTB_Noten");
    ASSERT_TRUE(table);
    const auto rows = Children(table);
    // The header and the two pasted rows. A second insertion by the refused first click would have
    // needed a name, which was still empty then.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(CellText(Children(rows[0])[0]), "Kriterium");
    EXPECT_EQ(CellText(Children(rows[0])[1]), "gut");
    EXPECT_EQ(CellText(Children(rows[1])[0]), "lesen");
    EXPECT_EQ(CellText(Children(rows[1])[1]), "[ANKREUZFELD|X# |false]");
    EXPECT_EQ(CellText(Children(rows[2])[0]), "schreiben");
    EXPECT_TRUE(Editor()->text().contains("Bewertung"));
    Editor()->ReformatAll(true, true);
    Grab("ankreuztabelle_main_window");

    // The next run reads the settings back: the title row and the rows.
    int rowsNext = 0;
    QString titleNext, columnNext;
    // The form is new, so what it shows comes from the stored settings. The values are read while
    // it is open, and reject() then ends it without inserting.
    RunCommand([&](TfrmKtVUVTabelleAnkreuzfelder& f) {
        rowsNext = f.eAnzahlZeilen->value();
        titleNext = f.sgDaten->item(0, 1)->text();
        columnNext = f.sgDaten->item(0, 3)->text();
        f.reject();
    });
    EXPECT_EQ(rowsNext, 2);
    EXPECT_EQ(titleNext, "Kriterium");
    EXPECT_EQ(columnNext, "schlecht");
}

TEST_F(CheckBoxTableTest, CloseBoxStoresSettingsAndAnswersFalse) {
    ASSERT_TRUE(KtForms().TabelleAnkreuzfelder);
    QStringList fonts = {"DejaVu Serif", "DejaVu Sans Mono"};
    // Each call takes the next font from the list, so the title font has to be chosen before the
    // text font. The list covers exactly the two calls made below.
    TfrmKtVUVTabelleAnkreuzfelder::FontDialog() = [&fonts](QWidget*, QFont& f) {
        f = QFont(fonts.takeFirst(), 11);
        return true;
    };
    QString labelTitel, labelText;
    {
        auto form = KtForms().TabelleAnkreuzfelder(Window.get());
        form->Editor = Editor();
        // The factory's type offers the editor and execute(). The cast to the real form gives the
        // test its controls, while `form` keeps ownership.
        auto* f = dynamic_cast<TfrmKtVUVTabelleAnkreuzfelder*>(form.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->eTabellenName->text(), QString());
        QTimer::singleShot(0, [&] {
            f->eAnzahlSpalten->setValue(6);
            f->eFixedRowHeight->setChecked(false);
            f->ChooseFontTitel();
            f->ChooseFontText();
            labelTitel = f->lbFontTitel->text();
            labelText = f->lbFontText->text();
            f->close(); // the window's close box
        });
        // execute() answers false for the close box, as it does for reject() in the grid test, and
        // true for the btSchliessen button. The settings are stored in this case too, as the reads
        // below show.
        EXPECT_FALSE(form->execute());
    }
    EXPECT_EQ(labelTitel, "DejaVu Serif 11");
    EXPECT_EQ(labelText, "DejaVu Sans Mono 11");
    TKtOptions* store = KtOptions();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->ReadDBInteger(kCheckBoxCategory, "AKF-ANZSP", 0), 6);
    EXPECT_FALSE(store->ReadDBBool(kCheckBoxCategory, "AKF-FXRH", true));
    EXPECT_EQ(StoredKeys().size(), 19);
    // "AKTB_" is the prefix with an empty name, so this would find a table inserted without one.
    EXPECT_FALSE(FindTable(Editor(), "AKTB_"));

    // The next run shows them, fonts in their labels.
    auto form = KtForms().TabelleAnkreuzfelder(Window.get());
    form->Editor = Editor();
    auto* f = dynamic_cast<TfrmKtVUVTabelleAnkreuzfelder*>(form.get());
    QTimer::singleShot(0, [&] {
        labelTitel = f->lbFontTitel->text();
        f->btSchliessen->click();
    });
    EXPECT_TRUE(form->execute());
    // The controls can still be read after execute() has returned, because `form` owns the dialog
    // until the end of the test.
    EXPECT_EQ(f->eAnzahlSpalten->value(), 6);
    EXPECT_FALSE(f->eFixedRowHeight->isChecked());
    EXPECT_EQ(labelTitel, "DejaVu Serif 11");
}

TEST_F(CheckBoxTableTest, PreviewDisplayTextsTextModulesAndSavingAsModule) {
    SetTodayProvider([] { return QDate(2025, 3, 5); });
    auto form = KtForms().TabelleAnkreuzfelder(Window.get());
    form->Editor = Editor();
    auto* f = dynamic_cast<TfrmKtVUVTabelleAnkreuzfelder*>(form.get());
    ASSERT_TRUE(f);
    ROZUrarEziz* preview = f->vuvResult;
    // Puts one field into the cleared preview and calls the editor's text hook directly, without
    // any painting. The text stays empty when the field could not be made or no hook is set.
    const auto display = [&](const QString& name) {
        preview->Clear();
        TWPTextObj* obj = preview->InputTextFieldName(name);
        QString text;
        int32_t a = 0, b = 0;
        TWPTextObj* o = nullptr;
        if (obj && preview->Memo()->FOnTextObjGetText)
            preview->Memo()->FOnTextObjGetText(nullptr, obj, text, a, b, o, 0, 0);
        return text;
    };
    // March lies in the second half of a school year that began the year before, hence "1. und 2."
    // and 2024/2025. October 2025 lies in the first half of the next one, hence "1." and
    // 2025/2026. Day and month carry no leading zero.
    EXPECT_EQ(display("DATUM"), "5.3.2025");
    EXPECT_EQ(display("HALBJAHR12"), "1. und 2.");
    EXPECT_EQ(display("SCHULJAHR"), "2024/2025");
    SetTodayProvider([] { return QDate(2025, 10, 1); });
    EXPECT_EQ(display("HALBJAHR12"), "1.");
    EXPECT_EQ(display("SCHULJAHR"), "2025/2026");

    // A text-module choice field: the codes' text replaces its paragraph,
    // also a text of 1 MB.
    const QString big = QString(1024 * 1024 - 1, u'x');
    KtTextModules().GetTB = [&big] { return big; };
    preview->Clear();
    preview->InputString("vorher");
    TWPTextObj* choice = preview->InputTextFieldName("TEXTBLOCKAUSWAHLFELD");
    ASSERT_TRUE(choice);
    bool ignore = false;
    f->PreviewObjectClick(choice, ignore);
    // "vorher" was typed into the same paragraph before the field, so its absence shows that the
    // whole paragraph was replaced and not just the field.
    EXPECT_FALSE(preview->text().contains("vorher"));
    EXPECT_GE(preview->text().size(), big.size());
    KtTextModules().GetTB = [] { return QString(); };
    preview->Clear();
    choice = preview->InputTextFieldName("TEXTBLOCKAUSWAHLFELD");
    f->PreviewObjectClick(choice, ignore);
    EXPECT_TRUE(preview->Memo()->Body()->FirstPar()->CharCount > 0) << "no codes, no change";

    // Saving as a module hands the native text of the whole preview on.
    QString handed;
    // Stands in for the module dialog and keeps the text it is given. It answers true only when
    // the code and the group arrive empty.
    KtTextModules().DLGTBNewFromText = [&handed](QWidget*, const QString& text, QString& code,
                                                 QString&, QString& group) {
        handed = text;
        return code.isEmpty() && group.isEmpty();
    };
    TKtCheckBoxTableSettings s;
    s.AnzahlZeilen = 2;
    KtBuildCheckBoxTable(preview, s, Sample(), "AKTB_M");
    f->SaveAsTextModule();
    EXPECT_TRUE(handed.startsWith("<!Verbora_Format")) << handed.left(40).toStdString();
    EXPECT_TRUE(handed.contains("AKTB_M"));
    EXPECT_TRUE(handed.contains("ANKREUZFELD"));
}

TEST_F(CheckBoxTableTest, BothTablesThroughThePdfExport) {
    // An empty hook keeps the export from launching anything. TearDown does not know this hook, so
    // the test puts the old one back itself after the export.
    const auto oldLaunch = PDFLaunchHook();
    PDFLaunchHook() = [](const QString&) {};
    TKtGradeTableSettings gs;
    TKtGradeEntries ge;
    ge.SetPresets();
    KtInsertGradeTable(Editor(), gs, ge);
    // The check-box table as the dialog inserts it, one box ticked.
    auto form = KtForms().TabelleAnkreuzfelder(Window.get());
    form->Editor = Editor();
    auto* f = dynamic_cast<TfrmKtVUVTabelleAnkreuzfelder*>(form.get());
    ASSERT_TRUE(f);
    QTimer::singleShot(0, [&] {
        f->cbFormatAKF->setCurrentIndex(4); // "[X] oder  [ ]"
        f->eAnzahlZeilen->setValue(2);
        f->sgDaten->item(0, 1)->setText("Kriterium");
        f->sgDaten->item(1, 1)->setText("lesen");
        f->sgDaten->item(2, 1)->setText("schreiben");
        // The heading gets the same text as the prefixed table name. The heading is what the
        // search in the PDF text can find, while the name is what FindTable looks for.
        f->eUeberschrift->setText("AKTB_Lesen");
        f->eTabellenName->setText("Lesen");
        f->Insert();
        f->btSchliessen->click();
    });
    EXPECT_TRUE(form->execute());
    form.reset();
    TParagraph* table = FindTable(Editor(), "AKTB_Lesen");
    ASSERT_TRUE(table);
    TWPTextObj* box = FirstObject(Children(Children(table)[1])[1]);
    ASSERT_TRUE(box);
    // One of the boxes is ticked and the others stay empty, so that both "[X]" and "[ ]" must
    // appear in the PDF text.
    SetObjChecked(box, true);
    Editor()->ReformatAll(true, true);
    const QString target = Root() + "/tabellen.pdf";
    Window->ExportPDF(target);
    PDFLaunchHook() = oldLaunch;
    QString report;
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(PdfChecks(target, &report)) << report.toStdString();
    const QString text = PdfText(target);
    // The three school subjects come from the grade table's presets and the other words from the
    // check-box table, so the list fails if either table is missing from the PDF.
    for (const char* word : {"Deutsch", "Mathematik", "Physik", "AKTB_Lesen", "Kriterium", "lesen",
                             "schreiben", "[X]", "[ ]"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word << "\n" << text.toStdString();
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove("/tmp/mw_png/tabellen.pdf");
    QFile::copy(target, "/tmp/mw_png/tabellen.pdf");
}

TEST_F(CheckBoxTableTest, GridMenuRowsAndEntryFile) {
    const QString entryFile = Root() + "/kriterien.txt";
    QStringList folders;
    // The same path serves saving and loading. The folder each call proposes is noted, to check
    // later that the second call starts where the first one ended.
    TfrmKtVUVTabelleAnkreuzfelder::FileDialog() = [&](QWidget*, const QString&,
                                                      const QString& folder, bool) {
        folders << folder;
        return entryFile;
    };
    auto form = KtForms().TabelleAnkreuzfelder(Window.get());
    form->Editor = Editor();
    auto* f = dynamic_cast<TfrmKtVUVTabelleAnkreuzfelder*>(form.get());
    ASSERT_TRUE(f);
    int afterInsert = 0, afterDelete = 0, afterTitleDelete = 0, afterLoad = 0;
    QString movedTo, loadedTitle, loadedRow;
    QTimer::singleShot(0, [&] {
        f->Pages->setCurrentIndex(1);
        f->eAnzahlZeilen->setValue(3);
        f->sgDaten->item(0, 1)->setText("Kriterium");
        f->sgDaten->item(1, 1)->setText("eins");
        f->sgDaten->item(2, 1)->setText("zwei");
        f->sgDaten->setCurrentCell(2, 1);
        // The new row goes above the current one: "eins", "zwei", "" become "eins", "", "zwei",
        // "". Deleting row 1 afterwards leaves "", "zwei", "", which is what gets saved.
        f->InsertRow();
        afterInsert = f->eAnzahlZeilen->value();
        f->sgDaten->setCurrentCell(0, 1);
        f->DeleteRow(); // not the title row
        afterTitleDelete = f->eAnzahlZeilen->value();
        f->sgDaten->setCurrentCell(1, 1);
        f->DeleteRow();
        afterDelete = f->eAnzahlZeilen->value();
        // Enter moves on to the next cell.
        f->sgDaten->setCurrentCell(1, 1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(f->sgDaten, &enter);
        movedTo = QString::number(f->sgDaten->currentRow());
        f->SaveEntries();
        // The title and the row count are changed after saving, so that only a real load can bring
        // back "Kriterium" and the three rows.
        f->sgDaten->item(0, 1)->setText("anders");
        f->eAnzahlZeilen->setValue(7);
        f->LoadEntries();
        afterLoad = f->eAnzahlZeilen->value();
        loadedTitle = f->sgDaten->item(0, 1)->text();
        loadedRow = f->sgDaten->item(2, 1)->text();
        f->reject();
    });
    EXPECT_FALSE(form->execute());
    EXPECT_EQ(afterInsert, 4);
    EXPECT_EQ(afterTitleDelete, 4);
    EXPECT_EQ(afterDelete, 3);
    EXPECT_EQ(movedTo, "2");
    EXPECT_EQ(afterLoad, 3);
    EXPECT_EQ(loadedTitle, "Kriterium");
    EXPECT_EQ(loadedRow, "zwei");
    // Empty rows are kept as empty lines, the last one included. Without them "zwei" would move up
    // from row 2 and the loaded count would not be 3.
    EXPECT_EQ(ReadFile(entryFile), QByteArray("Kriterium\r\n\r\nzwei\r\n\r\n"));
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[1], Root()) << "the second dialog starts in the folder chosen before";
}
