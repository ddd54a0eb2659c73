// Merge fields and edit fields through the editor: inserting, listing,
// finding, renaming and deleting them, moving from field to field, tokens
// turned into fields, and the field focus tracking.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"
#include "engine/editor/rtf_edit_rename_p.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/text_finder.h"
#include "engine/model/inplace_editor_list.h"
#include "engine/model/paragraph.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace verbora {

namespace {

// Merge fields are held in the text as pairs of tag objects, an opening and a closing one, with
// the field's text between them. Searches walk the paragraphs by character index, look at opening
// tags only and skip paragraphs that report no merge-field object. Methods that change the
// document or the cursor put protection, insert mode, forms handling or markers back through small
// local guard structs, so early returns are covered too. FieldLocate continues from the hit kept
// in FFieldLocatePar and FFieldLocatePos. The next and previous moves go through EnterFieldAt,
// whose focus event may refuse the move, while DoUpdateFieldFocus compares the cursor with the
// FFocus members of its last run.
constexpr char kListNotInitialized[] = "List must be initialized";
// The display character of new edit fields.
constexpr char16_t kEditFieldDisplayChar = 0x00AB;

// Gives null for an ordinary character and for any position outside 0 to CharCount - 1, so callers
// may pass a cursor position at the paragraph's end without a check of their own.
TWPTextObj* ObjectAt(TParagraph* p, int32_t pos) {
    if (!p || pos < 0 || pos >= p->CharCount || !p->IsCharObject(pos)) return nullptr;
    return p->GetObjectRef(pos);
}

// The closing tag has the type wpobjMergeField as well; asking for the opening one makes a walk
// meet a field once instead of twice.
bool IsFieldStart(const TWPTextObj* obj) {
    return obj && obj->ObjType() == wpobjMergeField && obj->IsOpening();
}

// Looks at the mode only, not at the type, so callers test IsFieldStart first. InputEditField sets
// this mode on both tags.
bool IsEditField(const TWPTextObj* obj) {
    return obj && obj->Mode().contains(wpobjWithinEditable);
}

// Whether the paragraph still belongs to the document. Compares addresses
// only: a remembered paragraph may have been freed.
bool ParagraphInDocument(TWPRTFDataCollectionBase* doc, const TParagraph* par) {
    if (!doc || !par) return false;
    // Goes through the paragraphs of every block, so the cost grows with the document; callers ask
    // only when they hold a remembered paragraph.
    for (int i = 0; i < doc->Count(); ++i)
        for (TParagraph* p = doc->Items(i)->_FFirstPar(); p; p = p->Next())
            if (p == par) return true;
    return false;
}

// Every opening field tag of a walk, in document order.
template <class Fn> void ForEachFieldStart(TParagraph* first, bool global, Fn&& fn) {
    // With global set the walk runs on from block to block, otherwise it ends with the last
    // paragraph of the block that first belongs to. The callback returns false to stop. The next
    // paragraph is read from p after the callbacks, so a callback must not remove the paragraph it
    // is called for.
    for (TParagraph* p = first; p; p = global ? p->globalnext() : p->Next()) {
        if (!p->HasObjects(false, TWPTextObjTypes{wpobjMergeField})) continue;
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* obj = ObjectAt(p, i); IsFieldStart(obj))
                if (!fn(obj)) return;
    }
}

// Keeps the low 24 bits of the attribute entry: 0x0100002A gives 0x2A. A position without an
// entry, such as one at the paragraph's end, gives 0.
uint32_t AttrIndexAt(const TParagraph* p, int32_t pos) {
    return pos >= 0 && size_t(pos) < p->CharAttr.size() ? p->CharAttr[size_t(pos)] & 0x00FFFFFFu
                                                        : 0;
}

// One tag of a merge-field pair put straight into the paragraph: unlike the
// object manager's insertion it asks for no reformat of the whole text, so
// that many tokens cost what their paragraphs cost.
TWPTextObj* InsertFieldTag(TParagraph* par, int32_t at, bool closing, const QString& name,
                           uint32_t attr) {
    auto obj = std::make_unique<TWPTextObj>();
    obj->SetObjType(wpobjMergeField);
    obj->SetName(name);
    TWPTextObjModes mode = obj->Mode();
    // A field tag is always one half of a pair; exactly one of the opening and closing modes goes
    // with wpobjUsedPairwise.
    mode.insert(wpobjUsedPairwise);
    mode.insert(closing ? wpobjIsClosing : wpobjIsOpening);
    obj->SetMode(mode);
    // CharCount itself is allowed and appends the tag behind the last character.
    at = std::clamp(at, 0, par->CharCount);
    TWPTextObj* inserted = obj.release();
    par->Insert(at, inserted, attr);
    // The parent paragraph tells whether the insertion took place. If it did not, the object still
    // belongs to this function and is deleted here; after a success it belongs to the paragraph.
    if (inserted->ParentPar() != par) {
        delete inserted;
        return nullptr;
    }
    // The object's place in the character array gets the code for its side of the pair, so this
    // must follow the insertion at the same clamped index.
    par->CharItem[size_t(at)] = closing ? WPObjCharClosing : WPObjCharOpening;
    // Marks just this paragraph as needing to be set up again; the callers ask for the delayed
    // reformat once, after all their tags.
    par->prop.insert(paprMustInit);
    return inserted;
}

} // namespace

// Decides how the moves behave: while this holds, the next and previous moves stop at edit fields
// only, and the cursor is put behind the opening tag instead of in front of it.
bool TWPCustomRtfEdit::InFormCompletion() const {
    return FMemo && FMemo->ProtectedProp().contains(ppAllExceptForEditFields);
}

// ---------------------------------------------------------------------------
// Inserting
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::InputMergeField(const QString& FieldName, const QString& DisplayText,
                                              const QString& Command, int32_t format,
                                              char16_t DisplayChar) {
    // The answer is not used: fields go in also where typing may not.
    Changing();
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    const bool inserting = cur->Inserting();
    // Protection is off for the whole insertion, and insert mode is forced so that the display
    // text does not overwrite the closing tag or the text behind the field.
    FMemo->DisableProtection();
    cur->SetInserting(true);
    StartUndolevel();
    // Undo level, protection, insert mode and the change report are put
    // back also when the insertion throws.
    struct Finish {
        TWPCustomRtfEdit* e;
        bool inserting;
        ~Finish() {
            e->EndUndolevel();
            e->FMemo->EnableProtection();
            if (e->FMemo->HasData()) e->FMemo->Cursor()->SetInserting(inserting);
            e->ChangeApplied();
            e->DelayedReformat();
        }
    } finish{this, inserting};
    // A selection ends up between the two tags. The cursor is left behind the opening tag, which
    // is what makes the InputString call below write into the field and not behind it.
    TWPTextObj* field =
        InputCodeInner(wpobjMergeField, FieldName, Command,
                       TWPInputCodeOptions{wpinpWrapSelectedText, wpinpPlaceCursorAfterStart});
    // The guard above still runs on this return, so protection and insert mode are put back
    // although no field was made.
    if (!field) return nullptr;
    field->SetIParam(format);
    field->SetParams(DisplayText);
    field->SetCParam(DisplayChar);
    if (!DisplayText.isEmpty()) FMemo->InputString(DisplayText, true, FMemo->_CodePage);
    // Without a selection this steps over the closing tag. With the opening tag at 5 and the text
    // "Name" at 6 to 9, the cursor stands at 10, on the closing tag, and moves on to 11.
    cur->MoveNext(1);
    return field;
}

// Differs from InputMergeField in that a selection is not wrapped, both tags are marked as
// editable, and the caller chooses whether the cursor stays in the field.
TWPTextObj* TWPCustomRtfEdit::InputEditField(const QString& FieldName, const QString& DisplayText,
                                             bool PlaceCaret, const QString& Command,
                                             int32_t format) {
    Changing();
    // The editor may hold no data yet, and then there is no cursor to read. Insert mode is taken
    // as on in that case, and this is the value the guard sets at the end.
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    const bool inserting = cur ? cur->Inserting() : true;
    FMemo->DisableProtection();
    if (cur) cur->SetInserting(true);
    struct Finish {
        TWPCustomRtfEdit* e;
        bool inserting;
        ~Finish() {
            e->FMemo->EnableProtection();
            if (e->FMemo->HasData()) e->FMemo->Cursor()->SetInserting(inserting);
            e->ChangeApplied();
            e->DelayedReformat();
        }
    } finish{this, inserting};
    TWPTextObj* field = InputCodeInner(wpobjMergeField, FieldName, Command,
                                       TWPInputCodeOptions{wpinpPlaceCursorAfterStart});
    if (!field) return nullptr;
    // Fetched again because cur is null when the editor had no data on entry; a field was
    // inserted, so there is a cursor now.
    cur = FMemo->Cursor();
    field->SetIParam(format);
    field->SetParams(DisplayText);
    field->SetCParam(kEditFieldDisplayChar);
    // Both tags carry the mark, so it can be read from either end of the field. A missing end tag
    // is passed over.
    for (TWPTextObj* tag : {field, field->EndTag()}) {
        if (!tag) continue;
        TWPTextObjModes mode = tag->Mode();
        mode.insert(wpobjWithinEditable);
        tag->SetMode(mode);
    }
    if (!DisplayText.isEmpty()) FMemo->InputString(DisplayText, true, FMemo->_CodePage);
    // With PlaceCaret the cursor stays in front of the closing tag, ready for typing into the
    // field; otherwise it steps out behind the tag.
    if (!PlaceCaret) cur->MoveNext(1);
    return field;
}

// ---------------------------------------------------------------------------
// Deleting
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DeleteFields() {
    // Only the tags go; the text of the fields stays in the document.
    DeleteField(QLatin1String(kAllNames), false);
}

int32_t TWPCustomRtfEdit::DeleteField(const QString& AName, bool Contents) {
    return CodeDeletePairs(wpobjMergeField, AName, Contents);
}

// Works in two ways. With Contents, one pair at a time is selected and cleared through the cursor,
// and the tags are listed anew each round because clearing a field also takes the fields nested in
// it. Without Contents, the tag characters are cut straight out of their paragraphs, from one
// list.
int32_t TWPCustomRtfEdit::CodeDeletePairs(TWPTextObjType ObjType, const QString& AName,
                                          bool Contents) {
    Changing();
    int32_t count = 0;
    if (!FMemo->HasData()) return 0;
    struct Finish {
        TWPCustomRtfEdit* e;
        ~Finish() {
            e->DelayedReformat();
            e->ChangeApplied();
        }
    } finish{this};
    TWPRTFDataCursor* cur = FMemo->Cursor();
    if (Contents) {
        // A marker instead of a stored position, since the deletions shift the text. Back is
        // declared after Finish and so runs before it: the cursor is home again before the
        // reformat and the change report.
        const int32_t marker = cur->DropMarker();
        struct Back {
            TWPRTFDataCursor* cur;
            int32_t marker;
            ~Back() { cur->GotoMarker(true, marker); }
        } back{cur, marker};
        // Each round removes one pair; a pair that cannot go (protected
        // text) ends the loop instead of being tried forever.
        for (;;) {
            auto list = CodeListTags(ObjType, AName, false);
            TWPTextObj* opening = nullptr;
            // Takes the first entry that has a closing tag; an opening tag without a partner is
            // skipped and does not keep the loop going.
            for (int32_t i = 0; i < list->Count() && !opening; ++i)
                if (list->GetAClosing(i)) opening = list->GetAItem(i);
            if (!opening || !CodeSelectText(opening, true)) break;
            const int32_t before = list->Count();
            cur->ClearSelection(false, true, true);
            // The list must have become shorter, or the round did not succeed. The count is one
            // per round, so an outer field removed together with a nested one adds 1, not 2.
            if (CodeListTags(ObjType, AName, false)->Count() >= before) break;
            ++count;
        }
        return count;
    }
    auto list = CodeListTags(ObjType, AName, false);
    // Runs from the last entry to the first. Positions are asked from the tags when their turn
    // comes, not stored beforehand, so earlier deletions cannot make them stale.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        TWPTextObj* opening = list->GetAItem(i);
        TWPTextObj* closing = list->GetAClosing(i);
        if (!opening || !closing) continue;
        // The closing tag first: in one paragraph it stands behind the
        // opening one.
        TParagraph* epar = closing->ParentPar();
        TParagraph* spar = opening->ParentPar();
        if (!epar || !spar) continue;
        // Read before the closing tag is cut and still right afterwards: with tags at 3 and 9 in
        // one paragraph, removing 9 leaves the opening tag at 3.
        const int32_t spos = opening->ParentPosInPar();
        epar->DeleteChars(closing->ParentPosInPar(), 1);
        spar->DeleteChars(spos, 1);
        ++count;
    }
    return count;
}

// Removes the field at the cursor with its text, even in protected text. Returns false, with
// nothing changed, when there is no field or when one of its tags has no partner or no paragraph.
bool TWPCustomRtfEdit::DeleteFieldAtCP() {
    if (!FMemo->HasData()) return false;
    FMemo->DisableProtection();
    struct Restore {
        TWPRTFEnginePaint* memo;
        ~Restore() { memo->EnableProtection(); }
    } restore{FMemo.get()};
    TWPTextObj* opening = FieldAtCP(false);
    TWPTextObj* closing = opening ? opening->EndTag() : nullptr;
    if (!opening || !closing || !opening->ParentPar() || !closing->ParentPar()) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->HideSelection();
    cur->SelectFromHere(opening->ParentPar(), opening->ParentPosInPar());
    // The selection ends in front of the given position, hence the + 1: a closing tag at 9 is
    // included only when the selection runs to 10.
    cur->SelectToHere(closing->ParentPar(), closing->ParentPosInPar() + 1, false, false);
    cur->ClearSelection(false, true, true);
    DelayedReformat();
    cur->HideSelection();
    return true;
}

// ---------------------------------------------------------------------------
// Reading and listing
// ---------------------------------------------------------------------------

QString TWPCustomRtfEdit::FieldReadText(const QString& FieldName) {
    // The first field of that name in the whole document wins. An empty result can mean a missing
    // field as well as an empty one; FieldExists tells them apart.
    QString text;
    if (!FMemo->HasData()) return text;
    ForEachFieldStart(FMemo->RTFData()->FirstPar(), true, [&](TWPTextObj* obj) {
        if (!obj->CompareName(FieldName)) return true;
        text = obj->EmbeddedText();
        return false;
    });
    return text;
}

bool TWPCustomRtfEdit::FieldExists(const QString& FieldName) {
    bool found = false;
    if (!FMemo->HasData()) return false;
    ForEachFieldStart(FMemo->RTFData()->FirstPar(), true, [&](TWPTextObj* obj) {
        found = obj->CompareName(FieldName);
        // Returning false on a hit ends the walk, so found keeps the true value and is not
        // overwritten by the next field.
        return !found;
    });
    return found;
}

namespace {
// The first paragraph of a listing: the whole document, or the displayed
// block (else the active one).
TParagraph* ListStart(TWPRTFEnginePaint* memo, TWPCustomRtfEdit* edit, bool all) {
    // A null start is a valid answer: the walks then do nothing and the listing comes out empty.
    if (!memo->HasData()) return nullptr;
    if (all) return memo->RTFData()->FirstPar();
    TWPRTFDataBlock* block = memo->DisplayedText() ? memo->DisplayedText() : edit->GetActiveText();
    return block ? block->_FFirstPar() : nullptr;
}
} // namespace

void TWPCustomRtfEdit::FieldGetNames(kesto::platform::StringList* list, bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    ForEachFieldStart(ListStart(FMemo.get(), this, FromAllBlock), FromAllBlock,
                      [&](TWPTextObj* obj) {
                          // Fields without a name are left out. A name is handed to the list once
                          // per field that has it, with no check for repeats here.
                          if (!obj->Name().isEmpty()) list->Add(obj->Name());
                          return true;
                      });
}

void TWPCustomRtfEdit::FieldGetList(TWPTextObjList* list, bool FromAllBlock,
                                    const QString& NameStartWith) {
    if (!list) return;
    list->Clear();
    ForEachFieldStart(ListStart(FMemo.get(), this, FromAllBlock), FromAllBlock,
                      [&](TWPTextObj* obj) {
                          // The prefix is compared with case. An empty prefix matches every field,
                          // and one longer than the name matches none. The list receives the
                          // document's own objects, not copies.
                          if (obj->Name().left(NameStartWith.size()) == NameStartWith)
                              list->Add(obj);
                          return true;
                      });
}

void TWPCustomRtfEdit::TextObjectsGetList(TWPTextObjList* list, TWPTextObjType ObjTyp,
                                          bool FromAllBlock) {
    if (!list) return;
    list->Clear();
    for (TParagraph* p = ListStart(FMemo.get(), this, FromAllBlock); p;
         p = FromAllBlock ? p->globalnext() : p->Next()) {
        if (!p->HasObjects(false, TWPTextObjTypes{ObjTyp})) continue;
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* obj = ObjectAt(p, i);
                obj && obj->ObjType() == ObjTyp && !obj->IsClosing())
                list->Add(obj);
    }
}

namespace {
// The walk's callback that lists every in-place editor it meets.
auto AddToEditorList(TWPInplaceEditorList* list) {
    // Appends without clearing the list first, so the results of several InplaceEditorGetList
    // calls add up unless the caller empties it. The field listings above do clear theirs.
    return [list](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph* par, TWPTextObj* obj,
                  int32_t posinpar, TVerboraInplaceEditorAbstractBase* editor, void*) {
        TWPInplaceEditorListItem* item = list->Add();
        item->Editor = editor;
        item->TextObject = obj;
        item->Par = par;
        item->PosInPar = posinpar;
    };
}
} // namespace

void TWPCustomRtfEdit::InplaceEditorGetList(TWPInplaceEditorList* list, bool ParInplace,
                                            bool ObjInplace, bool FromAllBlock,
                                            TWPLoopAllInplaceEditorModes Modes,
                                            int32_t GroupFilter) {
    // A missing list is an error here, even when the editor has no data, whereas the field
    // listings just return.
    if (!list) throw kesto::platform::EWPException(QLatin1String(kListNotInitialized));
    if (!FMemo->HasData()) return;
    TWPRTFDataBlock* only = nullptr;
    if (!FromAllBlock) {
        only = FMemo->DisplayedText() ? FMemo->DisplayedText() : GetActiveText();
        // Must return here: a null block is what the call below passes to mean all blocks, so
        // going on would list the whole document instead of nothing.
        if (!only) return;
    }
    FMemo->RTFData()->LoopAllInplaceEditor(nullptr, ParInplace, ObjInplace, AddToEditorList(list),
                                           only, nullptr, Modes, GroupFilter);
}

void TWPCustomRtfEdit::InplaceEditorGetList(TWPInplaceEditorList* list, bool ParInplace,
                                            bool ObjInplace, TParagraph* InParagraph,
                                            TWPLoopAllInplaceEditorModes Modes,
                                            int32_t GroupFilter) {
    if (!list) throw kesto::platform::EWPException(QLatin1String(kListNotInitialized));
    // A null paragraph must not reach the walk, because the overload above passes null there for a
    // listing that is not limited to one paragraph.
    if (!FMemo->HasData() || !InParagraph) return;
    FMemo->RTFData()->LoopAllInplaceEditor(nullptr, ParInplace, ObjInplace, AddToEditorList(list),
                                           nullptr, InParagraph, Modes, GroupFilter);
}

int32_t TWPCustomRtfEdit::FieldRename(const QString& OldName, const QString& NewName,
                                      bool FromAllBlocks, bool CaseSensitive) {
    // Both tags take the name; the fields are counted by their opening tag.
    const int32_t count = RenameObjects(*this, wpobjMergeField, OldName, NewName, FromAllBlocks,
                                        CaseSensitive, RenameCount::Pairs);
    // Only a real renaming is reported as a change; a call that matches no field leaves the
    // document's state alone.
    if (count > 0) SaveChanging();
    return count;
}

// A tag standing exactly at the position is preferred to the field around it, so the result may be
// a closing tag. Only when there is none is the surrounding field looked up.
TWPTextObj* TWPCustomRtfEdit::FieldGetInPar(TParagraph* par, int32_t posinpar) {
    if (!par || posinpar < 0) return nullptr;
    if (TWPTextObj* here = ObjectAt(par, posinpar);
        here && here->ObjType() == wpobjMergeField && (here->IsOpening() || here->IsClosing()))
        return here;
    return CodeInsideOf(par, posinpar, wpobjMergeField);
}

QString TWPCustomRtfEdit::FieldGetNameInPar(TParagraph* par, int32_t posinpar) {
    TWPTextObj* field = FieldGetInPar(par, posinpar);
    return field ? field->Name() : QString();
}

QString TWPCustomRtfEdit::CurrentEditField() {
    TWPTextObj* field = FieldAtCP(false);
    return field ? field->Name() : QString();
}

bool TWPCustomRtfEdit::FieldAtCP(TWPTextObj*& aField) {
    // Written on failure too, so a pointer the caller held before the call does not survive as a
    // false hit.
    aField = FieldAtCP(InFormCompletion());
    return aField != nullptr;
}

// ---------------------------------------------------------------------------
// Finding and moving
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::FieldLocate(const QString& FieldName, const QString& fieldcommand,
                                          bool FromStart, TWPFieldLocateOptions Modes) {
    // Returns the opening tag of the next match or null. With wplocDontMoveCursor, repeated calls
    // step from hit to hit by the remembered place alone; otherwise the cursor itself is the
    // starting point.
    if (!FMemo->HasData()) return nullptr;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    const bool global = Modes.contains(wplocGlobalSearch);
    const bool stay = Modes.contains(wplocDontMoveCursor);
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // Done before the remembered paragraph is used in any way. If it has left the document, a
    // search that keeps the cursor still begins again at the start.
    if (FFieldLocatePar && !ParagraphInDocument(doc, FFieldLocatePar)) FFieldLocatePar = nullptr;
    TParagraph* p = nullptr;
    int32_t pos = 0;
    if (FromStart || (stay && !FFieldLocatePar)) {
        p = global ? doc->FirstPar() : ActiveFirstPar();
        FFieldLocatePar = nullptr;
        FFieldLocatePos = -1;
    } else if (stay) {
        p = FFieldLocatePar;
        // One behind the last hit: after a field found at 4 the search starts at 5 and so cannot
        // return the same tag again.
        pos = FFieldLocatePos + 1;
    } else {
        p = cur->active_paragraph;
        pos = cur->active_posinpar + 1;
    }
    // The start position counts for the first paragraph only; every later one is searched from 0.
    for (; p; p = global ? p->globalnext() : p->Next(), pos = 0) {
        if (!p->HasObjects(false, TWPTextObjTypes{wpobjMergeField})) continue;
        for (int32_t i = std::max(pos, 0); i < p->CharCount; ++i) {
            TWPTextObj* obj = ObjectAt(p, i);
            if (!IsFieldStart(obj)) continue;
            if (Modes.contains(wplocIgnoreEditFields) && IsEditField(obj)) continue;
            // An empty name or command sets no condition. When both are given, both must match.
            if (!FieldName.isEmpty() && !obj->CompareName(FieldName)) continue;
            if (!fieldcommand.isEmpty() && !obj->CompareSource(fieldcommand)) continue;
            if (!stay) {
                cur->HideSelection();
                cur->MoveTo(p, i, true, false);
            }
            // Kept in both modes, so a search that moved the cursor can be continued by one that
            // does not. A search that runs out leaves the last hit in place, and FromStart is
            // needed to begin anew.
            FFieldLocatePar = p;
            FFieldLocatePos = i;
            return obj;
        }
    }
    return nullptr;
}

void TWPCustomRtfEdit::FinishFieldMove() {
    if (EditOptionsEx().contains(wpRepaintOnFieldMove)) Invalidate();
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->GetCharAttr();
    // While the editor is locked the move is complete but the caret is not shown.
    if (FLocked == 0) ShowCursor();
}

// Stays within the active text and raises no focus events, so the move cannot be refused. Unlike
// MoveToNextField it begins at the cursor's own position: a matching tag right there is found
// again.
bool TWPCustomRtfEdit::MoveToField(const QString& FieldName, bool from_start) {
    if (!FMemo->HasData()) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->DisableForms();
    struct Forms {
        TWPRTFDataCursor* cur;
        ~Forms() { cur->EnableForms(); }
    } forms{cur};
    TParagraph* p = from_start ? ActiveFirstPar() : cur->active_paragraph;
    int32_t pos = from_start ? 0 : cur->active_posinpar;
    for (; p; p = p->Next(), pos = 0) {
        if (!p->HasObjects(false, TWPTextObjTypes{wpobjMergeField})) continue;
        for (int32_t i = std::max(pos, 0); i < p->CharCount; ++i) {
            TWPTextObj* obj = ObjectAt(p, i);
            if (!IsFieldStart(obj) || !obj->CompareName(FieldName)) continue;
            cur->HideSelection();
            // A tag at 7 puts the cursor at 7 normally and at 8, inside the field, in form
            // completion.
            cur->MoveTo(p, InFormCompletion() ? i + 1 : i, true, false);
            FinishFieldMove();
            return true;
        }
    }
    return false;
}

// The cursor is moved before the event, so the handler already finds it at the field. A refusal
// brings it back to its old place and returns false, and the callers then give up the search.
bool TWPCustomRtfEdit::EnterFieldAt(TParagraph* par, int32_t pos, TWPTextObj* field,
                                    bool forms_mode) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TParagraph* const oldPar = cur->active_paragraph;
    const int32_t oldPos = cur->active_posinpar;
    cur->HideSelection();
    cur->MoveTo(par, pos, true, false);
    bool abort = false;
    DoEditFieldFocus(field->Name(), true, field, abort);
    if (abort) {
        // Refused: the cursor goes back to where it was.
        if (oldPar) cur->MoveTo(oldPar, oldPos, true, false);
        return false;
    }
    // In form completion the cursor stands inside the field.
    if (forms_mode) cur->MoveTo(par, pos + 1, true, false);
    FinishFieldMove();
    return true;
}

QString TWPCustomRtfEdit::MoveToNextField(bool from_start) {
    if (!FMemo->HasData()) return QString();
    TWPRTFDataCursor* cur = FMemo->Cursor();
    if (!cur->active_paragraph) return QString();
    cur->DisableForms();
    struct Forms {
        TWPRTFDataCursor* cur;
        ~Forms() { cur->EnableForms(); }
    } forms{cur};
    const bool forms_mode = InFormCompletion();
    // The field being left is told first and may refuse, which ends the move before the cursor has
    // changed. This event comes before the search and is therefore raised even when no further
    // field exists.
    if (TWPTextObj* current = FieldAtCP(false)) {
        bool abort = false;
        DoEditFieldFocus(current->Name(), false, current, abort);
        if (abort) return QString();
    }
    TParagraph* p = from_start ? ActiveFirstPar() : cur->active_paragraph;
    // Starting one behind the cursor keeps a tag at the cursor from being found again.
    int32_t pos = from_start ? 0 : cur->active_posinpar + 1;
    for (; p; p = p->Next(), pos = 0) {
        if (!p->HasObjects(false, TWPTextObjTypes{wpobjMergeField})) continue;
        for (int32_t i = std::max(pos, 0); i < p->CharCount; ++i) {
            TWPTextObj* obj = ObjectAt(p, i);
            if (!IsFieldStart(obj) || (forms_mode && !IsEditField(obj))) continue;
            // A refused entry is not followed by a try at the next field. The caller gets an empty
            // string, the same as when no field is left.
            if (!EnterFieldAt(p, i, obj, forms_mode)) return QString();
            return obj->Name();
        }
    }
    return QString();
}

QString TWPCustomRtfEdit::MoveToPreviousField(bool from_end) {
    if (!FMemo->HasData()) return QString();
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->DisableForms();
    struct Forms {
        TWPRTFDataCursor* cur;
        ~Forms() { cur->EnableForms(); }
    } forms{cur};
    const bool forms_mode = InFormCompletion();
    TParagraph* p = nullptr;
    int32_t pos = 0;
    if (from_end) {
        p = ActiveFirstPar();
        while (p && p->Next())
            p = p->Next();
        // Becomes -1 for an empty last paragraph; the inner loop then does not run and the walk
        // goes on to the one before.
        pos = p ? p->CharCount - 1 : 0;
    } else if (TWPTextObj* current = FieldAtCP(false); current && current->ParentPar()) {
        // The field the cursor is in, or at, is passed over.
        p = current->ParentPar();
        // Searching back from the cursor would meet the current field's own tag first: with the
        // tag at 4 and the cursor at 9, the search starts at 3 instead of 8.
        pos = current->ParentPosInPar() - 1;
    } else {
        p = cur->active_paragraph;
        pos = cur->active_posinpar - 1;
    }
    // Each earlier paragraph is searched from its last character. The test of p is needed because
    // prev() gives null in front of the first one.
    for (; p; p = p->prev(), pos = p ? p->CharCount - 1 : 0) {
        for (int32_t i = std::min(pos, p->CharCount - 1); i >= 0; --i) {
            TWPTextObj* obj = ObjectAt(p, i);
            if (!IsFieldStart(obj) || (forms_mode && !IsEditField(obj))) continue;
            if (!EnterFieldAt(p, i, obj, forms_mode)) return QString();
            return obj->Name();
        }
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::ReplaceTokens(const QString& opening, const QString& closing,
                                        const QString& FieldPreText) {
    // Turns each opening + name + closing in the active text into a field named FieldPreText +
    // name and returns how many were made. The name stays in the text as the field's content.
    if (!FMemo->HasData() || opening.isEmpty() || closing.isEmpty()) return 0;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    if (!cur->RTFData()) return 0;
    TWPTextFinder* finder = cur->Finder();
    // The finder's own settings are put back afterwards; those that would
    // narrow the token search are off meanwhile.
    struct FinderState {
        TWPTextFinder* f;
        bool DontIgnoreObjects = f->DontIgnoreObjects, WholeWord = f->WholeWord,
             EndAtWord = f->EndAtWord, EndAtSpace = f->EndAtSpace;
        char16_t endChar = f->endChar;
        ~FinderState() {
            // The wildcard goes back to the asterisk and not to a saved value; the other settings
            // return to what they were.
            f->WildCard = u'*';
            f->DontIgnoreObjects = DontIgnoreObjects;
            f->WholeWord = WholeWord;
            f->EndAtWord = EndAtWord;
            f->EndAtSpace = EndAtSpace;
            f->endChar = endChar;
        }
    } state{finder};
    // A control character serves as wildcard so that an asterisk within the delimiters is searched
    // for as itself.
    finder->WildCard = u'\x01';
    finder->DontIgnoreObjects = true;
    finder->WholeWord = finder->EndAtWord = finder->EndAtSpace = false;
    finder->endChar = 0;

    const bool hadSelection = cur->IsSelected();
    // Markers are used because each replacement shifts the text behind it: "<<Name>>" takes 8
    // places, the field made from it 6. The value -1 stands for no selection.
    const int32_t cursorMarker = cur->DropMarker();
    const int32_t selStart = hadSelection ? cur->DropMarkerAtSelStart() : -1;
    const int32_t selEnd = hadSelection ? cur->DropMarkerAtSelEnd() : -1;
    cur->HideSelection();
    struct Restore {
        TWPCustomRtfEdit* e;
        TWPRTFDataCursor* cur;
        int32_t cursorMarker, selStart, selEnd;
        ~Restore() {
            // Selecting between the two markers restores the selection, so the cursor marker is
            // only removed then. Without a selection the cursor goes back to its own marker.
            if (selStart >= 0 && selEnd >= 0) {
                cur->SelectMarker(selStart, selEnd);
                cur->CollectMarker(selEnd);
                cur->CollectMarker(selStart);
                cur->CollectMarker(cursorMarker);
            } else {
                cur->GotoMarker(true, cursorMarker);
            }
            e->DelayedReformat();
        }
    } restore{this, cur, cursorMarker, selStart, selEnd};

    int32_t count = 0;
    finder->ToStart();
    finder->FindString = opening + QChar(u'\x01') + closing;
    const int32_t closeLen = int32_t(closing.size()), openLen = int32_t(opening.size());
    while (finder->Next()) {
        TParagraph* par = finder->FoundParagraph();
        const int32_t P = finder->FoundPosInPar();
        const int32_t len = finder->FoundEndPosInPar() - P;
        // A match that ends in another paragraph, or is too short to hold both delimiters, stops
        // the run; the count so far is returned.
        if (!par || finder->FoundEndParagraph() != par || len < openLen + closeLen) break;
        // From the characters themselves: the text form leaves objects out.
        QString name;
        for (int32_t i = P + openLen; i < P + len - closeLen; ++i)
            name += QChar(par->CharItem[size_t(i)]);
        // For "<<Name>>" found at 10, len is 8 and closeAt 16. The closing side is replaced first,
        // so P and the name's places stay valid. At the end the opening tag is at 10, the name at
        // 11 to 14 and the closing tag at 15.
        const int32_t closeAt = P + len - closeLen;
        // Each tag takes the attributes of the token it replaces.
        const uint32_t closeAttr = AttrIndexAt(par, closeAt);
        par->DeleteChars(closeAt, closeLen);
        TWPTextObj* end = InsertFieldTag(par, closeAt, true, FieldPreText + name, closeAttr);
        // Must be read before the delimiter is cut, because afterwards position P holds the first
        // character of the name with its own attributes.
        const uint32_t openAttr = AttrIndexAt(par, P);
        par->DeleteChars(P, openLen);
        TWPTextObj* start = InsertFieldTag(par, P, false, FieldPreText + name, openAttr);
        if (!start || !end) break;
        // Joins the two tags into one pair: the closing tag takes the number just given to the
        // opening one.
        end->SetTag(start->NewTag());
        ++count;
        // The search goes on behind the field's text from this paragraph,
        // not from the start of the text.
        finder->ContinueAt(par, P + int32_t(name.size()) + 1);
    }
    return count;
}

// ReplaceTokens works on the text the cursor is in, so each block is made the active one in turn
// and the counts are added up.
int32_t TWPCustomRtfEdit::ReplaceTokensInAllTexts(const QString& opening, const QString& closing,
                                                  const QString& FieldPreText) {
    if (!FMemo->HasData()) return 0;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPRTFDataBlock* previous = GetActiveText();
    struct Back {
        TWPCustomRtfEdit* e;
        TWPRTFDataBlock* block;
        ~Back() {
            TWPRTFDataCollectionBase* d = e->FMemo->HasData() ? e->FMemo->RTFData() : nullptr;
            // The former block is made active again only if the document still confirms it. The
            // cursor ends at position 0 in any case; its earlier place is not kept.
            if (block && d && d->Verify(block)) e->SetActiveText(block);
            if (d) e->SetCPPosition(0);
        }
    } back{this, previous};
    int32_t count = 0;
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* block = doc->Items(i);
        // Deleted, loaded-body and read-only blocks are passed over before they are activated.
        if (block->Kind() == wpIsLoadedBody || block->Kind() == wpIsDeleted || block->Readonly())
            continue;
        SetActiveText(block);
        // If the block could not be activated, the cursor is still in another text, and going on
        // would run the replacement there.
        if (FMemo->Cursor()->RTFData() != block) continue;
        SetCPPosition(0);
        count += ReplaceTokens(opening, closing, FieldPreText);
    }
    return count;
}

// ---------------------------------------------------------------------------
// Field focus
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoUpdateFieldFocus() {
    // Works only with the option set and outside form completion, where the moves between fields
    // raise the focus events themselves.
    if (!FMemo->EditOptionsEx2().contains(wpAlwaysTriggerFieldFocusEvent) || InFormCompletion())
        return;
    if (!FMemo->HasData()) return;
    // A focus handler may move the cursor and so lead back here; the nested call returns at once.
    // The flag is shared by all editors of a thread, and Done clears it on every way out.
    static thread_local bool running = false;
    if (running) return;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // An editor without the input focus counts as standing in no field, so losing the focus raises
    // the leave event for the last one.
    TWPTextObj* current =
        Focused() && cur->active_paragraph
            ? CodeInsideOf(cur->active_paragraph, cur->active_posinpar, wpobjMergeField)
            : nullptr;
    if (current != FFocusField) {
        TWPTextObj* old = nullptr;
        if (FFocusPar && ParagraphInDocument(FMemo->RTFData(), FFocusPar)) {
            // The old field is looked up again from the remembered place. FFocusField itself is
            // only compared or tested for null, never followed, since its object may have been
            // deleted meanwhile.
            old = CodeInsideOf(FFocusPar, FFocusPos, wpobjMergeField);
            if (old && old != current) {
                bool abort = false;
                DoEditFieldFocus(old->Name(), false, old, abort);
                if (abort) {
                    // The cursor stays in the field it may not leave; no
                    // other field is entered.
                    cur->MoveTo(FFocusPar, FFocusPos, true, false);
                    FFocusField = old;
                    // Leaves before the members are updated below, so paragraph, position and name
                    // still describe the field the cursor was sent back to.
                    return;
                }
            }
        } else {
            FFocusPar = nullptr;
        }
        if (current) {
            bool abort = false;
            // The abort answer is not looked at: here a field can refuse to be left but not to be
            // entered.
            DoEditFieldFocus(current->Name(), true, current, abort);
        } else if (FFocusField && !old) {
            // The field left is gone: the handler hears its name only.
            TWPTextObj gone;
            // A temporary object stands in for the deleted field. It lives only until this block
            // ends, so a handler must not keep the pointer.
            gone.SetObjType(wpobjMergeField);
            gone.SetName(FFocusFieldName);
            bool abort = false;
            DoEditFieldFocus(FFocusFieldName, false, &gone, abort);
        }
    }
    // Stored even when the field is unchanged, so the place follows the cursor within the field.
    // The name is copied now because it cannot be read from the object once that is deleted.
    FFocusField = current;
    FFocusFieldName = current ? current->Name() : QString();
    FFocusPar = cur->active_paragraph;
    FFocusPos = cur->active_posinpar;
}

} // namespace verbora
