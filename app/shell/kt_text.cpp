/*
 * Cuts stored texts at a separator, builds display texts from parts that may be empty, and turns
 * font settings into one comma-separated line and back. Nothing is kept between calls; results are
 * new strings, and TextToFont alone writes into its argument. The joining functions treat an empty
 * part as absent, so no separator is left over.
 */
#include "app/shell/kt_text.h"

#include <QStringList>

namespace kesto {

// Cuts at the first separator only: "a|b|c" gives "b|c" for kind "w" and "a" for another kind.
QString SplitAlternative(const QString& text, const QString& kind, QChar separator) {
    const qsizetype at = text.indexOf(separator);
    if (at < 0) return text;
    return kind.toUpper() == QStringLiteral("W") ? text.mid(at + 1) : text.left(at);
}

int TokenCount(const QString& text, QChar separator) {
    if (text.isEmpty()) return 0;
    return int(text.count(separator)) + 1;
}

// Skips n - 1 separators, then takes the text up to the next one. For "a;;c" and n = 2, start
// becomes 2, where the next separator stands, so the part is empty, just like a missing one.
QString GetToken(const QString& text, QChar separator, int n) {
    if (n <= 0) return {};
    qsizetype start = 0;
    for (int part = 1; part < n; ++part) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) return {};
        start = at + 1;
    }
    if (start > text.size() || (start == 0 && text.isEmpty())) return {};
    const qsizetype end = text.indexOf(separator, start);
    // The n-th part; like the stored lists expect, the last part runs to
    // the end of the text.
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString IntOrText(int64_t number, const QString& text) {
    return number != 0 ? QString::number(number) : text;
}

// A number equal to the minimum is still printed.
QString IntOrTextBelow(int64_t number, int64_t minimum, const QString& text) {
    return number < minimum ? text : QString::number(number);
}

// The prefix belongs to b: an empty b drops it too, an empty a drops only the separator.
QString JoinText(const QString& a, const QString& b, const QString& separator,
                 const QString& prefix) {
    if (b.isEmpty()) return a;
    if (a.isEmpty()) return prefix + b;
    return a + separator + prefix + b;
}

QString JoinTextReverse(const QString& a, const QString& b, const QString& separator) {
    if (b.isEmpty()) return a;
    if (a.isEmpty()) return b;
    return b + separator + a;
}

QString CountText(int64_t number, const QString& singular, const QString& plural) {
    if (number == 1) return QStringLiteral("1 ") + singular;
    return QString::number(number) + u' ' + plural;
}

QString SingularPlural(int64_t number, const QString& singular, const QString& plural) {
    return number == 1 ? singular : plural;
}

QString BoolText(bool flag, const QString& trueText, const QString& falseText) {
    return flag ? trueText : falseText;
}

QString FontToText(const TKtFontText& font) {
    return font.Name + u',' + QString::number(font.Charset) + u',' + QString::number(font.Color) +
           u',' + QString::number(font.Size) + u',' + QString::number(font.Style);
}

void TextToFont(const QString& text, TKtFontText& font) {
    const QStringList parts = text.split(u',');
    // The range is tested on the 64-bit value before the cast; 256 for Charset would otherwise
    // wrap to 0.
    auto number = [&](int i, auto& field, int64_t lo, int64_t hi) {
        if (i >= parts.size()) return;
        bool ok = false;
        const qlonglong v = parts[i].trimmed().toLongLong(&ok);
        if (ok && v >= lo && v <= hi)
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    if (!parts.isEmpty() && !parts[0].trimmed().isEmpty()) font.Name = parts[0].trimmed();
    number(1, font.Charset, 0, 255);
    number(2, font.Color, INT32_MIN, INT32_MAX);
    number(3, font.Size, INT32_MIN, INT32_MAX);
    number(4, font.Style, 0, 255);
}

} // namespace kesto
