// Band and group lines go to the document's band painter when a report
// engine installed one, with the band's rectangle and mode; otherwise the
// page painter draws its plain markers.
#include "paint_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/layout/page_formatter.h"

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

using kesto::platform::CanvasOp;

struct BandCall {
    TParagraph* par;
    QRect rect;
    int32_t mode;
    bool desktop;
};

TEST(PageBandPaint, BandLinesGoToTheInstalledPainter) {
    PaintFixture f;
    TParagraph* group = f.AddPar(QString());
    group->SetParagraphType(wpIsReportGroup);
    TParagraph* data = group->AppendChild();
    data->SetParagraphType(wpIsReportDataBand);
    TParagraph* text = group->AppendChild();
    text->SetText(QStringLiteral("Zeile"), TWPCharAttr{});
    f.Layout();
    std::vector<BandCall> calls;
    f.doc._InternalPaintBand = [&](TWPRTFEngineBasis*, kesto::platform::Canvas* c, TParagraph* p,
                                   QRect r, int32_t mode, int32_t modes) {
        calls.push_back(
            {p, r, mode, TWPPaintModes::fromBits(uint32_t(modes)).contains(wppInPaintDesktop)});
        c->fillRect(r, QColor(1, 2, 3));
    };
    ASSERT_TRUE(f.doc.PaintBandHandled());
    auto canvas = f.Paint({wppInPaintDesktop});
    // The group's opening line, the data band and the group's closing line.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].par, group);
    EXPECT_EQ(calls[0].mode, wpBandNormal);
    EXPECT_EQ(calls[1].par, data);
    EXPECT_EQ(calls[1].mode, wpBandNormal);
    EXPECT_EQ(calls[2].par, group);
    EXPECT_EQ(calls[2].mode, wpBandEnd);
    EXPECT_TRUE(calls[0].desktop);
    const TWPVirtPage* page = f.body->GetAPage(0);
    int32_t checked = 0;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = page->LineAt(i);
        if (l->Par != data) continue;
        EXPECT_EQ(calls[1].rect.top(), l->Y);
        EXPECT_EQ(calls[1].rect.height(), l->h);
        ++checked;
    }
    EXPECT_EQ(checked, 1);
    // No plain marker under the painter's bars.
    for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
        EXPECT_NE(r->color, QColor(0xF0, 0xF0, 0xF0));
    // A folded group is one closed bar; printing passes no desktop mode.
    calls.clear();
    group->prop.insert(paprIsCollapsed);
    f.Layout();
    f.Paint();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].mode, wpBandClosed);
    EXPECT_FALSE(calls[0].desktop);
    // Without a painter the plain markers come back.
    f.doc._InternalPaintBand = nullptr;
    calls.clear();
    group->prop.erase(paprIsCollapsed);
    f.Layout();
    auto plain = f.Paint();
    EXPECT_TRUE(calls.empty());
    bool marker = false;
    for (const auto* r : PaintFixture::Records(*plain, CanvasOp::FillRect))
        marker = marker || r->color == QColor(0xF0, 0xF0, 0xF0);
    EXPECT_TRUE(marker);
}

} // namespace
} // namespace verbora::testing
