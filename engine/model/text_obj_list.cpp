// TWPTextObjList: entries of single or paired text objects with tags.
#include "engine/model/text_obj_list.h"

#include "platform/string_list.h"
#include "platform/wp_exception.h"

namespace verbora {

// Keeps an ordered, growable array of entries that pair a first object with an optional closing
// one and a caller's number. The vector is sized ahead of use: its length is the capacity, and a
// separate count tells how many leading slots are live, so loops and checks go by the count.
// Indexed accessors go through one range check that throws, while the searches scan linearly and
// report a miss as -1. Only pointers are held, so an object must be taken out of the list before
// it is destroyed.
TWPTextObjList::TWPTextObjList() : FItems(20), FItemMax(20) {}

void TWPTextObjList::Grow() {
    // A full list gains 50 slots: 20 entries lead to a capacity of 70, then 120.
    if (FItemCount < FItemMax) return;
    FItemMax = FItemCount + 50;
    FItems.resize(size_t(FItemMax));
}

void TWPTextObjList::Add(TWPTextObj* Single) {
    Add(Single, nullptr);
}

void TWPTextObjList::Add(TWPTextObj* Opening, TWPTextObj* Closing) {
    // Must come before the reference below is taken, since resizing can move the entries.
    Grow();
    TWPTextObjListItem& item = FItems[size_t(FItemCount)];
    item.Single = Opening;
    item.Closing = Closing;
    ++FItemCount;
}

void TWPTextObjList::Delete(int32_t Index) {
    (void)Item(Index);
    // Closes the gap to keep the order: deleting index 1 of A, B, C, D leaves A, C, D.
    for (int32_t i = Index; i < FItemCount - 1; ++i)
        FItems[size_t(i)] = FItems[size_t(i + 1)];
    --FItemCount;
    // Resets the vacated slot, because Add leaves Tag untouched and would otherwise pick up the
    // removed entry's number.
    FItems[size_t(FItemCount)] = TWPTextObjListItem{};
}

bool TWPTextObjList::DeleteLast() {
    if (FItemCount > 0) {
        --FItemCount;
        FItems[size_t(FItemCount)] = TWPTextObjListItem{};
    }
    // Tells whether entries remain, not whether one was removed: a list of one gives false, as
    // does an empty list.
    return FItemCount > 0;
}

const TWPTextObjListItem& TWPTextObjList::Item(int32_t Index) const {
    if (Index < 0 || Index >= FItemCount)
        throw EWPException(QString::fromLatin1(WPMsgTextObjListIndex).arg(Index));
    return FItems[size_t(Index)];
}

TWPTextObjListItem& TWPTextObjList::Item(int32_t Index) {
    // The cast to const selects the checking overload; without it this method would call itself
    // endlessly.
    return const_cast<TWPTextObjListItem&>(std::as_const(*this).Item(Index));
}

TWPTextObj* TWPTextObjList::GetAItem(int32_t Index) const {
    return Item(Index).Single;
}
void TWPTextObjList::SetAItem(int32_t Index, TWPTextObj* obj) {
    // Replaces the pointer alone; the entry's closing object and tag stay as they were.
    Item(Index).Single = obj;
}
TWPTextObj* TWPTextObjList::GetAClosing(int32_t Index) const {
    return Item(Index).Closing;
}
void TWPTextObjList::SetAClosing(int32_t Index, TWPTextObj* obj) {
    Item(Index).Closing = obj;
}
int32_t TWPTextObjList::GetATag(int32_t Index) const {
    return Item(Index).Tag;
}
void TWPTextObjList::SetATag(int32_t Index, int32_t tag) {
    Item(Index).Tag = tag;
}

QString TWPTextObjList::GetAName(int32_t Index) const {
    const TWPTextObjListItem& item = Item(Index);
    return item.Single ? item.Single->Name() : QString();
}

void TWPTextObjList::SetAName(int32_t Index, const QString& name) {
    TWPTextObjListItem& item = Item(Index);
    // Both halves get the name, though GetAName reads it from the first only.
    if (item.Single) item.Single->SetName(name);
    if (item.Closing) item.Closing->SetName(name);
}

QString TWPTextObjList::GetASource(int32_t Index) const {
    const TWPTextObjListItem& item = Item(Index);
    return item.Single ? item.Single->Source() : QString();
}

void TWPTextObjList::SetASource(int32_t Index, const QString& source) {
    TWPTextObjListItem& item = Item(Index);
    if (item.Single) item.Single->SetSource(source);
    if (item.Closing) item.Closing->SetSource(source);
}

int32_t TWPTextObjList::IndexOf(const TWPTextObj* x) const {
    for (int32_t i = 0; i < FItemCount; ++i)
        if (FItems[size_t(i)].Single == x) return i;
    return -1;
}

int32_t TWPTextObjList::IndexOfClosing(const TWPTextObj* x) const {
    // Passing nullptr finds the first entry that has no closing object.
    for (int32_t i = 0; i < FItemCount; ++i)
        if (FItems[size_t(i)].Closing == x) return i;
    return -1;
}

int32_t TWPTextObjList::IndexOfName(const QString& Name) const {
    for (int32_t i = 0; i < FItemCount; ++i) {
        const TWPTextObj* obj = FItems[size_t(i)].Single;
        if (obj && obj->NameIs(Name)) return i;
    }
    return -1;
}

int32_t TWPTextObjList::IndexOfSource(const QString& Source, bool StartWith) const {
    for (int32_t i = 0; i < FItemCount; ++i) {
        const TWPTextObj* obj = FItems[size_t(i)].Single;
        if (!obj) continue;
        const QString s = obj->Source();
        if (StartWith ? s.startsWith(Source, Qt::CaseInsensitive)
                      : s.compare(Source, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int32_t TWPTextObjList::IndexOfTag(int32_t x) const {
    for (int32_t i = 0; i < FItemCount; ++i) {
        // Compares the object's own tag, not the entry's Tag that GetATag returns.
        const TWPTextObj* obj = FItems[size_t(i)].Single;
        if (obj && obj->Tag() == x) return i;
    }
    return -1;
}

int32_t TWPTextObjList::IndexOfTagBackwards(int32_t x) const {
    // Searching from the end finds the latest match: with object tags 5, 7, 5, looking for 5 gives
    // 2, where IndexOfTag gives 0.
    for (int32_t i = FItemCount - 1; i >= 0; --i) {
        const TWPTextObj* obj = FItems[size_t(i)].Single;
        if (obj && obj->Tag() == x) return i;
    }
    return -1;
}

TWPTextObj* TWPTextObjList::First() const {
    return FItemCount > 0 ? FItems[0].Single : nullptr;
}
TWPTextObj* TWPTextObjList::FirstClosing() const {
    return FItemCount > 0 ? FItems[0].Closing : nullptr;
}
TWPTextObj* TWPTextObjList::Last() const {
    return FItemCount > 0 ? FItems[size_t(FItemCount - 1)].Single : nullptr;
}
TWPTextObj* TWPTextObjList::LastClosing() const {
    // A nullptr can mean an empty list or a last entry without a closing object; Count tells them
    // apart.
    return FItemCount > 0 ? FItems[size_t(FItemCount - 1)].Closing : nullptr;
}

void TWPTextObjList::AssignTo(kesto::platform::StringList& Dest) const {
    Dest.Clear();
    for (int32_t i = 0; i < FItemCount; ++i) {
        TWPTextObj* obj = FItems[size_t(i)].Single;
        // An entry without a first object still adds a line, with an empty name and a null object.
        Dest.AddObject(obj ? obj->Name() : QString(), obj);
    }
}

} // namespace verbora
