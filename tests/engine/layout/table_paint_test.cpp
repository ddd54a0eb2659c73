// Tables as they are painted: a table in a cell that runs onto the next
// page shows its own header rows there, below those of the table around
// it. The second page is kept in /tmp/table_nested_headers.png for a look.
// A cell shows every paragraph it holds, also after a nested table.
#include "paint_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/table_format.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;

TEST(TablePaint, NestedTableHeaderRowsOnTheNextPage) {
    PaintFixture f;
    TParagraph* outer = f.body->FirstPar();
    outer->SetParagraphType(wpIsTable);
    TParagraph* head = outer->AppendNewRow(true);
    head->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("Klasse 4b"), 0);
    head->prop.insert(paprIsHeader);
    TParagraph* body = outer->AppendNewRow(true);
    TParagraph* cell = body->AppendNewCell(true);
    TParagraph* inner = cell->AppendNewTable(true);
    for (int r = 0; r < 40; ++r) {
        TParagraph* row = inner->AppendNewRow(true);
        row->AppendNewCell(true)->InsertQuickly(
            0, r == 0 ? QStringLiteral("Name") : QStringLiteral("Kind %1").arg(r), 0);
        row->AppendNewCell(true)->InsertQuickly(
            0, r == 0 ? QStringLiteral("Note") : QString::number(1 + r % 5), 0);
        if (r == 0) row->prop.insert(paprIsHeader);
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            c->ASet(WPAT_BorderFlags, 15);
    }
    f.Layout();
    ASSERT_GE(f.body->_PageListCount(), 2);
    auto canvas = f.Paint({}, -1, -1, 1);
    // The texts in painting order: the repeated rows come first, the outer
    // table's above the inner table's, then the rows that went on.
    struct Text {
        int32_t y;
        QString s;
    };
    std::vector<Text> texts;
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Text))
        texts.push_back({r->placed().run.origin.y(), r->placed().run.text});
    std::stable_sort(texts.begin(), texts.end(),
                     [](const Text& a, const Text& b) { return a.y < b.y; });
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].s, QStringLiteral("Klasse 4b"));
    EXPECT_EQ(QStringList({texts[1].s, texts[2].s}).join(','), QStringLiteral("Name,Note"));
    EXPECT_EQ(texts[1].y, texts[2].y);
    EXPECT_TRUE(texts[3].s.startsWith(QStringLiteral("Kind"))) << texts[3].s.toStdString();
    EXPECT_LT(texts[0].y, texts[1].y);
    // Every row that went on stands below the repeated rows, both of its
    // cells (the second cell reaches the page after the first did).
    for (size_t k = 3; k < texts.size(); ++k)
        EXPECT_GT(texts[k].y, texts[2].y) << texts[k].s.toStdString();

    QImage img(1200, 1200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas out(img, 600, 600);
        canvas->replay(out);
    }
    img.save(QStringLiteral("/tmp/table_nested_headers.png"));
}

namespace {

// A table of one row with two cells; the first holds `lines` lines of text.
struct TwoCellTable {
    explicit TwoCellTable(PaintFixture& f, int lines) {
        TParagraph* table = f.body->FirstPar();
        table->SetParagraphType(wpIsTable);
        TParagraph* row = table->AppendNewRow(true);
        first = row->AppendNewCell(true);
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("Zeile %1").arg(i);
        first->InsertQuickly(0, text.join(QChar(10)), 0);
        second = row->AppendNewCell(true);
        second->InsertQuickly(0, QStringLiteral("kurz"), 0);
        for (TParagraph* c : {first, second})
            c->ASet(WPAT_BorderFlags, 15);
    }
    TParagraph* first = nullptr;
    TParagraph* second = nullptr;
};

constexpr TColor Paper = 0xC0D0E0; // blue-grey as the paper colour of the desktop

bool IsPaperFill(const kesto::platform::CanvasRecord& r) {
    return r.op == CanvasOp::FillRect && r.color == ColorToQColor(Paper);
}

} // namespace

// Without a page background the paper is painted under each cell box, the
// last cell's up to the page's right edge, and never over a text already
// written.
TEST(TablePaint, CellPaperGoesUnderTheCellTexts) {
    PaintFixture f;
    TwoCellTable t(f, 1);
    f.link.PaperColor = Paper;
    f.Layout();
    // On the desktop, where the paper has a colour of its own.
    auto canvas = f.Paint({wppPaintAllParBackground, wppInPaintDesktop});
    const auto& recs = canvas->records();
    int second = -1;
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].op == CanvasOp::Text && recs[i].placed().run.text == QStringLiteral("kurz"))
            second = int(i);
    ASSERT_GE(second, 0);
    // (The paper starts two pixel units into the box.)
    const QPoint at = recs[size_t(second)].placed().run.origin + QPoint(20, -1);
    // The paper under the last cell reaches the page's right edge.
    bool under = false;
    for (int i = 0; i < second; ++i)
        if (IsPaperFill(recs[size_t(i)]) && recs[size_t(i)].rect.contains(at) &&
            recs[size_t(i)].rect.right() == 1199)
            under = true;
    EXPECT_TRUE(under);
    // No paper fill after a text covers it.
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].op != CanvasOp::Text) continue;
        const QPoint p = recs[i].placed().run.origin + QPoint(1, -1);
        for (size_t k = i + 1; k < recs.size(); ++k)
            EXPECT_FALSE(IsPaperFill(recs[k]) && recs[k].rect.contains(p))
                << recs[i].placed().run.text.toStdString() << " covered by "
                << recs[k].text().toStdString();
    }
}

// A row that goes on to the next page carries the box of a cell whose text
// ended before: on the desktop without a page background the paper is put
// under that box and under its bottom border, from the box's own left edge
// in a later column. The first cell, whose text goes on, gets none of it.
TEST(TablePaint, BoxOfACellThatEndedOnAnEarlierPageGetsThePaper) {
    struct Case {
        TWPPaintModes modes;
        bool filled;
    } const cases[] = {{{wppPaintAllParBackground, wppInPaintDesktop}, true},
                       {{wppPaintAllParBackground}, false},
                       {{wppInPaintDesktop}, false}};
    for (const Case& k : cases) {
        PaintFixture f;
        TwoCellTable t(f, 80);
        f.link.PaperColor = Paper;
        f.Layout();
        ASSERT_GE(f.body->_PageListCount(), 2);
        // The second cell's box on page 2.
        const TWPVirtPage* page = f.body->GetAPage(1);
        const TWPVirtPageImageLineRef* box = nullptr;
        for (int32_t i = 0; i < page->LineCount(); ++i)
            if (page->LineAt(i)->Par == t.second && (page->LineAt(i)->lineflags & 0x10))
                box = page->LineAt(i);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->lineflags & 0x2); // carried over
        auto canvas = f.Paint(k.modes, -1, -1, 1);
        const QRect want(box->x, box->Y, box->w, box->h + box->extrah);
        int exact = 0, strip = 0, firstColumn = 0;
        for (const auto& r : canvas->records()) {
            if (!IsPaperFill(r)) continue;
            if (r.rect == want) ++exact;
            if (r.rect.left() == want.left() && r.rect.top() == want.bottom() + 1) ++strip;
            if (r.rect.left() == 0 && r.rect.top() == want.top() && r.rect.right() == want.right())
                ++firstColumn;
        }
        EXPECT_EQ(exact, k.filled ? 1 : 0);
        EXPECT_EQ(strip, k.filled ? 1 : 0);
        EXPECT_EQ(firstColumn, 0);
        if (k.filled) {
            // Kept in /tmp/table_ended_cell_box.png for a look.
            QImage img(1200, 1200, QImage::Format_ARGB32);
            img.fill(Qt::white);
            {
                kesto::platform::PainterCanvas out(img, 600, 600);
                canvas->replay(out);
            }
            img.save(QStringLiteral("/tmp/table_ended_cell_box.png"));
        }
    }
}

namespace {

// Is there a vertical border stroke (a line or a thin fill) at about `x`
// that covers the span from `top` to `bottom`?
bool VerticalStrokeAt(const kesto::platform::RecordingCanvas& c, int32_t x, int32_t top,
                      int32_t bottom) {
    for (const auto& r : c.records()) {
        QRect s;
        if (r.op == CanvasOp::Line && r.from.x() == r.to.x())
            s = QRect(QPoint(r.from.x(), std::min(r.from.y(), r.to.y())),
                      QPoint(r.from.x(), std::max(r.from.y(), r.to.y())));
        else if (r.op == CanvasOp::FillRect && r.rect.width() <= 8 && r.rect.height() > 8)
            s = r.rect;
        else
            continue;
        if (s.left() <= x + 8 && s.right() >= x - 8 && s.top() <= top + 8 &&
            s.bottom() >= bottom - 8)
            return true;
    }
    return false;
}

} // namespace

// A row broken by the page end goes on below the repeated header row: on
// the next page both of its cells show their boxes from the header row's
// bottom down to the row's bottom, the long cell's text continuing inside.
// The two pages are kept in /tmp/table_split_row_page1.png and ..._page2.png.
TEST(TablePaint, ARowSplitByThePageEndShowsItsCellBoxesOnTheNextPage) {
    PaintFixture f;
    TParagraph* table = f.body->FirstPar();
    table->SetParagraphType(wpIsTable);
    TParagraph* head = table->AppendNewRow(true);
    head->prop.insert(paprIsHeader);
    head->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("Fach"), 0);
    head->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("Bemerkung"), 0);
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* longCell = row->AppendNewCell(true);
    QStringList text;
    for (int i = 0; i < 80; ++i)
        text << QStringLiteral("Zeile %1").arg(i);
    longCell->InsertQuickly(0, text.join(QChar(10)), 0);
    TParagraph* shortCell = row->AppendNewCell(true);
    shortCell->InsertQuickly(0, QStringLiteral("kurz"), 0);
    for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
        for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
            c->ASet(WPAT_BorderFlags, 15);
    f.Layout();
    ASSERT_GE(f.body->_PageListCount(), 2);
    const TWPVirtPage* next = f.body->GetAPage(1);
    auto boxOf = [&](TParagraph* cell) -> const TWPVirtPageImageLineRef* {
        for (int32_t i = 0; i < next->LineCount(); ++i)
            if (next->LineAt(i)->Par == cell && (next->LineAt(i)->lineflags & 0x10))
                return next->LineAt(i);
        return nullptr;
    };
    const TWPVirtPageImageLineRef* headBox = boxOf(head->ChildPar());
    ASSERT_NE(headBox, nullptr);
    const int32_t headBottom = headBox->Y + headBox->h + headBox->extrah;
    for (int page = 0; page < 2; ++page) {
        auto canvas = f.Paint({}, -1, -1, page);
        QImage img(1200, 1200, QImage::Format_ARGB32);
        img.fill(Qt::white);
        {
            kesto::platform::PainterCanvas out(img, 600, 600);
            canvas->replay(out);
        }
        img.save(QStringLiteral("/tmp/table_split_row_page%1.png").arg(page + 1));
        if (page == 0) continue;
        // The header row comes again at the top, the long cell goes on below it.
        const QString texts = PaintFixture::Texts(*canvas);
        EXPECT_TRUE(texts.startsWith(QStringLiteral("Fach|Bemerkung|"))) << texts.toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("kurz"))) << texts.toStdString();
        for (TParagraph* cell : {longCell, shortCell}) {
            const TWPVirtPageImageLineRef* box = boxOf(cell);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->Y, headBottom);
            const int32_t bottom = box->Y + box->h + box->extrah;
            EXPECT_GT(bottom, headBottom + 100);
            EXPECT_TRUE(VerticalStrokeAt(*canvas, box->x, box->Y, bottom));
            EXPECT_TRUE(VerticalStrokeAt(*canvas, box->x + box->w, box->Y, bottom));
        }
    }
}

namespace {

// What a cell holds besides its own text.
enum class CellContent {
    OwnTextAndChildren,
    ChildrenOnly,
    BulletList,
    NestedTableThenText,
    TextNestedTableText
};

struct CellCase {
    const char* name;
    CellContent content;
    int paragraphs; // paragraphs with text in the cell
};

// Fills `cell` as the case says; answers its paragraphs with text in
// reading order.
std::vector<TParagraph*> FillCell(PaintFixture& f, TParagraph* cell, const CellCase& c) {
    std::vector<TParagraph*> out;
    auto child = [&](const QString& text) {
        TParagraph* p = cell->AppendNewPar(true);
        p->InsertQuickly(0, text, 0);
        out.push_back(p);
        return p;
    };
    auto nested = [&] {
        TParagraph* inner = cell->AppendNewTable(true);
        TParagraph* row = inner->AppendNewRow(true);
        for (const char* s : {"innen1", "innen2"}) {
            TParagraph* ic = row->AppendNewCell(true);
            ic->InsertQuickly(0, QString::fromLatin1(s), 0);
            out.push_back(ic);
        }
    };
    switch (c.content) {
    case CellContent::OwnTextAndChildren:
        cell->InsertQuickly(0, QStringLiteral("Absatz1"), 0);
        out.push_back(cell);
        for (int i = 2; i <= c.paragraphs; ++i)
            child(QStringLiteral("Absatz%1").arg(i));
        break;
    case CellContent::ChildrenOnly:
        for (int i = 1; i <= c.paragraphs; ++i)
            child(QStringLiteral("Absatz%1").arg(i));
        break;
    case CellContent::BulletList: {
        const int32_t bullets = f.props()->NumberStyles()->AddNumberStyle(
            wp_bullet, QString(), QString(), QString(), 0, 0, false, 0, 0);
        for (int i = 1; i <= c.paragraphs; ++i)
            child(QStringLiteral("Punkt%1").arg(i))->ASet(WPAT_NumberStyle, bullets);
        break;
    }
    case CellContent::NestedTableThenText:
        nested();
        child(QStringLiteral("danach"));
        break;
    case CellContent::TextNestedTableText:
        child(QStringLiteral("davor"));
        nested();
        child(QStringLiteral("danach"));
        break;
    }
    return out;
}

} // namespace

// A cell holding several paragraphs, a list or a nested table with text
// after it: every paragraph gets its lines in the cell, below each other,
// the row is as tall as they need, and every text is painted.
TEST(TablePaint, EveryParagraphOfACellIsLaidOutAndPainted) {
    std::vector<CellCase> cases;
    for (int n = 1; n <= 6; ++n) {
        cases.push_back({"own text and children", CellContent::OwnTextAndChildren, n});
        cases.push_back({"children only", CellContent::ChildrenOnly, n});
    }
    cases.push_back({"bullet list", CellContent::BulletList, 3});
    cases.push_back({"nested table, then text", CellContent::NestedTableThenText, 3});
    cases.push_back({"text, nested table, text", CellContent::TextNestedTableText, 4});
    for (const CellCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.paragraphs));
        PaintFixture f;
        TParagraph* table = f.body->FirstPar();
        table->SetParagraphType(wpIsTable);
        TParagraph* row = table->AppendNewRow(true);
        TParagraph* cell = row->AppendNewCell(true);
        TParagraph* right = row->AppendNewCell(true);
        right->InsertQuickly(0, QStringLiteral("Rechts"), 0);
        const std::vector<TParagraph*> pars = FillCell(f, cell, c);
        ASSERT_EQ(int(pars.size()), c.paragraphs);
        TParagraph* after = f.AddPar(QStringLiteral("Nachher"));
        f.Layout();
        ASSERT_EQ(f.body->_PageListCount(), 1);
        const TWPVirtPage* page = f.body->GetAPage(0);
        // The page records: one text line per paragraph, in reading order
        // (cells of a nested row side by side), all inside the cell.
        const TWPVirtPageImageLineRef* frame = nullptr;
        const TWPVirtPageImageLineRef* rightFrame = nullptr;
        std::vector<const TWPVirtPageImageLineRef*> lines;
        for (TParagraph* p : pars) {
            const TWPVirtPageImageLineRef* found = nullptr;
            for (int32_t i = 0; i < page->LineCount(); ++i) {
                const TWPVirtPageImageLineRef* l = page->LineAt(i);
                if (l->Par == p && !(l->lineflags & WPLineFlagFrame)) found = l;
            }
            ASSERT_NE(found, nullptr) << p->Text().toStdString();
            lines.push_back(found);
        }
        for (int32_t i = 0; i < page->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = page->LineAt(i);
            if ((l->lineflags & kLineFlagCellBox) != kLineFlagCellBox) continue;
            if (l->Par == cell) frame = l;
            if (l->Par == right) rightFrame = l;
        }
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(rightFrame, nullptr);
        for (size_t k = 1; k < lines.size(); ++k)
            EXPECT_GE(lines[k]->Y, lines[k - 1]->Y) << pars[k]->Text().toStdString();
        int32_t lowest = 0;
        for (const TWPVirtPageImageLineRef* l : lines) {
            EXPECT_GE(l->Y, frame->Y);
            EXPECT_GE(l->x, frame->x);
            EXPECT_LE(l->x + l->w, frame->x + frame->w);
            lowest = std::max(lowest, l->Y + l->h);
        }
        // The row (both its cells) reaches below the last paragraph, and
        // the text after the table stands below the row.
        EXPECT_GE(frame->Y + frame->h, lowest);
        EXPECT_EQ(rightFrame->Y + rightFrame->h, frame->Y + frame->h);
        ASSERT_FALSE(after->Lines.empty());
        const TWPVirtPageImageLineRef* afterLine = nullptr;
        for (int32_t i = 0; i < page->LineCount(); ++i)
            if (page->LineAt(i)->Par == after) afterLine = page->LineAt(i);
        ASSERT_NE(afterLine, nullptr);
        EXPECT_GE(afterLine->Y, frame->Y + frame->h);
        // The recording canvas: every text is written once.
        auto canvas = f.Paint();
        const QStringList painted = PaintFixture::Texts(*canvas).split('|');
        for (TParagraph* p : pars)
            EXPECT_EQ(painted.count(p->Text()), 1)
                << p->Text().toStdString() << " in " << painted.join('|').toStdString();
        EXPECT_EQ(painted.count(QStringLiteral("Nachher")), 1);
    }
}
