// Painting a page: set-up, the engine state restored on every path, the
// page decoration and the clip band, checked on the recording canvas.
#include "paint_fixture.h"

#include "engine/document/section_props.h"
#include "engine/model/colors_text.h"
#include "engine/model/gdi_comments.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

// The expected origin comes from the layout's own line record instead of fixed numbers: the line's
// x and Y plus its text offset and baseline. The test therefore checks that the painter agrees
// with the layout, and it survives a change of the fixture's metrics.
TEST(PagePaint, PlainTextIsWrittenAtTheMeasuredPositions) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Hallo Welt"), f.Attr(QStringLiteral("Arial")));
    f.Layout(0x00FFFF);
    auto c = f.Paint();
    const auto& recs = c->records();
    // The assertion has to stop the test here, as front() on an empty list is undefined.
    ASSERT_FALSE(recs.empty());
    // Every page opens with the engine's version text.
    EXPECT_EQ(recs.front().op, CanvasOp::Comment);
    EXPECT_EQ(recs.front().kind, gcPageStart);
    // The yellow page is filled over the whole page.
    const auto fills = PaintFixture::Records(*c, CanvasOp::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front()->rect, QRect(0, 0, 1200, 1200));
    EXPECT_EQ(fills.front()->color, ColorToQColor(0x00FFFF));

    const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    const auto& run = texts.front()->placed().run;
    EXPECT_EQ(run.text, QStringLiteral("Hallo Welt"));
    const TWPVirtPageImageLineRef* line = f.Line(0, 0);
    ASSERT_NE(line, nullptr);
    const TParagraph* p = line->Par;
    EXPECT_EQ(run.origin, QPoint(line->x + line->txoff, line->Y + line->tybase));
    // One advance per character, as the layout placed them.
    ASSERT_EQ(run.advances.size(), size_t(p->CharCount));
    // The advance of character i is compared with the xoff stored at character i + 1. The last
    // character has no successor to compare with, so the loop ends one short of CharCount.
    for (int32_t i = 0; i + 1 < p->CharCount; ++i)
        EXPECT_EQ(run.advances[size_t(i)], p->CharPos[size_t(i + 1)].xoff) << i;
}

TEST(PagePaint, InvalidIndexPaintsNothingAndLeavesTheEngineAsItWas) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    // One page is laid out, so the three values lie just below the valid range, just past its end
    // (index 1) and far outside it. The fixture's link answers false for each.
    for (int32_t index : {-1, int32_t(f.link.Pages.size()), 1000}) {
        auto c = f.Paint({}, -1, -1, index);
        EXPECT_TRUE(c->records().empty()) << index;
        EXPECT_EQ(f.engine.FInPaintRTFPage, 0);
        EXPECT_EQ(f.engine.LockDepth, 0);
        EXPECT_EQ(f.link._CurrentPaintMode, TWPPaintModes());
    }
}

// An exception may leave the painter from two depths: from the watermark event, or from a line
// event while the page's text is being painted. Both must unwind the engine's counter and lock,
// the link's paint mode, and the canvas's save depth and mapping.
TEST(PagePaint, LockCounterAndCanvasStateComeBackWhenAnEventThrows) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    // The start value -1 is one that a working paint does not leave here, so the checks after the
    // loop also fail if the watermark event was never called. Only the first case writes these
    // variables; the second leaves them as they are.
    int32_t counterInside = -1, depthInside = -1;
    TWPPaintModes modesInside;
    struct Case {
        const char* name;
        bool watermark;
    } const cases[] = {{"watermark", true}, {"line event", false}};
    for (const Case& k : cases) {
        // The link outlives the loop pass, so both events are cleared first. Otherwise the
        // watermark event of the first case would throw again in the second, and the line event
        // would not be reached.
        f.link.OnPaintWatermark = nullptr;
        f.link.OnInternPaintPar = nullptr;
        if (k.watermark)
            f.link.OnPaintWatermark = [&](auto&&...) {
                counterInside = f.engine.FInPaintRTFPage;
                depthInside = f.engine.LockDepth;
                modesInside = f.link._CurrentPaintMode;
                throw std::runtime_error("watermark");
            };
        else
            f.link.OnInternPaintPar = [&](auto&&...) { throw std::runtime_error("line"); };
        // The canvas is made here and not by Paint(), because Paint() returns its canvas only when
        // the painter returns. After an exception there would be nothing left to inspect.
        RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
        TWPPagePaintRequest r = f.Request(&canvas, {wppShowSelection});
        EXPECT_THROW(TWPPagePainter(f.link).PaintRTFPage(r), std::runtime_error) << k.name;
        EXPECT_EQ(f.engine.FInPaintRTFPage, 0) << k.name;
        EXPECT_EQ(f.engine.LockDepth, 0) << k.name;
        EXPECT_EQ(canvas.saveDepth(), 0) << k.name;
        EXPECT_EQ(canvas.mapping(), kesto::platform::Mapping()) << k.name;
        EXPECT_EQ(f.link._CurrentPaintMode, TWPPaintModes()) << k.name;
    }
    // While it ran, the page paint held the lock and counted itself.
    EXPECT_EQ(counterInside, 1);
    EXPECT_EQ(depthInside, 1);
    EXPECT_TRUE(modesInside.contains(wppShowSelection));
}

// White paper is left out when white counts as transparent or when the output is PDF, while red
// (0x0000FF) is still filled in both cases. wppNoPageBackground drops the fill for a coloured page
// too.
TEST(PagePaint, PageBackgroundByColourAndOutput) {
    struct Case {
        TColor color;
        TWPPaintModes modes;
        kesto::platform::CanvasOutput output;
        bool filled;
    } const cases[] = {
        {0xFFFFFF, {}, kesto::platform::CanvasOutput::Raster, true},
        {0xFFFFFF, {wppWhiteIsTransparent}, kesto::platform::CanvasOutput::Raster, false},
        {0xFFFFFF, {wppOutputToPDF}, kesto::platform::CanvasOutput::Pdf, false},
        {0x0000FF, {wppWhiteIsTransparent}, kesto::platform::CanvasOutput::Raster, true},
        {0x0000FF, {wppOutputToPDF}, kesto::platform::CanvasOutput::Pdf, true},
        {0x0000FF, {wppNoPageBackground}, kesto::platform::CanvasOutput::Raster, false},
    };
    for (const Case& k : cases) {
        PaintFixture f;
        f.AddPar(QString());
        f.Layout(k.color);
        auto c = f.Paint(k.modes, -1, -1, 0, k.output);
        bool filled = false;
        // Only a fill with both the whole page rectangle and the page colour counts, so a smaller
        // fill or one in another colour cannot be taken for the background.
        for (const auto* r : PaintFixture::Records(*c, CanvasOp::FillRect))
            if (r->rect == QRect(0, 0, 1200, 1200) && r->color == ColorToQColor(k.color))
                filled = true;
        EXPECT_EQ(filled, k.filled) << std::hex << k.color;
    }
}

TEST(PagePaint, ZeroSizeAndZeroResolutionAreComputed) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    // A device reporting 0 dots per inch counts as 96: the 2880-twip page
    // is 192 pixels wide and high there.
    RecordingCanvas canvas(QSize(400, 400), 0, 0);
    TWPPagePaintRequest r = f.Request(&canvas);
    // Request() sets 600 dpi, so the resolution has to be cleared again. With the canvas reporting
    // 0 as well, neither side supplies a usable value.
    r.DestXRes = r.DestYRes = 0;
    TWPPagePainter(f.link).PaintRTFPage(r);
    const auto fills = PaintFixture::Records(canvas, CanvasOp::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front()->rect, QRect(0, 0, 192, 192));
    // The text lands at the left margin scaled from 600 to 96 dpi.
    QTransform mapping;
    QPoint at;
    // Text origins are recorded in logical units, so the loop keeps the transform last set before
    // the text and maps the origin through it. With QTransform the left factor applies first:
    // world, then mapping.
    for (const auto& rec : canvas.records()) {
        if (rec.op == CanvasOp::Transform) mapping = rec.world() * rec.mapping().transform();
        if (rec.op == CanvasOp::Text) at = mapping.map(rec.placed().run.origin);
    }
    // The margin of 300 pixels at 600 dpi becomes 300 * 96 / 600 = 48. If no text were recorded,
    // the point would still be (0, 0) and the check would fail.
    EXPECT_EQ(at.x(), 48);
}

TEST(PagePaint, ClipBandPaintsOnlyTheLinesThatMeetIt) {
    PaintFixture f;
    for (int i = 0; i < 20; ++i)
        f.AddPar(QStringLiteral("Zeile %1").arg(i));
    f.Layout();
    // Lines are 20 pixels high from y = 300.
    struct Case {
        int32_t clipY, clipH;
        int first, last; // painted lines
    } const cases[] = {
        {-1, -1, 0, 19},
        {100, 50, -1, -1},
        {300, 0, 0, 0},
        {330, 25, 1, 2},
        {-5, -5, 0, 19},
        {0, 0x7FFFFFFF, 0, 19},
        {0x7FFFFFF0, 0x7FFFFFF0, -1, -1},
    };
    for (const Case& k : cases) {
        auto c = f.Paint({}, k.clipY, k.clipH);
        QStringList expected;
        // A first line of -1 ends the loop at once, so the expected text is empty for the bands
        // that meet no line.
        for (int i = k.first; i >= 0 && i <= k.last; ++i)
            expected << QStringLiteral("Zeile %1").arg(i);
        EXPECT_EQ(PaintFixture::Texts(*c), expected.join('|')) << k.clipY << " " << k.clipH;
    }
    // A line wholly above the band leaves the painted bottom alone.
    f.Paint({}, 330, 25);
    EXPECT_EQ(f.link._PaintBottomPos, 360);
    EXPECT_EQ(f.link._PaintRectHeight, 40);
}

// In this mode a line is painted only if it lies wholly inside the band, unlike the ordinary clip
// band, where touching is enough. The band here is 310..350.
TEST(PagePaint, DrawFunctionModeClearsPaintAllForALineCutByTheBand) {
    PaintFixture f;
    for (int i = 0; i < 5; ++i)
        f.AddPar(QStringLiteral("Zeile %1").arg(i));
    f.Layout();
    RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
    TWPPagePaintRequest r = f.Request(&canvas);
    r.PaintPageMode = {wpDrawFunctionMode};
    r.ClipY = 310;
    r.ClipH = 40;
    TWPPagePainter(f.link).PaintRTFPage(r);
    // Line 0 starts above the band, line 1 (320..340) lies inside, line 2
    // (340..360) reaches below it.
    EXPECT_EQ(PaintFixture::Texts(canvas), QStringLiteral("Zeile 1"));
    EXPECT_FALSE(f.link.FPaintAll);
    // The band 300..500 holds all five lines (300..400). The same link is used again, so this also
    // shows that the flag left false by the first paint is set back.
    r.ClipY = 300;
    r.ClipH = 200;
    TWPPagePainter(f.link).PaintRTFPage(r);
    EXPECT_TRUE(f.link.FPaintAll);
}

TEST(PagePaint, PrintFrameHasTwoShadowLines) {
    PaintFixture f;
    f.AddPar(QString());
    f.Layout();
    auto c = f.Paint({wppPrintPageFrame});
    const auto rects = PaintFixture::Records(*c, CanvasOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // The frame lies one pixel outside the 1200 x 1200 page on each side, hence the start at -1
    // and the size of 1202.
    EXPECT_EQ(rects.front()->rect, QRect(-1, -1, 1202, 1202));
    QList<QColor> shadow;
    for (const auto* l : PaintFixture::Records(*c, CanvasOp::Line))
        shadow << l->pen.color;
    // The list is compared in recording order, so both inner shadow lines must be drawn before the
    // two outer ones.
    EXPECT_EQ(shadow,
              (QList<QColor>{ColorToQColor(kFrameShadowInner), ColorToQColor(kFrameShadowInner),
                             ColorToQColor(kFrameShadowOuter), ColorToQColor(kFrameShadowOuter)}));
    // On the desktop there is no print frame.
    auto d = f.Paint({wppPrintPageFrame, wppInPaintDesktop});
    EXPECT_TRUE(PaintFixture::Records(*d, CanvasOp::Rectangle).empty());
}

TEST(PagePaint, WatermarkEventGetsThePageMapping) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    QRect pageRect;
    int32_t rtfPage = 0;
    QTransform mapped;
    f.link.OnPaintWatermark = [&](void*, TWPRTFEngineBasis*, kesto::platform::Canvas* c,
                                  const QRect& r, int32_t, int32_t nr, QObject*, int32_t, int32_t,
                                  float, TWPPaintModes) {
        pageRect = r;
        rtfPage = nr;
        // The transform is read inside the event, while the page mapping is in force; after the
        // paint the canvas has its former mapping back.
        mapped = c->deviceTransform();
    };
    RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
    TWPPagePaintRequest r = f.Request(&canvas);
    r.x = 10;
    r.y = 20;
    r.PaintPageMode = {wpUseProvidedWidthHeight};
    TWPPagePainter(f.link).PaintRTFPage(r);
    // The event is given the page in twips from its own origin, without the offset of 10, 20. That
    // offset is found only in the transform, where 2880 twips become 2880 * 600 / 1440 = 1200
    // pixels plus the offset.
    EXPECT_EQ(pageRect, QRect(0, 0, 2880, 2880));
    EXPECT_EQ(rtfPage, 1);
    // Twips of the page map onto the device page.
    EXPECT_EQ(mapped.map(QPoint(2880, 2880)), QPoint(10 + 1200, 20 + 1200));
    // Without the event flag nothing is called.
    pageRect = QRect();
    f.Paint({wppNoWatermarks});
    EXPECT_TRUE(pageRect.isNull());
}

TEST(PagePaint, GridInTahomaSizeFour) {
    PaintFixture f;
    f.AddPar(QString());
    f.Layout();
    f.link.GridV = 2.54f; // one line per inch: 600 pixels
    f.link.GridH = 2.54f;
    auto c = f.Paint({wppPaintHGrid, wppPaintVGrid});
    QStringList lines;
    for (const auto* l : PaintFixture::Records(*c, CanvasOp::Line))
        lines << QStringLiteral("%1,%2-%3,%4")
                     .arg(l->from.x())
                     .arg(l->from.y())
                     .arg(l->to.x())
                     .arg(l->to.y());
    // The horizontal lines start at the page's top edge and the vertical ones only after the first
    // step, while neither direction draws a line on the far edge at 1200.
    EXPECT_EQ(lines.join(' '), QStringLiteral("0,0-1200,0 0,600-1200,600 600,0-600,1200"));
    const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
    ASSERT_EQ(texts.size(), 3u);
    // 4 * 600 / 72 is 33.3, which gives 33. There is one label for each of the three lines, and
    // the third belongs to the vertical line at 600, written one pixel to its right.
    EXPECT_EQ(texts[0]->placed().font.height, 33); // 4 pt at 600 dpi
    EXPECT_EQ(texts[2]->placed().run.text, QStringLiteral("1"));
    EXPECT_EQ(texts[2]->placed().run.origin, QPoint(601, 0));
}

TEST(PagePaint, SectionPageFrameWithOnlyTheTopSide) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("Text"));
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    ASSERT_NE(s, nullptr);
    s->SetPageFrame({wppag_Enabled, wppag_Top});
    // The section has to be attached before Layout(), because the page gets its SectionID while
    // the text is formatted. The assertion below confirms that it arrived, so a missing frame line
    // can then be put down to the painting.
    p->SectionID = s->SectionID();
    p->prop.insert(paprNewSection);
    f.Layout();
    ASSERT_GT(f.body->GetAPage(0)->SectionID(), 0);
    auto c = f.Paint();
    const auto lines = PaintFixture::Records(*c, CanvasOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    // 0.6 cm below the top, across the page.
    EXPECT_EQ(lines.front()->from, QPoint(0, 142));
    EXPECT_EQ(lines.front()->to, QPoint(1200, 142));
    EXPECT_EQ(lines.front()->pen.width, 600 / 45);
}

// White text stays white, while red and grey turn black.
TEST(PagePaint, ApplyTextColorWithAllFontsBlack) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"));
    f.Layout();
    struct Case {
        TColor in;
        TColor out;
    } const cases[] = {{0xFFFFFF, 0xFFFFFF}, {0x0000FF, 0}, {0x808080, 0}, {0, 0}};
    for (const Case& k : cases) {
        // The colour can change without a new layout, since the link's PaintFields() reads it from
        // the engine whenever it is asked.
        f.engine.FStdTextColor = k.in;
        auto c = f.Paint({wppAllFontsAreBlack});
        const auto texts = PaintFixture::Records(*c, CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts.front()->placed().font.color, ColorToQColor(k.out)) << std::hex << k.in;
    }
}

// The order is checked twice, by what reaches the canvas and by the line events. A layer moved
// before or after another changes the first string; a pass dropped or merged changes the second.
TEST(PagePaint, LayersAndPassesInTheirOrder) {
    PaintFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("Inhalt"));
    f.AddPar(QStringLiteral("Mehr"));
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    s->SetPageFrame({wppag_Enabled, wppag_Top});
    p->SectionID = s->SectionID();
    p->prop.insert(paprNewSection);
    f.Layout(0x00FFFF);
    f.link.GridV = 2.54f;
    QStringList order;
    // The event writes a text of its own, so the moment of the watermark appears in the recording
    // between the print frame's shadow and the grid.
    f.link.OnPaintWatermark = [&](void*, TWPRTFEngineBasis*, kesto::platform::Canvas* c,
                                  const QRect&, int32_t, int32_t, QObject*, int32_t, int32_t, float,
                                  TWPPaintModes) { c->drawText(0, 0, QStringLiteral("WM")); };
    f.link.OnInternPaintPar = [&](void*, TWPInternPaintParStage stage, void*,
                                  TWPVirtPageImageLineRef& line, TWPVirtPage*, TParagraph*, int32_t,
                                  kesto::platform::Canvas*, TColor&, TColor&, bool&, bool&) {
        order << QStringLiteral("event%1:%2").arg(int(stage)).arg(line.Y);
    };
    auto c = f.Paint({wppPrintPageFrame, wppPaintHGrid});
    // The recording: version comment, page, print frame and its shadow,
    // watermark, then the mapped page with grid, text and section frame.
    QStringList ops;
    // Saves, transforms and other records fall to the default branch, so the string holds only the
    // comment and what is drawn. Lines carry their pen width, which tells the section frame (13)
    // from the shadow and grid lines (0).
    for (const auto& r : c->records()) {
        switch (r.op) {
        case CanvasOp::Comment:
            ops << QStringLiteral("comment");
            break;
        case CanvasOp::FillRect:
            ops << QStringLiteral("fill");
            break;
        case CanvasOp::Rectangle:
            ops << QStringLiteral("frame");
            break;
        case CanvasOp::Line:
            ops << QStringLiteral("line%1").arg(r.pen.width);
            break;
        case CanvasOp::Text:
            ops << r.placed().run.text;
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(ops.join(' '), QStringLiteral("comment fill frame line0 line0 line0 line0 WM line0 0 "
                                            "line0 1 Inhalt Mehr line13"));
    // Every line gets its events in the box pass and again in the text pass.
    EXPECT_EQ(order.join(' '), QStringLiteral("event0:300 event2:300 event0:320 event2:320 "
                                              "event0:300 event2:300 event0:320 event2:320"));
}

// OwnSaveDC asks for the engine's own way of saving, but PDF output and wppInUseSaveDC still lead
// to the canvas's stack. Whichever way is taken, the caller must find its clip, world transform,
// mapping mode and alignment unchanged.
TEST(PagePaint, TheDeviceStateComesBackWithEitherWayOfSaving) {
    struct Case {
        const char* what;
        bool own;
        TWPPaintModes modes;
        TWPRTFEnginePaintPagesModes pageModes;
        bool canvasSave; // the canvas's own state stack is used
    };
    const Case cases[] = {
        {"canvas stack", false, {}, {}, true},
        {"engine's own", true, {}, {}, false},
        {"engine's own with world scaling", true, {}, {wpUseWorldScaling}, false},
        {"PDF keeps the canvas stack", true, {wppOutputToPDF}, {}, true},
        {"already saved by the caller", true, {wppInUseSaveDC}, {}, true},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.AddPar(QStringLiteral("Text"));
        f.Layout();
        f.link.OwnSaveDC = c.own;
        kesto::platform::RecordingCanvas canvas(QSize(1200, 1200), 600, 600);
        // Clip and alignment are given values of their own before the paint, so a painter that
        // merely reset them to defaults would be noticed.
        canvas.intersectClip(QRect(0, 0, 900, 900));
        canvas.setTextAlign({kesto::platform::TextAlignH::Right, kesto::platform::TextAlignV::Top});
        const auto clip = canvas.deviceClip();
        const QTransform world = canvas.worldTransform();
        const int depth = canvas.saveDepth();
        TWPPagePaintRequest r = f.Request(&canvas, c.modes);
        r.PaintPageMode = c.pageModes;
        TWPPagePainter(f.link).PaintRTFPage(r);
        EXPECT_EQ(canvas.saveDepth(), depth) << c.what;
        EXPECT_EQ(canvas.deviceClip(), clip) << c.what;
        EXPECT_EQ(canvas.worldTransform(), world) << c.what;
        EXPECT_EQ(canvas.mapping().mode, kesto::platform::MapMode::Text) << c.what;
        EXPECT_EQ(canvas.textAlign().horizontal, kesto::platform::TextAlignH::Right) << c.what;
        // The Save records reveal which way was taken: there are none when the engine saves the
        // state itself.
        EXPECT_EQ(!PaintFixture::Records(canvas, CanvasOp::Save).empty(), c.canvasSave) << c.what;
        // Without this check, a paint that did nothing at all would pass the comparisons of the
        // state.
        EXPECT_FALSE(PaintFixture::Texts(canvas).isEmpty()) << c.what;
    }
}
