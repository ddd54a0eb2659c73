#include "doc_fixture.h"
#include "document_dump.h"
#include "lines_format.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <optional>

namespace verbora {
namespace {
using testing::DumpBlock;
using testing::LinesFormatScope;
using testing::RecordingEngine;

class InsertTest : public ::testing::Test {
protected:
    InsertTest() {
        doc.MakeRTFProps();
        engine.SetRTFDataOrProps(&doc, nullptr);
        TWPEditOptionsSet options;
        options.insert(wpActivateUndo);
        engine.SetEditOptions(options);
        doc.Cursor()->SetRTFEngine(&engine);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        doc.Cursor()->SetRTFData(body);
        body->Clear(true);
    }
    TParagraph* Body(const QStringList& texts) {
        TParagraph* first = nullptr;
        for (const QString& t : texts) {
            TParagraph* p = body->AppendNewPar(true);
            p->SetText(t);
            if (!first) first = p;
        }
        doc.UndoClear();
        return first;
    }
    TWPRTFDataBlock* Loaded(const QStringList& texts) {
        TWPRTFDataBlock* b = doc.Append(wpIsLoadedBody, wpraIgnored, QString());
        for (const QString& t : texts)
            b->AppendNewPar(true)->SetText(t);
        return b;
    }
    // A table of rows x cols cells named by `name(r, c)`.
    static TParagraph* FillTable(TParagraph* table, int rows, int cols,
                                 const std::function<QString(int, int)>& name) {
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            for (int c = 0; c < cols; ++c)
                row->AppendNewCell(true)->SetText(name(r, c));
        }
        return table;
    }
    TWPRTFDataBlock* LoadedTable(int rows, int cols, const std::function<QString(int, int)>& name) {
        TWPRTFDataBlock* b = doc.Append(wpIsLoadedBody, wpraIgnored, QString());
        FillTable(b->CreateTable(nullptr), rows, cols, name);
        return b;
    }
    void UndoAll() {
        for (int i = 0; i < 50 && doc.CanUndo(); ++i)
            doc.Undo();
    }
    TWPRTFDataCollectionBase doc;
    RecordingEngine engine; // leaves the document before it goes
    TWPRTFDataBlock* body = nullptr;
};

TEST_F(InsertTest, ParagraphsIntoTheMiddleOfAParagraph) {
    struct Case {
        const char* what;
        QStringList loaded;
        bool split;
        QString expected;
        QString cursorPar;
        int32_t cursorPos;
    };
    const std::vector<Case> cases = {
        {"one paragraph", {"big "}, false, "Hello big World", "Hello big World", 10},
        {"three paragraphs", {"A", "B", "C"}, false, "Hello A|B|CWorld", "CWorld", 1},
        {"one paragraph, split", {"mid"}, true, "Hello |mid|World", "World", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body->Clear(true);
        TParagraph* dest = Body({"Hello World"});
        const int blocks = doc.Count();
        TWPRTFDataBlock* src = Loaded(c.loaded);
        int32_t last = -1;
        TParagraph* at = doc.InsertRTFData(src, body, dest, 6, last, c.split, false);
        EXPECT_EQ(DumpBlock(body), c.expected);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->Text(), c.cursorPar);
        EXPECT_EQ(last, c.cursorPos);
        EXPECT_EQ(doc.Count(), blocks); // the loaded block is gone
        UndoAll();
        EXPECT_EQ(DumpBlock(body), "Hello World");
    }
}

TEST_F(InsertTest, LoadedParagraphsWithChildrenKeepThemAndUndoWhole) {
    // Joined to the text before the insertion point, a first loaded
    // paragraph with children would take them with it when it goes; and a
    // last one that cannot take the text after the insertion point leaves
    // that text a paragraph of its own, which undo removes again.
    struct Case {
        const char* what;
        std::function<TWPRTFDataBlock*()> loaded;
        QString expected;
        QString cursorPar;
        int32_t cursorPos;
    };
    const std::vector<Case> cases = {
        {"first paragraph with a child",
         [&] {
             TWPRTFDataBlock* b = Loaded({"A"});
             b->_FFirstPar()->AppendChild()->SetText("B");
             return b;
         },
         "Hello |A| B|World", "B", 1},
        {"text ending with a table",
         [&] {
             TWPRTFDataBlock* b = Loaded({"A"});
             FillTable(b->CreateTable(b->_FFirstPar()), 1, 1, [](int, int) { return "t"; });
             return b;
         },
         "Hello A|table:| tr:|  td:t|World", "t", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body->Clear(true);
        TParagraph* dest = Body({"Hello World"});
        TWPRTFDataBlock* src = c.loaded();
        int32_t last = -1;
        TParagraph* at = doc.InsertRTFData(src, body, dest, 6, last, false, false);
        EXPECT_EQ(DumpBlock(body), c.expected);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->Text(), c.cursorPar);
        EXPECT_EQ(last, c.cursorPos);
        UndoAll();
        EXPECT_EQ(DumpBlock(body), "Hello World");
    }
}

TEST_F(InsertTest, TablesBeforeParagraphsAndTheLoadedBlockAlwaysGoes) {
    TParagraph* dest = Body({"Hello World"});
    TWPRTFDataBlock* src = LoadedTable(1, 2, [](int, int c) { return QString("t%1").arg(c); });
    int32_t last = 0;
    EXPECT_EQ(doc.InsertRTFData(src, body, dest, 6, last, false, false), nullptr);
    EXPECT_EQ(DumpBlock(body), "Hello |table:| tr:|  td:t0|  td:t1|World");
    UndoAll();
    EXPECT_EQ(DumpBlock(body), "Hello World");

    // Nothing to insert into: the loaded block still goes.
    const int blocks = doc.Count();
    TWPRTFDataBlock* orphan = Loaded({"x"});
    EXPECT_EQ(doc.InsertRTFData(orphan, nullptr, nullptr, 0, last, false, false), nullptr);
    EXPECT_EQ(doc.Count(), blocks);
}

TEST_F(InsertTest, AnEmptyNumberedParagraphKeepsItsNumbering) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        body->Clear(true);
        TParagraph* dest = Body({"", "after"});
        dest->ASet(WPAT_NumberStyle, 3);
        dest->ASet(WPAT_NumberLevel, 2);
        TWPRTFDataBlock* src = Loaded({"one", "two"});
        int32_t last = 0;
        doc.InsertRTFData(src, body, dest, 0, last, false, overwrite);
        EXPECT_EQ(DumpBlock(body), "one|two|after");
        EXPECT_EQ(body->_FFirstPar()->AGetDef(WPAT_NumberStyle, 0), overwrite ? 0 : 3);
    }
}

// An empty paragraph takes the first loaded paragraph whole, its style
// too: a heading pasted at the start of a new document stays a heading
// (before, it lost its style and came out in the document's plain text).
TEST_F(InsertTest, AnEmptyParagraphTakesTheStyleOfTheFirstLoadedOne) {
    TWPRTFStyleElement* style = doc.RTFProps()->ParStyles()->Add("Heading 1");
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        body->Clear(true);
        TParagraph* dest = Body({""});
        TWPRTFDataBlock* src = Loaded({"Titel", "Text"});
        src->_FFirstPar()->SetStyle(style->id());
        int32_t last = 0;
        doc.InsertRTFData(src, body, dest, 0, last, false, overwrite);
        EXPECT_EQ(DumpBlock(body), "Titel|Text");
        EXPECT_EQ(body->_FFirstPar()->Style(), style->id());
        EXPECT_EQ(body->_FFirstPar()->NextPar()->Style(), 0);
    }
}

// A paragraph pasted into an empty line takes from the line only what
// neither it nor its style sets, and one with a style keeps the indents,
// spacing and alignment the style gives it: a title its style centres
// stays centred, without the first-line indent and space of a justified
// line, while the line's size still fills what the style leaves open.
TEST_F(InsertTest, AnEmptyLineDoesNotOverrideWhatThePastedParagraphsStyleSets) {
    TWPRTFStyleElement* title = doc.RTFProps()->ParStyles()->Add("Title");
    title->TextStyle()->ASet(WPAT_Alignment, 1);
    struct Case {
        uint8_t code;
        std::optional<int32_t> expected;
    };
    const std::vector<Case> cases = {{WPAT_Alignment, 1},
                                     {WPAT_IndentFirst, std::nullopt},
                                     {WPAT_SpaceAfter, std::nullopt},
                                     {WPAT_CharFontSize, 1300}};
    body->Clear(true);
    TParagraph* dest = Body({""});
    dest->ASet(WPAT_Alignment, 3);
    dest->ASet(WPAT_IndentFirst, 284);
    dest->ASet(WPAT_SpaceAfter, 120);
    dest->ASet(WPAT_CharFontSize, 1300);
    TWPRTFDataBlock* src = Loaded({"Protokoll", "Text"});
    src->_FFirstPar()->SetStyle(title->id());
    int32_t last = 0;
    doc.InsertRTFData(src, body, dest, 0, last, false, false);
    ASSERT_EQ(DumpBlock(body), "Protokoll|Text");
    TParagraph* pasted = body->_FFirstPar();
    EXPECT_EQ(pasted->Style(), title->id());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        int32_t value = -1;
        const bool found = pasted->AGetInherited(c.code, value);
        EXPECT_EQ(found, c.expected.has_value());
        if (found && c.expected) EXPECT_EQ(value, *c.expected);
    }
    UndoAll();
    EXPECT_EQ(DumpBlock(body), "");
    EXPECT_EQ(body->_FFirstPar()->AGetDef(WPAT_Alignment, 0), 3);
}

// Whole paragraphs pasted at a paragraph's start (copied with their ends,
// so the loaded text ends in an empty paragraph) keep their own look, and
// the paragraph they land before keeps its own: a numbered heading pasted
// before plain text stays numbered and the plain text stays plain. Pasted
// into the middle of a paragraph, the first half keeps its look and the
// second half takes the last loaded paragraph's when that one has text.
TEST_F(InsertTest, WholeParagraphsPastedAtAParagraphsStartKeepTheirLook) {
    TWPRTFStyleElement* heading = doc.RTFProps()->ParStyles()->Add("Heading 1");
    struct Case {
        const char* what;
        QStringList loaded;
        int32_t at;
        QString expected;
        // The style and numbering of every paragraph, in order.
        QString looks;
    };
    const std::vector<Case> cases = {
        {"whole paragraphs at the start",
         {"Kapitel B", "Punkt", ""},
         0,
         "Kapitel B|Punkt|Ende",
         "H1/1 -/2 -/0"},
        {"paragraphs at the start, the last with text",
         {"Kapitel B", "Punkt"},
         0,
         "Kapitel B|PunktEnde",
         "H1/1 -/2"},
        {"whole paragraphs in the middle",
         {"Kapitel B", "Punkt", ""},
         2,
         "EnKapitel B|Punkt|de",
         "-/0 -/2 -/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body->Clear(true);
        TParagraph* dest = Body({"Ende"});
        TWPRTFDataBlock* src = Loaded(c.loaded);
        // Every loaded paragraph is numbered, the first on level 1 and in
        // the heading style, the others on level 2.
        for (TParagraph* p = src->_FFirstPar(); p; p = p->NextPar()) {
            p->ASet(WPAT_NumberStyle, 3);
            p->ASet(WPAT_NumberLevel, p == src->_FFirstPar() ? 1 : 2);
        }
        src->_FFirstPar()->SetStyle(heading->id());
        int32_t last = 0;
        doc.InsertRTFData(src, body, dest, c.at, last, false, false);
        EXPECT_EQ(DumpBlock(body), c.expected);
        QStringList looks;
        for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar())
            looks << (p->Style() == heading->id() ? QStringLiteral("H1/") : QStringLiteral("-/")) +
                         QString::number(
                             p->AGetDef(WPAT_NumberStyle, 0) ? p->AGetDef(WPAT_NumberLevel, 0) : 0);
        EXPECT_EQ(looks.join(QLatin1Char(' ')), c.looks);
        UndoAll();
        EXPECT_EQ(DumpBlock(body), "Ende");
        EXPECT_EQ(body->_FFirstPar()->AGetDef(WPAT_NumberStyle, 0), 0);
        EXPECT_EQ(body->_FFirstPar()->Style(), 0);
    }
}

// Whole paragraphs pasted into an empty line: the first takes the line's
// place with its own look, and the empty line after them (what their
// copied ends leave) looks as the line did, not as the paragraph that
// followed them where they were copied: what is typed there next is plain
// text, not a heading.
TEST_F(InsertTest, WholeParagraphsPastedIntoAnEmptyLineLeaveItsLookAfterThem) {
    TWPRTFStyleElement* heading = doc.RTFProps()->ParStyles()->Add("Heading 2");
    TParagraph* dest = Body({"Gruss", ""})->NextPar();
    TWPRTFDataBlock* src = Loaded({"Abfahrt", "Wir treffen uns", ""});
    src->_FFirstPar()->SetStyle(heading->id());
    // Copied up to the start of the next heading.
    src->LastPar()->SetStyle(heading->id());
    src->LastPar()->ASet(WPAT_NumberStyle, 3);
    int32_t last = 0;
    doc.InsertRTFData(src, body, dest, 0, last, false, false);
    EXPECT_EQ(DumpBlock(body), "Gruss|Abfahrt|Wir treffen uns|");
    QStringList looks;
    for (TParagraph* p = body->_FFirstPar(); p; p = p->NextPar())
        looks << QString::number(p->Style() == heading->id()) +
                     QString::number(p->AGetDef(WPAT_NumberStyle, 0));
    EXPECT_EQ(looks.join(QLatin1Char(' ')).toStdString(), "00 10 00 00");
    UndoAll();
    EXPECT_EQ(DumpBlock(body), "Gruss|");
}

TEST_F(InsertTest, SeveralParagraphsIntoACellStayInTheCell) {
    TParagraph* table = body->CreateTable(nullptr);
    FillTable(table, 1, 2, [](int, int c) { return c ? QString("right") : QString("leftside"); });
    TParagraph* cell = table->RowFirst()->ColFirst();
    TWPRTFDataBlock* src = Loaded({"A", "B"});
    int32_t last = 0;
    TParagraph* at = doc.InsertRTFData(src, body, cell, 4, last, false, false);
    EXPECT_EQ(DumpBlock(body), "table:| tr:|  td:leftA|   Bside|  td:right");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->Text(), "Bside");
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(table->RowFirst()->ColFirst()->IsCell());
    UndoAll();
    EXPECT_EQ(DumpBlock(body), "table:| tr:|  td:leftside|  td:right");
}

// Paragraphs pasted into an empty cell: the cell keeps its inner margins
// and its shading where the pasted text brings none, so the text stands
// where the cell's other text would; shading the pasted paragraph has
// still colours the cell. Before, the cell lost its margins and shading.
TEST_F(InsertTest, AnEmptyCellKeepsItsBoxWhenParagraphsArePasted) {
    struct Case {
        int32_t pastedShading; // 0: none
        int32_t shading;       // the cell's afterwards
    } cases[] = {{0, 18}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pastedShading);
        body->Clear(true);
        TParagraph* table = body->CreateTable(nullptr);
        FillTable(table, 1, 2, [](int, int col) { return col ? QString("right") : QString(); });
        TParagraph* cell = table->RowFirst()->ColFirst();
        for (const uint8_t code :
             {WPAT_PaddingLeft, WPAT_PaddingRight, WPAT_PaddingTop, WPAT_PaddingBottom})
            cell->ASet(code, 40);
        cell->ASet(WPAT_BGColor, 18);
        cell->ASet(WPAT_IndentLeft, 100);
        TWPRTFDataBlock* src = Loaded({"A", "B"});
        src->FirstPar()->ASet(WPAT_IndentLeft, 200);
        if (c.pastedShading) src->FirstPar()->ASet(WPAT_BGColor, c.pastedShading);
        int32_t last = 0;
        doc.InsertRTFData(src, body, cell, 0, last, false, false);
        cell = table->RowFirst()->ColFirst();
        EXPECT_EQ(cell->Text(), "A");
        for (const uint8_t code :
             {WPAT_PaddingLeft, WPAT_PaddingRight, WPAT_PaddingTop, WPAT_PaddingBottom})
            EXPECT_EQ(cell->AGetDef(code, 0), 40) << int(code);
        EXPECT_EQ(cell->AGetDef(WPAT_BGColor, 0), c.shading);
        // The pasted paragraph's own attributes are taken.
        EXPECT_EQ(cell->AGetDef(WPAT_IndentLeft, 0), 200);
    }
}

TEST_F(InsertTest, TablesIntoTables) {
    struct Case {
        const char* what;
        int srcRows, srcCols;
        int row, col;
        bool emptyCell;
        QString expected;
    };
    auto target = [](int r, int c) { return QString("%1%2").arg(r + 1).arg(c + 1); };
    auto source = [](int r, int c) { return QString(QChar('a' + r * 2 + c)); };
    const std::vector<Case> cases = {
        {"1x1 into an empty cell", 1, 1, 1, 1, true,
         "table:| tr:|  td:11|  td:12|  td:13| tr:|  td:21|  td:a|  td:23| tr:|  td:31|  td:32|  "
         "td:33"},
        {"2x2 at column 2", 2, 2, 1, 1, false,
         "table:| tr:|  td:11|  td:12|  td:13| tr:|  td:21|  td:a|  td:b| tr:|  td:31|  td:c|  "
         "td:d"},
        {"2x2 at the last row", 2, 2, 2, 1, false,
         "table:| tr:|  td:11|  td:12|  td:13| tr:|  td:21|  td:22|  td:23| tr:|  td:31|  td:a|  "
         "td:b| tr:|  td:|  td:c|  td:d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body->Clear(true);
        TParagraph* table = FillTable(body->CreateTable(nullptr), 3, 3, target);
        TParagraph* cell = table->rows(c.row)->cols(c.col);
        if (c.emptyCell) cell->SetText(QString());
        doc.UndoClear();
        ASSERT_TRUE(doc.Cursor()->MoveTo(cell, 0));
        TWPRTFDataBlock* src = LoadedTable(c.srcRows, c.srcCols, source);
        const int blocks = doc.Count() - 1;
        doc.InsertLoadedText(src, body, cell, 0, false, false, true);
        EXPECT_EQ(DumpBlock(body), c.expected);
        EXPECT_EQ(doc.Count(), blocks);
        UndoAll();
        EXPECT_EQ(DumpBlock(body), c.emptyCell
                                       ? "table:| tr:|  td:11|  td:12|  td:13| tr:|  td:21|  td:|  "
                                         "td:23| tr:|  td:31|  td:32|  td:33"
                                       : "table:| tr:|  td:11|  td:12|  td:13| tr:|  td:21|  "
                                         "td:22|  td:23| tr:|  td:31|  td:32|  td:33");
    }
}

TEST_F(InsertTest, InsideAReportBandTheWholeTextIsKeptForUndo) {
    TParagraph* group = body->AppendNewPar(true, wpIsReportGroup);
    group->SetText("group");
    TParagraph* inner = group->AppendChild();
    inner->SetText("Band text");
    doc.UndoClear();
    TWPRTFDataBlock* src = Loaded({"X", "Y"});
    int32_t last = 0;
    doc.InsertRTFData(src, body, inner, 5, last, false, false);
    EXPECT_EQ(inner->Text(), "Band X");
    ASSERT_TRUE(doc.CanUndo());
    UndoAll();
    TParagraph* g = body->_FFirstPar();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->ChildPar(), nullptr);
    EXPECT_EQ(g->ChildPar()->Text(), "Band text");
    EXPECT_EQ(g->ChildPar()->NextPar(), nullptr);
}

TEST_F(InsertTest, AFootnoteMarkParagraphTakesTheLoadedStyle) {
    TWPRTFStyleElement* style = doc.RTFProps()->ParStyles()->Add("Fussnote");
    TWPRTFDataBlock* note = doc.Append(wpIsFootnote, wpraIgnored, QString());
    TParagraph* mark = note->FirstPar();
    mark->AppendNewObject(wpobjFootnote, false, false, 0);
    TWPRTFDataBlock* src = Loaded({"Quelle", "Seite 4"});
    src->_FFirstPar()->SetStyle(style->id());
    int32_t last = 0;
    doc.InsertRTFData(src, note, mark, 1, last, false, false);
    EXPECT_EQ(note->_FFirstPar()->Style(), style->id());
    EXPECT_EQ(note->_FFirstPar()->Text(), "Quelle");
}

TEST_F(InsertTest, RowsOfALoadedTableBecomeNewRows) {
    doc.InsertTextIntoNewRow = true;
    TParagraph* table = FillTable(body->CreateTable(nullptr), 2, 2,
                                  [](int r, int c) { return QString("%1%2").arg(r).arg(c); });
    TParagraph* cell = table->rows(1)->cols(0);
    cell->SetText(QString());
    ASSERT_TRUE(doc.Cursor()->MoveTo(cell, 0));
    TWPRTFDataBlock* src =
        LoadedTable(2, 2, [](int r, int c) { return QString("n%1%2").arg(r).arg(c); });
    doc.InsertLoadedText(src, body, cell, 0, false, false, false);
    EXPECT_EQ(DumpBlock(body), "table:| tr:|  td:00|  td:01| tr:|  td:n00|  td:n01| tr:|  td:n10|  "
                               "td:n11| tr:|  td:|  td:11");
    EXPECT_EQ(doc.Cursor()->active_paragraph, table->rows(1)->cols(0));
}

TEST_F(InsertTest, LoadingInsertsAtTheCursor) {
    LinesFormatScope formats;
    TParagraph* dest = Body({"Hello World"});
    ASSERT_TRUE(doc.Cursor()->MoveTo(dest, 6));
    QByteArray data("#LINES\nA\nB\n");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const int blocks = doc.Count();
    ASSERT_TRUE(doc.LoadFromStream(&buffer, QString(), true));
    EXPECT_EQ(DumpBlock(body), "Hello A|BWorld");
    EXPECT_EQ(doc.Count(), blocks);
    EXPECT_EQ(doc.Cursor()->active_paragraph->Text(), "BWorld");
    EXPECT_EQ(doc.Cursor()->active_posinpar, 1);
}

TEST_F(InsertTest, LoadingATableIntoAnEmptyCellFillsTheCell) {
    LinesFormatScope formats;
    auto target = [](int r, int c) { return QString("%1%2").arg(r + 1).arg(c + 1); };
    TParagraph* table = FillTable(body->CreateTable(nullptr), 3, 3, target);
    TParagraph* cell = table->rows(1)->cols(1);
    cell->SetText(QString());
    doc.UndoClear();
    ASSERT_TRUE(doc.Cursor()->MoveTo(cell, 0));
    // The reader's text is turned into a table of one cell, as a format
    // that carries tables would deliver it.
    doc.AfterLoadFromStream = [](TWPRTFDataCollectionBase*, QIODevice*, TWPCustomTextReader*, bool,
                                 TWPRTFDataBlock*& loaded) {
        const QString text = loaded->FirstPar()->Text();
        loaded->Clear(true);
        TParagraph* t = loaded->CreateTable(nullptr);
        t->AppendNewRow(true)->AppendNewCell(true)->SetText(text);
    };
    QByteArray data("#LINES\nx\n");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const int blocks = doc.Count();
    ASSERT_TRUE(doc.LoadFromStream(&buffer, QString(), true));
    // Only the cell's content arrives: no table inside the table.
    EXPECT_EQ(DumpBlock(body), "table:| tr:|  td:11|  td:12|  td:13| tr:|  td:21|  td:x|  td:23| "
                               "tr:|  td:31|  td:32|  td:33");
    EXPECT_EQ(doc.Count(), blocks);
}

TEST_F(InsertTest, LoadingIntoALocationReplacesItsText) {
    LinesFormatScope formats;
    struct Case {
        const char* format;
        bool loaded;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"b:mark", true, "Intro {+mark @0 mark src=src}new{-mark @0 mark src=src} end|Named"},
        {"B:src=LINES", true, "Intro {+mark @0 mark src=src}new{-mark @0 mark src=src} end|Named"},
        {"b:nosuch", false, "Intro {+mark @0 mark src=src}old{-mark @0 mark src=src} end|Named"},
        {"@:calc", true, "Intro {+mark @0 mark src=src}old{-mark @0 mark src=src} end|new"},
        {"@:nosuch=LINES", false,
         "Intro {+mark @0 mark src=src}old{-mark @0 mark src=src} end|Named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        body->Clear(true);
        TParagraph* p = Body({"Intro "});
        TWPTextObj* open = p->AppendNewObject(wpobjBookmark, true, false, 0);
        p->Append("old");
        TWPTextObj* close = p->AppendNewObject(wpobjBookmark, true, true, 0);
        p->Append(" end");
        for (TWPTextObj* o : {open, close}) {
            o->SetName("mark");
            o->SetSource("src");
            o->SetTag(5);
        }
        TParagraph* q = body->AppendNewPar(true);
        q->SetText("Named");
        q->SetStringProperty(WPAT_PAR_NAME, "calc");
        QByteArray data("#LINES\nnew\n");
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(doc.LoadFromStream(&buffer, c.format, false), c.loaded);
        EXPECT_EQ(DumpBlock(body, testing::DumpLevel::Objects), c.expected);
    }
}

} // namespace
} // namespace verbora
