// The short-code text form of attribute sets: entries "key:value;" with the
// codes' short or long names, fonts and strings quoted, colours as colour
// texts, codes without a name as "P<code>", and tab stops.
#include "engine/model/attr_text_forms.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/text_style_forms_p.h"
#include "platform/ascii_case.h"

#include <QHash>

#include <algorithm>
#include <charconv>

namespace verbora {

using kesto::platform::AsciiLower;
using kesto::platform::AsciiLowerChar;
using kesto::platform::AsciiStartsWithText;

namespace textforms {

// Equal length turns the prefix test into a full comparison that ignores ASCII case.
bool SameName(QStringView key, QLatin1String name) {
    return key.size() == name.size() && StartsWithName(key, name);
}

// Folds ASCII letters only, so the result does not depend on the locale. A key shorter than the
// name fails before its characters are read; "tabL" starts with "Tab".
bool StartsWithName(QStringView key, QLatin1String name) {
    if (key.size() < name.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (AsciiLowerChar(key[i].unicode()) != AsciiLowerChar(char16_t(name[i].unicode())))
            return false;
    return true;
}

namespace {

// Lookup tables of the code names, made on first use: short names as they
// stand, long names folded to ASCII lower case; a name two codes share
// keeps the higher code, as a search from code 179 down finds it.
struct CodeNameIndex {
    QHash<QString, uint8_t> shortNames;
    QHash<QString, uint8_t> longNames;
    CodeNameIndex() {
        // Codes count from 1 and the table from 0. The ascending order matters: a later insert
        // replaces an earlier one, which is how the higher code of a shared name stays.
        for (int code = 1; code <= WPAT_CodeCount; ++code) {
            shortNames.insert(QString::fromLatin1(WPCodeNames[code - 1].abr), uint8_t(code));
            longNames.insert(AsciiLower(QString::fromLatin1(WPCodeNames[code - 1].name)),
                             uint8_t(code));
        }
    }
};

// The static local is built on the first call and shared read-only afterwards; C++ makes that
// first construction safe between threads.
const CodeNameIndex& CodeNames() {
    static const CodeNameIndex index;
    return index;
}

} // namespace

// Returns 0 for an empty or unknown name, which callers take as "no code". Short names are matched
// with exact case and only if abbreviated is set; long names are tried in both modes and in any
// case.
uint8_t CodeByName(QStringView key, bool abbreviated) {
    if (key.isEmpty()) return 0;
    const CodeNameIndex& names = CodeNames();
    if (abbreviated) {
        if (const auto it = names.shortNames.constFind(key.toString());
            it != names.shortNames.constEnd())
            return it.value();
    }
    const auto it = names.longNames.constFind(AsciiLower(key));
    return it != names.longNames.constEnd() ? it.value() : 0;
}

QString ColorTextOfIndex(TWPRTFProps* props, int32_t index) {
    return ColorToHTML(props ? props->GetColorTable(index) : clNoColor);
}

// The underline colour is stored as table index plus one, so 5 means entry 4. Values of 0 or less
// mean no colour and give an empty text.
QString UnderlineColorText(TWPRTFProps* props, int32_t value) {
    return value > 0 ? ColorTextOfIndex(props, value - 1) : QString();
}

// Inverse of UnderlineColorText: the index goes in raised by one. Black takes the table's known
// black index instead of being added. An unreadable colour, or a style without format tables,
// removes the attribute.
void SetUnderlineColorText(TWPTextStyle& style, const QString& text) {
    TWPRTFProps* props = style.RTFProps();
    const TColor color = ColorStringToColor(QStringView(text), clNoColor);
    if (color == clNoColor || !props) {
        style.ADel(WPAT_UnderlineColor);
    } else if (color == 0) {
        style.ASet(WPAT_UnderlineColor, props->BlackColorIndex + 1);
    } else {
        style.ASet(WPAT_UnderlineColor, props->AddColor(color) + 1);
    }
}

// Accepts only a text that is a number from end to end: "12pt" fails because parsing stops early,
// and a value too large for 64 bits fails with an error code. Twenty characters are enough for the
// smallest 64-bit number with its sign.
std::optional<int64_t> ParseInteger(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 20) return std::nullopt;
    int64_t v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

std::optional<int64_t> ParseInteger(QStringView text) {
    if (text.size() > 20) return std::nullopt;
    // The view points into a temporary byte array, which lives until the whole return expression
    // is done.
    return ParseInteger(QByteArrayView(text.toLatin1()));
}

// The writer appends these suffixes to "Tab" and the reader tries them for kinds 0 to 4, so both
// sides stay in step through this one function. A number beyond 3 gives "Bar".
const char* TabKindSuffix(int kind) {
    switch (kind) {
    case 0:
        return "L";
    case 1:
        return "R";
    case 2:
        return "C";
    case 3:
        return "D";
    default:
        return "Bar";
    }
}

} // namespace textforms

using namespace textforms;

namespace {

// Writer and reader cut the number's surrounding texts to the same length, so a written text comes
// back unchanged.
constexpr int kNumberTextCut = 40;

// These keys are part of the text format, shared by writer and reader. Changing a spelling makes
// texts already written with it unreadable.
const QLatin1String kKeyName("Name");
const QLatin1String kKeyStyle("Style");
const QLatin1String kKeyNext("Next");
const QLatin1String kKeyNumberTextW("NumberTextW");
const QLatin1String kKeyCharFont("CharFont");
const QLatin1String kKeyCharFontShort("cF");
const QLatin1String kKeyTab("Tab");
const QLatin1String kKeyTabFill("TabFill");
const QLatin1String kKeyTabFillColor("TabFillColor");
const QLatin1String kKeyLevelInGroup("LevelInGroup");
const QLatin1String kKeyDefault("Default");
const QLatin1String kKeyNoClear("NoClear");
const QLatin1String kKeyNoOverride("NoOverride");

bool IsNumberTextPart(uint8_t code) {
    return code == WPAT_NumberTEXTB || code == WPAT_NumberTEXTA;
}

// Collects the output of one AGetWPSS call. The style is held by reference and the code filter by
// pointer, so both must outlive the writer.
struct ShortCodeWriter {
    TWPTextStyle& style;
    bool names = false;
    bool charAttr = true;
    bool tabAttr = true;
    bool raw = false;
    bool abbreviated = false;
    const std::vector<uint8_t>* codes = nullptr;
    QByteArray out = {};

    // Nothing is escaped here. A value that may contain a semicolon has to arrive quoted, because
    // the reader ends an unquoted value at the next one.
    void Entry(QByteArrayView key, QByteArrayView value) {
        out += key;
        out += ':';
        out += value;
        out += ';';
    }

    // Picks the text form of a value, and with it the way it is read back: quoted texts, digits
    // and colour texts each go to a different handler in ASetWPSS. The tests for single codes
    // stand before the general string and number cases.
    QByteArray ValueOf(uint8_t code, int32_t v, const TWPCodeNameRec& rec) {
        TWPRTFProps* props = style.RTFProps();
        // Font codes (the text's and the number's) go by name, so that they
        // mean the same font in other format tables.
        if (rec.exp == wpexFONT) return WPSSQuoted(props ? props->GetFontName(v) : QString());
        if (IsNumberTextPart(code))
            return WPSSQuoted(WPSSCutToCharacters(style.ANumberToString(v), kNumberTextCut));
        if (code == WPAT_UnderlineColor) {
            const QString text = UnderlineColorText(props, v);
            // No colour is written as the plain number, which the reader stores back through its
            // number path.
            return text.isEmpty() ? QByteArray::number(v) : text.toUtf8();
        }
        // Index 0 is no colour of the table (automatic text colour, no
        // background): as a colour text it would read back as black. The
        // number's colour is an index too, kept by the colour it names.
        if (rec.exp == wpexCOLOR || code == WPAT_NumberFONTColor)
            return v == 0 ? QByteArray("0") : ColorTextOfIndex(props, v).toUtf8();
        if (rec.exp == wpexSTRING) return WPSSQuoted(style.ANumberToString(v));
        return QByteArray::number(v);
    }

    // Writes the style's own name, its base and its next style. An empty name or base is left out.
    void Names() {
        if (!style.Name().isEmpty()) Entry(kKeyName.latin1(), WPSSQuoted(style.Name()));
        QString base;
        if (style.ABaseStyle()) {
            base = style.ABaseStyleName();
        } else {
            // A base style not resolved yet travels by its name too.
            int32_t index = 0;
            if (style.AGet(WPAT_STYLE_BASE_NAME, index)) base = style.ANumberToString(index);
        }
        if (!base.isEmpty()) Entry(kKeyStyle.latin1(), WPSSQuoted(base));
        int32_t next = 0;
        if (style.AGet(WPAT_STYLE_NEXT, next))
            Entry(kKeyNext.latin1(), WPSSQuoted(style.ANumberToString(next)));
    }

    void Words() {
        const int count = style._AGetWPAT_Count();
        for (int i = 0; i < count; ++i) {
            uint8_t code = 0;
            int32_t v = 0;
            style._AGetWPAT_GetValue(i, code, v);
            // These links hold string numbers that mean something only in this style's tables;
            // Names writes them as texts when asked, and they are skipped here in any case.
            if (code == WPAT_STYLE_NEXT || code == WPAT_STYLE_BASE_NAME) continue;
            const TWPCodeNameRec* rec = WPCodeNameRec(code);
            // The filter applies only to codes that have a name record. A code without one passes
            // even if it is not listed, and goes out in the P form.
            if (codes && rec && std::find(codes->begin(), codes->end(), code) == codes->end())
                continue;
            // Stands before the raw test, so the number text is written as a quoted, uncut string
            // even in raw mode. The reader turns the key back into this code.
            if (code == WPAT_NumberTEXT) {
                Entry(kKeyNumberTextW.latin1(), WPSSQuoted(style.ANumberToString(v)));
                continue;
            }
            // The plain form, such as "P5:3;", is used in raw mode, for codes without a record,
            // and for codes 1 to 16 when character attributes are not wanted and no filter is
            // given. Past this point rec is not null.
            const bool rawForm = raw || !rec || (!codes && !charAttr && code >= 1 && code <= 16);
            if (rawForm) {
                Entry(QByteArray("P") + QByteArray::number(code), QByteArray::number(v));
                continue;
            }
            Entry(abbreviated ? rec->abr : rec->name, ValueOf(code, v, *rec));
        }
    }

    void Tabs(const std::vector<uint32_t>& tabs) {
        if (raw) {
            // A raw stop is the whole 32-bit word as a signed number, with position, kind and fill
            // together.
            for (uint32_t w : tabs)
                Entry(kKeyTab.latin1(), QByteArray::number(int32_t(w)));
            return;
        }
        // Fill and colour are running values, written only when they change, and start at 0 just
        // as in ShortCodeReader. Stops with fills 0, 2, 2 give one "TabFill:2;" before the second
        // stop. Changing the start value or the order on one side alone would give stops a wrong
        // fill.
        int fill = 0, fillColor = 0;
        for (uint32_t w : tabs) {
            if (TabFill(w) != fill) {
                fill = TabFill(w);
                Entry(kKeyTabFill.latin1(), QByteArray::number(fill));
            }
            if (TabFillColor(w) != fillColor) {
                fillColor = TabFillColor(w);
                // Index 0 (no fill colour) as the number: as a colour text
                // it would read back as black.
                Entry(kKeyTabFillColor.latin1(),
                      fillColor == 0 ? QByteArray("0")
                                     : ColorTextOfIndex(style.RTFProps(), fillColor).toUtf8());
            }
            Entry(QByteArray("Tab") + TabKindSuffix(TabKind(w)),
                  QByteArray::number(TabPosition(w)));
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Writing

QByteArray TWPTextStyle::AGetWPSS(bool Names, bool CharAttr, bool TabAttr, bool OnlyUsePTag,
                                  bool Abbreviated) {
    ShortCodeWriter w{*this};
    w.names = Names;
    w.charAttr = CharAttr;
    w.tabAttr = TabAttr;
    w.raw = OnlyUsePTag;
    w.abbreviated = Abbreviated;
    if (Names) w.Names();
    w.Words();
    if (TabAttr) w.Tabs(TextFormTabWords());
    return w.out;
}

// The list decides which named codes go out, character codes included. Long names are used, and
// the list is read only during the call.
QByteArray TWPTextStyle::AGetWPSS(bool Names, bool TabAttr, const std::vector<uint8_t>& Codes) {
    ShortCodeWriter w{*this};
    w.names = Names;
    w.tabAttr = TabAttr;
    w.codes = &Codes;
    if (Names) w.Names();
    w.Words();
    if (TabAttr) w.Tabs(TextFormTabWords());
    return w.out;
}

QByteArray TWPTextStyle::StyleString() {
    return AGetWPSS(false, true, true, false, false);
}

// Replaces the present content: with Merge and Keep both false the reader clears the set first.
void TWPTextStyle::SetStyleString(const QByteArray& text) {
    ASetWPSS(text, false, false, false);
}

// Gives only what the direct base holds itself, without merging in the bases above it, and an
// empty text if there is no base.
QByteArray TWPTextStyle::ABaseStyleString() {
    TWPTextStyle* base = ABaseStyle();
    return base ? base->StyleString() : QByteArray();
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// One call of the reader: the flags and the current tab fill.
struct ShortCodeReader {
    TWPTextStyle& style;
    bool merge;
    bool abbreviated;
    TWPRTFStyleElement* element;
    int fill = 0;
    int fillColor = 0;
};

} // namespace

void TWPTextStyle::ASetWPSS(const QString& text, bool Merge, bool Abbreviated, bool Keep,
                            TWPRTFStyleElement* Element) {
    ASetWPSS(text.toUtf8(), Merge, Abbreviated, Keep, Element);
}

void TWPTextStyle::ASetWPSS(const char* text, bool Merge, bool Abbreviated, bool Keep,
                            TWPRTFStyleElement* Element) {
    // A null pointer counts as an empty text, which still clears the set unless Merge or Keep is
    // given.
    ASetWPSS(QByteArray(text ? text : ""), Merge, Abbreviated, Keep, Element);
}

// The loop at the end splits the text into keys and values, and the first character of a value
// picks the handler: a quote goes to stringValue, a digit or minus to numberValue, the rest to
// colorValue. Entries take effect at once and in order, so bad ones are skipped without undoing
// earlier ones.
void TWPTextStyle::ASetWPSS(const QByteArray& text, bool Merge, bool Abbreviated, bool Keep,
                            TWPRTFStyleElement* Element) {
    if (!Merge && !Keep) Clear();
    ShortCodeReader r{*this, Merge, Abbreviated, Element};
    TWPRTFProps* props = FRTFProps;

    auto stringValue = [&](const QString& key, QString value) {
        // Name, base and next style are handled only when not merging. With Merge these keys go on
        // to the ordinary lookup below.
        if (!Merge) {
            if (SameName(key, kKeyName)) {
                if (!FStyleProps.contains(wpstyDontChangeName)) SetName(value);
                return;
            }
            if (SameName(key, kKeyStyle)) {
                // A base that cannot be found yet is kept by name only, the state Names also knows
                // how to write. An empty or known name goes through the setter.
                if (!value.isEmpty() && FindBaseStyleID(value) <= 0) {
                    ASetStringProp(WPAT_STYLE_BASE_NAME, value);
                } else {
                    SetABaseStyleName(value);
                }
                return;
            }
            if (SameName(key, kKeyNext)) {
                if (value.isEmpty())
                    ADel(WPAT_STYLE_NEXT);
                else
                    ASetStringProp(WPAT_STYLE_NEXT, value);
                return;
            }
        }
        // Both font keys work whether or not Abbreviated is set.
        if (SameName(key, kKeyCharFont) || SameName(key, kKeyCharFontShort)) {
            ASetFontName(value);
            return;
        }
        if (SameName(key, kKeyNumberTextW)) {
            ASet(WPAT_NumberTEXT, AStringToNumber(value));
            return;
        }
        const uint8_t code = CodeByName(key, Abbreviated);
        if (code == 0) return;
        if (IsNumberTextPart(code)) value = WPSSCutToCharacters(value, kNumberTextCut);
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        // Fonts are stored as table indexes, so the name is added to the format tables first. An
        // empty name removes the attribute; without tables the entry has no effect.
        if (rec && rec->exp == wpexFONT) {
            if (value.isEmpty())
                ADel(code);
            else if (props)
                ASet(code, props->AddFontName(value));
            return;
        }
        ASet(code, AStringToNumber(value));
    };

    auto numberValue = [&](const QString& key, int64_t v) {
        // A capital P followed by 1 to 9 marks a code given by number, so names that merely begin
        // with P still reach the lookup. A malformed one such as "P12x" is dropped. The limit of
        // 255 keeps the code within its byte.
        if (key.size() >= 2 && key[0] == QLatin1Char('P') && key[1] >= QLatin1Char('1') &&
            key[1] <= QLatin1Char('9')) {
            const auto code = ParseInteger(QStringView(key).mid(1));
            if (code && *code >= 1 && *code <= 255 && v >= INT32_MIN && v <= INT32_MAX)
                ASet(uint8_t(*code), int32_t(v));
            return;
        }
        if (SameName(key, kKeyTabFill)) {
            // Only the low three bits are kept, so 9 becomes 1.
            r.fill = int(v & 7);
            return;
        }
        if (SameName(key, kKeyTabFillColor)) {
            // The number form is only used for "no colour". Other numbers leave the current fill
            // colour as it was; real colours come in through colorValue.
            if (v == 0) r.fillColor = 0;
            return;
        }
        if (SameName(key, kKeyTab)) {
            // The whole word, written signed; read back as its 32 bits.
            if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return;
            // The conversion wraps modulo 2^32, so -1 and 4294967295 give the same word.
            const uint32_t word = uint32_t(v);
            TabstopSet(TabPosition(word), word & 0x3FFF);
            return;
        }
        if (StartsWithName(key, kKeyTab)) {
            // Skips the three letters of "Tab". A remainder that is no known suffix falls through
            // to the code lookup.
            const QStringView suffix = QStringView(key).mid(3);
            for (int kind = 0; kind <= 4; ++kind) {
                if (SameName(suffix, QLatin1String(TabKindSuffix(kind)))) {
                    if (v >= INT32_MIN && v <= INT32_MAX)
                        TabstopSet(int32_t(v), TabFlags(kind, r.fill, r.fillColor));
                    return;
                }
            }
        }
        if (v < INT32_MIN || v > INT32_MAX) return;
        const uint8_t code = CodeByName(key, Abbreviated);
        if (code > 0) {
            ASet(code, int32_t(v));
            return;
        }
        // The keys below belong to the style element, not the set. They count only with an element
        // given and a positive value, so "NoClear:0" does not remove the lock.
        if (!Element || v <= 0) return;
        if (SameName(key, kKeyLevelInGroup)) {
            if (Element->Kind() == wpIsNumberStyle) Element->SetLevelInGroup(int32_t(v));
        } else if (SameName(key, kKeyDefault)) {
            if (Element->Collection()) Element->Collection()->FDefaultID = Element->id();
        } else if (SameName(key, kKeyNoClear)) {
            Element->FLock.insert(wpClearDoesNotDelete);
        } else if (SameName(key, kKeyNoOverride)) {
            Element->FLock.insert(wpLoadDoesNotOverride);
        }
    };

    auto colorValue = [&](const QString& key, const QString& value) {
        if (SameName(key, kKeyTabFillColor)) {
            const TColor color = ColorStringToColor(QStringView(value), clNoColor);
            // Black is the table's black: index 0 is no fill colour.
            r.fillColor = (color == clNoColor || !props) ? 0
                          : color == 0                   ? props->BlackColorIndex
                                                         : props->AddColor(color);
            return;
        }
        const uint8_t code = CodeByName(key, Abbreviated);
        // The underline colour needs its own setter because its stored value is the index plus
        // one.
        if (code == WPAT_UnderlineColor)
            SetUnderlineColorText(*this, value);
        else if (code > 0)
            ASetColorString(code, value);
    };

    const qsizetype n = text.size();
    const char* d = text.constData();
    // Each byte below '!' is blank: space, tab, line breaks and other control bytes. The cast
    // keeps UTF-8 bytes above 127 from comparing as negative.
    auto blank = [&](qsizetype i) { return uchar(d[i]) < uchar('!'); };
    qsizetype p = 0;
    while (p < n) {
        while (p < n && blank(p))
            ++p;
        const qsizetype colon = text.indexOf(':', p);
        // What is left without a colon cannot be an entry, so reading ends quietly.
        if (colon < 0) break;
        const QString key = QString::fromUtf8(d + p, colon - p);
        p = colon + 1;
        while (p < n && blank(p))
            ++p;
        if (p < n && (d[p] == '"' || d[p] == '\'')) {
            const char quote = d[p];
            // The value runs to the next quote of the same kind, so semicolons, colons and the
            // other quote may stand inside. Without a closing quote it takes the rest of the text.
            qsizetype e = text.indexOf(quote, p + 1);
            if (e < 0) e = n;
            stringValue(key, QString::fromUtf8(d + p + 1, e - p - 1));
            p = e < n ? e + 1 : n;
        } else {
            qsizetype e = text.indexOf(';', p);
            if (e < 0) e = n;
            const QByteArrayView value(d + p, e - p);
            if (!value.isEmpty() && ((value[0] >= '0' && value[0] <= '9') || value[0] == '-')) {
                // A value that starts like a number but does not parse as a whole, such as "12pt",
                // is ignored; p still moves past it.
                if (const auto v = ParseInteger(value)) numberValue(key, *v);
            } else {
                colorValue(key, QString::fromUtf8(value));
            }
            p = e;
        }
        while (p < n && blank(p))
            ++p;
        // The semicolon is optional after a quoted value, and a missing one at the very end does
        // no harm.
        if (p < n && d[p] == ';') ++p;
    }
}

// ---------------------------------------------------------------------------
// Tab stops of the text forms

const std::vector<uint32_t>& TWPTextStyle::TextFormTabWords() const {
    // Stops come from the source template when there is one other than this style. The result is a
    // reference into that style's own list, so it must not be kept while its tab stops change.
    TWPTextStyle* source = SourceTemplate();
    if (source && source != this) return source->ParTabs();
    return ParTabs();
}

} // namespace verbora
