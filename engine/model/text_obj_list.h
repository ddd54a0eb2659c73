#pragma once
// TWPTextObjList: a list of text objects, each entry a single or opening
// object, its closing object (or none) and a tag of the caller's. Readers
// use it to match closing objects with open ones, the editor to list
// fields, bookmarks and images. It does not own the objects.
#include "engine/model/text_obj.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kesto::platform {
class StringList;
}

namespace verbora {

struct TWPTextObjListItem {
    TWPTextObj* Single = nullptr;
    TWPTextObj* Closing = nullptr;
    int32_t Tag = 0;
};

class TWPTextObjList {
public:
    TWPTextObjList();

    int32_t Count() const { return FItemCount; }
    int32_t Capacity() const { return FItemMax; }
    // Appends an entry; neither sets the entry's tag.
    void Add(TWPTextObj* Single);
    void Add(TWPTextObj* Opening, TWPTextObj* Closing);
    void Delete(int32_t Index);
    // Removes the last entry; true while entries remain.
    bool DeleteLast();
    void Clear() { FItemCount = 0; }

    // Indexed access; a bad index raises "Index value N for this
    // TWPTextObjList is incorrect".
    TWPTextObj* GetAItem(int32_t Index) const;
    void SetAItem(int32_t Index, TWPTextObj* obj);
    TWPTextObj* GetAClosing(int32_t Index) const;
    void SetAClosing(int32_t Index, TWPTextObj* obj);
    int32_t GetATag(int32_t Index) const;
    void SetATag(int32_t Index, int32_t tag);
    QString GetAName(int32_t Index) const;
    void SetAName(int32_t Index, const QString& name);
    QString GetASource(int32_t Index) const;
    void SetASource(int32_t Index, const QString& source);

    int32_t IndexOf(const TWPTextObj* x) const;
    int32_t IndexOfClosing(const TWPTextObj* x) const;
    int32_t IndexOfName(const QString& Name) const;
    int32_t IndexOfSource(const QString& Source, bool StartWith) const;
    int32_t IndexOfTag(int32_t x) const;
    int32_t IndexOfTagBackwards(int32_t x) const;
    TWPTextObj* First() const;
    TWPTextObj* FirstClosing() const;
    TWPTextObj* Last() const;
    TWPTextObj* LastClosing() const;

    // Clears Dest and adds each entry's object name with the object.
    void AssignTo(kesto::platform::StringList& Dest) const;
    TWPTextObjList* ObjList() { return this; }

    // Scratch values for callers.
    QString _StringParam;
    int32_t _IntParam = 0;
    void* _ObjParam = nullptr;

private:
    const TWPTextObjListItem& Item(int32_t Index) const;
    TWPTextObjListItem& Item(int32_t Index);
    void Grow();

    std::vector<TWPTextObjListItem> FItems;
    int32_t FItemMax = 0;
    int32_t FItemCount = 0;
};

} // namespace verbora
