/*
 * Manages a list of owned items whose destructors report back to it. However an item is freed, its
 * destructor calls RemoveItem, which drops the slot, renumbers the items behind it and sends
 * Extracting. The collection's own paths therefore move the pointer out first and leave an empty
 * slot for RemoveItem to erase. This relies on each FIndex matching the item's position. An open
 * update holds back Update, but not Notify.
 */
#include "platform/owned_collection.h"

#include "platform/list_errors.h"
#include "platform/wp_exception.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace kesto::platform {

namespace {

// The unqualified class name of an object, for the assignment error.
QString ClassNameOf(const std::type_info& type) {
    int status = 0;
    // The returned buffer is malloc'ed and must go to free; if demangling fails, the raw type name
    // is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

// Closes the update also when an exception leaves the scope, as an item's Assign may raise one.
class UpdateScope {
public:
    explicit UpdateScope(OwnedCollectionBase& c) : FCollection(c) { FCollection.BeginUpdate(); }
    ~UpdateScope() { FCollection.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    OwnedCollectionBase& FCollection;
};

} // namespace

CollectionItem::~CollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

void CollectionItem::SetIndex(int value) {
    if (!FCollection) return;
    // The item itself is in the list, so Count is at least 1 and the range is valid.
    value = std::clamp(value, 0, FCollection->Count() - 1);
    if (value == FIndex) return;
    FCollection->MoveItem(FIndex, value);
    Changed(true);
}

void CollectionItem::Assign(const CollectionItem& source) {
    throw EWPException(QString::fromLatin1(kAssignError)
                           .arg(ClassNameOf(typeid(source)), ClassNameOf(typeid(*this))));
}

void CollectionItem::Changed(bool allItems) {
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(allItems ? nullptr : this);
}

OwnedCollectionBase::~OwnedCollectionBase() {
    // Virtual hooks are out of reach here; the count only keeps Changed quiet.
    FUpdateCount = 1;
    while (!FItems.empty()) {
        std::unique_ptr<CollectionItem> last = std::move(FItems.back());
        last.reset(); // the item's destructor takes its slot out
    }
}

CollectionItem* OwnedCollectionBase::ItemAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FItems[size_t(index)].get();
}

CollectionItem* OwnedCollectionBase::InsertItem(int index) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    // Made before the list is touched: if this throws or gives null, the collection is unchanged.
    std::unique_ptr<CollectionItem> item = CreateItem();
    if (!item) return nullptr;
    CollectionItem* raw = item.get();
    FItems.insert(FItems.begin() + index, std::move(item));
    raw->FCollection = this;
    // Must precede Notify, so that the hook sees the item at its right Index.
    Renumber(index);
    Notify(raw, CollectionNotification::Added);
    Changed();
    return raw;
}

void OwnedCollectionBase::Delete(int index) {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    // Sent while the item is still whole and in its place; Extracting follows from its destructor.
    Notify(FItems[size_t(index)].get(), CollectionNotification::Deleting);
    // Freeing the item takes it out of the list (its destructor does).
    std::unique_ptr<CollectionItem> item = std::move(FItems[size_t(index)]);
    item.reset();
}

void OwnedCollectionBase::Clear() {
    if (FItems.empty()) return;
    UpdateScope scope(*this);
    // Going from the back leaves no later items to renumber.
    while (!FItems.empty()) {
        std::unique_ptr<CollectionItem> last = std::move(FItems.back());
        last.reset();
    }
}

void OwnedCollectionBase::RemoveItem(CollectionItem* item) {
    const int index = item->FIndex;
    if (index < 0 || index >= Count()) return; // not ours: nothing to undo
    if (FItems[size_t(index)] && FItems[size_t(index)].get() != item) return;
    // The slot is empty when the collection freed the item itself; when the
    // item was deleted from outside, the slot still holds it and must let go.
    (void)FItems[size_t(index)].release();
    FItems.erase(FItems.begin() + index);
    item->FCollection = nullptr;
    item->FIndex = -1;
    Renumber(index);
    // The item is already in its base destructor here: a hook must not use it as its derived
    // class.
    Notify(item, CollectionNotification::Extracting);
    Changed();
}

// `to` is the position after the removal: moving 0 to 2 in A, B, C gives B, C, A. Nothing before
// the lower of the two positions shifts, so renumbering starts there.
void OwnedCollectionBase::MoveItem(int from, int to) {
    std::unique_ptr<CollectionItem> item = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
    Renumber(std::min(from, to));
}

void OwnedCollectionBase::Renumber(int from) {
    for (int i = from; i < Count(); ++i)
        FItems[size_t(i)]->FIndex = i;
}

void OwnedCollectionBase::Assign(const OwnedCollectionBase& source) {
    // Clearing first would otherwise empty the source as well.
    if (&source == this) return;
    UpdateScope scope(*this);
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddItem()->Assign(*source.FItems[size_t(i)]);
}

void OwnedCollectionBase::BeginUpdate() {
    ++FUpdateCount;
}

void OwnedCollectionBase::EndUpdate() {
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    // Reports once at the outermost close, whether or not anything changed in between.
    if (FUpdateCount == 0) Changed();
}

void OwnedCollectionBase::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

} // namespace kesto::platform
