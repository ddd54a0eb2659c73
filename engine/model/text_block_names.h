#pragma once
// Display names of the kinds of text blocks (body, header, footer...),
// indexed by the kind's ordinal; a localisation replaces them.
#include <QString>

namespace verbora {

constexpr int kTextBlockKindNameCount = 7;
// Empty outside the table.
QString GetTextBlockKindName(int kind);
// Ignored outside the table.
void SetTextBlockKindName(int kind, const QString& text);
// Puts the built-in English names back.
void ResetTextBlockKindNames();

} // namespace verbora
