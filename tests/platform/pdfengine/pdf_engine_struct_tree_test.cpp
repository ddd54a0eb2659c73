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
#include <string>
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

// An element's kids come back as given whatever their number: an only
// kid is kept in the element's record, and moves to a kid record of its
// own when a second comes. Elements of one kid each (a document of plain
// paragraphs) take no kid records.
TEST(PdfStructTree, AnOnlyKidIsKeptInItsElement) {
    using Kid = StructTree::Kid;
    const std::vector<std::vector<Kid>> cases{
        {},
        {Kid::marked(5)},
        {Kid::element(StructTree::kMaxValue)},
        {Kid::annotation(9), Kid::marked(0)},
        {Kid::marked(3), Kid::marked(4), Kid::element(1)},
    };
    StructTree tree;
    bool made = false;
    std::vector<uint32_t> elems;
    for (size_t c = 0; c < cases.size(); ++c)
        elems.push_back(tree.get(int32_t(c + 1), made));
    // Kids added to the elements in turn, each list growing among the
    // others.
    for (size_t n = 0; n < 3; ++n)
        for (size_t c = 0; c < cases.size(); ++c)
            if (n < cases[c].size()) tree.addKid(elems[c], cases[c][n]);
    std::vector<Kid> seen;
    for (size_t c = 0; c < cases.size(); ++c) {
        tree.kids(elems[c], seen);
        EXPECT_EQ(seen, cases[c]) << c;
    }

    StructTree paragraphs;
    for (int32_t i = 0; i < kMany; ++i)
        paragraphs.addKid(paragraphs.get(i + 1, made), Kid::marked(uint32_t(i)));
    const size_t blocks = (size_t(kMany) + BlockList<int>::kBlock - 1) / BlockList<int>::kBlock;
    // Sixteen bytes an element, in whole blocks.
    EXPECT_LE(paragraphs.recordBytes(), blocks * BlockList<int>::kBlock * 16 + 1024);
    for (int32_t i = 0; i < kMany; i += 1000) {
        paragraphs.kids(uint32_t(i), seen);
        EXPECT_EQ(seen, std::vector<Kid>{Kid::marked(uint32_t(i))}) << i;
    }
}

// A paragraph as the painter's marked content makes it: a top-level "P"
// with its one marked content.
uint32_t Paragraph(StructTree& tree, int32_t id) {
    bool made = false;
    const uint32_t e = tree.get(id, made);
    tree.setTag(e, "P");
    tree.setAttached(e);
    tree.addRoot(e);
    tree.addKid(e, StructTree::Kid::marked(tree.addMarked(e)));
    return e;
}

// What an element is expected to be.
struct Expected {
    int32_t Id = 0;
    std::string Tag = "P";
    uint32_t Parent = StructTree::kNone;
    std::string Alt;
    std::vector<StructTree::Kid> Kids;
};

void ExpectTree(const StructTree& tree, const std::vector<Expected>& want) {
    ASSERT_EQ(tree.size(), want.size());
    std::vector<StructTree::Kid> kids;
    for (uint32_t e = 0; e < tree.size(); ++e) {
        const Expected& w = want[e];
        ASSERT_EQ(tree.id(e), w.Id) << e;
        ASSERT_EQ(tree.find(w.Id), e) << e;
        ASSERT_EQ(tree.tag(e), w.Tag) << e;
        ASSERT_EQ(tree.parent(e), w.Parent) << e;
        ASSERT_TRUE(tree.attached(e)) << e;
        const std::string* alt = tree.alt(e);
        ASSERT_EQ(alt ? *alt : std::string(), w.Alt) << e;
        tree.kids(e, kids);
        ASSERT_EQ(kids, w.Kids) << e;
    }
}

// Paragraphs one after the other are kept in runs, not a record each;
// each is what it was made as, and stays so when others of its run are
// changed after (a second kid, an alternate description, a parent, another
// tag), when a gap in the ids or one out of order breaks the run, and once
// the top-level elements are grouped.
TEST(PdfStructTree, PlainParagraphsAreKeptInRunsAndCanStillBeChanged) {
    using Kid = StructTree::Kid;
    constexpr int32_t kCount = int32_t(10 * BlockList<int>::kBlock);
    StructTree tree;
    std::vector<Expected> want;
    uint32_t serials = 0;
    auto paragraph = [&](int32_t id) {
        EXPECT_EQ(Paragraph(tree, id), uint32_t(want.size()));
        want.push_back(Expected{id, "P", StructTree::kNone, {}, {Kid::marked(serials++)}});
    };
    for (int32_t i = 0; i < kCount; ++i)
        paragraph(1000 + i);
    // One block of records at most (the first, kept for those to come).
    EXPECT_LE(tree.recordBytes(), BlockList<int>::kBlock * 16 + 1024);
    ExpectTree(tree, want);

    // A gap in the ids, one out of order, an auto id counted down, then
    // more in a row.
    paragraph(1000 + kCount + 5);
    paragraph(1000 + kCount + 6);
    paragraph(17);
    paragraph(-3);
    for (int32_t i = 0; i < 50; ++i)
        paragraph(500000 + i);
    ExpectTree(tree, want);

    // Changes in the middle of runs, at their ends, and to the last.
    const uint32_t last = tree.size() - 1;
    tree.setAlt(100, "Bild");
    want[100].Alt = "Bild";
    const uint32_t serial = tree.addMarked(2000);
    ++serials;
    tree.addKid(2000, Kid::marked(serial));
    want[2000].Kids.push_back(Kid::marked(serial));
    tree.setParent(3000, 5);
    tree.addKid(5, Kid::element(3000));
    want[3000].Parent = 5;
    want[5].Kids.push_back(Kid::element(3000));
    tree.setTag(4000, "H1");
    want[4000].Tag = "H1";
    tree.setTag(4001, "P"); // as it was: no change
    tree.addKid(uint32_t(kCount - 1), Kid::annotation(77));
    want[size_t(kCount - 1)].Kids.push_back(Kid::annotation(77));
    tree.addKid(last, Kid::annotation(78));
    want[last].Kids.push_back(Kid::annotation(78));
    tree.addKid(0, Kid::annotation(79));
    want[0].Kids.push_back(Kid::annotation(79));
    ExpectTree(tree, want);
    paragraph(500050);
    ExpectTree(tree, want);

    // Grouped: each top-level element's parent is its group, whether in a
    // run or not.
    tree.groupRoots(1000);
    for (size_t i = 0; i < tree.rootCount(); ++i)
        want[tree.root(i)].Parent = 0x80000000u | uint32_t(i / 1000);
    ExpectTree(tree, want);
    tree.setAlt(7000, "Tabelle");
    want[7000].Alt = "Tabelle";
    ExpectTree(tree, want);
    std::vector<int32_t> seen, ids;
    tree.forInIdOrder([&](uint32_t e) { seen.push_back(tree.id(e)); });
    for (const Expected& w : want)
        ids.push_back(w.Id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(seen, ids);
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
