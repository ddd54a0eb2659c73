/*
 * Covers the path from a change in the document to work in the editor window. The engine
 * broadcasts a message, HandleBroadcastMsg turns it into an update code, StartUpdate flags and
 * posts that code, and DoDelayedUpdate carries it out when the event loop runs. The first group
 * checks merging, locking and reformatting, the next the translation of broadcasts. The last
 * groups follow the timer and the auto-scroll steps, which ask for their own successor. UpdateLog
 * notes the codes that pass, and Pump is the point where waiting ones run.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/font_facade.h"
#include "engine/document/text_block.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/model/char_attr_interface.h"
#include "platform/clock.h"
#include "platform/wp_exception.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <typeinfo>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::GiveFocus;
using testing::Pump;
using testing::ShownEditor;
using testing::UpdateLog;

// Holds the engine unit for the length of one test; GoogleTest makes a new one for the next.
class RtfEditUpdatesTest : public ::testing::Test {
protected:
    EditingEngineUnit unit;
};

// ---------------------------------------------------------------------------
// Merging and posting
// ---------------------------------------------------------------------------

TEST_F(RtfEditUpdatesTest, TenRepaintRequestsGiveOneRepaint) {
    // A merged code has one flag. The first request raises it and posts, and the nine after it
    // find it raised and add nothing.
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    int paints = 0;
    edit->OnPaint = [&](TWPCustomRtfEdit*) { ++paints; };
    for (int i = 0; i < 10; ++i)
        edit->StartUpdate(WPUPD_Repaint, 0);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Repaint));
    Pump();
    EXPECT_EQ(log.Count(WPUPD_Repaint), 1);
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Repaint));

    // Asked for again while its own action runs: a second one.
    log.Clear();
    paints = 0;
    bool askedAgain = false;
    // Runs before the action of the code. The flag must already be down at that moment, otherwise
    // the request made here would be merged into the run in progress and lost. askedAgain stops
    // the handler from asking forever.
    edit->OnDelayedUpdate = [&](TWPCustomRtfEdit* e, int32_t& code, int32_t) {
        if (code == WPUPD_Repaint && !askedAgain) {
            askedAgain = true;
            e->StartUpdate(WPUPD_Repaint, 0);
        }
    };
    edit->StartUpdate(WPUPD_Repaint, 0);
    Pump();
    // Two repaint actions; the window may merge their invalidations.
    EXPECT_EQ(log.Count(WPUPD_Repaint), 2);
    EXPECT_GE(paints, 1);
}

// Scroll requests are steps, not states: two requests mean two steps, so dropping one as a
// duplicate would shorten the movement.
TEST_F(RtfEditUpdatesTest, ScrollCodesAreNeverMerged) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    edit->StartUpdate(WPUPD_ScrollUp, 0);
    edit->StartUpdate(WPUPD_ScrollUp, 0);
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_ScrollUp)); // no flag above 200
    Pump();
    EXPECT_EQ(log.Count(WPUPD_ScrollUp), 2);
}

TEST_F(RtfEditUpdatesTest, PendingUpdateAnswersOnlyForMergedCodes) {
    auto edit = ShownEditor::Make();
    edit->StartUpdate(WPUPD_Attributes, 0);
    // Besides a flagged and an unflagged code, the table asks for 0, a negative code, one just
    // above the merged range and one far beyond it. Each of these must simply answer false.
    struct Row {
        int32_t code;
        bool pending;
    };
    for (const Row& r : {Row{WPUPD_Attributes, true}, Row{WPUPD_Repaint, false}, Row{0, false},
                         Row{-1, false}, Row{201, false}, Row{100000, false}})
        EXPECT_EQ(edit->PendingUpdate(r.code), r.pending) << r.code;
    Pump();
}

TEST_F(RtfEditUpdatesTest, NoDelayedUpdateRunsAtOnceAndBeginUpdateRecords) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    // The switch makes StartUpdate do the work inside the call, so the log is filled without Pump
    // and no flag stays behind.
    edit->_NoDelayedUpdate = true;
    edit->StartUpdate(WPUPD_Attributes, 0);
    EXPECT_EQ(log.After, (std::vector<int32_t>{WPUPD_Attributes}));
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Attributes));

    log.Clear();
    // Locking takes precedence over immediate running: with the switch still on, the code is only
    // recorded.
    edit->BeginUpdate();
    edit->StartUpdate(WPUPD_Attributes, 0);
    EXPECT_TRUE(edit->RecordedUpdate(WPUPD_Attributes)); // recorded, not run
    EXPECT_EQ(edit->LockedCount(), 1);
    edit->EndUpdate();
    EXPECT_EQ(edit->LockedCount(), 0);
    // Goes back to delayed operation before the loop runs, so whatever is left takes the normal
    // path.
    edit->_NoDelayedUpdate = false;
    Pump();
}

TEST_F(RtfEditUpdatesTest, BeginUpdateReplaysTheRecordedCodesInTheirOrder) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    // Two levels of locking, so that the inner EndUpdate can be told apart from the one that
    // really releases the editor.
    edit->BeginUpdate();
    edit->BeginUpdate(); // nested
    // Handled while locked: recorded in any order, some twice.
    for (int32_t code : {8, 5, 4, 3, 6, 2, 1, 3, 7})
        edit->DoDelayedUpdate(code, 0);
    // Nine calls recorded eight codes; code 3 came twice and is held once.
    for (int32_t code : {1, 2, 3, 4, 5, 6, 7, 8})
        EXPECT_TRUE(edit->RecordedUpdate(code)) << code;
    EXPECT_FALSE(edit->ReformatAll()); // nothing while locked
    edit->EndUpdate();
    // The inner call only lowers the count from 2 to 1. Replaying here would run work while the
    // caller still holds a lock.
    EXPECT_EQ(edit->LockedCount(), 1);
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat)); // only the outermost asks
    edit->EndUpdate();
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat)); // the delayed reformat
    // Attached only now, so the log holds the replay and not the calls made while locked.
    log.Attach(*edit);
    edit->ProcessDelayedUpdates();
    // The order of the requests (8, 5, 4, ...) has no influence. The replay has its own order,
    // with the reformat first and the cursor code 6 ahead of the repaint 3. Code 7 does not run as
    // a step of its own, yet its record is cleared with the others.
    EXPECT_EQ(log.After, (std::vector<int32_t>{1, 2, 6, 3, 4, 5, 8}));
    for (int32_t code = 1; code <= 8; ++code)
        EXPECT_FALSE(edit->RecordedUpdate(code)) << code;
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Reformat)); // every flag cleared
    // Protection is back after the outermost EndUpdate.
    EXPECT_EQ(edit->Memo()->NotingIsProtectedCount(), 0);
    Pump();
}

TEST_F(RtfEditUpdatesTest, OnDelayedUpdateCanSuppressTheAction) {
    auto edit = ShownEditor::Make();
    int undoStates = 0;
    edit->OnUndoStateChanged = [&](TWPCustomRtfEdit*) { ++undoStates; };
    std::vector<int32_t> after;
    // Takes the code by reference too, after the handler before the action may have changed it.
    edit->AfterDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t& code, int32_t) {
        after.push_back(code);
    };
    edit->StartUpdate(WPUPD_UndoState, 0);
    Pump();
    EXPECT_EQ(undoStates, 1);

    // Setting the code to 0 cancels the action but not the notification: the after-handler still
    // runs and sees the 0. That is why the undo count stays at 1 from the first pass.
    edit->OnDelayedUpdate = [](TWPCustomRtfEdit*, int32_t& code, int32_t) { code = 0; };
    after.clear();
    edit->StartUpdate(WPUPD_UndoState, 0);
    Pump();
    EXPECT_EQ(undoStates, 1);
    EXPECT_EQ(after, (std::vector<int32_t>{0}));
}

TEST_F(RtfEditUpdatesTest, CursorUpdateWaitsForAPendingReformat) {
    auto edit = ShownEditor::Make();
    // Cursor display depends on the keyboard focus, so on a platform that grants none the test can
    // prove nothing and is skipped.
    if (!GiveFocus(edit.get())) GTEST_SKIP() << "the platform gives no focus";
    std::vector<int32_t> cursorShownDuring;
    int32_t running = 0;
    // Remembers the code about to run, so that the cursor callback can note during which action it
    // was called.
    edit->OnDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t& code, int32_t) { running = code; };
    edit->OnChangeCursorPos = [&](TWPCustomRtfEdit*) { cursorShownDuring.push_back(running); };
    // Lets the work caused by showing and focusing finish, then forgets it, so that only the
    // requests below are judged.
    Pump();
    cursorShownDuring.clear();
    // Code 6 reaches the window first while code 1 still waits.
    edit->GetRTData()->NeedReformat(true);
    edit->StartUpdate(WPUPD_Cursor, 0);
    edit->StartUpdate(WPUPD_Reformat, 0);
    Pump();
    // One call, made during the reformat. The cursor position depends on the layout, so code 6
    // steps back while code 1 waits and the reformat shows the cursor at its end.
    EXPECT_EQ(cursorShownDuring, (std::vector<int32_t>{WPUPD_Reformat}));

    // Not focused: the reformat does not show it.
    edit->clearFocus();
    Pump(3);
    // The second half relies on the focus being gone, so the test stops here if it is not.
    ASSERT_FALSE(edit->hasFocus());
    cursorShownDuring.clear();
    edit->GetRTData()->NeedReformat(true);
    edit->StartUpdate(WPUPD_Cursor, 0);
    edit->StartUpdate(WPUPD_Reformat, 0);
    Pump();
    EXPECT_TRUE(cursorShownDuring.empty());
}

// An editor that acts inside the reformat of code 1: the engine's own
// broadcasts arrive while it runs.
class ReformatProbe : public TWPCustomRtfEdit {
public:
    // Steps in while a reformat is running, which NowReformat tells apart from the same broadcast
    // at other times. It asks for both reformat codes and a repaint and stores which were
    // accepted; the results are kept in members because the flags change again before the test can
    // look. The base handler still gets the message afterwards.
    void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) override {
        if (Code == WPMSG_ReorderPaintPages && NowReformat()) {
            // Thrown before any request is made, so the failing run leaves no new flags of its
            // own.
            if (ThrowInside) throw std::runtime_error("reformat fails");
            StartUpdate(WPUPD_Reformat, 0);
            StartUpdate(WPUPD_SpeedReformat, 0);
            StartUpdate(WPUPD_Repaint, 0);
            Seen = true;
            PendingReformat = PendingUpdate(WPUPD_Reformat);
            PendingSpeed = PendingUpdate(WPUPD_SpeedReformat);
            PendingRepaint = PendingUpdate(WPUPD_Repaint);
        }
        TWPCustomRtfEdit::HandleBroadcastMsg(Sender, Code, Param);
    }
    bool ThrowInside = false, Seen = false;
    bool PendingReformat = false, PendingSpeed = false, PendingRepaint = false;
};

TEST_F(RtfEditUpdatesTest, ReformatIgnoresItsOwnRequestsAndClearsItsFlagOnFailure) {
    auto edit = ShownEditor::Make<ReformatProbe>();
    edit->GetRTData()->NeedReformat(true);
    // Called directly, without posting, so the reformat is complete when the call returns.
    edit->DoDelayedUpdate(WPUPD_Reformat, 0);
    ASSERT_TRUE(edit->Seen);
    // Both reformat codes asked for from inside are refused, since accepting them would let each
    // reformat cause the next. The repaint is accepted, because the new layout has to be drawn.
    EXPECT_FALSE(edit->PendingReformat);
    EXPECT_FALSE(edit->PendingSpeed);
    EXPECT_TRUE(edit->PendingRepaint);
    EXPECT_FALSE(edit->NowReformat());
    EXPECT_FALSE(edit->GetRTData()->RTFEngineParams.NeedReformat);

    edit->ThrowInside = true;
    // The successful run cleared the mark, so it is set again to give the second reformat
    // something to do.
    edit->GetRTData()->NeedReformat(true);
    EXPECT_THROW(edit->DoDelayedUpdate(WPUPD_Reformat, 0), std::runtime_error);
    // The running flag has to come down when the exception passes through. If it stayed up, each
    // later reformat request would be taken for one of the reformat's own and ignored.
    EXPECT_FALSE(edit->NowReformat());
    edit->StartUpdate(WPUPD_Reformat, 0); // accepted again
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
    // The request just accepted runs in Pump, so the probe must stop throwing first.
    edit->ThrowInside = false;
    Pump();
}

// Counts the reformats code 1 runs: each arranges the pages anew while the
// window's reformat flag is up.
class ReformatCounter : public TWPCustomRtfEdit {
public:
    // Checks the flag as well as the message, because pages may also be initialised outside a
    // reformat of this kind.
    void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) override {
        if (Code == WPMSG_InitializePaintPages && NowReformat()) ++Reformats;
        TWPCustomRtfEdit::HandleBroadcastMsg(Sender, Code, Param);
    }
    int Reformats = 0;
};

TEST_F(RtfEditUpdatesTest, ABurstOfReformatRequestsFromOneHandlerReformatsOnce) {
    // Declared before the editor, so it is destroyed after it.
    testing::LayoutUnit layout;
    auto edit = ShownEditor::Make<ReformatCounter>();
    TParagraph* par = edit->Memo()->Body()->FirstPar();
    ASSERT_NE(par, nullptr);
    UpdateLog log;
    log.Attach(*edit);
    // Each handler changes the paragraph and asks for its reformat a
    // hundred times; the last text must be the one laid out.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        edit->Reformats = 0;
        log.Clear();
        QString last;
        // Runs the whole burst inside one event handler, as a host program would. No posted update
        // can be delivered between two of the hundred requests, and the captured locals stay alive
        // because Pump below runs the handler within the same round.
        QTimer::singleShot(0, edit.get(), [&] {
            for (int i = 0; i < 100; ++i) {
                last = QStringLiteral("Runde %1, Aenderung %2").arg(round).arg(i);
                par->SetText(last);
                edit->GetRTData()->NeedReformat(true);
                edit->StartUpdate(WPUPD_Reformat, 0);
            }
        });
        Pump();
        // Counted twice on purpose: here the layouts actually made, below the update codes that
        // were carried out.
        EXPECT_EQ(edit->Reformats, 1);
        EXPECT_EQ(log.Count(WPUPD_Reformat), 1);
        EXPECT_FALSE(edit->GetRTData()->RTFEngineParams.NeedReformat);
        // Without a line the sum below would be 0 and say nothing about which text was laid out.
        ASSERT_GE(par->LineCount(), 1);
        int32_t laid = 0;
        // Adds up the characters of the laid-out lines. The last text of round 1 is "Runde 1,
        // Aenderung 99" with 21 characters, so a layout left over from the first request, with 20,
        // would be noticed.
        for (int32_t l = 0; l < par->LineCount(); ++l)
            laid += par->Lines[size_t(l)].CharPLen;
        EXPECT_EQ(laid, last.size());
    }
}

// ---------------------------------------------------------------------------
// Broadcasts
// ---------------------------------------------------------------------------

TEST_F(RtfEditUpdatesTest, BroadcastsTurnIntoUpdateCodes) {
    auto edit = ShownEditor::Make();
    // Kept as a value instead of skipping: without focus the table is still checked, just without
    // the codes that need it.
    const bool focused = GiveFocus(edit.get());
    Pump();
    // One row is a broadcast with its full answer: whether the engine may still act on it, which
    // codes are pending afterwards, and whether the document is marked for a reformat.
    struct Row {
        int32_t code;
        bool zeroed;                    // the engine does not act on it afterwards
        std::vector<int32_t> asks;      // pending afterwards
        std::vector<int32_t> ifFocused; // pending afterwards only when focused
        bool needReformat;
    };
    const Row rows[] = {
        {1000, true, {WPUPD_Repaint}, {}, false},
        {1006, true, {WPUPD_Reformat}, {}, true},
        {1022, true, {WPUPD_Reformat}, {}, true},
        {1007, false, {}, {WPUPD_Cursor}, false},
        {1025, false, {}, {WPUPD_Caret, WPUPD_Attributes}, false},
        {1008, false, {WPUPD_Selection}, {}, false},
        {1017, false, {WPUPD_Focus}, {}, false},
        {1023, false, {WPUPD_PagesReordered}, {}, false},
        {1026, false, {WPUPD_ScrollBars}, {}, false},
        {1027, false, {WPUPD_Rulers}, {}, false},
        {1028, false, {WPUPD_RulersCursor}, {}, false},
        {1032, true, {WPUPD_SpeedReformat}, {}, false},
        {1033, false, {WPUPD_CheckHasBody}, {}, false},
        {1034, false, {WPUPD_UndoState}, {}, false},
        {1039, false, {WPUPD_LightSelection}, {}, false},
        {1042, false, {WPUPD_StyleAdded}, {}, false},
        {1043, false, {WPUPD_StyleAdded}, {}, false},
        // Codes without an answer pass unchanged.
        {1001, false, {}, {}, false},
        {1003, false, {}, {}, false},
        {1009, false, {}, {}, false},
        {1035, false, {}, {}, false},
        {1037, false, {}, {}, false},
        {1044, false, {}, {}, false},
    };
    for (const Row& r : rows) {
        // Empties the queue first, so that codes left from the row before are not counted for this
        // one.
        Pump();
        // Cleared for each row, so a mark found afterwards comes from the broadcast under test.
        edit->GetRTData()->NeedReformat(false);
        // A copy, because the handler writes 0 into it to tell the engine that the message has
        // been dealt with.
        int32_t code = r.code;
        edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
        EXPECT_EQ(code, r.zeroed ? 0 : r.code) << r.code;
        std::vector<int32_t> want = r.asks;
        if (focused) want.insert(want.end(), r.ifFocused.begin(), r.ifFocused.end());
        std::vector<int32_t> pending;
        // Looks at the whole merged range and not just at the expected codes, so an unwanted extra
        // request fails as well.
        for (int32_t c = 1; c <= WPUPD_MaxMergedCode; ++c)
            if (edit->PendingUpdate(c)) pending.push_back(c);
        // The loop above collects in ascending order, while the table lists codes in any order;
        // sorting makes the two comparable.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(pending, want) << r.code;
        EXPECT_EQ(edit->GetRTData()->RTFEngineParams.NeedReformat, r.needReformat) << r.code;
        edit->_RefreshMsglist();
    }
    Pump();
}

TEST_F(RtfEditUpdatesTest, CursorBroadcastsNeedTheFocus) {
    auto edit = ShownEditor::Make();
    // Showing the window may have given the editor the focus, so it is taken away and the
    // resulting events are run first.
    edit->clearFocus();
    Pump();
    for (int32_t c : {1007, 1025}) {
        int32_t code = c;
        edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
        for (int32_t u : {WPUPD_Cursor, WPUPD_Caret, WPUPD_Attributes})
            EXPECT_FALSE(edit->PendingUpdate(u)) << c << " " << u;
    }
    if (!GiveFocus(edit.get())) GTEST_SKIP() << "the platform gives no focus";
    Pump();
    // With auto-scroll active a cursor move only updates the attributes.
    edit->SetAutoScrollActive(true);
    int32_t code = 1007;
    edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_Attributes));
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Cursor));
    edit->SetAutoScrollActive(false);
    Pump();
}

TEST_F(RtfEditUpdatesTest, RepaintBroadcastRepaintsOnceThroughCodeThree) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    int paints = 0;
    edit->OnPaint = [&](TWPCustomRtfEdit*) { ++paints; };
    // Three changes that each broadcast 1000 to the document's engines.
    for (int i = 0; i < 3; ++i)
        edit->GetRTData()->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
    // The editor zeroed the code, so the engine left the painting to it, and the one merged
    // request has not run yet.
    EXPECT_EQ(paints, 0); // the engine did not paint at once
    Pump();
    EXPECT_EQ(log.Count(WPUPD_Repaint), 1);
    EXPECT_EQ(paints, 1);
}

TEST_F(RtfEditUpdatesTest, ClearedDocumentTakesAnActiveEditorFont) {
    auto edit = ShownEditor::Make();
    int cleared = 0;
    edit->OnClear = [&](TWPCustomRtfEdit*) { ++cleared; };
    TWPRTFDataCollectionBase* doc = edit->GetRTData();
    // Held in a variable because the handler takes it by reference; it is set again before the
    // second call for the same reason.
    int32_t code = WPMSG_ClearEnds;
    edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
    EXPECT_EQ(cleared, 1);
    QString name;
    const bool had = doc->DefaultAttr()->GetFontName(name);

    // A name alone is not enough for the editor's font to be used; it also has to be made active.
    edit->Font()->SetName(QStringLiteral("Courier New"));
    edit->Font()->SetActive(true);
    code = WPMSG_ClearEnds;
    edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
    EXPECT_EQ(cleared, 2);
    // The font is expected in both attribute sets of the emptied document, the default one and the
    // one for ANSI text.
    ASSERT_TRUE(doc->DefaultAttr()->GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Courier New"));
    ASSERT_TRUE(doc->ANSITextAttr()->GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Courier New"));
    (void)had;
}

TEST_F(RtfEditUpdatesTest, ReleasedObjectIsForgottenAndTheFrameDeactivated) {
    auto edit = ShownEditor::Make();
    TWPRTFDataCursor* cur = edit->Memo()->Cursor();
    // Locals declared after the editor, so they are destroyed before it. It must have let go of
    // both pointers by then.
    TWPTextObj a, b;
    cur->_FTextObjectUnderMouse = &a;
    // The same object is put in two places, under the mouse and in the frame, since one message
    // has to clear both.
    edit->FrameVar()->SetWorkObj(&a);
    edit->FrameVar()->SetActive(true);
    // Another object: nothing changes.
    int32_t code = WPMSG_ObjectReleased;
    // The message carries the address of the released object, and b is held nowhere. Clearing
    // without comparing would lose a selection that has nothing to do with it.
    edit->HandleBroadcastMsg(edit->Memo(), code, &b);
    EXPECT_EQ(cur->_FTextObjectUnderMouse, &a);
    EXPECT_TRUE(edit->FrameVar()->active());
    code = WPMSG_ObjectReleased;
    edit->HandleBroadcastMsg(edit->Memo(), code, &a);
    EXPECT_EQ(cur->_FTextObjectUnderMouse, nullptr);
    EXPECT_FALSE(edit->FrameVar()->active());
    EXPECT_EQ(edit->FrameVar()->WorkObj(), nullptr);
}

TEST_F(RtfEditUpdatesTest, LoadFinishedReformatsNowOnlyWithPercentColumns) {
    // The second pass makes column widths depend on a percentage, the case in which the editor
    // lays out inside the broadcast instead of asking for it.
    for (bool percent : {false, true}) {
        auto edit = ShownEditor::Make();
        UpdateLog log;
        log.Attach(*edit);
        int loaded = 0;
        edit->AfterLoadText = [&](TWPCustomRtfEdit*) { ++loaded; };
        if (percent) {
            TWPEditOptionsEx ex = edit->EditOptionsEx();
            ex.insert(wpAlwaysColWidthPC);
            edit->SetEditOptionsEx(ex);
        }
        int32_t code = WPMSG_LoadFinished;
        edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
        // The host is told during the broadcast, in both cases, and does not have to wait for the
        // event loop.
        EXPECT_EQ(loaded, 1) << percent;
        EXPECT_TRUE(edit->PendingUpdate(WPUPD_Preview)) << percent;
        // The reformat ran at once (asking for the scroll bars) or is asked for.
        EXPECT_EQ(edit->PendingUpdate(WPUPD_ReformatAfterLoad), !percent) << percent;
        EXPECT_EQ(edit->PendingUpdate(WPUPD_ScrollBarsAfterReformat), percent) << percent;
        Pump();
        // The immediate reformat does not pass through the update code, so the log stays empty for
        // the percent case.
        EXPECT_EQ(log.Count(WPUPD_ReformatAfterLoad), percent ? 0 : 1) << percent;
    }
}

TEST_F(RtfEditUpdatesTest, NewBlockBroadcastChecksItsParameter) {
    auto edit = ShownEditor::Make();
    TWPRTFDataBlock* got = nullptr;
    edit->OnNewRTFDataBlock = [&](TWPCustomRtfEdit*, TWPRTFDataBlock* b) { got = b; };
    TWPRTFDataBlock* body = edit->Memo()->Body();
    int32_t code = WPMSG_BlockChanged;
    edit->HandleBroadcastMsg(edit->Memo(), code, body);
    // The block is handed to the host as it came, with the same address.
    EXPECT_EQ(got, body);

    int notABlock = 0;
    // The parameter arrives as an untyped pointer. An address that is not a block and null must
    // both end in std::bad_cast, and each wrong outcome reports itself with its own text.
    for (void* param : {static_cast<void*>(&notABlock), static_cast<void*>(nullptr)}) {
        code = WPMSG_BlockChanged;
        try {
            edit->HandleBroadcastMsg(edit->Memo(), code, param);
            ADD_FAILURE() << "no exception";
        } catch (const EWPException&) {
            ADD_FAILURE() << "the engine exception";
        } catch (const std::bad_cast&) {
        }
    }
}

TEST_F(RtfEditUpdatesTest, RulerChangeAsksTheChangeFrame) {
    auto edit = ShownEditor::Make();
    edit->SetReadonly(true);
    int32_t code = WPMSG_RulerChanging;
    // Written out instead of using EXPECT_THROW, because the message shown to the user is compared
    // too.
    try {
        edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The text is locked"));
    }
    // A handler may permit the change of a read-only text.
    edit->BeforeChange = [](TWPCustomRtfEdit*, bool& allow) { allow = true; };
    code = WPMSG_RulerChanging;
    EXPECT_NO_THROW(edit->HandleBroadcastMsg(edit->Memo(), code, nullptr));
    // Removed again so that it cannot be the reason why the thumbnail case passes; the text is
    // still read-only there.
    edit->BeforeChange = nullptr;
    // Thumbnails never raise.
    edit->Memo()->SetLayoutMode(wpThumbNailView);
    code = WPMSG_RulerChanging;
    EXPECT_NO_THROW(edit->HandleBroadcastMsg(edit->Memo(), code, nullptr));

    // The applied change marks the document modified and asks for code 22.
    edit->SetModified(false);
    int changes = 0;
    edit->OnChange = [&](TWPCustomRtfEdit*) { ++changes; };
    code = WPMSG_RulerChanged;
    edit->HandleBroadcastMsg(edit->Memo(), code, nullptr);
    EXPECT_TRUE(edit->Modified());
    // The host hears of the change during the broadcast itself, while code 22 is still waiting.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(edit->PendingUpdate(WPUPD_ChangeApplied));
    Pump();
}

TEST_F(RtfEditUpdatesTest, BroadcastsDuringDestructionAreIgnored) {
    auto edit = ShownEditor::Make();
    TWPRTFEnginePaint* memo = edit->Memo();
    // Called by hand, so the editor is in its closing state but still exists and can be
    // questioned.
    edit->BeforeDestruction();
    int32_t code = WPMSG_Repaint;
    edit->HandleBroadcastMsg(memo, code, nullptr);
    // The code comes back unchanged, where a living editor would have set it to 0 and asked for a
    // repaint.
    EXPECT_EQ(code, WPMSG_Repaint);
    edit->StartUpdate(WPUPD_Repaint, 0);
    EXPECT_FALSE(edit->PendingUpdate(WPUPD_Repaint));
    // The timer path has to refuse as well, or a wait could run out on an editor that is going
    // away.
    edit->DelayedInvalidate(WPUPD_DelayedInvalidate);
    EXPECT_FALSE(edit->TimerActive());
}

TEST_F(RtfEditUpdatesTest, HostileUpdates) {
    testing::LayoutUnit layout;
    // A case is a pair of functions with a turn of the event loop between them: act queues
    // requests and then disturbs them, check looks at what survived.
    struct Case {
        const char* what;
        // Queues the updates and does the hostile thing.
        std::function<void(TWPCustomRtfEdit&, UpdateLog&)> act;
        // After the event loop ran.
        std::function<void(TWPCustomRtfEdit&, UpdateLog&)> check;
    } cases[] = {
        {"events arriving after destruction began",
         [](TWPCustomRtfEdit& e, UpdateLog&) {
             // The mark doubles as evidence: a reformat would clear it, so finding it still set
             // shows that none ran.
             e.GetRTData()->NeedReformat(true);
             for (int32_t code : {WPUPD_Reformat, WPUPD_Repaint, WPUPD_Cursor, WPUPD_ScrollUp})
                 e.StartUpdate(code, 0);
             e.BeforeDestruction();
         },
         [](TWPCustomRtfEdit& e, UpdateLog& log) {
             EXPECT_TRUE(log.Before.empty());
             EXPECT_TRUE(log.After.empty());
             EXPECT_TRUE(e.GetRTData()->RTFEngineParams.NeedReformat);
         }},
        {"a handler of OnDelayedUpdate that throws",
         [](TWPCustomRtfEdit& e, UpdateLog& log) {
             // Takes the place of the log's own handler, so it has to note the code itself, and
             // does so before it throws.
             e.OnDelayedUpdate = [&log](TWPCustomRtfEdit*, int32_t& code, int32_t) {
                 log.Before.push_back(code);
                 if (code == WPUPD_Reformat || code == WPUPD_Repaint)
                     throw std::runtime_error("handler fails");
             };
             e.GetRTData()->NeedReformat(true);
             e.StartUpdate(WPUPD_Reformat, 0);
             e.StartUpdate(WPUPD_Repaint, 0);
             // A second request for the same code, merged with the first; the failing handler must
             // therefore see it once and not twice.
             e.StartUpdate(WPUPD_Repaint, 0);
             e.StartUpdate(WPUPD_Selection, 0);
         },
         [](TWPCustomRtfEdit& e, UpdateLog& log) {
             // Both failing codes reached the handler once; the others ran.
             EXPECT_EQ(std::count(log.Before.begin(), log.Before.end(), WPUPD_Repaint), 1);
             EXPECT_EQ(std::count(log.Before.begin(), log.Before.end(), WPUPD_Reformat), 1);
             // The selection code was queued behind two that failed. It still runs, so an
             // exception ends its own code and not the whole batch.
             EXPECT_EQ(log.Count(WPUPD_Selection), 1);
             EXPECT_EQ(log.Count(WPUPD_Repaint), 0);
             // The flags must be down although the actions did not happen, otherwise new requests
             // would be merged into ones that are already over.
             EXPECT_FALSE(e.PendingUpdate(WPUPD_Reformat));
             EXPECT_FALSE(e.PendingUpdate(WPUPD_Repaint));
             EXPECT_FALSE(e.NowReformat());
             // The reformat did not happen and can be asked for again.
             EXPECT_TRUE(e.GetRTData()->RTFEngineParams.NeedReformat);
             // Puts the log's handler back in place of the throwing one, so that the repeated
             // requests can succeed.
             log.Attach(e);
             log.Clear();
             e.StartUpdate(WPUPD_Reformat, 0);
             e.StartUpdate(WPUPD_Repaint, 0);
             Pump();
             EXPECT_EQ(log.Count(WPUPD_Reformat), 1);
             EXPECT_EQ(log.Count(WPUPD_Repaint), 1);
             EXPECT_FALSE(e.GetRTData()->RTFEngineParams.NeedReformat);
         }},
        {"the document replaced while updates for its paragraphs wait",
         [](TWPCustomRtfEdit& e, UpdateLog&) {
             TWPRTFDataBlock* body = e.Memo()->Body();
             TParagraph* p = body->FirstPar();
             p->SetText(QStringLiteral("alt eins"));
             body->AppendNewPar(true)->SetText(QStringLiteral("alt zwei"));
             // Places the cursor in a paragraph that is about to disappear, the reference most
             // likely to be left behind.
             e.TextCursor()->MoveTo(body->LastPar(), 3);
             e.GetRTData()->NeedReformat(true);
             for (int32_t code :
                  {WPUPD_Reformat, WPUPD_Selection, WPUPD_Cursor, WPUPD_Caret, WPUPD_ChangeApplied})
                 e.StartUpdate(code, 0);
             // Destroys the old content while five codes are waiting. The codes themselves hold no
             // paragraph, so they have to find the current one when they run.
             e.GetRTData()->Clear(true, true);
             // The body is fetched again, since the pointer taken above belongs to the content
             // before the clearing.
             e.Memo()->Body()->FirstPar()->SetText(QStringLiteral("neu"));
             e.GetRTData()->NeedReformat(true);
         },
         [](TWPCustomRtfEdit& e, UpdateLog& log) {
             // The waiting codes ran on the new document (the address
             // sanitizer watches for the old paragraphs) and nothing of
             // the old one is left in the cursor.
             EXPECT_EQ(log.Count(WPUPD_Reformat), 1);
             EXPECT_EQ(log.Count(WPUPD_Cursor), 1);
             TWPRTFDataBlock* body = e.Memo()->Body();
             ASSERT_NE(body, nullptr);
             TParagraph* p = e.TextCursor()->active_paragraph;
             // The cursor may have no paragraph at all after the clearing; if it has one, it must
             // belong to the new body.
             if (p) {
                 EXPECT_EQ(p->BlockLink(), body);
             }
             // Once the body is shown again its new text is laid out.
             ASSERT_TRUE(e.CheckHasBody());
             EXPECT_EQ(e.Memo()->DisplayedText(), body);
             e.GetRTData()->NeedReformat(true);
             e.StartUpdate(WPUPD_Reformat, 0);
             Pump();
             EXPECT_EQ(body->FirstPar()->Text(), QStringLiteral("neu"));
             EXPECT_GE(body->FirstPar()->LineCount(), 1);
             EXPECT_GE(e.Memo()->PaintPageCount(), 1);
         }},
    };
    // Each case gets its own editor, because one of them leaves its editor in the closing state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        UpdateLog log;
        log.Attach(*edit);
        c.act(*edit, log);
        Pump();
        c.check(*edit, log);
    }
}

// ---------------------------------------------------------------------------
// Timer
// ---------------------------------------------------------------------------

TEST_F(RtfEditUpdatesTest, DelayedInvalidateKeepsOneTimerCountedFromTheLastCall) {
    // Starts at 1000 so that the due times below can be written as absolute numbers.
    kesto::platform::ManualClock clock(1000);
    auto edit = ShownEditor::Make();
    edit->SetInScrollTrackMode(true);
    edit->DelayedInvalidate(WPUPD_DelayedInvalidate);
    clock.Advance(500);
    edit->DelayedInvalidate(WPUPD_DelayedInvalidate);
    // The second call at 1500 replaces the first wait, which would have ended at 1800, and moves
    // the end to 2300.
    EXPECT_EQ(edit->TimerDue(), 1500 + 800);
    clock.Set(1000 + 800); // due for the first call, not the second
    // Raised as a marker: it must still be up after the early check and down once the wait is
    // over.
    edit->Memo()->_DBufferIsValid = true;
    // Calling the check by hand replaces waiting for the window's timer, so the test depends on
    // the manual clock alone.
    edit->CheckTimer();
    EXPECT_TRUE(edit->TimerActive());
    EXPECT_TRUE(edit->InScrollTrackMode());
    clock.Set(1500 + 800);
    // At 2300 the wait ends and does three things: it stops the timer, leaves the tracking mode
    // and discards the buffered picture.
    edit->CheckTimer();
    EXPECT_FALSE(edit->TimerActive());
    EXPECT_FALSE(edit->InScrollTrackMode());
    EXPECT_FALSE(edit->Memo()->_DBufferIsValid);
}

TEST_F(RtfEditUpdatesTest, TimerWaitsRunTheirWork) {
    kesto::platform::ManualClock clock;
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    // The synchronise wait runs code 70 directly.
    edit->DelayedInvalidate(5);
    // One millisecond short of the 800, to show that the limit itself counts and nothing runs
    // before it.
    clock.Advance(799);
    edit->CheckTimer();
    EXPECT_TRUE(log.After.empty());
    clock.Advance(1);
    edit->CheckTimer();
    // There is no Pump in between: the code ran inside CheckTimer and was not posted.
    EXPECT_EQ(log.After, (std::vector<int32_t>{WPUPD_Synchronize}));

    // The 100 ms wait erases the cursor-preview mark.
    edit->Memo()->FHasLastCaret = true;
    edit->DelayedHideCaret();
    EXPECT_EQ(edit->TimerDue(), clock.Now() + 100);
    clock.Advance(100);
    edit->CheckTimer();
    EXPECT_FALSE(edit->Memo()->FHasLastCaret);
    EXPECT_EQ(edit->Memo()->FHasLastCaretMode, wpDontDrawCaret);

    // Ending the wait for the editor's paint stops the timer.
    edit->DelayedInvalidate(WPUPD_DelayedInvalidate);
    // Leaving this state also gives up the wait that was just started, so no late repaint follows.
    edit->SetInWaitForPaintEditor(false);
    EXPECT_FALSE(edit->TimerActive());
}

TEST_F(RtfEditUpdatesTest, TheRealTimerFiresWithTheSystemClock) {
    auto edit = ShownEditor::Make();
    edit->SetInScrollTrackMode(true);
    edit->DelayedHideCaret(); // 100 ms
    // Gives up after 100 rounds, so a timer that does not fire makes the test fail instead of
    // hanging.
    for (int i = 0; i < 100 && edit->TimerActive(); ++i) {
        // An empty timer of 10 ms wakes the loop; without it WaitForMoreEvents could block when
        // nothing else is due.
        QTimer::singleShot(10, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_FALSE(edit->TimerActive());
}

// ---------------------------------------------------------------------------
// Auto-scroll
// ---------------------------------------------------------------------------

TEST_F(RtfEditUpdatesTest, AutoScrollUpAtTheTopStops) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    edit->SetAutoScrollSpeed(5);
    edit->SetAutoScrollActive(true);
    // The test is about a step that has no room left, so it first makes sure that the text stands
    // at the top.
    ASSERT_EQ(edit->Memo()->TopOffset(), 0);
    edit->StartUpdate(WPUPD_ScrollUp, 0);
    Pump();
    EXPECT_EQ(log.Count(WPUPD_ScrollUp), 1);
    // A step that changes nothing sets the speed to 0 and asks for no successor, hence the single
    // run in the log.
    EXPECT_EQ(edit->AutoScrollSpeed(), 0);
    EXPECT_EQ(edit->Memo()->TopOffset(), 0);
}

TEST_F(RtfEditUpdatesTest, AutoScrollDownStepsUntilTheEnd) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    TWPRTFEnginePaint* memo = edit->Memo();
    // Makes the text 25 pixels taller than the window, so 25 is the largest possible offset.
    memo->FDeskHeight = edit->viewport()->height() + 25;
    edit->SetAutoScrollSpeed(10);
    edit->SetAutoScrollActive(true);
    // One request is enough: each step that moved the text asks for the next one.
    edit->StartUpdate(WPUPD_ScrollDown, 0);
    Pump(40);
    // 10, 20, 25, then no change: the speed drops to 0 and the steps end.
    EXPECT_EQ(memo->TopOffset(), 25);
    EXPECT_EQ(edit->AutoScrollSpeed(), 0);
    // Three steps moved the text, the third cut from 10 to 5 by the end, and a fourth found no
    // room.
    EXPECT_EQ(log.Count(WPUPD_ScrollDown), 4);
}

TEST_F(RtfEditUpdatesTest, DeletingTheEditorWhileAStepPumpsIsSafe) {
    for (bool deferred : {false, true}) {
        auto owner = ShownEditor::Make();
        // Ownership leaves the unique_ptr, because the editor is deleted from within the event
        // loop. The QPointer turns null when that happens, so the test can tell without touching
        // the object.
        QPointer<TWPCustomRtfEdit> edit(owner.release());
        // Tall enough that the scrolling cannot reach the end by itself before the deletion.
        edit->Memo()->FDeskHeight = 100000;
        edit->SetAutoScrollSpeed(10);
        edit->SetAutoScrollActive(true);
        int steps = 0;
        edit->OnDelayedUpdate = [&](TWPCustomRtfEdit* e, int32_t& code, int32_t) {
            if (code != WPUPD_ScrollDown) return;
            // Waits for the second step, so that the chain of steps is already under way when the
            // editor goes.
            if (++steps == 2) {
                // Arrives inside the pump of this step.
                QTimer::singleShot(0, [e, deferred] {
                    if (deferred)
                        e->SafeDelete();
                    else
                        delete e;
                });
            }
        };
        edit->StartUpdate(WPUPD_ScrollDown, 0);
        Pump(40);
        EXPECT_TRUE(edit.isNull()) << deferred;
        // Leaves room for steps that were already on their way, but shows that the chain broke off
        // and did not use up the 40 rounds.
        EXPECT_LE(steps, 4) << deferred;
        // Reached with an editor only when the check above failed; it then still has to be freed.
        if (edit) delete edit.data();
    }
}

TEST_F(RtfEditUpdatesTest, SafeProcessMessagesRunsPostedEvents) {
    auto edit = ShownEditor::Make();
    UpdateLog log;
    log.Attach(*edit);
    edit->StartUpdate(WPUPD_UndoState, 0);
    // Used in place of Pump: the method itself has to deliver the update that was posted a line
    // before.
    edit->SafeProcessMessages();
    EXPECT_EQ(log.Count(WPUPD_UndoState), 1);
    edit->BeforeDestruction();
    edit->SafeProcessMessages(); // nothing once destruction has begun
}

} // namespace
} // namespace verbora
