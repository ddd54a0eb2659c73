// The vertical ruler on a real editor: hovering and dragging the top and
// bottom margins, writing without asking, double clicks and its defaults.
#include "ruler_fixture.h"

namespace verbora::testing {
namespace {

// Puts the shared ruler fixture into page layout mode and lets the vertical ruler grab the
// document's values before each test. The tests turn twips into pixels with TwipsToY, play mouse
// events at those places and then read the margins back from the document's header. After a change
// to the header, Refresh and grab have to run again before a pixel position is taken from the
// ruler.
class VerticalRulerTest : public RulerFixture {
protected:
    void SetUp() override {
        RulerFixture::SetUp();
        edit->SetLayoutMode(wplayLayout);
        Refresh();
        vruler->grab();
    }
};

// Both rulers are bare here, with no editor linked. 11906 by 16838 twips is A4 at 1440 to the
// inch, and 1134 twips are 2 cm.
TEST_F(VerticalRulerTest, DefaultsAreA4) {
    TWPVertRuler fresh;
    EXPECT_EQ(fresh.PageHeight(), 16838);
    EXPECT_EQ(fresh.TopMargin(), 1134);
    EXPECT_EQ(fresh.BottomMargin(), 1134);
    EXPECT_EQ(fresh.Offset(), 20);
    EXPECT_EQ(fresh.width(), 26);
    TWPRuler ruler;
    EXPECT_EQ(ruler.PageWidth(), 11906);
    EXPECT_EQ(ruler.LeftMargin(), 1134);
    EXPECT_EQ(ruler.RightMargin(), 1134);
    EXPECT_EQ(ruler.height(), 26);
    EXPECT_EQ(ruler.VertRulerWidth, 26);
}

// Hovering alone, with no button down, already takes the capture. The cases share one ruler, so
// the last one also shows that leaving the margin gives capture and cursor back.
TEST_F(VerticalRulerTest, TopMarginCatchesTheMouseJustAboveTheText) {
    const int top = vruler->TextTop();
    EXPECT_EQ(top, vruler->TwipsToY(1134));
    struct Case {
        int above;
        bool caught;
    } cases[] = {{0, true}, {3, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        Hover(vruler.get(), QPoint(12, top - c.above));
        EXPECT_EQ(vruler->CurrentMargin() == wprulMarginTop, c.caught);
        EXPECT_EQ(vruler->HasCapture(), c.caught);
        EXPECT_EQ(vruler->cursor().shape() == Qt::SizeVerCursor, c.caught);
    }
}

// The cases build on each other, as the header is not reset between them. Half an inch is 720
// twips, so a drag that would leave 700 changes nothing: the top stays at 3000 when 14300 is asked
// for with the bottom edge at 15000.
TEST_F(VerticalRulerTest, MarginsKeepHalfAnInchOfText) {
    struct Case {
        const char* name;
        bool top;
        int32_t to; // twips from the page's top
        int32_t expectTop, expectBottom;
    } cases[] = {
        {"bottom 700 below the top", false, 1134 + 700, 1134, 1134},
        {"bottom taken", false, 15000, 1134, 16838 - 15000},
        {"top taken", true, 3000, 3000, 16838 - 15000},
        {"top too low", true, 15000 - 700, 3000, 16838 - 15000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last drag may have moved a margin, so the ruler takes the values anew before TextTop
        // and TextBottom give the start.
        vruler->grab();
        const int from = c.top ? vruler->TextTop() - 1 : vruler->TextBottom() + 1;
        // Pixels hold 15 twips: the nearest pixel to the wanted place.
        Drag(vruler.get(), QPoint(12, from), QPoint(12, vruler->TwipsToY(c.to)));
        // Rounding to a pixel is off by at most half of 15 twips, hence the tolerance of 8.
        EXPECT_NEAR(doc()->Header()->TopMargin(), c.expectTop, 8);
        EXPECT_NEAR(doc()->Header()->BottomMargin(), c.expectBottom, 8);
        EXPECT_EQ(vruler->GuideLine(), nullptr);
        EXPECT_FALSE(vruler->HasCapture());
    }
}

TEST_F(VerticalRulerTest, RefusingEditorAndWritingWithoutAsking) {
    edit->SetReadonly(true);
    struct Case {
        bool ignore;
        bool written;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignore);
        // Each case starts from 1134 again, so a margin written by one case cannot pass for the
        // result of another.
        doc()->Header()->SetTopMargin(1134);
        Refresh();
        vruler->grab();
        vruler->IgnoreROReriRoruReadonly = c.ignore;
        Drag(vruler.get(), QPoint(12, vruler->TextTop() - 1), QPoint(12, vruler->TwipsToY(2835)));
        if (c.written)
            EXPECT_NEAR(doc()->Header()->TopMargin(), 2835, 8);
        else
            EXPECT_EQ(doc()->Header()->TopMargin(), 1134);
        // After a refused drag the ruler must fall back to the document's margin and not keep
        // showing the dragged one.
        EXPECT_EQ(vruler->TopMargin(), doc()->Header()->TopMargin());
    }
}

TEST_F(VerticalRulerTest, DoubleClickOpensThePageSetupOrFiresItsOwnEventOnce) {
    struct Case {
        bool opens;
        int own;
    } cases[] = {{true, 0}, {false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opens);
        std::vector<TWPCustomRtfEditDialog> asked;
        // The editor is asked first in both cases; only when it leaves the request unhandled does
        // the ruler's own event fire.
        edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog d, bool& handled) {
            asked.push_back(d);
            handled = c.opens;
        };
        int own = 0;
        vruler->OnDblClick = [&](TWPCustomRuler*) { ++own; };
        // Moves past the lock that the previous case's double click left behind.
        clock.Advance(1000);
        DoubleClick(vruler.get(), QPoint(12, 200));
        EXPECT_EQ(asked, std::vector<TWPCustomRtfEditDialog>{wpdiaPageSetup});
        EXPECT_EQ(own, c.own);
        // Mouse-down stays locked for 300 ms after it.
        Hover(vruler.get(), QPoint(12, vruler->TextTop() - 1));
        Press(vruler.get(), QPoint(12, vruler->TextTop() - 1));
        DragMove(vruler.get(), QPoint(12, vruler->TextTop() + 40));
        Release(vruler.get(), QPoint(12, vruler->TextTop() + 40));
        // Without the lock this drag of 41 pixels would have moved the margin by some 600 twips.
        EXPECT_EQ(doc()->Header()->TopMargin(), 1134);
    }
}

TEST_F(VerticalRulerTest, ScaleNumbersAreTurned) {
    kesto::platform::RecordingCanvas canvas(vruler->size());
    vruler->PaintTo(canvas);
    int numbers = 0;
    for (const auto& r : canvas.records())
        if (r.op == kesto::platform::CanvasOp::Text) {
            // Counted because a canvas without any text would pass the orientation check unseen.
            ++numbers;
            EXPECT_EQ(r.font().orientation, 900);
        }
    // 600 pixels show a little over 13 cm below the top margin and 2 above.
    EXPECT_GE(numbers, 14);
}

} // namespace
} // namespace verbora::testing
