// The image object's RTF picture data: reading filled picture records into
// sizes and pictures, and the exact \pict groups, shape wrappers and
// linked fields written back.
#include "image_fixture.h"

#include "engine/document/text_writer.h"
#include "engine/layout/image_codecs.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_read_data.h"
#include "engine/model/wp_units.h"
#include "engine/model/wrap_distance.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::MulDiv;

namespace {

// A writer whose output is a byte array.
class PictWriter : public TWPCustomTextWriter {
public:
    // The member buffer already exists when this body runs, and it is opened before BeginWriting
    // gets its address, so the writer starts on a device that accepts data.
    explicit PictWriter(TWPRTFDataCollectionBase* doc) : TWPCustomTextWriter(doc) {
        FBuffer.open(QIODevice::ReadWrite);
        BeginWriting(&FBuffer);
    }
    // The writer collects text in a buffer of its own, so that is flushed first; without the flush
    // the end of the group could be missing from the bytes returned.
    QByteArray Output() {
        WriteBufferFlush();
        return FBuffer.data();
    }

private:
    QBuffer FBuffer;
};

// An image that lets a test hold bytes as stored data directly.
class StoredImage : public TWPOImage {
public:
    using TWPOImage::TWPOImage;
    // Goes round LoadFromStream, so a test can pair bytes with an extension that does not fit
    // them, or hold empty data. The extension is set as well because the kind of group written
    // depends on it, not on the bytes alone.
    void Store(const QByteArray& data, const QString& ext) {
        SetStoredData(data);
        SetFileExtension(ext);
    }
};

// Gives lower-case digits without line breaks, so the exact comparisons below also require the
// writer to put out one unbroken lower-case run.
QByteArray Hex(const QByteArray& bytes) {
    return bytes.toHex();
}

// The braces of an RTF text balance (escaped braces and \bin data are
// skipped) and never close more than they opened.
bool Balanced(const QByteArray& rtf) {
    // Depth counts the groups open at the current byte. In "{\bin2 }}}" the backslash is at 1, the
    // count ends before 6 and the data starts at 7. The index is set to 8, the loop moves it to 9,
    // and the last brace there closes the group.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            // Raw picture bytes can hold brace values by chance, so they are jumped over by the
            // stated count. A count that runs past the end just ends the loop, and the depth so
            // far decides.
            if (rtf.mid(i, 4) == "\\bin") {
                qsizetype j = i + 4;
                qint64 n = 0;
                while (j < rtf.size() && std::isdigit(uchar(rtf[j])))
                    n = n * 10 + (rtf[j++] - '0');
                if (j < rtf.size() && rtf[j] == ' ') ++j;
                i = j + n - 1;
                continue;
            }
            // For an escaped brace this passes over the brace itself. For a control word it passes
            // over the first letter, which makes no difference as letters do not count.
            ++i; // the escaped character
            continue;
        }
        if (c == '{') ++depth;
        // Failing here at once catches text such as "}{", whose total would come back to zero
        // although it closes a group that was never opened.
        if (c == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// The raw bytes of the first \bin in the text.
QByteArray BinData(const QByteArray& rtf) {
    // Returns an empty array when there is no \bin. Otherwise it expects digits and exactly one
    // separator after the word, and steps over that separator unchecked. A count larger than the
    // rest of the text is cut to what is there.
    const qsizetype at = rtf.indexOf("\\bin");
    if (at < 0) return QByteArray();
    qsizetype j = at + 4;
    qint64 n = 0;
    while (j < rtf.size() && std::isdigit(uchar(rtf[j])))
        n = n * 10 + (rtf[j++] - '0');
    return rtf.mid(j + 1, n);
}

// The bits of a Windows metafile as an RTF \wmetafile group carries them:
// the standard header and the records, without the placeable header.
QByteArray WmfBits() {
    return WmfBytes(100, 50, 1440, {{0x041B, 4}, {0x0418, 4}}).mid(22);
}

// A device-independent bitmap (no file header) of w x h, 24 bits, the
// pixel at (x, y) of colour (x * 40, y * 60, 200).
QByteArray Dib24(int w, int h) {
    // Rows are padded to a multiple of four bytes. Four pixels are 96 bits, which gives 12 bytes
    // and no padding; one pixel is 24 bits, which gives 4 bytes, one of them padding.
    const int stride = ((w * 24 + 31) / 32) * 4;
    QByteArray b;
    PutU32(b, 40);
    PutU32(b, uint32_t(w));
    // A positive height means that the last row of the picture comes first in the data, which is
    // why the loop below counts down.
    PutU32(b, uint32_t(h));
    PutU16(b, 1);
    PutU16(b, 24);
    PutU32(b, 0);
    PutU32(b, 0); // image size left for the reader to fill
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    for (int row = h - 1; row >= 0; --row) { // bottom-up
        QByteArray line;
        // Each pixel is stored as blue, green, red, so the constant 200 comes first. A colour
        // value must fit one byte: x * 40 holds up to x = 6 and y * 60 up to y = 4, so larger
        // bitmaps would wrap round.
        for (int x = 0; x < w; ++x)
            line.append(char(200)).append(char(row * 60)).append(char(x * 40));
        while (line.size() < stride)
            line.append('\0');
        b += line;
    }
    return b;
}

// The tests share one picture record and one text object within a test, while a fresh image is
// made for each read. The record is built from the document's RTF properties, so the document is
// declared before it and is destroyed after it.
class ImageRTFTest : public ::testing::Test {
protected:
    ImageRTFTest() {
        // This comes before the record is made, because the record takes the result of RTFProps()
        // in its constructor. That order is also why the record is held by pointer and not as a
        // plain member.
        doc.MakeRTFProps();
        pict = std::make_unique<TWPReadPictData>(doc.RTFProps());
    }
    std::unique_ptr<TWPOImage> Make() { return std::make_unique<TWPOImage>(&doc); }
    // The extension is set before the bytes are loaded, so the loader can already see it. The
    // stream lives on this function's stack and is gone when the image is returned.
    std::unique_ptr<TWPOImage> Loaded(const QByteArray& bytes, const QString& ext) {
        auto img = Make();
        img->SetFileExtension(ext);
        // QBuffer works on a byte array it can change and keeps a pointer to it, so the constant
        // argument is copied into a local that outlives the read.
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        img->LoadFromStream(&b);
        return img;
    }
    // The record is cleared before the new kind and data go in, so sizes, scales, crops and modes
    // have to be set after this call, not before it.
    void Fill(TWPRTFPictType type, const QByteArray& data) {
        pict->Clear();
        pict->pType = type;
        pict->pData.write(data);
    }
    // Changes just the size of the shared object. Mode, wrap, frame and source stay as an earlier
    // step of the same test left them, and Write passes this same object on.
    TWPTextObj& Obj(int32_t w, int32_t h) {
        obj.SetWidth(w);
        obj.SetHeight(h);
        return obj;
    }
    enum class Opt { None, NoCompression, AlwaysEmbed };
    // A new writer is made for each call, so the result holds one picture and nothing of an
    // earlier one. The size words follow the shared object, so Obj has to be called first. An
    // empty linked name means that the caller gives no file name of its own.
    QByteArray Write(TWPOImage& img, bool binary, const QString& linked = QString(),
                     Opt option = Opt::None) {
        PictWriter writer(&doc);
        writer.Switches.FOptNoCompression = option == Opt::NoCompression;
        writer.Switches.FOptAlwaysEmbed = option == Opt::AlwaysEmbed;
        writer.FStoreOptions = store;
        img.WriteRTFData(&writer, &obj, binary, linked);
        return writer.Output();
    }

    ImageUnits units;
    TWPRTFDataCollectionBase doc;
    std::unique_ptr<TWPReadPictData> pict;
    TWPTextObj obj;
    TStoreOptions store;
};

// ----------------------------------------------------------------------
// Reading

TEST_F(ImageRTFTest, ReadSizesFollowGoalsScalesCropsAndKinds) {
    // Pixels become twips at the screen's resolution, so the expected values are worked out from
    // it. At 96 pixels an inch, 64 x 32 pixels are 960 x 480 twips.
    const int res = WPScreenResolution() > 0 ? WPScreenResolution() : 96;
    const int32_t pngW = MulDiv(64, 1440, res), pngH = MulDiv(32, 1440, res);
    struct Case {
        const char* name;
        TWPRTFPictType type;
        QByteArray data;
        int32_t w, h;
        // Kept apart from w and h because the same numbers can mean different things. An
        // anisotropic \wmetafile of 2540 with this flag set is taken as 2540 twips, while the 0.01
        // mm cases leave it false and become 1440.
        bool hasWH;
        int32_t goalW, goalH, scaleW, scaleH, cropL, cropR, mapMode;
        int32_t wantW, wantH;
    };
    // Crops are taken off the goal: 1440 - 100 - 100 = 1240. Scales are percentages and 0 leaves a
    // side alone: 50 makes 400 into 200, while the height of 200 stays. A scaled goal of 1000 x
    // 600 at 50 and 200 gives 500 x 1200. In 0.01 mm, 2540 is one inch, so it becomes 1440 twips.
    const Case cases[] = {
        {"goal with crops", wpreadPictJPEG, JpegBytes(40, 20), 0, 0, false, 1440, 720, 0, 0, 100,
         100, 0, 1240, 720},
        {"scale with picw and pich", wpreadPictPNG, PngBytes(64, 32), 400, 200, true, 0, 0, 50, 0,
         0, 0, 0, 200, 200},
        {"scale without picw halves the data width", wpreadPictPNG, PngBytes(64, 32), 0, 0, false,
         0, 0, 50, 0, 0, 0, 0, pngW / 2, pngH},
        {"png size from the data", wpreadPictPNG, PngBytes(64, 32), 0, 0, false, 0, 0, 0, 0, 0, 0,
         0, pngW, pngH},
        {"scaled goal", wpreadPictJPEG, JpegBytes(40, 20), 0, 0, false, 1000, 600, 50, 200, 0, 0, 0,
         500, 1200},
        {"anisotropic metafile takes picw as twips", wpreadPictWMetafile, WmfBits(), 2540, 1270,
         true, 0, 0, 0, 0, 0, 0, 8, 2540, 1270},
        {"metafile in twips", wpreadPictWMetafile, WmfBits(), 2880, 1440, false, 0, 0, 0, 0, 0, 0,
         6, 2880, 1440},
        {"isotropic metafile in 0.01 mm", wpreadPictWMetafile, WmfBits(), 2540, 1270, false, 0, 0,
         0, 0, 0, 0, 7, 1440, 720},
        {"anisotropic metafile in 0.01 mm", wpreadPictPMMetafile, WmfBits(), 2540, 1270, false, 0,
         0, 0, 0, 0, 0, 8, 1440, 720},
        {"metafile in pixels", wpreadPictWMetafile, WmfBits(), 100, 50, false, 0, 0, 0, 0, 0, 0, 1,
         MulDiv(100, res, 96), MulDiv(50, res, 96)},
        {"device-independent bitmap", wpreadPictDBitmap, Dib24(4, 2), 0, 0, false, 0, 0, 0, 0, 0, 0,
         0, MulDiv(4, 1440, res), MulDiv(2, 1440, res)},
        {"bitmap file", wpreadPictBMPFile, BmpBytes(24, 8, 4), 8, 4, false, 0, 0, 0, 0, 0, 0, 0,
         MulDiv(8, 1440, res), MulDiv(4, 1440, res)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.type, c.data);
        pict->w = c.w;
        pict->h = c.h;
        pict->HasWH = c.hasWH;
        pict->pGoalWidth = c.goalW;
        pict->pGoalHeight = c.goalH;
        pict->pScaleWidth = c.scaleW;
        pict->pScaleHeight = c.scaleH;
        pict->pCropL = c.cropL;
        pict->pCropR = c.cropR;
        pict->mMetafile = c.mapMode;
        // A fresh image for each case keeps the size of the case before from hiding a read that
        // sets none.
        auto img = Make();
        EXPECT_TRUE(img->ReadRTFData(nullptr, pict.get()));
        EXPECT_EQ(img->WidthTW(), c.wantW);
        EXPECT_EQ(img->HeightTW(), c.wantH);
    }
}

// Takes the kinds one after another through the same record. PNG and JPEG must come back byte for
// byte, which shows they are not encoded again; the bitmap kinds are checked by their pixels, and
// the metafile kinds by their bytes and header.
TEST_F(ImageRTFTest, ReadPictureKindsBecomeTheirGraphics) {
    // PNG and JPEG keep their bytes as stored data, under their extension.
    const QByteArray png = PngBytes(10, 6);
    Fill(wpreadPictPNG, png);
    auto img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    EXPECT_EQ(img->StoredData(), png);
    EXPECT_EQ(img->FileExtension(), "PNG");
    const QByteArray jpeg = JpegBytes(10, 6);
    Fill(wpreadPictJPEG, jpeg);
    img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    EXPECT_EQ(img->StoredData(), jpeg);
    EXPECT_EQ(img->FileExtension(), "JPG");

    // An enhanced metafile becomes the metafile graphic with its bytes.
    const QByteArray emf = EmfBytes(2540, 1270, {});
    Fill(wpreadPictEMF, emf);
    img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::Metafile);
    EXPECT_EQ(img->GraphicBytes(), emf);

    // A device-independent bitmap gets its file header and loads with its
    // pixels in place.
    Fill(wpreadPictDBitmap, Dib24(4, 2));
    img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    ASSERT_EQ(img->GraphicKind(), TWPImageGraphicKind::Bitmap);
    ASSERT_NE(img->Graphic(), nullptr);
    EXPECT_EQ(img->Graphic()->size(), QSize(4, 2));
    // The corner farthest from the origin shows mirrored or swapped reading: 3 * 40 = 120 red and
    // 1 * 60 = 60 green. With the rows the wrong way round the green would be 0.
    EXPECT_EQ(img->Graphic()->pixel(3, 1), qRgb(120, 60, 200));
    EXPECT_EQ(img->Graphic()->pixel(0, 0), qRgb(0, 0, 200));

    // A device-dependent bitmap is made from \picw x \pich pixels, even
    // though the size preparation turns them into twips.
    QByteArray mono;
    // The bits of a row are 11110000 00001111, and a set bit is white. Pixels 0 to 3 are therefore
    // white and pixel 4 is the first black one, which the checks on (0, 0) and (4, 0) use.
    for (int row = 0; row < 2; ++row)
        mono.append(char(0xF0)).append(char(0x0F)); // 16 pixels, 2 bytes a row
    Fill(wpreadPictWBitmap, mono);
    pict->w = 16;
    pict->h = 2;
    pict->HasWH = true;
    pict->bPixels = 1;
    pict->WPlanes = 1;
    // The goal is 16 x 2 pixels at 15 twips each. With it set, the test can tell the two uses
    // apart: the pixel size must come from w and h, the object's width of 240 from the goal.
    pict->pGoalWidth = 240;
    pict->pGoalHeight = 30;
    img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    ASSERT_NE(img->Graphic(), nullptr);
    EXPECT_EQ(img->Graphic()->size(), QSize(16, 2));
    EXPECT_EQ(img->Graphic()->pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(img->Graphic()->pixelColor(4, 0), QColor(Qt::black));
    EXPECT_EQ(img->WidthTW(), 240);

    // Windows-metafile bits are kept as a metafile that knows its size.
    Fill(wpreadPictWMetafile, WmfBits());
    pict->mMetafile = 8;
    pict->wpDrawAsBitmap = true;
    pict->w = 2540;
    pict->h = 1270;
    pict->HasWH = true;
    img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::Metafile);
    // The bits arrive without a placeable header and get one put in front, so the original bytes
    // are expected at the end and not as the whole graphic.
    EXPECT_TRUE(img->GraphicBytes().endsWith(WmfBits()));
    EXPECT_EQ(img->MetafileInfo().Kind, MetafileKind::Placeable);
    EXPECT_TRUE(img->ExportAsAsBitmap);
    // The header's size reads w as 0.01 mm: 2540 is 1440 twips, or 96 pixels at 96 an inch. That
    // is apart from the object's width, which takes the same w as twips.
    EXPECT_EQ(img->MetafileInfo().Width, 96); // 1440 twips: one inch
}

TEST_F(ImageRTFTest, LinkedPictureKeepsItsNameAndLoadsNothing) {
    Fill(wpreadPictPNG, PngBytes(10, 6));
    // The record holds good PNG bytes as well as a name, so the empty image checked below shows
    // that the name wins and the bytes are left alone. The size still comes from w and h, taken as
    // twips.
    pict->SetName(QStringLiteral("C:\\Bilder\\a.png"));
    pict->w = 300;
    pict->h = 200;
    pict->HasWH = true;
    auto img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    EXPECT_EQ(img->StreamName(), "C:\\Bilder\\a.png");
    EXPECT_FALSE(img->HasStoredData());
    EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::None);
    EXPECT_EQ(img->WidthTW(), 300);
    EXPECT_EQ(img->HeightTW(), 200);
}

TEST_F(ImageRTFTest, ReadRotationKindsAndFallbacks) {
    Fill(wpreadPictPNG, PngBytes(64, 32));
    // The angle is taken over in whole degrees, with no scaling between the record and the image.
    pict->fRotation = 90;
    auto img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    EXPECT_EQ(img->Rotation(), 90);

    // Kinds this class does not read, and empty data, take nothing over.
    for (TWPRTFPictType type : {wpreadPictUndefined, wpreadVerbora, wpreadPictMAC, wpreadShape}) {
        // The data is a valid PNG each time, so a refusal must come from the kind and not from the
        // bytes.
        Fill(type, PngBytes(4, 4));
        img = Make();
        EXPECT_FALSE(img->ReadRTFData(nullptr, pict.get())) << int(type);
        EXPECT_FALSE(img->HasStoredData());
    }
    Fill(wpreadPictPNG, QByteArray());
    EXPECT_FALSE(Make()->ReadRTFData(nullptr, pict.get()));
    EXPECT_FALSE(Make()->ReadRTFData(nullptr, nullptr));

    // Negative sizes and sizes beyond 65535 inches fall back to the
    // picture's own size.
    const int res = WPScreenResolution() > 0 ? WPScreenResolution() : 96;
    struct Sizes {
        int32_t goalW, goalH;
    };
    // Each pair has one usable side and one that is not, which shows that the sides fall back
    // independently. 2000000000 twips are about 1.39 million inches, far above the bound of 65535.
    for (const Sizes s :
         {Sizes{1440, -720}, Sizes{-1440, 720}, Sizes{1440, 2000000000}, Sizes{2000000000, 720}}) {
        Fill(wpreadPictPNG, PngBytes(64, 32));
        pict->pGoalWidth = s.goalW;
        pict->pGoalHeight = s.goalH;
        img = Make();
        ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
        // The good goal values serve as markers: a side that was given 1440 or 720 must keep it,
        // and the other must have the PNG's own 64 or 32 pixels in twips.
        EXPECT_EQ(img->WidthTW(), s.goalW == 1440 ? 1440 : MulDiv(64, 1440, res)) << s.goalW;
        EXPECT_EQ(img->HeightTW(), s.goalH == 720 ? 720 : MulDiv(32, 1440, res)) << s.goalH;
    }
}

// Hostile records: nothing crashes or reads past the data, and the object
// stays usable.
TEST_F(ImageRTFTest, HostilePictureRecords) {
    // Builds the 40-byte info header alone, with whatever values it is given. The colours argument
    // is just the stated number of table entries; neither the table nor the pixels are added, so
    // each case decides how much data really follows.
    auto dibHeader = [](int32_t w, int32_t h, uint16_t bits, uint32_t colours) {
        QByteArray b;
        PutU32(b, 40);
        PutU32(b, uint32_t(w));
        PutU32(b, uint32_t(h));
        PutU16(b, 1);
        PutU16(b, bits);
        PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, colours);
        PutU32(b, 0);
        return b;
    };
    struct Case {
        const char* name;
        TWPRTFPictType type;
        QByteArray data;
        int32_t goalW, goalH, scaleW, cropL, cropR;
        // The two results are separate. A read can succeed and take a size although no picture
        // could be made from the bits, so true with no graphic is a valid outcome.
        bool wantResult;
        bool wantGraphic;
    };
    const QByteArray topDown = [] {
        QByteArray b = Dib24(4, 2);
        // Offset 8 is the height, after the header's own size and the width. The pixel bytes stay
        // as they were; the sign alone changes the order in which the rows are read.
        qToLittleEndian<int32_t>(-2, b.data() + 8);
        return b;
    }();
    // At 24 bits, 100000 pixels need 300000 bytes a row and 30,000,000,000 in all, more than 32
    // bits can count, and the record is refused. At one bit a row takes 12500 bytes and the total
    // of 1,250,000,000 fits, so the size is accepted without a picture. A table of 65 colours
    // takes 260 bytes, more than the 64 that follow its header.
    const Case cases[] = {
        {"bitmap of 100000 x 100000", wpreadPictDBitmap,
         dibHeader(100000, 100000, 24, 0) + QByteArray(64, 'x'), 0, 0, 0, 0, 0, false, false},
        {"one-bit bitmap of 100000 x 100000", wpreadPictDBitmap,
         dibHeader(100000, 100000, 1, 0) + QByteArray(64, 'x'), 0, 0, 0, 0, 0, true, false},
        {"a row and a height that multiply past any size", wpreadPictDBitmap,
         dibHeader(2000000000, 2000000000, 32000, 0) + QByteArray(64, 'x'), 0, 0, 0, 0, 0, false,
         false},
        {"bits cut short of the rows stated keep the rows there", wpreadPictDBitmap,
         dibHeader(4, 7471106, 24, 0) + QByteArray(64, '\0'), 0, 0, 0, 0, 0, true, true},
        {"24-bit colour table past the data", wpreadPictDBitmap,
         dibHeader(4, 7471106, 24, 65) + QByteArray(64, '\0'), 0, 0, 0, 0, 0, true, false},
        {"bits a row short are kept", wpreadPictDBitmap, Dib24(4, 2).chopped(12), 0, 0, 0, 0, 0,
         true, true},
        {"colour table past the data", wpreadPictDBitmap, dibHeader(4, 4, 8, 200000), 0, 0, 0, 0, 0,
         true, false},
        {"negative height is top-down", wpreadPictDBitmap, topDown, 0, 0, 0, 0, 0, true, true},
        {"bit count 0", wpreadPictDBitmap, dibHeader(4, 4, 0, 0) + QByteArray(64, 'x'), 0, 0, 0, 0,
         0, true, false},
        {"bit count 3", wpreadPictDBitmap, dibHeader(4, 4, 3, 0) + QByteArray(64, 'x'), 0, 0, 0, 0,
         0, true, false},
        {"bit count 64", wpreadPictDBitmap, dibHeader(4, 4, 64, 0) + QByteArray(256, 'x'), 0, 0, 0,
         0, 0, true, false},
        {"info header longer than the data", wpreadPictDBitmap, QByteArray("\x7f\0\0\0", 4) + "ab",
         0, 0, 0, 0, 0, false, false},
        {"device bitmap rows past the data", wpreadPictWBitmap, QByteArray(10, '\xff'), 0, 0, 0, 0,
         0, true, false},
        {"metafile bits of 0 bytes", wpreadPictWMetafile, QByteArray(), 0, 0, 0, 0, 0, false,
         false},
        {"bitmap of 0 bytes", wpreadPictDBitmap, QByteArray(), 0, 0, 0, 0, 0, false, false},
        {"metafile bits that are no metafile", wpreadPictWMetafile, QByteArray(40, 'x'), 0, 0, 0, 0,
         0, true, false},
        {"damaged png", wpreadPictPNG, PngHeaderOnly(100000, 100000), 0, 0, 0, 0, 0, true, false},
        {"scale 0", wpreadPictPNG, PngBytes(8, 8), 0, 0, 0, 0, 0, true, true},
        {"negative scale", wpreadPictPNG, PngBytes(8, 8), 1440, 720, -50, 0, 0, true, true},
        {"crops larger than the goal", wpreadPictJPEG, JpegBytes(8, 8), 1440, 720, 0, 1000, 1000,
         true, true},
        {"extreme crops", wpreadPictJPEG, JpegBytes(8, 8), INT32_MAX, 720, 0, INT32_MIN, INT32_MIN,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.type, c.data);
        // These are the same for each case, so a case's own fields make the difference. For the
        // device bitmap they state 4000 pixels of 24 bits, 12000 bytes a row, against the 10 bytes
        // of data it has.
        pict->w = 4000;
        pict->h = 4000;
        pict->bPixels = 24;
        pict->pGoalWidth = c.goalW;
        pict->pGoalHeight = c.goalH;
        pict->pScaleWidth = c.scaleW;
        pict->pCropL = c.cropL;
        pict->pCropR = c.cropR;
        auto img = Make();
        EXPECT_EQ(img->ReadRTFData(nullptr, pict.get()), c.wantResult);
        // A picture can be held in two ways: as a graphic made while reading, or as stored bytes
        // that are decoded on request. The request is made just when there are stored bytes.
        const bool graphic = img->GraphicKind() != TWPImageGraphicKind::None ||
                             (img->HasStoredData() && img->GPPImage());
        // PNG and JPEG are kept as bytes whether or not they decode, so wantGraphic is not checked
        // for them.
        if (c.type != wpreadPictPNG && c.type != wpreadPictJPEG) {
            EXPECT_EQ(graphic, c.wantGraphic);
        }
        EXPECT_GE(img->WidthTW(), 0);
        EXPECT_GE(img->HeightTW(), 0);
        // The division drops the remainder, so this allows up to the last twip of inch 65535.
        EXPECT_LE(img->WidthTW() / 1440, 65535);
        EXPECT_LE(img->HeightTW() / 1440, 65535);
        // Whatever was taken over writes a balanced group (or nothing).
        Obj(img->WidthTW(), img->HeightTW());
        EXPECT_TRUE(Balanced(Write(*img, false)));
    }
    // A cut bitmap keeps the rows that are there: 64 bytes hold five rows of
    // four pixels, not the 7,471,106 rows the header states.
    Fill(wpreadPictDBitmap, dibHeader(4, 7471106, 24, 0) + QByteArray(64, '\0'));
    auto cut = Make();
    ASSERT_TRUE(cut->ReadRTFData(nullptr, pict.get()));
    EXPECT_GT(cut->WidthTW(), 0);
    // Compares the ratio of 4 columns to 5 rows, so the test does not need the resolution. At 96
    // pixels an inch the size is 60 x 75 twips, and 75 * 4 equals 60 * 5.
    EXPECT_EQ(cut->HeightTW() * 4, cut->WidthTW() * 5);
}

TEST_F(ImageRTFTest, AMetafileFrameBeyondAnyPageIsBounded) {
    // An enhanced metafile without \picw and \pich whose header frame no
    // page can hold: the picture keeps a size a page can take.
    Fill(wpreadPictEMF,
         QByteArray::fromHex("010000005800000000000000000000000a0000000a0000000000000000000000"
                             "fe000080fe00000020454d46000001008c000000030000000100000000000000"
                             "0000000000000000000400000003000040010000f00000000400000020000000"
                             "00000000000000000000000000000000000000000000000000000000"
                             "0e000000145b0000000000001000000014000000"));
    pict->w = 0;
    pict->h = 0;
    pict->bPixels = 0;
    auto img = Make();
    // The result is left unchecked, because the record may be taken or refused; what must hold
    // either way is the range of the size.
    img->ReadRTFData(nullptr, pict.get());
    EXPECT_GE(img->WidthTW(), 0);
    EXPECT_GE(img->HeightTW(), 0);
    EXPECT_LE(img->WidthTW() / 1440, 65535);
    EXPECT_LE(img->HeightTW() / 1440, 65535);
}

// ----------------------------------------------------------------------
// Writing

TEST_F(ImageRTFTest, JpegWritesOneJpegBlipGroupAsHexOrBinary) {
    const QByteArray jpeg = JpegBytes(40, 20);
    auto img = Loaded(jpeg, "jpg");
    Obj(1440, 720);
    // For a JPEG both pairs of size words carry the object's size in twips, and the picture's own
    // 40 x 20 pixels do not appear. The PNG test below differs in this.
    const QByteArray head = "{\\pict\\jpegblip\\picw1440\\pich720\\picwgoal1440\\pichgoal720\r\n";
    const QByteArray hex = Write(*img, false);
    EXPECT_EQ(hex, head + Hex(jpeg) + "}");
    EXPECT_EQ(hex.count("\\jpegblip"), 1);
    const QByteArray bin = Write(*img, true);
    // One space ends the byte count and the raw bytes follow directly, with nothing between the
    // last of them and the closing brace. A byte more or less would shift where a reader looks for
    // that brace.
    EXPECT_EQ(bin, head + "\\bin" + QByteArray::number(jpeg.size()) + " " + jpeg + "}");
    EXPECT_TRUE(Balanced(bin));
}

TEST_F(ImageRTFTest, NoCompressionWritesTheJpegAsDeviceIndependentBitmap) {
    auto img = Loaded(JpegBytes(8, 4), "JPG");
    Obj(1440, 720);
    // Binary output is asked for so that BinData can take the bitmap out again and its header can
    // be compared with the words in front of it.
    const QByteArray out = Write(*img, true, QString(), Opt::NoCompression);
    EXPECT_EQ(out.count("\\jpegblip"), 0);
    ASSERT_TRUE(out.startsWith("{\\pict\\dibitmap0\\wbmbitspixel"));
    EXPECT_TRUE(Balanced(out));
    // The words describe the bitmap that follows.
    const QByteArray dib = BinData(out);
    // Has to stop the test when it fails, since the lines below read fixed offsets inside the
    // 40-byte header.
    ASSERT_GE(dib.size(), 40);
    const int32_t w = qFromLittleEndian<int32_t>(dib.constData() + 4);
    const int32_t h = qFromLittleEndian<int32_t>(dib.constData() + 8);
    const int bits = qFromLittleEndian<uint16_t>(dib.constData() + 14);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // The bit depth is taken from the bitmap itself, so the test does not fix which depth the
    // writer picks. With 24 bits a row of 8 pixels takes 24 bytes. Here \picw and \pich are
    // pixels, while the goals are the object's size in twips.
    const QByteArray words =
        "\\dibitmap0\\wbmbitspixel" + QByteArray::number(bits) + "\\wbmplanes1\\wbmwidthbytes" +
        QByteArray::number((8 * bits + 7) / 8) + "\\picw8\\pich4\\picwgoal1440\\pichgoal720\r\n";
    EXPECT_TRUE(out.contains(words)) << out.left(120).toStdString();
}

TEST_F(ImageRTFTest, PngAndGifWritePngBlip) {
    const QByteArray png = PngBytes(30, 10);
    auto img = Loaded(png, "png");
    // \picw and \pich give the picture's own size, 30 x 10 pixels at 15 twips each, or 450 x 150,
    // while the goals give the object's 900 x 300. The GIF's 15 x 15 further down is one pixel by
    // the same sum.
    Obj(900, 300);
    EXPECT_EQ(Write(*img, false),
              "{\\pict\\pngblip\\picw450\\pich150\\picwgoal900\\pichgoal300\r\n" + Hex(png) + "}");

    // GIF bytes under \pngblip would not decode: the picture goes out as
    // a PNG of the same pixels, and the image keeps its GIF.
    const QByteArray gif =
        QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
    // Qt reads GIF through a plugin that may not be installed. The PNG half has already been
    // checked by then, so just the GIF half is skipped.
    if (DecodeImageData(gif).isNull()) GTEST_SKIP() << "no GIF reader";
    auto g = Loaded(gif, "GIF");
    const QByteArray out = Write(*g, true);
    ASSERT_TRUE(out.startsWith("{\\pict\\pngblip\\picw15\\pich15\\picwgoal900\\pichgoal300\r\n"));
    const QByteArray data = BinData(out);
    EXPECT_TRUE(LooksLikePng(data));
    // Images of different pixel formats do not compare equal in Qt, so both sides are brought to
    // one format and the comparison is about colours.
    EXPECT_EQ(DecodeImageData(data).convertToFormat(QImage::Format_RGB32),
              DecodeImageData(gif).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(g->StoredData(), gif);
    EXPECT_TRUE(Balanced(out));
}

TEST_F(ImageRTFTest, MetafilesWriteTheirOwnKind) {
    Obj(1440, 720);
    // Metafiles state \picw and \pich in 0.01 mm and the goals in twips: 1440 twips are one inch,
    // or 2540, and 720 are 1270. The words are the same for each kind below because they come from
    // the object's size.
    const QByteArray words = "\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\r\n";
    // A placeable WMF: the bits after the 22-byte header.
    const QByteArray wmf = WmfBytes(100, 50, 1440, {{0x041B, 4}});
    auto img = Loaded(wmf, "WMF");
    ASSERT_EQ(img->GraphicKind(), TWPImageGraphicKind::Metafile);
    EXPECT_EQ(Write(*img, true), "{\\pict\\wmetafile8" + words + "\\bin" +
                                     QByteArray::number(wmf.size() - 22) + " " + wmf.mid(22) + "}");
    // An enhanced metafile keeps its bytes under \emfblip.
    const QByteArray emf = EmfBytes(2540, 1270, {});
    img = Loaded(emf, "EMF");
    EXPECT_EQ(Write(*img, false), "{\\pict\\emfblip" + words + Hex(emf) + "}");
    // Bits without the placeable header's key are written whole.
    StoredImage raw(&doc);
    // The bytes are stored directly, so they still have no placeable header when they are written.
    // Cutting 22 bytes off them as for the file above would lose the start of the metafile.
    raw.Store(WmfBits(), QStringLiteral("WMF"));
    EXPECT_EQ(Write(raw, true), "{\\pict\\wmetafile8" + words + "\\bin" +
                                    QByteArray::number(WmfBits().size()) + " " + WmfBits() + "}");
}

TEST_F(ImageRTFTest, WindowsMetafileRoundTripsByteForByte) {
    const QByteArray bits = WmfBits();
    Fill(wpreadPictWMetafile, bits);
    pict->mMetafile = 8;
    pict->w = 2540;
    pict->h = 1270;
    pict->HasWH = true;
    auto img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    Obj(img->WidthTW(), img->HeightTW());
    const QByteArray out = Write(*img, true);
    EXPECT_EQ(BinData(out), bits);
    // With HasWH set the width was read as 2540 twips, and that goes out as the goal. \picw is the
    // same length in 0.01 mm: 2540 * 2540 / 1440 is about 4480, and 1270 gives about 2240 in the
    // same way.
    EXPECT_TRUE(out.contains("\\wmetafile8\\picw4480\\pich2240\\picwgoal2540\\pichgoal1270\r\n"));
    // Read again from what was written: the same bits once more.
    Fill(wpreadPictWMetafile, BinData(out));
    pict->mMetafile = 8;
    pict->w = 2540;
    pict->h = 1270;
    pict->HasWH = true;
    auto again = Make();
    ASSERT_TRUE(again->ReadRTFData(nullptr, pict.get()));
    // The object keeps the size from the first pass. What counts here is that reading adds a
    // placeable header and writing takes it off again, so the bits do not grow with each pass.
    EXPECT_EQ(BinData(Write(*again, true)), bits);
}

TEST_F(ImageRTFTest, BitmapsWriteDeviceIndependentBitmapsThatReadBack) {
    Fill(wpreadPictDBitmap, Dib24(4, 2));
    auto img = Make();
    ASSERT_TRUE(img->ReadRTFData(nullptr, pict.get()));
    // Four by two pixels at 15 twips each, the bitmap's natural size at 96 pixels an inch.
    Obj(60, 30);
    const QByteArray out = Write(*img, true);
    ASSERT_TRUE(out.startsWith("{\\pict\\dibitmap0\\wbmbitspixel"));
    EXPECT_TRUE(Balanced(out));
    Fill(wpreadPictDBitmap, BinData(out));
    auto back = Make();
    ASSERT_TRUE(back->ReadRTFData(nullptr, pict.get()));
    ASSERT_NE(back->Graphic(), nullptr);
    // Compares pixels and not bytes, since the writer may store the bitmap at another depth than
    // the one it was read with.
    EXPECT_EQ(back->Graphic()->convertToFormat(QImage::Format_RGB32),
              img->Graphic()->convertToFormat(QImage::Format_RGB32));
}

TEST_F(ImageRTFTest, RotationIsWrittenAfterPictAndAgainAfterTheSizeWords) {
    Obj(1440, 720);
    auto jpeg = Loaded(JpegBytes(8, 4), "JPG");
    jpeg->SetRotation(90);
    const QByteArray j = Write(*jpeg, false);
    EXPECT_TRUE(j.startsWith("{\\pict\\shprotation90\\jpegblip\\picw"));
    // The JPEG group has the word once, right after \pict. The metafile below has it there and a
    // second time after the size words, so the two counts differ on purpose.
    EXPECT_EQ(j.count("\\shprotation"), 1);

    auto wmf = Loaded(WmfBytes(100, 50, 1440, {{0x041B, 4}}), "WMF");
    wmf->SetRotation(90);
    const QByteArray w = Write(*wmf, false);
    EXPECT_TRUE(w.startsWith("{\\pict\\shprotation90\\wmetafile8\\picw2540\\pich1270\\picwgoal1440"
                             "\\pichgoal720\r\n\\shprotation90"));
    EXPECT_EQ(w.count("\\shprotation"), 2);
}

// A placed picture is written in a shape: its anchor and its wrap in the
// shape's instance (where word processors read the wrap), the room beside
// it and its picture among the shape's properties.
TEST_F(ImageRTFTest, PositionedPictureGetsTheShapeWrapper) {
    const QByteArray jpeg = JpegBytes(8, 4);
    auto img = Loaded(jpeg, "JPG");
    Obj(1440, 720);
    // The shape's edges follow from this position and the object's size: 100 + 1440 = 1540 on the
    // right and 200 + 720 = 920 at the bottom.
    obj.SetRelX(100);
    obj.SetRelY(200);
    struct Case {
        TWPTextObjMode relative;
        TTextObjWrap wrap;
        TWPTextObjModes position;
        bool framed;
        QByteArray want;
    };
    // The last brace opened here is the picture group's own, so \pict follows without another one,
    // and \wpshppos can stand between them. Together with the two groups of the shape's start,
    // five are open, which the five braces at the end of the expected text close.
    const QByteArray pib = "{\\sp{\\sn pib}{\\sv{";
    const QByteArray type75 = "{\\sp{\\sn shapeType}{\\sv 75}}";
    // The room beside the picture: the layout's gap, a twenty-fifth of an
    // inch, when the picture gives none.
    const QByteArray gap = "{\\sp{\\sn dxWrapDistLeft}{\\sv 36576}}"
                           "{\\sp{\\sn dxWrapDistRight}{\\sv 36576}}";
    const QByteArray start =
        "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1540\\shpbottom920";
    // The cases cover the choices one by one. \shpwrk names the side for text and appears just
    // with \shpwr2. A frame leaves out shape type 75. When both the right and the margin position
    // are set, the margin wins and 1 is written.
    const Case cases[] = {
        {wpobjRelativeToParagraph,
         wpwrAutomatic,
         {},
         false,
         start + "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk3" + type75 + gap + pib},
        {wpobjRelativeToPage,
         wpwrLeft,
         {wpobjPositionInMargin},
         false,
         start + "\\shpbxpage\\shpbypage\\shpwr2\\shpwrk1" + type75 + gap + pib + "\\wpshppos1"},
        {wpobjRelativeToPage,
         wpwrRight,
         {wpobjPositionAtCenter},
         true,
         start + "\\shpbxpage\\shpbypage\\shpwr2\\shpwrk2" + gap + pib + "\\wpshppos2"},
        {wpobjRelativeToParagraph,
         wpwrNone,
         {wpobjPositionAtRight},
         false,
         start + "\\shpbypara\\shpbxcolumn\\shpwr3" + type75 + gap + pib + "\\wpshppos3"},
        {wpobjRelativeToParagraph,
         wpwrBoth,
         {wpobjPositionAtRight, wpobjPositionInMargin},
         false,
         start + "\\shpbypara\\shpbxcolumn\\shpwr2\\shpwrk0" + type75 + gap + pib + "\\wpshppos1"},
        {wpobjRelativeToParagraph,
         wpwrUseWholeLine,
         {},
         false,
         start + "\\shpbypara\\shpbxcolumn\\shpwr1" + type75 + gap + pib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        // Mode, wrap and frame are set anew for each case because the object is shared. The anchor
        // is added to a copy of the case's position modes, so both reach the object in one call.
        TWPTextObjModes modes = c.position;
        modes.insert(c.relative);
        obj.SetMode(modes);
        obj.SetWrap(c.wrap);
        obj.SetFrame(c.framed ? TWPTextObjFrames{wpframe1pt} : TWPTextObjFrames{});
        const QByteArray out = Write(*img, false);
        EXPECT_EQ(out, c.want +
                           "\\pict\\jpegblip\\picw1440\\pich720\\picwgoal1440\\pichgoal720\r\n" +
                           Hex(jpeg) + "}}}}}");
        EXPECT_TRUE(Balanced(out));
    }
    // The room the picture gives itself is written as it is.
    WPSetWrapDistance(&obj, TWPWrapSide::Right, QStringLiteral("360000"));
    // The left side was given nothing and keeps the default gap, the right one replaces it, and
    // the bottom distance appears because it was set. The top has neither a value nor a default
    // here, so nothing stands for it.
    WPSetWrapDistance(&obj, TWPWrapSide::Bottom, QStringLiteral("180000"));
    EXPECT_TRUE(
        Write(*img, false)
            .contains("{\\sp{\\sn dxWrapDistLeft}{\\sv 36576}}{\\sp{\\sn dxWrapDistRight}{"
                      "\\sv 360000}}{\\sp{\\sn dyWrapDistBottom}{\\sv 180000}}{\\sp{\\sn pib}"));
}

// The field's result is the picture as it is written embedded (in its
// shape when it is placed), always in hexadecimal digits; a link without
// picture bytes writes the field alone.
TEST_F(ImageRTFTest, LinkedPictureWritesAnIncludePictureField) {
    auto img = Loaded(JpegBytes(8, 4), "JPG");
    Obj(1440, 720);
    obj.SetSource(QStringLiteral("C:\\Bilder\\a.png"));
    // A backslash in the path is doubled once for the field and again for RTF, so each becomes
    // four. The field's own switches are escaped for RTF alone and have two. Three groups are
    // still open at the end of this text.
    const QByteArray field =
        "\r{\\field{\\*\\fldinst{INCLUDEPICTURE "
        "\"C:\\\\\\\\Bilder\\\\\\\\a.png\" MERGEFORMAT \\\\d \\\\w1440 \\\\h720";
    // The expected result comes from writing the same image embedded, so it follows the object's
    // state at the time of the call. It is used again below for the placed picture and then
    // contains the shape.
    auto withResult = [&](const QByteArray& instruction) {
        return field + instruction + "}}{\\fldrslt{" +
               Write(*img, false, QString(), Opt::AlwaysEmbed) + "}}}";
    };
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const QByteArray out = Write(*img, binary);
        EXPECT_EQ(out, withResult(""));
        EXPECT_EQ(out.count("\\jpegblip"), 1);
        EXPECT_FALSE(out.contains("\\bin"));
        EXPECT_TRUE(Balanced(out));
    }

    obj.SetPositionMode(wpotPar);
    obj.SetRelX(100);
    obj.SetRelY(200);
    obj.SetWrap(wpwrNone);
    const QByteArray placed = Write(*img, true);
    EXPECT_EQ(placed, withResult(" \\\\pm1 \\\\px100 \\\\py200 \\\\pw3"));
    // Two braces open after \fldrslt: the first belongs to the result, the second to the shape.
    EXPECT_TRUE(placed.contains("}}{\\fldrslt{{\\shp{\\*\\shpinst\\shpleft100\\shptop200"));
    EXPECT_TRUE(Balanced(placed));
    // Puts the object back in the text line; otherwise the field expected next would also carry
    // the position switches.
    obj.SetPositionMode(wpotChar);

    // A link without picture bytes: the field alone.
    auto none = Make();
    // Closes the three groups that the field text left open, with no result group between them.
    EXPECT_EQ(Write(*none, false), field + "}}}");

    // The name the caller gives wins over the source.
    EXPECT_TRUE(Write(*img, false, QStringLiteral("D:\\b.jpg"))
                    .contains("INCLUDEPICTURE \"D:\\\\\\\\b.jpg\""));
    // Always embedding writes the picture instead.
    const QByteArray embedded = Write(*img, false, QString(), Opt::AlwaysEmbed);
    EXPECT_TRUE(embedded.startsWith("{\\pict\\jpegblip"));
    EXPECT_FALSE(embedded.contains("INCLUDEPICTURE"));
    // So does the RTF store option, unless the caller names the file.
    store.insert(soAlwaysEmbedFilesInRTF);
    EXPECT_TRUE(Write(*img, false).startsWith("{\\pict\\jpegblip"));
    // The caller's name is stronger than the store option, though the option is stronger than the
    // object's source in the check before.
    EXPECT_TRUE(Write(*img, false, QStringLiteral("D:\\b.jpg")).contains("INCLUDEPICTURE"));
    // The image's stream name links too.
    store = {};
    // The store option is cleared and the source emptied first, so the stream name is the one name
    // left that can lead to a field.
    obj.SetSource(QString());
    img->SetStreamName(QStringLiteral("bild.jpg"));
    EXPECT_TRUE(Write(*img, false).contains("INCLUDEPICTURE \"bild.jpg\""));
}

TEST_F(ImageRTFTest, PictureWithoutBytesWritesNothing) {
    Obj(1440, 720);
    // A placed object would get the shape wrapper, so empty output also shows that no part of the
    // wrapper is written before the lack of data is noticed.
    obj.SetMode({wpobjRelativeToParagraph});
    // No picture at all, a raster kind that no group holds, JPEG without
    // data, metafile bits that are no metafile.
    StoredImage tiff(&doc);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    tiff.Store(QByteArray("II*\0garbage", 11), QStringLiteral("TIF"));
    StoredImage emptyJpeg(&doc);
    emptyJpeg.Store(QByteArray(), QStringLiteral("JPG"));
    StoredImage junkWmf(&doc);
    junkWmf.Store(QByteArray(40, 'x'), QStringLiteral("WMF"));
    auto none = Make();
    // The casts give the list one common pointer type. The images stay owned by the variables
    // above.
    for (TWPOImage* img :
         {static_cast<TWPOImage*>(none.get()), static_cast<TWPOImage*>(&tiff),
          static_cast<TWPOImage*>(&emptyJpeg), static_cast<TWPOImage*>(&junkWmf)}) {
        EXPECT_EQ(Write(*img, false), QByteArray());
        EXPECT_EQ(Write(*img, true), QByteArray());
    }
    PictWriter writer(&doc);
    // Calls the bitmap step directly, to show that it reports failure itself and leaves the writer
    // empty.
    EXPECT_FALSE(tiff.WriteRTFBitmapData(&writer, &obj, false));
    EXPECT_EQ(writer.Output(), QByteArray());
}

TEST(ImageRTFRows, AlignedRowBytes) {
    // Bits are rounded up to whole groups of 32 and counted in bytes: 33 bits need two groups, so
    // 8. The largest value checks the rounding, as adding 31 to it in 32 bits would overflow; the
    // right answer is 67108864 groups, or 268435456 bytes.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0}, {1, 4}, {24, 4}, {32, 4}, {33, 8}, {24 * 3, 12}, {INT32_MAX, 268435456}};
    for (const auto& [bits, bytes] : cases)
        EXPECT_EQ(TWPOCustomImage::AlignedRowBytes(bits), bytes) << bits;
}

} // namespace
