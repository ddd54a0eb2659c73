// The list of in-place editors the editor collects in a text.
#include "engine/model/inplace_editor_list.h"

#include "engine/model/inplace_editor_base.h"

namespace verbora {

QString TWPInplaceEditorListItem::Name() const {
    return Editor ? Editor->name : QString();
}

// Entries are allocated singly, so the returned pointer stays good while more are added, until
// Clear frees the entry.
TWPInplaceEditorListItem* TWPInplaceEditorList::Add() {
    FItems.push_back(std::make_unique<TWPInplaceEditorListItem>());
    return FItems.back().get();
}

TWPInplaceEditorListItem* TWPInplaceEditorList::GetAItem(int32_t Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FItems[size_t(Index)].get();
}

// Only the first dot divides: "a.b.c" gives "a" here and "b.c" from SecondNamePart. An index
// outside the list and an entry without editor both give an empty text.
QString TWPInplaceEditorList::FirstNamePart(int32_t i) const {
    const TWPInplaceEditorListItem* item = GetAItem(i);
    if (!item) return QString();
    const QString name = item->Name();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString TWPInplaceEditorList::SecondNamePart(int32_t i) const {
    const TWPInplaceEditorListItem* item = GetAItem(i);
    if (!item) return QString();
    const QString name = item->Name();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // A dot at the end of the name gives an empty text too.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace verbora
