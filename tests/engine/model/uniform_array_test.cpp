#include "engine/model/uniform_array.h"

#include <array>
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
    // Writes through DataUpTo(n + 1) at n, as a reader writes its runs.
    WriteUpTo,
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
    case Op::WriteUpTo:
        if (s.n < v.size()) {
            a.DataUpTo(s.n + 1)[s.n] = s.value;
            v[s.n] = s.value;
        }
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

// The same with writes of the first elements only, which leave the
// elements past them out of the heap block.
TEST(UniformArray, BehavesAsAVectorUnderRandomPartialWrites) {
    std::mt19937 rng(11);
    Words a;
    std::vector<uint32_t> v;
    for (int i = 0; i < 5000; ++i) {
        Step s{Op(rng() % (kOpCount + 1)), rng() % 3 == 0 ? rng() % 200 : rng() % 40,
               uint32_t(rng() % 4 == 0 ? 0 : rng() % 3), rng() % 48, rng() % 9};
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

// The append of the paragraph's character path: the array equals the one
// InsertShift makes, and it stays in the run form where the run can take
// the value.
TEST(UniformArray, AppendToTheRunMatchesInsertShift) {
    struct Case {
        size_t size; // elements, the run's and the default ones after it
        size_t run;  // length of the run of `runValue`
        uint32_t runValue;
        size_t at;
        uint32_t value;
        bool quick; // kept in the run form
    };
    const Case cases[] = {
        {10, 0, 0, 0, 7, true},  // the first character starts the run
        {10, 0, 0, 0, 0, true},  // default into defaults
        {10, 3, 7, 3, 7, true},  // extends the run
        {10, 3, 7, 3, 0, true},  // a default value past the run
        {10, 3, 7, 5, 0, true},  // ... anywhere past it
        {10, 3, 7, 3, 8, false}, // another value: the run breaks
        {10, 3, 7, 5, 7, false}, // past the run with a gap
        {10, 3, 7, 2, 7, false}, // inside the run
        {10, 9, 7, 9, 7, true},  // the last element
    };
    for (const Case& c : cases) {
        Words a;
        a.resize(c.size);
        for (size_t i = 0; i < c.run; ++i)
            a.Set(i, c.runValue);
        // Read through const: a writable iterator moves the contents to the heap.
        std::vector<uint32_t> model(std::as_const(a).begin(), std::as_const(a).end());
        // The paragraph's append: the same array as InsertShift, quick or not.
        Words appended = a;
        appended.AppendInside(c.at, c.value);
        std::vector<uint32_t> expected = model;
        InsertShift(expected, c.at, 1, c.at, c.value);
        EXPECT_EQ(appended, expected) << c.run << " " << c.at << " " << c.value;
        EXPECT_EQ(appended.IsUniform(), c.quick) << c.run << " " << c.at << " " << c.value;
    }
}

namespace {

// An array of `size` elements whose heap block holds the first `stored`
// of them (0: the run form), `run` elements of `value` first and every
// third stored element 5: the shapes a paragraph's words take while its
// text is read into room made ahead.
struct Shape {
    size_t size, stored, run;
    uint32_t value;
};

Words MakeShape(const Shape& s, std::vector<uint32_t>& model) {
    Words a;
    a.resize(s.size);
    a.Fill(0, s.run, s.value);
    model.assign(s.size, 0);
    std::fill(model.begin(), model.begin() + std::ptrdiff_t(s.run), s.value);
    if (s.stored > 0) {
        uint32_t* e = a.DataUpTo(s.stored);
        for (size_t i = 0; i < s.stored; ++i) {
            if (i % 3 == 1) model[i] = 5;
            e[i] = model[i];
        }
    }
    return a;
}

std::string Describe(const Shape& s) {
    return "size " + std::to_string(s.size) + " stored " + std::to_string(s.stored) + " run " +
           std::to_string(s.run) + "x" + std::to_string(s.value);
}

} // namespace

// The heap block holds the elements up to the last one written, those past
// it read as default values: each edit gives the vector's answer, grows the
// block only as far as it writes and never shrinks it below what it holds.
TEST(UniformArray, BlockEndsWhereTheWrittenElementsEnd) {
    const Shape shapes[] = {
        {40, 0, 0, 0},   // room only
        {40, 0, 12, 7},  // a run in room
        {40, 0, 40, 7},  // a run over everything
        {40, 12, 12, 7}, // a block as long as the run
        {40, 1, 1, 7},   // a block of one element
        {40, 20, 12, 7}, // a block past the run
        {40, 40, 12, 7}, // a block over everything
    };
    struct Edit {
        const char* name;
        Op op;
        size_t n, to, count;
        bool runValue; // the run's value, else another one
    };
    const Edit edits[] = {
        {"fill at the start", Op::Fill, 0, 3, 0, false},
        {"fill at the start with the run's value", Op::Fill, 0, 3, 0, true},
        {"fill in the middle", Op::Fill, 10, 16, 0, false},
        {"fill in the middle with the run's value", Op::Fill, 10, 16, 0, true},
        {"fill at the end", Op::Fill, 30, 40, 0, false},
        {"fill past the end", Op::Fill, 38, 60, 0, true},
        {"insert at the start", Op::InsertShift, 0, 12, 3, false},
        {"insert in the middle", Op::InsertShift, 8, 20, 4, false},
        {"append after the text", Op::InsertShift, 12, 12, 6, false},
        {"append with the run's value", Op::InsertShift, 12, 12, 6, true},
        {"insert far past the text", Op::InsertShift, 30, 30, 5, false},
        {"insert moving everything", Op::InsertShift, 2, 40, 5, true},
        {"erase at the start", Op::EraseShift, 0, 12, 3, false},
        {"erase in the middle", Op::EraseShift, 6, 30, 4, false},
        {"erase at the end", Op::EraseShift, 30, 40, 10, false},
        {"grow with the run's value", Op::ResizeFill, 50, 0, 0, true},
        {"grow with another value", Op::ResizeFill, 50, 0, 0, false},
        {"grow with default values", Op::Resize, 60, 0, 0, false},
        {"shrink into the block and grow again", Op::Resize, 3, 0, 0, false},
        {"reserve", Op::Reserve, 80, 0, 0, false},
        {"trim", Op::Shrink, 0, 0, 0, false},
        {"copy", Op::Copy, 0, 0, 0, false},
    };
    for (const Shape& shape : shapes) {
        for (const Edit& edit : edits) {
            const std::string where = Describe(shape) + ": " + edit.name;
            std::vector<uint32_t> v;
            Words a = MakeShape(shape, v);
            const size_t before = a.HeapLength();
            const uint32_t value = edit.runValue ? shape.value : 9;
            Apply(Step{edit.op, edit.n, value, edit.to, edit.count}, a, v);
            if (edit.op == Op::Resize && edit.n < shape.size) {
                a.resize(shape.size);
                v.resize(shape.size);
            }
            ExpectSame(a, v, where);
            if (edit.op != Op::Shrink && edit.op != Op::Resize && edit.op != Op::Copy &&
                !a.IsUniform()) {
                EXPECT_GE(a.HeapLength(), std::min(before, a.size())) << where;
            }
            // The elements past the block are read as defaults.
            for (size_t i = a.HeapLength(); i < a.size() && !a.IsUniform(); ++i)
                ASSERT_EQ(std::as_const(a)[i], 0u) << where << " at " << i;
            // Copied over an array whose block is longer and full of
            // other values.
            Words over(60, 9);
            over.data();
            over = a;
            ExpectSame(over, v, where + ", copied");
            // Whatever the shape, full writable access still works.
            uint32_t* all = a.data();
            EXPECT_EQ(a.HeapLength(), a.size()) << where;
            for (size_t i = 0; i < v.size(); ++i)
                ASSERT_EQ(all[i], v[i]) << where << " at " << i;
        }
    }
}

// Writing a paragraph's text run by run into room made ahead: the block
// reaches as far as the text, the room after it takes no memory, and
// trimming the array to the text needs no new block.
TEST(UniformArray, TextWrittenPartByPartNeedsNoTrimCopy) {
    struct Case {
        const char* name;
        // Runs of (length, first part's value, second part's value) appended
        // in turn; 0 for the second value: one part.
        std::vector<std::array<uint32_t, 3>> runs;
        bool uniform; // the words end in the run form
        bool inPlace; // trimmed without a new block
    };
    const std::vector<Case> cases = {
        {"one run of one value", {{50, 3, 0}}, true, true},
        {"runs of the same value", {{20, 3, 0}, {30, 3, 0}}, true, true},
        {"a run of two parts", {{50, 3, 4}}, false, true},
        {"a second run of another value", {{20, 3, 0}, {30, 4, 0}}, false, true},
        {"runs of two parts each", {{20, 3, 4}, {30, 5, 6}}, false, true},
        // The block doubles (here to 100 words) for a third run that
        // needs a little more; the trim then copies.
        {"a short third run", {{20, 3, 4}, {30, 5, 6}, {7, 3, 3}}, false, false},
        {"a default value after the text's own", {{20, 3, 0}, {5, 0, 0}}, true, true},
        {"a default value first", {{5, 0, 0}, {20, 3, 0}}, false, true},
    };
    for (const Case& c : cases) {
        const size_t room = 200;
        Words a;
        a.resize(room);
        std::vector<uint32_t> v(room, 0);
        size_t at = 0;
        for (const auto& [length, first, second] : c.runs) {
            const size_t before = a.HeapLength();
            // As a reader puts in a run: shifted in with the first part's
            // value, the second half written in place.
            a.InsertShift(at, length, at, first);
            InsertShift(v, at, length, at, first);
            if (second != 0) {
                uint32_t* e = a.DataUpTo(at + length);
                for (size_t i = at + length / 2; i < at + length; ++i)
                    e[i] = v[i] = second;
            }
            at += length;
            EXPECT_LE(a.HeapLength(), std::max(at, 2 * before)) << c.name;
        }
        ExpectSame(a, v, c.name);
        EXPECT_EQ(a.IsUniform(), c.uniform) << c.name;
        // The paragraph's trim: the text and one default element after it.
        a.resize(at + 1);
        v.resize(at + 1);
        // A block no longer than the array (its capacity then is the size).
        EXPECT_EQ(a.capacity() == a.size(), c.inPlace) << c.name;
        const uint32_t* block = a.IsUniform() ? nullptr : a.DataUpTo(0);
        a.shrink_to_fit();
        ExpectSame(a, v, c.name);
        EXPECT_EQ(a.capacity(), a.size()) << c.name;
        if (block && c.inPlace) {
            EXPECT_EQ(a.DataUpTo(0), block) << c.name << ": copied";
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
        // The run form, a heap block of every element, and a heap block
        // that ends where the written elements end.
        for (const int form : {0, 1, 2}) {
            const bool heap = form != 0;
            for (const size_t named : {c.size, c.size + 1, size_t(0)}) {
                Words a;
                a.resize(c.size);
                for (size_t i = 0; i < c.run; ++i)
                    a.Set(i, c.runValue);
                if (form == 1) a.data();
                if (form == 2) a.DataUpTo(std::max<size_t>(c.run, 1));
                ASSERT_EQ(a.IsUniform(), !heap);
                std::vector<uint32_t> expected(std::as_const(a).begin(), std::as_const(a).end());
                if (named == c.size) InsertShift(expected, c.at, 1, c.at, c.value);
                a.AppendInsideIfSized(c.at, uint32_t(named), c.value);
                EXPECT_EQ(a, expected) << c.run << " " << c.at << " " << c.value << " form " << form
                                       << " named " << named;
                EXPECT_EQ(a.size(), c.size);
                if (heap) {
                    EXPECT_FALSE(a.IsUniform());
                }
            }
        }
    }
}

// Two arrays that share a heap block (ShareFrom, as a copy of a document
// shares its paragraphs' words) stay two arrays: random edits of either
// one, with one of them taking the other's block again now and then, never
// show in the other, and every block is freed once (the sanitizer build
// checks that).
TEST(UniformArray, SharedBlocksPartOnTheFirstWrite) {
    std::mt19937 rng(13);
    std::array<Words, 2> a;
    std::array<std::vector<uint32_t>, 2> v;
    size_t sharedHeapBlocks = 0;
    for (int i = 0; i < 20000; ++i) {
        const size_t k = rng() % 2;
        if (rng() % 6 == 0) {
            a[k].ShareFrom(a[1 - k]);
            v[k] = v[1 - k];
            sharedHeapBlocks += a[k].IsShared() ? 1 : 0;
            EXPECT_EQ(a[k].IsShared(), !a[k].IsUniform());
        } else {
            Step s{Op(rng() % (kOpCount + 1)), rng() % 3 == 0 ? rng() % 200 : rng() % 40,
                   uint32_t(rng() % 4 == 0 ? 0 : rng() % 3), rng() % 48, rng() % 9};
            Apply(s, a[k], v[k]);
        }
        for (size_t j = 0; j < 2; ++j)
            ExpectSame(a[j], v[j], "array " + std::to_string(j) + " step " + std::to_string(i));
        if (testing::Test::HasFatalFailure()) return;
    }
    // The script reached the case it is about.
    EXPECT_GT(sharedHeapBlocks, 500u);
}
