#pragma once
// Shared steps of the editor's table commands: finding the cursor's table
// parts, one undo level per command and undo recording switched off while
// the tree changes (the table was saved as a whole before).
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

namespace verbora::table_commands {

// The nearest enclosing paragraph of the kind (the paragraph itself too).
inline TParagraph* EnclosingOfType(TParagraph* par, TWPParagraphType type) {
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (p->ParagraphType() == type) return p;
    return nullptr;
}

// The table cell that holds `par` (the paragraph itself when it is one).
inline TParagraph* EnclosingCell(TParagraph* par) {
    for (TParagraph* p = par; p; p = p->ParentPar())
        if (p->prop.contains(paprIsTable) && p->ParentPar() &&
            p->ParentPar()->ParagraphType() == wpIsTableRow)
            return p;
    return nullptr;
}

// The last paragraph that holds text inside `par` (itself without children).
inline TParagraph* LastLeaf(TParagraph* par) {
    while (par && par->ChildPar())
        par = par->LastChild();
    return par;
}

// The first paragraph that holds text inside `par`.
inline TParagraph* FirstLeaf(TParagraph* par) {
    while (par && par->ChildPar() &&
           (par->ParagraphType() == wpIsTable || par->ParagraphType() == wpIsTableRow))
        par = par->ChildPar();
    return par;
}

// A cell's width in twips: its own width attribute, else the laid-out
// width (which carries the rounding of the layout's pixels).
inline int32_t CellWidthTw(TParagraph* cell) {
    int32_t w = 0;
    if (cell->AGet(WPAT_COLWIDTH, w) && w > 0) return w;
    return cell->_IsWidthTw();
}

// One undo level for the whole command, only when recording is wanted and
// possible, so that the level is always closed exactly once.
class UndoLevelGuard {
public:
    UndoLevelGuard(TWPRTFDataCollectionBase* doc, bool wanted)
        : FDoc(wanted && doc && !doc->UndoLocked() ? doc : nullptr) {
        if (FDoc) FDoc->StartUndolevel();
    }
    ~UndoLevelGuard() {
        if (FDoc) FDoc->EndUndolevel();
    }
    bool Active() const { return FDoc != nullptr; }
    UndoLevelGuard(const UndoLevelGuard&) = delete;
    UndoLevelGuard& operator=(const UndoLevelGuard&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
};

// Undo recording off; on again on every way out, also through an exception.
class RecordingOff {
public:
    explicit RecordingOff(TWPRTFDataCollectionBase* doc) : FDoc(doc) {
        if (FDoc) FDoc->UndoDisable();
    }
    ~RecordingOff() {
        if (FDoc) FDoc->UndoEnable();
    }
    RecordingOff(const RecordingOff&) = delete;
    RecordingOff& operator=(const RecordingOff&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
};

} // namespace verbora::table_commands
