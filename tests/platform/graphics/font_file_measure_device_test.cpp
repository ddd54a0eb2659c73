#include "platform/graphics/font_file_measure_device.h"

#include "platform/codepage.h"
#include "platform/graphics/font_resolver.h"

#include "gui_app_env.h"

#include <QDir>
#include <QFile>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numeric>

using namespace kesto::platform;

namespace {

// The design values of a font file, read through Qt (not through the code
// under test) from its tables.
struct Design {
    QString path;
    int upem = 0;
    int winAscent = 0;
    int winDescent = 0;
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
};

Design ReadDesign(const QString& path) {
    Design d;
    d.path = path;
    const QRawFont raw(path, 12, QFont::PreferNoHinting);
    if (!raw.isValid()) return d;
    d.upem = int(raw.unitsPerEm());
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray hhea = raw.fontTable("hhea");
    const auto u16 = [](const QByteArray& t, int at) {
        return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(t.constData()) + at);
    };
    d.winAscent = u16(os2, 74);
    d.winDescent = u16(os2, 76);
    d.ascender = qint16(u16(hhea, 4));
    d.descender = qint16(u16(hhea, 6));
    d.lineGap = qint16(u16(hhea, 8));
    return d;
}

// The advance of a character in design units: Qt's font at a pixel size of
// one em answers design units.
int DesignAdvance(const Design& d, char32_t ch) {
    const QRawFont raw(d.path, d.upem, QFont::PreferNoHinting);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
    const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    return adv.isEmpty() ? -1 : int(std::lround(adv.front().x()));
}

// Design units scaled to the em height and rounded half to even.
int Scaled(int64_t units, int em, int upem) {
    return int(std::nearbyint(double(units) * em / upem));
}

const QString SansPath = TestFontPath("liberation2/LiberationSans-Regular.ttf");
const QString DejaVuPath = TestFontPath("dejavu/DejaVuSans.ttf");

MeasureFont Request(const char* name, int height, bool bold = false, bool italic = false) {
    MeasureFont f;
    f.name = QString::fromUtf8(name);
    f.height = height;
    f.bold = bold;
    f.italic = italic;
    return f;
}

} // namespace

TEST(FontFileMeasureDevice, MetricsComeFromTheWindowsCellOfTheFile) {
    const struct {
        const char* name;
        const char* file;
        int em;
    } cases[] = {
        {"Arial", "liberation2/LiberationSans-Regular.ttf", 92}, // 11 pt at 600 dpi
        {"Arial", "liberation2/LiberationSans-Regular.ttf", 1},
        {"Arial", "liberation2/LiberationSans-Regular.ttf", 15},
        {"Times New Roman", "liberation2/LiberationSerif-Regular.ttf", 100},
        {"Calibri", "crosextra/Carlito-Regular.ttf", 92},
        {"Cambria", "crosextra/Caladea-Regular.ttf", 93},
        {"Tahoma", "dejavu/DejaVuSans.ttf", 77},
        {"Arial Narrow", "liberation/LiberationSansNarrow-Regular.ttf", 92},
    };
    FontFileMeasureDevice dev;
    EXPECT_EQ(dev.dpiX(), 600);
    EXPECT_EQ(dev.dpiY(), 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.em));
        const Design d = ReadDesign(TestFontPath(c.file));
        ASSERT_GT(d.upem, 0);
        dev.selectFont(Request(c.name, -c.em));
        EXPECT_EQ(dev.selectedFiles().value(0), d.path);
        EXPECT_EQ(dev.emHeight(), c.em);
        const auto m = dev.metrics();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->ascent, Scaled(d.winAscent, c.em, d.upem));
        EXPECT_EQ(m->descent, Scaled(d.winDescent, c.em, d.upem));
        EXPECT_EQ(m->height, m->ascent + m->descent);
        const int gap = d.lineGap - ((d.winAscent + d.winDescent) - (d.ascender - d.descender));
        EXPECT_EQ(m->externalLeading, Scaled(std::max(0, gap), c.em, d.upem));
        EXPECT_EQ(m->charset, ANSI_CHARSET);
    }
}

TEST(FontFileMeasureDevice, ElevenPointArialWorkedOutFromTheFile) {
    // Liberation Sans: 2048 units per em, usWinAscent 1854, usWinDescent
    // 434, hhea line gap 67 over a cell of the same size. At an em of 92
    // pixels: 1854 × 92 / 2048 = 83.28 -> 83, 434 × 92 / 2048 = 19.496 -> 19
    // and 67 × 92 / 2048 = 3.01 -> 3; the height is 83 + 19.
    const Design d = ReadDesign(SansPath);
    ASSERT_EQ(d.upem, 2048);
    ASSERT_EQ(d.winAscent, 1854);
    ASSERT_EQ(d.winDescent, 434);
    ASSERT_EQ(d.lineGap - ((d.winAscent + d.winDescent) - (d.ascender - d.descender)), 67);
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Arial", -92));
    const auto m = dev.metrics();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (MeasureMetrics{102, 83, 19, 3, ANSI_CHARSET}));
}

TEST(FontFileMeasureDevice, AdvancesAreDesignUnitsRoundedHalfToEven) {
    const Design d = ReadDesign(SansPath);
    FontFileMeasureDevice dev;
    for (const int em : {92, 61, 13, 2048, 1}) {
        dev.selectFont(Request("Arial", -em));
        for (const char32_t ch : {U'A', U'V', U'i', U'W', U'\u00DF', U'\u20AC', U'\u00E4', U' '}) {
            SCOPED_TRACE(std::to_string(em) + " " + std::to_string(unsigned(ch)));
            const int units = DesignAdvance(d, ch);
            ASSERT_GT(units, 0);
            EXPECT_EQ(dev.advance(ch), Scaled(units, em, d.upem));
            EXPECT_TRUE(dev.hasCharacter(ch));
        }
    }
    // At an em of 1024 a unit is half a pixel: 'W' (1933 units) is
    // 966.5 -> 966 and 'A' (1366) is 683 exactly; halves go to even.
    ASSERT_EQ(DesignAdvance(d, U'W'), 1933);
    dev.selectFont(Request("Arial", -1024));
    EXPECT_EQ(dev.advance(U'W'), 966);
    // Bold picks the bold file.
    const Design bold = ReadDesign(TestFontPath("liberation2/LiberationSans-Bold.ttf"));
    dev.selectFont(Request("Arial", -92, true));
    EXPECT_EQ(dev.advance(U'a'), Scaled(DesignAdvance(bold, U'a'), 92, bold.upem));
}

TEST(FontFileMeasureDevice, CodesOf0x80To0x9FMeasureAsTheirWindows1252Characters) {
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Times New Roman", -92));
    const auto widths = dev.charWidths();
    ASSERT_TRUE(widths);
    for (int code = 0x20; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ((*widths)[size_t(code)], dev.advance(Cp1252ToUnicode(uchar(code))));
    }
    // The euro sign, the dagger and the em dash, not C1 controls.
    EXPECT_EQ((*widths)[0x80], dev.advance(U'\u20AC'));
    EXPECT_EQ((*widths)[0x86], dev.advance(U'\u2020'));
    EXPECT_EQ((*widths)[0x97], dev.advance(U'\u2014'));
    EXPECT_NE((*widths)[0x97], (*widths)[0x96]); // em dash wider than en dash
}

TEST(FontFileMeasureDevice, ExtentIsTheSumOfTheAdvances) {
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Arial", -92));
    const QString text = QStringLiteral("Größe € 1\t");
    int sum = 0;
    for (const QChar c : text)
        sum += *dev.advance(c.unicode());
    const auto e = dev.textExtent(text);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->width, sum);
    EXPECT_EQ(e->height, dev.metrics()->height);
    EXPECT_EQ(dev.textExtent(QString())->width, 0);
}

TEST(FontFileMeasureDevice, KerningNarrowsAKernedPair) {
    // At an em of 2048 pixels one design unit is one pixel.
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Arial", -2048));
    const auto kerned = dev.kernedWidths(u"AV");
    ASSERT_TRUE(kerned);
    ASSERT_EQ(kerned->size(), 2u);
    const int a = *dev.advance(U'A');
    const int v = *dev.advance(U'V');
    EXPECT_LT((*kerned)[0], a); // the pair's kerning is taken from the first
    EXPECT_EQ((*kerned)[1], v);
    EXPECT_LT((*kerned)[0] + (*kerned)[1], dev.textExtent(u"AV")->width);
    // A pair without kerning keeps the plain advances.
    EXPECT_EQ(dev.kernedWidths(u"HH"), (std::vector<int>{*dev.advance(U'H'), *dev.advance(U'H')}));
    // At the layout size the kerned width is smaller too.
    dev.selectFont(Request("Arial", -92));
    const auto small = dev.kernedWidths(u"AVA");
    ASSERT_TRUE(small);
    EXPECT_LT(std::accumulate(small->begin(), small->end(), 0), dev.textExtent(u"AVA")->width);
    // Ligatures stay apart: "fi" keeps a width for each letter.
    const auto fi = dev.kernedWidths(u"fi");
    ASSERT_TRUE(fi);
    EXPECT_EQ(*fi, (std::vector<int>{*dev.advance(U'f'), *dev.advance(U'i')}));
}

// A kerned run is as long as its design length (kerning included) scaled and
// rounded once: its letters do not each round on their own. "e" of the
// serif face is 909 of 2048 units, 44.4 pixels at an em of 100: ten of them
// rounded one by one would be 440 pixels, four short of the word. Each
// letter still takes its own advance within a pixel.
TEST(FontFileMeasureDevice, AKernedRunIsItsDesignLengthRoundedOnce) {
    struct Case {
        const char* font;
        const char* file;
        int em;
        const char16_t* text;
    };
    // clang-format off
    const Case cases[] = {
        {"Times New Roman", "liberation2/LiberationSerif-Regular.ttf", 100, u"eeeeeeeeee"},
        {"Times New Roman", "liberation2/LiberationSerif-Regular.ttf", 100, u"Gespr\u00e4chszeiten"},
        {"Times New Roman", "liberation2/LiberationSerif-Regular.ttf", 100, u"Lehrkr\u00e4ften"},
        {"Arial",           "liberation2/LiberationSans-Regular.ttf",   92, u"AVATAR"},
        {"Arial",           "liberation2/LiberationSans-Regular.ttf",   92, u"Wasser,"},
        {"Arial",           "liberation2/LiberationSans-Regular.ttf",   61, u"Tee"},
    };
    // clang-format on
    FontFileMeasureDevice dev;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.em) + " " + text.toStdString());
        const Design d = ReadDesign(TestFontPath(c.file));
        ASSERT_EQ(d.upem, 2048);
        // At an em of 2048 pixels a pixel is a design unit: the run's
        // kerned length in design units.
        dev.selectFont(Request(c.font, -2048));
        const auto design = dev.kernedWidths(text);
        ASSERT_TRUE(design);
        const int64_t units = std::accumulate(design->begin(), design->end(), int64_t(0));
        dev.selectFont(Request(c.font, -c.em));
        const auto widths = dev.kernedWidths(text);
        ASSERT_TRUE(widths);
        ASSERT_EQ(widths->size(), size_t(text.size()));
        EXPECT_EQ(std::accumulate(widths->begin(), widths->end(), 0), Scaled(units, c.em, d.upem));
        for (qsizetype i = 0; i < text.size(); ++i)
            EXPECT_LE(std::abs((*widths)[size_t(i)] - Scaled((*design)[size_t(i)], c.em, d.upem)),
                      1)
                << i;
    }
}

TEST(FontFileMeasureDevice, CharactersTheFileLacksComeFromTheFallbackChain) {
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Arial", -92));
    const Design dejavu = ReadDesign(DejaVuPath);
    // Arabic Alef is not in Liberation Sans; DejaVu Sans has it.
    EXPECT_FALSE(FontResolver::fileHasCharacter(SansPath, U'\u0627'));
    EXPECT_TRUE(dev.hasCharacter(U'\u0627'));
    EXPECT_EQ(dev.advance(U'\u0627'), Scaled(DesignAdvance(dejavu, U'\u0627'), 92, dejavu.upem));
    const auto widths = dev.kernedWidths(u"A\u0627");
    ASSERT_TRUE(widths);
    EXPECT_EQ((*widths)[0], dev.advance(U'A'));
    EXPECT_EQ((*widths)[1], dev.advance(U'\u0627'));
    // Thai is in none of the files: the missing glyph of the first.
    EXPECT_FALSE(dev.hasCharacter(U'\u0E01'));
    // An emoji from the colour font, as a surrogate pair: the second unit takes 0.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    EXPECT_TRUE(dev.hasCharacter(U'\U0001F600'));
    const auto emoji = dev.kernedWidths(smile);
    ASSERT_TRUE(emoji);
    ASSERT_EQ(emoji->size(), 2u);
    EXPECT_EQ((*emoji)[0], dev.advance(U'\U0001F600'));
    EXPECT_EQ((*emoji)[1], 0);
    EXPECT_EQ(dev.textExtent(smile)->width, dev.advance(U'\U0001F600'));
}

TEST(FontFileMeasureDevice, SymbolFontsReportTheSymbolCharacterSet) {
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Wingdings", -92));
    ASSERT_TRUE(dev.metrics());
    EXPECT_EQ(dev.metrics()->charset, SYMBOL_CHARSET);
    // Code 253 measures as the checked box it stands for.
    const Design dejavu = ReadDesign(DejaVuPath);
    EXPECT_EQ(dev.advance(253), Scaled(DesignAdvance(dejavu, U'\u2612'), 92, dejavu.upem));
    EXPECT_EQ(dev.charWidths()->at(253), dev.advance(253));
    EXPECT_EQ(dev.charWidths()->at(0x9F),
              Scaled(DesignAdvance(dejavu, U'\u2022'), 92, dejavu.upem));
    EXPECT_TRUE(dev.hasCharacter(195));
    dev.selectFont(Request("Symbol", -92));
    EXPECT_EQ(dev.metrics()->charset, SYMBOL_CHARSET);
    dev.selectFont(Request("Arial", -92));
    EXPECT_EQ(dev.metrics()->charset, ANSI_CHARSET);
    EXPECT_EQ(dev.advance(253), Scaled(DesignAdvance(ReadDesign(SansPath), U'\u00FD'), 92, 2048));
}

TEST(FontFileMeasureDevice, RightToLeftRunsAreReorderedAndShaped) {
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Tahoma", -92));
    // Hebrew "shalom": shown right to left.
    const QString shalom = QString::fromUtf8("שלום");
    const auto p = dev.placeRightToLeft(shalom);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->order, (std::vector<int>{3, 2, 1, 0}));
    int total = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p->widths[size_t(i)], dev.advance(shalom[i].unicode()));
        total += p->widths[size_t(i)];
    }
    // The caret before the first character stands at the right end.
    EXPECT_EQ(p->caretPositions,
              (std::vector<int>{total, total - p->widths[0], total - p->widths[0] - p->widths[1],
                                p->widths[3]}));

    // Digits inside right-to-left text keep their left-to-right order.
    const auto mixed = dev.placeRightToLeft(QString::fromUtf8("אב 12"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->order, (std::vector<int>{4, 3, 2, 0, 1}));
    EXPECT_EQ(mixed->caretPositions[3], 0); // "1" is leftmost, its caret at its left
    EXPECT_EQ(mixed->caretPositions[4], mixed->widths[3]);

    // Arabic lam and alef join into one cluster: the alef continues it.
    const auto lamAlef = dev.placeRightToLeft(QString::fromUtf8("لا"));
    ASSERT_TRUE(lamAlef);
    EXPECT_GT(lamAlef->widths[0], 0);
    EXPECT_EQ(lamAlef->widths[1], 0);
    EXPECT_EQ(lamAlef->order, (std::vector<int>{1, 0}));
}

TEST(FontFileMeasureDevice, HostileInputMeasuresWithoutACrash) {
    FontFileMeasureDevice dev;
    const Design d = ReadDesign(SansPath);
    dev.selectFont(Request("Arial", -92));
    const int missing = Scaled(DesignAdvance(d, 0xFFFF), 92, d.upem); // the missing glyph
    for (const char32_t ch :
         {char32_t(0xD800), char32_t(0xDC00), char32_t(0xFFFF), char32_t(0x10FFFF)}) {
        SCOPED_TRACE(unsigned(ch));
        EXPECT_FALSE(dev.hasCharacter(ch));
        EXPECT_EQ(dev.advance(ch), missing);
    }
    const QString lone =
        QString(QChar(u'a')) + QChar(0xD800) + QChar(u'b') + QChar(0xDC00) + QChar(0xFFFF);
    EXPECT_EQ(dev.kernedWidths(lone)->size(), size_t(lone.size()));
    EXPECT_EQ(dev.kernedWidths(lone)->at(1), missing);
    EXPECT_EQ(dev.placeRightToLeft(lone)->order.size(), size_t(lone.size()));
    EXPECT_EQ(dev.textExtent(lone)->width, *dev.advance(U'a') + *dev.advance(U'b') + 3 * missing);

    // Size 1 and huge sizes.
    dev.selectFont(Request("Arial", -1));
    EXPECT_EQ(dev.metrics()->ascent, 1);
    EXPECT_EQ(dev.metrics()->descent, 0);
    for (const int h : {-2000000000, INT_MIN, INT_MAX}) {
        dev.selectFont(Request("Arial", h));
        const auto m = dev.metrics();
        ASSERT_TRUE(m);
        EXPECT_GT(m->ascent, 0);
        EXPECT_GT(m->height, 0);
        EXPECT_GT(*dev.advance(U'W'), 0);
        EXPECT_GT(dev.textExtent(u"WWWW")->width, 0);
    }
    // A positive height is the cell height: ascent + descent come back as it.
    dev.selectFont(Request("Arial", 2288));
    EXPECT_EQ(dev.emHeight(), 2048);
    EXPECT_EQ(dev.metrics()->height, 2288);
}

TEST(FontFileMeasureDevice, FilesThatFailOrAreMissing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No file at all: no metrics (the caller makes them up), half-em widths.
    FontResolver nothing(dir.path());
    FontFileMeasureDevice none(600, 600, &nothing);
    none.selectFont(Request("Arial", -92));
    EXPECT_TRUE(none.selectedFiles().isEmpty());
    EXPECT_FALSE(none.metrics());
    EXPECT_EQ(none.advance(U'A'), 46);
    EXPECT_FALSE(none.hasCharacter(U'A'));
    EXPECT_EQ(none.charWidths()->at(65), 46);
    EXPECT_EQ(none.textExtent(u"AB")->width, 92);
    EXPECT_EQ(none.kernedWidths(u"AV"), (std::vector<int>{46, 46}));
    EXPECT_EQ(none.placeRightToLeft(u"\u05D0\u05D1")->order, (std::vector<int>{1, 0}));
    EXPECT_EQ(none.placeRightToLeft(u"AB")->order,
              (std::vector<int>{0, 1})); // Latin keeps its order

    // A broken Liberation Sans: the chain goes on to DejaVu Sans.
    ASSERT_TRUE(QDir(dir.path()).mkpath("liberation2"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("dejavu"));
    {
        QFile junk(dir.path() + "/liberation2/LiberationSans-Regular.ttf");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a font at all");
    }
    ASSERT_TRUE(QFile::copy(DejaVuPath, dir.path() + "/dejavu/DejaVuSans.ttf"));
    FontResolver broken(dir.path());
    FontFileMeasureDevice dev(600, 600, &broken);
    dev.selectFont(Request("Arial", -92));
    EXPECT_EQ(dev.selectedFiles(), QStringList({dir.path() + "/dejavu/DejaVuSans.ttf"}));
    const Design dejavu = ReadDesign(DejaVuPath);
    ASSERT_TRUE(dev.metrics());
    EXPECT_EQ(dev.metrics()->ascent, Scaled(dejavu.winAscent, 92, dejavu.upem));
    EXPECT_EQ(dev.advance(U'A'), Scaled(DesignAdvance(dejavu, U'A'), 92, dejavu.upem));
}

TEST(FontFileMeasureDevice, SelectingAgainReusesTheMeasuredFont) {
    FontFileMeasureDevice dev;
    dev.selectFont(Request("Arial", -92));
    const auto first = dev.charWidths();
    dev.selectFont(Request("Courier New", -92));
    const auto mono = dev.charWidths();
    ASSERT_TRUE(first && mono);
    EXPECT_NE(*first, *mono);
    EXPECT_EQ((*mono)['i'], (*mono)['W']); // monospaced
    dev.selectFont(Request("ARIAL", -92));
    EXPECT_EQ(dev.selectedFont().name, "ARIAL");
    EXPECT_EQ(dev.charWidths(), first);
}

TEST(FontFileMeasureDevice, KeptKernedRunsAnswerWhatAFreshDeviceShapes) {
    // Fonts that share texts, sizes or styles: a run kept for one must
    // never answer for another.
    const std::vector<MeasureFont> fonts = {
        Request("Arial", -92),       Request("Arial", -93),
        Request("Arial", -92, true), Request("Arial", -92, false, true),
        Request("Arial", -2048),     Request("Times New Roman", -92),
        Request("Courier New", -92), Request("Symbol", -92),
        Request("Arial", 120), // a cell height, not an em
    };
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const std::vector<QString> texts = {
        QStringLiteral("AVATAR"),
        QStringLiteral("Wasser,"),
        QStringLiteral("fi"),
        QStringLiteral("A\u0627"),
        smile,
        QStringLiteral("Tag"),
        QStringLiteral("T\u00e4ter"),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd"),
        QStringLiteral("a"),
    };
    FontFileMeasureDevice warm;
    // Twice over, fonts and texts interleaved: the second round is answered
    // from what the first kept.
    for (int round = 0; round < 2; ++round)
        for (const QString& text : texts)
            for (const MeasureFont& font : fonts) {
                warm.selectFont(font);
                const auto kept = warm.kernedWidths(text);
                FontFileMeasureDevice fresh;
                fresh.selectFont(font);
                const auto shaped = fresh.kernedWidths(text);
                ASSERT_TRUE(kept && shaped);
                EXPECT_EQ(*kept, *shaped)
                    << qPrintable(font.name) << " " << font.height << " " << font.bold
                    << font.italic << " " << qPrintable(text) << " round " << round;
            }
    // The same word at two sizes and in two faces gives different widths,
    // so the comparison above could tell them apart.
    warm.selectFont(fonts[0]);
    const auto at92 = warm.kernedWidths(u"AVATAR");
    warm.selectFont(fonts[4]);
    const auto at2048 = warm.kernedWidths(u"AVATAR");
    warm.selectFont(fonts[5]);
    const auto times = warm.kernedWidths(u"AVATAR");
    EXPECT_NE(at92, at2048);
    EXPECT_NE(at92, times);
}
