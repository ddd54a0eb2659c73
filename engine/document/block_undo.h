#pragma once
// TWPBlockUndoObject: the undo entry of a text block that an operation
// frees (the headers and footers of a letter turned into bands, for
// example). Undoing it makes the block again, at its place among the
// document's blocks, with its kind, range, name, section, settings and a
// copy of its text; redoing frees that block again. The entry belongs to
// the document's undo stack like the paragraph entries, so the freeing
// and the changes of the text around it are undone as one step.
#include "engine/document/page_kinds.h"
#include "engine/model/undo_stack.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace verbora {

class TParagraph;
class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;

class TWPBlockUndoObject : public TWPUndoObject {
public:
    // Records `block` just before the document frees it. Nothing is
    // recorded while the document records nothing.
    static void RecordRemoval(TWPRTFDataCollectionBase* doc, TWPRTFDataBlock* block);

    ~TWPBlockUndoObject() override;
    void Apply() override;
    // Block entries are never merged.
    bool CanCombine(const TWPUndoObject* NewUndoObject) const override;

private:
    TWPBlockUndoObject() = default;
    // An entry that makes `block` again, with a copy of its text.
    static std::unique_ptr<TWPBlockUndoObject> Restoring(TWPRTFDataCollectionBase* doc,
                                                         TWPRTFDataBlock* block);
    // An entry that frees the block of that id again.
    static std::unique_ptr<TWPBlockUndoObject> Removing(TWPRTFDataCollectionBase* doc,
                                                        int32_t blockID);

    TWPRTFDataCollectionBase* FDoc = nullptr;
    // Above 0: this entry frees the block of that id.
    int32_t FRemoveID = 0;
    TWPPagePropertyKind FKind = wpIsBody;
    TWPPagePropertyRange FRange = wpraIgnored;
    QString FName;
    int32_t FSectionID = 0;
    int32_t FStyleNr = 0;
    bool FReadonly = false;
    bool FActivateUNDO = false;
    int FIndex = -1;
    // Owned chain of top-level paragraphs, linked to no block.
    TParagraph* FText = nullptr;
};

} // namespace verbora
