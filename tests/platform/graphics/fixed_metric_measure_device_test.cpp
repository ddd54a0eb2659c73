/*
 * Checks a measuring device that answers from fixed numbers, so expected results can be worked out
 * by hand. Each test sets up its own device and compares its answers with literals. Answers may be
 * empty, which the last test forces.
 */
#include "platform/graphics/fixed_metric_measure_device.h"

#include <gtest/gtest.h>

using namespace kesto::platform;

TEST(FixedMetricMeasureDevice, EveryCharacterHasTheSameSize) {
    FixedMetricMeasureDevice dev({12, 18, 6, 2}, 600);
    EXPECT_EQ(dev.dpiX(), 600);
    MeasureFont f;
    f.name = "Arial";
    f.height = -92;
    dev.selectFont(f);
    // The height is ascent plus descent, 18 + 6 = 24; the requested -92 does not change it.
    EXPECT_EQ(dev.metrics(), (MeasureMetrics{24, 18, 6, 2, ANSI_CHARSET}));
    const auto widths = dev.charWidths();
    ASSERT_TRUE(widths);
    for (const int w : *widths)
        EXPECT_EQ(w, 12);
    EXPECT_EQ(dev.advance(U'\U0001F600'), 12);
    EXPECT_EQ(dev.textExtent(u"abc"), (TextExtent{36, 24}));
    // A surrogate pair is one character.
    EXPECT_EQ(dev.textExtent(QString::fromUcs4(U"a\U0001F600"))->width, 24);
    // One entry per UTF-16 unit: the low surrogate gets 0, so the sum still matches the extent of
    // 24.
    EXPECT_EQ(dev.kernedWidths(QString::fromUcs4(U"a\U0001F600")), (std::vector<int>{12, 12, 0}));
    EXPECT_EQ(dev.selections(), std::vector<MeasureFont>{f});
    EXPECT_EQ(dev.selectedFont(), f);
}

TEST(FixedMetricMeasureDevice, CharacterWidthsAndCharacterSetCanBeSet) {
    FixedMetricMeasureDevice dev;
    dev.setCharWidth(U'\u20AC', 30);
    // Zero counts as a set width and does not fall back to the default 10.
    dev.setCharWidth(U'i', 0);
    const auto widths = dev.charWidths();
    ASSERT_TRUE(widths);
    EXPECT_EQ((*widths)[0x80], 30); // the euro sign's code in Windows-1252
    EXPECT_EQ((*widths)['i'], 0);
    EXPECT_EQ((*widths)['A'], 10);
    MeasureFont symbol;
    symbol.name = "Wingdings";
    dev.selectFont(symbol);
    EXPECT_EQ(dev.metrics()->charset, SYMBOL_CHARSET);
    // Overrides the charset of the font already selected, without selecting it again.
    dev.setReportedCharset(DEFAULT_CHARSET);
    EXPECT_EQ(dev.metrics()->charset, DEFAULT_CHARSET);
}

TEST(FixedMetricMeasureDevice, KerningAndRightToLeftRuns) {
    FixedMetricMeasureDevice dev;
    dev.setKerningAV(3);
    // Only A before V is kerned, on the A: 10 - 3 = 7.
    EXPECT_EQ(dev.kernedWidths(u"AVA"), (std::vector<int>{7, 10, 10}));
    const auto p = dev.placeRightToLeft(u"abc");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->widths, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(p->order, (std::vector<int>{2, 1, 0}));
    // Indexed by logical character, measured from the left: "a" starts at the right end, 30.
    EXPECT_EQ(p->caretPositions, (std::vector<int>{30, 20, 10}));
}

TEST(FixedMetricMeasureDevice, QueriesFailWhenTold) {
    FixedMetricMeasureDevice dev;
    dev.setFailMetrics(true);
    dev.setFailWidths(true);
    dev.setFailExtent(true);
    dev.setFailPlacement(true);
    EXPECT_FALSE(dev.metrics());
    EXPECT_FALSE(dev.charWidths());
    EXPECT_FALSE(dev.advance(U'A'));
    EXPECT_FALSE(dev.textExtent(u"A"));
    EXPECT_FALSE(dev.kernedWidths(u"A"));
    EXPECT_FALSE(dev.placeRightToLeft(u"A"));
    // Failed queries count too.
    EXPECT_EQ(dev.queryCount(), 6);
}
