// Making tables from the editor: TableAdd builds a new table at the cursor
// (or new rows after the cursor row) with header, footer and summary rows,
// an indent column, borders and cell widths in hundredths of a percent, and
// lets a callback fill, drop or split every new cell. Rows are appended
// behind the row made last, so a table of many rows costs linear time.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_table_commands_p.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/border_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/table_row_style.h"
#include "engine/model/table_values.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace verbora {

using table_commands::RecordingOff;
using table_commands::UndoLevelGuard;

namespace {

// Two percent of the table width, in hundredths of a percent. It is the width of the indent cell,
// the amount taken from the first cell beside it, and the least that cell may shrink to.
constexpr int32_t kIndentColumnPC = 200;
constexpr int32_t kNewTableBorderWidth = 10;
constexpr int32_t kIndentColumnCellFlags = 4;
// The attribute codes a paragraph drops when it becomes a table.
constexpr uint8_t kLastParCodeDroppedByTable = 94;
// AddTable keeps the indents of the cursor paragraph up to this.
constexpr int32_t kMaxTableIndent = 360;

// Both tests must hold, the table flag and a row as parent, because table and row paragraphs are
// part of the same tree.
bool IsCell(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

bool IsEmptyStandard(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsSTDPar && p->IsEmpty();
}

// Serves as an any-of test when compared with 0, and as a row count where each option set stands
// for one row.
int Count(const TWPTableAddOptions& o, std::initializer_list<TWPTableAddOption> items) {
    int n = 0;
    for (TWPTableAddOption i : items)
        n += o.contains(i) ? 1 : 0;
    return n;
}

} // namespace

// Does not return null: with Create set it first tries to show the memo's body, and if there is
// still no active text it throws.
TWPRTFDataBlock* TWPCustomRtfEdit::RequireActiveText(bool Create) {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block && Create && FMemo && !FNowDestroy) {
        if (TWPRTFDataBlock* body = FMemo->Body()) {
            FMemo->SetDisplayedText(body);
            FNeedInitRTFData = true;
            block = GetActiveText();
        }
    }
    if (!block) throw EWPException(QString::fromLatin1(WPMsgUndefinedActiveText));
    return block;
}

// Makes no table itself; it leaves a request that TableAdd picks up. FBeginTableCreate lasts for
// one table made at the cursor, while FBeginTable and the name stay set until EndTable.
void TWPCustomRtfEdit::BeginTable(const QString& TableName, int32_t trgap, int32_t l, int32_t r) {
    FBeginTable = true;
    FBeginTableName = TableName;
    FBeginTableGR = trgap;
    FBeginTableL = l;
    FBeginTableR = r;
    FBeginTableCreate = true;
}

void TWPCustomRtfEdit::EndTable() {
    FBeginTable = false;
    FBeginTableName.clear();
    FBeginTableGR = 0;
    FBeginTableL = 0;
    FBeginTableR = 0;
    FBeginTableCreate = false;
}

// Returns the first cell that was kept, or the table itself for a free table, one appended at the
// end, a dynamic grid, or when wptblReturnCreatedTableObject is set. The callback receives -1 for
// header rows, -2 for footer rows and 1 to RowCount for body rows, with columns counted from 1.
// Throws when there is no active text.
TParagraph* TWPCustomRtfEdit::TableAdd(int32_t colcount, int32_t RowCount,
                                       TWPTableAddOptions Options, TWPTextStyle* StyleForNewCells,
                                       TWPTableAddCellEvent CallBackForText,
                                       TWPTextStyle* StyleForHeader, TWPTextStyle* StyleForFooter,
                                       TParagraph* WidthSourceRow, int32_t RowGroupLevel) {
    TWPRTFDataBlock* block = RequireActiveText(true);
    TParagraph* result = nullptr;
    // Cleared on entry, since a request left from an earlier call would end this table after its
    // first row.
    FAbortTableAdd = false;
    // Only these three options justify a table without body rows. A sub-header or summary footer
    // on its own does not, so RowCount 0 with just wptblCreateSummaryFooter returns nullptr.
    if (RowCount <= 0 &&
        Count(Options, {wptblCreateHeaderRow, wptblCreateFooterRow, wptblCreateDynamicGrid}) == 0)
        return nullptr;
    // The width of a cell is found by dividing by colcount, so it must be at least 1.
    colcount = std::max(colcount, 1);
    RowCount = std::max(RowCount, 0);

    TWPRTFDataCollectionBase* doc = GetRTData();
    TWPRTFDataCursor* cur = TextCursor();
    const bool freeTable = Options.contains(wptblCreateTableAsFreeParagraph);
    // A free table is not part of the text yet, so there is nothing for undo to restore.
    const bool undo = EditOptions().contains(wpActivateUndo) && !freeTable;
    // A table at the cursor needs a cursor paragraph.
    const bool atCursor = !freeTable && !Options.contains(wptblAppendTableAtEnd);
    if (atCursor && (!cur || !cur->active_paragraph)) CheckHasBody();
    // This return comes before the undo level is opened, so a refused call records nothing.
    if (atCursor && (!cur || !cur->active_paragraph)) return nullptr;

    UndoLevelGuard level(doc, undo);
    bool storedComplete = false;
    if (level.Active()) {
        // Recorded first and therefore undone last, when the paragraphs the cursor position refers
        // to are back in place.
        doc->UndoBufferSaveTo(nullptr, wpuStoreCursorPos, wputInput);
        // Inside a table the complete store covers what follows, which is why the later single
        // entries are skipped when storedComplete is set.
        if (Table()) {
            doc->UndoStoreComplete();
            storedComplete = true;
        }
    }

    // --- the table and the row after which rows go --------------------------
    TParagraph* T = nullptr;
    TParagraph* R = nullptr;
    // A paragraph of the text taken over as the table: undo gives it back
    // as it was rather than deleting it.
    bool reused = false;
    // Strips the attributes the paragraph had as text, so that they do not act on the whole table.
    // A reused paragraph has to go through reuse first, or undo would save it already changed.
    auto makeTable = [](TParagraph* p) {
        p->SetParagraphType(wpIsTable);
        p->ADelAllFromTo(1, kLastParCodeDroppedByTable);
    };
    auto reuse = [&](TParagraph* p) {
        if (level.Active() && !storedComplete)
            doc->UndoBufferSaveTo(p, wpuReplaceParTotal, wputChangeTable);
        reused = true;
        return p;
    };
    // An empty paragraph of the text becomes the table; in an empty cell a
    // new paragraph of the cell does, as the cell itself must stay a cell.
    auto tableFromEmpty = [&](TParagraph* p) -> TParagraph* {
        if (IsCell(p)) return p->AppendChild();
        return reuse(p);
    };

    // A free table is the caller's only when it is returned.
    std::unique_ptr<TParagraph> freeOwner;
    if (freeTable) {
        // Held by a unique_ptr while the rows are made, so a callback that throws does not leak
        // the table.
        freeOwner = std::make_unique<TParagraph>(block->RTFProps(), block);
        T = freeOwner.get();
        T->SetParagraphType(wpIsTable);
        if (FBeginTable) T->SetName(FBeginTableName);
    } else if (Options.contains(wptblAppendTableAtEnd)) {
        T = block->AppendNewPar(true, wpIsSTDPar);
        T->SetParagraphType(wpIsTable);
        if (FBeginTable) T->SetName(FBeginTableName);
    } else if (FBeginTable && FBeginTableCreate) {
        TParagraph* P = cur->active_paragraph;
        if (IsEmptyStandard(P))
            T = tableFromEmpty(P);
        else if (Options.contains(wptblReuseCurrentParIfEmpty) && P->CharCount == 0)
            T = reuse(P);
        else
            T = TParagraph::CreateTable(P);
        makeTable(T);
        // Further calls before EndTable then add rows after the cursor row instead of starting
        // another table, unless nested tables are allowed.
        FBeginTableCreate = false;
        T->SetName(FBeginTableName);
    } else if (!Options.contains(wptblAllowNestedTables)) {
        // Both stay null when the cursor is outside a table, and the next block then makes one.
        T = Table();
        R = TableRow();
    }
    if (!T) {
        TParagraph* P = cur->active_paragraph;
        // The text behind the cursor is split off so that it follows the table. If that leaves P
        // empty, as it can with the cursor at position 0, P itself becomes the table.
        if (cur->active_posinpar < P->CharCount) P->SplitAt(cur->active_posinpar, undo);
        T = IsEmptyStandard(P) ? tableFromEmpty(P) : TParagraph::CreateTable(P);
        makeTable(T);
    }
    if (!T) return nullptr;
    // Rows added to an existing table must not record the table for deletion, or undo would remove
    // rows that were there before.
    const bool newTable = R == nullptr && !storedComplete;
    // Undone from the last entry: the paragraph made for the cursor goes
    // before the table, whose place it would otherwise have taken.
    if (level.Active() && newTable && !reused)
        doc->UndoBufferSaveTo(T, wpuDeletePar, wputChangeTable);
    // The cursor paragraph is settled while recording is still on, because a paragraph added here
    // needs its own undo entry.
    if (Options.contains(wptblPutCursorAfterTable) && !freeTable && cur) {
        TParagraph* next = T->NextPar();
        if (!next || next->ParagraphType() != wpIsSTDPar) {
            next = T->AppendNewPar(true);
            next->SetParagraphType(wpIsSTDPar);
            if (level.Active() && !storedComplete)
                doc->UndoBufferSaveTo(next, wpuDeletePar, wputChangeTable);
        }
        cur->active_paragraph = next;
        cur->active_posinpar = 0;
    }

    // --- the rows ------------------------------------------------------------
    const int H =
        Count(Options, {wptblCreateHeaderRow, wptblCreateSubHeader, wptblCreateSubHeader2});
    const int F =
        Count(Options, {wptblCreateFooterRow, wptblCreateSummaryFooter, wptblCreateSummaryFooter2});
    // With RowCount 3, two header options and one footer option, total is 6 and firstfooter is 6:
    // rows 1 and 2 are headers, rows 3 to 5 get kinds 1 to 3, and row 6 is the footer.
    const int total = RowCount + H + F;
    const int firstfooter = F > 0 ? RowCount + H + 1 : INT_MAX;
    // Read before any row is added, since R moves along with the new rows. Rows put in the middle
    // of a table get no bottom line, as the row below brings its own.
    const bool atend = !R || !R->NextPar();
    const uint32_t attr = cur && cur->WritingTextAttr() ? cur->WritingTextAttr()->CharAttr() : 0;
    const bool borders = Options.contains(wptblActivateBorders);
    const bool indent = Options.contains(wptblCreateIndentColumn);
    // Applies to the first row only; it is cleared after each complete row and set again when a
    // row is split.
    TParagraph* widthSource = WidthSourceRow;
    TParagraph* lastCell = nullptr;

    std::unique_ptr<RecordingOff> off;
    // The entries recorded above already cover the rows, so recording each cell as well would only
    // undo the same change twice.
    if (undo) off = std::make_unique<RecordingOff>(doc);

    // The step is taken at the end of the body, because an abort may jump straight to the last
    // row.
    for (int i = 1; i <= total;) {
        // Fixed for the whole pass, so all parts of a row split by the callback share one kind.
        const int kind = i <= H ? -1 : (i < firstfooter ? i - H : -2);
        std::unique_ptr<TWPTableRowStyle> S;
        bool first = true;
        auto beginRow = [&] {
            S = T->CreateRow(R, R == nullptr);
            S->FRowsUseSameWidthPC = Options.contains(wptblRowsUseSameWidthPC);
            TWPTextStyle* style = kind == -1 && StyleForHeader   ? StyleForHeader
                                  : kind == -2 && StyleForFooter ? StyleForFooter
                                                                 : StyleForNewCells;
            if (style) S->Assign(style);
            if (borders) {
                // Each cell draws its left and top lines only; the last cell of a row adds the
                // right line and the last row the bottom one. Inner lines are thus drawn once, by
                // the cell to the right or below.
                S->ASet(WPAT_BorderFlags, kBorderLeft | kBorderTop);
                S->ASet(WPAT_BorderWidth, kNewTableBorderWidth);
                if (i == total && atend)
                    S->ASetAdd(WPAT_BorderFlags, kBorderBottom);
                else
                    S->ASetDel(WPAT_BorderFlags, kBorderBottom);
            }
            first = true;
        };
        auto endRow = [&] {
            S->FLastRow = widthSource;
            S->FRowsUseSameWidthPC = Options.contains(wptblRowsUseSameWidthPC);
            S->FContinueRowSpan = Options.contains(wptblContinueRowSpan);
            // A row whose every cell was dropped leaves no row behind; the
            // next one still goes after the last real row.
            const bool hasCells = S->FRowBand && S->FRowBand->ChildPar();
            // Takes over the row style, so hasCells has to be read before this call.
            TParagraph* row = T->EndRow(std::move(S));
            if (!hasCells || !row) return;
            R = row;
            // Collapsible body rows lie one level below their header and footer rows: with
            // RowGroupLevel 1 the body gets 2 and the others 1.
            if (kind >= 0 && Options.contains(wptblCreateCollapsibleRows))
                R->ASet(WPAT_GROUPLEVEL, RowGroupLevel + 1);
            else if (RowGroupLevel > 0)
                R->ASet(WPAT_GROUPLEVEL, RowGroupLevel);
            if (kind == -1) R->prop.insert(paprIsHeader);
            if (kind == -2) R->prop.insert(paprIsFooter);
            R->prop.insert(paprMustInit);
        };

        beginRow();
        try {
            if (indent) {
                // This cell comes on top of colcount. It is not passed to the callback and is not
                // taken as the result.
                TParagraph* c = S->InputCell();
                c->ASet(WPAT_CELLFlags, kIndentColumnCellFlags);
                c->ASet(WPAT_COLWIDTH_PC, kIndentColumnPC);
                if (!Options.contains(wptblActivateBordersInIndentCol)) c->ADel(WPAT_BorderFlags);
                first = true;
            }
            int32_t given = 0;
            for (int j = 1; j <= colcount; ++j) {
                int32_t w = kFullWidthPC / colcount;
                // The last cell takes what the division left over: three columns of 10000 become
                // 3333, 3333 and 3334.
                if (j == colcount) w = kFullWidthPC - given;
                given += w;
                TParagraph* cell = S->InputCell();
                // A fixed width taken over from the style would compete with the percentage set
                // next.
                cell->ADel(WPAT_COLWIDTH);
                // The first cell gives up the width of the indent cell: 3333 becomes 3133, and
                // with the 200 beside it the row still adds up to 10000.
                cell->ASet(WPAT_COLWIDTH_PC,
                           first && indent ? std::max(w - kIndentColumnPC, kIndentColumnPC) : w);
                first = false;
                if (!Options.contains(wptblDontApplyWritingAttr)) cell->SetLoadedCharAttr(attr);
                if (borders) {
                    if (j == colcount)
                        cell->ASetAdd(WPAT_BorderFlags, kBorderRight);
                    else
                        cell->ASetDel(WPAT_BorderFlags, kBorderRight);
                }
                if (!result) result = cell;
                lastCell = cell;
                if (!CallBackForText) continue;
                // Both flags are cleared so that what is read after the callback is its own
                // answer: wpstParError drops the cell, wpstLevelEnd ends the row here.
                TParOneParStateSet st = cell->State();
                st.erase(wpstLevelEnd);
                st.erase(wpstParError);
                cell->SetState(st);
                CallBackForText(kind, j, cell);
                if (cell->State().contains(wpstParError)) {
                    // Neither answer may keep pointing at the dropped cell.
                    if (result == cell) result = nullptr;
                    S->DeleteLastCell();
                    lastCell = S->FLastPar;
                } else if (cell->State().contains(wpstLevelEnd) && j < colcount) {
                    // The cell now closes its part of the row, so it needs the right line that
                    // inner cells go without.
                    if (borders) cell->ASetAdd(WPAT_BorderFlags, kBorderRight);
                    // Must precede endRow, which hands the option to the row style. Options is
                    // this call's own copy, so the option stays on for the remaining rows.
                    Options.insert(wptblContinueRowSpan);
                    endRow();
                    // The part just finished becomes the width source of the part that continues
                    // it.
                    widthSource = R;
                    beginRow();
                }
            }
        } catch (...) {
            // Closes the row with the cells made so far, so the table is not left with a
            // half-built row when the exception goes on to the caller.
            if (S) endRow();
            throw;
        }
        endRow();

        // An abort takes effect after the current row is complete. With a footer row requested the
        // loop jumps to the last row: of 103 rows, an abort in row 5 leaves rows 1 to 5 and row
        // 103.
        if (FAbortTableAdd && i < total) {
            if (!Options.contains(wptblCreateFooterRow)) break;
            i = total;
        } else {
            ++i;
            widthSource = nullptr;
        }
    }
    off.reset();

    if (freeTable) return freeOwner.release();
    if (!cur) return Options.contains(wptblReturnCreatedTableObject) ? T : result;
    // This takes precedence over wptblPlaceCursorInLastCell, which has no effect for these two
    // kinds of table.
    if (Options.contains(wptblAppendTableAtEnd) || Options.contains(wptblCreateDynamicGrid)) {
        result = T;
    } else if (Options.contains(wptblPlaceCursorInLastCell) && lastCell) {
        cur->active_paragraph = lastCell;
        cur->active_posinpar = 0;
        cur->GetCharAttr();
    }
    // The cursor never stays on the table paragraph itself.
    if (cur->active_paragraph == T) {
        TParagraph* firstCell = table_commands::FirstLeaf(T);
        if (firstCell && firstCell != T) {
            cur->active_paragraph = firstCell;
            cur->active_posinpar = 0;
        }
    }
    T->prop.insert(paprMustInit);
    DelayedReformat();
    ChangeApplied();
    if (Options.contains(wptblReturnCreatedTableObject)) result = T;
    return result;
}

// The new cells take the look of the cursor paragraph through a local style, with its indents
// limited to suit a cell.
TParagraph* TWPCustomRtfEdit::AddTable(int32_t colcount, int32_t lincount, bool Border) {
    TWPRTFDataBlock* block = RequireActiveText(true);
    TWPTextStyle S(block->RTFProps());
    TWPRTFDataCursor* cur = TextCursor();
    if (TParagraph* P = cur ? cur->active_paragraph : nullptr) S.Assign(P);
    // TableAdd works out the widths itself, so those of the cursor paragraph must not come along.
    S.ADel(WPAT_COLWIDTH_PC);
    S.ADel(WPAT_COLWIDTH);
    // The limited left indent is also the bound for the two indents below, so it has to be found
    // first.
    const int32_t left = std::min(S.AGetDef(WPAT_IndentLeft, 0), kMaxTableIndent);
    if (S.AHasAttrib(WPAT_IndentLeft)) S.ASet(WPAT_IndentLeft, left);
    int32_t v = 0;
    if (S.AGet(WPAT_IndentFirst, v)) {
        // Keeps a hanging first line from starting left of the cell's text area: left 720 with
        // first -500 becomes left 360 with first -360.
        if (v < -left) v = -left;
        if (v > kMaxTableIndent) v = kMaxTableIndent;
        S.ASet(WPAT_IndentFirst, v);
    }
    // The right indent may not exceed the left one, so with a left indent of 0 a positive right
    // indent becomes 0.
    if (S.AGet(WPAT_IndentRight, v) && v > left) S.ASet(WPAT_IndentRight, left);
    TWPTableAddOptions options;
    if (Border) options.insert(wptblActivateBorders);
    return TableAdd(colcount, lincount, options, &S, nullptr, nullptr, nullptr, nullptr, 0);
}

} // namespace verbora
