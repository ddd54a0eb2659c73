#include "platform/graphics/painter_canvas.h"

#include "gui_app_env.h"

#include <QFile>
#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kesto::platform;

// Emoji come from a colour bitmap font (PNG pictures at one size of 109
// pixels); they are drawn at any size the text has, on the screen, on
// printers and into PDF files.

namespace {

const char* const EmojiFile = "noto/NotoColorEmoji.ttf";

Font Emoji(int height) {
    Font f;
    f.name = QStringLiteral("Segoe UI Emoji");
    f.height = height;
    return f;
}

QString Smile() {
    return QString::fromUtf16(u"\U0001F600");
}

// The smiling face as Qt draws it with the font of the database, its pen
// position at the given point on the baseline.
QImage Reference(QSize size, int px, QPoint pen) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    const int id = QFontDatabase::addApplicationFont(TestFontPath(EmojiFile));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return img;
    QFont f(families.front());
    f.setPixelSize(px);
    f.setStyleStrategy(QFont::NoFontMerging);
    QPainter p(&img);
    p.setFont(f);
    p.drawText(pen, Smile());
    return img;
}

// The bounding box of all pixels that are not white, and how many of them
// are the face's yellow.
struct Ink {
    QRect box;
    int yellow = 0;
};
Ink InkOf(const QImage& img) {
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if ((p & 0xffffff) == 0xffffff) continue;
            ink.box |= QRect(x, y, 1, 1);
            if (qRed(p) > 200 && qGreen(p) > 150 && qBlue(p) < 110) ++ink.yellow;
        }
    return ink;
}

bool HaveEmojiFont() {
    return QFile::exists(TestFontPath(EmojiFile));
}

} // namespace

TEST(ColorFontCanvas, EmojiKeepTheirMeasuredPlaceAndSizeAtEverySize) {
    if (!HaveEmojiFont()) GTEST_SKIP() << "no colour emoji font";
    // Below, at, and above the font's own size, left-to-right runs and
    // shaped right-to-left runs alike.
    for (const bool rightToLeft : {false, true})
        for (const int px : {7, 12, 16, 20, 23, 48, 96, 108, 109, 110, 136, 250}) {
            SCOPED_TRACE(testing::Message() << px << " px" << (rightToLeft ? " rtl" : ""));
            QImage img(px * 2 + 40, px * 2 + 40, QImage::Format_RGB32);
            img.fill(Qt::white);
            const QPoint pen(20, 20 + px);
            {
                PainterCanvas c(img, 96, 96);
                c.setFont(Emoji(px));
                TextRun run;
                run.origin = pen;
                run.text = Smile();
                run.rightToLeft = rightToLeft;
                c.drawTextRun(run);
            }
            const Ink ink = InkOf(img);
            ASSERT_FALSE(ink.box.isEmpty());
            // The face is yellow, not a missing-glyph box in the text colour.
            EXPECT_GT(ink.yellow, px * px / 8);
            const QRect want = InkOf(Reference(img.size(), px, pen)).box;
            ASSERT_FALSE(want.isEmpty());
            const int slack = std::max(1, px / 50);
            EXPECT_NEAR(ink.box.left(), want.left(), slack);
            EXPECT_NEAR(ink.box.top(), want.top(), slack);
            EXPECT_NEAR(ink.box.right(), want.right(), slack);
            EXPECT_NEAR(ink.box.bottom(), want.bottom(), slack);
        }
}

TEST(ColorFontCanvas, EmojiShowInPdfAsPictures) {
    if (!HaveEmojiFont()) GTEST_SKIP() << "no colour emoji font";
    // A PDF has no colour bitmap fonts: an embedded one shows nothing.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("emoji.pdf"));
    {
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        PainterCanvas c(pdf, CanvasOutput::Pdf);
        int y = 200;
        for (const bool rightToLeft : {false, true})
            for (const int px : {12, 50, 109, 300}) {
                c.setFont(Emoji(px));
                TextRun run;
                run.origin = QPoint(100, y += px + 20);
                run.text = Smile();
                run.rightToLeft = rightToLeft;
                c.drawTextRun(run);
            }
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // One picture of the glyph, used eight times; no font file of 10 MB.
    EXPECT_GE(bytes.count("/Subtype /Image"), 1);
    EXPECT_EQ(bytes.count("FontFile2"), 0);
    EXPECT_LT(bytes.size(), 1 << 20);
}
