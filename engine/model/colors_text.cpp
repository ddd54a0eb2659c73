/*
 * Converts colour values to and from text and does the arithmetic for tinting and painting them.
 * Reading tries names and identifiers first and digit forms last, while writing falls back to
 * digits when no table entry has the value. Stored colours keep red in the low byte, whereas
 * "#rrggbb" texts and the system palette put red first, so the conversions swap bytes through
 * MakeColorValue. System colours stay symbolic until ColorToRGB looks them up in the fixed
 * palette. The tables are constant, so calls share no changing state and need no order.
 */
#include "engine/model/colors_text.h"

#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

// The order counts: ColorToHTML and ColorStringToColor scan just the first WPBasicColorNameCount
// entries, so "windowtext" has to stay behind the basic colours. Values have blue in the high
// byte, as in "navy" 0x800000.
const WPColorName WPColorNames[WPColorNameCount] = {
    {"aqua", 0xFFFF00},
    {"navy", 0x800000},
    {"black", 0x000000},
    {"blue", 0xFF0000},
    {"olive", 0x008080},
    {"purple", 0x800080},
    {"fuchsia", 0xFF00FF},
    {"red", 0x0000FF},
    {"gray", 0x808080},
    {"silver", 0xC0C0C0},
    {"green", 0x008000},
    {"teal", 0x808000},
    {"lime", 0x00FF00},
    {"white", 0xFFFFFF},
    {"maroon", 0x000080},
    {"yellow", 0x00FFFF},
    {"windowtext", TColor(0xFF000008)},
};

// Red comes first in these texts, unlike the values above: ColorStringToColor turns "#1f507d" into
// 0x7D501F.
const char* const WPThemeColors[WPThemeColorCount] = {
    "#FFFFFF", "#000000", "#504429", "#1f507d", "#4f82bd",
    "#4bacc7", "#8164a2", "#67863c", "#f79647", "#c0514d",
};

namespace {

constexpr const char* kTransparent = "transparent";

struct ColorIdent {
    const char* ident;
    TColor color;
};

// The class library's colour identifiers in its own order; the first
// identifier of a value names it.
constexpr ColorIdent kColorIdents[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", TColor(0xFF00000A)},
    {"clActiveCaption", TColor(0xFF000002)},
    {"clAppWorkSpace", TColor(0xFF00000C)},
    {"clBackground", TColor(0xFF000001)},
    {"clBtnFace", TColor(0xFF00000F)},
    {"clBtnHighlight", TColor(0xFF000014)},
    {"clBtnShadow", TColor(0xFF000010)},
    {"clBtnText", TColor(0xFF000012)},
    {"clCaptionText", TColor(0xFF000009)},
    {"clDefault", TColor(0x20000000)},
    {"clGradientActiveCaption", TColor(0xFF00001B)},
    {"clGradientInactiveCaption", TColor(0xFF00001C)},
    {"clGrayText", TColor(0xFF000011)},
    {"clHighlight", TColor(0xFF00000D)},
    {"clHighlightText", TColor(0xFF00000E)},
    {"clHotLight", TColor(0xFF00001A)},
    {"clInactiveBorder", TColor(0xFF00000B)},
    {"clInactiveCaption", TColor(0xFF000003)},
    {"clInactiveCaptionText", TColor(0xFF000013)},
    {"clInfoBk", TColor(0xFF000018)},
    {"clInfoText", TColor(0xFF000017)},
    {"clMenu", TColor(0xFF000004)},
    {"clMenuBar", TColor(0xFF00001E)},
    {"clMenuHighlight", TColor(0xFF00001D)},
    {"clMenuText", TColor(0xFF000007)},
    {"clNone", TColor(0x1FFFFFFF)},
    {"clScrollBar", TColor(0xFF000000)},
    {"cl3DDkShadow", TColor(0xFF000015)},
    {"cl3DLight", TColor(0xFF000016)},
    {"clWindow", TColor(0xFF000005)},
    {"clWindowFrame", TColor(0xFF000006)},
    {"clWindowText", TColor(0xFF000008)},
};

// RGB (as $RRGGBB) of the system colours 0..30 in a plain light theme, so
// that painting never depends on the desktop the program runs on.
constexpr uint32_t kSystemRGB[31] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

bool IsHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool AllHex(QStringView s) {
    // True for an empty text as well; the callers test the length first.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return IsHex(c.unicode()); });
}

// The byte of the pair at 1-based position `pos`.
int PairAt(QStringView s, qsizetype pos) {
    if (pos < 1 || pos + 1 > s.size()) return 255;
    return HexPairValue(s[pos - 1].unicode(), s[pos].unicode());
}

bool IsSystemColor(TColor c) {
    // clNoColor ($1F) and clDefault ($20) have other high bytes and so do not count as system
    // colours.
    return (uint32_t(c) & 0xFF000000u) == 0xFF000000u;
}

} // namespace

TColor MakeColorValue(int red, int green, int blue) {
    // The masks let callers pass a shifted word without trimming it, as ColorToRGB does.
    return TColor((red & 0xFF) + (green & 0xFF) * 256 + (blue & 0xFF) * 65536);
}

bool IdentToColor(QStringView ident, TColor& color) {
    for (const ColorIdent& e : kColorIdents) {
        if (kesto::platform::AsciiSameText(ident, QString::fromLatin1(e.ident))) {
            color = e.color;
            return true;
        }
    }
    // `color` is left untouched when nothing matches.
    return false;
}

QString ColorToIdentString(TColor color) {
    for (const ColorIdent& e : kColorIdents)
        if (e.color == color) return QString::fromLatin1(e.ident);
    // The value is printed as unsigned 32 bits padded to eight digits: 0x7D501F gives "$007D501F",
    // which ColorStringToColor reads back to the same value.
    return QStringLiteral("$%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

QString ColorToHTML(TColor color) {
    // Has to come before the digits: the low three bytes of clNoColor are all FF and would be
    // written as "#ffffff".
    if (color == clNoColor) return QString::fromLatin1(kTransparent);
    // Names are compared with the unresolved value, so clWindowText, which resolves to black, is
    // written "#000000" and not "black".
    for (int i = 0; i < WPBasicColorNameCount; ++i)
        if (WPColorNames[i].color == color) return QString::fromLatin1(WPColorNames[i].name);
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("#%1%2%3")
        .arg(ColorRed(rgb), 2, 16, QLatin1Char('0'))
        .arg(ColorGreen(rgb), 2, 16, QLatin1Char('0'))
        .arg(ColorBlue(rgb), 2, 16, QLatin1Char('0'));
}

uint8_t HexPairValue(char16_t hi, char16_t lo) {
    // The character code is the table index, so codes above 0xFF are turned away before the
    // lookup.
    if (hi > 0xFF || lo > 0xFF) return 255;
    const WPHexTables& t = WPHexDigits();
    // 255 is also the value of "FF"; a caller that must tell the two apart checks the digits
    // first, as the bare forms do with AllHex.
    if (!t.isDigit[hi] || !t.isDigit[lo]) return 255;
    return uint8_t(t.highNibble[hi] | t.value[lo]);
}

TColor ColorStringToColor(QStringView text, TColor defaultColor) {
    QString s = text.trimmed().toString();
    if (s.isEmpty() || kesto::platform::AsciiSameText(s, QString::fromLatin1(kTransparent)))
        return defaultColor;
    // A system identifier is returned unresolved, "clWindow" as 0xFF000005. An unknown "cl" word
    // goes on to the tests below.
    if (s.size() >= 3 && kesto::platform::AsciiStartsWithText(s, u"cl")) {
        TColor c;
        if (IdentToColor(s, c)) return c;
    }
    for (int i = 0; i < WPBasicColorNameCount; ++i)
        if (kesto::platform::AsciiSameText(s, QString::fromLatin1(WPColorNames[i].name)))
            return WPColorNames[i].color;
    // Must precede taking the length: "0x7D501F" becomes the seven characters "$7D501F" and is
    // then read blue first.
    if (s.startsWith(u"0x") || s.startsWith(u"0X")) s = u'$' + s.mid(2);
    const qsizetype n = s.size();
    if (n == 7 && s[0] == u'#') return MakeColorValue(PairAt(s, 2), PairAt(s, 4), PairAt(s, 6));
    // Both prefixes are read blue first here, and the leading pair is skipped.
    if (n == 9 && (s[0] == u'#' || s[0] == u'$'))
        return MakeColorValue(PairAt(s, 8), PairAt(s, 6), PairAt(s, 4));
    if (n == 7 && s[0] == u'$') return MakeColorValue(PairAt(s, 6), PairAt(s, 4), PairAt(s, 2));
    // Bare digits only when they are hexadecimal: a six-letter word such as
    // "orange" is an unknown name, not a colour.
    if (n == 6 && AllHex(s)) return MakeColorValue(PairAt(s, 1), PairAt(s, 3), PairAt(s, 5));
    // Also skips the leading pair, but reads red first: "FF1F507D" gives 0x7D501F.
    if (n == 8 && AllHex(s)) return MakeColorValue(PairAt(s, 3), PairAt(s, 5), PairAt(s, 7));
    return defaultColor;
}

TColor ColorStringToColor(QByteArrayView text, TColor defaultColor) {
    return ColorStringToColor(QString::fromLatin1(text), defaultColor);
}

TColor ShadeColor(TColor color, int percent) {
    if (color == 0xFFFFFF) return color;
    // Special values such as clDefault are no real colours and pass through unchanged; system
    // colours go on to be resolved.
    if (color == clNoColor || (!IsSystemColor(color) && (uint32_t(color) & 0xFF000000u) != 0))
        return color;
    const TColor rgb = ColorToRGB(color);
    // Without the clamp, 120 percent of a channel of 0 would give -51, which MakeColorValue would
    // mask to 205.
    percent = std::clamp(percent, 0, 100);
    auto channel = [percent](int c) {
        // Scales the channel's distance from white: for 55 at 20 percent the distance 200 shrinks
        // to 40, giving 215.
        return 255 - kesto::platform::MulDiv(percent, 255 - c, 100);
    };
    return MakeColorValue(channel(ColorRed(rgb)), channel(ColorGreen(rgb)),
                          channel(ColorBlue(rgb)));
}

TColor ColorToRGB(TColor color) {
    if (!IsSystemColor(color)) return color;
    const uint32_t index = uint32_t(color) & 0xFF;
    // An index beyond the palette gives black.
    if (index >= std::size(kSystemRGB)) return 0;
    const uint32_t rgb = kSystemRGB[index];
    // The palette has red first, so the bytes are swapped: clHighlight, index 13, is 0x0078D7
    // there and returns 0xD77800.
    return MakeColorValue(int(rgb >> 16), int(rgb >> 8), int(rgb));
}

QColor ColorToQColor(TColor color) {
    // Tested before the mask below, which would turn clNoColor into opaque white.
    if (color == clNoColor) return QColor(0, 0, 0, 0);
    const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
    return QColor(ColorRed(rgb), ColorGreen(rgb), ColorBlue(rgb));
}

} // namespace verbora
