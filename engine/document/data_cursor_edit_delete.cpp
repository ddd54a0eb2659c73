// Deleting through the cursor: a range (ClearTextInbetween) and the
// selection (ClearSelection), under the engine's protection rules, with
// undo recorded through the document.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <algorithm>

namespace verbora {

namespace {

// The table cell holding p: p itself when it is a cell, else the nearest
// enclosing one. A paragraph inside a cell belongs to that cell, so that a
// range within one cell is never taken for a range over several.
TParagraph* CellOf(TParagraph* p) {
    // The walk starts at p itself and climbs, so for nested tables the innermost cell wins. The
    // second test also accepts a paragraph whose parent is a row, even if its own table property
    // is not set.
    for (TParagraph* a = p; a; a = a->ParentPar()) {
        TParagraph* parent = a->ParentPar();
        if (a->prop.contains(paprIsTable) || (parent && parent->ParagraphType() == wpIsTableRow))
            return a;
    }
    // Text outside any table ends here; callers test for null before they use the cell.
    return nullptr;
}

// The text objects of pairs that a deletion must not tear apart: an object
// whose partner lies outside the range is taken out before the text goes
// and put back at the join point.
class PairRescue {
public:
    PairRescue(TProtectProp pp) : FProps(pp) {}

    // Collects the pairwise objects in [from, to) of one paragraph. Callers must feed paragraphs
    // in document order, because a closing object is matched against openings already found. What
    // is left in FFound is half pairs, plus both halves of pairs whose structure is kept.
    void Examine(TParagraph* p, int32_t from, int32_t to) {
        to = std::min(to, p->CharCount);
        for (int32_t i = std::max(from, 0); i < to; ++i) {
            TWPTextObj* obj = p->GetObjectRef(i);
            if (!obj || !obj->Mode().contains(wpobjUsedPairwise)) continue;
            // A pair that KeepsStructure protects is not cancelled out here: both of its halves
            // stay in the list and are put back, so an empty bookmark or field survives the
            // deletion of its content.
            if (obj->IsClosing() && !KeepsStructure(obj)) {
                auto it = std::find(FFound.begin(), FFound.end(), obj->StartTag());
                if (it != FFound.end()) {
                    // The whole pair lies in the range and goes with the text.
                    FFound.erase(it);
                    continue;
                }
            }
            FFound.push_back(obj);
        }
    }
    // Parent before children, then the next sibling's tree: this is the document order that
    // Examine relies on.
    void ExamineTree(TParagraph* p) {
        Examine(p, 0, p->CharCount);
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            ExamineTree(c);
    }
    // Takes the collected objects out of their paragraphs. With
    // `freeWithPartner` those for which it answers true are freed together
    // with their partner instead.
    void Unlink(const std::function<bool(TWPTextObj*)>& freeWithPartner) {
        // Needs positions that are still valid, so it runs after Examine and before any
        // DeleteChars. Unlinking leaves the placeholder character in the text, which is why the
        // caller can still delete the same range afterwards.
        for (TWPTextObj* obj : FFound) {
            TParagraph* par = obj->ParentPar();
            const int32_t pos = obj->ParentPosInPar();
            uint32_t attr = 0;
            // The attribute must be read before the object is unlinked, as its paragraph and
            // position are asked from the object. The delete flag is masked out so that a
            // character put back later does not carry the mark that DeleteMarkedChar acts on.
            if (par && pos >= 0 && size_t(pos) < par->CharAttr.size())
                attr = par->CharAttr[size_t(pos)] & ~WPCharFlagDelete;
            if (freeWithPartner && freeWithPartner(obj)) {
                TWPTextObj* partner = obj->IsClosing() ? obj->StartTag() : obj->EndTag();
                // A partner that is in FFound as well gets its own turn in this loop. One outside
                // the range is freed here, and its paragraph is remembered for InsertAt.
                if (partner && std::find(FFound.begin(), FFound.end(), partner) == FFound.end()) {
                    // Its character is removed once the range is gone, so
                    // that positions of the range stay valid until then.
                    if (TParagraph* pp = partner->ParentPar()) FMarked.push_back(pp);
                    delete partner->Unlink();
                }
                delete obj->Unlink();
                continue;
            }
            // From here on the object belongs to FKept, until InsertAt hands it to a paragraph or
            // the destructor frees it.
            FKept.push_back({obj->Unlink(), attr});
        }
        FFound.clear();
    }
    // Puts the kept objects back at (par, pos), closing objects first;
    // returns how many were inserted.
    int32_t InsertAt(TParagraph* par, int32_t pos) {
        // Closing halves belong to pairs opened before the range, opening halves to pairs closed
        // after it. If the range held opening B and then closing A, with pos 5, A goes to 5 and B
        // to 6, so A ends before B starts. The order inside each group is kept.
        std::stable_partition(FKept.begin(), FKept.end(),
                              [](const Kept& k) { return k.obj->IsClosing(); });
        int32_t n = 0;
        for (const Kept& k : FKept) {
            // n counts successful inserts, so an object that could not be attached leaves no gap
            // before the next one.
            const int32_t at = std::clamp(pos + n, 0, par->CharCount);
            if (par->Insert(at, k.obj, k.attr) == at) {
                delete k.obj; // could not be attached
                continue;
            }
            // The placeholder character has to match the kind of object, so it is set after Insert
            // has made room for it.
            par->CharItem[size_t(at)] = k.obj->IsClosing()   ? WPObjCharClosing
                                        : k.obj->IsOpening() ? WPObjCharOpening
                                                             : WPObjCharSingle;
            ++n;
        }
        FKept.clear();
        // Removed last, because taking out a partner's character earlier in the same paragraph
        // would shift the join point pos. The paragraphs listed must still exist: the sibling
        // join, which deletes paragraphs, passes an empty function to Unlink and so leaves this
        // list empty.
        for (TParagraph* p : FMarked)
            p->DeleteMarkedChar(false);
        FMarked.clear();
        return n;
    }
    // Decides by object type and protection property together; a bookmark is not covered by the
    // merge field property, nor the other way round.
    bool KeepsStructure(const TWPTextObj* obj) const {
        return (obj->ObjType() == wpobjBookmark && FProps.contains(ppBookmarkKeepStructure)) ||
               (obj->ObjType() == wpobjMergeField && FProps.contains(ppInsertpointKeepStructure));
    }
    // InsertAt empties FKept, so this frees just those objects that were unlinked and not put
    // back.
    ~PairRescue() {
        for (const Kept& k : FKept)
            delete k.obj;
    }

private:
    struct Kept {
        TWPTextObj* obj;
        uint32_t attr;
    };
    TProtectProp FProps;
    // Borrowed pointers: the objects still belong to their paragraphs until Unlink.
    std::vector<TWPTextObj*> FFound;
    // Owned objects, with the character attribute they had in the text.
    std::vector<Kept> FKept;
    std::vector<TParagraph*> FMarked;
};

// Every position of a range; an empty paragraph once with -1. Stops when
// f answers false or the walk leaves the block.
void ForEachPosition(TParagraph* par_s, int32_t pos_s, TParagraph* par_e, int32_t pos_e,
                     const std::function<bool(TParagraph*, int32_t)>& f) {
    // With a start at 7 in a paragraph of 10 characters and an end at 3, this visits 7, 8, 9, then
    // the paragraphs between in full, then 0, 1, 2. The end position itself is not visited, and a
    // pos_e beyond the text is cut to its length.
    for (TParagraph* p = par_s; p; p = p->Next()) {
        const int32_t from = p == par_s ? std::max(pos_s, 0) : 0;
        const int32_t to = p == par_e ? std::min(pos_e, p->CharCount) : p->CharCount;
        if (p->CharCount == 0) {
            if (!f(p, -1)) return;
        } else {
            for (int32_t i = from; i < to; ++i)
                if (!f(p, i)) return;
        }
        if (p == par_e) return;
    }
}

// The block a paragraph belongs to; the cursor's block when it has none.
TWPRTFDataBlock* BlockOfPar(TParagraph* p, TWPRTFDataBlock* fallback) {
    TWPRTFDataBlock* b = BlockOf(p);
    return b ? b : fallback;
}

} // namespace

// Checks protection, opens one undo level and leaves the deletion to ClearTextInbetweenInner. The
// return value does not tell whether text went: an empty range answers true as well, so the caret
// message depends on the separate `deleted` flag.
bool TWPRTFDataCursor::ClearTextInbetween(TParagraph* par_s, int32_t pos_s, TParagraph* par_e,
                                          int32_t pos_e, bool WithUNDO, bool OverrideProtection) {
    TWPRTFDataBlock* block = BlockOfPar(par_s, FCursorRTFData);
    if (!block) WithUNDO = false;
    // Reset before the first return, so that the flag speaks of this call and not of an earlier
    // refusal.
    _SectionIsProtected = false;
    if (!par_s || !par_e) return false;
    TWPRTFEngineBasis* engine = FRTFEngine;
    const TProtectProp pp = engine ? engine->ProtectedProp() : TProtectProp{};
    // Protection is off while the engine's NotingIsProtectedCount is above zero, or when the
    // caller overrides it.
    const bool protectionOn =
        engine && engine->NotingIsProtectedCount() <= 0 && !OverrideProtection;

    // Edit fields: the delimiters of a field may not be deleted.
    if (protectionOn && pp.contains(ppAllExceptForEditFields)) {
        // The start position is asked first; the range is scanned for field objects only if it did
        // not already forbid inserting.
        const TWPProtectedMode m = engine->IsProtected(par_s, pos_s, true);
        bool touchesField = m.contains(wpNoInsertPar) || m.contains(wpNoInsertChar);
        if (!touchesField)
            ForEachPosition(par_s, pos_s, par_e, pos_e, [&](TParagraph* p, int32_t i) {
                TWPTextObj* obj = i >= 0 ? p->GetObjectRef(i) : nullptr;
                if (obj && obj->ObjType() == wpobjMergeField &&
                    obj->Mode().contains(wpobjWithinEditable))
                    touchesField = true;
                return !touchesField;
            });
        // This refusal leaves _SectionIsProtected false, unlike the one for protected text below.
        if (touchesField) return false;
    }
    // Protected text in the range: nothing is deleted, and the answer says so.
    if (protectionOn && !pp.empty() && pp.contains(ppProtectSelectedTextToo)) {
        TWPRTFEngineBasis::ProtectionCheckScope scope(engine);
        bool hit = false;
        ForEachPosition(par_s, pos_s, par_e, pos_e, [&](TParagraph* p, int32_t i) {
            if (!WPProtectedAgainstDeletion(engine->IsProtected(p, i, true))) return true;
            // Bookmarks and merge fields whose structure is kept do not block the deletion, since
            // PairRescue puts their paired objects back after the text is gone.
            TWPTextObj* obj = i >= 0 ? p->GetObjectRef(i) : nullptr;
            if (obj &&
                ((obj->ObjType() == wpobjBookmark && pp.contains(ppBookmarkKeepStructure)) ||
                 (obj->ObjType() == wpobjMergeField && pp.contains(ppInsertpointKeepStructure))))
                return true;
            hit = true;
            // One protected position is enough, so the walk stops at the first.
            return false;
        });
        if (hit) {
            _SectionIsProtected = true;
            return false;
        }
    }

    // The paragraph operations record nothing themselves; this operation
    // records once, in one level.
    const bool undoSwitch = block ? block->ActivateUNDO() : false;
    if (block) block->SetActivateUNDO(false);
    if (WithUNDO) FOwner->StartUndolevel();
    bool deleted = false;
    // Its destructor runs on every return of the inner method. It closes the undo level first,
    // then gives the block its old undo switch, and sends the caret message last, when the text is
    // in its final state. `deleted` is a reference because the inner method sets it after this
    // object is built.
    struct Restore {
        TWPRTFDataCursor* self;
        TWPRTFDataBlock* block;
        bool undoSwitch, withUndo;
        bool& deleted;
        ~Restore() {
            if (withUndo) self->FOwner->EndUndolevel();
            if (block) block->SetActivateUNDO(undoSwitch);
            if (deleted) self->Broadcast(WPMSG_CaretMoved, self->active_paragraph);
        }
    } restore{this, block, undoSwitch, WithUNDO, deleted};
    return ClearTextInbetweenInner(par_s, pos_s, par_e, pos_e, WithUNDO, OverrideProtection,
                                   deleted);
}

// Tries the special shapes of a range first and the general one last: whole block, single
// character, whole table, one paragraph, cell into its own child, several cells of one table,
// siblings. The order matters, since a later case would also accept some ranges of an earlier one.
// It does not refuse protected text; that was settled by the caller. It calls itself for the
// paragraphs inside a cell.
bool TWPRTFDataCursor::ClearTextInbetweenInner(TParagraph* par_s, int32_t pos_s, TParagraph* par_e,
                                               int32_t pos_e, bool WithUNDO,
                                               bool OverrideProtection, bool& Deleted) {
    TWPRTFDataBlock* block = BlockOfPar(par_s, FCursorRTFData);
    TWPRTFEngineBasis* engine = FRTFEngine;
    const TProtectProp pp = engine ? engine->ProtectedProp() : TProtectProp{};
    const TWPEditOptionsEx ex = engine ? engine->EditOptionsEx() : TWPEditOptionsEx{};
    // Without undo this does nothing. The nested call for a cell's children relies on that,
    // because the cell was already recorded with everything in it.
    auto save = [&](TParagraph* p, TWPUndoType t) {
        if (WithUNDO && p) FOwner->UndoBufferSaveTo(p, t, wputDeleteText);
    };
    pos_s = std::clamp(pos_s, 0, par_s->CharCount);
    // Just the lower bound is applied here. ClearSelection passes INT32_MAX for "to the end", and
    // par_e may still be replaced below, so the upper bound follows after the special cases.
    pos_e = std::max(pos_e, 0);

    // A range ending in the first cell of a table that follows par_s ends
    // before that table.
    if (TParagraph* cell = CellOf(par_e); cell && !cell->PrevPar()) {
        TParagraph* row = cell->ParentPar();
        TParagraph* table = row && !row->PrevPar() ? row->ParentPar() : nullptr;
        // The table must be a sibling of par_s, and par_s must lie outside it. With "Intro" before
        // the table, pos_s 2 and an end in the first cell, the range becomes 2 to 5 of "Intro" and
        // the table is left alone.
        if (table && table->ParagraphType() == wpIsTable && table != par_s &&
            table->ParentPar() == par_s->ParentPar() && !par_s->HasParent(table) && table->prev()) {
            par_e = table->prev();
            pos_e = par_e->CharCount;
        }
    }

    // The whole block.
    TParagraph* first = block ? block->_FFirstPar() : nullptr;
    // pos_e may exceed the text here, hence the comparison with >=.
    if (block && par_s == first && pos_s == 0 && !par_e->HasChildren() && !par_e->Next() &&
        pos_e >= par_e->CharCount) {
        // A copy on the stack, taken because the old first paragraph is replaced with the rest of
        // the text.
        TParagraph kept(par_s->RTFProps(), nullptr);
        kept.Assign(par_s, false);
        const int32_t styleNr = par_s->Style();
        DropSelectionQuietly();
        // Recording with this undo type takes the place of Clear(): one or the other runs, and
        // both lead to the fresh first paragraph fetched next.
        if (WithUNDO)
            FOwner->UndoBufferSaveTo(par_s, wpuReplaceCompleteTextDontCopy, wputDeleteText);
        else
            block->Clear();
        TParagraph* fresh = block->FirstPar();
        const TWPPagePropertyKind kind = block->Kind();
        // Headers, footers, footnotes and owner-selected blocks keep the look of their first
        // paragraph in any case; other blocks do so only with the edit option.
        if (ex.contains(wpClearSelectionDontRemoveParAttr) || kind == wpIsHeader ||
            kind == wpIsFooter || kind == wpIsFootnote || kind == wpIsOwnerSelected) {
            fresh->Assign(&kept, false);
            static_cast<TWPTextStyle*>(fresh)->SetStyle(styleNr);
        }
        active_paragraph = fresh;
        active_posinpar = 0;
        Deleted = true;
        return true;
    }

    // One character.
    if (par_s == par_e && pos_e == pos_s + 1 && pos_s < par_s->CharCount) {
        save(par_s, wpuReplaceParText);
        TWPTextObj* obj = par_s->GetObjectRef(pos_s);
        if (obj && obj->Mode().contains(wpobjUsedPairwise)) {
            // The other half goes too, with or without undo: half a pair
            // must not stay behind.
            TWPTextObj* partner = obj->IsClosing() ? obj->StartTag() : obj->EndTag();
            if (partner && partner->ParentPar()) {
                TParagraph* pp2 = partner->ParentPar();
                const int32_t pos2 = partner->ParentPosInPar();
                // par_s is already recorded; a second record is needed only when the partner sits
                // in another paragraph.
                if (pp2 != par_s) save(pp2, wpuReplaceParText);
                if (pos2 >= 0) {
                    pp2->DeleteChars(pos2, 1);
                    if (active_paragraph == pp2 && active_posinpar > pos2) --active_posinpar;
                    // With the closing half at 8 and its opening at 3, removing 3 moves the
                    // closing half to 7, so pos_s must follow. A caret at 9 becomes 8 in the line
                    // before and 7 below, right where the pair ended.
                    if (pp2 == par_s && pos2 < pos_s) --pos_s;
                }
            }
        }
        if (active_paragraph == par_s && active_posinpar == pos_s + 1) --active_posinpar;
        par_s->DeleteChars(pos_s, 1);
        Deleted = true;
        return true;
    }

    // A whole table.
    if (TParagraph* cs = CellOf(par_s); cs && cs == par_s && pos_s == 0 && !cs->PrevPar()) {
        TParagraph* row = cs->ParentPar();
        TParagraph* table = row && !row->PrevPar() ? row->ParentPar() : nullptr;
        TParagraph* lastCell = table && table->RowLast() ? table->RowLast()->LastChild() : nullptr;
        if (table && table->ParagraphType() == wpIsTable && lastCell &&
            (par_e == lastCell || par_e == lastCell->LastInnerChild()) &&
            pos_e >= par_e->CharCount) {
            // A table of a single cell is emptied but stays, as the range then means the cell's
            // text.
            if (!row->NextPar() && !cs->NextPar()) {
                save(table, wpuReplaceParTotal);
                cs->ClearText(true);
                if (active_paragraph &&
                    (active_paragraph == cs || active_paragraph->HasParent(cs))) {
                    active_paragraph = cs;
                    active_posinpar = 0;
                }
            } else {
                // Undo must put the table back: it is recorded as an
                // insertion, or with the whole text when it stands alone.
                const bool alone = !table->PrevPar() && !table->NextPar() && !table->ParentPar();
                if (alone) {
                    save(table, wpuReplaceCompleteText);
                    // A new paragraph beside the table keeps the block from becoming empty and
                    // gives the caret somewhere to go.
                    block->InsertParEx(table, false);
                } else {
                    save(table, wpuInsertPar);
                }
                // The text before the table is preferred, then what follows it, then the enclosing
                // paragraph. This must be read before the table is deleted.
                TParagraph* to = table->PrevPar() ? table->prev() : table->NextPar();
                if (!to) to = table->ParentPar();
                DropSelectionQuietly();
                // The caret is moved off the table first, since it would otherwise point to a
                // deleted paragraph.
                if (active_paragraph &&
                    (active_paragraph == table || active_paragraph->HasParent(table))) {
                    active_paragraph = to;
                    active_posinpar = 0;
                }
                table->DeleteParagraph();
            }
            Deleted = true;
            return true;
        }
    }

    pos_e = std::min(pos_e, par_e->CharCount);
    // The caret leaves the range.
    if (active_paragraph == par_s && active_posinpar > pos_s) {
        if (par_e != par_s || active_posinpar <= pos_e)
            active_posinpar = pos_s;
        else
            active_posinpar -= pos_e - pos_s;
    } else if (active_paragraph == par_e && par_e != par_s) {
        if (active_posinpar > pos_e) {
            // Still counted within par_e: the joins below add the length of the text it is
            // appended to.
            active_posinpar -= pos_e;
        } else {
            active_paragraph = par_s;
            active_posinpar = pos_s;
        }
    }
    active_posinpar = std::max(active_posinpar, 0);

    PairRescue rescue(pp);
    // Builds the test for Unlink. An empty function means that all half pairs are kept. With
    // wpDontPreserveObjectsAgainstDeletion they are freed along with their partners, except, where
    // exemptAllowed holds and protection is not overridden, opening objects and those that keep
    // their structure.
    auto freeWithPartner = [&](bool exemptAllowed) -> std::function<bool(TWPTextObj*)> {
        if (!ex.contains(wpDontPreserveObjectsAgainstDeletion)) return {};
        // exemptAllowed is captured by value because it is a parameter of the outer lambda, which
        // has returned by the time this function is called.
        return [&, exemptAllowed](TWPTextObj* obj) {
            const bool exempt = exemptAllowed && !OverrideProtection &&
                                (obj->IsOpening() || rescue.KeepsStructure(obj));
            return !exempt;
        };
    };

    // Within one paragraph.
    if (par_s == par_e) {
        // Nothing to delete counts as success; Deleted stays false, so no caret message is sent.
        if (pos_e <= pos_s) return true;
        save(par_s, wpuReplaceParText);
        // The order is fixed: find the objects, take them out while positions hold, delete the
        // characters, then insert the objects at pos_s, where the two remaining ends meet.
        rescue.Examine(par_s, pos_s, pos_e);
        rescue.Unlink(freeWithPartner(true));
        par_s->DeleteChars(pos_s, pos_e - pos_s);
        rescue.InsertAt(par_s, pos_s);
        Deleted = true;
        return true;
    }

    // From a cell into one of its own child paragraphs.
    if (par_e->HasParent(par_s) && par_s->IsCell()) {
        // Records the cell with its children, so the nested call below runs with undo off.
        save(par_s, wpuReplaceParTotal);
        rescue.Examine(par_s, pos_s, par_s->CharCount);
        rescue.Unlink(freeWithPartner(false));
        if (pos_s < par_s->CharCount) par_s->DeleteChars(pos_s, par_s->CharCount - pos_s);
        rescue.InsertAt(par_s, pos_s);
        // Paragraphs between the cell's text and par_e are about to go, so a caret in one of them
        // moves to the cell. A caret in par_e is left for the nested call to adjust.
        if (active_paragraph && active_paragraph->HasParent(par_s) && active_paragraph != par_e) {
            active_paragraph = par_s;
            active_posinpar = std::min(active_posinpar, par_s->CharCount);
        }
        bool inner = false;
        // Clears from the first child to the end position. What remains as first child is then the
        // rest of par_e, ready to be joined to the cell's text.
        if (TParagraph* child = par_s->ChildPar())
            ClearTextInbetweenInner(child, 0, par_e, pos_e, false, OverrideProtection, inner);
        const int32_t joinAt = par_s->CharCount;
        TParagraph* joined = par_s->ChildPar();
        // Noted before the join, after which `joined` can no longer be relied on. With 4
        // characters left in the cell, a caret at 3 in the child ends up at 7.
        const bool caretInJoined = active_paragraph && active_paragraph == joined;
        const int32_t caretPos = active_posinpar;
        if (par_s->DeleteParagraphEnd() && caretInJoined) {
            active_paragraph = par_s;
            active_posinpar = joinAt + caretPos;
        }
        Deleted = true;
        return true;
    }

    // Different cells of one table: the cells from par_s up to the end cell
    // are emptied, and of the end cell only the text before pos_e goes.
    TParagraph* cs = CellOf(par_s);
    TParagraph* ce = CellOf(par_e);
    TParagraph* ts = cs ? cs->ParentTable() : nullptr;
    if (cs && ce && cs != ce && ts && ts == ce->ParentTable()) {
        // One record of the table covers all the cells changed below.
        save(ts, wpuReplaceParTotal);
        if (pos_e > 0) par_e->DeleteChars(0, pos_e);
        std::vector<TParagraph*> cells;
        // Only the cells themselves: emptying a cell frees the paragraphs
        // inside it, which must not be visited afterwards.
        for (TParagraph* p = cs; p && p != ce; p = p->Next())
            if (p->prop.contains(paprIsTable) && p->ParentTable() == ts) cells.push_back(p);
        // The end cell is not among those emptied, so the caret is placed there before paragraphs
        // inside the other cells are freed.
        active_paragraph = par_e;
        active_posinpar = 0;
        for (TParagraph* c : cells)
            c->ClearText(true);
        Deleted = true;
        return true;
    }

    // Neither siblings nor one table: nothing to join.
    if (par_s->ParentPar() != par_e->ParentPar()) return false;

    // Siblings.
    if (par_s->ParagraphType() == wpIsTable) {
        // A table at the start of the range is emptied and turned into a standard paragraph, so
        // that it can take on the text of par_e like any other sibling.
        save(par_s, wpuReplaceParTotal);
        par_s->ClearText(true);
        par_s->SetParagraphType(wpIsSTDPar);
        par_s->prop.erase(paprIsTable);
    }
    // Gathered in a list first, because the later loops delete these paragraphs and could not
    // follow their links.
    std::vector<TParagraph*> between;
    for (TParagraph* p = par_s->NextPar(); p && p != par_e; p = p->NextPar())
        between.push_back(p);
    save(par_s, wpuReplaceParText);
    save(par_e, wpuReplaceParText);
    // Start, middle and end are examined in document order, so a pair that opens in one paragraph
    // and closes in another is recognised as whole and goes with the text.
    rescue.Examine(par_s, pos_s, par_s->CharCount);
    for (TParagraph* b : between)
        rescue.ExamineTree(b);
    rescue.Examine(par_e, 0, pos_e);
    rescue.Unlink({});
    if (pos_s < par_s->CharCount) par_s->DeleteChars(pos_s, par_s->CharCount - pos_s);
    if (pos_e > 0) par_e->DeleteChars(0, pos_e);
    if (pos_s == 0 && par_e->ParagraphType() == wpIsSTDPar) {
        // Nothing of par_s is left: what remains is par_e's text, shown as
        // par_e was, its paragraph style included (a heading cut with the
        // text under it leaves the next heading a heading of its own kind).
        // A table after the range is no text to take on: the empty
        // paragraph before it keeps its own look, not the table's box.
        par_s->ACopy(par_e, 1, 94);
        par_s->ASetBaseStyle(par_e->Style());
    }
    // Recorded last to first, so that undo puts each back after the one
    // before it.
    for (auto it = between.rbegin(); it != between.rend(); ++it)
        save(*it, wpuInsertPar);
    for (TParagraph* b : between) {
        // A refusal ends the loop with paragraphs still standing between par_s and par_e; the test
        // for neighbours below then skips the join.
        if (!FOwner->MayDeletePar(b, b->ParagraphType())) break;
        if (active_paragraph && (active_paragraph == b || active_paragraph->HasParent(b))) {
            active_paragraph = par_s;
            active_posinpar = par_s->CharCount;
        }
        b->DeleteParagraph();
    }
    // The start of par_e is the join point: after the join the kept objects stand directly behind
    // the text left in par_s. A caret in par_e moves on by the number inserted.
    const int32_t inserted = rescue.InsertAt(par_e, 0);
    if (active_paragraph == par_e) active_posinpar += inserted;
    if (par_e->PrevPar() == par_s) {
        // Children of par_s come after its own text and before par_e, so they lie in the range and
        // must go before the two texts can meet.
        if (par_s->HasChildren()) {
            save(par_s, wpuReplaceParTotal);
            if (active_paragraph && active_paragraph->HasParent(par_s)) {
                active_paragraph = par_s;
                active_posinpar = par_s->CharCount;
            }
            while (TParagraph* child = par_s->ChildPar())
                child->DeleteParagraph();
        }
        // Length and caret are read before the join changes them: with 5 characters left in par_s,
        // a caret at 2 in par_e ends at 7.
        const int32_t joinAt = par_s->CharCount;
        const bool caretInE = active_paragraph == par_e;
        const int32_t caretPos = active_posinpar;
        // The join records itself when the block's undo switch is on.
        if (block) block->SetActivateUNDO(WithUNDO);
        const bool joined = par_s->DeleteParagraphEnd();
        // Off again, as the caller's Restore sets the block's original switch once the whole
        // operation is done.
        if (block) block->SetActivateUNDO(false);
        if (joined && caretInE) {
            active_paragraph = par_s;
            active_posinpar = joinAt + caretPos;
        }
    }
    Deleted = true;
    return true;
}

} // namespace verbora

namespace verbora {

namespace {

// The table a paragraph lies in at the top of its nesting within `block`
// walks: the innermost table is enough for the selection rules.
TParagraph* TableOf(TParagraph* p) {
    // A table paragraph stands for itself; any other paragraph answers with its parent table,
    // which may be null.
    if (!p) return nullptr;
    return p->ParagraphType() == wpIsTable ? p : p->ParentTable();
}

bool IsFirstCellOfTable(TParagraph* p) {
    // First in its row, and the row first in the table. A paragraph inside a cell does not count,
    // so callers pass it through CellOf.
    TParagraph* row = p && p->IsCell() ? p->ParentPar() : nullptr;
    return row && !p->PrevPar() && !row->PrevPar();
}

} // namespace

// Adjusts the ends of the selection to whole tables where it covers them, then picks a way:
// replace the whole block, delete a range in one or two steps, or clear selected cells. The caret
// and the selection messages follow from the outcome.
bool TWPRTFDataCursor::ClearSelection(bool IfTableEmpty, bool OverrideProtection,
                                      bool UpdateCPPosition) {
    (void)IfTableEmpty;
    TWPRTFDataBlock* block = FCursorRTFData;
    if (!block) return false;
    FLastSelectMode = wpSelectUnknown;
    // ClearCellSelection fills this list with the cells it empties; starting afresh keeps cells of
    // an earlier call out.
    FClearedParList.clear();
    _SectionIsProtected = false;
    int32_t spos = 0, epos = 0;
    TParagraph* spar = GetBlockStart(spos);
    TParagraph* epar = GetBlockEnd(epos);
    if (!spar || !epar) return false;

    // Does the selection cover whole tables?
    bool wholeTables = false;
    {
        TParagraph* ts = TableOf(spar);
        TParagraph* te = TableOf(epar);
        // Either several paragraphs, or one that is selected from end to end and flagged so.
        const bool a = spar != epar || (spos == 0 && epos >= spar->CharCount &&
                                        spar->prop.contains(paprIsSelected));
        const bool b = !ts || spar->ParagraphType() == wpIsTable ||
                       (spos == 0 && IsFirstCellOfTable(CellOf(spar)));
        bool c = !te;
        if (te) {
            TParagraph* cell = epar->IsCell() ? epar : epar->ParentCell();
            TParagraph* row = cell ? cell->ParentPar() : nullptr;
            // The end must be in the last cell of a row, and that row must be the last one unless
            // the table itself is flagged as selected.
            c = cell && !cell->NextPar() && row &&
                (!row->NextPar() || te->prop.contains(paprIsSelected));
        }
        // Plain text over several paragraphs gets here too; ts and te are then null and the ends
        // stay as they are.
        if (a && b && c) {
            wholeTables = true;
            // Starting at the table instead of its first cell makes the range one between
            // siblings, so the table goes as a whole.
            if (ts) {
                spar = ts;
                spos = 0;
            }
            if (te) {
                // The end becomes position 0 of the paragraph behind the table. One is inserted if
                // the table is the last, as the range needs an end outside of it.
                TParagraph* after = te->NextPar();
                if (!after) after = block->InsertParEx(te, false);
                epar = after;
                epos = 0;
            }
        } else if (spar->ParagraphType() == wpIsTable && epar->HasParent(spar)) {
            // Goes from the table to its first row and that row's first cell, so that the range
            // starts in a cell, as the cell rules expect.
            TParagraph* first = spar->ChildPar() ? spar->ChildPar()->ChildPar() : nullptr;
            if (first) {
                spar = first;
                spos = 0;
            }
        }
    }

    // The switch is off until the end of this method; its old value is passed on as the wish for
    // undo. ClearTextInbetween restores the value it finds, which is off here.
    const bool undoSwitch = block->ActivateUNDO();
    block->SetActivateUNDO(false);
    FSelectText = false;
    bool result = false;
    // parblock_count is zero without a cell selection. Whole tables go the range way even if cells
    // are marked.
    if (parblock_count == 0 || wholeTables) {
        if (UpdateCPPosition && (spar != epar || spos != epos)) {
            active_paragraph = spar;
            active_posinpar = std::clamp(spos, 0, spar->CharCount);
        }
        const TParagraph* first = block->_FFirstPar();
        const bool wholeBlock = spar == first && spos == 0 && !epar->HasChildren() &&
                                !epar->Next() && epos >= epar->CharCount;
        const TProtectProp pp = FRTFEngine ? FRTFEngine->ProtectedProp() : TProtectProp{};
        HideSelection();
        TParagraph* ts = TableOf(spar);
        TParagraph* te = TableOf(epar);
        // With ppProtectSelectedWholeTextToo the shortcut is skipped, and the range goes through
        // the checks of ClearTextInbetween.
        if (wholeBlock && !pp.contains(ppProtectSelectedWholeTextToo)) {
            // The default character attribute and the style at the caret are saved here and set
            // again after the text is replaced, so that typing goes on in the same look.
            const uint32_t defaultAttr =
                FOwner->DefaultAttr() ? FOwner->DefaultAttr()->CharAttr() : 0;
            const int32_t styleNr = active_paragraph ? active_paragraph->Style() : 0;
            if (undoSwitch)
                FOwner->UndoBufferSaveTo(spar, wpuReplaceCompleteTextDontCopy, wputDeleteSelection);
            else
                block->Clear();
            TParagraph* fresh = block->FirstPar();
            if (FOwner->DefaultAttr()) FOwner->DefaultAttr()->SetCharAttr(defaultAttr);
            static_cast<TWPTextStyle*>(fresh)->SetStyle(styleNr);
            active_paragraph = fresh;
            active_posinpar = 0;
            result = true;
        } else if (!wholeTables && (ts != nullptr) != (te != nullptr)) {
            if (te) {
                ClearTextInbetween(spar, spos, te, 0, undoSwitch, OverrideProtection);
                TParagraph* firstCell = te->ChildPar() ? te->ChildPar()->ChildPar() : nullptr;
                if (firstCell)
                    ClearTextInbetween(firstCell, 0, epar, epos, undoSwitch, OverrideProtection);
            } else {
                // Fetched first, because the deletion inside the table comes before it is used.
                TParagraph* after = ts->NextPar();
                ClearTextInbetween(spar, spos, ts->LastInnerChild(), INT32_MAX, undoSwitch,
                                   OverrideProtection);
                if (after) ClearTextInbetween(after, 0, epar, epos, undoSwitch, OverrideProtection);
            }
            result = true;
        } else {
            result = ClearTextInbetween(spar, spos, epar, epos, undoSwitch, OverrideProtection);
        }
    } else {
        result = ClearCellSelection(undoSwitch, OverrideProtection);
    }
    if (result) {
        Broadcast(WPMSG_SelectionCleared);
        Broadcast(WPMSG_SelectionHidden);
    }
    // Sent even when nothing was deleted, once the selection had valid ends.
    Broadcast(WPMSG_AfterClearSelection);
    block->SetActivateUNDO(undoSwitch);
    return result;
}

// Deletes the table if all its cells are selected; otherwise deletes the fully selected rows and
// empties the remaining selected cells. Answers whether anything changed.
bool TWPRTFDataCursor::ClearCellSelection(bool UndoSwitch, bool OverrideProtection) {
    TWPRTFDataBlock* block = FCursorRTFData;
    int32_t spos = 0;
    TParagraph* table = TableOf(GetBlockStart(spos));
    if (!table) return false;
    TWPRTFEngineBasis* engine = FRTFEngine;
    const TProtectProp pp = engine ? engine->ProtectedProp() : TProtectProp{};
    const bool protect = engine && engine->NotingIsProtectedCount() <= 0 && !OverrideProtection &&
                         pp.contains(ppProtectSelectedTextToo);
    // A single protected row refuses the whole operation, even if that row is not selected. This
    // happens before the undo level is opened.
    if (protect)
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar())
            if (engine->IsProtectedRow(row, true)) return false;
    auto save = [&](TParagraph* p, TWPUndoType t) {
        if (UndoSwitch) FOwner->UndoBufferSaveTo(p, t, wputDeleteSelection);
    };
    auto allSelected = [](TParagraph* row) {
        for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
            if (!c->prop.contains(paprCellIsSelected)) return false;
        // A row without cells does not count as selected.
        return row->ChildPar() != nullptr;
    };
    bool all = true;
    for (TParagraph* row = table->ChildPar(); row && all; row = row->NextPar())
        all = allSelected(row);

    bool changed = false;
    if (UndoSwitch) FOwner->StartUndolevel();
    if (all) {
        const bool alone = !table->PrevPar() && !table->NextPar() && !table->ParentPar();
        if (alone) {
            save(table, wpuReplaceCompleteText);
            block->InsertParEx(table, false);
        } else {
            save(table, wpuInsertPar);
        }
        // Looked up after the possible insertion above, so a table that stood alone finds the new
        // paragraph.
        TParagraph* to = table->PrevPar() ? table->prev() : table->NextPar();
        DropSelectionQuietly();
        if (!active_paragraph || active_paragraph == table || active_paragraph->HasParent(table)) {
            active_paragraph = to ? to : table->ParentPar();
            active_posinpar = 0;
        }
        table->DeleteParagraph();
        changed = true;
    } else {
        for (TParagraph* row = table->ChildPar(); row;) {
            // Read before the row may be deleted, as the loop could not continue from it.
            TParagraph* next = row->NextPar();
            if (allSelected(row)) {
                save(row, wpuInsertPar);
                if (active_paragraph && active_paragraph->HasParent(row)) {
                    // The caret goes to the first cell of the row below, or of the row above when
                    // the last row goes.
                    TParagraph* other = next ? next : row->PrevPar();
                    active_paragraph = other && other->ChildPar() ? other->ChildPar() : table;
                    active_posinpar = 0;
                }
                row->DeleteParagraph();
                changed = true;
            }
            row = next;
        }
        // Collected before ClearSelectionFlags, since the flags are what identifies the cells.
        // Rows that were fully selected are already gone.
        std::vector<TParagraph*> selected;
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
            if (p->prop.contains(paprCellIsSelected)) selected.push_back(p);
        ClearSelectionFlags();
        bool firstEmptied = true;
        for (TParagraph* p : selected) {
            if (protect) {
                bool hit = false;
                // Includes the position behind the last character, so an empty cell is checked
                // once and a cell with 3 characters at 0 to 3. A protected cell is skipped while
                // the others are still emptied.
                for (int32_t i = 0; i <= p->CharCount && !hit; ++i)
                    hit = WPProtectedAgainstDeletion(engine->IsProtected(p, i, true));
                if (hit) continue;
            }
            FClearedParList.push_back(p);
            // Emptying also removes paragraphs inside the cell, so a cell with children needs the
            // full record for undo.
            save(p, p->HasChildren() ? wpuReplaceParTotal : wpuReplaceParText);
            p->ClearText(true);
            // The caret lands in the first cell that was really emptied, not in a skipped one.
            if (firstEmptied) {
                active_paragraph = p;
                active_posinpar = 0;
                firstEmptied = false;
            }
            changed = true;
        }
    }
    if (UndoSwitch) FOwner->EndUndolevel();
    // The old ends may point to deleted paragraphs, so the selection is reset whether or not
    // something changed.
    parblock_count = 0;
    block_s_par = block_e_par = nullptr;
    block_s_posinpar = block_e_posinpar = 0;
    return changed;
}

} // namespace verbora
