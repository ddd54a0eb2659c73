#pragma once
// TWPRTFDataCursor: the caret and the selection of a document. This holds
// the caret pair, the selection ends, the current block and engine, the lock
// the document sets while loading and the dropped text markers; moving,
// selecting and the attribute views are added to this class.
#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;
class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPRTFEngineBasis;
class TWPTextObj;

// A dropped text marker: a paragraph and a position kept across edits.
struct TWPDroppedTextMarkers {
    TParagraph* par = nullptr;
    int32_t posinpar = 0;
};

class TWPRTFDataCursor {
public:
    explicit TWPRTFDataCursor(TWPRTFDataCollectionBase* Owner) : FOwner(Owner) {}
    TWPRTFDataCursor(const TWPRTFDataCursor&) = delete;
    TWPRTFDataCursor& operator=(const TWPRTFDataCursor&) = delete;

    TWPRTFDataCollectionBase* RTFDataCollection() const { return FOwner; }
    TWPRTFDataBlock* RTFData() const { return FCursorRTFData; }
    // Moves the cursor into a block (nullptr: into none), caret at the start
    // of its first paragraph.
    void SetRTFData(TWPRTFDataBlock* block);
    TWPRTFEngineBasis* RTFEngine() const { return FRTFEngine; }
    void SetRTFEngine(TWPRTFEngineBasis* engine) { FRTFEngine = engine; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }

    // Forgets every paragraph reference: caret, selection ends and markers.
    void ForgetParagraphs();
    // Moves markers, caret and selection ends that point into `par` to
    // `to` (position 0), or forgets them when `to` is nullptr.
    void ParagraphLeaving(TParagraph* par, TParagraph* to);
    // Removes the selection marks.
    void HideSelection();

    // Dropped text markers.
    void PushMarker(TParagraph* par, int32_t posinpar) { FTextMarkers.push_back({par, posinpar}); }
    int32_t MarkerCount() const { return int32_t(FTextMarkers.size()); }
    TWPDroppedTextMarkers Marker(int32_t i) const;
    std::vector<TWPDroppedTextMarkers>& Markers() { return FTextMarkers; }

    // Cells emptied by the last cell-mode clear.
    std::vector<TParagraph*> FClearedParList;
    TWPTextObj* FAssignedSelectedObject = nullptr;

    TParagraph* active_paragraph = nullptr;
    int32_t active_posinpar = 0;
    TParagraph* block_s_par = nullptr;
    int32_t block_s_posinpar = 0;
    TParagraph* block_e_par = nullptr;
    int32_t block_e_posinpar = 0;
    int32_t parblock_count = 0;
    TParagraph* _FMouseSizePar = nullptr;

private:
    TWPRTFDataCollectionBase* FOwner;
    TWPRTFDataBlock* FCursorRTFData = nullptr;
    TWPRTFEngineBasis* FRTFEngine = nullptr;
    bool FLocked = false;
    std::vector<TWPDroppedTextMarkers> FTextMarkers;
};

} // namespace verbora
