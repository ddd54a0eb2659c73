#pragma once
// How a note shows its number: as its document numbers notes of its kind.
#include "engine/document/section_props.h"
#include "engine/model/text_obj.h"

#include <QString>

#include <cstdint>

namespace verbora {

// Whether a note object is an endnote.
bool WPNoteIsEndnoteObj(const TWPTextObj* obj);
// How a note is numbered: as its document numbers notes of its kind, and
// where the document says nothing decimal for footnotes and lower-case
// roman for endnotes.
TWPNoteNumbering WPNoteNumberingOf(const TWPTextObj* obj);
// The mark a numbered note shows for its number, in its numbering.
QString WPNoteNumberText(const TWPTextObj* obj, int32_t number);

} // namespace verbora
