#pragma once
// What a data-bound table's update shares with the document's events: why
// and how the table is regenerated, the progress states it reports, the
// rows made for one master record, and the update's exception texts.
#include "platform/enum_set.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TParagraph;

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

// The exception texts of the table update.
inline constexpr char WPMsgNotDynamicTable[] = "Paragraph is not a dynamic table!";
inline constexpr char WPMsgNeedDataAdapter[] = "Need data adapter!";
inline constexpr char WPMsgNoTemplate[] = "No template defined in this table!";
inline constexpr char WPMsgAdapterRequired[] = "WPDataSetAdapter is required!";

} // namespace verbora
