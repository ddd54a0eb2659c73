// Codes and text objects through the editor: the pairs that enclose a
// position, listing, locating, selecting and renaming them, the text
// between a pair, and inserting pairs, single objects, fields, symbols and
// edit fields.
#include "engine/editor/engine_charset_insert.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"
#include "engine/editor/rtf_edit_rename_p.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj_params.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"
#include "platform/string_list.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

// The class of the edit-field objects InputInplaceEdit inserts.
constexpr char kEditControlClassName[] = "TWPOEditControl";
// The GUI string property of an in-place editor that holds its text.
constexpr int32_t kGUIStrPropEditText = 10001;

// Every position outside 0 to CharCount - 1 gives null, as does a character that is no object, so
// callers can start a scan at CharCount or pass a null paragraph without a check of their own.
TWPTextObj* ObjectAt(TParagraph* p, int32_t pos) {
    if (!p || pos < 0 || pos >= p->CharCount || !p->IsCharObject(pos)) return nullptr;
    return p->GetObjectRef(pos);
}

// Accepts null, so the result of ObjectAt can be passed straight in. A single object without a
// partner answers false.
bool IsPaired(const TWPTextObj* obj) {
    return obj && obj->Mode().contains(wpobjUsedPairwise);
}

// The font size in 1/100 pt that an attribute view holds, 0 without one.
int32_t FontSizeOf(TWPAbstractCharAttrInterface* attr) {
    int32_t v = 0;
    // A stored size of zero or less counts as missing, which lets InputInplaceEdit test for 0
    // alone when it falls through its list of sizes.
    return attr && attr->GetIntValue(WPAT_CharFontSize, v) && v > 0 ? v : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Open codes
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::OpenCodes(TParagraph* par, int32_t posinpar, TWPTextObjList* list,
                                        TWPTextObjTypes CheckedCodes, int32_t MaxCount) {
    // A null paragraph stands for the cursor, and posinpar is then replaced as well. The AtCP
    // methods rely on this when they pass nullptr and 0.
    if (!par) {
        if (!FMemo->HasData()) return nullptr;
        par = FMemo->Cursor()->active_paragraph;
        posinpar = FMemo->Cursor()->active_posinpar;
    }
    // Walks backwards from the position and counts closing codes in depth. An opening code met
    // while depth is above 0 belongs to a pair that ended before the position; one met at depth 0
    // encloses it. One counter serves all CheckedCodes together. Hits arrive innermost first, so
    // result is the innermost pair.
    int32_t depth = 0;
    // The object at the starting position stands behind the position and must not count. With an
    // opening code at 1 and its closing code at 3, positions 2 and 3 are enclosed, while 1 and 4
    // are not.
    bool first = true;
    TWPTextObj* result = nullptr;
    int32_t start = posinpar;
    // Earlier paragraphs are scanned from their end. CharCount itself holds no object, so starting
    // there costs one empty step and skips nothing.
    for (TParagraph* p = par; p; p = p->prev(), start = p ? p->CharCount : 0) {
        // A paragraph without any of the checked codes cannot change depth, so its characters need
        // not be visited.
        if (p->HasObjects(false, CheckedCodes)) {
            for (int32_t pos = std::min(start, p->CharCount); pos >= 0; --pos, first = false) {
                TWPTextObj* obj = ObjectAt(p, pos);
                if (first || !IsPaired(obj) || !CheckedCodes.contains(obj->ObjType())) continue;
                if (obj->IsClosing()) {
                    ++depth;
                } else if (obj->IsOpening()) {
                    if (depth > 0) {
                        --depth;
                        continue;
                    }
                    if (list) list->Add(obj);
                    if (!result) result = obj;
                    // Without a list the first hit ends the search. With one, a MaxCount of 0 or
                    // less means no limit. The limit is compared with the whole list, so entries
                    // the caller left in it count too.
                    if (!list || (MaxCount > 0 && list->Count() >= MaxCount)) return result;
                }
            }
        }
        // Needed when the starting paragraph was skipped by the HasObjects test: the exemption for
        // the starting position must not pass on to the paragraph before it.
        first = false;
    }
    return result;
}

TWPTextObj* TWPCustomRtfEdit::OpenCodes(int32_t X, int32_t Y, TWPTextObjList* list,
                                        TWPTextObjTypes CheckedCodes, int32_t MaxCount) {
    if (!FMemo->HasData()) return nullptr;
    // The hit test yields a paragraph and a position in it, and the search then runs as for any
    // text position. A point that hits no paragraph gives null and leaves the list as it was; it
    // does not fall back to the cursor.
    const WindowHit hit = HitAtWindowXY(X, Y);
    if (!hit.Par) return nullptr;
    return OpenCodes(hit.Par, hit.PosInPar, list, CheckedCodes, MaxCount);
}

TWPTextObj* TWPCustomRtfEdit::OpenCodesAtCP(TWPTextObjList* list, TWPTextObjType Code) {
    return OpenCodes(nullptr, 0, list, TWPTextObjTypes{Code}, 0);
}

TWPTextObj* TWPCustomRtfEdit::OpenCodesAtCP(TWPTextObjList* list, TWPTextObjTypes Codes) {
    return OpenCodes(nullptr, 0, list, Codes, 0);
}

// The nesting depth is the number of enclosing pairs collected, so the list has to be filled
// without a limit. InputCodeInner turns this number into tabs.
int32_t TWPCustomRtfEdit::OpenCodesAtCPDepth(TWPTextObjType Code) {
    TWPTextObjList list;
    OpenCodes(nullptr, 0, &list, TWPTextObjTypes{Code}, 0);
    return list.Count();
}

TWPTextObj* TWPCustomRtfEdit::OpenCodeAt(TParagraph* par, int32_t posinpar,
                                         TWPTextObjTypes CheckedCodes) {
    // The null list makes OpenCodes stop at the first hit, which is the innermost pair.
    return OpenCodes(par, posinpar, nullptr, CheckedCodes, 0);
}

TWPTextObj* TWPCustomRtfEdit::OpenCodeAt(int32_t X, int32_t Y, TWPTextObjTypes CheckedCodes) {
    return OpenCodes(X, Y, nullptr, CheckedCodes, 0);
}

// ---------------------------------------------------------------------------
// Code inside of
// ---------------------------------------------------------------------------

TWPTextObj* TWPCustomRtfEdit::CodeInsideOf(TParagraph* par, int32_t posinpar,
                                           TWPTextObjType objtype) {
    // Unlike OpenCodes, a null paragraph is not replaced by the cursor position here; the overload
    // without a position does that.
    if (!par) return nullptr;
    // On a closing code the partner is asked for directly, which spares the walk. Only when there
    // is no start tag does the search below take over.
    if (TWPTextObj* here = ObjectAt(par, posinpar);
        here && here->ObjType() == objtype && !here->IsOpening())
        if (TWPTextObj* start = here->StartTag()) return start;
    // The same backward count as in OpenCodes, but for a single type and without a test for
    // pairing. An opening code exactly at the starting position is passed over, because the
    // position lies before it.
    int32_t depth = 0;
    bool first = true;
    int32_t start = posinpar;
    // An empty earlier paragraph gives a start of -1, so the inner loop does not run for it.
    for (TParagraph* p = par; p; p = p->prev(), start = p ? p->CharCount - 1 : 0) {
        for (int32_t pos = std::min(start, p->CharCount); pos >= 0; --pos, first = false) {
            TWPTextObj* obj = ObjectAt(p, pos);
            if (!obj || obj->ObjType() != objtype) continue;
            if (obj->IsClosing()) {
                ++depth;
            } else if (obj->IsOpening() && !first) {
                if (depth == 0) return obj;
                --depth;
            }
        }
        first = false;
    }
    return nullptr;
}

TWPTextObj* TWPCustomRtfEdit::CodeInsideOf(TWPTextObjType objtype) {
    if (!FMemo->HasData()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    return CodeInsideOf(cur->active_paragraph, cur->active_posinpar, objtype);
}

TWPTextObj* TWPCustomRtfEdit::CodeInsideOf(int32_t X, int32_t Y, TWPTextObjType objtype,
                                           TParagraph*& par, int32_t& pos_in_par) {
    // Both results are cleared first, so a caller never reads old values after a miss. Once the
    // point hits a paragraph they hold that place, even when no enclosing code is found and the
    // answer is null.
    par = nullptr;
    pos_in_par = 0;
    if (!FMemo->HasData()) return nullptr;
    const WindowHit hit = HitAtWindowXY(X, Y);
    if (!hit.Par) return nullptr;
    par = hit.Par;
    pos_in_par = hit.PosInPar;
    return CodeInsideOf(par, pos_in_par, objtype);
}

TWPTextObj* TWPCustomRtfEdit::CodeInsideOf(int32_t X, int32_t Y, TWPTextObjType objtype) {
    TParagraph* par = nullptr;
    int32_t pos = 0;
    return CodeInsideOf(X, Y, objtype, par, pos);
}

TWPTextObj* TWPCustomRtfEdit::CodeInsideOf(float X, float Y, TWPTextObjType objtype,
                                           TParagraph*& par, int32_t& pos_in_par) {
    // Fractional pixels of high-resolution pointers: the nearest pixel.
    return CodeInsideOf(int32_t(std::lround(X)), int32_t(std::lround(Y)), objtype, par, pos_in_par);
}

// ---------------------------------------------------------------------------
// Listing and testing
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::GetCodeTags(TWPTextObjList* list, TWPTextObjType Code, const QString& AName,
                                   bool GlobalSearch) {
    // Without a document nothing is added, but the answer still follows the rule of the normal
    // path: true when the list has entries, including those the caller brought along.
    if (!list || !FMemo->HasData()) return list && list->Count() > 0;
    // The kAllNames value switches the name test off. Other names are compared as a whole, without
    // regard to case.
    const bool anyName = AName == QLatin1String(kAllNames);
    auto matches = [&](const TWPTextObj* obj) {
        return anyName || obj->Name().compare(AName, Qt::CaseInsensitive) == 0;
    };
    TParagraph* p = GlobalSearch ? FMemo->RTFData()->FirstPar() : ActiveFirstPar();
    // GlobalSearch must choose the start and the step alike: globalnext goes with the first
    // paragraph of the document, Next with the first one of the active text.
    for (; p; p = GlobalSearch ? p->globalnext() : p->Next()) {
        if (!p->HasObjects(false, TWPTextObjTypes{Code})) continue;
        for (int32_t pos = 0; pos < p->CharCount; ++pos) {
            TWPTextObj* obj = ObjectAt(p, pos);
            if (!obj || obj->ObjType() != Code) continue;
            if (IsPaired(obj) && obj->IsOpening()) {
                if (matches(obj)) list->Add(obj);
            } else if (IsPaired(obj) && obj->IsClosing()) {
                // The closing code is attached to the listed entry with the same tag. Its own name
                // is not tested: if the opening code was left out because of its name, the tag is
                // not found and the closing code is dropped as well.
                const int32_t i = list->IndexOfTagBackwards(obj->Tag());
                if (i >= 0) list->SetAClosing(i, obj);
            } else if (!IsPaired(obj) && matches(obj)) {
                // Objects that are not used in pairs form an entry by themselves, without a
                // closing part.
                list->Add(obj);
            }
        }
    }
    return list->Count() > 0;
}

std::unique_ptr<TWPTextObjList>
TWPCustomRtfEdit::CodeListTags(TWPTextObjType Code, const QString& AName, bool GlobalSearch) {
    // The caller owns the list and gets an empty one, not null, when nothing matches.
    auto list = std::make_unique<TWPTextObjList>();
    GetCodeTags(list.get(), Code, AName, GlobalSearch);
    return list;
}

bool TWPCustomRtfEdit::CodeExistInText(TWPTextObjType Code, bool GlobalSearch,
                                       TParagraph* startpar) {
    if (!FMemo->HasData()) return false;
    // A given startpar replaces only the beginning of the search. GlobalSearch still decides how
    // the loop goes on from there, so both arguments have to fit together.
    if (!startpar) startpar = GlobalSearch ? FMemo->RTFData()->FirstPar() : ActiveFirstPar();
    for (TParagraph* p = startpar; p; p = GlobalSearch ? p->globalnext() : p->Next())
        if (p->HasObjects(false, TWPTextObjTypes{Code})) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Locating, moving, selecting, renaming
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar,
                                  const QString& AName, TWPTextObjType Code,
                                  TWPTextObjModes CmpModes, TWPCodeLocateOptions LocateOptions,
                                  const QString& CmpStr2) {
    // Without a document the two result references keep the values the caller gave them, so they
    // may be read only after true.
    if (!FMemo->HasData()) return false;
    return FMemo->RTFData()->CodeLocate(ResultPar, ResultPosInPar, AName, Code, CmpModes,
                                        LocateOptions, CmpStr2);
}

bool TWPCustomRtfEdit::CodeMoveTo(const QString& AName, TWPTextObjType Code,
                                  TWPTextObjModes CmpModes, TWPCodeLocateOptions LocateOptions) {
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // The cursor moves only after a successful search; a miss leaves it where it was.
    if (!CodeLocate(par, pos, AName, Code, CmpModes, LocateOptions, QString())) return false;
    FMemo->Cursor()->MoveTo(par, pos, true, false);
    return true;
}

bool TWPCustomRtfEdit::CodeSelect(const QString& AName, TWPTextObjType Code, bool OnlyText,
                                  bool StopAtParEnd, TWPCodeLocateOptions LocateOptions) {
    if (!FMemo->HasData()) return false;
    return FMemo->RTFData()->CodeSelect(AName, Code, OnlyText, StopAtParEnd, LocateOptions);
}

bool TWPCustomRtfEdit::CodeSelectText(TWPTextObj* StartTag, bool IncludingTags) {
    if (!StartTag || !FMemo->HasData()) return false;
    // Either tag of a pair may be passed; the partner is looked up from it.
    TWPTextObj* opening = StartTag;
    TWPTextObj* closing = nullptr;
    if (StartTag->IsClosing()) {
        opening = StartTag->StartTag();
        closing = StartTag;
    } else {
        closing = StartTag->EndTag();
    }
    // Checked before the cursor is touched, so a pair that lacks a partner or is not placed in a
    // paragraph leaves the current selection alone.
    if (!opening || !closing || !opening->ParentPar() || !closing->ParentPar()) return false;
    const int32_t s = opening->ParentPosInPar(), e = closing->ParentPosInPar();
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // The end of a selection is the position behind its last character. For tags at 4 and 9 in one
    // paragraph, the selection with tags runs from 4 to 10, the one without from 5 to 9.
    if (IncludingTags) {
        cur->SelectFromHere(opening->ParentPar(), s);
        return cur->SelectToHere(closing->ParentPar(), e + 1, false, false);
    }
    cur->SelectFromHere(opening->ParentPar(), s + 1);
    return cur->SelectToHere(closing->ParentPar(), e, false, false);
}

bool TWPCustomRtfEdit::CodeObjectAtXY(int32_t X, int32_t Y, TWPTextObj*& Code) {
    Code = nullptr;
    if (!FMemo->HasData()) return false;
    const WindowHit hit = HitAtWindowXY(X, Y);
    if (!hit.Par) return false;
    Code = ObjectAt(hit.Par, hit.PosInPar);
    // Objects positioned relative to the paragraph or the page give false, but Code is still set
    // to them. A caller that wants only objects standing in the text must go by the return value,
    // not by Code.
    return Code && !Code->Mode().contains(wpobjRelativeToParagraph) &&
           !Code->Mode().contains(wpobjRelativeToPage);
}

int32_t RenameObjects(TWPCustomRtfEdit& edit, TWPTextObjType type, const QString& oldName,
                      const QString& newName, bool fromAllBlocks, bool caseSensitive,
                      RenameCount count) {
    TWPRTFEnginePaint* memo = edit.Memo();
    if (!memo->HasData()) return 0;
    // Stays null when all blocks are wanted, and LoopAllObj then gets no block to restrict it.
    TWPRTFDataBlock* only = nullptr;
    if (!fromAllBlocks) {
        // The displayed block; without one, nothing rather than everything.
        only = memo->DisplayedText() ? memo->DisplayedText() : edit.GetActiveText();
        if (!only) return 0;
    }
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int32_t renamed = 0;
    memo->RTFData()->LoopAllObj(
        nullptr,
        [&](TWPRTFDataCollectionBase*, TWPRTFDataBlock*, TParagraph*, TWPTextObj* obj, void*) {
            // The closing code of a pair carries the name too, as InputCodeInner sets it on both,
            // so it is renamed in the same pass and the two stay equal.
            if (!obj || obj->ObjType() != type || obj->Name().compare(oldName, cs) != 0) return;
            obj->SetName(newName);
            // The renaming is the same for both ways of counting. One pair counts as 2 with
            // EveryObject and otherwise as 1, since its closing code is then left out of the
            // count.
            if (count == RenameCount::EveryObject || !obj->IsClosing()) ++renamed;
        },
        only);
    return renamed;
}

int32_t TWPCustomRtfEdit::CodeRename(TWPTextObjType objtype, const QString& OldName,
                                     const QString& NewName, bool FromAllBlocks,
                                     bool CaseSensitive) {
    // Counts every object, so a renamed pair adds 2 to the result. The change is announced only if
    // something was renamed.
    const int32_t count = RenameObjects(*this, objtype, OldName, NewName, FromAllBlocks,
                                        CaseSensitive, RenameCount::EveryObject);
    if (count > 0) SaveChanging();
    return count;
}

bool TWPCustomRtfEdit::CodeLoadSaveEmbeddedText(QIODevice* Stream, const QString& format,
                                                bool SaveText, const QString& AName,
                                                TWPTextObjType Code,
                                                TWPCodeLocateOptions LocateOptions) {
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // The search is limited to opening codes, because the text range below is measured from the
    // opening code to its end tag.
    if (!CodeLocate(par, pos, AName, Code, TWPTextObjModes{wpobjIsOpening}, LocateOptions,
                    QString()))
        return false;
    TWPTextObj* opening = ObjectAt(par, pos);
    TWPTextObj* closing = opening ? opening->EndTag() : nullptr;
    if (!closing || !closing->ParentPar()) return false;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    TWPRTFDataCursor* cur = FMemo->Cursor();
    bool result = false;
    if (SaveText) {
        // The saved range starts behind the opening code and ends before the closing one, so
        // neither tag is written. Without a stream the result stays false.
        result = Stream &&
                 doc->SaveSectionToStream(par, closing->ParentPar(), pos + 1,
                                          closing->ParentPosInPar(), Stream, format, QString());
    } else {
        // The marker has to be set before the cursor moves into the pair. BackToMarker then
        // returns the cursor at the end of this branch, also when clearing or loading throws.
        const int32_t marker = cur->DropMarker();
        struct BackToMarker {
            TWPRTFDataCursor* cur;
            int32_t marker;
            ~BackToMarker() { cur->GotoMarker(true, marker); }
        } back{cur, marker};
        // The cursor is placed behind the opening code and the old text cleared before loading, so
        // the tags themselves stay and only what lies between them is replaced.
        cur->MoveTo(par, pos + 1, true, false);
        cur->ClearTextInbetween(par, pos + 1, closing->ParentPar(), closing->ParentPosInPar(),
                                false, false);
        // A null stream is allowed here: the text between the tags is then just removed, and the
        // call still reports true.
        if (Stream) doc->LoadFromStream(Stream, format, true);
        result = true;
    }
    // Runs after the marker has been restored, so this move has the last word. The position is
    // read from the closing code again, because replaced text may have shifted it. The cursor ends
    // behind the pair, where a further search from the cursor can go on.
    if (result && LocateOptions.contains(wpStartAtCursorPosition) && closing->ParentPar())
        cur->MoveTo(closing->ParentPar(), closing->ParentPosInPar() + 1, true, false);
    return result;
}

// ---------------------------------------------------------------------------
// Inserting
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::StartUndolevel() {
    if (FMemo->HasData()) FMemo->RTFData()->StartUndolevel();
}

void TWPCustomRtfEdit::EndUndolevel() {
    if (FMemo->HasData()) FMemo->RTFData()->EndUndolevel();
}

TWPTextObj* TWPCustomRtfEdit::InputCode(TWPTextObjType Code, const QString& AName,
                                        const QString& Command, TWPInputCodeOptions Options) {
    // The answer is not used: codes go in also where typing may not.
    Changing();
    StartUndolevel();
    FMemo->DisableProtection();
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    // The insert mode is remembered to be restored in finish, and switched on for the tabs and
    // paragraph breaks that InputCodeInner types. Without a document there is no mode to read, and
    // true is assumed.
    const bool inserting = cur ? cur->Inserting() : true;
    if (cur) cur->SetInserting(true);
    // The undo level, the protection and the insert mode are put back and
    // the change is told also when the insertion throws.
    auto finish = [&] {
        EndUndolevel();
        FMemo->EnableProtection();
        // The document is asked for again instead of using cur, which is null if there was none at
        // the start.
        if (FMemo->HasData()) FMemo->Cursor()->SetInserting(inserting);
        ChangeApplied();
    };
    TWPTextObj* result = nullptr;
    try {
        result = InputCodeInner(Code, AName, Command, Options);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

TWPTextObj* TWPCustomRtfEdit::InputCodeInner(TWPTextObjType Code, const QString& AName,
                                             const QString& Command, TWPInputCodeOptions Options) {
    // Works in stages: find the start and end places, optionally open a new paragraph and indent
    // it, save for undo, insert the two tags, then set markers, cursor and selection. It relies on
    // InputCode for the undo level, the lifted protection and the insert mode.
    if (!CheckHasBody()) return nullptr;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPObjectEnv* objects = FMemo->RTFData()->TextObjects();

    TParagraph* spar = nullptr;
    int32_t spos = 0;
    TParagraph* epar = nullptr;
    int32_t epos = 0;
    bool wrapping = false;
    if (Options.contains(wpinpDeleteSelectedText) && cur->IsSelected()) {
        // The deletion leaves the cursor where the selection started.
        cur->ClearSelection(true, true, true);
        spar = cur->active_paragraph;
        spos = cur->active_posinpar;
    } else if (Options.contains(wpinpWrapSelectedText) && cur->IsSelected()) {
        // Both ends are read before the cursor moves and the selection is hidden, since the pair
        // is inserted from these stored places and the selection is made anew at the end.
        spar = cur->GetBlockStart(spos);
        epar = cur->GetBlockEnd(epos);
        cur->MoveTo(spar, spos, true, false);
        HideSelection();
        wrapping = true;
    } else {
        // Also reached when wrapping was asked for but nothing is selected; the pair then goes in
        // empty at the cursor. A selection with neither option set is deleted.
        if (cur->IsSelected()) cur->ClearSelection(true, true, true);
        spar = cur->active_paragraph;
        spos = cur->active_posinpar;
        // A table takes the pair in its first cell.
        bool descended = false;
        if (spar && spar->ParagraphType() == wpIsTable && spar->ChildPar()) {
            spar = spar->ChildPar();
            descended = true;
        }
        // The second step leads from the row to its cell. It stands alone, so it also serves a
        // cursor that is already on a row paragraph.
        if (spar && spar->ParagraphType() == wpIsTableRow && spar->ChildPar()) {
            spar = spar->ChildPar();
            descended = true;
        }
        if (descended) {
            spos = 0;
            cur->MoveTo(spar, 0, true, false);
        }
    }
    if (!spar) return nullptr;
    spos = std::clamp(spos, 0, spar->CharCount);
    // Without wrapping, start and end are the same place, and the shift after the opening code
    // puts the closing one directly behind it.
    if (!wrapping) {
        epar = spar;
        epos = spos;
    }

    // A new paragraph is opened only if this one already holds a code of the same type. The two
    // breaks leave an empty paragraph between the text before and after the cursor, and the final
    // MoveBack steps into it.
    if (Options.contains(wpinpNewParagraph) && spar->HasObjects(false, TWPTextObjTypes{Code})) {
        InputString(QStringLiteral("\r\r"));
        if (Options.contains(wpinpAutoTabs)) {
            TWPTextObj* firstObj = nullptr;
            TParagraph* now = cur->active_paragraph;
            for (int32_t i = 0; now && i < now->CharCount && !firstObj; ++i)
                firstObj = ObjectAt(now, i);
            if (firstObj && firstObj->ObjType() == Code && firstObj->IsClosing()) {
                // The text after the breaks begins its objects with a closing code, which is
                // indented one level less than the contents of its pair: at depth 3 the loop types
                // two tabs. Each tab is followed by a step back, so the cursor stays at the
                // paragraph start for the MoveBack below.
                for (int32_t depth = OpenCodesAtCPDepth(wpobjCode); depth > 1; --depth) {
                    InputString(QStringLiteral("\t"));
                    cur->MoveBack(1);
                }
            }
        }
        cur->MoveBack(1);
        spar = epar = cur->active_paragraph;
        spos = epos = 0;
        wrapping = false;
    }
    // Indents only at the start of a paragraph, with one tab for each open wpobjCode pair,
    // whatever type Code is. The places are read from the cursor afterwards, as the tabs have
    // moved the insertion point: with two open pairs it goes from 0 to 2.
    if (Options.contains(wpinpAutoTabs) && spos == 0) {
        cur->MoveTo(spar, 0, true, false);
        const int32_t depth = OpenCodesAtCPDepth(wpobjCode);
        if (depth > 0) InputString(QString(depth, QLatin1Char('\t')));
        spar = epar = cur->active_paragraph;
        spos = epos = cur->active_posinpar;
    }

    // The pair is a change of the paragraphs it goes into.
    if (EditOptions().contains(wpActivateUndo)) {
        // Has to come before the insertion, so that the old contents are kept. A pair that spans
        // two paragraphs needs both saved; within one paragraph a single save is enough.
        FMemo->RTFData()->UndoBufferSaveTo(spar, wpuReplaceParText, wputInsertObject);
        if (epar != spar)
            FMemo->RTFData()->UndoBufferSaveTo(epar, wpuReplaceParText, wputInsertObject);
    }
    TWPTextObj* opening = objects->InsertClass(QString(), 0, 0, wpobjOpening, spar, spos);
    // The opening code takes one character, which shifts the end only if both are in the same
    // paragraph. Wrapping 2 to 5 in one paragraph puts the tags at 2 and 6 and leaves epos at 7;
    // in two paragraphs they go to 2 and 5, and epos becomes 6.
    if (epar == spar) ++epos;
    if (opening) {
        opening->SetObjType(Code);
        opening->SetName(AName);
        opening->SetSource(Command);
        if (TWPTextObj* closing = objects->InsertClass(QString(), 0, 0, wpobjClosing, epar, epos)) {
            closing->SetObjType(Code);
            closing->SetName(AName);
            // The shared tag ties the two objects together. GetCodeTags and InputSpanObjects
            // recognise a pair by it, not by the name.
            closing->SetTag(opening->NewTag());
        }
        ++epos;
    }

    // Keeps the marker at the end of the pair, or 0 if none was dropped. The marker at the start
    // is set too, but its number is not stored. With both options given, the inside marker is the
    // one that remains.
    _InputCodeMarker = 0;
    if (Options.contains(wpinpDropMarkersOutside)) {
        cur->DropMarkerAt(spar, spos);
        _InputCodeMarker = cur->DropMarkerAt(epar, epos);
    }
    if (Options.contains(wpinpDropMarkersInside)) {
        // From here on epos lies behind the closing code. An empty pair inserted at 4 has its tags
        // at 4 and 5 and epos 6, so the outside markers are at 4 and 6 and the inside ones both at
        // 5.
        cur->DropMarkerAt(spar, spos + 1);
        _InputCodeMarker = cur->DropMarkerAt(epar, epos - 1);
    }
    if (Options.contains(wpinpPlaceCursorAfterStart))
        cur->MoveTo(spar, spos + 1, true, false);
    else
        cur->MoveTo(epar, epos, true, false);
    // Selects the wrapped text again without the tags, after the cursor move above.
    // InputSpanObjects can then find the pair directly around the selection.
    if (wrapping) {
        cur->SelectFromHere(spar, spos + 1);
        cur->SelectToHere(epar, epos - 1, false, false);
    }
    DelayedReformat();
    return opening;
}

TWPTextObj* TWPCustomRtfEdit::InputSingleCode(TWPTextObjType Code, const QString& AName,
                                              const QString& Command) {
    if (!CheckHasBody()) return nullptr;
    // As in InputCode, the answer of Changing does not stop the insertion; the field and symbol
    // methods below do give up on false.
    Changing();
    TWPTextObj* obj = FMemo->RTFData()->TextObjects()->InsertClass(QString(), 0, 0, wpobjSingle);
    if (obj) {
        obj->SetObjType(Code);
        obj->SetName(AName);
        obj->SetSource(Command);
    }
    ChangeApplied();
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::InputTextProtection(TWPInputCodeOptions Options) {
    TWPTextObj* obj = InputCode(wpobjTextProtection, QString(), QString(), Options);
    if (obj) {
        // The flag is added to a copy of the mode and written back, so the other flags survive.
        // InputCode returns the opening code, and only that one gets it.
        TWPTextObjModes mode = obj->Mode();
        mode.insert(wpobjWithinProtected);
        obj->SetMode(mode);
    }
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::InputSpanObjects(TWPAbstractCharAttrInterface* Attributes) {
    TWPTextObj* obj = nullptr;
    if (FMemo->HasData()) {
        TWPRTFDataCursor* cur = FMemo->Cursor();
        TWPTextObj* before = cur->ObjBeforeSelection();
        TWPTextObj* after = cur->ObjAfterSelection();
        // If the selection is already enclosed directly by one span pair, recognised by equal
        // tags, that pair is reused. Styling the same selection twice therefore changes one span
        // and does not nest a second.
        if (before && after && before->ObjType() == wpobjSPANStyle &&
            after->ObjType() == wpobjSPANStyle && before->Tag() == after->Tag())
            obj = before;
    }
    if (!obj)
        obj = InputCode(wpobjSPANStyle, QString(), QString(),
                        TWPInputCodeOptions{wpinpWrapSelectedText, wpinpPlaceCursorAfterStart});
    if (obj && Attributes) {
        obj->MakeStyle(true);
        TWPTextStyle* style = obj->Style();
        // Cleared first, because a reused span may still hold attributes that the new set does not
        // contain.
        style->AClearCharAttr();
        // Copies only the attribute codes 1 to 16, and of these only the ones for which the source
        // has a value; the rest stay unset in the style.
        for (uint8_t code = 1; code <= 16; ++code) {
            int32_t v = 0;
            if (Attributes->GetIntValue(code, v)) style->ASet(code, v);
        }
    }
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::InputTextFieldName(const QString& FieldName, const QString& FieldMask,
                                                 const QString& FieldParams) {
    // Gives up before an undo level is opened when there is no body or the change is refused.
    if (!CheckHasBody() || !Changing()) return nullptr;
    FMemo->RTFData()->NewUndolevel();
    TWPTextObj* obj = FMemo->RTFData()->TextObjects()->InsertClass(QString(), 0, 0, wpobjSingle);
    if (obj) {
        obj->SetObjType(wpobjTextObject);
        obj->SetName(FieldName);
        obj->SetSource(FieldMask);
        if (!FieldParams.isEmpty()) obj->SetParams(FieldParams);
    }
    ChangeApplied();
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::InputTextField(TWPTextFieldType Typ, const QString& FieldMask,
                                             const QString& FieldParams) {
    // Typ is used as an index into the name table, so the range is checked first; the count itself
    // is already outside.
    if (Typ < 0 || Typ >= WPTextFieldNameCount) return nullptr;
    return InputTextFieldName(QString::fromLatin1(WPTextFieldNames[Typ]), FieldMask, FieldParams);
}

TWPTextObj* TWPCustomRtfEdit::InputSymbol(char16_t aChar, const QString& FontName) {
    // A single 16-bit unit reaches only up to U+FFFF. Higher characters need the overload with a
    // 32-bit number.
    return InputSymbol(int32_t(aChar), FontName);
}

TWPTextObj* TWPCustomRtfEdit::InputSymbol(int32_t aChar, const QString& FontName) {
    if (!CheckHasBody() || !Changing()) return nullptr;
    FMemo->RTFData()->NewUndolevel();
    TWPTextObj* obj = FMemo->RTFData()->TextObjects()->InsertClass(QString(), 0, 0, wpobjSingle);
    if (obj) {
        obj->SetObjType(wpobjTextObject);
        obj->SetName(QLatin1String(WPSymbolObjectName));
        if (!FontName.isEmpty()) {
            if (FontName == WPEmojiFontInUse())
                obj->SetRenderMode(TWPTextObjTextRenderMode{wpPrintTextUsingD2D});
            // The source text holds the character as a decimal number, after the font switch if a
            // font is given. Number 252 in Wingdings becomes \f "Wingdings" 252, and without a
            // font just 252.
            obj->SetSource(QStringLiteral("\\f \"") + FontName + QStringLiteral("\" ") +
                           QString::number(aChar));
        } else {
            obj->SetSource(QString::number(aChar));
        }
    }
    ChangeApplied();
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::InputSymbol(const QString& unicodes, const QString& FontName,
                                          bool SkipLowUnicodes) {
    const QString emojiFont = QString::fromLatin1(WPEmojiFontName);
    // Holds the emoji object that following code points may still join, together with the state in
    // join. Typed text sets it back to null, so nothing joins across it.
    TWPTextObj* obj = nullptr;
    TWPEmojiJoinState join;
    const qsizetype n = unicodes.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t u = unicodes[i].unicode();
        // A code point is a high surrogate with its low one, or one unit; a
        // surrogate without its partner is passed over.
        int32_t cp = u;
        qsizetype len = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(unicodes[i + 1].unicode())) {
            // For example, the units D83D and DE00 give U+1F600, and len is 2 so that both are
            // consumed.
            cp = int32_t(QChar::surrogateToUcs4(u, unicodes[i + 1].unicode()));
            len = 2;
        } else if (QChar::isSurrogate(u)) {
            ++i;
            continue;
        }
        // Tried before anything else: a code point that the previous emoji takes in must not
        // become an object or text of its own.
        if (obj && WPJoinEmojiCodePoint(obj, cp, join)) {
            i += len;
            continue;
        }
        // Code points above U+FFFF are also inserted as symbols when the caller names the emoji
        // font, even if they are not classed as emoji. Otherwise FontName has no influence here.
        if (IsEmojiCodePoint(uint32_t(cp)) || (cp > 0xFFFF && FontName == emojiFont)) {
            obj = InputSymbol(cp, emojiFont);
            join = TWPEmojiJoinState{};
            i += len;
            // The presentation selector that may follow belongs to the emoji.
            if (i < n && unicodes[i].unicode() == kVariationSelector16) ++i;
            continue;
        }
        i += len;
        // Skipped characters leave obj and join as they are, unlike characters that are typed.
        if (cp == 0 || SkipLowUnicodes) continue;
        // Typed as text in the engine's character set, the document's
        // default character set put back afterwards.
        if (!CheckHasBody()) continue;
        // i has already been advanced, so the character starts at i - len. Both units of a
        // surrogate pair are passed on together.
        WPInsertInEngineCharset(FMemo.get(), unicodes.mid(i - len, len));
        DelayedReformat();
        obj = nullptr;
        join = TWPEmojiJoinState{};
    }
    // The last emoji object, or null if ordinary text was typed after it: an emoji followed by a
    // letter returns null, a letter followed by an emoji returns the emoji.
    return obj;
}

TWPTextObj* TWPCustomRtfEdit::InputInplaceEdit(const QString& EditName, const QString& InplaceClass,
                                               int32_t FieldWidth, int32_t FieldHeight,
                                               const QString& EditText, const QString& EditCommand,
                                               const QString& Params) {
    if (!CheckHasBody() || !Changing()) return nullptr;
    FMemo->RTFData()->NewUndolevel();
    TWPTextObj* obj = FMemo->RTFData()->TextObjects()->InsertClass(
        QString::fromLatin1(kEditControlClassName), 0, 0, wpobjSingle);
    if (!obj) return nullptr;
    obj->SetObjClass(InplaceClass);
    obj->SetName(EditName);
    obj->SetSource(EditCommand);
    obj->SetWidth(FieldWidth);
    // Zero is taken as a given height; only a negative value asks for one derived from the font.
    if (FieldHeight >= 0) {
        obj->SetHeight(FieldHeight);
    } else {
        // The writing font's size, else the default one's, else 11 pt, in
        // twips (20 per point; sizes are kept in 1/100 pt).
        int32_t size = FontSizeOf(FMemo->Cursor()->WritingTextAttr());
        if (size == 0) size = FontSizeOf(FMemo->RTFData()->DefaultAttr());
        if (size == 0) size = 1100;
        // A size of 1200, which is 12 pt, gives 240 twips; the fallback of 1100 gives 220.
        obj->SetHeight(int32_t(std::nearbyint(size / 100.0 * 20.0)));
    }
    TVerboraInplaceEditorAbstractBase* editor = nullptr;
    // The editor is asked for after the class has been set on the object. It may be missing, in
    // which case the object is still inserted and returned, but EditText is not stored.
    if (TWPObject* embedded = obj->ObjRef()) editor = embedded->InplaceEditor(InplaceClass);
    if (!Params.isEmpty()) obj->SetParams(Params);
    if (editor) editor->SetGUIStrProp(kGUIStrPropEditText, EditText);
    ChangeApplied();
    return obj;
}

int32_t TWPCustomRtfEdit::FixFontsOfText(const QStringList& RelacementFonts, int32_t Charset) {
    return FMemo->FixFontsOfText(RelacementFonts, Charset);
}

void WPInsertInEngineCharset(TWPRTFEnginePaint* memo, const QString& text) {
    // Must run first, because _CodePage is read below to choose the character set.
    memo->UpdateCodePage();
    TWPOwnedCharAttrInterface* def = memo->RTFData()->DefaultAttr();
    int32_t oldCharset = -1;
    // -1 marks that the default attributes had no character set, which is not the same as having
    // set 0.
    if (def && !def->GetIntValue(WPAT_CharCharset, oldCharset)) oldCharset = -1;
    if (def) def->SetIntValue(WPAT_CharCharset, CodePageToCharset(memo->_CodePage));
    struct RestoreCharset {
        TWPOwnedCharAttrInterface* def;
        int32_t value;
        // Runs after the text has been inserted, also when the insertion throws. A character set
        // that was not there before is deleted again, so the defaults do not end up with an
        // explicit value they never had.
        ~RestoreCharset() {
            if (!def) return;
            if (value < 0)
                def->DelIntValue(WPAT_CharCharset);
            else
                def->SetIntValue(WPAT_CharCharset, value);
        }
    } restore{def, oldCharset};
    memo->InsertWideString(text, true);
}

} // namespace verbora
