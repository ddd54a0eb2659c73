#pragma once
// A general undo/redo manager. It knows nothing about documents: sources
// (the objects that record changes) store entries in it, it groups them into
// levels so that one user action is undone as a whole, limits how many levels
// are kept, and hands each entry back to its source through events when it is
// undone or redone. Several sources may share one stack; recording can be
// locked per source or for everybody.
//
// Ownership: the stack owns the entries in its two lists. Deleting an entry
// that lies in a list takes it out of that list first, so `delete` is safe at
// any time except on the entry that is being applied right now (use the
// stack's operations for that one; they wait until its `Apply` has returned).
#include "platform/wp_exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QIODevice;

namespace verbora {

class TWPUndoStack;
class TWPUndoObject;

// What an entry stores, and so what undoing it does.
enum TWPUndoObjectBaseOperations : int {
    undoCustom = 0,
    undoCheckpoint,
    undoSnapshot,
    undoCharInput,
    undoCharDelete,
    undoReplaceString,
    undoReplaceInteger,
    undoReplaceStream,
    undoCustomSkip
};

// Base of the objects an entry owns (`OwnedObject`) or that the stack keeps
// on behalf of its entries (`StackObject`). Sources derive their own payload
// from it and get it back with dynamic_cast.
class UndoPayload {
public:
    virtual ~UndoPayload() = default;
};

// Sources and elements are only ever compared, and handed back to the
// source's own events, so they travel as untyped identities.
using UndoSourcePtr = void*;

// (Stack, Source, var UndoObj): snapshots and the application of entries.
using TWPUndoActionEvent =
    std::function<void(TWPUndoStack* Stack, void* Source, TWPUndoObject*& UndoObj)>;
// (Stack, Source): before and after the entries of a source are applied.
using TWPUndoManagerNotifyEvent = std::function<void(TWPUndoStack* Stack, void* Source)>;
using TWPApplyStringUndoEvent = std::function<void(
    TWPUndoStack* Stack, void* Source, TWPUndoObject*& UndoObj, int32_t ID, const QString& Value)>;
using TWPApplyIntegerUndoEvent = std::function<void(
    TWPUndoStack* Stack, void* Source, TWPUndoObject*& UndoObj, int32_t ID, int32_t Value)>;
// The stream is positioned at its start.
using TWPApplyStreamUndoEvent = std::function<void(
    TWPUndoStack* Stack, void* Source, TWPUndoObject*& UndoObj, int32_t ID, QIODevice* Stream)>;
using TWPUndoStackNotifyEvent = std::function<void(TWPUndoStack* Sender)>;

// Texts that `GetDescription` returns: they name what undoing an entry does.
inline constexpr char16_t kUndoDescChange[] = u"Change";
inline constexpr char16_t kUndoDescCheckpoint[] = u"Checkpoint";
inline constexpr char16_t kUndoDescDeletion[] = u"Deletion";
inline constexpr char16_t kUndoDescInput[] = u"Input";
inline constexpr char16_t kUndoDescTextChange[] = u"Text Change";
inline constexpr char16_t kUndoDescDataChange[] = u"Data Change";
inline constexpr char16_t kUndoDescSetPosition[] = u"Set Position";

// Raised when an entry that claims to lie in a list of a stack is not there.
inline constexpr char16_t kErrorRedostack[] = u"Error - Redostack";
inline constexpr char16_t kErrorUndostack[] = u"Error - Undostack";

// One entry of the stack.
class TWPUndoObject {
public:
    TWPUndoObject();
    virtual ~TWPUndoObject();
    TWPUndoObject(const TWPUndoObject&) = delete;
    TWPUndoObject& operator=(const TWPUndoObject&) = delete;

    virtual QString GetDescription() const;
    // Reverses the entry through the events of the entry and of its stack.
    virtual void Apply();
    // True when NewUndoObject may be dropped in favour of this entry.
    virtual bool CanCombine(const TWPUndoObject* NewUndoObject) const;

    TWPUndoStack* Owner() const { return FOwner; }
    int32_t Level() const { return FLevel; }
    bool IsRedo() const { return FIsRedo; }

    void* Source() const { return FSource; }
    void SetSource(void* Value) { FSource = Value; }
    int32_t SourceState() const { return FSourceState; }
    void SetSourceState(int32_t Value) { FSourceState = Value; }
    void* Element() const { return FElement; }
    void SetElement(void* Value) { FElement = Value; }
    int32_t ID() const { return FID; }
    void SetID(int32_t Value) { FID = Value; }
    int32_t Pos() const { return FPos; }
    void SetPos(int32_t Value) { FPos = Value; }
    int32_t Len() const { return FLen; }
    void SetLen(int32_t Value) { FLen = Value; }
    TWPUndoObjectBaseOperations Operation() const { return FOperation; }
    void SetOperation(TWPUndoObjectBaseOperations Value) { FOperation = Value; }
    int32_t Command() const { return FCommand; }
    void SetCommand(int32_t Value) { FCommand = Value; }
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    int32_t Value() const { return FValue; }
    void SetValue(int32_t Value) { FValue = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // Owned by the entry and freed with it.
    UndoPayload* OwnedObject() const { return FOwnedObject.get(); }
    void SetOwnedObject(std::unique_ptr<UndoPayload> Value);

    // Kept by the stack on the entry's behalf; several entries may name the
    // same object, and the stack frees it when no entry refers to it any more.
    UndoPayload* StackObject() const { return FStackObject.get(); }
    void SetStackObject(std::shared_ptr<UndoPayload> Value);

    // The entry's data stream, created (empty, open for reading and writing)
    // on first use.
    QBuffer* Data();
    bool HasData() const { return FData != nullptr; }

    // Called first by `Apply`; clearing UndoObj ends the application.
    TWPUndoActionEvent OnApply;

private:
    friend class TWPUndoStack;

    TWPUndoStack* FOwner = nullptr;
    int32_t FLevel = 0;
    bool FIsRedo = false;
    void* FSource = nullptr;
    int32_t FSourceState = 0;
    void* FElement = nullptr;
    int32_t FID = 0;
    int32_t FPos = 0;
    int32_t FLen = 0;
    TWPUndoObjectBaseOperations FOperation = undoCustom;
    int32_t FCommand = 0;
    QString FText;
    int32_t FValue = 0;
    std::unique_ptr<UndoPayload> FOwnedObject;
    std::shared_ptr<UndoPayload> FStackObject;
    bool FModified = false;
    std::unique_ptr<QBuffer> FData;

    // While `Apply` runs the stack must not delete the entry under the
    // caller's feet; a free asked for meanwhile is carried out afterwards.
    bool FApplying = false;
    bool FFreePending = false;
    uint64_t FSerial = 0;
};

// The stack's record of one source and its events.
class TWPUndoManagerLink {
public:
    explicit TWPUndoManagerLink(void* Source) : FSource(Source) {}

    void* Source() const { return FSource; }
    bool Applied() const { return FApplied; }

    TWPUndoActionEvent OnTakeSnapshot;
    TWPUndoManagerNotifyEvent BeforeApply;
    TWPUndoManagerNotifyEvent AfterApply;

private:
    friend class TWPUndoStack;
    void* FSource;
    bool FApplied = false;
};

class TWPUndoStack {
public:
    // What `Notification` is told about a component.
    enum TOperation : int { opInsert = 0, opRemove = 1 };

    TWPUndoStack();
    virtual ~TWPUndoStack();
    TWPUndoStack(const TWPUndoStack&) = delete;
    TWPUndoStack& operator=(const TWPUndoStack&) = delete;

    void Loaded();
    // A source that goes away tells the stack, which drops its link.
    void Notification(void* AComponent, TOperation Operation);

    TWPUndoManagerLink* AddUndoLink(void* Source);
    void DeleteUndoLink(void* Source);

    // Recording locks (not thread locks). nullptr means everybody.
    bool Locked(void* Source) const;
    void LockSaving(void* Source, bool TakeSnapShot);
    void UnlockSaving(void* Source);

    // Stores the entry unless the newest entry of that list takes it over
    // (`CanCombine`); then the new entry is freed and the result is false.
    bool Save(bool RedoStack, std::unique_ptr<TWPUndoObject> NewUndoObject);
    virtual bool InternSave(bool RedoStack, std::unique_ptr<TWPUndoObject> NewUndoObject);
    // Appends without levels, limits, clearing of the redo list or notification.
    void SaveObjectDirectly(bool RedoStack, std::unique_ptr<TWPUndoObject> NewUndoObject);
    // The entry a new one may be combined with: none while a break is pending,
    // else the newest entry of the chosen list.
    TWPUndoObject* Saved(bool RedoStack) const;

    // Recording; each does nothing while its source is locked.
    void SaveTextInput(bool RedoStack, void* Source, void* Element, int32_t Pos, QChar Key,
                       bool Modified);
    void SaveTextDelete(bool RedoStack, void* Source, void* Element, int32_t Pos, int32_t Count,
                        bool Modified);
    void SaveString(bool RedoStack, void* Source, void* Element, const QString& Value, int32_t ID,
                    int32_t Pos, int32_t Len, bool Modified);
    // Result: the entry's copy of the stream, nullptr when nothing was recorded.
    QBuffer* SaveStream(bool RedoStack, void* Source, void* Element, QIODevice* Stream, int32_t ID,
                        bool Modified);
    void SaveInt(bool RedoStack, void* Source, void* Element, int32_t Value, int32_t ID,
                 bool Modified);
    void SaveSnapShot(bool RedoStack, void* Source);
    // Result: the number of checkpoints before this one (its number for
    // `UndoToCheckpoint`), or -1 when recording is locked.
    int32_t SaveCheckpoint(const QString& Title);

    // Levels.
    void NewUndoBreak();
    void NewUndoBreakTopLevel();
    void StartUndoLevel();
    bool EndUndoLevel();

    virtual bool Undo();
    virtual bool Redo();
    bool UndoSource(void* Source);
    bool UndoToCheckpoint(int32_t CheckpointNr);
    void GetCheckpoints(QStringList& List) const;

    void Clear();
    void ClearSource(void* Source);
    int32_t MaxCount() const { return FMaxCount; }
    void SetMaxCount(int32_t Value);
    // The number of levels in the undo list.
    int32_t Count() const;
    TWPUndoObject* RecentAction() const;
    TWPUndoObject* RecentRedoAction() const;
    TWPUndoObject* LastUndoObj() const;
    bool CanUndo() const;
    bool CanRedo() const { return !FRedoList.empty(); }
    bool InGroup() const { return FLevelsDepth > 0; }
    void EnumStackObjects(void* Source, bool UndoObjects, bool RedoObjects,
                          const std::function<void(TWPUndoStack*, TWPUndoObject*)>& EnumCallback);
    void DoApplyUndoAction(TWPUndoObject*& UndoObj);

    // Frees one entry of this stack. Raises "Error - Undostack" or
    // "Error - Redostack" (and frees nothing) when the entry is not in the
    // list it claims to lie in.
    void FreeEntry(TWPUndoObject* Entry);

    bool WhileUndo() const { return FWhileUndo; }
    void SetWhileUndo(bool Value) { FWhileUndo = Value; }
    bool WhileRedo() const { return FWhileRedo; }
    void SetWhileRedo(bool Value) { FWhileRedo = Value; }

    // The lists, oldest entry first.
    const std::deque<TWPUndoObject*>& UndoObjects() const { return FUndoList; }
    const std::deque<TWPUndoObject*>& RedoObjects() const { return FRedoList; }
    const std::vector<std::unique_ptr<TWPUndoManagerLink>>& UndoLinks() const { return FUndoLinks; }
    // The current level number and the number of checkpoints kept.
    int32_t CurrentLevel() const { return FLevel; }
    int32_t CheckpointCount() const { return FCheckCount; }
    bool UndoBreakPending() const { return FUndoBreak; }

    TWPUndoActionEvent OnTakeSnapshot;
    TWPUndoActionEvent OnApplyUndoAction;
    TWPUndoStackNotifyEvent OnChange;
    TWPApplyStringUndoEvent OnUndoStringAction;
    TWPApplyIntegerUndoEvent OnUndoIntegerAction;
    TWPApplyStreamUndoEvent OnUndoStreamAction;
    TWPUndoManagerNotifyEvent BeforeApply;
    TWPUndoManagerNotifyEvent AfterApply;

protected:
    // Fires `OnChange`; called after every change of the lists or levels.
    virtual void Changed();

private:
    friend class TWPUndoObject;
    enum class ApplyDirection { Undo, Redo };

    std::deque<TWPUndoObject*>& ListOf(bool RedoStack) { return RedoStack ? FRedoList : FUndoList; }
    const std::deque<TWPUndoObject*>& ListOf(bool RedoStack) const {
        return RedoStack ? FRedoList : FUndoList;
    }
    // Takes the entry out of its list; false when it was not there.
    bool DetachEntry(TWPUndoObject* Entry);
    // Frees an entry of a list, or, while it is being applied, takes it out
    // of the list and leaves the freeing to the code that applies it.
    void DisposeEntry(TWPUndoObject* Entry);
    void FreeAllOf(std::deque<TWPUndoObject*>& List);
    void AdoptStackObject(const std::shared_ptr<UndoPayload>& Object);
    void ReleaseStackObject(const std::shared_ptr<UndoPayload>& Object);
    bool IsReferenced(const UndoPayload* Object) const;
    void NotifyBeforeApply(void* Source);
    void NotifyAfterApply();
    void ClearAppliedMarks();
    // Applies one entry and then frees it, unless its `Apply` moved it away.
    void ApplyAndFree(TWPUndoObject* Entry, bool FromRedoList);
    bool ApplyLevel(ApplyDirection Direction);
    // Runs Body with Running set, then restores it and, unless nested, sends
    // the after-apply notifications (also when Body throws).
    void RunWhileApplying(bool& Running, bool Nested, const std::function<void()>& Body);
    bool ApplyLimit(bool Notify);
    bool Contains(const std::deque<TWPUndoObject*>& List, const TWPUndoObject* Entry) const;
    // Puts an entry at the end of a list and makes the stack its owner.
    void Append(bool RedoStack, TWPUndoObject* Entry);
    // An entry remembered across calls into sources: (entry, serial).
    struct EntryRef {
        TWPUndoObject* Entry;
        uint64_t Serial;
    };
    std::vector<EntryRef> EntriesOf(const std::deque<TWPUndoObject*>& List, void* Source) const;
    bool StillIn(const std::deque<TWPUndoObject*>& List, const EntryRef& Ref,
                 uint64_t RemovalsBefore) const;
    std::unique_ptr<TWPUndoObject> NewEntry(TWPUndoObjectBaseOperations Operation, void* Source,
                                            void* Element, bool Modified) const;

    std::deque<TWPUndoObject*> FUndoList;
    std::deque<TWPUndoObject*> FRedoList;
    std::vector<std::unique_ptr<TWPUndoManagerLink>> FUndoLinks;
    std::vector<std::shared_ptr<UndoPayload>> FOwnedObjects;
    bool FUndoBreak = false;
    int32_t FLevel = 1;
    bool FUseLevel = false;
    int32_t FCheckIDs = 0;
    int32_t FCheckCount = 0;
    int32_t FLevelsDepth = 0;
    bool FWhileUndo = false;
    bool FWhileRedo = false;
    std::vector<void*> FLockList;
    int32_t FLockCount = 0;
    int32_t FMaxCount = -1;
    // Grows whenever an entry leaves a list, so that walks over a copy of a
    // list know whether they must check that an entry is still there.
    uint64_t FRemovals = 0;
    // `Count` kept up to date while entries come and go at the ends of the
    // undo list (recording and undoing a large action must not walk the
    // whole list for every entry); recounted after other removals.
    mutable int32_t FLevelCount = 0;
    mutable bool FLevelCountValid = true;
    // Every entry gets a serial number when it enters a list, so that a
    // remembered entry is not confused with a later one at the same address.
    uint64_t FNextSerial = 0;
};

} // namespace verbora
