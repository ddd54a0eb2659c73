// The RTF reader's tables. Tables are rebuilt row by row: one table level
// per nesting depth opens table, row and cell paragraphs when content
// arrives, the row words collect the row definition, and the end of a row
// applies it and decides whether the row joins the table before.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace verbora {

// ---- table levels --------------------------------------------------------------

TWPRTFTableStack::TWPRTFTableStack(TWPRTFProps* props)
    : FRTFProps(props), FTableRowStyle(std::make_unique<TWPTextStyle>(props)) {}

void TWPRTFTableStack::Clear() {
    for (auto& s : FTableCellStyle)
        s->Clear();
}

TWPTextStyle* TWPRTFTableStack::GetTableCellStyle(int32_t index) {
    index = std::clamp(index, 0, TWPRTFReadTable::kMaxCell);
    while (int32_t(FTableCellStyle.size()) <= index)
        FTableCellStyle.push_back(std::make_unique<TWPTextStyle>(FRTFProps));
    return FTableCellStyle[size_t(index)].get();
}

void TWPRTFTableStack::ResetRow() {
    Clear();
    const int32_t lastAll = FRowTbl.LastAllWidth;
    FRowTbl.Clear();
    FRowTbl.LastAllWidth = lastAll;
    FTableRowStyle->Clear();
}

void TWPRTFTableStack::Forget(TParagraph* par) {
    if (FTableParent == par) FTableParent = nullptr;
    if (FTableRow == par) FTableRow = nullptr;
    if (FFirstCellInRow == par) FFirstCellInRow = nullptr;
    if (FLastCellInRow == par) FLastCellInRow = nullptr;
}

namespace {

int32_t Sat(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The fixed black of the format tables' colour table.
constexpr int32_t kBlackColorNr = 15;

// A cell's flag for "clftsWidth1": its width is automatic.
constexpr int32_t kCellWidthAuto = 0x800;

void ClearOpenFlags(TWPRTFTableStack* l) {
    l->FInsideCell = l->FInsideTable = l->FInsideRow = false;
}

// The table around p at nesting level `level` (0 = outermost), the
// innermost one when p lies less deep; none outside tables.
TParagraph* EnclosingTableAt(TParagraph* p, int32_t level) {
    std::vector<TParagraph*> tables;
    for (TParagraph* q = p; q; q = q->ParentPar())
        if (q->ParagraphType() == wpIsTable) tables.push_back(q);
    if (tables.empty()) return nullptr;
    const size_t fromOutside = size_t(std::max(level, 0));
    return fromOutside < tables.size() ? tables[tables.size() - 1 - fromOutside] : tables.front();
}

// A paragraph that a merge mark made the start of a report group.
bool StartsMergeGroup(const TParagraph* p) {
    return p->ParagraphType() == wpIsReportGroup && p->prop.contains(paprIsMergeCommandStart);
}

int32_t TablesAround(TParagraph* p) {
    int32_t n = 0;
    for (TParagraph* q = p; q; q = q->ParentPar())
        if (q->ParagraphType() == wpIsTable) ++n;
    return n;
}

} // namespace

TWPRTFTableStack* TWPRTFReader::TableLevel(int32_t index) {
    index = std::clamp(index, 0, kMaxTableLevels - 1);
    while (int32_t(FTableVar.size()) <= index)
        FTableVar.push_back(std::make_unique<TWPRTFTableStack>(FRTFProps));
    return FTableVar[size_t(index)].get();
}

void TWPRTFReader::SetTableDepth(int32_t depth) {
    if (depth >= kMaxTableLevels) {
        // Deeper nesting is read at the deepest level.
        if (!FReportedDeepNesting)
            OutputDebugText(QStringLiteral("RTFReader: Table nesting above 64 at ") +
                            QString::number(GetReadPosition()));
        FReportedDeepNesting = true;
        depth = kMaxTableLevels - 1;
    }
    FTableDepth = std::max(0, depth);
}

bool TWPRTFReader::IsWithin(TParagraph* p, TParagraph* ancestor) {
    for (TParagraph* q = p; q; q = q->ParentPar())
        if (q == ancestor) return true;
    return false;
}

bool TWPRTFReader::IsCellPar(TParagraph* p) const {
    return p && p->ParagraphType() == wpIsSTDPar && p->ParentPar() &&
           p->ParentPar()->ParagraphType() == wpIsTableRow;
}

void TWPRTFReader::StartTableLevel(int32_t a) {
    TWPRTFTableStack* L = TableLevel(a);
    a = std::min(a, kMaxTableLevels - 1);
    if (L->FInsideCell) return;
    for (size_t k = size_t(a) + 1; k < FTableVar.size(); ++k)
        ClearOpenFlags(FTableVar[k].get());
    if (L->FDontCombineTables) {
        if ((L->FInsideTable ||
             (FCurrentParagraph && FCurrentParagraph->ParagraphType() == wpIsTable)) &&
            L->FTableParent) {
            FCurrentParagraph = L->FTableParent;
            if (TParagraph* p = TWPCustomTextReader::NewParagraph(4))
                p->SetLoadedCharAttr(CurrentCharAttr());
            L->FInsideTable = false;
        }
        L->FDontCombineTables = false;
    }
    if (!L->FInsideTable) {
        TParagraph* cur = FCurrentParagraph;
        // A table that would nest in a cell at the deepest level is read
        // at that level: its rows go on in the cell's table.
        if (cur && cur->ParagraphType() == wpIsSTDPar && TablesAround(cur) >= kMaxTableLevels)
            while (cur->ParagraphType() != wpIsTableRow && cur->ParentPar())
                cur = cur->ParentPar();
        if (cur && cur->ParagraphType() == wpIsTableRow) {
            // A row where a table should start: go on in that row's table.
            OutputDebugText(QStringLiteral("RTFReader: Table nesting problem:") +
                            QString::number(GetReadPosition()));
            L->FTableParent = cur->ParentPar();
            L->FInsideTable = true;
            L->FInsideRow = false;
            L->FTableRow = L->FFirstCellInRow = L->FLastCellInRow = nullptr;
        } else {
            if (cur && IsCellPar(cur)) {
                NewChildParagraph(0); // a table nested in the cell
            } else if (cur && StartsMergeGroup(cur)) {
                // A group's start holds nothing of its own: the table
                // follows it, and the group takes it in with the other
                // paragraphs up to its end when the text is put in order.
                TWPCustomTextReader::NewParagraph(0);
            } else if (!cur || cur->CharCount > 0 || cur->ChildPar() ||
                       IsCellPar(cur->ParentPar())) {
                if (a == 0 || !cur) {
                    TWPCustomTextReader::NewParagraph(0);
                } else {
                    if (!PlainPar(cur)) NewChildParagraph(100);
                    if (FCurrentParagraph && (FCurrentParagraph->CharCount > 0 || FLastWasSTDPar))
                        TWPCustomTextReader::NewParagraph(0);
                }
            }
            TParagraph* t = FCurrentParagraph;
            if (!t) return;
            if (t->CharCount == 0) t->SetLoadedCharAttr(CurrentCharAttr());
            t->SetParagraphType(wpIsTable);
            t->ADelAllIn({WPAT_IndentLeft, WPAT_IndentFirst, WPAT_IndentRight});
            if (!FTableName.isEmpty()) {
                t->SetName(FTableName);
                FTableName.clear();
            }
            L->FTableParent = t;
            L->FInsideTable = true;
            L->FInsideRow = false;
            L->FTableRow = L->FFirstCellInRow = L->FLastCellInRow = nullptr;
        }
    }
    TWPRTFReadTable& t = L->FRowTbl;
    if (!L->FInsideRow) {
        TParagraph* table = L->FTableParent;
        if (!table) return;
        FCurrentParagraph = table;
        const int64_t W = t.BoxWidth   ? t.BoxWidth
                          : t.AllWidth ? t.AllWidth
                                       : table->AGetDef(WPAT_BoxWidth, 0);
        if (table->ChildPar()) {
            // Rows that state their width in percent are compared by that
            // width: their extent in twips is only what their cell edges add
            // up to, which differs with the number of cells (a cell without
            // a width is written 720 twips wide), so it would part rows of
            // one table. Widths in twips are compared in twips.
            const bool percent =
                t.BoxWidth_PC != 0 && t.BoxWidth <= 0 && table->AHasAttrib(WPAT_BoxWidth_PC);
            bool join =
                (percent || std::llabs(W - table->AGetDef(WPAT_BoxWidth, Sat(W))) <= 20) &&
                std::llabs(int64_t(t.RowLeft) - table->AGetDef(WPAT_BoxMarginLeft, 0)) <= 20;
            if (join && t.BoxWidth_PC != 0)
                join = std::llabs(2 * int64_t(t.BoxWidth_PC) -
                                  table->AGetDef(WPAT_BoxWidth_PC, 10000)) <= 20;
            if (!join) {
                // The row starts a table of its own right after this one.
                TParagraph* next = TWPCustomTextReader::NewParagraph(0);
                if (!next) return;
                next->SetLoadedCharAttr(CurrentCharAttr());
                next->SetParagraphType(wpIsTable);
                table = next;
                L->FTableParent = table;
            }
        }
        TParagraph* row = NewChildParagraph(0);
        if (!row) return;
        row->SetParagraphType(wpIsTableRow);
        FMadeTableRows = true;
        if (FNeedNewPageNextTime) {
            row->prop.insert(paprNewPage);
            FNeedNewPageNextTime = false;
        }
        if (FOptIgnoreTableWidth) t.AllWidth = 0;
        L->FTableRow = row;
        L->FInsideRow = true;
        L->FInsideCell = false;
        L->FFirstCellInRow = L->FLastCellInRow = nullptr;
        if (t.RowLeft != 0) table->ASet(WPAT_BoxMarginLeft, t.RowLeft);
        const bool autoFit =
            (t.RowFlags & 0x10) != 0 &&
            !RTFDataCollection()->FormatOptions().contains(wpDisableAutosizeTables);
        if (!autoFit && t.AllWidth != 0) {
            if (t.BoxWidth >= 1) {
                table->ASet(WPAT_BoxWidth, t.BoxWidth);
            } else if (t.BoxWidth_PC < 1) {
                if (table->AGetDef(WPAT_BoxWidth, 0) < t.AllWidth)
                    table->ASet(WPAT_BoxWidth, t.AllWidth);
                t.BoxWidth = t.AllWidth;
            } else {
                table->ASet(WPAT_BoxWidth_PC, Sat(2 * int64_t(t.BoxWidth_PC)));
            }
        }
        t.LastAllWidth = t.AllWidth;
        t.AllWidth = 0;
        if (a > 0) t.CellCount = 0;
    }
    if (!FCurrentParagraph || FCurrentParagraph->ParagraphType() != wpIsTableRow)
        FCurrentParagraph = L->FTableRow;
    if (!FCurrentParagraph) return;
    TParagraph* cell = NewChildParagraph(100);
    if (!cell) return;
    cell->SetLoadedCharAttr(CurrentCharAttr());
    ApplyGroupState(cell);
    cell->ADelAllIn({WPAT_PAR_NAME, WPAT_PAR_COMMAND, WPAT_ParFlags, WPAT_ParID});
    cell->SetParagraphType(wpIsSTDPar);
    cell->prop.insert(paprIsTable);
    if (!L->FFirstCellInRow) L->FFirstCellInRow = cell;
    L->FLastCellInRow = cell;
    L->FInsideCell = true;
}

// The table steps of preparing the current paragraph.
void TWPRTFReader::PrepareTableParagraph() {
    const int32_t level = std::min(CurrentTableLevel(), kMaxTableLevels - 1);
    if (FStack->InTable) {
        // A paragraph end asked for a new paragraph: inside a cell it
        // follows the paragraph it ended (never beside a cell).
        if (FLastWasSTDPar && FCurrentParagraph && !FCurrentParagraph->IsTable() &&
            !IsCellPar(FCurrentParagraph) && FCurrentParagraph->ParentPar() &&
            !FCurrentParagraph->ParentPar()->IsTable())
            TWPCustomTextReader::NewParagraph(100);
        FLastWasSTDPar = false;
        for (size_t k = size_t(level) + 1; k < FTableVar.size(); ++k)
            ClearOpenFlags(FTableVar[k].get());
        for (int32_t k = std::max(FTableStart, 0); k <= level; ++k)
            StartTableLevel(k);
        TWPRTFTableStack* L = TableLevel(level);
        if (TParagraph* cell = L->FLastCellInRow) {
            FCurrentParagraph = cell;
            if (TParagraph* last = cell->LastChild()) {
                if (last->ParagraphType() != wpIsTable) {
                    FCurrentParagraph = last->LastInnerChild();
                } else {
                    FCurrentParagraph = last;
                    TWPCustomTextReader::NewParagraph(4);
                }
            }
        }
        // Levels that stray cell and row ends left without an open cell can
        // leave the text at a table or row paragraph, which no writer
        // writes: it goes after that table instead.
        if (TParagraph* cur = FCurrentParagraph; cur && cur->IsTable())
            ParagraphAfterTable(cur->ParagraphType() == wpIsTable ? cur : cur->ParentPar());
        return;
    }
    // A cell end can leave the current paragraph at a row whose table no
    // level counts as open any more (the text had left it before): text
    // there went into the row paragraph, which no writer writes, so it goes
    // after that table too.
    TParagraph* cur = FCurrentParagraph;
    const bool open = size_t(level) < FTableVar.size() && FTableVar[size_t(level)]->FInsideTable;
    if (open || (cur && cur->IsTable())) {
        // Text after a table starts a paragraph after it.
        TWPRTFTableStack* L = TableLevel(level);
        // A level that counts as in a table without a table paragraph of
        // its own (a stray cell end opened it) still leaves the table the
        // text is in: the paragraph goes after that table, never beside a
        // cell or a row.
        TParagraph* table =
            L->FTableParent ? L->FTableParent : EnclosingTableAt(FCurrentParagraph, level);
        if (!open) table = cur->ParagraphType() == wpIsTable ? cur : cur->ParentPar();
        L->FInsideTable = false;
        ParagraphAfterTable(table);
    }
}

void TWPRTFReader::ParagraphAfterTable(TParagraph* table) {
    if (table) FCurrentParagraph = table;
    if (TParagraph* p = TWPCustomTextReader::NewParagraph(100)) {
        ApplyGroupState(p);
        DropOneParagraphsWords(p);
        p->SetLoadedCharAttr(CurrentCharAttr());
        StartPendingPage(p);
    }
}

void TWPRTFReader::FinishTableRow() {
    const int32_t level = std::min(CurrentTableLevel(), kMaxTableLevels - 1);
    TWPRTFTableStack* L = TableLevel(level);
    TWPRTFReadTable& t = L->FRowTbl;
    FlushCharBuffer();
    FlushHighSurrogate();
    if (!L->FTableRow && t.CellCount == 0) return;
    TParagraph* row = L->FTableRow;
    TParagraph* table = L->FTableParent;
    if (row) {
        row->AMerge(L->FTableRowStyle.get(), true);
        if (t.SpaceBetweenCellsH != 0) {
            if (!row->AGetDef(WPAT_PaddingLeft, 0))
                row->ASet(WPAT_PaddingLeft, t.SpaceBetweenCellsH);
            if (!row->AGetDef(WPAT_PaddingRight, 0))
                row->ASet(WPAT_PaddingRight, t.SpaceBetweenCellsH);
            t.RowFlags |= 0x40 | 0x100;
        } else if (t.SpaceBetweenCells != 0) {
            row->ASet(WPAT_PaddingAll, t.SpaceBetweenCells);
        }
        static constexpr struct {
            int32_t bit;
            TParOneProp prop;
        } kRowProps[] = {{1, paprIsHeader},
                         {2, paprIsFooter},
                         {0x800, paprIsCollapsed},
                         {0x10, paprAutoFit},
                         {0x20, paprRightToLeft}};
        for (const auto& rp : kRowProps)
            if (t.RowFlags & rp.bit) row->prop.insert(rp.prop);
        if (t.RowFlags & 4) row->ASet(WPAT_ParKeep, 1);
        if (t.RowFlags & 8) row->ASet(WPAT_ParKeepN, 1);
        static constexpr struct {
            int32_t bit;
            uint8_t padding, space;
        } kSides[] = {{0x40, WPAT_PaddingLeft, WPAT_CellSpaceL},
                      {0x80, WPAT_PaddingTop, WPAT_CellSpaceT},
                      {0x100, WPAT_PaddingRight, WPAT_CellSpaceR},
                      {0x200, WPAT_PaddingBottom, WPAT_CellSpaceB}};
        for (const auto& sd : kSides)
            if (!(t.RowFlags & sd.bit)) row->ADelAllIn({sd.padding, sd.space});
        if (!FOptIgnoreRowHeight) {
            if (t.RowHeight < 0) {
                const int32_t h = Sat(-int64_t(t.RowHeight));
                row->ASet(WPAT_BoxMaxHeight, h);
                row->ASet(WPAT_BoxMinHeight, h);
            } else if (t.RowHeight > 0) {
                row->ASet(WPAT_BoxMinHeight, t.RowHeight);
            }
        }
    }
    if (table && t.RowAlign == 1) table->ASet(WPAT_Box_Align, WPBoxAlignCentre);
    if (table && t.RowAlign == 2) table->ASet(WPAT_Box_Align, WPBoxAlignRight);
    if (t.CellCount == 0)
        RTFDataCollection()->StatusMsg(20, QStringLiteral("Cellcount = 0 in TableDepth ") +
                                               QString::number(level));
    const bool firstRow = row && !row->PrevPar();
    // In other programs' files the row's paddings ("trpaddl", or "trgaph"
    // where those are missing) are the paddings of every cell that gives
    // none of its own; this program's rows keep their own.
    static constexpr uint8_t kPaddings[] = {WPAT_PaddingLeft, WPAT_PaddingTop, WPAT_PaddingRight,
                                            WPAT_PaddingBottom};
    const bool cellsTakeRowPadding = row && FWrittenByVerboraVersion <= 0;
    // A row may close more cells than it gives boundaries: some writers
    // give a cell merged down over several columns one boundary in the rows
    // below its first but close an empty cell for each further column. Such
    // an empty cell right of a cell merged down belongs to that merge, as a
    // cell merged with the one before it, so that the cells after it keep
    // their own boundaries.
    int32_t surplus = -t.CellCount;
    for (TParagraph* p = L->FFirstCellInRow; p; p = p->NextPar())
        ++surplus;
    int32_t i = 0;
    for (TParagraph* p = L->FFirstCellInRow; p; p = p->NextPar()) {
        if (FStack->InTable && surplus > 0 && i > 0 && i <= TWPRTFReadTable::kMaxCell + 1 &&
            (t.CellFlags[size_t(i - 1)] & 1) && p->IsEmpty()) {
            p->ASet(WPAT_COLWIDTH, 0);
            p->prop.insert(paprColMerge);
            p->prop.insert(paprIsTable);
            --surplus;
            continue;
        }
        if (FStack->InTable && i < t.CellCount && i <= TWPRTFReadTable::kMaxCell) {
            if (size_t(i) < L->FTableCellStyle.size())
                p->AMerge(L->FTableCellStyle[size_t(i)].get());
            if (cellsTakeRowPadding && !p->AGetDef(WPAT_PaddingAll, 0))
                for (const uint8_t side : kPaddings) {
                    int32_t pad = 0;
                    if (row->AGet(side, pad) && pad > 0 && !p->AGetDef(side, 0)) p->ASet(side, pad);
                }
            if (t.CellBorder[size_t(i)] != 0) p->ASet(WPAT_BorderFlags, t.CellBorder[size_t(i)]);
            const int32_t flags = t.CellFlags[size_t(i)];
            int32_t v = (flags & 8) ? 1 : 0;
            if (t.CellCount == 1) {
                // The cell's width stands for the table only where the row
                // states none: a twips width over a percentage would win it.
                if (firstRow && table && t.BoxWidth <= 0 && t.BoxWidth_PC <= 0)
                    table->ASet(WPAT_BoxWidth, t.CellWidth[0]);
            } else if (flags & 0x400) {
                v += 2;
            } else if ((flags & 0x100) && t.CellBestWidth[size_t(i)] > 0) {
                p->ASet(WPAT_COLWIDTH_PC, Sat(2 * int64_t(t.CellBestWidth[size_t(i)])));
            } else if ((flags & 0x200) && t.CellBestWidth[size_t(i)] > 0) {
                p->ASet(WPAT_COLWIDTH, t.CellBestWidth[size_t(i)]);
            } else if (!((flags & kCellWidthAuto) && FWrittenByVerboraVersion > 0)) {
                // This program writes a cell without a width of its own as
                // one of automatic width whose edge lies a default width
                // on: such a cell reads back without a width, as it was
                // written, not as one of that default width (which would
                // part it from the edges of the rows around it).
                p->ASet(WPAT_COLWIDTH, t.CellWidth[size_t(i)]);
            }
            if (v != 0) p->ASet(WPAT_CELLFlags, v);
            if (flags & 1) {
                p->prop.insert(paprRowMerge);
                FReadRowMerges = true;
            }
            if (flags & 2) p->prop.insert(paprColMerge);
            if (!(flags & 0x10)) p->ADel(WPAT_CellSpaceL);
            if (!(flags & 0x20)) p->ADel(WPAT_CellSpaceT);
            if (!(flags & 0x40)) p->ADel(WPAT_CellSpaceR);
            if (!(flags & 0x80)) p->ADel(WPAT_CellSpaceB);
            ++i;
        }
        p->prop.insert(paprIsTable);
    }
    if (cellsTakeRowPadding)
        row->ADelAllIn({WPAT_PaddingLeft, WPAT_PaddingTop, WPAT_PaddingRight, WPAT_PaddingBottom,
                        WPAT_PaddingAll});
    if (table && t.RowLeft != 0) table->ASet(WPAT_BoxMarginLeft, t.RowLeft);
    const bool autoFit = (t.RowFlags & 0x10) != 0 &&
                         !RTFDataCollection()->FormatOptions().contains(wpDisableAutosizeTables);
    if (table && row && (firstRow || table->AGetDef(WPAT_BoxWidth, 0) < t.AllWidth) && !autoFit &&
        t.AllWidth != 0) {
        if (t.BoxWidth > 0) {
            table->ASet(WPAT_BoxWidth, t.BoxWidth);
        } else if (t.BoxWidth_PC > 0) {
            table->ASet(WPAT_BoxWidth_PC, Sat(2 * int64_t(t.BoxWidth_PC)));
        } else if (!FOptIgnoreTableWidth) {
            if (table->AGetDef(WPAT_BoxWidth, 0) < t.AllWidth)
                table->ASet(WPAT_BoxWidth, t.AllWidth);
            t.BoxWidth = t.AllWidth;
        }
    }
    t.ResetCellCount = true;
    t.CellLast = 0;
    L->FTableRow = L->FFirstCellInRow = L->FLastCellInRow = nullptr;
    L->FInsideCell = L->FInsideRow = false;
    // A row end met after the text has left the table ("\pard x\row")
    // closes the row but leaves the text where it is: going back to the
    // table would put the text that follows into the table paragraph.
    if (table && (!FCurrentParagraph || IsWithin(FCurrentParagraph, table)))
        FCurrentParagraph = table;
}

// "cell" and "nestcell".
void TWPRTFReader::CellEnd(bool nested) {
    FlushCharBuffer();
    FlushHighSurrogate();
    if (nested) {
        // As for "cell": a cell still open ends as it is; preparing would
        // put an empty paragraph after a table that ends the cell.
        TWPRTFTableStack* L = CurrentTableStack();
        if (!L->FInsideCell) PrepareParagraph();
        if (FCurrentParagraph && FCurrentParagraph->CharCount == 0)
            FCurrentParagraph->SetLoadedCharAttr(CurrentCharAttr());
        if (FCurrentParagraph && !FCurrentParagraph->IsTable()) ApplyMergeMark(FCurrentParagraph);
        L->FInsideCell = false;
        // As for a row end: a cell end met after the text has left the
        // table ("\pard x\nestcell") leaves the text where it is, else
        // the text that follows would go into the row paragraph.
        if (L->FTableRow && (!FCurrentParagraph || IsWithin(FCurrentParagraph, L->FTableRow))) {
            FCurrentParagraph = L->FTableRow;
            // The row's table is open again: text that follows outside the
            // table goes after it, not into the row paragraph, which no
            // writer writes.
            L->FInsideTable = true;
        }
        return;
    }
    if (CurrentTableLevel() > 0) {
        // A cell end of the outer table: back to the outermost level.
        FTableDepth = 0;
        if (FTableStart > 0) FTableStart = 0;
        FTableStartsAboveCap = 0;
        if (TParagraph* last = TableLevel(0)->FLastCellInRow) FCurrentParagraph = last;
    }
    TWPRTFTableStack* L = CurrentTableStack();
    if (!L->FInsideCell) PrepareParagraph();
    TParagraph* p = FCurrentParagraph;
    ApplyParBackgroundImage(p);
    // An empty last paragraph ends here, in the paragraph words in force
    // at the cell's end: the group of the text before it ("{\pard\sa180
    // text\par}\cell") took its words with it, the space after too.
    if (p && p->CharCount == 0 && FNeedStackAssign) ApplyWaitingGroupState();
    if (p && p->CharCount == 0) p->SetLoadedCharAttr(CurrentCharAttr());
    // The cell's end is its last paragraph's end: a merge mark read for it
    // is its own, not the next paragraph's.
    if (p && !p->IsTable()) ApplyMergeMark(p);
    if (p && p->ParagraphType() != wpIsTable && p->ParentPar()) p = p->ParentPar();
    if (p && p->ParagraphType() != wpIsTableRow && p->ParentPar()) p = p->ParentPar();
    if (p) FCurrentParagraph = p;
    L->FInsideCell = false;
    L->FLastCellInRow = nullptr;
    L->FInsideTable = L->FInsideRow = true;
}

// The row, cell and table words.
void TWPRTFReader::TableCommand(int32_t id, int32_t v) {
    if (FReadingStyle && id != rtfaIntbl) return;
    const bool inTable = FStack->InTable;
    TWPRTFTableStack* L = CurrentTableStack();
    TWPRTFReadTable& t = L->FRowTbl;
    const bool cellOk = inTable && t.CellCount <= TWPRTFReadTable::kMaxCell;
    const int32_t cur = std::min(t.CellCount, int32_t(TWPRTFReadTable::kMaxCell));
    auto rowStyleNeutral = [&](uint8_t code) {
        if (inTable) L->FTableRowStyle->ASetNeutral(code, v);
    };
    auto cellStyleNeutral = [&](uint8_t code) {
        if (cellOk) L->CurrentCell()->ASetNeutral(code, v);
    };
    switch (id) {
    case rtfaTblstart:
        if (FOptIgnoreTableSETags) break;
        if (FTableStart >= kMaxTableLevels - 1) {
            // Deeper nesting is read at the deepest level, in the table
            // being read there.
            if (FTableStartsAboveCap < INT32_MAX - kMaxTableLevels) ++FTableStartsAboveCap;
            FStack->InTable = true;
            break;
        }
        if (L->FInsideTable) PrepareParagraph();
        FTableStart = std::min(FTableStart + 1, kMaxTableLevels - 1);
        FStack->InTable = true;
        FStack->ParNrStyle = -1;
        FStack->ASetBaseStyle(0);
        L = CurrentTableStack();
        ClearOpenFlags(L);
        L->FFirstCellInRow = L->FLastCellInRow = nullptr;
        L->ResetRow();
        PrepareParagraph();
        break;
    case rtfaTblend:
        if (FOptIgnoreTableSETags) break;
        if (FTableStartsAboveCap > 0) {
            --FTableStartsAboveCap;
            break;
        }
        L->FDontCombineTables = true;
        if (FTableStart >= 0) --FTableStart;
        break;
    case rtfaRow:
    case rtfaNestrow:
        FinishTableRow();
        break;
    case rtfaCell:
        CellEnd(false);
        break;
    case rtfaNestcell:
        CellEnd(true);
        break;
    case rtfaIntbl:
        if (!FStack->InTable && FCurrentParagraph && FCurrentParagraphBeforePARD &&
            FCurrentParagraphBeforePARD != FCurrentParagraph && FCurrentParagraph->CharCount == 0 &&
            (FCurrentParagraphBeforePARD->prop.contains(paprIsTable) ||
             FCurrentParagraphBeforePARD->ParentCell()))
            FLastWasSTDPar = false;
        FStack->InTable = true;
        FInTBL = true;
        break;
    case rtfaItap: {
        if (v == 1 && !FInTBL) TableCommand(202, 1);
        SetTableDepth(v <= 1 ? 0 : v - 1);
        for (size_t k = size_t(FTableDepth) + 1; k < FTableVar.size(); ++k) {
            TWPRTFTableStack* l = FTableVar[k].get();
            l->FRowTbl.Clear();
            l->FTableRowStyle->Clear();
            l->FInsideTable = false;
        }
        if (v > 1) FLastWasSTDPar = false;
        break;
    }
    case rtfaTrowd:
        FStack->InTable = true;
        FStack->FInTROWD = true;
        FStack->ParNrStyle = -1;
        FStack->ASetBaseStyle(0);
        FInLastRow = false;
        // Each definition describes its row whole, also when a row repeats
        // it before its end.
        if (t.ResetCellCount || t.CellCount > 0) L->ResetRow();
        ResetParagraphProps(true);
        break;
    case rtfaTcelld:
        RTFDataCollection()->StatusMsg(20, QStringLiteral("CellProps"));
        break;
    case rtfaIrow:
        t.RowI = v;
        break;
    case rtfaIrowband:
        t.RowBand = v;
        break;
    case rtfaLastrow:
        t.RowFlags |= 1024;
        FInLastRow = true;
        break;
    case rtfaTrleft:
        t.RowLeft = v;
        t.CellLast = FWrittenByVerboraVersion > 0 && FWrittenByVerboraVersion < 5.19 ? 0 : v;
        break;
    case rtfaCellx: {
        if (!inTable) break;
        if (t.ResetCellCount) {
            t.CellCount = 0;
            t.ResetCellCount = false;
        }
        // Positions beyond the row's cells are ignored like the other
        // cell words do; the row is read on.
        if (t.CellCount > TWPRTFReadTable::kMaxCell) break;
        int64_t n = v;
        if (n < t.CellLast) n = int64_t(t.CellLast) + 30;
        t.CellWidth[size_t(t.CellCount)] = Sat(n - t.CellLast);
        t.AllWidth = Sat(n - t.RowLeft);
        t.CellLast = Sat(n);
        t.NextCell();
        break;
    }
    case rtfaClmrg:
        if (cellOk) t.CellFlags[size_t(cur)] |= 2;
        break;
    case rtfaClvmrg:
        if (cellOk && !FOptIgnoreRowMerge) t.CellFlags[size_t(cur)] |= 1;
        break;
    case rtfaTrftswidth:
        t.WidthUnit = v;
        break;
    case rtfaTrwwidth:
        if (inTable) {
            if (t.WidthUnit == 3)
                t.BoxWidth = v;
            else if (t.WidthUnit == 2)
                t.BoxWidth_PC = v;
        }
        t.WidthUnit = 0;
        break;
    case rtfaTrgaph:
        if (inTable) t.SpaceBetweenCellsH = v;
        break;
    case rtfaTbllkborder:
        if (inTable) L->TableFlags |= uint32_t(v);
        break;
    case rtfaTrautofit:
        if (inTable && v != 0) t.RowFlags |= 16;
        break;
    case rtfaTrhdr:
        if (!inTable) break;
        if (v == 1000)
            t.RowFlags &= ~32;
        else
            t.RowFlags |= v;
        break;
    case rtfaTrql:
        if (!inTable) break;
        t.RowAlign = v;
        if (v == 0) t.CellLast = t.RowLeft = 0;
        break;
    case rtfaTrrh:
        if (inTable) t.RowHeight = v;
        break;
    case rtfaTrpaddl:
        rowStyleNeutral(WPAT_PaddingLeft);
        break;
    case rtfaTrpaddt:
        rowStyleNeutral(WPAT_PaddingTop);
        break;
    case rtfaTrpaddr:
        rowStyleNeutral(WPAT_PaddingRight);
        break;
    case rtfaTrpaddb:
        rowStyleNeutral(WPAT_PaddingBottom);
        break;
    case rtfaTrspdl:
        rowStyleNeutral(WPAT_CellSpaceL);
        break;
    case rtfaTrspdt:
        rowStyleNeutral(WPAT_CellSpaceT);
        break;
    case rtfaTrspdr:
        rowStyleNeutral(WPAT_CellSpaceR);
        break;
    case rtfaTrspdb:
        rowStyleNeutral(WPAT_CellSpaceB);
        break;
    case rtfaTrpaddfl:
    case rtfaTrpaddft:
    case rtfaTrpaddfr:
    case rtfaTrpaddfb:
    case rtfaTrspdfl:
    case rtfaTrspdft:
    case rtfaTrspdfr:
    case rtfaTrspdfb: {
        static constexpr int32_t kBits[] = {64, 128, 256, 512};
        if (inTable && v == 3) t.RowFlags |= kBits[(id - rtfaTrpaddfl) % 8 % 4];
        break;
    }
    // Other programs write a cell's top padding as "clpadl" and its left
    // padding as "clpadt", and read them so; this program's files name
    // each side by its word, unless the row says it follows the others.
    case rtfaWpclpadtl:
        if (inTable) t.PaddingSidesAsOthers = true;
        break;
    case rtfaClpadl:
        cellStyleNeutral(CellPaddingWordsSwapped(t) ? WPAT_PaddingTop : WPAT_PaddingLeft);
        break;
    case rtfaClpadt:
        cellStyleNeutral(CellPaddingWordsSwapped(t) ? WPAT_PaddingLeft : WPAT_PaddingTop);
        break;
    case rtfaClpadr:
        cellStyleNeutral(WPAT_PaddingRight);
        break;
    case rtfaClpadb:
        cellStyleNeutral(WPAT_PaddingBottom);
        break;
    case rtfaClpadfl:
    case rtfaClpadft:
    case rtfaClpadfr:
    case rtfaClpadfb: {
        static constexpr int32_t kBits[] = {16, 32, 64, 128};
        if (cellOk && v == 3) t.CellFlags[size_t(cur)] |= kBits[id - rtfaClpadfl];
        break;
    }
    case rtfaClwwidth:
        if (cellOk) t.CellBestWidth[size_t(cur)] = v;
        break;
    case rtfaClftswidth:
        if (cellOk && v == 2) t.CellFlags[size_t(cur)] |= 256;
        if (cellOk && v == 3) t.CellFlags[size_t(cur)] |= 512;
        if (cellOk && v == 1) t.CellFlags[size_t(cur)] |= kCellWidthAuto;
        break;
    default:
        break;
    }
}

// Cell shading: "clshdng", "clcbpat", "clcfpat" and the pattern words.
void TWPRTFReader::CellShading(int32_t id, int32_t v) {
    if (!FStack->InTable) return;
    TWPRTFTableStack* L = CurrentTableStack();
    if (L->FRowTbl.CellCount > TWPRTFReadTable::kMaxCell) return;
    TWPTextStyle* cell = L->CurrentCell();
    switch (id) {
    case rtfaClshdng:
        if (v != 0) cell->ASet(WPAT_ShadingValue, Sat(std::llabs(int64_t(v)) / 100));
        break;
    case rtfaClcbpat: {
        if (v < 0 || FLastCellShadingType == 1) break;
        int32_t color = MapColor(v);
        const bool unmapped = color == 0;
        if (unmapped) color = v <= 1025 && FColorMapTableDefined[size_t(v)] ? kBlackColorNr : 0;
        const uint8_t code = FSwapParColors ? WPAT_FGColor : WPAT_BGColor;
        if (FReadingStyle)
            cell->ASet(code, color);
        else
            cell->ASetNeutral(code, color);
        // White text only on the black background of a given entry: an
        // entry the table never gave (the "auto" colour) leaves the cell
        // without background, where white text could not be read.
        if (!FSwapParColors && unmapped && color != 0)
            cell->ASet(WPAT_CharColor, FRTFProps->AddColor(255, 255, 255));
        break;
    }
    case rtfaClcfpat: {
        if (v < 0 || (FLastCellShadingType >= 0 && FLastCellShadingType < 3 &&
                      FLastCellShadingType != 0 && FLastCellShadingType != 1))
            break;
        int32_t color = MapColor(v);
        if (color == 0) color = kBlackColorNr;
        const bool toBG =
            FLastCellShadingType >= 0 && (FSwapParColors || FLastCellShadingType == 1);
        cell->ASet(toBG ? WPAT_BGColor : WPAT_FGColor, color);
        FLastCellShadingType = -1;
        break;
    }
    case rtfaClshdnil:
        cell->ASet(WPAT_ShadingType, v == -1 ? 2 : v);
        FLastCellShadingType = v == -1 ? 2 : v;
        break;
    default:
        break;
    }
}

// A header or footer group reads with table levels of its own.
void TWPRTFReader::SaveTables(TWPRTFReaderStack* group) {
    group->RestoreTablesSaved = true;
    group->RestoreTableVar.swap(FTableVar);
    FTableVar.clear();
    group->RestoreTableDepth = FTableDepth;
    // Marks above the deepest level are only met there: the count goes
    // with the level.
    group->RestoreTableStart = FTableStart + FTableStartsAboveCap;
    FTableStartsAboveCap = 0;
    FTableDepth = 0;
    FTableStart = -1;
    group->InTable = false;
}

void TWPRTFReader::RestoreTables(TWPRTFReaderStack* group) {
    if (!group->RestoreTablesSaved) return;
    FTableVar.swap(group->RestoreTableVar);
    group->RestoreTableVar.clear();
    FTableDepth = group->RestoreTableDepth;
    FTableStart = std::min(group->RestoreTableStart, kMaxTableLevels - 1);
    FTableStartsAboveCap = std::max(group->RestoreTableStart - (kMaxTableLevels - 1), 0);
    group->RestoreTablesSaved = false;
}

// A row's children are its cells. The row end marks every paragraph of
// its row as a cell, but a row the text leaves without its row end can
// hold a paragraph that is no cell (a section break read in a cell starts
// one beside it): the writers, the formatter and the editor would take it
// for text beside the cells, and an empty one is written without its cell
// end and lost. So, at the end, every paragraph directly below a row
// becomes a cell, as the row end would have made it.
void TWPRTFReader::MakeRowChildrenCells() {
    if (!FMadeTableRows) return;
    FMadeTableRows = false;
    TWPRTFDataCollectionBase* doc = RTFDataCollection();
    if (!doc) return;
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* block = doc->Items(i);
        if (!block) continue;
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
            if (p->ParagraphType() == wpIsTableRow) p->AdjustTableRow();
    }
}

namespace {

// Cell edges this close are one edge (as rows this close in width and
// position make one table).
constexpr int32_t kSameEdge = 20;

// The right edges of a row's cells, measured from the row's start; false
// when a cell has no width in twips to measure by.
bool CellEdges(const TParagraph* row, std::vector<int64_t>& edges) {
    edges.clear();
    int64_t x = 0;
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar()) {
        int32_t w = 0;
        if (!c->AGet(WPAT_COLWIDTH, w) || w <= 0 || c->AHasAttrib(WPAT_COLWIDTH_PC)) return false;
        x += w;
        edges.push_back(x);
    }
    return !edges.empty();
}

bool HoldsRowMerge(const TParagraph* row) {
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        if (c->prop.contains(paprRowMerge)) return true;
    return false;
}

// Rows that a vertical merge joins, whose cells have different edges: a
// cell spanning edges that another of the rows has is split at them into
// itself and horizontally merged cells, so that every row has a cell
// between any two of the edges and the merged cells stand in one column,
// as the table model counts them.
void SplitAtCommonEdges(const std::vector<TParagraph*>& rows) {
    std::vector<std::vector<int64_t>> edges(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (!CellEdges(rows[i], edges[i])) return;
    std::vector<int64_t> all;
    for (const auto& e : edges)
        all.insert(all.end(), e.begin(), e.end());
    std::sort(all.begin(), all.end());
    std::vector<int64_t> grid;
    for (int64_t x : all)
        if (grid.empty() || x - grid.back() > kSameEdge) grid.push_back(x);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (edges[i].size() >= grid.size()) continue; // it has every edge
        size_t g = 0, k = 0;
        int64_t left = 0;
        for (TParagraph* c = rows[i]->ChildPar(); c && k < edges[i].size(); ++k) {
            TParagraph* next = c->NextPar();
            const int64_t right = edges[i][k];
            std::vector<int64_t> inner;
            for (; g < grid.size() && grid[g] < right - kSameEdge; ++g)
                if (grid[g] > left + kSameEdge) inner.push_back(grid[g]);
            while (g < grid.size() && grid[g] <= right + kSameEdge)
                ++g; // the row's own edge
            if (!inner.empty()) {
                inner.push_back(right);
                c->ASet(WPAT_COLWIDTH, int32_t(inner[0] - left));
                TParagraph* at = c;
                for (size_t j = 1; j < inner.size(); ++j) {
                    TParagraph* piece = at->AppendNewCell(false);
                    piece->prop = c->prop;
                    piece->prop.erase(paprColMergeFirst);
                    piece->prop.insert(paprColMerge);
                    piece->ASet(WPAT_COLWIDTH, int32_t(inner[j] - inner[j - 1]));
                    piece->SetLoadedCharAttr(c->LoadedCharAttr());
                    at = piece;
                }
            }
            left = right;
            c = next;
        }
    }
}

} // namespace

void TWPRTFReader::AlignMergedColumns() {
    if (!FReadRowMerges) return;
    FReadRowMerges = false;
    TWPRTFDataCollectionBase* doc = RTFDataCollection();
    if (!doc) return;
    std::vector<TParagraph*> tables;
    for (int i = 0; i < doc->Count(); ++i)
        if (TWPRTFDataBlock* block = doc->Items(i))
            for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
                if (p->ParagraphType() == wpIsTable) tables.push_back(p);
    for (TParagraph* table : tables) {
        // Each run of rows that merges join.
        std::vector<TParagraph*> run;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
            if (row->ParagraphType() != wpIsTableRow) continue;
            if (!HoldsRowMerge(row)) {
                if (run.size() > 1) SplitAtCommonEdges(run);
                run.clear();
            }
            run.push_back(row);
        }
        if (run.size() > 1) SplitAtCommonEdges(run);
    }
}

namespace {
bool HoldsReportGroup(TWPRTFDataBlock* block) {
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        if (p->ParagraphType() == wpIsReportGroup) return true;
    return false;
}
} // namespace

// A text never ends with a table: an empty paragraph follows it. A body
// with report groups is left as it is.
void TWPRTFReader::EndWithParagraphAfterTable() {
    if (Clipboard() || !FRTFData) return;
    if (!FRTFData->_FFirstPar()) return;
    // The block keeps its last paragraph: no walk over the whole text.
    TParagraph* last = FRTFData->LastPar();
    if (last->ParagraphType() != wpIsTable) return;
    // Where the groups read have gone again (end markers without a start),
    // the text ends with a table like any other, as it reads back after it
    // is saved.
    if (FBodyHasReportGroups && HoldsReportGroup(FRTFData)) return;
    FWorkRTFData = FRTFData;
    AppendParagraphAfterTable(FRTFData);
}

// A header or footer ends with a paragraph as the text does: other
// programs lay out a paragraph after a table that ends one (in the size in
// force there), which holds the table that much higher above the page's
// bottom margin.
void TWPRTFReader::AppendParagraphAfterTable(TWPRTFDataBlock* block) {
    if (!block || !block->_FFirstPar()) return;
    TParagraph* last = block->LastPar();
    if (last->ParagraphType() != wpIsTable) return;
    FCurrentParagraph = last;
    if (TParagraph* p = TWPCustomTextReader::NewParagraph(0)) {
        p->SetLoadedCharAttr(CurrentCharAttr());
        p->TWPTextStyle::Assign(FStack);
        p->ADelAllIn({WPAT_ParFlags, WPAT_ParID, WPAT_PAR_NAME, WPAT_PAR_COMMAND});
    }
}

} // namespace verbora
