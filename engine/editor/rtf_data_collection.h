#pragma once
// TWPRTFDataCollection and TWPRTFDataBlockEd: the classes every document and
// text block of an editor is made of (the editing engine's start-up installs
// them as the run-time classes). They add the coupling to a report engine
// that uses the document as its template, and a few look-ups.
#include "engine/document/document_collection.h"
#include "engine/document/page_kinds.h"
#include "engine/document/text_block.h"
#include "engine/merge/merge_text.h"
#include "platform/string_list.h"

#include <memory>

namespace verbora {

class TWPAbstractSuperMerge;

class TWPRTFDataBlockEd : public TWPRTFDataBlock {
public:
    using TWPRTFDataBlock::TWPRTFDataBlock;
    // The class reference: makes one block of this class for a document.
    static std::unique_ptr<TWPRTFDataBlock> Create(TWPRTFDataCollectionBase& Collection);
    // The merge walk over this block's fields (engine/merge/merge_walk.cpp);
    // true when at least one field changed.
    bool MergeText(void* SenderForCallBack, const TWPMailMergeGetTextEvent& CallBack, bool Readonly,
                   const QString& FieldName, const QString& FieldCommand,
                   TParagraph* StartPar = nullptr, TParagraph* LastPar = nullptr,
                   const TWPMMInsertTextContentsClass& ContentsClass = {},
                   TWPTextObjType MergeObjType = wpobjMergeField, TWPMergeTextOptions Options = {});
    // Set by MergeText when a field removal deleted the paragraph the walk
    // was asked to start at.
    bool _MergeDeletedDestPar = false;
    // The reader's after-load callback for formatted field values.
    virtual void DoMergeAfterLoadText(TWPRTFDataCollectionBase* RTFData, QIODevice* Stream,
                                      TWPCustomTextReader* Reader, bool OnlyBodyText,
                                      TWPRTFDataBlock*& LoadedText);
};

class TWPRTFDataCollection : public TWPRTFDataCollectionBase {
public:
    // A block class that makes plain TWPRTFDataBlock (also the empty one)
    // or TWPRTFDataBlockEd blocks becomes TWPRTFDataBlockEd; any other is
    // kept.
    explicit TWPRTFDataCollection(TWPRTFDataBlockClass ItemClass = {});
    ~TWPRTFDataCollection() override;

    // The block of this document that is Ref, nullptr when Ref is none of
    // them.
    TWPRTFDataBlock* FindObj(const void* Ref) const;
    // Appends the names of all blocks of the kind in document order; with
    // AddObjects every such block with its block (also unnamed ones),
    // without it only the named ones.
    void GetLayerNames(TWPPagePropertyKind kind, kesto::platform::StringList& list,
                       bool AddObjects) const;

    // Tell the report engine that uses this document as its template.
    void InternalEnterBand(TParagraph* Band) override;
    void InternalLeaveBand(TParagraph* Band) override;
};

} // namespace verbora
