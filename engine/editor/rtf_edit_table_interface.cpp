// The editor's table interface: the table, row and cell at the cursor with
// their numbers, moves to cells and tables, lookups of named paragraphs,
// sorting and filtering rows, and the width conversions of every table.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/widgets/message_box.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <exception>

namespace verbora {

using kesto::platform::EWPException;

namespace {

// Thrown by the three setters below when the value is null or of the wrong kind.
constexpr char kMsgTableExpected[] = "Table expected in assignment!";
constexpr char kMsgRowExpected[] = "Row expected in assignment!";
constexpr char kMsgCellExpected[] = "Cell expected in assignment!";
// The names MoveToTable understands besides table names.
constexpr char kNestedTableName[] = "{NESTEDTABLE}";
constexpr char kNextTableName[] = "{NEXTTABLE}";

// Needs both marks, the standard paragraph type and the paprIsTable flag, so a table, a row or
// plain text is refused. Null gives false, so callers may pass an unchecked pointer.
bool IsCellPar(const TParagraph* p) {
    return p && p->ParagraphType() == wpIsSTDPar && p->prop.contains(paprIsTable);
}

// The first table on the top level of a block.
TParagraph* FirstTopLevelTable(TWPRTFDataBlock* block) {
    // NextPar() stays on one level, so a table inside another table's cell is not found here.
    for (TParagraph* p = TWPRTFDataBlock::_FirstPar(block); p; p = p->NextPar())
        if (p->ParagraphType() == wpIsTable) return p;
    return nullptr;
}

// The first cell of a table: the first child of its first row.
TParagraph* FirstCellOf(TParagraph* table) {
    // Null at any step gives null: no table, a table without rows and a first row without cells
    // look the same to the caller.
    TParagraph* row = table ? table->ChildPar() : nullptr;
    return row ? row->ChildPar() : nullptr;
}

// HasData() is asked before Cursor() is touched. Null therefore covers a missing memo, a memo
// without data and a cursor without a paragraph, and the methods below test only for null.
TParagraph* CursorPar(TWPRTFEnginePaint* memo) {
    return memo && memo->HasData() ? memo->Cursor()->active_paragraph : nullptr;
}

} // namespace

// The cursor may stand on the table paragraph itself, so that is tested before asking for a parent
// table. TableRow() does the same for rows.
TParagraph* TWPCustomRtfEdit::Table() {
    TParagraph* p = CursorPar(FMemo.get());
    if (!p) return nullptr;
    return p->ParagraphType() == wpIsTable ? p : p->ParentTable();
}

TParagraph* TWPCustomRtfEdit::TableRow() {
    TParagraph* p = CursorPar(FMemo.get());
    if (!p) return nullptr;
    return p->ParagraphType() == wpIsTableRow ? p : p->ParentRow();
}

TParagraph* TWPCustomRtfEdit::TableCell() {
    TParagraph* p = CursorPar(FMemo.get());
    return p ? p->Cell() : nullptr;
}

// Works downwards: the table hands over to its first row and the row to its first cell, so the
// cursor normally lands where text can be typed. Each step checks the kind again, so a malformed
// table can also raise the row or cell message.
void TWPCustomRtfEdit::SetTable(TParagraph* value) {
    if (!value || value->ParagraphType() != wpIsTable)
        throw EWPException(QString::fromLatin1(kMsgTableExpected));
    // Without rows there is no cell to go to, and the table paragraph itself becomes active.
    if (TParagraph* row = value->ChildPar())
        SetTableRow(row);
    else
        SetActiveParagraph(value);
}

void TWPCustomRtfEdit::SetTableRow(TParagraph* value) {
    if (!value || value->ParagraphType() != wpIsTableRow)
        throw EWPException(QString::fromLatin1(kMsgRowExpected));
    if (TParagraph* cell = value->ChildPar())
        SetTableCell(cell);
    else
        SetActiveParagraph(value);
}

void TWPCustomRtfEdit::SetTableCell(TParagraph* value) {
    if (!IsCellPar(value)) throw EWPException(QString::fromLatin1(kMsgCellExpected));
    SetActiveParagraph(value);
}

// A cell keeps text either in itself or in child paragraphs, so "the end" is looked up in two
// ways. With 5 characters in the deciding paragraph, position 5 answers true and position 4 false.
bool TWPCustomRtfEdit::TableAtEndOfCell() {
    TParagraph* cell = TableCell();
    if (!cell) return false;
    TParagraph* p = CursorPar(FMemo.get());
    const int32_t pos = FMemo->Cursor()->active_posinpar;
    if (!cell->ChildPar()) return p == cell && pos >= cell->CharCount;
    // With children, only the end of the last inner paragraph counts; the end of the cell's own
    // text or of an earlier paragraph is not the end of the cell.
    TParagraph* last = cell->LastInnerChild();
    return p == last && pos >= last->CharCount;
}

// Counts the cells of the cursor's own row, so the answer can change from row to row. Outside a
// row it is -1, which differs from 0 for a row without cells.
int32_t TWPCustomRtfEdit::TableColCount() {
    TParagraph* row = TableRow();
    return row ? row->ChildrenCount() : -1;
}

int32_t TWPCustomRtfEdit::TableRowCount() {
    TParagraph* table = Table();
    return table ? table->ChildrenCount() : -1;
}

int32_t TWPCustomRtfEdit::TableColNumber() {
    TParagraph* cell = TableCell();
    return cell ? cell->SiblingNr() : -1;
}

// Columns are counted from 0: in a row of 3 cells 0 to 2 move the cursor, while -1 or 3 does
// nothing. The row setter follows the same rule, and neither raises an exception.
void TWPCustomRtfEdit::SetTableColNumber(int32_t value) {
    TParagraph* row = TableRow();
    if (!row || value < 0 || value >= row->ChildrenCount()) return;
    SetActiveParagraph(row->Children(value));
}

int32_t TWPCustomRtfEdit::TableRowNumber() {
    TParagraph* row = TableRow();
    return row ? row->SiblingNr() : -1;
}

void TWPCustomRtfEdit::SetTableRowNumber(int32_t value) {
    TParagraph* table = Table();
    if (!table || value < 0 || value >= table->ChildrenCount()) return;
    // Goes to the first cell of the chosen row, whatever column the cursor was in; a row without
    // cells leaves the cursor alone.
    if (TParagraph* cell = table->Children(value)->ChildPar()) SetActiveParagraph(cell);
}

// Reads the width found by the layout, while the setter below writes an attribute, so the two need
// not agree. Outside a cell the answer is 0, not -1 as for the counts and numbers.
int32_t TWPCustomRtfEdit::TableCellWidth() {
    TParagraph* cell = TableCell();
    return cell ? cell->_IsWidthTw() : 0;
}

void TWPCustomRtfEdit::SetTableCellWidth(int32_t value) {
    TParagraph* cell = TableCell();
    if (!cell) return;
    // Removed first, so that the cell does not keep a second width setting beside the new
    // WPAT_COLWIDTH.
    cell->ADel(WPAT_COLWIDTH_PC);
    cell->ASet(WPAT_COLWIDTH, value);
}

TParagraph* TWPCustomRtfEdit::GetCell(int32_t RowNr, int32_t ColNr) {
    TParagraph* table = Table();
    return table ? table->GetCell(RowNr, ColNr) : nullptr;
}

// An empty name means the table at the cursor here, whereas MoveToTable() takes it as the first
// table of the active text.
bool TWPCustomRtfEdit::MoveToCell(int32_t col, int32_t row, const QString& TableName) {
    TParagraph* table = TableName.isEmpty() ? Table() : FindTable(TableName);
    // FindTable() looks a name up among many paragraph kinds, so the result may be something other
    // than a table and must be checked.
    if (!table || table->ParagraphType() != wpIsTable) return false;
    // GetCell() takes the row first, the reverse of this method's own parameters.
    TParagraph* cell = table->GetCell(row, col);
    if (!cell) return false;
    return FMemo->Cursor()->MoveTo(cell, 0, true, false);
}

// Picks the table by one of four rules, then moves to its first cell. The two names in braces are
// compared exactly, including case; any other spelling is looked up as an ordinary table name.
bool TWPCustomRtfEdit::MoveToTable(const QString& TableName) {
    if (!FMemo->HasData()) return false;
    TParagraph* table = nullptr;
    if (TableName.isEmpty()) {
        table = FirstTopLevelTable(GetActiveText());
    } else if (TableName == QLatin1String(kNestedTableName)) {
        // Only direct children of the cursor's cell are searched, and the first table among them
        // wins.
        if (TParagraph* cell = TableCell())
            for (TParagraph* p = cell->ChildPar(); p && !table; p = p->NextPar())
                if (p->ParagraphType() == wpIsTable) table = p;
    } else if (TableName == QLatin1String(kNextTableName)) {
        // From inside a table the search first steps out to that table and then goes on along its
        // siblings; otherwise it would only walk the paragraphs of the current cell. From plain
        // text it starts at the following paragraph. Tables before the cursor are not considered.
        TParagraph* p = CursorPar(FMemo.get());
        if (p && p->ParagraphType() != wpIsTable)
            if (TParagraph* around = p->ParentTable()) p = around;
        for (p = p ? p->NextPar() : nullptr; p && !table; p = p->NextPar())
            if (p->ParagraphType() == wpIsTable) table = p;
    } else {
        table = FMemo->RTFData()->FindTableByName(TableName, GetActiveText());
    }
    // A table that was not found and one without cells both end here with false, before the cursor
    // has moved.
    TParagraph* cell = FirstCellOf(table);
    if (!cell) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->MoveTo(cell, 0, true, false);
    cur->GetCharAttr();
    return true;
}

TParagraph* TWPCustomRtfEdit::FindTable(const QString& TableName) {
    if (!FMemo->HasData()) return nullptr;
    if (TableName.isEmpty()) return FirstTopLevelTable(GetActiveText());
    return FindParagraph(TableName);
}

TParagraph* TWPCustomRtfEdit::FindParagraph(const QString& paragraphname) {
    if (!FMemo->HasData()) return nullptr;
    // Every kind but row groups and template lists.
    return FMemo->RTFData()->FindParByName(
        paragraphname, GetActiveText(), false,
        {wpIsSTDPar, wpIsHTML_DIV, wpIsHTML_LI, wpIsHTML_CODE, wpIsXMLTag, wpIsXMLComment,
         wpIsTable, wpIsTableRow, wpIsXMLTopLevel, wpIsXMLSubLevel, wpIsXMLDataLevel,
         wpIsReportGroup, wpIsReportHeaderBand, wpIsReportDataBand, wpIsReportFooterBand,
         wpIsHTML_UOL, wpIsTextBoxPar});
}

// Walks the whole document rather than just the active text, and ignores case. When several cells
// share a name the first one wins, and an empty name matches the first cell that has none.
TParagraph* TWPCustomRtfEdit::FindCell(const QString& paragraphname) {
    if (!FMemo->HasData()) return nullptr;
    for (TParagraph* p = FMemo->RTFData()->FirstPar(); p; p = p->globalnext())
        if (IsCellPar(p) && p->Name().compare(paragraphname, Qt::CaseInsensitive) == 0) return p;
    return nullptr;
}

TParagraph* TWPCustomRtfEdit::FindParWithText(const QString& searchtext) {
    if (!FMemo->HasData()) return nullptr;
    return FMemo->RTFData()->FindParWithText(searchtext, GetActiveText());
}

TParagraph* TWPCustomRtfEdit::FindTextBoxPar(const QString& name, TWPTextBoxAutoCreate AutoCreate) {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block) return nullptr;
    // An existing text box is returned whatever AutoCreate says; creation is only the fallback.
    if (TParagraph* p = block->FindParByNameEx(name, {wpIsTextBoxPar}, nullptr, false)) return p;
    TParagraph* made = nullptr;
    switch (AutoCreate) {
    case wpDontCreate:
        return nullptr;
    case wpCreateAtStart:
        made = block->InsertParEx(block->_FFirstPar(), true, wpIsTextBoxPar);
        break;
    case wpAppendAtStart:
        // After the text boxes the block starts with; before everything
        // when it starts with none.
        made = block->InsertParEx(block->LastParWithType(wpIsTextBoxPar), false, wpIsTextBoxPar);
        break;
    case wpCreateAtEnd: {
        // In an empty block `last` stays null and is passed on like that.
        TParagraph* last = block->_FFirstPar();
        while (last && last->NextPar())
            last = last->NextPar();
        made = block->InsertParEx(last, false, wpIsTextBoxPar);
        break;
    }
    }
    // The name is set on the new paragraph so that a later call can find it instead of making
    // another.
    if (made) made->SetName(name);
    return made;
}

// Compares two rows by their cells in column Param, counted from 0. Rows that cannot be compared
// count as equal: with Param 2 both rows need at least 3 cells, otherwise the result is 0.
int32_t TWPCustomRtfEdit::BasisRowCompare(TParagraph* Item1, TParagraph* Item2, int32_t Param,
                                          TWPParagraphCompareModes mode, void*) {
    if (!Item1 || !Item2 || Param < 0) return 0;
    if (Item1->ParagraphType() != wpIsTableRow || Item2->ParagraphType() != wpIsTableRow) return 0;
    if (Item1->ChildrenCount() <= Param || Item2->ChildrenCount() <= Param) return 0;
    // The third argument asks to ignore case, hence the negated flag: without
    // wpCompareCasesensitive, case does not matter.
    const int32_t r =
        Item1->Children(Param)->ComparePar(Item2->Children(Param), mode.contains(wpCompareNumbers),
                                           !mode.contains(wpCompareCasesensitive), false);
    return mode.contains(wpCompareSortReverse) ? -r : r;
}

// Derives table, sort column and row template from one cell, then calls the overload below.
// Without ACell the cursor's paragraph must itself be a cell; from a paragraph nested in a cell
// nothing happens.
void TWPCustomRtfEdit::TableFilterSort(TWPParagraphCompareModes CompareMode,
                                       const TWPParagraphListCompareObj& RowCompare,
                                       const TWPParagraphListCheckFilter& RowFilterMethod,
                                       TParagraph* ACell, TWPListLoadItemsMode Mode,
                                       void* CompareContext) {
    TParagraph* cell = ACell ? ACell : CursorPar(FMemo.get());
    if (!IsCellPar(cell) || !cell->ParentPar()) return;
    TParagraph* row = cell->ParentPar();
    TableFilterSort(row->ParentPar(), CompareMode, RowCompare, RowFilterMethod, Mode,
                    cell->SiblingNr(), CompareContext, row->TemplatePar());
}

void TWPCustomRtfEdit::TableFilterSort(TParagraph* aTable, TWPParagraphCompareModes CompareMode,
                                       const TWPParagraphListCompareObj& RowCompare,
                                       const TWPParagraphListCheckFilter& RowFilterMethod,
                                       TWPListLoadItemsMode Mode, int32_t CompareParam,
                                       void* CompareContext, TParagraph* TemplatePar) {
    if (!aTable) return;
    std::unique_ptr<TWPParagraphList> rows = aTable->GetChildrenAsList();
    TWPListOfParagraphList lists;
    // The rows are out of the table from here on: they go back in every
    // outcome.
    auto writeBack = [&] {
        lists.WriteItems(rows.get());
        aTable->SetChildrenFromList(rows.get());
    };
    lists.LoadItems(rows.get(), Mode, CompareParam);
    // An exception must not leave the sort halfway through a merge (rows
    // would be lost or doubled): the first one is kept, every later compare
    // answers "equal", and it is raised once the lists are whole again.
    std::exception_ptr compareFailure;
    // Stays empty when no compare method is given; the sort is then skipped and only the filter
    // can run.
    TWPParagraphListCompareObj guardedCompare;
    if (RowCompare)
        guardedCompare = [&](TParagraph* a, TParagraph* b, int32_t param,
                             TWPParagraphCompareModes mode, void* data) -> int32_t {
            if (compareFailure) return 0;
            try {
                return RowCompare(a, b, param, mode, data);
            } catch (...) {
                compareFailure = std::current_exception();
                return 0;
            }
        };
    // The user sees what went wrong with the compare or filter method.
    try {
        if (RowCompare) {
            lists.Sort(guardedCompare, CompareParam, CompareMode, CompareContext, TemplatePar);
            // Raised only after Sort() has returned, inside the try block, so the handlers below
            // report it and the filter is skipped.
            if (compareFailure) std::rethrow_exception(compareFailure);
        }
        if (RowFilterMethod)
            lists.Filter(CompareParam, CompareContext, RowFilterMethod, false, TemplatePar);
    } catch (const EWPException& e) {
        kesto::platform::ShowPlainMessage(e.Message());
    } catch (const std::exception& e) {
        kesto::platform::ShowPlainMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        // Exceptions of other types are passed on to the caller, so the rows must be put back
        // here; the common call further down is not reached.
        writeBack();
        throw;
    }
    // Also runs after a reported failure, with the rows as the lists then hold them. Reformatting
    // comes last because it needs the rows back in the table.
    writeBack();
    ReformatAll(false, true, nullptr);
}

// Visits the tables of the whole document and asks for a single delayed reformat at the end, or
// none when there was no table.
void TWPCustomRtfEdit::TableFixAllCellWidths(int32_t SnapValue) {
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (!doc) return;
    bool anyTable = false;
    for (TParagraph* p = doc->FirstPar(); p; p = p->globalnext()) {
        if (p->ParagraphType() != wpIsTable) continue;
        anyTable = true;
        p->FixAllCellWidths(SnapValue);
    }
    if (anyTable) DelayedReformat();
}

void TWPCustomRtfEdit::TableAdjustCellWidth(int32_t MinimumRightMargin) {
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (!doc) return;
    bool anyTable = false;
    // Starts at the first paragraph of the document's first block; with no blocks the loop does
    // not run.
    TParagraph* first = doc->Count() > 0 ? doc->Items(0)->_FFirstPar() : nullptr;
    for (TParagraph* p = first; p; p = p->Next()) {
        if (p->ParagraphType() != wpIsTable) continue;
        anyTable = true;
        // Stays 0 when the table has no left box margin of its own.
        int32_t m = 0;
        p->AGet(WPAT_BoxMarginLeft, m);
        // The section the table belongs to, else the document's page.
        const TWPRTFSectionProps* page = doc->Header();
        // A section id of 0 or less skips the search and keeps the document's page.
        for (int32_t i = 0, id = p->CurrentSectionID(); id > 0 && i < doc->SectionPropertyCount();
             ++i)
            if (doc->SectionProperty(i)->SectionID() == id) page = doc->SectionProperty(i);
        int32_t w = 0;
        if (p->AGet(WPAT_BoxWidth, w)) {
            if (page->PageWidth() - m - page->LeftMargin() - w < MinimumRightMargin) {
                w = page->PageWidth() - m - page->LeftMargin();
                p->ASet(WPAT_BoxWidth, w);
            }
        } else {
            // Without a width of its own the table gets the space between the page margins, less
            // its left box margin: a page of 12240 with margins of 1440 on both sides and a box
            // margin of 200 gives 9160.
            w = page->PageWidth() - page->RightMargin() - m - page->LeftMargin();
        }
        p->FixAllRightCellWidths(true, w, false);
    }
    if (anyTable) DelayedReformat();
}

} // namespace verbora
