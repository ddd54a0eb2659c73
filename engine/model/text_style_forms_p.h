#pragma once
// Internals shared by the short-code, INI and CSS forms of attribute sets.
#include "engine/model/text_style.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace verbora::textforms {

// The code whose short name (with `abbreviated`, compared exactly) or long
// name (without regard to case) is `key`, searched from code 179 down so a
// name two codes share yields the higher one; 0 when none.
uint8_t CodeByName(QStringView key, bool abbreviated);

// Whether a key equals a name, the case of ASCII letters ignored.
bool SameName(QStringView key, QLatin1String name);
// Whether a key begins with a name, the case of ASCII letters ignored.
bool StartsWithName(QStringView key, QLatin1String name);

// The colour text of a colour-table index ("red", "#rrggbb", "transparent").
QString ColorTextOfIndex(TWPRTFProps* props, int32_t index);

// The underline colour (code 14) stores 0 for the text colour and a colour
// index + 1 otherwise. Its text: empty for 0 (written as a number), else the
// colour text of the index it stands for.
QString UnderlineColorText(TWPRTFProps* props, int32_t value);
// Stores a colour text into code 14 the same way; an unknown text deletes it.
void SetUnderlineColorText(TWPTextStyle& style, const QString& text);

// Decimal integers of the text forms: the whole text must be the number.
std::optional<int64_t> ParseInteger(QByteArrayView text);
std::optional<int64_t> ParseInteger(QStringView text);

// Parts of a tab-stop word.
constexpr int32_t kTabPositionOffset = 14400;
inline int32_t TabPosition(uint32_t word) {
    return int32_t(word >> 14) - kTabPositionOffset;
}
inline int TabKind(uint32_t word) {
    return int(word & 7);
}
inline int TabFill(uint32_t word) {
    return int((word >> 3) & 7);
}
inline int TabFillColor(uint32_t word) {
    return int((word >> 6) & 0xFF);
}
inline uint32_t TabFlags(int kind, int fill, int fillColor) {
    return uint32_t(kind & 7) | (uint32_t(fill & 7) << 3) | (uint32_t(fillColor & 0xFF) << 6);
}
// "L", "R", "C", "D", "Bar" by kind; kinds with bit 2 are bar tabs.
const char* TabKindSuffix(int kind);

} // namespace verbora::textforms
