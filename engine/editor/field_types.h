#pragma once
// The option sets of the editor's field and merge operations.
#include "engine/merge/merge_text.h"
#include "platform/enum_set.h"

namespace verbora {

// Where FieldLocate searches and what it does with the cursor.
enum TWPFieldLocateOption : int {
    // Every text block, not only the active one.
    wplocGlobalSearch,
    // Continue from the last find and leave the cursor where it is.
    wplocDontMoveCursor,
    wplocIgnoreEditFields,
};
using TWPFieldLocateOptions = kesto::platform::EnumSet<TWPFieldLocateOption>;

} // namespace verbora
