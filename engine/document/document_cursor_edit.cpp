// What text objects and readers ask the document to delete goes through the
// cursor, so that the caret, markers and object pairs are handled as for
// the user's own deletions.
#include "engine/document/document_collection.h"

namespace verbora {

bool TWPRTFDataCollectionBase::ClearTextInbetween(TParagraph* startPar, int32_t startPos,
                                                  TParagraph* endPar, int32_t endPos) {
    if (!FCursor || !startPar || !endPar) return false;
    FCursor->ClearTextInbetween(startPar, startPos, endPar, endPos, false, true);
    // Done by the cursor whatever it answered: the caller must not delete
    // the text a second time.
    return true;
}

} // namespace verbora
