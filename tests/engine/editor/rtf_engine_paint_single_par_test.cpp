// A paragraph style drawn as a preview into a small rectangle: the height
// it takes, the font shrunk to a low rectangle, the indent of borders, the
// canvas's font colour on request, and the engine left as it was, also
// when painting throws. Previews are kept in /tmp/style_previews.png.
#include "editor_fixture.h"

#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

struct PreviewSetup {
    PreviewSetup() {
        VerboraLayoutStartup();
        f.doc.RTFProps()->FXPixelsPerInchCache = 600;
        f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.RTFProps()->_SpecialRefCanvas = &device;
        f.AddPar(QStringLiteral("Text"));
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
        engine.ReformatAll(true, false);
    }
    ~PreviewSetup() {
        engine.RemoveRTFData();
        VerboraLayoutShutdown();
    }
    // A style of the document's format tables with a font size.
    std::unique_ptr<TParagraph> Style(int32_t size = 0) {
        auto s = std::make_unique<TParagraph>(f.doc.RTFProps(), nullptr);
        if (size) s->ASet(WPAT_CharFontSize, size);
        return s;
    }
    testing::EditingEngineUnit unit;
    testing::EditorDocFixture f;
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFEnginePaint engine;
};

struct Written {
    QString text;
    QPoint at;
    kesto::platform::Font font;
};

std::vector<Written> Texts(const RecordingCanvas& c) {
    std::vector<Written> out;
    QTransform t;
    for (const CanvasRecord& r : c.records()) {
        if (r.op == CanvasOp::Transform) t = r.world() * r.mapping().transform();
        if (r.op == CanvasOp::Text) out.push_back({r.placed().run.text, t.map(r.from), r.font()});
    }
    return out;
}

TBorder BoxBorder() {
    TBorder b;
    b.LineType = {BlEnabled, BlLeft, BlTop, BlRight, BLBottom};
    for (int i = 0; i < WPBrdLineCount; ++i)
        b.BorderWidth[i] = 15;
    return b;
}

} // namespace

// No style paints nothing and answers 0; a rectangle without area only
// measures: the font's height at the resolution plus 2, plus an eighth of
// an inch with borders (11 pt when the style names no size).
TEST(RtfEnginePaintSinglePar, MeasuringOnly) {
    PreviewSetup s;
    RecordingCanvas canvas(QSize(500, 500), 96, 96);
    EXPECT_EQ(s.engine.PaintSinglePar(nullptr, &canvas, QRect(0, 0, 200, 40), 96, 96,
                                      QStringLiteral("x"), false),
              0);
    struct Case {
        int32_t size;
        bool borders;
        QRect r;
        int32_t yres, height;
    } const cases[] = {
        {0, false, QRect(), 96, 15 + 2}, // 11 pt = 14.67 px
        {2400, false, QRect(5, 5, 0, 0), 96, 32 + 2},
        {2400, true, QRect(5, 5, 100, 0), 96, 32 + 2 + 12},
        {1100, false, QRect(0, 0, 0, 30), 600, 92 + 2},
        {1100, true, QRect(), 600, 92 + 2 + 75},
    };
    for (const Case& c : cases) {
        auto style = s.Style(c.size);
        if (c.borders) style->ASetBorder(BoxBorder());
        EXPECT_EQ(s.engine.PaintSinglePar(style.get(), &canvas, c.r, 96, c.yres,
                                          QStringLiteral("Vorschau"), false),
                  c.height)
            << c.size << c.borders << c.yres;
    }
    EXPECT_TRUE(canvas.records().empty());
}

// Painted: the height is the line (font plus top) plus twice the top; a
// rectangle too low for the font gets a smaller font and the line takes
// the rectangle less 4; borders move the text in by xres / 16 and down by
// yres / 16. Hostile rectangles of 1 pixel paint without harm.
TEST(RtfEnginePaintSinglePar, PreviewSizes) {
    struct Case {
        const char* what;
        bool borders;
        QRect r;
        int32_t height;           // the answer
        int32_t fontMin, fontMax; // the text's font height; 0: nothing checked
    } const cases[] = {
        // 11 pt at 96 dpi: a font of 15 pixels.
        {"room enough", false, QRect(10, 20, 300, 40), 15 + 1 + 2, 14, 15},
        {"12 pixels high", false, QRect(10, 20, 300, 12), 12 - 4 + 2, 5, 6},
        {"with borders", true, QRect(10, 20, 300, 60), 15 + 7 + 14, 14, 15},
        {"1 pixel", false, QRect(0, 0, 1, 1), 1 + 2, 0, 0},
        {"1 pixel high", false, QRect(0, 0, 300, 1), 1 + 2, 0, 0},
    };
    for (const Case& c : cases) {
        PreviewSetup s;
        auto style = s.Style(1100);
        if (c.borders) style->ASetBorder(BoxBorder());
        RecordingCanvas canvas(QSize(500, 500), 96, 96);
        EXPECT_EQ(s.engine.PaintSinglePar(style.get(), &canvas, c.r, 96, 96,
                                          QStringLiteral("Vorschau"), false),
                  c.height)
            << c.what;
        const auto texts = Texts(canvas);
        if (!c.fontMax) continue;
        ASSERT_FALSE(texts.empty()) << c.what;
        EXPECT_EQ(texts[0].text, QStringLiteral("Vorschau")) << c.what;
        EXPECT_GE(std::abs(texts[0].font.height), c.fontMin) << c.what;
        EXPECT_LE(std::abs(texts[0].font.height), c.fontMax) << c.what;
        // The line starts one pixel in, borders a sixteenth of an inch more.
        EXPECT_EQ(texts[0].at.x(), c.r.left() + 1 + (c.borders ? 96 / 16 : 0)) << c.what;
    }
}

// A numbered style shows its number at the line's start and its text a
// quarter of an inch further on.
TEST(RtfEnginePaintSinglePar, NumberingIndentsTheText) {
    PreviewSetup s;
    TWPRTFNumberStyleCollection* numbers = s.f.doc.RTFProps()->NumberStyles();
    const int32_t decimal =
        numbers->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 0, 0, false, 0, 0);
    auto style = s.Style(1100);
    style->ASet(WPAT_NumberStyle, decimal);
    ASSERT_TRUE(style->IsNumbered());
    RecordingCanvas canvas(QSize(500, 500), 96, 96);
    s.engine.PaintSinglePar(style.get(), &canvas, QRect(10, 10, 300, 30), 96, 96,
                            QStringLiteral("Punkt"), false);
    const auto texts = Texts(canvas);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, QStringLiteral("1."));
    EXPECT_EQ(texts[0].at.x(), 10 + 1);
    EXPECT_EQ(texts[1].text, QStringLiteral("Punkt"));
    EXPECT_EQ(texts[1].at.x(), 10 + 1 + 96 / 4);
}

// With IgnoreFontColor the text takes the canvas's font colour instead of
// the style's.
TEST(RtfEnginePaintSinglePar, IgnoreFontColor) {
    for (bool ignore : {false, true}) {
        PreviewSetup s;
        auto style = s.Style(1100);
        style->ASet(WPAT_CharColor, s.f.doc.RTFProps()->AddColor(TColor(0x0000FF)));
        RecordingCanvas canvas(QSize(500, 500), 96, 96);
        kesto::platform::Font font = canvas.font();
        font.color = QColor(0, 128, 0);
        canvas.setFont(font);
        s.engine.PaintSinglePar(style.get(), &canvas, QRect(0, 0, 300, 30), 96, 96,
                                QStringLiteral("Farbe"), ignore);
        const auto texts = Texts(canvas);
        ASSERT_FALSE(texts.empty()) << ignore;
        EXPECT_EQ(texts[0].font.color, ignore ? QColor(0, 128, 0) : QColor(255, 0, 0)) << ignore;
    }
}

// The engine's resolutions and single-paragraph switch come back, also when
// an event of the page paint throws; the temporary paragraph and page go
// (the leak check of the test build sees them otherwise).
TEST(RtfEnginePaintSinglePar, EngineLeftAsItWas) {
    PreviewSetup s;
    auto style = s.Style(1100);
    const int32_t x = s.engine.FCurrentXPixelsPerInch, y = s.engine.FCurrentYPixelsPerInch;
    RecordingCanvas canvas(QSize(500, 500), 96, 96);
    s.engine.PaintSinglePar(style.get(), &canvas, QRect(0, 0, 300, 30), 144, 144,
                            QStringLiteral("a"), false);
    EXPECT_EQ(s.engine.FCurrentXPixelsPerInch, x);
    EXPECT_EQ(s.engine.FCurrentYPixelsPerInch, y);
    EXPECT_FALSE(s.engine.FPaintSinglePar);
    s.engine.OnInternPaintPar = [](void*, TWPInternPaintParStage, void*, TWPVirtPageImageLineRef&,
                                   TWPVirtPage*, TParagraph*, int32_t, kesto::platform::Canvas*,
                                   TColor&, TColor&, bool&,
                                   bool&) { throw std::runtime_error("paint event failed"); };
    EXPECT_THROW(s.engine.PaintSinglePar(style.get(), &canvas, QRect(0, 0, 300, 30), 144, 144,
                                         QStringLiteral("a"), false),
                 std::runtime_error);
    EXPECT_EQ(s.engine.FCurrentXPixelsPerInch, x);
    EXPECT_EQ(s.engine.FCurrentYPixelsPerInch, y);
    EXPECT_FALSE(s.engine.FPaintSinglePar);
    EXPECT_EQ(s.engine.FInPaintRTFPage, 0);
}

// Previews of three sizes to look at, one below the other.
TEST(RtfEnginePaintSinglePar, PictureForALook) {
    PreviewSetup s;
    QImage image(320, 140, QImage::Format_RGB32);
    image.fill(Qt::white);
    int32_t y = 5;
    {
        kesto::platform::PainterCanvas canvas(image, 96, 96);
        for (int32_t size : {800, 1400, 2400}) {
            auto style = s.Style(size);
            style->ASetBorder(BoxBorder());
            const QRect r(5, y, 300, 42);
            y += s.engine.PaintSinglePar(style.get(), &canvas, r, 96, 96,
                                         QStringLiteral("Überschrift %1").arg(size / 100), false);
        }
    }
    image.save(QStringLiteral("/tmp/style_previews.png"));
    EXPECT_GT(y, 3 * 20);
}

} // namespace verbora
