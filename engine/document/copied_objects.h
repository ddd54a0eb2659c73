#pragma once
// Copies of paragraphs made inside one document keep their pictures.
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

namespace verbora {

// A paragraph copied on the same format tables carries its text objects
// over slot by slot, but each copy of a text object is filled before it
// stands in its paragraph and so finds no document to take the embedded
// object (picture, shape) from. Once the copy is in place, each text object
// without one takes that of its source: shared within the document, copied
// for another. Undo entries and copied paragraphs rely on this, or a picture
// brought back would show nothing and could not be clicked.
inline void TakeEmbeddedObjectsOf(TParagraph* copy, const TParagraph* source) {
    if (!copy || !source || copy == source || copy->CharCount != source->CharCount) return;
    for (int32_t i = 0; i < source->CharCount; ++i) {
        TWPTextObj* from = source->GetObjectRef(i);
        if (!from || !from->ObjRef()) continue;
        TWPTextObj* to = copy->GetObjectRef(i);
        if (!to || to->ObjRef() || to->ObjType() != from->ObjType() || to->Name() != from->Name())
            continue;
        to->Assign(from);
    }
}

// The same for a copied tree: the copy has the shape of its source.
inline void TakeEmbeddedObjectsOfTree(TParagraph* copy, const TParagraph* source) {
    TakeEmbeddedObjectsOf(copy, source);
    const TParagraph* s = source ? source->ChildPar() : nullptr;
    for (TParagraph* c = copy ? copy->ChildPar() : nullptr; c && s;
         c = c->NextPar(), s = s->NextPar())
        TakeEmbeddedObjectsOfTree(c, s);
}

} // namespace verbora
