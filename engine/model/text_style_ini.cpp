// The INI form of attribute sets: one "LongName=value" line per attribute,
// used by the style dialogs. Tab lines are written for display only.
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/text_style_forms_p.h"
#include "platform/ascii_case.h"
#include "platform/numbers.h"
#include "platform/string_list.h"

#include <cmath>

namespace verbora {

using kesto::platform::StringList;
using namespace textforms;

namespace {

const QLatin1String kIniName("Name");
const QLatin1String kIniStyleBaseOn("StyleBaseOn");
const QLatin1String kIniStyleNextName("StyleNextName");
const QLatin1String kIniIsDefault("IsDefault");
const QLatin1String kIniIsDefaultStyle("IsDefaultStyle");
// Only a line named "Size" carries points; the same attribute under its long name carries the
// stored hundredths.
const QLatin1String kIniSize("Size");
const QLatin1String kIniComment("/*");

// Names the dialogs use besides the long names of the codes.
struct IniAlias {
    // Matched without regard to ASCII case.
    const char* name;
    uint8_t code;
};
// Searched before the long names of the codes, so an alias wins over a long name spelled the same.
// "Color" is therefore the background colour, and the text colour needs "FontColor".
constexpr IniAlias kIniAliases[] = {
    {"CharFont", WPAT_CharFont},      {"Font", WPAT_CharFont},
    {"Size", WPAT_CharFontSize},      {"BrdWidth", WPAT_BorderWidth},
    {"BrdLines", WPAT_BorderFlags},   {"BrdColor", WPAT_BorderColor},
    {"Align", WPAT_Alignment},        {"VertAlign", WPAT_VertAlignment},
    {"Color", WPAT_BGColor},          {"Shading", WPAT_ShadingValue},
    {"FontColor", WPAT_CharColor},    {"FontBGColor", WPAT_CharBGColor},
    {"Number", WPAT_NumberMode},      {"NumLevel", WPAT_NumberLevel},
    {"IsOutline", WPAT_ParIsOutline}, {"KeepTogther", WPAT_ParKeep},
    {"KeepWithNext", WPAT_ParKeepN},
};
// Accepted and dropped without effect, before any alias or long name is tried.
constexpr const char* kIniIgnored[] = {"BrdSpace", "Tabs"};

struct IniStyleBit {
    const char* name;
    uint16_t bit;
};
// Each name switches one bit of the character style rather than a whole attribute. "Underlined"
// and "Underline" share a bit, so the later line of the two decides.
constexpr IniStyleBit kIniStyleBits[] = {
    {"Bold", WPSTY_BOLD},           {"Italic", WPSTY_ITALIC},       {"Underlined", WPSTY_UNDERLINE},
    {"Underline", WPSTY_UNDERLINE}, {"Strikeout", WPSTY_STRIKEOUT},
};

// Fill characters of the tab lines by fill kind (0 = no fill).
constexpr char kTabFillChars[8] = {0, '.', '*', '-', '_', '~', '=', '>'};

// The border and special paragraph ranges overlap: codes 92 to 94 pass with either option. Code 0
// and codes above 161 belong to no group and never pass.
bool InSelectedGroup(uint8_t code, TWPStyleAsIniOptions options) {
    return (code >= 1 && code <= 16 && options.contains(wpINI_CharAttr)) ||
           (code >= 17 && code <= 59 && options.contains(wpINI_ParAttr)) ||
           (code >= 60 && code <= 94 && options.contains(wpINI_Borders)) ||
           (code >= 92 && code <= 161 && options.contains(wpINI_ParSpecial));
}

// Colours go as colour texts: every code whose long name says "Color",
// written and read alike (this includes the number colour, code 42).
bool IsIniColorCode(uint8_t code) {
    // The match is case-sensitive and needs a name record; a code without one counts as no colour.
    const TWPCodeNameRec* rec = WPCodeNameRec(code);
    return rec && QByteArrayView(rec->name).contains("Color");
}

// Turns a stored value into the text after the "=". The tests run from special to general, and
// ASetAsINI must take each form back, so a change here needs its counterpart there.
QString IniValue(TWPTextStyle& style, uint8_t code, int32_t v) {
    TWPRTFProps* props = style.RTFProps();
    const TWPCodeNameRec* rec = WPCodeNameRec(code);
    if (code == WPAT_CharFont) return props ? props->GetFontName(v) : QString();
    // Every string code as its text: an index would come back as the text
    // of its digits.
    if (rec && rec->exp == wpexSTRING) return style.ANumberToString(v);
    // Has to come before the general colour case, because this code stores the colour index plus
    // one: a stored 3 means index 2. A stored 0 has no colour text and is written as "0", which
    // the reader recognises as a number.
    if (code == WPAT_UnderlineColor) {
        const QString text = UnderlineColorText(props, v);
        return text.isEmpty() ? QString::number(v) : text;
    }
    if (IsIniColorCode(code)) return ColorTextOfIndex(props, v);
    return QString::number(v);
}

// Appends one line for each attribute of the style that is in a selected group, in stored order,
// and returns how many it added.
int WriteWords(TWPTextStyle& style, StringList& list, TWPStyleAsIniOptions options,
               bool leaveOutNumberStyle) {
    int lines = 0;
    const int count = style._AGetWPAT_Count();
    for (int i = 0; i < count; ++i) {
        uint8_t code = 0;
        int32_t v = 0;
        style._AGetWPAT_GetValue(i, code, v);
        if (leaveOutNumberStyle && code == WPAT_NumberStyle) continue;
        if (!InSelectedGroup(code, options)) continue;
        // The group test above lets only codes 1 to 161 through, so code - 1 cannot fall below the
        // start of the name table.
        list.Add(QLatin1String(WPCodeNames[code - 1].name) + QLatin1Char('=') +
                 IniValue(style, code, v));
        ++lines;
    }
    return lines;
}

// Surrounding blanks are allowed, but the rest must be a whole number that fits 32 bits. "12x" and
// "3000000000" both give 0.
int32_t IniInteger(const QString& text) {
    const auto v = ParseInteger(QStringView(text).trimmed());
    return (v && *v >= INT32_MIN && *v <= INT32_MAX) ? int32_t(*v) : 0;
}

// Whole points, or points with decimals ("10.5"), in 1/100 pt.
int32_t IniPointsToHundredths(const QString& text) {
    bool ok = false;
    const double points = QStringView(text).trimmed().toDouble(&ok);
    // The limit keeps the conversion within 32 bits: 80000 points become 8000000. Text that is no
    // number gives 0, while "10.5" gives 1050.
    if (!ok || !std::isfinite(points) || std::fabs(points) > 80000.0) return 0;
    return int32_t(kesto::platform::RoundHalfEven(points * 100.0));
}

} // namespace

// Appends to the list without clearing it. The result counts attribute and tab lines only, not the
// name, base, next or default lines.
int TWPTextStyle::AGetAsINI(StringList& list, TWPStyleAsIniOptions options) {
    if (options.contains(wpINI_Names)) {
        if (!Name().isEmpty()) list.Add(kIniName + QLatin1Char('=') + Name());
        QString base;
        int32_t index = 0;
        // A base style that resolves supplies its own name; otherwise the name kept as a string
        // attribute is used, which is where ASetAsINI puts a base name it cannot find.
        if (ABaseStyle())
            base = ABaseStyleName();
        else if (AGet(WPAT_STYLE_BASE_NAME, index))
            base = ANumberToString(index);
        if (!base.isEmpty()) list.Add(kIniStyleBaseOn + QLatin1Char('=') + base);
        if (AGet(WPAT_STYLE_NEXT, index))
            list.Add(kIniStyleNextName + QLatin1Char('=') + ANumberToString(index));
    }
    if (options.contains(wpINI_IsDefaultStyle)) list.Add(kIniIsDefault + QLatin1String("=1"));
    int lines = 0;
    const bool numberDescription = options.contains(wpINI_GetNumberDescription);
    // The number style's attributes go first and the set's own follow. Since reading applies lines
    // in order, the set's own value wins where both have the same code.
    if (numberDescription) {
        int32_t level = 0;
        bool skip = false;
        TWPTextStyle* numberStyle = GetNumberStyle(level, skip);
        if (numberStyle && numberStyle != this)
            lines += WriteWords(*numberStyle, list, options, false);
    }
    // With a number description requested, the reference to the number style is left out.
    lines += WriteWords(*this, list, options, numberDescription);
    if (options.contains(wpINI_Tabstops)) {
        for (uint32_t w : TextFormTabWords()) {
            // A stop at 720 with fill kind 1 ends in "=720.@" plus the colour text; without a fill
            // the character is missing, giving "=720@".
            QString line = QLatin1String("Tab") + QLatin1String(TabKindSuffix(TabKind(w))) +
                           QLatin1Char('=') + QString::number(TabPosition(w));
            if (const char fillChar = kTabFillChars[TabFill(w)]) line += QLatin1Char(fillChar);
            line += QLatin1Char('@') + ColorTextOfIndex(FRTFProps, TabFillColor(w));
            list.Add(line);
            ++lines;
        }
    }
    return lines;
}

// Applies the lines from top to bottom. The result counts the attributes handled at the end of the
// loop; names, style bits, the font and the default mark are not included. The element may be
// null.
int TWPTextStyle::ASetAsINI(StringList& list, TWPStyleAsIniOptions options,
                            TWPRTFStyleElement* element) {
    // Emptying the selected groups first makes attributes that have no line disappear, while
    // unselected groups keep theirs. Either of the border and special paragraph options clears
    // codes 92 to 94.
    if (!options.contains(wpINI_KeepExisting)) {
        if (options.contains(wpINI_CharAttr)) ADelAllFromTo(1, 16);
        if (options.contains(wpINI_ParAttr)) ADelAllFromTo(17, 59);
        if (options.contains(wpINI_Borders)) ADelAllFromTo(60, 94);
        if (options.contains(wpINI_ParSpecial)) ADelAllFromTo(92, 161);
        // No line read below adds a stop, so this option leaves the set without stops of its own.
        if (options.contains(wpINI_Tabstops)) TabstopClear();
    }
    int applied = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const QString& line = list.Strings(i);
        // Only the first "=" separates, so a value may contain more: "A=b=c" has the value "b=c".
        // A line without one is a name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (name.size() >= 3 && name.startsWith(kIniComment)) continue;

        if (options.contains(wpINI_Names)) {
            if (SameName(name, kIniName)) {
                // A protected name stays as it is, but the line still counts as dealt with.
                if (!FStyleProps.contains(wpstyDontChangeName)) SetName(value);
                continue;
            }
            if (SameName(name, kIniStyleBaseOn)) {
                // A name that matches no style yet is kept as text, so it is not lost when the set
                // is written again. A known or empty name goes to the base style itself, and the
                // kept text is deleted so the two cannot disagree.
                if (!value.isEmpty() && FindBaseStyleID(value) <= 0) {
                    ASetStringProp(WPAT_STYLE_BASE_NAME, value);
                } else {
                    SetABaseStyleName(value);
                    ADel(WPAT_STYLE_BASE_NAME);
                }
                continue;
            }
            if (SameName(name, kIniStyleNextName)) {
                if (value.isEmpty())
                    ADel(WPAT_STYLE_NEXT);
                else
                    ASetStringProp(WPAT_STYLE_NEXT, value);
                continue;
            }
        }
        if (SameName(name, kIniIsDefault) || SameName(name, kIniIsDefaultStyle)) {
            // Only the exact text "1" makes this element the collection's default; other values
            // leave the default alone.
            if (value == QLatin1String("1") && element && element->Collection())
                element->Collection()->FDefaultID = element->id();
            continue;
        }
        bool handled = false;
        for (const IniStyleBit& b : kIniStyleBits) {
            if (SameName(name, QLatin1String(b.name))) {
                // A positive number sets the bit; 0, a negative number or unreadable text clears
                // it. The group options are not asked here.
                ASetCharStyle(IniInteger(value) > 0, b.bit);
                handled = true;
                break;
            }
        }
        for (const char* ignored : kIniIgnored)
            if (SameName(name, QLatin1String(ignored))) handled = true;
        if (handled) continue;

        uint8_t code = 0;
        for (const IniAlias& a : kIniAliases) {
            if (SameName(name, QLatin1String(a.name))) {
                code = a.code;
                break;
            }
        }
        if (code == 0) code = CodeByName(name, false);
        if (code == 0) continue;
        if (code == WPAT_CharFont) {
            if (options.contains(wpINI_CharAttr)) ASetFontName(value);
            continue;
        }
        if (!InSelectedGroup(code, options)) continue;
        ++applied;
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        // Digits are taken as the stored value itself, so "0" stays the text colour; other text is
        // looked up as a colour. The remaining cases follow IniValue, except for "Size", where
        // "10.5" is stored as 1050.
        if (code == WPAT_UnderlineColor && !value.isEmpty() && ParseInteger(QStringView(value)))
            ASet(code, IniInteger(value));
        else if (code == WPAT_UnderlineColor)
            SetUnderlineColorText(*this, value);
        else if (IsIniColorCode(code))
            ASetColorString(code, value);
        else if (rec && rec->exp == wpexSTRING)
            ASet(code, AStringToNumber(value));
        else if (code == WPAT_CharFontSize && SameName(name, kIniSize))
            ASet(code, IniPointsToHundredths(value));
        else
            ASet(code, IniInteger(value));
    }
    return applied;
}

} // namespace verbora
