// Appending another document as a new section: page settings, headers and
// footers of the new section and the body text, carried in the native
// format (the test format registered under its name).
#include "document_dump.h"
#include "load_fixture.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Prepares `other`, whose section is appended: body "Zwei|Drei", a header "Kopf" and a left margin
// of 2000. Reader and writer are registered under the same name, VERBORA, because the content has
// to be written from one document and read back into the other.
class AppendAsSectionTest : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        native = MakeReaderClass("TNativeTestReader", {"VERBORA"});
        nativew = MakeWriterClass("TNativeTestWriter", {"VERBORA"});
        env->RegisterReader({native.get()});
        env->RegisterWriter({nativew.get()});
        other.MakeRTFProps();
        TWPRTFDataBlock* body = other.Get(wpIsBody, wpraOnAllPages, QString());
        body->FirstPar()->SetText(QStringLiteral("Zwei"));
        body->AppendNewPar(true)->SetText(QStringLiteral("Drei"));
        other.Get(wpIsHeader, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Kopf"));
        other.Header()->SetLeftMargin(2000);
    }
    // The environment was handed plain pointers, so both classes are unregistered while `native`
    // and `nativew` still own them.
    void TearDown() override {
        env->UnRegisterReader({native.get()});
        env->UnRegisterWriter({nativew.get()});
        LoadTest::TearDown();
    }
    std::unique_ptr<TVerboraReaderWriterClass> native, nativew;
    TWPRTFDataCollectionBase other;
};

TEST_F(AppendAsSectionTest, AfterText) {
    struct Case {
        int options;
        bool newPage;
    } cases[] = {{0, true}, {1, false}, {2, false}, {4, true}};
    // Options 0 and 4 begin the appended text on a new page, 1 and 2 let it run on. Text, section
    // and header must come out the same for all four.
    for (const Case& c : cases) {
        doc.Clear(false, false);
        Body()->FirstPar()->SetText(QStringLiteral("Eins"));
        engine.Messages.clear();
        TWPRTFSectionProps* props = doc.AppendAsSection(&other, c.options);
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("Eins|Zwei|Drei"))
            << c.options;
        TParagraph* start = Body()->FirstPar()->NextPar();
        EXPECT_EQ(start->prop.contains(paprNewPage), c.newPage) << c.options;
        EXPECT_EQ(start->CurrentSectionID(), props->SectionID());
        EXPECT_EQ(Body()->FirstPar()->CurrentSectionID(), 0);
        EXPECT_EQ(props->LeftMargin(), 2000);
        // Without wpsec_Margins selected, a section answers with the document's default margins
        // and its own 2000 would not count.
        EXPECT_TRUE(props->Select().contains(wpsec_Margins));
        // Searching with the new section's id proves that the header was attached to that section
        // and not to the page defaults.
        TWPRTFDataBlock* head = doc.Find(wpIsHeader, wpraOnAllPages, QString(), props->SectionID());
        ASSERT_NE(head, nullptr) << c.options;
        EXPECT_EQ(DumpBlock(head, DumpLevel::Objects), QStringLiteral("Kopf"));
        EXPECT_TRUE(Heard(WPMSG_LoadFinished));
        EXPECT_FALSE(Heard(WPMSG_EmptyBodyUsed));
    }
}

// The empty first paragraph is used up instead of being left in front of "Zwei". Option 0 sets
// paprNewPage after existing text, but here nothing precedes the section, so no break is set.
TEST_F(AppendAsSectionTest, IntoAnEmptyDocument) {
    Body();
    TWPRTFSectionProps* props = doc.AppendAsSection(&other, 0);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("Zwei|Drei"));
    EXPECT_FALSE(Body()->FirstPar()->prop.contains(paprNewPage));
    EXPECT_EQ(Body()->FirstPar()->CurrentSectionID(), props->SectionID());
    EXPECT_TRUE(Heard(WPMSG_EmptyBodyUsed));
    // A document cannot be appended to itself; the call returns null.
    EXPECT_EQ(doc.AppendAsSection(&doc, 0), nullptr);
}

} // namespace
