// The line records of a formatted page and their free rectangles.
#include "engine/document/virt_page.h"

#include <gtest/gtest.h>

using namespace verbora;

namespace {

TEST(VirtPageLines, AddLineCountsInItsRectangleAndInitClears) {
    TWPVirtPage page(nullptr);
    page.Init(0, 96, 96, 11906, 16838, 1440, 1440, 1440, 1440);
    ASSERT_EQ(page.FreePageRects().size(), 1u);

    TWPVirtPageImageLineRef rec;
    rec.Y = 96;
    EXPECT_EQ(page.AddLine(rec, 0), 0);
    rec.Y = 120;
    EXPECT_EQ(page.AddLine(rec, 2), 1);  // a third column, made on demand
    EXPECT_EQ(page.AddLine(rec, -1), 2); // no rectangle: only the line
    EXPECT_EQ(page.AddLine(rec, 1 << 20), 3);
    ASSERT_EQ(page.FreePageRects().size(), 3u);
    EXPECT_EQ(page.FreePageRects()[0].LineCount, 1);
    EXPECT_EQ(page.FreePageRects()[1].LineCount, 0);
    EXPECT_EQ(page.FreePageRects()[2].LineCount, 1);
    EXPECT_EQ(page.LineCount(), 4);
    TWPVirtPageImageLineRef out;
    ASSERT_TRUE(page.GetLine(1, out));
    EXPECT_EQ(out.Y, 120);

    page.Init(1, 96, 96, 11906, 16838, 1440, 1440, 1440, 1440);
    EXPECT_EQ(page.LineCount(), 0);
    EXPECT_FALSE(page.GetLine(0, out));
    EXPECT_EQ(page.FreePageRects()[0].LineCount, 0);
}

} // namespace
