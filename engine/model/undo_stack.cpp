// The undo stack's storage: the two lists, links, recording locks, levels,
// the level limit, clearing and the queries over the lists.
#include "engine/model/undo_stack.h"

#include "platform/wp_exception.h"

#include <QBuffer>

#include <algorithm>
#include <unordered_set>

namespace verbora {

namespace {

// Whether an entry opens a level of the undo list, given the level of the
// entry before it (0 for the first).
bool StartsCountedLevel(const TWPUndoObject* e, int32_t previousLevel) {
    // An entry at level 0 is a level of its own, unless it is a checkpoint; others count when the
    // level number changes. The levels 0, 0, 3, 3 of ordinary entries thus make three levels.
    return (e->Operation() != undoCheckpoint && e->Level() == 0) || e->Level() != previousLevel;
}

} // namespace

TWPUndoStack::TWPUndoStack() = default;

TWPUndoStack::~TWPUndoStack() {
    // Clear ends in Changed, which would otherwise hand a half-destroyed stack to the handler.
    OnChange = nullptr;
    Clear();
}

void TWPUndoStack::Loaded() {
    Changed();
}

void TWPUndoStack::Notification(void* AComponent, TOperation Operation) {
    // Just the link goes; entries recorded by the component stay until ClearSource or another
    // removal.
    if (Operation == opRemove && AComponent) DeleteUndoLink(AComponent);
}

void TWPUndoStack::Changed() {
    if (OnChange) {
        // Called through a copy, since the handler may assign a new OnChange while it runs.
        const TWPUndoStackNotifyEvent ev = OnChange;
        ev(this);
    }
}

// ---- links and locks ------------------------------------------------------

TWPUndoManagerLink* TWPUndoStack::AddUndoLink(void* Source) {
    // A source has at most one link, so a pointer returned earlier for the same source becomes
    // invalid here. Links are allocated singly, so adding others does not move them.
    DeleteUndoLink(Source);
    FUndoLinks.push_back(std::make_unique<TWPUndoManagerLink>(Source));
    return FUndoLinks.back().get();
}

void TWPUndoStack::DeleteUndoLink(void* Source) {
    std::erase_if(FUndoLinks, [Source](const auto& link) { return link->FSource == Source; });
}

bool TWPUndoStack::Locked(void* Source) const {
    if (FLockCount >= 1) return true;
    // A null Source asks about the general lock alone.
    return Source && std::find(FLockList.begin(), FLockList.end(), Source) != FLockList.end();
}

void TWPUndoStack::LockSaving(void* Source, bool TakeSnapShot) {
    // The snapshot has to come before the lock, as SaveSnapShot records nothing for a locked
    // source.
    if (TakeSnapShot) SaveSnapShot(false, Source);
    if (Source)
        FLockList.push_back(Source);
    else
        ++FLockCount;
}

void TWPUndoStack::UnlockSaving(void* Source) {
    if (Source) {
        // Removes one lock per call: a source locked twice is in the list twice and needs two
        // unlocks. Unlocking what is not locked has no effect.
        const auto it = std::find(FLockList.begin(), FLockList.end(), Source);
        if (it != FLockList.end()) FLockList.erase(it);
    } else if (FLockCount > 0) {
        --FLockCount;
    }
}

// ---- storing --------------------------------------------------------------

void TWPUndoStack::Append(bool RedoStack, TWPUndoObject* Entry) {
    // Must run before push_back, because it compares the new entry with the one that is still
    // last. An invalid count is left for Count to rebuild.
    if (!RedoStack && FLevelCountValid &&
        StartsCountedLevel(Entry, FUndoList.empty() ? 0 : FUndoList.back()->FLevel))
        ++FLevelCount;
    ListOf(RedoStack).push_back(Entry);
    Entry->FOwner = this;
    Entry->FIsRedo = RedoStack;
    // An entry that is moved gets a new serial too, so an EntryRef taken before the move no longer
    // matches it.
    Entry->FSerial = ++FNextSerial;
    Entry->FFreePending = false;
    if (Entry->FOperation == undoCheckpoint) ++FCheckCount;
    if (Entry->FStackObject) AdoptStackObject(Entry->FStackObject);
}

TWPUndoObject* TWPUndoStack::Saved(bool RedoStack) const {
    if (FUndoBreak) return nullptr;
    // Only the chosen list: an entry meant for the redo list must never be
    // merged into the undo entry that is being undone at that moment.
    const auto& list = ListOf(RedoStack);
    return list.empty() ? nullptr : list.back();
}

bool TWPUndoStack::Save(bool RedoStack, std::unique_ptr<TWPUndoObject> NewUndoObject) {
    if (!NewUndoObject) return false;
    const TWPUndoObject* last = Saved(RedoStack);
    // The test against the entry itself matters when the newest entry is saved again: it would
    // match itself and be freed. On a combine the new entry is freed when this method returns.
    if (last && last != NewUndoObject.get() && last->CanCombine(NewUndoObject.get())) return false;
    return InternSave(RedoStack, std::move(NewUndoObject));
}

bool TWPUndoStack::InternSave(bool RedoStack, std::unique_ptr<TWPUndoObject> NewUndoObject) {
    if (!NewUndoObject) return false;
    TWPUndoObject* entry = NewUndoObject.get();
    // Storing an entry that lies in a list moves it.
    if (entry->FOwner) entry->FOwner->DetachEntry(entry);
    // Entries stored during undo or redo take the current level in either list, so what is
    // recorded then stays one group. Outside of that and of an open level, the entry keeps the
    // level it came with, 0 for one from NewEntry.
    if (FWhileUndo || FWhileRedo || (FUseLevel && !RedoStack)) entry->FLevel = FLevel;
    if (!RedoStack) {
        // The limit runs before Append, so it cannot free the entry being stored. It is told not
        // to notify because Changed follows below.
        if (FMaxCount > 0) ApplyLimit(false);
        // A new change makes the undone ones obsolete, but during a redo the rest of the redo list
        // is still needed.
        if (!FWhileRedo) FreeAllOf(FRedoList);
    }
    Append(RedoStack, NewUndoObject.release());
    // The break has done its work once an undo entry is stored; a redo entry leaves it pending.
    if (!RedoStack) FUndoBreak = false;
    Changed();
    return true;
}

void TWPUndoStack::SaveObjectDirectly(bool RedoStack,
                                      std::unique_ptr<TWPUndoObject> NewUndoObject) {
    if (!NewUndoObject) return;
    TWPUndoObject* entry = NewUndoObject.get();
    if (entry->FOwner) entry->FOwner->DetachEntry(entry);
    Append(RedoStack, NewUndoObject.release());
}

// ---- freeing --------------------------------------------------------------

bool TWPUndoStack::Contains(const std::deque<TWPUndoObject*>& List,
                            const TWPUndoObject* Entry) const {
    return std::find(List.rbegin(), List.rend(), Entry) != List.rend();
}

bool TWPUndoStack::DetachEntry(TWPUndoObject* Entry) {
    auto& list = ListOf(Entry->FIsRedo);
    // Entries mostly leave at one of the ends (undo, limit).
    auto it = list.end();
    if (!list.empty() && list.back() == Entry)
        it = list.end() - 1;
    else if (!list.empty() && list.front() == Entry)
        it = list.begin();
    else
        it = std::find(list.begin(), list.end(), Entry);
    if (it == list.end()) return false;
    // Keeps the cached count right without a walk. Taking out the last entry affects nothing after
    // it. Taking out the first may turn its successor into the start of a level: for levels 1, 1,
    // 2 the count drops from 2 to 1 and goes back to 2, because the second entry now opens level
    // 1.
    if (!Entry->FIsRedo && FLevelCountValid) {
        if (it == list.end() - 1) {
            const int32_t previousLevel = list.size() > 1 ? (*(it - 1))->FLevel : 0;
            if (StartsCountedLevel(Entry, previousLevel)) --FLevelCount;
        } else if (it == list.begin()) {
            if (StartsCountedLevel(Entry, 0)) --FLevelCount;
            const TWPUndoObject* next = *(it + 1);
            FLevelCount += int32_t(StartsCountedLevel(next, 0)) -
                           int32_t(StartsCountedLevel(next, Entry->FLevel));
        } else {
            // In the middle both neighbours matter, so the next Count walks the list.
            FLevelCountValid = false;
        }
    }
    list.erase(it);
    ++FRemovals;
    if (Entry->FOperation == undoCheckpoint && FCheckCount > 0) --FCheckCount;
    Entry->FOwner = nullptr;
    // Comes after the erase, as ReleaseStackObject looks through the lists and would still find
    // this entry. The entry's own reference keeps the payload alive until the entry is freed.
    if (Entry->FStackObject) ReleaseStackObject(Entry->FStackObject);
    return true;
}

void TWPUndoStack::DisposeEntry(TWPUndoObject* Entry) {
    if (Entry->FApplying) {
        // Freed by the code that applies it, once its Apply has returned.
        DetachEntry(Entry);
        Entry->FFreePending = true;
        return;
    }
    delete Entry;
}

void TWPUndoStack::FreeEntry(TWPUndoObject* Entry) {
    if (!Entry) return;
    // The owner is compared first, so an entry of another stack is refused without a search.
    if (Entry->FOwner != this || !Contains(ListOf(Entry->FIsRedo), Entry))
        throw EWPException(QString::fromUtf16(Entry->FIsRedo ? kErrorRedostack : kErrorUndostack));
    DisposeEntry(Entry);
}

void TWPUndoStack::FreeAllOf(std::deque<TWPUndoObject*>& List) {
    if (List.empty()) return;
    std::deque<TWPUndoObject*> entries;
    // The entries are moved out and all lose their owner before the first is deleted. Their
    // destructors then skip DetachEntry, which would search a list for each one.
    entries.swap(List);
    // Applies to the undo list itself. ClearSource passes a temporary list and has already marked
    // the count invalid, which must stay so.
    if (&List == &FUndoList) {
        FLevelCount = 0;
        FLevelCountValid = true;
    }
    std::vector<std::shared_ptr<UndoPayload>> released;
    for (TWPUndoObject* entry : entries) {
        entry->FOwner = nullptr;
        ++FRemovals;
        if (entry->FOperation == undoCheckpoint && FCheckCount > 0) --FCheckCount;
        // These references keep the payloads alive past their entries, so that each can be checked
        // against both lists at the end.
        if (entry->FStackObject) released.push_back(entry->FStackObject);
    }
    for (TWPUndoObject* entry : entries) {
        if (entry->FApplying)
            entry->FFreePending = true;
        else
            delete entry;
    }
    for (const auto& object : released)
        ReleaseStackObject(object);
}

// ---- stack objects --------------------------------------------------------

void TWPUndoStack::AdoptStackObject(const std::shared_ptr<UndoPayload>& Object) {
    // Several entries may name one object, but it is held once, so a single erase is enough to
    // drop it.
    if (std::find(FOwnedObjects.begin(), FOwnedObjects.end(), Object) == FOwnedObjects.end())
        FOwnedObjects.push_back(Object);
}

bool TWPUndoStack::IsReferenced(const UndoPayload* Object) const {
    const auto refers = [Object](const TWPUndoObject* e) {
        return e->FStackObject.get() == Object;
    };
    return std::any_of(FUndoList.begin(), FUndoList.end(), refers) ||
           std::any_of(FRedoList.begin(), FRedoList.end(), refers);
}

void TWPUndoStack::ReleaseStackObject(const std::shared_ptr<UndoPayload>& Object) {
    // Call this after the entry has left its list or changed its payload, or it will count as a
    // remaining user.
    if (!Object || IsReferenced(Object.get())) return;
    std::erase(FOwnedObjects, Object);
}

// ---- levels ---------------------------------------------------------------

void TWPUndoStack::NewUndoBreak() {
    // Stays set until InternSave stores an undo entry. Until then Saved returns null, so the next
    // change cannot be merged into the previous one.
    FUndoBreak = true;
}

void TWPUndoStack::NewUndoBreakTopLevel() {
    // Inside an open level the request is ignored and merging goes on.
    if (FLevelsDepth == 0) FUndoBreak = true;
}

void TWPUndoStack::StartUndoLevel() {
    ++FLevelsDepth;
    // Nested calls share the number taken by the outermost one, so everything recorded between the
    // outer start and its end is undone together.
    if (FLevelsDepth == 1) {
        ++FLevel;
        Changed();
    }
    FUseLevel = true;
}

bool TWPUndoStack::EndUndoLevel() {
    if (FLevelsDepth > 0) --FLevelsDepth;
    if (FLevelsDepth == 0) {
        FUseLevel = false;
        Changed();
    }
    // Tells whether a level is still open: after two starts, the first end returns true and the
    // second false. An end without a start leaves the depth at 0.
    return FLevelsDepth > 0;
}

int32_t TWPUndoStack::Count() const {
    // Needed after a removal from the middle or after ClearSource. The result is cached in mutable
    // fields, so later calls do not walk the list.
    if (!FLevelCountValid) {
        int32_t count = 0;
        int32_t previousLevel = 0;
        for (const TWPUndoObject* e : FUndoList) {
            if (StartsCountedLevel(e, previousLevel)) ++count;
            previousLevel = e->FLevel;
        }
        FLevelCount = count;
        FLevelCountValid = true;
    }
    return FLevelCount;
}

void TWPUndoStack::SetMaxCount(int32_t Value) {
    // Zero or less means no limit. A positive value acts at once and leaves room for one more
    // level, so setting 3 on a stack with three levels frees the oldest.
    FMaxCount = Value;
    ApplyLimit(true);
}

bool TWPUndoStack::ApplyLimit(bool Notify) {
    if (FMaxCount <= 0 || FUndoList.empty()) return false;
    // Room for one more level: free oldest levels until fewer than MaxCount
    // remain. A level is always freed as a whole; leaving its newer half
    // behind would keep more levels than allowed and let a later undo stop
    // in the middle of one action.
    int64_t room = int64_t(FMaxCount) - Count();
    int32_t previousLevel = 0;
    int32_t freedLevel = 0;
    bool freed = false;
    while (!FUndoList.empty()) {
        TWPUndoObject* e = FUndoList.front();
        const bool checkpoint = e->FOperation == undoCheckpoint;
        // A checkpoint at the front is freed without adding room. With a limit of 2 and levels 1,
        // 1, 2, room starts at 0; the first entry raises it to 1 and sets freedLevel to 1.
        const bool startsLevel = !checkpoint && (e->FLevel == 0 || e->FLevel != previousLevel);
        if (room > 0) {
            // Goes on through the rest of the level just freed: in that example the second entry
            // of level 1 goes too, and level 2 ends the loop. Entries at level 0 stand alone, so
            // the loop ends right after one.
            if (freedLevel == 0 || e->FLevel != freedLevel) break;
        } else if (startsLevel) {
            ++room;
            freedLevel = e->FLevel;
        }
        previousLevel = e->FLevel;
        // The entry leaves the list even while it is being applied, so the loop moves on in either
        // case.
        DisposeEntry(e);
        freed = true;
    }
    if (freed && Notify) Changed();
    return freed;
}

// ---- clearing -------------------------------------------------------------

void TWPUndoStack::Clear() {
    FreeAllOf(FUndoList);
    FreeAllOf(FRedoList);
    // Runs after both lists are empty, so no entry in them still names these objects. Links and
    // event handlers are kept.
    FOwnedObjects.clear();
    FLockList.clear();
    FLockCount = 0;
    FUseLevel = false;
    FCheckIDs = 0;
    FCheckCount = 0;
    FLevel = 1;
    Changed();
}

void TWPUndoStack::ClearSource(void* Source) {
    for (bool redo : {false, true}) {
        auto& list = ListOf(redo);
        std::deque<TWPUndoObject*> removed;
        std::deque<TWPUndoObject*> kept;
        // Splitting into two lists keeps the order of the remaining entries and takes one pass,
        // where detaching them singly would search for each.
        for (TWPUndoObject* e : list)
            (e->FSource == Source ? removed : kept).push_back(e);
        if (removed.empty()) continue;
        list.swap(kept);
        if (!redo) FLevelCountValid = false;
        // FreeAllOf detaches without searching the list again.
        FreeAllOf(removed);
    }
    // Collects the payloads still in use in one walk over both lists, then drops the others
    // together.
    std::unordered_set<const UndoPayload*> referenced;
    for (bool redo : {false, true})
        for (const TWPUndoObject* e : ListOf(redo))
            if (e->FStackObject) referenced.insert(e->FStackObject.get());
    std::erase_if(FOwnedObjects,
                  [&referenced](const auto& object) { return !referenced.contains(object.get()); });
    // Removes every lock this source holds, however often it was locked; the general lock is
    // untouched.
    std::erase(FLockList, Source);
    FUseLevel = false;
    Changed();
}

// ---- queries --------------------------------------------------------------

TWPUndoObject* TWPUndoStack::RecentAction() const {
    return FUndoList.empty() ? nullptr : FUndoList.back();
}

TWPUndoObject* TWPUndoStack::RecentRedoAction() const {
    return FRedoList.empty() ? nullptr : FRedoList.back();
}

TWPUndoObject* TWPUndoStack::LastUndoObj() const {
    // Checkpoints and undoCustomSkip entries are passed over, so the result may be older than
    // RecentAction.
    for (auto it = FUndoList.rbegin(); it != FUndoList.rend(); ++it)
        if ((*it)->FOperation != undoCheckpoint && (*it)->FOperation != undoCustomSkip) return *it;
    return nullptr;
}

bool TWPUndoStack::CanUndo() const {
    // A list holding nothing but checkpoints has nothing to undo.
    return std::any_of(FUndoList.rbegin(), FUndoList.rend(),
                       [](const TWPUndoObject* e) { return e->FOperation != undoCheckpoint; });
}

void TWPUndoStack::GetCheckpoints(QStringList& List) const {
    List.clear();
    // Titles come oldest first, in the order in which the checkpoints were stored.
    for (const TWPUndoObject* e : FUndoList)
        if (e->FOperation == undoCheckpoint) List.append(e->FText);
}

std::vector<TWPUndoStack::EntryRef> TWPUndoStack::EntriesOf(const std::deque<TWPUndoObject*>& List,
                                                            void* Source) const {
    std::vector<EntryRef> refs;
    // The serial is noted along with the pointer because the entry may be freed before the caller
    // reaches it.
    for (TWPUndoObject* e : List)
        if (e->FSource == Source) refs.push_back({e, e->FSerial});
    return refs;
}

bool TWPUndoStack::StillIn(const std::deque<TWPUndoObject*>& List, const EntryRef& Ref,
                           uint64_t RemovalsBefore) const {
    // While nothing has left a list, each remembered entry must still be there and the search is
    // saved. Otherwise the address is looked up before the entry is read, as it may have been
    // freed; the serial then rules out a newer entry at the same address.
    if (FRemovals == RemovalsBefore) return true;
    return Contains(List, Ref.Entry) && Ref.Entry->FSerial == Ref.Serial;
}

void TWPUndoStack::EnumStackObjects(
    void* Source, bool UndoObjects, bool RedoObjects,
    const std::function<void(TWPUndoStack*, TWPUndoObject*)>& EnumCallback) {
    if (!EnumCallback) return;
    for (bool redo : {false, true}) {
        if (redo ? !RedoObjects : !UndoObjects) continue;
        const auto& list = ListOf(redo);
        // Must be read before the first callback, as StillIn compares against it. Entries that the
        // callback adds to this list are not visited, since the walk uses a copy.
        const uint64_t removals = FRemovals;
        // The callback may free entries: only those still in the list are visited.
        for (const EntryRef& ref : EntriesOf(list, Source))
            if (StillIn(list, ref, removals)) EnumCallback(this, ref.Entry);
    }
}

void TWPUndoStack::DoApplyUndoAction(TWPUndoObject*& UndoObj) {
    // UndoObj is passed on by reference, so the handler can clear or replace the caller's pointer;
    // callers must check it again afterwards.
    if (!UndoObj || !OnApplyUndoAction) return;
    const TWPUndoActionEvent ev = OnApplyUndoAction;
    ev(this, UndoObj->FSource, UndoObj);
}

} // namespace verbora
