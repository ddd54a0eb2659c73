// The structure elements the PDF engine keeps while the pages are drawn:
// a long document holds one for every paragraph, as small records in
// blocks, named by their index. Each kid comes back as it was given, an
// element is found by its id whatever the order the ids came in (a binary
// search while they ascend, a hash table for those after), and the
// elements are visited, and numbered, in the order of their ids.
#include "platform/pdfengine/struct_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using kesto::pdfengine::BlockList;
using kesto::pdfengine::CountingList;
using kesto::pdfengine::StructTree;

namespace {

// Enough elements and kids to fill several blocks.
constexpr int32_t kMany = int32_t(3 * BlockList<int>::kBlock + 17);

using Kind = StructTree::Kid::Kind;

TEST(PdfStructTree, KidsComeBackAsGiven) {
    const std::vector<StructTree::Kid> kids{
        StructTree::Kid::element(7),
        StructTree::Kid::marked(0),
        StructTree::Kid::annotation(3),
        StructTree::Kid::marked(StructTree::kMaxValue),
        StructTree::Kid::element(StructTree::kMaxValue),
        StructTree::Kid::annotation(StructTree::kMaxValue),
        StructTree::Kid::element(0),
        StructTree::Kid::marked(41234),
    };
    StructTree tree;
    bool made = false;
    const uint32_t parent = tree.get(1, made);
    ASSERT_TRUE(made);
    const uint32_t other = tree.get(2, made);
    // Kids of another element in between: each element keeps its own list.
    for (int32_t i = 0; i < kMany; ++i) {
        tree.addKid(parent, kids[size_t(i) % kids.size()]);
        tree.addKid(other, StructTree::Kid::marked(uint32_t(i)));
    }
    std::vector<StructTree::Kid> seen;
    tree.kids(parent, seen);
    ASSERT_EQ(seen.size(), size_t(kMany));
    for (size_t n = 0; n < seen.size(); ++n)
        EXPECT_EQ(seen[n], kids[n % kids.size()]) << n;
    tree.kids(other, seen);
    ASSERT_EQ(seen.size(), size_t(kMany));
    for (size_t n = 0; n < seen.size(); ++n)
        EXPECT_EQ(seen[n], StructTree::Kid::marked(uint32_t(n))) << n;
    const uint32_t none = tree.get(3, made);
    tree.kids(none, seen);
    EXPECT_TRUE(seen.empty());
    // A value beyond the record's room is refused, not cut.
    EXPECT_THROW(tree.addKid(none, StructTree::Kid::marked(StructTree::kMaxValue + 1)),
                 std::length_error);
}

struct OrderCase {
    const char* Name;
    std::vector<int32_t> Ids; // in the order they are made
};

std::vector<OrderCase> OrderCases() {
    std::vector<int32_t> ascending, mixed, laterAscending;
    for (int32_t i = 1; i <= kMany; ++i)
        ascending.push_back(3 * i);
    // Tables before their rows and cells, paragraphs without an element
    // of their own (negative ids, counted down) in between.
    for (int32_t i = 0; i < kMany; ++i)
        mixed.push_back(i % 3 == 0 ? -1 - i : (i % 3 == 1 ? 2 * kMany - i : i));
    // A list's element (a high bit set) among paragraphs that ascend: the
    // paragraphs after it ascend again.
    for (int32_t i = 1; i <= kMany; ++i)
        laterAscending.push_back(i == 100 ? 0x10000000 | i : i);
    return {{"none", {}},
            {"one", {5}},
            {"ascending", ascending},
            {"descending", {9, 7, 3, 1}},
            {"mixed", mixed},
            {"one out of order", laterAscending}};
}

TEST(PdfStructTree, ElementsAreFoundByTheirIdsWhateverTheOrderTheyCameIn) {
    for (const OrderCase& c : OrderCases()) {
        SCOPED_TRACE(c.Name);
        StructTree tree;
        bool made = false;
        for (size_t i = 0; i < c.Ids.size(); ++i) {
            EXPECT_EQ(tree.get(c.Ids[i], made), uint32_t(i));
            EXPECT_TRUE(made);
        }
        ASSERT_EQ(tree.size(), c.Ids.size());
        // Each found where it was made, asked in another order than made
        // (back to front), and not made again.
        for (size_t i = c.Ids.size(); i-- > 0;) {
            EXPECT_EQ(tree.find(c.Ids[i]), uint32_t(i)) << c.Ids[i];
            EXPECT_EQ(tree.get(c.Ids[i], made), uint32_t(i));
            EXPECT_FALSE(made);
            EXPECT_EQ(tree.id(uint32_t(i)), c.Ids[i]);
        }
        EXPECT_EQ(tree.size(), c.Ids.size());
        // Ids next to those made are not there.
        const std::set<int32_t> ids(c.Ids.begin(), c.Ids.end());
        for (int32_t id : c.Ids)
            for (int32_t near : {id - 1, id + 1})
                if (!ids.count(near)) EXPECT_EQ(tree.find(near), StructTree::kNone) << near;
    }
}

TEST(PdfStructTree, ElementsAreVisitedAndNumberedInTheOrderOfTheirIds) {
    for (const OrderCase& c : OrderCases()) {
        SCOPED_TRACE(c.Name);
        StructTree tree;
        bool made = false;
        for (int32_t id : c.Ids)
            tree.get(id, made);
        std::vector<int32_t> seen;
        tree.forInIdOrder([&](uint32_t e) { seen.push_back(tree.id(e)); });
        std::vector<int32_t> want = c.Ids;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(seen, want);
        // The rank of each element is its place in that order; none are
        // given when the elements were made in it.
        const std::vector<uint32_t> ranks = tree.ranks();
        EXPECT_EQ(ranks.empty(), std::is_sorted(c.Ids.begin(), c.Ids.end()));
        for (uint32_t e = 0; e < tree.size(); ++e) {
            const uint32_t rank = ranks.empty() ? e : ranks[e];
            ASSERT_LT(rank, want.size());
            EXPECT_EQ(want[rank], tree.id(e)) << e;
        }
    }
}

TEST(PdfStructTree, TagsParentsAltsAndOwnersStayWithTheirElements) {
    StructTree tree;
    bool made = false;
    std::map<uint32_t, std::string> alts;
    for (int32_t i = 0; i < kMany; ++i) {
        // Out of order every few elements, so that both ways of finding
        // them are used.
        const uint32_t e = tree.get(i % 7 == 0 ? -i - 1 : i + 1, made);
        EXPECT_EQ(tree.tag(e), "P");
        EXPECT_EQ(tree.parent(e), StructTree::kNone);
        EXPECT_FALSE(tree.attached(e));
        tree.setTag(e, i % 5 == 0 ? "Figure" : (i % 2 ? "H1" : "LBody"));
        if (i > 0) tree.setParent(e, e - 1);
        if (i % 5 == 0) tree.setAlt(e, alts[e] = "Bild " + std::to_string(i));
        if (i % 3 == 0) tree.setAttached(e);
        EXPECT_EQ(tree.addMarked(e), uint32_t(i));
    }
    for (uint32_t e = 0; e < tree.size(); ++e) {
        const int32_t i = int32_t(e);
        EXPECT_EQ(tree.tag(e), i % 5 == 0 ? "Figure" : (i % 2 ? "H1" : "LBody")) << i;
        EXPECT_EQ(tree.parent(e), i > 0 ? e - 1 : StructTree::kNone);
        EXPECT_EQ(tree.attached(e), i % 3 == 0);
        const std::string* alt = tree.alt(e);
        EXPECT_EQ(alt != nullptr, i % 5 == 0);
        if (alt) EXPECT_EQ(*alt, alts[e]);
        EXPECT_EQ(tree.owner(uint32_t(i)), e);
    }
    EXPECT_EQ(tree.markedCount(), uint32_t(kMany));
}

TEST(PdfStructTree, TopLevelElementsAreGroupedInTheirOrder) {
    StructTree tree;
    bool made = false;
    const size_t perGroup = 5;
    std::vector<uint32_t> roots;
    for (int32_t i = 0; i < 23; ++i) {
        const uint32_t e = tree.get(100 - i, made);
        // Every other one below the one before, the rest at the top, not
        // in the order they were made.
        if (i % 2 && e > 0) {
            tree.setParent(e, e - 1);
        } else {
            roots.insert(roots.begin() + (roots.size() / 2), e);
        }
    }
    for (uint32_t e : roots)
        tree.addRoot(e);
    ASSERT_EQ(tree.rootCount(), roots.size());
    tree.groupRoots(perGroup);
    for (size_t i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(tree.root(i), roots[i]);
        const uint32_t parent = tree.parent(roots[i]);
        ASSERT_TRUE(StructTree::isGroup(parent)) << i;
        EXPECT_EQ(StructTree::group(parent), i / perGroup) << i;
    }
    for (uint32_t e = 0; e < tree.size(); ++e)
        if (std::find(roots.begin(), roots.end(), e) == roots.end()) {
            EXPECT_FALSE(StructTree::isGroup(tree.parent(e)));
            EXPECT_EQ(tree.parent(e), e - 1);
        }
}

// The owners of the marked contents and the top-level elements are kept as
// runs of numbers one after the other: every entry comes back as given,
// read in order, backwards or at random, whatever the runs.
TEST(PdfStructTree, NumbersKeptInRunsComeBackAsGiven) {
    std::vector<uint32_t> plain, repeats, jumps, none;
    for (uint32_t i = 0; i < uint32_t(kMany); ++i) {
        plain.push_back(i);
        // A paragraph running on over a page break owns the page's first
        // content as well as the last of the page before.
        repeats.push_back(i - i / 30);
        // Tables and lists: elements without content in between.
        jumps.push_back(i * 3 / 2 + (i % 5 == 0 ? 1000 : 0));
        none.push_back(i % 2 ? 7 : 3);
    }
    for (const auto& [name, values] : {std::pair{"one run", plain}, std::pair{"repeats", repeats},
                                       std::pair{"jumps", jumps}, std::pair{"no runs", none}}) {
        SCOPED_TRACE(name);
        CountingList list;
        for (uint32_t v : values)
            list.push_back(v);
        ASSERT_EQ(list.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(list[i], values[i]) << i;
        for (size_t i = values.size(); i-- > 0;)
            ASSERT_EQ(list[i], values[i]) << i;
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t at = (i * 7919) % values.size();
            ASSERT_EQ(list[at], values[at]) << at;
        }
    }
}

} // namespace
