#pragma once
// TWPCharAttrStack: the character attributes in force while text bracketed
// by paired text objects with character styles (SPAN styles, hyperlinks,
// bookmarks) is formatted or painted. An opening object pushes the current
// record and merges its style; the closing object with the same tag pops.
#include "engine/model/char_attr.h"

#include <cstdint>
#include <vector>

namespace verbora {

class TWPDocumentLink;
class TWPTextObj;

class TWPCharAttrStack {
public:
    explicit TWPCharAttrStack(TWPDocumentLink* collection = nullptr) : FCollection(collection) {}

    void Push();
    // False when the stack is empty.
    bool Pop();
    // Empties the stack, zeroes the current record and clears the used mark.
    void Clear();
    bool Used() const { return FUsed || cacount > 0; }
    void SetUsed(bool value) { FUsed = value; }
    // True when the object changed the current record.
    bool Handle(TWPTextObj* obj);

    TWPDocumentLink* Collection() const { return FCollection; }
    void SetCollection(TWPDocumentLink* collection) { FCollection = collection; }
    int32_t Count() const { return cacount; }

    // The current record.
    TWPCharAttr ca;

private:
    std::vector<TWPCharAttr> castack;
    std::vector<int32_t> castackids;
    int32_t cacount = 0;
    TWPDocumentLink* FCollection = nullptr;
    bool FUsed = false;
};

} // namespace verbora
