#include "engine/editor/edit_box_links.h"

#include "engine/editor/rtf_edit.h"

#include <algorithm>

namespace verbora {

TWPEditBoxLinkCollection::~TWPEditBoxLinkCollection() {
    for (TWPCustomRtfEdit* e : FLinks)
        if (e) e->RemoveEditBoxLinkCollection(this);
}

void TWPEditBoxLinkCollection::Add(TWPCustomRtfEdit* EditBox) {
    FLinks.push_back(EditBox);
    if (EditBox) EditBox->AddEditBoxLinkCollection(this);
}

TWPCustomRtfEdit* TWPEditBoxLinkCollection::Item(int index) const {
    return index >= 0 && index < Count() ? FLinks[size_t(index)] : nullptr;
}

TWPCustomRtfEdit* TWPEditBoxLinkCollection::FirstEditBox() const {
    for (TWPCustomRtfEdit* e : FLinks)
        if (e) return e;
    return nullptr;
}

void TWPEditBoxLinkCollection::Remove(TWPCustomRtfEdit* EditBox) {
    if (!EditBox) return;
    bool removed = false;
    for (int i = Count() - 1; i >= 0; --i) {
        if (FLinks[size_t(i)] != EditBox) continue;
        FLinks.erase(FLinks.begin() + i);
        removed = true;
    }
    if (removed) EditBox->RemoveEditBoxLinkCollection(this);
}

} // namespace verbora
