#pragma once
// Link collections through which another component follows a set of
// editors: each link names one editor; every editor keeps the collections
// that link it, tells them of its state changes and leaves them when it is
// destroyed.
#include "engine/document/rtf_control_base.h"

#include <functional>
#include <vector>

namespace verbora {

class TWPCustomRtfEdit;

class TWPEditBoxLinkCollection {
public:
    using TUpdateStateEvent =
        std::function<void(void* Sender, TWPCustomRtfEdit* EditBox, TWPEditBoxLinkMsg State)>;

    explicit TWPEditBoxLinkCollection(void* Owner = nullptr) : FOwner(Owner) {}
    ~TWPEditBoxLinkCollection();
    TWPEditBoxLinkCollection(const TWPEditBoxLinkCollection&) = delete;
    TWPEditBoxLinkCollection& operator=(const TWPEditBoxLinkCollection&) = delete;

    void* Owner() const { return FOwner; }
    // A new link to the editor (nullptr: an empty link); the editor adds
    // this collection to its list unless it is there already.
    void Add(TWPCustomRtfEdit* EditBox);
    int Count() const { return int(FLinks.size()); }
    TWPCustomRtfEdit* Item(int index) const;
    // The first link's editor that is set.
    TWPCustomRtfEdit* FirstEditBox() const;
    // Deletes every link to the editor, from the last one down.
    void Remove(TWPCustomRtfEdit* EditBox);

    TUpdateStateEvent OnOnUpdateState;

private:
    void* FOwner;
    std::vector<TWPCustomRtfEdit*> FLinks;
};

} // namespace verbora
