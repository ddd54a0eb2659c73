/*
 * Checks how a document collection picks the class of the blocks it makes, what it reports to an
 * attached report engine, and how it finds blocks and lists layer names. The report engine is
 * replaced by a recorder that turns forget, enter and leave calls into strings, so one list
 * comparison covers both content and order. The document holds the recorder by raw pointer and
 * calls it once more on destruction. The recorder must therefore outlive the document or be
 * detached first.
 */
#include "editor_fixture.h"

#include "engine/merge/super_merge_abstract.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace verbora {
namespace {

using testing::EditorDocFixture;

class OwnBlock : public TWPRTFDataBlock {
public:
    using TWPRTFDataBlock::TWPRTFDataBlock;
    static std::unique_ptr<TWPRTFDataBlock> Create(TWPRTFDataCollectionBase& c) {
        return std::make_unique<OwnBlock>(c);
    }
};

TEST(RtfDataCollection, ItemClassOfPlainBlocksBecomesTheEditorBlock) {
    struct Case {
        std::string name;
        TWPRTFDataCollectionBase::TWPRTFDataBlockClass itemClass;
        const std::type_info& made;
    };
    const std::vector<Case> cases = {
        {"no class", {}, typeid(TWPRTFDataBlockEd)},
        {"TWPRTFDataBlock", &TWPRTFDataBlock::Create, typeid(TWPRTFDataBlockEd)},
        {"TWPRTFDataBlockEd", &TWPRTFDataBlockEd::Create, typeid(TWPRTFDataBlockEd)},
        {"another class is kept", &OwnBlock::Create, typeid(OwnBlock)},
        {"a factory of another kind is kept",
         [](TWPRTFDataCollectionBase& c) -> std::unique_ptr<TWPRTFDataBlock> {
             // Makes the same plain class as TWPRTFDataBlock::Create, yet the result stays plain:
             // the swap to the editor block depends on which factory was passed, not on what it
             // returns.
             return std::make_unique<TWPRTFDataBlock>(c);
         },
         typeid(TWPRTFDataBlock)},
    };
    for (const Case& c : cases) {
        TWPRTFDataCollection doc(c.itemClass);
        doc.MakeRTFProps();
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_EQ(typeid(*body), c.made) << c.name;
    }
}

// Records what the document tells the report engine.
class RecordingMerge : public TWPAbstractSuperMerge {
public:
    void ForgetSource() override {
        Calls << QStringLiteral("forget");
        FSource = nullptr;
    }
    TWPRTFDataCollectionBase* GetSource() override { return FSource; }
    TWPRTFDataCollectionBase* GetDestination() override { return FDest; }
    void SetSource(TWPRTFDataCollectionBase* x) override { FSource = x; }
    void SetDestination(TWPRTFDataCollectionBase* x) override { FDest = x; }
    // Reads the text without a check, so the band must not be null here; LeaveBand does accept
    // null and records it as "-".
    void EnterBand(TParagraph* Band) override {
        Calls << QStringLiteral("enter %1").arg(Band->Text());
    }
    void LeaveBand(TParagraph* Band) override {
        Calls << QStringLiteral("leave %1").arg(Band ? Band->Text() : QStringLiteral("-"));
    }
    QStringList Calls;
    TWPRTFDataCollectionBase* FSource = nullptr;
    TWPRTFDataCollectionBase* FDest = nullptr;
};

TEST(RtfDataCollection, DestructionTellsTheReportEngineToForgetItsSource) {
    // Declared outside the inner scope so that it is still alive when the document's destructor
    // calls it at the closing brace.
    RecordingMerge merge;
    {
        auto doc = std::make_unique<TWPRTFDataCollection>();
        doc->MakeRTFProps();
        merge.SetSource(doc.get());
        doc->_InternalSuperMerge = &merge;
        EXPECT_EQ(doc->_SuperMerge(), &merge);
    }
    EXPECT_EQ(merge.Calls, QStringList({"forget"}));
    EXPECT_EQ(merge.GetSource(), nullptr);
    // Without a report engine a document just goes.
    auto doc = std::make_unique<TWPRTFDataCollection>();
    doc.reset();
    EXPECT_EQ(merge.Calls.size(), 1);
}

TEST(RtfDataCollection, BandsAreForwardedToTheReportEngine) {
    EditorDocFixture f;
    TParagraph* band = f.AddPar(QStringLiteral("band"));
    f.doc.InternalEnterBand(band); // nothing without a report engine
    RecordingMerge merge;
    f.doc._InternalSuperMerge = &merge;
    f.doc.InternalEnterBand(band);
    f.doc.InternalLeaveBand(band);
    f.doc.InternalLeaveBand(nullptr);
    EXPECT_EQ(merge.Calls, QStringList({"enter band", "leave band", "leave -"}));
    // The recorder is declared after the fixture and so destroyed before it; a pointer left in
    // place would have the document's destructor call a dead object.
    f.doc._InternalSuperMerge = nullptr;
}

TEST(RtfDataCollection, CursorLeavingABandParagraphNamesIt) {
    EditorDocFixture f;
    TParagraph* first = f.AddPar(QStringLiteral("a"));
    TParagraph* band = f.AddPar(QStringLiteral("band"));
    band->SetParagraphType(wpIsReportDataBand);
    TParagraph* after = f.AddPar(QStringLiteral("b"));
    RecordingMerge merge;
    f.doc._InternalSuperMerge = &merge;
    f.cur->SetRTFData(f.body);
    // Entering the plain paragraph records nothing. Moving into the band gives "enter band", and
    // moving on to "b" gives a leave with the name of the band left, not of the target.
    f.cur->MoveTo(first, 0, false);
    f.cur->MoveTo(band, 0, false);
    f.cur->MoveTo(after, 0, false);
    EXPECT_EQ(merge.Calls, QStringList({"enter band", "leave band"}));
    f.doc._InternalSuperMerge = nullptr;
}

TEST(RtfDataCollection, FindObj) {
    EditorDocFixture f;
    EditorDocFixture other;
    TWPRTFDataBlock* header = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    EXPECT_EQ(f.doc.FindObj(f.body), f.body);
    EXPECT_EQ(f.doc.FindObj(header), header);
    // The same kind of block but from another document, so the match is by identity within this
    // collection.
    EXPECT_EQ(f.doc.FindObj(other.body), nullptr);
    EXPECT_EQ(f.doc.FindObj(&f.doc), nullptr);
    EXPECT_EQ(f.doc.FindObj(nullptr), nullptr);
}

TEST(RtfDataCollection, GetLayerNames) {
    EditorDocFixture f;
    TWPRTFDataBlock* h1 = f.doc.Append(wpIsHeader, wpraNamed, QStringLiteral("Kopf 1"));
    TWPRTFDataBlock* unnamed = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    f.doc.Append(wpIsFooter, wpraNamed, QStringLiteral("Fuss"));
    TWPRTFDataBlock* h2 = f.doc.Append(wpIsHeader, wpraNamed, QStringLiteral("Kopf 2"));
    {
        kesto::platform::StringList list;
        list.Add(QStringLiteral("kept"));
        // With false, the unnamed header is skipped and no block is attached. Names are added
        // behind what the list already holds, so one kept entry plus two headers makes 3.
        f.doc.GetLayerNames(wpIsHeader, list, false);
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Strings(1), QStringLiteral("Kopf 1"));
        EXPECT_EQ(list.Strings(2), QStringLiteral("Kopf 2"));
        EXPECT_EQ(list.Objects(1), nullptr);
    }
    {
        kesto::platform::StringList list;
        // With true, the unnamed header is listed too, as an empty string, and the entries carry
        // their blocks. The footer is left out in both modes.
        f.doc.GetLayerNames(wpIsHeader, list, true);
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Strings(0), QStringLiteral("Kopf 1"));
        EXPECT_EQ(list.Objects(0), h1);
        EXPECT_EQ(list.Strings(1), QString());
        EXPECT_EQ(list.Objects(1), unnamed);
        EXPECT_EQ(list.Objects(2), h2);
    }
}

} // namespace
} // namespace verbora
