/*
 * Exercises TWPOImage from loading to copying, by way of streams, files and HTTP. The fixture
 * gives each test a document, a temporary folder and helpers that load, save and read back bytes.
 * The extension set before a load, together with the signature of the bytes, decides whether a
 * picture stays as stored data or becomes a graphic, and the save and copy tests build on that
 * difference. The HTTP tests swap the process-wide access hooks for the lifetime of a TestHttp
 * object. Threaded loads have a fixed order: wait until the worker count is zero, then run the Qt
 * event loop, because the image changes only there.
 */
#include "image_fixture.h"

#include "engine/document/document_resources.h"
#include "engine/document/engine_basis.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Images made here keep working against doc, so they are locals of the test body and are gone
// before the fixture's members are destroyed.
class ImageObjectTest : public ::testing::Test {
protected:
    ImageObjectTest() { doc.MakeRTFProps(); }
    std::unique_ptr<TWPOImage> Make() { return std::make_unique<TWPOImage>(&doc); }
    // An image loaded from bytes under an extension.
    std::unique_ptr<TWPOImage> Loaded(const QByteArray& bytes, const QString& ext) {
        // The extension has to be set before the load, since it steers how the bytes are kept: PNG
        // bytes under "png" remain stored data, under "EMF" they become a PNG graphic. The result
        // of the load is dropped on purpose of the callers that look at an image after a failed
        // load; a test about the result itself calls LoadFromStream directly.
        auto img = Make();
        img->SetFileExtension(ext);
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        img->LoadFromStream(&b);
        return img;
    }
    // Replaces an existing file but makes no folders, so a name such as "out/bild.png" works only
    // after something has created "out". The file is closed, and so flushed, when f goes out of
    // scope on return.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A failed save returns the text "<false>", which keeps it apart from a save that succeeds
    // with no bytes. Saving also settles the extension field of the image in upper case, so checks
    // on the extension give different answers before and after this call.
    static QByteArray Saved(const TWPObject& img) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        if (!img.SaveToStream(&b)) return QByteArray("<false>");
        return out;
    }
    // A missing file and an empty one both give an empty array; tests that must tell them apart
    // ask QFile::exists.
    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ImageUnits units;
    TWPRTFDataCollectionBase doc;
    QTemporaryDir dir;
};

// A device that claims far more bytes than a picture may have and counts
// what is read from it.
class HugeDevice : public QIODevice {
public:
    HugeDevice() { open(QIODevice::ReadOnly); }
    // 2 to the power 36 is 64 GiB. The cast comes before the shift because shifting a 32-bit int
    // by 36 is undefined.
    qint64 size() const override { return qint64(1) << 36; }
    // Random access makes size() the full length of the data, so a loader can judge the stream
    // without reading from it.
    bool isSequential() const override { return false; }
    qint64 Delivered = 0;

protected:
    // Fills every request completely and never reports an end, so a loader that read first and
    // checked later would show up in Delivered.
    qint64 readData(char* data, qint64 maxlen) override {
        std::memset(data, 0, size_t(maxlen));
        Delivered += maxlen;
        return maxlen;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

TEST_F(ImageObjectTest, TheLayoutRegistersTheImageClass) {
    // The lookup takes an extension in either case and also the class name itself.
    for (const char* ext : {"png", "BMP", "TWPOImage"}) {
        SCOPED_TRACE(ext);
        std::unique_ptr<TWPObject> obj = CreateObjectForExtension(&doc, QString::fromLatin1(ext));
        ASSERT_NE(obj, nullptr);
        EXPECT_NE(dynamic_cast<TWPOImage*>(obj.get()), nullptr);
    }
    // A graphic is made into the image class too, as a bitmap.
    std::unique_ptr<TWPObject> g = CreateObjectForGraphic(&doc, TwoColourImage(4, 4));
    ASSERT_NE(dynamic_cast<TWPOImage*>(g.get()), nullptr);
    EXPECT_EQ(g->CurrentExt(), "BMP");
}

TEST_F(ImageObjectTest, UseForExtension) {
    struct Case {
        const char* ext;
        bool want;
    };
    // The comparison ignores case but needs the whole word. A leading dot is not removed here, so
    // ".png" is refused, although SetFileExtension does drop the dot.
    const Case cases[] = {{"WMF", true},  {"emf", true},  {"Bmp", true},       {"png", true},
                          {"JPG", true},  {"jpeg", true}, {"TWPOImage", true}, {"GIF", true},
                          {"tif", false}, {"", false},    {".png", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TWPOImage::UseForExtension(QString::fromLatin1(c.ext)), c.want) << c.ext;
}

TEST_F(ImageObjectTest, APngFileLoadsAsStoredData) {
    const QByteArray png = PngBytes(48, 24);
    auto img = Make();
    ASSERT_TRUE(img->LoadFromFile(WriteFile("Bild.Png", png)));
    // A PNG loaded under its own extension is only kept as bytes. Graphic() is null and IsEmpty()
    // is true even though DataLen() equals the file size, so IsEmpty() must not be read as "has no
    // picture data".
    EXPECT_EQ(img->Graphic(), nullptr);
    EXPECT_FALSE(img->IsBitmap());
    EXPECT_TRUE(img->IsEmpty());
    // Taken from the file name with its case unchanged; the upper case form is checked below,
    // after the save.
    EXPECT_EQ(img->CurrentExt(), "Png");
    TWPObject* decoded = nullptr;
    // The decoded picture is reached through HasGPPImage and GPPImage, separately from Graphic(),
    // which was null above.
    EXPECT_TRUE(img->HasGPPImage(decoded));
    ASSERT_NE(img->GPPImage(), nullptr);
    EXPECT_EQ(img->GPPImage()->size(), QSize(48, 24));
    // The size from the contents: 48 x 24 pixels at 96 dpi.
    EXPECT_EQ(img->WidthTW(), 720);
    // Sizes ending in TW count 1440 to the inch: 24 pixels x 1440 / 96 = 360.
    EXPECT_EQ(img->HeightTW(), 360);
    EXPECT_EQ(Saved(*img), png);
    EXPECT_EQ(img->FileExtension(), "PNG");
    EXPECT_EQ(img->DataLen(), png.size());
}

// A GIF of two pixels, red and blue (a two-colour table, one LZW block).
QByteArray GifBytes() {
    return QByteArray::fromHex("47494638396102000100800000" // header, 2 x 1, two colours
                               "ff00000000ff"               // the colour table
                               "2c000000000200010000"       // the picture, 2 x 1
                               "0202440a003b");             // codes 4 0 1 5, the end
}

// A GIF (as web pages and word processors' HTML hold them) is a picture
// like the others: an object of this class, decoded with its pixels.
TEST_F(ImageObjectTest, AGifFileLoadsAndDecodes) {
    auto img = Make();
    ASSERT_TRUE(img->LoadFromFile(WriteFile("Bild.gif", GifBytes())));
    TWPObject* decoded = nullptr;
    EXPECT_TRUE(img->HasGPPImage(decoded));
    ASSERT_NE(img->GPPImage(), nullptr);
    const QImage& pixels = *img->GPPImage();
    ASSERT_EQ(pixels.size(), QSize(2, 1));
    EXPECT_EQ(pixels.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(pixels.pixelColor(1, 0), QColor(0, 0, 255));
    // Decoding leaves the stored bytes alone, so the save returns the file as it was and does not
    // encode the pixels again.
    EXPECT_EQ(Saved(*img), GifBytes());
}

TEST_F(ImageObjectTest, LoadingByExtension) {
    const QByteArray png = PngBytes(8, 6);
    {
        SCOPED_TRACE("PNG bytes in a stream named EMF");
        // The signature wins over the name: the bytes become a PNG graphic and the extension is
        // corrected to PNG. The original bytes are kept beside the graphic, which is why the save
        // is identical to the input.
        auto img = Loaded(png, "EMF");
        EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::Png);
        EXPECT_EQ(img->StoredData(), png);
        EXPECT_EQ(img->FileExtension(), "PNG");
        EXPECT_TRUE(img->IsBitmap());
        EXPECT_EQ(Saved(*img), png);
    }
    {
        SCOPED_TRACE("four bytes named WMF");
        auto img = Make();
        img->SetFileExtension("WMF");
        // The length is passed explicitly and the data is far too short for a metafile, so the
        // load reports false and leaves no graphic behind.
        QByteArray four("\xd7\xcd\xc6\x9a", 4);
        QBuffer b(&four);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(img->LoadFromStream(&b));
        EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::None);
    }
    {
        SCOPED_TRACE("a metafile keeps its bytes");
        const QByteArray wmf = WmfBytes(1440, 720, 1440, {{0x0325, 4}});
        auto img = Loaded(wmf, "wmf");
        EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::Metafile);
        // The bytes of a metafile are not counted as stored data, yet the save below still returns
        // them unchanged.
        EXPECT_FALSE(img->HasStoredData());
        // A metafile graphic reports EMF here even though it came in as WMF. After the save the
        // extension is WMF, so the two checks depend on their order.
        EXPECT_EQ(img->CurrentExt(), "EMF");
        EXPECT_TRUE(img->IsEmpty());
        int32_t w = 0, h = 0;
        img->GetContentsWH(w, h, false);
        EXPECT_EQ(w, 1440);
        EXPECT_EQ(h, 720);
        EXPECT_EQ(Saved(*img), wmf);
        EXPECT_EQ(img->FileExtension(), "WMF") << "the extension the signature gives";
    }
    {
        SCOPED_TRACE("damaged metafile");
        // Sixty-four equal bytes form no metafile, and the extension alone does not create a
        // graphic.
        auto img = Loaded(QByteArray(64, 'x'), "EMF");
        EXPECT_EQ(img->GraphicKind(), TWPImageGraphicKind::None);
    }
    {
        SCOPED_TRACE("the dot goes");
        auto img = Loaded(png, ".png");
        EXPECT_EQ(img->FileExtensionField(), "png");
    }
    {
        SCOPED_TRACE("undecodable raster data");
        // Under a raster extension the bytes are accepted without being decoded, so the damage
        // appears only when the pixels are asked for. A true result from HasGPPImage is therefore
        // no promise that GPPImage() is not null.
        auto img = Loaded(QByteArray("not a picture at all"), "png");
        TWPObject* decoded = nullptr;
        EXPECT_TRUE(img->HasGPPImage(decoded)) << "the decoded object exists even so";
        EXPECT_EQ(img->GPPImage(), nullptr);
        // Odd starting values show that GetContentsWH leaves its outputs untouched when it finds
        // no size. Callers have to initialise them.
        int32_t w = 17, h = 19;
        img->GetContentsWH(w, h, false);
        EXPECT_EQ(w, 17) << "no resolution: left as they came";
        EXPECT_EQ(h, 19);
    }
}

// Bytes loaded with no extension take the format their signature shows:
// otherwise the picture had no format, and a compressing save turned a PNG
// into a resampled JPEG.
TEST_F(ImageObjectTest, AStreamWithoutExtensionKeepsTheFormatOfItsBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString ext;
    };
    const Case cases[] = {
        {"PNG", PngBytes(3, 2), "PNG"},
        {"JPEG", JpegBytes(3, 2), "JPG"},
        {"unknown bytes", QByteArray("not a picture at all"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = Loaded(c.bytes, QString());
        EXPECT_EQ(img->FileExtensionField(), c.ext);
        EXPECT_EQ(img->StoredData(), c.bytes);
        // Unknown bytes have no extension, and the rest of the loop builds its expected file name
        // from one.
        if (c.ext.isEmpty()) continue;
        // The true argument asks for a compressed save. PNG and JPEG data must come through it
        // byte for byte.
        const QString saved =
            img->SaveToFile(dir.filePath(c.name), "bild", QString(), true, nullptr);
        EXPECT_EQ(saved, dir.filePath(c.name) + "/bild." + c.ext);
        EXPECT_EQ(ReadFile(saved), c.bytes) << "written as it came, not converted";
    }
}

// A bitmap saved compressed (as a web page saves its pictures) becomes a
// JPEG: the file written is named so, and the picture knows its data is
// a JPEG now. Before, the JPEG went into a file named ".BMP", and the
// picture still called its JPEG bytes a bitmap when saved again.
TEST_F(ImageObjectTest, ABitmapSavedCompressedIsAJpegByNameToo) {
    for (const char* ext : {"bmp", "BMP"}) {
        SCOPED_TRACE(ext);
        auto img = Loaded(BmpBytes(24, 40, 30), QString::fromLatin1(ext));
        // Each spelling gets its own folder, so the second round cannot find the file written by
        // the first.
        const QString folder = dir.filePath(QString::fromLatin1(ext));
        const QString saved = img->SaveToFile(folder, "bild", QString(), true, nullptr);
        EXPECT_EQ(saved.toStdString(), (folder + "/bild.JPG").toStdString());
        EXPECT_TRUE(LooksLikeJpeg(ReadFile(saved)));
        // The compressing save changes the image as well as the file: its stored data is replaced
        // by the JPEG, and the extension has to follow, or later saves would mislabel the bytes.
        EXPECT_TRUE(LooksLikeJpeg(img->StoredData()));
        EXPECT_EQ(img->FileExtension().toStdString(), "JPG");
    }
}

TEST_F(ImageObjectTest, AHugeStreamIsRefusedBeforeItIsRead) {
    auto img = Make();
    img->SetFileExtension("png");
    HugeDevice huge;
    EXPECT_FALSE(img->LoadFromStream(&huge));
    // Zero bytes delivered means the decision came from size() alone, before any memory was
    // filled.
    EXPECT_EQ(huge.Delivered, 0);
    EXPECT_FALSE(img->HasStoredData());
}

TEST_F(ImageObjectTest, StoredDataHoldsNoMoreMemoryThanThePicture) {
    // Reading up to the size cap must not reserve the cap for every
    // picture: a document with many small pictures would hold gigabytes.
    const QByteArray png = PngBytes(8, 6);
    // Allows for growth of the buffer without allowing the cap: a picture of 1000 bytes may hold 2
    // x 1000 + 65536 = 67536 bytes.
    const auto bound = [](const QByteArray& b) { return 2 * b.size() + 65536; };
    // The names cover both ways in: stored data under "png", and a PNG graphic with stored bytes
    // under "EMF".
    for (const char* ext : {"png", "PNG", "EMF"}) {
        auto img = Loaded(png, QString::fromLatin1(ext));
        ASSERT_EQ(img->StoredData(), png) << ext;
        EXPECT_LE(img->StoredData().capacity(), bound(png)) << ext;
    }
    auto img = Make();
    ASSERT_TRUE(img->LoadFromFile(WriteFile("klein.png", png)));
    ASSERT_EQ(img->StoredData(), png);
    EXPECT_LE(img->StoredData().capacity(), bound(png));
}

TEST_F(ImageObjectTest, Sizes) {
    struct Case {
        int dpi;
        int w, h;
    };
    for (const Case& c :
         {Case{96, 48, 24}, Case{192, 48, 24}, Case{300, 300, 150}, Case{72, 7, 5}}) {
        SCOPED_TRACE(c.dpi);
        auto img = Loaded(PngBytes(c.w, c.h, c.dpi), "png");
        int32_t w = 0, h = 0;
        img->GetContentsWH(w, h, true);
        // The resolution in the file counts, not a fixed screen value: 48 pixels give 720 at 96
        // dpi but 360 at 192 dpi, and 7 pixels at 72 dpi give 140.
        EXPECT_EQ(w, int32_t(std::nearbyint(c.w * 1440.0 / c.dpi)));
        EXPECT_EQ(h, int32_t(std::nearbyint(c.h * 1440.0 / c.dpi)));
        // The pixel size does not depend on the resolution, so it returns the numbers the picture
        // was made with.
        img->GetContentsWHPix(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    // Pixels x 1440 / 96, rounded.
    auto bmp = Make();
    // 31 x 1440 / 96 = 465 and 20 x 1440 / 96 = 300.
    bmp->AssignBitmap(TwoColourImage(31, 20));
    EXPECT_EQ(bmp->WidthTW(), 465);
    EXPECT_EQ(bmp->HeightTW(), 300);
    EXPECT_EQ(bmp->CurrentExt(), "BMP");
    EXPECT_TRUE(bmp->IsBitmap());
    // Ten pixels would give 150, but only an image without a size takes one from its bitmap, so
    // replacing the picture does not disturb the layout.
    bmp->AssignBitmap(TwoColourImage(10, 10));
    EXPECT_EQ(bmp->WidthTW(), 465) << "a size once given stays";
    // A null QImage removes the graphic instead of leaving an empty bitmap.
    bmp->AssignBitmap(QImage());
    EXPECT_EQ(bmp->GraphicKind(), TWPImageGraphicKind::None);
}

TEST_F(ImageObjectTest, SaveToStreamCases) {
    const QByteArray png = PngBytes(8, 6);
    const QByteArray jpeg = JpegBytes(8, 6);
    struct Case {
        const char* what;
        // Each row builds its image when the loop reaches it. The lambdas capture png, jpeg and
        // the fixture by reference, so they may only run inside this test.
        std::function<std::unique_ptr<TWPOImage>()> make;
        QByteArray want; // "<false>" for a failure, "BMP" for any BMP file
        QString ext;
    };
    const Case cases[] = {
        {"stored data only", [&] { return Loaded(png, "png"); }, png, "PNG"},
        {"stored JPEG", [&] { return Loaded(jpeg, "jpeg"); }, jpeg, "JPEG"},
        {"bitmap graphic beside stored data named JPG",
         [&] {
             // Both a bitmap and stored JPEG bytes are present. With the name set to JPG after the
             // bitmap is assigned, the stored bytes are the ones written.
             auto i = Loaded(jpeg, "JPG");
             i->AssignBitmap(TwoColourImage(3, 3));
             i->SetFileExtension("jpg");
             return i;
         },
         jpeg, "JPG"},
        {"PNG graphic with stored data under another name",
         [&] {
             // A PNG graphic is saved as PNG whatever the name says, and the save replaces "xyz"
             // with PNG.
             auto i = Loaded(png, "EMF");
             i->SetFileExtension("xyz");
             return i;
         },
         png, "PNG"},
        {"bitmap graphic",
         [&] {
             auto i = Make();
             i->AssignBitmap(TwoColourImage(3, 3));
             return i;
         },
         "BMP", "BMP"},
        {"empty holder without data",
         [&] {
             auto i = Make();
             // Asking for the picture creates a holder with nothing in it, which must not count as
             // something to save.
             i->Picture();
             i->SetFileExtension("png");
             return i;
         },
         "<false>", "PNG"},
        {"nothing at all", [&] { return Make(); }, "<false>", ""},
        {"stored data without extension",
         [&] {
             // Without an extension the stored bytes cannot be saved, although they are still
             // there and the image loaded well.
             auto i = Loaded(png, "png");
             i->SetFileExtension(QString());
             return i;
         },
         "<false>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = c.make();
        const QByteArray got = Saved(*img);
        // For a bitmap only the leading "BM" is compared, because the bytes are produced by the
        // save and there is no input file to match them with.
        if (c.want == "BMP")
            EXPECT_TRUE(got.startsWith("BM"));
        else
            EXPECT_EQ(got, c.want);
        // The field is checked after the save, which turns "png" into "PNG" even in the row where
        // saving fails.
        EXPECT_EQ(img->FileExtensionField(), c.ext);
    }
}

TEST_F(ImageObjectTest, SaveToFileWritesOncePerPicture) {
    auto img = Loaded(PngBytes(8, 6), "png");
    const QString target = dir.filePath("out");
    // The ending of the given name is replaced by the image's own extension, so the name of the
    // document can be passed as it is.
    const QString first = img->SaveToFile(target, "bild.rtf", QString(), false, nullptr);
    EXPECT_EQ(first, target + "/bild.png") << "the extension as the image holds it";
    ASSERT_TRUE(QFile::exists(first));
    // The second save finds the first file and writes nothing.
    QFile(first).remove();
    // The marker takes the place of the saved picture: if it survives the next call, nothing was
    // written.
    WriteFile("out/bild.png", "marker");
    EXPECT_EQ(img->SaveToFile(target, "bild.rtf", QString(), false, nullptr), first);
    EXPECT_EQ(ReadFile(first), "marker");
    // The placeholder text uses the name of the last save, so it depends on a SaveToFile before
    // it.
    EXPECT_EQ(img->WritePlaceHolderStr(), " [" + first + "] ");

    // A changed picture is written again under the same request.
    const QByteArray other = PngBytes(9, 9);
    QByteArray copy = other;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    // Loading new bytes makes the image forget that it was already saved; otherwise the same
    // target and name would return the old file.
    img->LoadFromStream(&b);
    EXPECT_EQ(img->SaveToFile(target, "bild.rtf", QString(), false, nullptr), first);
    EXPECT_EQ(ReadFile(first), other);
    img->AssignBitmap(TwoColourImage(2, 2));
    WriteFile("out/bild.png", "marker");
    img->SaveToFile(target, "bild.rtf", QString(), false, nullptr);
    EXPECT_NE(ReadFile(first), "marker") << "a new bitmap is a new picture";
}

TEST_F(ImageObjectTest, SaveToFileNamesAndTargets) {
    auto img = Loaded(PngBytes(8, 6), "PNG");
    WriteFile("a_0001.PNG", "1");
    WriteFile("a_0002.PNG", "2");
    // The number rises until a name is free: 0001 and 0002 exist, so the result is 0003 and the
    // existing files stay as they are.
    EXPECT_EQ(img->SaveToFile(dir.path(), "a", "_%.4d", false, nullptr),
              dir.filePath("a_0003.PNG"));
    EXPECT_EQ(ReadFile(dir.filePath("a_0001.PNG")), "1");

    // A format without a number takes its only name.
    auto other = Loaded(PngBytes(8, 6), "PNG");
    WriteFile("b_x.PNG", "old");
    // There is no number to raise, so the name is used although the file exists.
    EXPECT_EQ(other->SaveToFile(dir.path(), "b", "_x", false, nullptr), dir.filePath("b_x.PNG"));
    // A format that asks for text gets no arguments: it stays literal.
    auto third = Loaded(PngBytes(8, 6), "PNG");
    EXPECT_EQ(third->SaveToFile(dir.path(), "c", "%s%n%d", false, nullptr),
              dir.filePath("c%s%n1.PNG"));

    // The directory chain is made.
    auto deep = Loaded(PngBytes(8, 6), "PNG");
    // None of the three folders exists yet; SaveToFile creates them all.
    const QString chain = dir.filePath("x/y/z");
    EXPECT_EQ(deep->SaveToFile(chain, "p.htm", QString(), false, nullptr), chain + "/p.PNG");
    EXPECT_TRUE(QFile::exists(chain + "/p.PNG"));

    // A stream receives the bytes instead of a file.
    auto streamed = Loaded(PngBytes(5, 5), "PNG");
    QByteArray sink("head");
    QBuffer dest(&sink);
    // Append mode keeps "head" in front, which shows that the picture is written at the current
    // position of the stream.
    dest.open(QIODevice::WriteOnly | QIODevice::Append);
    const QString name = streamed->SaveToFile(dir.filePath("s"), "q", QString(), false, &dest);
    EXPECT_EQ(name, dir.filePath("s") + "/q.PNG");
    // The name is still built and returned for use in the document, but no file appears under it.
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(sink, "head" + PngBytes(5, 5));

    // Writing that fails gives no name: the path is a file.
    WriteFile("plain", "x");
    auto failing = Loaded(PngBytes(5, 5), "PNG");
    // "plain" is a file, so no folder of that name can be made. The empty result is the only sign
    // of failure, and the last saved name stays empty too.
    EXPECT_EQ(failing->SaveToFile(dir.filePath("plain"), "q", QString(), false, nullptr), "");
    EXPECT_EQ(failing->LastSaveFileName(), "");
    // The buffer was never opened, so writing to it fails and the call returns no name.
    QBuffer closed;
    EXPECT_EQ(failing->SaveToFile(dir.path(), "r", QString(), false, &closed), "");
}

TEST_F(ImageObjectTest, HttpLoadingNeedsTheHooks) {
    auto img = Make();
    // This relies on the hooks being unset, which is why TestHttp puts the former ones back when
    // it is destroyed. Both the direct and the threaded call refuse at once.
    EXPECT_FALSE(img->LoadHTTPFromThread(img.get(), &doc, "http://x/a.png", false));
    EXPECT_FALSE(img->LoadHTTPFromThread(img.get(), &doc, "http://x/a.png", true));
    EXPECT_EQ(img->DataLen(), 0);
}

namespace {

// HTTP hooks that answer every request with the given bytes, in pieces.
struct TestHttp {
    // Saves the global hooks and installs its own. The lambdas hold this, so the object must stay
    // where it is and outlive every worker that may still call them; threaded tests wait for the
    // workers before it goes out of scope.
    explicit TestHttp(QByteArray answer) : Answer(std::move(answer)) {
        TWPHTTPAccessService& s = WPHTTPAccessService();
        Saved = s;
        // Any non-null pointer serves as the connection handle; the other hooks ignore it.
        s.Open = [this](const QString&) -> void* { return this; };
        s.Request = [this](void*, const QString& url) {
            Requested = url;
            // Starting over lets one object answer several requests in turn with the same bytes.
            Pos = 0;
            return true;
        };
        s.Read = [this](void*, QByteArray& chunk) {
            // Seven bytes at a time make the loader join pieces. An answer of 41 bytes comes as
            // five pieces of 7 and one of 6, then an empty piece ends the reading with false.
            chunk = Answer.mid(Pos, 7);
            Pos += chunk.size();
            return !chunk.isEmpty();
        };
        s.Close = [this](void*) { ++Closed; };
        s.Log = [this](int32_t code, const QString& text) {
            Logged << QString::number(code) + ":" + text;
        };
    }
    ~TestHttp() { WPHTTPAccessService() = Saved; }
    QByteArray Answer;
    qsizetype Pos = 0;
    QString Requested;
    // Atomic because a threaded load closes the connection on its worker while the test reads the
    // count.
    std::atomic<int> Closed{0};
    QStringList Logged;
    TWPHTTPAccessService Saved;
};

} // namespace

TEST_F(ImageObjectTest, HttpLoadingWithHooks) {
    const QByteArray png = PngBytes(16, 8);
    {
        TestHttp http(png);
        auto img = Make();
        EXPECT_TRUE(img->LoadHTTPFromThread(img.get(), &doc, "http://x/b.png", false));
        EXPECT_EQ(img->StoredData(), png);
        EXPECT_EQ(img->FileName(), "http://x/b.png");
        EXPECT_EQ(http.Requested, "http://x/b.png");
        // 16 pixels x 1440 / 96 = 240: a direct load sets the size before it returns.
        EXPECT_EQ(img->WidthTW(), 240);
        EXPECT_EQ(http.Closed, 1);
        EXPECT_EQ(http.Logged, QStringList{"2:http://x/b.png"});
    }
    for (const QByteArray& page :
         {QByteArray("<html>not found</html>"), QByteArray(40, 'a') + "<", QByteArray("  <p>")}) {
        TestHttp http(page);
        auto img = Make();
        // Markup near the start, or in a very short answer, marks an error page instead of a
        // picture. The first page has '<' at 0 and the last at 2, so both are refused; the middle
        // one has it at 40 of 41 bytes and is kept. Each page must contain '<', since indexOf
        // gives -1 without it and would count as early.
        const bool markupEarly = page.indexOf('<') < 10 || page.size() <= 30;
        EXPECT_EQ(img->LoadHTTPFromThread(img.get(), &doc, "http://x/c.png", false), !markupEarly)
            << page.constData();
        EXPECT_EQ(img->DataLen(), markupEarly ? 0 : page.size());
        // The connection is closed exactly once, whether the answer was accepted or refused.
        EXPECT_EQ(http.Closed, 1);
    }
}

TEST_F(ImageObjectTest, ThreadedHttpLoadingLoadsOnTheGuiThread) {
    const QByteArray png = PngBytes(16, 8);
    TestHttp http(png);
    auto waitForWorkers = [] {
        // Waits at most 500 x 5 ms = 2.5 seconds. It runs no events, so the finished bytes stay
        // queued and the test can still see the image untouched.
        for (int i = 0; i < 500 && TWPOCustomImage::ImageThreadCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    auto img = Make();
    img->SetFileName("http://x/d.png");
    img->SetFileExtension("png");
    // True means that the worker was started, not that the picture has arrived.
    ASSERT_TRUE(img->LoadHTTPFromThread(img.get(), &doc, img->FileName(), true));
    EXPECT_EQ(img->LocationURL(), "http://x/d.png");
    waitForWorkers();
    EXPECT_EQ(TWPOCustomImage::ImageThreadCount(), 0);
    EXPECT_EQ(img->DataLen(), 0) << "the worker never touches the image";
    // The queued bytes are delivered by the event loop. The limit of 50 rounds makes a lost
    // delivery fail the next check instead of hanging the test.
    for (int i = 0; i < 50 && img->DataLen() == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(img->StoredData(), png);
    EXPECT_EQ(http.Closed, 1);

    // An image that goes away before its data arrives is left alone.
    auto gone = Make();
    gone->SetFileName("http://x/e.png");
    ASSERT_TRUE(gone->LoadHTTPFromThread(gone.get(), &doc, gone->FileName(), true));
    // The image is destroyed while its request may still be running or waiting in the queue. The
    // late delivery has to notice this and not use the old pointer.
    gone.reset();
    waitForWorkers();
    // Runs a delivery that is still queued inside this test, where a use of the destroyed image
    // would show.
    QCoreApplication::processEvents();
    EXPECT_EQ(http.Closed, 2);
}

namespace {
// An engine that counts the messages the document sends it.
class ListeningEngine : public TWPRTFEngineBasis {
public:
    void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) override {
        // Records the code first and then passes the message on, so the engine behaves as it would
        // without the counting.
        Codes.push_back(Code);
        TWPRTFEngineBasis::BroadcastMsg(Sender, Code, param);
    }
    std::vector<int32_t> Codes;
};
} // namespace

TEST_F(ImageObjectTest, ThreadedLoadUpdatesTheObjectsAndTellsTheEngines) {
    const QByteArray png = PngBytes(16, 8);
    TestHttp http(png);
    ListeningEngine engine;
    // Connects the engine to the document so that broadcasts reach it. It is disconnected at the
    // end because this local engine dies before the fixture's document.
    engine.SetRTFDataOrProps(&doc, nullptr);
    TParagraph* par = doc.Get(wpIsBody, wpraOnAllPages, QString())->AppendNewPar(true);
    auto img = Make();
    img->SetFileName("http://x/f.png");
    img->SetFileExtension("png");
    // One placeholder waiting for the picture, one that is not.
    TWPTextObj* waiting = nullptr;
    TWPTextObj* other = nullptr;
    for (TWPTextObj** slot : {&waiting, &other}) {
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjImage);
        // Only the first object carries the not-loaded mode; both refer to the same image, so the
        // mode alone decides which one is resized.
        if (slot == &waiting) obj->SetMode(TWPTextObjModes{wpobjImageNotLoaded});
        obj->SetWidth(5);
        obj->SetHeight(5);
        // The placeholder character has to exist before the object can be tied to it; after the
        // insertion it sits at CharCount - 1.
        par->Insert(par->CharCount, QString(QChar(WPObjCharSingle)), 0);
        par->SetObjectRef(par->CharCount - 1, obj);
        obj->SetObjRef(img.get());
        *slot = obj;
    }
    // Cleared so that finding the flag later proves the load has set it.
    par->prop.erase(paprMustInit);
    engine.Codes.clear(); // what setting the paragraph up sent
    ASSERT_TRUE(img->LoadHTTPFromThread(img.get(), &doc, img->FileName(), true));
    for (int i = 0; i < 500 && TWPOCustomImage::ImageThreadCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Until the GUI thread takes the bytes, nothing has changed.
    EXPECT_EQ(waiting->Width(), 5);
    EXPECT_TRUE(engine.Codes.empty());
    for (int i = 0; i < 50 && img->DataLen() == 0; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(img->StoredData(), png);
    // The waiting object takes the picture's size and the paragraph is laid
    // out again; the engines hear of it once.
    EXPECT_EQ(waiting->Width(), 240);
    EXPECT_EQ(waiting->Height(), 120);
    EXPECT_FALSE(waiting->Mode().contains(wpobjImageNotLoaded));
    // An object that was not waiting keeps the size it was given, even though its picture has just
    // arrived.
    EXPECT_EQ(other->Width(), 5);
    EXPECT_TRUE(par->prop.contains(paprMustInit));
    // One reformat message per load is enough; one for each object would lay the document out
    // again needlessly.
    EXPECT_EQ(std::count(engine.Codes.begin(), engine.Codes.end(), WPBROADCAST_REFORMAT), 1);
    // The image is destroyed at the end of this test, before the document, so the text objects
    // must let go of it first.
    waiting->SetObjRef(nullptr);
    other->SetObjRef(nullptr);
    engine.SetRTFDataOrProps(nullptr, nullptr);
}

TEST_F(ImageObjectTest, TransparencyAndRotationGoThroughTheObjectStream) {
    struct Case {
        bool transparent;
        uint32_t color;
        int32_t rotation;
        bool colorStored;
    } const cases[] = {
        {true, 0x00FFFFFF, 90, true},    // clWhite, written as its identifier
        {true, 0x00123456, 0, true},     // no identifier: an integer
        {false, 0x00123456, 270, false}, // stored only for a transparent image
    };
    for (const Case& c : cases) {
        auto img = Make();
        img->SetTransparent(c.transparent);
        img->SetTransparentColor(c.color);
        img->SetRotation(c.rotation);
        QByteArray block;
        QBuffer out(&block);
        out.open(QIODevice::WriteOnly);
        img->WriteProperties(&out);
        // The byte after the name is part of the search: "Transparent" alone would also match the
        // start of "TransparentColor".
        EXPECT_EQ(block.contains("Transparent\x09"), c.transparent) << c.color;
        EXPECT_EQ(block.contains("TransparentColor"), c.colorStored) << c.color;
        EXPECT_TRUE(block.contains("Rotation"));
        QBuffer in(&block);
        in.open(QIODevice::ReadOnly);
        auto back = Make();
        // Values unlike those in the table reveal what the stream leaves out: an unstored colour
        // stays 0x00ABCDEF, while the rotation of 45 is replaced even by 0, so a zero rotation is
        // stored as well.
        back->SetTransparentColor(0x00ABCDEF);
        back->SetRotation(45);
        back->ReadProperties(&in);
        EXPECT_EQ(back->Transparent(), c.transparent);
        EXPECT_EQ(back->TransparentColor(), c.colorStored ? c.color : 0x00ABCDEFu);
        EXPECT_EQ(back->Rotation(), c.rotation);
        // A copy made through the streams keeps them too.
        std::unique_ptr<TWPObject> copy = img->CreateCopy(&doc);
        auto* image = dynamic_cast<TWPOImage*>(copy.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Transparent(), c.transparent);
        EXPECT_EQ(image->Rotation(), c.rotation);
    }
    // The rotation read goes through the setter, which keeps it in 0..359.
    QByteArray block("TPF0\x09TWPOImage\x00\x08Rotation\x03\x92\x01\x00\x00", 29);
    QBuffer in(&block);
    in.open(QIODevice::ReadOnly);
    auto img = Make();
    img->ReadProperties(&in);
    // The value is stored low byte first: 92 01 is 0x0192, or 402, and the setter brings it to 42.
    // The block needs its explicit length of 29 because it contains zero bytes.
    EXPECT_EQ(img->Rotation(), 402 - 360);
}

TEST_F(ImageObjectTest, CopiesKeepThePicture) {
    QImage alpha(6, 4, QImage::Format_ARGB32);
    // Every pixel has alpha 0, which gives the PNG the transparency that IsTransparent should
    // report.
    alpha.fill(qRgba(0, 0, 0, 0));
    const QByteArray alphaPng = Encoded(alpha, "PNG");
    const QByteArray wmf = WmfBytes(1440, 720, 1440, {{0x0325, 4}});
    struct Case {
        const char* what;
        QByteArray bytes;
        QString ext;
        TWPImageGraphicKind kind;
        bool transparent;
    };
    const Case cases[] = {
        {"transparent PNG graphic", alphaPng, "EMF", TWPImageGraphicKind::Png, true},
        {"opaque PNG graphic", PngBytes(6, 4), "EMF", TWPImageGraphicKind::Png, false},
        {"metafile", wmf, "WMF", TWPImageGraphicKind::Metafile, false},
        {"stored JPEG", JpegBytes(6, 4), "jpg", TWPImageGraphicKind::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = Loaded(c.bytes, c.ext);
        // The name EMF turns the PNG rows into graphics, while the JPEG under its own name stays
        // stored data and so has kind None.
        EXPECT_EQ(img->GraphicKind(), c.kind);
        EXPECT_EQ(img->IsTransparent(), c.transparent);
        std::unique_ptr<TWPObject> copy = img->CreateCopy(&doc);
        auto* back = dynamic_cast<TWPOImage*>(copy.get());
        ASSERT_NE(back, nullptr);
        // The same bytes, whatever form the copy keeps them in.
        EXPECT_EQ(Saved(*back), Saved(*img));
        // Compared after both images have been saved, because saving can change the extension, as
        // from EMF to WMF for the metafile.
        EXPECT_EQ(back->FileExtension(), img->FileExtension());
    }
}
