/*
 * Finds the description that applies to a text object in an ordered list of object classes. Find
 * walks the items from index 0, lets Fits test type, modes and names, and asks the check-match
 * event only of an item that passed. A refusal there sends the search on to the next item, so the
 * order of the items decides which class wins when several fit.
 */
#include "engine/editor/text_object_classes.h"

namespace verbora {

void TWPTextObjectClass::Assign(const kesto::platform::CollectionItem& source) {
    const auto* s = dynamic_cast<const TWPTextObjectClass*>(&source);
    if (!s) {
        kesto::platform::CollectionItem::Assign(source);
        return;
    }
    ObjClassName = s->ObjClassName;
    ObjName = s->ObjName;
    ObjTypeRequired = s->ObjTypeRequired;
    ObjModesExcluded = s->ObjModesExcluded;
    OnObjectClassCheckMatch = s->OnObjectClassCheckMatch;
    OnObjectClassGetText = s->OnObjectClassGetText;
    OnObjectClassCalcSize = s->OnObjectClassCalcSize;
    OnObjectClassPaintBackground = s->OnObjectClassPaintBackground;
    OnObjectClassPaint = s->OnObjectClassPaint;
    Tag = s->Tag;
    Comment = s->Comment;
    ObjTag = s->ObjTag;
}

QString TWPTextObjectClass::GetDisplayName() const {
    if (Comment.isEmpty()) return QLatin1String(kTextObjectClassDisplayPrefix) + ObjClassName;
    return Comment.left(kTextObjectClassCommentShown);
}

bool TWPTextObjectClass::Fits(const TWPTextObj* TextObj) const {
    if (!TextObj) return false;
    // An empty ObjTypeRequired fits no object, while an empty ObjModesExcluded or an empty name
    // sets no limit.
    if (!ObjTypeRequired.contains(TextObj->ObjType())) return false;
    if (!(TextObj->Mode() & ObjModesExcluded).empty()) return false;
    if (!ObjClassName.isEmpty() &&
        ObjClassName.compare(TextObj->ObjClass(), Qt::CaseInsensitive) != 0)
        return false;
    return ObjName.isEmpty() || TextObj->CompareName(ObjName);
}

TWPTextObjectClass* TWPTextObjectClasses::Find(void* Editor, TWPRTFEngineBasis* Memo,
                                               TWPTextObj* TextObj) {
    for (int i = 0; i < FItems.Count(); ++i) {
        TWPTextObjectClass* item = FItems.Items(i);
        if (!item->Fits(TextObj)) continue;
        if (!item->OnObjectClassCheckMatch) return item;
        // accept starts as true, so a handler that leaves it alone takes the item.
        bool accept = true;
        item->OnObjectClassCheckMatch(Editor, Memo, accept, TextObj, item);
        if (accept) return item;
    }
    return nullptr;
}

} // namespace verbora
