/*
 * Checks the registry of reader, writer, object and inplace editor classes: who wins a lookup, how
 * duplicates and letter case are treated, what Assign copies and which values a fresh environment
 * reports. The lists hold plain pointers to class records, so a record has to outlive its
 * registration. Tests with a local environment can simply let it go, while the two that use the
 * global one must unregister what they added. The last test follows the whole path from a
 * registered editor class to an editor created by a paragraph.
 */
#include "doc_fixture.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/reader_writer_base.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/wp_units.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

// Accepts the listed extensions and the class's own name, both without regard to case. The lambda
// captures copies because it is called long after the parameters are gone. The factory stays
// empty, so these records serve for lookup only.
TWPObjectClass MakeObjectClass(const char* name, QStringList exts) {
    const QString cls = QString::fromLatin1(name);
    return TWPObjectClass{cls,
                          [cls, exts](const QString& e) {
                              return exts.contains(e, Qt::CaseInsensitive) ||
                                     e.compare(cls, Qt::CaseInsensitive) == 0;
                          },
                          {}};
}

TEST(Environment, ObjectClassForExtension) {
    const TWPObjectClass image = MakeObjectClass("TWPOImage", {"png", "jpg", "bmp"});
    const TWPObjectClass shape = MakeObjectClass("TWPOShape", {});
    const TWPObjectClass better = MakeObjectClass("TBetterImage", {"png"});
    TVerboraBasicEnviroment env;
    env.RegisterWPObject({&image, &shape});

    // One leading dot is dropped: ".png" is looked up as "png", while "..png" becomes ".png",
    // which no class accepts. "." ends up as an empty name and finds nothing. "twpobject" yields
    // the base class although it was not registered.
    struct {
        const char* Ext;
        const TWPObjectClass* Expected;
    } cases[] = {
        {".png", &image}, {"png", &image}, {"PNG", &image},    {"TWPOShape", &shape},
        {"", nullptr},    {".", nullptr},  {"..png", nullptr}, {"twpobject", TWPObjectBaseClass()},
        {"doc", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(env.GetWPObjectForExtension(nullptr, QString::fromLatin1(c.Ext)), c.Expected)
            << c.Ext;

    // The later registered accepting class wins.
    env.RegisterWPObject({&better});
    EXPECT_EQ(env.GetWPObjectForExtension(nullptr, QStringLiteral("png")), &better);
    // The newer class does not accept "jpg", so the search goes on to the older one.
    EXPECT_EQ(env.GetWPObjectForExtension(nullptr, QStringLiteral("jpg")), &image);

    // The application's handler beats them all and is asked for "" too.
    QStringList asked;
    // Leaving cls alone, as for "jpg", lets the registered classes decide. The recorded names show
    // that the dot is already gone when the handler is asked.
    env.OnCreateObject = [&](TWPRTFDataCollectionBase*, const QString& ext,
                             const TWPObjectClass*& cls) {
        asked << ext;
        if (ext == QLatin1String("png") || ext.isEmpty()) cls = &shape;
    };
    EXPECT_EQ(env.GetWPObjectForExtension(nullptr, QStringLiteral(".png")), &shape);
    EXPECT_EQ(env.GetWPObjectForExtension(nullptr, QString()), &shape);
    EXPECT_EQ(env.GetWPObjectForExtension(nullptr, QStringLiteral("jpg")), &image);
    EXPECT_EQ(asked, (QStringList{"png", "", "jpg"}));
}

TEST(Environment, RegisterTwiceUnregisterRemovesFirstOccurrenceOnly) {
    const TWPObjectClass a = MakeObjectClass("A", {});
    const TWPObjectClass b = MakeObjectClass("B", {});
    const TVerboraInplaceEditorAbstractBaseClass ed{
        QStringLiteral("TVerboraInplaceEdit"), QStringLiteral("inkmoor.edit"), {}};
    TVerboraBasicEnviroment env;
    env.RegisterWPObject({&a, &b, &a});
    env.RegisterParEditor({&ed});
    env.UnRegisterWPObject({&a});
    // Taking the first "a" out of a, b, a leaves b, a; removing the last one would have left a, b.
    EXPECT_EQ(env.WPObjectList(), (std::vector<const TWPObjectClass*>{&b, &a}));
    // The first entry removes the remaining "a".
    env.UnRegisterWPObject({&a, &a}); // second is not there any more: skipped
    EXPECT_EQ(env.WPObjectList(), (std::vector<const TWPObjectClass*>{&b}));
    env.UnRegisterParEditor({&ed});
    EXPECT_TRUE(env.ParEditorList().empty());
    EXPECT_EQ(env.WPObjectList().size(), 1u);
}

TEST(Environment, FindParEditorIsCaseSensitive) {
    static const char* ids[] = {"inkmoor.edit", "inkmoor.check", "inkmoor.combo",
                                "inkmoor.numberedit"};
    std::vector<TVerboraInplaceEditorAbstractBaseClass> classes;
    // The class name is the id in capitals, which makes the capital lookup below a check on both
    // fields.
    for (const char* id : ids)
        classes.push_back({QString::fromLatin1(id).toUpper(), QString::fromLatin1(id), {}});
    TVerboraBasicEnviroment env;
    // Registered in a second loop because a growing vector moves its elements, and pointers taken
    // during the first loop would dangle.
    for (const auto& c : classes)
        env.RegisterParEditor({&c});
    EXPECT_EQ(env.FindParEditor(QStringLiteral("inkmoor.edit")), &classes[0]);
    EXPECT_EQ(env.FindParEditor(QStringLiteral("inkmoor.combo")), &classes[2]);
    // This is exactly the class name of the first record, so a null result shows that neither the
    // class name nor a case-blind match of the id is used.
    EXPECT_EQ(env.FindParEditor(QStringLiteral("INKMOOR.EDIT")), nullptr);
    EXPECT_EQ(env.FindParEditor(QStringLiteral("inkmoor.edi")), nullptr);
}

TEST(Environment, AssignTakesListsAndCreationEventsOnly) {
    const TWPObjectClass a = MakeObjectClass("A", {"x"});
    const TVerboraInplaceEditorAbstractBaseClass ed{
        QStringLiteral("E"), QStringLiteral("inkmoor.edit"), {}};
    TVerboraBasicEnviroment src, dst;
    src.RegisterReader({testing::LineTextReader::Class()});
    src.RegisterWriter({testing::LineTextReader::Class()});
    src.RegisterWPObject({&a});
    int created = 0;
    src.OnCreate = [&](TVerboraBasicEnviroment*) { ++created; };
    src.LockedDC = true;
    src.CombinedPrintPageCount = 7;
    // The target starts with entries of its own, to tell a replaced list from one that is kept.
    dst.RegisterParEditor({&ed});
    dst.RegisterWPObject({TWPObjectBaseClass()});
    dst.Assign(&src);
    EXPECT_EQ(dst.ReaderList(), src.ReaderList());
    EXPECT_EQ(dst.WriterList(), src.WriterList());
    EXPECT_EQ(dst.WPObjectList(), src.WPObjectList());
    // The source has no editors, yet the target keeps its one: this list is not overwritten. The
    // object list, in contrast, lost its base class entry above.
    ASSERT_EQ(dst.ParEditorList().size(), 1u);
    // The source has true and 7 here, so the target shows that state values are not copied.
    EXPECT_FALSE(dst.LockedDC);
    EXPECT_EQ(dst.CombinedPrintPageCount, 0);
    dst.Loaded();
    // The counter is shared by reference, so 1 means the copied handler ran once in Loaded and not
    // during Assign.
    EXPECT_EQ(created, 1);
    dst.Assign(nullptr); // ignored
    EXPECT_EQ(dst.WPObjectList().size(), 1u);
}

TEST(Environment, BaseResolutionsAreTheScreenResolution) {
    TVerboraBasicEnviroment env;
    // Compared with the function's result instead of a number, so the test does not depend on the
    // machine's screen.
    EXPECT_EQ(env.GetScreenCanvasPX(), WPScreenResolution());
    EXPECT_EQ(env.GetPrinterCanvasPY(), WPScreenResolution());
    EXPECT_EQ(env.ScreenReference(), nullptr);
}

TEST(Environment, ReaderClassesChosenByFormatNameInRegistrationOrder) {
    testing::UnitScope unit;
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    ASSERT_NE(env, nullptr);
    // Has a contents check but no name check, so it is found by its class name, in any letter
    // case, and not by "RTF". It is static because the global environment outlives this test.
    static const TVerboraReaderWriterClass other{
        QStringLiteral("TOtherReader"),
        [](const QByteArray& head) { return head.startsWith("{\\rtf"); },
        {},
        {}};
    env->RegisterReader({testing::LineTextReader::Class(), &other});
    // Takes the first match from the front, the reverse of the object classes, where the latest
    // registration wins.
    auto first = [&](const QString& name) -> const TVerboraReaderWriterClass* {
        for (const TVerboraReaderWriterClass* c : env->ReaderList())
            if (c->DoAcceptsFormatName(name)) return c;
        return nullptr;
    };
    EXPECT_EQ(first(QStringLiteral("lines")), testing::LineTextReader::Class());
    EXPECT_EQ(first(QStringLiteral("tlinetextreader")), testing::LineTextReader::Class());
    EXPECT_EQ(first(QStringLiteral("TOTHERREADER")), &other);
    EXPECT_EQ(first(QStringLiteral("RTF")), nullptr);
    EXPECT_TRUE(other.DoAcceptsContents("{\\rtf1"));
    EXPECT_FALSE(testing::LineTextReader::Class()->DoAcceptsContents("{\\rtf1"));
    testing::DocumentFixture f;
    auto reader = testing::LineTextReader::Class()->Create(&f.doc);
    EXPECT_NE(dynamic_cast<TWPCustomTextReader*>(reader.get()), nullptr);
    env->UnRegisterReader({testing::LineTextReader::Class(), &other});
    EXPECT_TRUE(env->ReaderList().empty());
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// A minimal editor whose id, "doc.edit", is the string the paragraph is asked for below.
class BlockEditor : public TVerboraInplaceEditorAbstractBase {
public:
    explicit BlockEditor(int32_t typ) : TVerboraInplaceEditorAbstractBase(typ) {}
    QString InplaceClass() const override { return QStringLiteral("doc.edit"); }
    QString GetObjClassName() const override { return QStringLiteral("BlockEditor"); }

protected:
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override {
        return std::make_unique<BlockEditor>(Typ);
    }
};

} // namespace

TEST(Environment, DocumentBlocksFindEditorsRegisteredWithTheEnvironment) {
    testing::DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* par = body->AppendNewPar();
    EXPECT_EQ(par->CreateInplaceEditor(QStringLiteral("doc.edit")), nullptr); // not registered

    const TVerboraInplaceEditorAbstractBaseClass cls = InplaceEditorClassOf<BlockEditor>();
    // Starts the global environment only if nobody has, and below shuts it down only in that case,
    // so an environment that was already running is left in place.
    const bool started = VerboraDocumentStarted();
    if (!started) VerboraDocumentStartup();
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    ASSERT_NE(env, nullptr);
    env->RegisterParEditor({&cls});
    TVerboraInplaceEditorAbstractBase* editor =
        par->CreateInplaceEditor(QStringLiteral("doc.edit"));
    // Cleanup comes before the ASSERT on purpose: a failing ASSERT leaves the function at once,
    // and the global environment would keep a pointer to the local class record.
    env->UnRegisterParEditor({&cls});
    if (!started) VerboraDocumentShutdown();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->InplaceClass(), QStringLiteral("doc.edit"));
    EXPECT_EQ(par->InplaceEditor(), editor);
}

} // namespace verbora
