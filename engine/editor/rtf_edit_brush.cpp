// The format brush: the paragraph attributes, the writing attributes and the
// style name taken at one place, as attribute texts, and put on the next
// selection the user makes, in whichever editor that is. The brush is one
// state for the whole program, as the user sees one brush cursor. That
// cursor is an override cursor of the application while the brush is on
// and the pointer is over an editor; it is taken back on every way the
// brush ends and whenever the pointer leaves the editor.
#include "engine/editor/clipboard_formats.h"
#include "engine/editor/rtf_edit.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/paragraph.h"

#include <QClipboard>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <memory>

namespace verbora {

namespace {

struct FormatBrushState {
    TWPFormatBrushMode mode;
    QByteArray parAttr;
    QByteArray charAttr;
    QString styleName;
    // The editor showing the brush cursor and the shape it had before.
    QPointer<TWPCustomRtfEdit> shownIn;
    TCursor shapeBefore = crDefault;
    // Whether the brush's override cursor is set on the application.
    bool overrideSet = false;
};

FormatBrushState& Brush() {
    static FormatBrushState brush;
    return brush;
}

// The override cursor is the brush shape the editor shows.
void SetBrushOverride(bool on, const QCursor& shape = QCursor()) {
    FormatBrushState& b = Brush();
    if (on == b.overrideSet || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (on)
        QGuiApplication::setOverrideCursor(shape);
    else
        QGuiApplication::restoreOverrideCursor();
    b.overrideSet = on;
}

// The separator of the fields of the brush's clipboard text, and the
// text of a field that was not asked for.
constexpr char kAttrFieldSeparator = 1;
constexpr char kAttrFieldLeftOut[] = "##";

bool Carries(const TWPFormatBrushMode& mode) {
    return mode.contains(wpBrushStyle) || mode.contains(wpBrushCharProp) ||
           mode.contains(wpBrushParProp);
}

} // namespace

TWPFormatBrushMode TWPCustomRtfEdit::BrushMode() {
    return Brush().mode;
}

void TWPCustomRtfEdit::BrushStart(TWPFormatBrushMode Mode) {
    if (!Carries(Mode)) {
        BrushEnd();
        return;
    }
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !FMemo->HasData()) return;
    FormatBrushState& b = Brush();
    // An editor that showed the brush before gets its own shape back first.
    if (b.shownIn && b.shownIn != this) b.shownIn->SetScreenCursor(b.shapeBefore);
    if (FScreenCursor != crWPBrush) b.shapeBefore = FScreenCursor;
    b.mode = Mode;
    int32_t spos = 0;
    TParagraph* par = cur->IsSelected(true) ? cur->GetBlockStart(spos) : cur->active_paragraph;
    b.parAttr =
        par ? par->AGetWPSS(false, false, Mode.contains(wpTabstops), false, false) : QByteArray();
    b.charAttr = cur->WritingTextAttr()->AGetWPSS();
    b.styleName = cur->active_paragraph ? cur->active_paragraph->ABaseStyleName() : QString();
    b.shownIn = this;
    SetScreenCursor(crWPBrush);
    SetBrushOverride(true, viewport()->cursor());
}

void TWPCustomRtfEdit::BrushEnd() {
    FormatBrushState& b = Brush();
    b.mode = TWPFormatBrushMode();
    SetBrushOverride(false);
    if (b.shownIn) {
        b.shownIn->FBrushCursorOnEnter = false;
        b.shownIn->SetScreenCursor(b.shapeBefore);
    }
    b.shownIn = nullptr;
}

void TWPCustomRtfEdit::enterEvent(QEnterEvent* e) {
    if (OnMouseEnter) OnMouseEnter(this);
    FormatBrushState& b = Brush();
    if (Carries(b.mode)) {
        // The brush cursor moves to the editor the pointer is over now.
        if (b.shownIn && b.shownIn != this) b.shownIn->SetScreenCursor(b.shapeBefore);
        if (FScreenCursor != crWPBrush) b.shapeBefore = FScreenCursor;
        b.shownIn = this;
        SetScreenCursor(crWPBrush);
        SetBrushOverride(true, viewport()->cursor());
        FBrushCursorOnEnter = true;
    }
    QAbstractScrollArea::enterEvent(e);
}

void TWPCustomRtfEdit::leaveEvent(QEvent* e) {
    FormatBrushState& b = Brush();
    if (FBrushCursorOnEnter || (Carries(b.mode) && b.shownIn == this)) {
        SetBrushOverride(false);
        SetScreenCursor(b.shapeBefore);
        FBrushCursorOnEnter = false;
    }
    if (OnMouseLeave) OnMouseLeave(this);
    QAbstractScrollArea::leaveEvent(e);
}

QByteArray TWPCustomRtfEdit::ClipboardAttrText(TWPFormatBrushMode Mode) {
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    QByteArray out;
    if (Mode.contains(wpBrushParProp) && par)
        out += par->AGetWPSS(false, false, Mode.contains(wpTabstops), false, false);
    else
        out += kAttrFieldLeftOut;
    out += kAttrFieldSeparator;
    if (Mode.contains(wpBrushCharProp) && cur && cur->WritingTextAttr())
        out += cur->WritingTextAttr()->AGetWPSS();
    else
        out += kAttrFieldLeftOut;
    out += kAttrFieldSeparator;
    if (Mode.contains(wpBrushStyle) && par)
        out += par->ABaseStyleName().toLatin1();
    else
        out += kAttrFieldLeftOut;
    return out;
}

void TWPCustomRtfEdit::CopyToClipboardAttr(TWPFormatBrushMode Mode) {
    QClipboard* cb = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
    if (!cb) return;
    QByteArray text = ClipboardAttrText(Mode);
    // Readers of the format expect the text to end with a zero byte.
    text.append('\0');
    auto data = std::make_unique<QMimeData>();
    data->setData(FFormatVUVStyle, text);
    cb->setMimeData(data.release());
}

void TWPCustomRtfEdit::BrushApply() {
    FormatBrushState& b = Brush();
    TWPRTFDataCursor* cur = TextCursor();
    if (!Carries(b.mode) || !cur || !cur->IsSelected(true) || !FMemo->HasData()) return;
    if (!SaveChanging()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    doc->AlwaysNewUndolevel();
    if (b.mode.contains(wpBrushCharProp)) {
        TWPSelectedTextAttrInterface* selected = cur->SelectedTextAttr();
        selected->ASetWPSS(b.charAttr, true);
    }
    if (b.mode.contains(wpBrushParProp)) {
        int32_t spos = 0, epos = 0;
        TParagraph* first = cur->GetBlockStart(spos);
        TParagraph* last = cur->GetBlockEnd(epos);
        for (TParagraph* p = first; p; p = p == last ? nullptr : p->globalnext()) {
            doc->UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeAttributes);
            p->ASetWPSS(b.parAttr, true);
            p->prop.insert(paprMustInit);
        }
    }
    if (b.mode.contains(wpBrushStyle)) SetActiveStyleName(b.styleName);
    cur->HideSelection();
    cur->SetSelectText(false);
    if (!b.mode.contains(wpBrushContinue)) BrushEnd();
    ChangeApplied();
    DelayedReformat();
}

} // namespace verbora
