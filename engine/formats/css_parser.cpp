// Parsing CSS text into styles, elements and atoms, and the text forms
// written back. The mappings onto engine data live in css_apply.cpp.
#include "engine/formats/css_parser.h"

#include "engine/model/attr_text_forms.h"
#include "engine/model/colors_text.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/wp_exception.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace verbora {

namespace {

// The position is the contract: entry i is the text of kind i + 1, and both lookups below convert
// with that offset. A new name therefore has to go at the same place here as its value has in the
// enum. Entries are written in small letters with "-", because the lookup folds only the text it
// is given, not the table.
constexpr std::array<const char*, kCSSNameCount> kNames = {
    "direction",
    "font",
    "font-family",
    "font-size",
    "font-style",
    "font-variant",
    "font-weight",
    "ime-mode",
    "layout-grid",
    "layout-grid-char",
    "layout-grid-line",
    "layout-grid-mode",
    "layout-grid-type",
    "letter-spacing",
    "line-break",
    "line-height",
    "min-height",
    "ruby-align",
    "ruby-overhang",
    "ruby-position",
    "text-align",
    "text-autospace",
    "text-decoration",
    "text-indent",
    "text-justify",
    "text-kashida-space",
    "text-overflow",
    "text-transform",
    "text-underline-position",
    "unicode-bidi",
    "vertical-align",
    "white-space",
    "word-break",
    "word-spacing",
    "word-wrap",
    "writing-mode",
    "background",
    "background-attachment",
    "background-color",
    "background-image",
    "background-position",
    "background-position-x",
    "background-position-y",
    "background-repeat",
    "color",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-style",
    "border-top-width",
    "border-width",
    "clear",
    "float",
    "layout-flow",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "scrollbar-3dlight-color",
    "scrollbar-arrow-color",
    "scrollbar-base-color",
    "scrollbar-darkshadow-color",
    "scrollbar-face-color",
    "scrollbar-highlight-color",
    "scrollbar-shadow-color",
    "table-layout",
    "zoom",
    "list-style",
    "list-style-image",
    "list-style-position",
    "list-style-type",
    "clip",
    "height",
    "left",
    "overflow",
    "overflow-x",
    "overflow-y",
    "position",
    "right",
    "top",
    "visibility",
    "width",
    "z-index",
    "page-break-after",
    "page-break-before",
    "tabstop",
    "tabstop-left",
    "tabstop-right",
    "tabstop-center",
    "tabstop-decimal",
    "page-rotate",
    "mso-style-next",
    "mso-style-parent",
};

bool IsBlank(QChar c) {
    // Takes in every control character as well as the space, so tabs and line ends count as blank.
    // A no-break space (160) does not.
    return c.unicode() <= 32;
}

bool IsQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The value of a hexadecimal digit from the engine's digit tables, -1 for
// any other character.
int HexDigit(char16_t c) {
    // The range test has to come before the table lookups, since a char16_t can lie far beyond a
    // table meant for single bytes.
    const WPHexTables& hex = WPHexDigits();
    return c < 256 && hex.isDigit[c] ? hex.value[c] : -1;
}

// A pair whose first digit is not hexadecimal reads as 0, one whose second
// is not as the value of its first digit.
int HexPair(char16_t hi, char16_t lo) {
    // "4G" gives 4 rather than 64, and "G4" gives 0.
    const int h = HexDigit(hi);
    if (h < 0) return 0;
    const int l = HexDigit(lo);
    if (l < 0) return h;
    return h * 16 + l;
}

// `prefix` in small ASCII letters and signs. No other character folds to
// one of those, so ASCII case is all there is to ignore.
bool StartsWithNoCase(QStringView text, const char* prefix) {
    qsizetype i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != char16_t(uchar(prefix[i]))) return false;
    }
    return true;
}

// Twips fit an attribute value; huge lengths ("1e999pt" never gets here, but
// "99999999999in" does) are clamped rather than wrapped.
int32_t ClampToInt(double v) {
    // NaN has to be caught first: it fails both comparisons below and would reach the integer
    // cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    constexpr double lim = 0x7FFFFF; // the signed 24-bit value of an attribute word
    if (v > lim) return int32_t(lim);
    if (v < -lim) return int32_t(-lim);
    // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4.
    return int32_t(std::nearbyint(v));
}

QString FloatText(double v) {
    // Fifteen significant digits hide binary noise, so 0.1 is written as "0.1", and the 'g' format
    // leaves no trailing zeros.
    return QString::number(v, 'g', 15);
}

} // namespace

QString WPCSSNameText(int kind) {
    // Kinds count from 1: kind 1 is "direction". A kind outside the table gives a null string.
    if (kind < 1 || kind > kCSSNameCount) return QString();
    return QString::fromLatin1(kNames[size_t(kind - 1)]);
}

// Finds the kind for a name, ignoring ASCII case. "Font_Size" has nine characters, so only the
// nine-letter names are tried; folded to "font-size" it matches index 3 and returns kind 4. Blanks
// are not skipped, so callers trim first. Whatever matches nothing is wpcss_custom_defined.
TWPCSSName WPCSSNameFromText(QStringView name) {
    // Style files of the older program write "_" where CSS has "-". The
    // names are compared in place, among those of the same length only:
    // every declaration of every sheet comes through here.
    constexpr size_t kLongest = [] {
        // Worked out at compile time from the table, so a longer name widens the arrays below by
        // itself. At present it is 26, from "scrollbar-darkshadow-color".
        size_t longest = 0;
        for (const char* n : kNames)
            longest = std::max(longest, std::char_traits<char>::length(n));
        return longest;
    }();
    struct ByLength {
        // One byte per entry limits the table to 256 names.
        std::array<uint8_t, kCSSNameCount> kinds{}; // kind - 1, grouped by length
        // One slot more than there are lengths, so that first[n + 1], the end of a group, can also
        // be read for the longest names.
        std::array<uint8_t, kLongest + 2> first{};  // where each length's group begins
    };
    // Built once, on the first call, by a counting sort; later calls only read it.
    static const ByLength table = [] {
        ByLength t;
        std::array<uint8_t, kLongest + 1> count{};
        for (const char* n : kNames)
            ++count[std::char_traits<char>::length(n)];
        // Running totals turn the counts into group starts. "top" is the only name of three
        // letters, so its group is 0 to 1, and the four names of four letters take 1 to 5.
        for (size_t len = 0; len <= kLongest; ++len)
            t.first[len + 1] = uint8_t(t.first[len] + count[len]);
        std::array<uint8_t, kLongest + 1> next{};
        for (size_t i = 0; i < kNames.size(); ++i) {
            const size_t len = std::char_traits<char>::length(kNames[i]);
            // next[len] counts the entries already placed in that group, so names of equal length
            // keep their table order.
            t.kinds[t.first[len] + next[len]++] = uint8_t(i);
        }
        return t;
    }();
    const qsizetype n = name.size();
    // This test also guards the two reads of first[] below, which are indexed by the length.
    if (n <= 0 || size_t(n) > kLongest) return wpcss_custom_defined;
    for (size_t g = table.first[size_t(n)]; g < table.first[size_t(n) + 1]; ++g) {
        const char* k = kNames[table.kinds[g]];
        qsizetype j = 0;
        for (; j < n; ++j) {
            char16_t c = name[j].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            else if (c == u'_')
                c = u'-';
            // k[j] stays inside the entry because each candidate in this group has exactly n
            // characters. For the same reason j reaching n means a full match.
            if (c != char16_t(uchar(k[j]))) break;
        }
        if (j == n) return TWPCSSName(table.kinds[g] + 1);
    }
    return wpcss_custom_defined;
}

// ---- atoms ----------------------------------------------------------------

void TWPCSSParserAtom::SetAsString(QStringView text) {
    // An atom can be set again, so the old value goes first; blank text leaves it as
    // wp_EmptyValue. The form is then chosen by how the text begins: a quote, "url(", "rgb(", a
    // letter or colour sign, and otherwise a number. The two functions must be tested before the
    // letters, or they would be taken for plain names.
    Typ = wp_EmptyValue;
    fValue = 0;
    sValue.clear();
    sName.clear();
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    if (p >= n) return;
    const QStringView rest = QStringView(text).mid(p);
    const QChar first = rest[0];
    if (IsQuote(first)) {
        Typ = wp_strValue;
        // Copied in runs up to each quote; a doubled quote stands for one.
        QString s;
        // Starts behind the opening quote. With double quotes around it, a""b becomes a"b. Text
        // after the closing quote is ignored, and a string that is never closed runs to the end.
        qsizetype from = 1;
        while (true) {
            const qsizetype q = rest.indexOf(first, from);
            if (q < 0) {
                s += rest.mid(from);
                break;
            }
            s += rest.mid(from, q - from);
            if (q + 1 < rest.size() && rest[q + 1] == first) {
                s += first;
                from = q + 2;
                continue;
            }
            break;
        }
        // An empty string keeps the token as written, quotes included, so sValue is not empty for
        // a quoted atom.
        sValue = s.isEmpty() ? rest.toString() : s;
        return;
    }
    if (StartsWithNoCase(rest, "url(")) {
        Typ = wp_urlValue;
        QStringView u = rest.mid(4);
        // The address ends at the first ")", or at the end of the text if there is none, and
        // whatever follows the ")" is dropped.
        const qsizetype close = u.indexOf(QLatin1Char(')'));
        if (close >= 0) u = u.left(close);
        u = u.trimmed();
        // The size test keeps a lone quote, which is both first and last character, from passing
        // as a pair.
        if (u.size() >= 2 && IsQuote(u[0]) && u.back() == u[0]) u = u.mid(1, u.size() - 2);
        sValue = u.toString();
        return;
    }
    if (StartsWithNoCase(rest, "rgb(")) {
        Typ = wp_nameValue;
        // Channels that are not reached stay 0. The result is stored as a "#RRGGBB" name so that
        // AsColor needs no separate case: "rgb(255, 0, 16)" becomes "#FF0010".
        int values[3] = {0, 0, 0};
        int idx = 0;
        qsizetype i = 4;
        while (i < rest.size() && idx < 3) {
            while (i < rest.size() && (IsBlank(rest[i]) || rest[i] == QLatin1Char(',')))
                ++i;
            if (i >= rest.size() || !rest[i].isDigit()) break;
            int v = 0;
            while (i < rest.size() && rest[i].unicode() >= u'0' && rest[i].unicode() <= u'9') {
                // Channels saturate at 255, however many digits follow.
                v = std::min(255, v * 10 + (rest[i].unicode() - u'0'));
                ++i;
            }
            // idx moves on even if the loop above read nothing. isDigit() also accepts digits of
            // other scripts, which that loop does not consume, and without this step the outer
            // loop would never end on them.
            values[idx++] = v;
        }
        sValue = QStringLiteral("#%1%2%3")
                     .arg(values[0], 2, 16, QLatin1Char('0'))
                     .arg(values[1], 2, 16, QLatin1Char('0'))
                     .arg(values[2], 2, 16, QLatin1Char('0'))
                     .toUpper();
        return;
    }
    // "$00bbggrr" is the engine's own colour form: read as a name like "#".
    if (IsAsciiLetter(first.unicode()) || first == QLatin1Char('#') || first == QLatin1Char('$')) {
        Typ = wp_nameValue;
        sValue = rest.toString();
        return;
    }
    // A number with an optional unit. The digits are collected and read in
    // one go, so that "0.125" is the closest double and halves stay halves.
    // Digits past any double's precision change nothing but memory: 400 of
    // them and the point fit a buffer on the stack.
    constexpr qsizetype kMaxDigits = 400;
    // The extra place is for the point, which is stored without a check of count: after 400 digits
    // it lands at index 400, the last one.
    char digits[kMaxDigits + 1];
    qsizetype count = 0;
    bool decimals = false, negative = false;
    qsizetype i = 0;
    for (; i < rest.size(); ++i) {
        const char16_t c = rest[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (count < kMaxDigits) digits[count++] = char(c);
        } else if (c == u',' || c == u'.') {
            // A comma counts as a decimal point, and only the first of either is kept, so "1,5"
            // reads as 1.5.
            if (!decimals) digits[count++] = '.';
            decimals = true;
        } else if (c == u'-') {
            // The sign is kept apart from the digits and applied at the end; a second "-" cancels
            // the first.
            negative = !negative;
        } else {
            break;
        }
    }
    // A view of the buffer without a copy. The buffer has no terminating zero, so the length has
    // to go with it.
    const QByteArrayView number(digits, count);
    bool ok = true;
    double value = count == 0 || number == "." ? 0 : number.toDouble(&ok);
    // The conversion gives 0 for a number beyond any double: one too large
    // is the largest instead (it is clamped where it is used), one too
    // small stays 0.
    if (!ok) {
        // A digit other than 0 before the point means that the number was too large; with none
        // there it was too small. If there is no point, the search covers all the digits.
        const char* const whole = std::find(digits, digits + count, '.');
        value =
            std::any_of(static_cast<const char*>(digits), whole, [](char d) { return d != '0'; })
                ? std::numeric_limits<double>::max()
                : 0;
    }
    if (std::isinf(value) || std::isnan(value)) value = std::numeric_limits<double>::max();
    fValue = negative ? -value : value;
    // Units are matched by their beginning and must follow the digits directly. With an unknown
    // unit such as "em" the type is wp_EmptyValue, although fValue keeps the number, so callers
    // have to look at Typ before they use it.
    const QStringView unit = rest.mid(i);
    if (unit.isEmpty())
        Typ = decimals ? wp_FValue : wp_IValue;
    else if (unit[0] == QLatin1Char('%'))
        Typ = wp_PHValue;
    else if (StartsWithNoCase(unit, "in"))
        Typ = wp_inValue;
    else if (StartsWithNoCase(unit, "pt"))
        Typ = wp_ptValue;
    else if (StartsWithNoCase(unit, "px"))
        Typ = wp_pxValue;
    else if (StartsWithNoCase(unit, "mm"))
        Typ = wp_mmValue;
    else if (StartsWithNoCase(unit, "cm"))
        Typ = wp_cmValue;
    else
        Typ = wp_EmptyValue;
}

// Writes the atom in the form SetAsString reads, with its unit, quotes or "url(" put back. An
// empty atom gives a null string.
QString TWPCSSParserAtom::AsString() const {
    switch (Typ) {
    case wp_ptValue:
        return FloatText(fValue) + QLatin1String("pt");
    case wp_pxValue:
        return FloatText(fValue) + QLatin1String("px");
    case wp_inValue:
        return FloatText(fValue) + QLatin1String("in");
    case wp_mmValue:
        return FloatText(fValue) + QLatin1String("mm");
    case wp_cmValue:
        return FloatText(fValue) + QLatin1String("cm");
    case wp_PHValue:
        // Percentages are written as whole numbers here, 33.3 as "33%"; StringValue keeps the
        // fraction.
        return QString::number(ClampToInt(fValue)) + QLatin1Char('%');
    case wp_IValue:
        // Digits beyond the 64-bit range stay digits rather than wrapping.
        if (std::isfinite(fValue) && std::abs(fValue) < 9.0e18)
            return QString::number(int64_t(fValue));
        return QString::number(fValue, 'f', 0);
    case wp_FValue:
        return FloatText(fValue);
    case wp_nameValue:
        return sValue;
    case wp_strValue: {
        // Doubling the inner quotes is what SetAsString undoes. The outer quotes are always double
        // ones, whichever kind was read.
        QString s = sValue;
        s.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    case wp_urlValue:
        return QLatin1String("url(") + sValue + QLatin1Char(')');
    case wp_EmptyValue:
        break;
    }
    return QString();
}

QString TWPCSSParserAtom::StringValue() const {
    // Unlike AsString, this gives lengths as a bare number of twips, "12pt" as "240", and strings
    // without their quotes. Names, addresses and plain numbers come out the same in both.
    if (IsLength()) return QString::number(AsTwips());
    if (Typ == wp_PHValue) return FloatText(fValue) + QLatin1Char('%');
    if (Typ == wp_strValue) return sValue;
    return AsString();
}

// Converts with 1440 twips to the inch and 20 to the point, so 2.54cm gives 1440. plainKind
// matters only for numbers without a unit. Percentages, text and empty atoms give 0, which cannot
// be told from a real zero length; GetTwipValue tests the type first for that reason.
int32_t TWPCSSParserAtom::ValueToTwips(TWPCSSParserAtomType plainKind) const {
    double t = 0;
    switch (Typ) {
    case wp_ptValue:
        t = fValue * 20;
        break;
    case wp_pxValue:
        t = fValue * 1440 / WPScreenPixelsPerInch;
        break;
    case wp_inValue:
        t = fValue * 1440;
        break;
    case wp_mmValue:
        t = fValue * 1440 / 25.4;
        break;
    case wp_cmValue:
        t = fValue * 1440 / 2.54;
        break;
    case wp_IValue:
    case wp_FValue:
        // Only wp_ptValue means points; any other plainKind reads the number as inches. A plain
        // 1.5 is 30 twips in the first case and 2160 in the second.
        t = plainKind == wp_ptValue ? fValue * 20 : fValue * 1440;
        break;
    default:
        return 0;
    }
    return ClampToInt(t);
}

TColor TWPCSSParserAtom::AsColor() const {
    // A plain number is taken as the colour value itself, within the limits of ClampToInt.
    if (Typ == wp_FValue) return TColor(ClampToInt(fValue));
    if (Typ == wp_IValue) return TColor(ClampToInt(fValue));
    if (!IsText()) return clNoColor;
    const QString& s = sValue;
    TColor c;
    // Identifiers beginning with "cl" are tried first. One that IdentToColor does not accept is no
    // failure yet: it goes on to the named colours.
    if (s.size() >= 3 && StartsWithNoCase(s, "cl") && IdentToColor(s, c)) return c;
    const QString t = s.trimmed();
    // No colour name begins with "#" or "$".
    const bool numbered = !t.isEmpty() && (t[0] == QLatin1Char('#') || t[0] == QLatin1Char('$'));
    if (!numbered)
        for (const WPColorName& e : WPColorNames)
            if (WPCSSSameText(t, QLatin1String(e.name))) return e.color;
    // Exactly six digits are needed: "#FF8000" gives 255, 128, 0, while the short form "#F80" ends
    // as clNoColor.
    if (t.size() == 7 && t[0] == QLatin1Char('#')) {
        const int r = HexPair(t[1].unicode(), t[2].unicode());
        const int g = HexPair(t[3].unicode(), t[4].unicode());
        const int b = HexPair(t[5].unicode(), t[6].unicode());
        return MakeColorValue(r, g, b);
    }
    // Blue comes first in this form, and the two digits after "$" are skipped. "$000080FF" is
    // therefore the same colour as "#FF8000".
    if (t.size() == 9 && t[0] == QLatin1Char('$')) {
        const int b = HexPair(t[3].unicode(), t[4].unicode());
        const int g = HexPair(t[5].unicode(), t[6].unicode());
        const int r = HexPair(t[7].unicode(), t[8].unicode());
        return MakeColorValue(r, g, b);
    }
    return clNoColor;
}

int64_t TWPCSSParserAtom::AsInteger() const {
    // The clamp comes before the cast, so a huge number becomes the nearest 32-bit limit. Lengths
    // and percentages do not count as integers and end in the exception below, as do text and
    // empty atoms.
    if (Typ == wp_IValue || Typ == wp_FValue)
        return int64_t(
            std::nearbyint(std::clamp(fValue, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()))));
    throw kesto::platform::EWPException(QLatin1String(kCSSWrongValueType) +
                                        QString::number(int(Typ)));
}

// ---- elements -------------------------------------------------------------

QString TWPCSSParserStyleElement::Name() const {
    // FName counts only for custom names; SetName clears it for the known ones, whose text comes
    // from the table.
    return FCSSType != wpcss_custom_defined ? WPCSSNameText(FCSSType) : FName;
}

// Sets the kind and, for unknown names only, the text. A name that is not found is tried again
// with its first "." as "-", so "font.size" becomes font-size. If that fails too, the changed text
// is what is kept: "my.prop" is stored as "my-prop".
void TWPCSSParserStyleElement::SetName(const QString& name) {
    TWPCSSName kind = WPCSSNameFromText(name);
    QString kept = name;
    if (kind == wpcss_custom_defined) {
        const qsizetype dot = kept.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            kept[dot] = QLatin1Char('-');
            kind = WPCSSNameFromText(kept);
        }
    }
    FCSSType = kind;
    if (kind != wpcss_custom_defined)
        FName.clear();
    else
        FName = kept;
}

// Splits "name:value" into the name and its atoms. Typ must be set before the call, because a
// comment is stored whole and never split.
void TWPCSSParserStyleElement::SetAsString(const QString& text) {
    FAtoms.clear();
    FValueText.clear();
    if (Typ != wpCSStyle) {
        FCommentText = text;
        return;
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        // Without a colon the whole text is the name, and the element has no atoms.
        SetName(text.trimmed());
        return;
    }
    SetName(text.left(colon).trimmed());
    qsizetype p = colon + 1;
    // Further colons before the value are skipped with the blanks, so "color:: red" still gives
    // the value "red".
    while (p < text.size() && (text[p] == QLatin1Char(':') || IsBlank(text[p])))
        ++p;
    qsizetype end = text.size();
    while (end > p && IsBlank(text[end - 1]))
        --end;
    // A name with an empty value, as in "color:", is kept without atoms, so the getters return
    // their defaults.
    if (end <= p) return;
    FValueText = text.mid(p, end - p);
    const QString& value = FValueText;
    auto add = [&](QStringView t) { FAtoms.emplace_back().SetAsString(t); };
    const bool hasBlank =
        std::any_of(value.cbegin(), value.cend(), [](QChar c) { return IsBlank(c); });
    // With no blank or comma there is nothing to split, and the value is one atom as it stands.
    if (!hasBlank && !value.contains(QLatin1Char(','))) {
        add(value);
        return;
    }
    const bool parens = value.contains(QLatin1Char('(')) && value.contains(QLatin1Char(')'));
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        // Keeps "rgb(255, 0, 16)" in one piece, which the split at blanks and commas would break
        // into three. n - i is largest on the first pass, so a value with both parentheses and
        // more than four characters always becomes a single atom here.
        if (parens && n - i > 4) {
            add(QStringView(value).mid(i));
            return;
        }
        const qsizetype start = i;
        // The quotes stay in the token, since the atom recognises a string by them. The value
        // "Times New Roman", Arial gives two atoms, with the blanks inside the quotes kept.
        if (IsQuote(value[i])) {
            const QChar q = value[i];
            ++i;
            while (i < n && value[i] != q)
                ++i;
            // Steps over the closing quote; a string without one has already run to the end of the
            // value.
            if (i < n) ++i;
        } else {
            while (i < n && !IsBlank(value[i]) && value[i] != QLatin1Char(','))
                ++i;
        }
        const QStringView token = QStringView(value).mid(start, i - start).trimmed();
        // The token is empty when the value begins with a comma.
        if (!token.isEmpty()) add(token);
        // Blanks and commas separate alike and a run of them counts once, so the atoms do not
        // record which it was. A caller that needs commas back uses AsFamilyString.
        while (i < n && (IsBlank(value[i]) || value[i] == QLatin1Char(',')))
            ++i;
    }
}

QString TWPCSSParserStyleElement::AsString() const {
    if (Typ != wpCSStyle) return FCommentText;
    QString s = Name() + QLatin1Char(':');
    // Built from the atoms, not from FValueText, so changes to atoms show. A blank follows each
    // atom, the last one too: "margin:1pt 2pt ".
    for (const auto& a : FAtoms)
        s += a.AsString() + QLatin1Char(' ');
    return s;
}

QString TWPCSSParserStyleElement::AsFamilyString(bool withName) const {
    QString s;
    // Joins with commas, as lists of font names need, and leaves none at the end.
    for (const auto& a : FAtoms) {
        if (!s.isEmpty()) s += QLatin1Char(',');
        s += a.AsString();
    }
    return withName ? Name() + QLatin1Char(':') + s : s;
}

const TWPCSSParserAtom* TWPCSSParserStyleElement::Atoms(int index) const {
    // Null for an index out of range, which lets the getters below ask for atom 0 of an element
    // that has none.
    return index >= 0 && index < AtomCount() ? &FAtoms[size_t(index)] : nullptr;
}

QString TWPCSSParserStyleElement::GetStringValue(const QString& defaultValue) const {
    const TWPCSSParserAtom* a = Atoms(0);
    return a && a->IsText() ? a->sValue : defaultValue;
}

int32_t TWPCSSParserStyleElement::GetTwipValue(int atom, int32_t defaultValue,
                                               TWPCSSParserAtomType plainKind) const {
    const TWPCSSParserAtom* a = Atoms(atom);
    // Without this test a name or an empty atom would come back as 0 twips instead of the default.
    if (!a || !(a->IsLength() || a->IsNumber())) return defaultValue;
    return a->ValueToTwips(plainKind);
}

TColor TWPCSSParserStyleElement::GetColorValue(TColor defaultValue) const {
    const TWPCSSParserAtom* a = Atoms(0);
    if (!a) return defaultValue;
    const TColor c = a->AsColor();
    // clNoColor is the answer for text that is no colour, so it can never be told from a missing
    // value here.
    return c == clNoColor ? defaultValue : c;
}

bool TWPCSSParserStyleElement::IsEqualTo(const QString& text) const {
    const TWPCSSParserAtom* a = Atoms(0);
    // Looks at the first atom only, where HasValue goes through all of them.
    return a && a->IsText() && WPCSSSameText(a->sValue, text);
}

bool TWPCSSParserStyleElement::HasValue(const QString& text) const {
    for (const auto& a : FAtoms)
        if (a.IsText() && WPCSSSameText(a.sValue, text)) return true;
    return false;
}

// ---- styles ---------------------------------------------------------------

void TWPCSSParserStyle::SetAsString(const QString& source) {
    // Parses the declarations between the braces. Problems do not stop the work: AllOK turns false
    // at a line end inside quotes or a second colon in a declaration, and the elements are still
    // built.
    FElemements.clear();
    AllOK = true;
    QString text = source;
    // A loop, because the text may be wrapped more than once. The size test stops it at a single
    // quote character.
    while (text.size() >= 2 && IsQuote(text[0]) && text.back() == text[0])
        text = text.mid(1, text.size() - 2);
    // A replace would copy the text even where it finds nothing.
    if (text.contains(QLatin1String("&quot;")))
        text.replace(QLatin1String("&quot;"), QLatin1String("'"));

    // Taken after both changes to the text, which must stay as it is from here on: the scan relies
    // on this length.
    const qsizetype n = text.size();
    // The bounds test allows looking at p + 1 on the last character.
    auto at = [&](qsizetype i, char16_t c) { return i < n && text[i].unicode() == c; };
    auto addElement = [&](TWPCSSParserItemType typ, const QString& t) {
        auto e = std::make_unique<TWPCSSParserStyleElement>();
        // Has to come before SetAsString, which decides by Typ whether to split the text.
        e->Typ = typ;
        e->SetAsString(t);
        FElemements.push_back(std::move(e));
    };
    qsizetype p = 0;
    while (true) {
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p >= n) break;
        if (at(p, u'/') && at(p + 1, u'*')) {
            const qsizetype e = text.indexOf(QLatin1String("*/"), p + 2);
            // A comment that is never closed takes the rest of the text.
            const qsizetype end = e < 0 ? n : e + 2;
            addElement(wpCommentA, text.mid(p, end - p));
            p = end;
            continue;
        }
        if (at(p, u'/') && at(p + 1, u'/')) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), p);
            if (end < 0) end = n;
            addElement(wpCommentB, text.mid(p, end - p));
            // Stops on the line end itself, which the next pass skips as a blank.
            p = end;
            continue;
        }
        // The declaration is the text up to ";" or "}" without its comments,
        // copied in runs between them rather than character by character.
        QString decl;
        // Start of the text not yet copied to decl. skipTo copies from here up to p and then
        // jumps, so what lies between p and next is left out.
        qsizetype run = p;
        auto skipTo = [&](qsizetype next) {
            decl += QStringView(text).mid(run, p - run);
            p = next;
            run = next;
        };
        QChar quote;
        bool inQuote = false;
        int colons = 0, parens = 0;
        bool ended = false;
        while (p < n) {
            const QChar c = text[p];
            // Inside quotes ";", "}" and comment signs are plain text. A line end closes the
            // quote, so a forgotten one cannot swallow the declarations on later lines.
            if (inQuote) {
                if (c == QLatin1Char('\n')) {
                    inQuote = false;
                    AllOK = false;
                } else if (c == quote) {
                    inQuote = false;
                }
                ++p;
                continue;
            }
            if (c == QLatin1Char(';') || c == QLatin1Char('}')) {
                skipTo(p + 1);
                ended = true;
                break;
            }
            if (c == QLatin1Char('/') && at(p + 1, u'*')) {
                const qsizetype e = text.indexOf(QLatin1String("*/"), p + 2);
                skipTo(e < 0 ? n : e + 2);
                continue;
            }
            // "//" inside parentheses belongs to a URL ("url(http://...)").
            if (c == QLatin1Char('/') && at(p + 1, u'/') && parens == 0) {
                const qsizetype e = text.indexOf(QLatin1Char('\n'), p);
                skipTo(e < 0 ? n : e);
                continue;
            }
            if (IsQuote(c)) {
                inQuote = true;
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++parens;
            } else if (c == QLatin1Char(')')) {
                // Never goes below 0. After a stray ")" a negative count would keep the test for
                // "//" above from matching.
                if (parens > 0) --parens;
            } else if (c == QLatin1Char(':')) {
                // A second colon usually means a missing ";", as in "color:red font-size:12pt".
                // Colons inside quotes never get here.
                if (++colons == 2) AllOK = false;
            }
            ++p;
        }
        // The last declaration may lack its ";". If a comment ended the text, run already equals p
        // and this adds nothing.
        if (!ended) skipTo(p);
        addElement(wpCSStyle, decl);
    }
    // Called once all elements are in place, so an override can rely on the full list.
    AfterParse();
}

QString TWPCSSParserStyle::AsString() {
    // Must come first, since it may still change the fields and elements that are read below.
    BeforeAsString();
    if (IsComment) return Text;
    QString s;
    if (!aNameSpace.isEmpty()) s += aNameSpace + QLatin1Char(':');
    // With class P, name x and id y the text begins "P.x#y {". The "." is left out if there is no
    // name.
    s += aName.isEmpty() ? aClass : aClass + QLatin1Char('.') + aName;
    if (!aID.isEmpty()) s += QLatin1Char('#') + aID;
    s += QLatin1String(" {");
    for (size_t i = 0; i < FElemements.size(); ++i) {
        if (i > 0) s += QLatin1Char(';');
        s += FElemements[i]->AsString();
    }
    return s + QLatin1Char('}');
}

TWPCSSParserStyleElement* TWPCSSParserStyle::Elements(int index) const {
    // The style keeps ownership; the pointer is good until that element is deleted or the style is
    // parsed again.
    return index >= 0 && index < ElementCount() ? FElemements[size_t(index)].get() : nullptr;
}

// Returns the first declaration of that name or appends a new one, so the result is never null.
// Elements are held by pointer, so earlier results stay valid when the list grows.
TWPCSSParserStyleElement* TWPCSSParserStyle::GetElement(const QString& name) {
    for (const auto& e : FElemements)
        if (e->Typ == wpCSStyle && WPCSSSameText(e->Name(), name)) return e.get();
    auto e = std::make_unique<TWPCSSParserStyleElement>();
    e->SetName(name);
    FElemements.push_back(std::move(e));
    return FElemements.back().get();
}

TWPCSSParserStyleElement* TWPCSSParserStyle::GetProperty(TWPCSSName kind, bool add) {
    for (const auto& e : FElemements)
        if (e->Typ == wpCSStyle && e->FCSSType == kind) return e.get();
    // A custom property cannot be created from its kind alone, as its name would be unknown;
    // GetElement is the way to add one.
    if (!add || kind == wpcss_custom_defined) return nullptr;
    auto e = std::make_unique<TWPCSSParserStyleElement>();
    e->FCSSType = kind;
    FElemements.push_back(std::move(e));
    return FElemements.back().get();
}

void TWPCSSParserStyle::DeleteElement(const QString& name) {
    for (size_t i = 0; i < FElemements.size(); ++i)
        if (FElemements[i]->Typ == wpCSStyle && WPCSSSameText(FElemements[i]->Name(), name)) {
            // Only the first match goes. Returning at once also avoids going on with an index that
            // the erase has shifted.
            FElemements.erase(FElemements.begin() + qsizetype(i));
            return;
        }
}

void TWPCSSParserStyle::Delete(int index) {
    if (index >= 0 && index < ElementCount()) FElemements.erase(FElemements.begin() + index);
}

bool TWPCSSParserStyle::HasValue(const QString& prefix, const QString* accepted, int count) const {
    for (const auto& e : FElemements) {
        // The prefix covers a whole family: "border" also takes in "border-left" and
        // "border-top-style". Comments are passed over.
        if (e->Typ != wpCSStyle || !e->Name().startsWith(prefix, Qt::CaseInsensitive)) continue;
        // accepted must point to at least count strings; with a count of 0 the answer is false.
        for (int i = 0; i < count; ++i)
            if (e->HasValue(accepted[i])) return true;
    }
    return false;
}

// ---- the parser -----------------------------------------------------------

std::unique_ptr<TWPCSSParserStyle> TWPCSSParser::NewStyle() {
    // FStyleClass is read for each new style, so changing it does not affect the styles already in
    // the list.
    if (FStyleClass == StyleClass::WP) return std::make_unique<TWPCSSParserStyleWP>(FReader);
    return std::make_unique<TWPCSSParserStyle>(FReader);
}

void TWPCSSParser::AddParsedStyle(const QString& selector, const QString& text, bool comment) {
    auto style = NewStyle();
    if (comment) {
        style->IsComment = true;
        // A comment keeps its raw text and is given back unchanged by AsString; its selector is
        // not used.
        style->Text = text;
    } else {
        QString trimmed = selector;
        while (!trimmed.isEmpty() && IsBlank(trimmed.back()))
            trimmed.chop(1);
        style->FName = trimmed;
        // The name parts are filled in before the declarations are parsed, because SetAsString
        // ends with AfterParse, which may need them.
        WPCSS::ParseName(selector, style->aNameSpace, style->aID, style->aName, style->aClass);
        style->SetAsString(text);
    }
    FStyles.push_back(std::move(style));
}

void TWPCSSParser::SetAsString(const QString& text) {
    // The new text replaces the old styles, so pointers from GetAStyle or GetStyle must not be
    // kept across this call.
    Clear();
    WPCSS::ParseCSSTable(text, nullptr, [this](const QString& sel, const QString& t, bool c) {
        AddParsedStyle(sel, t, c);
    });
}

QString TWPCSSParser::AsString() {
    QString s;
    // Comments are written at their place among the styles, and a line end follows the last entry
    // too.
    for (const auto& st : FStyles)
        s += st->AsString() + QLatin1String("\r\n");
    return s;
}

TWPCSSParserStyle* TWPCSSParser::GetAStyle(int index) const {
    // Counts comments as well, so an index here is a position in the whole list.
    return index >= 0 && index < StyleCount() ? FStyles[size_t(index)].get() : nullptr;
}

TWPCSSParserStyle* TWPCSSParser::GetStyle(const QString& nameSpace, const QString& className,
                                          const QString& id, const QString& name) {
    // All four parts have to match, and the first such style wins. If there is none, an empty
    // style with these parts is appended, so a mere lookup can change what AsString writes.
    for (const auto& st : FStyles)
        if (!st->IsComment && WPCSSSameText(st->aNameSpace, nameSpace) &&
            WPCSSSameText(st->aClass, className) && WPCSSSameText(st->aID, id) &&
            WPCSSSameText(st->aName, name))
            return st.get();
    auto st = NewStyle();
    st->aNameSpace = nameSpace;
    st->aClass = className;
    st->aID = id;
    st->aName = name;
    FStyles.push_back(std::move(st));
    return FStyles.back().get();
}

} // namespace verbora
