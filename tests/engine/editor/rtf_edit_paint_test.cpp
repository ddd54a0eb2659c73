/*
 * Checks what the editor's painting leaves behind. The evidence comes from pixels of a grabbed or
 * buffered image, from the draw calls a RecordingCanvas has kept, and from state fields of the
 * engine object behind Memo(). Tests on the plain fixture drive the window itself: paint modes,
 * page hint, auto-scroll marker, caret and OnPaint. Tests on the derived fixture lay out three
 * paragraphs first and compare text positions on foreign canvases at different zooms, layouts and
 * mappings. The page hint format is a setting outside the editor, so tests that change it put the
 * default back before they end.
 */
#include "rtf_edit_fixture.h"

#include "engine/editor/caret.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/wp_exception.h"

#include <QDir>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;
using testing::EditingEngineUnit;
using testing::GiveFocus;
using testing::Pump;
using testing::ShownEditor;

class RtfEditPaintTest : public ::testing::Test {
protected:
    // As a fixture member this is built before a test body makes its editor and destroyed after
    // that local editor is gone.
    EditingEngineUnit unit;

    // Paint pages of the given number, one below the other.
    static void SetPages(TWPCustomRtfEdit& e, int n) {
        // Fills the page list by hand, so hint tests need no document or layout. Page numbers
        // count from 1 while indexes count from 0: index 1 gets number 2 and spans 1010 to 1910,
        // 100 below the end of the page above it.
        e.Memo()->_PaintPages.clear();
        for (int i = 0; i < n; ++i) {
            TWPRTFEnginePaintPages p;
            p.Left = 10;
            p.Top = 10 + i * 1000;
            p.Right = 300;
            p.Bottom = p.Top + 900;
            p.RTFPageNr = i + 1;
            e.Memo()->_PaintPages.push_back(p);
        }
    }

    // One paint as the engine runs it on its buffer: start, buffer
    // complete, end.
    static QImage PaintBuffered(TWPCustomRtfEdit& e) {
        QImage buffer(e.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // A QImage of a given size starts with undefined pixels. White gives the tests a known
        // ground to compare with, as at (30, 30) in the OnPaint test.
        buffer.fill(Qt::white);
        // The buffer stays the editor's current one from here until DoEndPaint, so the three calls
        // belong together and the image has to outlive them.
        e.DoStartPaint(&buffer);
        e.DoPaintBuffered();
        e.DoEndPaint();
        return buffer;
    }
};

TEST_F(RtfEditPaintTest, DesktopModesFollowFocusBackgroundAndTransparency) {
    auto edit = ShownEditor::Make();
    TWPRTFEnginePaint* memo = edit->Memo();
    // Showing the editor may have focused it, and focus would add wpDrawFocusOptional to the
    // modes. Pump lets the change take effect before the grab.
    edit->clearFocus();
    Pump();
    edit->GrabViewport();
    EXPECT_EQ(memo->FLastPaintDesktopModes, TWPPaintDesktopModes{});

    // A platform may refuse the focus. Then just this part is left out and the background checks
    // below still run.
    if (GiveFocus(edit.get())) {
        edit->GrabViewport();
        EXPECT_EQ(memo->FLastPaintDesktopModes, TWPPaintDesktopModes{wpDrawFocusOptional});
        // A preview never shows the focus.
        edit->SetIsPreview(true);
        edit->GrabViewport();
        EXPECT_EQ(memo->FLastPaintDesktopModes, TWPPaintDesktopModes{});
        // Both preview and focus are undone here, because the sets expected further down do not
        // contain wpDrawFocusOptional.
        edit->SetIsPreview(false);
        edit->clearFocus();
        Pump();
    }

    // A background picture: stretched over the window, no buffer, no clear.
    QImage picture(8, 8, QImage::Format_RGB32);
    // With a single colour, the middle pixel of the window is the same however the 8 by 8 picture
    // is scaled.
    picture.fill(QColor(200, 0, 0));
    edit->SetBackgroundImage(picture);
    const QImage shown = edit->GrabViewport();
    EXPECT_EQ(memo->FLastPaintDesktopModes,
              (TWPPaintDesktopModes{wpDontUseDoubleBuffer, wpDontClearBackground}));
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 0, 0));
    // The picture has to go first. It yields the same two modes as transparency, so the last check
    // would pass on the picture alone.
    edit->SetBackgroundImage(QImage());

    edit->SetTransparent(true);
    edit->GrabViewport();
    EXPECT_EQ(memo->FLastPaintDesktopModes,
              (TWPPaintDesktopModes{wpDontUseDoubleBuffer, wpDontClearBackground}));
}

TEST_F(RtfEditPaintTest, PageHintShowsWhileTheScrollBarIsDragged) {
    auto edit = ShownEditor::Make();
    SetPages(*edit, 3);
    edit->SetInScrollTrackMode(true);
    struct Seen {
        int calls = 0;
        QPoint topRight;
        int32_t nr = 0, count = 0;
        QString text;
        // Starts as true, so the later check for false proves that the handler received false and
        // not that the field was left untouched.
        bool ignore = true;
    } seen;
    edit->OnPaintPageHint = [&](TWPCustomRtfEdit*, kesto::platform::Canvas*, QPoint topRight,
                                int32_t nr, int32_t count, QString& text, bool& ignore) {
        ++seen.calls;
        seen.topRight = topRight;
        seen.nr = nr;
        seen.count = count;
        seen.text = text;
        seen.ignore = ignore;
    };
    const QImage buffer = PaintBuffered(*edit);
    EXPECT_EQ(seen.calls, 1);
    // The x is the viewport's width, one past its last pixel column. The rectangle checked further
    // down is measured from the width of the whole control instead.
    EXPECT_EQ(seen.topRight, QPoint(edit->viewport()->width(), 0));
    EXPECT_EQ(seen.nr, 1);
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.text, QStringLiteral(" 1 / 3 "));
    EXPECT_FALSE(seen.ignore);

    // The rectangle: w = text width + 40, h = text height + 4, its right
    // edge 50 pixels from the control's.
    QImage scratch(10, 10, QImage::Format_RGB32);
    kesto::platform::PainterCanvas measure(scratch, edit->logicalDpiX(), edit->logicalDpiY());
    kesto::platform::Font f;
    f.name = QStringLiteral("Tahoma");
    // Converts 9 points to pixels, with 36 as half of the divisor for rounding. At 96 dpi this is
    // 900 / 72 = 12, at 100 dpi 936 / 72 = 13.
    f.height = (9 * edit->logicalDpiY() + 36) / 72;
    measure.setFont(f);
    const int w = measure.textWidth(seen.text) + 40;
    const int W = edit->width();
    const QRect r = edit->Memo()->_PageHintRect;
    // Both edges are compared as inclusive pixel columns, so QRect::width() would give w + 1. For
    // W = 400 and w = 100 the columns run from 250 to 350.
    EXPECT_EQ(r.left(), W - 50 - w);
    EXPECT_EQ(r.right(), W - 50);
    EXPECT_EQ(r.top(), 10);
    EXPECT_GT(r.bottom(), 10 + 4);
    // Red frame, yellow inside.
    EXPECT_EQ(buffer.pixelColor(r.left(), r.top() + 2), QColor(255, 0, 0));
    EXPECT_EQ(buffer.pixelColor(r.left() + 3, r.top() + 2), QColor(255, 255, 0));
    // Outside scroll-track mode there is none, and a new paint forgets it.
    edit->SetInScrollTrackMode(false);
    RecordingCanvas window(QSize(400, 300));
    // A paint of the window resets the rectangle, and a right edge of 0 is the sign for "no hint".
    // The buffered paint that follows must leave it so and must not call the handler again.
    edit->Paint(&window);
    EXPECT_EQ(edit->Memo()->_PageHintRect.right(), 0);
    PaintBuffered(*edit);
    EXPECT_EQ(edit->Memo()->_PageHintRect.right(), 0);
    EXPECT_EQ(seen.calls, 1);
}

TEST_F(RtfEditPaintTest, PageHintRulesForOnePageAndSwitchedOffHints) {
    auto edit = ShownEditor::Make();
    edit->SetInScrollTrackMode(true);
    int calls = 0;
    bool clearIgnore = false;
    // The lambda holds references to calls and clearIgnore, so the loop can reset both for each
    // row without installing a new handler.
    edit->OnPaintPageHint = [&](TWPCustomRtfEdit*, kesto::platform::Canvas*, QPoint, int32_t,
                                int32_t, QString& text, bool& ignore) {
        ++calls;
        if (clearIgnore) {
            ignore = false;
            text = QStringLiteral("Seite 1");
        }
    };
    // Here calls is how often the handler must run in one buffered paint, and shown is whether a
    // hint rectangle must exist afterwards.
    struct Row {
        const char* what;
        int pages;
        bool clearIgnore;
        QString format;
        bool hintSwitchedOff;
        int calls;
        bool shown;
    };
    const QString standard = QString::fromLatin1(WPDefaultPageHintFormat);
    // With one page the handler is still asked, but the hint appears only if it clears the flag.
    // With an empty format or the switched-off option it is not even called, which is why those
    // rows set clearIgnore: it must have no effect.
    const Row rows[] = {
        {"one page", 1, false, standard, false, 1, false},
        {"one page, handler clears Ignore", 1, true, standard, false, 1, true},
        {"two pages", 2, false, standard, false, 1, true},
        {"empty format", 2, true, QString(), false, 0, false},
        {"switched off", 2, true, standard, true, 0, false},
    };
    for (const Row& row : rows) {
        SetPages(*edit, row.pages);
        calls = 0;
        clearIgnore = row.clearIgnore;
        WPPageHintFormat() = row.format;
        // One editor serves all rows, so the option is inserted or erased explicitly each time.
        // Otherwise a switched-off row would carry over to rows added after it.
        TWPViewOptions v = edit->ViewOptions();
        if (row.hintSwitchedOff)
            v.insert(wpDontDisplayScrollPageHint);
        else
            v.erase(wpDontDisplayScrollPageHint);
        edit->SetViewOptions(v);
        // A default QRect has a right edge of -1, not 0. The 0 expected below therefore has to
        // come from the paint.
        edit->Memo()->_PageHintRect = QRect();
        RecordingCanvas window(QSize(400, 300));
        edit->Paint(&window); // a paint forgets the last hint
        EXPECT_EQ(edit->Memo()->_PageHintRect.right(), 0) << row.what;
        PaintBuffered(*edit);
        EXPECT_EQ(calls, row.calls) << row.what;
        EXPECT_EQ(edit->Memo()->_PageHintRect.right() != 0, row.shown) << row.what;
    }
    // The format is shared beyond this editor, and other tests expect the standard text. The loop
    // uses EXPECT checks, which do not return early, so a failed row still reaches this line.
    WPPageHintFormat() = standard;
}

TEST_F(RtfEditPaintTest, PageHintFormatIsNeverAPrintfFormat) {
    auto edit = ShownEditor::Make();
    SetPages(*edit, 2);
    edit->SetInScrollTrackMode(true);
    QString got;
    // The handler sees the text after the numbers are filled in, which makes it the place to read
    // the result of the formatting.
    edit->OnPaintPageHint = [&](TWPCustomRtfEdit*, kesto::platform::Canvas*, QPoint, int32_t,
                                int32_t, QString& text, bool&) { got = text; };
    struct Row {
        const char* format;
        const char* text;
    };
    // The first %d takes the page number and the second the page count, here 1 and 2. A third %d
    // stays as written, as do %s, %n and a lone % at the end, while %% becomes a single %. A real
    // printf would read or write through arguments that do not exist.
    for (const Row& r : {Row{" %d / %d ", " 1 / 2 "}, Row{"%s%n%d %d %d", "%s%n1 2 %d"},
                         Row{"100%% %d", "100% 1"}, Row{"%", "%"}}) {
        WPPageHintFormat() = QString::fromLatin1(r.format);
        PaintBuffered(*edit);
        EXPECT_EQ(got, QString::fromLatin1(r.text)) << r.format;
    }
    WPPageHintFormat() = QString::fromLatin1(WPDefaultPageHintFormat);
}

TEST_F(RtfEditPaintTest, MiddleButtonMarkerHasItsCircleAndArrows) {
    auto edit = ShownEditor::Make();
    edit->SetMiddleButtonScroll(true);
    edit->SetAutoScrollActive(true);
    edit->SetStartMiddleButton(100, 120);
    struct Row {
        bool wide, tall;
        std::vector<std::vector<QPoint>> arrows;
    };
    // Points are absolute, for the start point (100, 120). The left arrow lies at offsets (-7,
    // -4), (-13, 0), (-7, +4), but the right one at (+7, -4), (+12, 0), (+6, +5). It is not a
    // mirror image, so neither can be computed from the other.
    const std::vector<QPoint> left{{93, 116}, {87, 120}, {93, 124}};
    const std::vector<QPoint> right{{107, 116}, {112, 120}, {106, 125}};
    const std::vector<QPoint> up{{95, 113}, {99, 107}, {104, 114}};
    const std::vector<QPoint> down{{95, 127}, {99, 133}, {104, 126}};
    const Row rows[] = {
        {false, false, {}},
        {true, false, {left, right}},
        {false, true, {up, down}},
        {true, true, {left, right, up, down}},
    };
    for (const Row& r : rows) {
        // A desktop of 5000 leaves room to scroll in that direction and one of 10 does not. The
        // arrows appear just for the directions that can scroll.
        edit->Memo()->FDeskWidth = r.wide ? 5000 : 10;
        edit->Memo()->FDeskHeight = r.tall ? 5000 : 10;
        RecordingCanvas canvas(QSize(400, 300));
        edit->Paint(&canvas);
        std::vector<QRect> ellipses;
        std::vector<std::vector<QPoint>> lines;
        for (const CanvasRecord& rec : canvas.records()) {
            if (rec.op == CanvasOp::Ellipse) {
                ellipses.push_back(rec.rect);
                EXPECT_EQ(rec.brush.color, QColor(Qt::black));
            }
            // The polylines are compared as one ordered list: left, right, up, down. Any further
            // polyline drawn during this paint, or another drawing order, makes the test fail.
            if (rec.op == CanvasOp::Polyline) lines.push_back(rec.points());
        }
        // An ASSERT, because the next line reads element 0 and would go out of range if no circle
        // had been recorded.
        ASSERT_EQ(ellipses.size(), 1u);
        // QRect built from two points includes both, so right and bottom are 103 and 123, one less
        // than X+4 and Y+4. The circle is 8 pixels wide.
        EXPECT_EQ(ellipses[0], QRect(QPoint(96, 116), QPoint(103, 123))); // (X-4, Y-4, X+4, Y+4)
        EXPECT_EQ(lines, r.arrows) << r.wide << r.tall;
    }
    // No marker without auto-scroll.
    edit->SetAutoScrollActive(false);
    RecordingCanvas canvas(QSize(400, 300));
    edit->Paint(&canvas);
    for (const CanvasRecord& rec : canvas.records())
        EXPECT_NE(rec.op, CanvasOp::Ellipse);
}

TEST_F(RtfEditPaintTest, PaintHooksSwitchTheCaretOffAndOn) {
    auto edit = ShownEditor::Make();
    if (!GiveFocus(edit.get())) GTEST_SKIP() << "the platform gives no focus";
    Pump();
    TWPCaret* caret = edit->Caret();
    ASSERT_TRUE(caret->active());
    // The size does not matter here. What counts is that CurrentDoubleBuffer gives back this very
    // address between start and end, and null afterwards.
    QImage buffer(10, 10, QImage::Format_RGB32);
    edit->DoStartPaint(&buffer);
    EXPECT_FALSE(caret->active());
    EXPECT_EQ(edit->CurrentDoubleBuffer(), &buffer);
    edit->DoEndPaint();
    EXPECT_TRUE(caret->active());
    EXPECT_EQ(edit->CurrentDoubleBuffer(), nullptr);

    // A disabled caret stays off.
    TWPEditOptionsEx ex = edit->EditOptionsEx();
    ex.insert(wpDisableCaret);
    edit->SetEditOptionsEx(ex);
    // Ending a paint must not simply switch the caret on. With wpDisableCaret set, the same pair
    // of calls has to leave it inactive.
    edit->DoStartPaint(&buffer);
    edit->DoEndPaint();
    EXPECT_FALSE(caret->active());
}

TEST_F(RtfEditPaintTest, OnPaintDrawsIntoTheCurrentBuffer) {
    auto edit = ShownEditor::Make();
    edit->OnPaint = [](TWPCustomRtfEdit* e) {
        // An ASSERT inside the lambda leaves the lambda, not the test. It keeps the next line from
        // using a null canvas, and the pixel checks then fail as well.
        ASSERT_NE(e->PaintCanvas(), nullptr);
        e->PaintCanvas()->fillRect(QRect(5, 5, 10, 10), QColor(0, 0, 200));
    };
    const QImage buffer = PaintBuffered(*edit);
    // The filled square covers pixels 5 to 14 in both directions, so (8, 8) lies inside and (30,
    // 30) outside.
    EXPECT_EQ(buffer.pixelColor(8, 8), QColor(0, 0, 200));
    EXPECT_EQ(buffer.pixelColor(30, 30), QColor(Qt::white));
    // Without the engine's buffer the handler draws on the window.
    const QImage shown = edit->GrabViewport();
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(0, 0, 200));
}

TEST_F(RtfEditPaintTest, PaintToDrawsTheWindowAtThePosition) {
    auto edit = ShownEditor::Make();
    RecordingCanvas canvas(QSize(1000, 1000));
    edit->PaintTo(&canvas, 30, 40);
    int images = 0;
    for (const CanvasRecord& rec : canvas.records()) {
        if (rec.op != CanvasOp::Image) continue;
        ++images;
        // The window arrives as one finished image with the full size of the control, not that of
        // its viewport, and unscaled at the given position.
        EXPECT_EQ(rec.rect, QRect(30, 40, edit->width(), edit->height()));
    }
    EXPECT_EQ(images, 1);
    EXPECT_EQ(edit->Memo()->FLastPaintDesktopModes,
              (TWPPaintDesktopModes{wpDontUseDoubleBuffer, wpDrawFocusOptional}));
}

// ---------------------------------------------------------------------------
// Painting onto other canvases
// ---------------------------------------------------------------------------

// An editor showing three paragraphs on small pages, measured with the
// fixed-metric device.
class FormattedEditorTest : public RtfEditPaintTest {
protected:
    void SetUp() override {
        edit = ShownEditor::Make();
        testing::FillAndFormat(*edit,
                               {QStringLiteral("Erste Zeile"), QStringLiteral("Zweite Zeile"),
                                QStringLiteral("Dritte Zeile")},
                               2880, 2880, &device);
        ASSERT_GE(edit->Memo()->PaintPageCount(), 1);
    }
    // Releases the editor while the device it was measured with and the unit members still exist.
    // Being declared last, it would also be destroyed before them.
    void TearDown() override { edit.reset(); }
    // The texts and their positions on a canvas.
    static std::vector<std::pair<QString, QPoint>> Texts(const RecordingCanvas& c) {
        // Gives the origins as they were passed to the canvas, without any mapping. They can be
        // compared only between canvases that were painted and mapped alike.
        std::vector<std::pair<QString, QPoint>> out;
        for (const CanvasRecord& r : c.records())
            if (r.op == CanvasOp::Text) out.emplace_back(r.placed().run.text, r.from);
        return out;
    }
    // The texts and their device positions: the origins through the mapping
    // and world transform in force when each was written.
    static std::vector<std::pair<QString, QPoint>> DeviceTexts(const RecordingCanvas& c) {
        std::vector<std::pair<QString, QPoint>> out;
        QTransform t;
        for (const CanvasRecord& r : c.records()) {
            // Each transform record replaces the one before, so t is the state in force for the
            // texts after it. Qt applies the left factor first: a world shift of 10 and a mapping
            // that doubles take 5 to 30, not 20. Mapping a QPoint rounds to whole pixels, hence
            // the small tolerances in the tests.
            if (r.op == CanvasOp::Transform) t = r.world() * r.mapping().transform();
            if (r.op == CanvasOp::Text) out.emplace_back(r.placed().run.text, t.map(r.from));
        }
        return out;
    }
    // The pages arranged on the desktop in the given mode at 150 %.
    void Arrange(TWPLayoutMode mode) {
        // Mode and zoom are set before the page list is built and arranged from them. The 150
        // differs from the zooms used for painting, so a desktop zoom that leaked into another
        // canvas would shift the positions.
        edit->Memo()->SetLayoutMode(mode);
        edit->Memo()->SetZooming(150);
        edit->Memo()->InitializePaintPages();
        edit->Memo()->ReorderPaintPages();
        ASSERT_GE(edit->Memo()->PaintPageCount(), 1);
    }
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
};

TEST_F(RtfEditPaintTest, PrintPageModesFollowTheOptions) {
    struct Row {
        TPrintPageModes options;
        TWPPaintModes modes;
    };
    // Selection is on and watermarks are off unless an option says otherwise: ppmIgnoreSelection
    // and ppmUseEvents take a mode away, where others add one. Borders and stretching have no
    // paint mode, so their row equals the empty one.
    const Row rows[] = {
        {{}, {wppShowSelection, wppNoWatermarks}},
        {{ppmPaintTransparent}, {wppWhiteIsTransparent, wppShowSelection, wppNoWatermarks}},
        {{ppmIgnoreSelection}, {wppNoWatermarks}},
        {{ppmDrawSmallAsBlock}, {wppTextAsBlocks, wppShowSelection, wppNoWatermarks}},
        {{ppmPrintFrame}, {wppShowMargins, wppShowSelection, wppNoWatermarks}},
        {{ppmForPDFOutput}, {wppOutputToPDF, wppShowSelection, wppNoWatermarks}},
        {{ppmUseEvents}, {wppShowSelection}},
        {{ppmUseBorders, ppmStretchWidth, ppmStretchHeight}, {wppShowSelection, wppNoWatermarks}},
        {{ppmIgnoreSelection, ppmUseEvents}, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TWPCustomRtfEdit::PrintPageModes(r.options).bits(), r.modes.bits())
            << r.options.bits();
}

TEST_F(FormattedEditorTest, PageIndexesOutOfRangeAndANilCanvas) {
    RecordingCanvas c(QSize(100, 100));
    // Page indexes start at 0, so the page count itself is the first index past the end. Both
    // calls must report false and record nothing.
    for (int32_t page : {-1, edit->Memo()->PaintPageCount()}) {
        EXPECT_FALSE(edit->PrintPageOnCanvas(&c, QRect(0, 0, 100, 100), page, {}, 100)) << page;
        EXPECT_FALSE(edit->PaintPageOnCanvas(page, 0, 0, 0, 0, &c, {}, 96, 96)) << page;
    }
    EXPECT_TRUE(c.records().empty());
    try {
        // Page 0 is valid, so the exception can only be due to the null canvas.
        edit->PaintPageOnCanvas(0, 0, 0, 0, 0, nullptr, {}, 96, 96);
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Canvas may not be nil!"));
    }
    // Every argument goes to the page painter as it is.
    RecordingCanvas page(QSize(2000, 2000));
    ASSERT_TRUE(edit->PaintPageOnCanvas(0, 0, 0, 0, 0, &page, {}, 192, 192));
    RecordingCanvas direct(QSize(2000, 2000));
    // Paints the same page without the wrapper. The extra arguments here are the ones the wrapper
    // is expected to supply, and equal text positions on both canvases show it.
    edit->Memo()->PaintRTFPage(0, 0, 0, 0, 0, &direct, {}, 192, 192, -1, -1, {}, nullptr);
    EXPECT_EQ(Texts(page), Texts(direct));
}

TEST_F(FormattedEditorTest, PrintPageAtTwiceTheZoomDoublesBothDirections) {
    // In every arrangement of the pages on the desktop and at any desktop
    // zoom: neither may change a page painted elsewhere.
    for (TWPLayoutMode layout : {wplayNormal, wplayPageGap, wplayFullLayout}) {
        SCOPED_TRACE(int(layout));
        Arrange(layout);
        const QPoint corner(40, 30);
        auto paint = [&](int32_t przooming) {
            RecordingCanvas c(QSize(3000, 3000));
            EXPECT_TRUE(
                edit->PrintPageOnCanvas(&c, QRect(corner, QSize(600, 600)), 0, {}, przooming));
            return DeviceTexts(c);
        };
        const auto once = paint(100);
        ASSERT_EQ(once.size(), 3u);
        // The whole page with its margins, at the screen resolution.
        EXPECT_NEAR(once[0].second.x() - corner.x(), edit->Memo()->_PaintPages[0].MarginLeft, 1);
        // A zoom of 0 means 100 %.
        EXPECT_EQ(paint(0), once);
        const auto twice = paint(200);
        ASSERT_EQ(twice.size(), once.size());
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(twice[i].first, once[i].first);
            // The corner is taken off before doubling because it does not scale. A text at x = 70
            // with the corner at 40 lies 30 inside, so at twice the zoom it belongs at 100, not at
            // 140.
            const QPoint a = once[i].second - corner, b = twice[i].second - corner;
            EXPECT_NEAR(b.x(), 2 * a.x(), 2) << i;
            EXPECT_NEAR(b.y(), 2 * a.y(), 2) << i;
        }
        // The lines move apart as well as down.
        EXPECT_NEAR(twice[2].second.y() - twice[0].second.y(),
                    2 * (once[2].second.y() - once[0].second.y()), 2);
    }
}

TEST_F(FormattedEditorTest, DrawPutsTheTextAtTheBandCornerAtTheCanvasResolution) {
    for (TWPLayoutMode layout : {wplayNormal, wplayPageGap, wplayFullLayout}) {
        SCOPED_TRACE(int(layout));
        Arrange(layout);
        auto draw = [&](int32_t zoom, bool doubled, const QRect& band) {
            RecordingCanvas c(QSize(4000, 4000));
            if (doubled) {
                // The extents have an effect only in a scalable map mode, so the mode is set
                // first. One logical unit then covers two device pixels.
                c.setMapMode(kesto::platform::MapMode::Anisotropic);
                c.setWindowExt(QSize(100, 100));
                c.setViewportExt(QSize(200, 200));
            }
            // The text ends inside the band.
            EXPECT_EQ(edit->Draw(&c, band, zoom, 0, false), -1) << zoom;
            return DeviceTexts(c);
        };
        const QRect band(50, 60, 800, 2000);
        const auto plain = draw(100, false, band);
        ASSERT_EQ(plain.size(), 3u);
        EXPECT_EQ(draw(0, false, band), plain);
        // The first line starts at the band's left edge, just below its top:
        // the page margins are cut away once, not twice.
        const int lineHeight = plain[1].second.y() - plain[0].second.y();
        ASSERT_GT(lineHeight, 0);
        EXPECT_GE(plain[0].second.x(), band.left());
        EXPECT_LE(plain[0].second.x(), band.left() + 2);
        EXPECT_GE(plain[0].second.y(), band.top());
        EXPECT_LE(plain[0].second.y(), band.top() + lineHeight);
        // A viewport twice the window doubles the resolutions: the text keeps
        // to the band's corner and its distances from it double.
        const auto doubled = draw(0, true, QRect(0, 0, 400, 1000));
        ASSERT_EQ(doubled.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(doubled[i].first, plain[i].first);
            const QPoint a = plain[i].second - band.topLeft(), b = doubled[i].second;
            EXPECT_NEAR(b.x(), 2 * a.x(), 2) << i;
            EXPECT_NEAR(b.y(), 2 * a.y(), 2) << i;
        }
    }
}

TEST_F(RtfEditPaintTest, DrawResolutionFollowsZoomAndTheCanvasMapping) {
    struct Row {
        int32_t zoom;
        QSize windowExt, viewportExt;
        int32_t xres, yres;
    };
    // Each axis is canvas dpi times zoom / 100 times viewport / window. In the fifth row x is 96 *
    // 0.5 * 20 / 10 = 96 and y is 120 * 0.5 * 30 / 10 = 180. The last row shrinks: 96 * 1.5 / 3 =
    // 48.
    const Row rows[] = {
        {0, {}, {}, 96, 120},
        {100, {}, {}, 96, 120},
        {200, {}, {}, 192, 240},
        {0, {10, 10}, {20, 20}, 192, 240},
        {50, {10, 10}, {20, 30}, 96, 180},
        {150, {3, 3}, {1, 1}, 48, 60},
    };
    for (const Row& r : rows) {
        // Different resolutions for the two axes reveal a mix-up of x and y.
        RecordingCanvas c(QSize(100, 100), 96, 120);
        // An empty initialiser gives QSize(-1, -1), which is not valid, so the first three rows
        // keep the canvas's own mapping.
        if (r.windowExt.isValid()) {
            c.setMapMode(kesto::platform::MapMode::Anisotropic);
            c.setWindowExt(r.windowExt);
            c.setViewportExt(r.viewportExt);
        }
        int32_t x = 0, y = 0;
        TWPCustomRtfEdit::DrawResolution(c, r.zoom, x, y);
        EXPECT_EQ(x, r.xres) << r.zoom;
        EXPECT_EQ(y, r.yres) << r.zoom;
    }
}

TEST_F(RtfEditPaintTest, WindowShowsItsDocument) {
    // Declared before the editor, and so destroyed after it.
    testing::LayoutUnit layout;
    auto edit = ShownEditor::Make();
    edit->resize(520, 420);
    QStringList pars;
    for (int i = 1; i <= 12; ++i)
        pars << QStringLiteral("Absatz %1: Die Klasse 7b schreibt am Montag eine Arbeit.").arg(i);
    testing::FillAndFormat(*edit, pars, 8391, 11906);
    edit->SetZooming(60);
    Pump();
    ASSERT_GE(edit->Memo()->PaintPageCount(), 1);
    const QImage shown = edit->GrabViewport();
    // Keeps a picture to look at. The result of save is not checked, so a folder that cannot be
    // written does not fail the test.
    shown.save(QDir::tempPath() + QStringLiteral("/editwin_view.png"));
    int dark = 0, white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Smoothed glyph edges are grey rather than black, so anything clearly dark counts as
            // text. Paper has to be exactly white.
            if (c.lightness() < 80) ++dark;
            if (c == QColor(Qt::white)) ++white;
        }
    EXPECT_GT(white, shown.width() * shown.height() / 10); // paper
    EXPECT_GT(dark, 200);                                  // text
}

} // namespace
} // namespace verbora
