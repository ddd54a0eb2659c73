// Merged cells as read from RTF and from the native format, laid out and
// painted: a cell merged down over two and three rows, across two and five
// columns, and a block of 2 x 2 cells. The merged cell's frame covers its
// whole block from its first row, its text stands there, the covered cells
// get no frame and no text, and on the painted page the block's shading and
// its borders reach its last row (kept as /tmp/kesto_merge_*.png and .pdf
// for a look).
#include "../layout/paint_fixture.h"
#include "format_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/table_format.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A grid of `rows` x `cols` cells of 720 twips (300 pixels at 600 dpi);
// the cell at (row, col) covers `rowSpan` x `colSpan` cells.
struct MergeCase {
    const char* name;
    int rows, cols;
    int row, col, rowSpan, colSpan;
    bool Covered(int r, int c) const {
        return r >= row && r < row + rowSpan && c >= col && c < col + colSpan &&
               !(r == row && c == col);
    }
    bool Start(int r, int c) const { return r == row && c == col; }
};

constexpr int CellTw = 720;
constexpr int CellPx = 300;

// Text of a cell: "M" for the merged one, nothing for covered ones.
QString CellText(const MergeCase& m, int r, int c) {
    if (m.Start(r, c)) return QStringLiteral("M");
    if (m.Covered(r, c)) return QString();
    return QStringLiteral("r%1c%2").arg(r).arg(c);
}

// The RTF a word processor writes for the grid: "clvmgf"/"clvmrg" for the
// vertical merge, "clmgf"/"clmrg" for the horizontal one; every cell of
// the block shaded (colour 1), every cell with a border all round.
QByteArray RtfOf(const MergeCase& m) {
    QByteArray s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                   "{\\colortbl;\\red255\\green255\\blue0;}\\fs20\n";
    const QByteArray box = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                           "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    for (int r = 0; r < m.rows; ++r) {
        s += "\\trowd";
        for (int c = 0; c < m.cols; ++c) {
            const bool inBlock = m.Start(r, c) || m.Covered(r, c);
            if (inBlock && m.rowSpan > 1) s += r == m.row ? "\\clvmgf" : "\\clvmrg";
            if (inBlock && m.colSpan > 1) s += c == m.col ? "\\clmgf" : "\\clmrg";
            if (inBlock) s += "\\clcbpat1";
            s += box + "\\cellx" + QByteArray::number((c + 1) * CellTw);
        }
        s += "\n\\pard\\intbl\\fs20 ";
        for (int c = 0; c < m.cols; ++c)
            s += CellText(m, r, c).toLatin1() + "\\cell ";
        s += "\\row\n";
    }
    s += "\\pard Danach\\par}";
    return s;
}

// The same grid built in the model and written in the native format.
QByteArray NativeOf(const MergeCase& m) {
    Document d;
    TWPRTFDataBlock* body = d.body();
    TParagraph* table = body->FirstPar();
    table->SetParagraphType(wpIsTable);
    table->ASet(WPAT_BoxWidth, m.cols * CellTw);
    const int32_t yellow = d.props()->AddColor(0x00FFFF);
    for (int r = 0; r < m.rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < m.cols; ++c) {
            TParagraph* cell = row->AppendNewCell(true);
            cell->InsertQuickly(0, CellText(m, r, c), 0);
            cell->ASet(WPAT_COLWIDTH, CellTw);
            cell->ASet(WPAT_BorderFlags, 15);
            if (m.Covered(r, c) && r > m.row) cell->prop.insert(paprRowMerge);
            if (m.Covered(r, c) && c > m.col) cell->prop.insert(paprColMerge);
            if (m.Start(r, c) || m.Covered(r, c)) cell->ASet(WPAT_BGColor, yellow);
        }
    }
    body->AppendNewPar(true)->InsertQuickly(0, QStringLiteral("Danach"), 0);
    return WriteAs(d.doc, QStringLiteral("VERBORA"));
}

// The document and format units start before the page's layout, as the
// program starts them (the test holds a FormatUnits).
class MergedPage : public PaintFixture {
public:
    // Measured by the fixed-metric device, or with the font files where
    // the page is looked at.
    enum class Metrics { Fixed, FontFiles };
    MergedPage(const QByteArray& data, const QString& format, Metrics metrics = Metrics::Fixed) {
        TWPRTFDataBlock* read = ReadAs(doc, data, format);
        if (read && read != body) {
            body = read;
            engine.SetDisplayedText(body);
        }
        if (metrics == Metrics::FontFiles) engine.Device = &Device;
        // A5 landscape with margins of half an inch (300 pixels).
        TTextHeader* h = doc.Header();
        h->SetPageWidth(PageWTw);
        h->SetPageHeight(PageHTw);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                         &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
            (h->*set)(720);
        Layout();
    }
    static constexpr int PageWTw = 8391, PageHTw = 5953;
    kesto::platform::FontFileMeasureDevice Device;
    // The cell paragraph with text `s` (nullptr when none).
    TParagraph* CellWith(const QString& s) const {
        for (TParagraph* p = body->FirstPar(); p; p = p->Next())
            if (p->prop.contains(paprIsTable) && p->ParagraphType() == wpIsSTDPar && p->Text() == s)
                return p;
        return nullptr;
    }
    TParagraph* CellAt(int r, int c) const {
        TParagraph* table = body->FirstPar();
        while (table && table->ParagraphType() != wpIsTable)
            table = table->NextPar();
        TParagraph* row = table ? table->ChildPar() : nullptr;
        for (int i = 0; row && i < r; ++i)
            row = row->NextPar();
        TParagraph* cell = row ? row->ChildPar() : nullptr;
        for (int i = 0; cell && i < c; ++i)
            cell = cell->NextPar();
        return cell;
    }
    std::vector<const TWPVirtPageImageLineRef*> Lines(const TParagraph* par, bool frames) const {
        std::vector<const TWPVirtPageImageLineRef*> out;
        const TWPVirtPage* pg = body->GetAPage(0);
        for (int32_t i = 0; pg && i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if (l->Par == par && ((l->lineflags & WPLineFlagFrame) != 0) == frames)
                out.push_back(l);
        }
        return out;
    }
};

const MergeCase kCases[] = {
    {"rowspan 2", 3, 3, 0, 0, 2, 1},
    {"rowspan 3", 3, 3, 0, 1, 3, 1},
    {"colspan 2", 3, 3, 1, 0, 1, 2},
    {"colspan 5", 2, 5, 0, 0, 1, 5},
    {"block 2x2", 3, 3, 0, 0, 2, 2},
    {"block 2x2 lower right", 3, 3, 1, 1, 2, 2},
    {"rowspan 2 last column", 3, 3, 1, 2, 2, 1},
};

} // namespace

TEST(TableMergesPaint, MergedCellsCoverTheirBlockFromItsFirstRow) {
    FormatUnits units;
    for (const MergeCase& m : kCases)
        for (const QString& format : {QStringLiteral("RTF"), QStringLiteral("VERBORA")}) {
            SCOPED_TRACE(std::string(m.name) + " " + format.toStdString());
            MergedPage f(format == QLatin1String("RTF") ? RtfOf(m) : NativeOf(m), format);
            ASSERT_NE(f.body, nullptr);
            ASSERT_EQ(f.body->_PageListCount(), 1);
            // The frames of a cell that is not covered, per grid position.
            const TWPVirtPageImageLineRef* start = nullptr;
            std::vector<std::vector<const TWPVirtPageImageLineRef*>> frames(
                size_t(m.rows), std::vector<const TWPVirtPageImageLineRef*>(size_t(m.cols)));
            for (int r = 0; r < m.rows; ++r)
                for (int c = 0; c < m.cols; ++c) {
                    TParagraph* cell = f.CellAt(r, c);
                    ASSERT_NE(cell, nullptr) << r << "," << c;
                    const auto fr = f.Lines(cell, true);
                    if (m.Covered(r, c)) {
                        // A covered cell shows neither a frame nor a line.
                        EXPECT_TRUE(fr.empty()) << r << "," << c;
                        EXPECT_TRUE(f.Lines(cell, false).empty()) << r << "," << c;
                        continue;
                    }
                    ASSERT_EQ(fr.size(), 1u) << r << "," << c;
                    frames[size_t(r)][size_t(c)] = fr.front();
                    if (m.Start(r, c)) start = fr.front();
                }
            ASSERT_NE(start, nullptr);
            // The rows and columns of the grid from the frames of the cells
            // outside the block.
            auto rowTop = [&](int r) {
                for (int c = 0; c < m.cols; ++c)
                    if (frames[size_t(r)][size_t(c)] && !m.Start(r, c))
                        return frames[size_t(r)][size_t(c)]->Y;
                return -1;
            };
            auto rowBottom = [&](int r) {
                for (int c = 0; c < m.cols; ++c)
                    if (frames[size_t(r)][size_t(c)] && !m.Start(r, c))
                        return frames[size_t(r)][size_t(c)]->Y + frames[size_t(r)][size_t(c)]->h;
                return -1;
            };
            const int last = m.row + m.rowSpan - 1;
            if (m.cols > m.colSpan) {
                EXPECT_EQ(start->Y, rowTop(m.row));
                EXPECT_EQ(start->Y + start->h, rowBottom(last));
            }
            EXPECT_NEAR(start->w, m.colSpan * CellPx, m.col + m.colSpan == m.cols ? 8 : 1);
            int32_t tableLeft = start->x;
            for (const auto& row : frames)
                for (const TWPVirtPageImageLineRef* l : row)
                    if (l) tableLeft = std::min(tableLeft, l->x);
            EXPECT_NEAR(start->x - tableLeft, m.col * CellPx, 8);
            // Its text stands in its first row, inside its frame.
            const auto text = f.Lines(f.CellWith(QStringLiteral("M")), false);
            ASSERT_EQ(text.size(), 1u);
            EXPECT_GE(text.front()->Y, start->Y);
            EXPECT_LT(text.front()->Y, start->Y + 40);
            // Every text line of the page stands inside a frame of its own
            // cell or below the table: no stray lines beside the rows.
            const TWPVirtPage* pg = f.body->GetAPage(0);
            for (int32_t i = 0; i < pg->LineCount(); ++i) {
                const TWPVirtPageImageLineRef* l = pg->LineAt(i);
                if ((l->lineflags & WPLineFlagFrame) || !l->Par) continue;
                if (!l->Par->prop.contains(paprIsTable)) {
                    EXPECT_GE(l->Y, rowBottom(m.rows - 1)) << l->Par->Text().toStdString();
                    continue;
                }
                const auto own = f.Lines(l->Par, true);
                ASSERT_EQ(own.size(), 1u) << l->Par->Text().toStdString();
                EXPECT_GE(l->Y, own.front()->Y) << l->Par->Text().toStdString();
                EXPECT_LE(l->Y + l->h, own.front()->Y + own.front()->h)
                    << l->Par->Text().toStdString();
            }
        }
}

TEST(TableMergesPaint, TheBlockIsShadedAndFramedDownToItsLastRow) {
    FormatUnits units;
    for (const MergeCase& m : kCases)
        for (const QString& format : {QStringLiteral("RTF"), QStringLiteral("VERBORA")}) {
            SCOPED_TRACE(std::string(m.name) + " " + format.toStdString());
            MergedPage f(format == QLatin1String("RTF") ? RtfOf(m) : NativeOf(m), format,
                         MergedPage::Metrics::FontFiles);
            ASSERT_NE(f.body, nullptr);
            TParagraph* cell = f.CellWith(QStringLiteral("M"));
            ASSERT_NE(cell, nullptr);
            const auto fr = f.Lines(cell, true);
            ASSERT_EQ(fr.size(), 1u);
            const QRect block(fr.front()->x, fr.front()->Y, fr.front()->w, fr.front()->h);
            // 8391 x 5953 twips at 600 dpi.
            QImage img(3496, 2480, QImage::Format_ARGB32);
            img.fill(Qt::white);
            {
                kesto::platform::PainterCanvas canvas(img, 600, 600);
                TWPPagePaintRequest r = f.Request(&canvas, {wppWhiteIsTransparent});
                TWPPagePainter(f.link).PaintRTFPage(r);
            }
            const QString file = QStringLiteral("/tmp/kesto_merge_%1_%2")
                                     .arg(QString::fromLatin1(m.name).replace(' ', '_'), format);
            img.save(file + QStringLiteral(".png"));
            {
                // The same page painted into a PDF, as the export paints it.
                QPdfWriter writer(file + QStringLiteral(".pdf"));
                writer.setResolution(600);
                writer.setPageSize(
                    QPageSize(QSizeF(MergedPage::PageWTw / 20.0, MergedPage::PageHTw / 20.0),
                              QPageSize::Point));
                writer.setPageMargins(QMarginsF(0, 0, 0, 0));
                kesto::platform::PainterCanvas pdf(writer, kesto::platform::CanvasOutput::Pdf);
                TWPPagePaintRequest r = f.Request(&pdf, {wppOutputToPDF});
                TWPPagePainter(f.link).PaintRTFPage(r);
            }
            auto yellow = [](QColor c) {
                return c.red() > 200 && c.green() > 200 && c.blue() < 80;
            };
            auto dark = [](QColor c) { return c.lightness() < 100; };
            // Yellow fills the block's last row as much as its first.
            const int rowH = block.height() / m.rowSpan;
            auto yellowIn = [&](QRect r) {
                int n = 0;
                for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
                    for (int x = r.left() + 4; x < r.right() - 4; ++x)
                        if (yellow(img.pixelColor(x, y))) ++n;
                return n;
            };
            const QRect firstRow(block.left(), block.top(), block.width(), rowH);
            const QRect lastRow(block.left(), block.bottom() - rowH, block.width(), rowH);
            const int area = (block.width() - 8) * (rowH - 8);
            EXPECT_GT(yellowIn(firstRow), area / 2);
            EXPECT_GT(yellowIn(lastRow), area * 3 / 4);
            // No yellow outside the block.
            int outside = 0;
            const QRect around = block.adjusted(-1000, -1000, 1000, 1000).intersected(img.rect());
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x)
                    if (yellow(img.pixelColor(x, y)) &&
                        !block.adjusted(-4, -4, 4, 4).contains(x, y))
                        ++outside;
            EXPECT_EQ(outside, 0);
            // Its bottom border runs along its last row, its left and right
            // borders down all its rows, and no line crosses the block inside.
            auto darkRun = [&](QPoint from, QPoint step, int n) {
                int k = 0;
                for (int i = 0; i < n; ++i) {
                    const QPoint p = from + step * i;
                    for (int d = -3; d <= 3 && img.rect().contains(p); ++d) {
                        const QPoint q = step.x() ? p + QPoint(0, d) : p + QPoint(d, 0);
                        if (img.rect().contains(q) && dark(img.pixelColor(q))) {
                            ++k;
                            break;
                        }
                    }
                }
                return k;
            };
            EXPECT_GT(
                darkRun(QPoint(block.left() + 4, block.bottom()), QPoint(1, 0), block.width() - 8),
                (block.width() - 8) * 9 / 10);
            EXPECT_GT(
                darkRun(QPoint(block.left(), block.top() + 4), QPoint(0, 1), block.height() - 8),
                (block.height() - 8) * 9 / 10);
            EXPECT_GT(
                darkRun(QPoint(block.right(), block.top() + 4), QPoint(0, 1), block.height() - 8),
                (block.height() - 8) * 9 / 10)
                << "its right border";
            for (int k = 1; k < m.rowSpan; ++k)
                EXPECT_LT(
                    darkRun(QPoint(block.left() + block.width() / 2 + 20, block.top() + k * rowH),
                            QPoint(1, 0), 30),
                    10)
                    << "a row line inside the block";
        }
}
