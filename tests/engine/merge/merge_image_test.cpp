// Images as field values: loaded into the picture already in the field
// (with the minimum-size rule of the file load), or loaded for the document
// and put in place of the field's text; and an embedded object that is the
// field's own is not inserted again.
#include "merge_walk_fixture.h"

#include "engine/model/wp_object.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::MergeWalkTest;

// A picture class of the test: PNG files through QImage.
class TestPicture : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TTestPicture"); }
    QString CurrentExt() const override { return QStringLiteral("PNG"); }
    bool LoadFromStream(QIODevice* Source) override {
        QImage image;
        if (!Source || !image.load(Source, "PNG")) return false;
        SetGraphic(&image);
        SetWidthTW(image.width() * 15);
        SetHeightTW(image.height() * 15);
        return true;
    }

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TestPicture>(RTFData);
    }
};

QByteArray Png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MergeImageTest : public MergeWalkTest {
protected:
    void SetUp() override {
        MergeWalkTest::SetUp();
        picture.ClassName = QStringLiteral("TTestPicture");
        picture.UseForExtension = [](const QString& ext) {
            return ext.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0;
        };
        picture.Create = [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TestPicture>(d);
        };
        env->RegisterWPObject({&picture});
        file = dir.filePath(QStringLiteral("bild.png"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Png(40, 20));
    }
    void TearDown() override {
        env->UnRegisterWPObject({&picture});
        MergeWalkTest::TearDown();
    }
    // A field holding a picture of 100 x 50 twips.
    TWPTextObj* FieldWithPicture() {
        Body()->Clear();
        open.clear();
        Build(Par(0), "{F");
        TWPTextObj* image = Par(0)->AppendNewObject(wpobjImage, false, false, 0);
        Build(Par(0), "}F");
        image->SetWidth(100);
        image->SetHeight(50);
        return image;
    }
    TWPObjectClass picture;
    QTemporaryDir dir;
    QString file;
};

TEST_F(MergeImageTest, FileLoadsIntoThePictureInTheField) {
    struct Case {
        const char* label;
        int32_t w, h;
        bool exists;
        int32_t width, height; // of the text object afterwards
    };
    const Case cases[] = {
        // Both below -1: minimums of the present size (100 x 50); the
        // 600 x 300 picture is scaled into 2000 x 2000.
        {"minimums", -2000, -2000, true, 2000, 1000},
        {"minimums smaller than the size", -10, -10, true, 100, 50},
        {"absolute", 300, 300, true, 300, 150},
        {"missing file", 300, 300, false, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TWPTextObj* image = FieldWithPicture();
        bool loaded = false;
        TWPObject* in = nullptr;
        answer = [&](const QString&, TWPMMInsertTextContents* h) {
            h->Options.insert(mmDeleteUntilFieldEnd);
            EXPECT_EQ(h->CurrentTxtObject(), image);
            loaded = h->LoadImageFromFile(c.exists ? file : dir.filePath("fehlt.png"), c.w, c.h);
            in = h->Obj();
            EXPECT_FALSE(h->Options.contains(mmDeleteUntilFieldEnd));
        };
        Walk();
        EXPECT_EQ(loaded, c.exists);
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("{#}")) << "nothing new is inserted";
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
        if (c.exists) {
            ASSERT_NE(image->ObjRef(), nullptr);
            EXPECT_EQ(in, image->ObjRef());
            ASSERT_NE(image->ObjRef()->Graphic(), nullptr);
            EXPECT_EQ(image->ObjRef()->Graphic()->width(), 40);
        }
    }
}

TEST_F(MergeImageTest, StreamLoadsAPictureInPlaceOfTheText) {
    Build(Par(0), ".a {F .alt }F .b");
    const QByteArray png = Png(40, 20);
    bool loaded = false;
    answer = [&](const QString&, TWPMMInsertTextContents* h) {
        h->Options.insert(mmDeleteUntilFieldEnd);
        QByteArray bytes = png;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        loaded = h->LoadImageFromStream(&buffer, QStringLiteral("png"), -1, 300);
        EXPECT_TRUE(h->Options.contains(mmDeleteUntilFieldEnd)) << "the stream load leaves it";
        EXPECT_EQ(h->ReplaceMode(), wpconObject);
    };
    EXPECT_TRUE(Walk());
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{#}b"));
    TWPTextObj* image = Par(0)->GetObjectRef(2);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->ObjRef(), nullptr);
    // -1 takes the picture's own width (600); scaled into 600 x 300.
    EXPECT_EQ(image->Width(), 600);
    EXPECT_EQ(image->Height(), 300);
    CheckParagraphs();
    // The field's own object handed back is not inserted again.
    seen.clear();
    answer = [](const QString&, TWPMMInsertTextContents* h) { h->SetObj(h->CurrentObject()); };
    EXPECT_TRUE(Walk());
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{#}b"));
}

} // namespace
} // namespace verbora
