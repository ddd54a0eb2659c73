// The smaller editing helpers of the engine: page-number texts, adjacent
// tables, merged cells, the selection summary, deleting a page and the font
// repair.
#include "../document/doc_fixture.h"
#include "editor_fixture.h"

#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "platform/graphics/font_resolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verbora {
namespace {

using testing::EditorDocFixture;

// Gives each test an empty document with a painting engine attached and the cursor tied to that
// engine. The helpers build tables at the end of the body, describe its top level as a string and
// make attribute words.
class Tools : public ::testing::Test {
protected:
    Tools() {
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        f.cur->SetRTFEngine(&engine);
    }
    // Runs before the members are destroyed. The engine is declared last and goes first, so the
    // document must not keep a pointer to it.
    ~Tools() override { f.doc.SetRTFEngine(&engine, false); }
    // Appends a table behind the last top-level paragraph, or makes it the first one in an empty
    // body. Cell texts are the prefix, the row and the column, counted from 0: "a" with two rows
    // and two columns gives a00, a01, a10 and a11.
    TParagraph* AddTable(int rows, int cols, const QString& prefix) {
        TParagraph* last = f.body->_FFirstPar();
        while (last && last->NextPar())
            last = last->NextPar();
        TParagraph* table = last ? TParagraph::CreateTable(last) : f.body->CreateTable(nullptr);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->SetText(
                    QStringLiteral("%1%2%3").arg(prefix).arg(r).arg(c));
        }
        return table;
    }
    // One entry per top-level paragraph: the text, or T and the number of rows for a table. A
    // paragraph "a" followed by a table of four rows gives "a|T4".
    QString Structure() const {
        QStringList out;
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->NextPar())
            out << (p->ParagraphType() == wpIsTable ? QStringLiteral("T%1").arg(p->RowCount())
                                                    : p->Text());
        return out.join(u'|');
    }
    // Puts the code and value pairs into one record and returns its index in the document's
    // attribute cache, ready to be stored in CharAttr.
    uint32_t Attr(std::initializer_list<std::pair<int, int>> codes) {
        TWPCharAttr a;
        for (auto [code, value] : codes)
            a.SetCode(code, value);
        return uint32_t(f.doc.RTFProps()->Attributes()->GetIndex(a));
    }

    EditorDocFixture f;
    TWPRTFEnginePaint engine;
};

TEST_F(Tools, PageNumberText) {
    struct Case {
        TWPRTFSectionNumbering mode;
        const char* source;
        int number;
        const char* text;
    };
    // A fixed mode beats the words in the source, so "ROMAN" under the arabic mode gives 4. Only
    // the default mode reads the source: upper or lower case of the word decides that of the
    // number, roman wins over alphabetic, and a source without a format word gives plain digits.
    const std::vector<Case> cases = {
        {wpPageNumberArabic, "ROMAN", 4, "4"},
        {wpPageNumberRomanLowerCase, "", 4, "iv"},
        {wpPageNumberRomanUpperCase, "", 14, "XIV"},
        {wpPageNumberDefault, "PAGE ROMAN", 9, "IX"},
        {wpPageNumberDefault, "roman", 9, "ix"},
        {wpPageNumberDefault, "ArabicDash", 3, "- 3 -"},
        {wpPageNumberDefault, "alphabetic", 2, "b"},
        {wpPageNumberDefault, "ALPHABETIC", 3, "C"},
        {wpPageNumberDefault, "ROMAN alphabetic", 2, "II"},
        {wpPageNumberDefault, "PAGE", 7, "7"},
    };
    TWPTextObj obj;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Header and object are shared by the rows, so mode and source are both set anew for each
        // one.
        f.doc.Header()->SetPageNumberingMode(c.mode);
        obj.SetSource(QString::fromLatin1(c.source));
        QString text;
        engine.GetPageNumberText(c.number, &obj, text, 0);
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

TEST_F(Tools, PageNumberTextOfASection) {
    f.doc.Header()->SetPageNumberingMode(wpPageNumberArabic);
    TWPRTFSectionProps* section = f.doc.AddSectionProps();
    // Names the numbering mode as a property that the section sets for itself. Document and
    // section differ, so the result tells which of them was used.
    section->SetSelect({wpsec_PageNumberingMode});
    section->SetPageNumberingMode(wpPageNumberRomanUpperCase);
    TWPTextObj obj;
    QString text;
    engine.GetPageNumberText(5, &obj, text, section->SectionID());
    EXPECT_EQ(text, "V");
    // The page count always follows the document's default section.
    obj.SetName(QStringLiteral("NumPages"));
    engine.GetPageNumberText(5, &obj, text, section->SectionID());
    EXPECT_EQ(text, "5");
}

TEST_F(Tools, CombineAdjacentTables) {
    struct Case {
        bool onlyThis;
        bool cursorInSecondGroup;
        int joins;
        const char* after;
    };
    // The body is a, tables of 1 and 3 rows, b, then three tables of 1 row. Joining everything
    // takes 1 + 2 = 3 joins and leaves 4 and 3 rows. With onlyThis just the group at the cursor is
    // joined, which is 2 joins, or none when the cursor is in "a".
    const std::vector<Case> cases = {
        {false, false, 3, "a|T4|b|T3"},
        {true, true, 2, "a|T1|T3|b|T3"},
        {true, false, 0, "a|T1|T3|b|T1|T1|T1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joins);
        // The document is shared by the rows, and the joins of the row before have changed it.
        f.body->Clear(true);
        f.AddPar("a");
        AddTable(1, 1, "x");
        AddTable(3, 1, "y");
        // First walks to the last paragraph, here a table, and then becomes the new paragraph
        // behind it. That "b" keeps the two groups of tables apart.
        TParagraph* b = f.body->_FFirstPar();
        while (b->NextPar())
            b = b->NextPar();
        b = b->AppendNewPar(true);
        b->SetText("b");
        TParagraph* third = AddTable(1, 2, "z");
        AddTable(1, 2, "u");
        AddTable(1, 2, "v");
        // The old paragraphs are gone, so the cursor is set on the rebuilt body before it is
        // moved.
        f.cur->SetRTFData(f.body);
        if (c.cursorInSecondGroup)
            f.cur->MoveTo(third->ChildPar()->ChildPar(), 0, false);
        else
            f.cur->MoveTo(f.body->_FFirstPar(), 0, false);
        EXPECT_EQ(engine.CombineAdjacentTables(nullptr, c.onlyThis), c.joins);
        EXPECT_EQ(Structure().toStdString(), c.after);
        for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
            EXPECT_EQ(p->CheckCharArrays().toStdString(), "");
    }
}

TEST_F(Tools, CreateMergeCells) {
    // The counterexample: both rows get cells of 1500, their edges already match, and the table
    // must keep its two cells per row.
    TParagraph* aligned = AddTable(2, 2, "a");
    TParagraph* uneven = AddTable(2, 1, "b");
    // The first row is one cell of 2000, the second two cells of 1000. The edge at 1000 has no
    // partner in the first row, so that row needs a second cell.
    uneven->ChildPar()->ChildPar()->ASet(WPAT_COLWIDTH, 2000);
    TParagraph* second = uneven->ChildPar()->NextPar();
    second->ChildPar()->ASet(WPAT_COLWIDTH, 1000);
    second->AppendNewCell(true)->ASet(WPAT_COLWIDTH, 1000);
    for (TParagraph* row = aligned->ChildPar(); row; row = row->NextPar())
        for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar())
            cell->ASet(WPAT_COLWIDTH, 1500);
    EXPECT_EQ(engine.CreateMergeCells(nullptr), 1);
    EXPECT_EQ(uneven->ChildPar()->ChildrenCount(), 2);
    EXPECT_EQ(aligned->ChildPar()->ChildrenCount(), 2);
    // A second run must find nothing to add, as both rows now have two cells.
    EXPECT_EQ(engine.CreateMergeCells(nullptr), 0);
}

TEST_F(Tools, BlockAttrOverAMixedSelection) {
    int32_t fontNr = f.doc.RTFProps()->AddFontName("Arial");
    int32_t otherNr = f.doc.RTFProps()->AddFontName("Courier New");
    // Sets the font and size that characters with attribute word 0 take from the document. The
    // rows rely on it: 0 next to an explicit Arial does not differ, 0 next to Courier New or to
    // size 2000 does.
    f.doc.ANSITextAttr()->ASet(WPAT_CharFont, fontNr);
    f.doc.ANSITextAttr()->ASet(WPAT_CharFontSize, 1100);
    const uint32_t bold = Attr({{WPAT_CharStyleMask, WPSTY_BOLD}, {WPAT_CharStyleON, WPSTY_BOLD}});
    // first and second are written to all characters of the two paragraphs; the flags behind them
    // are the differences the summary has to report.
    struct Case {
        const char* name;
        uint32_t first;  // attribute word of the characters of "ab"
        uint32_t second; // and of "cd"
        int indent2;
        bool inTable;
        bool font, size, indent, table;
        // The styles that all selected characters share: bold next to plain gives 0.
        uint32_t style;
    };
    const std::vector<Case> cases = {
        {"plain and the plain text's font", 0, Attr({{WPAT_CharFont, fontNr}}), 100, false, false,
         false, false, false, 0},
        {"plain and another font", 0, Attr({{WPAT_CharFont, otherNr}}), 100, false, true, false,
         false, false, 0},
        {"plain and another size", 0, Attr({{WPAT_CharFontSize, 2000}}), 100, false, false, true,
         false, false, 0},
        {"unformatted alike", 0, 0, 200, false, false, false, true, false, 0},
        {"bold throughout", bold, bold, 100, false, false, false, false, false, WPSTY_BOLD},
        {"bold and plain", bold, 0, 100, false, false, false, false, false, 0},
        {"text and a cell", 0, 0, 100, true, false, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.body->Clear(true);
        TParagraph* a = f.AddPar("ab");
        a->NeedAttr();
        for (int i = 0; i < a->CharCount; ++i)
            a->CharAttr[size_t(i)] = c.first;
        a->ASet(WPAT_IndentLeft, 100);
        a->ASet(WPAT_Alignment, 1);
        TParagraph* b = nullptr;
        // The second paragraph is either a cell or an ordinary paragraph, so that a selection can
        // start outside a table and end inside it.
        if (c.inTable) {
            TParagraph* table = AddTable(1, 1, "");
            b = table->ChildPar()->ChildPar();
            b->SetText("cd");
        } else {
            b = f.AddPar("cd");
        }
        b->ASet(WPAT_IndentLeft, c.indent2);
        // The same alignment as in the first paragraph, so AlignmentDiffers has to stay false in
        // each row.
        b->ASet(WPAT_Alignment, 1);
        b->NeedAttr();
        for (int i = 0; i < b->CharCount; ++i)
            b->CharAttr[size_t(i)] = c.second;
        f.cur->SetRTFData(f.body);
        TWPBlockAttribute d;
        f.cur->MoveTo(a, 0, false);
        // With just a cursor and no selection there is nothing to sum up, and the call returns
        // false.
        EXPECT_FALSE(engine.GetBlockAttr(d, false));
        f.cur->SelectFromHere(a, 0);
        // Position 2 is behind "cd", so the selection covers both paragraphs completely.
        f.cur->SelectToHere(b, 2);
        ASSERT_TRUE(engine.GetBlockAttr(d, false));
        EXPECT_EQ(d.FontDiffers, c.font);
        EXPECT_EQ(d.SizeDiffers, c.size);
        EXPECT_EQ(d.IndentLeftDiffers, c.indent);
        EXPECT_FALSE(d.AlignmentDiffers);
        EXPECT_EQ(d.ParInTableDiffers, c.table);
        EXPECT_EQ(d.UnionStyle, c.style);
        // Ends the selection before the next row clears the paragraphs it refers to.
        f.cur->HideSelection();
    }
}

TEST_F(Tools, DeletePageTakesTheTextOfItsLines) {
    // The count does not belong to this document, so only its change during the test can be
    // compared.
    const int64_t marksBefore = WPSelectionMarkedNodes();
    TParagraph* one = f.AddPar("one");
    TParagraph* empty = f.AddPar("");
    TParagraph* two = f.AddPar("two two");
    TParagraph* three = f.AddPar("three");
    one->MakeLine(0, TLine{0, 3});
    empty->MakeLine(0, TLine{0, 0});
    // The paragraph is split over two pages: "two " with 4 characters from 0 on the first, "two"
    // with 3 characters from 4 on the second.
    two->MakeLine(0, TLine{0, 4});
    two->MakeLine(1, TLine{4, 3});
    three->MakeLine(0, TLine{0, 5});
    TWPVirtPage* page1 = f.body->GetPages(0);
    TWPVirtPage* page2 = f.body->GetPages(1);
    f.body->SetLastPageCount(2);
    // Makes the reference by which a page names a line: the paragraph and the number of the line
    // in it.
    auto line = [](TParagraph* p, int nr) {
        TWPVirtPageImageLineRef r;
        r.Par = p;
        r.LineNr = uint16_t(nr);
        return r;
    };
    page1->AddLine(line(one, 0), 0);
    page1->AddLine(line(empty, 0), 0);
    page1->AddLine(line(two, 0), 0);
    page2->AddLine(line(two, 1), 0);
    page2->AddLine(line(three, 0), 0);
    engine.SetDisplayedText(f.body);
    // One record serves for both entries, since push_back stores a copy. RTFPageNr counts from 1,
    // while GetPages and the paint page index count from 0.
    TWPRTFEnginePaintPages rec;
    rec.RTFPageNr = 1;
    engine._PaintPages.push_back(rec);
    rec.RTFPageNr = 2;
    engine._PaintPages.push_back(rec);
    f.cur->SetRTFData(f.body);
    engine.DeletePage(0);
    // "one" and the empty paragraph disappear, and the split paragraph loses only its first line,
    // because the second one is on the page that stays.
    EXPECT_EQ(f.Texts().join(u'|').toStdString(), "two|three");
    // The empty paragraph was marked for the delete: the count of marked
    // nodes follows it (so that clearing a selection knows there is none).
    int64_t marked = 0;
    // Counts the marks still in the document; the global count must have changed by exactly that
    // number.
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next())
        if (!(p->prop & WPSelectionMarks).empty()) ++marked;
    EXPECT_EQ(WPSelectionMarkedNodes() - marksBefore, marked);
    // No delete flag may stay on the remaining characters, or a later delete could take them
    // along.
    for (TParagraph* p = f.body->_FFirstPar(); p; p = p->Next()) {
        EXPECT_EQ(p->CheckCharArrays().toStdString(), "");
        for (int i = 0; i < p->CharCount; ++i)
            EXPECT_FALSE(p->CharAttr[size_t(i)] & WPCharFlagDelete);
    }
}

TEST_F(Tools, FixFontsOfTextTakesTheFirstReplacementThatHasTheGlyph) {
    kesto::platform::FontResolver& fonts = kesto::platform::FontResolver::Instance();
    const QString arial = fonts.tableFile(u"Arial", false, false);
    const QString tahoma = fonts.tableFile(u"Tahoma", false, false);
    const QString courier = fonts.tableFile(u"Courier New", false, false);
    constexpr char32_t umbrella = 0x2602;
    constexpr char32_t unassigned = 0x0378;
    // The expectations hold only if Tahoma alone of the three has the umbrella. Where the
    // installed fonts differ, the test is skipped, as a failure would say nothing about the
    // engine.
    if (arial.isEmpty() || tahoma.isEmpty() || courier.isEmpty() ||
        kesto::platform::FontResolver::fileHasCharacter(arial, umbrella) ||
        kesto::platform::FontResolver::fileHasCharacter(courier, umbrella) ||
        !kesto::platform::FontResolver::fileHasCharacter(tahoma, umbrella))
        GTEST_SKIP() << "the fonts this test relies on are missing";
    const int32_t arialNr = f.doc.RTFProps()->AddFontName("Arial");
    const uint32_t arialWord = Attr({{WPAT_CharFont, arialNr}});
    TParagraph* p = f.AddPar("");
    // All four characters fit in one UTF-16 unit each, so their indexes are 0 to 3. They get Arial
    // explicitly, and only the two that Arial may lack are candidates for a change.
    p->Append(QStringLiteral("a") + QChar(char16_t(umbrella)) + QChar(u'\u00e4') +
                  QChar(char16_t(unassigned)),
              arialWord);
    engine.SetRTFDataOrProps(&f.doc, nullptr);
    // Courier New comes first but lacks the umbrella, so Tahoma is taken. One change is reported,
    // as the unassigned character finds no font.
    EXPECT_EQ(engine.FixFontsOfText({"Courier New", "Tahoma", "Arial"}, 0, &fonts), 1);
    // Goes back from the attribute word to the record in the cache, from there to the font number
    // and then to its name.
    auto fontOf = [&](int i) {
        TWPCharAttr a;
        f.doc.RTFProps()->Attributes()->GetCharAttr(p->CharAttr[size_t(i)], a);
        return f.doc.RTFProps()->GetFontName(a.Value(WPAT_CharFont));
    };
    EXPECT_EQ(fontOf(0), "Arial");
    EXPECT_EQ(fontOf(1), "Tahoma");
    EXPECT_EQ(fontOf(2), "Arial"); // Arial has the umlaut
    EXPECT_EQ(fontOf(3), "Arial"); // nobody has it: left as it was
    EXPECT_EQ(p->CheckCharArrays().toStdString(), "");
}

} // namespace
} // namespace verbora
