#pragma once
// A measuring device on which every character has the same width and
// height, so that widths, line breaks and page counts can be worked out by
// hand. The engine's tests in every layer measure with it; it also records
// the fonts selected into it and can be told to fail its queries, to show
// how measuring copes.
#include "platform/graphics/measure_device.h"

#include <QHash>

namespace kesto::platform {

struct FixedMetrics {
    int width = 10;  // advance of every character
    int ascent = 16; // height = ascent + descent
    int descent = 4;
    int externalLeading = 0;
};

class FixedMetricMeasureDevice : public MeasureDevice {
public:
    using Metrics = FixedMetrics;

    explicit FixedMetricMeasureDevice(Metrics metrics = Metrics(), int dpi = 600);

    const Metrics& fixedMetrics() const { return FMetrics; }
    void setFixedMetrics(const Metrics& metrics) { FMetrics = metrics; }
    // A character with a width of its own (0 included).
    void setCharWidth(char32_t ch, int width) { FCharWidths.insert(ch, width); }
    // The character set reported instead of the name's own (-1: the
    // name's: SYMBOL_CHARSET for a symbol font, else ANSI_CHARSET).
    void setReportedCharset(int charset) { FReportedCharset = charset; }
    // The amount each "AV" pair is brought closer in kernedWidths.
    void setKerningAV(int pixels) { FKerningAV = pixels; }
    // Makes the queries fail (none answered).
    void setFailMetrics(bool fail) { FFailMetrics = fail; }
    void setFailWidths(bool fail) { FFailWidths = fail; }
    void setFailExtent(bool fail) { FFailExtent = fail; }
    void setFailPlacement(bool fail) { FFailPlacement = fail; }

    // Every font selected, in order (also repeated selections).
    const std::vector<MeasureFont>& selections() const { return FSelections; }
    void clearSelections() { FSelections.clear(); }
    // How many queries (metrics, widths, advances, extents, runs) were made.
    int queryCount() const { return FQueries; }

    void selectFont(const MeasureFont& font) override;
    std::optional<MeasureMetrics> metrics() override;
    std::optional<CharWidths> charWidths() override;
    std::optional<int> advance(char32_t ch) override;
    bool hasCharacter(char32_t ch) override;
    std::optional<TextExtent> textExtent(QStringView text) override;
    using MeasureDevice::kernedWidths;
    bool kernedWidths(QStringView text, std::vector<int>& widths) override;
    std::optional<RunPlacement> placeRightToLeft(QStringView text) override;

private:
    int widthOf(char32_t ch) const;

    Metrics FMetrics;
    QHash<char32_t, int> FCharWidths;
    int FReportedCharset = -1;
    int FKerningAV = 0;
    bool FFailMetrics = false;
    bool FFailWidths = false;
    bool FFailExtent = false;
    bool FFailPlacement = false;
    std::vector<MeasureFont> FSelections;
    int FQueries = 0;
};

} // namespace kesto::platform
