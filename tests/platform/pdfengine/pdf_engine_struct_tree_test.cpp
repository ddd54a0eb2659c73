// The structure elements the PDF engine keeps while the pages are drawn:
// a long document holds one for every paragraph, in blocks that never
// move. Each kid comes back as it was given, an element found or made
// stays where it is while more are made, and the elements are visited in
// the order of their ids whatever the order they were made in.
#include "platform/pdfengine/struct_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using kesto::pdfengine::BlockList;
using kesto::pdfengine::StructTree;

namespace {

// Enough elements and kids to fill several blocks.
constexpr int32_t kMany = int32_t(3 * BlockList<int>::kBlock + 17);

TEST(PdfStructTree, KidsComeBackAsGiven) {
    const std::vector<StructTree::Kid> kids{
        {true, 7, 0, 0},          {false, 0, 0, 0},         {true, -3, 0, 0},
        {false, 0, 41234, 1999},  {true, INT32_MAX, 0, 0},  {true, INT32_MIN + 1, 0, 0},
        {false, 0, 1, INT32_MAX}, {false, 0, INT32_MAX, 0},
    };
    StructTree tree;
    bool made = false;
    StructTree::Elem& parent = tree.get(1, made);
    ASSERT_TRUE(made);
    // Kids of another element in between: each element keeps its own list.
    for (int32_t i = 0; i < kMany; ++i) {
        tree.addKid(parent, kids[size_t(i) % kids.size()]);
        tree.addKid(tree.get(2, made), {false, 0, i, i});
    }
    int32_t n = 0;
    tree.forKids(parent, [&](const StructTree::Kid& k) {
        const StructTree::Kid& want = kids[size_t(n) % kids.size()];
        EXPECT_EQ(k.element, want.element) << n;
        if (want.element)
            EXPECT_EQ(k.id, want.id) << n;
        else
            EXPECT_EQ(std::pair(k.page, k.mcid), std::pair(want.page, want.mcid)) << n;
        ++n;
    });
    EXPECT_EQ(n, kMany);
}

TEST(PdfStructTree, AnElementStaysWhereItIsWhileMoreAreMade) {
    StructTree tree;
    bool made = false;
    StructTree::Elem& first = tree.get(100, made);
    for (int32_t id = 101; id < 101 + kMany; ++id)
        tree.get(id, made).object = id;
    first.object = 4711;
    ASSERT_NE(tree.find(100), nullptr);
    EXPECT_EQ(tree.find(100), &first);
    EXPECT_EQ(tree.find(100)->object, 4711);
    EXPECT_EQ(tree.find(100 + kMany)->object, 100 + kMany);
    // Asked again, an element is found, not made anew.
    EXPECT_EQ(&tree.get(100, made), &first);
    EXPECT_FALSE(made);
    EXPECT_EQ(tree.size(), size_t(kMany) + 1);
}

TEST(PdfStructTree, ElementsAreVisitedInTheOrderOfTheirIds) {
    struct Case {
        const char* Name;
        std::vector<int32_t> Ids; // in the order they are made
    };
    std::vector<int32_t> ascending, mixed;
    for (int32_t i = 1; i <= kMany; ++i)
        ascending.push_back(i);
    // Tables before their rows and cells, paragraphs without an element
    // of their own (negative ids, counted down) in between.
    for (int32_t i = 0; i < kMany; ++i)
        mixed.push_back(i % 3 == 0 ? -1 - i : (i % 3 == 1 ? 2 * kMany - i : i));
    const std::vector<Case> cases{
        {"none", {}},     {"one", {5}}, {"ascending", ascending}, {"descending", {9, 7, 3, 1}},
        {"mixed", mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StructTree tree;
        bool made = false;
        for (int32_t id : c.Ids)
            tree.get(id, made);
        std::vector<int32_t> seen;
        tree.forInIdOrder([&](StructTree::Elem& e) { seen.push_back(e.id); });
        std::vector<int32_t> want = c.Ids;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(seen, want);
    }
}

} // namespace
