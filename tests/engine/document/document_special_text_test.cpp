/*
 * Checks which header or footer block a document picks for a page. A table of cases covers the
 * choice by page range, section and page number; two further tests cover the event that can
 * override the choice and the option that makes a footer block for each page. The tests append
 * blocks, call FindSpecialText and compare the returned pointer with the blocks they made. Page
 * numbers passed in are 0-based, while those in block names and in the event are 1-based.
 */
#include "doc_fixture.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {
struct Block {
    TWPPagePropertyRange range;
    int32_t section;
    // Matters for the per-page blocks, where "#3" stands for the third page; the other blocks
    // leave it empty.
    const char* name;
};
struct Case {
    const char* what;
    std::vector<Block> blocks;
    int32_t pagenr; // 0-based
    // Passed by the caller: FindSpecialText is told that a page is the last one, and the page
    // number alone does not decide it.
    bool last;
    int32_t section;
    int expected; // index into blocks, -1 for none
};
} // namespace

TEST(DocumentSpecialText, HeaderChoiceTable) {
    // A matching special range beats "all pages" wherever it stands in the list, and "all pages"
    // is the fallback when none matches. Odd and even follow the 1-based number: pagenr 1 is the
    // 2nd page and so even, pagenr 2 the 3rd and odd. In the same way "#3" matches pagenr 2 while
    // "#4" does not. A block of section 3 is not used for section 2, even if that leaves no
    // result.
    const Case cases[] = {
        {"first page wins on page 0",
         {{wpraOnAllPages, 0, ""}, {wpraOnFirstPage, 0, ""}},
         0,
         false,
         0,
         1},
        {"all pages on the 2nd page",
         {{wpraOnAllPages, 0, ""}, {wpraOnFirstPage, 0, ""}},
         1,
         false,
         0,
         0},
        {"even pages on the 2nd page",
         {{wpraOnAllPages, 0, ""}, {wpraOnEvenPages, 0, ""}},
         1,
         false,
         0,
         1},
        {"odd pages on the 3rd page",
         {{wpraOnAllPages, 0, ""}, {wpraOnOddPages, 0, ""}},
         2,
         false,
         0,
         1},
        {"odd pages on page 0 without first",
         {{wpraOnAllPages, 0, ""}, {wpraOnOddPages, 0, ""}},
         0,
         false,
         0,
         1},
        {"last page", {{wpraOnAllPages, 0, ""}, {wpraOnLastPage, 0, ""}}, 4, true, 0, 1},
        {"last page only when last",
         {{wpraOnAllPages, 0, ""}, {wpraOnLastPage, 0, ""}},
         4,
         false,
         0,
         0},
        {"single page that is first and last",
         {{wpraOnLastPage, 0, ""}, {wpraOnAllPages, 0, ""}},
         0,
         true,
         0,
         0},
        {"between first and last",
         {{wpraOnAllPages, 0, ""}, {wpraNotOnFirstAndLastPages, 0, ""}},
         2,
         false,
         0,
         1},
        {"not on first page", {{wpraNotOnFirstPage, 0, ""}}, 0, false, 0, -1},
        {"not on first page, 2nd page", {{wpraNotOnFirstPage, 0, ""}}, 1, false, 0, 0},
        {"not on last page", {{wpraNotOnLastPage, 0, ""}}, 3, true, 0, -1},
        {"named and ignored never chosen",
         {{wpraNamed, 0, ""}, {wpraIgnored, 0, ""}},
         1,
         false,
         0,
         -1},
        {"section first page", {{wpraOnAllPages, 2, ""}, {wpraOnFirstPage, 2, ""}}, 0, false, 2, 1},
        {"section odd then all",
         {{wpraOnAllPages, 2, ""}, {wpraOnOddPages, 2, ""}},
         0,
         false,
         2,
         1},
        {"section even page", {{wpraOnAllPages, 2, ""}, {wpraOnEvenPages, 2, ""}}, 3, false, 2, 1},
        {"section odd page", {{wpraOnAllPages, 2, ""}, {wpraOnOddPages, 2, ""}}, 2, false, 2, 1},
        {"section all pages", {{wpraOnAllPages, 2, ""}}, 5, false, 2, 0},
        {"other section not taken", {{wpraOnAllPages, 3, ""}}, 1, false, 2, -1},
        {"per-page block", {{wpraOnAllPages, 0, ""}, {wpraOnGivenPageNr, 0, "#3"}}, 2, false, 0, 1},
        {"per-page block of another page",
         {{wpraOnAllPages, 0, ""}, {wpraOnGivenPageNr, 0, "#4"}},
         2,
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each case, so that blocks of earlier cases cannot be found.
        DocumentFixture f;
        std::vector<TWPRTFDataBlock*> made;
        for (const Block& b : c.blocks)
            made.push_back(
                f.doc.Append(wpIsHeader, b.range, QString::fromLatin1(b.name), b.section));
        // Same section and a range that fits every page, so it would be returned if the kind were
        // not compared.
        f.doc.Append(wpIsFooter, wpraOnAllPages, QString(), c.section); // another kind
        TWPRTFDataBlock* got =
            f.doc.FindSpecialText(nullptr, 0, c.pagenr, wpIsHeader, c.last, false, c.section);
        // made keeps the order of c.blocks, so expected indexes both lists.
        EXPECT_EQ(got, c.expected < 0 ? nullptr : made[size_t(c.expected)]);
    }
}

TEST(DocumentSpecialText, EventDecidesFirst) {
    DocumentFixture f;
    TWPRTFDataBlock* all = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    // Named blocks are not chosen by range, as the table above shows, so getting this one back
    // proves that the event supplied it.
    TWPRTFDataBlock* chosen = f.doc.Append(wpIsHeader, wpraNamed, QStringLiteral("X"));
    int32_t seenPage = 0;
    bool use = true;
    bool propose = true;
    // Reads use and propose by reference, so changing them below alters the answer without
    // installing the handler again.
    f.doc.OnGetSpecialText = [&](TWPRTFDataCollectionBase*, TParagraph*, int32_t, int32_t page,
                                 TWPPagePropertyKind, bool&, bool& UseThis,
                                 TWPRTFDataBlock*& special) {
        seenPage = page;
        UseThis = use;
        special = propose ? chosen : nullptr;
    };
    EXPECT_EQ(f.doc.FindSpecialText(nullptr, 0, 4, wpIsHeader, false, false, 0), chosen);
    EXPECT_EQ(seenPage, 5) << "the event gets the 1-based number";
    // Set when the handler insists through UseThis, and cleared again by the next search that ends
    // without it.
    EXPECT_TRUE(f.doc.ManualHFChange());
    // A proposal without UseThis comes before the final range scan.
    use = false;
    EXPECT_EQ(f.doc.FindSpecialText(nullptr, 0, 4, wpIsHeader, false, false, 0), chosen);
    EXPECT_FALSE(f.doc.ManualHFChange());
    propose = false;
    // With no proposal from the event, the search falls through to the block for all pages.
    EXPECT_EQ(f.doc.FindSpecialText(nullptr, 0, 4, wpIsHeader, false, false, 0), all);
}

TEST(DocumentSpecialText, AutomaticBlockPerPage) {
    DocumentFixture f;
    f.doc.SetFormatOptionsEx3(TWPFormatOptionsEx3{wpfAutomaticFooterOnEachPage});
    // No footer exists yet, so the search itself creates one: pagenr 0 gives "#1" and pagenr 1
    // gives "#2".
    TWPRTFDataBlock* p1 = f.doc.FindSpecialText(nullptr, 0, 0, wpIsFooter, false, false, 0);
    TWPRTFDataBlock* p2 = f.doc.FindSpecialText(nullptr, 0, 1, wpIsFooter, false, false, 0);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->Name(), QStringLiteral("#1"));
    EXPECT_EQ(p2->Name(), QStringLiteral("#2"));
    EXPECT_EQ(p1->Range(), wpraOnGivenPageNr);
    // Asking again for the same page returns the block made before, not a second one.
    EXPECT_EQ(f.doc.FindSpecialText(nullptr, 0, 0, wpIsFooter, false, false, 0), p1);
    EXPECT_EQ(f.doc.FindSpecialText(nullptr, 0, 0, wpIsHeader, false, false, 0), nullptr)
        << "headers are not automatic";
}
