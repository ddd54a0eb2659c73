#include "platform/graphics/shaped_width_cache.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

using namespace kesto::platform;

namespace {

std::vector<int> Kept(const ShapedWidthCache& cache, uint32_t font, const QString& text) {
    const auto found = cache.find(font, text);
    return {found.begin(), found.end()};
}

std::vector<int> WidthsOf(const QString& text, int scale) {
    std::vector<int> w;
    for (const QChar c : text)
        w.push_back(c.unicode() * scale);
    return w;
}

} // namespace

TEST(ShapedWidthCache, RunsAreFoundByTheirFontAndExactText) {
    ShapedWidthCache cache;
    cache.insert(1, u"Haus", WidthsOf(QStringLiteral("Haus"), 1));
    cache.insert(2, u"Haus", WidthsOf(QStringLiteral("Haus"), 2));
    struct Case {
        uint32_t font;
        QString text;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {1, QStringLiteral("Haus"), WidthsOf(QStringLiteral("Haus"), 1)},
        {2, QStringLiteral("Haus"), WidthsOf(QStringLiteral("Haus"), 2)},
        {3, QStringLiteral("Haus"), {}},  // a font that kept nothing
        {1, QStringLiteral("haus"), {}},  // case counts
        {1, QStringLiteral("Hau"), {}},   // a prefix is another run
        {1, QStringLiteral("Hause"), {}}, // and so is a longer one
        {1, QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kept(cache, c.font, c.text), c.expected) << c.font << " " << qPrintable(c.text);
    // Kept once: a second insert does not replace the first.
    cache.insert(1, u"Haus", WidthsOf(QStringLiteral("Haus"), 5));
    EXPECT_EQ(Kept(cache, 1, QStringLiteral("Haus")), WidthsOf(QStringLiteral("Haus"), 1));
    EXPECT_EQ(cache.runs(), 2u);
}

TEST(ShapedWidthCache, ManyRunsLongRunsAndTheLimit) {
    // Enough runs to grow the table several times; every one found again.
    ShapedWidthCache cache(1 << 20);
    std::vector<QString> words;
    for (int i = 0; i < 20000; ++i)
        words.push_back(QStringLiteral("w") + QString::number(i));
    for (size_t i = 0; i < words.size(); ++i)
        cache.insert(uint32_t(i % 3), words[i], WidthsOf(words[i], int(i % 3) + 1));
    EXPECT_EQ(cache.runs(), words.size());
    for (size_t i = 0; i < words.size(); ++i)
        ASSERT_EQ(Kept(cache, uint32_t(i % 3), words[i]), WidthsOf(words[i], int(i % 3) + 1)) << i;
    EXPECT_TRUE(Kept(cache, 0, words[1]).empty()); // kept under font 1 only

    // A run longer than kMaxRun, or with a width count not its length, is not kept.
    const QString longRun(int(ShapedWidthCache::kMaxRun) + 1, u'x');
    cache.insert(0, longRun, WidthsOf(longRun, 1));
    EXPECT_TRUE(Kept(cache, 0, longRun).empty());
    cache.insert(0, u"kurz", std::vector<int>{1, 2});
    EXPECT_TRUE(Kept(cache, 0, QStringLiteral("kurz")).empty());

    // At the limit the cache is emptied and fills again.
    ShapedWidthCache small(10);
    small.insert(0, u"eins", WidthsOf(QStringLiteral("eins"), 1));
    small.insert(0, u"zwei", WidthsOf(QStringLiteral("zwei"), 1));
    EXPECT_EQ(small.units(), 8u);
    small.insert(0, u"drei", WidthsOf(QStringLiteral("drei"), 1));
    EXPECT_EQ(small.units(), 4u);
    EXPECT_TRUE(Kept(small, 0, QStringLiteral("eins")).empty());
    EXPECT_EQ(Kept(small, 0, QStringLiteral("drei")), WidthsOf(QStringLiteral("drei"), 1));
    // So too at the limit of runs.
    ShapedWidthCache few(1000, 2);
    few.insert(0, u"a", WidthsOf(QStringLiteral("a"), 1));
    few.insert(1, u"a", WidthsOf(QStringLiteral("a"), 2));
    EXPECT_EQ(few.runs(), 2u);
    few.insert(0, u"b", WidthsOf(QStringLiteral("b"), 1));
    EXPECT_EQ(few.runs(), 1u);
    EXPECT_TRUE(Kept(few, 1, QStringLiteral("a")).empty());
    EXPECT_EQ(Kept(few, 0, QStringLiteral("b")), WidthsOf(QStringLiteral("b"), 1));
    small.clear();
    EXPECT_EQ(small.runs(), 0u);
    EXPECT_TRUE(Kept(small, 0, QStringLiteral("drei")).empty());
}
