/*
 * Checks that a cache of character attribute records gives equal records one shared index, and
 * that merging, narrowing, overriding and walking them keeps lookups by content right. Records are
 * built with Rec, turned into an index by GetIndex, read back with GetCharAttr and compared with
 * SameRecord. The index sits in the low 24 bits of a word whose top byte holds flags, and index 0
 * stands for no attributes. Indexes are given out in order of storing, so the numbers a test
 * expects depend on the calls made before.
 */
#include "engine/model/attr_cache.h"

#include "engine/model/attr_hash.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace verbora;

namespace {

// Codes run from 1 to 16. StyleMask and StyleOn work as a pair of bit sets: a bit in code 6 says
// that the style is decided at all, the same bit in code 7 says whether it is on. Bit 1 is bold
// and bit 2 italic in the records below.
constexpr int Font = 1, Charset = 2, Size = 3, StyleMask = 6, StyleOn = 7, Color = 8, Level = 11,
              Underline = 13;
// Flags from the top byte of an index word. They have to survive when the index below them is
// replaced, and must be masked off before the index is used.
constexpr uint32_t Deleted = 0x80000000u, WebLink = 0x40000000u, Hyphen = 0x01000000u;

// A value of 0 still goes through SetCode and so marks the code as defined, which is not the same
// as leaving it out.
TWPCharAttr Rec(std::initializer_list<std::pair<int, int32_t>> codes) {
    TWPCharAttr a;
    for (auto [code, value] : codes)
        a.SetCode(code, value);
    return a;
}

// A record nobody else uses: font and size vary with n.
TWPCharAttr Distinct(int n) {
    // The pair of remainder and quotient is unique for n: 1199 gives font 49 and size 823, and 0
    // gives font 0 and size 800. Neither record has any other code, so adding a colour or an
    // underline makes one that cannot collide with this series.
    return Rec({{Font, n % 50}, {Size, 800 + n / 50}});
}

::testing::AssertionResult SameRecord(const TWPCharAttr& a, const TWPCharAttr& b) {
    if (SameCharAttr(a, b)) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "mask " << a.Mask() << " vs " << b.Mask() << "; values";
    // Value gives 0 for an absent code, so a code that is 0 on one side and absent on the other
    // shows up only in the masks printed before.
    for (int c = 1; c <= 16; ++c)
        if (a.Value(c) != b.Value(c)) r << " code" << c << "=" << a.Value(c) << "/" << b.Value(c);
    return r;
}

TEST(CharAttrRecord, MaskBitsFollowCodesAndValuesKeepLow16Bits) {
    for (int c = 1; c <= 16; ++c)
        EXPECT_EQ(WPCharAttrMaskBits[c - 1], 1u << (c - 1));
    // Level is code 11 and Size code 3, so the mask becomes 0x400 | 0x4. The values lose their
    // upper 16 bits: -2 reads back as 0xFFFE, and 0x12345 as 0x2345.
    TWPCharAttr a = Rec({{Level, -2}, {Size, 0x12345}});
    EXPECT_EQ(a.Mask(), WPCharAttrMaskBits[Level - 1] | WPCharAttrMaskBits[Size - 1]);
    EXPECT_EQ(a.Value(Level), 0xFFFE);
    EXPECT_EQ(a.Value(Size), 0x2345);
    a.RemoveCode(Level);
    EXPECT_FALSE(a.HasCode(Level));
    EXPECT_EQ(a.Value(Level), 0);
    // Codes outside 1..16 are neither stored nor reported.
    a.SetCode(17, 5);
    // Code c uses mask bit c - 1, so code 0 would lead to position -1 if it were not turned away.
    a.SetCode(0, 5);
    EXPECT_EQ(a.Mask(), WPCharAttrMaskBits[Size - 1]);
    EXPECT_FALSE(a.HasCode(17));
    EXPECT_EQ(a.Value(-1), 0);
}

// GoogleTest constructs the fixture anew for every test, so a test's first stored record gets
// index 1 whatever ran before.
class AttrCacheTest : public ::testing::Test {
protected:
    TWPAttrCache cache;
};

TEST_F(AttrCacheTest, EmptyMaskMeansNoAttributesEvenWithValues) {
    TWPCharAttr noMask;
    // Writing to Values directly goes round SetCode, so the mask bits stay clear while the values
    // do not.
    noMask.Values[0] = 7;
    noMask.Values[15] = 0xFFFF;
    noMask.MaskHash = 0xABCD0000; // hash half only
    EXPECT_EQ(cache.GetIndex(noMask), 0);
    EXPECT_EQ(cache.GetIndex(TWPCharAttr{}), 0);
    // The count includes the reserved entry 0, so a cache without records reports 1.
    EXPECT_EQ(cache.CacheCount(), 1); // nothing stored
}

TEST_F(AttrCacheTest, EqualRecordsShareOneIndexInOrderOfArrival) {
    const TWPCharAttr bold = Rec({{StyleMask, 1}, {StyleOn, 1}});
    const TWPCharAttr arial = Rec({{Font, 0}});
    EXPECT_EQ(cache.GetIndex(bold), 1);
    EXPECT_EQ(cache.GetIndex(arial), 2);
    EXPECT_EQ(cache.GetIndex(bold), 1); // found by lookup, not by the last hit
    EXPECT_EQ(cache.GetIndex(bold), 1); // last hit
    EXPECT_EQ(cache.GetIndex(arial), 2);

    // Only the mask and values are compared, not the hash half.
    TWPCharAttr boldOtherHash = bold;
    boldOtherHash.MaskHash |= 0x5A5A0000;
    EXPECT_EQ(cache.GetIndex(boldOtherHash), 1);
    TWPCharAttr arialOtherHash = arial;
    arialOtherHash.MaskHash |= 0xFFFF0000;
    EXPECT_EQ(cache.GetIndex(arialOtherHash), 2);

    // A defined code with value 0 differs from the code being absent.
    EXPECT_EQ(cache.GetIndex(Rec({{Font, 0}, {Color, 0}})), 3);
    // Entry 0 and three records; the repeated lookups and the changed hash halves added none.
    EXPECT_EQ(cache.CacheCount(), 4);
}

TEST_F(AttrCacheTest, GrowsPastFirstBlockKeepingEarlierIndexes) {
    // A block holds 1000 records, and one more entry is needed for index 0.
    EXPECT_EQ(cache.CacheMax(), 1000);
    EXPECT_EQ(cache.CacheEntries(), 1001);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(cache.GetIndex(Distinct(n)), n + 1);
    EXPECT_EQ(cache.CacheEntries(), 1001);

    // The first block is full with indexes 1 to 1000, so this record forces the array to grow by
    // another 1000. The count then is 1001 records plus entry 0.
    EXPECT_EQ(cache.GetIndex(Distinct(1000)), 1001);
    EXPECT_EQ(cache.CacheMax(), 2000);
    EXPECT_EQ(cache.CacheEntries(), 2001);
    EXPECT_EQ(cache.CacheCount(), 1002);

    // Going backwards asks for a different record at each step, so after the first step the
    // remembered last hit cannot answer and the lookup has to work on the grown array.
    for (int n = 1000; n >= 0; --n) {
        ASSERT_EQ(cache.GetIndex(Distinct(n)), n + 1);
        TWPCharAttr stored;
        ASSERT_TRUE(cache.GetCharAttr(uint32_t(n + 1), stored));
        ASSERT_TRUE(SameRecord(stored, Distinct(n)));
    }
    EXPECT_EQ(cache.CacheCount(), 1002);
}

TEST_F(AttrCacheTest, SetCharAttrReplacesIndexKeepsFlagByte) {
    // Distinct(0) to Distinct(8) take indexes 1 to 9, which is why the ninth record is expected at
    // 9 and the one new record in the cases at 10.
    for (int n = 0; n < 9; ++n)
        cache.GetIndex(Distinct(n));
    const TWPCharAttr ninth = Distinct(8);
    struct Case {
        uint32_t word;
        TWPCharAttr attr;
        uint32_t expected;
    } cases[] = {
        {Deleted | 5, ninth, Deleted | 9},
        {WebLink | Hyphen | 0x123456, ninth, WebLink | Hyphen | 9},
        {0xFF000000 | 3, TWPCharAttr{}, 0xFF000000},
        {7, Distinct(0), 1},
        {Deleted, Distinct(500), Deleted | 10}, // stored as new
    };
    for (const Case& c : cases) {
        // SetCharAttr changes the word in place. The old index in it need not be a stored one:
        // 0x123456 is simply replaced, with the flags left standing.
        uint32_t word = c.word;
        cache.SetCharAttr(word, c.attr);
        EXPECT_EQ(word, c.expected) << std::hex << c.word;
    }
}

TEST_F(AttrCacheTest, GetCharAttrAnswersForStoredZeroAndUnknownIndexes) {
    const TWPCharAttr italic = Rec({{StyleMask, 2}, {StyleOn, 2}, {Size, 1100}});
    const int32_t index = cache.GetIndex(italic);
    // The output is filled with a real record before the calls, so that one which merely left it
    // untouched would be noticed.
    TWPCharAttr out = italic;

    EXPECT_TRUE(cache.GetCharAttr(0, out));
    EXPECT_TRUE(SameRecord(out, TWPCharAttr{}));

    out = italic;
    EXPECT_TRUE(cache.GetCharAttr(Deleted, out)); // flags only: still index 0
    EXPECT_TRUE(out.IsEmpty());

    // Only index 1 is stored here. 2 is the next free index, 999 lies in the allocated but unused
    // part, 1001 is just past the 1001 entries, and 0x00FFFFFF is the largest index a word can
    // hold. The last one shows that a flag does not turn an unknown index into a known one.
    for (uint32_t unknown : {2u, 999u, 1001u, 0x00FFFFFFu, Deleted | 2u}) {
        out = italic;
        EXPECT_FALSE(cache.GetCharAttr(unknown, out)) << unknown;
        EXPECT_TRUE(SameRecord(out, TWPCharAttr{})) << unknown;
    }

    EXPECT_TRUE(cache.GetCharAttr(Hyphen | uint32_t(index), out));
    EXPECT_TRUE(SameRecord(out, italic));
}

TEST_F(AttrCacheTest, GetNewIndexChangesOneCodeAndKeepsFlags) {
    const TWPCharAttr base = Rec({{Font, 2}, {Size, 1200}});
    // These records push base to index 5, so a result that fell back to the first index would not
    // pass by chance.
    for (int n = 0; n < 4; ++n)
        cache.GetIndex(Distinct(n));
    ASSERT_EQ(cache.GetIndex(base), 5);
    const uint32_t word = Deleted | Hyphen | 5;

    // The value -1 removes the code instead of storing 0xFFFF. The narrowed record gets an index
    // of its own, while the record at index 5 stays as it was, as the later calls with the same
    // word rely on.
    const uint32_t noSize = cache.GetNewIndex(word, Size, -1);
    EXPECT_EQ(noSize & WPCharAttrFlagBits, Deleted | Hyphen);
    EXPECT_EQ(noSize & WPCharAttrIndexBits, uint32_t(cache.GetIndex(Rec({{Font, 2}}))));

    const uint32_t bigger = cache.GetNewIndex(word, Size, 1400);
    EXPECT_EQ(bigger & WPCharAttrFlagBits, Deleted | Hyphen);
    TWPCharAttr out;
    ASSERT_TRUE(cache.GetCharAttr(bigger, out));
    EXPECT_TRUE(SameRecord(out, Rec({{Font, 2}, {Size, 1400}})));

    // Setting the value it already has gives the same index back.
    EXPECT_EQ(cache.GetNewIndex(word, Size, 1200), word);
    // Removing the last code leaves no attributes at all.
    EXPECT_EQ(cache.GetNewIndex(noSize, Font, -1), Deleted | Hyphen);
    // From index 0 a code can be added.
    const uint32_t fromNothing = cache.GetNewIndex(WebLink, Color, 3);
    ASSERT_TRUE(cache.GetCharAttr(fromNothing, out));
    EXPECT_TRUE(SameRecord(out, Rec({{Color, 3}})));
    EXPECT_EQ(fromNothing & WPCharAttrFlagBits, WebLink);
    // Codes outside 1..16 change nothing.
    EXPECT_EQ(cache.GetNewIndex(word, 0, 5), word);
    EXPECT_EQ(cache.GetNewIndex(word, 17, 5), word);
}

// The result field is the expected return value. It tells whether the source had any attributes,
// not whether the base changed: a source equal to the base would still count.
struct MergeCase {
    const char* name;
    TWPCharAttr base, source;
    bool result;
    TWPCharAttr expected;
};

TEST_F(AttrCacheTest, MergeCharAttrCases) {
    // Ordinary codes of the source replace those of the base, but codes 6 and 7 are merged bit by
    // bit. With base 3/3 and source 2/0, the mask stays 3 | 2 = 3 and the style bits become (3 &
    // ~2) | 0 = 1, so only italic is switched off. When the source has just one of the two codes,
    // its bits serve both as mask and as styles to switch on.
    const MergeCase cases[] = {
        {"empty source keeps base", Rec({{Font, 1}}), TWPCharAttr{}, false, Rec({{Font, 1}})},
        {"source codes win and are added", Rec({{Font, 1}, {Color, 4}}),
         Rec({{Font, 3}, {Size, 1000}}), true, Rec({{Font, 3}, {Color, 4}, {Size, 1000}})},
        {"bold mask with code 7 zero switches bold off", Rec({{StyleMask, 1}, {StyleOn, 1}}),
         Rec({{StyleMask, 1}, {StyleOn, 0}}), true, Rec({{StyleMask, 1}, {StyleOn, 0}})},
        {"code 7 alone adds italic to codes 6 and 7", Rec({{Font, 1}}), Rec({{StyleOn, 2}}), true,
         Rec({{Font, 1}, {StyleMask, 2}, {StyleOn, 2}})},
        {"code 7 alone keeps other style bits", Rec({{StyleMask, 5}, {StyleOn, 1}}),
         Rec({{StyleOn, 2}}), true, Rec({{StyleMask, 7}, {StyleOn, 3}})},
        {"code 6 without code 7 switches its bits on", Rec({{StyleMask, 1}, {StyleOn, 0}}),
         Rec({{StyleMask, 6}}), true, Rec({{StyleMask, 7}, {StyleOn, 6}})},
        {"only the masked bits change", Rec({{StyleMask, 3}, {StyleOn, 3}}),
         Rec({{StyleMask, 2}, {StyleOn, 0}}), true, Rec({{StyleMask, 3}, {StyleOn, 1}})},
        {"style codes of zero change nothing", Rec({{StyleMask, 1}, {StyleOn, 1}}),
         Rec({{StyleMask, 0}, {StyleOn, 0}, {Underline, 2}}), true,
         Rec({{StyleMask, 1}, {StyleOn, 1}, {Underline, 2}})},
    };
    for (const MergeCase& c : cases) {
        TWPCharAttr result = Rec({{Charset, 99}}); // overwritten in every case
        EXPECT_EQ(cache.MergeCharAttr(c.base, c.source, result), c.result) << c.name;
        EXPECT_TRUE(SameRecord(result, c.expected)) << c.name;

        // The same through the cache: the source taken by its index.
        const uint32_t sourceWord = Deleted | uint32_t(cache.GetIndex(c.source));
        result = Rec({{Charset, 99}});
        EXPECT_EQ(cache.MergeCharAttr(c.base, sourceWord, result), c.result) << c.name;
        EXPECT_TRUE(SameRecord(result, c.expected)) << c.name;
    }
}

TEST_F(AttrCacheTest, MergeCharAttrWithIndexNotStoredKeepsBase) {
    const TWPCharAttr base = Rec({{Font, 1}, {StyleMask, 1}, {StyleOn, 1}});
    cache.GetIndex(Rec({{Font, 9}}));
    // Only index 1 is stored, so these words mean either no attributes or an unknown index. Both
    // count as an empty source, and the result must still be filled with the base.
    for (uint32_t word : {0u, 2u, 0x00FFFFFFu, Deleted}) {
        TWPCharAttr result;
        EXPECT_FALSE(cache.MergeCharAttr(base, word, result)) << word;
        EXPECT_TRUE(SameRecord(result, base)) << word;
    }
}

struct NarrowCase {
    const char* name;
    TWPCharAttr source, other, expected;
};

TEST_F(AttrCacheTest, RemoveDifferentPropsCases) {
    // A code survives when both records define it with the same value. Styles survive bit by bit,
    // if both sides decide them alike: 3/1 against 3/3 agrees on bit 1 only and leaves 1/1. If the
    // other record has no style codes, codes 6 and 7 stay defined with value 0 and are not
    // removed.
    const NarrowCase cases[] = {
        {"equal codes stay, differing ones go", Rec({{Font, 2}, {Size, 1200}, {Color, 3}}),
         Rec({{Font, 2}, {Size, 1000}, {Color, 3}}), Rec({{Font, 2}, {Color, 3}})},
        {"style bits decided alike stay", Rec({{StyleMask, 3}, {StyleOn, 1}}),
         Rec({{StyleMask, 3}, {StyleOn, 3}}), Rec({{StyleMask, 1}, {StyleOn, 1}})},
        {"style bits only one side decides go", Rec({{StyleMask, 5}, {StyleOn, 5}}),
         Rec({{StyleMask, 1}, {StyleOn, 1}}), Rec({{StyleMask, 1}, {StyleOn, 1}})},
        {"bold off on both sides stays decided", Rec({{StyleMask, 1}, {StyleOn, 0}}),
         Rec({{StyleMask, 1}, {StyleOn, 0}}), Rec({{StyleMask, 1}, {StyleOn, 0}})},
        {"other without style codes undecides all", Rec({{StyleMask, 3}, {StyleOn, 2}}),
         Rec({{Font, 1}}), Rec({{StyleMask, 0}, {StyleOn, 0}})},
        // A code with value 0 that only one side defines is not common.
        {"font 0 against no font", Rec({{Font, 0}, {Size, 900}}), Rec({{Size, 900}}),
         Rec({{Size, 900}})},
        {"code only the other defines stays absent", Rec({{Size, 900}}),
         Rec({{Size, 900}, {Underline, 0}}), Rec({{Size, 900}})},
    };
    for (const NarrowCase& c : cases) {
        // The source is narrowed in place, so both ways of passing the other record need a new
        // copy.
        TWPCharAttr source = c.source;
        cache.RemoveDifferentProps(source, c.other);
        EXPECT_TRUE(SameRecord(source, c.expected)) << c.name;

        source = c.source;
        cache.RemoveDifferentProps(source, Hyphen | uint32_t(cache.GetIndex(c.other)));
        EXPECT_TRUE(SameRecord(source, c.expected)) << c.name;
    }
}

TEST_F(AttrCacheTest, RemoveDifferentPropsClearsHashHalfWhenCodeGoes) {
    TWPCharAttr source = Rec({{Font, 1}, {Size, 1200}});
    source.MaskHash |= 0x12340000;
    TWPCharAttr same = source;
    cache.RemoveDifferentProps(same, Rec({{Font, 1}, {Size, 1200}}));
    EXPECT_EQ(same.MaskHash, source.MaskHash); // nothing removed, hash kept
    // Removing Size changes the values, so the old hash no longer describes them. The upper half
    // goes to zero and only the mask bit of Font is left.
    cache.RemoveDifferentProps(source, Rec({{Font, 1}}));
    EXPECT_EQ(source.MaskHash, uint32_t(WPCharAttrMaskBits[Font - 1]));
}

TEST_F(AttrCacheTest, RemoveDifferentPropsWithIndexNotStoredChangesNothing) {
    const TWPCharAttr source = Rec({{Font, 1}, {StyleMask, 1}, {StyleOn, 1}});
    cache.GetIndex(Rec({{Font, 9}}));
    // With no record behind the index there is nothing to compare with, so the source keeps its
    // codes; it is not narrowed down to nothing. This holds for index 0 too.
    for (uint32_t word : {0u, 2u, 0x00FFFFFFu}) {
        TWPCharAttr narrowed = source;
        cache.RemoveDifferentProps(narrowed, word);
        EXPECT_TRUE(SameRecord(narrowed, source)) << word;
    }
}

TEST_F(AttrCacheTest, OverrideMakingRecordsEqualLowerIndexWins) {
    const TWPCharAttr a = Rec({{Font, 1}}), b = Rec({{Font, 2}}), c = Rec({{Font, 3}}),
                      d = Rec({{Font, 4}});
    ASSERT_EQ(cache.GetIndex(a), 1);
    ASSERT_EQ(cache.GetIndex(b), 2);
    ASSERT_EQ(cache.GetIndex(c), 3);

    // Overriding does not join equal records. Both indexes stay valid, since words elsewhere may
    // hold either, and a lookup by content has to choose one of them.
    cache.OverrideCharAttr(1, c); // 1 and 3 now hold c
    EXPECT_EQ(cache.GetIndex(c), 1);
    EXPECT_EQ(cache.GetIndex(a), 4); // a is gone, so it is stored anew
    cache.OverrideCharAttr(1, d);    // 3 is the only c again
    EXPECT_EQ(cache.GetIndex(c), 3);
    EXPECT_EQ(cache.GetIndex(d), 1);

    // The last hit must not hand out the overridden index for its old record.
    ASSERT_EQ(cache.GetIndex(b), 2);
    cache.OverrideCharAttr(2, a); // 2 and 4 now hold a; b is gone
    EXPECT_EQ(cache.GetIndex(b), 5);
    EXPECT_EQ(cache.GetIndex(a), 2);

    TWPCharAttr out;
    ASSERT_TRUE(cache.GetCharAttr(2, out));
    EXPECT_TRUE(SameRecord(out, a));
}

TEST_F(AttrCacheTest, OverrideIgnoresIndexesNotStored) {
    const TWPCharAttr a = Rec({{Font, 1}});
    cache.GetIndex(a);
    // Index 0 is reserved, 2 is the next free one, 1000 the last allocated entry, and 5000 is
    // beyond the array. None of them may be written, or the lookup below would find font 7 without
    // storing it.
    for (int32_t index : {0, -1, 2, 1000, 5000})
        cache.OverrideCharAttr(index, Rec({{Font, 7}}));
    EXPECT_EQ(cache.CacheCount(), 2);
    TWPCharAttr out;
    EXPECT_FALSE(cache.GetCharAttr(2, out));
    EXPECT_EQ(cache.GetIndex(Rec({{Font, 7}})), 2); // new, not found anywhere
    EXPECT_EQ(cache.GetIndex(a), 1);
}

TEST_F(AttrCacheTest, EnumCharAttrChangesKeepLookupsRight) {
    // 1500 records reach into the second block, so the walk has to cross the border at 1000.
    for (int n = 0; n < 1500; ++n)
        ASSERT_EQ(cache.GetIndex(Distinct(n)), n + 1);
    const TWPCharAttr moved = Rec({{Color, 12}});
    int calls = 0;
    int tag = 42;
    cache.EnumCharAttr(&tag, [&](int32_t index, TWPCharAttr& attr, void* param) {
        EXPECT_EQ(param, &tag);
        EXPECT_EQ(index, calls + 1);
        ++calls;
        // Indexes 7 and 1201 are odd, so the underline step below leaves the replaced records
        // alone.
        if (index == 7) attr = Distinct(2); // equal to index 3 now
        if (index == 1201) attr = moved;
        if (index % 2 == 0) attr.SetCode(Underline, 1);
    });
    EXPECT_EQ(calls, 1500);

    EXPECT_EQ(cache.GetIndex(Distinct(2)), 3);
    EXPECT_EQ(cache.GetIndex(moved), 1201);
    TWPCharAttr underlined = Distinct(9); // index 10, even
    underlined.SetCode(Underline, 1);
    EXPECT_EQ(cache.GetIndex(underlined), 10);
    EXPECT_EQ(cache.GetIndex(Distinct(1100)), 1101); // odd, unchanged
    // Records whose old form vanished are stored anew.
    EXPECT_EQ(cache.GetIndex(Distinct(6)), 1501);
    EXPECT_EQ(cache.GetIndex(Distinct(1200)), 1502);
    EXPECT_EQ(cache.GetIndex(Distinct(9)), 1503);

    // Every stored record carries the hash of its values in the upper half.
    TWPCharAttr out;
    for (uint32_t index : {1u, 3u, 7u, 1201u}) {
        ASSERT_TRUE(cache.GetCharAttr(index, out));
        // The procedure may assign a whole record, as for 7 and 1201, so the hash has to be worked
        // out again after it returns. Indexes 1 and 3 are the unchanged ones for comparison.
        EXPECT_EQ(out.MaskHash >> 16, AttrValuesHash(out.Values, sizeof(out.Values))) << index;
    }
}

TEST_F(AttrCacheTest, EnumCharAttrSurvivesProcedureThatStoresRecords) {
    for (int n = 0; n < 999; ++n)
        cache.GetIndex(Distinct(n));
    // Each call stores a new record, growing the array under the enumeration.
    cache.EnumCharAttr(nullptr, [&](int32_t index, TWPCharAttr& attr, void*) {
        // The colour makes the record new on each call. The first one takes index 1000, the last
        // place in the first block; the second one makes the array grow while attr is still in
        // use.
        const int32_t added = cache.GetIndex(Rec({{Color, index}, {Font, 1}}));
        EXPECT_GE(added, 1000);
        // This write comes after the array may have moved and must still reach the record at this
        // index, which the lookup of Distinct(500) checks below.
        attr.SetCode(Level, 1);
    });
    // Entry 0, the 999 records from the start and the 999 added by the calls.
    EXPECT_EQ(cache.CacheCount(), 1999);
    EXPECT_EQ(cache.CacheMax(), 2000);
    TWPCharAttr raised = Distinct(500);
    raised.SetCode(Level, 1);
    EXPECT_EQ(cache.GetIndex(raised), 501);
    // Records added during the walk were not handed to the procedure.
    TWPCharAttr out;
    ASSERT_TRUE(cache.GetCharAttr(1000, out));
    EXPECT_FALSE(out.HasCode(Level));

    cache.EnumCharAttr(nullptr, TWPEnumCharAttrProc{}); // no procedure: nothing happens
    EXPECT_EQ(cache.GetIndex(raised), 501);
}

TEST_F(AttrCacheTest, ClearForgetsEveryRecord) {
    // More than 1000 records, so that Clear has to bring the capacity back to one block as well.
    for (int n = 0; n < 1200; ++n)
        cache.GetIndex(Distinct(n));
    cache.Clear();
    EXPECT_EQ(cache.CacheCount(), 1);
    EXPECT_EQ(cache.CacheMax(), 1000);
    EXPECT_EQ(cache.CacheEntries(), 1001);
    EXPECT_TRUE(cache.UsedFontList().isEmpty());
    TWPCharAttr out;
    EXPECT_FALSE(cache.GetCharAttr(5, out));
    EXPECT_EQ(cache.GetIndex(Distinct(1199)), 1); // the last hit is forgotten too
    EXPECT_EQ(cache.GetIndex(Distinct(0)), 2);
}

} // namespace
