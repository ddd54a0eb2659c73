#pragma once
// The page comment kinds the library understands and those it reads over on
// purpose; a kind in neither list is new and wants a decision.
#include <cstdint>

namespace kesto::pdfengine {

inline constexpr int32_t kHandledCommentKinds[] = {
    501,  // hyperlink, device pixels
    502,  // bookmark
    507,  // bookmark (global option)
    515,  // check box
    516,  // field font
    517,  // field alignment
    518,  // field property
    519,  // text field
    520,  // device state saved: the clip
    521,  // device state restored: the clip
    530,  // field font name
    2001, // JPEG placement
    2501, // hyperlink, points
    3001, // JPEG data
    3013, // structure element
    3014, // marked content begins
    3015, // marked content ends
};

inline constexpr int32_t kReadOverCommentKinds[] = {
    604, // character spacing begins: the positions hold it already
    605, // character spacing ends
    606, // page start with the engine's version text
};

} // namespace kesto::pdfengine
