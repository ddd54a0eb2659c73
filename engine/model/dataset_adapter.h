/*
 * Gives a do-nothing base whose only state is a navigation mode. An untyped pointer ties the calls
 * together: BeginGroupAPI hands it out, and the group, row and column calls take it back as
 * GroupAPIObject, so an override must cast it to the type it created itself. Left as it is, an
 * adapter reports no rows, either by index or by first/next, and no columns.
 */
#pragma once
// TWPDataSetAbstractAdapter: the data source of data-bound tables. A table
// generator walks groups and rows through it and asks for column names,
// titles, types and values. Every operation has a neutral answer here, so a
// concrete adapter overrides only what its source offers.
#include "platform/enum_set.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <exception>

class QIODevice;

namespace verbora {

class TParagraph;

// The base stores this mode but none of its row calls looks at it, so setting the mode alone does
// not change how GetRow or GetNextRow answers.
enum TWPDataSetAdapterNaviMode : uint8_t { wpadRecordNumber, wpadFirstNext };

enum TWPDataSetAdapterOption : int { wpadRequireMasterGroup };
using TWPDataSetAdapterOptions = kesto::platform::EnumSet<TWPDataSetAdapterOption>;

// The underlying type is one byte and wpftString is 0, so a zeroed value reads as a string field,
// the same answer as the base's GetColFieldType.
enum TWPDataSetAbstractFieldType : uint8_t {
    wpftString,
    wpftInteger,
    wpftBoolean,
    wpftFloat,
    wpftCurrency,
    wpftDate,
    wpftTime,
    wpftDateTime,
    wpftGraphic,
    wpftTextBlob,
    wpftFmtTextBlob,
    wpftNone,
};

// Used as a set, so one cell can carry several of these at once. TemplateUpdateCell gets the set
// by reference and can change it for its caller; the other calls get a copy.
enum TWPAdapterCellState : int {
    wpstIsTemplate,
    wpstIsRowBreak,
    wpstIsLabel,
    wpstIsHeader,
    wpstDataFreeText,
    wpstIsFooter,
    wpstIsSummary,
    wpstRemoveThisCell,
};
using TWPAdapterCellStates = kesto::platform::EnumSet<TWPAdapterCellState>;

// The error text of the base's GetNextRow: no rows to walk.
inline constexpr char WPAdapterNoOperation[] = "NOP";

class TWPDataSetAbstractAdapter {
public:
    virtual ~TWPDataSetAbstractAdapter() = default;

    virtual TWPDataSetAdapterNaviMode GetNaviMode() { return FNaviMode; }
    // Getter and setter are virtual separately and meet only in the private FNaviMode, so a
    // subclass that keeps its own mode has to override both.
    virtual void SetNaviMode(TWPDataSetAdapterNaviMode Value) { FNaviMode = Value; }
    TWPDataSetAdapterNaviMode NaviMode() { return GetNaviMode(); }

    virtual TWPDataSetAdapterOptions Options() { return {}; }
    // True when the adapter handled the failure; DestPar may name the
    // paragraph that shows it.
    virtual bool HandleException(const std::exception& e, const QString& EMessage,
                                 TParagraph*& DestPar) {
        (void)e, (void)EMessage, (void)DestPar;
        // DestPar refers to the caller's own pointer and stays untouched, so after false it still
        // holds what the caller put in.
        return false;
    }
    // The adapter's cursor object that the other group calls receive.
    virtual void* BeginGroupAPI() { return nullptr; }
    // Nothing is freed here. An adapter that allocates in BeginGroupAPI has to release the object
    // in its override, after casting it back, since deleting through void* would not run a
    // destructor.
    virtual void EndGroupAPI(void* GroupAPIObject) { (void)GroupAPIObject; }
    virtual void InitGroupRow(void* GroupAPIObject, TParagraph* row, bool IsHeader, bool IsFooter) {
        (void)GroupAPIObject, (void)row, (void)IsHeader, (void)IsFooter;
    }
    virtual void* EnterGroup(void* GroupAPIObject, const QString& Name, const QString& MasterID) {
        (void)GroupAPIObject, (void)Name, (void)MasterID;
        return nullptr;
    }
    virtual void ExitGroup(void* GroupAPIObject, void* Group) { (void)GroupAPIObject, (void)Group; }
    virtual int32_t GetRowCount(void* GroupAPIObject) {
        (void)GroupAPIObject;
        return 0;
    }
    virtual bool GetRow(void* GroupAPIObject, int32_t index) {
        (void)GroupAPIObject, (void)index;
        return false;
    }
    virtual bool GetFirstRow(void* GroupAPIObject) {
        (void)GroupAPIObject;
        return false;
    }
    virtual bool GetNextRow(void* GroupAPIObject, QString& ErrorString) {
        (void)GroupAPIObject;
        // Replaces whatever the string held, so the caller's earlier text is lost on this path.
        ErrorString = QString::fromLatin1(WPAdapterNoOperation);
        return false;
    }
    virtual bool SetRowNr(void* GroupAPIObject, int32_t RowNr) {
        (void)GroupAPIObject, (void)RowNr;
        // Unlike GetRow this answers true although no position is kept, so true is no proof that
        // the row exists.
        return true;
    }
    virtual void PrepareRow(void* GroupAPIObject, int32_t RowNr) {
        (void)GroupAPIObject, (void)RowNr;
    }
    virtual int32_t GetColumnCount(void* GroupAPIObject) {
        (void)GroupAPIObject;
        return 0;
    }
    virtual bool InitializeFieldCell(void* GroupAPIObject, int32_t index,
                                     TWPAdapterCellStates state, TParagraph* aCell,
                                     TParagraph* aTemplateCell) {
        (void)GroupAPIObject, (void)index, (void)state, (void)aCell, (void)aTemplateCell;
        return false;
    }
    virtual void AfterTemplateGridCreation(void* GroupAPIObject, const QString& Tablename,
                                           TParagraph*& grid) {
        (void)GroupAPIObject, (void)Tablename, (void)grid;
    }
    virtual QString GetColFieldname(void* GroupAPIObject, int32_t index) {
        (void)GroupAPIObject, (void)index;
        return {};
    }
    virtual int32_t GetColFieldindex(void* GroupAPIObject, const QString& FieldName) {
        (void)GroupAPIObject, (void)FieldName;
        return -1;
    }
    // The title of a column is its field name unless the source has one.
    virtual QString GetColFieldTitle(void* GroupAPIObject, int32_t index,
                                     TWPAdapterCellStates state) {
        (void)state;
        // The call is virtual, so overriding GetColFieldname alone changes the titles too.
        return GetColFieldname(GroupAPIObject, index);
    }
    virtual int32_t GetColFieldSize(void* GroupAPIObject, int32_t index) {
        (void)GroupAPIObject, (void)index;
        return 0;
    }
    virtual TWPDataSetAbstractFieldType GetColFieldType(void* GroupAPIObject, int32_t index) {
        (void)GroupAPIObject, (void)index;
        return wpftString;
    }
    virtual QVariant GetColFieldContents(void* GroupAPIObject, int32_t index) {
        (void)GroupAPIObject, (void)index;
        // A valid variant of string type, not the invalid one that QVariant() makes, so isValid()
        // holds and the type matches wpftString from GetColFieldType.
        return QVariant(QString());
    }
    virtual QString GetColFieldString(void* GroupAPIObject, int32_t index,
                                      TWPAdapterCellStates state) {
        (void)GroupAPIObject, (void)index, (void)state;
        return {};
    }
    virtual bool GetColFieldData(void* GroupAPIObject, int32_t index, QIODevice* data) {
        (void)GroupAPIObject, (void)index, (void)data;
        return false;
    }
    virtual void TemplateUpdateCell(void* GroupAPIObject, int32_t index, void* aParagraph,
                                    int32_t Row, TWPAdapterCellStates& State) {
        (void)GroupAPIObject, (void)index, (void)aParagraph, (void)Row, (void)State;
    }
    virtual QString GetRowNameAndKey(void* GroupAPIObject) {
        (void)GroupAPIObject;
        return {};
    }
    virtual bool GotoRow(void* GroupAPIObject, const QString& KeyValue) {
        (void)GroupAPIObject, (void)KeyValue;
        return false;
    }
    virtual QString GetRowID(void* GroupAPIObject) {
        (void)GroupAPIObject;
        return {};
    }
    virtual QString GetMasterID(void* GroupAPIObject) {
        (void)GroupAPIObject;
        return {};
    }
    // This test and SetColFieldContents take no GroupAPIObject, so an override has to know the
    // current row from its own state.
    virtual bool TestColFieldContents(const QString& FieldName, const QString& Value) {
        (void)FieldName, (void)Value;
        return false;
    }
    virtual bool SetColFieldContents(const QString& FieldName, const QString& Value) {
        (void)FieldName, (void)Value;
        return false;
    }

private:
    TWPDataSetAdapterNaviMode FNaviMode = wpadRecordNumber;
};

} // namespace verbora
