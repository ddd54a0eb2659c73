#pragma once
// What text without a font or size of its own is measured and drawn in.
#include "engine/model/char_attr.h"

namespace verbora {

class TWPRTFDataCollectionBase;

// The document's writing attributes with its own default font, character
// set and size (the plain-text attributes a reader set) over them. The
// writing attributes follow the caret, so they alone would let the page
// change with every move of the cursor. Empty without a document.
TWPCharAttr WPTextDefaults(const TWPRTFDataCollectionBase* doc);

} // namespace verbora
