#include "engine/editor/caret.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

namespace verbora {

int32_t& WPSavedCaretBlinkTime() {
    static int32_t time = 0xFFFF;
    return time;
}

bool& WPCaretBlinkState() {
    static bool state = false;
    return state;
}

TWPCaret::TWPCaret(TWPCustomRtfEdit* ParentControl, TWPRTFEnginePaint* Memo)
    : Parent(ParentControl), FMemo(Memo) {}

bool TWPCaret::MayShow() const {
    return Parent && (Parent->hasFocus() || Parent->AlwaysShowCaret());
}

// A selection hides the caret; so does a cursor in a report band, and a
// cursor that stands in no text.
bool TWPCaret::NoCaretForActivation() const {
    if (!FMemo || !FMemo->HasData()) return true;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    return !cur || !cur->active_paragraph || cur->IsSelected();
}

bool TWPCaret::NoCaretForPositioning() const {
    return NoCaretForActivation() && !(Parent && Parent->AlwaysShowCaret());
}

void TWPCaret::SetDisabled(bool value) {
    FSDisabled = value;
    if (value) {
        created = false;
        FSactive = false;
    }
}

void TWPCaret::SetBlink(bool value) {
    if (value == FSblink) return;
    FSblink = value;
    if (created) {
        created = false;
        if (FSactive) SetActive(true);
    }
}

void TWPCaret::SetActive(bool value) {
    if (!Parent || !Parent->HandleAllocated()) return;
    if (!FUpdated && !FSvisible) return;
    if (NoCaretForActivation()) value = false;
    if (value) {
        if (FSvisible && !FSDisabled) {
            created = true;
            if (FSblink != WPCaretBlinkState()) WPCaretBlinkState() = FSblink;
        }
        if (created && MayShow()) FSactive = true;
    } else {
        created = false;
        FSactive = false;
    }
}

void TWPCaret::UpdatePos() {
    if (!FMemo || !Parent) return;
    if (NoCaretForPositioning()) {
        SetActive(false);
        return;
    }
    // Without a cursor position there is nowhere to stand: a caret kept
    // at its old or first place would mark a spot of the window that is
    // no text at all.
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (!cur || !cur->active_paragraph) {
        SetActive(false);
        return;
    }
    if (!FSactive) SetActive(true);
    int32_t x = FSx, y = FSy, w = FSw, h = FSh;
    // Without a rectangle from the engine the caret keeps its size.
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    if (FMemo->HasData() && FMemo->GetCursorXYWH(cx, cy, cw, ch)) {
        x = cx;
        y = cy;
        h = ch;
        if (cw > 0) w = cw;
    }
    FUpdated = true;
    w = std::max(w, WPCaretMinWidth);
    bool recreate = false;
    if (FSactive && h != FSh) {
        h = std::max(h, WPCaretMinHeight);
        recreate = true;
    }
    if (FSactive && w != FSw) recreate = true;
    if (recreate) SetActive(false);
    FSx = x;
    FSy = y;
    FSw = w;
    FSh = h;
    if (recreate) SetActive(true);
}

void TWPCaret::Paint(kesto::platform::Canvas* canvas) const {
    if (!canvas || !FSactive || !created || FSDisabled || !MayShow()) return;
    canvas->fillRect(QRect(FSx, FSy, FSw, FSh), Qt::black);
}

} // namespace verbora
