/*
 * Splits a field command text into lines of the inherited string list, then answers queries by
 * scanning those lines from the top. Parsing happens only in the constructors; the getters keep no
 * result and search again on each call, so the first matching line wins. GetSymbol builds on
 * GetNumber, and GetValueF on GetValue. GetSymbolModifier is static and does not touch the lines:
 * it assembles its sequence from the arguments alone.
 */
#include "engine/model/field_commands.h"

#include "engine/model/string_builder.h"
#include "engine/model/text_obj_params.h"
#include "platform/ascii_case.h"

#include <charconv>
#include <cmath>

namespace verbora {

using kesto::platform::AsciiSameText;

namespace {

constexpr char32_t kFirstHairComponent = 129456;
constexpr char32_t kLastHairComponent = 129465;

// Tabs, line breaks and other control characters separate words just as a space does; a no-break
// space (160) does not.
bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

// A value past the last code point appends nothing, which is why GetSymbol returns an empty string
// for too large a number.
void AppendCodePoint(QString& s, char32_t cp) {
    if (cp > 0x10FFFF) return;
    const char32_t one[1] = {cp};
    s += QString::fromUcs4(one, 1);
}

// A line of digits only, as a number; nothing for anything else or overflow.
bool PositiveDecimal(QStringView s, int64_t& value) {
    // Eighteen digits stay below 10^18 and fit int64_t, so the loop needs no overflow check.
    // Leading zeros count towards the limit.
    if (s.isEmpty() || s.size() > 18) return false;
    int64_t v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    value = v;
    return v > 0;
}

} // namespace

TWPWordCommands::TWPWordCommands(const QString& text) {
    Parse(text);
}

TWPWordCommands::TWPWordCommands(const TWPStringBuilder& builder) {
    Parse(builder.GetString());
}

// Each round reads an optional switch name and then one value. For SYMBOL 183 \f "Symbol" \s 10
// the lines become SYMBOL, 183, f=Symbol and s=10.
void TWPWordCommands::Parse(const QString& text) {
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p >= n) break;
        QString name;
        if (text[p] == QLatin1Char('\\')) {
            const qsizetype start = ++p;
            while (p < n && !IsBlank(text[p]))
                ++p;
            name = text.mid(start, p - start);
            while (p < n && IsBlank(text[p]))
                ++p;
        }
        QString value;
        if (p < n && text[p] == QLatin1Char('"')) {
            const qsizetype start = ++p;
            qsizetype end = text.indexOf(QLatin1Char('"'), start);
            // Without a closing quote the value runs to the end of the text, and p is set to n so
            // that the outer loop ends.
            if (end < 0) end = n;
            value = text.mid(start, end - start);
            p = end < n ? end + 1 : n;
        } else {
            const qsizetype start = p;
            while (p < n && !IsBlank(text[p]))
                ++p;
            value = text.mid(start, p - start);
        }
        if (!name.isEmpty() && !value.isEmpty())
            Add(name + QLatin1Char('=') + value);
        else if (!name.isEmpty())
            Add(name);
        else if (!value.isEmpty())
            Add(value);
    }
}

int32_t TWPWordCommands::GetNumber() const {
    for (int i = 0; i < Count(); ++i) {
        const QString& line = Strings(i);
        if (line.contains(QLatin1Char('='))) continue;
        int64_t v = 0;
        if (PositiveDecimal(line, v) && v <= INT32_MAX) return int32_t(v);
    }
    return 0;
}

QString TWPWordCommands::GetSymbol() const {
    const int32_t n = GetNumber();
    QString s;
    if (n > 0) AppendCodePoint(s, char32_t(n));
    return s;
}

QString TWPWordCommands::GetSymbolMapped(const TWPTextObj* /*object*/) const {
    return GetSymbol();
}

bool TWPWordCommands::GetValue(const QString& name, QString& value) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& line = Strings(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        if (AsciiSameText(QStringView(line).left(eq), name)) {
            // The split is at the first equals sign, so a line a=b=c yields b=c for the name a.
            value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

QString TWPWordCommands::GetValue(const QString& name) const {
    QString value;
    GetValue(name, value);
    return value;
}

double TWPWordCommands::GetValueF(const QString& name) const {
    const QByteArray text = GetValue(name).trimmed().toLatin1();
    if (text.isEmpty()) return 0;
    double v = 0;
    const char* b = text.constData();
    const char* e = b + text.size();
    const auto r = std::from_chars(b, e, v);
    // The whole text must be consumed, so "10pt" gives 0. from_chars also accepts "inf" and "nan",
    // which the last test turns into 0.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return 0;
    return v;
}

QString TWPWordCommands::GetSymbolModifier(int32_t CParam, const kesto::platform::StringList* extra,
                                           bool /*mapped*/, bool inInitialText) {
    QString s;
    if (extra) {
        // With a list the tone is the low four bits and counts only from 1 to 5; without one,
        // further down, the whole low byte is used.
        const int tone = CParam & 0xF;
        if (tone >= 1 && tone <= 5) AppendCodePoint(s, kSkinToneBase + char32_t(tone));
        if (CParam & kFemaleBit) {
            AppendCodePoint(s, kZeroWidthJoiner);
            AppendCodePoint(s, kFemaleSign);
        } else if (CParam & kMaleBit) {
            AppendCodePoint(s, kZeroWidthJoiner);
            AppendCodePoint(s, kMaleSign);
        }
        for (int i = 0; i < extra->Count(); ++i) {
            int64_t v = 0;
            if (!PositiveDecimal(QStringView(extra->Strings(i)).trimmed(), v) || v > 0x10FFFF)
                continue; // 0, and what is no code point
            const char32_t cp = char32_t(v);
            // A skin tone modifies the character directly before it, so it goes in without a
            // joiner; other components need U+200D to fuse with the sequence.
            if (cp >= char32_t(kFirstSkinTone) && cp <= char32_t(kLastSkinTone)) {
                AppendCodePoint(s, cp);
            } else if (inInitialText && cp >= kFirstHairComponent && cp <= kLastHairComponent) {
                continue;
            } else {
                AppendCodePoint(s, kZeroWidthJoiner);
                AppendCodePoint(s, cp);
            }
        }
        // One selector closes the whole sequence here, even after a lone tone. The branch without
        // a list adds it only after a gender sign.
        if (!s.isEmpty()) AppendCodePoint(s, kVariationSelector16);
        return s;
    }
    const int tone = CParam & 0xFF;
    if (tone > 0) AppendCodePoint(s, kSkinToneBase + char32_t(tone));
    if (CParam & kFemaleBit) {
        AppendCodePoint(s, kZeroWidthJoiner);
        AppendCodePoint(s, kFemaleSign);
        AppendCodePoint(s, kVariationSelector16);
    } else if (CParam & kMaleBit) {
        AppendCodePoint(s, kZeroWidthJoiner);
        AppendCodePoint(s, kMaleSign);
        AppendCodePoint(s, kVariationSelector16);
    }
    return s;
}

} // namespace verbora
