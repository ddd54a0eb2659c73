// The selection and input operations the link, contents and search
// commands are built on: typing a text, inserting one object, deleting,
// setting and reading the selection, the merge field at the cursor, and
// the stored character attributes.
#include "engine/editor/rtf_edit.h"

#include "engine/document/caret_attr_interface.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

#include <algorithm>
#include <climits>

namespace verbora {

// Passes the editor's code page along, where InputStringW passes 0. It also does not fold line
// ends and requests no reformat itself.
bool TWPCustomRtfEdit::InputString(const QString& Text) {
    if (Text.isEmpty() || !CheckHasBody()) return false;
    return FMemo->InputString(Text, true, FMemo->_CodePage);
}

bool TWPCustomRtfEdit::InputStringW(const QString& Text) {
    if (!CheckHasBody()) return false;
    // A line feed right after a carriage return belongs to it; other line
    // feeds are ordinary characters.
    QString text = Text;
    // "a\r\nb" becomes "a\rb", one break instead of two characters. A single "\n" stays in the
    // text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    // Empty text inserts nothing and gives false, yet the reformat below is still requested.
    const bool done = !text.isEmpty() && FMemo->InputString(text, true, 0);
    DelayedReformat();
    return done;
}

// Returns the new object, or null when there is no body or no current paragraph. The object goes
// into the cursor's paragraph, and a selection is not removed first.
TWPTextObj* TWPCustomRtfEdit::InputNewObject(TWPTextObjType objtype, bool HasClosing,
                                             bool IsClosing, uint32_t CharAttrIndex) {
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* par = cur->active_paragraph;
    if (!par) return nullptr;
    // The undo copy must be taken before the insertion, or undo would bring back a paragraph that
    // already holds the object.
    FMemo->RTFData()->UndoBufferSaveTo(par, wpuReplaceParText, wputInsertObject);
    const int32_t pos = std::clamp(cur->active_posinpar, 0, par->CharCount);
    TWPTextObj* obj = par->InsertNewObject(pos, objtype, HasClosing, IsClosing, CharAttrIndex);
    // In insert mode the cursor steps behind the object, so a second call places its object after
    // the first. In overwrite mode the cursor is not moved.
    if (obj && cur->Inserting()) cur->MoveTo(par, pos + 1, false);
    // Marks the paragraph for a new initialisation before the reformat that follows.
    par->prop.insert(paprMustInit);
    DelayedReformat();
    return obj;
}

// Returns what the cursor's own ClearSelection reports. It stays false when there is no text block
// or when the selection is only some cells of a table outside a clipboard operation.
bool TWPCustomRtfEdit::ClearSelection(bool OverwriteProtection, bool UpdateCursorPosition) {
    TWPRTFDataCursor* cur = TextCursor();
    // A frame line left from sizing with the mouse is switched off, unless the sizing is still
    // going on.
    if (cur && cur->_FMouseSizePar && !FMouseSizeing) {
        FMemo->FShowFrameLine = wpNoFrameLine;
        FMemo->FShowFrameLinePos = 0;
    }
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (!block) return false;
    bool result = false;
    // Read before anything is deleted, as the decision below depends on what the selection holds.
    const TWPSelectionContents contents = cur->SelectionContents();
    // Some cells of a table, not all of it, go only when they are cut.
    const bool someCells =
        contents.contains(wpSelTableCells) && !contents.contains(wpSelCompleteTable);
    if (!someCells || FMemo->_InClipboardOP) {
        const bool undo = block->ActivateUNDO();
        if (EditOptions().contains(wpActivateUndo)) block->SetActivateUNDO(true);
        // Puts the undo setting back when this block ends, also if the deletion throws. Undo is
        // therefore forced on for this deletion only and is restored before the reformat is
        // requested.
        struct RestoreUndo {
            TWPRTFDataBlock* block;
            bool value;
            ~RestoreUndo() { block->SetActivateUNDO(value); }
        } restore{block, undo};
        result = cur->ClearSelection(false, OverwriteProtection, UpdateCursorPosition);
        FMemo->_DBufferIsValid = false;
    }
    DelayedReformat();
    return result;
}

void TWPCustomRtfEdit::SelectParagraph(TParagraph* par) {
    TWPRTFDataCursor* cur = TextCursor();
    if (cur && par) cur->SelectParagraph(par);
}

// The old selection is dropped before the new one is set. With UpdateDisplay false the caller has
// to see to the repaint.
void TWPCustomRtfEdit::SetSelPosLen(int32_t Pos, int32_t len, bool UpdateDisplay) {
    HideSelection();
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return;
    cur->SetSelPosLen(Pos, len);
    if (UpdateDisplay) Repaint();
}

// Both outputs are 0 when there is no cursor, so the result must be checked to tell that from a
// selection at the start.
bool TWPCustomRtfEdit::GetSelPosLen(int32_t& Pos, int32_t& len) {
    Pos = len = 0;
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->GetSelPosLen(Pos, len);
}

QString TWPCustomRtfEdit::SelText() {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !cur->IsSelected()) return QString();
    return cur->GetSelText(FMemo->_CodePage);
}

// Replaces the selection by Value and leaves the inserted text selected. An empty Value only
// deletes.
void TWPCustomRtfEdit::SetSelText(const QString& Value) {
    if (!CheckHasBody()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // Cleared first, so that the test after the deletion sees only a protection met by this call;
    // in that case nothing is typed.
    cur->_SectionIsProtected = false;
    // The deletion leaves the cursor where the selection started.
    if (cur->IsSelected()) ClearSelection(false, true);
    if (cur->_SectionIsProtected) return;
    TWPRTFDataBlock* block = cur->RTFData();
    if (!block || !cur->active_paragraph) return;
    // Measured after the deletion and again after typing. If the cursor goes from 10 to 15, the
    // selection is position 10, length 5. The difference is used instead of Value's size because
    // InputStringW folds line ends.
    const int32_t from = block->GetPosition(cur->active_paragraph, cur->active_posinpar);
    InputStringW(Value);
    const int32_t to = block->GetPosition(cur->active_paragraph, cur->active_posinpar);
    if (to > from) {
        cur->SetSelPosLen(from, to - from);
        // The caret stays where the text ended.
        int32_t at = 0;
        TParagraph* end = block->SetPosition(to, at);
        if (end) cur->MoveTo(end, at, false);
    }
    DelayedReformat();
}

// With a field's tags at 3 and 8, position 3 gives the opening tag itself, position 8 finds it
// through the closing tag, and position 9 gives null because it is already behind the field. With
// onlyinside, an object at the cursor itself is not examined first.
TWPTextObj* TWPCustomRtfEdit::FieldAtCP(bool onlyinside) {
    if (!FMemo->HasData()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* par = cur->active_paragraph;
    if (!par) return nullptr;
    const int32_t pos = cur->active_posinpar;
    // The range test lets callers ask for pos - 1 at the paragraph's start, where -1 simply gives
    // null.
    auto objectAt = [par](int32_t i) -> TWPTextObj* {
        return i >= 0 && i < par->CharCount && par->IsCharObject(i) ? par->GetObjectRef(i)
                                                                    : nullptr;
    };
    if (!onlyinside) {
        if (TWPTextObj* here = objectAt(pos); here && here->ObjType() == wpobjMergeField) {
            if (here->IsClosing()) return here->StartTag();
            if (here->IsOpening()) return here;
        }
    }
    // Checked after the object at the cursor, so between two adjoining fields the second one's
    // opening tag wins.
    if (TWPTextObj* before = objectAt(pos - 1);
        before && before->ObjType() == wpobjMergeField && before->IsClosing())
        return nullptr;
    return OpenCodesAtCP(nullptr, wpobjMergeField);
}

// Returns false when called again while it is still running, since moving and selecting below
// could lead back here.
bool TWPCustomRtfEdit::SelectFieldAtCP(bool IncludingTags, bool PlaceCursorBetweenTags) {
    if (FInSelectFieldAtCP || !FMemo->HasData()) return false;
    FInSelectFieldAtCP = true;
    // The full set is kept for the restore; only the copy loses wpDontSelectCompleteField, which
    // must not act while this selection is made.
    const TWPEditOptionsSet options = FMemo->EditOptions();
    TWPEditOptionsSet without = options;
    without.erase(wpDontSelectCompleteField);
    FMemo->SetEditOptions(without);
    // Gives back the options and the guard flag on every way out from here, including the early
    // return when no complete field is found.
    struct Restore {
        TWPCustomRtfEdit& e;
        TWPEditOptionsSet options;
        ~Restore() {
            e.FMemo->SetEditOptions(options);
            e.FInSelectFieldAtCP = false;
        }
    } restore{*this, options};
    TWPTextObj* opening = FieldAtCP(false);
    TWPTextObj* closing = opening ? opening->EndTag() : nullptr;
    // Leaves before HideSelection, so an existing selection survives when there is no field with
    // both tags.
    if (!opening || !closing || !opening->ParentPar() || !closing->ParentPar()) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* spar = opening->ParentPar();
    TParagraph* epar = closing->ParentPar();
    // With tags at 3 and 8, the selection including them is 3 to 9 and the one for the content
    // alone is 4 to 8. The two tags may stand in different paragraphs.
    const int32_t s = opening->ParentPosInPar(), e = closing->ParentPosInPar();
    if (PlaceCursorBetweenTags) cur->MoveTo(spar, s + 1, false);
    cur->HideSelection();
    if (IncludingTags) {
        cur->SelectFromHere(spar, s);
        cur->SelectToHere(epar, e + 1, false, true);
    } else {
        cur->SelectFromHere(spar, s + 1);
        cur->SelectToHere(epar, e, false, true);
    }
    cur->SetSelectText(false);
    if (PlaceCursorBetweenTags) ShowCursor();
    Invalidate();
    return true;
}

// The stored string is replaced only when there is a current paragraph; a failed call returns an
// empty string and keeps the earlier copy.
QString TWPCustomRtfEdit::CopyAttr() {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !cur->active_paragraph) return QString();
    FCopiedAttr = QString::fromLatin1(cur->CurrentCharAttr()->AGetWPSS());
    return FCopiedAttr;
}

// An empty argument falls back to what CopyAttr stored, and if that is empty too nothing happens.
// The attributes go to the selection if there is one, else to the text typed next.
void TWPCustomRtfEdit::PasteAttr(const QString& atr) {
    const QString text = atr.isEmpty() ? FCopiedAttr : atr;
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || text.isEmpty()) return;
    if (cur->IsSelected())
        cur->SelectedTextAttr()->ASetWPSS(text, true);
    else
        cur->WritingTextAttr()->ASetWPSS(text, true);
    DelayedReformat();
}

} // namespace verbora
