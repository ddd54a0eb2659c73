// The RTF reader's tables (row by row rebuild, one-table decision, nesting,
// repairs), the row and cell words, the style-sheet words and the list and
// numbering words, hostile table input, and the failure reports.
#include "format_fixture.h"

#include "document_dump.h"
#include "engine/document/text_block.h"
#include "engine/formats/rtf_reader.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"
#include "test_strings.h"

#include "engine/model/attr_cache.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace verbora {
namespace {

using testing::Document;
using testing::S;

// The tree of a paragraph chain as document_dump.h shows it with its
// objects (a bookmark as "{+A @0 mark}" and "{-A @0 mark}").
QString Tree(TParagraph* first) {
    return testing::DumpTree(first, testing::DumpLevel::Objects);
}

// Whether every merge command group of the chain is marked as a start, and
// as a cell exactly where it stands in a row (a group made of a cell).
bool GroupsMarkedAsTheyStand(TParagraph* first) {
    for (TParagraph* p = first; p; p = p->globalnext()) {
        if (p->ParagraphType() != wpIsReportGroup) continue;
        const bool inRow = p->ParentPar() && p->ParentPar()->ParagraphType() == wpIsTableRow;
        if (!p->prop.contains(paprIsMergeCommandStart) || p->prop.contains(paprIsTable) != inRow)
            return false;
    }
    return true;
}

// The characters of a paragraph chain and all below it in document order,
// objects left out.
QString Text(TParagraph* first) {
    QString out;
    for (TParagraph* p = first; p; p = p->globalnext())
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (!p->IsCharObject(i)) out += QChar(p->CharItem[size_t(i)]);
    return out;
}

QStringList* g_debugLines = nullptr;
void CatchDebug(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_debugLines) g_debugLines->append(text);
}

// Collects the debug log while it lives.
struct DebugLog {
    DebugLog() {
        g_debugLines = &lines;
        old = qInstallMessageHandler(CatchDebug);
    }
    ~DebugLog() {
        qInstallMessageHandler(old);
        g_debugLines = nullptr;
    }
    bool Has(const QString& start) const {
        for (const QString& l : lines)
            if (l.startsWith(start)) return true;
        return false;
    }
    QStringList lines;
    QtMessageHandler old = nullptr;
};

class RTFReaderTables : public ::testing::Test {
protected:
    // Reads into a fresh document (or the given one) with the reader itself,
    // so that its table levels can be asked; status messages are collected.
    TWPRTFDataBlock* Read(const QByteArray& rtf, const QString& options = QStringLiteral("RTF"),
                          bool freshDocument = true) {
        if (freshDocument || !doc) doc = std::make_unique<Document>();
        status.clear();
        doc->doc.OnStatus = [this](TWPRTFDataCollectionBase*, int32_t code, const QString& msg,
                                   uint32_t) { status.append(QString::number(code) + ':' + msg); };
        reader = std::make_unique<TWPRTFReader>(&doc->doc);
        reader->SetOptions(options);
        QByteArray copy = rtf;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = reader->Parse(&buf);
        if (block) block->SetKind(wpIsBody);
        return block;
    }
    QString ReadTree(const QByteArray& rtf, const QString& options = QStringLiteral("RTF")) {
        TWPRTFDataBlock* b = Read(rtf, options);
        return b ? Tree(b->_FFirstPar()) : QString();
    }
    TParagraph* First() { return doc->body() ? doc->body()->_FFirstPar() : nullptr; }
    // The first paragraph of the given kind in document order.
    TParagraph* Find(TWPParagraphType type, int nth = 0) {
        for (TParagraph* p = First(); p; p = p->globalnext())
            if (p->ParagraphType() == type && nth-- == 0) return p;
        return nullptr;
    }
    TParagraph* Cell(int nth) {
        for (TParagraph* p = First(); p; p = p->globalnext())
            if (p->prop.contains(paprIsTable) && p->ParagraphType() == wpIsSTDPar && nth-- == 0)
                return p;
        return nullptr;
    }
    QString StyleName(int32_t id) {
        TWPRTFStyleElement* e = doc->props()->ParStyles()->GetStyle(id);
        return e ? e->Name() : QString();
    }
    TWPRTFNumberingStyle* Numbering(TParagraph* p) {
        const int32_t id = p ? p->AGetDef(WPAT_NumberStyle, 0) : 0;
        return id ? dynamic_cast<TWPRTFNumberingStyle*>(doc->props()->NumberStyles()->GetStyle(id))
                  : nullptr;
    }

    testing::FormatUnits units;
    std::unique_ptr<Document> doc;
    std::unique_ptr<TWPRTFReader> reader;
    QStringList status;
};

// Two-cell rows: a definition with the right edges and the cell texts.
QByteArray Row(int left, int edge1, int edge2, const char* a, const char* b,
               const char* extra = "") {
    return QByteArray("\\trowd\\trleft") + QByteArray::number(left) + extra + "\\cellx" +
           QByteArray::number(edge1) + "\\cellx" + QByteArray::number(edge2) + "\\pard\\intbl " +
           a + "\\cell " + b + "\\cell\\row";
}

// A row stating its width in fiftieths of a percent, with `cells` cells
// 720 twips wide (as cells without a width are written), each holding `text`.
QByteArray PercentRow(int pc, int cells, const char* text) {
    QByteArray out = "\\trowd\\trftsWidth2\\trwWidth" + QByteArray::number(pc);
    for (int c = 1; c <= cells; ++c)
        out += "\\cellx" + QByteArray::number(720 * c);
    out += "\\pard\\intbl ";
    for (int c = 0; c < cells; ++c)
        out += QByteArray(text) + "\\cell ";
    return out + "\\row";
}

// ---- building the tree ---------------------------------------------------------

TEST_F(RTFReaderTables, RowsFormTablesAndTextFollowsThem) {
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* tree;
    };
    const Case cases[] = {
        {"same width and left: one table",
         "{\\rtf1 " + Row(0, 2000, 4000, "A", "B") + Row(0, 2000, 4000, "C", "D") +
             "\\pard after\\par}",
         "table:| tr:|  td:A|  td:B| tr:|  td:C|  td:D|after"},
        {"a row 21 twips wider starts a second table right after",
         "{\\rtf1 " + Row(0, 2000, 4000, "A", "B") + Row(0, 2000, 4021, "C", "D") +
             "\\pard after\\par}",
         "table:| tr:|  td:A|  td:B|table:| tr:|  td:C|  td:D|after"},
        {"20 twips wider still joins",
         "{\\rtf1 " + Row(0, 2000, 4000, "A", "B") + Row(0, 2000, 4020, "C", "D") + "\\pard x}",
         "table:| tr:|  td:A|  td:B| tr:|  td:C|  td:D|x"},
        {"rows of one and two cells stating the same percent width form one table",
         "{\\rtf1 " + PercentRow(5000, 1, "A") + PercentRow(5000, 2, "B") + "\\pard x}",
         "table:| tr:|  td:A| tr:|  td:B|  td:B|x"},
        {"rows of two and one cells stating the same percent width form one table",
         "{\\rtf1 " + PercentRow(2500, 2, "A") + PercentRow(2500, 1, "B") + "\\pard x}",
         "table:| tr:|  td:A|  td:A| tr:|  td:B|x"},
        {"a row stating another percent width starts a second table",
         "{\\rtf1 " + PercentRow(5000, 2, "A") + PercentRow(2500, 2, "B") + "\\pard x}",
         "table:| tr:|  td:A|  td:A|table:| tr:|  td:B|  td:B|x"},
        {"a percent row joins its table also after a row of twips joined it",
         "{\\rtf1 " + PercentRow(5000, 1, "A") +
             Row(0, 2000, 4000, "B", "C", "\\trftsWidth3\\trwWidth4000") +
             PercentRow(5000, 2, "D") + "\\pard x}",
         "table:| tr:|  td:A| tr:|  td:B|  td:C| tr:|  td:D|  td:D|x"},
        {"another left position starts a second table",
         "{\\rtf1 " + Row(0, 2000, 4000, "A", "B") + Row(100, 2100, 4100, "C", "D") + "\\pard x}",
         "table:| tr:|  td:A|  td:B|table:| tr:|  td:C|  td:D|x"},
        {"text before the table stays a paragraph of its own",
         "{\\rtf1 before\\par " + Row(0, 2000, 4000, "A", "B") + "\\pard x}",
         "before|table:| tr:|  td:A|  td:B|x"},
        {"a document that ends with a table gets an empty last paragraph",
         "{\\rtf1 " + Row(0, 2000, 4000, "A", "B") + "}", "table:| tr:|  td:A|  td:B|"},
        {"so does one whose header holds a report group",
         "{\\rtf1 {\\header {\\*\\wpmergepar 0;x}\\wpmergestart h\\par}" +
             Row(0, 2000, 4000, "A", "B") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"so does one whose only group mark is an end without a start",
         "{\\rtf1 {\\*\\wpmergepar 0;x}\\wpmergeend\\par " + Row(0, 2000, 4000, "A", "B") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"a paragraph end after the table ends an empty paragraph",
         "{\\rtf1 " + Row(0, 2000, 4000, "A", "B") + "\\pard\\par after}",
         "table:| tr:|  td:A|  td:B||after"},
        {"further paragraphs of a cell are its children",
         "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\par A2\\par A3\\cell B\\cell\\row"
         "\\pard x}",
         "table:| tr:|  td:A|   A2|   A3|  td:B|x"},
        {"empty cells are made too",
         "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl\\cell\\cell\\row\\pard x}",
         "table:| tr:|  td:|  td:|x"},
        {"a definition repeated before the row end changes nothing",
         "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell"
         "{\\trowd\\cellx2000\\cellx4000\\row}\\pard x}",
         "table:| tr:|  td:A|  td:B|x"},
        {"a table inside a cell by itap 2",
         "{\\rtf1 \\trowd\\cellx5000\\pard\\intbl outer\\par\\pard\\intbl\\itap2 inner\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}"
         "\\pard\\intbl\\itap1 \\cell\\row\\pard x}",
         "table:| tr:|  td:outer|   table:|    tr:|     td:inner|x"},
        {"text after a nested table stays in the outer cell",
         "{\\rtf1 \\trowd\\cellx5000\\pard\\intbl\\itap2 inner\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
         "\\pard\\intbl\\itap1 tail\\cell\\row\\pard x}",
         "table:| tr:|  td:|   table:|    tr:|     td:inner|   tail|x"},
        {"two nested cells in one nested row",
         "{\\rtf1 \\trowd\\cellx5000\\pard\\intbl\\itap2 a\\nestcell b\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
         "\\pard\\intbl\\itap1\\cell\\row\\pard x}",
         "table:| tr:|  td:|   table:|    tr:|     td:a|     td:b|x"},
        {"a bookmark before the first cell lands in the cell",
         "{\\rtf1 \\trowd\\cellx2000{\\*\\bkmkstart A}\\pard\\intbl x{\\*\\bkmkend A}\\cell\\row"
         "\\trowd\\cellx2000{\\*\\bkmkstart B}{\\*\\bkmkend B}\\pard\\intbl y\\cell\\row\\pard z}",
         "table:| tr:|  td:{+A @0 mark}x{-A @0 mark}| tr:|  td:{+B @1 mark}{-B @1 mark}y|z"},
        {"tblstart and tblend keep two tables apart",
         "{\\rtf1 \\pard\\tblstart0 " + Row(0, 2000, 4000, "A", "B") +
             "\\tblend0\\pard\\tblstart0 " + Row(0, 2000, 4000, "C", "D") + "\\tblend0\\pard x}",
         "table:| tr:|  td:A|  td:B|table:| tr:|  td:C|  td:D|x"},
        {"a merge field whose result ends the row closes after the table",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl {\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt "
         "A"
         "\\cell\\row}}\\pard after\\par " +
             Row(0, 2000, 4000, "B", "C") + "\\pard z}",
         "table:| tr:|  td:{+Name @0 field}A|{-Name @0 field}after|table:| tr:|  td:B|  td:C|z"},
        {"a merge mark in a table ends it: the next row starts a table of its own",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl A\\cell\\row\\trowd\\cellx2000\\pard\\intbl "
         "{\\*\\wpmergepar LOOP}\\wpmergestart B\\par C\\cell\\row"
         "\\trowd\\cellx2000\\pard\\intbl D\\cell\\row\\pard z}",
         "table:| tr:|  td:A| tr:|  td:B|   C|table:| tr:|  td:D|z"},
        {"without the mark the rows form one table",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl A\\cell\\row\\trowd\\cellx2000\\pard\\intbl "
         "B\\par C\\cell\\row\\trowd\\cellx2000\\pard\\intbl D\\cell\\row\\pard z}",
         "table:| tr:|  td:A| tr:|  td:B|   C| tr:|  td:D|z"},
        {"a row end after the text left the table keeps the text out of the table",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl w\\pard x\\row y\\par}", "table:| tr:|  td:w|xy"},
        {"a nested cell end right after a paragraph reset keeps the text out of the row",
         "{\\rtf1 \\trowd w\\pard\\nestcell b}", "table:| tr:|  td:w|b"},
        {"a nested row end right after a paragraph reset keeps the text out of the table",
         "{\\rtf1 \\intbl p\\pard\\nestcell\\nestrow x}", "table:| tr:|  td:p|x"},
        {"text after a paragraph reset, then a nested cell end",
         "{\\rtf1 \\intbl p\\pard x\\nestcell b}", "table:| tr:|  td:p|xb"},
        {"two nested cell ends after a paragraph reset",
         "{\\rtf1 \\intbl p\\pard\\nestcell\\nestcell b}", "table:| tr:|  td:p|b"},
        {"two nested cell ends and a nested row end after a paragraph reset",
         "{\\rtf1 \\intbl p\\pard\\nestcell\\nestcell\\nestrow b}", "table:| tr:|  td:p|b"},
        {"a nested cell and row end after the text left a nested table",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl\\itap2 w\\pard x\\nestcell y\\nestrow z\\par}",
         "table:| tr:|  td:|   table:|    tr:|     td:w|xyz"},
        {"a nested cell end in a cell the text had left keeps the later text out of the row",
         "{\\rtf1\\trowd\\cellx100 a\\pard\\par\\pard\\intbl b\\nestcell{\\x}\\pard c}",
         "table:| tr:|  td:ab|c||"},
        {"a nested cell end of a table begun outside any cell keeps the later text out of the row",
         "{\\rtf1\\trowd;\\pard x\\intbl\\itap2 p\\nestcell\\pard z}",
         "table:| tr:|  td:;|x|table:| tr:|  td:p|z"},
        {"a row end after a nested cell of a table begun outside a row keeps the later text out of "
         "the row",
         "{\\rtf1 \\cell\\trowd\\cellx\\itap2\\nestcell\\cell\\row x}",
         "|table:| tr:|  td:|  td:|x"},
        {"a header group with a table leaves the body table alone",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl A{\\header \\trowd\\cellx900\\pard\\intbl h"
         "\\cell\\row}\\cell\\row\\pard x}",
         "table:| tr:|  td:A|x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(ReadTree(c.rtf)), c.tree) << c.what;
        // All text lies where the writer writes it: saved and read again,
        // none is lost.
        const QString text = Text(First());
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        Read(written);
        EXPECT_EQ(S(Text(First())), S(text)) << c.what << '\n' << written.constData();
    }
}

// Merge command groups nest within the paragraph chain they stand in: a
// start and an end marker in one cell make a group of the paragraphs
// between them in that cell, and a marker never pairs with one in another
// chain (outside the table, another cell level).
// A cell's paragraph ends in the paragraph words in force at its end. A
// converter writes each cell's text in a group of its own that ends with
// "par" ("{{\pard\intbl\sa180 A\par}\cell}"): the empty paragraph the cell
// ends with is outside that group and has no space after; it took the 9
// points of the text's group, and every such row stood 9 points too tall.
// Words stated for the cell itself stay in force for it.
// A header or footer whose table is followed by paragraph words ends with
// an empty paragraph after it, in the size in force at its end, as other
// programs lay it out: LibreOffice writes the footer of a letter as a table
// followed by "\pard". One that ends with its last row (as Kesto writes it)
// ends with the table, so that it comes back as it was saved. A footer
// ending with text stays as it is.
TEST_F(RTFReaderTables, AHeaderOrFooterEndingWithATableGetsAParagraphAfterIt) {
    struct Case {
        const char* what;
        QByteArray part;
        TWPPagePropertyKind kind;
        const char* tree;
        int32_t emptySize; // of the empty last paragraph, 1/100 pt; 0: it has text;
                           // -1: the table is last
    };
    const QByteArray row = Row(0, 2000, 4000, "\\fs16 A", "B");
    const Case cases[] = {
        {"a footer: table, then a paragraph reset", "{\\footer " + row + "\\pard}", wpIsFooter,
         "table:| tr:|  td:A|  td:B|", 800},
        {"a header: table and nothing after it", "{\\header " + row + "}", wpIsHeader,
         "table:| tr:|  td:A|  td:B", -1},
        {"a header: table, then character words only", "{\\header " + row + "\\plain\\fs20}",
         wpIsHeader, "table:| tr:|  td:A|  td:B", -1},
        {"a footer with text after its table", "{\\footer " + row + "\\pard x\\par}", wpIsFooter,
         "table:| tr:|  td:A|  td:B|x", 0},
        {"a footer of text only", "{\\footer\\pard\\fs20 x\\par}", wpIsFooter, "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Read("{\\rtf1 " + c.part + "\\pard body\\par}"), nullptr);
        TWPRTFDataBlock* part = nullptr;
        for (int i = 0; i < doc->doc.Count() && !part; ++i)
            if (doc->doc.Items(i)->Kind() == c.kind) part = doc->doc.Items(i);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(Tree(part->_FFirstPar()).toStdString(), c.tree);
        TParagraph* last = part->LastPar();
        ASSERT_NE(last, nullptr);
        if (c.emptySize < 0) {
            EXPECT_EQ(last->ParagraphType(), wpIsTable);
            continue;
        }
        EXPECT_EQ(last->ParagraphType(), wpIsSTDPar);
        EXPECT_EQ(last->CharCount == 0, c.emptySize != 0);
        if (c.emptySize != 0) {
            TWPCharAttr a;
            doc->props()->Attributes()->GetCharAttr(last->LoadedCharAttr(), a);
            EXPECT_EQ(a.Value(WPAT_CharFontSize), c.emptySize);
        }
        // The body is as it was.
        EXPECT_EQ(Tree(doc->body()->_FFirstPar()).toStdString(), "body");
    }
}

TEST_F(RTFReaderTables, ACellsLastEmptyParagraphHasTheWordsInForceAtItsEnd) {
    const struct {
        const char* what;
        const char* cells;
        const char* spacing; // text:space after of each paragraph of the row
    } cases[] = {
        {"the text's group ends before the cell",
         "{{\\pard\\intbl\\sa180 A\\par}\\cell}{{\\pard\\intbl\\sa180 B\\par}\\cell}",
         "A:180|:0|B:180|:0"},
        {"the words stay in force to the cell's end",
         "\\pard\\intbl\\sa180 A\\par\\cell\\pard\\intbl\\sa120 B\\par\\cell",
         "A:180|:180|B:120|:120"},
        {"no par before the cell end: the text ends the cell",
         "{\\pard\\intbl\\sa180 A}\\cell{\\pard\\intbl\\sa180 B}\\cell", "A:180|B:180"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Read(QByteArray("{\\rtf1{\\trowd\\trgaph120\\cellx2000\\cellx4000\\intbl ") +
                       c.cells + "\\intbl\\row}\\pard after\\par}"),
                  nullptr);
        QStringList got;
        // The paragraphs of the row, in order (the one after the table aside).
        for (TParagraph* p = First(); p; p = p->globalnext())
            if (p->ParagraphType() == wpIsSTDPar && p->Text() != QLatin1String("after"))
                got << p->Text() + QLatin1Char(':') +
                           QString::number(p->AGetDef(WPAT_SpaceAfter, 0));
        EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), c.spacing);
    }
}

TEST_F(RTFReaderTables, MergeGroupsNestWithinTheirCell) {
    const QByteArray start = "{\\*\\wpmergepar 0;x}\\wpmergestart ";
    const QByteArray end = "{\\*\\wpmergepar 0;x}\\wpmergeend\\par ";
    struct Case {
        const char* what;
        QByteArray rtf;
        // Every group in it starts a merge command and is a cell only in a row.
        const char* tree;
        // Written and read again, the tree comes back.
        bool rereads;
    };
    const Case cases[] = {
        {"start and end in one cell",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par " + start + "g\\par b\\par " + end +
             "c\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   group:g|    b|   c|z", true},
        {"two groups, one inside the other, in one cell",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par " + start + "g\\par " + start +
             "h\\par b\\par " + end + "c\\par " + end + "d\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   group:g|    group:h|     b|    c|   d|z", true},
        {"start and end in a cell of a nested table",
         "{\\rtf1 \\trowd\\cellx5000\\pard\\intbl\\itap2 a\\par " + start + "g\\par b\\par " + end +
             "c\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
             "\\pard\\intbl\\itap1 \\cell\\row\\pard x}",
         "table:| tr:|  td:|   table:|    tr:|     td:a|      group:g|       b|      c|x", true},
        {"an end in a cell closes no group outside the table",
         "{\\rtf1 " + start + "g\\par\\trowd\\cellx2000\\pard\\intbl a\\par " + end +
             "c\\cell\\row\\pard z}",
         "group:g| table:|  tr:|   td:a|    c| z", true},
        {"a start without end in a cell takes the rest of the cell only",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par " + start + "g\\par b\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   group:g|    b|z", true},
        {"a group after other paragraphs ends its cell",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par b\\par " + start +
             "g\\par c\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   b|   group:g|    c|z", true},
        {"a group that is the last paragraph of a cell keeps its mark at the cell end",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par " + start + "g\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   group:g|z", true},
        // A group in a cell belongs to the cell's text: the table around
        // the cell goes on after it, with the cells and rows that follow.
        {"a group that ends a cell leaves the next cell in its row",
         "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\par " + start +
             "g\\cell\\pard\\intbl b\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   group:g|  td:b|z", true},
        {"a group in a cell of a row leaves the next row in its table",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par " + start +
             "g\\par c\\cell\\row\\trowd\\cellx2000\\pard\\intbl b\\cell\\row\\pard z}",
         "table:| tr:|  td:a|   group:g|    c| tr:|  td:b|z", true},
        {"a group that ends a cell of a nested table leaves the next cell in its row",
         "{\\rtf1 \\trowd\\cellx5000\\pard\\intbl\\itap2 a\\par " + start +
             "g\\nestcell b\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
             "\\pard\\intbl\\itap1 \\cell\\row\\pard x}",
         "table:| tr:|  td:|   table:|    tr:|     td:a|      group:g|     td:b|x", true},
        // A group's start holds no paragraphs of its own: a table nested
        // after it (here in a damaged file whose nested cell end marks the
        // paragraph after a nested table) follows it, and the group takes
        // it in up to the cell's end.
        {"a table nested after a group's start goes into the group",
         "{{\\intbl\\itap2{\\wpmergepar 0}\\wpmergestart  }p\\nestcell\\trowd[",
         "table:| tr:|  td:|   table:|    tr:|     td: |   group:p|    table:|     tr:|      td:[",
         true},
        {"an end after the table closes no group in a cell",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl a\\par " + start + "g\\par b\\cell\\row\\pard " +
             end + "z}",
         "table:| tr:|  td:a|   group:g|    b|z", true},
        // A merge mark on the first paragraph of a cell makes a group of the
        // cell itself and ends the table (the next cell starts a table of
        // its own): the cells after the group stay in their row.
        {"a start mark on a cell keeps the cells of its row",
         "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl" + start +
             "g\\par b\\par c\\cell d\\cell\\row\\pard z}",
         "table:| tr:|  group:gbc|  td:|  td:|table:| tr:|  td:d|z", false},
    };
    for (const Case& c : cases) {
        const QString tree = ReadTree(c.rtf);
        EXPECT_EQ(S(tree), c.tree) << c.what;
        EXPECT_TRUE(GroupsMarkedAsTheyStand(First())) << c.what;
        if (!c.rereads) continue;
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        EXPECT_EQ(S(ReadTree(written)), S(tree)) << c.what << '\n' << written.constData();
        EXPECT_TRUE(GroupsMarkedAsTheyStand(First())) << c.what;
    }
}

// The settings of a merge mark ("wpmergepar", "wpmergevar") belong to the
// marked paragraph alone: the paragraphs after it, with or without "pard",
// the table after it, its cells and the paragraph after the table hold none,
// neither as read nor when written and read again. The end of a group met
// after the mark does not take them from the paragraph.
TEST_F(RTFReaderTables, MergeMarkSettingsStayOnTheMarkedParagraph) {
    const QByteArray mark = "{\\*\\wpmergepar 1;x}{\\*\\wpmergevar v}\\wpmergestart ";
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* tree;
        int marked; // the marked paragraph's place in document order
    };
    const Case cases[] = {
        {"a paragraph reset after the mark, then a table",
         "{\\rtf1 a\\par " + mark + "g\\par\\pard b\\par " + Row(0, 2000, 4000, "A", "B") +
             "\\pard z}",
         "a|data:g|b|table:| tr:|  td:A|  td:B|z", 1},
        {"no paragraph reset after the mark", "{\\rtf1 " + mark + "g\\par b\\par c}", "data:g|b|c",
         0},
        {"a paragraph word beside the mark goes on, the settings do not",
         "{\\rtf1 \\li100 " + mark + "g\\par b}", "data:g|b", 0},
        {"a cell's end outside a table marks the paragraph, then its group ends",
         "{\\rtf1{\\b " + mark + "g\\cell}h\\par b}", "data:g|h|b", 0},
    };
    // Which paragraphs hold which settings, in document order.
    auto settings = [this] {
        QStringList out;
        for (TParagraph* p = First(); p; p = p->globalnext()) {
            int32_t nr = 0;
            QString s = p->AGet(WPAT_BANDPAR_STR, nr) ? p->ANumberToString(nr) : QString();
            if (p->AGet(WPAT_BANDPAR_2, nr)) s += QLatin1Char('/') + p->ANumberToString(nr);
            out << s;
        }
        return out.join(QLatin1Char('|'));
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(ReadTree(c.rtf)), c.tree) << c.what;
        // Only the first paragraph of the band, the one marked, holds them.
        QStringList expected(QString::fromLatin1(c.tree).count(QLatin1Char('|')) + 1, QString());
        expected[c.marked] = QStringLiteral("1;x/v");
        EXPECT_EQ(S(settings()), S(expected.join(QLatin1Char('|')))) << c.what;
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        EXPECT_EQ(S(ReadTree(written)), c.tree) << c.what << '\n' << written.constData();
        EXPECT_EQ(S(settings()), S(expected.join(QLatin1Char('|')))) << c.what << '\n'
                                                                     << written.constData();
    }
    // The paragraph word set before the mark is kept by the paragraph after it.
    ReadTree("{\\rtf1 \\li100 " + mark + "g\\par b}");
    ASSERT_NE(Find(wpIsSTDPar), nullptr);
    EXPECT_EQ(Find(wpIsSTDPar)->AGetDef(WPAT_IndentLeft, 0), 100);
}

TEST_F(RTFReaderTables, DeepNestingIsCappedAndReported) {
    // itap 2000000000 and one letter: one table level per nesting step up to
    // the cap, not two billion.
    DebugLog log;
    const auto start = std::chrono::steady_clock::now();
    const QString tree = ReadTree("{\\rtf1 \\pard\\intbl\\itap2000000000 x\\nestcell\\nestrow}");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(log.Has(QStringLiteral("RTFReader: Table nesting above 64 at ")))
        << S(log.lines.join('|'));
    ASSERT_NE(First(), nullptr);
    int depth = 0;
    for (TParagraph* p = First(); p; p = p->ChildPar())
        if (p->ParagraphType() == wpIsTable) ++depth;
    EXPECT_EQ(depth, TWPRTFReader::kMaxTableLevels);
    EXPECT_TRUE((tree + QLatin1Char('|')).contains(QStringLiteral("td:x|"))) << S(tree);
    // "tblstart" counts up to the same cap.
    EXPECT_NO_THROW(ReadTree("{\\rtf1 " + QByteArray("\\tblstart0 ").repeated(200) + "x}"));
}

// A row is never split by a page break: a break met in a cell (with or
// without text before it, or between the cells) makes its row start the
// page; a break between rows goes to the row that follows.
TEST_F(RTFReaderTables, PageBreaksInCellsGoToTheirRow) {
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* tree;
        int pageRow; // index of the row that starts a page, -1: none
    };
    const QByteArray first = Row(0, 2000, 4000, "A", "B");
    const Case cases[] = {
        {"after text in a cell",
         "{\\rtf1 " + first +
             "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\page D\\cell E\\cell\\row\\pard z}",
         "table:| tr:|  td:A|  td:B| tr:|  td:C|   D|  td:E|z", 1},
        {"in an empty paragraph of a cell",
         "{\\rtf1 " + first +
             "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\par\\page D\\cell E\\cell\\row\\pard "
             "z}",
         "table:| tr:|  td:A|  td:B| tr:|  td:C|   D|  td:E|z", 1},
        {"between the cells of a row",
         "{\\rtf1 " + first +
             "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell\\page E\\cell\\row\\pard z}",
         "table:| tr:|  td:A|  td:B| tr:|  td:C|  td:E|z", 1},
        {"between two rows",
         "{\\rtf1 " + first + "\\pard\\intbl\\page " + Row(0, 2000, 4000, "C", "E") + "\\pard z}",
         "table:| tr:|  td:A|  td:B| tr:|  td:C|  td:E|z", 1},
        {"in the first cell of the table",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl\\page A\\cell\\row"
         "\\pard z}",
         "table:| tr:|  td:A|z", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(ReadTree(c.rtf)), c.tree) << c.what;
        for (int r = 0; TParagraph* row = Find(wpIsTableRow, r); ++r)
            EXPECT_EQ(row->prop.contains(paprNewPage), r == c.pageRow) << c.what << " row " << r;
        for (TParagraph* p = First(); p; p = p->globalnext())
            if (p->ParagraphType() != wpIsTableRow) {
                EXPECT_FALSE(p->prop.contains(paprNewPage)) << c.what;
            }
    }
    // After the table the break goes to the paragraph that follows.
    EXPECT_EQ(S(ReadTree("{\\rtf1 " + first + "\\pard\\page z}")), "table:| tr:|  td:A|  td:B|z");
    ASSERT_NE(Find(wpIsTable), nullptr);
    EXPECT_FALSE(Find(wpIsTable)->prop.contains(paprNewPage));
    EXPECT_TRUE(Find(wpIsTable)->NextPar()->prop.contains(paprNewPage));
}

// ---- row and cell words ----------------------------------------------------------

TEST_F(RTFReaderTables, RowWordsGiveRowAndTableAttributes) {
    struct Case {
        const char* what;
        QByteArray words; // in the row definition of a two-cell row
        QString options;
        TParOneProp prop; // expected on the row; paprNewPage = none
        uint8_t code;     // expected attribute of the row (0: none)
        int32_t value;
    };
    const QString rtf = QStringLiteral("RTF");
    const Case cases[] = {
        {"trhdr", "\\trhdr", rtf, paprIsHeader, 0, 0},
        {"trfooter", "\\trfooter", rtf, paprIsFooter, 0, 0},
        {"trhidden", "\\trhidden", rtf, paprIsCollapsed, 0, 0},
        {"trautofit", "\\trautofit1", rtf, paprAutoFit, 0, 0},
        {"rtlrow", "\\rtlrow", rtf, paprRightToLeft, 0, 0},
        {"trkeep", "\\trkeep", rtf, paprNewPage, WPAT_ParKeep, 1},
        {"trkeepfollow", "\\trkeepfollow", rtf, paprNewPage, WPAT_ParKeepN, 1},
        {"trrh -400: exact height", "\\trrh-400", rtf, paprNewPage, WPAT_BoxMaxHeight, 400},
        {"trrh -400: exact height (min)", "\\trrh-400", rtf, paprNewPage, WPAT_BoxMinHeight, 400},
        {"trrh 300: minimum height", "\\trrh300", rtf, paprNewPage, WPAT_BoxMinHeight, 300},
        {"trspdb with its unit", "\\trspdfb3\\trspdb33", rtf, paprNewPage, WPAT_CellSpaceB, 33},
    };
    for (const Case& c : cases) {
        Read("{\\rtf1 " + Row(0, 2000, 4000, "A", "B", c.words.constData()) + "\\pard x}",
             c.options);
        TParagraph* row = Find(wpIsTableRow);
        ASSERT_NE(row, nullptr) << c.what;
        if (c.prop != paprNewPage) {
            EXPECT_TRUE(row->prop.contains(c.prop)) << c.what;
        }
        if (c.code) {
            EXPECT_EQ(row->AGetDef(c.code, -1), c.value) << c.what;
        }
    }
    // What does not hold.
    struct Absent {
        const char* what;
        QByteArray words;
        QString options;
        TParOneProp prop;
        uint8_t code;
    };
    const Absent absent[] = {
        {"ltrrow after rtlrow", "\\rtlrow\\ltrrow", rtf, paprRightToLeft, 0},
        {"-ignorerowheight", "\\trrh-400", QStringLiteral("RTF-ignorerowheight"), paprNewPage,
         WPAT_BoxMaxHeight},
        {"-ignorerowheight (min)", "\\trrh-400", QStringLiteral("RTF-ignorerowheight"), paprNewPage,
         WPAT_BoxMinHeight},
        {"trrh 300: no maximum", "\\trrh300", rtf, paprNewPage, WPAT_BoxMaxHeight},
    };
    for (const Absent& c : absent) {
        Read("{\\rtf1 " + Row(0, 2000, 4000, "A", "B", c.words.constData()) + "\\pard x}",
             c.options);
        TParagraph* row = Find(wpIsTableRow);
        ASSERT_NE(row, nullptr) << c.what;
        if (c.prop != paprNewPage) {
            EXPECT_FALSE(row->prop.contains(c.prop)) << c.what;
        }
        if (c.code) {
            EXPECT_EQ(row->AGetDef(c.code, -1), -1) << c.what;
        }
    }
}

// A row's paddings ("trpaddl" and its sisters with their unit, "trgaph"
// where they are missing) are the paddings of the row's cells in other
// programs' files: each cell that gives none of its own takes them, and
// the row keeps none. The program's own rows keep their paddings.
TEST_F(RTFReaderTables, RowPaddingsAreTheCellsPaddingsInOtherProgramsFiles) {
    const QByteArray own = "{\\rtf1{\\*\\generator Verbora_9.0;}";
    const QByteArray other = "{\\rtf1 ";
    struct Case {
        const char* what;
        QByteArray head;
        QByteArray rowWords;              // before the first cell
        QByteArray cellWords;             // of the first cell
        int32_t left, top, right, bottom; // of the first cell; -1: none
        int32_t rowLeft, rowTop;          // of the row; -1: none
    };
    const Case cases[] = {
        {"trpaddl and trpaddt", other, "\\trpaddfl3\\trpaddl283\\trpaddft3\\trpaddt170", "", 283,
         170, -1, -1, -1, -1},
        {"all four sides", other,
         "\\trpaddfl3\\trpaddl283\\trpaddft3\\trpaddt170\\trpaddfr3\\trpaddr113\\trpaddfb3"
         "\\trpaddb57",
         "", 283, 170, 113, 57, -1, -1},
        {"trgaph", other, "\\trgaph108", "", 108, -1, 108, -1, -1, -1},
        {"trpaddl over trgaph", other, "\\trgaph108\\trpaddfl3\\trpaddl200", "", 200, -1, 108, -1,
         -1, -1},
        {"without its unit", other, "\\trpaddt55", "", -1, -1, -1, -1, -1, -1},
        {"the cell's own top (clpadl) wins", other,
         "\\trpaddfl3\\trpaddl283\\trpaddft3\\trpaddt170", "\\clpadfl3\\clpadl40", 283, 40, -1, -1,
         -1, -1},
        {"the cell's own left (clpadt) wins", other, "\\trpaddfl3\\trpaddl283",
         "\\clpadft3\\clpadt30", 30, -1, -1, -1, -1, -1},
        {"own file: the row keeps its paddings", own,
         "\\trpaddfl3\\trpaddl283\\trpaddft3\\trpaddt170", "", -1, -1, -1, -1, 283, 170},
        {"own file: trgaph stays with the row", own, "\\trgaph108", "", -1, -1, -1, -1, 108, -1},
    };
    for (const Case& c : cases) {
        Read(c.head + "\\trowd" + c.rowWords + c.cellWords +
                 "\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard x}",
             QStringLiteral("RTF"));
        TParagraph* cell = Cell(0);
        TParagraph* row = Find(wpIsTableRow);
        ASSERT_TRUE(cell && row) << c.what;
        EXPECT_EQ(cell->AGetDef(WPAT_PaddingLeft, -1), c.left) << c.what;
        EXPECT_EQ(cell->AGetDef(WPAT_PaddingTop, -1), c.top) << c.what;
        EXPECT_EQ(cell->AGetDef(WPAT_PaddingRight, -1), c.right) << c.what;
        EXPECT_EQ(cell->AGetDef(WPAT_PaddingBottom, -1), c.bottom) << c.what;
        EXPECT_EQ(row->AGetDef(WPAT_PaddingLeft, -1), c.rowLeft) << c.what;
        EXPECT_EQ(row->AGetDef(WPAT_PaddingTop, -1), c.rowTop) << c.what;
        // The second cell gives nothing and takes the row's like the first.
        if (c.cellWords.isEmpty()) {
            TParagraph* second = Cell(1);
            ASSERT_NE(second, nullptr) << c.what;
            EXPECT_EQ(second->AGetDef(WPAT_PaddingLeft, -1), c.left) << c.what;
        }
    }
}

TEST_F(RTFReaderTables, CellWordsGiveCellAttributes) {
    struct Case {
        const char* what;
        QByteArray rtf;
        QString options;
        int cell;
        uint8_t code; // 0: check the property
        int32_t value;
        TParOneProp prop;
        bool has;
    };
    const QString rtf = QStringLiteral("RTF");
    auto two = [](const char* c1, const char* c2) {
        return "{\\rtf1 \\trowd" + QByteArray(c1) + "\\cellx2000" + c2 +
               "\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard x}";
    };
    const Case cases[] = {
        {"cellx widths", two("", ""), rtf, 1, WPAT_COLWIDTH, 2000, paprNewPage, true},
        {"cellx below the last edge gives 30",
         "{\\rtf1 \\trowd\\trleft-108\\cellx2000\\cellx1900\\pard\\intbl A\\cell B\\cell\\row}",
         rtf, 1, WPAT_COLWIDTH, 30, paprNewPage, true},
        {"first width from trleft",
         "{\\rtf1 \\trowd\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl"
         " A\\cell B\\cell\\row}",
         rtf, 0, WPAT_COLWIDTH, 2108, paprNewPage, true},
        {"version 5.1 measures from 0",
         "{\\rtf1{\\*\\generator Verbora_5.1;}\\trowd\\trleft500\\cellx2000\\cellx4000\\pard\\intbl"
         " A\\cell B\\cell\\row}",
         rtf, 0, WPAT_COLWIDTH, 2000, paprNewPage, true},
        {"clftsWidth 2: percent", two("\\clftsWidth2\\clwWidth2500", ""), rtf, 0, WPAT_COLWIDTH_PC,
         5000, paprNewPage, true},
        {"clftsWidth 3: twips", two("\\clftsWidth3\\clwWidth1234", ""), rtf, 0, WPAT_COLWIDTH, 1234,
         paprNewPage, true},
        {"clftsWidth 1 of other programs: the cell's edges", two("\\clftsWidth1", ""), rtf, 0,
         WPAT_COLWIDTH, 2000, paprNewPage, true},
        {"clftsWidth 1 in the own files: no width",
         "{\\rtf1{\\*\\generator Verbora_9.0;}\\trowd\\clftsWidth1\\cellx720\\cellx4000"
         "\\pard\\intbl A\\cell B\\cell\\row\\pard x}",
         rtf, 0, WPAT_COLWIDTH, -1, paprNewPage, true},
        {"clmrg", two("", "\\clmrg"), rtf, 1, 0, 0, paprColMerge, true},
        {"clvmrg", two("\\clvmrg", ""), rtf, 0, 0, 0, paprRowMerge, true},
        {"clvmrg under -ignorerowmerge", two("\\clvmrg", ""), QStringLiteral("RTF-ignorerowmerge"),
         0, 0, 0, paprRowMerge, false},
        {"clvertalc", two("", "\\clvertalc"), rtf, 1, WPAT_VertAlignment, 1, paprNewPage, true},
        {"clpadl of other programs is the top padding", two("\\clpadfl3\\clpadl77", ""), rtf, 0,
         WPAT_PaddingTop, 77, paprNewPage, true},
        {"clpadt of other programs is the left padding", two("\\clpadft3\\clpadt88", ""), rtf, 0,
         WPAT_PaddingLeft, 88, paprNewPage, true},
        {"own files marked wpclpadtl name the sides as other programs do",
         "{\\rtf1{\\*\\generator Verbora_9.0;}\\trowd\\wpclpadtl\\clpadft3\\clpadt66\\clpadfl3"
         "\\clpadl77\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard x}",
         rtf, 0, WPAT_PaddingLeft, 66, paprNewPage, true},
        {"own files marked wpclpadtl: clpadl is the top",
         "{\\rtf1{\\*\\generator Verbora_9.0;}\\trowd\\wpclpadtl\\clpadft3\\clpadt66\\clpadfl3"
         "\\clpadl77\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard x}",
         rtf, 0, WPAT_PaddingTop, 77, paprNewPage, true},
        {"clpadl in the own files is the left padding",
         "{\\rtf1{\\*\\generator Verbora_9.0;}\\trowd\\clpadfl3\\clpadl77\\cellx2000\\cellx4000"
         "\\pard\\intbl A\\cell B\\cell\\row\\pard x}",
         rtf, 0, WPAT_PaddingLeft, 77, paprNewPage, true},
        {"clshdng", two("\\clshdng2500", ""), rtf, 0, WPAT_ShadingValue, 25, paprNewPage, true},
        {"clbrdrt sets the top border flag", two("\\clbrdrt\\brdrs\\brdrw15", ""), rtf, 0,
         WPAT_BorderFlags, 2, paprNewPage, true},
        {"clbrdrt width", two("\\clbrdrt\\brdrs\\brdrw15", ""), rtf, 0, WPAT_BorderWidthT, 15,
         paprNewPage, true},
    };
    for (const Case& c : cases) {
        Read(c.rtf, c.options);
        TParagraph* cell = Cell(c.cell);
        ASSERT_NE(cell, nullptr) << c.what;
        if (c.code)
            EXPECT_EQ(cell->AGetDef(c.code, -1), c.value) << c.what;
        else
            EXPECT_EQ(cell->prop.contains(c.prop), c.has) << c.what;
    }
}

// "clcbpat" with an entry that maps to colour 0: a given black entry gives
// black with white text; the "auto" entry the table never gave gives no
// background and leaves the text colour alone (white text on the page
// could not be read).
TEST_F(RTFReaderTables, CellBackgroundOfUnmappedColours) {
    struct Case {
        const char* colortbl;
        bool background;
        bool whiteText;
    };
    const Case cases[] = {
        {"{\\colortbl\\red0\\green0\\blue0;}", true, true},
        {"{\\colortbl;\\red255\\green0\\blue0;}", false, false},
    };
    for (const Case& c : cases) {
        Read("{\\rtf1" + QByteArray(c.colortbl) +
             "\\trowd\\clcbpat0\\cellx2000\\pard\\intbl A\\cell\\row}");
        TParagraph* cell = Cell(0);
        ASSERT_NE(cell, nullptr) << c.colortbl;
        int32_t bg = 0, fg = 0;
        EXPECT_EQ(cell->AGet(WPAT_BGColor, bg), c.background) << c.colortbl;
        EXPECT_EQ(cell->AGet(WPAT_CharColor, fg), c.whiteText) << c.colortbl;
        if (c.whiteText) {
            EXPECT_EQ(fg, doc->props()->AddColor(255, 255, 255));
        }
    }
    // A mapped entry is the cell's background.
    Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\clcbpat1\\cellx2000\\pard\\intbl A"
         "\\cell\\row}");
    EXPECT_EQ(Cell(0)->AGetDef(WPAT_BGColor, -1), doc->props()->AddColor(255, 0, 0));
}

TEST_F(RTFReaderTables, TheRowDefinitionIsCollected) {
    // "trowd", "trleft" -108, "cellx" 2000, "cellx" 1900.
    Read("{\\rtf1 \\trowd\\trleft-108\\cellx2000\\cellx1900 ");
    const TWPRTFReadTable& t = reader->TableLevel(0)->FRowTbl;
    EXPECT_EQ(t.CellCount, 2);
    EXPECT_EQ(t.CellWidth[0], 2108);
    EXPECT_EQ(t.CellWidth[1], 30);
    EXPECT_EQ(t.CellLast, 2030);
    EXPECT_EQ(t.AllWidth, 2138);
    // In a file of version 5.1 "trleft" 500 starts the edges at 0.
    Read("{\\rtf1{\\*\\generator Verbora_5.1;}\\trowd\\trleft500 ");
    EXPECT_EQ(reader->TableLevel(0)->FRowTbl.CellLast, 0);
    EXPECT_EQ(reader->TableLevel(0)->FRowTbl.RowLeft, 500);
    Read("{\\rtf1 \\trowd\\trleft500 ");
    EXPECT_EQ(reader->TableLevel(0)->FRowTbl.CellLast, 500);
}

// A row definition describes its row whole: what the cell words of the
// definitions before it wrote (widths, borders, preferred widths and flags,
// up to the last cell position) is gone, as if the row were the first.
TEST_F(RTFReaderTables, ARowDefinitionForgetsTheCellsBeforeIt) {
    auto manyCells = [](int n) {
        QByteArray out;
        for (int c = 1; c <= n; ++c)
            out += "\\clmrg\\clbrdrt\\brdrs\\clftsWidth3\\clwWidth77\\cellx" +
                   QByteArray::number(10 * c);
        return out;
    };
    struct Case {
        const char* what;
        QByteArray before;
    };
    const Case cases[] = {
        {"three cells", "\\trowd\\cellx1000\\clvmrg\\clbrdrb\\brdrs\\cellx2000\\clmrg"
                        "\\clftsWidth2\\clwWidth900\\cellx3000 "},
        {"a row with a text", "\\trowd\\cellx1000\\cellx2000\\clmrg\\cellx3000\\pard\\intbl A"
                              "\\cell B\\cell C\\cell\\row "},
        {"the last cell position", "\\trowd" + manyCells(TWPRTFReadTable::kMaxCell + 1) + " "},
        {"beyond the last cell position", "\\trowd" + manyCells(400) + " "},
    };
    const QByteArray row = "\\trowd\\clmrg\\cellx500\\cellx1500 ";
    Read("{\\rtf1 " + row);
    const TWPRTFReadTable alone = reader->TableLevel(0)->FRowTbl;
    ASSERT_EQ(alone.CellCount, 2);
    for (const Case& c : cases) {
        Read("{\\rtf1 " + c.before + row);
        const TWPRTFReadTable& t = reader->TableLevel(0)->FRowTbl;
        EXPECT_EQ(t.CellCount, alone.CellCount) << c.what;
        EXPECT_EQ(t.CellWidth, alone.CellWidth) << c.what;
        EXPECT_EQ(t.CellBorder, alone.CellBorder) << c.what;
        EXPECT_EQ(t.CellBestWidth, alone.CellBestWidth) << c.what;
        EXPECT_EQ(t.CellFlags, alone.CellFlags) << c.what;
    }
}

TEST_F(RTFReaderTables, TableWidthComesFromTheRows) {
    // A one-cell row gives its width to the table (first row only), none to
    // the cell.
    Read("{\\rtf1 \\trowd\\cellx3000\\pard\\intbl A\\cell\\row\\trowd\\cellx3010\\pard\\intbl B"
         "\\cell\\row\\pard x}");
    TParagraph* table = Find(wpIsTable);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(S(Tree(First())), "table:| tr:|  td:A| tr:|  td:B|x");
    EXPECT_EQ(table->AGetDef(WPAT_BoxWidth, -1), 3010);
    EXPECT_EQ(Cell(0)->AGetDef(WPAT_COLWIDTH, -1), -1);
    EXPECT_EQ(Cell(1)->AGetDef(WPAT_COLWIDTH, -1), -1);
    // "trleft" gives the table's left margin; "trqc" centres it.
    Read("{\\rtf1 " + Row(300, 2300, 4300, "A", "B", "\\trqc") + "\\pard x}");
    table = Find(wpIsTable);
    EXPECT_EQ(table->AGetDef(WPAT_BoxMarginLeft, -1), 300);
    EXPECT_EQ(table->AGetDef(WPAT_Box_Align, -1), 8);
    EXPECT_EQ(table->AGetDef(WPAT_BoxWidth, -1), 4000);
    // A width in percent.
    Read("{\\rtf1 " + Row(0, 2000, 4000, "A", "B", "\\trftsWidth2\\trwWidth2500") + "\\pard x}");
    EXPECT_EQ(Find(wpIsTable)->AGetDef(WPAT_BoxWidth_PC, -1), 5000);
}

// ---- repairs -----------------------------------------------------------------

TEST_F(RTFReaderTables, RepairsAreReported) {
    // A row end without cell definitions: status 20 and the row still ends.
    EXPECT_EQ(S(ReadTree("{\\rtf1 \\trowd\\pard\\intbl A\\cell\\row\\pard x}")),
              "table:| tr:|  td:A|x");
    EXPECT_TRUE(status.contains(QStringLiteral("20:Cellcount = 0 in TableDepth 0")))
        << S(status.join('|'));
    // "tcelld" reports the cell properties word.
    Read("{\\rtf1 \\trowd\\tcelld\\cellx1000\\pard\\intbl A\\cell\\row}");
    EXPECT_TRUE(status.contains(QStringLiteral("20:CellProps"))) << S(status.join('|'));
    // A row met where a table should start: the debug log names the
    // position and reading goes on in that row's table.
    DebugLog log;
    const QString tree =
        ReadTree("{\\rtf1 \\trowd\\cellx5000\\pard\\intbl\\itap2 a\\nestcell\\itap1\\itap2 b"
                 "\\nestcell{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}\\itap1\\cell\\row"
                 "\\pard x}");
    EXPECT_TRUE(log.Has(QStringLiteral("RTFReader: Table nesting problem:")))
        << S(log.lines.join('|'));
    EXPECT_EQ(S(tree), "table:| tr:|  td:|   table:|    tr:|     td:a|    tr:|     td:b|x");
}

// ---- hostile tables ------------------------------------------------------------

TEST_F(RTFReaderTables, HostileTablesReadInBoundedTime) {
    struct Case {
        const char* what;
        QByteArray rtf;
        const char* tree; // nullptr: only that it reads
    };
    QByteArray many = "{\\rtf1 \\trowd";
    for (int i = 1; i <= 400; ++i)
        many += "\\cellx" + QByteArray::number(i * 10);
    many += "\\pard\\intbl A\\cell B\\cell\\row\\pard x}";
    const Case cases[] = {
        {"400 cellx in one row: the row is read, the cells beyond 300 get no width", many,
         "table:| tr:|  td:A|  td:B|x"},
        {"itap 2000000000", "{\\rtf1 \\pard\\intbl\\itap2000000000 x\\cell\\row}", nullptr},
        {"itap -2147483648", "{\\rtf1 \\pard\\intbl\\itap-2147483648 x\\cell\\row}",
         "table:| tr:|  td:x|"},
        {"trrh 2147483647", "{\\rtf1 " + Row(0, 10, 20, "A", "B", "\\trrh2147483647") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"trrh -2147483647", "{\\rtf1 " + Row(0, 10, 20, "A", "B", "\\trrh-2147483647") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"trrh -2147483648", "{\\rtf1 " + Row(0, 10, 20, "A", "B", "\\trrh-2147483648") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"cellx 2147483647", "{\\rtf1 " + Row(-2147483647, 2147483647, 2147483647, "A", "B") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"cellx -2147483647",
         "{\\rtf1 " + Row(2147483647, -2147483647, -2147483647, "A", "B") + "}",
         "table:| tr:|  td:A|  td:B|"},
        {"trwWidth and clwWidth at the limits",
         "{\\rtf1 \\trowd\\trftsWidth2\\trwWidth2147483647\\clftsWidth2\\clwWidth2147483647"
         "\\cellx100\\pard\\intbl A\\cell\\row}",
         "table:| tr:|  td:A|"},
        {"rows without any definition",
         "{\\rtf1 " + QByteArray("\\row\\cell\\nestrow\\nestcell").repeated(500) + "}", nullptr},
        {"cell words outside a table", "{\\rtf1 \\cellx100\\clmrg\\clvmrg\\trrh5\\clcbpat3 x}",
         "x"},
        {"many nested rows",
         "{\\rtf1 " + QByteArray("\\pard\\intbl\\itap60 x\\nestcell").repeated(300) + "}", nullptr},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        QString tree;
        ASSERT_NO_THROW(tree = ReadTree(c.rtf)) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
        if (c.tree) {
            EXPECT_EQ(S(tree), c.tree) << c.what;
        }
    }
    // The 400-cell row: positions 0..300 were collected, the rest ignored.
    Read(many);
    EXPECT_EQ(Cell(0)->AGetDef(WPAT_COLWIDTH, -1), 10);
    Read("{\\rtf1 \\trowd" + QByteArray("\\cellx5").repeated(400) + " ");
    EXPECT_EQ(reader->TableLevel(0)->FRowTbl.CellCount, TWPRTFReadTable::kMaxCell + 1);
}

// ---- styles ----------------------------------------------------------------------

TEST_F(RTFReaderTables, StyleSheetWordsDefineAndSelectStyles) {
    const QByteArray sheet =
        "{\\stylesheet{\\s0 Normal;}{\\s5\\sbasedon0\\snext6\\li500 Heading;}"
        "{\\s6\\sbasedon5\\sdefault Body;}{\\s7\\super Raised;}{\\*\\cs10\\b Strong;}}";
    Read("{\\rtf1 " + sheet + "\\pard\\s5 title\\par\\pard\\s6 body\\par}");
    TParagraph* p = First();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(S(StyleName(p->Style())), "Heading");
    EXPECT_EQ(S(StyleName(p->NextPar()->Style())), "Body");
    // A paragraph the style goes on to keeps it also without text of its
    // own; a paragraph reset ends it.
    Read("{\\rtf1 " + sheet + "\\pard\\s5 a\\par\\par b\\par\\pard\\par c}");
    QStringList names;
    for (TParagraph* q = First(); q; q = q->NextPar())
        names.append(StyleName(q->Style()));
    EXPECT_EQ(S(names.join(QLatin1Char(','))), "Heading,Heading,Heading,,");
    Read("{\\rtf1 " + sheet + "\\pard\\s5 title\\par\\pard\\s6 body\\par}");
    p = First();
    ASSERT_NE(p, nullptr);
    // Links are made at the end.
    TWPRTFStyleCollection* styles = doc->props()->ParStyles();
    TWPRTFStyleElement* heading = styles->FindStyle(QStringLiteral("Heading"));
    TWPRTFStyleElement* body = styles->FindStyle(QStringLiteral("Body"));
    ASSERT_TRUE(heading && body);
    EXPECT_EQ(S(heading->NextStyleName()), "Body");
    EXPECT_EQ(S(heading->TextStyle()->ABaseStyleName()), "Normal"); // "sbasedon" 0: Normal
    EXPECT_EQ(S(body->TextStyle()->ABaseStyleName()), "Heading");
    EXPECT_TRUE(body->IsDefault());
    EXPECT_FALSE(heading->IsDefault());

    // A style that switches superscript on takes that bit off the current
    // characters (they show the style's); another style leaves it.
    struct SuperCase {
        const char* style;
        bool explicitSuper;
    };
    for (const SuperCase& c : {SuperCase{"\\s7", false}, SuperCase{"\\s5", true}}) {
        Read("{\\rtf1 " + sheet + "\\pard\\super a" + c.style + " b}");
        TParagraph* q = First();
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->CharCount, 2);
        TWPStoredCharAttrInterface a(doc->props());
        a.SetCharAttr(q->CharAttr[1] & 0x00FFFFFFu);
        int32_t mask = 0, on = 0;
        a.GetIntValue(WPAT_CharStyleMask, mask);
        a.GetIntValue(WPAT_CharStyleON, on);
        EXPECT_EQ((mask & on & 16) != 0, c.explicitSuper) << c.style;
        if (!c.explicitSuper) {
            EXPECT_EQ(mask & 16, 0) << c.style;
        }
    }

    // "cs" gives a character style unless "-nocharstyles".
    for (const bool off : {false, true}) {
        Read("{\\rtf1 " + sheet + "\\pard{\\cs10 x}}",
             off ? QStringLiteral("RTF-nocharstyles") : QStringLiteral("RTF"));
        TParagraph* q = First();
        ASSERT_NE(q, nullptr);
        TWPStoredCharAttrInterface a(doc->props());
        a.SetCharAttr(q->CharAttr[0] & 0x00FFFFFFu);
        int32_t cs = 0;
        const bool has = a.GetIntValue(WPAT_CharStyleSheet, cs) && cs != 0;
        EXPECT_EQ(has, !off);
        if (has) {
            EXPECT_EQ(S(StyleName(cs)), "Strong");
        }
    }
}

// The clean-up at the end compares a paragraph with the style in force: a
// paragraph inside a cell also inherits the cell's style, and a character
// in the document's default font keeps that font under a style of another.
TEST_F(RTFReaderTables, TheCleanUpComparesWithTheStyleInForce) {
    const QByteArray head = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}"
                            "{\\stylesheet{\\s0 Normal;}{\\s1\\li400 Zelle;}{\\s2\\qc Text;}"
                            "{\\s3\\f1 Code;}}";
    Read(head + "\\trowd\\cellx4000\\pard\\intbl\\s1\\li400 A\\par\\pard\\intbl\\s2\\qc B\\par"
                "\\pard\\intbl\\s2\\qc\\li400 C\\cell\\row\\pard z}");
    ASSERT_EQ(S(Tree(First())), "table:| tr:|  td:A|   B|   C|z");
    struct Case {
        const char* what;
        TParagraph* par;
        uint8_t code;
        int32_t own;       // own value, -1: none
        int32_t inherited; // value in force
    };
    TParagraph* cell = Cell(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->ChildPar(), nullptr);
    TParagraph* b = cell->ChildPar();
    TParagraph* c = b->NextPar();
    ASSERT_NE(c, nullptr);
    const Case cases[] = {
        {"the cell's indent is its style's", cell, WPAT_IndentLeft, -1, 400},
        {"a paragraph without indent in the cell keeps none", b, WPAT_IndentLeft, 0, 0},
        {"its alignment is its own style's", b, WPAT_Alignment, -1, 1},
        {"an indent equal to the cell's style is inherited", c, WPAT_IndentLeft, -1, 400},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.par->AGetDef(k.code, -1), k.own) << k.what;
        int32_t v = -1;
        k.par->AGetInherited(k.code, v);
        EXPECT_EQ(v, k.inherited) << k.what;
    }

    // The default font stays on a character under a style of another font;
    // the style's own font goes.
    Read(head + "\\pard\\s3\\f0 a\\f1 b\\par\\pard\\s0\\f0 c\\par}");
    TParagraph* p = First();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->CharCount, 2);
    auto font = [this](TParagraph* q, int i) {
        TWPStoredCharAttrInterface a(doc->props());
        a.SetCharAttr(q->CharAttr[size_t(i)] & 0x00FFFFFFu);
        int32_t f = -1;
        return a.GetIntValue(WPAT_CharFont, f) ? f : -1;
    };
    EXPECT_EQ(S(doc->props()->GetFontName(font(p, 0))), "Arial");
    EXPECT_EQ(font(p, 1), -1);
    // Under a style without a font the default font is not kept.
    ASSERT_NE(p->NextPar(), nullptr);
    EXPECT_EQ(font(p->NextPar(), 0), -1);

    // A table paragraph keeps no paragraph style.
    Read(head + "\\pard\\s2 \\trowd\\cellx2000\\pard\\intbl\\s2 A\\cell\\row\\pard z}");
    ASSERT_NE(Find(wpIsTable), nullptr);
    EXPECT_EQ(Find(wpIsTable)->Style(), 0);
}

TEST_F(RTFReaderTables, StyleFlagsAndCreationOptions) {
    struct Flag {
        const char* word;
        int32_t bit;
    };
    for (const Flag& f : {Flag{"\\additive1", 512}, Flag{"\\shidden1", 64}, Flag{"\\autoupd1", 32},
                          Flag{"\\additive0", 0}}) {
        Read("{\\rtf1{\\stylesheet{\\s1" + QByteArray(f.word) + " Flagged;}}x}");
        TWPRTFStyleElement* e = doc->props()->ParStyles()->FindStyle(QStringLiteral("Flagged"));
        ASSERT_NE(e, nullptr) << f.word;
        EXPECT_EQ(e->TextStyle()->AGetDef(WPAT_STYLE_FLAGS, 0), f.bit) << f.word;
    }
    // "-onlyusedstyles" makes only the styles used.
    const QByteArray three =
        "{\\rtf1{\\stylesheet{\\s1 One;}{\\s2 Two;}{\\s3 Three;}}\\pard\\s2 x}";
    for (const bool only : {false, true}) {
        Read(three, only ? QStringLiteral("RTF-onlyusedstyles") : QStringLiteral("RTF"));
        TWPRTFStyleCollection* styles = doc->props()->ParStyles();
        EXPECT_EQ(styles->FindStyle(QStringLiteral("One")) == nullptr, only);
        EXPECT_NE(styles->FindStyle(QStringLiteral("Two")), nullptr);
        EXPECT_EQ(styles->FindStyle(QStringLiteral("Three")) == nullptr, only);
    }
    // "-dontoverwritestyles" keeps a style of the same name as it is.
    for (const bool keep : {true, false}) {
        doc = std::make_unique<Document>();
        TWPRTFStyleElement* existing = doc->props()->ParStyles()->Add(QStringLiteral("Heading"));
        existing->TextStyle()->ASet(WPAT_IndentLeft, 100);
        Read("{\\rtf1{\\stylesheet{\\s1\\li500 Heading;}}\\pard\\s1\\li500 x}",
             keep ? QStringLiteral("RTF-dontoverwritestyles") : QStringLiteral("RTF"), false);
        TWPRTFStyleElement* used = doc->props()->ParStyles()->GetStyle(First()->Style());
        ASSERT_NE(used, nullptr);
        if (keep) {
            EXPECT_EQ(used, existing);
        }
        EXPECT_EQ(used->TextStyle()->AGetDef(WPAT_IndentLeft, 0), keep ? 100 : 500);
        // The paragraph repeats what the file's style says: that goes, so
        // the kept style shows.
        EXPECT_EQ(First()->AGetDef(WPAT_IndentLeft, -1), -1);
    }
}

// ---- lists -----------------------------------------------------------------------

QByteArray ListTable(int levels, const char* levelWords = "\\levelnfc0") {
    QByteArray list = "{\\*\\listtable{\\list\\listtemplateid1";
    for (int i = 0; i < levels; ++i)
        list += "{\\listlevel" + QByteArray(levelWords) + "{\\leveltext\\'02\\'0" +
                QByteArray::number(i) + ".;}}";
    return list + "\\listid77}}{\\*\\listoverridetable{"
                  "\\listoverride\\listid77\\listoverridecount0\\ls1}}";
}

TEST_F(RTFReaderTables, ListsBecomeNumberingStyles) {
    // Three levels used through "ls": Outline_1 .. Outline_3 in one new group.
    Read("{\\rtf1 " + ListTable(3) +
         "\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl2 b\\par"
         "\\pard\\ls1\\ls0 c\\par}");
    TParagraph* a = First();
    ASSERT_NE(a, nullptr);
    TWPRTFNumberingStyle* n = Numbering(a);
    ASSERT_NE(n, nullptr);
    const int32_t group = n->Group();
    EXPECT_GT(group, 0);
    TWPRTFNumberStyleCollection* nums = doc->props()->NumberStyles();
    QStringList names;
    for (int i = 0; i < nums->Count(); ++i)
        if (nums->Items(i)->Group() == group) {
            names.append(nums->Items(i)->Name());
            EXPECT_EQ(nums->Items(i)->TextStyle()->AGetDef(WPAT_NumberLevel, -1),
                      nums->Items(i)->LevelInGroup());
            // "levelnfc" 0 stores NumberMode 1.
            EXPECT_EQ(nums->Items(i)->TextStyle()->AGetDef(WPAT_NumberMode, -1), 1);
        }
    EXPECT_EQ(S(names.join(',')), "Outline_1,Outline_2,Outline_3");
    // "ilvl" n gives NumberLevel n + 1; "ls" 0 removes the numbering.
    EXPECT_EQ(a->AGetDef(WPAT_NumberLevel, -1), 1);
    EXPECT_EQ(a->NextPar()->AGetDef(WPAT_NumberLevel, -1), 3);
    EXPECT_EQ(a->NextPar()->AGetDef(WPAT_NumberStyle, 0), a->AGetDef(WPAT_NumberStyle, 0));
    EXPECT_EQ(a->NextPar()->NextPar()->AGetDef(WPAT_NumberStyle, 0), 0);

    // A one-level list: a style in group 0 without NumberLevel.
    Read("{\\rtf1 " + ListTable(1) + "\\pard\\ls1 a\\par}");
    n = Numbering(First());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Group(), 0);
    EXPECT_EQ(n->TextStyle()->AGetDef(WPAT_NumberLevel, -1), -1);
    EXPECT_EQ(S(n->Name()), "Outline_1");
    // An "ls" that names no override is ignored.
    Read("{\\rtf1 " + ListTable(1) + "\\pard\\ls9 a\\par}");
    EXPECT_EQ(First()->AGetDef(WPAT_NumberStyle, 0), 0);
}

TEST_F(RTFReaderTables, LevelWordsFillTheLevel) {
    struct Case {
        const char* words;
        uint8_t code;
        int32_t value;
    };
    const Case cases[] = {
        {"\\levelnfc0", WPAT_NumberMode, 1},
        {"\\levelnfc23", WPAT_NumberMode, 24},
        {"\\levelstartat3", WPAT_Number_STARTAT, 3},
        {"\\leveljc1", WPAT_Number_ALIGN, 1},
        {"\\levelindent360", WPAT_NumberINDENT, 360},
        {"\\levelspace120", WPAT_Number_SPACE, 120},
        {"\\levellegal1\\levelnorestart1", WPAT_NumberFLAGS, 96},
        {"\\levelfollow1", WPAT_NumberFLAGS, 8},
        {"\\levelfollow2\\levelold1\\levelprev1\\levelprevspace1", WPAT_NumberFLAGS, 23},
    };
    for (const Case& c : cases) {
        Read("{\\rtf1 " + ListTable(1, c.words) + "\\pard\\ls1 a\\par}");
        TWPRTFNumberingStyle* n = Numbering(First());
        ASSERT_NE(n, nullptr) << c.words;
        EXPECT_EQ(n->TextStyle()->AGetDef(c.code, -1), c.value) << c.words;
    }
}

TEST_F(RTFReaderTables, PNGroupsBecomeNumberingStyles) {
    struct Case {
        const char* group;
        TWPNumberStyle kind;
        const char* before;
        const char* after;
        int32_t size;
    };
    const Case cases[] = {
        {"{\\pn\\pnlvlbody\\pndec{\\pntxtb (}{\\pntxta )}}", wp_1, "(", ")", 0},
        {"{\\pn\\pnlvlblt{\\pntxtb o}}", wp_bullet, "o", "", 0},
        {"{\\pn\\pnlvlbody\\pnucrm{\\pntxta .}}", wp_lg_i, "", ".", 0},
        {"{\\pn\\pnlvlbody\\pnlcltr\\pnfs21}", wp_a, "", "", 10},
        {"{\\pn\\pnlvlbody\\pncard}", wp_One, "", "", 0},
        {"{\\pn\\pnlvlbody}", wp_1, "", "", 0}, // no kind: decimal
    };
    for (const Case& c : cases) {
        Read("{\\rtf1 \\pard" + QByteArray(c.group) + "x\\par}");
        TWPRTFNumberingStyle* n = Numbering(First());
        ASSERT_NE(n, nullptr) << c.group;
        EXPECT_EQ(n->Style(), c.kind) << c.group;
        EXPECT_EQ(S(n->TextB()), c.before) << c.group;
        EXPECT_EQ(S(n->TextA()), c.after) << c.group;
        EXPECT_EQ(n->Size(), c.size) << c.group;
        EXPECT_EQ(S(Tree(First())), "x") << c.group;
    }
    // Outside a "pn" group the words go to the paragraph.
    Read("{\\rtf1 \\pard\\pndec\\pnindent300\\pnfs20 x}");
    EXPECT_EQ(First()->AGetDef(WPAT_NumberMode, -1), 1);
    EXPECT_EQ(First()->AGetDef(WPAT_NumberINDENT, -1), 300);
    EXPECT_EQ(First()->AGetDef(WPAT_NumberFONTSIZE, -1), 1000);
}

// ---- failures ------------------------------------------------------------------

class FailingReader : public TWPRTFReader {
public:
    using TWPRTFReader::TWPRTFReader;
    void ProcessRTFCommand(int32_t ActionID, int32_t Value, bool SectionWord) override {
        if (ActionID == 6) throw EWPException(QStringLiteral("bold failed"));
        TWPRTFReader::ProcessRTFCommand(ActionID, Value, SectionWord);
    }
};

TEST_F(RTFReaderTables, AFailingCommandIsReportedAndTheLoadChangesNothing) {
    Document d;
    QStringList messages;
    d.doc.OnStatus = [&messages](TWPRTFDataCollectionBase*, int32_t code, const QString& msg,
                                 uint32_t) { messages.append(QString::number(code) + ':' + msg); };
    QByteArray first = "{\\rtf1 Vorher \\i da\\par zwei}";
    QBuffer in1(&first);
    in1.open(QIODevice::ReadOnly);
    ASSERT_TRUE(d.doc.LoadFromStream(&in1, QStringLiteral("RTF")));
    const QString before = testing::DumpDocument(d.doc);
    ASSERT_TRUE(before.contains(QStringLiteral("Vorher")));

    FailingReader failing(&d.doc);
    failing.SetOptions(QStringLiteral("RTF"));
    QByteArray second = "{\\rtf1 abc\\b x}";
    QBuffer in2(&second);
    in2.open(QIODevice::ReadOnly);
    DebugLog log;
    EXPECT_THROW(d.doc.LoadFromStream(&in2, false, QStringLiteral("RTF"), false, &failing,
                                      QString(), QString(), QString(), 0, 0, 0, nullptr, {},
                                      nullptr),
                 EWPException);
    EXPECT_TRUE(messages.contains(QStringLiteral("20:bold failed at 13"))) << S(messages.join('|'));
    EXPECT_TRUE(log.Has(QStringLiteral("RTF Read error at position 13")));
    EXPECT_EQ(S(testing::DumpDocument(d.doc)), S(before));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// What the RTF writer writes of a table reads back as the same tree.
TEST_F(RTFReaderTables, WrittenTablesReadBack) {
    const QByteArray cases[] = {
        "{\\rtf1 before\\par " + Row(0, 2000, 4000, "A", "B") + Row(0, 2000, 4000, "C", "D") +
            "\\pard after\\par}",
        "{\\rtf1 \\trowd\\cellx5000\\pard\\intbl outer\\par\\pard\\intbl\\itap2 inner\\nestcell"
        "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}"
        "\\pard\\intbl\\itap1 \\cell\\row\\pard x}",
        "{\\rtf1 \\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\par A2\\cell B\\cell\\row\\pard x}",
        // Rows of one and of two cells, the first cell of the second empty.
        "{\\rtf1 \\intbl 9\\row\\cell\\'ff}",
    };
    for (const QByteArray& rtf : cases) {
        const QString tree = ReadTree(rtf);
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        EXPECT_EQ(S(ReadTree(written)), S(tree)) << written.constData();
    }
    // The widths come back too.
    Read(cases[0]);
    Read(testing::WriteAs(doc->doc, QStringLiteral("RTF")));
    ASSERT_NE(Cell(1), nullptr);
    EXPECT_EQ(Cell(0)->AGetDef(WPAT_COLWIDTH, -1), 2000);
    EXPECT_EQ(Cell(1)->AGetDef(WPAT_COLWIDTH, -1), 2000);
}

// Each row of the first table as its cells: text, width, "~" merged with
// the cell before, "v" with the cell above.
QString Grid(TParagraph* table) {
    QStringList rows;
    for (TParagraph* row = table ? table->ChildPar() : nullptr; row; row = row->NextPar()) {
        QStringList cells;
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            cells << c->Text() + QLatin1Char(':') + QString::number(c->AGetDef(WPAT_COLWIDTH, 0)) +
                         (c->prop.contains(paprColMerge) ? QStringLiteral("~") : QString()) +
                         (c->prop.contains(paprRowMerge) ? QStringLiteral("v") : QString());
        rows << cells.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" | "));
}

// A cell merged with the one above stands in the column of the cell it
// continues, also where the rows have other edges to its left (as other
// programs write a merged block): a cell spanning an edge another row has
// is split there into merged cells. Rows without such merges stay as they
// are; cells without widths in twips are not measured.
TEST_F(RTFReaderTables, CellsMergedDownStandUnderTheCellsTheyContinue) {
    const QByteArray row1 = "\\trowd\\cellx1000\\cellx4000\\clcbpat1\\clvmgf\\cellx7000\\cellx9000"
                            "\\pard\\intbl 3\\cell Sach\\cell Kunst\\cell Deutsch\\cell\\row ";
    const QByteArray row2 = "\\trowd\\cellx1000\\cellx2500\\cellx4000\\clcbpat1\\clvmrg\\cellx7000"
                            "\\cellx9000\\pard\\intbl 4\\cell Englisch\\cell Musik\\cell\\cell "
                            "Mathe\\cell\\row ";
    const QByteArray head = "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}";
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* grid;
    };
    const Case cases[] = {
        {"block over rows of other edges", head + row1 + row2 + "\\pard Ende\\par}",
         "3:1000 Sach:1500 :1500~ Kunst:3000 Deutsch:2000 | "
         "4:1000 Englisch:1500 Musik:1500 :3000v Mathe:2000"},
        {"a third row without a merge keeps its cells",
         head + row1 + row2 +
             "\\trowd\\cellx4000\\cellx9000\\pard\\intbl a\\cell b\\cell\\row "
             "\\pard Ende\\par}",
         "3:1000 Sach:1500 :1500~ Kunst:3000 Deutsch:2000 | "
         "4:1000 Englisch:1500 Musik:1500 :3000v Mathe:2000 | a:4000 b:5000"},
        {"rows of the same edges",
         head +
             "\\trowd\\cellx1000\\clvmgf\\cellx3000\\pard\\intbl a\\cell b\\cell\\row "
             "\\trowd\\cellx1000\\clvmrg\\cellx3000\\pard\\intbl c\\cell\\cell\\row\\pard x\\par}",
         "a:1000 b:2000 | c:1000 :2000v"},
        // The first row has one edge for two cells: neither cell has a
        // width, and the program writes them as cells of automatic width.
        {"cells without widths above a merge",
         head + "\\trowd\\cellx4000\\pard\\intbl A\\cell B\\cell\\row "
                "\\trowd\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row}",
         "A:0 B:0 | C:2000v D:2000"},
        {"rows of other edges without a merge",
         head + "\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row "
                "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl c\\cell d\\cell e\\cell\\row"
                "\\pard x\\par}",
         "a:1000 b:2000 | c:1000 d:1000 e:1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Read(c.rtf));
        TParagraph* table = Find(wpIsTable);
        ASSERT_TRUE(table);
        EXPECT_EQ(Grid(table).toStdString(), c.grid);
        // The program's RTF of it reads back as it stands, the merge in
        // its column.
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"));
        ASSERT_TRUE(Read(written));
        EXPECT_EQ(Grid(Find(wpIsTable)).toStdString(), c.grid) << written.constData();
    }
    // The merged part of the second row keeps the first's shading.
    ASSERT_TRUE(Read(cases[0].rtf));
    TParagraph* table = Find(wpIsTable);
    TParagraph* art = table->ChildPar()->ChildPar();
    for (int i = 0; i < 3; ++i)
        art = art->NextPar();
    TParagraph* below = table->ChildPar()->NextPar()->ChildPar();
    for (int i = 0; i < 3; ++i)
        below = below->NextPar();
    EXPECT_EQ(below->AGetDef(WPAT_BGColor, -1), art->AGetDef(WPAT_BGColor, -2));
}

// A paragraph background picture ("wpbackbmp") loads from the load path with
// its mode: bits 1 to 128 as they are, 1024 and 2048 as 256 and 512.
TEST_F(RTFReaderTables, ParagraphBackgroundPicturesLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("bild.blb")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XYZ");
    file.close();
    struct Case {
        const char* rtf;
        bool loaded;
        uint64_t mode;
    };
    const Case cases[] = {
        {"{\\rtf1 {\\*\\wpbackbmp1025 bild.blb}x\\par}", true, 1 | 256},
        {"{\\rtf1 {\\*\\wpparpic2050 bild.blb}x\\par}", true, 2 | 512},
        {"{\\rtf1 {\\*\\wpbackbmp1 fehlt.blb}x\\par}", false, 1},
    };
    for (const Case& c : cases) {
        doc = std::make_unique<Document>();
        reader = std::make_unique<TWPRTFReader>(&doc->doc);
        reader->SetOptions(QStringLiteral("RTF"));
        reader->FLoadPath = dir.path() + QLatin1Char('/');
        QByteArray in = c.rtf;
        QBuffer buf(&in);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = reader->Parse(&buf);
        ASSERT_NE(block, nullptr);
        TParagraph* p = block->_FFirstPar();
        ASSERT_NE(p, nullptr) << c.rtf;
        auto* blob = dynamic_cast<testing::BlobObject*>(p->BackgroundImage());
        EXPECT_EQ(blob != nullptr, c.loaded) << c.rtf;
        if (blob) {
            EXPECT_EQ(blob->Bytes, QByteArray("XYZ"));
        }
        EXPECT_EQ(p->BackgroundImageMode().bits(), c.mode) << c.rtf;
    }
}

} // namespace
} // namespace verbora
