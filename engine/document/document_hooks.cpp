// What text objects, embedded objects and attribute sets ask of their
// document: the cursor's selection, page geometry, embedded objects made by
// class name and owned by the document, automatic object names, data kept
// outside the document, and the bracket around replacing embedded text.
#include "engine/document/document_collection.h"
#include "engine/document/environment.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace verbora {

namespace {

// The section is looked up by id, not by index. A null paragraph, an id of 0 or an id no section
// carries ends at the document's header, so the margin methods below use the result without a null
// check.
const TWPRTFSectionProps* SectionOf(TWPRTFDataCollectionBase* doc, TParagraph* par) {
    const int32_t id = par ? par->CurrentSectionID() : 0;
    for (int i = 0; id > 0 && i < doc->SectionPropertyCount(); ++i)
        if (TWPRTFSectionProps* s = doc->SectionProperty(i); s && s->SectionID() == id) return s;
    return doc->Header();
}

} // namespace

// ---------------------------------------------------------------------------
// Replacing embedded text

void TWPRTFDataCollectionBase::BeginEmbeddedTextChange() {
    // Brackets nest, and only the outermost one touches the cursor. With Begin, Begin, End, End
    // the level runs 1, 2, 1, 0: the mode is saved on the first call and put back on the last.
    // Saving on the second call would record the forced insert mode as the user's.
    if (FEmbeddedTextChangeLevel++ == 0) {
        FEmbeddedTextOldInserting = FCursor->Inserting();
        FCursor->SetInserting(true);
    }
}

void TWPRTFDataCollectionBase::EndEmbeddedTextChange() {
    if (FEmbeddedTextChangeLevel <= 0) return; // unbalanced: nothing to restore
    if (--FEmbeddedTextChangeLevel == 0) FCursor->SetInserting(FEmbeddedTextOldInserting);
}

// ---------------------------------------------------------------------------
// The cursor

bool TWPRTFDataCollectionBase::CursorSelectText(TParagraph* startPar, int32_t startPos,
                                                TParagraph* endPar, int32_t endPos) {
    // Both paragraphs are verified before BlockLink reads from them.
    if (!startPar || !endPar || !VerifyPar(startPar) || !VerifyPar(endPar)) return false;
    // A selection has to stay within one block, so ends in different blocks are refused before the
    // cursor moves.
    if (startPar->BlockLink() != endPar->BlockLink()) return false;
    if (!FCursor->MoveTo(startPar, startPos)) return false;
    FCursor->SelectFromHere(startPar, startPos);
    FCursor->SelectToHere(endPar, endPos);
    return FCursor->IsSelected(false);
}

TWPTextObj* TWPRTFDataCollectionBase::CursorSelectedObject() {
    return FCursor->SelectedObject();
}

bool TWPRTFDataCollectionBase::CursorSelection(TParagraph*& startPar, int32_t& startPos,
                                               TParagraph*& endPar, int32_t& endPos) {
    // The outputs are cleared first, so without a selection the caller gets null paragraphs and
    // zero positions.
    startPar = endPar = nullptr;
    startPos = endPos = 0;
    if (!FCursor->IsSelected(false)) return false;
    startPar = FCursor->GetBlockStart(startPos);
    endPar = FCursor->GetBlockEnd(endPos);
    return startPar && endPar;
}

// ---------------------------------------------------------------------------
// Page geometry and defaults

double TWPRTFDataCollectionBase::DefaultFontSizePt() {
    // Dividing by 100.0 rather than 100 keeps fractions: 1050 hundredths would give 10.5, not 10.
    return WPDefaultFontSizeHundredths / 100.0;
}

int32_t TWPRTFDataCollectionBase::DefaultPageWidth() {
    return FHeader->PageWidth();
}

int32_t TWPRTFDataCollectionBase::SectionLeftMargin(TParagraph* par) {
    return SectionOf(this, par)->LeftMargin();
}

int32_t TWPRTFDataCollectionBase::SectionTopMargin(TParagraph* par) {
    return SectionOf(this, par)->TopMargin();
}

// ---------------------------------------------------------------------------
// Embedded objects

bool TWPRTFDataCollectionBase::RegisterReferencedObject(TWPObject* object) {
    if (!object) return false;
    // Objects kept by the RTF properties skip the document's own list. If the option is set but
    // FRTFProps is null, the document takes the object after all.
    if (FFormatOptionsEx.contains(wpfStoreWPObjectsInRTFDataProps) && FRTFProps) {
        FRTFProps->AddReferencedObject(object);
        return true;
    }
    // Registering an object twice succeeds without a second entry.
    if (std::find(FReferencedObjects.begin(), FReferencedObjects.end(), object) !=
        FReferencedObjects.end())
        return true;
    // The previous owner drops the object before SetOwnedBy replaces the link that leads to it.
    if (TWPReferencedObjectOwner* old = object->OwnedBy()) old->RemoveReferencedObject(object);
    object->SetOwnedBy(&FObjectOwner);
    FReferencedObjects.push_back(object);
    return true;
}

void TWPRTFDataCollectionBase::RemoveReferencedObject(TWPObject* object) {
    // Only the pointer leaves the list; the object is not deleted, and an unlisted one changes
    // nothing.
    std::erase(FReferencedObjects, object);
}

std::unique_ptr<TWPObject> TWPRTFDataCollectionBase::CreateObjectForExtension(const QString& Name) {
    // The qualifier selects the free function; unqualified, the name would find this one-argument
    // member. The caller owns the result, which is not registered here.
    return verbora::CreateObjectForExtension(this, Name);
}

} // namespace verbora
