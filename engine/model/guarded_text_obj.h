#pragma once
// GuardedTextObj: an observing pointer to a text object that becomes
// nullptr when the object is destroyed.
//
// Text objects are owned by the slots of their paragraph and freed by many
// hands: typing over or cutting a selection, deleting a character, joining
// or clearing paragraphs, undo, clearing the document. Whoever keeps an
// object between two events (the cursor's selected object, the object under
// the mouse, the object in the editor's frame) holds it through this class,
// so that no freeing path has to know about every observer.
//
// The guards of one object form an intrusive list anchored in the object;
// the object's destructor empties every guard on it. GUI thread only, like
// the objects themselves.
#include "engine/model/text_obj.h"

namespace verbora {

class GuardedTextObj {
public:
    GuardedTextObj() = default;
    // Implicit, so that a guarded field reads and is assigned like the raw
    // pointer it replaces.
    GuardedTextObj(TWPTextObj* obj) { Watch(obj); }
    GuardedTextObj(const GuardedTextObj& other) { Watch(other.FObj); }
    GuardedTextObj& operator=(const GuardedTextObj& other) {
        if (this != &other) Reset(other.FObj);
        return *this;
    }
    GuardedTextObj& operator=(TWPTextObj* obj) {
        Reset(obj);
        return *this;
    }
    ~GuardedTextObj() { Forget(); }

    TWPTextObj* get() const { return FObj; }
    operator TWPTextObj*() const { return FObj; }
    TWPTextObj* operator->() const { return FObj; }

    // Empties every guard on obj; the object's destructor calls it.
    static void ReleaseAll(TWPTextObj* obj) {
        while (GuardedTextObj* g = obj->FGuards) {
            obj->FGuards = g->FNext;
            g->FObj = nullptr;
            g->FPrev = g->FNext = nullptr;
        }
    }

private:
    void Reset(TWPTextObj* obj) {
        if (obj == FObj) return;
        Forget();
        Watch(obj);
    }
    void Watch(TWPTextObj* obj) {
        FObj = obj;
        if (!obj) return;
        FNext = obj->FGuards;
        if (FNext) FNext->FPrev = this;
        obj->FGuards = this;
    }
    void Forget() {
        if (!FObj) return;
        if (FPrev)
            FPrev->FNext = FNext;
        else
            FObj->FGuards = FNext;
        if (FNext) FNext->FPrev = FPrev;
        FObj = nullptr;
        FPrev = FNext = nullptr;
    }

    TWPTextObj* FObj = nullptr;
    GuardedTextObj* FPrev = nullptr;
    GuardedTextObj* FNext = nullptr;
};

} // namespace verbora
