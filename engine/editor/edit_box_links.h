#pragma once
// Link collections through which another component follows a set of
// editors: each link names one editor; every editor keeps the collections
// that link it, tells them of its state changes and leaves them when it is
// destroyed.
#include "engine/document/rtf_control_base.h"

#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TWPCustomRtfEdit;
class TWPEditBoxLinkCollection;

// One link: an item of a link collection naming an editor (or none).
class TWPEditBoxLink {
public:
    explicit TWPEditBoxLink(TWPEditBoxLinkCollection* Collection) : FCollection(Collection) {}
    // A link that goes names no editor any more.
    ~TWPEditBoxLink();
    TWPEditBoxLink(const TWPEditBoxLink&) = delete;
    TWPEditBoxLink& operator=(const TWPEditBoxLink&) = delete;

    TWPCustomRtfEdit* EditBox() const { return FEditBox; }
    // The collection leaves the old editor's list (unless another of its
    // links still names that editor) and joins the new one's.
    void SetEditBox(TWPCustomRtfEdit* value);
    // Copies the editor.
    void Assign(const TWPEditBoxLink* Source);
    TWPEditBoxLinkCollection* Collection() const { return FCollection; }

private:
    TWPEditBoxLinkCollection* FCollection;
    TWPCustomRtfEdit* FEditBox = nullptr;
};

class TWPEditBoxLinkCollection {
public:
    using TUpdateStateEvent =
        std::function<void(void* Sender, TWPCustomRtfEdit* EditBox, TWPEditBoxLinkMsg State)>;

    explicit TWPEditBoxLinkCollection(void* Owner = nullptr) : FOwner(Owner) {}
    ~TWPEditBoxLinkCollection();
    TWPEditBoxLinkCollection(const TWPEditBoxLinkCollection&) = delete;
    TWPEditBoxLinkCollection& operator=(const TWPEditBoxLinkCollection&) = delete;

    void* Owner() const { return FOwner; }
    // A new link, naming the editor when one is given.
    TWPEditBoxLink* Add(TWPCustomRtfEdit* EditBox = nullptr);
    int Count() const { return int(FLinks.size()); }
    // The link at index; nullptr outside the list.
    TWPEditBoxLink* Items(int index) const;
    // Writing a link assigns the source's editor to the link at index.
    void SetItems(int index, const TWPEditBoxLink* Source);
    // The editor of the link at index; nullptr outside the list.
    TWPCustomRtfEdit* Item(int index) const;
    // The first link's editor that is set.
    TWPCustomRtfEdit* FirstEditBox() const;
    // Whether a link names the editor.
    bool Links(const TWPCustomRtfEdit* EditBox) const;
    // Every linked editor reformats.
    void ReformatAll(bool InitializeAll, bool RepaintMemo);
    // Deletes every link to the editor, from the last one down.
    void Remove(TWPCustomRtfEdit* EditBox);

    TUpdateStateEvent OnOnUpdateState;

private:
    void* FOwner;
    std::vector<std::unique_ptr<TWPEditBoxLink>> FLinks;
};

} // namespace verbora
