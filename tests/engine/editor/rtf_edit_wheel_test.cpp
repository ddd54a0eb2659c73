// The mouse wheel: steps of 120 units, the 10 ms rule on the injected
// clock, the broadcast at the end of the document, Ctrl+wheel zoom.
#include "rtf_edit_fixture.h"

#include "engine/document/document_collection.h"
#include "platform/clock.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// An editor that notes the broadcasts it sends itself.
class NotingEdit : public TWPCustomRtfEdit {
public:
    // Code arrives by reference, so it is noted before the base class handles it and could change
    // it; Codes holds the values as they were sent.
    void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) override {
        Codes.push_back(Code);
        TWPCustomRtfEdit::HandleBroadcastMsg(Sender, Code, Param);
    }
    int Count(int32_t code) const { return int(std::count(Codes.begin(), Codes.end(), code)); }
    std::vector<int32_t> Codes;
};

// Each test gets a fresh shown editor with 200 short paragraphs on a clock that moves by Advance
// alone. Turn feeds events in, and the tests read the effect from the memo's TopOffset.
class Wheel : public ::testing::Test {
protected:
    void SetUp() override {
        edit = ShownEditor::Make<NotingEdit>();
        QStringList texts;
        for (int i = 0; i < 200; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        Pump();
        memo = edit->Memo();
        // The highest offset the tests expect at the starting zoom is 816, so 1000 units of spare
        // height keep those steps clear of the end of the document.
        ASSERT_GT(memo->DeskHeight(), memo->WindowHeight() + 1000);
    }
    // One wheel event on the viewport; negative angles turn downwards.
    void Turn(int angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The pixel delta stays empty, so the distance comes from the angle alone. The local
        // position (50, 50) is the one the OnMouseWheelDown test expects back.
        QWheelEvent ev(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, angle), Qt::NoButton,
                       mods, Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the offset can be checked right after Turn without a
        // Pump.
        QCoreApplication::sendEvent(edit->viewport(), &ev);
    }

    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    kesto::platform::ManualClock clock{1000};
    // Declared after the units, the device and the clock, so it is destroyed before them and never
    // outlives what it was set up with.
    std::unique_ptr<NotingEdit> edit;
    // Belongs to the editor; valid as long as edit is.
    TWPRTFEnginePaint* memo = nullptr;
};

TEST_F(Wheel, StepsScrollByTheirDistance) {
    struct Case {
        const char* what;
        int32_t zoom;
        std::vector<int> angles; // one event each, 20 ms apart
        Qt::KeyboardModifiers mods;
        // Change of TopOffset, positive downwards. One step is 72 at 100 % and goes inversely with
        // the zoom: 72 * 100 / 200 = 36, 72 * 100 / 80 = 90. Four turns of -30 make one full step
        // of -120.
        int32_t moved;
    } cases[] = {
        {"one step down at 100 %", 100, {-120}, Qt::NoModifier, 72},
        {"one step up", 100, {120}, Qt::NoModifier, -72},
        {"with Shift twice as far", 100, {-120}, Qt::ShiftModifier, 144},
        {"at 200 % half as far", 200, {-120}, Qt::NoModifier, 36},
        {"at 80 %", 80, {-120}, Qt::NoModifier, 90},
        {"a fine wheel adds up", 100, {-30, -30, -30, -30}, Qt::NoModifier, 72},
        {"two steps", 100, {-120, -120}, Qt::NoModifier, 144},
        // Last: the remainder stays for the next turn.
        {"less than a step does nothing", 100, {-60, -50}, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetZooming(c.zoom);
        Pump();
        // Starting at 600 leaves room for the step up as well, which ends at 528.
        memo->SetTopOffset(600);
        const int32_t before = memo->TopOffset();
        for (int a : c.angles) {
            // Keeps the turns outside the 10 ms rule; without it the second turn of "two steps"
            // would be dropped and the view would move 72 instead of 144.
            clock.Advance(20);
            Turn(a, c.mods);
        }
        EXPECT_EQ(memo->TopOffset() - before, c.moved);
    }
}

TEST_F(Wheel, StepsWithin10MsAreIgnored) {
    memo->SetTopOffset(600);
    Turn(-120);
    EXPECT_EQ(memo->TopOffset(), 672);
    clock.Advance(9);
    Turn(-120);
    EXPECT_EQ(memo->TopOffset(), 672);
    // Now 10 ms have passed since the turn that scrolled, though just 1 ms since the ignored one:
    // an ignored turn does not start the wait again, and exactly 10 ms is enough.
    clock.Advance(1);
    Turn(-120);
    EXPECT_EQ(memo->TopOffset(), 744);
    // One event of two steps: the second comes at once and is dropped.
    clock.Advance(50);
    // Two steps would give 744 + 144 = 888; with the second dropped it is 744 + 72 = 816.
    Turn(-240);
    EXPECT_EQ(memo->TopOffset(), 816);
    EXPECT_EQ(edit->LastMouseWheel(), clock.Now());
}

TEST_F(Wheel, AtTheEndsTheViewStaysAndTheEditorTellsItself) {
    struct Case {
        const char* what;
        int32_t start;
        int angle;
        bool moves;
        // The code expected exactly once; 0 means that neither of the two end codes may come.
        int32_t broadcast;
    } cases[] = {
        {"down at the end", INT_MAX, -120, false, WPMSG_WheelAtEnd},
        {"up at the start", 0, 120, false, WPMSG_WheelAtStart},
        {"down in the middle", 500, -120, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo->SetTopOffset(c.start);
        // Read back rather than taken from the case, because INT_MAX is cut to the largest offset
        // the document allows.
        const int32_t before = memo->TopOffset();
        // Drops what earlier cases and the positioning above may have sent, so the counts belong
        // to this turn.
        edit->Codes.clear();
        clock.Advance(20);
        Turn(c.angle);
        EXPECT_EQ(memo->TopOffset() != before, c.moves);
        EXPECT_EQ(edit->Count(WPMSG_WheelAtEnd), c.broadcast == WPMSG_WheelAtEnd ? 1 : 0);
        EXPECT_EQ(edit->Count(WPMSG_WheelAtStart), c.broadcast == WPMSG_WheelAtStart ? 1 : 0);
        // A screen lock taken during the turn must be released again, also when the view did not
        // move.
        EXPECT_EQ(edit->LockScreenCount(), 0);
    }
}

TEST_F(Wheel, CtrlWheelZooms) {
    struct Case {
        const char* what;
        bool option;
        int32_t zoom;
        int angle;
        TWPAutoZoom autoZoom;
        // The zoom step depends on the starting zoom: 2 at 80 %, 5 at 100 % and 7 at 150 %, the
        // same in both directions.
        int32_t zoomAfter;
        TWPAutoZoom autoAfter;
        bool scrolls;
    } cases[] = {
        {"in at 80 %", true, 80, 120, wpAutoZoomOff, 82, wpAutoZoomOff, false},
        {"out at 80 %", true, 80, -120, wpAutoZoomOff, 78, wpAutoZoomOff, false},
        {"in at 150 %", true, 150, 120, wpAutoZoomOff, 157, wpAutoZoomOff, false},
        {"out at 150 %", true, 150, -120, wpAutoZoomOff, 143, wpAutoZoomOff, false},
        {"in at 100 %", true, 100, 120, wpAutoZoomOff, 105, wpAutoZoomOff, false},
        {"out switches page width off", true, 100, -120, wpAutoZoomWidth, 95, wpAutoZoomOff, false},
        {"out switches full page off", true, 100, -120, wpAutoZoomFullPage, 95, wpAutoZoomOff,
         false},
        {"in keeps page width", true, 100, 120, wpAutoZoomWidth, 105, wpAutoZoomWidth, false},
        {"without the option Ctrl scrolls", false, 100, -120, wpAutoZoomOff, 100, wpAutoZoomOff,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPEditOptionsEx ex = edit->EditOptionsEx();
        if (c.option)
            ex.insert(wpZoomWithMouseWheel);
        else
            ex.erase(wpZoomWithMouseWheel);
        edit->SetEditOptionsEx(ex);
        // The case before may have left page width on, so the automatic mode goes off before the
        // zoom is set; the mode of this case follows afterwards.
        edit->SetAutoZoom(wpAutoZoomOff);
        edit->SetZooming(c.zoom);
        edit->SetAutoZoom(c.autoZoom);
        Pump();
        memo->SetTopOffset(500);
        const int32_t top = memo->TopOffset();
        clock.Advance(20);
        Turn(c.angle, Qt::ControlModifier);
        EXPECT_EQ(edit->Zooming(), c.zoomAfter);
        EXPECT_EQ(edit->AutoZoom(), c.autoAfter);
        if (c.scrolls) {
            EXPECT_EQ(memo->TopOffset(), top + 72);
        }
        // Ctrl with Shift is no zoom.
        if (c.option) {
            // Without this wait the 10 ms rule alone could swallow the turn, and the unchanged
            // zoom would prove nothing about Shift.
            clock.Advance(20);
            Turn(c.angle, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(edit->Zooming(), c.zoomAfter);
        }
    }
}

TEST_F(Wheel, NothingWhileTheMouseButtonIsDownOrAHandlerTookIt) {
    memo->SetTopOffset(500);
    // Set directly in place of a real button press, and taken back below so that the handler case
    // is tested by itself.
    memo->_FMouseDown = true;
    Turn(-120);
    EXPECT_EQ(memo->TopOffset(), 500);
    memo->_FMouseDown = false;
    int asked = 0;
    edit->OnMouseWheelDown = [&](TWPCustomRtfEdit* sender, TShiftState, QPoint pos, bool& handled) {
        EXPECT_EQ(sender, edit.get());
        EXPECT_EQ(pos, QPoint(50, 50));
        ++asked;
        handled = true;
    };
    clock.Advance(20);
    Turn(-120);
    // Shows that the turn reached the handler, so the view stays because of handled and not
    // because the event was dropped earlier.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(memo->TopOffset(), 500);
    // wpNoVertScrolling stops the scroll step too.
    edit->OnMouseWheelDown = nullptr;
    TWPEditOptionsEx ex = edit->EditOptionsEx();
    ex.insert(wpNoVertScrolling);
    edit->SetEditOptionsEx(ex);
    clock.Advance(20);
    Turn(-120);
    EXPECT_EQ(memo->TopOffset(), 500);
}

TEST_F(Wheel, ASpeedReformatIsCompletedFirst) {
    memo->SetTopOffset(500);
    // Stands in for a real speed reformat: the flag alone has to make the turn complete the
    // formatting.
    memo->RTFData()->_LastReformatWasSpeedReformat = true;
    // The update must not be pending yet, or finding it after the turn would not show that the
    // turn requested it.
    ASSERT_FALSE(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat));
    Turn(-120);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat));
    // Completing the reformat does not use up the turn: the step still follows, 500 + 72.
    EXPECT_EQ(memo->TopOffset(), 572);
}

} // namespace
} // namespace verbora
