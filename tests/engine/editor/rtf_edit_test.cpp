/*
 * Exercises the editor control as a host program sees it: start values, binding to the painting
 * engine, stored and effective options, window creation, destruction, and the messages sent around
 * loads and saves. The engine reaches the editor through hooks, and the editor passes state
 * messages on to the link collections it belongs to. Requests made with StartUpdate wait for the
 * event loop, so a check before Pump sees pending flags and a check after it sees results. Tests
 * that follow such requests install their counting callbacks or logs before the step they watch.
 */
#include "rtf_edit_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/caret.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/editor/edit_box_links.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/paper_definitions.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// GoogleTest builds a fresh fixture for each test, so an editor local to a test body is destroyed
// before the fixture's unit is.
class RtfEditTest : public ::testing::Test {
protected:
    EditingEngineUnit unit;
};

// Nothing is shown or loaded here, so the values come from construction alone. The last rows
// confirm that no window exists yet.
TEST_F(RtfEditTest, CreationGivesTheDefaults) {
    TWPCustomRtfEdit edit;
    TWPRTFEnginePaint* memo = edit.Memo();
    // An assertion that ends the test, because the table below dereferences memo.
    ASSERT_NE(memo, nullptr);
    struct Row {
        const char* what;
        int64_t got, want;
    };
    // Numbers, flags, enum values and option bits are all widened to int64_t so that one loop can
    // compare them; a flag reads as 0 or 1. Sets are compared through bits(), which also catches
    // an extra member.
    const Row rows[] = {
        {"XOffset", edit.XOffset(), 144},
        {"XBetween", edit.XBetween(), 144},
        {"YOffset", edit.YOffset(), 144},
        {"YBetween", edit.YBetween(), 144},
        {"engine XOffset", memo->XOffset(), 144},
        {"WantTabs", edit.WantTabs(), 1},
        {"WantReturns", edit.WantReturns(), 1},
        {"DefaultNumberIndent", edit.DefaultNumberIndent(), 360},
        {"ClickableCodes", int64_t(edit.ClickableCodes().bits()),
         int64_t(TWPTextObjTypes{wpobjHyperlink}.bits())},
        {"HyperLinkCursor", edit.HyperLinkCursor(), -2},
        {"TextObjectCursor", edit.TextObjectCursor(), -21},
        {"AvailableDialogs", int64_t(edit.AvailableDialogs().bits()),
         int64_t(TWPCustomRtfEditDialogs{wpStartPrint}.bits())},
        {"zoom preset auto zoom", edit.SetZoomMode_AutoZoom(), wpAutoZoomAdjustColumnCount},
        {"zoom preset layout", edit.SetZoomMode_PageLayout(), wplayFullLayout},
        {"ScrollBars", edit.ScrollBars(), ssBoth},
        {"BorderStyle", edit.BorderStyle(), bsNone},
        {"AcceptFiles", edit.AcceptFiles(), 0},
        {"Transparent", edit.Transparent(), 0},
        {"Readonly", edit.Readonly(), 0},
        {"dynamic", edit.IsDynamic(), 0},
        {"window", edit.HandleAllocated(), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.what;
    // Kept out of the table because its int64_t columns would cut off a fraction: 1.5 would pass
    // as 1.
    EXPECT_FLOAT_EQ(edit.ScrollVMulti(), 1.0f);
    EXPECT_FLOAT_EQ(edit.ScrollHMulti(), 1.0f);
    // The owned helpers exist and know their editor.
    ASSERT_NE(edit.Caret(), nullptr);
    // The helper must exist before its parent can be asked for, hence the fatal form ahead of the
    // back-reference check.
    ASSERT_NE(edit.FrameVar(), nullptr);
    EXPECT_EQ(edit.FrameVar()->AParent(), &edit);
    ASSERT_NE(edit.PaperDefs(), nullptr);
    EXPECT_EQ(edit.PaperDefs()->Owner(), &edit);
    EXPECT_NE(edit.RTFText(), nullptr);
    EXPECT_NE(edit.Font(), nullptr);
}

TEST_F(RtfEditTest, TheEngineIsBoundToTheEditor) {
    TWPCustomRtfEdit edit;
    TWPRTFEnginePaint* memo = edit.Memo();
    EXPECT_EQ(memo->_EditBox, static_cast<TWPCustomRTFControl*>(&edit));
    // A void pointer carries no type to adjust by, so the stored address has to be that of the
    // TWPCustomRtfEdit itself and not of one of its bases.
    EXPECT_EQ(memo->FHostControl, static_cast<void*>(&edit));
    EXPECT_EQ(edit.GetRTFEngine(), memo);
    EXPECT_EQ(edit.GetRTData(), memo->RTFData());
    struct Hook {
        const char* name;
        bool set;
    };
    // Each entry is turned into bool while the table is built, so it records whether a target is
    // set without calling it.
    const Hook hooks[] = {
        {"_OnBroadcastMsg", bool(memo->_OnBroadcastMsg)},
        {"_OnStartPaint", bool(memo->_OnStartPaint)},
        {"_OnEndPaint", bool(memo->_OnEndPaint)},
        {"_AfterPrepareDoubleBuffer", bool(memo->_AfterPrepareDoubleBuffer)},
        {"FOnPaintDesktopBackground", bool(memo->FOnPaintDesktopBackground)},
        {"OnChangeScrollPosition", bool(memo->OnChangeScrollPosition)},
        {"OnLeaveRTFDataBlock", bool(memo->OnLeaveRTFDataBlock)},
        {"OnChangeZooming", bool(memo->OnChangeZooming)},
    };
    for (const Hook& h : hooks)
        EXPECT_TRUE(h.set) << h.name;

    // The hooks reach the editor: a broadcast 1000 through the engine is
    // answered by the editor (code 3 asked for; without a window dropped),
    // an engine's leave event goes to the editor's handler.
    bool leftAsked = false;
    // The handler refuses through the reference parameter; the refusal has to travel back through
    // the engine's hook to the caller.
    edit.OnLeaveRTFDataBlock = [&](TWPCustomRtfEdit* sender, TWPRTFDataBlock*, TWPRTFDataBlock*,
                                   bool& allowed) {
        leftAsked = sender == &edit;
        allowed = false;
    };
    // Starts as true so that the false seen afterwards can come from the handler alone.
    bool allowed = true;
    memo->OnLeaveRTFDataBlock(memo->FHostControl, nullptr, nullptr, allowed);
    EXPECT_TRUE(leftAsked);
    EXPECT_FALSE(allowed);
}

TEST_F(RtfEditTest, EveryEditorOffersTheSameFiveMimeTypes) {
    TWPCustomRtfEdit a, b;
    const QStringList want{"application/x-verbora-format", "application/x-verbora-x-format",
                           "application/x-verbora-x-styles", "text/html", "text/rtf"};
    // The list comparison also fixes the order of the accessors, and two editors alive together
    // must answer alike.
    for (TWPCustomRtfEdit* e : {&a, &b}) {
        EXPECT_EQ((QStringList{e->FormatVUV(), e->FormatVUVSec(), e->FormatVUVStyle(),
                               e->FormatHTM(), e->FormatRTF()}),
                  want);
    }
    EXPECT_EQ(WPClipboardMimeType("Rich Text Format"), QStringLiteral("text/rtf"));
    EXPECT_TRUE(WPClipboardMimeType("no such format").isEmpty());
}

TEST_F(RtfEditTest, ReadonlyMasksTheMovingOptionsButKeepsThemStored) {
    TWPCustomRtfEdit edit;
    // Read from the engine and not through the editor, whose answer depends on the read-only
    // state.
    const TWPEditOptionsSet stored = edit.Memo()->EditOptions();
    ASSERT_TRUE(stored.contains(wpObjectMoving));
    ASSERT_TRUE(stored.contains(wpMoveCPOnPageUpDown));
    // Adds every maskable option to the defaults, so that an option absent later was removed by
    // the mask and was not simply unset from the start.
    const TWPEditOptionsSet all = stored | WPReadonlyMaskedEditOptions;
    edit.SetEditOptions(all);
    EXPECT_EQ(edit.EditOptions(), all);

    edit.SetReadonly(true);
    EXPECT_TRUE(edit.Readonly());
    const TWPEditOptionsSet masked = edit.EditOptions();
    // Checked one by one so that a failure prints the number of the option that slipped through.
    for (TWPEditOptions o :
         {wpTableResizing, wpTableOneCellResizing, wpTableColumnResizing, wpTableRowResizing,
          wpObjectMoving, wpObjectResizingWidth, wpObjectResizingHeight, wpObjectResizingKeepRatio,
          wpObjectSelecting, wpObjectDeletion})
        EXPECT_FALSE(masked.contains(o)) << int(o);
    EXPECT_TRUE(masked.contains(wpMoveCPOnPageUpDown)); // not one of the ten
    EXPECT_EQ(edit.Memo()->EditOptions(), all);         // the stored value keeps them

    // Code that switched protection off may write: Readonly reads false.
    edit.Memo()->DisableProtection();
    // The mask follows the effective state: while protection is off, EditOptions returns the full
    // set again although the read-only setting was not touched. EnableProtection has to balance
    // the call, or the next check would still read false.
    EXPECT_FALSE(edit.Readonly());
    EXPECT_EQ(edit.EditOptions(), all);
    edit.Memo()->EnableProtection();
    EXPECT_TRUE(edit.Readonly());

    edit.SetReadonly(false);
    EXPECT_EQ(edit.EditOptions(), all);
}

// The editor is not shown in this test, so the setters have to reach the Qt properties without a
// window.
TEST_F(RtfEditTest, WindowPropertiesArePlainSetters) {
    TWPCustomRtfEdit edit;
    edit.SetScrollBars(ssVertical);
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    edit.SetScrollBars(ssNone);
    EXPECT_EQ(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    edit.SetBorderStyle(bsSingle);
    EXPECT_EQ(edit.frameShape(), QFrame::Box);
    edit.SetBorderStyle(bsNone);
    EXPECT_EQ(edit.frameShape(), QFrame::NoFrame);
    edit.SetAcceptFiles(true);
    EXPECT_TRUE(edit.acceptDrops());

    // The value it has already changes nothing, not even the buffer.
    edit.SetTransparent(true);
    // Raised by hand as a marker: if the flag survives the next call, the setter returned early;
    // if it drops, the setter did its work.
    edit.Memo()->_DBufferIsValid = true;
    edit.SetTransparent(true);
    EXPECT_TRUE(edit.Memo()->_DBufferIsValid);
    edit.SetTransparent(false);
    EXPECT_FALSE(edit.Memo()->_DBufferIsValid);
}

TEST_F(RtfEditTest, ShowingCreatesTheWindowAndAsksForReformatAndRepaint) {
    TWPCustomRtfEdit edit;
    edit.resize(300, 200);
    testing::UpdateLog log;
    // Attached before the editor is shown, so codes that run while the window appears would be
    // counted too.
    log.Attach(edit);
    int cleared = 0;
    edit.OnClear = [&](TWPCustomRtfEdit*) { ++cleared; };
    // Declared after the editor it refers to, so it is destroyed first and the editor is still
    // alive at that point.
    TWPEditBoxLinkCollection links(&edit);
    links.Add(&edit);
    std::vector<TWPEditBoxLinkMsg> states;
    links.OnOnUpdateState = [&](void*, TWPCustomRtfEdit*, TWPEditBoxLinkMsg s) {
        states.push_back(s);
    };
    // Without a window requests are dropped.
    edit.StartUpdate(WPUPD_Attributes, 0);
    // A request made too early is lost and not saved up, which is why the count for this code is
    // still 0 at the end of the test.
    EXPECT_FALSE(edit.PendingUpdate(WPUPD_Attributes));
    edit.show();
    EXPECT_TRUE(edit.HandleAllocated());
    EXPECT_TRUE(edit.IDEValueLoaded());
    // Loading the design values found no stored document: an empty start,
    // told once; the linked tools hear that the values are loaded.
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), wpAfterLoaded), 1);
    EXPECT_TRUE(edit.PendingUpdate(WPUPD_Reformat));
    EXPECT_TRUE(edit.PendingUpdate(WPUPD_Repaint));
    EXPECT_NE(edit.Memo()->DisplayedText(), nullptr); // a body to show
    EXPECT_EQ(edit.Memo()->WindowWidth(), edit.viewport()->width());
    // Up to here the two requests were pending; this runs them, once each.
    Pump();
    EXPECT_EQ(log.Count(WPUPD_Reformat), 1);
    EXPECT_EQ(log.Count(WPUPD_Repaint), 1);
    EXPECT_EQ(log.Count(WPUPD_Attributes), 0);
}

// A preview whose detaching fails.
class ThrowingPreview : public TWPCustomRtfEdit {
public:
    // Refuses a detach (a null value) while Throw is set, and does so before the base class is
    // reached. The base therefore gets no chance to drop its reference during that call. Attaching
    // works in either state.
    void SetAttachedEditBox(TWPCustomRtfEdit* value) override {
        if (!value && Throw) throw std::runtime_error("preview refuses");
        TWPCustomRtfEdit::SetAttachedEditBox(value);
    }
    bool Throw = false;
};

TEST_F(RtfEditTest, DestructionDetachesPreviewLinksAndTheFocusReference) {
    // The preview and both collections are declared before the editor, so they outlive it and can
    // be examined after it is gone.
    ThrowingPreview preview;
    TWPEditBoxLinkCollection links(&preview), other;
    auto edit = std::make_unique<TWPCustomRtfEdit>();
    // Kept for the calls below, since the unique_ptr gives up its pointer on reset. It dangles
    // after that and is not used again.
    TWPCustomRtfEdit* raw = edit.get();
    preview.SetAttachedEditBox(raw);
    ASSERT_EQ(raw->Preview(), &preview);
    links.Add(raw);
    links.Add(&preview);
    links.Add(raw); // twice: both go
    other.Add(raw);
    // The editor sits twice in links and once in other, yet the answer is 2: a collection is
    // listed once however often the editor was added to it.
    ASSERT_EQ(raw->EditBoxLinkCollections().size(), 2u);
    GlobalEditorEnvironment()->LastFocusedEditor = raw;

    preview.Throw = true; // swallowed: the editor goes all the same
    edit.reset();
    EXPECT_EQ(GlobalEditorEnvironment()->LastFocusedEditor, nullptr);
    // Three entries went in (editor, preview, editor), and both for the editor are gone.
    EXPECT_EQ(links.Count(), 1);
    EXPECT_EQ(links.FirstEditBox(), &preview);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.FirstEditBox(), nullptr);
    preview.Throw = false;
    // Its detach threw, yet it holds no reference to the editor gone.
    EXPECT_EQ(preview.AttachedEditBox(), nullptr);

    // Another editor's reference stays.
    TWPCustomRtfEdit keep;
    // The reference is cleared by comparison with the dying editor: destroying a different one
    // must leave it in place.
    GlobalEditorEnvironment()->LastFocusedEditor = &keep;
    { TWPCustomRtfEdit gone; }
    EXPECT_EQ(GlobalEditorEnvironment()->LastFocusedEditor, &keep);
    // The environment is global and keep ends with this scope, so the pointer is taken back before
    // it can dangle into a later test.
    GlobalEditorEnvironment()->LastFocusedEditor = nullptr;
}

TEST_F(RtfEditTest, DestructionWithUpdateEventsQueuedIsClean) {
    // Destroys the editor with three kinds of work outstanding: merged codes, codes above the
    // merged range (201 and 202), and a running timer.
    auto edit = ShownEditor::Make();
    int performed = 0;
    edit->AfterDelayedUpdate = [&](TWPCustomRtfEdit*, int32_t&, int32_t) { ++performed; };
    for (int32_t code : {1, 2, 3, 4, 5, 201, 202})
        edit->StartUpdate(code, 0);
    edit->DelayedInvalidate(WPUPD_DelayedInvalidate);
    ASSERT_TRUE(edit->TimerActive());
    edit.reset();
    // Turns the event loop after the editor is gone; an event still addressed to it would be
    // delivered here.
    Pump();
    EXPECT_EQ(performed, 0);
}

TEST_F(RtfEditTest, LoadsAndSavesThroughTheEngineTellTheLinkedCollections) {
    TWPCustomRtfEdit edit;
    TWPEditBoxLinkCollection links(&edit);
    links.Add(&edit);
    std::vector<TWPEditBoxLinkMsg> states;
    links.OnOnUpdateState = [&](void* sender, TWPCustomRtfEdit* box, TWPEditBoxLinkMsg s) {
        // The sender is the object the collection was constructed with, while box is the editor
        // the message concerns. Here they are the same object.
        EXPECT_EQ(sender, &edit);
        EXPECT_EQ(box, &edit);
        states.push_back(s);
    };
    // No reader or writer is registered here: both fail, and the host hears
    // of the start and the end all the same, in this order.
    QByteArray junk = "\x01\x02";
    // QBuffer works on the byte array it is given and does not copy it, so junk has to outlive the
    // buffer.
    QBuffer bad(&junk);
    bad.open(QIODevice::ReadOnly);
    EXPECT_THROW(edit.Memo()->LoadFromStream(&bad, false, QStringLiteral("no-such-format")),
                 EWPException);
    EXPECT_EQ(states, (std::vector<TWPEditBoxLinkMsg>{wpBeforeLoad, wpAfterLoad}));

    states.clear();
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    // Whether saving throws is left open here; what counts is that the after-message follows the
    // before-message either way.
    try {
        edit.Memo()->SaveToStream(&dest, QStringLiteral("no-such-format"));
    } catch (const EWPException&) {
    }
    EXPECT_EQ(states, (std::vector<TWPEditBoxLinkMsg>{wpBeforeSave, wpAfterSave}));

    // A host that fails while a reader's error is on its way does not
    // replace that error.
    states.clear();
    // Replaces the first handler. It records the message before it throws, so the log proves that
    // it was reached.
    links.OnOnUpdateState = [&](void*, TWPCustomRtfEdit*, TWPEditBoxLinkMsg s) {
        states.push_back(s);
        if (s == wpAfterLoad) throw std::runtime_error("host fails");
    };
    // Rewinds, since the first attempt may have read from the buffer.
    bad.seek(0);
    // Accepts an EWPException only: if the handler's runtime_error came out in its place, this
    // would fail.
    EXPECT_THROW(edit.Memo()->LoadFromStream(&bad, false, QStringLiteral("no-such-format")),
                 EWPException);
    EXPECT_EQ(states, (std::vector<TWPEditBoxLinkMsg>{wpBeforeLoad, wpAfterLoad}));
}

TEST_F(RtfEditTest, DynamicEditorsRecordTheirUpdates) {
    // A dynamic editor counts as loaded without being shown, and a request is recorded instead of
    // being run or dropped for lack of a window.
    auto edit = TWPCustomRtfEdit::CreateDynamic();
    EXPECT_TRUE(edit->IsDynamic());
    EXPECT_TRUE(edit->IDEValueLoaded());
    int undoStates = 0;
    edit->OnUndoStateChanged = [&](TWPCustomRtfEdit*) { ++undoStates; };
    edit->StartUpdate(WPUPD_UndoState, 0);
    EXPECT_TRUE(edit->RecordedUpdate(WPUPD_UndoState));
    EXPECT_EQ(undoStates, 0);
    // Ends the dynamic state on the same object, with the recorded request still in it.
    edit->_MakeEditable();
    EXPECT_FALSE(edit->IsDynamic());
}

} // namespace
} // namespace verbora
