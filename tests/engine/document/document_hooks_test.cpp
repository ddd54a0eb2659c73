// What text objects and embedded objects ask of the document: objects made
// by class name and owned by the document, automatic names, the cursor's
// selection, page geometry, data kept outside the document, and the bracket
// around replacing embedded text.
#include "doc_fixture.h"
#include "qt_printers.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/wp_exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Stands in for an image class. It keeps the bytes it was given and counts destructor calls in
// `Freed`, which is how the tests see who owns an object and when it is let go.
class TestImage : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TTestImage"); }
    ~TestImage() override { ++Freed; }
    // An empty source counts as a failed load, which is what makes the empty file in
    // ImagesFromLocalFiles yield no object.
    bool LoadFromStream(QIODevice* Source) override {
        Data = Source->readAll();
        return !Data.isEmpty();
    }
    QByteArray Data;
    inline static int Freed = 0;
};

// Registers two object classes with the global environment. `image` answers to "png" in any case,
// while `broken` answers only to the exact text "BROKEN" and throws when asked to make an object.
// The counters show how often each factory really ran.
class DocumentHooks : public ::testing::Test {
protected:
    void SetUp() override {
        VerboraDocumentStartup();
        image.ClassName = QStringLiteral("TTestImage");
        image.UseForExtension = [](const QString& ext) {
            return ext.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
        };
        image.Create = [this](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TWPObject> {
            ++Made;
            return std::make_unique<TestImage>(d);
        };
        broken.ClassName = QStringLiteral("TBrokenObject");
        broken.UseForExtension = [](const QString& ext) { return ext == QLatin1String("BROKEN"); };
        broken.Create = [this](TWPRTFDataCollectionBase*) -> std::unique_ptr<TWPObject> {
            ++BrokenTries;
            throw EWPException(QStringLiteral("cannot make it"));
        };
        GlobalVerboraEnvironment()->RegisterWPObject({&image, &broken});
        doc.MakeRTFProps();
        // `Freed` is static and would otherwise carry its count over from the test before.
        TestImage::Freed = 0;
    }
    void TearDown() override {
        // The environment holds pointers to members of this fixture, so they have to be taken out
        // before the fixture is destroyed.
        GlobalVerboraEnvironment()->UnRegisterWPObject({&image, &broken});
        VerboraDocumentShutdown();
    }
    TParagraph* Body() { return doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar(); }

    TWPObjectClass image, broken;
    int Made = 0;
    int BrokenTries = 0;
    TWPRTFDataCollectionBase doc;
};

TEST_F(DocumentHooks, ObjectsByClassNameAreOwnedByTheDocument) {
    TWPDocumentLink* link = &doc;
    {
        // Until it is registered, a created object belongs to the caller; leaving the scope frees
        // it, and `Freed` becomes 1.
        std::unique_ptr<TWPObject> o = link->CreateObjectForExtension(QStringLiteral("PNG"));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ClassName(), QStringLiteral("TTestImage"));
        // The object remembers the name it was requested by, apart from the name of its class.
        EXPECT_EQ(o->CreatedForClassName(), QStringLiteral("PNG"));
        EXPECT_EQ(link->CreateObjectForExtension(QStringLiteral("gif")), nullptr);
    }
    EXPECT_EQ(TestImage::Freed, 1);

    TParagraph* p = Body();
    p->SetText(QStringLiteral("Bild: "));
    TWPTextObj* t = p->AppendObject(QStringLiteral("png"), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ObjType(), wpobjImage);
    ASSERT_NE(t->ObjRef(), nullptr);
    EXPECT_NE(t->ObjRef()->OwnedBy(), nullptr);
    ASSERT_EQ(doc.ReferencedObjects().size(), 1u);
    EXPECT_EQ(doc.ReferencedObjects()[0], t->ObjRef());
    // An unknown name adds nothing. The paragraph keeps 7 characters, 6 for "Bild: " and 1 for the
    // image, and its character arrays still agree.
    EXPECT_EQ(p->AppendObject(QStringLiteral("nothing"), 0), nullptr);
    EXPECT_EQ(p->CharCount, 7);
    EXPECT_EQ(p->CheckCharArrays(), QString());

    // An object freed elsewhere leaves the document's list.
    TWPObject* extra = link->CreateObjectForExtension(QStringLiteral("png")).release();
    ASSERT_TRUE(link->RegisterReferencedObject(extra));
    EXPECT_TRUE(link->RegisterReferencedObject(extra)); // once only
    EXPECT_EQ(doc.ReferencedObjects().size(), 2u);
    delete extra;
    EXPECT_EQ(doc.ReferencedObjects().size(), 1u);

    // Clearing frees what the document owns.
    const int freed = TestImage::Freed;
    doc.ClearAllWPObjects();
    EXPECT_EQ(TestImage::Freed, freed + 1);
    EXPECT_TRUE(doc.ReferencedObjects().empty());
}

TEST_F(DocumentHooks, ImagesFromLocalFiles) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bild.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PNGDATA");
    f.close();
    QFile empty(dir.filePath(QStringLiteral("leer.png")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    TWPDocumentLink* link = &doc;
    const QString base = dir.path() + QLatin1Char('/');
    struct Case {
        QString loadPath, url;
        bool found;
    } cases[] = {
        {base, QStringLiteral("bild.png"), true},
        {dir.path(), QStringLiteral("bild.png"), true},
        {QString(), QStringLiteral("file://") + base + QStringLiteral("bild.png"), true},
        {QString(), QStringLiteral("file:///") + base + QStringLiteral("bild.png"), true},
        {base, QStringLiteral("fehlt.png"), false},
        {base, QStringLiteral("leer.png"), false}, // nothing to show
        {base, QString(), false},
    };
    size_t registered = 0;
    for (const Case& c : cases) {
        // The result is already registered with the document, so it must not be deleted here.
        // Loading the same file again makes a new object each time, and a failed request leaves
        // the list as it was.
        TWPObject* o = link->RequestImageObject(nullptr, c.loadPath, c.url);
        EXPECT_EQ(o != nullptr, c.found) << c.url.toStdString();
        if (!o) continue;
        ++registered;
        EXPECT_EQ(static_cast<TestImage*>(o)->Data, QByteArray("PNGDATA"));
        EXPECT_EQ(o->OwnedBy() != nullptr, true);
        EXPECT_EQ(doc.ReferencedObjects().size(), registered);
    }
}

// With this option the objects are held by the format tables, and the document's own list stays
// empty. Code that looks for an object therefore has to know which of the two places is in use. A
// null object is refused in either case.
TEST_F(DocumentHooks, ObjectsCanLiveInTheFormatTables) {
    doc.SetFormatOptionsEx(doc.FormatOptionsEx() |
                           TWPFormatOptionsEx{wpfStoreWPObjectsInRTFDataProps});
    TWPObject* o = doc.CreateObjectForExtension(QStringLiteral("png")).release();
    ASSERT_TRUE(doc.RegisterReferencedObject(o));
    EXPECT_TRUE(doc.ReferencedObjects().empty());
    EXPECT_EQ(doc.RTFProps()->ReferencedObjectCount(), 1);
    EXPECT_TRUE(doc.RTFProps()->VerifyWPObject(o));
    EXPECT_FALSE(doc.RegisterReferencedObject(nullptr));
}

// The first failure reaches the caller as an exception. It is remembered outside the document that
// met it: a second document gets null and the factory is not called again.
TEST_F(DocumentHooks, AFailedClassIsNotTriedAgain) {
    EXPECT_THROW(doc.CreateObjectForExtension(QStringLiteral("BROKEN")), EWPException);
    EXPECT_EQ(BrokenTries, 1);
    TWPRTFDataCollectionBase other;
    other.MakeRTFProps();
    EXPECT_EQ(other.CreateObjectForExtension(QStringLiteral("BROKEN")), nullptr);
    EXPECT_EQ(BrokenTries, 1);
}

// Names are checked against bookmarks in the text as well as registered objects, and case is
// ignored. 1 is taken by the bookmark and 2 by the object, so 3 is the first free number. The
// counter moves on with every name handed out, so 4 follows although nothing uses 3 yet.
TEST_F(DocumentHooks, AutomaticNamesAreUnused) {
    TParagraph* p = Body();
    p->Append(wpobjBookmark, QStringLiteral("_AUTO_1"), 0);
    TWPObject* o = doc.CreateObjectForExtension(QStringLiteral("png")).release();
    o->Setobjname(QStringLiteral("_auto_2"));
    doc.RegisterReferencedObject(o);
    EXPECT_EQ(doc.NewAutoObjectName(), QStringLiteral("_AUTO_3"));
    EXPECT_EQ(doc.NewAutoObjectName(), QStringLiteral("_AUTO_4"));
    EXPECT_EQ(doc._FAutoNr, 4);
}

TEST_F(DocumentHooks, CursorSelectionThroughTheDocument) {
    TParagraph* p1 = Body();
    p1->SetText(QStringLiteral("Hallo"));
    TParagraph* p2 = doc.Get(wpIsBody, wpraOnAllPages, QString())->AppendNewPar(true);
    p2->SetText(QStringLiteral("Welt"));
    TWPDocumentLink* link = &doc;
    TParagraph *s = nullptr, *e = nullptr;
    int32_t sp = -1, ep = -1;
    EXPECT_FALSE(link->CursorSelection(s, sp, e, ep));
    EXPECT_EQ(s, nullptr);
    // The ends are given in reverse and come back in document order, p1 before p2, so callers need
    // not sort them.
    ASSERT_TRUE(link->CursorSelectText(p2, 2, p1, 1)); // backwards
    ASSERT_TRUE(link->CursorSelection(s, sp, e, ep));
    EXPECT_EQ(s, p1);
    EXPECT_EQ(sp, 1);
    EXPECT_EQ(e, p2);
    EXPECT_EQ(ep, 2);
    EXPECT_EQ(doc.Cursor()->SelLength(), 7); // "allo", the paragraph end, "We"
    // Paragraphs of another document or of two blocks select nothing.
    TWPRTFDataCollectionBase other;
    other.MakeRTFProps();
    TParagraph* foreign = other.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
    EXPECT_FALSE(link->CursorSelectText(foreign, 0, p1, 1));
    TParagraph* head = doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar();
    EXPECT_FALSE(link->CursorSelectText(head, 0, p1, 1));
    EXPECT_EQ(link->CursorSelectedObject(), nullptr);
}

TEST_F(DocumentHooks, PageGeometryOfSections) {
    doc.Header()->SetLeftMargin(1000);
    doc.Header()->SetTopMargin(700);
    doc.Header()->SetPageWidth(11000);
    TParagraph* p1 = Body();
    TParagraph* p2 = doc.Get(wpIsBody, wpraOnAllPages, QString())->AppendNewPar(true);
    const int32_t id = p2->StartNewSection(false);
    ASSERT_GT(id, 0);
    // Just the margins are selected, so p2 takes them from its section while p1 keeps the page
    // defaults. A null paragraph also gets the defaults.
    doc.GetSectionProps(id)->SetSelect({wpsec_Margins});
    doc.GetSectionProps(id)->SetLeftMargin(2000);
    doc.GetSectionProps(id)->SetTopMargin(900);
    TWPDocumentLink* link = &doc;
    EXPECT_EQ(link->SectionLeftMargin(p1), 1000);
    EXPECT_EQ(link->SectionTopMargin(p1), 700);
    EXPECT_EQ(link->SectionLeftMargin(p2), 2000);
    EXPECT_EQ(link->SectionTopMargin(p2), 900);
    EXPECT_EQ(link->SectionLeftMargin(nullptr), 1000);
    EXPECT_EQ(link->DefaultPageWidth(), 11000);
    EXPECT_DOUBLE_EQ(link->DefaultFontSizePt(), 11.0);
}

TEST_F(DocumentHooks, DataKeptOutsideTheDocument) {
    TestImage object(&doc);
    QString asked;
    doc.OnTextObjectLoadStream = [&](TWPObject* o, const QString& name,
                                     TWPRTFDataCollectionBase::TWPObjectStreamState, bool& done) {
        asked = name;
        done = o == &object;
    };
    bool done = false;
    doc.TextObjectLoadStream(&object, QStringLiteral("bild1"), done);
    EXPECT_TRUE(done);
    EXPECT_EQ(asked, QStringLiteral("bild1"));
    // With this flag the handler is not asked, yet `done` is still set, so the caller does not go
    // on to look for the data itself.
    doc.FWPIgnoreObjStreamNames = true;
    asked.clear();
    done = false;
    doc.TextObjectLoadStream(&object, QStringLiteral("bild2"), done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(asked.isEmpty());
}

// The outermost Begin saves the cursor's mode and switches to inserting, and the matching End puts
// it back. An inner pair must not restore it early, as the outer change is still running.
TEST_F(DocumentHooks, EmbeddedTextChangeBracketsNest) {
    TWPRTFDataCursor* c = doc.Cursor();
    c->SetInserting(false);
    doc.BeginEmbeddedTextChange();
    EXPECT_TRUE(c->Inserting());
    doc.BeginEmbeddedTextChange();
    doc.EndEmbeddedTextChange();
    EXPECT_TRUE(c->Inserting());
    doc.EndEmbeddedTextChange();
    EXPECT_FALSE(c->Inserting());
    doc.EndEmbeddedTextChange(); // unbalanced: changes nothing
    EXPECT_FALSE(c->Inserting());
    // The extra End must not leave a negative depth behind, or this Begin would no longer count as
    // the outermost and would not switch the mode.
    doc.BeginEmbeddedTextChange();
    EXPECT_TRUE(c->Inserting());
    doc.EndEmbeddedTextChange();
    EXPECT_FALSE(c->Inserting());
}

// Replacing the text of a field goes through the bracket and through the
// document's deletion.
TEST_F(DocumentHooks, EmbeddedTextOfAField) {
    TParagraph* p = Body();
    p->SetText(QStringLiteral("a "));
    // The text lies between the two objects of a pair. Replacing it may touch neither "a " nor "
    // z", and the character arrays have to agree afterwards.
    TWPTextObj* open = p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("alt"), 0);
    p->Append(QStringLiteral(" z"));
    open->SetEmbeddedText(QStringLiteral("neu"));
    EXPECT_EQ(open->EmbeddedText(), QStringLiteral("neu"));
    EXPECT_EQ(p->CheckCharArrays(), QString());
    EXPECT_TRUE(doc.Cursor()->Inserting());
}

} // namespace
