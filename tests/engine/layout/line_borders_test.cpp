// Which sides of a line's border box are drawn: paragraphs with equal
// borders share one box, table cells leave a shared side to one of them,
// hidden table borders, grid lines, grey painting and double lines whose
// inner lines meet at the corners. The boxes are kept in
// /tmp/line_borders.png for a look.
#include "paint_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/border_lines.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::PenMode;
using kesto::platform::RecordingCanvas;

namespace {

const QColor BorderRed(255, 0, 0);
constexpr TColor BorderRedIndexColor = 0x0000FF; // $BBGGRR

TBorder FullBorder(int32_t colorIndex, int32_t type = 0, int32_t width = 15) {
    TBorder b;
    b.LineType = {BlEnabled, BlLeft, BlTop, BlRight, BLBottom};
    for (int i = 0; i < WPBrdLineCount; ++i) {
        b.BorderType[i] = type;
        b.BorderWidth[i] = width;
        b.BorderColor[i] = colorIndex;
    }
    return b;
}

// The border lines drawn in `color`: lines (thin borders) as their end
// points, bands (wide and double borders) as their rectangles.
struct Drawn {
    std::vector<std::pair<QPoint, QPoint>> lines;
    std::vector<QRect> bands;
    int Horizontal() const {
        int n = 0;
        for (const auto& l : lines)
            n += l.first.y() == l.second.y();
        return n;
    }
    int Vertical() const { return int(lines.size()) - Horizontal(); }
    bool HasHorizontalAt(int y) const {
        for (const auto& l : lines)
            if (l.first.y() == l.second.y() && l.first.y() == y) return true;
        return false;
    }
};

Drawn DrawnIn(const RecordingCanvas& c, const QColor& color) {
    Drawn d;
    for (const auto& r : c.records()) {
        if (r.op == CanvasOp::Line && r.pen.color == color) d.lines.emplace_back(r.from, r.to);
        if (r.op == CanvasOp::FillRect && r.color == color) d.bands.push_back(r.rect);
    }
    return d;
}

struct BorderFixture : PaintFixture {
    int32_t red = props()->AddColor(BorderRedIndexColor);
    TParagraph* Par(const QString& text, const TBorder& b) {
        TParagraph* p = AddPar(text);
        p->ASetBorder(b);
        return p;
    }
    // A table of `rows` rows of `cols` cells, every cell with border b.
    TParagraph* Table(int rows, int cols, const TBorder& b) {
        TParagraph* t = body->FirstPar();
        t->SetParagraphType(wpIsTable);
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = t->AppendNewRow(true);
            for (int c = 0; c < cols; ++c) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, QStringLiteral("r%1c%2").arg(r).arg(c), 0);
                cell->ASetBorder(b);
            }
        }
        return t;
    }
    static TParagraph* Cell(TParagraph* table, int r, int c) {
        TParagraph* row = table->ChildPar();
        for (int i = 0; row && i < r; ++i)
            row = row->NextPar();
        TParagraph* cell = row ? row->ChildPar() : nullptr;
        for (int i = 0; cell && i < c; ++i)
            cell = cell->NextPar();
        return cell;
    }
    // The box line of a cell on page 0.
    const TWPVirtPageImageLineRef* Box(const TParagraph* cell) {
        TWPVirtPage* page = body->GetAPage(0);
        for (int32_t i = 0; i < page->LineCount(); ++i)
            if (page->LineAt(i)->Par == cell && (page->LineAt(i)->lineflags & 0x10))
                return page->LineAt(i);
        return nullptr;
    }
    // Gives `cell` a top line of another look than the others' (thicker).
    void OtherTopLine(TParagraph* cell) {
        TBorder thick = FullBorder(red);
        thick.BorderWidth[brdTop] = 14;
        cell->ASetBorder(thick);
    }
    // Whether a line is drawn along the bottom of the cell's box on page 0.
    bool BottomDrawn(const Drawn& d, const TParagraph* cell) {
        const TWPVirtPageImageLineRef* box = Box(cell);
        EXPECT_TRUE(box);
        return box && d.HasHorizontalAt(box->Y + box->h + box->extrah - 1);
    }
};

} // namespace

// Paragraphs: equal neighbours (or, grouped by style, neighbours of one
// style) make one box; the kind none draws nothing, dotted (5) and hairline
// (7) borders are thin lines, dashed ones (6) dashes.
TEST(LineBorders, ParagraphBoxes) {
    struct Case {
        const char* what;
        int32_t type, secondWidth;
        bool groupByStyle;
        const char *firstStyle, *secondStyle;
        int horizontal, vertical;
        bool dashes = false; // drawn as filled dashes
    } const cases[] = {
        {"equal borders make one box", 0, 15, false, nullptr, nullptr, 2, 4},
        {"different widths make two boxes", 0, 14, false, nullptr, nullptr, 4, 4},
        {"one style makes one box when grouped by style", 0, 14, true, "A", "A", 2, 4},
        {"two styles make two boxes when grouped by style", 0, 14, true, "A", "B", 4, 4},
        {"equal borders of two styles grouped by style", 0, 15, true, "A", "B", 4, 4},
        {"kind 1 (none)", 1, 15, false, nullptr, nullptr, 0, 0},
        {"kind 5 (dotted)", 5, 15, false, nullptr, nullptr, 2, 4},
        {"kind 6 (dashed)", 6, 15, false, nullptr, nullptr, 0, 0, true},
        {"kind 7 (hairline)", 7, 15, false, nullptr, nullptr, 2, 4},
    };
    for (const Case& c : cases) {
        BorderFixture f;
        TParagraph* a = f.Par(QStringLiteral("Erster Absatz"), FullBorder(f.red, c.type));
        TParagraph* b =
            f.Par(QStringLiteral("Zweiter Absatz"), FullBorder(f.red, c.type, c.secondWidth));
        for (const char* name : {"A", "B"})
            f.props()->ParStyles()->AddStyle(QLatin1String(name));
        if (c.firstStyle) a->SetStyle(QLatin1String(c.firstStyle));
        if (c.secondStyle) b->SetStyle(QLatin1String(c.secondStyle));
        ASSERT_EQ(a->Style() != 0, c.firstStyle != nullptr) << c.what;
        f.Layout();
        f.link.GroupByStyle = c.groupByStyle;
        const Drawn d = DrawnIn(*f.Paint(), BorderRed);
        EXPECT_EQ(d.Horizontal(), c.horizontal) << c.what;
        EXPECT_EQ(d.Vertical(), c.vertical) << c.what;
        EXPECT_EQ(d.bands.empty(), !c.dashes) << c.what;
        if (c.horizontal == 2) {
            // The box's top is the first paragraph's, its bottom the second's.
            const TWPVirtPageImageLineRef* first = f.Line(0, 0);
            const TWPVirtPageImageLineRef* second = f.Line(0, 1);
            EXPECT_TRUE(d.HasHorizontalAt(first->Y)) << c.what;
            EXPECT_TRUE(d.HasHorizontalAt(second->Y + second->h + second->extrah - 1)) << c.what;
        }
    }
}

// Only the filter paragraph's borders are drawn; in grey mode every border
// is grey; a paragraph after a text box has no top line.
TEST(LineBorders, FilterGreyAndTextBox) {
    {
        BorderFixture f;
        f.Par(QStringLiteral("eins"), FullBorder(f.red));
        TParagraph* second = f.Par(QStringLiteral("zwei"), FullBorder(f.red, 0, 14));
        f.Layout();
        f.link.FilterPar = second;
        const Drawn d = DrawnIn(*f.Paint(), BorderRed);
        EXPECT_EQ(d.Horizontal(), 2);
        EXPECT_EQ(d.Vertical(), 2);
        const TWPVirtPageImageLineRef* line = f.Line(0, 1);
        EXPECT_TRUE(d.HasHorizontalAt(line->Y));
    }
    {
        BorderFixture f;
        f.Par(QStringLiteral("grau"), FullBorder(f.red));
        f.Layout();
        auto canvas = f.Paint({wppGrayAll});
        EXPECT_TRUE(DrawnIn(*canvas, BorderRed).lines.empty());
        EXPECT_EQ(DrawnIn(*canvas, QColor(0x80, 0x80, 0x80)).lines.size(), 4u);
    }
    {
        BorderFixture f;
        f.body->FirstPar()->SetParagraphType(wpIsTextBoxPar);
        f.body->FirstPar()->InsertQuickly(0, QStringLiteral("Kasten"), 0);
        TParagraph* after = f.body->FirstPar()->AppendNewPar(true);
        after->InsertQuickly(0, QStringLiteral("danach"), 0);
        after->ASetBorder(FullBorder(f.red));
        f.Layout();
        const Drawn d = DrawnIn(*f.Paint(), BorderRed);
        EXPECT_EQ(d.Horizontal(), 1); // the bottom only
        EXPECT_EQ(d.Vertical(), 2);
    }
}

// Table cells: a side shared with an equal neighbour is drawn once; hidden
// table borders go on the desktop or on paper as asked; grid lines show
// where a cell has no border.
TEST(LineBorders, CellSides) {
    struct Case {
        const char* what;
        TWPHideTableBordersMode hide;
        TWPPaintModes modes;
        bool secondCellOther; // the right cell's left border differs
        int lines;            // border lines drawn in red
        int gridLines;
    } const cases[] = {
        // 2 x 2 cells: every cell draws left and top; right only where no
        // equal neighbour follows, bottom only in the last row.
        {"shared sides once", wpDontHide, {}, false, 2 * 4 + 2 + 2, 0},
        {"unequal neighbour keeps its right side", wpDontHide, {}, true, 2 * 4 + 2 + 2 + 2, 0},
        {"hidden on screen, painted on the desktop",
         wpHideOnScreen,
         {wppInPaintDesktop},
         false,
         0,
         0},
        {"hidden on screen, printed", wpHideOnScreen, {wppOutputToPrinter}, false, 12, 0},
        {"hidden on the printer, printed", wpHideOnPrinter, {wppOutputToPrinter}, false, 0, 0},
        {"hidden on the printer, on the desktop",
         wpHideOnPrinter,
         {wppInPaintDesktop},
         false,
         12,
         0},
        {"always hidden", wpHideAlways, {}, false, 0, 0},
        {"hidden with grid lines", wpHideAlways, {wppShowGridlines}, false, 0, 16},
    };
    for (const Case& c : cases) {
        BorderFixture f;
        TParagraph* t = f.Table(2, 2, FullBorder(f.red));
        if (c.secondCellOther)
            for (int r = 0; r < 2; ++r) {
                TBorder b = FullBorder(f.red);
                b.BorderWidth[brdLeft] = 14;
                BorderFixture::Cell(t, r, 1)->ASetBorder(b);
            }
        f.Layout();
        f.link.HideTableBorders = c.hide;
        f.link.GridColor = 0x00FF00;
        auto canvas = f.Paint(c.modes);
        const Drawn d = DrawnIn(*canvas, BorderRed);
        EXPECT_EQ(int(d.lines.size()), c.lines) << c.what;
        int grid = 0;
        for (const auto& r : canvas->records())
            if (r.op == CanvasOp::Line && r.pen.color == QColor(0, 255, 0)) {
                ++grid;
                EXPECT_EQ(r.pen.mode, PenMode::Mask) << c.what;
            }
        EXPECT_EQ(grid, c.gridLines) << c.what;
    }
}

// The bottom line of a cell is left to the row below on the same page,
// unless that cell's top line differs; a vertically merged cell closes
// with its merge end's bottom line.
TEST(LineBorders, CellBottomFromTheRowBelow) {
    BorderFixture f;
    TParagraph* t = f.Table(3, 1, FullBorder(f.red));
    // The last row's top line is thicker: the middle row keeps its bottom.
    f.OtherTopLine(BorderFixture::Cell(t, 2, 0));
    f.Layout();
    const Drawn d = DrawnIn(*f.Paint(), BorderRed);
    EXPECT_FALSE(f.BottomDrawn(d, BorderFixture::Cell(t, 0, 0)));
    EXPECT_TRUE(f.BottomDrawn(d, BorderFixture::Cell(t, 1, 0)));
}

// Rows with other cell edges (a cell over two below it, as other programs
// write a merged block): the line between them is drawn once, by the row
// below, when the cells below stand exactly under the cell and have the
// same top lines; a cell below that reaches past its edge, or a top line
// of another look, leaves the cell its own bottom line.
TEST(LineBorders, CellBottomOverCellsOfOtherEdges) {
    struct Case {
        const char* what;
        std::vector<int32_t> upper, lower; // cell widths in twips
        bool otherTop;                     // the second cell below has another top line
        bool bottomDrawn;                  // by the first cell above
    } const cases[] = {
        {"two cells under one", {2000, 1000}, {1000, 1000, 1000}, false, false},
        {"a cell below crosses its edge", {2000, 1000}, {1500, 1500}, false, true},
        {"a top line of another look", {2000, 1000}, {1000, 1000, 1000}, true, true},
        {"the same edges", {2000, 1000}, {2000, 1000}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorderFixture f;
        TParagraph* t = f.body->FirstPar();
        t->SetParagraphType(wpIsTable);
        for (const auto* widths : {&c.upper, &c.lower}) {
            TParagraph* row = t->AppendNewRow(true);
            for (int32_t w : *widths) {
                TParagraph* cell = row->AppendNewCell(true);
                cell->InsertQuickly(0, QStringLiteral("x"), 0);
                cell->ASetBorder(FullBorder(f.red));
                cell->ASet(WPAT_COLWIDTH, w);
            }
        }
        if (c.otherTop) f.OtherTopLine(BorderFixture::Cell(t, 1, 1));
        f.Layout();
        EXPECT_EQ(f.BottomDrawn(DrawnIn(*f.Paint(), BorderRed), BorderFixture::Cell(t, 0, 0)),
                  c.bottomDrawn);
    }
}

// A row broken at the page end keeps its bottom line on the page unless
// the pages follow one another without gaps; the part on the next page
// then has no top line either.
TEST(LineBorders, RowsBrokenAtThePageEnd) {
    struct Case {
        int32_t layoutMode;
        bool bottomOnFirstPage, topOnSecondPage;
    } const cases[] = {{0, false, false}, {3, true, true}, {6, true, true}};
    for (const Case& c : cases) {
        BorderFixture f;
        TParagraph* t = f.Table(1, 1, FullBorder(f.red));
        TParagraph* cell = BorderFixture::Cell(t, 0, 0);
        QString text;
        for (int i = 0; i < 45; ++i)
            text += QStringLiteral("Zeile%1\n").arg(i);
        cell->SetText(text);
        f.Layout();
        ASSERT_GE(f.body->_PageListCount(), 2);
        f.link.LayoutMode = c.layoutMode;
        const Drawn one = DrawnIn(*f.Paint({}, -1, -1, 0), BorderRed);
        const Drawn two = DrawnIn(*f.Paint({}, -1, -1, 1), BorderRed);
        EXPECT_EQ(one.Horizontal(), c.bottomOnFirstPage ? 2 : 1) << c.layoutMode;
        EXPECT_EQ(two.Horizontal(), c.topOnSecondPage ? 2 : 1) << c.layoutMode;
    }
}

// Double lines (kinds 2 and 4): the outer line runs the full side, the
// inner one ends at the inner line of the neighbouring side.
TEST(LineBorders, DoubleLinesMeetAtTheirInnerLines) {
    for (int32_t type : {2, 4}) {
        BorderFixture f;
        f.Par(QStringLiteral("doppelt"), FullBorder(f.red, type, 30));
        f.Layout();
        auto canvas = f.Paint();
        const Drawn d = DrawnIn(*canvas, BorderRed);
        ASSERT_EQ(d.bands.size(), 8u) << type;
        const TWPVirtPageImageLineRef* line = f.Line(0, 0);
        // The box stands at the text area's edges; the text lies inside it
        // by the padding that holds the lines.
        const int32_t padL = line->Par->PaddingL(), padR = line->Par->PaddingR();
        ASSERT_GT(padL, 0) << type;
        const QRect box(line->x - padL, line->Y, line->w + padL + padR, line->h + line->extrah);
        // The band thickness o and one line's thickness t as drawn.
        const int o = std::max(
            1, std::min(kesto::platform::MulDivTrunc(BorderLineMinWidth(type, 30), 600, 1440),
                        box.height()));
        const int t = type == 2 ? std::max(1, o / 3) : std::max(1, o / 5);
        const int inset = o - t;
        bool outerLeft = false, innerLeft = false, outerTop = false, innerTop = false;
        for (const QRect& r : d.bands) {
            if (r.left() == box.left() && r.width() == t && r.top() == box.top() &&
                r.height() == box.height())
                outerLeft = true;
            if (r.left() == box.left() + inset && r.width() == t && r.top() == box.top() + inset &&
                r.height() == box.height() - 2 * inset)
                innerLeft = true;
            if (r.top() == box.top() && r.height() == t && r.width() == box.width())
                outerTop = true;
            if (r.top() == box.top() + inset && r.left() == box.left() + inset &&
                r.width() == box.width() - 2 * inset)
                innerTop = true;
        }
        EXPECT_TRUE(outerLeft && innerLeft && outerTop && innerTop) << type;
    }
}

// In the PDF the shading of each line reaches a little below it, so that
// the fills of the lines one below the other leave no hairline gap; where
// the shading ends it ends where its box or its text does. The last line's
// fill reached a point below a box's bottom line and into the space after.
TEST(LineBorders, PrintedShadingEndsAtItsBoxOrItsText) {
    constexpr TColor Yellow = 0x00FFFF; // $BBGGRR
    constexpr int32_t SpaceAfter = 240; // twips: 100 pixels at 600 dpi
    const QString text =
        QString(40, QLatin1Char('s')) + QLatin1Char(' ') + QString(40, QLatin1Char('t'));
    struct Case {
        const char* what;
        bool boxed;
        int shaded; // paragraphs with the shading, then one without
    } const cases[] = {
        {"a paragraph without a box", false, 1},
        {"a boxed paragraph", true, 1},
        {"two paragraphs of one background", false, 2},
        {"two paragraphs in one box", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorderFixture f;
        const int32_t yellow = f.props()->AddColor(Yellow);
        std::vector<TParagraph*> pars;
        for (int i = 0; i < c.shaded; ++i) {
            TParagraph* p = c.boxed ? f.Par(text, FullBorder(f.red)) : f.AddPar(text);
            p->ASet(WPAT_BGColor, yellow);
            p->ASet(WPAT_SpaceAfter, SpaceAfter);
            pars.push_back(p);
        }
        f.AddPar(QStringLiteral("Danach"));
        f.Layout();
        ASSERT_EQ(pars.back()->Lines.size(), 2u);
        auto canvas = f.Paint({wppOutputToPDF}, -1, -1, 0, kesto::platform::CanvasOutput::Pdf);
        std::vector<QRect> fills;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            if (r->color == ColorToQColor(Yellow)) fills.push_back(r->rect);
        ASSERT_EQ(fills.size(), size_t(2 * c.shaded));
        std::sort(fills.begin(), fills.end(),
                  [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        // Each fill reaches into the next one; the last ends above the
        // space after, where a box has its bottom line.
        for (size_t i = 0; i + 1 < fills.size(); ++i)
            EXPECT_GT(fills[i].top() + fills[i].height(), fills[i + 1].top()) << i;
        const TWPVirtPageImageLineRef* last = f.Line(0, 2 * c.shaded - 1);
        ASSERT_TRUE(last && last->Par == pars.back());
        EXPECT_EQ(fills.back().top() + fills.back().height(),
                  last->Y + last->h + last->extrah - 100);
        if (c.boxed)
            EXPECT_TRUE(DrawnIn(*canvas, BorderRed)
                            .HasHorizontalAt(fills.back().top() + fills.back().height() - 1));
    }
}

// A picture of the boxes to look at: paragraphs in one box, double lines,
// a table with hidden borders on grid lines.
TEST(LineBorders, PictureForALook) {
    BorderFixture f;
    f.Par(QStringLiteral("Erster Absatz im Kasten"), FullBorder(f.red));
    f.Par(QStringLiteral("Zweiter Absatz im Kasten"), FullBorder(f.red));
    f.AddPar(QString());
    f.Par(QStringLiteral("Doppelte Linie"), FullBorder(f.red, 2, 40));
    f.Layout();
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        kesto::platform::PainterCanvas canvas(image, 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas);
        TWPPagePainter(f.link).PaintRTFPage(r);
    }
    image.save(QStringLiteral("/tmp/line_borders.png"));
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == BorderRed;
    EXPECT_GT(red, 2000);
}
