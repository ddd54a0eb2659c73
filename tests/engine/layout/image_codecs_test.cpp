#include "image_fixture.h"
#include "jpeg_orientation.h"

#include "engine/layout/image_codecs.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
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
    EXPECT_EQ(uint8_t(chunks[0].Data[8]), 16); // bits a sample
    EXPECT_EQ(uint8_t(chunks[0].Data[9]), 2);  // truecolour
    EXPECT_EQ(uint8_t(chunks[0].Data[12]), 1); // Adam7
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

// Each of the eight EXIF orientations gives the picture as it stands, at
// the resolution it had (crosswise after a quarter turn); what needs no
// turning, or cannot be read whole, gives nothing.
TEST(ImageCodecs, UprightJpegTurnsAsTheExifOrientationSays) {
    const QSize stored(96, 64);
    QImage image = kesto::test::QuarteredImage(stored.width(), stored.height());
    image.setDotsPerMeterX(2835);  // 72 per inch
    image.setDotsPerMeterY(11811); // 300 per inch
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray upright =
            UprightJpegData(kesto::test::JpegWithOrientation(image, orientation));
        ASSERT_TRUE(LooksLikeJpeg(upright));
        const QImage shown = DecodeImageData(upright);
        EXPECT_EQ(kesto::test::QuartersStandAsTurned(shown, stored, orientation), QString());
        const bool across = orientation >= 5;
        EXPECT_NEAR(shown.dotsPerMeterX() * 0.0254, across ? 300 : 72, 0.5);
        EXPECT_NEAR(shown.dotsPerMeterY() * 0.0254, across ? 72 : 300, 0.5);
        // Turned once, the picture says nothing of turning any more.
        EXPECT_TRUE(UprightJpegData(upright).isEmpty());
    }
    const QByteArray turned = kesto::test::JpegWithOrientation(image, 6);
    const struct {
        const char* what;
        QByteArray data;
    } untouched[] = {
        {"upright", kesto::test::JpegWithOrientation(image, 1)},
        {"no EXIF", Encoded(image, "JPG")},
        {"PNG", PngBytes(32, 32)},
        {"cut", turned.left(turned.size() - 200)},
        {"not a picture", QByteArray("\xFF\xD8\xFF nothing")},
    };
    for (const auto& u : untouched)
        EXPECT_TRUE(UprightJpegData(u.data).isEmpty()) << u.what;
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
        {"top-down BMP whose header runs past its end stating 8,388,612 rows", longHeader(-8388612),
         QSize(5, 1)},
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

namespace {

// The smallest GIF (one white pixel), its screen and picture stated as
// w x h; the few bytes of LZW data stay those of the one pixel.
QByteArray GifBytes(uint16_t w, uint16_t h) {
    QByteArray b = QByteArray::fromHex("474946383961010001008000"
                                       "00ffffff0000002c000000000100010000020244"
                                       "01003b");
    qToLittleEndian<uint16_t>(w, b.data() + 6);
    qToLittleEndian<uint16_t>(h, b.data() + 8);
    qToLittleEndian<uint16_t>(w, b.data() + 24);
    qToLittleEndian<uint16_t>(h, b.data() + 26);
    return b;
}

// An 8-bit run-length BMP of w x h whose data is only "end of bitmap".
QByteArray RleBmpBytes(int32_t w, int32_t h) {
    QByteArray b("BM");
    const uint32_t offset = 14 + 40 + 256 * 4;
    PutU32(b, offset + 2);
    PutU32(b, 0);
    PutU32(b, offset);
    PutU32(b, 40);
    PutU32(b, uint32_t(w));
    PutU32(b, uint32_t(h));
    PutU16(b, 1);
    PutU16(b, 8);
    PutU32(b, 1); // BI_RLE8
    PutU32(b, 2);
    PutU32(b, 3780);
    PutU32(b, 3780);
    PutU32(b, 256);
    PutU32(b, 0);
    for (int i = 0; i < 256; ++i)
        PutU32(b, uint32_t(i * 0x010101));
    b.append("\x00\x01", 2);
    return b;
}

// The first entropy-coded byte of a JPEG: after the start-of-scan header.
qsizetype ScanData(const QByteArray& jpeg) {
    const qsizetype sos = jpeg.indexOf("\xff\xda");
    if (sos < 0) return -1;
    return sos + 2 + qFromBigEndian<uint16_t>(jpeg.constData() + sos + 2);
}

// A picture with detail everywhere, so that its JPEG has entropy data to
// cut and damage.
QImage Noise(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            img.setPixel(x, y, qRgb(int(seed >> 24), (x * 4) & 255, (y * 4) & 255));
        }
    return img;
}

} // namespace

// Headers stating far more pixels than their data can hold, in every
// format the decoder takes: refused before anything is decoded, so a few
// bytes never cost a picture of millions of pixels. The same headers over
// data that fits decode as before.
TEST(ImageCodecs, EveryFormatIsRefusedWhenItsDataIsFarTooShortForItsPixels) {
    // The bitmap of an RTF picture and of an image fuzz input: an info
    // header size field of 0, stating 8000 x -8000 and 3780 x -17152.
    const QByteArray rtfBitmap = QByteArray::fromHex(
        "424d30424d7689504e470d00000000000000401fc0e0010004000000000000000000000000000000"
        "00000000000000000000000000000006000000000000000000000000000000000000000000000000"
        "000000000000000000000000");
    const QByteArray fuzzBitmap = QByteArray::fromHex(
        "424d30424d7689504e470d00000000000000c40e00bd010004000000000000000000000000000000"
        "00000000000000000000000000000006000000000000000000000000000000000000000000000000"
        "000000000000000000000000");
    struct Case {
        const char* what;
        QByteArray data;
        QSize size; // invalid: refused
    };
    const Case cases[] = {
        {"bitmap with a header size of 0 stating 8000 x -8000", rtfBitmap, QSize()},
        {"bitmap with a header size of 0 stating 3780 x -17152", fuzzBitmap, QSize()},
        {"run-length bitmap of 6000 x 6000 in 1080 bytes", RleBmpBytes(6000, 6000), QSize()},
        {"run-length bitmap of 6000 x -6000 in 1080 bytes", RleBmpBytes(6000, -6000), QSize()},
        {"run-length bitmap of 30 x 20", RleBmpBytes(30, 20), QSize(30, 20)},
        {"GIF of 6000 x 6000 in 35 bytes", GifBytes(6000, 6000), QSize()},
        {"GIF of 1 x 1", GifBytes(1, 1), QSize(1, 1)},
        {"binary PBM of 6000 x 6000 in 76 bytes", QByteArray("P4\n6000 6000\n") + QByteArray(64, 0),
         QSize()},
        {"binary PBM of 16 x 4", QByteArray("P4\n16 4\n") + QByteArray(8, 0), QSize(16, 4)},
        {"binary PGM of 4000 x 4000 in 1 KB",
         QByteArray("P5\n4000 4000\n255\n") + QByteArray(1024, 0), QSize()},
        {"binary PGM of 8 x 8", QByteArray("P5\n8 8\n255\n") + QByteArray(64, 0), QSize(8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray format;
        const QImage img = DecodeImageData(c.data, &format);
        if (!c.size.isValid()) {
            EXPECT_TRUE(img.isNull()) << img.width() << " x " << img.height();
            EXPECT_TRUE(format.isEmpty());
            continue;
        }
        EXPECT_EQ(img.size(), c.size);
    }
}

// A JPEG whose compressed data is cut or damaged decodes to nothing (the
// picture is drawn as missing), never to grey rows or garbage blocks; a
// whole one decodes, also with bytes after its end.
TEST(ImageCodecs, CutOrDamagedJpegDataIsRefused) {
    const QByteArray whole = Encoded(Noise(64, 48), "JPG");
    QByteArray progressive;
    {
        QBuffer b(&progressive);
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, "jpeg");
        w.setProgressiveScanWrite(true);
        ASSERT_TRUE(w.write(Noise(64, 48)));
    }
    const qsizetype scan = ScanData(whole);
    ASSERT_GT(scan, 0);
    const qsizetype middle = scan + (whole.size() - scan) / 2;
    QByteArray endMarker = whole;
    endMarker.replace(middle, 2, QByteArray("\xff\xd9", 2));
    QByteArray restart = whole;
    restart.replace(middle, 2, QByteArray("\xff\xd3", 2));
    struct Case {
        const char* what;
        QByteArray data;
        bool decodes;
    };
    const Case cases[] = {
        {"whole", whole, true},
        {"whole, bytes after its end", whole + QByteArray(40, '\x5a'), true},
        {"whole progressive", progressive, true},
        {"cut in the middle of its data", whole.left(middle), false},
        {"cut a tenth before its end", whole.left(whole.size() - (whole.size() - scan) / 10),
         false},
        {"cut right after the scan header", whole.left(scan + 4), false},
        {"progressive, cut in the middle", progressive.left(progressive.size() / 2), false},
        {"an end marker inside its data", endMarker, false},
        {"a restart marker where none belongs", restart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JpegDataIsWhole(c.data), c.decodes);
        const QImage img = DecodeImageData(c.data);
        EXPECT_EQ(!img.isNull(), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(img.size(), QSize(64, 48));
        }
    }
    EXPECT_FALSE(JpegDataIsWhole(PngBytes(8, 8)));
    EXPECT_FALSE(JpegDataIsWhole(QByteArray()));
}

// The pictures of one document share one count of decoded pixels: a
// picture beyond it is refused, and what a picture gives back (decoded
// anew, released, gone) is free again.
TEST(ImageCodecs, PicturesShareTheirBudgetOfPixels) {
    auto budget = std::make_shared<ImagePixelBudget>(3 * 50 * 50);
    const QByteArray png = PngBytes(50, 50);
    std::vector<std::unique_ptr<ImagePixelShare>> shares;
    for (int i = 0; i < 4; ++i) {
        shares.push_back(std::make_unique<ImagePixelShare>());
        shares.back()->Attach(budget);
    }
    EXPECT_FALSE(DecodeImageData(png, nullptr, shares[0].get()).isNull());
    EXPECT_FALSE(DecodeImageData(png, nullptr, shares[1].get()).isNull());
    EXPECT_FALSE(DecodeImageData(png, nullptr, shares[2].get()).isNull());
    EXPECT_EQ(budget->Used(), 3 * 50 * 50);
    EXPECT_TRUE(DecodeImageData(png, nullptr, shares[3].get()).isNull()) << "beyond the total";
    EXPECT_EQ(shares[3]->Pixels(), 0);
    // Decoded anew: the old pixels go back first, so it still fits.
    EXPECT_FALSE(DecodeImageData(png, nullptr, shares[0].get()).isNull());
    EXPECT_EQ(budget->Used(), 3 * 50 * 50);
    // A refused decode gives back what the share held.
    EXPECT_TRUE(DecodeImageData(QByteArray("garbage"), nullptr, shares[1].get()).isNull());
    EXPECT_EQ(budget->Used(), 2 * 50 * 50);
    EXPECT_FALSE(DecodeImageData(png, nullptr, shares[3].get()).isNull());
    shares[2].reset(); // the picture goes
    EXPECT_EQ(budget->Used(), 2 * 50 * 50);
    // A share without a budget keeps only to the limit of one picture.
    ImagePixelShare free;
    EXPECT_FALSE(DecodeImageData(png, nullptr, &free).isNull());
    EXPECT_EQ(free.Pixels(), 50 * 50);
    EXPECT_EQ(budget->Used(), 2 * 50 * 50);
}
