#include "engine/model/uniform_array.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace verbora;

namespace {

using Words = TWPUniformArray<uint32_t>;

// One edit, applied alike to a std::vector and to the array under test.
enum class Op {
    PushBack,
    PopBack,
    Resize,
    ResizeFill,
    Assign,
    Clear,
    Shrink,
    Reserve,
    Copy,
    Move,
    Set,
    Fill,
    WriteRef,
    Swap,
    InsertShift,
    EraseShift,
};
constexpr int kOpCount = 16;

struct Step {
    Op op;
    // The index (the first one for Fill and the shifts), the value, Fill's
    // end, and the count of the shifts.
    size_t n = 0;
    uint32_t value = 0;
    size_t to = 0;
    size_t count = 0;
};

// The shifts as the paragraph's edits did them on plain vectors.
void InsertShift(std::vector<uint32_t>& v, size_t from, size_t count, size_t end, uint32_t value) {
    const size_t n = v.size();
    if (count == 0 || from >= n) return;
    count = std::min(count, n - from);
    end = std::clamp(end, from, n - count);
    std::copy_backward(v.begin() + from, v.begin() + end, v.begin() + end + count);
    std::fill(v.begin() + from, v.begin() + from + count, value);
}

void EraseShift(std::vector<uint32_t>& v, size_t from, size_t count, size_t end) {
    end = std::min(end, v.size());
    if (from >= end || count == 0) return;
    count = std::min(count, end - from);
    std::copy(v.begin() + from + count, v.begin() + end, v.begin() + from);
    std::fill(v.begin() + end - count, v.begin() + end, 0u);
}

void Apply(const Step& s, Words& a, std::vector<uint32_t>& v) {
    switch (s.op) {
    case Op::PushBack:
        a.push_back(s.value);
        v.push_back(s.value);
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
        a.resize(s.n, s.value);
        v.resize(s.n, s.value);
        break;
    case Op::Assign:
        a.assign(s.n, s.value);
        v.assign(s.n, s.value);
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
        Words copy(a);
        a = Words{9, 9};
        a = copy;
        break;
    }
    case Op::Move: {
        Words moved(std::move(a));
        a = std::move(moved);
        break;
    }
    case Op::Set:
        if (s.n < v.size()) {
            a.Set(s.n, s.value);
            v[s.n] = s.value;
        }
        break;
    case Op::Fill: {
        a.Fill(s.n, s.to, s.value);
        const size_t to = std::min(s.to, v.size());
        for (size_t i = s.n; i < to; ++i)
            v[i] = s.value;
        break;
    }
    case Op::WriteRef:
        if (s.n < v.size()) {
            a[s.n] |= s.value;
            v[s.n] |= s.value;
        }
        break;
    case Op::InsertShift:
        a.InsertShift(s.n, s.count, s.to, s.value);
        InsertShift(v, s.n, s.count, s.to, s.value);
        break;
    case Op::EraseShift:
        a.EraseShift(s.n, s.count, s.to);
        EraseShift(v, s.n, s.count, s.to);
        break;
    case Op::Swap: {
        Words other{s.value, 0};
        std::vector<uint32_t> otherV{s.value, 0};
        swap(a, other);
        v.swap(otherV);
        swap(a, other);
        v.swap(otherV);
        break;
    }
    }
}

void ExpectSame(const Words& a, const std::vector<uint32_t>& v, const std::string& where) {
    ASSERT_EQ(a.size(), v.size()) << where;
    EXPECT_EQ(a.empty(), v.empty()) << where;
    EXPECT_GE(a.capacity(), a.size()) << where;
    for (size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(a[i], v[i]) << where << " at " << i;
    EXPECT_EQ(size_t(a.end() - a.begin()), v.size()) << where;
    EXPECT_TRUE(a == v) << where;
    EXPECT_EQ(std::vector<uint32_t>(a), v) << where;
}

} // namespace

// Scripts that cross the boundaries of the run form: growth from the run to
// the heap, back again, copies and moves of both forms, edits at either end.
TEST(UniformArray, BehavesAsAVectorUnderEditScripts) {
    const std::vector<std::pair<const char*, std::vector<Step>>> scripts = {
        {"a run grows by appending and by resize",
         {{Op::PushBack, 0, 5},
          {Op::PushBack, 0, 5},
          {Op::ResizeFill, 10, 5},
          {Op::Resize, 14},
          {Op::Fill, 10, 5, 12},
          {Op::Set, 12, 5}}},
        {"a different value at the end goes to the heap and shrinks back",
         {{Op::Assign, 6, 3},
          {Op::PushBack, 0, 4},
          {Op::PopBack},
          {Op::Shrink},
          {Op::PushBack, 0, 0},
          {Op::Shrink}}},
        {"writes at the start and through a reference",
         {{Op::Assign, 4, 7},
          {Op::Set, 0, 8},
          {Op::Shrink},
          {Op::Set, 0, 7},
          {Op::Shrink},
          {Op::WriteRef, 3, 1},
          {Op::WriteRef, 3, 0}}},
        {"default values cut or clear the run",
         {{Op::Assign, 8, 2},
          {Op::Fill, 5, 0, 8},
          {Op::Fill, 0, 0, 3},
          {Op::Fill, 0, 0, 8},
          {Op::Fill, 2, 6, 4},
          {Op::Fill, 0, 6, 2}}},
        {"copies and moves of both forms",
         {{Op::Assign, 3, 1},
          {Op::Copy},
          {Op::Move},
          {Op::PushBack, 0, 2},
          {Op::Copy},
          {Op::Move},
          {Op::Swap, 0, 4},
          {Op::Clear},
          {Op::Copy},
          {Op::PushBack, 0, 9}}},
        {"reserve, clear and shrink of an empty array",
         {{Op::Reserve, 50},
          {Op::Shrink},
          {Op::PushBack, 0, 1},
          {Op::WriteRef, 0, 2},
          {Op::Reserve, 50},
          {Op::Clear},
          {Op::Shrink},
          {Op::Resize, 3}}},
        {"text typed into a paragraph: inserts at the end, inside and at the start",
         {{Op::Resize, 12},
          {Op::InsertShift, 0, 3, 0, 2},
          {Op::InsertShift, 2, 3, 2, 1},
          {Op::InsertShift, 1, 3, 4, 3},
          {Op::InsertShift, 0, 0, 7, 2},
          {Op::Shrink},
          {Op::InsertShift, 3, 4, 7, 1}}},
        {"characters deleted at the start, inside and at the end",
         {{Op::Assign, 10, 6},
          {Op::Resize, 12},
          {Op::EraseShift, 0, 0, 10, 2},
          {Op::EraseShift, 3, 0, 8, 1},
          {Op::EraseShift, 5, 0, 7, 3},
          {Op::PushBack, 0, 6},
          {Op::EraseShift, 0, 0, 12, 12}}},
        {"shrinking a run below its length and growing with another value",
         {{Op::Assign, 10, 4},
          {Op::Resize, 3},
          {Op::ResizeFill, 6, 5},
          {Op::Resize, 2},
          {Op::Shrink},
          {Op::ResizeFill, 4, 4}}},
    };
    for (const auto& [name, steps] : scripts) {
        Words a;
        std::vector<uint32_t> v;
        for (size_t i = 0; i < steps.size(); ++i) {
            Apply(steps[i], a, v);
            ExpectSame(a, v, std::string(name) + ", step " + std::to_string(i));
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(UniformArray, BehavesAsAVectorUnderRandomEdits) {
    std::mt19937 rng(7);
    Words a;
    std::vector<uint32_t> v;
    for (int i = 0; i < 5000; ++i) {
        Step s{Op(rng() % kOpCount), rng() % 3 == 0 ? rng() % 200 : rng() % 12,
               // few values, so that runs form and break
               uint32_t(rng() % 4 == 0 ? 0 : rng() % 3), rng() % 16, rng() % 5};
        Apply(s, a, v);
        ExpectSame(a, v, "random step " + std::to_string(i));
        if (testing::Test::HasFatalFailure()) return;
    }
}

// What the array is for: the words of a paragraph with one attribute take
// no heap block, however long, and only a write that breaks the shape
// makes one.
TEST(UniformArray, RunsNeedNoHeapBlock) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool uniform;
    };
    const std::vector<Case> cases = {
        {"text with one attribute and room after it",
         {{Op::Resize, 16}, {Op::Fill, 0, 0x42, 10}, {Op::Fill, 10, 0x42, 11}},
         true},
        {"appended one by one", {{Op::PushBack, 0, 3}, {Op::PushBack, 0, 3}}, true},
        {"a write of the value already there", {{Op::Assign, 5, 3}, {Op::Set, 2, 3}}, true},
        {"a second value", {{Op::Assign, 5, 3}, {Op::Set, 2, 4}}, false},
        {"a gap before the run's value", {{Op::Resize, 5}, {Op::Set, 2, 4}}, false},
        {"a writable reference", {{Op::Assign, 5, 3}, {Op::WriteRef, 0, 0}}, false},
        {"given back when the shape returns",
         {{Op::Assign, 5, 3}, {Op::Set, 4, 4}, {Op::Set, 4, 0}, {Op::Shrink}},
         true},
        {"kept on the heap when it does not",
         {{Op::PushBack, 0, 1}, {Op::PushBack, 0, 2}, {Op::Shrink}},
         false},
    };
    for (const Case& c : cases) {
        Words a;
        std::vector<uint32_t> v;
        for (const Step& s : c.steps)
            Apply(s, a, v);
        EXPECT_EQ(a.IsUniform(), c.uniform) << c.name;
        ExpectSame(a, v, c.name);
    }
    Words big(100'000, 0x1234);
    EXPECT_TRUE(big.IsUniform());
    EXPECT_EQ(big.capacity(), big.size());
    EXPECT_EQ(sizeof(Words), 12u);
}

// Pointers and references handed out stay valid until the next change of
// size or the next shrink, as with a vector; const reads never move the
// contents.
TEST(UniformArray, WritableAccessKeepsVectorSemantics) {
    Words a(4, 6);
    const Words& ca = a;
    EXPECT_EQ(ca[3], 6u);
    EXPECT_TRUE(a.IsUniform());
    uint32_t* p = a.data();
    EXPECT_FALSE(a.IsUniform());
    EXPECT_EQ(a.data(), p);
    uint32_t& r = a[1];
    r = 8;
    a.Set(2, 9);
    EXPECT_EQ(a.begin(), p);
    EXPECT_EQ(p[1], 8u);
    EXPECT_EQ(p[2], 9u);
    std::vector<uint32_t> sorted(ca.begin(), ca.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{6, 8, 9, 6}));
    for (uint32_t& w : a)
        w = 6;
    a.shrink_to_fit();
    EXPECT_TRUE(a.IsUniform());
    EXPECT_EQ(std::count(ca.begin(), ca.end(), 6u), 4);
}

// The inline append of the paragraph's character path: where it answers
// true, the array equals the one InsertShift makes; it never leaves the run
// form, and where it answers false nothing changed.
TEST(UniformArray, AppendToTheRunMatchesInsertShift) {
    struct Case {
        size_t size; // elements, the run's and the default ones after it
        size_t run;  // length of the run of `runValue`
        uint32_t runValue;
        size_t at;
        uint32_t value;
        bool quick; // taken without InsertShift
    };
    const Case cases[] = {
        {10, 0, 0, 0, 7, true},   // the first character starts the run
        {10, 0, 0, 0, 0, true},   // default into defaults
        {10, 3, 7, 3, 7, true},   // extends the run
        {10, 3, 7, 3, 0, true},   // a default value past the run
        {10, 3, 7, 5, 0, true},   // ... anywhere past it
        {10, 3, 7, 3, 8, false},  // another value: the run breaks
        {10, 3, 7, 5, 7, false},  // past the run with a gap
        {10, 3, 7, 2, 7, false},  // inside the run
        {10, 9, 7, 9, 7, true},   // the last element
        {10, 3, 7, 10, 7, false}, // outside the array
        {0, 0, 0, 0, 7, false},
    };
    for (const Case& c : cases) {
        Words a;
        a.resize(c.size);
        for (size_t i = 0; i < c.run; ++i)
            a.Set(i, c.runValue);
        // Read through const: a writable iterator moves the contents to the heap.
        std::vector<uint32_t> model(std::as_const(a).begin(), std::as_const(a).end());
        Words before = a;
        // The paragraph's append: the same array as InsertShift, quick or not.
        if (c.at < c.size) {
            Words appended = a;
            appended.AppendInside(c.at, c.value);
            std::vector<uint32_t> expected = model;
            InsertShift(expected, c.at, 1, c.at, c.value);
            EXPECT_EQ(appended, expected) << c.run << " " << c.at << " " << c.value;
            EXPECT_EQ(appended.IsUniform(), c.quick) << c.run << " " << c.at << " " << c.value;
        }
        const bool quick = a.TryAppendToRun(c.at, c.value);
        EXPECT_EQ(quick, c.quick) << c.run << " " << c.at << " " << c.value;
        if (quick) {
            InsertShift(model, c.at, 1, c.at, c.value);
            EXPECT_EQ(a, model) << c.run << " " << c.at;
            EXPECT_TRUE(a.IsUniform()) << c.run << " " << c.at;
        } else {
            EXPECT_EQ(a, before) << c.run << " " << c.at;
        }
    }
}

// The attribute step of the paragraph's quick append: with the size the
// caller names it does what InsertShift(at, 1, at, value) does, in the run
// form and on the heap alike; with another size nothing changes, and a heap
// array whose size equals the named one is never taken for the run form.
TEST(UniformArray, AppendInsideIfSizedMatchesInsertShift) {
    struct Case {
        size_t size;
        size_t run;
        uint32_t runValue;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {10, 0, 0, 0, 7}, {10, 0, 0, 0, 0}, {10, 3, 7, 3, 7}, {10, 3, 7, 3, 0},
        {10, 3, 7, 5, 0}, {10, 3, 7, 3, 8}, {10, 3, 7, 5, 7}, {10, 3, 7, 2, 7},
        {10, 3, 7, 2, 0}, {10, 9, 7, 9, 7}, {10, 0, 0, 4, 7}, {1, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        for (const bool heap : {false, true}) {
            for (const size_t named : {c.size, c.size + 1, size_t(0)}) {
                Words a;
                a.resize(c.size);
                for (size_t i = 0; i < c.run; ++i)
                    a.Set(i, c.runValue);
                if (heap) a.data();
                ASSERT_EQ(a.IsUniform(), !heap);
                std::vector<uint32_t> expected(std::as_const(a).begin(), std::as_const(a).end());
                if (named == c.size) InsertShift(expected, c.at, 1, c.at, c.value);
                a.AppendInsideIfSized(c.at, uint32_t(named), c.value);
                EXPECT_EQ(a, expected) << c.run << " " << c.at << " " << c.value << " heap "
                                       << heap << " named " << named;
                EXPECT_EQ(a.size(), c.size);
                if (heap) EXPECT_FALSE(a.IsUniform());
            }
        }
    }
}
