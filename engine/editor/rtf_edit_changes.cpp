// The frame around every change of the document: Changing asks whether a
// change may happen now, ChangeApplied marks the document modified, tells
// the host and asks for the delayed update. Edit links of paragraphs are
// not asked yet.
#include "engine/editor/rtf_edit.h"

#include "engine/document/document_collection.h"

namespace verbora {

bool TWPCustomRtfEdit::Changing() {
    ++FInChanging;
    struct Depth {
        int32_t& d;
        ~Depth() { --d; }
    } depth{FInChanging};
    if (FInChanging > 1) return true;
    bool result = !GetReadonly();
    if (BeforeChange && !FInBeforeChange) {
        FInBeforeChange = true;
        try {
            BeforeChange(this, result);
        } catch (...) {
            FInBeforeChange = false;
            throw;
        }
        FInBeforeChange = false;
    }
    return result;
}

void TWPCustomRtfEdit::ChangeApplied() {
    SetModified(true);
    if (OnChange) OnChange(this);
    StartUpdate(WPUPD_ChangeApplied, 0);
}

bool TWPCustomRtfEdit::Modified() const {
    return FMemo && FMemo->HasData() && FMemo->RTFData()->Modified();
}

void TWPCustomRtfEdit::SetModified(bool value) {
    if (!FMemo) return;
    if (value) ++_ModifiedTick;
    FMemo->RTFData()->SetModified(value);
}

} // namespace verbora
