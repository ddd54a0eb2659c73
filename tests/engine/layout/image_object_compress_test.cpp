/*
 * Recompresses pictures held by picture objects and checks what becomes of their bytes, extension
 * and graphic kind. A picture comes in either as file bytes read from a stream or as a bitmap
 * handed over already decoded, and the later calls treat the two differently. Handed-over bitmaps
 * turn into PNG or JPEG data, files named as PNG, JPEG or GIF keep their bytes, and metafiles
 * survive. The results are read back through the PNG chunk reader, the JPEG header reader and Qt's
 * own decoder.
 */
#include "image_fixture.h"

#include "engine/layout/image_codecs.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

class ImageCompressTest : public ::testing::Test {
protected:
    ImageCompressTest() { doc.MakeRTFProps(); }
    std::unique_ptr<TWPOImage> Loaded(const QByteArray& bytes, const QString& ext) {
        auto img = std::make_unique<TWPOImage>(&doc);
        img->SetFileExtension(ext);
        // QBuffer needs an array it may write to, so the constant input is copied first. Copy and
        // buffer both end with this call, once the load is done.
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        img->LoadFromStream(&b);
        return img;
    }
    std::unique_ptr<TWPOImage> Bitmap(const QImage& image) {
        auto img = std::make_unique<TWPOImage>(&doc);
        img->AssignBitmap(image);
        return img;
    }
    // Declared before doc, so the units are started before the document is built and shut down
    // after it is gone.
    ImageUnits units;
    TWPRTFDataCollectionBase doc;
};

QImage Indexed(int colours, QImage::Format format = QImage::Format_Indexed8) {
    QImage img(23, 7, format);
    QList<QRgb> table;
    // Only entry 0 is white; entry 3, for example, is (3, 252, 21). White thus marks one index,
    // which the pixel comparison relies on.
    for (int i = 0; i < colours; ++i)
        table << (i == 0 ? qRgb(255, 255, 255) : qRgb(i, 255 - i, (i * 7) & 255));
    img.setColorTable(table);
    // The indexes start at 0 in the top left corner and reach 22 * 3 + 6 = 72, so 200 colours are
    // not all used while 16 and 2 wrap around. A width of 23 leaves the last byte of a row partly
    // filled at 4 bits and at 1 bit.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, uint((x * 3 + y) % colours));
    return img;
}

} // namespace

TEST_F(ImageCompressTest, EncodedPicturesStayAsTheyAre) {
    for (const char* ext : {"jpg", "PNG", "gif", "JPEG"}) {
        SCOPED_TRACE(ext);
        // The bytes are a PNG under all four names, so the jpg rounds show that data is kept even
        // where name and contents disagree.
        const QByteArray data = PngBytes(6, 6);
        auto img = Loaded(data, ext);
        img->Compress();
        EXPECT_EQ(img->StoredData(), data);
        EXPECT_EQ(img->FileExtension(), ext);
        QString e = ext;
        QByteArray out;
        // Starts as false, so the true expected below has to come from the call.
        bool keep = false;
        img->CompressEx(e, out, keep, true, 200);
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(keep);
    }
}

TEST_F(ImageCompressTest, BitmapsBecomePngOrJpeg) {
    struct Case {
        const char* what;
        QImage image;
        QString ext;
        int pngType; // 0: JPEG
        int pngBits;
    };
    // Pictures without a palette become JPEG, those with one become PNG. The 200-entry palette
    // comes out as true colour with 8 bits per sample, while 16 and 2 entries stay palette
    // pictures of 4 and 1 bits.
    const Case cases[] = {
        {"24-bit", TwoColourImage(20, 10, 96, QImage::Format_RGB888), "JPEG", 0, 0},
        {"32-bit", TwoColourImage(20, 10, 96, QImage::Format_ARGB32), "JPEG", 0, 0},
        {"8-bit", Indexed(200), "PNG", 2, 8},
        {"4-bit", Indexed(16), "PNG", 3, 4},
        {"1-bit", Indexed(2).convertToFormat(QImage::Format_Mono), "PNG", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = Bitmap(c.image);
        img->Compress();
        EXPECT_EQ(img->FileExtension(), c.ext);
        const QByteArray data = img->StoredData();
        EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::Bitmap) << "the picture stays";
        // JPEG changes pixel values, so only the size is compared for these cases.
        if (c.pngType == 0) {
            JpegHeader h;
            ASSERT_TRUE(ReadJpegHeader(data, h));
            EXPECT_EQ(QSize(h.Width, h.Height), c.image.size());
            continue;
        }
        const std::vector<PngChunk> chunks = PngChunks(data);
        ASSERT_FALSE(chunks.empty());
        // The first chunk is the PNG header: width and height fill bytes 0 to 7, then byte 8 is
        // the bit depth, 9 the colour type and 12 the interlace method.
        EXPECT_EQ(uint8_t(chunks[0].Data[8]), c.pngBits);
        EXPECT_EQ(uint8_t(chunks[0].Data[9]), c.pngType);
        EXPECT_EQ(uint8_t(chunks[0].Data[12]), 1) << "interlaced";
        EXPECT_TRUE(std::any_of(chunks.begin(), chunks.end(),
                                [](const PngChunk& k) { return k.Type == "tRNS"; }));
        EXPECT_EQ(PngCompressedText(data, kImagePngMadeUsingKey),
                  QByteArray(kImagePngMadeUsingText));
        EXPECT_EQ(PngCompressedText(data, kImagePngWebsiteKey), QByteArray(kImagePngWebsiteText));
        // Every pixel comes back, white as the transparent colour.
        const QImage back = QImage::fromData(data).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), c.image.size());
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb want = c.image.pixel(x, y);
                if (want == qRgb(255, 255, 255))
                    ASSERT_EQ(qAlpha(back.pixel(x, y)), 0);
                else
                    ASSERT_EQ(back.pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST_F(ImageCompressTest, CompressOnTheFlyKeepsTheExtension) {
    auto img = Bitmap(Indexed(200));
    img->SetFileExtension("bmp");
    // Afterwards the extension says bmp while the stored bytes are a PNG, so the name alone does
    // not tell the format here.
    img->CompressOnTheFly("BMP", false);
    EXPECT_EQ(img->FileExtension(), "bmp");
    EXPECT_TRUE(LooksLikePng(img->StoredData()));
}

TEST_F(ImageCompressTest, DecodedOnlyPicturesBecomeJpegAt200Dpi) {
    // 96 x 48 pixels at 96 dpi: one inch by half an inch, 200 x 100 at 200 dpi.
    auto img = Loaded(BmpBytes(24, 96, 48), "bmp");
    // Loading the BMP gives no graphic of its own kind; the Jpeg kind seen below therefore comes
    // from Compress.
    ASSERT_EQ(img->GraphicKind(), TWPImageGraphicKind::None);
    img->Compress();
    EXPECT_EQ(img->FileExtension(), "JPG");
    EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::Jpeg);
    JpegHeader h;
    ASSERT_TRUE(ReadJpegHeader(img->StoredData(), h));
    EXPECT_EQ(h.Width, 200);
    EXPECT_EQ(h.Height, 100);
    EXPECT_EQ(img->GraphicBytes(), img->StoredData());
    EXPECT_EQ(img->CurrentExt(), "JPG");

    // Without a resolution only BMP data is converted, at its own size.
    for (const char* ext : {"bmp", ""}) {
        SCOPED_TRACE(ext);
        auto raw = Loaded(BmpBytes(24, 30, 20), ext);
        QString e = ext;
        QByteArray out;
        bool keep = false;
        // With a resolution of 0 nothing is scaled: at 200 dpi these 30 x 20 pixels would grow to
        // about 63 x 42.
        raw->CompressEx(e, out, keep, false, 0);
        EXPECT_EQ(e, "JPG");
        ASSERT_TRUE(ReadJpegHeader(raw->StoredData(), h));
        EXPECT_EQ(QSize(h.Width, h.Height), QSize(30, 20));
    }
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    auto tiff = Loaded(QByteArray("II*\0 not decodable", 18), "tif");
    const QByteArray before = tiff->StoredData();
    QString e = "tif";
    QByteArray out;
    bool keep = false;
    tiff->CompressEx(e, out, keep, false, 0);
    EXPECT_EQ(tiff->StoredData(), before);
    tiff->CompressEx(e, out, keep, false, 200);
    EXPECT_EQ(tiff->StoredData(), before) << "nothing decodable: the data stays";
}

TEST_F(ImageCompressTest, MetafilesAreKept) {
    // Record 81 alone counts as raster only; records 4 and 84 make the other file a drawing.
    const QByteArray raster = EmfBytes(2540, 2540, {{81, QByteArray(20, '\0')}});
    const QByteArray drawing =
        EmfBytes(2540, 2540, {{4, QByteArray(24, '\0')}, {84, QByteArray(8, '\0')}});
    auto r = Loaded(raster, "emf");
    auto d = Loaded(drawing, "EMF");
    EXPECT_TRUE(r->MetafileIsRasterOnly());
    EXPECT_FALSE(d->MetafileIsRasterOnly());
    for (bool metafilesToo : {false, true}) {
        SCOPED_TRACE(metafilesToo);
        QString e = "EMF";
        QByteArray out;
        // Starts as true, so the round with metafilesToo set proves that the call clears it, even
        // though it delivers no output.
        bool keep = true;
        d->CompressEx(e, out, keep, metafilesToo, 200);
        EXPECT_TRUE(out.isEmpty()) << "no player: no raster of a placeholder";
        EXPECT_EQ(keep, !metafilesToo);
    }
    d->CompressWMFToo();
    EXPECT_EQ(d->GraphicKind(), TWPImageGraphicKind::Metafile);
    EXPECT_EQ(d->GraphicBytes(), drawing);
    EXPECT_FALSE(d->HasStoredData());
}
