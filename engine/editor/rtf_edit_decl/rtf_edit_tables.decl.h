// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_tables.cpp, rtf_edit_table_interface.cpp,
// rtf_edit_table_commands.cpp, rtf_edit_borders.cpp,
// rtf_edit_table_text.cpp, rtf_edit_table_add.cpp and rtf_edit_grid.cpp, one
// block each, headed by the file's name; each block states its access first.

// =======================================================================
// rtf_edit_tables.cpp: commands on every table of the document, and a row inserted at the
// cursor.
// =======================================================================
public:
// The cell widths of every table become percentages; with
// AlsoSetTableWidthPC the table width too (a share of the text width,
// of the window's width when word-wrapped, of the parent cell when
// nested).
void TableMakeCellWidthPC(bool AlsoSetTableWidthPC);
bool InTable() { return Table() != nullptr; }
// A row like the cursor's, with empty cells, after it; the cursor goes
// to its first cell. False outside a table or when the change is refused.
bool InsertRow();

// =======================================================================
// rtf_edit_table_interface.cpp: the table, row and cell at the cursor, moves to cells and
// tables, named paragraphs, sorting and filtering rows.
// =======================================================================
public:
// The table, row and cell around the cursor paragraph, nullptr outside.
// Writing one raises "Table expected in assignment!" (and the row and
// cell texts) for a paragraph of the wrong kind, else moves the cursor
// there (a table to its first row, a row to its first cell).
TParagraph* Table();
void SetTable(TParagraph* value);
TParagraph* TableRow();
void SetTableRow(TParagraph* value);
TParagraph* TableCell();
void SetTableCell(TParagraph* value);
// The cursor is in the last inner paragraph of a cell at or after its
// last character.
bool TableAtEndOfCell();
// Counts and 0-based numbers; -1 outside a table. Writing a number that
// does not exist changes nothing.
int32_t TableColCount();
int32_t TableRowCount();
int32_t TableColNumber();
void SetTableColNumber(int32_t value);
int32_t TableRowNumber();
void SetTableRowNumber(int32_t value);
// The cursor cell's width in twips (0 outside); writing sets COLWIDTH
// and drops COLWIDTH_PC.
int32_t TableCellWidth();
void SetTableCellWidth(int32_t value);
TParagraph* GetCell(int32_t RowNr, int32_t ColNr);
// The cursor to position 0 of a cell of the named table (empty: the
// cursor's table); false when any step finds nothing.
bool MoveToCell(int32_t col, int32_t row, const QString& TableName);
// Empty name: the first top-level table; "{NESTEDTABLE}": the first table
// in the cursor's cell; "{NEXTTABLE}": the next table on the cursor's
// level; else the table of that name. The cursor goes to its first cell.
bool MoveToTable(const QString& TableName);
TParagraph* FindTable(const QString& TableName);
TParagraph* FindCell(const QString& paragraphname);
TParagraph* FindParagraph(const QString& paragraphname);
TParagraph* FindParWithText(const QString& searchtext);
// The named text-box paragraph of the active block, made as AutoCreate
// says when there is none.
TParagraph* FindTextBoxPar(const QString& name, TWPTextBoxAutoCreate AutoCreate);
// The default row comparison: cell Param of two rows (0 unless both are
// rows with more than Param cells), reversed with wpCompareSortReverse.
virtual int32_t BasisRowCompare(TParagraph* Item1, TParagraph* Item2, int32_t Param,
                                TWPParagraphCompareModes mode, void* SortData);
// Sorts and filters the rows of the table of ACell (nullptr: the cursor
// paragraph) by its column; nothing unless it is a cell. Errors of the
// compare and filter methods are shown through the message route and
// swallowed; header and footer rows stay in place.
void TableFilterSort(TWPParagraphCompareModes CompareMode,
                     const TWPParagraphListCompareObj& RowCompare,
                     const TWPParagraphListCheckFilter& RowFilterMethod, TParagraph* ACell,
                     TWPListLoadItemsMode Mode, void* CompareContext);
void TableFilterSort(TParagraph* aTable, TWPParagraphCompareModes CompareMode,
                     const TWPParagraphListCompareObj& RowCompare,
                     const TWPParagraphListCheckFilter& RowFilterMethod, TWPListLoadItemsMode Mode,
                     int32_t CompareParam, void* CompareContext, TParagraph* TemplatePar);
// Every table snaps its cell widths.
void TableFixAllCellWidths(int32_t SnapValue);
// The tables of the first block keep their right edge within the page,
// at least MinimumRightMargin from its edge.
void TableAdjustCellWidth(int32_t MinimumRightMargin);

// =======================================================================
// rtf_edit_table_commands.cpp: table commands. Each answers whether it changed something and
// records one undo step with wpActivateUndo.
// =======================================================================
public:
bool InsertRowAbove();
bool DeleteRow();
bool DeleteColumn();
bool InsertColumn(bool Before);
bool SplitCells(bool Before);
bool DeleteTable();
bool CombineTables();
bool SplitRow(TWPSplitRowMode mode);
bool SplitTable();
bool CombineCells();
bool CombineCellsVertically();
bool SplitCellsVertically();
bool CombineCellsVertHorz();
// The cursor's selection commands, replacing any selection.
bool SelectThisRow();
bool SelectThisColumn();
bool SelectThisCell();
bool SelectThisTable();
// The selected cells of every top-level table; Outer gets the first
// selected cell of each row and each one whose right neighbour is not
// selected. Either list may be nullptr.
void GetSelectedCells(std::vector<TParagraph*>* All, std::vector<TParagraph*>* Outer);
// Called with every row InsertRow and InsertRowAbove made.
virtual void DoNewTableRow(TParagraph* row) { (void)row; }

private:
// A copy of the cursor's row without text, before or after it.
bool InsertRowAt(bool Above);

// =======================================================================
// rtf_edit_borders.cpp: borders and shading of cells.
// =======================================================================
public:
// Borders and shading from Outer at the edges and Inner inside.
void SetBorderProperties(TWPTextStyle* Inner, TWPTextStyle* Outer, TWPParagraphBordApply ApplyMode,
                         TWPUpdateBorderProperties Mode);
// BorderWidth in twips; below 0 only the lines are switched.
void SetOuterCellBorders(bool Activate, int32_t BorderWidth, TWPParagraphBordApply Mode);
void SetInnerCellBorders(bool Activate, int32_t BorderWidth, TWPParagraphBordApply Mode);

// =======================================================================
// rtf_edit_table_text.cpp: tables written out as plain paragraphs.
// =======================================================================
public:
// Tables as plain paragraphs: every top-level table of the active
// text (the count), or one table (nullptr: the cursor's).
int32_t ConvertTablesToText(TWPConversionMode poConversionMode, const QString& psOther);
bool ConvertTableToText(TWPConversionMode poConversionMode, const QString& psOther,
                        TParagraph* aTable = nullptr);

// =======================================================================
// rtf_edit_table_add.cpp: making tables at the cursor.
// =======================================================================
public:
// A new table at the cursor (or rows after the cursor row of the
// cursor's table) with header, footer and summary rows; the callback
// sees every new cell. The first cell made, or the table for the
// options that ask for it; nullptr when nothing was asked for. Raises
// "Undefined ActiveText - please use CheckHasBody()" without a text.
virtual TParagraph* TableAdd(int32_t colcount, int32_t RowCount, TWPTableAddOptions Options,
                             TWPTextStyle* StyleForNewCells = nullptr,
                             TWPTableAddCellEvent CallBackForText = nullptr,
                             TWPTextStyle* StyleForHeader = nullptr,
                             TWPTextStyle* StyleForFooter = nullptr,
                             TParagraph* WidthSourceRow = nullptr, int32_t RowGroupLevel = 0);
// TableAdd with the cursor paragraph's indents, limited to 360 twips.
TParagraph* AddTable(int32_t colcount, int32_t lincount, bool Border);
// The next TableAdd takes the cursor paragraph as the table and names it.
void BeginTable(const QString& TableName, int32_t trgap, int32_t l, int32_t r);
void EndTable();
// The active text; with Create the body is shown when there is none.
virtual TWPRTFDataBlock* RequireActiveText(bool Create);
// Set by a cell callback to stop adding data rows (footers still come).
bool FAbortTableAdd = false;
bool BeginTableActive() const { return FBeginTable; }
QString BeginTableName() const { return FBeginTableName; }

private:
bool FBeginTable = false;
bool FBeginTableCreate = false;
QString FBeginTableName;
int32_t FBeginTableL = 0, FBeginTableR = 0, FBeginTableGR = 0;

// =======================================================================
// rtf_edit_grid.cpp: data-bound grids.
// =======================================================================
public:
// The template of a data-bound grid from the adapter's columns (or
// fieldlist), or a sub-grid moved into parent_grid's template.
virtual TParagraph* AddDynamicGrid(const QString& tablename, TWPDataSetAbstractAdapter* adapter,
                                   TParagraph* parent_grid, int32_t rowheigth,
                                   TWPTableAddOptions Options, const QStringList* fieldlist,
                                   int32_t RowGroupLevel, TWPTextStyle* StyleForCells,
                                   TWPTextStyle* StyleForHeader, TWPTextStyle* StyleForFooter,
                                   TWPPrepareTemplateRow DoPrepareTemplateRow,
                                   TWPTableAddCellEvent TableAddCellCallBack);

private:
// AddDynamicGrid between entering and leaving the adapter's groups.
TParagraph* BuildDynamicGrid(TCurrAddDynamicGridProcess& process, const QString& tablename,
                             TParagraph* parent_grid, int32_t rowheigth, TWPTableAddOptions Options,
                             const QStringList* fieldlist, int32_t RowGroupLevel,
                             TWPTextStyle* StyleForCells, TWPTextStyle* StyleForHeader,
                             TWPTextStyle* StyleForFooter,
                             const TWPPrepareTemplateRow& DoPrepareTemplateRow);
