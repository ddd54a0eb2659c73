#pragma once
// What text without a font or size of its own is measured and drawn in.
#include "engine/model/char_attr.h"

namespace verbora {

class TWPRTFDataCollectionBase;

// The document's default text attributes (the plain-text attributes whose
// font, character set and size a reader sets), never the writing
// attributes: those follow the caret, and the page must not change with
// every move of the cursor. Empty without a document.
TWPCharAttr WPTextDefaults(const TWPRTFDataCollectionBase* doc);

} // namespace verbora
