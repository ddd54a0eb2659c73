// Embedded objects and the document: creation through the environment's
// registry (last accepting class, names that failed once), objects for
// graphics and files, automatic names, the text area objects fit into,
// the registered text-object helper and the writers' number texts.
#include "../model/image_object_fixture.h"
#include "doc_fixture.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/text_writer.h"
#include "engine/document/wp_object_factory.h"
#include "engine/document/writer_object_output.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object_kinds.h"
#include "engine/model/wp_units.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Starts the document unit (the global environment) and registers the test
// classes with it for the time of one test.
class ObjectRegistry : public ::testing::Test, public DocumentFixture {
protected:
    // The environment exists only after VerboraDocumentStartup, so its pointer is fetched after
    // that call. The remembered failed names are cleared here and again in the destructor, because
    // a name that failed in one test would otherwise be refused in the next.
    ObjectRegistry() {
        VerboraDocumentStartup();
        ResetFailedObjectClassNames();
        env = GlobalVerboraEnvironment();
        env->RegisterWPObject({&pngClass, &bmpClass, &failingClass});
    }
    // The environment is given the addresses of member objects, so they are taken out here, before
    // the members are destroyed and before the shutdown. The list also names laterPngClass, which
    // the constructor leaves out and one test registers by itself.
    ~ObjectRegistry() override {
        env->UnRegisterWPObject({&pngClass, &bmpClass, &failingClass, &laterPngClass});
        ResetFailedObjectClassNames();
        VerboraDocumentShutdown();
    }

    // Set in the constructor body and valid until the shutdown in the destructor; the fixture does
    // not own it.
    TVerboraBasicEnviroment* env = nullptr;
    // Counts the runs of the maker in failingClass, which reaches it through the captured this
    // pointer.
    int failingCalls = 0;
    TWPObjectClass pngClass{QString::fromLatin1(TestImageClass), &TestImageObject::Accepts,
                            [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TWPObject> {
                                return std::make_unique<TestImageObject>(d);
                            }};
    TWPObjectClass bmpClass{
        QStringLiteral("TWPOTestBmp"),
        [](const QString& e) { return e.compare(QLatin1String("BMP"), Qt::CaseInsensitive) == 0; },
        [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TestImageObject>(d);
        }};
    // Accepts BAD in either case. The maker counts before it throws, so an attempt that ends in
    // the exception is counted too.
    TWPObjectClass failingClass{
        QStringLiteral("TWPOBroken"),
        [](const QString& e) { return e.compare(QLatin1String("BAD"), Qt::CaseInsensitive) == 0; },
        [this](TWPRTFDataCollectionBase*) -> std::unique_ptr<TWPObject> {
            ++failingCalls;
            throw EWPException(QStringLiteral("cannot make it"));
        }};
    // Accepts exactly what pngClass accepts but makes a TWPObjectField, so the type of the result
    // tells which of the two classes was chosen.
    TWPObjectClass laterPngClass{QStringLiteral("TWPOField"), &TestImageObject::Accepts,
                                 [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TWPObject> {
                                     return std::make_unique<TWPObjectField>(d);
                                 }};
};

TEST_F(ObjectRegistry, CreateObjectForExtensionAsksTheRegistry) {
    std::unique_ptr<TWPObject> png = CreateObjectForExtension(&doc, QStringLiteral("png"));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->ClassName(), QStringLiteral("TWPOTestPng"));
    // The object keeps the name as it was asked for, here in lower case, and not the name of the
    // class that made it.
    EXPECT_EQ(png->CreatedForClassName(), QStringLiteral("png"));
    EXPECT_EQ(png->ParentDataCollection(), &doc);
    // None of the three registered classes accepts tif; the answer is then null and not an
    // exception.
    EXPECT_EQ(CreateObjectForExtension(&doc, QStringLiteral("tif")), nullptr);
    // The base class answers to its own name.
    std::unique_ptr<TWPObject> base = CreateObjectForExtension(&doc, QStringLiteral("TWPObject"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->ClassName(), QStringLiteral("TWPObject"));
    // The last accepting class wins.
    env->RegisterWPObject({&laterPngClass});
    // The object lives only until the end of this statement, which is enough because the cast
    // result is merely compared with null.
    EXPECT_NE(dynamic_cast<TWPObjectField*>(CreateObjectForExtension(&doc, "PNG").get()), nullptr);
}

TEST_F(ObjectRegistry, ANameThatFailedOnceIsNeverTriedAgain) {
    // The first failure reaches the caller as the maker's own exception; only the later requests
    // turn into a null result.
    EXPECT_THROW(CreateObjectForExtension(&doc, QStringLiteral("BAD")), EWPException);
    EXPECT_EQ(failingCalls, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CreateObjectForExtension(&doc, QStringLiteral("BAD")), nullptr);
    // Still 1 after four requests: the three repeated ones were answered without running the
    // maker.
    EXPECT_EQ(failingCalls, 1);
    // Other names are still made.
    EXPECT_NE(CreateObjectForExtension(&doc, QStringLiteral("PNG")), nullptr);
}

TEST_F(ObjectRegistry, ObjectsForGraphicsAndFiles) {
    // A graphic brings no file extension, yet the object reports BMP as the name it was made for,
    // so the request is served by bmpClass.
    std::unique_ptr<TWPObject> g = CreateObjectForGraphic(&doc, TestPicture(7, 5));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CreatedForClassName(), QStringLiteral("BMP"));
    ASSERT_NE(g->Graphic(), nullptr);
    EXPECT_EQ(g->Graphic()->size(), QSize(7, 5));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("logo.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PngBytes(TestPicture(96, 48)));
    // Closing writes out what QFile still buffers; the loader opens the file by its path and might
    // otherwise read an incomplete picture.
    f.close();
    std::unique_ptr<TWPObject> loaded = CreateObjectFromFile(&doc, path, false);
    ASSERT_NE(loaded, nullptr);
    // There are 1440 twips to an inch. At a screen resolution of 96 the width is 96 * 1440 / 96 =
    // 1440 and the height 48 * 1440 / 96 = 720.
    EXPECT_EQ(loaded->WidthTW(), 96 * 1440 / WPScreenResolution());
    EXPECT_EQ(loaded->HeightTW(), 48 * 1440 / WPScreenResolution());
    EXPECT_TRUE(loaded->StreamName().isEmpty());
    // With true as last argument the file is linked: the path becomes the stream name, and neither
    // graphic nor size is taken from the file.
    std::unique_ptr<TWPObject> linked = CreateObjectFromFile(&doc, path, true);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->StreamName(), path);
    EXPECT_EQ(linked->Graphic(), nullptr);
    EXPECT_EQ(linked->WidthTW(), 0);
    EXPECT_EQ(CreateObjectFromFile(&doc, dir.filePath("x.tif"), false), nullptr);
}

TEST_F(ObjectRegistry, TheTextObjectHelperIsMadeByClassName) {
    // The fixture registers no class of this name, so the object has to come from what the
    // environment knows after its start-up.
    std::unique_ptr<TWPObject> helper =
        CreateObjectForExtension(&doc, QStringLiteral("TWPTempSaveTextObjHelper"));
    EXPECT_NE(dynamic_cast<TWPTempSaveTextObjHelper*>(helper.get()), nullptr);
}

TEST(DocumentObjects, UniqueNamesSkipNamesInUse) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* par = body->FirstPar();
    par->SetText(QStringLiteral("ab"));
    // The object character goes in first, so that the reference set afterwards at the same index
    // has a character to belong to.
    auto put = [&](int32_t at, const QString& name) {
        par->InsertQuickly(at, QString(QChar(WPObjCharSingle)), 0);
        auto* obj = new TWPTextObj();
        obj->SetName(name);
        par->SetObjectRef(at, obj);
        return obj;
    };
    // Two names are taken in different places: _auto_1 by a text object, in lower case, and
    // _AUTO_2 by the object embedded in Bild. The result _AUTO_3 therefore needs a search that
    // ignores case and looks at both kinds of names.
    put(0, QStringLiteral("_auto_1"));
    TWPTextObj* img = put(1, QStringLiteral("Bild"));
    auto embedded = std::make_unique<TWPObject>(&f.doc);
    embedded->Setobjname(QStringLiteral("_AUTO_2"));
    img->SetObjRef(embedded.get());

    TWPObject obj(&f.doc);
    obj.MakeUniqueName();
    EXPECT_EQ(obj.objname(), QStringLiteral("_AUTO_3"));
    // A second call moves on to 4 although obj was never put into the document, so no text object
    // there uses _AUTO_3.
    obj.MakeUniqueName();
    EXPECT_EQ(obj.objname(), QStringLiteral("_AUTO_4"));
    // The embedded object is destroyed before the document fixture, so the text object must let go
    // of it first.
    img->SetObjRef(nullptr);
}

TEST(DocumentObjects, LinkedObjectsAskTheLoadStreamEvent) {
    DocumentFixture f;
    // A linked object's stream: header, properties and four zero bytes.
    class Linked : public TestImageObject {
    public:
        using TestImageObject::TestImageObject;
        QString CurrentExt() const override { return QString(); }
    };
    Linked src(&f.doc);
    src.SetStreamName(QStringLiteral("bilder/logo.png"));
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        src.SaveVCL(&b);
    }
    QStringList asked;
    // The handler stands in for the application: it supplies the picture itself and reports
    // through done that the load is complete, which LoadStreamDone then shows.
    f.doc.OnTextObjectLoadStream = [&](TWPObject* obj, const QString& name,
                                       TWPRTFDataCollectionBase::TWPObjectStreamState state,
                                       bool& done) {
        EXPECT_EQ(state, TWPRTFDataCollectionBase::wobLoading);
        asked.append(name);
        obj->Assign(TestPicture(3, 3));
        done = true;
    };
    // A new buffer for each call makes every object read the same bytes from the start.
    auto load = [&bytes](TWPObject& obj) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        obj.LoadVCL(&in, false);
    };
    Linked back(&f.doc);
    load(back);
    EXPECT_EQ(asked, QStringList{"bilder/logo.png"});
    EXPECT_TRUE(back.LoadStreamDone());
    ASSERT_NE(back.Graphic(), nullptr);
    // With stream names ignored the document keeps the data itself: no
    // event, and saving embeds the data.
    f.doc.FWPIgnoreObjStreamNames = true;
    Linked ignored(&f.doc);
    load(ignored);
    // Still the one request from the first load. The object counts as loaded all the same, but
    // without a graphic, since the source had none to embed.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(ignored.LoadStreamDone());
    EXPECT_EQ(ignored.Graphic(), nullptr);
    // Without handler a linked object stays not loaded.
    f.doc.FWPIgnoreObjStreamNames = false;
    f.doc.OnTextObjectLoadStream = nullptr;
    Linked alone(&f.doc);
    load(alone);
    EXPECT_FALSE(alone.LoadStreamDone());
}

TEST(DocumentObjects, TextAreaOfThePageDefaults) {
    DocumentFixture f;
    f.doc.Header()->SetPageHeight(16838);
    f.doc.Header()->SetTopMargin(1134);
    f.doc.Header()->SetBottomMargin(1000);
    // The margins add up to 1134 + 1000 = 2134, which leaves a text area of 14704 twips.
    EXPECT_EQ(f.doc.PageTextAreaHeight(), 16838 - 2134);
    // At 96 pixels per inch 5000 pixels are 75000 twips, far more than the text area, so the
    // height has to be limited to it.
    TWPObject obj(&f.doc, TestPicture(100, 5000));
    int32_t w = 0, h = 0;
    obj.GetContentsWH(w, h, false);
    EXPECT_EQ(h, f.doc.PageTextAreaHeight());
}

TEST(WriterNumbers, FixedTwoDecimalsAndInches) {
    // The value -0.125 is exact in binary and lies midway between two results; it must round away
    // from zero, where rounding to even would give -0.12. Large values get no thousands
    // separators, and zero still shows both decimals.
    const struct {
        double value;
        const char* text;
    } numbers[] = {{1.5, "1.50"}, {-0.125, "-0.13"}, {1234567.891, "1234567.89"}, {0, "0.00"}};
    for (const auto& n : numbers)
        EXPECT_EQ(FloatToStrFixed2(n.value), QString::fromLatin1(n.text));
    EXPECT_EQ(TwipsToInchStr(1440), QStringLiteral("1.00in"));
    EXPECT_EQ(TwipsToInchStr(720), QStringLiteral("0.50in"));
}

// A writer that keeps what it writes.
class PlainWriter : public TWPCustomTextWriter {
public:
    using TWPCustomTextWriter::TWPCustomTextWriter;
};

TEST(WriterObjects, ImagesAndOLERecordsGoThroughTheWriter) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* par = body->FirstPar();
    par->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    auto* txt = new TWPTextObj();
    par->SetObjectRef(0, txt);
    class Placeholder : public TestImageObject {
    public:
        using TestImageObject::TestImageObject;
        QString WritePlaceHolderStr() const override { return QStringLiteral("[Bild]"); }
    };
    auto img = std::make_unique<Placeholder>(&f.doc);
    img->SetLocationURL(QStringLiteral("http://example.org/a.png"));
    img->SetStreamName(QStringLiteral("a.png"));
    img->SetFileName(QStringLiteral("/tmp/a.png"));
    txt->SetObjRef(img.get());

    PlainWriter w(&f.doc);
    TWPWriterImageServices& sv = w.ImageServices;
    // PlainWriter adds nothing but the inherited constructors, so the services must have been
    // filled in by the base class. This is asserted first because the next lines call them.
    ASSERT_TRUE(sv.EmbeddedObject);
    EXPECT_EQ(sv.EmbeddedObject(txt), img.get());
    EXPECT_EQ(sv.EmbeddedObject(nullptr), nullptr);
    EXPECT_EQ(sv.LocationURL(img.get()), QStringLiteral("http://example.org/a.png"));
    EXPECT_EQ(sv.StreamName(img.get()), QStringLiteral("a.png"));
    EXPECT_EQ(sv.FileName(img.get()), QStringLiteral("/tmp/a.png"));
    EXPECT_EQ(sv.PlaceholderText(img.get()), QStringLiteral("[Bild]"));

    // Binary OLE records through the writer's output, as hex.
    std::unique_ptr<TWPMemoryStream> data = std::make_unique<TWPMemoryStream>();
    data->write("\x01\xfe", 2);
    img->AddOLEStream(QStringLiteral("Pkg"), data);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The output object writes through w, so the record has to be saved between BeginWriting and
    // EndWriting, and the buffer is read only after that.
    w.BeginWriting(&out);
    TWPWriterObjectOutput output(w);
    EXPECT_TRUE(img->SaveOLEBinary(&output, true));
    w.EndWriting(&out);
    const QByteArray hex = out.data();
    // Each byte becomes two hex digits: 52 bytes of record around the data plus the 2 data bytes
    // make 54 bytes, or 108 digits. The name Pkg appears as 506b67 and the data as 01fe at the
    // very end.
    ASSERT_EQ(hex.size(), (52 + 2) * 2);
    EXPECT_TRUE(hex.startsWith("a58d1300"
                               "506b67"));
    EXPECT_TRUE(hex.endsWith("01fe"));
    // The text object outlives img, which is destroyed before the document fixture, so the link is
    // cut here.
    txt->SetObjRef(nullptr);
}

} // namespace
