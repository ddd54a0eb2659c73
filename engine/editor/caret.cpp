#include "engine/editor/caret.h"

#include "engine/document/data_cursor.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"

#include <QTimer>

#include <algorithm>

namespace verbora {

int32_t& WPSavedCaretBlinkTime() {
    static int32_t time = kCaretNoBlinkTime;
    return time;
}

TWPCaret::TWPCaret(TWPCustomRtfEdit* ParentControl, TWPRTFEnginePaint* Memo)
    : Parent(ParentControl), FMemo(Memo) {}

TWPCaret::~TWPCaret() = default;

void TWPCaret::Detach() {
    StopBlinking();
    Parent = nullptr;
    FMemo = nullptr;
}

bool TWPCaret::MayShow() const {
    return Parent && (Parent->hasFocus() || Parent->AlwaysShowCaret());
}

// A report band is no place to type into; nor is a cursor that stands in
// no text at all.
bool TWPCaret::HideForCursor() const {
    if (!FMemo || !FMemo->HasData()) return true;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    if (!cur || !cur->active_paragraph) return true;
    switch (cur->active_paragraph->ParagraphType()) {
    case wpIsReportGroup:
    case wpIsReportHeaderBand:
    case wpIsReportDataBand:
    case wpIsReportFooterBand:
        return true;
    default:
        return false;
    }
}

bool TWPCaret::NoCaretForActivation() const {
    if (HideForCursor()) return true;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    const TWPClipboardOptions options = Parent->ClipboardOptions();
    if (!cur->IsSelected() || options.contains(wpDontHideCaret)) return false;
    return options.contains(wpcoDontMoveCursorDuringDrag) || !cur->LockSelection() ||
           Parent->AlwaysShowCaret();
}

// With AlwaysShowCaret the position is kept up to date under a selection,
// though the caret itself stays hidden (the activation test).
bool TWPCaret::NoCaretForPositioning() const {
    if (HideForCursor()) return true;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    const TWPClipboardOptions options = Parent->ClipboardOptions();
    if (!cur->IsSelected() || options.contains(wpDontHideCaret)) return false;
    return !Parent->AlwaysShowCaret() &&
           (options.contains(wpcoDontMoveCursorDuringDrag) || !cur->LockSelection());
}

void TWPCaret::SetDisabled(bool value) {
    FSDisabled = value;
    if (!value) return;
    DestroyCaret();
    StopBlinking();
}

void TWPCaret::SetBlink(bool value) {
    if (value == FSblink) return;
    FSblink = value;
    if (!value) StopBlinking();
    // Made anew, blinking or steady.
    const bool wasActive = FSactive;
    if (created) {
        DestroyCaret();
        if (wasActive)
            SetActive(true);
        else
            CreateCaret();
    }
}

void TWPCaret::CreateCaret() {
    if (!FSvisible || FSDisabled || !Parent || !Parent->HandleAllocated()) return;
    created = true;
    ++FCreateCount;
}

// Painting takes the caret away and puts it back around every paint: the
// blink timer keeps its phase through that and stops at its next tick when
// the caret stayed away.
void TWPCaret::DestroyCaret() {
    created = false;
    FSactive = false;
}

// The window paints the caret from its rectangle; a moved caret starts its
// blink cycle in the on phase, so that it is seen where it went.
void TWPCaret::MoveCaret() {
    if (!created || !FSvisible || !MayShow()) return;
    if (Blinking()) {
        FBlinkOn = true;
        FBlinkTimer->start();
    }
}

void TWPCaret::SetActive(bool value) {
    if (!Parent || !Parent->HandleAllocated()) return;
    if (!FUpdated && !FSvisible) return;
    if (value && NoCaretForActivation()) value = false;
    if (value) {
        CreateCaret();
        MoveCaret();
        if (created && MayShow()) {
            FSactive = true;
            StartBlinking();
        }
    } else {
        DestroyCaret();
    }
}

bool TWPCaret::Blinking() const {
    return FBlinkTimer && FBlinkTimer->isActive();
}

void TWPCaret::StartBlinking() {
    const int32_t cycle = WPSavedCaretBlinkTime();
    if (!FSblink || cycle <= 0 || cycle >= kCaretNoBlinkTime) {
        StopBlinking();
        return;
    }
    if (Blinking()) return;
    FBlinkOn = true;
    if (!FBlinkTimer) {
        FBlinkTimer = std::make_unique<QTimer>();
        QObject::connect(FBlinkTimer.get(), &QTimer::timeout, FBlinkTimer.get(),
                         [this] { ToggleBlink(); });
    }
    // The cycle is one on and one off phase.
    FBlinkTimer->start(std::max(1, cycle / 2));
}

void TWPCaret::StopBlinking() {
    if (FBlinkTimer) FBlinkTimer->stop();
    FBlinkOn = true;
}

void TWPCaret::ToggleBlink() {
    if (!FSactive || !created) {
        StopBlinking();
        return;
    }
    FBlinkOn = !FBlinkOn;
    if (Parent && !Parent->NowDestroying()) Parent->viewport()->update(Rect());
}

void TWPCaret::UpdatePos() {
    if (!FMemo || !Parent) return;
    if (NoCaretForPositioning()) {
        if (FMemo->HasData()) {
            int32_t x = 0, y = 0, w = 0, h = 0;
            FMemo->GetCursorXYWH(x, y, w, h);
        }
        SetActive(false);
        return;
    }
    if (!FSactive)
        SetActive(true);
    else if (NoCaretForActivation())
        SetActive(false); // kept in place, but not shown
    int32_t x = FSx, y = FSy, w = FSw, h = FSh;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    if (FMemo->GetCursorXYWH(cx, cy, cw, ch)) {
        x = cx;
        y = cy;
        h = ch;
        if (cw > 0) w = cw;
    } else if (FMemo->SinglePageMode()) {
        // The cursor lies on a page that is not shown: the caret waits at
        // the edge of the shown page the cursor lies beyond.
        x = 0;
        const int32_t screen = std::max(1, WPScreenResolution());
        if (Parent->CPPage() < FMemo->PageNumber())
            y = MulDiv(Parent->YOffset(), FMemo->CurrentYPixelsPerInch(), screen);
        else
            y = Parent->viewport()->height() - h;
    }
    FUpdated = true;
    w = std::max(w, kCaretMinWidth);
    bool recreate = false;
    if (FSactive && h != FSh) {
        h = std::max(h, kCaretMinHeight);
        recreate = true;
    }
    if (FSactive && w != FSw) recreate = true;
    if (recreate) SetActive(false);
    const bool moved = x != FSx || y != FSy || w != FSw || h != FSh;
    FSx = x;
    FSy = y;
    FSw = w;
    FSh = h;
    if (moved) MoveCaret();
    if (recreate) SetActive(true);
}

void TWPCaret::Paint(kesto::platform::Canvas* canvas) const {
    if (!canvas || !FSactive || !created || FSDisabled || !FBlinkOn || !MayShow()) return;
    canvas->fillRect(QRect(FSx, FSy, FSw, FSh), Qt::black);
}

} // namespace verbora
