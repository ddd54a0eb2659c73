#pragma once
// How many note objects (footnotes and endnotes, opening or closing) exist
// in the process: a layout looks for the notes of its text only while
// there are any, so that a text without notes is not read through for
// them on every key. And how a note shows its number before its text.
#include "engine/model/text_obj.h"

#include <cstdint>

namespace verbora {

// The note objects alive now, in any document, paragraph, undo record or
// clipboard copy.
int64_t WPNoteObjectsAlive();

// Moves `field` to `value`, counting the notes (for the text object's own
// type writes).
void WPSetCountedObjType(TWPTextObjType& field, TWPTextObjType value);

// Whether a note shows its number raised before its text: so unless the
// note's own format states superscript off (its file sets the number level
// with the text).
bool WPNoteNumberRaised(const TWPTextObj* note);
// States in the note's own format whether its number is raised.
void WPSetNoteNumberRaised(TWPTextObj* note, bool raised);

} // namespace verbora
