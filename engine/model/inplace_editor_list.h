#pragma once
// TWPInplaceEditorList: the in-place editors the editor collects in a text,
// each entry with the editor, its text object, paragraph and position, and
// two slots for the caller (one owned, one only referred to).
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TVerboraInplaceEditorAbstractBase;
class TWPTextObj;
class TParagraph;

// What a caller keeps with an entry and lets the entry free.
class TWPInplaceEditorUserData {
public:
    virtual ~TWPInplaceEditorUserData() = default;
};

struct TWPInplaceEditorListItem {
    TVerboraInplaceEditorAbstractBase* Editor = nullptr;
    TWPTextObj* TextObject = nullptr;
    TParagraph* Par = nullptr;
    int32_t PosInPar = 0;
    std::unique_ptr<TWPInplaceEditorUserData> UserData; // freed with the entry
    void* DataRef = nullptr;                            // not owned
    // The editor's name; empty without editor.
    QString Name() const;
};

class TWPInplaceEditorList {
public:
    TWPInplaceEditorList() = default;
    TWPInplaceEditorList(const TWPInplaceEditorList&) = delete;
    TWPInplaceEditorList& operator=(const TWPInplaceEditorList&) = delete;

    // Frees every entry (and the data the entries own).
    void Clear() { FItems.clear(); }
    // Appends a new, empty entry and returns it.
    TWPInplaceEditorListItem* Add();
    int32_t Count() const { return int32_t(FItems.size()); }
    // nullptr for an index outside the list.
    TWPInplaceEditorListItem* GetAItem(int32_t Index) const;
    TWPInplaceEditorListItem* First() const { return GetAItem(0); }
    // The entry's editor name up to the first "." (all of it without one),
    // and what follows that "." (empty without one).
    QString FirstNamePart(int32_t i) const;
    QString SecondNamePart(int32_t i) const;

private:
    std::vector<std::unique_ptr<TWPInplaceEditorListItem>> FItems;
};

} // namespace verbora
