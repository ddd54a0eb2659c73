#pragma once
// The steps of a module text's expansion, one by one, for the store's
// TrimTBString and its tests.
#include <QString>

namespace kesto {

class TKtSchueler;
class TKtSchule;

// A text holding "<!Verbora_Format" or "{\rtf1": a formatted text block.
bool IsFormattedTextBlock(const QString& text);
// Every placeholder of the pupil, the school and today replaced.
QString ReplacePlaceholders(const QString& text, const TKtSchueler& pupil, const TKtSchule& school);
// "<a/b>" alternatives: a for the sex "M" (any case), b otherwise; every
// occurrence of a tag goes at once. A tag without "/" stays as it is.
QString ReplaceAlternatives(const QString& text, const QString& sex);
// CR LF and CR become LF, a final LF goes, "#" becomes LF, and one blank
// after each LF goes.
QString NormaliseLineBreaks(const QString& text);

} // namespace kesto
