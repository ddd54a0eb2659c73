/*
 * Sets up a document collection whose standard blocks are editor blocks, and links it to a report
 * merge. The constructor passes its block class through a filter before the base class sees it.
 * Band entry and exit are handed on to the merge if there is one, and the destructor tells the
 * merge to let go of the document.
 */
#include "engine/editor/rtf_data_collection.h"

#include "engine/merge/super_merge_abstract.h"

namespace verbora {

namespace {

using BlockFactory = std::unique_ptr<TWPRTFDataBlock> (*)(TWPRTFDataCollectionBase&);

// Plain blocks and editor blocks both become editor blocks: the class of
// a block is told by its class reference, the factory function.
TWPRTFDataCollectionBase::TWPRTFDataBlockClass
EditorBlockClass(TWPRTFDataCollectionBase::TWPRTFDataBlockClass ItemClass) {
    if (!ItemClass) return &TWPRTFDataBlockEd::Create;
    // The target is found only if the class reference holds a plain function pointer; any other
    // callable is kept unchanged, as is a custom factory.
    if (const BlockFactory* f = ItemClass.target<BlockFactory>())
        if (*f == &TWPRTFDataBlock::Create || *f == &TWPRTFDataBlockEd::Create)
            return &TWPRTFDataBlockEd::Create;
    return ItemClass;
}

} // namespace

std::unique_ptr<TWPRTFDataBlock> TWPRTFDataBlockEd::Create(TWPRTFDataCollectionBase& Collection) {
    return std::make_unique<TWPRTFDataBlockEd>(Collection);
}

TWPRTFDataCollection::TWPRTFDataCollection(TWPRTFDataBlockClass ItemClass)
    : TWPRTFDataCollectionBase(EditorBlockClass(std::move(ItemClass))) {}

TWPRTFDataCollection::~TWPRTFDataCollection() {
    // The report engine must not reach into a document that is gone.
    if (TWPAbstractSuperMerge* merge = _InternalSuperMerge) {
        // Cleared before the call, so that ForgetSource no longer finds the merge through this
        // member.
        _InternalSuperMerge = nullptr;
        merge->ForgetSource();
    }
}

// Ref is only compared by address, never read, so it may point to anything.
TWPRTFDataBlock* TWPRTFDataCollection::FindObj(const void* Ref) const {
    if (!Ref) return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == Ref) return Items(i);
    return nullptr;
}

void TWPRTFDataCollection::GetLayerNames(TWPPagePropertyKind kind,
                                         kesto::platform::StringList& list, bool AddObjects) const {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* block = Items(i);
        if (block->Kind() != kind) continue;
        // With objects wanted, unnamed blocks are listed too; a list of names alone leaves them
        // out.
        if (AddObjects)
            list.AddObject(block->Name(), block);
        else if (!block->Name().isEmpty())
            list.Add(block->Name());
    }
}

void TWPRTFDataCollection::InternalEnterBand(TParagraph* Band) {
    if (TWPAbstractSuperMerge* merge = _SuperMerge()) merge->EnterBand(Band);
}

void TWPRTFDataCollection::InternalLeaveBand(TParagraph* Band) {
    if (TWPAbstractSuperMerge* merge = _SuperMerge()) merge->LeaveBand(Band);
}

} // namespace verbora
