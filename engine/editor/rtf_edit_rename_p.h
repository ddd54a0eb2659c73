#pragma once
// What renaming codes and renaming fields share: the walk over the editor's
// document that gives matching objects their new name.
#include "engine/model/text_obj.h"

#include <QString>

#include <cstdint>

namespace verbora {

class TWPCustomRtfEdit;

// Which objects a rename counts.
enum class RenameCount {
    EveryObject, // each object renamed
    Pairs,       // each pair once, by its opening object
};

// Gives every object of `type` named `oldName` the name `newName`: in all
// blocks of the editor's document, or only in the shown block (with no block
// shown, nothing). The number counted as `count` says; 0 without a document.
// The caller notes the change when something was renamed.
int32_t RenameObjects(TWPCustomRtfEdit& edit, TWPTextObjType type, const QString& oldName,
                      const QString& newName, bool fromAllBlocks, bool caseSensitive,
                      RenameCount count);

} // namespace verbora
