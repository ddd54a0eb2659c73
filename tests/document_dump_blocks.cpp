/*
 * Turns a whole document into text by writing a head for each block and leaving its paragraphs to
 * DumpBlock, so two documents can be compared as strings.
 */
#include "document_dump.h"

#include "engine/document/document_collection.h"
#include "engine/document/page_kinds.h"
#include "engine/document/text_block.h"

#include <QStringList>

namespace verbora::testing {

QString DumpBlocks(const TWPRTFDataCollectionBase& doc, DumpLevel level) {
    QStringList blocks;
    for (int i = 0; i < doc.Count(); ++i) {
        const TWPRTFDataBlock* b = doc.Items(i);
        QString head = WPPagePropertyKindName(b->Kind()) + QLatin1Char(' ') +
                       WPPagePropertyRangeName(b->Range());
        if (!b->Name().isEmpty()) head += QStringLiteral(" name=") + b->Name();
        blocks << head + QStringLiteral(": ") + DumpBlock(b, level);
    }
    // Line ends stand between blocks, so an empty document gives an empty string.
    return blocks.join(QLatin1Char('\n'));
}

} // namespace verbora::testing
