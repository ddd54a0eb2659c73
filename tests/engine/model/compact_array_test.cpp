#include "engine/model/compact_array.h"
#include "engine/model/paragraph.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace verbora;

namespace {

// One step of an edit script, applied alike to a std::vector and to the
// array under test.
enum class Op { PushBack, PopBack, Resize, ResizeFill, Assign, Clear, Shrink, Reserve, Copy, Move };

struct Step {
    Op op;
    size_t n = 0;
    int value = 0;
};

template <typename T> T Make(int value) {
    if constexpr (std::is_same_v<T, std::string>)
        return std::string(40, char('a' + value % 26)); // long enough to own heap storage
    else
        return T(value);
}

template <typename Array, typename T> void Apply(const Step& s, Array& a, std::vector<T>& v) {
    switch (s.op) {
    case Op::PushBack:
        a.push_back(Make<T>(s.value));
        v.push_back(Make<T>(s.value));
        break;
    case Op::PopBack:
        if (!v.empty()) {
            a.pop_back();
            v.pop_back();
        }
        break;
    case Op::Resize:
        a.resize(s.n);
        v.resize(s.n);
        break;
    case Op::ResizeFill:
        a.resize(s.n, Make<T>(s.value));
        v.resize(s.n, Make<T>(s.value));
        break;
    case Op::Assign:
        a.assign(s.n, Make<T>(s.value));
        v.assign(s.n, Make<T>(s.value));
        break;
    case Op::Clear:
        a.clear();
        v.clear();
        break;
    case Op::Shrink:
        a.shrink_to_fit();
        break;
    case Op::Reserve:
        a.reserve(s.n);
        break;
    case Op::Copy: {
        Array copy(a);
        a = Array();
        a = copy;
        break;
    }
    case Op::Move: {
        Array moved(std::move(a));
        a = std::move(moved);
        break;
    }
    }
}

template <typename Array, typename T>
void ExpectSame(const Array& a, const std::vector<T>& v, const std::string& where) {
    ASSERT_EQ(a.size(), v.size()) << where;
    EXPECT_EQ(a.empty(), v.empty()) << where;
    EXPECT_GE(a.capacity(), a.size()) << where;
    for (size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(a[i], v[i]) << where << " at " << i;
    EXPECT_EQ(size_t(a.end() - a.begin()), v.size()) << where;
    EXPECT_TRUE(a == v) << where;
}

// Scripts that cross the boundaries that matter: the inline room of the
// small array (8 bytes), growth from empty, shrinking back, and filling.
const std::vector<std::vector<Step>> kScripts = {
    {{Op::PushBack, 0, 1},
     {Op::PushBack, 0, 2},
     {Op::PushBack, 0, 3},
     {Op::PushBack, 0, 4},
     {Op::PushBack, 0, 5},
     {Op::PopBack},
     {Op::Shrink},
     {Op::PushBack, 0, 6}},
    {{Op::Resize, 3},
     {Op::ResizeFill, 9, 7},
     {Op::Shrink},
     {Op::Resize, 2},
     {Op::Shrink},
     {Op::ResizeFill, 4, 8}},
    {{Op::Assign, 100, 5}, {Op::Resize, 1}, {Op::Shrink}, {Op::Copy}, {Op::ResizeFill, 3, 9}},
    {{Op::Reserve, 50},
     {Op::PushBack, 0, 1},
     {Op::Shrink},
     {Op::Clear},
     {Op::Shrink},
     {Op::PushBack, 0, 2}},
    {{Op::Assign, 2, 1},
     {Op::Move},
     {Op::Assign, 20, 3},
     {Op::Move},
     {Op::Copy},
     {Op::Clear},
     {Op::Copy}},
};

template <typename Array, typename T> void RunScripts() {
    for (size_t k = 0; k < kScripts.size(); ++k) {
        Array a;
        std::vector<T> v;
        for (size_t i = 0; i < kScripts[k].size(); ++i) {
            Apply(kScripts[k][i], a, v);
            ExpectSame(a, v, "script " + std::to_string(k) + " step " + std::to_string(i));
        }
    }
}

// A long random script, checked after every step.
template <typename Array, typename T> void RunRandom(unsigned seed) {
    std::mt19937 rng(seed);
    Array a;
    std::vector<T> v;
    for (int i = 0; i < 3000; ++i) {
        const Op op = Op(rng() % 10);
        const size_t n = rng() % 3 == 0 ? rng() % 200 : rng() % 10;
        Apply(Step{op, n, int(rng() % 1000)}, a, v);
        ExpectSame(a, v, "random step " + std::to_string(i));
        if (testing::Test::HasFatalFailure()) return;
    }
}

} // namespace

TEST(CompactArray, BehavesAsAVectorUnderEditScripts) {
    RunScripts<TWPCompactArray<uint16_t>, uint16_t>();
    RunScripts<TWPCompactArray<std::string>, std::string>();
    RunRandom<TWPCompactArray<uint32_t>, uint32_t>(3);
    RunRandom<TWPCompactArray<std::string>, std::string>(4);
    // The form with one element alone, through its switches between the
    // headerless and the headed block.
    using Alone16 = TWPCompactArray<uint16_t, TWPCompactForm::OneAlone>;
    using AloneString = TWPCompactArray<std::string, TWPCompactForm::OneAlone>;
    RunScripts<Alone16, uint16_t>();
    RunScripts<AloneString, std::string>();
    RunRandom<Alone16, uint16_t>(5);
    RunRandom<AloneString, std::string>(6);
}

TEST(CompactArray, VectorInteropAndMoveOnlyElements) {
    // Lines built in a vector are handed over and taken back as they are.
    TWPCompactArray<TLine> lines;
    std::vector<TLine> built{TLine{0, 4}, TLine{4, 3}};
    lines = built;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back().CharStart, 4);
    std::vector<TLine> back = lines;
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].CharPLen, 3);

    TWPCompactArray<std::unique_ptr<int>> refs;
    for (int i = 0; i < 20; ++i)
        refs.emplace_back(new int(i));
    refs[3].reset();
    TWPCompactArray<std::unique_ptr<int>> moved(std::move(refs));
    EXPECT_TRUE(refs.empty());
    ASSERT_EQ(moved.size(), 20u);
    EXPECT_EQ(moved[3], nullptr);
    EXPECT_EQ(*moved[19], 19);
    moved.resize(5);
    EXPECT_EQ(*moved[4], 4);

    TWPCompactArray<uint32_t> words{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(erase_if(words, [](uint32_t w) { return w % 2 == 0; }), 3u);
    EXPECT_TRUE(words == std::vector<uint32_t>({1, 3, 5}));
    words.insert(words.begin() + 1, 9);
    EXPECT_TRUE(words == std::vector<uint32_t>({1, 9, 3, 5}));
}

// The line records of a paragraph of one line (most of a long document's)
// take a block of just that record, no header; growing past it and
// shrinking back to it keep the records. The other arrays keep the header
// on every block, so that their accesses need no test for the form.
TEST(CompactArray, OneElementTakesABlockOfItsOwnSize) {
    TWPCompactArray<TLine> lines;
    EXPECT_EQ(lines.HeapBytes(), 0u);
    TLine first;
    first.CharStart = 0;
    first.CharPLen = 38;
    first.PageNum = 45454;
    first.Height = 19;
    first.PageLineNr = 55;
    lines.push_back(first);
    EXPECT_EQ(lines.capacity(), 1u);
    EXPECT_EQ(lines.HeapBytes(), sizeof(TLine));
    lines.clear(); // the block stays, empty
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(lines.HasStorage());
    EXPECT_EQ(lines.HeapBytes(), sizeof(TLine));
    lines.push_back(first);
    TLine second = first;
    second.CharStart = 38;
    lines.push_back(second);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.HeapBytes(), 8 + 2 * sizeof(TLine));
    EXPECT_EQ(lines[0].PageNum, 45454);
    EXPECT_EQ(lines[1].CharStart, 38);
    lines.pop_back();
    lines.shrink_to_fit();
    EXPECT_EQ(lines.HeapBytes(), sizeof(TLine));
    EXPECT_EQ(lines[0].CharPLen, 38);
    EXPECT_EQ(lines[0].PageLineNr, 55);
    const TWPCompactArray<TLine> copy = lines;
    EXPECT_EQ(copy.HeapBytes(), sizeof(TLine));
    EXPECT_EQ(copy.back().PageNum, 45454);
    lines.erase(lines.begin());
    EXPECT_TRUE(lines.empty());
    lines.shrink_to_fit();
    EXPECT_FALSE(lines.HasStorage());

    TWPCompactArray<std::unique_ptr<int>, TWPCompactForm::OneAlone> refs;
    refs.emplace_back(new int(5));
    EXPECT_EQ(refs.HeapBytes(), sizeof(std::unique_ptr<int>));
    refs.insert(refs.begin(), std::make_unique<int>(4));
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(*refs[0], 4);
    EXPECT_EQ(*refs[1], 5);

    TWPCompactArray<std::unique_ptr<int>> objects;
    objects.emplace_back(new int(5));
    EXPECT_EQ(objects.HeapBytes(), 8 + sizeof(std::unique_ptr<int>));
    TWPCompactArray<uint32_t> words{7};
    EXPECT_EQ(words.HeapBytes(), 8 + sizeof(uint32_t));
    EXPECT_EQ(words.capacity(), 1u);
}

// Trimming by a few elements keeps a block whose size class of the pool
// already is the smallest that holds the rest; a trim to another class
// moves the elements to a smaller block. Either way they stay intact.
TEST(CompactArray, ShrinkingWithinTheBlockClassKeepsTheBlock) {
    struct Case {
        size_t from, to;
        bool sameBlock;
    };
    // uint16_t elements after an eight-byte header: 8 + 2n bytes in classes
    // of eight bytes.
    const Case cases[] = {
        {22, 21, true},    // 52 and 50 bytes: one class
        {24, 21, true},    // 56 and 50 bytes
        {21, 20, false},   // 50 and 48 bytes: the next class down
        {102, 20, false},  // a reader's first room trimmed to its text
        {300, 299, false}, // 608 bytes come from malloc, not from a class
    };
    for (const Case& c : cases) {
        TWPCompactArray<uint16_t> a;
        a.resize(c.from);
        for (size_t i = 0; i < c.from; ++i)
            a[i] = uint16_t(i * 3 + 1);
        const uint16_t* before = a.data();
        a.resize(c.to);
        a.shrink_to_fit();
        EXPECT_EQ(a.capacity(), c.to) << c.from << " " << c.to;
        if (c.sameBlock) {
            EXPECT_EQ(a.data(), before) << c.from << " " << c.to;
        }
        for (size_t i = 0; i < c.to; ++i)
            ASSERT_EQ(a[i], uint16_t(i * 3 + 1)) << c.from << " " << c.to << " " << i;
        a.push_back(7); // grows again from the trimmed capacity
        EXPECT_EQ(a.back(), 7);
    }
    EXPECT_TRUE(SameArrayBlockClass(1, 8));
    EXPECT_FALSE(SameArrayBlockClass(8, 9));
    EXPECT_FALSE(SameArrayBlockClass(0, 1));
    EXPECT_FALSE(SameArrayBlockClass(SmallBlockPool::kMaxBlock, SmallBlockPool::kMaxBlock + 1));
}
