// The characters of a paragraph in one byte a character while they all lie
// below U+0100, in two from the first one that does not: the array's own
// writes and the paragraph's edits, each checked against a UTF-16 string
// that does the same.
#include "engine/model/text_array.h"
#include "paragraph_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Copies the whole array out as UTF-16 whatever form it is stored in, so that both forms compare
// directly with the model. The length comes from size(), so embedded zero characters are compared
// too.
std::u16string Contents(const TWPTextArray& a) {
    std::u16string s(a.size(), u'\0');
    a.CopyTo(0, a.size(), s.data());
    return s;
}

// Tells whether a text needs two bytes a character now. 0xFF still fits in one byte, so the test
// is strictly greater.
bool AnyWide(const std::u16string& s) {
    for (char16_t c : s)
        if (c > 0xFF) return true;
    return false;
}

// Narrow characters (the German letters, the no-break space and ÿ among
// them) and wide ones (€, an en dash, a Greek letter, a surrogate half).
constexpr char16_t kNarrow[] = {u'a', u'Z', u' ', u'\t', u'\xe4', u'\xdf', u'\xa0', u'\xff', 1, 0};
// U+0100 is the first value that no longer fits in one byte, as ÿ in the narrow list is the last
// that does; the pair tests the boundary from both sides.
constexpr char16_t kWide[] = {u'\x20ac', u'\x2013', u'\x3b1', u'\xd83d', u'\x100'};

// One write on the array and on the model, the same at random positions.
struct ArrayOp {
    // Printed when a check fails, together with the step number.
    const char* name;
    // Gets the array, its model, the generator for positions and lengths, and the character to
    // write. Both sides must end with the same characters, and an operation may ignore the
    // character.
    std::function<void(TWPTextArray&, std::u16string&, std::mt19937&, char16_t)> run;
};

// Gives an index in 0 to n - 1, and 0 for n = 0, where the modulo would divide by zero. Callers
// that want to include the end position pass size + 1.
size_t Pick(std::mt19937& rng, size_t n) {
    return n ? size_t(rng() % n) : 0;
}

// The list is built once and shared by all runs. The operations keep no state of their own, so a
// seed alone decides a sequence.
const std::vector<ArrayOp>& ArrayOps() {
    static const std::vector<ArrayOp> ops = {
        {"set",
         [](TWPTextArray& a, std::u16string& m, std::mt19937& rng, char16_t c) {
             // An empty text has no position to write, and Pick would still answer 0.
             if (m.empty()) return;
             const size_t i = Pick(rng, m.size());
             a[i] = c;
             m[i] = c;
         }},
        {"push_back",
         [](TWPTextArray& a, std::u16string& m, std::mt19937&, char16_t c) {
             a.push_back(c);
             m.push_back(c);
         }},
        {"resize with a value",
         [](TWPTextArray& a, std::u16string& m, std::mt19937& rng, char16_t c) {
             // Lengths run from 0 to 39, so this both cuts and grows. When it cuts, the value is
             // not stored, and a wide value must then leave a narrow array narrow.
             const size_t n = Pick(rng, 40);
             a.resize(n, c);
             m.resize(n, c);
         }},
        {"fill",
         [](TWPTextArray& a, std::u16string& m, std::mt19937& rng, char16_t c) {
             // The range is half open and may be empty: with 5 characters and from = 5, to is 5 as
             // well. Filling an empty range with a wide character must not widen the array.
             const size_t from = Pick(rng, m.size() + 1),
                          to = from + Pick(rng, m.size() - from + 1);
             a.Fill(from, to, c);
             std::fill(m.begin() + ptrdiff_t(from), m.begin() + ptrdiff_t(to), c);
         }},
        {"move",
         [](TWPTextArray& a, std::u16string& m, std::mt19937& rng, char16_t) {
             // The length is drawn first, so that both ranges fit for any start up to size - n.
             // They may overlap.
             const size_t n = Pick(rng, m.size() + 1);
             const size_t from = Pick(rng, m.size() - n + 1), to = Pick(rng, m.size() - n + 1);
             a.Move(to, from, n);
             // The model takes the part out before writing it, so an overlapping move must read
             // the old characters: moving 3 characters of "abcde" from 0 to 1 gives "aabce".
             const std::u16string part = m.substr(from, n);
             m.replace(to, n, part);
         }},
        {"write a run",
         [](TWPTextArray& a, std::u16string& m, std::mt19937& rng, char16_t c) {
             std::u16string run(Pick(rng, 12), u'x');
             for (char16_t& r : run)
                 r = kNarrow[Pick(rng, std::size(kNarrow))];
             // The run is otherwise narrow, so a wide character may first turn up anywhere in it,
             // not just at its start.
             if (!run.empty()) run[Pick(rng, run.size())] = c;
             const size_t at = Pick(rng, m.size() + 1);
             // The run starts at or before the old end, so it covers every character added here:
             // size 5, at 4 and a run of 3 grow to 7 and write 4 to 6. What the growth leaves in
             // the new places therefore never reaches the comparison.
             if (at + run.size() > m.size()) {
                 a.ResizeForOverwrite(at + run.size());
                 m.resize(at + run.size());
             }
             a.Write(at, run.data(), run.size());
             m.replace(at, run.size(), run);
         }},
        {"copy from another array",
         [](TWPTextArray& a, std::u16string& m, std::mt19937& rng, char16_t c) {
             TWPTextArray other;
             // Starts with the drawn character everywhere and then replaces about half with narrow
             // ones, so a wide source can hold narrow stretches.
             std::u16string o(Pick(rng, 20), c);
             for (char16_t& r : o)
                 if (rng() % 2) r = kNarrow[Pick(rng, std::size(kNarrow))];
             other.resize(o.size());
             other.Write(0, o.data(), o.size());
             // The count is limited by both texts, so the copy never changes the length of the
             // target. When only narrow characters are copied out of a wide source, the target has
             // to stay narrow.
             const size_t n = Pick(rng, std::min(o.size(), m.size()) + 1);
             const size_t from = Pick(rng, o.size() - n + 1), at = Pick(rng, m.size() - n + 1);
             a.CopyFrom(at, other, from, n);
             m.replace(at, n, o.substr(from, n));
         }},
        {"shrink",
         [](TWPTextArray& a, std::u16string&, std::mt19937&, char16_t) { a.shrink_to_fit(); }},
        {"a copy",
         [](TWPTextArray& a, std::u16string&, std::mt19937&, char16_t) {
             // The copy has to keep the form as well as the characters: an array that was widened
             // earlier stays wide here even if its wide characters are gone.
             TWPTextArray copy(a);
             a = std::move(copy);
         }},
    };
    return ops;
}

} // namespace

// Random writes of narrow characters with now and then a wide one: the
// array reads as the model does after every step, stays narrow until the
// first wide character and holds its length in its twelve bytes.
TEST(TextArray, WritesAgreeWithAUtf16String) {
    for (const bool startWide : {false, true}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(std::to_string(seed) + (startWide ? " wide" : " narrow"));
            std::mt19937 rng(seed);
            TWPTextArray a;
            std::u16string m;
            // Remembers that a wide character was stored at some time. Widening is not undone when
            // that character is overwritten or cut off, nor by shrink_to_fit.
            bool everWide = false;
            if (startWide) {
                a.push_back(kWide[0]);
                m.push_back(kWide[0]);
                everWide = true;
            }
            for (int step = 0; step < 200; ++step) {
                const ArrayOp& op = ArrayOps()[Pick(rng, ArrayOps().size())];
                // About one step in 25 draws a wide character, so many sequences do a fair number
                // of writes in the narrow form before they widen.
                const bool wide = rng() % 25 == 0;
                const char16_t c = wide ? kWide[Pick(rng, std::size(kWide))]
                                        : kNarrow[Pick(rng, std::size(kNarrow))];
                op.run(a, m, rng, c);
                // Judged from the model after the write, not from the drawn character, because a
                // cut or an empty fill may not store it.
                everWide = everWide || AnyWide(m);
                ASSERT_EQ(Contents(a), m) << op.name << " at step " << step;
                ASSERT_EQ(a.IsWide(), everWide) << op.name << " at step " << step;
                ASSERT_EQ(a.Mid(0, a.size()), QString::fromStdU16String(m)) << op.name;
                QString scratch;
                ASSERT_EQ(a.View(0, a.size(), scratch).toString(), QString::fromStdU16String(m));
                ASSERT_GE(a.capacity(), a.size());
                // This holds for an empty narrow array too, which the early steps and a resize to
                // 0 produce.
                if (!everWide) ASSERT_NE(a.NarrowData(), nullptr);
            }
        }
    }
}

// Two arrays share a block until one writes; widening one of them leaves the
// other its narrow characters.
TEST(TextArray, ASharedBlockKeepsItsContentsForTheOtherHolder) {
    // The lengths cover the storage cases: 3 fits in the array itself in both forms, 6 only while
    // narrow, and 40 and 1000 need a block from the start.
    for (const size_t n : {3u, 6u, 40u, 1000u}) {
        for (const char16_t written : {char16_t(u'\xfc'), char16_t(u'\x20ac')}) {
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(int(written)));
            TWPTextArray source;
            source.resize(n, u'a');
            TWPTextArray copy;
            copy.ShareFrom(source);
            // Short texts lie in the array itself, so there is no block to share and ShareFrom
            // simply yields equal contents.
            if (source.HeapBytes() > 0) {
                EXPECT_TRUE(copy.IsShared());
                EXPECT_EQ(copy.StorageAddress(), source.StorageAddress());
            }
            // Reading through a writable array keeps the block shared.
            EXPECT_EQ(char16_t(copy[n - 1]), u'a');
            EXPECT_EQ(copy.IsShared(), source.HeapBytes() > 0);
            // The first write separates the two. With ü the copy stays narrow, with € it is
            // widened as well; the source must notice neither, and as the sole holder left it no
            // longer counts as shared.
            copy[1] = written;
            EXPECT_FALSE(copy.IsShared());
            EXPECT_FALSE(source.IsShared());
            EXPECT_EQ(Contents(source), std::u16string(n, u'a'));
            EXPECT_FALSE(source.IsWide());
            std::u16string want(n, u'a');
            want[1] = written;
            EXPECT_EQ(Contents(copy), want);
            EXPECT_EQ(copy.IsWide(), written > 0xFF);
            // And the other way round: the source writes, the copy keeps.
            TWPTextArray second;
            // The source is shared anew, so that its own write below has another holder to
            // respect.
            second.ShareFrom(source);
            source.Set(0, u'\x3b1');
            EXPECT_EQ(Contents(second), std::u16string(n, u'a'));
            EXPECT_FALSE(second.IsWide());
        }
    }
}

// One byte a character while it can: a Latin-1 text takes half the room.
TEST(TextArray, LatinTextTakesOneByteACharacter) {
    TWPTextArray a;
    a.resize(1000, u'\xe4');
    // Gives back spare capacity first; otherwise the upper bound on the bytes below would depend
    // on how the array grows.
    a.shrink_to_fit();
    EXPECT_FALSE(a.IsWide());
    EXPECT_LE(a.HeapBytes(), 1000u + 8u);
    // A single wide character converts the whole text: 1000 characters at two bytes need at least
    // 2000. The neighbour at 499 shows that the old characters survive.
    a.Set(500, u'\x20ac');
    EXPECT_TRUE(a.IsWide());
    EXPECT_GE(a.HeapBytes(), 2000u);
    EXPECT_EQ(a[499], u'\xe4');
    EXPECT_EQ(a[500], u'\x20ac');
    // Eight narrow characters live in the array itself, four wide ones.
    TWPTextArray small;
    small.resize(8, u'x');
    EXPECT_EQ(small.HeapBytes(), 0u);
    // Eight characters now need 16 bytes, which no longer fit in the array, so widening also moves
    // them to the heap.
    small.Set(7, u'\x20ac');
    EXPECT_GT(small.HeapBytes(), 0u);
    TWPTextArray tiny;
    tiny.resize(4, u'x');
    // Four wide characters take the same 8 bytes as eight narrow ones, so this widening happens in
    // place.
    tiny.Set(0, u'\x20ac');
    EXPECT_EQ(tiny.HeapBytes(), 0u);
    EXPECT_EQ(Contents(tiny), std::u16string(u"\x20acxxx"));
}

namespace {

// An edit of paragraphs and the same edit of their texts.
struct ParEdit {
    const char* name;
    // Entry i of the vector is the text of paragraph i, so an edit that adds or removes a
    // paragraph must do the same to the vector.
    std::function<void(TestBlock&, std::vector<std::u16string>&)> run;
};

std::u16string U(const char16_t* s) {
    return std::u16string(s);
}

QString Q(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

std::u16string Long(const char16_t* piece, int times) {
    std::u16string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Walks from the first paragraph and gives null past the end. The edits use paragraphs 0 and 1
// without checking, so the block must keep at least two.
TParagraph* ParAt(TestBlock& block, size_t i) {
    TParagraph* p = block.FirstPar();
    for (size_t k = 0; k < i && p; ++k)
        p = p->Next();
    return p;
}

} // namespace

// Insert, delete, replace, split (both ways of moving), join and copy on
// narrow and wide paragraphs, with the widening in the middle of a
// sequence: the raw characters agree with the model after every step.
TEST(ParagraphTextForms, EditsAgreeWithUtf16Strings) {
    const std::u16string longNarrow = Long(u"Grüße aus Köln, ", 50); // 800 characters
    const std::vector<ParEdit> edits = {
        {"insert narrow",
         [](TestBlock& b, auto& m) {
             ParAt(b, 0)->Insert(2, "äöü", 0);
             // A position past the end counts as the end: in a paragraph of one character, 2
             // becomes 1.
             m[0].insert(std::min<size_t>(2, m[0].size()), u"äöü");
         }},
        {"insert a wide character",
         [](TestBlock& b, auto& m) {
             ParAt(b, 0)->Insert(1, QString(QChar(0x20ac)), 0);
             m[0].insert(std::min<size_t>(1, m[0].size()), u"\x20ac");
         }},
        {"insert a surrogate pair",
         [](TestBlock& b, auto& m) {
             // Positions count UTF-16 units, so the pair adds two characters, and a later delete
             // may take only half of it.
             ParAt(b, 1)->Insert(0, QString::fromStdU16String(u"\xd83d\xde00"), 0);
             m[1].insert(0, u"\xd83d\xde00");
         }},
        {"delete one",
         [](TestBlock& b, auto& m) {
             ParAt(b, 0)->DeleteChar(0);
             // Deleting from an empty paragraph changes nothing.
             if (!m[0].empty()) m[0].erase(0, 1);
         }},
        {"delete a range",
         [](TestBlock& b, auto& m) {
             TParagraph* p = ParAt(b, 1);
             const int32_t n = std::min(p->CharCount, 5);
             p->DeleteChars(0, n);
             m[1].erase(0, size_t(n));
         }},
        {"replace with a wide text",
         [](TestBlock& b, auto& m) {
             ParAt(b, 0)->Replace(0, 2, QString::fromStdU16String(u"\x2013\x3b1"));
             // Only characters that exist are replaced: with one character that one goes, and with
             // none the text is just inserted.
             m[0].replace(0, std::min<size_t>(2, m[0].size()), u"\x2013\x3b1");
         }},
        {"replace with a narrow text",
         [](TestBlock& b, auto& m) {
             ParAt(b, 1)->Replace(1, 1, "ß");
             // With at most one character nothing lies at position 1, and the text is appended
             // instead.
             if (m[1].size() > 1)
                 m[1].replace(1, 1, u"ß");
             else
                 m[1] += u"ß";
         }},
        {"overwrite with a wide character",
         [](TestBlock& b, auto& m) {
             ParAt(b, 1)->Overwrite(0, QString(QChar(0x100)), 0);
             if (m[1].empty())
                 m[1] = u"\x100";
             else
                 m[1][0] = u'\x100';
         }},
        {"split short",
         [](TestBlock& b, auto& m) {
             // The head stays and the tail becomes the next paragraph: 5 characters split into 2
             // and 3. An empty text gives two empty paragraphs.
             const size_t at = m[0].size() / 2;
             ParAt(b, 0)->SplitAt(int32_t(at), false);
             m.insert(m.begin() + 1, m[0].substr(at));
             m[0].resize(at);
         }},
        {"split and join",
         [](TestBlock& b, auto& m) {
             const size_t at = (m[0].size() + 1) / 2;
             ParAt(b, 0)->SplitAt(int32_t(at), false);
             m.insert(m.begin() + 1, m[0].substr(at));
             m[0].resize(at);
             // Joining appends the text of the next paragraph and removes that paragraph, which
             // undoes the split. The two parts may be stored in different forms.
             EXPECT_TRUE(ParAt(b, 0)->DeleteParagraphEnd());
             m[0] += m[1];
             m.erase(m.begin() + 1);
         }},
        {"join",
         [](TestBlock& b, auto& m) {
             // Joining only from three paragraphs on leaves two for the edits that address
             // paragraph 1.
             if (m.size() < 3) return;
             EXPECT_TRUE(ParAt(b, 0)->DeleteParagraphEnd());
             m[0] += m[1];
             m.erase(m.begin() + 1);
         }},
        {"split long (bulk)",
         [&](TestBlock& b, auto& m) {
             // Makes the paragraph at least 800 characters long, so the split at 3 moves a tail of
             // at least 797 and the join brings it back.
             ParAt(b, 1)->Insert(ParAt(b, 1)->CharCount, Q(longNarrow), 0);
             m[1] += longNarrow;
             const size_t at = 3;
             ParAt(b, 1)->SplitAt(int32_t(at), false);
             m.insert(m.begin() + 2, m[1].substr(at));
             m[1].resize(at);
             EXPECT_TRUE(ParAt(b, 1)->DeleteParagraphEnd());
             m[1] += m[2];
             m.erase(m.begin() + 2);
         }},
        {"copy, then write into the copy",
         [](TestBlock& b, auto& m) {
             TParagraph* copy = b.Append();
             copy->Assign(ParAt(b, 0), true);
             m.push_back(m[0]);
             // Only the copy is written; the check after each edit visits every paragraph and so
             // also shows that the source kept its text.
             copy->Insert(0, QString(QChar(0x3b1)), 0);
             m.back().insert(0, u"\x3b1");
         }},
        {"copy, then write into the source",
         [](TestBlock& b, auto& m) {
             TParagraph* copy = b.Append();
             copy->Assign(ParAt(b, 1), true);
             m.push_back(m[1]);
             // The opposite case: the source is widened or rewritten while the copy at the end
             // must keep the old text.
             ParAt(b, 1)->Insert(0, QString(QChar(0x2013)), 0);
             m[1].insert(0, u"\x2013");
         }},
        {"clear",
         [](TestBlock& b, auto& m) {
             // The paragraph itself stays, with no characters, so the model keeps an empty entry.
             ParAt(b, 0)->ClearText(false);
             m[0].clear();
         }},
    };
    const std::vector<std::vector<std::u16string>> starts = {
        {U(u"Hallo Welt"), U(u"Straße")},
        {U(u"\x20ac 12,50"), U(u"Grüße")},
        {longNarrow, U(u"ab")},
        {U(u""), U(u"x")},
    };
    for (size_t s = 0; s < starts.size(); ++s) {
        // Each sequence of edits from each start, in order and with every
        // edit's turn moved, so that the widening falls in the middle.
        for (size_t rotate = 0; rotate < edits.size(); ++rotate) {
            SCOPED_TRACE("start " + std::to_string(s) + ", from edit " + std::to_string(rotate));
            TestBlock block;
            std::vector<std::u16string> model = starts[s];
            for (const std::u16string& t : model)
                block.Append(Q(t));
            for (size_t k = 0; k < edits.size(); ++k) {
                // The turn wraps around: starting from edit 13 of the 15, the order is 13, 14, 0,
                // 1 and so on, and each edit runs once.
                const ParEdit& e = edits[(rotate + k) % edits.size()];
                e.run(block, model);
                size_t i = 0;
                for (TParagraph* p = block.FirstPar(); p; p = p->Next(), ++i) {
                    // Stops at a surplus paragraph before the model is read past its end; the
                    // check after the loop catches a missing one.
                    ASSERT_LT(i, model.size()) << e.name;
                    // Only the first CharCount characters are the text, so the array is not
                    // compared beyond them.
                    ASSERT_EQ(p->CharItem.Mid(0, size_t(p->CharCount)), Q(model[i]))
                        << e.name << ", paragraph " << i;
                    EXPECT_ARRAYS_OK(p);
                    // Wide only when a character asks for it, or once did.
                    if (AnyWide(model[i])) ASSERT_TRUE(p->CharItem.IsWide()) << e.name;
                }
                ASSERT_EQ(i, model.size()) << e.name;
            }
        }
    }
}
