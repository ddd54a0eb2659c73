// Walks of the document over all of its text: every paragraph, every text
// object.
#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <algorithm>

namespace verbora {

namespace {
// The blocks a walk visits: all of them from the last to the first, or only
// the given one (when it belongs to the document).
std::vector<TWPRTFDataBlock*> WalkBlocks(const TWPRTFDataCollectionBase* doc,
                                         TWPRTFDataBlock* only) {
    // The list is filled before the first callback runs. Blocks that a callback adds are not
    // visited, and a callback must not delete a block that is still to come.
    std::vector<TWPRTFDataBlock*> blocks;
    if (only) {
        // A block that fails Verify() gives an empty list, so the walk ends quietly instead of
        // falling back to all blocks.
        if (doc->Verify(only)) blocks.push_back(only);
        return blocks;
    }
    for (int i = doc->Count() - 1; i >= 0; --i)
        blocks.push_back(doc->Items(i));
    return blocks;
}
} // namespace

int32_t TWPRTFDataCollectionBase::LoopAllPar(void* param, const TWPOnLoopAllParCallback& CallBack,
                                             TWPRTFDataBlock* OnlyFromDataBlock) {
    // The Loop methods here use this same flag. A walk started inside a callback resets it, and if
    // that inner walk is aborted the flag stays set and ends the outer one too.
    RTFEngineParams.AbortLoop = false;
    if (!CallBack) return 0;
    for (TWPRTFDataBlock* block : WalkBlocks(this, OnlyFromDataBlock)) {
        // Next() is read after the callback returns, so the callback must leave par alive and
        // linked.
        for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
            CallBack(this, block, par, param);
            if (RTFEngineParams.AbortLoop) return 0;
        }
    }
    return 0;
}

// Returns how many times the callback ran, including the call that asked to abort.
int32_t TWPRTFDataCollectionBase::LoopAllObj(void* param, const TWPOnLoopAllObjCallback& CallBack,
                                             TWPRTFDataBlock* OnlyFromDataBlock) {
    RTFEngineParams.AbortLoop = false;
    int32_t count = 0;
    if (!CallBack) return 0;
    for (TWPRTFDataBlock* block : WalkBlocks(this, OnlyFromDataBlock)) {
        for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
            if (!par->HasObjects()) continue;
            // The item array and the character count can differ; the smaller one keeps i inside
            // both.
            const int32_t n = std::min<int32_t>(int32_t(par->CharItem.size()), par->CharCount);
            for (int32_t i = 0; i < n; ++i) {
                // Index 0 means that no object sits at this position.
                if (par->GetObjectIndex(i) == 0) continue;
                TWPTextObj* obj = par->GetObjectRef(i);
                if (!obj) continue;
                CallBack(this, block, par, obj, param);
                ++count;
                if (RTFEngineParams.AbortLoop) return count;
            }
        }
    }
    return count;
}

// ---------------------------------------------------------------------
// In-place editors

namespace {
// Each test applies only when its mode is set, and both must then pass. An editor of group 3 fails
// GroupFilter 2 with wpUseGroupFilter, but passes without it, since the filter value is then
// ignored.
bool EditorPasses(const TVerboraInplaceEditorAbstractBase* ed, TWPLoopAllInplaceEditorModes Modes,
                  int32_t GroupFilter) {
    if (Modes.contains(wpUseGroupFilter) && ed->group != GroupFilter) return false;
    if (Modes.contains(wpOnlyIfChecked) && !ed->Checked()) return false;
    return true;
}
} // namespace

int32_t TWPRTFDataCollectionBase::LoopAllInplaceEditor(
    void* param, bool ParInplace, bool ObjInplace, const TWPOnLoopInplaceEditorCallback& CallBack,
    TWPRTFDataBlock* OnlyFromDataBlock, TParagraph* OnlyFromParagraph,
    TWPLoopAllInplaceEditorModes Modes, int32_t GroupFilter) {
    RTFEngineParams.AbortLoop = false;
    int32_t count = 0;
    if (!CallBack) return 0;
    // One paragraph, and with `recurse` its children depth first.
    std::function<void(TWPRTFDataBlock*, TParagraph*, bool)> visit = [&](TWPRTFDataBlock* block,
                                                                         TParagraph* par,
                                                                         bool recurse) {
        // An abort can come from any depth of the recursion, so each visit checks the flag before
        // it does anything.
        if (RTFEngineParams.AbortLoop) return;
        if (ParInplace) {
            for (TCustomParagraphObj* o = par->ParagraphObjects(); o; o = o->Next()) {
                auto* ed = dynamic_cast<TVerboraInplaceEditorAbstractBase*>(o);
                if (!ed || !EditorPasses(ed, Modes, GroupFilter)) continue;
                // Editors attached to the paragraph itself have no text object and no character
                // position; the callback sees nullptr and -1 and can tell them from the editors of
                // text objects.
                CallBack(this, block, par, nullptr, -1, ed, param);
                if (RTFEngineParams.AbortLoop) return;
            }
        }
        if (ObjInplace && par->HasObjects()) {
            const int32_t n = std::min<int32_t>(int32_t(par->CharItem.size()), par->CharCount);
            for (int32_t i = 0; i < n; ++i) {
                TWPTextObj* obj = par->GetObjectIndex(i) ? par->GetObjectRef(i) : nullptr;
                TVerboraInplaceEditorAbstractBase* ed = obj ? obj->InplaceEditor() : nullptr;
                if (ed && EditorPasses(ed, Modes, GroupFilter)) {
                    CallBack(this, block, par, obj, i, ed, param);
                    ++count;
                }
                if (RTFEngineParams.AbortLoop) return;
            }
        }
        // The paragraph's own editors come first, then each child with its whole subtree, in
        // sibling order.
        if (recurse)
            for (TParagraph* c = par->ChildPar(); c && !RTFEngineParams.AbortLoop; c = c->NextPar())
                visit(block, c, true);
    };
    if (OnlyFromParagraph) {
        // The block is taken from the paragraph, so OnlyFromDataBlock has no effect when a start
        // paragraph is given.
        TWPRTFDataBlock* block = OnlyFromParagraph->RTFDataBlock();
        const bool recurse = Modes.contains(wpParAndChildren);
        TParagraph* cell =
            OnlyFromParagraph->IsCell() ? OnlyFromParagraph : OnlyFromParagraph->ParentCell();
        // Column mode visits the cell with the same column number in every row of the table: from
        // a cell in column 2 of a three-row table, column 2 of rows 0, 1 and 2. A row without that
        // cell is passed over. Outside a table the mode is ignored and just the given paragraph is
        // visited.
        if (Modes.contains(wpInThisColumn) && cell && cell->ParentTable()) {
            const int32_t col = cell->ColNr();
            TParagraph* table = cell->ParentTable();
            for (int32_t r = 0, rows = table->RowCount(); r < rows; ++r) {
                TParagraph* row = table->rows(r);
                TParagraph* c = row ? row->cols(col) : nullptr;
                if (c) visit(block, c, recurse);
                if (RTFEngineParams.AbortLoop) break;
            }
        } else {
            visit(block, OnlyFromParagraph, recurse);
        }
    } else if (ParInplace || ObjInplace) {
        for (TWPRTFDataBlock* block : WalkBlocks(this, OnlyFromDataBlock)) {
            for (TParagraph* par = block->_FFirstPar(); par; par = par->Next()) {
                // No recursion here, because the loop itself moves on through Next(). That makes
                // wpParAndChildren count only together with a start paragraph.
                visit(block, par, false);
                // visit() can leave only itself on an abort, so the flag has to be tested again to
                // end both loops.
                if (RTFEngineParams.AbortLoop) return count;
            }
        }
    }
    return count;
}

// ---------------------------------------------------------------------
// Code objects

namespace {
struct CodeQuery {
    QString name;
    int32_t tag = -1;
};

// "name#tag": the tag after the last "#" (at most 20 characters); a name
// without "#" is all tag.
CodeQuery ParseCodeName(const QString& aName, TWPCodeLocateOptions options) {
    CodeQuery q{aName, -1};
    // Without wpCompareObjTag a "#" is an ordinary part of the name.
    if (!options.contains(wpCompareObjTag)) return q;
    // "sum#x#12" gives the name "sum#x" and tag 12. "12" gives tag 12 and keeps "12" as the name
    // too.
    const int hash = aName.lastIndexOf(QLatin1Char('#'));
    const QString number = (hash >= 0 ? aName.mid(hash + 1) : aName).left(20);
    bool ok = false;
    const int32_t tag = number.trimmed().toInt(&ok);
    // Text that is no number becomes -1, so the search then matches only objects whose Tag() is
    // -1.
    q.tag = ok ? tag : -1;
    if (hash >= 0) q.name = aName.left(hash);
    return q;
}

// Where a code search starts.
TParagraph* CodeStart(TWPRTFDataCollectionBase* doc, TWPCodeLocateOptions options, int32_t& pos) {
    TWPRTFDataCursor* cursor = doc->Cursor();
    pos = 0;
    // The cursor position takes precedence over wpGlobalSearch, which then still decides in
    // CodeNext() how far the search goes on. Without an active paragraph the start falls back to
    // the choices below, with pos 0.
    if (options.contains(wpStartAtCursorPosition) && cursor->active_paragraph) {
        pos = cursor->active_posinpar;
        return cursor->active_paragraph;
    }
    if (options.contains(wpGlobalSearch)) return doc->FirstPar();
    // A null result is fine for the callers: their loops end at once and report no match.
    return cursor->RTFData() ? cursor->RTFData()->_FFirstPar() : nullptr;
}

// This must follow the same option as CodeStart(): globalnext() for a search of the whole
// document, otherwise Next().
TParagraph* CodeNext(TParagraph* par, TWPCodeLocateOptions options) {
    return options.contains(wpGlobalSearch) ? par->globalnext() : par->Next();
}
} // namespace

bool TWPRTFDataCollectionBase::CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar,
                                          const QString& aName, TWPTextObjType Code,
                                          TWPTextObjModes CmpModes,
                                          TWPCodeLocateOptions LocateOptions,
                                          const QString& CmpStr2) {
    // Both results are reset first, so after a return of false the caller finds nullptr and 0, not
    // old values.
    ResultPar = nullptr;
    ResultPosInPar = 0;
    const CodeQuery q = ParseCodeName(aName, LocateOptions);
    int32_t pos = 0;
    // pos counts only for the first paragraph. The loop step sets it to 0 so that later paragraphs
    // are searched from their beginning.
    for (TParagraph* par = CodeStart(this, LocateOptions, pos); par;
         par = CodeNext(par, LocateOptions), pos = 0) {
        if (!par->HasObjects()) continue;
        for (int32_t i = std::max(pos, 0); i < par->CharCount; ++i) {
            TWPTextObj* obj = par->GetObjectRef(i);
            if (!obj) continue;
            if (!LocateOptions.contains(wpDontCompareObjType) && obj->ObjType() != Code) continue;
            // An empty CmpModes accepts any object; otherwise one shared flag is enough.
            if (!CmpModes.empty() && (obj->Mode() & CmpModes).empty()) continue;
            const bool byName = LocateOptions.contains(wpCompareName);
            const bool bySource = LocateOptions.contains(wpCompareSource);
            // With both name and source compared, aName is the name and CmpStr2 the source. With
            // the source alone, aName is the source text and CmpStr2 is not used. With neither,
            // the first object that passed the filters above matches.
            bool match = true;
            if (byName && bySource)
                match = obj->CompareName(q.name) && obj->CompareSource(CmpStr2);
            else if (byName)
                match = obj->CompareName(q.name);
            else if (bySource)
                match = obj->CompareSource(q.name);
            // The tag narrows the match further: "field#7" with wpCompareName needs an object
            // named "field" that also has tag 7.
            if (match && LocateOptions.contains(wpCompareObjTag)) match = obj->Tag() == q.tag;
            if (!match) continue;
            ResultPar = par;
            ResultPosInPar = i;
            return true;
        }
    }
    return false;
}

bool TWPRTFDataCollectionBase::CodeSelect(const QString& aName, TWPTextObjType Code, bool OnlyText,
                                          bool StopAtParEnd, TWPCodeLocateOptions LocateOptions) {
    // The same parsed name serves for name, source and parameters here, and each comparison that
    // is switched on must pass.
    const CodeQuery q = ParseCodeName(aName, LocateOptions);
    int32_t pos = 0;
    for (TParagraph* par = CodeStart(this, LocateOptions, pos); par;
         par = CodeNext(par, LocateOptions), pos = 0) {
        if (!par->HasObjects()) continue;
        for (int32_t i = std::max(pos, 0); i < par->CharCount; ++i) {
            TWPTextObj* obj = par->GetObjectRef(i);
            // Only the opening object of a pair can start a selection; the closing one is looked
            // up from it below.
            if (!obj || !obj->Mode().contains(wpobjUsedPairwise) || !obj->IsOpening()) continue;
            if (!LocateOptions.contains(wpDontCompareObjType) && obj->ObjType() != Code) continue;
            if (LocateOptions.contains(wpCompareName) && !obj->CompareName(q.name)) continue;
            if (LocateOptions.contains(wpCompareSource) && !obj->CompareSource(q.name)) continue;
            if (LocateOptions.contains(wpCompareParams) &&
                obj->Params().compare(q.name, Qt::CaseInsensitive) != 0)
                continue;
            if (LocateOptions.contains(wpCompareObjTag) && obj->Tag() != q.tag) continue;
            int32_t closePos = 0;
            TParagraph* closePar = obj->GetEndTag(nullptr, closePos);
            TParagraph* endPar = nullptr;
            int32_t endPos = 0;
            // The closing object sets the end unless it lies in another paragraph and StopAtParEnd
            // is set. In that case, or when there is no closing object, StopAtParEnd ends the
            // selection at the end of this paragraph.
            if (closePar && (closePar == par || !StopAtParEnd)) {
                endPar = closePar;
                // With the opening object at 4 and the closing one at 9, OnlyText selects from 5
                // to 9, and the full form from 4 to 10, which takes in both objects.
                endPos = OnlyText ? closePos : closePos + 1;
            } else if (StopAtParEnd) {
                endPar = par;
                endPos = par->CharCount;
            }
            if (!endPar) continue; // no closing object: look further
            const int32_t startPos = OnlyText ? i + 1 : i;
            TWPRTFDataCursor* cursor = FCursor.get();
            // A failed move ends the whole call; no later match is tried.
            if (!cursor->MoveTo(par, startPos)) return false;
            cursor->SelectFromHere(par, startPos);
            cursor->SelectToHere(endPar, endPos);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------
// Searches across blocks

TParagraph* TWPRTFDataCollectionBase::FindParByName(
    const QString& Name, TWPRTFDataBlock* StartWith, bool use_wpat_parname,
    std::initializer_list<TWPParagraphType> AndTypeIn, bool need_props) {
    (void)need_props;
    // The preferred block is searched first, so its match wins over one in an earlier block of the
    // document.
    if (StartWith && Verify(StartWith))
        if (TParagraph* p = StartWith->FindParByNameEx(Name, AndTypeIn, nullptr, use_wpat_parname))
            return p;
    for (int i = 0; i < Count(); ++i) {
        // Already searched above. Only the pointers are compared, so a null StartWith simply skips
        // nothing.
        if (Items(i) == StartWith) continue;
        if (TParagraph* p = Items(i)->FindParByNameEx(Name, AndTypeIn, nullptr, use_wpat_parname))
            return p;
    }
    return nullptr;
}

TParagraph* TWPRTFDataCollectionBase::FindTableByName(const QString& Name,
                                                      TWPRTFDataBlock* StartWith) {
    // The type list restricts the name search to tables, so another paragraph with the same name
    // is passed over.
    return FindParByName(Name, StartWith, false, {wpIsTable});
}

TParagraph* TWPRTFDataCollectionBase::FindParWithText(const QString& findtext,
                                                      TWPRTFDataBlock* StartWith) {
    // Same order as in FindParByName(): the preferred block first, then the others in collection
    // order.
    if (StartWith && Verify(StartWith))
        if (TParagraph* p = StartWith->FindParWithText(findtext)) return p;
    for (int i = 0; i < Count(); ++i) {
        if (Items(i) == StartWith) continue;
        if (TParagraph* p = Items(i)->FindParWithText(findtext)) return p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------
// Embedded objects

bool TWPRTFDataCollectionBase::VerifyWPObject(const TWPObject* obj) const {
    if (!obj) return false;
    // This compares addresses only and does not read the object. The RTF properties are asked only
    // when the document's own list lacks it.
    if (std::find(FReferencedObjects.begin(), FReferencedObjects.end(), obj) !=
        FReferencedObjects.end())
        return true;
    return FRTFProps && FRTFProps->VerifyWPObject(obj);
}

bool TWPRTFDataCollectionBase::LocateWPObject(TWPObject*& obj, const QString& FileName) const {
    auto matches = [&FileName](const TWPObject* o) {
        return o && o->StreamName().compare(FileName, Qt::CaseInsensitive) == 0;
    };
    // The document's own objects come before those of the RTF properties when both hold the same
    // stream name. obj is written only on a hit, so after false it still has the caller's value.
    for (TWPObject* o : FReferencedObjects)
        if (matches(o)) {
            obj = o;
            return true;
        }
    if (FRTFProps)
        for (int i = 0; i < FRTFProps->ReferencedObjectCount(); ++i)
            if (TWPObject* o = FRTFProps->ReferencedObject(i); matches(o)) {
                obj = o;
                return true;
            }
    return false;
}

void TWPRTFDataCollectionBase::UpdateObjWidths(TWPObject* obj, TWPTextObjModes Mode) {
    if (!obj) return;
    // Read once before the loop, because the loop writes a size back to this same object; every
    // reference thus gets the same values.
    const int32_t cw = obj->ContentsWidth();
    const int32_t ch = obj->ContentsHeight();
    for (TParagraph* par = FirstPar(); par; par = par->globalnext()) {
        bool changed = false;
        // Slots count from 1, in line with object index 0 meaning no object.
        for (int32_t slot = 1; slot <= par->ObjectSlotCount(); ++slot) {
            TWPTextObj* t = par->ObjectSlot(slot);
            if (!t || t->ObjRef() != obj) continue;
            // Mode is both a filter and the set of flags to remove. With Mode {A, B}, a reference
            // with {A, C} matches through A and ends up with {C}. An empty Mode updates every
            // reference to obj and removes no flag.
            if (!Mode.empty() && (t->Mode() & Mode).empty()) continue;
            obj->SetWidthTW(cw);
            obj->SetHeightTW(ch);
            TWPTextObjModes m = t->Mode();
            for (int f = 0; f < WPTextObjModeCount; ++f)
                if (Mode.contains(TWPTextObjMode(f))) m.erase(TWPTextObjMode(f));
            t->SetMode(m);
            t->SetWidth(cw);
            t->SetHeight(ch);
            changed = true;
        }
        // Set once after all slots, and only for paragraphs with an updated reference, so the
        // others are not marked for needless work.
        if (changed) {
            par->prop.insert(paprMustInit);
            par->prop.insert(paprMustReformat);
        }
    }
}

} // namespace verbora
