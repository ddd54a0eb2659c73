#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include "gui_app_env.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace kesto::platform;

namespace {

// A text run with the given advances and nothing else set.
TextRun TextAt(QPoint origin, const QString& text, std::vector<int> advances = {}) {
    TextRun run;
    run.origin = origin;
    run.text = text;
    run.advances = std::move(advances);
    return run;
}

Font Sans(int height) {
    Font f;
    f.name = TestSansFamily();
    f.height = height;
    return f;
}

} // namespace

TEST(CanvasText, RecordsTextWithTheFontInForce) {
    RecordingCanvas c(QSize(200, 100));
    Font f = Sans(20);
    ASSERT_FALSE(f.name.isEmpty());
    f.bold = true;
    f.underline = true;
    f.color = Qt::red;
    c.setFont(f);
    c.drawText(10, 30, QStringLiteral("1."));
    c.drawText(10, 30, QString()); // empty: nothing
    c.save();
    c.setFont(Sans(0));
    c.drawText(10, 30, QStringLiteral("x")); // no height: nothing
    c.restore();
    EXPECT_EQ(c.font(), f); // the font is part of the saved state
    c.drawText(-5, 7, QStringLiteral("\"b\""));
    // The font shows as the file drawn from and its pixel height.
    const QString font = QStringLiteral("font liberation2/LiberationSans-Bold.ttf px20 bu #ff0000");
    EXPECT_EQ(c.dump({CanvasOp::Text}),
              QStringList({QStringLiteral("text 10,30 \"1.\" ") + font,
                           QStringLiteral("text -5,7 \"\"b\"\" ") + font}));
    EXPECT_EQ(c.records().front().string(), QStringLiteral("1."));
}

TEST(CanvasText, MeasuresWithTheFontFile) {
    RecordingCanvas c;
    EXPECT_EQ(c.textWidth(QStringLiteral("abc")), c.textWidth(QStringLiteral("abc")));
    c.setFont(Sans(100));
    const int wide = c.textWidth(QStringLiteral("WWWW"));
    const int narrow = c.textWidth(QStringLiteral("iiii"));
    EXPECT_GT(wide, narrow);
    EXPECT_GT(narrow, 0);
    // Liberation Sans: "W" advances 1933 of 2048 units, so four at 100 px
    // are 377.5 px wide; the metrics round to whole pixels.
    EXPECT_NEAR(wide, 378, 2);
    EXPECT_EQ(c.textWidth(QString()), 0);
    c.setFont(Sans(50));
    EXPECT_NEAR(c.textWidth(QStringLiteral("WWWW")), wide / 2, 2);
    c.setFont(Sans(0));
    EXPECT_EQ(c.textWidth(QStringLiteral("WWWW")), 0);
    EXPECT_TRUE(c.records().empty()); // measuring draws nothing
}

TEST(CanvasText, PainterDrawsAboveTheBaseline) {
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        PainterCanvas c(img, 96, 96);
        Font f = Sans(30);
        f.color = Qt::blue;
        c.setFont(f);
        c.drawText(10, 40, QStringLiteral("HH"));
    }
    // The ink of capitals lies between the baseline and the cap height,
    // right of the start point, in the font colour.
    int inkAbove = 0, inkBelow = 0, inkLeft = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p == Qt::white) continue;
            EXPECT_GT(p.blue(), p.red()) << x << "," << y;
            if (y >= 41)
                ++inkBelow;
            else if (x < 10)
                ++inkLeft;
            else
                ++inkAbove;
        }
    EXPECT_GT(inkAbove, 50);
    EXPECT_EQ(inkBelow, 0);
    EXPECT_EQ(inkLeft, 0);
}

TEST(CanvasText, ReplayDrawsTheSameText) {
    RecordingCanvas rec;
    Font f = Sans(18);
    f.italic = true;
    rec.setFont(f);
    rec.drawText(3, 20, QStringLiteral("a)"));
    RecordingCanvas copy;
    rec.replay(copy);
    EXPECT_EQ(copy.dump(), rec.dump());
    EXPECT_EQ(copy.font(), f);
}

TEST(CanvasText, QtFontsUseTheFilesTheResolverPicks) {
    // Two Liberation releases are installed, both naming their family
    // "Liberation Sans": the font must be the very file the resolver picks.
    const struct {
        const char* name;
        bool bold;
        bool italic;
        const char* file;
    } cases[] = {
        {"Arial", false, false, "liberation2/LiberationSans-Regular.ttf"},
        {"Arial", true, false, "liberation2/LiberationSans-Bold.ttf"},
        {"MS Sans Serif", false, true, "liberation2/LiberationSans-Italic.ttf"},
        {"Times New Roman", true, true, "liberation2/LiberationSerif-BoldItalic.ttf"},
        {"Arial Narrow", false, false, "liberation/LiberationSansNarrow-Regular.ttf"},
        {"Calibri", false, false, "crosextra/Carlito-Regular.ttf"},
        {"Segoe UI", true, false, "dejavu/DejaVuSans-Bold.ttf"},
        {"No Such Font", false, false, "liberation2/LiberationSans-Regular.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Font f;
        f.name = QString::fromUtf8(c.name);
        f.height = 40;
        f.bold = c.bold;
        f.italic = c.italic;
        const QRawFont used = QRawFont::fromFont(ToQFont(f));
        const QRawFont file(TestFontPath(c.file), 40, QFont::PreferNoHinting);
        ASSERT_TRUE(used.isValid());
        ASSERT_TRUE(file.isValid());
        EXPECT_EQ(used.familyName(), file.familyName());
        EXPECT_EQ(used.styleName(), file.styleName());
        // The head table carries the file's revision and dates.
        EXPECT_EQ(used.fontTable("head"), file.fontTable("head"));
    }
}

TEST(CanvasText, SymbolFontCodesAreMeasuredAsTheirCharacters) {
    RecordingCanvas c;
    Font f;
    f.name = QStringLiteral("Wingdings");
    f.height = 60;
    c.setFont(f);
    const int checked = c.textWidth(QString(QChar(253)));
    f.name = QStringLiteral("Tahoma");
    c.setFont(f);
    EXPECT_EQ(checked, c.textWidth(QString(QChar(0x2612))));
    EXPECT_NE(checked, c.textWidth(QString(QChar(253))));
}

namespace {

QImage White(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The columns holding ink (any pixel darker than light grey), grouped into
// stretches of adjacent columns: their left edges.
std::vector<int> InkStarts(const QImage& img) {
    std::vector<int> starts;
    bool before = false;
    for (int x = 0; x < img.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y)
            ink = qGray(img.pixel(x, y)) < 160;
        if (ink && !before) starts.push_back(x);
        before = ink;
    }
    return starts;
}

// The bounding box of the ink.
QRect InkBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(CanvasText, RunsRecordTheirPlacementAndState) {
    struct Case {
        const char* name;
        void (*draw)(Canvas&);
        QString line;
    };
    const Case cases[] = {
        {"advances as given",
         [](Canvas& c) {
             c.drawTextRun(TextAt(QPoint(10, 20), QStringLiteral("ab"), {7, 9}));
         },
         "text 10,20 \"ab\" font liberation2/LiberationSans-Regular.ttf px20 #000000 dx 7,9"},
        {"right and top alignment, opaque background in the brush colour",
         [](Canvas& c) {
             c.setTextAlign({TextAlignH::Right, TextAlignV::Top});
             c.setBackgroundMode(BackgroundMode::Opaque);
             c.setBrush({Qt::yellow, BrushStyle::Solid});
             c.drawText(50, 5, QStringLiteral("x"));
         },
         "text 50,5 \"x\" font liberation2/LiberationSans-Regular.ttf px20 #000000 right top "
         "opaque #ffff00"},
        {"opaque rectangle, outline and orientation",
         [](Canvas& c) {
             Font f = c.font();
             f.orientation = 900;
             f.italic = true;
             c.setFont(f);
             c.setPen({Qt::red, 1, PenStyle::Solid});
             TextRun run = TextAt(QPoint(1, 2), QStringLiteral("o"));
             run.opaqueRect = QRect(0, 0, 20, 25);
             run.outline = true;
             c.drawTextRun(run);
         },
         "text 1,2 \"o\" font liberation2/LiberationSans-Italic.ttf px20 i #000000 o900 rect "
         "0,0 20x25 #ffffff outline pen #ff0000 w1 solid"},
        {"right-to-left runs are shaped: their advances do not apply",
         [](Canvas& c) {
             TextRun run = TextAt(QPoint(0, 30), QString::fromUtf8("שלום"), {1, 1, 1, 1});
             run.rightToLeft = true;
             c.drawTextRun(run);
         },
         QString::fromUtf8("text 0,30 \"שלום\" font liberation2/LiberationSans-Regular.ttf "
                           "px20 #000000 rtl")},
        {"the file of a mapped name",
         [](Canvas& c) {
             Font f = c.font();
             f.name = QStringLiteral("Courier New");
             f.bold = true;
             c.setFont(f);
             c.drawText(0, 0, QStringLiteral("c"));
         },
         "text 0,0 \"c\" font liberation2/LiberationMono-Bold.ttf px20 b #000000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingCanvas c;
        c.setFont(Sans(20));
        k.draw(c);
        EXPECT_EQ(c.dump(), QStringList({k.line}));
        RecordingCanvas copy;
        c.replay(copy);
        EXPECT_EQ(copy.dump({CanvasOp::Text}), c.dump());
    }
}

TEST(CanvasText, GlyphsStandWhereTheAdvancesSay) {
    // One "I" alone shows where its ink starts relative to its origin; in a
    // run with advances 30, 50 and 10 each glyph's ink starts that much
    // further on, whatever the font's own advances are.
    QImage one = White(200, 60), run = White(200, 60);
    {
        PainterCanvas c(one, 96, 96);
        c.setFont(Sans(30));
        c.drawText(10, 40, QStringLiteral("I"));
        PainterCanvas r(run, 96, 96);
        r.setFont(Sans(30));
        r.drawTextRun(TextAt(QPoint(10, 40), QStringLiteral("III"), {30, 50, 10}));
    }
    const std::vector<int> single = InkStarts(one);
    ASSERT_EQ(single.size(), 1u);
    const int lsb = single[0] - 10;
    EXPECT_EQ(InkStarts(run), (std::vector<int>{10 + lsb, 40 + lsb, 90 + lsb}));
    // Missing advances are the font's own; the measured width agrees.
    QImage natural = White(200, 60);
    {
        PainterCanvas c(natural, 96, 96);
        c.setFont(Sans(30));
        const std::vector<int> adv = c.textAdvances(QStringLiteral("III"));
        ASSERT_EQ(adv.size(), 3u);
        EXPECT_EQ(c.textWidth(QStringLiteral("III")), adv[0] + adv[1] + adv[2]);
        c.drawTextRun(TextAt(QPoint(10, 40), QStringLiteral("III"), {adv[0]}));
        EXPECT_EQ(InkStarts(natural),
                  (std::vector<int>{10 + lsb, 10 + adv[0] + lsb, 10 + adv[0] + adv[1] + lsb}));
    }
}

TEST(CanvasText, AlignmentAndBackgroundMode) {
    QImage img = White(200, 100);
    int width = 0;
    {
        PainterCanvas c(img, 96, 96);
        c.setFont(Sans(30));
        width = c.textWidth(QStringLiteral("HH"));
        c.setTextAlign({TextAlignH::Right, TextAlignV::Top});
        c.drawText(150, 10, QStringLiteral("HH"));
        // Opaque: the character cell filled with the brush colour first.
        c.setTextAlign({});
        c.setBackgroundMode(BackgroundMode::Opaque);
        c.setBrush({Qt::yellow, BrushStyle::Solid});
        Font f = Sans(30);
        f.color = Qt::blue;
        c.setFont(f);
        c.drawText(10, 90, QStringLiteral("-"));
    }
    // Right and top: the ink ends before x 150 and starts below y 10.
    const QRect ink = InkBox(img.copy(0, 0, 200, 50));
    EXPECT_LE(ink.right(), 149);
    EXPECT_GE(ink.left(), 150 - width);
    EXPECT_GT(ink.top(), 10);
    EXPECT_LT(ink.top(), 20);
    // The yellow cell reaches above the baseline by the ascent (27 of 30 px
    // for Liberation Sans) and below it by the descent.
    EXPECT_EQ(img.pixelColor(11, 64), QColor(Qt::yellow));
    EXPECT_EQ(img.pixelColor(11, 62), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(11, 95), QColor(Qt::yellow));
}

TEST(CanvasText, OrientationTurnsTheBaseline) {
    QImage img = White(120, 120);
    {
        PainterCanvas c(img, 96, 96);
        Font f = Sans(30);
        f.orientation = 900; // reads upwards
        c.setFont(f);
        c.drawText(60, 100, QStringLiteral("HHH"));
    }
    const QRect ink = InkBox(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_LE(ink.right(), 60);   // the glyphs stand left of the turned baseline
    EXPECT_LE(ink.bottom(), 100); // and run up from the origin
}

TEST(CanvasText, OutlineTextStrokesTheGlyphs) {
    QImage filled = White(120, 80), outline = White(120, 80);
    {
        PainterCanvas c(filled, 96, 96);
        c.setFont(Sans(70));
        c.drawText(10, 70, QStringLiteral("O"));
        PainterCanvas o(outline, 96, 96);
        o.setFont(Sans(70));
        o.setPen({Qt::red, 1, PenStyle::Solid});
        TextRun run = TextAt(QPoint(10, 70), QStringLiteral("O"));
        run.outline = true;
        o.drawTextRun(run);
    }
    int filledInk = 0, outlineInk = 0, red = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            filledInk += filled.pixel(x, y) != qRgb(255, 255, 255);
            const QColor p = outline.pixelColor(x, y);
            if (p == Qt::white) continue;
            ++outlineInk;
            red += p.red() > 200 && p.green() < 100;
        }
    EXPECT_EQ(InkBox(outline).adjusted(-2, -2, 2, 2).contains(InkBox(filled)), true);
    EXPECT_GT(outlineInk, 50);
    EXPECT_LT(outlineInk, filledInk); // the stroke of the "O" is hollow
    EXPECT_EQ(red, outlineInk);
}

TEST(CanvasText, FallbackAndHostileCharactersNeverCrash) {
    QImage img = White(300, 60);
    PainterCanvas c(img, 96, 96);
    c.setFont(Sans(20));
    // A character the first file lacks comes from the chain, one nobody has
    // shows the missing-glyph box; lone surrogates are characters too.
    const QString text = QString(QChar(0x2612)) + QChar(0xD800) + QStringLiteral("a") +
                         QChar(0xDC00) + QString::fromUcs4(U"\U0010FFFD");
    c.drawText(5, 40, text);
    c.drawTextRun(TextAt(QPoint(5, 40), text, {1, 2, 3})); // fewer advances than characters
    c.drawTextRun(TextAt(QPoint(5, 40), QStringLiteral("x"), {5, 6, 7})); // more
    EXPECT_FALSE(InkBox(img).isEmpty());
    EXPECT_EQ(c.textAdvances(text).size(), size_t(text.size()));
}

TEST(CanvasText, RightToLeftRunsAreReorderedFromTheOrigin) {
    // Hebrew letters do not join: the shaped run of "אב" looks like the
    // left-to-right run of "בא".
    QImage rtl = White(120, 50), ltr = White(120, 50);
    int width = 0;
    {
        PainterCanvas r(rtl, 96, 96);
        r.setFont(Sans(30));
        TextRun run = TextAt(QPoint(20, 40), QString::fromUtf8("אב"));
        run.rightToLeft = true;
        r.drawTextRun(run);
        PainterCanvas l(ltr, 96, 96);
        l.setFont(Sans(30));
        l.drawText(20, 40, QString::fromUtf8("בא"));
        width = l.textWidth(QString::fromUtf8("בא"));
    }
    const QRect a = InkBox(rtl), b = InkBox(ltr);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_GE(a.left(), 20);
    EXPECT_LE(a.right(), 20 + width + 1);
    EXPECT_NEAR(a.left(), b.left(), 2);
    EXPECT_NEAR(a.right(), b.right(), 2);
    const std::vector<int> sa = InkStarts(rtl), sb = InkStarts(ltr);
    ASSERT_EQ(sa.size(), sb.size());
    for (size_t i = 0; i < sa.size(); ++i)
        EXPECT_NEAR(sa[i], sb[i], 2) << i;
}

TEST(CanvasText, SymbolFontCodesAreDrawnAsTheirCharacters) {
    QImage symbol = White(100, 60), direct = White(100, 60);
    {
        PainterCanvas s(symbol, 96, 96);
        Font f;
        f.name = QStringLiteral("Wingdings");
        f.height = 40;
        s.setFont(f);
        s.drawText(10, 45, QString(QChar(253))); // the checked box
        PainterCanvas d(direct, 96, 96);
        f.name = QStringLiteral("Tahoma");
        d.setFont(f);
        d.drawText(10, 45, QString(QChar(0x2612)));
    }
    EXPECT_FALSE(InkBox(symbol).isEmpty());
    EXPECT_EQ(symbol, direct);
}

TEST(CanvasText, PdfEmbedsTheFontOnceInsteadOfOutlines) {
    // Many runs in two sizes: the PDF carries the font as an embedded font
    // program, not every glyph as a path, so it stays small.
    const QString path = QDir::temp().filePath(QStringLiteral("kesto_canvas_font_test.pdf"));
    QFile::remove(path);
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        PainterCanvas c(writer, CanvasOutput::Pdf);
        for (int line = 0; line < 120; ++line) {
            c.setFont(Sans(line % 2 ? 60 : 80));
            c.drawText(
                100, 100 + line * 50,
                QStringLiteral("Die Schülerinnen und Schüler übten Größen und Maße %1").arg(line));
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.contains("/FontFile2") || pdf.contains("/FontFile3")) << pdf.size();
    // Outlines of 120 lines of text would take far more than this.
    EXPECT_LT(pdf.size(), 200000);
    file.close();
    QFile::remove(path);
}

TEST(CanvasText, CombiningAccentsStandOverTheirLetters) {
    // A letter and a combining accent after it, with the advances the
    // layout gives them (the accent none of its own): the middle of the
    // accent's ink, above the letter's, stands over the letter's ink, and
    // the character after them stays where the letter's advance puts it.
    struct Case {
        const char* name;
        QString text;
    } const cases[] = {
        {"tilde drawn from the pen", QStringLiteral("e\u0303x")},
        {"circumflex drawn round the pen", QStringLiteral("a\u0302x")},
        {"acute drawn back over the letter", QStringLiteral("e\u0301x")},
        {"two accents on one letter", QStringLiteral("e\u0302\u0303x")},
    };
    const auto columns = [](const QImage& img, int fromY, int toY) {
        int left = INT_MAX, right = -1;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::pair(left, right);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QImage letter = White(200, 120), run = White(200, 120), plain = White(200, 120);
        std::vector<int> advances;
        {
            PainterCanvas c(letter, 96, 96);
            c.setFont(Sans(60));
            c.drawText(10, 100, k.text.left(1));
            PainterCanvas r(run, 96, 96);
            r.setFont(Sans(60));
            const int letterAdvance = r.textAdvances(k.text.left(1))[0];
            advances.assign(size_t(k.text.size()), 0);
            advances[0] = letterAdvance;
            advances.back() = r.textAdvances(QStringLiteral("x"))[0];
            r.drawTextRun(TextAt(QPoint(10, 100), k.text, advances));
            PainterCanvas p(plain, 96, 96);
            p.setFont(Sans(60));
            p.drawTextRun(TextAt(QPoint(10, 100), k.text.left(1) + QLatin1Char('x'),
                                 {advances.front(), advances.back()}));
        }
        // The letter reaches up to row `top`; the accent lies above it.
        int top = 0;
        while (top < letter.height() && columns(letter, top, top + 1).second < 0)
            ++top;
        const auto [left, right] = columns(letter, top, letter.height());
        const auto [accentLeft, accentRight] = columns(run, 0, top - 2);
        ASSERT_GE(accentRight, 0) << "no accent drawn";
        const int middle = (accentLeft + accentRight) / 2;
        EXPECT_GE(middle, left) << left << ".." << right;
        EXPECT_LE(middle, right) << left << ".." << right;
        // The "x" after them stands where it stands without the accent.
        EXPECT_EQ(columns(run, top + 4, run.height()), columns(plain, top + 4, plain.height()));
    }
}
