// Loading content for a paragraph into a temporary block of the document,
// through the document's own loading of a data block.
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"

namespace verbora {

TWPBlockLink* TWPRTFDataCollectionBase::LoadParagraphContent(QIODevice* Stream,
                                                             const QString& Format,
                                                             uint32_t BaseCharAttr,
                                                             const QString& FileName) {
    if (!Stream) return nullptr;
    return LoadRTFDataBlock(Stream, Format, FileName, BaseCharAttr);
}

void TWPRTFDataCollectionBase::FreeParagraphContent(TWPBlockLink* block) {
    if (TWPRTFDataBlock* b = block ? block->AsRTFDataBlock() : nullptr) DeleteRTFData(b);
}

} // namespace verbora
