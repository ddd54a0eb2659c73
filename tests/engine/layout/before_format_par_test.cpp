// The block's BeforeFormatPar decides how the formatter treats a paragraph
// with children: a block class of a later kind answers 1 to 3, the plain
// block 0.
#include "formatter_fixture.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Stands in for the plain block in the formatter's calls: it records every question and returns
// the answer a case has set. The inherited constructors let a document's block factory build it
// from the document alone.
class AnsweringBlock : public TWPRTFDataBlock {
public:
    using TWPRTFDataBlock::TWPRTFDataBlock;
    int32_t BeforeFormatPar(TWPVirtPage* page, TParagraph* Par, TReformatProp& subprop,
                            TReformatProp& startprop, bool NoChildren) override {
        (void)page, (void)subprop, (void)startprop;
        Asked.push_back({Par, NoChildren});
        // The child always gets 0, so a change in the line order comes from the answer given for
        // its parent alone.
        return Par->ParentPar() ? 0 : Answer;
    }
    int32_t Answer = 0;
    std::vector<std::pair<TParagraph*, bool>> Asked;
};

} // namespace

TEST(BeforeFormatPar, ThePlainBlockAnswersZero) {
    TWPRTFDataCollectionBase doc;
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TWPVirtPage page(body);
    TReformatProp a, b;
    EXPECT_EQ(body->BeforeFormatPar(&page, body->FirstPar(), a, b, true), 0);
}

TEST(BeforeFormatPar, AnswersDecideWhatIsLaidOut) {
    struct Case {
        int32_t answer;
        const char* lines; // the paragraphs of the line records in order
    };
    // Answer 0 lays out the parent and then the child, 1 leaves out the parent's own lines, 2
    // leaves out both, and 3 puts the child first.
    const Case cases[] = {{0, "parent child"}, {1, "child"}, {2, ""}, {3, "child parent"}};
    for (const Case& c : cases) {
        LayoutStarted layout;
        TWPRTFDataCollectionBase doc([](TWPRTFDataCollectionBase& d) {
            return std::unique_ptr<TWPRTFDataBlock>(std::make_unique<AnsweringBlock>(d));
        });
        doc.MakeRTFProps();
        doc.RTFProps()->FXPixelsPerInchCache = doc.RTFProps()->FYPixelsPerInchCache = 600;
        TestMeasuringEngine engine;
        kesto::platform::FixedMetricMeasureDevice device;
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.Device = &device;
        auto* body = dynamic_cast<AnsweringBlock*>(doc.Get(wpIsBody, wpraOnAllPages, QString()));
        ASSERT_NE(body, nullptr);
        // Set before Reformat, because the question is asked while the layout runs.
        body->Answer = c.answer;
        TParagraph* parent = body->FirstPar();
        parent->SetText(QStringLiteral("parent"), TWPCharAttr{});
        TParagraph* child = body->InsertChildPar(parent);
        child->SetText(QStringLiteral("child"), TWPCharAttr{});
        body->Reformat();
        ASSERT_EQ(body->_PageListCount(), 1);
        QStringList pars;
        const TWPVirtPage* page = body->GetAPage(0);
        // The body holds just these two paragraphs, so a line that is not the parent's is the
        // child's. A paragraph broken over two lines would be listed twice and fail the
        // comparison.
        for (int32_t i = 0; i < page->LineCount(); ++i)
            pars << (page->LineAt(i)->Par == parent ? QStringLiteral("parent")
                                                    : QStringLiteral("child"));
        EXPECT_EQ(pars.join(' '), QString::fromLatin1(c.lines)) << c.answer;
        ASSERT_FALSE(body->Asked.empty());
        EXPECT_EQ(body->Asked[0].first, parent);
        EXPECT_FALSE(body->Asked[0].second); // it has a child
    }
}
