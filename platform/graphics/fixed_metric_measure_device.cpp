/*
 * Answers measuring queries from a few set numbers instead of a real font. Every measuring method
 * except hasCharacter counts the query first and only then tests its failure flag, so failed
 * queries are counted too. Character widths all come from widthOf, and the text methods walk
 * UTF-16 by code point, so a surrogate pair is charged one width. Of the answers worked out here,
 * only the character set depends on the selected font.
 */
#include "platform/graphics/fixed_metric_measure_device.h"

#include "platform/codepage.h"
#include "platform/graphics/font_resolver.h"

#include <QChar>

namespace kesto::platform {

FixedMetricMeasureDevice::FixedMetricMeasureDevice(Metrics metrics, int dpi)
    : MeasureDevice(dpi, dpi), FMetrics(metrics) {}

void FixedMetricMeasureDevice::selectFont(const MeasureFont& font) {
    FSelections.push_back(font);
    setSelectedFont(font);
}

int FixedMetricMeasureDevice::widthOf(char32_t ch) const {
    // Presence in the table decides, not the value: a width of 0 set for a character must not fall
    // back to the common one.
    const auto it = FCharWidths.constFind(ch);
    return it != FCharWidths.constEnd() ? it.value() : FMetrics.width;
}

std::optional<MeasureMetrics> FixedMetricMeasureDevice::metrics() {
    ++FQueries;
    if (FFailMetrics) return std::nullopt;
    MeasureMetrics m;
    m.ascent = FMetrics.ascent;
    m.descent = FMetrics.descent;
    m.height = FMetrics.ascent + FMetrics.descent;
    m.externalLeading = FMetrics.externalLeading;
    if (FReportedCharset >= 0)
        m.charset = FReportedCharset;
    else
        m.charset = FontResolver::isSymbolFont(selectedFont().name) ? SYMBOL_CHARSET : ANSI_CHARSET;
    return m;
}

std::optional<CharWidths> FixedMetricMeasureDevice::charWidths() {
    ++FQueries;
    if (FFailWidths) return std::nullopt;
    CharWidths w{};
    // The codes 0x80 to 0x9F are looked up as their Windows-1252 characters, so a width set for
    // U+20AC shows up at code 0x80.
    for (int code = 0; code < 256; ++code)
        w[code] =
            widthOf(code >= 0x80 && code <= 0x9F ? Cp1252ToUnicode(uchar(code)) : char32_t(code));
    return w;
}

std::optional<int> FixedMetricMeasureDevice::advance(char32_t ch) {
    ++FQueries;
    if (FFailWidths) return std::nullopt;
    return widthOf(ch);
}

bool FixedMetricMeasureDevice::hasCharacter(char32_t ch) {
    return ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF) && ch != 0xFFFF && ch != 0xFFFE;
}

namespace {
// The code point starting at `i` and the number of units it takes; a lone
// surrogate stands for itself.
char32_t CodePointAt(QStringView text, qsizetype i, int& units) {
    const char16_t c = text[i].unicode();
    // The bound is tested before the next unit is read, so a high surrogate ending the text counts
    // as one unit.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    units = 1;
    return c;
}
} // namespace

// No kerning is taken off here: with widths of 10 and a kerning of 3, "AV" is 20 wide, while
// kernedWidths gives 7 and 10.
std::optional<TextExtent> FixedMetricMeasureDevice::textExtent(QStringView text) {
    ++FQueries;
    if (FFailExtent) return std::nullopt;
    TextExtent e;
    e.height = FMetrics.ascent + FMetrics.descent;
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        e.width += widthOf(CodePointAt(text, i, units));
        i += units;
    }
    return e;
}

bool FixedMetricMeasureDevice::kernedWidths(QStringView text, std::vector<int>& widths) {
    ++FQueries;
    if (FFailExtent) return false;
    // One entry per code unit. The second unit of a pair keeps this 0, so the entries still add up
    // to the run's width.
    widths.assign(size_t(text.size()), 0);
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        const char32_t ch = CodePointAt(text, i, units);
        widths[size_t(i)] = widthOf(ch);
        // The kerning of a pair narrows its first character.
        if (FKerningAV != 0 && ch == U'A' && i + 1 < text.size() && text[i + 1] == u'V')
            widths[size_t(i)] -= FKerningAV;
        i += units;
    }
    return true;
}

std::optional<RunPlacement> FixedMetricMeasureDevice::placeRightToLeft(QStringView text) {
    ++FQueries;
    if (FFailPlacement) return std::nullopt;
    // The whole run is taken as right-to-left: the last unit is leftmost.
    const size_t n = size_t(text.size());
    RunPlacement p;
    p.widths.assign(n, 0);
    p.order.assign(n, 0);
    p.caretPositions.assign(n, 0);
    int total = 0;
    // The total must be known before the first caret is set, because the carets count down from
    // the right end.
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        p.widths[size_t(i)] = widthOf(CodePointAt(text, i, units));
        total += p.widths[size_t(i)];
        i += units;
    }
    int right = total;
    // Widths of 10, 20 and 5 give the order 2, 1, 0 and the carets 35, 25, 5. The second unit of a
    // pair has width 0, so its caret falls on the pair's left edge.
    for (size_t i = 0; i < n; ++i) {
        p.order[i] = int(n - 1 - i);
        // The caret of a right-to-left character stands at its right edge.
        p.caretPositions[i] = right;
        right -= p.widths[i];
    }
    return p;
}

} // namespace kesto::platform
