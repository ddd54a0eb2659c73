// The document drawn as one continuous strip: consecutive bands give every
// line once and in order, a hard page break starts a new sheet, the clip
// and the device state are given back, and resolutions 0 take the
// canvas's own. The first band is kept in /tmp/draw_strip.png for a look.
#include "editor_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

// Pages of 1200 x 1200 pixels at 600 dpi with margins of 300: 30 lines of
// 20 pixels a page (fixed-metric device).
struct StripSetup {
    explicit StripSetup(int lines, int hardBreakAt = -1) {
        VerboraLayoutStartup();
        f.doc.RTFProps()->FXPixelsPerInchCache = 600;
        f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.RTFProps()->_SpecialRefCanvas = &device;
        f.doc.Header()->SetPageWidth(2880);
        f.doc.Header()->SetPageHeight(2880);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                         &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
            (f.doc.Header()->*set)(720);
        for (int i = 0; i < lines; ++i) {
            TParagraph* p = f.AddPar(QStringLiteral("Zeile %1").arg(i));
            if (i == hardBreakAt) p->prop.insert(paprNewPage);
        }
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
        engine.SetPaperColor(0xFFFFFF);
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();
    }
    ~StripSetup() {
        engine.RemoveRTFData();
        VerboraLayoutShutdown();
    }
    testing::EditingEngineUnit unit;
    testing::EditorDocFixture f;
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFEnginePaint engine;
};

// The texts written with their device positions.
std::vector<std::pair<QString, QPoint>> DeviceTexts(const RecordingCanvas& c) {
    std::vector<std::pair<QString, QPoint>> out;
    QTransform t;
    for (const CanvasRecord& r : c.records()) {
        if (r.op == CanvasOp::Transform) t = r.world() * r.mapping().transform();
        if (r.op == CanvasOp::Text) out.emplace_back(r.placed().run.text, t.map(r.from));
    }
    return out;
}

QStringList Names(const std::vector<std::pair<QString, QPoint>>& texts) {
    QStringList out;
    for (const auto& t : texts)
        out << t.first;
    return out;
}

QStringList AllLines(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("Zeile %1").arg(i);
    return out;
}

} // namespace

// Bands of several heights, one after the other from where the last one
// ended: every line is drawn once, in order, inside its band, and the last
// band reports the end with -1.
TEST(RtfEnginePaintDraw, ConsecutiveBandsDrawEveryLineOnce) {
    StripSetup s(70);
    ASSERT_EQ(s.engine.PaintPageCount(), 3);
    for (int32_t band : {250, 600, 610, 1000, 5000}) {
        SCOPED_TRACE(band);
        QStringList seen;
        int32_t starty = 0, calls = 0;
        while (starty >= 0 && calls++ < 100) {
            RecordingCanvas c(QSize(2000, 6000), 600, 600);
            const int32_t next = s.engine.Draw(&c, 100, 50, band, 600, 600, starty, false);
            const auto texts = DeviceTexts(c);
            for (const auto& t : texts) {
                // Baselines lie inside the band.
                EXPECT_GT(t.second.y(), 50);
                EXPECT_LE(t.second.y(), 50 + band);
                EXPECT_GE(t.second.x(), 100);
            }
            seen << Names(texts);
            if (next >= 0) {
                EXPECT_GT(next, starty);
                // What was drawn reaches to where the next band begins.
                EXPECT_EQ(s.engine._PaintBottomPos, next - starty);
            }
            starty = next;
        }
        EXPECT_EQ(starty, -1);
        EXPECT_EQ(seen, AllLines(70));
    }
}

// With HandlePageBreaks a page that begins with a hard break starts a new
// sheet: the band stops before it and returns where that page begins;
// without, the strip runs on.
TEST(RtfEnginePaintDraw, HardPageBreakStartsTheNextSheet) {
    StripSetup s(20, 10);
    ASSERT_EQ(s.engine.PaintPageCount(), 2);
    RecordingCanvas c1(QSize(2000, 6000), 600, 600);
    const int32_t next = s.engine.Draw(&c1, 0, 0, 5000, 600, 600, 0, true);
    EXPECT_EQ(Names(DeviceTexts(c1)), AllLines(10));
    ASSERT_GT(next, 0);
    // The second sheet begins with the page of the break and the strip ends
    // on it.
    RecordingCanvas c2(QSize(2000, 6000), 600, 600);
    EXPECT_EQ(s.engine.Draw(&c2, 0, 0, 5000, 600, 600, next, true), -1);
    EXPECT_EQ(Names(DeviceTexts(c2)), AllLines(20).mid(10));
    // Its first line stands at the band's top, as on a new sheet.
    const auto texts = DeviceTexts(c2);
    ASSERT_FALSE(texts.empty());
    EXPECT_LE(texts.front().second.y(), 20);
    // Without the switch one band takes both pages.
    RecordingCanvas c3(QSize(2000, 6000), 600, 600);
    EXPECT_EQ(s.engine.Draw(&c3, 0, 0, 5000, 600, 600, 0, false), -1);
    EXPECT_EQ(Names(DeviceTexts(c3)), AllLines(20));
}

// The band is the clip unless the caller switched clipping off; the device
// state comes back, through the engine's own saving with the comments 520
// and 521 for the PDF engine when it is asked for.
TEST(RtfEnginePaintDraw, ClipAndDeviceState) {
    struct Case {
        bool disableClip, ownSave;
    } const cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        StripSetup s(5);
        s.engine._DisableClippingInDrawFunction = c.disableClip;
        s.engine._USEWPSAVEDC = c.ownSave;
        RecordingCanvas canvas(QSize(2000, 2000), 600, 600);
        const auto clip = canvas.deviceClip();
        const int depth = canvas.saveDepth();
        s.engine.Draw(&canvas, 40, 60, 500, 600, 600, 0, false);
        EXPECT_EQ(canvas.deviceClip(), clip);
        EXPECT_EQ(canvas.saveDepth(), depth);
        bool bandClip = false;
        std::vector<int> comments;
        for (const CanvasRecord& r : canvas.records()) {
            if (r.op == CanvasOp::Clip && r.clip() && r.clip()->boundingRect().left() == 39 &&
                r.clip()->boundingRect().top() == 59 && r.clip()->boundingRect().bottom() == 560)
                bandClip = true;
            if (r.op == CanvasOp::Comment && (r.kind == gcSaveDC || r.kind == gcRestoreDC)) {
                comments.push_back(r.kind);
                // With the clip box of the moment: the band's when saving.
                WPGdiCommentRecord rec;
                EXPECT_TRUE(ReadGdiCommentRecord(r.bytes(), rec));
                EXPECT_EQ(rec.Comm, r.kind);
            }
        }
        EXPECT_EQ(bandClip, !c.disableClip) << c.disableClip << c.ownSave;
        // The band's pair around the page's own pair.
        const std::vector<int> expected =
            c.ownSave ? std::vector<int>{gcSaveDC, gcSaveDC, gcRestoreDC, gcRestoreDC}
                      : std::vector<int>{};
        EXPECT_EQ(comments, expected) << c.disableClip << c.ownSave;
        EXPECT_EQ(Names(DeviceTexts(canvas)), AllLines(5));
    }
}

// Resolutions 0 take the canvas's own: on a 300-dpi canvas the lines are
// half as far apart as at 600 dpi.
TEST(RtfEnginePaintDraw, ResolutionZeroTakesTheCanvasResolution) {
    StripSetup s(5);
    RecordingCanvas fine(QSize(2000, 2000), 600, 600);
    RecordingCanvas coarse(QSize(2000, 2000), 300, 300);
    EXPECT_EQ(s.engine.Draw(&fine, 0, 0, 2000, 600, 600, 0, false), -1);
    EXPECT_EQ(s.engine.Draw(&coarse, 0, 0, 2000, 0, 0, 0, false), -1);
    const auto a = DeviceTexts(fine), b = DeviceTexts(coarse);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(a[1].second.y() - a[0].second.y(), 20);
    EXPECT_EQ(b[1].second.y() - b[0].second.y(), 10);
}

// A band lower than one line: the line cannot be drawn, and the next band
// still goes on below it instead of asking for the same place for ever.
TEST(RtfEnginePaintDraw, BandLowerThanALineStillMovesOn) {
    StripSetup s(3);
    RecordingCanvas c(QSize(2000, 2000), 600, 600);
    const int32_t next = s.engine.Draw(&c, 0, 0, 5, 600, 600, 0, false);
    EXPECT_GT(next, 0);
    EXPECT_TRUE(DeviceTexts(c).empty());
}

// A picture of the first band to look at.
TEST(RtfEnginePaintDraw, PictureForALook) {
    StripSetup s(70);
    QImage image(700, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    int32_t next = 0;
    {
        kesto::platform::PainterCanvas canvas(image, 600, 600);
        next = s.engine.Draw(&canvas, 50, 50, 800, 600, 600, 0, false);
    }
    image.save(QStringLiteral("/tmp/draw_strip.png"));
    EXPECT_GT(next, 0);
    // Something dark was written in the band, nothing below it.
    bool inside = false, below = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) (y <= 851 ? inside : below) = true;
    EXPECT_TRUE(inside);
    EXPECT_FALSE(below);
}

} // namespace verbora
