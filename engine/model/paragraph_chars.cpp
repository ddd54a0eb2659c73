// Character tests of a paragraph (spaces, digits, case, punctuation, word
// and link delimiters, writing direction) and the global word-delimiter table.
#include "engine/model/paragraph.h"

#include "engine/model/control_chars.h"

#include <QChar>
#include <array>

namespace verbora {

namespace {

using DelimiterTable = std::array<uint8_t, 256>;

// The table as the document unit sets it up at start-up.
constexpr DelimiterTable StartupDelimiters() {
    DelimiterTable t{};
    for (int c = 0; c <= 47; ++c)
        t[size_t(c)] = 1;
    for (int c = 58; c <= 64; ++c)
        t[size_t(c)] = 1;
    for (int c : {91, 92, 93, 95, 123, 125, 126, 130, 132, 133, 139, 145, 146, 147, 148, 155, 160,
                  171, 187})
        t[size_t(c)] = 1;
    return t;
}

// Built at compile time, so the table is right before any start-up code runs.
DelimiterTable gWordDelimiters = StartupDelimiters();

constexpr DelimiterTable StartupBreakChars() {
    DelimiterTable t{};
    for (char c : {'+', '-', ',', '.'})
        t[size_t(c)] = 1;
    return t;
}

DelimiterTable gBreakChars = StartupBreakChars();

bool InText(const TParagraph* par, int32_t p) {
    return p >= 0 && p < par->CharCount;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsRTLLetter(char16_t c) {
    return (c >= 0x05B0 && c <= 0x05F4) || (c >= 0x060C && c <= 0x0650);
}

bool InForwardSet(char16_t c) {
    return c <= 32 || c == u'(' || c == u'+' || c == u'-' || c == u'=' || c == u'[' || c == u'{';
}

bool InBackwardSet(char16_t c) {
    return c <= 34 || c == u'$' || c == u'\'' || (c >= u'+' && c <= u'/') || c == u'=' ||
           c == u'?' || (c >= u'[' && c <= u']') || c == 128;
}

// Case forms: above Latin-1 the Unicode simple mapping; within it an 8-bit
// mapping that stays within the 8-bit range.
char16_t UpperOf(char16_t c) {
    const char16_t u = QChar(c).toUpper().unicode();
    return (c < 256 && u >= 256) ? c : u;
}
char16_t LowerOf(char16_t c) {
    const char16_t l = QChar(c).toLower().unicode();
    return (c < 256 && l >= 256) ? c : l;
}

} // namespace

void InitWordDelimiters() {
    gWordDelimiters = StartupDelimiters();
    // The euro sign is asked for as well; the table cannot hold it.
    SetWordDelimiter(char16_t(0x20AC), true);
}

bool IsWordDelimiterChar(char16_t c) {
    if (c <= 255) return gWordDelimiters[c] != 0;
    // A no-break hyphen parts words as the hyphen does (spelling, word
    // steps); only the line does not end after it.
    return c == 0x02DD || c == kNoBreakHyphen || (c >= 0x2013 && c <= 0x2044);
}

TWPIsBreakCharHook& IsBreakCharHook() {
    static TWPIsBreakCharHook hook;
    return hook;
}

bool BetweenSurrogateHalves(const TParagraph* Par, int32_t Pos) {
    return Par && Pos > 0 && Pos < Par->CharCount &&
           QChar::isHighSurrogate(Par->CharItem[size_t(Pos - 1)]) &&
           QChar::isLowSurrogate(Par->CharItem[size_t(Pos)]);
}

bool IsBreakChar(char16_t c) {
    if (const TWPIsBreakCharHook& hook = IsBreakCharHook()) return hook(c);
    if (c <= 255) return gBreakChars[c] != 0;
    // The narrow no-break space ("z. B.", "5 €") lies among the dashes and
    // punctuation but keeps its neighbours on one line.
    if (c == kNarrowNoBreakSpace) return false;
    return c == 0x02DD || c == 0x2030 || (c >= 0x2013 && c <= 0x2044);
}

void SetBreakChar(char16_t c, bool IsBreak) {
    if (c <= 255) gBreakChars[c] = IsBreak ? 1 : 0;
}

bool& WPLineBreakerAcceptsAll() {
    static bool on = false;
    return on;
}

void SetWordDelimiter(char16_t c, bool IsDelimiter) {
    SetWordDelimiterCode(int32_t(c), IsDelimiter);
}

void SetWordDelimiterCode(int32_t code, bool IsDelimiter) {
    if (code < 0 || code > 254) return;
    gWordDelimiters[size_t(code)] = IsDelimiter ? 1 : 0;
}

// ---------------------------------------------------------------------------

bool TParagraph::IsSpace(int32_t p) const {
    if (!InText(this, p)) return true;
    const char16_t c = CharItem[size_t(p)];
    return c == 9 || c == 10 || c == 32 || c == 160;
}

bool TParagraph::IsNonABC(int32_t p) const {
    return !InText(this, p) || CharItem[size_t(p)] < u'A';
}

bool TParagraph::IsNum(int32_t p) const {
    if (!InText(this, p)) return false;
    const char16_t c = CharItem[size_t(p)];
    if (IsDigit(c)) return true;
    if (p == CharCount - 1) return false;
    const char16_t next = CharItem[size_t(p + 1)];
    if ((c == u'.' || c == u',') && p > 0) return IsDigit(CharItem[size_t(p - 1)]) && IsDigit(next);
    if (c == u'+' || c == u'-') return IsDigit(next);
    return false;
}

bool TParagraph::IsUppercase(int32_t p) const {
    if (!InText(this, p)) return false;
    const char16_t c = CharItem[size_t(p)];
    return UpperOf(c) == c;
}

bool TParagraph::IsLowercase(int32_t p) const {
    if (!InText(this, p)) return false;
    const char16_t c = CharItem[size_t(p)];
    return LowerOf(c) == c;
}

bool TParagraph::IsPunctation(int32_t p) const {
    if (p <= 0 || p >= CharCount) return false;
    switch (CharItem[size_t(p)]) {
    case u'!':
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u':':
    case u';':
    case u'?':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

bool TParagraph::IsWordDelimiter(int32_t p) const {
    if (!InText(this, p)) return true;
    const char16_t c = CharItem[size_t(p)];
    // A decimal separator inside a number belongs to the number.
    if ((c == u'.' || c == u',') && p >= 1 && p < CharCount - 1 &&
        IsDigit(CharItem[size_t(p - 1)]) && IsDigit(CharItem[size_t(p + 1)]))
        return false;
    // The apostrophe of "n't" endings stays inside the word.
    if (c == u'\'' && p < CharCount - 1 && CharItem[size_t(p + 1)] == u't') {
        if (p + 1 == CharCount - 1 || IsWordDelimiterChar(CharItem[size_t(p + 2)])) return false;
    }
    return IsWordDelimiterChar(c);
}

bool TParagraph::IsLinkDelimiter(int32_t p) const {
    if (!InText(this, p)) return true;
    switch (CharItem[size_t(p)]) {
    case 9:
    case 10:
    case 32:
    case 160:
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return true;
    case u'.':
        // A final point belongs to the link.
        return p < CharCount - 1 && CharItem[size_t(p + 1)] <= 32;
    default:
        return false;
    }
}

bool TParagraph::IsRTL(int32_t p, bool DefaultValue, bool MixRTLText) const {
    if (prop.contains(paprRightToLeft) && !MixRTLText)
        return !(InText(this, p) && IsDigit(CharItem[size_t(p)]));
    if (!InText(this, p)) return DefaultValue;
    if (CharItem[size_t(p)] == WPObjCharOpening && p < CharCount - 1) ++p;
    const char16_t c = CharItem[size_t(p)];
    if (IsRTLLetter(c)) return true;
    if (InForwardSet(c)) {
        for (int32_t i = p + 1; i < CharCount; ++i) {
            const char16_t d = CharItem[size_t(i)];
            if (IsRTLLetter(d)) return true;
            if (d > 32) return false;
        }
    }
    if (InBackwardSet(c)) {
        for (int32_t i = p - 1; i >= 0; --i) {
            const char16_t d = CharItem[size_t(i)];
            if (IsRTLLetter(d)) return true;
            if (d > 32) return false;
        }
        return DefaultValue;
    }
    return false;
}

} // namespace verbora
