#pragma once
// The data source of a data-bound table, reached only through this abstract
// adapter: the table update asks it for records, fields and groups and lets
// it initialise rows and cells. Concrete adapters (over a database query,
// over the school's data, over rows held in memory) derive from it.
#include "platform/enum_set.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace verbora {

class TParagraph;

// Why and how a data-bound table is regenerated.
enum TWPGridUpdateMode : int {
    wpInitDataCells,
    wpTwoPassCompleteScan,
    wpRepeatMasterHeader,
    wpRepeatMasterFooter,
    wpLoadDataCells,
    wpDontAppendToTemplateText,
    wpDisconnectTemplateCell,
    wpAllowSequentialGroups,
    wpSimplyAppendRows,
    wpUpdateDuringPaint,
    wpUpdateDuringPrint,
    wpUpdateDuringSaving,
};
using TWPGridUpdateModes = kesto::platform::EnumSet<TWPGridUpdateMode>;

enum TWPGridUpdateProcessRowState : int {
    wpstGroupStart,
    wpstDataStart,
    wpstDataSingleRow,
    wpstGroupFinalize,
};

// Flags InitGroupRow and InitializeFieldCell are called with.
inline constexpr int32_t WPGridRowData = 0;
inline constexpr int32_t WPGridRowHeader = 1;
inline constexpr int32_t WPGridRowFooter = 2;
inline constexpr int32_t WPGridCellData = 0;
inline constexpr int32_t WPGridCellHeader = 8;
inline constexpr int32_t WPGridCellFooter = 32;

// Navigation modes: records by number, or one after the other.
inline constexpr int32_t WPGridNaviByNumber = 0;
inline constexpr int32_t WPGridNaviSequential = 1;
// Option bit: the table's own data set is entered as a group first.
inline constexpr int32_t WPGridOptionEnterDataSet = 1;

// The rows generated for one master record.
class TWPGridUpdateClientRows {
public:
    explicit TWPGridUpdateClientRows(TParagraph* Row) : FCurrent(Row), FFirst(Row) {}
    bool FHasHeader = false;
    TParagraph* FCurrent = nullptr;
    TParagraph* FFirst = nullptr;
    TParagraph* FFooter = nullptr;
    TParagraph* FLast = nullptr;
    std::vector<std::shared_ptr<void>> Fields;
    std::vector<QString> Values;
};

class TWPDataSetAbstractAdapter {
public:
    using Handle = intptr_t;
    virtual ~TWPDataSetAbstractAdapter() = default;

    // Navigation: WPGridNaviByNumber or WPGridNaviSequential.
    virtual int32_t GetNaviMode() { return WPGridNaviByNumber; }
    virtual int32_t Options() { return 0; }
    // An exception raised while a nested group was generated; true when the
    // adapter dealt with it and the update goes on.
    virtual bool HandleException(const std::exception& e) {
        (void)e;
        return false;
    }

    // One update is bracketed by a group handle; groups (the data set, a
    // detail set under a master record) are entered and left on it.
    virtual Handle BeginGroupAPI(TWPGridUpdateModes mode) = 0;
    virtual void EndGroupAPI(Handle h) = 0;
    virtual bool EnterGroup(Handle h, const QString& GroupName, const QString& Key) = 0;
    virtual void ExitGroup(Handle h) = 0;
    virtual void InitGroupRow(Handle h, TParagraph* Row, int32_t Flags) {
        (void)h, (void)Row, (void)Flags;
    }

    // Records of the current group, numbered from 1.
    virtual int32_t GetRowCount(Handle h) = 0;
    virtual bool GetRow(Handle h, int32_t Nr) = 0;
    virtual bool GetFirstRow(Handle h) = 0;
    // False at the end; a message, when given, is shown in a last row.
    virtual bool GetNextRow(Handle h, QString& Message) = 0;
    virtual bool SetRowNr(Handle h, int32_t Nr) = 0;
    virtual void PrepareRow(Handle h, int32_t Nr) { (void)h, (void)Nr; }
    virtual bool GotoRow(Handle h, const QString& RowName) = 0;
    virtual void GetRowNameAndKey(Handle h, QString& Name, QString& Key) = 0;
    virtual QString GetRowID(Handle h) = 0;
    virtual QString GetMasterID(Handle h) = 0;

    // Fields of the current record.
    virtual int32_t GetColFieldindex(Handle h, const QString& FieldName) = 0;
    virtual QString GetColFieldTitle(Handle h, int32_t Index) = 0;
    virtual bool GetColFieldString(Handle h, int32_t Index, QString& Value) = 0;
    // True when the adapter filled the cell itself.
    virtual bool InitializeFieldCell(Handle h, TParagraph* Cell, int32_t Flags) {
        (void)h, (void)Cell, (void)Flags;
        return false;
    }
};

// The exception texts of the table update.
inline constexpr char WPMsgNotDynamicTable[] = "Paragraph is not a dynamic table!";
inline constexpr char WPMsgNeedDataAdapter[] = "Need data adapter!";
inline constexpr char WPMsgNoTemplate[] = "No template defined in this table!";
inline constexpr char WPMsgAdapterRequired[] = "WPDataSetAdapter is required!";

} // namespace verbora
