// Deferred update work of the editor window: requests by update code, the
// posted update event that merges a burst of requests into one action per
// code, the answers to the engine's broadcasts, the window timer and the
// auto-scroll steps that pump the event loop.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/font_facade.h"
#include "engine/document/text_block.h"
#include "engine/editor/caret.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/editor/draw_frame_var.h"
#include "platform/clock.h"
#include "platform/wp_exception.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <typeinfo>

namespace verbora {

namespace {

// The posted update message; its event carries code and parameter.
class UpdateEvent : public QEvent {
public:
    // Both values are copied into the event, because the request has long returned when the event
    // loop delivers it.
    UpdateEvent(int32_t code, int32_t param) : QEvent(Type()), Code(code), Param(param) {}
    // The event type registered for the update message.
    static QEvent::Type Type() {
        // Registered once and kept: registerEventType hands out a new number with each call, and
        // event() could then not recognise events posted earlier.
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    int32_t Code;
    int32_t Param;
};

// The waits of the window timer, in milliseconds.
constexpr int32_t kDelayedInvalidateWait = 800;
// Shares the one window timer with the longer wait, so when it runs out it also serves a repaint
// that is still waiting.
constexpr int32_t kHideCaretWait = 100;
constexpr char kMsgTextLocked[] = "The text is locked";

// Guards the index into the flag arrays as well: 0 and negative codes are refused, 200 is the last
// one merged, and 201, the first scroll code, is not.
bool IsMergedCode(int32_t code) {
    return code >= 1 && code <= WPUPD_MaxMergedCode;
}

// Whether the clipboard holds something the editor can paste, kept up to
// date from the clipboard's change notice instead of asking the display
// server on every selection change.
class ClipboardState {
public:
    // One state for all editors of the program; it connects to the clipboard when first asked.
    static ClipboardState& Instance() {
        static ClipboardState state;
        return state;
    }
    bool HasText() {
        Connect();
        return FHasText;
    }
    bool HasImage() {
        Connect();
        return FHasImage;
    }

private:
    // Called before each answer but does its work once per clipboard. Without a GUI application
    // there is no clipboard to ask, and the flags stay as they are.
    void Connect() {
        QClipboard* cb = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
        if (!cb || cb == FConnected) return;
        FConnected = cb;
        QObject::connect(cb, &QClipboard::dataChanged, cb, [this] { Read(); });
        // Forgetting the clipboard lets a later call connect to a new one instead of keeping a
        // dangling pointer.
        QObject::connect(cb, &QObject::destroyed, cb, [this] { FConnected = nullptr; });
        // Content that was there before the connection gave no notice, so it is read once here.
        Read();
    }
    void Read() {
        // Reset first, so that a missing clipboard or missing data counts as empty.
        FHasText = FHasImage = false;
        if (!FConnected) return;
        const QMimeData* data = FConnected->mimeData();
        if (!data) return;
        const QStringList formats = data->formats();
        for (const TWPClipboardFormat& f : kClipboardFormats) {
            // The secondary native format alone cannot be pasted.
            if (QString::fromLatin1(f.Name) == QLatin1String("VERBORA_X_Format")) continue;
            if (formats.contains(QString::fromLatin1(f.MimeType))) FHasText = true;
        }
        // Plain text and the alternative rich-text name count too, even when no entry of the
        // format table matched.
        if (formats.contains(QString::fromLatin1(kMimeRichTextAlternative)) || data->hasText())
            FHasText = true;
        FHasImage = data->hasImage();
    }
    // The clipboard the notices are connected to; it belongs to the application, not to this
    // object.
    QClipboard* FConnected = nullptr;
    bool FHasText = false;
    bool FHasImage = false;
};

// True while the block has no pages yet or a paragraph of it waits to be
// measured or broken into lines: the marks every layout pass clears.
bool NeedsLayout(TWPRTFDataBlock* block) {
    // No block means nothing to lay out, while a block without pages needs it whatever its
    // paragraphs say. The walk stops at the first marked paragraph.
    if (!block) return false;
    if (block->_PageListCount() == 0) return true;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        if (p->prop.contains(paprMustInit) || p->prop.contains(paprMustReformat)) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::StartUpdate(int32_t WPUPD_Code, int32_t Param) {
    // The reformat's own broadcasts must not queue a second one.
    if (FNowReformat && (WPUPD_Code == WPUPD_Reformat || WPUPD_Code == WPUPD_SpeedReformat)) return;
    // Here nothing is posted: the work is done or recorded before this call returns, so callers
    // must expect its effects at once.
    if (FIsDynamic || _NoDelayedUpdate) {
        DoDelayedUpdate(WPUPD_Code, Param);
        return;
    }
    if (!HandleAllocated() || WPUPD_Code < 0) return;
    if (IsMergedCode(WPUPD_Code)) {
        // The waiting event serves this request too, and its parameter stands: three repaint
        // requests in a row post one event, with the Param of the first.
        if (FWM_VERBORAUPDATEFlags[size_t(WPUPD_Code)]) return;
        FWM_VERBORAUPDATEFlags[size_t(WPUPD_Code)] = true;
    }
    // The event queue takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(this, new UpdateEvent(WPUPD_Code, Param), Qt::NormalEventPriority);
}

// Asks for an event posted and not yet run. RecordedUpdate asks for a code that DoDelayedUpdate
// held back during a lock.
bool TWPCustomRtfEdit::PendingUpdate(int32_t WPUPD_Code) const {
    return IsMergedCode(WPUPD_Code) && FWM_VERBORAUPDATEFlags[size_t(WPUPD_Code)];
}

bool TWPCustomRtfEdit::RecordedUpdate(int32_t WPUPD_Code) const {
    return IsMergedCode(WPUPD_Code) && FBeginEndUpdateFlags[size_t(WPUPD_Code)];
}

bool TWPCustomRtfEdit::event(QEvent* e) {
    if (e->type() == UpdateEvent::Type()) {
        auto* u = static_cast<UpdateEvent*>(e);
        // An exception must not leave through the event loop, which would
        // end the program; the code's flag was cleared before its action,
        // so a later request of it runs again.
        try {
            WMVerboraUpdate(u->Code, u->Param);
        } catch (const std::exception& ex) {
            qWarning("Update %d failed: %s", int(u->Code), ex.what());
        } catch (...) {
            qWarning("Update %d failed", int(u->Code));
        }
        // Handled even when the action failed, so the base class does not get to see the event.
        return true;
    }
    if (e->type() == QEvent::Gesture && GestureEvent(static_cast<QGestureEvent*>(e))) return true;
    if (KeyboardEvent(e)) return true;
    return QAbstractScrollArea::event(e);
}

// Entry point of a posted update. Scroll codes make their step first; the others clear their
// pending flag. Both then go on to DoDelayedUpdate, where a scroll code has no action left and
// reaches only the event handlers.
int32_t TWPCustomRtfEdit::WMVerboraUpdate(int32_t Code, int32_t Param) {
    if (FNowDestroy || !FMemo) return 0;
    int32_t result = 0;
    if (Code >= WPUPD_ScrollUp && Code <= WPUPD_ScrollRight) {
        QPointer<TWPCustomRtfEdit> alive(this);
        AutoScrollStep(Code);
        // The step pumps events: the editor may be gone or going.
        if (!alive || FNowDestroy || FDeleteAfterPump) return 0;
    } else {
        if (Code == WPUPD_LocatePosition) {
            FMemo->_DBufferIsValid = false;
            // Only this code gives a result other than 0.
            result = FMemo->_LocatePosition;
        }
        // Cleared before the action so that it may ask for its own code.
        if (IsMergedCode(Code)) FWM_VERBORAUPDATEFlags[size_t(Code)] = false;
    }
    DoDelayedUpdate(Code, Param);
    return result;
}

// ---------------------------------------------------------------------------
// Auto-scroll
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::AutoScrollStep(int32_t code) {
    // Makes one scroll step and, if the view moved, asks for the next through a new event. A step
    // that moves nothing ends the chain.
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // In selection mode the cursor follows the edge of the window; where no
    // text is found there it goes one line up or down.
    auto followEdge = [&](int32_t y, bool up) {
        if (!cur) return;
        // Scrolling with the middle button must not extend a selection, so selection mode is
        // switched off and the cursor stays.
        if (FMiddleButtonScroll) {
            cur->SetSelectText(false);
            return;
        }
        if (!cur->SelectText()) return;
        // The window point to a page point, then the cursor there without
        // leaving its text block.
        int32_t x = FClientMouseX, py = y;
        // x and py go in as window coordinates and come back as the point on the page, so
        // MoveCursor must follow this call.
        const int32_t page = FMemo->GetPageAtXY(x, py, false, true);
        const bool found = page >= 0 && FMemo->MoveCursor(page, x, py, true);
        if (!found) {
            if (up)
                cur->MoveUpLine();
            else
                cur->MoveDownLine();
        }
    };
    // Copied because the cases below may set the member to 0 while this step still needs the old
    // value.
    const int32_t speed = FAutoScrollSpeed;
    bool changed = false;
    switch (code) {
    case WPUPD_ScrollUp: {
        followEdge(4, true);
        const int32_t before = FMemo->TopOffset();
        // From offset 30 with speed 50 the step ends at 0 and counts as a change. The next one
        // finds 0 again, so the speed is cleared and the scrolling ends.
        if (speed != 0) FMemo->SetTopOffset(std::max(0, before - speed));
        changed = FMemo->TopOffset() < before;
        if (!changed) FAutoScrollSpeed = 0;
        break;
    }
    case WPUPD_ScrollDown: {
        const int32_t before = FMemo->TopOffset();
        // The last offset that still fills the window: a desktop of 2000 in a viewport of 600
        // gives 1400, so speed 50 from 1380 stops there. A desktop smaller than the window gives
        // 0.
        const int32_t max = std::max(0, FMemo->DeskHeight() - viewport()->height());
        if (speed != 0) FMemo->SetTopOffset(std::min(max, before + speed));
        changed = FMemo->TopOffset() > before;
        // Downwards the cursor follows after the scroll, and only if there was one; upwards it
        // follows before it.
        if (changed)
            followEdge(viewport()->height() - 5, false);
        else
            FAutoScrollSpeed = 0;
        break;
    }
    case WPUPD_ScrollLeft:
    case WPUPD_ScrollRight: {
        const int32_t before = FMemo->LeftOffset();
        const int32_t max = std::max(0, FMemo->DeskWidth() - viewport()->width());
        // Left and right differ only in the sign of the speed; the clamp below keeps the result
        // between 0 and the last offset.
        const int32_t next = code == WPUPD_ScrollLeft ? before - speed : before + speed;
        FMemo->SetLeftOffset(std::clamp(next, 0, std::max(0, max)));
        changed = FMemo->LeftOffset() != before;
        break;
    }
    default:
        return;
    }
    if (!changed) return;
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    // Paints at once instead of queueing, so that each step is seen before the next one starts.
    if (speed != 0) viewport()->repaint();
    // Taken before the pump, since a handler run by it may delete this editor; after it no member
    // may be read until this pointer was tested.
    QPointer<TWPCustomRtfEdit> alive(this);
    SafeProcessMessages();
    if (!alive || FNowDestroy || FDeleteAfterPump) return;
    // Requested after the pump, so input handled there can end the scrolling by clearing
    // FAutoScrollActive.
    if (FAutoScrollActive) StartUpdate(code, 0);
}

// Runs the waiting events while FLockDestroy is raised, which makes SafeDelete put off the
// deletion. It is a counter because pumps can nest, and each one takes back only its own step.
void TWPCustomRtfEdit::SafeProcessMessages() {
    if (FNowDestroy) return;
    ++FLockDestroy;
    QPointer<TWPCustomRtfEdit> alive(this);
    try {
        QCoreApplication::processEvents();
    } catch (...) {
        if (alive) --FLockDestroy;
        throw;
    }
    // The count belongs to the editor, so it is left alone when the editor is gone.
    if (!alive) return;
    --FLockDestroy;
}

// Deletes at once only when no pump of this editor is running; otherwise the frames further up
// would return into a deleted object.
void TWPCustomRtfEdit::SafeDelete() {
    if (FLockDestroy > 0) {
        // A pump of this editor is running further up the stack.
        FDeleteAfterPump = true;
        deleteLater();
        return;
    }
    delete this;
}

// ---------------------------------------------------------------------------
// Performing one code
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoDelayedUpdate(int32_t WPUPD_Code, int32_t Param) {
    // The one place where requests are acted on, whether posted or direct. During a lock the code
    // is only recorded, but both events fire all the same.
    if (FNowDestroy || !FMemo) return;
    int32_t code = WPUPD_Code;
    // The handler gets the code by reference and may put another in its place; everything below
    // goes by the changed code.
    if (OnDelayedUpdate) OnDelayedUpdate(this, code, Param);
    if ((FIsDynamic || FLocked > 0) && !FInProcessDelayedUpdates) {
        // Codes above 200 have no flag, so a scroll code that arrives during a lock leaves no
        // record.
        if (IsMergedCode(code)) FBeginEndUpdateFlags[size_t(code)] = true;
    } else {
        RunUpdateAction(code, Param);
    }
    // The handler or the action may have begun to destroy the editor, and then no further event is
    // raised.
    if (FNowDestroy) return;
    if (AfterDelayedUpdate) AfterDelayedUpdate(this, code, Param);
}

void TWPCustomRtfEdit::RunReformatUpdate(TWPRTFDataCollectionBase* doc) {
    // Asked for by a key: only the lines the pass changes on screen are
    // painted anew, unless the pages moved.
    const bool lines = FReformatRepaintsLines;
    // Used up by this one pass, so that a later reformat not caused by a key repaints in full
    // again.
    FReformatRepaintsLines = false;
    if (doc && doc->RTFEngineParams.NeedReformat) {
        // While this is set StartUpdate drops reformat requests, which the pass would otherwise
        // raise against itself.
        FNowReformat = true;
        TWPDesktopLines before;
        // Must be taken before the layout, as it is what KeepBufferOver compares the new lines
        // with.
        if (lines) before = FMemo->DesktopLines();
        try {
            // Cleared before the pass, not after, so a mark set during the layout is not wiped
            // out.
            doc->NeedReformat(false);
            FMemo->ReformatAll(false, false, nullptr);
            UpdateEditBox();
            UpdateVertScrollBar();
            UpdateHorzScrollBar();
        } catch (...) {
            // Left set, it would make StartUpdate ignore reformat requests from then on.
            FNowReformat = false;
            throw;
        }
        FNowReformat = false;
        if (lines) {
            // There are three outcomes: an empty rectangle needs no painting, a filled one is
            // repainted alone, and no value means the buffer cannot be kept and the whole window
            // is painted.
            if (const std::optional<QRect> stale = FMemo->KeepBufferOver(before)) {
                if (!stale->isEmpty()) InvalidateDesktopRect(*stale);
            } else {
                FMemo->_DBufferIsValid = false;
                Invalidate();
            }
        }
    }
    if (lines && !FMemo->_DBufferIsValid) Invalidate(); // laid out by others
    // Makes up for a cursor or caret update that was put off until the layout was done. Without
    // the focus the request stays set for a later pass.
    if (FShowCursorAfterReformat && Focused()) {
        FMemo->ShowCursor();
        if (FCaret) FCaret->UpdatePos();
        FShowCursorAfterReformat = false;
        DoChangeCursorPos();
    }
}

void TWPCustomRtfEdit::RunUpdateAction(int32_t code, int32_t param) {
    (void)param;
    TWPRTFDataCollectionBase* doc = FMemo->HasData() ? FMemo->RTFData() : nullptr;
    auto endWait = [this] { SetInWaitForPaintEditor(false); };
    switch (code) {
    case WPUPD_Reformat:
    case WPUPD_SpeedReformat:
        // The quick path applies only when no edit box mode is set; otherwise the code is treated
        // as an ordinary reformat.
        if (code == WPUPD_SpeedReformat && FMemo->FEditBoxModes == TWPEditBoxModes{}) {
            endWait();
            // With the mark set this path does nothing and leaves the layout to the ordinary
            // reformat.
            if (doc && !doc->RTFEngineParams.NeedReformat) {
                FMemo->ReformatAll(false, false);
                if (Focused()) StartUpdate(WPUPD_Cursor, 0);
                Invalidate();
            }
            break;
        }
        endWait();
        RunReformatUpdate(doc);
        break;
    case WPUPD_PageOrder:
        if (FInResize) break;
        endWait();
        FMemo->ReorderPaintPages();
        UpdateHorzScrollBar();
        UpdateVertScrollBar();
        Invalidate();
        break;
    case WPUPD_Repaint:
        endWait();
        // The buffer has to be marked stale before the window is invalidated, or the paint could
        // show the old picture again.
        FMemo->_DBufferIsValid = false;
        Invalidate();
        break;
    case WPUPD_Attributes:
        DoUpdateParAttr();
        DoUpdateCharAttr();
        break;
    case WPUPD_Selection:
        endWait();
        DoUpdateEditState();
        FMemo->_DBufferIsValid = false;
        Invalidate();
        DoUpdateCharAttr();
        DoChangeSelection();
        break;
    case WPUPD_Cursor:
        // Before the pending layout the cursor's place on the page is out of date. The flag makes
        // RunReformatUpdate show it afterwards.
        if (PendingUpdate(WPUPD_Reformat)) {
            FShowCursorAfterReformat = true;
            break;
        }
        endWait();
        FMemo->ShowCursor();
        if (Focused()) {
            if (FCaret) FCaret->UpdatePos();
            DoChangeCursorPos();
            TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
            TParagraph* par = cur ? cur->active_paragraph : nullptr;
            // Paragraph attributes are reported only when the cursor has entered another
            // paragraph. The pointer serves for comparison alone and is not followed.
            if (par != FLastCurrPar) {
                FLastCurrPar = par;
                DoUpdateParAttr();
            }
        }
        break;
    case WPUPD_UndoState:
        DoUpdateUndoState();
        break;
    case WPUPD_Focus: {
        bool abort = false;
        // The handler may refuse the focus by setting abort.
        if (BeforeEditBoxNeedFocus) BeforeEditBoxNeedFocus(this, abort);
        if (!abort) SetFocus();
        break;
    }
    case WPUPD_Caret:
        // Put off like the cursor update above, but this one moves the caret without calling
        // ShowCursor on the engine.
        if (PendingUpdate(WPUPD_Reformat)) {
            FShowCursorAfterReformat = true;
            break;
        }
        if (FCaret) FCaret->UpdatePos();
        DoChangeCursorPos();
        break;
    case WPUPD_ScrollBars:
    case WPUPD_ScrollBarsAfterReformat:
        if (code == WPUPD_ScrollBarsAfterReformat) endWait();
        UpdateHorzScrollBar();
        UpdateVertScrollBar();
        break;
    case WPUPD_Preview:
        try {
            TWPCustomRtfEdit* preview = FPreview;
            // The preview must still be attached to this editor and not be on its way out.
            if (preview && preview->FAttachedEditBox == this && !preview->FNowDestroy) {
                SetInWaitForPaintEditor(false);
                preview->SetInWaitForPaintEditor(false);
                TWPRTFEnginePaint* pe = preview->FMemo.get();
                if (pe->HasData()) {
                    TWPRTFDataBlock* shown = pe->DisplayedText();
                    TWPRTFDataCollectionBase* pdoc = pe->RTFData();
                    // The preview shows body text. A block that is missing, no longer belongs to
                    // the document or is of another kind, such as a header, is replaced by the
                    // body.
                    if (!shown || !pdoc->Verify(shown) || shown->Kind() != wpIsBody)
                        pe->SetDisplayedText(
                            pdoc->Get(wpIsBody, wpraOnAllPages, QStringLiteral("*")));
                }
                pe->InitializePaintPages();
                pe->ReorderPaintPages();
                preview->UpdateVertScrollBar();
                preview->UpdateHorzScrollBar();
                preview->Resize();
            }
        } catch (...) {
            // The preview follows as well as it can; the editor goes on.
        }
        break;
    case WPUPD_CheckHasBody:
        endWait();
        CheckHasBody();
        break;
    case WPUPD_Resize:
    case WPUPD_ResizeOnly:
        Resize();
        break;
    case WPUPD_LightSelection:
        // Reports the selection state like the full selection update, but leaves the buffer and
        // the window as they are.
        endWait();
        DoUpdateEditState();
        DoChangeSelection();
        break;
    case WPUPD_ReformatAfterLoad:
        // The loaded text is laid out once: when a reformat since the load
        // (the loader's own, or update 1) left nothing to lay out, another
        // pass would only repeat it.
        if (!doc || doc->RTFEngineParams.NeedReformat || NeedsLayout(FMemo->Body()))
            ReformatAll(false, false, nullptr);
        break;
    case WPUPD_FullReformat:
        ReformatAll(true, true, nullptr);
        break;
    case WPUPD_Invalidate:
        Invalidate();
        break;
    default:
        // Codes for the events only, and the scroll steps done already.
        break;
    }
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::ShowCursor() {
    // Only a request: several calls in a row are merged, and the cursor is shown once when the
    // event arrives.
    StartUpdate(WPUPD_Cursor, 0);
}

void TWPCustomRtfEdit::DoUpdateEditState() {
    try {
        TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
        const bool selected = cur && cur->IsSelected();
        ClipboardState& cb = ClipboardState::Instance();
        bool clipboard_not_empty = cb.HasText();
        // Images are asked for only when there is no text to paste, as one of them is enough.
        if (!clipboard_not_empty) clipboard_not_empty = cb.HasImage();
        DoUpdateEditStateEx(selected, clipboard_not_empty);
    } catch (...) {
        // A state display is not worth an error.
    }
}

void TWPCustomRtfEdit::DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty) {
    if (OnEditStateChanged) OnEditStateChanged(this, selection_marked, clipboard_not_empty);
}

void TWPCustomRtfEdit::DoUpdateUndoState() {
    if (OnUndoStateChanged) OnUndoStateChanged(this);
}

void TWPCustomRtfEdit::DoChangeCursorPos() {
    if (ViewOptionsEx().contains(wpInvertActiveRow)) {
        // The row shown inverted follows the cursor.
        TParagraph* row = FMemo->HasData() ? TableRow() : nullptr;
        // Outside a table the row is null, which differs from the last row too and so removes the
        // inversion when the cursor leaves the table.
        if (row != FLastCursorRow) {
            FLastCursorRow = row;
            FMemo->_DBufferIsValid = false;
            Invalidate();
        }
    }
    DoUpdateFieldFocus();
    if (OnChangeCursorPos) OnChangeCursorPos(this);
    InputMethodCursorMoved();
}

void TWPCustomRtfEdit::DoChangeSelection() {
    if (OnChangeSelection) OnChangeSelection(this);
}

void TWPCustomRtfEdit::DoClear() {
    if (OnClear) OnClear(this);
}

// ---------------------------------------------------------------------------
// Broadcasts
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::SyncObjectFrame() {
    // When several views may show the text, only the one with the focus lets its frame follow the
    // selection.
    if (!Focused() && AllowMultiView()) return;
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !FFrameVar) return;
    TWPTextObj* selected = cur->SelectedObject();
    if (selected != FFrameVar->WorkObj()) {
        // Switched off while it still belongs to the old object, then given the new one, which may
        // be null.
        FFrameVar->SetActive(false);
        cur->_FTextObjectUnderMouse = selected;
        FFrameVar->SetWorkObj(selected);
    }
}

// Turns the engine's messages into update requests or direct calls. Code is a reference: the
// repaint and reformat answers set it to 0, the others leave it as it came.
void TWPCustomRtfEdit::HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) {
    (void)Sender;
    if (FNowDestroy || !FMemo) return;
    if ((Code == WPMSG_Repaint || Code == WPMSG_RepaintDesktopRect ||
         Code == WPMSG_SelectionChanged) &&
        FPreview && !FPreview->FNowDestroy) {
        TWPCustomRtfEdit* preview = FPreview;
        // A preview without pages, or one the user is working in, is repainted at once. Otherwise
        // it waits for a pause, as each further message starts the wait anew.
        if (preview->PageCount() == 0 || (preview->Focused() && !preview->CaretDisabled())) {
            preview->FMemo->_DBufferIsValid = false;
            preview->Invalidate();
        } else {
            preview->DelayedInvalidate(WPUPD_DelayedInvalidate);
        }
    }
    switch (Code) {
    case WPMSG_Repaint:
        StartUpdate(WPUPD_Repaint, 0);
        Code = 0;
        break;
    case WPMSG_RepaintDesktopRect:
        if (Param) InvalidateDesktopRect(*static_cast<const QRect*>(Param));
        Code = 0;
        break;
    case WPMSG_HorzScrollBarNow:
        UpdateHorzScrollBar();
        break;
    case WPMSG_VertScrollBarNow:
        UpdateVertScrollBar();
        break;
    case WPMSG_Reformat:
    case WPMSG_ParNeedsFormat:
        // The mark must be set before the request, because RunReformatUpdate lays nothing out
        // without it and StartUpdate may act at once.
        if (TWPRTFDataCollectionBase* doc = GetRTData()) doc->NeedReformat(true);
        StartUpdate(WPUPD_Reformat, 0);
        Code = 0;
        break;
    case WPMSG_CaretMoved:
        // During auto-scroll only the attributes are refreshed; the cursor update with its
        // ShowCursor call is left out.
        if (Focused()) StartUpdate(FAutoScrollActive ? WPUPD_Attributes : WPUPD_Cursor, 0);
        break;
    case WPMSG_SelectionChanged:
        SyncObjectFrame();
        StartUpdate(WPUPD_Selection, 0);
        break;
    case WPMSG_ClearEnds:
        if (FFont && FFont->Active()) {
            if (TWPRTFDataCollectionBase* doc = GetRTData()) {
                if (doc->ANSITextAttr()) FFont->AssignTo(doc->ANSITextAttr());
                if (doc->DefaultAttr()) FFont->AssignTo(doc->DefaultAttr());
            }
        }
        DoClear();
        break;
    case WPMSG_ObjectReleased: {
        TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
        // Both places that may still hold the released object let go of it, so that no later mouse
        // or frame action uses a stale pointer.
        if (cur && Param && Param == cur->_FTextObjectUnderMouse)
            cur->_FTextObjectUnderMouse = nullptr;
        if (FFrameVar && Param && Param == FFrameVar->WorkObj()) {
            if (FFrameVar->active()) FFrameVar->SetActive(false);
            FFrameVar->SetWorkObj(nullptr);
        }
        break;
    }
    case WPMSG_EditorNeedsFocus:
        StartUpdate(WPUPD_Focus, 0);
        break;
    case WPMSG_InvalidateDoubleBuffer:
        if (OnWorkOnTextChanged) OnWorkOnTextChanged(this);
        Invalidate();
        break;
    case WPMSG_PaintPagesReordered:
        StartUpdate(WPUPD_PagesReordered, 0);
        break;
    case WPMSG_CaretMovedQuiet:
        if (Focused()) {
            StartUpdate(WPUPD_Caret, 0);
            StartUpdate(WPUPD_Attributes, 0);
        }
        break;
    case WPMSG_ScrollPositionChanged:
        StartUpdate(WPUPD_ScrollBars, 0);
        break;
    case WPMSG_ScrollbarsNeedUpdate:
        StartUpdate(WPUPD_Rulers, 0);
        break;
    case WPMSG_CaretMovedOwnEngine:
        StartUpdate(WPUPD_RulersCursor, 0);
        break;
    case WPMSG_LoadFinished:
        // The first layout runs at once, before the widths are turned into shares, and
        // TableMakeCellWidthPC then asks for a second one if it met a table.
        if (FMemo->EditOptionsEx().contains(wpAlwaysColWidthPC)) {
            ReformatAll(false, false, nullptr);
            TableMakeCellWidthPC(true);
        } else if (!FMemo->_InClipboardOP) {
            StartUpdate(WPUPD_ReformatAfterLoad, 0);
        }
        // A load that inserts into a filled text is no new document.
        if (AfterLoadText && FQuietAfterLoadText == 0) AfterLoadText(this);
        StartUpdate(WPUPD_Preview, 0);
        break;
    case WPMSG_BlockChanged: {
        // The parameter must be one of the document's text blocks.
        TWPRTFDataCollectionBase* doc = GetRTData();
        auto* block = static_cast<TWPRTFDataBlock*>(Param);
        // The pointer arrives untyped, so it is checked against the document's own blocks before a
        // handler gets it.
        if (!doc || !block || !doc->Verify(block)) throw std::bad_cast();
        if (OnNewRTFDataBlock) OnNewRTFDataBlock(this, block);
        break;
    }
    case WPMSG_SpeedReformat:
        StartUpdate(WPUPD_SpeedReformat, 0);
        Code = 0;
        break;
    case WPMSG_EmptyBodyUsed:
        StartUpdate(WPUPD_CheckHasBody, 0);
        break;
    case WPMSG_UndoChanged:
        StartUpdate(WPUPD_UndoState, 0);
        break;
    case WPMSG_AfterClearSelection:
        SyncObjectFrame();
        StartUpdate(WPUPD_LightSelection, 0);
        break;
    case WPMSG_RulerChanging:
        if (FMemo->LayoutMode() == wpThumbNailView) break;
        // The exception reaches the ruler before it has changed anything. When the change is
        // allowed, WPMSG_RulerChanged completes it with ChangeApplied.
        if (!Changing()) throw EWPException(kMsgTextLocked);
        break;
    case WPMSG_RulerChanged:
        ChangeApplied();
        break;
    case WPMSG_StyleAdded:
    case WPMSG_StyleAddedQuiet:
        StartUpdate(WPUPD_StyleAdded, 0);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Timer
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::StartTimer(int32_t ms) {
    // The due time is kept beside the Qt timer, so that CheckTimer can go by TickCount even when
    // the timer fires early.
    FTimerActive = true;
    FTimerDue = kesto::platform::TickCount() + ms;
    if (FTimer) FTimer->start(ms);
}

void TWPCustomRtfEdit::StopTimer() {
    // The WAIT flags stay set, so a wait that is stopped here is served when the timer next runs
    // out.
    FTimerActive = false;
    if (FTimer) FTimer->stop();
}

void TWPCustomRtfEdit::DelayedInvalidate(int32_t Code) {
    if (FNowDestroy) return;
    // Every call starts the wait again: requests at 0 and 500 ms lead to one repaint at 1300 ms.
    StopTimer();
    if (Code == WPUPD_DelayedInvalidate)
        WAIT_WPUPD_DELAYEDINVALIDATE = true;
    else
        WAIT_WPUPD_SYNCRONIZE = true;
    StartTimer(kDelayedInvalidateWait);
}

void TWPCustomRtfEdit::DelayedHideCaret() {
    if (FNowDestroy) return;
    StopTimer();
    WAIT_WPUPD_HIDECARET = true;
    // The new due time holds for every wait still set, so a repaint asked for shortly before comes
    // after 100 ms too.
    StartTimer(kHideCaretWait);
}

void TWPCustomRtfEdit::CheckTimer() {
    if (!FTimerActive || FNowDestroy) return;
    const int64_t now = kesto::platform::TickCount();
    if (now < FTimerDue) {
        // The tick runs slower than the wall clock (a test's clock): wait on.
        if (FTimer) FTimer->start(int(std::min<int64_t>(FTimerDue - now, 1000)));
        return;
    }
    WMTimer();
}

// Serves every wait whose flag is set, whichever request started the timer.
void TWPCustomRtfEdit::WMTimer() {
    if (FNowDestroy || !FMemo) return;
    FInWaitForPaintEditor = false;
    // Stopped before the work, so that an action below can start a new wait without having it
    // cancelled here.
    StopTimer();
    if (WAIT_WPUPD_DELAYEDINVALIDATE) {
        WAIT_WPUPD_DELAYEDINVALIDATE = false;
        SetInScrollTrackMode(false);
        FMemo->_DBufferIsValid = false;
        Invalidate();
    }
    if (WAIT_WPUPD_HIDECARET) {
        // The cursor-preview mark goes; the caret itself is not drawn.
        FMemo->FHasLastCaret = false;
        FMemo->FHasLastCaretMode = wpDontDrawCaret;
        WAIT_WPUPD_HIDECARET = false;
        viewport()->update();
    }
    if (WAIT_WPUPD_SYNCRONIZE) {
        // Cleared first, since the handlers called by DoDelayedUpdate may ask for the next
        // synchronisation.
        WAIT_WPUPD_SYNCRONIZE = false;
        DoDelayedUpdate(WPUPD_Synchronize, 0);
    }
}

} // namespace verbora
