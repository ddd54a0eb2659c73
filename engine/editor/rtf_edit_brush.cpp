// The format brush: the paragraph attributes, the writing attributes and the
// style name taken at one place, as attribute texts, and put on the next
// selection the user makes, in whichever editor that is. The brush is one
// state for the whole program, as the user sees one brush cursor.
#include "engine/editor/rtf_edit.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/paragraph.h"

#include <QPointer>

namespace verbora {

namespace {

struct TFormatBrush {
    TWPFormatBrushMode mode;
    QByteArray parAttr;
    QByteArray charAttr;
    QString styleName;
    // The editor showing the brush cursor and the shape it had before.
    QPointer<TWPCustomRtfEdit> shownIn;
    TCursor shapeBefore = crDefault;
};

TFormatBrush& Brush() {
    static TFormatBrush brush;
    return brush;
}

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
    TFormatBrush& b = Brush();
    if (FScreenCursor != crWPBrush) b.shapeBefore = FScreenCursor;
    b.mode = Mode;
    int32_t spos = 0;
    TParagraph* par = cur->IsSelected(true) ? cur->GetBlockStart(spos) : cur->active_paragraph;
    b.parAttr = par ? par->AGetWPSS(false, false, Mode.contains(wpTabstops), false, false)
                    : QByteArray();
    b.charAttr = cur->WritingTextAttr()->AGetWPSS();
    b.styleName = cur->active_paragraph ? cur->active_paragraph->ABaseStyleName() : QString();
    b.shownIn = this;
    SetScreenCursor(crWPBrush);
}

void TWPCustomRtfEdit::BrushEnd() {
    TFormatBrush& b = Brush();
    b.mode = TWPFormatBrushMode();
    if (b.shownIn) b.shownIn->SetScreenCursor(b.shapeBefore);
    b.shownIn = nullptr;
}

void TWPCustomRtfEdit::BrushApply() {
    TFormatBrush& b = Brush();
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
