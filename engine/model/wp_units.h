#pragma once
// Engine-wide text and unit helpers: lengths in twips, UTF-16 surrogates,
// the emoji test, font character sets and code pages, case of single
// characters. WPUtilStartup fills the tables once; every function also
// works before it (the tables are filled on first use).
#include "platform/numbers.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace verbora {

using kesto::platform::MulDiv;
// Twips to pixels and back: the product is formed in 64 bits, so large
// lengths at printer resolutions do not wrap.
using kesto::platform::MulDivTrunc;

constexpr int WPTwipsPerInch = 1440;
// Twips per centimetre.
constexpr long double WPTwipsPerCm = 566.929L;
// Screen resolution used by layout: a constant, not the monitor's.
constexpr int WPScreenPixelsPerInch = 96;
// The font the editor, the symbol dialog and the readers use for emoji.
inline constexpr const char* WPEmojiFontName = "Segoe UI Emoji";

int CmToTwips(double cm);
int InchToTwips(double inch);
double TwipsToCm(int twips);
double TwipsToInch(int twips);
// Twips at `pixelsPerInch` to device pixels and back, truncating.
int TwipsToPixels(int twips, int pixelsPerInch);
int PixelsToTwips(int pixels, int pixelsPerInch);
// The vertical screen resolution the engines convert with.
int WPScreenResolution();

// Fits width x height into maxWidth x maxHeight (a maximum <= 0 stands for
// the current value), keeping the aspect ratio; smaller images grow.
// Returns the factor the size was divided by (1 and no change for an empty size).
double ScaleToFit(int& width, int& height, int maxWidth, int maxHeight);

QString CodePointToUTF16(uint32_t codePoint);
uint32_t SurrogatesToCodePoint(char16_t high, char16_t low);
bool IsEmojiCodePoint(uint32_t codePoint);

// Font character set (0..256) to Windows code page; above 256 (and below 0)
// the engine's ANSI code page, 1252.
int CharsetToCodePage(int charset);
// The first character set whose code page is `codePage`; -1 for 0 or none.
int CodePageToCharset(int codePage);
// 8-bit text in a Windows code page to UTF-16. Code page 0, an empty text
// or a code page without a decoder use cp1252.
QString AnsiToWideString(int codePage, QByteArrayView text);

// Upper or lower case of one character (for the capitals styles); a
// character without a one-to-one mapping stays as it is.
char16_t ChangeCharCase(char16_t c, bool toUpper);
// Upper or lower case of a text by code points with the simple (one code
// point to one) mapping of the Unicode tables, whatever the machine's
// locale: "Straße" becomes "STRAßE", letters outside the basic plane are
// converted too, and the text keeps its length in code points.
QString ChangeTextCase(const QString& text, bool toUpper);

void ExchangeIntegers(int& a, int& b);

// Hexadecimal digit tables indexed by an 8-bit character.
struct WPHexTables {
    uint8_t isDigit[256];
    uint8_t value[256];
    uint8_t highNibble[256];
};
const WPHexTables& WPHexDigits();

// Start-up of the unit (the first call fills the tables; later calls do
// nothing until the matching shut-down).
void WPUtilStartup();
void WPUtilShutdown();

} // namespace verbora
