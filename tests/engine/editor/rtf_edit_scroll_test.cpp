// Scroll events: the bars' actions as scroll codes, their steps, the
// scroll-track mode with its page hint, the preview's page-wise scrolling.
#include "rtf_edit_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/edit_control_messages.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// Fixture with a formatted document that is larger than the window in both directions, so that
// scroll steps have room. The assertions at the end of SetUp stop a test whose document has turned
// out too small.
class Scrolling : public ::testing::Test {
protected:
    // A document of many small pages, shown at 300 %, so that both bars
    // have something to scroll.
    void SetUp() override {
        edit = ShownEditor::Make();
        QStringList texts;
        for (int i = 0; i < 400; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        edit->SetZooming(300);
        Pump();
        memo = edit->Memo();
        // A desktop of more than four window heights leaves more than three for the top offset to
        // move in.
        ASSERT_GT(memo->DeskHeight(), 4 * memo->WindowHeight());
        ASSERT_GT(memo->DeskWidth(), memo->WindowWidth());
    }

    // These three are declared before edit and so are destroyed after it, which keeps the
    // measuring device alive for as long as the editor formatted with it.
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRtfEdit> edit;
    // Belongs to edit and is valid only as long as that editor exists.
    TWPRTFEnginePaint* memo = nullptr;
};

// Each code starts from its own offset. A line step is 18 pixels (1000 becomes 1018 or 982), a
// page step is the window height, and steps beyond either end stop at 0 or at maxTop.
TEST_F(Scrolling, VerticalCodesMoveTheTopOffset) {
    const int32_t h = memo->WindowHeight();
    // The largest top offset is the one at which the window's lower edge meets the end of the
    // desktop.
    const int32_t maxTop = memo->DeskHeight() - h;
    struct Case {
        const char* what;
        int32_t start;
        int32_t code;
        int32_t pos; // bar units for the thumb codes
        int32_t expected;
    } cases[] = {
        {"line down", 1000, SB_LINEDOWN, 0, 1018},
        {"line up", 1000, SB_LINEUP, 0, 982},
        {"page down", 1000, SB_PAGEDOWN, 0, 1000 + h},
        {"page up", 1000, SB_PAGEUP, 0, 1000 - h},
        {"line up at the top", 0, SB_LINEUP, 0, 0},
        {"top", 1000, SB_TOP, 0, 0},
        {"bottom", 1000, SB_BOTTOM, 0, maxTop},
        {"page down at the bottom", maxTop, SB_PAGEDOWN, 0, maxTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo->SetTopOffset(c.start);
        // Makes sure that the start was not itself limited to the range, as the expected value is
        // counted from it.
        ASSERT_EQ(memo->TopOffset(), c.start);
        edit->WMVScroll(c.code, c.pos);
        EXPECT_EQ(memo->TopOffset(), c.expected);
        // Every lock the scroll step may take on the screen has to be released again when it
        // returns.
        EXPECT_EQ(edit->LockScreenCount(), 0);
    }
}

TEST_F(Scrolling, ThumbTrackShowsThePageHintUntilTheEnd) {
    // The factor and the maximum read next come from this update, so it has to run first.
    edit->UpdateVertScrollBar();
    // Bar units per pixel. A thumb position is divided by it to get the offset: with a factor of
    // 0.5, position 100 would mean pixel 200.
    const float f = edit->ScrollVMulti();
    const int32_t pos = edit->verticalScrollBar()->maximum() / 2;
    // The page hint is painted while the thumb is tracked: the step paints
    // at once.
    int hints = 0;
    int32_t hintPage = 0;
    edit->OnPaintPageHint = [&](TWPCustomRtfEdit*, kesto::platform::Canvas*, QPoint, int32_t PageNr,
                                int32_t, QString&, bool&) {
        ++hints;
        hintPage = PageNr;
    };
    edit->WMVScroll(SB_THUMBTRACK, pos);
    EXPECT_TRUE(edit->InScrollTrackMode());
    EXPECT_EQ(memo->TopOffset(), int32_t(pos / f));
    EXPECT_GE(hints, 1);
    // The hint counts pages from 1 and Pagenumber from 0.
    EXPECT_EQ(hintPage, edit->Pagenumber() + 1);
    edit->WMVScroll(SB_ENDSCROLL, 0);
    EXPECT_FALSE(edit->InScrollTrackMode());
    const int before = hints;
    // Marks the buffered picture as outdated, so the repaint has to draw again; a hint still
    // switched on would then be counted.
    memo->_DBufferIsValid = false;
    edit->viewport()->repaint();
    EXPECT_EQ(hints, before);
    // The thumb position sets the offset and the bar follows.
    edit->WMVScroll(SB_THUMBPOSITION, pos / 2);
    // Both conversions cut off the fraction, so the expected values are cast in the same way
    // instead of being rounded.
    EXPECT_EQ(memo->TopOffset(), int32_t((pos / 2) / f));
    EXPECT_EQ(edit->verticalScrollBar()->value(), int32_t(memo->TopOffset() * f));
}

// The horizontal bar uses the same codes as the vertical one, with down meaning right and top
// meaning the left end. A line step is 72 pixels: 10 becomes 82 and 100 becomes 28. A page step
// stops at the right end, so a window of 800 on a desktop of 1400 would move by 600.
TEST_F(Scrolling, HorizontalCodesAndTheUnhandledOnes) {
    const int32_t w = memo->WindowWidth();
    edit->UpdateHorzScrollBar();
    const float f = edit->ScrollHMulti();
    struct Case {
        const char* what;
        int32_t start, code, pos, expected;
    } cases[] = {
        {"line right", 10, SB_LINEDOWN, 0, 82},
        {"line left", 100, SB_LINEUP, 0, 28},
        {"page right", 0, SB_PAGEDOWN, 0, std::min(w, memo->DeskWidth() - w)},
        {"left end", 100, SB_TOP, 0, 0},
        {"right end", 0, SB_BOTTOM, 0, memo->DeskWidth() - w},
        {"thumb", 0, SB_THUMBPOSITION, 30, int32_t(30 / f)},
        {"end of scrolling does nothing", 50, SB_ENDSCROLL, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo->SetLeftOffset(c.start);
        ASSERT_EQ(memo->LeftOffset(), c.start);
        // Kept to show that a horizontal step does not move the text vertically.
        const int32_t top = memo->TopOffset();
        edit->WMHScroll(c.code, c.pos);
        EXPECT_EQ(memo->LeftOffset(), c.expected);
        EXPECT_EQ(memo->TopOffset(), top);
    }
}

// Goes through the real scroll bar instead of calling the scroll method, so the link between the
// two is tested as well.
TEST_F(Scrolling, BarActionsBecomeScrollCodes) {
    QScrollBar* bar = edit->verticalScrollBar();
    edit->UpdateVertScrollBar();
    const float f = edit->ScrollVMulti();
    memo->SetTopOffset(500);
    // Brings the bar to the offset set just before. The bar works out its actions from its own
    // value, which would otherwise be out of date.
    edit->UpdateVertScrollBar();
    struct Case {
        const char* what;
        QAbstractSlider::SliderAction action;
        int32_t delta; // of the top offset; INT_MIN: to the top
    } cases[] = {
        {"arrow down", QAbstractSlider::SliderSingleStepAdd, 18},
        {"arrow up", QAbstractSlider::SliderSingleStepSub, -18},
        {"page down", QAbstractSlider::SliderPageStepAdd, memo->WindowHeight()},
        {"page up", QAbstractSlider::SliderPageStepSub, -memo->WindowHeight()},
        {"to the top", QAbstractSlider::SliderToMinimum, INT_MIN},
    };
    // The cases build on each other: from 500 to 518, back to 500, one window down, one window up,
    // and then to 0. The expected offset is therefore counted from the one read before each
    // action.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = memo->TopOffset();
        bar->triggerAction(c.action);
        const int32_t expected = c.delta == INT_MIN ? 0 : before + c.delta;
        EXPECT_EQ(memo->TopOffset(), expected);
        // The bar shows the new offset.
        EXPECT_EQ(bar->value(), int32_t(memo->TopOffset() * f));
    }
    // Dragging the thumb tracks; letting it go ends the tracking.
    bar->setSliderDown(true);
    // With the slider held down, a new position counts as dragging, which is what starts the
    // tracking mode.
    bar->setSliderPosition(bar->maximum() / 3);
    EXPECT_TRUE(edit->InScrollTrackMode());
    EXPECT_EQ(memo->TopOffset(), int32_t((bar->maximum() / 3) / f));
    bar->setSliderDown(false);
    EXPECT_FALSE(edit->InScrollTrackMode());
    // Letting go must end the tracking without moving the text away from where it was dragged.
    EXPECT_EQ(memo->TopOffset(), int32_t((bar->maximum() / 3) / f));
}

// With the flag for a speed reformat set, a vertical step has to leave
// WPUPD_ScrollBarsAfterReformat pending, while a horizontal step must not post it.
TEST_F(Scrolling, ASpeedReformatIsCompletedBeforeAVerticalStep) {
    TWPRTFDataCollectionBase* doc = memo->RTFData();
    struct Case {
        bool vertical;
        bool reformats;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertical);
        doc->_LastReformatWasSpeedReformat = true;
        testing::UpdateLog log;
        log.Attach(*edit);
        if (c.vertical)
            edit->WMVScroll(SB_LINEDOWN, 0);
        else
            edit->WMHScroll(SB_LINEDOWN, 0);
        EXPECT_EQ(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat), c.reformats);
        // The flag is reset and the update delivered, so that the horizontal case does not find
        // the code left by the vertical one.
        doc->_LastReformatWasSpeedReformat = false;
        Pump();
    }
}

TEST_F(Scrolling, ExternalBarsHearOfBothWhileOnlyOneIsShown) {
    std::map<TScrollStyle, int32_t> told;
    // Keeps the last range told for each bar. A bar that was not reported reads as 0 from the map,
    // so the checks for more than 0 also prove that the handler was called.
    edit->OnUpdateExternScrollbar = [&](TWPCustomRtfEdit*, TScrollStyle bar, int32_t range, int32_t,
                                        int32_t) { told[bar] = range; };
    edit->SetScrollBars(ssVertical);
    edit->UpdateHorzScrollBar();
    edit->UpdateVertScrollBar();
    // The factor: at most 1, 20000 steps for a longer desktop.
    const double f = std::min(1.0, 20000.0 / memo->DeskWidth());
    EXPECT_FLOAT_EQ(edit->ScrollHMulti(), float(f));
    EXPECT_GT(told[ssHorizontal], 0);
    EXPECT_GT(told[ssVertical], 0);
    // The hidden bar itself has no range, although the handler was told one for it.
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
}

// In single-page mode a bar unit is a page: line and page steps both move by one page, and a thumb
// position is the page number itself.
TEST(PreviewScrolling, SinglePageModeScrollsPageWise) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    auto editor = ShownEditor::Make();
    // The preview shows a document of its own; it only needs its editor.
    auto preview = ShownEditor::Make();
    QStringList texts;
    for (int i = 0; i < 200; ++i)
        texts << QStringLiteral("Zeile %1").arg(i);
    testing::FillAndFormat(*preview, texts, 2880, 2880, &device);
    preview->SetIsPreview(true);
    preview->SetAttachedEditBox(editor.get());
    preview->SetLayoutMode(wplayFullLayout);
    preview->Memo()->SetSinglePageMode(true);
    preview->Memo()->InitializePaintPages();
    const int32_t pages = preview->Memo()->Body()->_PageListCount();
    // The last page must lie beyond page 3, the highest one reached by the thumb, so that going to
    // the bottom is a visible move.
    ASSERT_GT(pages, 4);
    preview->Memo()->SetPageNumber(0);
    struct Case {
        int32_t code, pos, page;
        bool track;
    } cases[] = {
        {SB_LINEDOWN, 0, 1, false},         {SB_PAGEDOWN, 0, 2, false},
        {SB_LINEUP, 0, 1, false},           {SB_THUMBTRACK, 3, 3, true},
        {SB_ENDSCROLL, 0, 3, false},        {SB_BOTTOM, 0, pages - 1, false},
        {SB_LINEDOWN, 0, pages - 1, false}, {SB_TOP, 0, 0, false},
        {SB_PAGEUP, 0, 0, false},           {SB_THUMBPOSITION, 2, 2, false},
    };
    // The cases run in order, each from the page the one before has left: 1, 2, 1, 3, 3, last,
    // last, 0, 0, 2. Tracking is on only after the thumb track code, and the end of scrolling
    // switches it off without changing the page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        preview->WMVScroll(c.code, c.pos);
        EXPECT_EQ(preview->Memo()->PageNumber(), c.page);
        EXPECT_EQ(preview->InScrollTrackMode(), c.track);
        // The bar counts pages.
        EXPECT_EQ(preview->verticalScrollBar()->maximum(), pages - 1);
        EXPECT_EQ(preview->verticalScrollBar()->value(), c.page);
    }
    // The same editor without the preview's single-page mode scrolls pixels.
    preview->Memo()->SetSinglePageMode(false);
    // The list of paint pages was built for one page at a time, so it is built and ordered anew
    // before offsets in pixels are used.
    preview->Memo()->InitializePaintPages();
    preview->Memo()->ReorderPaintPages();
    preview->Memo()->SetTopOffset(0);
    preview->WMVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(preview->Memo()->TopOffset(), 18);
    // Undoes the link while both editors still exist, so neither is destroyed while attached.
    preview->SetAttachedEditBox(nullptr);
}

} // namespace
} // namespace verbora
