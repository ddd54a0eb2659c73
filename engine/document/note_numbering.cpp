/*
 * Picks a note's numbering from the header of the document that holds it, reached through
 * paragraph and block, and writes a number in that numbering.
 */
#include "engine/document/note_numbering.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/number_text.h"
#include "engine/model/paragraph.h"

namespace verbora {

bool WPNoteIsEndnoteObj(const TWPTextObj* obj) {
    return obj && obj->ObjType() == wpobjFootnote && obj->IParam() == WPNoteIsEndnote;
}

TWPNoteNumbering WPNoteNumberingOf(const TWPTextObj* obj) {
    const bool endnote = WPNoteIsEndnoteObj(obj);
    TWPNoteNumbering numbering = wpNoteNumberDefault;
    const TParagraph* par = obj ? obj->ParentPar() : nullptr;
    const TWPRTFDataBlock* block = par ? par->RTFDataBlock() : nullptr;
    const TWPRTFDataCollectionBase* doc = block ? block->DataCollection() : nullptr;
    // A note outside a document keeps the default value here, so the fallback by kind decides; a
    // null object counts as a footnote.
    if (const TTextHeader* defaults = doc ? doc->Header() : nullptr)
        numbering = endnote ? defaults->EndnoteNumbering() : defaults->FootnoteNumbering();
    if (numbering != wpNoteNumberDefault) return numbering;
    return endnote ? wpNoteNumberRomanLowerCase : wpNoteNumberArabic;
}

QString WPNoteNumberText(const TWPTextObj* obj, int32_t number) {
    const QString text = NumberToText(number, int(WPNoteNumberingOf(obj)));
    // Digits stand in when the numbering yields no text for the number.
    return text.isEmpty() ? QString::number(number) : text;
}

} // namespace verbora
