// Inserting a loaded block into the document: plain paragraphs into a
// paragraph, tables before or into paragraphs, tables into table cells.
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/attr_codes.h"
#include "engine/model/undo_stack.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace verbora {

namespace {
bool IsReportBandType(TWPParagraphType t) {
    return t >= wpIsReportGroup && t <= wpIsReportFooterBand;
}

bool InReportBand(const TParagraph* par) {
    for (const TParagraph* p = par; p; p = p->ParentPar())
        if (IsReportBandType(p->ParagraphType())) return true;
    return false;
}

bool IsCellPar(const TParagraph* par) {
    return par && par->prop.contains(paprIsTable);
}

// Every character is an object character (a footnote mark, a reference).
bool OnlyObjectChars(const TParagraph* par) {
    for (int32_t i = 0; i < par->CharCount; ++i)
        if (!par->IsCharObject(i)) return false;
    return true;
}

// Empty paragraph: no characters and no children.
bool IsEmptyPar(const TParagraph* par) {
    return par->CharCount == 0 && !par->ChildPar();
}

// The last paragraph of a chain in Next order.
TParagraph* LastInNextOrder(TParagraph* first) {
    TParagraph* last = first;
    for (TParagraph* p = first; p; p = p->Next())
        last = p;
    return last;
}

// Cuts the top-level chain out of its block; the caller places it.
TParagraph* DetachChain(TWPRTFDataBlock* block) {
    TParagraph* chain = block ? block->_FFirstPar() : nullptr;
    if (chain) chain->UnlinkParagraphList();
    if (block) block->InvalidatePositionCaches();
    return chain;
}

// Attribute adoption of an inserting paragraph: cells keep their cell
// settings apart from 1..59, other paragraphs take 1..94 and keep their id.
void AdoptAttributes(TParagraph* dest, TParagraph* source, bool copyIntoCell) {
    if (IsCellPar(dest)) {
        // The cell's inner margins and shading are the cell's: where the
        // text put into it brings none of its own, the cell keeps them.
        TWPTextStyle box(nullptr);
        box.ACopy(dest, WPAT_PaddingLeft, WPAT_BGBitMapMode);
        box.ADelAllFromTo(WPAT_PaddingBottom + 1, WPAT_BGColor - 1);
        dest->ADelAllFromTo(1, 59);
        if (copyIntoCell)
            dest->ACopy(source, 1, 59);
        else
            dest->AMerge(source);
        dest->AMerge(&box, false);
    } else {
        const int32_t id = dest->AGetDef(WPAT_ParID, 0);
        dest->ACopy(source, 1, 94);
        if (id)
            dest->ASet(WPAT_ParID, id);
        else
            dest->ADel(WPAT_ParID);
    }
    dest->SetStyle(source->Style());
}

// The loaded paragraph takes from the line it lands in what neither it nor
// its style sets. A paragraph with a style keeps the indents, spacing and
// alignment its style gives it (a file's paragraph states them all): a
// centred title stays centred on a justified line with a first-line indent.
void FillFromLandingLine(TParagraph* loaded, TParagraph* line) {
    TWPTextStyle* style = loaded->Style() > 0 ? loaded->ABaseStyle() : nullptr;
    if (!style) {
        loaded->AMerge(line, false);
        return;
    }
    // A scratch set outside the document: changing it records no undo.
    TWPTextStyle fill(nullptr);
    fill.Assign(line);
    for (int code = 1; code <= 255; ++code) {
        int32_t value = 0;
        if ((code >= WPAT_IndentLeft && code <= WPAT_VertAlignment) ||
            style->AGetInherited(uint8_t(code), value))
            fill.ADel(uint8_t(code));
    }
    loaded->AMerge(&fill, false);
}

} // namespace

TParagraph* TWPRTFDataCollectionBase::InsertRTFData(TWPRTFDataBlock* Source, TWPRTFDataBlock* Dest,
                                                    TParagraph* DestPar, int32_t DestPosInPar,
                                                    int32_t& LastPosInPar, bool SplitDestPar,
                                                    bool UseFirstLoadedParProps) {
    LastPosInPar = 0;
    FBody = nullptr;
    // The temporary block goes whatever happens below.
    struct DeleteSource {
        TWPRTFDataCollectionBase* doc;
        TWPRTFDataBlock* block;
        ~DeleteSource() {
            if (block && doc->Verify(block)) doc->DeleteRTFData(block);
        }
    } deleteSource{this, Source != Dest ? Source : nullptr};

    TWPRTFEngineBasis* engine = FCursor->RTFEngine();
    const bool undo = engine && engine->EditOptions().contains(wpActivateUndo);
    struct Level {
        TWPRTFDataCollectionBase* doc;
        bool active;
        ~Level() {
            if (active) doc->EndUndolevel();
        }
    } level{this, undo};
    if (undo) StartUndolevel();

    if (!Dest || !Source || Source == Dest || !Verify(Source)) return nullptr;
    if (!DestPar) {
        DestPar = Dest->LastPar();
        DestPosInPar = DestPar->CharCount;
    }
    if (DestPar->RTFDataBlock() != Dest) return nullptr;
    DestPosInPar = std::clamp(DestPosInPar, 0, DestPar->CharCount);
    TParagraph* first = Source->_FFirstPar();
    if (!first) return nullptr;

    const bool destEmpty = IsEmptyPar(DestPar);
    const bool AdoptAttrs =
        destEmpty && !UseFirstLoadedParProps && !IsCellPar(DestPar) &&
        (DestPar->Style() == 0 || (first->NextPar() && DestPar->NextPar() &&
                                   DestPar->NextPar()->Style() != DestPar->Style()));
    const bool StrongAdopt =
        UseFirstLoadedParProps || AdoptAttrs ||
        DestPar->Empty(TWPTextObjTypes{wpobjBookmark, wpobjTextProtection, wpobjSPANStyle}, false,
                       false);

    // Undo: a report band is kept as a whole document, a cell as a whole
    // paragraph; otherwise the insertion records what it changes.
    bool recordPars = undo;
    if (undo) {
        if (InReportBand(DestPar)) {
            // The whole text of the block, whatever the cursor shows.
            if (!FUndoLocked) {
                UndoStack()->NewUndoBreak();
                UndoBufferSaveTo(DestPar, wpuReplaceCompleteText, wputInput);
            }
            recordPars = false;
        } else if (IsCellPar(DestPar)) {
            UndoBufferSaveTo(DestPar, wpuReplaceParTotal, wputInput);
            recordPars = false;
        } else {
            UndoBufferSaveTo(DestPar, wpuReplaceParTotal, wputInput);
        }
    }
    BlockUndoOff undoOff(Dest);
    std::vector<TParagraph*> inserted;
    TParagraph* result = nullptr;
    const bool several = first->Next() != nullptr;

    const bool destCell = IsCellPar(DestPar);
    const bool firstIsTable = first->ParagraphType() == wpIsTable;
    if (!SplitDestPar || several || destCell) {
        TParagraph* Last = LastInNextOrder(first);
        if (destCell && several && !(destEmpty && firstIsTable)) {
            // Inside a cell the paragraphs stay in the cell: the first one
            // continues the cell's text, the others become its first
            // children, and the text after the insertion point follows the
            // last of them.
            TParagraph* tail = new TParagraph(Dest);
            if (DestPosInPar < DestPar->CharCount)
                DestPar->MoveChar(DestPosInPar, DestPar->CharCount - DestPosInPar, tail, 0);
            TParagraph* chain = DetachChain(Source);
            TParagraph* rest = chain;
            if (!firstIsTable) {
                rest = chain->NextPar();
                if (rest) rest->UnlinkParagraphList();
                DestPar->Insert(DestPosInPar, first, INT_MAX);
                if (StrongAdopt) AdoptAttributes(DestPar, first, DestPosInPar > 0);
                delete first;
            }
            if (rest) {
                DestPar->PrependChildren(rest);
                for (TParagraph* p = rest; p && p->ParentPar() == DestPar; p = p->NextPar()) {
                    inserted.push_back(p);
                    if (p == Last || p->Contains(Last)) break;
                }
            }
            TParagraph* end = rest && Last != first ? Last : DestPar;
            LastPosInPar = end->CharCount;
            if (tail->CharCount > 0) end->Insert(end->CharCount, tail, INT_MAX);
            delete tail;
            result = end;
        } else if (destEmpty && !destCell && !DestPar->PrevPar() && !DestPar->NextPar() &&
                   DestPar->ParentPar()) {
            // (a) The only paragraph of a cell or text box: the loaded text
            // becomes the container's content.
            TParagraph* container = DestPar->ParentPar();
            TParagraph* chain = DetachChain(Source);
            container->PrependChildren(chain);
            for (TParagraph* p = chain; p && p != DestPar; p = p->NextPar())
                inserted.push_back(p);
            DestPar->DeleteParagraph();
            result = nullptr;
        } else if (firstIsTable && !first->NextPar() && destCell) {
            // A table pasted into a cell nests there.
            TParagraph* table = DetachChain(Source);
            DestPar->PrependChildren(table);
            inserted.push_back(table);
            result = nullptr;
        } else if (firstIsTable && !first->NextPar()) {
            // (b) One table: before DestPar or before its second half.
            TParagraph* before = DestPar;
            if (DestPosInPar > 0) {
                before = DestPar->SplitAt(DestPosInPar, false);
                inserted.push_back(before);
            }
            TParagraph* table = DetachChain(Source);
            before->SetPrevPar(table);
            inserted.push_back(table);
            result = nullptr;
        } else if (!several) {
            // (c) One paragraph: its characters go into DestPar.
            DestPar->Insert(DestPosInPar, first, INT_MAX);
            LastPosInPar = DestPosInPar + first->CharCount;
            if (AdoptAttrs) AdoptAttributes(DestPar, first, false);
            result = DestPar;
        } else {
            // (d) Several paragraphs.
            TParagraph* oldSuccessor = DestPar->NextPar();
            bool split = false;
            if (destEmpty) {
                // The look of the empty line the text lands in.
                std::unique_ptr<TParagraph> lineLook;
                if (IsCellPar(DestPar) && first->ParagraphType() == wpIsTable) {
                    // A table pasted into an empty cell nests in a new child.
                    DestPar = DestPar->AppendChild();
                    oldSuccessor = nullptr;
                } else {
                    // The loaded paragraph fills what it does not set from
                    // the paragraph it lands in.
                    if (!UseFirstLoadedParProps) FillFromLandingLine(first, DestPar);
                    const int32_t numStyle = DestPar->AGetDef(WPAT_NumberStyle, 0);
                    const int32_t numLevel = DestPar->AGetDef(WPAT_NumberLevel, 0);
                    if (!IsCellPar(DestPar)) {
                        lineLook = std::make_unique<TParagraph>(Dest);
                        lineLook->ACopy(DestPar, 1, 94);
                        lineLook->ASetBaseStyle(DestPar->Style());
                    }
                    DestPar->Assign(first, true);
                    // Its style too: a heading pasted at the start of a new
                    // document stays a heading.
                    DestPar->SetStyle(first->Style());
                    if (!UseFirstLoadedParProps && numStyle &&
                        !DestPar->AGetDef(WPAT_NumberStyle, 0)) {
                        DestPar->ASet(WPAT_NumberStyle, numStyle);
                        if (numLevel) DestPar->ASet(WPAT_NumberLevel, numLevel);
                    }
                    DestPar->SetParagraphType(first->ParagraphType());
                    first->ClearText(false);
                }
                TParagraph* chain = DetachChain(Source);
                if (chain == first && !first->NextPar() && first->ChildPar()) {
                    TParagraph* children = first->ChildPar();
                    children->UnlinkParagraphList();
                    DestPar->PrependChildren(children);
                    delete first;
                } else {
                    DestPar->SetNextPar(chain);
                    if (!(oldSuccessor && DestPar->NextPar() == oldSuccessor &&
                          IsReportBandType(oldSuccessor->ParagraphType())) &&
                        DestPar->NextPar() == first && IsEmptyPar(first))
                        DestPar->DeleteParagraphEnd();
                    // Whole paragraphs (copied with their ends) leave an
                    // empty line after them: it looks as the line they
                    // landed in did, not as the paragraph that followed
                    // them where they were copied.
                    if (lineLook && Last != DestPar && Last != first &&
                        Last->ParagraphType() == wpIsSTDPar && IsEmptyPar(Last))
                        AdoptAttributes(Last, lineLook.get(), false);
                }
            } else {
                if (StrongAdopt) AdoptAttributes(DestPar, first, DestPosInPar > 0);
                // The first paragraph of a footnote that holds only its mark
                // and objects takes the style of the loaded text.
                if (Dest->Kind() == wpIsFootnote && DestPar == Dest->_FFirstPar() &&
                    OnlyObjectChars(DestPar))
                    DestPar->SetStyle(first->Style());
                TParagraph* second = DestPar->SplitAt(DestPosInPar, false);
                split = true;
                // At the start nothing of DestPar stays before the loaded
                // text: the first loaded paragraph keeps its own look, and
                // the text of DestPar keeps its look in the second half.
                if (DestPosInPar == 0 && !StrongAdopt && second &&
                    DestPar->ParagraphType() == wpIsSTDPar && first->ParagraphType() == wpIsSTDPar)
                    AdoptAttributes(DestPar, first, false);
                TParagraph* chain = DetachChain(Source);
                DestPar->SetNextPar(chain);
                // Joining takes the text of the first loaded paragraph and
                // frees it; one with children keeps its place, or they would
                // go with it.
                if (first->ParagraphType() == wpIsSTDPar && !first->ChildPar())
                    DestPar->DeleteParagraphEnd();
                oldSuccessor = second;
            }
            for (TParagraph* p = DestPar->NextPar(); p && p != oldSuccessor; p = p->NextPar())
                inserted.push_back(p);
            // The last inserted paragraph continues with the text that
            // followed the insertion point.
            LastPosInPar = Last->CharCount;
            if (split && Last->NextPar() == oldSuccessor && oldSuccessor &&
                Last->ParagraphType() == wpIsSTDPar) {
                // An empty last paragraph (whole paragraphs were copied,
                // their ends with them) brings no text: what follows keeps
                // its own look.
                if (Last->CharCount == 0 && !Last->ChildPar())
                    AdoptAttributes(Last, oldSuccessor, false);
                else if (Last->Style() == 0)
                    Last->SetStyle(oldSuccessor->Style());
                Last->DeleteParagraphEnd();
                inserted.erase(std::remove(inserted.begin(), inserted.end(), oldSuccessor),
                               inserted.end());
            } else if (split && oldSuccessor) {
                // The text after the insertion point stays a paragraph of
                // its own (the last loaded one is a child or a table's): the
                // insertion made it, so undo removes it.
                inserted.push_back(oldSuccessor);
            }
            result = Last;
        }
    } else {
        // Case B: one paragraph put between the halves or after DestPar.
        TParagraph* chain = DetachChain(Source);
        if (DestPosInPar < DestPar->CharCount) {
            TParagraph* second = DestPar->SplitAt(DestPosInPar, false);
            inserted.push_back(second);
            DestPar->SetNextPar(chain);
            result = second;
        } else {
            DestPar->SetNextPar(chain);
            result = DestPar->NextPar();
        }
        inserted.push_back(chain);
        LastPosInPar = 0;
    }

    Dest->InvalidatePositionCaches();
    if (recordPars && !inserted.empty()) {
        // In text order: undo applies the entries backwards, so each index
        // path still leads to its paragraph when it is removed.
        std::vector<TParagraph*> ordered;
        for (TParagraph* p = Dest->_FFirstPar(); p; p = p->Next())
            if (std::find(inserted.begin(), inserted.end(), p) != inserted.end())
                ordered.push_back(p);
        for (TParagraph* p : ordered)
            UndoBufferSaveTo(p, wpuDeletePar, wputInput);
    }
    for (TParagraph* p = Dest->_FFirstPar(); p; p = p->Next()) {
        p->prop.insert(paprMustInit);
        p->prop.insert(paprMustReformat);
    }
    SetModified(true);
    return result;
}

// ---------------------------------------------------------------------
// Tables into tables

namespace {
TParagraph* CellOf(TParagraph* par) {
    if (!par) return nullptr;
    return par->IsCell() ? par : par->ParentCell();
}

bool EmptyCell(TParagraph* cell) {
    return cell && cell->IsEmptyWithEmptyChildren();
}

// Replaces the content of a target cell with that of a source cell.
void PasteCell(TParagraph* target, TParagraph* source) {
    while (TParagraph* c = target->ChildPar())
        c->DeleteParagraph();
    target->ClearText(false);
    target->ADelAllFromTo(1, 59);
    target->AMerge(source);
    target->Insert(0, source, INT_MAX);
    if (TParagraph* children = source->ChildPar()) {
        children->UnlinkParagraphList();
        target->PrependChildren(children);
    }
    target->prop.insert(paprMustInit);
    target->prop.insert(paprMustReformat);
}

// A new row after the table's last one, with as many empty cells.
TParagraph* DuplicateLastRow(TParagraph* table) {
    TParagraph* last = table->RowLast();
    if (!last) return nullptr;
    TParagraph* row = last->Duplicate(false, true, false);
    if (!row) return nullptr;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        while (TParagraph* inner = c->ChildPar())
            inner->DeleteParagraph();
        c->ClearText(false);
    }
    return row;
}
} // namespace

void TWPRTFDataCollectionBase::InsertLoadedText(TWPRTFDataBlock* Source, TWPRTFDataBlock* Dest,
                                                TParagraph* P, int32_t PosInPar, bool SplitPar,
                                                bool UseFirstLoadedParProps, bool DontNestTables) {
    struct DeleteSource {
        TWPRTFDataCollectionBase* doc;
        TWPRTFDataBlock* block;
        ~DeleteSource() {
            if (block && doc->Verify(block)) doc->DeleteRTFData(block);
        }
    } deleteSource{this, Source != Dest ? Source : nullptr};
    TWPRTFDataCursor* cursor = FCursor.get();
    TParagraph* S = Source ? Source->_FFirstPar() : nullptr;
    TParagraph* cell = CellOf(P);
    const bool STable = S && S->ParagraphType() == wpIsTable;
    auto plain = [&]() {
        int32_t last = 0;
        TParagraph* at =
            InsertRTFData(Source, Dest, P, PosInPar, last, SplitPar, UseFirstLoadedParProps);
        if (at) cursor->MoveTo(at, last);
    };
    if (!S || !P || !Dest) {
        plain();
        return;
    }

    // 1. Rows of a loaded table become new rows before the cell's row.
    TParagraph* next = S->NextPar();
    if (InsertTextIntoNewRow && EmptyCell(cell) && STable &&
        !(next && (!IsEmptyPar(next) || next->NextPar()))) {
        TParagraph* row = cell->ParentRow();
        TParagraph* firstRow = S->ChildPar();
        if (row && firstRow) {
            firstRow->UnlinkParagraphList();
            row->SetPrevPar(firstRow);
            cursor->MoveTo(firstRow, 0);
            return;
        }
    }
    // 2. A single cell pasted into an empty cell: only its content.
    if (!InsertTextIntoOneCell && EmptyCell(cell) && STable && S->RowCount() == 1 &&
        S->RowFirst() && S->RowFirst()->ColCount() == 1) {
        TParagraph* only = S->RowFirst()->ColFirst();
        TParagraph* copy = new TParagraph(Source);
        copy->Assign(only, true);
        copy->SetParagraphType(wpIsSTDPar);
        copy->prop.erase(paprIsTable);
        if (TParagraph* children = only->ChildPar()) {
            children->UnlinkParagraphList();
            copy->SetNextPar(children);
        }
        S->DeleteParagraph();
        Source->SetFirstPar(copy);
        int32_t last = 0;
        TParagraph* at =
            InsertRTFData(Source, Dest, P, PosInPar, last, false, UseFirstLoadedParProps);
        TParagraph* target = CellOf(P) ? CellOf(P) : cell;
        TParagraph* end = target ? target->LastInnerChild() : at;
        if (!end) end = target;
        if (end) cursor->MoveTo(end, end->CharCount);
        return;
    }
    // 3. A table not wider than the target row, with nothing after it.
    const bool trailingOk =
        !next || (!next->NextPar() && next->Empty(TWPTextObjTypes{wpobjSPANStyle}, false, false));
    TParagraph* row = cell ? cell->ParentRow() : nullptr;
    const int32_t sourceCols = STable && S->RowFirst() ? S->RowFirst()->ColCount() : 0;
    if (STable && trailingOk && (!row || sourceCols <= row->ColCount())) {
        if (cell && DontNestTables) {
            TParagraph* table = cell->ParentTable();
            const bool undo =
                cursor->RTFEngine() && cursor->RTFEngine()->EditOptions().contains(wpActivateUndo);
            if (undo) UndoBufferSaveTo(table, wpuReplaceParTotal, wputInput);
            BlockUndoOff undoOff(Dest);
            const int32_t col = cell->ColNr();
            const bool cellsSelected = cursor->parblock_count > 0;
            if (col != 0 || cellsSelected || sourceCols != table->RowFirst()->ColCount()) {
                const std::vector<TParagraph*>& allowed = cursor->FClearedParList;
                TParagraph* targetRow = row;
                for (TParagraph* srow = S->RowFirst(); srow; srow = srow->NextPar()) {
                    if (!targetRow) {
                        if (cellsSelected) break;
                        targetRow = DuplicateLastRow(table);
                        if (!targetRow) break;
                    }
                    TParagraph* target = targetRow->cols(col);
                    for (TParagraph* scell = srow->ChildPar(); scell && target;
                         scell = scell->NextPar()) {
                        if (scell->prop.contains(paprColMerge)) continue;
                        if (allowed.empty() ||
                            std::find(allowed.begin(), allowed.end(), target) != allowed.end())
                            PasteCell(target, scell);
                        target = target->NextPar();
                    }
                    targetRow = targetRow->NextPar();
                }
            } else {
                TParagraph* firstRow = S->ChildPar();
                firstRow->UnlinkParagraphList();
                row->SetPrevPar(firstRow);
                cursor->MoveTo(firstRow->ColFirst() ? firstRow->ColFirst() : firstRow, 0);
            }
            Dest->InvalidatePositionCaches();
            SetModified(true);
            return;
        }
        if (TParagraph* lastRow = S->RowLast()) {
            for (TParagraph* c = lastRow->ChildPar(); c; c = c->NextPar()) {
                int32_t flags = 0;
                if (c->AGet(WPAT_BorderFlags, flags) && (flags & 2))
                    c->ASet(WPAT_BorderFlags, flags | 8);
            }
        }
        int32_t last = 0;
        TParagraph* at =
            InsertRTFData(Source, Dest, P, PosInPar, last, false, UseFirstLoadedParProps);
        if (at) cursor->MoveTo(at, last);
        return;
    }
    plain();
}

} // namespace verbora
