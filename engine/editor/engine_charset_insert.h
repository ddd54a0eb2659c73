#pragma once
// Text typed in the engine's character set: the document's default
// character set is switched to the engine's for the insert and put back
// afterwards, also when the insert throws.
#include <QString>

namespace verbora {

class TWPRTFEnginePaint;

void WPInsertInEngineCharset(TWPRTFEnginePaint* memo, const QString& text);

} // namespace verbora
