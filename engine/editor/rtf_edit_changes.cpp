// The frame around every change of the document: Changing asks whether a
// change may happen now, ChangeApplied marks the document modified, tells
// the host and asks for the delayed update. SaveChanging is the lighter
// frame of attribute changes: it marks the document modified and consults
// neither the read-only flag nor BeforeChange. The edit link of the active
// paragraph's template, found through GetEditLink, may veto a change and is
// told of every change that stays applied.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/paragraph.h"

namespace verbora {

namespace {
// Restores the nesting depth on every way out, also through an exception.
struct ChangingDepth {
    int32_t& d;
    explicit ChangingDepth(int32_t& depth) : d(depth) { ++d; }
    ~ChangingDepth() { --d; }
    ChangingDepth(const ChangingDepth&) = delete;
    ChangingDepth& operator=(const ChangingDepth&) = delete;
};
} // namespace

bool TWPCustomRtfEdit::GetEditLink(IWPEditLinkCheck*& link) {
    link = nullptr;
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    return par && par->GetEditLink(link) && link;
}

namespace {
TParagraph* ActiveParOf(TWPCustomRtfEdit& e, int32_t& posinpar) {
    TWPRTFDataCursor* cur = e.TextCursor();
    posinpar = cur ? cur->active_posinpar : 0;
    return cur ? cur->active_paragraph : nullptr;
}
} // namespace

bool TWPCustomRtfEdit::Changing() {
    // Every editing call works on the text typed so far; the key handlers
    // manage the buffer themselves.
    if (FInChanging == 0 && FMemo && !FMemo->_InKeyIn) FlushInputBuffer();
    ChangingDepth depth(FInChanging);
    if (FInChanging > 1) return true;
    bool result = !GetReadonly();
    IWPEditLinkCheck* link = nullptr;
    if (result && GetEditLink(link) && link) {
        int32_t pos = 0;
        TParagraph* par = ActiveParOf(*this, pos);
        result = link->AllowChange(this, par, pos);
    }
    if (BeforeChange && !FInBeforeChange) {
        FInBeforeChange = true;
        struct Reset {
            bool& b;
            ~Reset() { b = false; }
        } reset{FInBeforeChange};
        BeforeChange(this, result);
    }
    return result;
}

bool TWPCustomRtfEdit::SaveChanging() {
    if (FInChanging == 0 && FMemo && !FMemo->_InKeyIn) FlushInputBuffer();
    ChangingDepth depth(FInChanging);
    if (FInChanging > 1) return true;
    SetModified(true);
    IWPEditLinkCheck* link = nullptr;
    if (!GetEditLink(link) || !link) return true;
    int32_t pos = 0;
    TParagraph* par = ActiveParOf(*this, pos);
    return link->AllowChange(this, par, pos);
}

void TWPCustomRtfEdit::ChangeApplied() {
    SetModified(true);
    if (OnChange) OnChange(this);
    StartUpdate(WPUPD_ChangeApplied, 0);
    // A handler may have taken the modification back: then nobody is told.
    if (!Modified()) return;
    IWPEditLinkCheck* link = nullptr;
    if (!GetEditLink(link) || !link) return;
    int32_t pos = 0;
    TParagraph* par = ActiveParOf(*this, pos);
    link->ChangeApplied(this, par, pos);
}

bool TWPCustomRtfEdit::Modified() const {
    return FMemo && FMemo->HasData() && FMemo->RTFData()->Modified();
}

void TWPCustomRtfEdit::SetModified(bool value) {
    if (!FMemo) return;
    if (value) ++_ModifiedTick;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    if (!doc || doc->Modified() == value) return;
    doc->SetModified(value);
    // The host hears of a change of the flag, with its new value.
    StartUpdate(WPUPD_Modified, value ? 1 : 0);
}

} // namespace verbora
