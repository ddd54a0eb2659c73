#pragma once
// Colours as text (HTML and CSS, the attribute text forms, identifiers of
// the class library such as "clRed") and the small colour calculations of
// the painter. Colours are TColor values: $00BBGGRR, system colours with
// $FF in the high byte, clNoColor ($1FFFFFFF) for transparent.
#include "engine/model/wp_types.h"

#include <QByteArrayView>
#include <QColor>
#include <QString>

#include <cstdint>

namespace verbora {

struct WPColorName {
    const char* name;
    TColor color;
};
// The named colours of HTML and CSS: "aqua" .. "yellow" (the 16 basic
// colours, looked up in this order), then "windowtext" (a system colour).
constexpr int WPColorNameCount = 17;
constexpr int WPBasicColorNameCount = 16;
extern const WPColorName WPColorNames[WPColorNameCount];

// Colour texts offered by the colour picker, in order.
constexpr int WPThemeColorCount = 10;
extern const char* const WPThemeColors[WPThemeColorCount];

TColor MakeColorValue(int red, int green, int blue);
// The channels of a $00BBGGRR colour.
inline int ColorRed(TColor c) {
    return c & 0xFF;
}
inline int ColorGreen(TColor c) {
    return (c >> 8) & 0xFF;
}
inline int ColorBlue(TColor c) {
    return (c >> 16) & 0xFF;
}

// "clRed" and the other identifiers of the class library, else "$" and
// eight upper-case hexadecimal digits.
QString ColorToIdentString(TColor color);
// The identifier's colour; false when `ident` is none (case is ignored).
bool IdentToColor(QStringView ident, TColor& color);

// "transparent", one of the 16 colour names, else "#rrggbb" (lower case).
QString ColorToHTML(TColor color);

// Reads a colour text (names, "cl..." identifiers, "#rrggbb", "$bbggrr",
// "#" or "$" with eight digits, "0x" forms, six or eight bare hex digits);
// `defaultColor` for an empty text, "transparent" and anything else.
TColor ColorStringToColor(QStringView text, TColor defaultColor);
TColor ColorStringToColor(QByteArrayView text, TColor defaultColor);

// The byte of two hexadecimal digit characters; 255 when either is none.
uint8_t HexPairValue(char16_t hi, char16_t lo);

// The colour tinted towards white: 100 percent keeps it, 0 gives white.
TColor ShadeColor(TColor color, int percent);

// A system colour ($FF0000nn) as the RGB value of the program's fixed light
// palette; other colours unchanged.
TColor ColorToRGB(TColor color);
// For painting: the QColor of a colour (system colours resolved,
// clNoColor fully transparent).
QColor ColorToQColor(TColor color);

// System colours the painter uses by name.
constexpr TColor clBtnFace = TColor(0xFF00000F);
constexpr TColor clBtnShadow = TColor(0xFF000010);
constexpr TColor clWindowText = TColor(0xFF000008);

} // namespace verbora
