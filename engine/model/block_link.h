#pragma once
// What a paragraph needs of the text block that holds it. The block class of
// the document layer implements this; the model only calls it, so paragraphs
// do not depend on the document layer. The defaults are the answers of a
// block that has no document: no undo, no cursor, no further blocks.
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace verbora {

class TParagraph;
class TWPRTFProps;
class TWPRTFDataBlock;
class TWPDocumentLink;
class TWPTextObj;
struct TVerboraInplaceEditorAbstractBaseClass;

// Why a node leaves its tree: it is destroyed, or unlinked to live on.
enum class TWPParagraphLeave { Destroyed, Unlinked };

class TWPBlockLink {
public:
    virtual ~TWPBlockLink() = default;

    // The first top-level node. Setting it counts as a change of the tree
    // links (cached paragraph numbers become invalid).
    TParagraph* FirstPar() const { return FFirstPar; }
    void SetFirstPar(TParagraph* par);

    // The block object of the document layer, for the inherited field of
    // attribute sets; nullptr for blocks outside a document.
    virtual TWPRTFDataBlock* AsRTFDataBlock() { return nullptr; }
    // The format tables of the block.
    virtual TWPRTFProps* RTFProps() const = 0;
    // The document, or nullptr.
    virtual TWPDocumentLink* DocumentLink() const { return nullptr; }
    // True when changes of the block are recorded for undo.
    virtual bool UndoActive() const { return false; }
    // The block after this one in the document's order, or nullptr.
    virtual TWPBlockLink* NextBlock() const { return nullptr; }

    // Called before `par` leaves the tree. The cursor moves its dropped text
    // markers that point into `par` to position 0 of `nextInWalk` (which then
    // carries paprHasDroppedMarker) and forgets `par` as active paragraph,
    // selection end or mouse-sizing paragraph; the block forgets `par` as its
    // cached last node and the document as its watched paragraph.
    virtual void ParagraphLeaving(TParagraph* par, TParagraph* nextInWalk, TWPParagraphLeave how) {
        (void)par, (void)nextInWalk, (void)how;
    }
    // Called before the children of `par` are freed: the cursor moves its
    // active paragraph to `par` and selection ends inside to its end.
    virtual void ChildrenFreeing(TParagraph* par) { (void)par; }
    // Dropped text markers in `par` at or after `fromPos` move by `delta`
    // (never below `fromPos` when negative).
    virtual void MoveMarkers(TParagraph* par, int32_t fromPos, int32_t delta) {
        (void)par, (void)fromPos, (void)delta;
    }
    // Dropped text markers in `from` move to `to`, their positions raised by
    // `offset`.
    virtual void MoveMarkersTo(TParagraph* from, TParagraph* to, int32_t offset) {
        (void)from, (void)to, (void)offset;
    }
    // Dropped text markers in `from` at or after `fromPos` move to `to`,
    // their positions reduced by `fromPos`; `to` then carries
    // paprHasDroppedMarker when any moved.
    virtual void MoveMarkersSplit(TParagraph* from, int32_t fromPos, TParagraph* to) {
        (void)from, (void)fromPos, (void)to;
    }
    // The block's undo switch: whether paragraph edits record themselves.
    virtual bool ActivateUNDO() const { return false; }
    virtual void SetActivateUNDO(bool value) { (void)value; }
    // Holds back the text-box change notification while a paragraph is
    // split; the unlock reports the paragraph it is given.
    virtual void LockTextBoxChangeEvent(TParagraph* Par) { (void)Par; }
    virtual void UnlockTextBoxChangeEvent(TParagraph* Par) { (void)Par; }
    // A text object of this block is being unlinked: editors and the cursor
    // let go of it. Called while the object still carries its selection
    // flag (wpobjIsSelected): a selected object makes the document send
    // engine message 1016 with it. The caller clears the flag afterwards.
    virtual void TextObjectUnlinked(TWPTextObj* obj) { (void)obj; }
    // Text-box change notification (the document's event for changed
    // text-box paragraphs).
    virtual int32_t TextBoxChangeLockCount() const { return 0; }
    virtual void AfterChangeTextBoxPar(TParagraph* par, TParagraph* textBoxPar) {
        (void)par, (void)textBoxPar;
    }
    // Creates the in-place editor of class `className` for `cell` through
    // the environment's editor registry.
    virtual void CreateInplaceEditor(TParagraph* cell, const QString& className);
    // The editor class registered as `InplaceClass` with the environment of
    // the block's format tables, or nullptr. A block outside a document
    // knows no environment.
    virtual const TVerboraInplaceEditorAbstractBaseClass*
    FindParEditor(const QString& InplaceClass) const {
        (void)InplaceClass;
        return nullptr;
    }
    // The document's editing engine prepares `par` for formatting: it
    // measures the paragraph (MinWidth, MaxWidth) and clears paprMustInit.
    // A block without a document or engine leaves the paragraph as it is.
    virtual void InitializePar(TParagraph* par) { (void)par; }
    // The document formatter's measure of `par`: true, with the minimum and
    // the natural width, when the document has a formatter.
    virtual bool FormatterMinimumWidth(TParagraph* par, int32_t& minimum, int32_t& maximum) {
        (void)par, (void)minimum, (void)maximum;
        return false;
    }
    // A cell joined (Added) or left the cursor's cell selection: the cursor
    // counts the selected cells and remembers the first and the last.
    virtual void CellSelectionChanged(TParagraph* cell, bool Added) { (void)cell, (void)Added; }
    // Number of the block's style in the paragraph style collection; 0 when
    // the block has none.
    virtual int32_t BlockStyleNr() const { return 0; }
    // Marks every paragraph of the block for reformatting.
    virtual void ReformatAll() {}
    // The formatted pages of the block: their count, and whether the line
    // list of a page holds line `lin` of `par`.
    virtual int32_t PageCount() const { return 0; }
    virtual bool PageListsLine(int32_t page, const TParagraph* par, int32_t lin) const {
        (void)page, (void)par, (void)lin;
        return false;
    }
    // Font size of the document's default attributes, in points.
    virtual double DefaultFontSize() const { return 11.0; }
    // Class names registered with the document (0 = none).
    virtual QString ClassNameOf(int32_t nr) const {
        (void)nr;
        return QString();
    }
    virtual int32_t RegisterClassName(const QString& name) {
        (void)name;
        return 0;
    }

    // Table editing: a cell split off `from` or absorbing it takes over the
    // cursor's cell-selection end when that is `from`; the count of
    // selected cells changes by countDelta.
    virtual void MoveCellSelectionEnd(TParagraph* from, TParagraph* to, int32_t countDelta) {
        (void)from, (void)to, (void)countDelta;
    }
    // Before the paragraphs from `from` on are freed: a caret at or after
    // `from` in document order moves to the end of `par`.
    virtual void CursorToEndWhenAtOrAfter(TParagraph* par, TParagraph* from) {
        (void)par, (void)from;
    }

protected:
    TParagraph* FFirstPar = nullptr;

private:
    friend class TParagraph;
    // What TParagraph::ParNr knows of the numbers of this block's nodes,
    // valid for the tree generation FParNrGeneration (0: nothing yet): the
    // node it answered last with its number, so that a walk in Next order
    // asks each number in one step, and, from the second question in a
    // generation that this cannot answer, every node of the block's walk
    // with its number, ordered by address. The nodes themselves keep no
    // number: a document of millions of paragraphs would pay eight bytes
    // for each of them, while only a few features ask.
    uint64_t FParNrGeneration = 0;
    const TParagraph* FParNrLast = nullptr;
    int32_t FParNrLastNr = 0;
    int32_t FParNrMisses = 0;
    std::vector<std::pair<const TParagraph*, int32_t>> FParNrIndex;
};

} // namespace verbora
