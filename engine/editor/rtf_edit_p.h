#pragma once
// The editor window's internals, shared by the sources that define
// TWPCustomRtfEdit and by no one else: the pieces the mouse handlers
// (rtf_edit_mouse.cpp, rtf_edit_mouse_move.cpp, rtf_edit_mouse_drags.cpp,
// rtf_edit_dragdrop.cpp) have in common, and the name lookups' wildcard.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/editor/rtf_edit.h"

#include <QGuiApplication>

#include <cstdint>
#include <exception>

namespace verbora {

// What lies under the mouse, as the handlers read it.
struct TWPCustomRtfEdit::MouseHit {
    TWPRTFDataBlock* block = nullptr;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    TWPFrameBorder border;
    TWPTextObj* obj = nullptr;
    TWPPaintSizerRects sizer = wpSizerNone;
    TWPPageHoverRects* link = nullptr;
};

// The name that matches every name where the editor looks objects up by
// name (codes, fields, bookmarks).
inline constexpr char kAllNames[] = "*ALL*";

// No click clears a selection younger than this (milliseconds).
inline constexpr int64_t kSelectionLock = 300;

// A selection of table cells that is no whole table is not dragged.
inline bool OnlyCellsSelected(TWPRTFDataCursor* cur) {
    const TWPSelectionContents what = cur->SelectionContents();
    return what.contains(wpSelTableCells) && !what.contains(wpSelCompleteTable);
}

// ---------------------------------------------------------------------------
// The guard of the handlers: whatever a handler or an event it fires throws,
// the mouse state, the engine's GUI lock and mouse-down flag, the change
// frame, the undo levels and the override cursors are as they were.
// ---------------------------------------------------------------------------

struct TWPCustomRtfEdit::MouseHandlerGuard {
    explicit MouseHandlerGuard(TWPCustomRtfEdit& e)
        : E(e), Exceptions(std::uncaught_exceptions()), InChanging(e.FInChanging),
          LockGUI(e.FMemo->LockGUI), MouseDownFlag(e.FMemo->_FMouseDown),
          Overrides(e.FOverrideCursorDepth) {
        TWPRTFDataCollectionBase* doc = e.FMemo->HasData() ? e.FMemo->RTFData() : nullptr;
        UndoDepth = doc ? doc->UndoLevelDepth() : 0;
    }
    ~MouseHandlerGuard() {
        if (std::uncaught_exceptions() <= Exceptions) return;
        E.FInChanging = InChanging;
        E.FMemo->LockGUI = LockGUI;
        E.FMemo->_FMouseDown = MouseDownFlag;
        if (TWPRTFDataCollectionBase* doc = E.FMemo->HasData() ? E.FMemo->RTFData() : nullptr)
            while (doc->UndoLevelDepth() > UndoDepth)
                doc->EndUndolevel();
        while (E.FOverrideCursorDepth > Overrides) {
            QGuiApplication::restoreOverrideCursor();
            --E.FOverrideCursorDepth;
        }
        if (E.FFrameVar && E.FFrameVar->active()) E.FFrameVar->SetActive(false);
        E.FMouseSizeing = E.FTableSizing = E.FDragingObject = false;
        if (E.FMemo->FShowFrameLine != wpNoFrameLine) E.DrawFrameLine(wpNoFrameLine, 0);
    }
    TWPCustomRtfEdit& E;
    int Exceptions;
    int32_t InChanging;
    bool LockGUI;
    bool MouseDownFlag;
    int32_t Overrides;
    int32_t UndoDepth = 0;
};

} // namespace verbora
