// Tables nested deeper than the reader keeps apart (64 levels) read from
// RTF, written as RTF and read again: the tree comes back as the first
// reading made it, with the text of every level.
#include "document_dump.h"
#include "format_fixture.h"

#include "engine/formats/rtf_reader.h"
#include "engine/model/paragraph.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::Document;
using testing::DumpEntries;
using testing::ReadAs;
using testing::WriteAs;

// Each paragraph in the order of the tree as document_dump.h shows it
// (depth, kind and text), one a line, without the carriage returns of
// the text.
QString Tree(TWPRTFDataBlock* block) {
    QString out;
    for (const QString& entry : DumpEntries(block ? block->FirstPar() : nullptr))
        out += entry + QLatin1Char('\n');
    return out.remove(QChar(13));
}

// Whether a line of `tree` has exactly `text` after its depth and kind.
bool HasLineOf(const QString& tree, const QString& text) {
    static const QRegularExpression kLine(QStringLiteral("^ *([a-z0-9]+:)?(.*)$"));
    for (const QString& line : tree.split(QLatin1Char('\n')))
        if (kLine.match(line).captured(2) == text) return true;
    return false;
}

int TableLevels(TWPRTFDataBlock* block) {
    int most = 0;
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next()) {
        int levels = 0;
        for (TParagraph* q = p; q; q = q->ParentPar())
            if (q->ParagraphType() == wpIsTable) ++levels;
        most = std::max(most, levels);
    }
    return most;
}

// `depth` tables, each in the one cell of the table around it, each cell
// with the text "Lk" before the table it holds. With `started` the tables
// are also marked with "\tblstart" and "\tblend", as the writer marks them;
// with `inner` the deepest cell holds one more table, marked so alone.
QByteArray Nested(int depth, bool started, bool inner = false) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int k = 1; k <= depth; ++k) {
        if (started)
            rtf += "\\pard\\intbl\\itap" + QByteArray::number(k - 1) + "\\tblstart" +
                   QByteArray::number(k);
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(k) + " L" + QByteArray::number(k) +
               "\\par\n";
    }
    if (inner)
        rtf += "\\pard\\tblstart1\\trowd\\cellx1000\\pard\\intbl inner\\cell\\row\\tblend1\n";
    for (int k = depth; k >= 1; --k) {
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(k) + " E" + QByteArray::number(k);
        if (k > 1) {
            rtf +=
                "\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}";
        } else {
            rtf += "\\cell\\trowd\\cellx2000\\row";
        }
        if (started) rtf += "\\tblend" + QByteArray::number(k);
        rtf += "\n";
    }
    return rtf + "\\pard after\\par}";
}

class RtfDeepTablesReread : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

TEST_F(RtfDeepTablesReread, NestingComesBackAtItsDepths) {
    struct Case {
        int depth;
        bool started;
        bool inner;
    };
    const Case cases[] = {{63, false, false},  {64, false, false}, {65, false, false},
                          {100, false, false}, {63, true, false},  {64, true, false},
                          {65, true, false},   {100, true, false}, {63, false, true},
                          {64, false, true},   {65, false, true},  {100, false, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.depth) +
                                 (c.started ? " levels with table marks" : " levels") +
                                 (c.inner ? ", one marked table in the deepest cell" : "");
        Document doc;
        TWPRTFDataBlock* first =
            ReadAs(doc.doc, Nested(c.depth, c.started, c.inner), QStringLiteral("RTF"));
        ASSERT_TRUE(first) << what;
        const QString tree = Tree(first);
        // The marked table lies where the reader's own count of levels puts
        // it, but never below the deepest level.
        if (c.inner)
            EXPECT_LE(TableLevels(first), TWPRTFReader::kMaxTableLevels) << what;
        else
            EXPECT_EQ(TableLevels(first), std::min(c.depth, int(TWPRTFReader::kMaxTableLevels)))
                << what;
        if (c.inner) {
            EXPECT_TRUE(HasLineOf(tree, QStringLiteral("inner"))) << what;
        }
        // No level's text is lost to the cap.
        for (int k = 1; k <= c.depth; ++k) {
            EXPECT_TRUE(HasLineOf(tree, QStringLiteral("L%1").arg(k))) << what << " L" << k;
            EXPECT_TRUE(HasLineOf(tree, QStringLiteral("E%1").arg(k))) << what << " E" << k;
        }
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"), first);
        Document back;
        TWPRTFDataBlock* again = ReadAs(back.doc, written, QStringLiteral("RTF"));
        ASSERT_TRUE(again) << what;
        EXPECT_EQ(Tree(again).toStdString(), tree.toStdString()) << what;
    }
}

// `depth` tables, each in the one cell of the table around it; the
// deepest row has two cells: "K" with a report group "G" after it, which
// ends the cell, and "B".
QByteArray GroupEndingDeepestCell(int depth) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\intbl\\itap" +
                     QByteArray::number(depth) + " K\\par{\\*\\wpmergepar 0;x}\\wpmergestart G";
    if (depth == 1)
        return rtf +
               "\\cell\\pard\\intbl B\\cell\\trowd\\cellx1000\\cellx2000\\row\\pard after\\par}";
    rtf += "\\nestcell\\pard\\intbl\\itap" + QByteArray::number(depth) +
           " B\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{"
           "\\nonesttables\\par}\n";
    for (int k = depth - 1; k >= 2; --k)
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(k) +
               "\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}\n";
    return rtf + "\\pard\\intbl\\itap1\\cell\\trowd\\cellx2000\\row\\pard after\\par}";
}

// The paragraph whose text is `text`, in the order of the tree.
TParagraph* ParWithText(TWPRTFDataBlock* block, const QString& text) {
    for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next())
        if (p->Text() == text) return p;
    return nullptr;
}

// Whether the group "G" ends the cell "K" and the cell "B" follows that
// cell in its row, the tables nested `depth` levels deep (at most as deep
// as the reader keeps them apart).
void ExpectGroupInItsRow(TWPRTFDataBlock* block, int depth, const std::string& what) {
    ASSERT_TRUE(block) << what;
    TParagraph* k = ParWithText(block, QStringLiteral("K"));
    TParagraph* g = ParWithText(block, QStringLiteral("G"));
    TParagraph* b = ParWithText(block, QStringLiteral("B"));
    ASSERT_TRUE(k && g && b) << what;
    EXPECT_EQ(TableLevels(block), std::min(depth, int(TWPRTFReader::kMaxTableLevels))) << what;
    EXPECT_EQ(g->ParagraphType(), wpIsReportGroup) << what;
    EXPECT_EQ(g->ParentPar(), k) << what;
    EXPECT_EQ(k->NextPar(), b) << what;
}

// A report group that ends a cell belongs to the cell's text: the next cell
// of the row stays in it, at every depth up to the deepest level the reader
// keeps apart and beyond, as read and when written and read again.
TEST_F(RtfDeepTablesReread, GroupEndingTheDeepestCellKeepsItsRow) {
    for (const int depth : {1, 2, 64, 66}) {
        const std::string what = std::to_string(depth) + " levels";
        Document doc;
        TWPRTFDataBlock* first =
            ReadAs(doc.doc, GroupEndingDeepestCell(depth), QStringLiteral("RTF"));
        ExpectGroupInItsRow(first, depth, what);
        const QByteArray written = WriteAs(doc.doc, QStringLiteral("RTF"), first);
        Document back;
        TWPRTFDataBlock* again = ReadAs(back.doc, written, QStringLiteral("RTF"));
        ExpectGroupInItsRow(again, depth, what + ", written and read again");
        EXPECT_EQ(Tree(again).toStdString(), Tree(first).toStdString()) << what;
    }
}

} // namespace
} // namespace verbora
