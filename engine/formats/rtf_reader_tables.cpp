// The RTF reader's tables and header tables. Tables are rebuilt row by row:
// one table level per nesting depth opens table, row and cell paragraphs
// when content arrives, the row words collect the row definition, and the
// end of a row applies it and decides whether the row joins the table
// before. The header tables are fonts, colours, the style sheet and the
// list table, with the clean-up at the end of a parse that links styles and
// drops attributes that only repeat the document defaults or the style.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_units.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace verbora {

namespace {

constexpr int32_t kMaxEagerStyles = 500;

} // namespace

// ---- style sheet -------------------------------------------------------------

TWPTextStyle* TWPRTFReadStyleSheet::InitNext() {
    TWPRTFReadStyle entry;
    entry.FStyle = std::make_unique<TWPTextStyle>(FRTFProps);
    FStyles.push_back(std::move(entry));
    if (!FIndexOfNum.contains(0)) FIndexOfNum.insert(0, Count() - 1);
    return FStyles.back().FStyle.get();
}

// Keeps the map of first entries current when an entry's number changes.
// Numbers change in the entry being read, the last one, so the search for
// another entry with the old number finds none in practice.
void TWPRTFReadStyleSheet::SetNum(int32_t index, int32_t num) {
    if (index < 0 || index >= Count()) return;
    TWPRTFReadStyle& e = FStyles[size_t(index)];
    const int32_t old = e.FNum;
    if (old == num) return;
    e.FNum = num;
    if (FIndexOfNum.value(old, -1) == index) {
        FIndexOfNum.remove(old);
        for (int32_t i = index + 1; i < Count(); ++i)
            if (FStyles[size_t(i)].FNum == old) {
                FIndexOfNum.insert(old, i);
                break;
            }
    }
    const int32_t first = FIndexOfNum.value(num, -1);
    if (first < 0 || first > index) FIndexOfNum.insert(num, index);
}

int32_t TWPRTFReadStyleSheet::IndexOf(int32_t num) const {
    return FIndexOfNum.value(num, -1);
}

QString TWPRTFReadStyleSheet::GetName(int32_t num) const {
    const int32_t i = IndexOf(num);
    return i >= 0 ? FStyles[size_t(i)].FStyleName : QString();
}

int32_t TWPRTFReadStyleSheet::Get(int32_t num) {
    // A number without an entry is no style (never the entry that happens
    // to stand at that index).
    const int32_t i = IndexOf(num);
    return i >= 0 ? GetByIndex(i) : 0;
}

int32_t TWPRTFReadStyleSheet::GetByIndex(int32_t index) {
    if (index < 0 || index >= Count()) return 0;
    TWPRTFReadStyle& e = FStyles[size_t(index)];
    if (!e.FStyle) return 0;
    if (e.FUsedAs != 0) return e.FUsedAs;
    if (e.FStyleName.isEmpty()) e.FStyleName = QStringLiteral("Style-") + QString::number(index);
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (!styles) return 0;
    if (FLoadOptions & WPLoadOptionBit(loDontOverwriteExistingStyles)) {
        if (TWPRTFStyleElement* found = styles->FindStyle(e.FStyleName)) {
            e.FUsedAs = found->id();
            e.FStyleElement = found;
            return e.FUsedAs;
        }
        if (FLoadOptions & WPLoadOptionBit(loIgnoreUnknownStyles)) return 0;
    }
    TWPRTFStyleElement* element = styles->Add(e.FStyleName);
    if (!element) return 0;
    element->TextStyle()->TWPTextStyle::Assign(e.FStyle.get());
    e.FUsedAs = element->id();
    e.FStyleElement = element;
    return e.FUsedAs;
}

void TWPRTFReader::EndStyleEntry() {
    TWPRTFReadStyle* entry = FStyleSheet ? FStyleSheet->Last() : nullptr;
    if (entry) {
        QString name = FCurrentString.trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        entry->FStyleName = name.trimmed();
        entry->FUsedAs = 0;
        if (!LoadOpt(loAddOnlyUsedStyles) && !FOptOnlyAddUsedStyles &&
            FStyleSheet->Count() < kMaxEagerStyles)
            for (int32_t i = 0; i < FStyleSheet->Count(); ++i)
                FStyleSheet->GetByIndex(i);
    }
    FReadingStyle = nullptr;
    FCurrentString.clear();
}

void TWPRTFReader::LinkStyles() {
    if (!FStyleSheet) return;
    for (int32_t i = 0; i < FStyleSheet->Count(); ++i) {
        TWPRTFReadStyle& e = FStyleSheet->Item(i);
        if (!e.FStyleElement) continue;
        if (e.FNext > 0) e.FStyleElement->SetNextStyleName(FStyleSheet->GetName(e.FNext));
        if (e.FBasedOn > 0) {
            const QString base = FStyleSheet->GetName(e.FBasedOn);
            if (!base.isEmpty() && base.compare(e.FStyleName, Qt::CaseInsensitive) != 0)
                e.FStyleElement->TextStyle()->SetABaseStyleName(base);
        }
        if (e.FIsDefault) e.FStyleElement->SetIsDefault(true);
    }
}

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
        p->ADelAllIn({WPAT_ParFlags, WPAT_ParID, WPAT_PAR_NAME, WPAT_PAR_COMMAND});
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
    if (table && t.RowAlign == 1) table->ASet(WPAT_Box_Align, 8);
    if (table && t.RowAlign == 2) table->ASet(WPAT_Box_Align, 16);
    if (t.CellCount == 0)
        RTFDataCollection()->StatusMsg(20, QStringLiteral("Cellcount = 0 in TableDepth ") +
                                               QString::number(level));
    const bool firstRow = row && !row->PrevPar();
    int32_t i = 0;
    for (TParagraph* p = L->FFirstCellInRow; p; p = p->NextPar()) {
        if (FStack->InTable && i < t.CellCount && i <= TWPRTFReadTable::kMaxCell) {
            if (size_t(i) < L->FTableCellStyle.size())
                p->AMerge(L->FTableCellStyle[size_t(i)].get());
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
            } else {
                p->ASet(WPAT_COLWIDTH, t.CellWidth[size_t(i)]);
            }
            if (v != 0) p->ASet(WPAT_CELLFlags, v);
            if (flags & 1) p->prop.insert(paprRowMerge);
            if (flags & 2) p->prop.insert(paprColMerge);
            if (!(flags & 0x10)) p->ADel(WPAT_CellSpaceL);
            if (!(flags & 0x20)) p->ADel(WPAT_CellSpaceT);
            if (!(flags & 0x40)) p->ADel(WPAT_CellSpaceR);
            if (!(flags & 0x80)) p->ADel(WPAT_CellSpaceB);
            ++i;
        }
        p->prop.insert(paprIsTable);
    }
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
    if (p && p->CharCount == 0) p->SetLoadedCharAttr(CurrentCharAttr());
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
        FStack->ParNrStyle = 0;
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
        FStack->ParNrStyle = 0;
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
    case rtfaClpadl:
        cellStyleNeutral(WPAT_PaddingLeft);
        break;
    case rtfaClpadt:
        cellStyleNeutral(WPAT_PaddingTop);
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

// A text never ends with a table: an empty paragraph follows it. Report
// groups in a header leave the body's end alone.
void TWPRTFReader::EndWithParagraphAfterTable() {
    if (FBodyHasReportGroups || Clipboard() || !FRTFData) return;
    if (!FRTFData->_FFirstPar()) return;
    // The block keeps its last paragraph: no walk over the whole text.
    TParagraph* last = FRTFData->LastPar();
    if (last->ParagraphType() != wpIsTable) return;
    FWorkRTFData = FRTFData;
    FCurrentParagraph = last;
    if (TParagraph* p = TWPCustomTextReader::NewParagraph(0)) {
        p->SetLoadedCharAttr(CurrentCharAttr());
        p->TWPTextStyle::Assign(FStack);
        p->ADelAllIn({WPAT_ParFlags, WPAT_ParID, WPAT_PAR_NAME, WPAT_PAR_COMMAND});
    }
}

// ---- fonts -------------------------------------------------------------------

void TWPRTFReader::AddFontTableEntry(int32_t c) {
    if (c == ';' && chLastFontCH != '$') {
        EndFontTableEntry();
    } else if (!(aktfont.isEmpty() && c == ' ')) {
        if (aktfont.size() < 256) aktfont += QChar(char16_t(c));
    }
    chLastFontCH = c;
}

void TWPRTFReader::EndFontTableEntry() {
    QString name = aktfont;
    bool changeable = true;
    const int32_t accepted = AcceptFontName(name, changeable);
    const bool ignoreFonts = LoadOpt(loIgnoreFonts) || OptIgnoreFonts();
    if (accepted == 0 && ignoreFonts) return;
    const int32_t nr = aktnr;
    if (nr >= 0 && nr <= 31999) {
        const int cv = name.indexOf(QLatin1Char('('));
        if (cv >= 0 && name.indexOf(QLatin1String("CV)"), cv) > cv) name = name.left(cv).trimmed();
        const int dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0) name = name.left(dollar).trimmed();
        name = name.trimmed();
        int32_t charset = aktCharset;
        bool wasNew = false;
        int32_t fontIndex;
        if (OptIgnoreUnknownFonts() && !IsInstalledFont(name)) {
            fontIndex = FRTFProps->AddFontName(QStringLiteral("Arial"), &wasNew);
            if (charset == 2) charset = 0;
        } else if (name.size() >= 4 && name.endsWith(QLatin1String(" CE")) &&
                   !IsInstalledFont(name)) {
            fontIndex = FRTFProps->AddFontName(name.left(name.size() - 3), &wasNew);
        } else {
            fontIndex = FRTFProps->AddFontName(name, &wasNew);
        }
        const QString fontName = FRTFProps->GetFontName(fontIndex);
        // A font already known keeps the class it came with.
        if (aktFamily != 0 && FRTFProps->GetFontFamily(fontIndex) == 0)
            FRTFProps->SetFontFamily(fontIndex, aktFamily);
        if (!aktAltFont.isEmpty() && FRTFProps->GetFontAltName(fontIndex).isEmpty())
            FRTFProps->SetFontAltName(fontIndex, aktAltFont);
        if (charset == 0 && TWPRTFProps::_FontIsSymbol(fontName)) charset = 2;
        if (charset != 0 &&
            fontName.compare(QLatin1String("Free 3 of 9 Extended"), Qt::CaseInsensitive) == 0)
            charset = 1;
        int32_t codePage = 0;
        if (charset == 1)
            codePage = HasOptCodePage() ? OptCodePage() : CharsetToCodePage(1);
        else if (charset > 1)
            codePage = CharsetToCodePage(charset);
        FontEntry& f = FFonts[nr];
        f.Fontnr = fontIndex;
        f.Charset = charset;
        f.CodePage = codePage;
        if (nr == FDefaultFontNrDEFF && !ignoreFonts) {
            FDefaultFontNr = fontIndex;
            FDefaultFontNrMap = nr;
            SetFontName(fontName);
            FCurrentCodePage = codePage > 0         ? codePage
                               : OptCodePage() >= 1 ? OptCodePage()
                                                    : CharsetToCodePage(0);
            // The default font holds in every open group.
            TWPStoredCharAttrInterface a(FRTFProps);
            for (TWPRTFReaderStack* s = FStack; s; s = s->FPrevious) {
                a.SetCharAttr(s->CharAttr);
                a.SetFont(fontIndex);
                if (charset >= 1)
                    a.SetIntValue(WPAT_CharCharset, charset);
                else
                    a.DelIntValue(WPAT_CharCharset);
                s->CharAttr = a.CharAttr();
                s->FCurrentCodePage = FCurrentCodePage;
            }
            CharRec().SetFont(fontIndex);
            if (charset >= 1)
                CharRec().SetIntValue(WPAT_CharCharset, charset);
            else
                CharRec().DelIntValue(WPAT_CharCharset);
            ApplyCharAttr();
            wasNew = true;
        }
        f.IsNew = wasNew;
    }
    aktnr = -1;
    aktCharset = 1;
    aktFamily = 0;
    aktAltFont.clear();
    aktfont.clear();
}

int32_t TWPRTFReader::AcceptFontName(QString& Name, bool& Changeable) {
    (void)Name;
    (void)Changeable;
    return 0;
}

// ---- colours -----------------------------------------------------------------

void TWPRTFReader::ColorTableChar(int32_t c) {
    if (c != ';' || FColIndex >= 1024) return;
    ++FColIndex;
    last_red = last_green = 0;
    FColorMapTable[size_t(FColIndex)] = 0;
    FColorMapTableDefined[size_t(FColIndex)] = false;
}

void TWPRTFReader::ColorComponent(int32_t id, int32_t value) {
    if (id == rtfaRed) {
        last_red = value;
        return;
    }
    if (id == rtfaGreen) {
        last_green = value;
        return;
    }
    if (Dest() != rdsColorTable || FColIndex < 0 || FColIndex > 1024) return;
    const auto part = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
    const int32_t blue = value;
    int32_t mapped;
    if (FColIndex == 0 || last_red != 0 || last_green != 0 || blue != 0)
        mapped = FRTFProps->AddColor(part(last_red), part(last_green), part(blue));
    else
        mapped = 15; // the fixed black of the colour table
    FColorMapTable[size_t(FColIndex)] = mapped;
    FColorMapTableDefined[size_t(FColIndex)] = true;
}

// ---- lists -------------------------------------------------------------------

void TWPRTFReader::CloseLevelText() {
    TWPTextStyle* level = FCurrentList ? FCurrentList->CurrentStyle() : nullptr;
    if (level) {
        QString text = FCurrentNumberString;
        if (text.endsWith(QLatin1Char(';')) && !text.isEmpty() && text[0].unicode() >= 32)
            text.chop(1);
        if (!text.isEmpty()) {
            // The first character gives the length of the text after it.
            const int n = std::min<int>(text[0].unicode(), int(text.size()) - 1);
            text = text.mid(1, n);
        }
        level->ASet(WPAT_NumberTEXT, FRTFProps->AStringToNumber(text));
    }
    FCurrentNumberString.clear();
    FCurrentString.clear();
}

// ---- clean-up ----------------------------------------------------------------

// The attributes a paragraph's own ones are compared with: its style, or,
// when existing styles are kept, what the file defined for that style (so
// that the kept style shows instead of the file's copy).
TWPTextStyle* TWPRTFReader::StyleToCompare(TParagraph* p) {
    const bool keepExisting = FOptDontOverwriteStyles || LoadOpt(loDontOverwriteExistingStyles);
    if (keepExisting && FStyleSheet) {
        for (int32_t i = 0; i < FStyleSheet->Count(); ++i) {
            TWPRTFReadStyle& e = FStyleSheet->Item(i);
            if (e.FUsedAs == p->Style() && e.FStyle) return e.FStyle.get();
        }
        return nullptr;
    }
    return p->ABaseStyle();
}

namespace {

// The end of the run of `word` that goes on at i: the first index from i on
// that holds another word, n when none does. Four words are compared at a
// time; most runs are a word or a few of text.
size_t RunEnd(const uint32_t* words, size_t i, size_t n, uint32_t word) {
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi32(int32_t(word));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        const unsigned same = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, w))));
        if (same != 0xFu) return i + size_t(std::countr_zero(~same));
    }
#endif
    while (i < n && words[i] == word)
        ++i;
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
// RunEnd eight words at a time.
[[gnu::target("avx2")]] inline size_t RunEndWide(const uint32_t* words, size_t i, size_t n,
                                                 uint32_t word) {
    const __m256i w = _mm256_set1_epi32(int32_t(word));
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i));
        const unsigned same =
            unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, w))));
        if (same != 0xFFu) return i + size_t(std::countr_zero(~same));
    }
    while (i < n && words[i] == word)
        ++i;
    return i;
}

// The run of `word` that goes on at i becomes `fixed`, sixteen and then
// eight words at a time; the eight words where it ends take `fixed` up to
// its end in one masked store. Answers where the run ends.
[[gnu::target("avx2")]] inline size_t RewriteRunWide(uint32_t* words, size_t i, size_t n,
                                                     uint32_t word, uint32_t fixed) {
    const __m256i w = _mm256_set1_epi32(int32_t(word)), f = _mm256_set1_epi32(int32_t(fixed));
    for (; i + 16 <= n; i += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(words + i);
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(at), w),
                                              _mm256_cmpeq_epi32(_mm256_loadu_si256(at + 1), w));
        if (_mm256_movemask_epi8(same) != -1) break;
        _mm256_storeu_si256(at, f);
        _mm256_storeu_si256(at + 1, f);
    }
    for (; i + 8 <= n; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(words + i);
        const unsigned same = unsigned(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_loadu_si256(at), w))));
        if (same != 0xFFu) {
            // The lanes before the first other word.
            const int32_t k = std::countr_zero(~same);
            const __m256i lanes =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(words + i), lanes, f);
            return i + size_t(k);
        }
        _mm256_storeu_si256(at, f);
    }
    for (; i < n && words[i] == word; ++i)
        words[i] = fixed;
    return i;
}

// Whether the processor has the eight-word steps.
bool WideWordSteps() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// The words of a paragraph held in a block of its own, run by run, with the
// eight-word steps.
template <typename Rewrite>
[[gnu::target("avx2")]] void StripWordsWide(uint32_t* words, size_t n, Rewrite& rewrite) {
    for (size_t i = 0; i < n;) {
        const uint32_t word = words[i];
        const uint32_t fixed = rewrite(word);
        i = fixed == word ? RunEndWide(words, i + 1, n, word)
                          : RewriteRunWide(words, i, n, word, fixed);
    }
}
#else
bool WideWordSteps() {
    return false;
}
#endif

// Rewrites the attribute words of a paragraph's characters run by run: each
// run of equal words is looked at once and written only when it changes.
// An array that holds one word for the whole text (and default words after
// it) is read without writable access, which would move it into a block of
// its own; its runs are found by halving. An array in a block of its own is
// read and written in place, eight words at a time where the processor has
// the steps (`wide`).
template <typename Rewrite> void StripRuns(TParagraph* p, Rewrite rewrite, bool wide) {
    auto& attrs = p->CharAttr;
    const size_t n = std::min(size_t(std::max(p->CharCount, 0)), attrs.size());
    if (n == 0) return;
    if (!attrs.IsUniform()) {
        // Only the text's words are read and written here: the default
        // words past them may stay out of the heap block.
        uint32_t* words = attrs.DataUpTo(n);
#if defined(__x86_64__) && defined(__GNUC__)
        if (wide) {
            StripWordsWide(words, n, rewrite);
            return;
        }
#else
        (void)wide;
#endif
        for (size_t i = 0; i < n;) {
            const uint32_t word = words[i];
            const uint32_t fixed = rewrite(word);
            if (fixed == word) {
                i = RunEnd(words, i + 1, n, word);
                continue;
            }
            // The run is rewritten as it is found, eight and then four words
            // at a time.
#if defined(__SSE2__)
            const __m128i w = _mm_set1_epi32(int32_t(word)), f = _mm_set1_epi32(int32_t(fixed));
            for (; i + 8 <= n; i += 8) {
                __m128i* at = reinterpret_cast<__m128i*>(words + i);
                const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(at), w),
                                                   _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), w));
                if (_mm_movemask_epi8(same) != 0xFFFF) break;
                _mm_storeu_si128(at, f);
                _mm_storeu_si128(at + 1, f);
            }
            for (; i + 4 <= n; i += 4) {
                __m128i* at = reinterpret_cast<__m128i*>(words + i);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at), w)) != 0xFFFF) break;
                _mm_storeu_si128(at, f);
            }
#endif
            for (; i < n && words[i] == word; ++i)
                words[i] = fixed;
        }
        return;
    }
    // The first run ends where the words stop being the first one.
    size_t firstEnd = n;
    if (const uint32_t first = attrs.At(0); attrs.At(n - 1) != first) {
        size_t same = 0, other = n - 1;
        while (other - same > 1) {
            const size_t mid = same + (other - same) / 2;
            (attrs.At(mid) == first ? same : other) = mid;
        }
        firstEnd = other;
    }
    for (size_t i = 0; i < n;) {
        const uint32_t word = attrs.At(i);
        const size_t j = i == 0 ? firstEnd : n;
        const uint32_t fixed = rewrite(word);
        if (fixed != word) {
            // A text in one word stays in one word: the run is emptied
            // first so that the new word starts it again.
            if (i == 0 && attrs.IsUniform()) attrs.Fill(0, j, 0);
            attrs.Fill(i, j, fixed);
        }
        i = j;
    }
}

} // namespace

void TWPRTFReader::FixAttributes() {
    TWPRTFDataBlock* block = FRTFData;
    if (!block) return;
    std::vector<TParagraph*> pars;
    std::vector<TParagraph*> pending;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar())
        pending.push_back(p);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        TParagraph* p = pending.back();
        pending.pop_back();
        pars.push_back(p);
        std::vector<TParagraph*> below;
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            below.push_back(c);
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    if (FOptDontFixAttr || LoadOpt(loDontDeleteAttrEqualToParStyle)) {
        for (TParagraph* p : pars)
            p->Optimize();
        return;
    }
    TWPOwnedCharAttrInterface* defaults = RTFDataCollection()->DefaultAttr();
    if (!Clipboard() && !FLoadBodyOnly && !OptOnlyBody() && defaults) {
        // The writing attributes start in them, and the plain-text
        // attributes keep them for the document: the writing attributes
        // follow the caret, and the characters in the default font rely on
        // it once their own font is gone below.
        for (TWPOwnedCharAttrInterface* d : {defaults, RTFDataCollection()->ANSITextAttr()}) {
            if (!d) continue;
            if (FDefaultFontNr >= 0) d->SetIntValue(WPAT_CharFont, FDefaultFontNr);
            d->SetIntValue(WPAT_CharFontSize, int32_t(std::lround(FDefaultFontSize * 100)));
        }
    }
    int32_t docFont = -1, docSize = 0;
    if (defaults) {
        defaults->GetIntValue(WPAT_CharFont, docFont);
        defaults->GetIntValue(WPAT_CharFontSize, docSize);
    }
    const bool sameFont = FDefaultFontNr >= 0 && docFont == FDefaultFontNr;
    const int32_t defSize = int32_t(std::lround(FDefaultFontSize * 100));
    const bool sameSize = docSize == defSize;
    // The defaults a paragraph's attributes are compared with: all of them
    // (kFont, kSize), less those its style sets itself, so that a character
    // in the default font keeps it under a style of another font.
    constexpr unsigned kFont = 1, kSize = 2;
    const unsigned allDefaults = (sameFont ? kFont : 0) | (sameSize ? kSize : 0);
    std::unique_ptr<TWPTextStyle> defaultSets[4];
    auto defaultsOf = [&](unsigned mask) -> TWPTextStyle* {
        std::unique_ptr<TWPTextStyle>& d = defaultSets[mask & 3];
        if (!d) {
            d = std::make_unique<TWPTextStyle>(FRTFProps);
            if (mask & kFont) d->ASet(WPAT_CharFont, FDefaultFontNr);
            if (mask & kSize) d->ASet(WPAT_CharFontSize, defSize);
        }
        return d.get();
    };
    auto withoutStyleDefaults = [&](TWPTextStyle* style) {
        unsigned mask = allDefaults;
        int32_t v = 0;
        if (style->AGetInherited(WPAT_CharFont, v)) mask &= ~kFont;
        if (style->AGetInherited(WPAT_CharFontSize, v)) mask &= ~kSize;
        return mask;
    };
    // Character attributes equal to the defaults go; each attribute index
    // is rewritten once per set of defaults.
    QHash<uint32_t, uint32_t> rewritten;
    TWPStoredCharAttrInterface a(FRTFProps);
    // A text has few formats, which its runs take in turn: the answers are
    // kept in a small table by key, in front of the map.
    struct TRecent {
        uint32_t Key = UINT32_MAX, Result = 0;
    };
    std::array<TRecent, 64> recent{};
    // The answer for an index met before in a run of another paragraph
    // comes from the table, in line; the others go the long way.
    auto lookUp = [&](uint32_t key, TRecent & slot) __attribute__((noinline))->uint32_t {
        auto it = rewritten.constFind(key);
        if (it != rewritten.constEnd()) {
            slot = TRecent{key, *it};
            return *it;
        }
        const unsigned mask = key >> 24;
        a.SetCharAttr(key & 0x00FFFFFFu);
        int32_t v = 0;
        if ((mask & kFont) && a.GetIntValue(WPAT_CharFont, v) && v == FDefaultFontNr)
            a.DelIntValue(WPAT_CharFont);
        if ((mask & kSize) && a.GetIntValue(WPAT_CharFontSize, v) && v == defSize)
            a.DelIntValue(WPAT_CharFontSize);
        const uint32_t result = a.CharAttr() & 0x00FFFFFFu;
        rewritten.insert(key, result);
        slot = TRecent{key, result};
        return result;
    };
    auto strip = [&](uint32_t word, unsigned mask) __attribute__((always_inline))->uint32_t {
        const uint32_t key = (word & 0x00FFFFFFu) | (mask << 24);
        TRecent& slot = recent[(key ^ (key >> 6) ^ (key >> 24)) & 63u];
        return (word & 0xFF000000u) | (slot.Key == key ? slot.Result : lookUp(key, slot));
    };
    // The cell a paragraph lies in (not the cell itself).
    auto enclosingCell = [this](TParagraph* p) -> TParagraph* {
        if (IsCellPar(p)) return nullptr;
        for (TParagraph* q = p->ParentPar(); q; q = q->ParentPar())
            if (IsCellPar(q)) return q;
        return nullptr;
    };
    TWPTextStyle merged(FRTFProps);
    const bool wide = WideWordSteps();
    const bool singleEmpty = pars.size() == 1 && pars[0]->CharCount == 0;
    for (TParagraph* p : pars) {
        if (!singleEmpty) {
            if (FOptDontUseParStyles) p->ASetBaseStyle(0);
            TWPTextStyle* s = p->Style() > 0 ? StyleToCompare(p) : nullptr;
            if (p->Style() > 0) {
                // A paragraph in a cell also inherits the cell's style.
                TParagraph* cell = enclosingCell(p);
                TWPTextStyle* cellStyle =
                    cell && cell->Style() > 0 ? StyleToCompare(cell) : nullptr;
                if (cellStyle) {
                    if (!s || s == cellStyle) {
                        s = cellStyle;
                    } else {
                        merged.Clear();
                        merged.TWPTextStyle::Assign(s);
                        merged.AMerge(cellStyle);
                        s = &merged;
                    }
                }
            }
            unsigned mask = allDefaults;
            if (s) {
                if (p->ParagraphType() == wpIsTable) {
                    p->ASetBaseStyle(0);
                } else if (!p->IsTable()) {
                    p->ASetUndefinedParSettingsToNull(s, 17, 59);
                    p->ADeleteEqualSettings(s);
                }
                mask = withoutStyleDefaults(s);
            }
            // The paragraph's own attributes; its characters follow below,
            // each attribute index once.
            if (mask != 0) {
                p->TWPTextStyle::ADeleteEqualSettings(defaultsOf(mask));
                StripRuns(
                    p, [&](uint32_t word) { return strip(word, mask); }, wide);
                p->SetLoadedCharAttr(strip(p->LoadedCharAttr(), mask));
            }
        }
        p->Optimize();
    }
}

} // namespace verbora
