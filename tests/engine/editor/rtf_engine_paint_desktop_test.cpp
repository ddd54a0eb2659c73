#include "paint_pages_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/colors_text.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;
using testing::A4Pages;

// A painting engine that records the pages the desktop asks it to paint
// and paints each as a white sheet with a grey band at its top.
class DesktopProbe : public TWPRTFEnginePaint {
public:
    struct Call {
        int32_t PaintPageNr, x, y, pw, ph, ClipY, ClipH;
        TWPPaintModes Modes;
        TWPRTFEnginePaintPagesModes PageModes;
        kesto::platform::Canvas* Canvas;
    };
    void PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw, int32_t ph,
                      kesto::platform::Canvas* DestCanvas, const TWPPaintModes& PaintMode,
                      int32_t DestXRes, int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                      TWPRTFEnginePaintPagesModes PaintPageMode, TWPVirtPage* rtfpage) override {
        (void)rtfpage;
        EXPECT_EQ(DestXRes, ScreenPixelsPerInch);
        EXPECT_EQ(DestYRes, ScreenPixelsPerInch);
        Calls.push_back(
            {PaintPageNr, x, y, pw, ph, ClipY, ClipH, PaintMode, PaintPageMode, DestCanvas});
        DestCanvas->fillRect(QRect(x, y, pw, ph), Qt::white);
        DestCanvas->fillRect(QRect(x, y, pw, 20), Qt::gray);
    }
    std::vector<int32_t> Pages() const {
        std::vector<int32_t> out;
        for (const Call& c : Calls)
            out.push_back(c.PaintPageNr);
        return out;
    }
    std::vector<Call> Calls;
};

// Three A4 pages at 100 % in an 800 x 600 window; the unit started so
// that the environment and its shared buffer exist.
struct Desktop {
    Desktop() {
        s.Arrange();
        // No formatter ran on these hand-made pages; a test that wants the
        // warning sets it again.
        s.f.doc.NoReformatterFound = false;
    }
    // Paints onto a fresh recording of the window.
    RecordingCanvas& Paint(TWPPaintDesktopModes modes = {}) {
        screen = std::make_unique<RecordingCanvas>(QSize(800, 600));
        s.engine.PaintDesktop(screen.get(), 800, 600, modes);
        return *screen;
    }
    int32_t Painted() const { return int32_t(s.engine.Calls.size()); }
    testing::EditingEngineUnit unit;
    A4Pages<DesktopProbe> s;
    std::unique_ptr<RecordingCanvas> screen;
};

TEST(RtfEnginePaintDesktop, AScrollInsideTheBufferPaintsNoPage) {
    Desktop d;
    d.Paint();
    EXPECT_EQ(d.s.engine.Pages(), std::vector<int32_t>{0}); // page 2 starts at 1133
    EXPECT_TRUE(d.s.engine._DBufferIsValid);
    for (int32_t top : {5, 10, 31}) {
        d.s.engine.Calls.clear();
        d.s.engine.SetTopOffset(top);
        RecordingCanvas& screen = d.Paint();
        EXPECT_EQ(d.Painted(), 0) << top;
        // Only a copy from the buffer reaches the screen.
        const auto ops = screen.records();
        ASSERT_FALSE(ops.empty()) << top;
        EXPECT_EQ(ops.front().op, CanvasOp::Image) << top;
        EXPECT_EQ(ops.front().rect, QRect(0, 0, 800, 600)) << top;
    }
    // 32 pixels down the window's bottom edge would leave the buffer.
    d.s.engine.Calls.clear();
    d.s.engine.SetTopOffset(32);
    d.Paint();
    EXPECT_EQ(d.s.engine.Pages(), std::vector<int32_t>{0});
    // So does a scroll back up, and asking for a clear buffer.
    d.s.engine.Calls.clear();
    d.s.engine.SetTopOffset(20);
    d.Paint();
    EXPECT_EQ(d.Painted(), 1);
    d.s.engine.Calls.clear();
    d.Paint(TWPPaintDesktopModes{wpClearDoubleBuffer});
    EXPECT_EQ(d.Painted(), 1);
}

TEST(RtfEnginePaintDesktop, TwoEditorsSharingTheBufferRepaintInTurn) {
    Desktop a;
    A4Pages<DesktopProbe> b;
    b.Arrange();
    RecordingCanvas screenB(QSize(800, 600));
    a.Paint();
    b.engine.PaintDesktop(&screenB, 800, 600, {});
    EXPECT_EQ(GlobalVerboraEnvironment()->_global_doublebuffer_reference, &b.engine);
    a.s.engine.Calls.clear();
    b.engine.Calls.clear();
    a.Paint(); // b painted last: a paints afresh
    EXPECT_EQ(a.Painted(), 1);
    a.s.engine.Calls.clear();
    a.Paint(); // now the buffer is a's
    EXPECT_EQ(a.Painted(), 0);
    b.engine.PaintDesktop(&screenB, 800, 600, {});
    EXPECT_EQ(b.engine.Calls.size(), 1u);
    // An engine that uses its own buffer leaves the shared one alone.
    TWPViewOptions own = a.s.engine.ViewOptions();
    own.insert(wpUseOwnDoubleBuffer);
    a.s.engine.SetViewOptions(own);
    a.Paint();
    EXPECT_FALSE(a.s.engine.dbuffer.isNull());
    b.engine.Calls.clear();
    b.engine.PaintDesktop(&screenB, 800, 600, {});
    EXPECT_TRUE(b.engine.Calls.empty());
}

TEST(RtfEnginePaintDesktop, AGoneEngineLeavesNoClaimOnTheBuffer) {
    testing::EditingEngineUnit unit;
    auto first = std::make_unique<A4Pages<DesktopProbe>>();
    first->Arrange();
    RecordingCanvas screen(QSize(800, 600));
    first->engine.PaintDesktop(&screen, 800, 600, {});
    EXPECT_EQ(GlobalVerboraEnvironment()->_global_doublebuffer_reference, &first->engine);
    first.reset();
    EXPECT_EQ(GlobalVerboraEnvironment()->_global_doublebuffer_reference, nullptr);
}

TEST(RtfEnginePaintDesktop, TheBufferStaysWindowSizedAtAnyZoomAndRatio) {
    struct Case {
        int32_t zoom;
        qreal ratio;
    };
    std::vector<std::vector<std::array<int32_t, 4>>> placements;
    for (const Case& c : std::vector<Case>{{100, 1.0}, {100, 2.0}, {1000, 1.0}, {1000, 2.0}}) {
        Desktop d;
        d.s.engine.SetZooming(c.zoom);
        d.s.engine.SetDevicePixelRatio(c.ratio);
        d.s.Arrange();
        d.Paint();
        const QImage& buffer = GlobalVerboraEnvironment()->_global_doublebuffer;
        EXPECT_EQ(buffer.size(), QSize(832, 632) * c.ratio) << c.zoom << " " << c.ratio;
        EXPECT_EQ(buffer.devicePixelRatio(), c.ratio);
        std::vector<std::array<int32_t, 4>> calls;
        for (const auto& call : d.s.engine.Calls)
            calls.push_back({call.x, call.y, call.pw, call.ph});
        placements.push_back(calls);
    }
    // The ratio changes pixels, never the layout.
    EXPECT_EQ(placements[0], placements[1]);
    EXPECT_EQ(placements[2], placements[3]);
    ASSERT_EQ(placements[2].size(), 1u);
    EXPECT_EQ(placements[2][0][2], 7940); // the page 10 times as wide
}

TEST(RtfEnginePaintDesktop, PagesGetTheirPlaceAndVisibleBand) {
    Desktop d;
    d.Paint();
    ASSERT_EQ(d.s.engine.Calls.size(), 1u);
    const auto& c = d.s.engine.Calls[0];
    EXPECT_EQ(std::make_tuple(c.x, c.y, c.pw, c.ph), std::make_tuple(5, 5, 794, 1123));
    // The buffer shows desktop rows -1 to 631: the page's first 627 rows,
    // 3919 at 600 dpi (3918.75); half an inch above, an inch and a pixel
    // below.
    EXPECT_EQ(c.ClipY, -300);
    EXPECT_EQ(c.ClipH, 3919 + 600 + 1 + 300);
    EXPECT_TRUE(c.Modes.contains(wppInPaintDesktop));
    EXPECT_TRUE(c.Modes.contains(wppShowSymbolsOptional));
    EXPECT_TRUE(c.Modes.contains(wppPrintPageFrame));
    EXPECT_NE(c.Canvas, d.screen.get()); // into the buffer

    // Without clipping the whole page; straight onto the screen without
    // the buffer.
    d.s.engine._NoClipping = true;
    d.s.engine.Calls.clear();
    d.Paint(TWPPaintDesktopModes{wpDontUseDoubleBuffer});
    ASSERT_EQ(d.s.engine.Calls.size(), 1u);
    EXPECT_EQ(d.s.engine.Calls[0].ClipY, -1);
    EXPECT_EQ(d.s.engine.Calls[0].ClipH, -1);
    EXPECT_EQ(d.s.engine.Calls[0].Canvas, d.screen.get());
}

TEST(RtfEnginePaintDesktop, StripLayoutsHandTheirPageModesOn) {
    Desktop d;
    d.s.engine.SetLayoutMode(wplayNormal);
    d.s.Arrange();
    d.Paint();
    ASSERT_FALSE(d.s.engine.Calls.empty());
    const auto& c = d.s.engine.Calls[0];
    EXPECT_TRUE(c.PageModes.contains(wpNoXMargins));
    EXPECT_TRUE(c.Modes.contains(wppNoPageBackground));
    EXPECT_TRUE(c.Modes.contains(wppNoHeaderFooter));
    EXPECT_FALSE(c.Modes.contains(wppPrintPageFrame));
}

TEST(RtfEnginePaintDesktop, NoFormatterWarning) {
    for (bool missing : {false, true}) {
        Desktop d;
        d.s.f.doc.NoReformatterFound = missing;
        RecordingCanvas& screen = d.Paint();
        int found = 0;
        for (const CanvasRecord& r : screen.records())
            if (r.op == CanvasOp::Text && r.string() == QLatin1String(WPNoFormatterWarning)) {
                ++found;
                EXPECT_EQ(r.from, QPoint(10, 10));
                EXPECT_EQ(r.font().color, QColor(Qt::red));
                EXPECT_EQ(r.placed().background, QColor(Qt::yellow));
            }
        EXPECT_EQ(found, missing ? 1 : 0);
    }
}

TEST(RtfEnginePaintDesktop, InfiniteTextAreaWrapsAndRepeatsThePages) {
    Desktop d;
    d.s.engine.SetViewOptions(TWPViewOptions{wpInfiniteTextArea});
    const int32_t desk = d.s.engine.DeskHeight();
    d.s.engine.SetTopOffset(desk + 100);
    EXPECT_EQ(d.s.engine.TopOffset(), desk + 100); // not clipped
    d.Paint();
    EXPECT_EQ(d.s.engine.TopOffset(), 100);
    // Near the end the first page follows the last, 2 pixels below it.
    d.s.engine.Calls.clear();
    d.s.engine.SetTopOffset(3000);
    d.Paint();
    ASSERT_EQ(d.s.engine.Pages(), (std::vector<int32_t>{2, 0}));
    const auto& calls = d.s.engine.Calls;
    EXPECT_EQ(calls[1].y, calls[0].y + (3384 - 2261) + 2);
}

TEST(RtfEnginePaintDesktop, AZeroWindowOnlyFillsTheBackground) {
    Desktop d;
    d.s.engine.SetWindowWidth(0);
    d.s.engine.SetDeskColor(0x00FF00);
    RecordingCanvas& screen = d.Paint();
    EXPECT_EQ(d.Painted(), 0);
    ASSERT_EQ(screen.records().size(), 1u);
    EXPECT_EQ(screen.records()[0].op, CanvasOp::FillRect);
    EXPECT_EQ(screen.records()[0].rect, QRect(0, 0, 800, 600));
    EXPECT_EQ(screen.records()[0].color, QColor(0, 0xFF, 0));
    // Nothing at all with wpDontFillDesktop.
    d.s.engine.SetViewOptionsEx2(TWPViewOptionsEx2{wpDontFillDesktop});
    EXPECT_TRUE(d.Paint().records().empty());
}

TEST(RtfEnginePaintDesktop, SelectedHoverAndNumberedPages) {
    Desktop d;
    d.s.engine.SetZooming(50);
    d.s.engine.SetViewOptions(TWPViewOptions{wpShowPageNRinGap});
    d.s.Arrange();
    d.s.engine.SetSelectedPage(1);
    d.s.engine.SetHooverPage(0);
    d.s.engine.FLastSetPageNumber = 0;
    d.Paint(TWPPaintDesktopModes{wpDontUseDoubleBuffer});
    int blue = 0, hover = 0;
    QStringList numbers;
    for (const CanvasRecord& r : d.screen->records()) {
        if (r.op == CanvasOp::Rectangle && r.pen.color == QColor(0, 0, 255) && r.pen.width == 2)
            ++blue;
        if (r.op == CanvasOp::Rectangle && r.pen.color == ColorToQColor(WPPageHoverColor)) ++hover;
        if (r.op == CanvasOp::Text) {
            numbers << r.string();
            EXPECT_EQ(r.font().name, QStringLiteral("Tahoma"));
        }
    }
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(hover, 1);
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The page-gap layout writes "--- " before the number, or the event's
    // text.
    d.s.engine.SetLayoutMode(wplayPageGap);
    d.s.engine.SetZooming(25); // two pages in the window
    d.s.Arrange();
    d.s.engine.OnGetPageGapText = [](void*, int32_t nr) {
        return nr == 2 ? QStringLiteral("zwei") : QString();
    };
    d.Paint(TWPPaintDesktopModes{wpDontUseDoubleBuffer});
    numbers.clear();
    for (const CanvasRecord& r : d.screen->records())
        if (r.op == CanvasOp::Text) numbers << r.string();
    ASSERT_GE(numbers.size(), 2);
    EXPECT_EQ(numbers[0], QStringLiteral("--- 1"));
    EXPECT_EQ(numbers[1], QStringLiteral("zwei"));
}

TEST(RtfEnginePaintDesktop, ViewPagesFollowTheWindow) {
    Desktop d;
    d.s.engine.SetZooming(50); // pages 561 high, 5 apart
    d.s.Arrange();
    d.Paint();
    EXPECT_EQ(std::make_tuple(d.s.engine.ViewPage(), d.s.engine.ViewPageFirst(),
                              d.s.engine.ViewPageLast()),
              std::make_tuple(0, 0, 0));
    d.s.engine.SetTopOffset(300);
    d.Paint(TWPPaintDesktopModes{wpClearDoubleBuffer});
    EXPECT_EQ(std::make_tuple(d.s.engine.ViewPage(), d.s.engine.ViewPageFirst(),
                              d.s.engine.ViewPageLast()),
              std::make_tuple(1, 0, 1));
}

TEST(RtfEnginePaintDesktop, StartAndEndNotificationsNest) {
    Desktop d;
    std::vector<QString> log;
    d.s.engine.StartPaintNotify(nullptr); // an outer level
    d.s.engine._OnStartPaint = [&](void*, QImage* buffer) {
        log.push_back(QStringLiteral("start"));
        EXPECT_EQ(buffer, &GlobalVerboraEnvironment()->_global_doublebuffer);
    };
    d.s.engine._OnEndPaint = [&](void*) { log.push_back(QStringLiteral("end")); };
    d.Paint();
    EXPECT_TRUE(log.empty());
    d.s.engine.EndPaintNotify();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("end")}));
    log.clear();
    d.Paint();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("start"), QStringLiteral("end")}));
    EXPECT_FALSE(d.s.engine.FDisableSwitchPathFocus);
}

TEST(RtfEnginePaintDesktop, FrameLineIsDrawnOverTheCopy) {
    Desktop d;
    d.s.engine.FShowFrameLine = wpVertFrameLine;
    d.s.engine.FShowFrameLinePos = 200;
    RecordingCanvas& screen = d.Paint();
    ASSERT_FALSE(screen.records().empty());
    const CanvasRecord& last = screen.records().back();
    EXPECT_EQ(last.op, CanvasOp::Line);
    EXPECT_EQ(last.from, QPoint(200, 0));
    EXPECT_EQ(last.to, QPoint(200, 600));
    // Over the copy from the buffer, also when scrolling only copies.
    d.s.engine.SetTopOffset(10);
    RecordingCanvas& again = d.Paint();
    ASSERT_EQ(again.records().size(), 3u); // copy, clip reset, line
    EXPECT_EQ(again.records().front().op, CanvasOp::Image);
    EXPECT_EQ(again.records().back().op, CanvasOp::Line);
}

// What is painted is seen: the buffer's copy shows the page on the desk.
TEST(RtfEnginePaintDesktop, PaintedWindowShowsPageOnDesk) {
    Desktop d;
    d.s.engine.SetDeskColor(0x808000); // teal
    d.s.engine.SetZooming(50);         // the page is 397 wide
    d.s.Arrange();
    QImage window(800, 600, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::black);
    {
        kesto::platform::PainterCanvas canvas(window, 96, 96);
        d.s.engine.PaintDesktop(&canvas, 800, 600, {});
    }
    if (qEnvironmentVariableIsSet("KESTO_DESKTOP_PNG"))
        window.save(qEnvironmentVariable("KESTO_DESKTOP_PNG"));
    EXPECT_EQ(window.pixelColor(2, 300), QColor(0, 0x80, 0x80)); // desk left of the page
    EXPECT_EQ(window.pixelColor(4, 300), QColor(Qt::black));     // the page frame
    EXPECT_EQ(window.pixelColor(200, 300), QColor(Qt::white));   // the page
    EXPECT_EQ(window.pixelColor(200, 10), QColor(Qt::gray));     // its top band
    EXPECT_EQ(window.pixelColor(402, 300), QColor(Qt::black));   // its right frame
    EXPECT_EQ(window.pixelColor(600, 300), QColor(0, 0x80, 0x80));
    EXPECT_EQ(window.pixelColor(200, 568), QColor(0, 0x80, 0x80)); // between pages
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A data row waiting for data loses its mark when its page comes into view;
// a row that cannot get data (no data source here) stays a placeholder and
// the paint goes on.
TEST(RtfEnginePaintDesktop, GridRowsWaitingForDataAreFilledWhenInView) {
    Desktop d;
    TParagraph* row = d.s.f.body->FirstPar();
    row->prop.insert(paprGridDataRowNeedData);
    TWPVirtPageImageLineRef line;
    line.Par = row;
    line.lineflags = 0x1800000;
    line.h = 100;
    TWPVirtPage* shown = d.s.f.body->GetAPage(0);
    TWPVirtPage* hidden = d.s.f.body->GetAPage(2);
    const int32_t a = shown->AppendLine(line);
    const int32_t b = hidden->AppendLine(line);
    d.s.f.doc.NoReformatterFound = false;
    d.Paint();
    EXPECT_EQ(shown->LineAt(a)->lineflags & 0x1800000u, 0x800000u);
    EXPECT_EQ(hidden->LineAt(b)->lineflags & 0x1800000u, 0x1800000u); // not in view
    EXPECT_EQ(d.Painted(), 1);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// An animated object: each refresh draws its next frame, a yellow box.
class Animated : public TWPObject {
public:
    Animated() : TWPObject(nullptr) {}
    bool IsAnimated() const override { return true; }
    bool RefreshPaint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas) override {
        Frames.push_back(BoundCanvas);
        toCanvas->fillRect(BoundCanvas, Qt::yellow);
        return true;
    }
    std::vector<QRect> Frames;
};

} // namespace

TEST(RtfEnginePaintDesktop, AnimatedObjectsGetTheirNextFrame) {
    struct Case {
        const char* what;
        bool canvas;    // a canvas is given
        bool ownBuffer; // the engine keeps its own double buffer
        bool drawn;
    };
    const Case cases[] = {
        {"onto the given canvas", true, false, true},
        {"into the own buffer", false, true, true},
        {"not into the shared buffer", false, false, false},
    };
    for (const Case& c : cases) {
        Desktop d;
        if (c.ownBuffer) d.s.engine.SetViewOptions({wpUseOwnDoubleBuffer});
        d.Paint();
        Animated obj;
        auto rect = std::make_unique<TWPDrawRect>();
        rect->r = QRect(100, 120, 40, 30);
        d.s.engine.AddDrawRect(std::move(rect), &obj);
        d.s.engine.Calls.clear();
        RecordingCanvas given(QSize(800, 600));
        const size_t before = d.screen->records().size();
        EXPECT_EQ(d.s.engine.RefreshAniImages(c.canvas ? &given : nullptr, 5, 7), c.drawn)
            << c.what;
        ASSERT_EQ(obj.Frames.size(), c.drawn ? 1u : 0u) << c.what;
        if (c.drawn) {
            EXPECT_EQ(obj.Frames[0], QRect(105, 127, 40, 30)) << c.what;
        }
        // No page is painted again for a frame.
        EXPECT_EQ(d.Painted(), 0) << c.what;
        if (c.ownBuffer) {
            // The buffer took the frame and the window showed it again.
            EXPECT_EQ(QColor(d.s.engine.dbuffer.pixel(110, 130)), QColor(Qt::yellow)) << c.what;
            EXPECT_GT(d.screen->records().size(), before) << c.what;
        }
        d.s.engine.RemoveDrawRect(&obj);
    }
}

} // namespace verbora

namespace verbora {
namespace {

// A popup control that notes where it was painted.
class PopupControl : public TCustomParagraphObj {
public:
    PopupControl() : TCustomParagraphObj(WPPAROBJ_INPLACEDITOR) {}
    void Paint(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
               TWPPopupParagraphObjRect& r) override {
        auto* e = dynamic_cast<TWPRTFEnginePaint*>(Engine);
        Painted.push_back({Canvas, e && e->_PaintStageOnDblBuffer, r.Index});
        Canvas->fillRect(r.scRect, Qt::magenta);
    }
    struct Call {
        kesto::platform::Canvas* canvas;
        bool onBuffer;
        int32_t index;
    };
    std::vector<Call> Painted;
};

// The first page's lines ask for popups: on page level or not, visible or
// not, to be painted or painting themselves, inside the window or not.
class PopupProbe : public DesktopProbe {
public:
    void PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw, int32_t ph,
                      kesto::platform::Canvas* DestCanvas, const TWPPaintModes& PaintMode,
                      int32_t DestXRes, int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                      TWPRTFEnginePaintPagesModes PaintPageMode, TWPVirtPage* rtfpage) override {
        DesktopProbe::PaintRTFPage(PaintPageNr, x, y, pw, ph, DestCanvas, PaintMode, DestXRes,
                                   DestYRes, ClipY, ClipH, PaintPageMode, rtfpage);
        if (PaintPageNr != 0) return;
        struct Ask {
            bool page, visible, paint;
            QRect where;
        } const asks[] = {
            {true, true, true, QRect(100, 100, 40, 20)},  // into the buffer
            {false, true, true, QRect(200, 100, 40, 20)}, // onto the screen
            {true, false, true, QRect(300, 100, 40, 20)}, // not visible
            {true, true, false, QRect(400, 100, 40, 20)}, // paints itself
            {false, true, true, QRect(900, 100, 40, 20)}, // outside the window
        };
        // More than the list's first 20 entries.
        for (int round = 0; round < 5; ++round)
            for (const Ask& a : asks) {
                TWPPopupParagraphObjRect r;
                r.OnPageLevel = a.page;
                r.Visible = a.visible;
                r.CallPaint = a.paint;
                r.scRect = a.where;
                r.ParagraphObj = round == 0 ? &Control : &Others;
                AddPopupRect(r);
            }
    }
    PopupControl Control, Others;
};

} // namespace

TEST(RtfEnginePaintDesktop, InplacePopupsCollectedByThePagesArePainted) {
    for (bool buffered : {true, false}) {
        testing::EditingEngineUnit unit;
        A4Pages<PopupProbe> s;
        s.Arrange();
        s.f.doc.NoReformatterFound = false;
        RecordingCanvas screen(QSize(800, 600));
        s.engine.PaintDesktop(&screen, 800, 600,
                              buffered ? TWPPaintDesktopModes{}
                                       : TWPPaintDesktopModes{wpDontUseDoubleBuffer});
        // Every request is kept, numbered from 1.
        ASSERT_EQ(s.engine.FPopupRectCount, 25);
        ASSERT_GE(int32_t(s.engine.FPopupRect.size()), 25);
        for (int32_t i = 1; i <= 25; ++i)
            EXPECT_EQ(s.engine.GetPopupParagraphObjRect(i)->Index, i);
        EXPECT_EQ(s.engine.GetPopupParagraphObjRect(26), nullptr);
        // The mouse finds a popup by its screen rectangle.
        TWPPopupParagraphObjRect hit;
        EXPECT_EQ(s.engine.GetPopupParagraphObj(210, 110, hit), &s.engine.Control);
        // Painted: the visible ones to be painted inside the window; on page
        // level into the buffer while the engine says so, the others onto
        // the screen.
        const auto& calls = s.engine.Control.Painted;
        ASSERT_EQ(calls.size(), 2u) << buffered;
        EXPECT_EQ(calls[0].index, 1);
        EXPECT_EQ(calls[0].onBuffer, buffered);
        EXPECT_EQ(calls[0].canvas == &screen, !buffered);
        EXPECT_EQ(calls[1].index, 2);
        EXPECT_FALSE(calls[1].onBuffer);
        EXPECT_EQ(calls[1].canvas, &screen);
        EXPECT_FALSE(s.engine._PaintStageOnDblBuffer);
        EXPECT_EQ(s.engine.Others.Painted.size(), 8u); // the same two of four more rounds
    }
}

} // namespace verbora
