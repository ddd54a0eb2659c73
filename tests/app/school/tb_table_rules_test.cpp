// The rules of the text-module table window and its paste table as tables.
#include "school_test_support.h"

#include "app/school/tb_table_rules.h"

#include <QStringList>

using namespace kesto;

// Runs tables of input and expected output through the functions behind the table window and the
// paste table, with no database or window involved. The first tests cover what the grid and list
// show, which SQL a filter yields, the wording of status and questions, and what a key press
// means. The later ones follow pasted text on its way to a module: it is split into rows and
// cells, the headings give the column positions, and a row is then read through those positions
// with its placeholders converted. The tests share no state and can run in any order.
TEST(TBTableRules, CellTexts) {
    struct Case {
        const char *code, *text, *format, *grid, *list;
    };
    // Formatted text is replaced by a marker with the code, so raw markup does not show in a cell.
    // Either sign is enough: the content (RTF, or an embedded format tag) with an empty format, or
    // the format with plain content. The grid's marker has two spaces before the code and the
    // list's has one, so the two results differ in these rows.
    const Case cases[] = {
        {"gut", "arbeitet gut", "", "arbeitet gut", "arbeitet gut"},
        {"r", "{\\rtf1\\ansi x}", "", "[Textblock]  r", "[Textblock] r"},
        {"n", "a <!Verbora_Format V=800/> b", "", "[Textblock]  n", "[Textblock] n"},
        {"f", "plain", "RTF", "[Textblock]  f", "[Textblock] f"},
        {"v", "plain", "VRB", "[Textblock]  v", "[Textblock] v"},
        // Only the two formats count, in their letter case.
        {"t", "plain", "rtf", "plain", "plain"},
        {"h", "<b>fett</b>", "HTML", "<b>fett</b>", "<b>fett</b>"},
        {"e", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code), text = QString::fromUtf8(c.text),
                      format = QString::fromUtf8(c.format);
        EXPECT_EQ(TBGridText(code, text, format), QString::fromUtf8(c.grid));
        EXPECT_EQ(TBListText(code, text, format), QString::fromUtf8(c.list));
    }
    // A rating of 0 counts as none and adds no suffix. Other values follow a dot, negative ones
    // included, and an empty area still gets its suffix: "" with 2 gives ".2".
    const std::tuple<const char*, int, const char*> areas[] = {{"Deutsch", 0, "Deutsch"},
                                                               {"Deutsch", 3, "Deutsch.3"},
                                                               {"", 2, ".2"},
                                                               {"Mathe", -1, "Mathe.-1"},
                                                               {"", 0, ""}};
    for (const auto& [area, rating, cell] : areas)
        EXPECT_EQ(TBAreaCell(QString::fromUtf8(area), rating), QString::fromUtf8(cell));
}

TEST(TBTableRules, QueriesByFilter) {
    // The values travel as named parameters, so the SQL text depends on which filter parts are set
    // and not on what they contain. The parameter names differ between the two queries (:Sammlung
    // and :ASammlung), and a caller has to bind the names of the query it runs.
    struct Case {
        int sammlung;
        const char* bereich;
        int wertung;
        const char* table;
        const char* list;
    };
    // Both queries end in the same order. It starts with a line break because the conditions
    // before it also stand on lines of their own.
    const char* order = "\nORDER BY Fachbereich, KZ, POS";
    // The table query drops the collection condition for 0 and -3, and its "ID IS Not Null" keeps
    // the WHERE valid when nothing else follows. The list query keeps its collection condition in
    // those cases too. A rating is a condition only above 0, so -1 and 0 give the same text.
    // Strings are compared exactly, down to "=:Wertung" without a blank in one and "= :AWertung"
    // in the other.
    const Case cases[] = {
        {1, "", 0, "SELECT * FROM Textbausteine WHERE (ID IS Not Null)\nAND SammlungID = :Sammlung",
         "SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung"},
        {0, "", 0, "SELECT * FROM Textbausteine WHERE (ID IS Not Null)",
         "SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung"},
        {-3, "Mathe", 0,
         "SELECT * FROM Textbausteine WHERE (ID IS Not Null)\nAND Fachbereich = :Fachbereich",
         "SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung\nAND Fachbereich = "
         ":AFachbereich"},
        {2, "Mathe", 5,
         "SELECT * FROM Textbausteine WHERE (ID IS Not Null)\nAND SammlungID = :Sammlung\nAND "
         "Fachbereich = :Fachbereich\nAND Wertung =:Wertung",
         "SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung\nAND Fachbereich = "
         ":AFachbereich\nAND Wertung = :AWertung"},
        {7, "", 9,
         "SELECT * FROM Textbausteine WHERE (ID IS Not Null)\nAND SammlungID = :Sammlung\nAND "
         "Wertung =:Wertung",
         "SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung\nAND Wertung = :AWertung"},
        {1, "", -1,
         "SELECT * FROM Textbausteine WHERE (ID IS Not Null)\nAND SammlungID = :Sammlung",
         "SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const TTBFilter f{c.sammlung, QString::fromUtf8(c.bereich), c.wertung};
        EXPECT_EQ(TBTableQuery(f), QString::fromUtf8(c.table) + order);
        EXPECT_EQ(TBListQuery(f), QString::fromUtf8(c.list) + order);
    }
}

TEST(TBTableRules, FiltersStatusAndQuestions) {
    // Text that is no number, or empty, falls back to collection 1, and blanks around a number are
    // ignored. A readable number is kept even when it is 0 or negative, so the result is not
    // guaranteed to be positive.
    const std::pair<const char*, int> numbers[] = {{"1", 1}, {"17", 17}, {" 4 ", 4}, {"", 1},
                                                   {"x", 1}, {"0", 0},   {"-2", -2}};
    for (const auto& [text, n] : numbers)
        EXPECT_EQ(TBCollectionNumber(QString::fromUtf8(text)), n) << text;
    // Collection 1 is offered even when no module uses it. It is put in front if absent and not
    // doubled if present.
    EXPECT_EQ(TBCollectionEntries({}), QStringList{"1"});
    EXPECT_EQ(TBCollectionEntries({"2", "5"}), (QStringList{"1", "2", "5"}));
    EXPECT_EQ(TBCollectionEntries({"1", "3"}), (QStringList{"1", "3"}));

    // The singular is used for exactly 1, while 0 takes the plural. An empty program name leaves
    // the three blanks before it at the end of the text.
    EXPECT_EQ(TBStatusText(0, 1, "Kesto"), "0  Textbausteine     [Bausteinsammlung Nr. 1]   Kesto");
    EXPECT_EQ(TBStatusText(1, 4, "K"), "1  Textbaustein     [Bausteinsammlung Nr. 4]   K");
    EXPECT_EQ(TBStatusText(120, 2, ""), "120  Textbausteine     [Bausteinsammlung Nr. 2]   ");

    EXPECT_EQ(TBDeleteContent("gut", 3),
              QString::fromUtf8("Baustein <B>\"gut\"</B><BR>wird aus der Bausteinsammlung Nr. 3 "
                                "gelöscht."));
    // Just the start is compared here and in the next check, so the wording after the last line
    // breaks can change without failing the test.
    EXPECT_TRUE(TBDeleteCollectionContent(5).startsWith(QString::fromUtf8(
        "<b>Bausteinsammlung Nr. 5</b><br><br><b>Durch Ausführen dieser Funktion wird die "
        "komplette Bausteinsammlung Nr. 5 gelöscht.</b><br><br>")));
    EXPECT_TRUE(TBDeleteAllContent().startsWith(
        QString::fromUtf8("Durch Ausführen dieser Funktion wird die komplette Textbausteinsammlung "
                          "gelöscht.<br><br>")));
    EXPECT_EQ(TBDeleteGroupContent("Mathe"),
              QString::fromUtf8("Alle Textbausteine der Gruppe <B>\"Mathe\"</B> werden gelöscht."));

    // The entry for all areas is recognised in either letter case but without trimming: " <alle>"
    // with a leading blank is an ordinary area name.
    const std::pair<const char*, bool> areas[] = {
        {"Mathe", true}, {"", false}, {"<alle>", false}, {"<ALLE>", false}, {" <alle>", true}};
    for (const auto& [area, is] : areas)
        EXPECT_EQ(TBIsArea(QString::fromUtf8(area)), is) << area;

    // A rename needs a new name that is not empty and differs from the old one, and the old one
    // must not be the entry for all areas. The comparison is exact, so a change of case or a
    // trailing blank counts as different. An empty old name is allowed, which lets modules without
    // an area receive one.
    const std::tuple<const char*, const char*, bool> renames[] = {
        {"Mathe", "Mathe", false}, {"Mathe", "mathe", true}, {"Mathe", "", false},
        {"<alle>", "X", false},    {"", "X", true},          {"Mathe", "Deutsch", true},
        {"Mathe", "Mathe ", true}};
    for (const auto& [from, to, ok] : renames)
        EXPECT_EQ(TBRenameAllowed(QString::fromUtf8(from), QString::fromUtf8(to)), ok)
            << from << " -> " << to;
}

TEST(TBTableRules, GridKeys) {
    struct Case {
        int key;
        const char* text;
        TTBGridKey command;
        int rating;
    };
    // Digits set the rating filter, and other printable text opens the editor, even with key code
    // 0 as for "ä". Return, Enter and Delete are recognised by key, because their text is a
    // control character or empty. Tab and Escape also carry control characters, and they must
    // yield no command.
    const Case cases[] = {{Qt::Key_5, "5", TTBGridKey::Rating, 5},
                          {Qt::Key_0, "0", TTBGridKey::Rating, 0},
                          {Qt::Key_9, "9", TTBGridKey::Rating, 9},
                          {Qt::Key_X, "x", TTBGridKey::Edit, -1},
                          {Qt::Key_Space, " ", TTBGridKey::Edit, -1},
                          {Qt::Key_Return, "\r", TTBGridKey::Edit, -1},
                          {Qt::Key_Enter, "\r", TTBGridKey::Edit, -1},
                          {Qt::Key_Delete, "", TTBGridKey::Delete, -1},
                          {Qt::Key_Down, "", TTBGridKey::None, -1},
                          {Qt::Key_Tab, "\t", TTBGridKey::None, -1},
                          {Qt::Key_Escape, "\x1b", TTBGridKey::None, -1},
                          {0, "ä", TTBGridKey::Edit, -1},
                          {Qt::Key_Shift, "", TTBGridKey::None, -1}};
    for (const Case& c : cases) {
        const TTBGridKeyAction a = TBGridKeyCommand(c.key, QString::fromUtf8(c.text));
        EXPECT_EQ(a.Command, c.command) << c.text;
        // The rating is compared for rating commands alone. The -1 in the other rows is a filler
        // and promises nothing about the field.
        if (c.command == TTBGridKey::Rating) {
            EXPECT_EQ(a.Rating, c.rating) << c.text;
        }
    }
}

TEST(TBPasteRules, PlaceholderConversion) {
    // Known names are matched in their exact case, so [Vorname] is translated while [vorname]
    // merely changes its brackets. Brackets are replaced wherever they stand, paired or not:
    // "a]b[c" becomes "a>b<c". Two names may share a target, as [Name] and [Nachname] do.
    const std::pair<const char*, const char*> cases[] = {
        {"[Vorname] hat gut gearbeitet.", "<Schülervorname> hat gut gearbeitet."},
        {"[Nachname]", "<Schülername>"},
        {"[Name]", "<Schülername>"},
        {"in [Folgeklasse] ab [Wiederbeginn]", "in <SchülerNeueStufe> ab <Konferenzdatum>"},
        {"[Er/Sie] liest [gern]", "<Er/Sie> liest <gern>"},
        {"[vorname]", "<vorname>"},
        {"a]b[c", "a>b<c"},
        {"[[Name]]", "<<Schülername>>"},
        {"ohne Klammern", "ohne Klammern"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TBConvertPlaceholders(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// A line break ends a row and does not begin another, so "a\n" style endings add no empty row,
// while a blank line in the middle is a row with one empty cell. A tab does begin another cell:
// "a\t" has two. CR LF counts as one break.
TEST(TBPasteRules, TableTextReading) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<QStringList> rows;
    };
    // A quote has a meaning only at the start of a cell and only if its closing quote is followed
    // by a tab, a break or the end. Then tabs and breaks inside belong to the cell, and a doubled
    // quote stands for one. Otherwise the quotes stay as typed: "a"b keeps both.
    const Case cases[] = {
        {"empty", "", {}},
        {"one cell", "a", {{"a"}}},
        {"row with LF", "a\tb\tc\n", {{"a", "b", "c"}}},
        {"CR LF rows", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"CR rows", "a\rb", {{"a"}, {"b"}}},
        {"no final break", "a\tb\nc", {{"a", "b"}, {"c"}}},
        {"final tab", "a\t", {{"a", ""}}},
        {"empty cells", "\t\tx\n", {{"", "", "x"}}},
        {"blank row", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"quoted break", "k\t\"Zeile 1\nZeile 2\"\tx\n", {{"k", "Zeile 1\nZeile 2", "x"}}},
        {"quoted tab and quote", "\"a\tb \"\"c\"\"\"\td", {{"a\tb \"c\"", "d"}}},
        {"quote inside cell", "sagt \"ja\"\tx", {{"sagt \"ja\"", "x"}}},
        {"unclosed quote", "\"offen\tx\ny", {{"\"offen", "x"}, {"y"}}},
        {"quote then text", "\"a\"b\tc", {{"\"a\"b", "c"}}},
        {"quoted at end", "\"a\"", {{"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TBParseTableText(QString::fromUtf8(c.text)), c.rows);
    }
}

TEST(TBPasteRules, HostileTableTexts) {
    // 10,000 lines: one row each.
    QString many;
    for (int i = 0; i < 10000; ++i)
        many += QString::number(i) + u'\t' + QStringLiteral("Text ") + QString::number(i) + u'\n';
    const auto rows = TBParseTableText(many);
    // Stops the test on a wrong count, as the next check would otherwise read past the end.
    ASSERT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows[9999], (QStringList{"9999", "Text 9999"}));
    // Cells of 1 MB arrive whole.
    const QString big(1 << 20, u'x');
    const auto wide = TBParseTableText(big + u'\t' + big + u'\n' + big);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].size(), 2);
    // 1 << 20 is 1,048,576 characters. Cells are measured before a tab, before a break and at the
    // end of the text.
    EXPECT_EQ(wide[0][1].size(), 1 << 20);
    EXPECT_EQ(wide[1][0].size(), 1 << 20);
    // A quote that never closes over 1 MB is read as plain text.
    const auto open = TBParseTableText(u'"' + big);
    ASSERT_EQ(open.size(), 1u);
    // The one character more is the opening quote, which stays in the cell.
    EXPECT_EQ(open[0][0].size(), (1 << 20) + 1);
}

TEST(TBPasteRules, ColumnsByHeadingAndRows) {
    // The area's heading is passed in because it can vary; the other three headings are fixed
    // names.
    const TTBPasteColumns standard =
        TBFindColumns({"Kürzel", "Fachbereich", "Text", "Wertung"}, "Fachbereich");
    EXPECT_EQ(standard.Code, 0);
    EXPECT_EQ(standard.Bereich, 1);
    EXPECT_EQ(standard.Text, 2);
    EXPECT_EQ(standard.Wertung, 3);
    const TTBPasteColumns moved = TBFindColumns({"Text", "Kürzel", "Wertung", "Fach"}, "Fach");
    EXPECT_EQ(moved.Text, 0);
    EXPECT_EQ(moved.Code, 1);
    EXPECT_EQ(moved.Wertung, 2);
    EXPECT_EQ(moved.Bereich, 3);
    // A heading that is not found gives -1, so a position must be tested before it is used as an
    // index.
    const TTBPasteColumns missing = TBFindColumns({"Text", "Kürzel"}, "Fachbereich");
    EXPECT_EQ(missing.Bereich, -1);
    EXPECT_EQ(missing.Wertung, -1);

    struct Case {
        QStringList cells;
        bool taken;
        const char *code, *area, *text;
        int rating;
    };
    // Code and area are trimmed, but the text keeps its blanks and has its placeholders converted.
    // A rating that is no number becomes 0. A row is taken if it has a code and a text; the area
    // may be empty. Cells missing at the end, as in the row with just "a5", read as empty.
    const Case cases[] = {
        {{" a1 ", " Deutsch ", " [Vorname] liest. ", "3"},
         true,
         "a1",
         "Deutsch",
         " <Schülervorname> liest. ",
         3},
        {{"a2", "", "Text", "x"}, true, "a2", "", "Text", 0},
        {{"a3", "M", "Text", " 7 "}, true, "a3", "M", "Text", 7},
        {{"", "M", "Text", "1"}, false, "", "M", "Text", 1},
        {{"  ", "M", "Text", "1"}, false, "", "M", "Text", 1},
        {{"a4", "M", "", "1"}, false, "a4", "M", "", 1},
        {{"a5"}, false, "a5", "", "", 0},
    };
    for (const Case& c : cases) {
        // The fields are checked for refused rows as well: they are filled either way, so the
        // return value alone tells whether a row counts.
        TTBPasteRow row;
        EXPECT_EQ(TBPasteRow(c.cells, standard, row), c.taken) << c.cells.join('|').toStdString();
        EXPECT_EQ(row.Code, QString::fromUtf8(c.code));
        EXPECT_EQ(row.Bereich, QString::fromUtf8(c.area));
        EXPECT_EQ(row.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(row.Wertung, c.rating);
    }
}
