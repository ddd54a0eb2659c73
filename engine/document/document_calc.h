#pragma once
// The calculation service of reports and forms and two helpers of the
// editor's clipboard handling. The service is three entry points another
// component may install; without them paragraphs and cells are read as
// plain numbers.
#include "platform/enum_set.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace verbora {

class TWPRTFDataCollectionBase;
class TParagraph;

struct TWPCalculationService {
    // Declares variables ("name:=0.0;" entries).
    std::function<void(TWPRTFDataCollectionBase* doc, const QStringList& declarations)>
        DeclareVariables;
    // Evaluates an expression; true when a result was produced.
    std::function<bool(TWPRTFDataCollectionBase* doc, TParagraph* par, QString& result,
                       const QString& format, const QString& expression, int32_t position)>
        Evaluate;
    // The value of a cell's text; true on success.
    std::function<bool(TWPRTFDataCollectionBase* doc, const QString& text, double& value,
                       const QString& format)>
        CellValue;
};
// The installed service (all entry points empty by default).
TWPCalculationService& WPCalculationService();

// Reads a number the way the user wrote it: the system decimal separator
// taken at start-up, the other separator as grouping. False for anything
// that is not a number.
bool WPUserTextToFloat(const QString& text, double& value);

enum TWPSecurityMode : int {
    wpSecDontUseGlobalSettings,
    wpSecDontAllowPaste,
    wpSecDontAllowCopy,
    wpSecOnlyInternalClipboard,
    wpSecNoSaveDialog,
    wpSecNoLoadDialog,
    wpSecNoPrintDialog,
};
using TWPSecurityModes = kesto::platform::EnumSet<TWPSecurityMode>;
// The process-wide set (empty).
TWPSecurityModes& WPGlobalSecurityModes();
bool HasSecurityMode(TWPSecurityModes Modes, TWPSecurityMode Mode);

// RC4 with the process's clipboard key, in place; applying it twice gives
// the data back. False for a length of 0 (nothing changes).
bool ScrambleClipboardData(uint8_t* Buffer, int64_t Length);

} // namespace verbora
