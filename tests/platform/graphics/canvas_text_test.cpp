#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include "gui_app_env.h"
#include "qt_printers.h"

#include <QRawFont>

#include <gtest/gtest.h>

using namespace kesto::platform;

namespace {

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
    EXPECT_EQ(c.records().front().string, QStringLiteral("1."));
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
            if (y >= 41) ++inkBelow;
            else if (x < 10) ++inkLeft;
            else ++inkAbove;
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
