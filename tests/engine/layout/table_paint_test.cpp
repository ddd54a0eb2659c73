// Tables as they are painted: a table in a cell that runs onto the next
// page shows its own header rows there, below those of the table around
// it. The second page is kept in /tmp/table_nested_headers.png for a look.
#include "paint_fixture.h"

#include "engine/model/attr_codes.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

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
        texts.push_back({r->placed.run.origin.y(), r->placed.run.text});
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
