#include "image_fixture.h"

#include "engine/layout/image_codecs.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace verbora;
using namespace verbora::testing;

TEST(ImageCodecs, PngOptionsReachTheFile) {
    PngWriteOptions o;
    o.ColorType = PngColorType::Truecolor16;
    o.Interlaced = true;
    o.TransparentColor = qRgb(255, 255, 255);
    o.CompressedTexts = {{"Made using", "Verbora\xAE"}, {"Website", "https://x"}};
    o.MaxIdatSize = 100; // raised to 65535
    const QImage source = TwoColourImage(300, 300);
    const QByteArray png = EncodePng(source, o);
    const std::vector<PngChunk> chunks = PngChunks(png);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].Type, "IHDR");
    EXPECT_EQ(uint8_t(chunks[0].Data[8]), 16);  // bits a sample
    EXPECT_EQ(uint8_t(chunks[0].Data[9]), 2);   // truecolour
    EXPECT_EQ(uint8_t(chunks[0].Data[12]), 1);  // Adam7
    bool trns = false;
    for (const PngChunk& c : chunks) {
        if (c.Type == "tRNS") {
            trns = true;
            EXPECT_EQ(c.Data, QByteArray("\xff\xff\xff\xff\xff\xff", 6));
        }
        if (c.Type == "IDAT") {
            EXPECT_LE(c.Data.size(), 65535);
        }
    }
    EXPECT_TRUE(trns);
    EXPECT_EQ(PngCompressedText(png, "Made using"), QByteArray("Verbora\xAE"));
    EXPECT_EQ(PngCompressedText(png, "Website"), QByteArray("https://x"));
    // The picture survives: the left half red, the right blue.
    const QImage back = DecodePngWithLibpng(png);
    ASSERT_EQ(back.size(), source.size());
    EXPECT_EQ(back.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(back.pixel(290, 290), qRgb(0, 0, 255));
}

TEST(ImageCodecs, PalettePngKeepsTheColourTable) {
    struct Case {
        int bits;
        QImage image;
    };
    QImage mono(17, 5, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 128)});
    mono.fill(0);
    mono.setPixel(3, 2, 1);
    QImage four(9, 4, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 16; ++i)
        table << qRgb(i * 16, 255 - i * 16, 7);
    table[5] = qRgb(255, 255, 255);
    four.setColorTable(table);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            four.setPixel(x, y, uint((x + y) % 16));
    const Case cases[] = {{1, mono.convertToFormat(QImage::Format_Indexed8)}, {4, four}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        PngWriteOptions o;
        o.ColorType = PngColorType::Palette;
        o.PaletteBits = c.bits;
        o.TransparentColor = qRgb(255, 255, 255);
        const QByteArray png = EncodePng(c.image, o);
        const std::vector<PngChunk> chunks = PngChunks(png);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(uint8_t(chunks[0].Data[8]), c.bits);
        EXPECT_EQ(uint8_t(chunks[0].Data[9]), 3);
        QImage back = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), c.image.size());
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb want = c.image.color(c.image.pixelIndex(x, y));
                // White is the transparent colour.
                if (want == qRgb(255, 255, 255))
                    ASSERT_EQ(qAlpha(back.pixel(x, y)), 0) << x << "," << y;
                else
                    ASSERT_EQ(back.pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST(ImageCodecs, PngOfNothingIsRefused) {
    EXPECT_THROW(EncodePng(QImage(), PngWriteOptions{}), kesto::platform::EWPException);
}

TEST(ImageCodecs, JpegKeepsGreyAndSize) {
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey);
        QImage img = TwoColourImage(40, 30);
        if (grey) img = img.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray jpeg = EncodeJpeg(img);
        JpegHeader h;
        ASSERT_TRUE(ReadJpegHeader(jpeg, h));
        EXPECT_EQ(h.Width, 40);
        EXPECT_EQ(h.Height, 30);
        EXPECT_EQ(h.Components, grey ? 1 : 3);
    }
    JpegHeader h;
    EXPECT_FALSE(ReadJpegHeader(PngBytes(4, 4), h));
    EXPECT_FALSE(ReadJpegHeader(JpegBytes(8, 8).left(4), h));
}

TEST(ImageCodecs, HostileFilesDecodeSafely) {
    struct Case {
        const char* what;
        QByteArray data;
        QSize size; // invalid: refused
    };
    QByteArray negative = BmpBytes(24, 6, -4);
    // Headers stating millions of rows over a few bytes of bits: the rows
    // there are kept (a 24-bit row of 5 pixels takes 16 bytes).
    auto claim = [](QByteArray b, int32_t rows) {
        qToLittleEndian<int32_t>(rows, b.data() + 22);
        return b;
    };
    const QByteArray tall = claim(BmpBytes(24, 5, 3), 8388612);
    const QByteArray tallTopDown = claim(BmpBytes(24, 5, 3), -8388612);
    const QByteArray tallOneBit = claim(BmpBytes(1, 13, 3), 8388612);
    const QByteArray noRows = claim(BmpBytes(24, 5, 3).left(54), 8388612);
    // Compressed data far too short for the pixels its header states: a
    // PNG of 8192 x 8000 in 142 bytes, a JPEG of 64 x 64 restated as 8000 x
    // 8000. Decoded, each filled a picture of that size from nothing.
    const QByteArray forgedPng = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d494844520000200000001f40080600000023d9158e000000"
        "5649444154789cedc1010d000000c2a0f74fedec01140000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000dc0000110001ec0b2f240000000049454e44ae426082");
    QByteArray forgedJpeg = JpegBytes(64, 64);
    const qsizetype sof = forgedJpeg.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    qToBigEndian<uint16_t>(8000, forgedJpeg.data() + sof + 5);
    qToBigEndian<uint16_t>(8000, forgedJpeg.data() + sof + 7);
    // A 64-byte header over a 71-byte file: the header runs past the end,
    // and the 17 bytes from the bits offset on hold one row.
    auto longHeader = [&](int32_t rows) {
        QByteArray b = claim(BmpBytes(24, 5, 3), rows);
        qToLittleEndian<uint32_t>(64, b.data() + 14);
        return b.left(71);
    };
    const Case cases[] = {
        {"PNG header of 100000 x 100000", PngHeaderOnly(100000, 100000), QSize()},
        {"truncated PNG", PngBytes(50, 50).left(60), QSize()},
        {"truncated JPEG", JpegBytes(50, 50).left(100), QSize(50, 50)},
        {"BMP with negative height", negative, QSize(6, 4)},
        {"1-bit BMP", BmpBytes(1, 13, 3), QSize(13, 3)},
        {"4-bit BMP", BmpBytes(4, 7, 3), QSize(7, 3)},
        {"8-bit BMP", BmpBytes(8, 5, 3), QSize(5, 3)},
        {"16-bit BMP", BmpBytes(16, 5, 3), QSize(5, 3)},
        {"32-bit BMP", BmpBytes(32, 5, 3), QSize(5, 3)},
        {"CMYK JPEG", CmykJpegBytes(12, 9), QSize(12, 9)},
        {"BMP stating 8,388,612 rows over 3", tall, QSize(5, 3)},
        {"top-down BMP stating 8,388,612 rows over 3", tallTopDown, QSize(5, 3)},
        {"1-bit BMP stating 8,388,612 rows over 3", tallOneBit, QSize(13, 3)},
        {"BMP stating 8,388,612 rows and holding none", noRows, QSize()},
        {"BMP whose header runs past its end stating 8,388,612 rows", longHeader(8388612),
         QSize(5, 1)},
        {"top-down BMP whose header runs past its end stating 8,388,612 rows",
         longHeader(-8388612), QSize(5, 1)},
        {"PNG stating 8192 x 8000 in 142 bytes", forgedPng, QSize()},
        {"JPEG stating 8000 x 8000 in a few hundred bytes", forgedJpeg, QSize()},
        {"BMP a row short keeps its size", BmpBytes(24, 5, 3).chopped(8), QSize(5, 3)},
        {"nothing", QByteArray(), QSize()},
        {"garbage", QByteArray(100, '\x07'), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage img = DecodeImageData(c.data);
        if (!c.size.isValid()) {
            EXPECT_TRUE(img.isNull());
            continue;
        }
        // A truncated JPEG decodes as far as it goes (grey below) or fails:
        // either way no crash, and never a wrong size.
        if (img.isNull()) {
            EXPECT_STREQ(c.what, "truncated JPEG");
            continue;
        }
        EXPECT_EQ(img.size(), c.size);
    }
}
