/*
 * Checks how a document resolves links to style sheets and pictures and fetches what they name
 * from event handlers, local files, parts embedded in the input or an HTTP service. The fixture
 * supplies a temporary directory with two files, a document and, when a test asks for it, a fake
 * service installed in a record shared by the process. Tests pass a base path and a link to the
 * document, then compare the bytes or picture object they get and the addresses the service was
 * asked for. The last test covers the hooks around saving an image.
 */
#include "engine/document/document_resources.h"

#include "picture_object_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/model/text_obj.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace verbora {
namespace {
using testing::ImageClassScope;
using testing::TestPictureObject;

class ResourcesTest : public ::testing::Test {
protected:
    ResourcesTest() {
        doc.MakeRTFProps();
        Write("style.css", "p { color: red }");
        Write("sub/pic.png", "PNGDATA");
    }
    // The service record outlives the fixture and its Request callback captures this, so it is
    // reset here; otherwise a later test could call into a destroyed fixture.
    ~ResourcesTest() override { WPHTTPAccessService() = TWPHTTPAccessService{}; }
    // Creates the parent directories first, which "sub/pic.png" needs. A failed open is recorded
    // as a test failure but returns from this function alone, so the caller goes on. The data is
    // flushed when f is destroyed on return.
    void Write(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A service that answers from a table and counts its requests.
    void InstallService(QMap<QString, QByteArray> answers) {
        // Held by shared pointers because the callbacks outlive this call, and because Request
        // leaves its answer in current for Read to consume.
        auto table = std::make_shared<QMap<QString, QByteArray>>(std::move(answers));
        auto current = std::make_shared<QByteArray>();
        TWPHTTPAccessService& s = WPHTTPAccessService();
        // A non-null dummy handle meaning "opened"; no callback here dereferences it.
        s.Open = [](const QString&) -> void* { return reinterpret_cast<void*>(1); };
        s.Request = [this, table, current](void*, const QString& url) {
            // Logged before the lookup, so failed requests count too. An unknown address leaves an
            // empty body and reports false.
            Requests << url;
            *current = table->value(url);
            return table->contains(url);
        };
        s.Read = [current](void*, QByteArray& chunk) {
            // Serves the body three bytes at a time, so the caller has to join chunks: "body{}"
            // arrives as "bod" and "y{}", then an empty chunk returns false and ends the loop.
            chunk = current->left(3);
            current->remove(0, 3);
            return !chunk.isEmpty();
        };
        s.Close = [](void*) {};
    }
    // Declared before doc, so it is constructed first and destroyed last: the document goes while
    // this scope still exists.
    ImageClassScope classes;
    QTemporaryDir dir;
    TWPRTFDataCollectionBase doc;
    QStringList Requests;
};

TEST_F(ResourcesTest, PreparedUrlsKeepWebAddresses) {
    struct Case {
        const char* url;
        const char* path;
        const char* expected;
    };
    // An address with its own scheme is kept, whatever the case of its letters. Other links are
    // appended to the base as plain text: a leading slash does not double the one that ends the
    // base, and no missing slash is added, so "/base" and "x.css" give "/basex.css". Callers must
    // pass a directory with its final slash.
    const Case cases[] = {
        {"http://a.de/x.css", "/base/", "http://a.de/x.css"},
        {"HTTPS://a.de/x.css", "/base/", "HTTPS://a.de/x.css"},
        {"/x.css", "http://host/dir/", "http://host/dir/x.css"},
        {"x.css", "http://host/dir/", "http://host/dir/x.css"},
        {"x.css", "/base", "/basex.css"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.HTTPPrepareURL(c.url, c.path), c.expected) << c.url;
}

TEST(ResourceLinks, CssUrlsAndLocalPaths) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The url( ) wrapper is matched in either case, and quotes and the blanks around them go,
    // while a blank inside the name stays. Line breaks are removed even from a link without a
    // wrapper.
    for (const Case& c : {Case{"url(x.png)", "x.png"}, Case{"url('x.png')", "x.png"},
                          Case{"url( \"a b.png\" )", "a b.png"}, Case{"x\r\n.png", "x.png"},
                          Case{"URL(y.gif)", "y.gif"}})
        EXPECT_EQ(WPStripCssUrl(c.in), c.out) << c.in;

    // A file link loses its scheme, has %20 decoded and ignores the base, as an absolute path
    // does. Relative links accept backslashes and ".." and work with or without a final slash on
    // the base.
    EXPECT_EQ(WPLocalResourcePath("file:///tmp/a%20b/x.css", "/other"), "/tmp/a b/x.css");
    EXPECT_EQ(WPLocalResourcePath("sub\\pic.png", "/base/docs"), "/base/docs/sub/pic.png");
    EXPECT_EQ(WPLocalResourcePath("../pic.png", "/base/docs/"), "/base/pic.png");
    EXPECT_EQ(WPLocalResourcePath("/abs/pic.png", "/base"), "/abs/pic.png");
}

TEST_F(ResourcesTest, StyleSheetsComeFromEventsFilesOrTheService) {
    const QString cwd = QDir::currentPath();
    // A relative link next to the loaded document; the working directory
    // stays where it was.
    EXPECT_EQ(doc.RequestHTTPString(nullptr, dir.path(), "style.css"), "p { color: red }");
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_EQ(doc.RequestHTTPString(nullptr, QString(), "file://" + dir.filePath("style.css")),
              "p { color: red }");
    EXPECT_TRUE(doc.RequestHTTPString(nullptr, dir.path(), "missing.css").isEmpty());

    // Without a service nothing goes to the network.
    EXPECT_TRUE(doc.RequestHTTPString(nullptr, QString(), "https://x.de/a.css").isEmpty());
    InstallService({{"https://x.de/a.css", "body{}"}});
    EXPECT_EQ(doc.RequestHTTPString(nullptr, QString(), "https://x.de/a.css"), "body{}");
    EXPECT_EQ(Requests, QStringList({"https://x.de/a.css"}));

    // The events come first: the internal twin, then the public one.
    QStringList order;
    // This handler leaves ok untouched, so the request moves on to the public handler.
    doc._InternOnRequestHTTPString = [&](TWPRTFDataCollectionBase*, TWPCustomTextReader*,
                                         const QString&, const QString&, QByteArray&,
                                         bool&) { order << "intern"; };
    doc.OnRequestHTTPString = [&](TWPRTFDataCollectionBase*, TWPCustomTextReader*, const QString&,
                                  const QString& url, QByteArray& text, bool& ok) {
        order << "public";
        text = "from event " + url.toUtf8();
        ok = true;
    };
    // The directory holds a real style.css with other text, so this result shows that the handlers
    // are asked before the file is read.
    EXPECT_EQ(doc.RequestHTTPString(nullptr, dir.path(), "style.css"), "from event style.css");
    EXPECT_EQ(order, QStringList({"intern", "public"}));
}

TEST_F(ResourcesTest, OnlyRegularFilesAreRead) {
    const QString fifo = dir.filePath("pipe.css");
    // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray data;
    EXPECT_FALSE(WPReadLocalResource(fifo, data)); // would block forever
    EXPECT_FALSE(WPReadLocalResource(dir.path(), data));
    // A device that delivers bytes without end; reading up to the end of the file would not
    // finish.
    EXPECT_FALSE(WPReadLocalResource("/dev/zero", data));
    EXPECT_TRUE(doc.RequestHTTPString(nullptr, dir.path(), "pipe.css").isEmpty());
    EXPECT_TRUE(WPReadLocalResource(dir.filePath("style.css"), data));
    EXPECT_EQ(data, "p { color: red }");
}

TEST_F(ResourcesTest, ALocalResourceHoldsNoMoreMemoryThanTheFile) {
    // The size cap is a limit, not a reservation: each style sheet or
    // picture read keeps only about its own size.
    QByteArray data;
    ASSERT_TRUE(WPReadLocalResource(dir.filePath("style.css"), data));
    EXPECT_EQ(data, "p { color: red }");
    // Measures capacity, not size: the text has 16 bytes, and the bound leaves room for rounding
    // but fails if a large reservation stays attached to the result.
    EXPECT_LE(data.capacity(), 65536);
}

TEST_F(ResourcesTest, ImagesFromFilesEmbeddedPartsAndTheService) {
    TWPTextObj obj;
    obj.SetDataCollection(&doc);
    EXPECT_FALSE(doc.RequestHTTPImage(nullptr, dir.path(), "url(sub/nothing.png)", &obj));
    ASSERT_TRUE(doc.RequestHTTPImage(nullptr, dir.path(), "url('sub/pic.png')", &obj));
    ASSERT_NE(obj.ObjRef(), nullptr);
    EXPECT_EQ(obj.ObjRef()->ClassName(), "TWPOImage");
    // The file exists, but without an object to receive the picture the request fails.
    EXPECT_FALSE(doc.RequestHTTPImage(nullptr, dir.path(), "sub/pic.png", nullptr));

    // A part carried inside the input, named by its content id.
    TWPCustomTextReader reader(&doc);
    auto part = std::make_unique<TWPTextReaderWriterEmbeddedData>();
    part->FCid = "img1";
    part->FFileName = "inline.png";
    part->FData = "PARTDATA";
    // The reader takes ownership of the part. The "cid:" link below finds it by FCid, not by its
    // file name.
    reader.EmbeddedImageElements().push_back(std::move(part));
    TWPTextObj fromPart;
    fromPart.SetDataCollection(&doc);
    ASSERT_TRUE(doc.RequestHTTPImage(&reader, QString(), "cid:img1", &fromPart));
    EXPECT_NE(fromPart.ObjRef(), nullptr);
    EXPECT_TRUE(Requests.isEmpty());

    // A web image goes through the service; an error page is refused.
    InstallService({{"http://h/pic.png", "IMAGEBYTES"}, {"http://h/err.png", "<html>nope"}});
    TWPTextObj web;
    web.SetDataCollection(&doc);
    ASSERT_TRUE(doc.RequestHTTPImage(nullptr, "http://h/", "pic.png", &web));
    EXPECT_EQ(web.ObjRef()->StreamName(), "http://h/pic.png");
    // The same address again reuses the object.
    TWPTextObj again;
    again.SetDataCollection(&doc);
    // The same pointer and a request count of 1 show that the address is looked up among the
    // loaded pictures before the service is asked again.
    ASSERT_TRUE(doc.RequestHTTPImage(nullptr, "http://h/", "pic.png", &again));
    EXPECT_EQ(again.ObjRef(), web.ObjRef());
    EXPECT_EQ(Requests.count("http://h/pic.png"), 1);
    TWPTextObj error;
    error.SetDataCollection(&doc);
    // The service reports success for this address, so the refusal rests on the bytes, which are
    // markup. The object is marked as not loaded.
    EXPECT_FALSE(doc.RequestHTTPImage(nullptr, "http://h/", "err.png", &error));
    EXPECT_TRUE(error.Mode().contains(wpobjImageNotLoaded));
}

TEST_F(ResourcesTest, ImageSavingHooksRunInternalFirst) {
    TWPCustomTextWriter writer(&doc);
    QStringList order;
    doc._InternOnPrepareImageforSaving = [&](TWPRTFDataCollectionBase*, TWPCustomTextWriter* w,
                                             TWPTextObj*, bool&) {
        order << "intern";
        w->FCurrentImageName = "named.png";
    };
    doc.OnPrepareImageforSaving = [&](TWPRTFDataCollectionBase*, TWPCustomTextWriter*, TWPTextObj*,
                                      bool&) { order << "public"; };
    bool dontSave = false;
    QString name;
    writer.FCurrentImageName = "stale";
    // The name travels from the handler through the writer's FCurrentImageName into the last
    // argument, replacing the value set above.
    doc.PrepareImageforSaving(&writer, nullptr, dontSave, name);
    EXPECT_EQ(name, "named.png");
    EXPECT_EQ(order, QStringList({"intern", "public"}));

    // The internal handler may claim the image.
    order.clear();
    doc._InternOnPrepareImageforSaving = [&](TWPRTFDataCollectionBase*, TWPCustomTextWriter*,
                                             TWPTextObj*, bool& skip) {
        order << "intern";
        // Claiming the image ends the chain: the public handler, still installed, is not called,
        // and the flag reaches the caller as dontSave.
        skip = true;
    };
    doc.PrepareImageforSaving(&writer, nullptr, dontSave, name);
    EXPECT_TRUE(dontSave);
    EXPECT_EQ(order, QStringList({"intern"}));

    order.clear();
    // The hooks after saving have no flag to claim the image, so both run, in the same order.
    doc._InternAfterImageSaving = [&](auto*, auto*, auto*) { order << "intern"; };
    doc.AfterImageSaving = [&](auto*, auto*, auto*) { order << "public"; };
    doc.DoAfterImageSaving(&writer, nullptr);
    EXPECT_EQ(order, QStringList({"intern", "public"}));
}

} // namespace
} // namespace verbora
