#pragma once
// TVerboraUndoObject: the document's undo entry. It keeps a copy of the state
// of a paragraph (or of a whole text block) from before a change and puts it
// back when applied. The target paragraph is found again by its index path in
// the text block, never through a pointer, so an entry still applies after
// the paragraphs it names were destroyed and made again.
#include "engine/model/paragraph.h"
#include "engine/model/undo_stack.h"
#include "engine/model/undo_types.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace verbora {

// Marks of the moment, not of the paragraph's state: an undo entry never
// stores or restores them.
inline constexpr TParProp WPNeverStoredMarks{paprIsSelected, paprCellIsSelected,
                                             paprHasDroppedMarker};

class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPTextObj;
class TWPTextStyle;

// The paragraphs whose state the entries of one open undo level already
// hold, with the kinds of state recorded for each. A later change of such a
// paragraph in that level needs no entry of its own: undoing the level
// applies the entries newest first and so ends with the older state anyway.
// The entries of the level share the run; the newest one hands it on.
struct UndoRun {
    int32_t Level = 0;
    // The tree as the addresses were recorded: once paragraphs are linked or
    // unlinked an address may name another paragraph, and the set starts
    // again.
    uint64_t TreeGeneration = 0;
    std::unordered_map<const TParagraph*, uint32_t> Recorded; // bits by TWPUndoType
};

class TVerboraUndoObject : public TWPUndoObject {
public:
    // The copy paragraph is made on the block's format tables when a block is
    // given; the entry then belongs to the block's document.
    explicit TVerboraUndoObject(TWPRTFDataBlock* RTFData);
    ~TVerboraUndoObject() override;

    void Apply() override;
    // Document entries are never merged.
    bool CanCombine(const TWPUndoObject* NewUndoObject) const override;

    TWPUndoKind Kind() const { return FAKind; }
    // The first kind assigned sticks.
    void SetKind(TWPUndoKind value);
    TWPUndoType Typ() const { return FTyp; }

    TWPRTFDataCollectionBase* FDataCollection = nullptr;
    TWPRTFDataBlock* FRTFDataBlock = nullptr; // identity only; checked with Verify
    TParagraph* FData = nullptr;              // owned
    TParagraph* FDataTree = nullptr;          // owned chain
    std::unique_ptr<TWPTextObj> FObjData;
    std::unique_ptr<TWPTextStyle> FStyleData;
    int32_t FSectionID = 0;
    int32_t FStyleNr = 0;
    // Compared only, never followed.
    const TWPTextStyle* FDestination = nullptr;
    int32_t FRTFDataBlockID = 0;
    int32_t FCPPos = -1;
    int32_t TopOffset = 0;
    TWPUndoType FTyp = wpuUndefined;
    int32_t FirstLevelNr = 0, SecondLevelNr = 0, ChildNr = 0;
    // A paragraph recorded before its removal had no previous sibling: its
    // copy goes back as the first child of the paragraph the path names.
    bool FWasFirstChild = false;
    // Pixel widths of the paragraph.
    int32_t FMinWidth = 0, FMaxWidth = 0, FIsWidth = 0;
    // Set on the entries recorded inside an open undo level.
    std::shared_ptr<UndoRun> FRun;

private:
    TWPUndoKind FAKind = wputNone;
    bool FKindSet = false;
};

} // namespace verbora
