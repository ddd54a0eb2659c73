/*
 * Reads and changes the attributes of one character, and of the paragraph or table cell around it.
 * A character's word holds an index into the document's attribute records plus flag bits of its
 * own; an empty paragraph keeps one such index for itself. Character values set between
 * BeginUpdate and EndUpdate gather in FUpdateCA and reach the word in one write, while paragraph
 * operations take effect at once. Where undo is recorded, it is recorded before the change, and
 * Changed then marks the paragraph for new layout.
 */
#include "engine/document/caret_attr_interface.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/attr_cache.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

namespace verbora {

TWPCursorCharAttrInterface::TWPCursorCharAttrInterface(TWPRTFDataCursor* Cursor, int32_t posinpar,
                                                       TParagraph* WorkPar)
    : FCursor(Cursor), FWorkPar(WorkPar), FWorkPos(posinpar) {}

// The bracket depth and the pending record are kept, so values already gathered go to the new
// position when the bracket ends.
void TWPCursorCharAttrInterface::SetPos(TWPRTFDataCursor* Cursor, TParagraph* WorkPar,
                                        int32_t posinpar) {
    FCursor = Cursor;
    FWorkPar = WorkPar;
    FWorkPos = posinpar;
}

// The caret is looked up anew on each call, so without an explicit paragraph the interface follows
// the cursor as it moves.
TParagraph* TWPCursorCharAttrInterface::CharPar() const {
    if (FWorkPar) return FWorkPar;
    return FCursor ? FCursor->active_paragraph : nullptr;
}

// FWorkPos counts only together with FWorkPar; a position given without a paragraph gives way to
// the caret's.
int32_t TWPCursorCharAttrInterface::CharPos() const {
    if (FWorkPar) return FWorkPos;
    return FCursor ? FCursor->active_posinpar : 0;
}

// The cell is chosen only for the caret and only with FModifyCellsOnly; outside a table the
// paragraph itself stays the target.
TParagraph* TWPCursorCharAttrInterface::TargetPar() const {
    TParagraph* par = CharPar();
    if (!FWorkPar && FModifyCellsOnly && par)
        if (TParagraph* cell = par->Cell()) return cell;
    return par;
}

// The end is exclusive: with CharCount 5, positions 0 to 4 are inside and 5 is not. An empty
// paragraph has no inside position, so callers that support one test CharCount == 0 themselves.
bool TWPCursorCharAttrInterface::InsideText(const TParagraph* par, int32_t pos) {
    return par && pos >= 0 && pos < par->CharCount;
}

TWPRTFProps* TWPCursorCharAttrInterface::RTFProps() const {
    if (!FCursor || !FCursor->RTFDataCollection()) return nullptr;
    return FCursor->RTFDataCollection()->RTFProps();
}

bool TWPCursorCharAttrInterface::IsObject() {
    TParagraph* par = CharPar();
    return par && par->IsCharObject(CharPos());
}

TWPTextObj* TWPCursorCharAttrInterface::GetObject() {
    TParagraph* par = CharPar();
    return par ? par->GetObjectRef(CharPos()) : nullptr;
}

// Also gives 0 when the attribute array is shorter than the text, and for an empty paragraph even
// if that stores an index.
uint32_t TWPCursorCharAttrInterface::CharAttr() {
    TParagraph* par = CharPar();
    const int32_t pos = CharPos();
    if (!InsideText(par, pos) || size_t(pos) >= par->CharAttr.size()) return 0;
    return par->CharAttr[size_t(pos)];
}

// Takes only the index bits of the value; the character's flags survive, and flags passed in are
// dropped. Unlike SetIntValue it records no undo step and bypasses the pending record.
void TWPCursorCharAttrInterface::SetCharAttr(uint32_t value) {
    TParagraph* par = CharPar();
    if (!par) return;
    const int32_t pos = CharPos();
    if (par->CharCount == 0) {
        par->SetLoadedCharAttr(value & WPCharAttrIndexBits);
    } else if (InsideText(par, pos) && par->NeedAttr() && size_t(pos) < par->CharAttr.size()) {
        uint32_t& word = par->CharAttr[size_t(pos)];
        word = (word & WPCharAttrFlagBits) | (value & WPCharAttrIndexBits);
    } else {
        return;
    }
    Changed(par, true);
}

// The record is cleared first, so a failed read leaves it empty. A character without an entry in
// the attribute array is read as index 0.
bool TWPCursorCharAttrInterface::ReadRecord(TWPCharAttr& ca) const {
    ca.Clear();
    TParagraph* par = CharPar();
    TWPRTFProps* props = RTFProps();
    if (!par || !props || !props->Attributes()) return false;
    const int32_t pos = CharPos();
    uint32_t word = 0;
    if (par->CharCount == 0)
        word = par->LoadedCharAttr();
    else if (!InsideText(par, pos))
        return false;
    else if (size_t(pos) < par->CharAttr.size())
        word = par->CharAttr[size_t(pos)];
    return props->Attributes()->GetCharAttr(word & WPCharAttrIndexBits, ca);
}

// On false, Value is left untouched. An empty paragraph answers only from pending values, although
// it has a stored record. ReadRecord is tested before CharCount because its success proves that
// there is a paragraph to ask.
bool TWPCursorCharAttrInterface::GetIntValue(int Index, int32_t& Value) {
    if (Index < 1 || Index > WPCharAttrCodeCount) return false;
    TWPCharAttr ca;
    // Inside an update bracket the pending values are what the character
    // will have, so reads see them.
    if (FReadCA)
        ca = FUpdateCA;
    else if (!ReadRecord(ca) || CharPar()->CharCount == 0)
        return false;
    if (!ca.HasCode(Index)) return false;
    Value = ca.Value(Index);
    return true;
}

// Only the first call in a bracket reads; a second read would overwrite the values gathered since.
// FReadCA is set even if the read fails, and the pending values then start from an empty record.
void TWPCursorCharAttrInterface::LoadUpdateCA() {
    if (FReadCA) return;
    ReadRecord(FUpdateCA);
    FReadCA = true;
}

// Call this before the change, as it saves the paragraph in its present state. Explicit work
// paragraphs are never recorded, nor is anything while the engine's wpActivateUndo option is off.
void TWPCursorCharAttrInterface::RecordUndo(TParagraph* par, TWPUndoType Typ) {
    if (FWorkPar || !par || !FCursor || !FCursor->RTFEngine()) return;
    if (!FCursor->RTFEngine()->EditOptions().contains(wpActivateUndo)) return;
    if (TWPRTFDataCollectionBase* doc = FCursor->RTFDataCollection())
        doc->UndoBufferSaveTo(par, Typ, wputChangeAttributes);
}

// Every change asks for a reformat; mustInit also asks for the paragraph to be initialised again,
// which callers leave out for colours, tab stops and the bare base style number.
void TWPCursorCharAttrInterface::Changed(TParagraph* par, bool mustInit) {
    if (!par) return;
    if (mustInit) par->prop.insert(paprMustInit);
    par->prop.insert(paprMustReformat);
    par->NotifyChanged();
}

// Writes the whole record at once, so several values set in a bracket cost one index lookup and
// one undo step.
bool TWPCursorCharAttrInterface::StoreUpdateCA(TWPUndoType undoType) {
    TParagraph* par = CharPar();
    TWPRTFProps* props = RTFProps();
    if (!par || !props || !props->Attributes()) return false;
    const int32_t pos = CharPos();
    if (par->CharCount == 0) {
        RecordUndo(par, undoType);
        par->SetLoadedCharAttr(uint32_t(props->Attributes()->GetIndex(FUpdateCA)));
    } else if (InsideText(par, pos) && par->NeedAttr() && size_t(pos) < par->CharAttr.size()) {
        RecordUndo(par, undoType);
        // SetCharAttr keeps the flag byte: deletion marks, links and
        // hyphenation points belong to the character, not to its format.
        props->Attributes()->SetCharAttr(par->CharAttr[size_t(pos)], FUpdateCA);
    } else {
        return false;
    }
    Changed(par, true);
    return true;
}

// Only the outermost call drops an old pending record. With two nested calls FLocked goes 0, 1, 2;
// the first EndUpdate brings it to 1 and writes nothing, the second brings it to 0 and stores.
void TWPCursorCharAttrInterface::BeginUpdate() {
    if (FLocked == 0) FReadCA = false;
    ++FLocked;
}

void TWPCursorCharAttrInterface::SetIntValue(int Index, int32_t Value) {
    TParagraph* par = CharPar();
    if (!par) return;
    const int32_t pos = CharPos();
    // An empty paragraph stands for its end mark, whose record it stores.
    if (!InsideText(par, pos) && par->CharCount != 0) return;
    // Codes above the character range are paragraph attributes and are written directly, even
    // inside a bracket.
    if (Index > WPCharAttrCodeCount) {
        par->ASet(uint8_t(Index), Value);
        Changed(par, true);
        return;
    }
    if (Index < 1) return;
    // The word itself stays unchanged until EndUpdate, but the paragraph is already marked as
    // changed.
    if (FLocked > 0) {
        LoadUpdateCA();
        ApplyValue(FUpdateCA, Index, Value);
        Changed(par, true);
        return;
    }
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes()) return;
    if (par->CharCount == 0) {
        RecordUndo(par, wpuReplaceParText);
        // The mask keeps flag bits out, since an empty paragraph has no character they could
        // belong to.
        par->SetLoadedCharAttr(
            props->Attributes()->GetNewIndex(par->LoadedCharAttr(), Index, Value) &
            WPCharAttrIndexBits);
    } else {
        if (!par->NeedAttr() || size_t(pos) >= par->CharAttr.size()) return;
        RecordUndo(par, wpuReplaceParText);
        uint32_t& word = par->CharAttr[size_t(pos)];
        // GetNewIndex answers with the word's own flag byte.
        word = props->Attributes()->GetNewIndex(word, Index, Value);
    }
    Changed(par, true);
}

// Outside a bracket this acts as a small bracket of its own: load, apply, store, then drop the
// record so that the next read comes from the character again.
void TWPCursorCharAttrInterface::SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) {
    TParagraph* par = CharPar();
    if (!par || (!InsideText(par, CharPos()) && par->CharCount != 0)) return;
    LoadUpdateCA();
    ApplyStyles(FUpdateCA, WPSTY_mask, WPSTY_on);
    if (FLocked == 0) {
        StoreUpdateCA(wpuReplaceParText);
        FReadCA = false;
    } else {
        Changed(par, true);
    }
}

// True only when the outermost bracket closes and its pending values were written. A call without
// a matching BeginUpdate returns early, so the depth never falls below 0.
bool TWPCursorCharAttrInterface::EndUpdate() {
    if (FLocked <= 0) return false;
    --FLocked;
    if (FLocked > 0 || !FReadCA) return false;
    const bool res = StoreUpdateCA(wpuReplaceParText);
    FReadCA = false;
    return res;
}

// Character codes are removed by setting -1, which also makes them follow the bracket. The engines
// are told to reformat and repaint only outside a bracket.
void TWPCursorCharAttrInterface::DelIntValue(int Index) {
    if (Index <= WPCharAttrCodeCount) {
        SetIntValue(Index, -1);
    } else if (TParagraph* par = CharPar()) {
        par->ADel(uint8_t(Index));
        Changed(par, true);
    }
    if (FLocked == 0 && FCursor && FCursor->RTFDataCollection()) {
        FCursor->RTFDataCollection()->BroadcastToEngines(WPBROADCAST_REFORMAT);
        FCursor->RTFDataCollection()->BroadcastToEngines(WPBROADCAST_REPAINT);
    }
}

void TWPCursorCharAttrInterface::Clear() {
    if (!FWorkPar && FCursor) FWorkPos = FCursor->active_posinpar;
    TParagraph* par = CharPar();
    // With no attribute words to clear, just the pending record goes; a value set later in the
    // same bracket loads the stored record afresh.
    if (!par || par->CharAttr.empty()) {
        FReadCA = false;
        FUpdateCA.Clear();
        return;
    }
    RecordUndo(par, wpuReplaceParText);
    const int32_t pos = FWorkPar ? FWorkPos : CharPos();
    FUpdateCA.Clear();
    if (FLocked == 0) {
        if (InsideText(par, pos) && size_t(pos) < par->CharAttr.size()) {
            uint32_t& word = par->CharAttr[size_t(pos)];
            // Index 0 remains, along with the character's flags.
            word &= WPCharAttrFlagBits;
            Changed(par, true);
        }
        FReadCA = false;
    } else {
        // Inside a bracket the cleared record is the one the bracket writes:
        // values set after Clear must not be merged into the old record.
        FReadCA = true;
    }
}

// ---------------------------------------------------------------------------
// Paragraph operations

bool TWPCursorCharAttrInterface::AGet(uint8_t WPAT_Code, int32_t& Value) {
    TParagraph* par = TargetPar();
    return par && par->AGet(WPAT_Code, Value);
}

// The pattern of the paragraph setters below: find the target, record undo, change, mark. The
// order matters, because undo must see the old value.
void TWPCursorCharAttrInterface::ASet(uint8_t WPAT_Code, int32_t Value) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    par->ASet(WPAT_Code, Value);
    Changed(par, true);
}

// The result tells style number 0 from having no paragraph, which GetStyle answers with 0 as well.
bool TWPCursorCharAttrInterface::AGetBaseStyle(int32_t& StyleNr) {
    StyleNr = 0;
    TParagraph* par = TargetPar();
    if (!par) return false;
    StyleNr = par->Style();
    return true;
}

void TWPCursorCharAttrInterface::ASetBaseStyle(int32_t StyleNr) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateBaseStyle);
    par->ASetBaseStyle(StyleNr);
    Changed(par, false);
}

void TWPCursorCharAttrInterface::AInc(uint8_t WPAT_Code, int32_t Offset, int32_t MinValue) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    par->AInc(WPAT_Code, Offset, MinValue);
    Changed(par, true);
}

void TWPCursorCharAttrInterface::ASetColor(uint8_t WPAT_Code, TColor Value) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    par->ASetColor(WPAT_Code, Value);
    Changed(par, false);
}

void TWPCursorCharAttrInterface::ASetAdd(uint8_t WPAT_Code, uint32_t Value) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    // The cast changes only the type; the bit pattern of Value arrives as it was.
    par->ASetAdd(WPAT_Code, int32_t(Value));
    Changed(par, true);
}

void TWPCursorCharAttrInterface::ASetDel(uint8_t WPAT_Code, uint32_t Value) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    par->ASetDel(WPAT_Code, int32_t(Value));
    Changed(par, true);
}

void TWPCursorCharAttrInterface::ASetNeutral(uint8_t WPAT_Code, int32_t Value) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    par->ASetNeutral(WPAT_Code, Value);
    Changed(par, true);
}

void TWPCursorCharAttrInterface::ADel(uint8_t WPAT_Code) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateAttr);
    par->ADel(WPAT_Code);
    Changed(par, true);
}

// Tab stops belong to the paragraph of the character: these methods use CharPar, so
// FModifyCellsOnly does not send them to the cell.
int TWPCursorCharAttrInterface::TabstopCount() {
    TParagraph* par = CharPar();
    return par ? par->TabstopCount() : 0;
}

bool TWPCursorCharAttrInterface::TabstopGet(int nr, int32_t& Value, TTabKind& Kind,
                                            TTabFill& FillMode, int32_t& FillColor) {
    TParagraph* par = CharPar();
    // The paragraph's method takes colour, fill and kind in a different order from this one.
    return par && par->TabstopGet(nr, Value, FillColor, FillMode, Kind);
}

bool TWPCursorCharAttrInterface::TabstopAdd(int32_t Value, TTabKind Kind, TTabFill Fill,
                                            int32_t ColorNr) {
    TParagraph* par = CharPar();
    if (!par) return false;
    // Without a work paragraph this is the same paragraph as par; with one, RecordUndo does
    // nothing, so the caret's paragraph is not saved by mistake.
    RecordUndo(FCursor ? FCursor->active_paragraph : nullptr, wpuUpdateAttr);
    const bool res = par->TabstopAdd(Value, Kind, Fill, ColorNr);
    Changed(par, false);
    return res;
}

bool TWPCursorCharAttrInterface::TabstopDelete(int32_t Value) {
    TParagraph* par = CharPar();
    if (!par) return false;
    RecordUndo(FCursor ? FCursor->active_paragraph : nullptr, wpuUpdateAttr);
    const bool res = par->TabstopDelete(Value);
    // The paragraph is marked whatever the result, so a false answer still leads to a reformat.
    Changed(par, false);
    return res;
}

void TWPCursorCharAttrInterface::TabstopMove(int32_t OldValue, int32_t NewValue) {
    TParagraph* par = CharPar();
    if (!par) return;
    RecordUndo(FCursor ? FCursor->active_paragraph : nullptr, wpuUpdateAttr);
    par->TabstopMove(OldValue, NewValue);
    Changed(par, false);
}

void TWPCursorCharAttrInterface::TabstopClear() {
    TParagraph* par = CharPar();
    if (!par) return;
    RecordUndo(FCursor ? FCursor->active_paragraph : nullptr, wpuUpdateAttr);
    par->TabstopClear();
    Changed(par, false);
}

// Unlike ASetBaseStyle this can also clear paragraph and character formatting, and it asks for
// initialisation as well as a reformat.
void TWPCursorCharAttrInterface::SetStyle(int32_t ParStyleNr, bool ClearParStyles,
                                          bool ClearCharStyles) {
    TParagraph* par = TargetPar();
    if (!par) return;
    RecordUndo(par, wpuUpdateBaseStyle);
    par->SetStyle(ParStyleNr, ClearParStyles, ClearCharStyles);
    Changed(par, true);
}

int32_t TWPCursorCharAttrInterface::GetStyle() {
    TParagraph* par = TargetPar();
    return par ? par->Style() : 0;
}

} // namespace verbora
