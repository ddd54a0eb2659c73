#pragma once
// An ordered collection that owns its items. Each item knows its collection
// and its position; moving an item is setting its Index; destroying an item
// (by the collection or by `delete`) takes it out of the collection.
//
// Changes report through two virtual hooks a derived collection overrides:
// Notify (an item was added or is leaving) and Update (the collection or one
// item changed). Update is held back between BeginUpdate and EndUpdate and
// runs once, with no item, when the outermost EndUpdate closes.
//
// A derived collection whose items reach back into it while they are being
// destroyed calls Clear() in its own destructor: the base destructor runs
// after the derived part is gone.
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace kesto::platform {

class OwnedCollectionBase;

class CollectionItem {
public:
    CollectionItem() = default;
    CollectionItem(const CollectionItem&) = delete;
    CollectionItem& operator=(const CollectionItem&) = delete;
    // Leaves the collection (without freeing anything else in it).
    virtual ~CollectionItem();

    OwnedCollectionBase* Collection() const { return FCollection; }
    // The position in the collection, -1 when the item is in none.
    int Index() const { return FCollection ? FIndex : -1; }
    // Moves the item to that position (clamped to the collection); the
    // others close up behind it.
    void SetIndex(int value);

    // Copies the values of another item; the collection's Assign calls it
    // for every item. Raises "Cannot assign a X to a Y" unless overridden.
    virtual void Assign(const CollectionItem& source);

protected:
    // The item's values changed: Update(this), or Update(nullptr) when the
    // change concerns all items (outside an update only).
    void Changed(bool allItems);

private:
    friend class OwnedCollectionBase;
    OwnedCollectionBase* FCollection = nullptr;
    int FIndex = -1;
};

enum class CollectionNotification { Added, Extracting, Deleting };

class OwnedCollectionBase {
public:
    OwnedCollectionBase() = default;
    OwnedCollectionBase(const OwnedCollectionBase&) = delete;
    OwnedCollectionBase& operator=(const OwnedCollectionBase&) = delete;
    // Frees the items, last first, without Update notifications.
    virtual ~OwnedCollectionBase();

    int Count() const { return int(FItems.size()); }
    // The item at index, null for a bad index.
    CollectionItem* ItemAt(int index) const;

    // A new item of the collection's item class at the end or at index
    // (0..Count; anything else raises the list-index error).
    CollectionItem* AddItem() { return InsertItem(Count()); }
    CollectionItem* InsertItem(int index);
    // Frees the item at index; a bad index raises the list-index error.
    void Delete(int index);
    // Frees every item, last first, inside one update.
    void Clear();

    // Clears, then adds one item per item of source and lets it copy that
    // item (CollectionItem::Assign), all inside one update.
    virtual void Assign(const OwnedCollectionBase& source);

    virtual void BeginUpdate();
    // An unmatched EndUpdate stays at 0 and reports nothing.
    virtual void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Makes a new item of the item class, not yet in the collection.
    virtual std::unique_ptr<CollectionItem> CreateItem() = 0;
    virtual void Notify(CollectionItem* item, CollectionNotification action) {}
    // The collection changed (item == nullptr) or only that item did.
    virtual void Update(CollectionItem* item) {}
    // Update(nullptr) unless inside an update.
    void Changed();

private:
    friend class CollectionItem;
    void RemoveItem(CollectionItem* item);
    void MoveItem(int from, int to);
    void Renumber(int from);

    std::vector<std::unique_ptr<CollectionItem>> FItems;
    int FUpdateCount = 0;
};

// T may still be incomplete where the collection class is declared.
template <class T> class OwnedCollection : public OwnedCollectionBase {
public:
    // Makes one item of the collection's item class (which may be a class
    // derived from T, chosen by the owner).
    using ItemFactory = std::function<std::unique_ptr<T>(OwnedCollection<T>&)>;

    OwnedCollection() : FFactory(DefaultFactory()) {}
    explicit OwnedCollection(ItemFactory factory) : FFactory(std::move(factory)) {}

    T* Items(int index) const { return static_cast<T*>(ItemAt(index)); }
    T* Add() { return static_cast<T*>(AddItem()); }
    T* Insert(int index) { return static_cast<T*>(InsertItem(index)); }

protected:
    std::unique_ptr<CollectionItem> CreateItem() override {
        static_assert(std::is_base_of_v<CollectionItem, T>, "items derive from CollectionItem");
        return FFactory(*this);
    }

private:
    static ItemFactory DefaultFactory() {
        if constexpr (std::is_constructible_v<T, OwnedCollection<T>&>)
            return [](OwnedCollection<T>& c) { return std::make_unique<T>(c); };
        else
            return [](OwnedCollection<T>&) { return std::make_unique<T>(); };
    }

    ItemFactory FFactory;
};

} // namespace kesto::platform
