#include "image_fixture.h"

#include "engine/layout/metafile.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

TEST(Metafile, HeaderSizes) {
    MetafileHeader h;
    // The builder takes hundredths of a millimetre: 2540 are one inch, so 96 pixels at 96 dpi, and
    // 1270 are half an inch, so 48.
    ASSERT_TRUE(ReadMetafileHeader(EmfBytes(2540, 1270, {}), h));
    EXPECT_EQ(h.Kind, MetafileKind::Enhanced);
    EXPECT_EQ(h.MMWidth, 2540);
    EXPECT_EQ(h.MMHeight, 1270);
    EXPECT_EQ(h.Width, 96);
    EXPECT_EQ(h.Height, 48);
    EXPECT_EQ(MetafileExtension(h), "EMF");

    // 1440 units per inch: 2880 x 720 units are 2 x 0.5 inches.
    ASSERT_TRUE(ReadMetafileHeader(WmfBytes(2880, 720, 1440, {}), h));
    EXPECT_EQ(h.Kind, MetafileKind::Placeable);
    EXPECT_EQ(h.MMWidth, 5080);
    EXPECT_EQ(h.MMHeight, 1270);
    EXPECT_EQ(h.Width, 192);
    EXPECT_EQ(h.Height, 48);
    EXPECT_EQ(MetafileExtension(h), "WMF");

    EXPECT_FALSE(ReadMetafileHeader(WmfBytes(10, 10, 0, {}), h)) << "no units per inch";
    EXPECT_FALSE(ReadMetafileHeader(PngBytes(3, 3), h));
    // Sixty bytes end inside the 88-byte EMF header, so there is no complete header to read.
    EXPECT_FALSE(ReadMetafileHeader(EmfBytes(100, 100, {}).left(60), h));
}

TEST(Metafile, RecordWalk) {
    struct Case {
        const char* what;
        QByteArray data;
        MetafileContents want;
    };
    const QByteArray bitmapRecord(20, '\0');
    // The optional third value of an EMF record overrides the size it declares. A size of 0 would
    // never move a walker forward, 27 is no multiple of four, and 1 << 30 points far past the
    // data; each has to end the walk as damaged.
    const Case cases[] = {
        {"only a bitmap", EmfBytes(100, 100, {{81, bitmapRecord}}), MetafileContents::RasterOnly},
        {"nothing drawn", EmfBytes(100, 100, {}), MetafileContents::RasterOnly},
        {"a polyline", EmfBytes(100, 100, {{81, bitmapRecord}, {4, QByteArray(24, '\0')}}),
         MetafileContents::Drawing},
        {"a rectangle", EmfBytes(100, 100, {{43, QByteArray(16, '\0')}}),
         MetafileContents::Drawing},
        {"text", EmfBytes(100, 100, {{84, QByteArray(40, '\0')}}), MetafileContents::Drawing},
        {"16-bit polygon", EmfBytes(100, 100, {{86, QByteArray(12, '\0')}}),
         MetafileContents::Drawing},
        {"record size 0", EmfBytes(100, 100, {{81, bitmapRecord, 0}}), MetafileContents::Damaged},
        {"odd record size", EmfBytes(100, 100, {{81, bitmapRecord, 27}}),
         MetafileContents::Damaged},
        {"record past the end", EmfBytes(100, 100, {{81, bitmapRecord, 1 << 30}}),
         MetafileContents::Damaged},
        {"no end record", EmfBytes(100, 100, {{81, bitmapRecord}}, false),
         MetafileContents::Damaged},
        {"1 x 1 pixel", EmfBytes(26, 26, {}), MetafileContents::RasterOnly},
        {"WMF with a bitmap", WmfBytes(100, 100, 1440, {{0x0F43, 12}}),
         MetafileContents::RasterOnly},
        {"WMF with a polyline", WmfBytes(100, 100, 1440, {{0x0325, 5}}), MetafileContents::Drawing},
        {"WMF declaring a huge size", WmfBytes(32767, 32767, 1, {}), MetafileContents::RasterOnly},
        {"not a metafile", QByteArray("hello world, no header here"), MetafileContents::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WalkMetafileRecords(c.data), c.want);
    }
    // A WMF record whose size runs past the data.
    QByteArray wmf = WmfBytes(100, 100, 1440, {{0x0F43, 2}});
    // The placeable header takes 22 bytes and the standard header 18, so offset 40 is the size
    // field of the first record. It counts 16-bit words, so 1 << 29 claims a gigabyte.
    qToLittleEndian(uint32_t(1 << 29), wmf.data() + 22 + 18);
    EXPECT_EQ(WalkMetafileRecords(wmf), MetafileContents::Damaged);
}

TEST(Metafile, PlaceholderIsAFrameWithADiagonal) {
    kesto::platform::RecordingCanvas canvas;
    DrawMetafilePlaceholder(canvas, QRect(10, 20, 30, 40));
    const QStringList d =
        canvas.dump({kesto::platform::CanvasOp::Rectangle, kesto::platform::CanvasOp::Line});
    ASSERT_EQ(d.size(), 2);
    EXPECT_TRUE(d[0].startsWith("rect 10,20 30x40")) << d[0].toStdString();
    // The diagonal ends on the last pixel inside the frame: 10 + 30 - 1 is 39 and 20 + 40 - 1 is
    // 59.
    EXPECT_TRUE(d[1].contains("10,20") && d[1].contains("39,59")) << d[1].toStdString();
    EXPECT_EQ(canvas.saveDepth(), 0);

    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawMetafilePlaceholder(image);
    EXPECT_NE(image.pixel(0, 5), qRgb(255, 255, 255)) << "left edge";
    // Halfway across the 20 x 10 image the diagonal lies between rows 4 and 5, so either row may
    // carry it, depending on rounding.
    EXPECT_TRUE(image.pixel(10, 4) != qRgb(255, 255, 255) ||
                image.pixel(10, 5) != qRgb(255, 255, 255))
        << "diagonal";
    // At column 15 the diagonal is near row 7, so row 2 touches neither line nor frame and shows
    // that the frame is not filled.
    EXPECT_EQ(image.pixel(15, 2), qRgb(255, 255, 255)) << "inside";
}
