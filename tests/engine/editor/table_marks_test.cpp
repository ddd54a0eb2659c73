// Formatting marks beside tables as the editor shows them ("¶" after each
// paragraph, "¤" after each cell's text): plain tables, cells merged across
// and down (as this program and as LibreOffice write them) and the same
// after a round trip through the program's own format. A table's frame is
// no paragraph of its own and gets no mark. KESTO_LOOKS_PNG=<folder> keeps
// each page there to look at.
#include "document_looks_fixture.h"

#include "engine/document/virt_page.h"
#include "platform/graphics/canvas.h"

#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using testing::LoadedDocument;

// A grid of `rows` x `cols` bordered cells in RTF; the cell at (row, col)
// covers `rowSpan` x `colSpan` cells ("clvmgf"/"clvmrg", "clmgf"/"clmrg"),
// shaded; a paragraph after the table.
QByteArray GridRtf(int rows, int cols, int row, int col, int rowSpan, int colSpan) {
    auto start = [&](int r, int c) { return r == row && c == col; };
    auto covered = [&](int r, int c) {
        return r >= row && r < row + rowSpan && c >= col && c < col + colSpan && !start(r, c);
    };
    QByteArray s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                   "{\\colortbl;\\red255\\green255\\blue0;}\\fs20\\pard Davor\\par\n";
    const QByteArray box = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                           "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    for (int r = 0; r < rows; ++r) {
        s += "\\trowd";
        for (int c = 0; c < cols; ++c) {
            const bool inBlock = start(r, c) || covered(r, c);
            if (inBlock && rowSpan > 1) s += r == row ? "\\clvmgf" : "\\clvmrg";
            if (inBlock && colSpan > 1) s += c == col ? "\\clmgf" : "\\clmrg";
            if (inBlock) s += "\\clcbpat1";
            s += box + "\\cellx" + QByteArray::number((c + 1) * 1440);
        }
        s += "\n\\pard\\intbl\\fs20 ";
        for (int c = 0; c < cols; ++c) {
            if (start(r, c))
                s += "Block";
            else if (!covered(r, c))
                s += "Z" + QByteArray::number(r) + QByteArray::number(c);
            s += "\\cell ";
        }
        s += "\\row\n";
    }
    s += "\\pard Danach\\par}";
    return s;
}

TEST(TableMarks, TheFrameOfATableGetsNoParagraphMark) {
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    const Case cases[] = {
        {"plain 3 x 3", GridRtf(3, 3, 0, 0, 1, 1)},
        {"block of 2 x 2", GridRtf(3, 3, 0, 0, 2, 2)},
        {"merged down over three rows", GridRtf(3, 3, 0, 1, 3, 1)},
        {"merged across two columns", GridRtf(3, 3, 1, 0, 1, 2)},
        {"LibreOffice's merged cells",
         LoadedDocument::SourceFile(QStringLiteral("tests/peers/looks/merged-cells.rtf"))},
    };
    for (const Case& c : cases)
        for (const bool native : {false, true}) {
            const std::string name = std::string(c.name) + (native ? ", own format" : ", RTF");
            SCOPED_TRACE(name);
            ASSERT_FALSE(c.rtf.isEmpty());
            QByteArray data = c.rtf;
            if (native) {
                LoadedDocument read(c.rtf, QStringLiteral("RTF"));
                ASSERT_TRUE(read.loaded());
                data = read.edit().AsANSIString(QStringLiteral("VERBORA"));
            }
            LoadedDocument doc(data, native ? QStringLiteral("VERBORA") : QStringLiteral("RTF"));
            ASSERT_TRUE(doc.loaded());
            // The marks as the editor's desktop shows them.
            doc.edit().SetViewOptions({wpShowCR});
            QString png = QString::fromStdString(name);
            png.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            auto page = doc.Paint(0, {wppShowSymbolsOptional}, QStringLiteral("marks_") + png);
            // The page's tables, their paragraphs and cells outside them.
            const TWPVirtPage* pg = doc.edit().Memo()->Body()->GetAPage(0);
            ASSERT_NE(pg, nullptr);
            std::vector<QRect> tables;
            int paragraphs = 0, cells = 0;
            for (int32_t i = 0; i < pg->LineCount(); ++i) {
                const TWPVirtPageImageLineRef* l = pg->LineAt(i);
                if (!l->Par) continue;
                if (l->Par->ParagraphType() == wpIsTable)
                    tables.push_back(QRect(l->x, l->Y, l->w, l->h));
                else if (l->lineflags & WPLineFlagFrame)
                    continue;
                else if (l->Par->ParentTable())
                    cells += l->Par->CharCount > 0 && l->LineNr + 1 == int(l->Par->Lines.size());
                else
                    paragraphs += l->LineNr + 1 == int(l->Par->Lines.size());
            }
            ASSERT_FALSE(tables.empty());
            int pilcrows = 0, cellMarks = 0;
            for (const CanvasRecord* r : LoadedDocument::Records(*page, CanvasOp::Text)) {
                const kesto::platform::PlacedText& t = r->placed();
                if (t.run.text == QStringLiteral("\u00B6")) {
                    ++pilcrows;
                    for (const QRect& table : tables)
                        EXPECT_FALSE(table.contains(t.run.origin))
                            << "a paragraph mark at " << t.run.origin.x() << "," << t.run.origin.y()
                            << " inside a table";
                }
                if (t.run.text == QStringLiteral("\u00A4")) ++cellMarks;
            }
            // One mark for each paragraph outside the tables, one for each
            // cell holding text (empty cells of LibreOffice's file too).
            EXPECT_EQ(pilcrows, paragraphs);
            EXPECT_GE(cellMarks, cells);
        }
}

} // namespace
} // namespace verbora
