#include "engine/editor/edit_box_links.h"

#include "engine/editor/rtf_edit.h"

#include <algorithm>

namespace verbora {

TWPEditBoxLink::~TWPEditBoxLink() {
    SetEditBox(nullptr);
}

void TWPEditBoxLink::SetEditBox(TWPCustomRtfEdit* value) {
    if (value == FEditBox) return;
    TWPCustomRtfEdit* old = FEditBox;
    FEditBox = value;
    // Another link of the collection may still name the old editor: it
    // must go on hearing of it and be told when the editor goes.
    if (old && FCollection && !FCollection->Links(old))
        old->RemoveEditBoxLinkCollection(FCollection);
    if (value && FCollection) value->AddEditBoxLinkCollection(FCollection);
}

void TWPEditBoxLink::Assign(const TWPEditBoxLink* Source) {
    if (Source && Source != this) SetEditBox(Source->EditBox());
}

TWPEditBoxLinkCollection::~TWPEditBoxLinkCollection() {
    while (!FLinks.empty()) {
        std::unique_ptr<TWPEditBoxLink> link = std::move(FLinks.back());
        FLinks.pop_back();
        link.reset();
    }
}

TWPEditBoxLink* TWPEditBoxLinkCollection::Add(TWPCustomRtfEdit* EditBox) {
    FLinks.push_back(std::make_unique<TWPEditBoxLink>(this));
    TWPEditBoxLink* link = FLinks.back().get();
    link->SetEditBox(EditBox);
    return link;
}

TWPEditBoxLink* TWPEditBoxLinkCollection::Items(int index) const {
    return index >= 0 && index < Count() ? FLinks[size_t(index)].get() : nullptr;
}

void TWPEditBoxLinkCollection::SetItems(int index, const TWPEditBoxLink* Source) {
    if (TWPEditBoxLink* link = Items(index)) link->Assign(Source);
}

TWPCustomRtfEdit* TWPEditBoxLinkCollection::Item(int index) const {
    const TWPEditBoxLink* link = Items(index);
    return link ? link->EditBox() : nullptr;
}

TWPCustomRtfEdit* TWPEditBoxLinkCollection::FirstEditBox() const {
    for (const auto& link : FLinks)
        if (link->EditBox()) return link->EditBox();
    return nullptr;
}

bool TWPEditBoxLinkCollection::Links(const TWPCustomRtfEdit* EditBox) const {
    return EditBox && std::any_of(FLinks.begin(), FLinks.end(),
                                  [&](const auto& link) { return link->EditBox() == EditBox; });
}

void TWPEditBoxLinkCollection::ReformatAll(bool InitializeAll, bool RepaintMemo) {
    // A reformat may make a handler change the links: work on a copy.
    std::vector<TWPCustomRtfEdit*> editors;
    for (const auto& link : FLinks)
        if (link->EditBox()) editors.push_back(link->EditBox());
    for (TWPCustomRtfEdit* e : editors)
        if (Links(e)) e->ReformatAll(InitializeAll, RepaintMemo);
}

void TWPEditBoxLinkCollection::Remove(TWPCustomRtfEdit* EditBox) {
    if (!EditBox) return;
    for (int i = Count() - 1; i >= 0; --i) {
        if (FLinks[size_t(i)]->EditBox() != EditBox) continue;
        // Detach first, so that the link's going finds the list whole.
        std::unique_ptr<TWPEditBoxLink> link = std::move(FLinks[size_t(i)]);
        FLinks.erase(FLinks.begin() + i);
        link.reset();
    }
    // The last link's going told the editor already; an editor listed
    // without any link left is told here all the same.
    EditBox->RemoveEditBoxLinkCollection(this);
}

} // namespace verbora
