/*
 * Converts between twips, centimetres, inches and pixels, fits sizes into a box, splits and joins
 * surrogate pairs, recognises emoji, maps charsets to code pages and changes letter case. The
 * lookups share one static UtilUnit, reached through Tables(), which fills it on first use.
 * WPUtilStartup and WPUtilShutdown count their callers, but a lookup also works without a startup.
 * The length and case conversions keep no state.
 */
#include "engine/model/wp_units.h"

#include "platform/codepage.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace verbora {

namespace {

using kesto::platform::RoundHalfEven;

struct CodePointRange {
    uint32_t first;
    uint32_t last;
};

// Emoji above the basic plane, as inclusive ranges of the code points the
// symbol insertion treats as emoji.
constexpr CodePointRange kEmojiRanges[] = {
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F170, 0x1F19A}, {0x1F1E6, 0x1F1FF},
    {0x1F201, 0x1F202}, {0x1F210, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F330, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F380, 0x1F393}, {0x1F3A0, 0x1F3C4},
    {0x1F3C6, 0x1F3CA}, {0x1F3E0, 0x1F3F0}, {0x1F400, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4F7}, {0x1F4F9, 0x1F4FC}, {0x1F500, 0x1F53D}, {0x1F550, 0x1F567},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F640}, {0x1F645, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F9B0, 0x1F9B9}, {0x1F910, 0x1F96B}, {0x1F980, 0x1F997}, {0x1F9D0, 0x1F9E6},
};

// Single symbols of the basic plane that count as emoji.
constexpr CodePointRange kEmojiSymbols[] = {
    {0x2600, 0x2603}, {0x260E, 0x2612}, {0x2614, 0x2615}, {0x261A, 0x261F}, {0x2639, 0x263D},
    {0x263F, 0x2653}, {0x2660, 0x2668}, {0x2672, 0x267D}, {0x267F, 0x267F}, {0x2693, 0x2693},
    {0x26A0, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C7, 0x26C7}, {0x26CE, 0x26CE},
    {0x26D4, 0x26D4}, {0x26DD, 0x26DD}, {0x26E3, 0x26E3}, {0x26EA, 0x26EA}, {0x26F2, 0x26F3},
    {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2701, 0x2705}, {0x2708, 0x270C},
    {0x270E, 0x2710}, {0x2712, 0x2718}, {0x2728, 0x2728}, {0x2731, 0x274C}, {0x274E, 0x274E},
    {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2764, 0x2765}, {0x2795, 0x2797}, {0x27A1, 0x27A1},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2937}, {0x2B05, 0x2B07}, {0x2B12, 0x2B1C},
    {0x2B50, 0x2B52}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3244, 0x3247},
    {0x3297, 0x3297}, {0x3299, 0x3299},
};

struct CharsetCodePage {
    int charset;
    int codePage;
};
// Charsets not listed here map to kAnsiCodePage. A charset must stay below kCharsetCount, because
// FillTables uses it as an unchecked array index. No code page appears twice, which keeps the
// reverse lookup unambiguous.
constexpr CharsetCodePage kCharsetCodePages[] = {
    {77, 2},     {128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
    {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
};

using kesto::platform::kAnsiCodePage;
constexpr int kCharsetCount = 257;

// startCount tracks the open startups, while filled alone decides whether Tables() has to build
// again.
struct UtilUnit {
    int startCount = 0;
    bool filled = false;
    std::array<int, kCharsetCount> charsetCodePage{};
    WPHexTables hex{};
    uint32_t rangeLow = 0, rangeHigh = 0, symbolLow = 0, symbolHigh = 0;
    int screenResolution = WPScreenPixelsPerInch;
};

UtilUnit& Unit() {
    static UtilUnit unit;
    return unit;
}

void FillTables(UtilUnit& u) {
    // Emoji bounds: the smallest start and the largest end of each list.
    u.rangeLow = UINT32_MAX;
    u.rangeHigh = 0;
    // This list is not in ascending order (0x1F9B0 stands before 0x1F910), so its bounds need a
    // full scan.
    for (const CodePointRange& r : kEmojiRanges) {
        u.rangeLow = std::min(u.rangeLow, r.first);
        u.rangeHigh = std::max(u.rangeHigh, r.last);
    }
    // Only the first and last entries are read, so kEmojiSymbols must stay sorted. A symbol
    // outside the resulting 0x2600 to 0x3299 would be rejected before the list is searched.
    u.symbolLow = kEmojiSymbols[0].first;
    u.symbolHigh = std::end(kEmojiSymbols)[-1].last;
    u.screenResolution = WPScreenPixelsPerInch;
    for (int c = 0; c < 256; ++c) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        // Other characters store 0 in both value tables, just like the digit '0', so isDigit is
        // what tells them apart.
        u.hex.isDigit[c] = v >= 0 ? 1 : 0;
        u.hex.value[c] = uint8_t(v >= 0 ? v : 0);
        // The shifted copy lets two lookups form a byte: for "3F", highNibble gives 0x30 and value
        // gives 0x0F, together 0x3F.
        u.hex.highNibble[c] = uint8_t(v >= 0 ? v << 4 : 0);
    }
    // The default goes in first; the listed charsets then overwrite their own slots.
    u.charsetCodePage.fill(kAnsiCodePage);
    for (const CharsetCodePage& e : kCharsetCodePages)
        u.charsetCodePage[size_t(e.charset)] = e.codePage;
    u.filled = true;
}

const UtilUnit& Tables() {
    UtilUnit& u = Unit();
    if (!u.filled) FillTables(u);
    return u;
}

bool InRanges(uint32_t cp, const CodePointRange* first, const CodePointRange* last) {
    return std::any_of(first, last,
                       [cp](const CodePointRange& r) { return cp >= r.first && cp <= r.last; });
}

// Pins results beyond the int range to its nearest end, where a plain cast would change the value.
int ClampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

int CmToTwips(double cm) {
    return ClampToInt(RoundHalfEven(double(cm * WPTwipsPerCm)));
}
int InchToTwips(double inch) {
    return ClampToInt(RoundHalfEven(inch * WPTwipsPerInch));
}
double TwipsToCm(int twips) {
    return double(twips / WPTwipsPerCm);
}
double TwipsToInch(int twips) {
    return double(twips) / WPTwipsPerInch;
}

int TwipsToPixels(int twips, int pixelsPerInch) {
    return MulDivTrunc(twips, pixelsPerInch, WPTwipsPerInch);
}
int PixelsToTwips(int pixels, int pixelsPerInch) {
    return MulDivTrunc(pixels, WPTwipsPerInch, pixelsPerInch);
}

int WPScreenResolution() {
    return Tables().screenResolution;
}

// Scales in both directions and keeps the proportions. The result is the divisor applied: 400 x
// 200 in a 200 x 200 box gives 200 x 100 and returns 2, while 100 x 50 grows to 200 x 100 and
// returns 0.5. An empty or negative size is left alone and returns 1.
double ScaleToFit(int& width, int& height, int maxWidth, int maxHeight) {
    if (width <= 0 || height <= 0) return 1;
    // A missing limit becomes the current size, a ratio of 1, so the factor cannot drop below 1
    // and the size cannot grow.
    if (maxWidth <= 0) maxWidth = width;
    if (maxHeight <= 0) maxHeight = height;
    const float factor = std::max(float(height) / float(maxHeight), float(width) / float(maxWidth));
    width = ClampToInt(RoundHalfEven(width / double(factor)));
    height = ClampToInt(RoundHalfEven(height / double(factor)));
    return factor;
}

QString CodePointToUTF16(uint32_t cp) {
    if (cp < 0x10000) return QString(QChar(char16_t(cp)));
    // For 0x1F600, v is 0xF600: its upper bits give 0xD83D and the low ten bits 0xDE00.
    // Subtracting 0x10000 does not touch the low ten bits, so cp serves for the second unit.
    const uint32_t v = cp - 0x10000;
    const char16_t pair[2] = {char16_t(0xD800 + ((v >> 10) & 0x3FF)),
                              char16_t(0xDC00 + (cp & 0x3FF))};
    return QString(reinterpret_cast<const QChar*>(pair), 2);
}

uint32_t SurrogatesToCodePoint(char16_t high, char16_t low) {
    // A high unit of 0 means that low is already the whole character.
    if (high == 0) return low;
    return 0x10000 + (uint32_t(high & 0x3FF) << 10) + (low & 0x3FF);
}

bool IsEmojiCodePoint(uint32_t cp) {
    const UtilUnit& u = Tables();
    // The two bounds do not overlap, so a code point inside the first needs no look at the symbol
    // list.
    if (cp >= u.rangeLow && cp <= u.rangeHigh)
        return InRanges(cp, std::begin(kEmojiRanges), std::end(kEmojiRanges));
    if (cp >= u.symbolLow && cp <= u.symbolHigh)
        return InRanges(cp, std::begin(kEmojiSymbols), std::end(kEmojiSymbols));
    return false;
}

int CharsetToCodePage(int charset) {
    if (charset < 0 || charset >= kCharsetCount) return kAnsiCodePage;
    return Tables().charsetCodePage[size_t(charset)];
}

// Returns the lowest charset with this code page: 1251 gives 204, and kAnsiCodePage gives 0, the
// first slot holding the default. Code page 0 and unknown ones give -1.
int CodePageToCharset(int codePage) {
    if (codePage == 0) return -1;
    const auto& table = Tables().charsetCodePage;
    for (int c = 0; c < kCharsetCount; ++c)
        if (table[size_t(c)] == codePage) return c;
    return -1;
}

QString AnsiToWideString(int codePage, QByteArrayView text) {
    if (text.isEmpty()) return QString();
    // Code page 0, or one without a name, is decoded as Windows-1252.
    const char* name = codePage != 0 ? kesto::platform::CodePageName(codePage) : nullptr;
    if (!name) return kesto::platform::FromCp1252(text);
    return kesto::platform::DecodeCodePage(text, name);
}

char16_t ChangeCharCase(char16_t c, bool toUpper) {
    // Characters that grow when cased ("ß" -> "SS") keep their one unit:
    // the painter replaces characters one for one.
    const QChar q(c);
    // Half of a surrogate pair has no case of its own; ChangeTextCase handles whole pairs.
    if (q.isSurrogate()) return c;
    const char16_t r = toUpper ? q.toUpper().unicode() : q.toLower().unicode();
    // Below U+00FF the case follows the 8-bit code page: "µ" has no capital
    // there and stays "µ" rather than becoming a Greek letter.
    if (c < 0xFF && kesto::platform::UnicodeToCp1252(r) < 0) return c;
    return r;
}

// Works by code point, so letters above U+FFFF change case too. It has no code page check like the
// one in ChangeCharCase, so "µ" does become a Greek capital here.
QString ChangeTextCase(const QString& text, bool toUpper) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text.at(i).unicode();
        qsizetype n = 1;
        // An unpaired surrogate fails this test and is taken as a single unit.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            n = 2;
        }
        const char32_t r = toUpper ? QChar::toUpper(cp) : QChar::toLower(cp);
        if (QChar::requiresSurrogates(r)) {
            out.append(QChar(QChar::highSurrogate(r)));
            out.append(QChar(QChar::lowSurrogate(r)));
        } else {
            out.append(QChar(char16_t(r)));
        }
        i += n;
    }
    return out;
}

void ExchangeIntegers(int& a, int& b) {
    std::swap(a, b);
}

const WPHexTables& WPHexDigits() {
    return Tables().hex;
}

void WPUtilStartup() {
    UtilUnit& u = Unit();
    // Only the first of nested startups fills the tables, even if a lookup has filled them before.
    if (u.startCount++ > 0) return;
    FillTables(u);
}

void WPUtilShutdown() {
    UtilUnit& u = Unit();
    // A shutdown without a matching startup is ignored, which keeps the count from going negative.
    if (u.startCount == 0) return;
    // The last shutdown only marks the tables as stale. Their memory is static, so a reference
    // from WPHexDigits stays valid, and the next lookup refills them in place.
    if (--u.startCount == 0) u.filled = false;
}

} // namespace verbora
