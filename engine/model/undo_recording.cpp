// The generic recording operations of the undo stack: typed input,
// deletions, strings, integers, streams, snapshots and checkpoints.
#include "engine/model/undo_stack.h"

#include <QBuffer>

#include <limits>

namespace verbora {

namespace {

// Tells whether a sum worked out in 64 bits still fits the int32_t fields of an entry. The
// recording methods check this before they extend an entry: with FLen at 2147483647, one more
// character gives 2147483648, the test fails and a new entry is begun.
bool FitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// The checks shared by the methods that extend the newest entry. A null e, which Saved returns for
// an empty list or a pending break, gives false, so callers may read last once this has succeeded.
bool SameTarget(const TWPUndoObject* e, TWPUndoObjectBaseOperations operation, void* source,
                void* element) {
    return e && e->Operation() == operation && e->Source() == source && e->Element() == element;
}

// Copies a whole stream, from its start where it can seek.
void CopyWholeStream(QIODevice* from, QIODevice* to) {
    // A missing, closed or unreadable source copies nothing, which leaves the target empty without
    // reporting an error.
    if (!from || !from->isOpen() || !from->isReadable()) return;
    // A sequential device cannot seek, so its copy begins wherever it stands now. The position of
    // the source is not restored afterwards.
    if (!from->isSequential()) from->seek(0);
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = from->read(buffer, sizeof buffer);
        // Zero means the end and -1 a read error; both stop the loop and keep what was copied so
        // far. A stream of 130000 bytes takes reads of 65536 and 64464 before that.
        if (n <= 0) break;
        if (to->write(buffer, n) != n) break;
    }
}

} // namespace

// The level is left at 0 here; InternSave assigns one where the entry belongs to a group.
std::unique_ptr<TWPUndoObject> TWPUndoStack::NewEntry(TWPUndoObjectBaseOperations Operation,
                                                      void* Source, void* Element,
                                                      bool Modified) const {
    auto entry = std::make_unique<TWPUndoObject>();
    entry->FOperation = Operation;
    entry->FSource = Source;
    entry->FElement = Element;
    entry->FModified = Modified;
    return entry;
}

void TWPUndoStack::SaveTextInput(bool RedoStack, void* Source, void* Element, int32_t Pos,
                                 QChar Key, bool Modified) {
    if (Locked(Source)) return;
    TWPUndoObject* last = Saved(RedoStack);
    // The key joins the newest entry when it directly follows its text. An entry at position 5
    // holding "ab" accepts a key at 7, while a key at 6 or 8 starts a new entry. The sums use 64
    // bits so that they cannot wrap near the int32_t limit.
    if (SameTarget(last, undoCharInput, Source, Element) &&
        int64_t(Pos) == int64_t(last->FPos) + last->FText.size() &&
        FitsInt32(int64_t(last->FText.size()) + 1)) {
        last->FText.append(Key);
        return;
    }
    auto entry = NewEntry(undoCharInput, Source, Element, Modified);
    entry->FPos = Pos;
    entry->FText = QString(Key);
    InternSave(RedoStack, std::move(entry));
}

void TWPUndoStack::SaveTextDelete(bool RedoStack, void* Source, void* Element, int32_t Pos,
                                  int32_t Count, bool Modified) {
    if (Locked(Source)) return;
    TWPUndoObject* last = Saved(RedoStack);
    // Here FLen plays the part that the text length has for typed input: an entry with FPos 10 and
    // FLen 3 takes in a deletion reported at 13, and a Count of 2 makes FLen 5.
    if (SameTarget(last, undoCharDelete, Source, Element) &&
        int64_t(Pos) == int64_t(last->FPos) + last->FLen &&
        FitsInt32(int64_t(last->FLen) + Count)) {
        last->FLen += Count;
        return;
    }
    auto entry = NewEntry(undoCharDelete, Source, Element, Modified);
    entry->FPos = Pos;
    entry->FLen = Count;
    InternSave(RedoStack, std::move(entry));
}

void TWPUndoStack::SaveString(bool RedoStack, void* Source, void* Element, const QString& Value,
                              int32_t ID, int32_t Pos, int32_t Len, bool Modified) {
    if (Locked(Source)) return;
    TWPUndoObject* last = Saved(RedoStack);
    // A Len of 0 gives no range to continue, so such a call gets an entry of its own even if
    // target and ID match.
    if (Len != 0 && SameTarget(last, undoReplaceString, Source, Element) && last->FID == ID &&
        int64_t(Pos) == int64_t(last->FPos) + last->FLen && FitsInt32(int64_t(last->FLen) + Len)) {
        last->FLen += Len;
        return;
    }
    auto entry = NewEntry(undoReplaceString, Source, Element, Modified);
    entry->FID = ID;
    entry->FPos = Pos;
    entry->FLen = Len;
    entry->FText = Value;
    InternSave(RedoStack, std::move(entry));
}

QBuffer* TWPUndoStack::SaveStream(bool RedoStack, void* Source, void* Element, QIODevice* Stream,
                                  int32_t ID, bool Modified) {
    if (Locked(Source)) return nullptr;
    // A run of changes to the same data keeps the oldest state only.
    const TWPUndoObject* last = Saved(RedoStack);
    // An ID of 0 does not identify the data, so those entries are stored one by one.
    if (ID != 0 && SameTarget(last, undoReplaceStream, Source, Element) && last->FID == ID)
        return nullptr;
    auto entry = NewEntry(undoReplaceStream, Source, Element, Modified);
    entry->FID = ID;
    QBuffer* data = entry->Data();
    CopyWholeStream(Stream, data);
    data->seek(0);
    // The buffer belongs to the entry, and moving the entry into the list does not move the
    // buffer. The pointer therefore stays valid until the entry is freed.
    return InternSave(RedoStack, std::move(entry)) ? data : nullptr;
}

void TWPUndoStack::SaveInt(bool RedoStack, void* Source, void* Element, int32_t Value, int32_t ID,
                           bool Modified) {
    if (Locked(Source)) return;
    const TWPUndoObject* last = Saved(RedoStack);
    // The value already stored is the older one, and undoing must return to it, so the newer value
    // is dropped.
    if (ID != 0 && SameTarget(last, undoReplaceInteger, Source, Element) && last->FID == ID) return;
    auto entry = NewEntry(undoReplaceInteger, Source, Element, Modified);
    entry->FID = ID;
    entry->FValue = Value;
    InternSave(RedoStack, std::move(entry));
}

void TWPUndoStack::SaveSnapShot(bool RedoStack, void* Source) {
    if (Locked(Source)) return;
    // The events are copied first because a handler may add or delete links, which would upset a
    // walk over FUndoLinks. Events of the source's links run before the event of the stack.
    std::vector<TWPUndoActionEvent> events;
    for (const auto& link : FUndoLinks)
        if (link->FSource == Source && link->OnTakeSnapshot) events.push_back(link->OnTakeSnapshot);
    if (OnTakeSnapshot) events.push_back(OnTakeSnapshot);

    for (const TWPUndoActionEvent& ev : events) {
        // The stack owns the entry it offers; the event fills it, declines it
        // (nullptr) or hands back an entry of its own made with new.
        auto offered = NewEntry(undoSnapshot, Source, nullptr, false);
        TWPUndoObject* const offeredRaw = offered.get();
        TWPUndoObject* undoObj = offeredRaw;
        bool raised = false;
        try {
            ev(this, Source, undoObj);
        } catch (...) {
            raised = true; // a failing snapshot must not stop the change it precedes
        }
        // An event that stored the entry itself left it to that list.
        if (offeredRaw->FOwner) (void)offered.release();
        // After a failure or a refusal the offered entry is freed at the end of this pass, unless
        // a list has taken it over above.
        if (raised || !undoObj) continue;
        if (undoObj == offeredRaw) {
            if (offered) Save(RedoStack, std::move(offered));
        } else if (!undoObj->FOwner) {
            // A replacement without an owner is taken over here. One that already lies in a list
            // stays there, since a second owner would free it twice.
            Save(RedoStack, std::unique_ptr<TWPUndoObject>(undoObj));
        }
    }
}

int32_t TWPUndoStack::SaveCheckpoint(const QString& Title) {
    if (Locked(nullptr)) return -1;
    // Read before InternSave, because Append raises FCheckCount. With two checkpoints kept, the
    // result is 2, counting from 0.
    const int32_t before = FCheckCount;
    // This number keeps growing when checkpoints are freed, so FID differs from the returned
    // number once some are gone; Clear sets it back to 0.
    ++FCheckIDs;
    auto entry = NewEntry(undoCheckpoint, nullptr, nullptr, false);
    entry->FID = FCheckIDs;
    entry->FText = Title;
    InternSave(false, std::move(entry));
    return before;
}

} // namespace verbora
