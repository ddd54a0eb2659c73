// Undoing and redoing: taking levels off the lists, handing entries back to
// their sources and telling the sources' links before and after.
#include "engine/model/undo_stack.h"

#include <algorithm>

namespace verbora {

void TWPUndoStack::ClearAppliedMarks() {
    for (const auto& link : FUndoLinks)
        link->FApplied = false;
}

void TWPUndoStack::NotifyBeforeApply(void* Source) {
    // Each link hears once per undo or redo, however many of its entries are
    // applied: a source that prepares itself in BeforeApply (and remembers
    // what to do in AfterApply) must not be reset between its own entries.
    std::vector<TWPUndoManagerLink*> links;
    for (const auto& link : FUndoLinks)
        if (link->FSource == Source && !link->FApplied) links.push_back(link.get());
    for (TWPUndoManagerLink* link : links) {
        // A handler may have deleted links meanwhile.
        const bool alive = std::any_of(FUndoLinks.begin(), FUndoLinks.end(),
                                       [link](const auto& l) { return l.get() == link; });
        if (!alive) continue;
        link->FApplied = true;
        const TWPUndoManagerNotifyEvent linkEvent = link->BeforeApply;
        if (BeforeApply) {
            const TWPUndoManagerNotifyEvent ev = BeforeApply;
            ev(this, Source);
        }
        if (linkEvent) linkEvent(this, Source);
    }
}

void TWPUndoStack::NotifyAfterApply() {
    std::vector<std::pair<void*, TWPUndoManagerNotifyEvent>> pending;
    for (const auto& link : FUndoLinks) {
        if (!link->FApplied) continue;
        link->FApplied = false;
        pending.emplace_back(link->FSource, link->AfterApply);
    }
    for (const auto& [source, linkEvent] : pending) {
        if (linkEvent) linkEvent(this, source);
        if (AfterApply) {
            const TWPUndoManagerNotifyEvent ev = AfterApply;
            ev(this, source);
        }
    }
}

void TWPUndoStack::ApplyAndFree(TWPUndoObject* Entry, bool FromRedoList) {
    Entry->FApplying = true;
    try {
        Entry->Apply();
    } catch (...) {
        Entry->FApplying = false;
        // Taken out of the lists while it was applied: nobody else owns it.
        if (Entry->FFreePending) delete Entry;
        throw;
    }
    Entry->FApplying = false;
    if (Entry->FFreePending)
        delete Entry;
    else if (Entry->FOwner == this && Entry->FIsRedo == FromRedoList)
        delete Entry;
    // Otherwise the source moved the entry to another list or stack while it
    // was applied; it stays there.
}

void TWPUndoStack::RunWhileApplying(bool& Running, bool Nested, const std::function<void()>& Body) {
    Running = true;
    try {
        Body();
    } catch (...) {
        // The running state comes back first; the links still hear "after"
        // so that sources leave the state they prepared in "before".
        Running = Nested;
        if (!Nested) NotifyAfterApply();
        throw;
    }
    Running = Nested;
    if (!Nested) NotifyAfterApply();
}

bool TWPUndoStack::Undo() {
    return ApplyLevel(ApplyDirection::Undo);
}

bool TWPUndoStack::Redo() {
    return ApplyLevel(ApplyDirection::Redo);
}

bool TWPUndoStack::ApplyLevel(ApplyDirection Direction) {
    const bool redo = Direction == ApplyDirection::Redo;
    auto& list = ListOf(redo);
    if (list.empty()) return false;
    bool& running = redo ? FWhileRedo : FWhileUndo;
    const bool nested = running;
    if (!nested) {
        ClearAppliedMarks();
        FUseLevel = false;
    }
    // Everything recorded while this runs shares one new level.
    if (!nested || redo) ++FLevel;

    RunWhileApplying(running, nested, [&] {
        const int32_t level = list.back()->FLevel;
        // Bounded by the entries there are now: entries that sources record
        // meanwhile never make this loop run on.
        for (size_t budget = list.size(); budget > 0 && !list.empty(); --budget) {
            TWPUndoObject* e = list.back();
            if (e->FLevel != level) break;
            const bool apply = nested || redo || e->FOperation != undoCheckpoint;
            if (apply) {
                NotifyBeforeApply(e->FSource);
                ApplyAndFree(e, redo);
            } else {
                DisposeEntry(e);
            }
            if (level == 0 && apply) break;
        }
    });
    if (redo || !FWhileUndo) Changed();
    return !list.empty();
}

bool TWPUndoStack::UndoSource(void* Source) {
    const bool nested = FWhileUndo;
    if (!nested) {
        ClearAppliedMarks();
        ++FLevel;
        FUseLevel = false;
    }
    RunWhileApplying(FWhileUndo, nested, [&] {
        // The entries of the source now in the list, newest first; entries the
        // sources record or free meanwhile are neither applied nor touched.
        const std::vector<EntryRef> refs = EntriesOf(FUndoList, Source);
        const uint64_t removals = FRemovals;
        for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
            if (!StillIn(FUndoList, *it, removals)) continue;
            NotifyBeforeApply(Source);
            ApplyAndFree(it->Entry, false);
        }
    });
    if (!FWhileUndo) Changed();
    return !FUndoList.empty();
}

bool TWPUndoStack::UndoToCheckpoint(int32_t CheckpointNr) {
    TWPUndoObject* checkpoint = nullptr;
    int32_t index = 0;
    for (TWPUndoObject* e : FUndoList) {
        if (e->FOperation != undoCheckpoint) continue;
        if (index++ == CheckpointNr) {
            checkpoint = e;
            break;
        }
    }
    if (checkpoint) {
        const EntryRef ref{checkpoint, checkpoint->FSerial};
        const bool nested = FWhileUndo;
        // The nested undos below leave the links to us: they hear before the
        // first entry and after the last, as with a single undo.
        if (!nested) ClearAppliedMarks();
        ++FLevel;
        FUseLevel = false;
        RunWhileApplying(FWhileUndo, nested, [&] {
            for (size_t budget = FUndoList.size(); budget > 0 && !FUndoList.empty(); --budget) {
                if (!Contains(FUndoList, ref.Entry) || ref.Entry->FSerial != ref.Serial) break;
                Undo();
            }
        });
    }
    Changed();
    return !FUndoList.empty();
}

} // namespace verbora
