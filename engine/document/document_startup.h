#pragma once
// The document unit's start-up and shut-down, and the engine-wide values
// they set: the number format of text forms, the global environment, the
// class of new blocks, the Base64 tables, the attribute inheritance table,
// the version text and the process's clipboard key.
#include "engine/model/wp_object_kinds.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TVerboraBasicEnviroment;

// Number format of every text form the engine writes or reads: "." and no
// grouping. The system's decimal separator is remembered for numbers the
// user types.
struct TWPEngineFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator; // none
    QChar SystemDecimalSeparator = QLatin1Char('.');
    // The program's currency: amounts are written in this number format
    // followed by a blank and this text, never by the machine's locale.
    QString CurrencyString = QString(QChar(0x20AC));
};

// Runs once (a counter guards it); each call must be matched by a call of
// VerboraDocumentShutdown. The first call does the work, the last undoes it.
void VerboraDocumentStartup();
void VerboraDocumentShutdown();
bool VerboraDocumentStarted();
// The steps run and undone since the last call, "+name" and "-name" in
// their order (diagnostics).
std::vector<QString> VerboraDocumentUnitTrace();

const TWPEngineFormatSettings& WPEngineFormatSettings();
// The global environment, nullptr outside start-up and shut-down.
TVerboraBasicEnviroment* GlobalVerboraEnvironment();
// Makes Environment the global environment (nullptr: none) and hands back
// the previous one; the editor units replace the basic environment so.
std::unique_ptr<TVerboraBasicEnviroment>
SetGlobalVerboraEnvironment(std::unique_ptr<TVerboraBasicEnviroment> Environment);
// Name of the block class engines create (the registry key of the class).
QString GlobalRTFDataBlockClassName();
// Defaults of new outline numbering styles.
struct TWPOutlineBulletDefaults {
    int32_t BulletChar = 0;
    QString BulletFont;
    int32_t Indent = 0;
};
const TWPOutlineBulletDefaults& WPOutlineBulletDefaults();
// Base64: whether a byte belongs to the alphabet and its 6-bit value.
bool WPBase64Valid(uint8_t c);
uint8_t WPBase64Value(uint8_t c);
// Attribute codes an attribute set inherits (1) or not (0).
bool WPAttrInherits(uint8_t code);
QString WPEngineVersionText();
QString WPClipboardKey();

// The temporary text-object helper registers under its class name
// (WPTempSaveTextObjHelperClass, wp_object_kinds.h).

} // namespace verbora
