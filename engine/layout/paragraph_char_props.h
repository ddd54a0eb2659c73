#pragma once
// The character attributes a paragraph gives its characters: measuring and
// painting lay them between the document's defaults and each character's
// own attributes, so that a paragraph style's font, size and style bits
// reach the page.
#include "engine/model/char_attr.h"

namespace verbora {

class TParagraph;

// Fills what `record` lacks with the paragraph's own character attributes
// and its style's (nearer styles first), then with those of the cells
// around it. False when the paragraph gives none.
bool WPParagraphCharProps(TParagraph* par, TWPCharAttr& record);

} // namespace verbora
