// Tables converted to plain paragraphs in every mode, nested tables first,
// and undo bringing the table back.
#include "table_commands_fixture.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::TableCommandsTest;

// Adds a reader for the converted text to the shared table fixture. Here the cells hold row and
// column without a slash, so "01" is row 0, column 1.
class TableTextTest : public TableCommandsTest {
protected:
    QStringList Paragraphs() {
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->NextPar()) {
            // A paragraph with children would be a table that survived the conversion, so
            // collecting the texts checks at the same time that the body is flat.
            EXPECT_EQ(p->ChildPar(), nullptr) << p->Text().toStdString();
            out << p->Text();
        }
        return out;
    }
};

TEST_F(TableTextTest, EachModeWritesTheCellsAsParagraphs) {
    struct Case {
        TWPConversionMode mode;
        QString other;
        QStringList want;
    } const cases[] = {
        {wpconTabs, {}, {"vor", "00\t01\t", "10\t11\t", "nach"}},
        {wpconDotComa, {}, {"vor", "00;01;", "10;11;", "nach"}},
        {wpconOther, QStringLiteral(" | "), {"vor", "00 | 01 | ", "10 | 11 | ", "nach"}},
        {wpconParagraphs, {}, {"vor", "00", "01", "10", "11", "nach"}},
        // The first cell holds a second paragraph: whole cells join their
        // paragraphs with a blank, the line modes write one line each.
        {wpconTabsMultiline, {}, {"vor", "00\t01\t", "0b\t\t", "10\t11\t", "nach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        MakeTable(2, 2);
        if (c.mode == wpconTabsMultiline) {
            // A second paragraph only in (0, 0) makes the cells of that row unequal in height. The
            // extra line "0b" then gets an empty second column, which gives "0b\t\t".
            Cell(0, 0)->AppendChild()->SetText(QStringLiteral("0b"));
            Reformat();
        }
        PlaceIn(1, 1);
        // Recording starts once the table is complete, so the single Undo below takes back the
        // conversion and not the setup.
        StartRecording();
        const QString before = State();
        ASSERT_TRUE(edit->ConvertTableToText(c.mode, c.other));
        // The separator follows each cell, the last one included, which is why the lines end with
        // one.
        EXPECT_EQ(Paragraphs(), c.want);
        Doc()->Undo();
        EXPECT_EQ(State().toStdString(), before.toStdString());
    }
}

TEST_F(TableTextTest, TabsGetATabStopAtEachCellsLeftEdge) {
    MakeTable(2, 3);
    PlaceIn(0, 0);
    ASSERT_TRUE(edit->ConvertTableToText(wpconTabs, QString()));
    TParagraph* line = Body()->FirstPar()->NextPar();
    ASSERT_EQ(line->Text(), QStringLiteral("00\t01\t02\t"));
    // Three cells need two stops: the first cell begins at the line's own start.
    ASSERT_EQ(line->TabstopCount(), 2);
    for (int i = 0; i < 2; ++i) {
        int32_t pos = 0, fillColor = 0;
        TTabFill fill = tkNoFill;
        // Starts with a value other than the expected one, so that the check for tkLeft can't pass
        // on an untouched variable.
        TTabKind kind = tkRight;
        ASSERT_TRUE(line->TabstopGet(i, pos, fillColor, fill, kind));
        // The columns are 2000 twips wide, which puts the stops at 2000 and 4000.
        EXPECT_EQ(pos, 2000 * (i + 1));
        EXPECT_EQ(kind, tkLeft);
    }
    // Semicolons need no tab stops.
    MakeTable(2, 2);
    PlaceIn(0, 0);
    ASSERT_TRUE(edit->ConvertTableToText(wpconDotComa, QString()));
    EXPECT_EQ(Body()->FirstPar()->NextPar()->TabstopCount(), 0);
}

TEST_F(TableTextTest, NestedTablesAreConvertedFirst) {
    MakeTable(1, 2);
    TParagraph* cell = Cell(0, 1);
    TParagraph* inner = cell->AppendChild();
    inner->SetText(QStringLiteral("innen"));
    // The cell now holds "01", "innen" and the nested table, in this order.
    TParagraph* nested = TParagraph::CreateTable(inner);
    TParagraph* row = nested->AppendNewRow(true);
    for (const char* t : {"x", "y"})
        row->AppendNewCell(true)->SetText(QString::fromLatin1(t));
    Reformat();
    PlaceIn(0, 0);
    StartRecording();
    const QString before = State();
    ASSERT_TRUE(edit->ConvertTableToText(wpconDotComa, QString()));
    // The inner row turns into "x;y;" first. The cell then joins its three paragraphs with blanks
    // to "01 innen x;y;" and adds its own semicolon, hence the two at the end.
    EXPECT_EQ(Paragraphs(), QStringList({"vor", "00;01 innen x;y;;", "nach"}));
    Doc()->Undo();
    EXPECT_EQ(State().toStdString(), before.toStdString());
}

TEST_F(TableTextTest, AllTablesOfTheTextAndNothingOutsideOne) {
    MakeTable(2, 2);
    // Splitting at the first row makes two tables of one row each, which is the count expected
    // below.
    table->rows(0)->SplitTable(false);
    Reformat();
    PlaceAtTop(0);
    // Converting a single table needs the cursor inside one. The call for all tables works from
    // the same place and returns how many it converted.
    EXPECT_FALSE(edit->ConvertTableToText(wpconTabs, QString()));
    EXPECT_EQ(edit->ConvertTablesToText(wpconDotComa, QString()), 2);
    EXPECT_EQ(Paragraphs(), QStringList({"vor", "00;01;", "10;11;", "nach"}));
    EXPECT_EQ(edit->ConvertTablesToText(wpconDotComa, QString()), 0);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(TableTextTest, FormattedLinesOfACellBecomeLinesOfTheirOwn) {
    MakeTable(2, 2);
    const QString text = QStringLiteral("eins zwei drei vier fuenf sechs sieben");
    Cell(0, 0)->SetText(text);
    Reformat();
    // The cell as a narrower layout would have broken it: three lines.
    const int starts[] = {0, 10, 26};
    // Replaces the lines the layout made. This has to come after Reformat, which would set them up
    // again from the real width.
    Cell(0, 0)->Lines.clear();
    for (int i = 0; i < 3; ++i) {
        TLine line;
        line.CharStart = starts[i];
        // Each line runs up to the start of the next and the last to the end of the text, giving
        // lengths of 10, 16 and 12, together all 38 characters.
        line.CharPLen = (i < 2 ? starts[i + 1] : text.size()) - starts[i];
        Cell(0, 0)->Lines.push_back(line);
    }
    const int lines = 3;
    PlaceIn(1, 1);
    StartRecording();
    const QString before = State();
    ASSERT_TRUE(edit->ConvertTableToText(wpconTabsMultilineEx, QString()));
    QStringList out = Paragraphs();
    // "vor" and "nach", three lines for the first row and one for the second.
    ASSERT_EQ(out.size(), 2 + lines + 1);
    // Line by line the first column gives the cell's text back; the second
    // cell stands in the first line only.
    QString joined;
    for (int i = 0; i < lines; ++i) {
        const QStringList parts = out[1 + i].split('\t');
        // The tab after the second cell yields an empty third part.
        ASSERT_EQ(parts.size(), 3) << out[1 + i].toStdString();
        joined += parts[0];
        EXPECT_EQ(parts[1], i == 0 ? QStringLiteral("01") : QString()) << i;
    }
    // Equal only if the blanks at the line ends, as in "eins zwei ", are kept.
    EXPECT_EQ(joined, text);
    // The second row has one line per cell, so it stays a single paragraph.
    EXPECT_EQ(out[1 + lines], QStringLiteral("10\t11\t"));
    Doc()->Undo();
    EXPECT_EQ(State().toStdString(), before.toStdString());
}

} // namespace
} // namespace verbora
