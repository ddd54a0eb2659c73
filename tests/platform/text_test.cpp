/*
 * Checks ASCII-only case folding, conversion between Unicode text and code pages, and a set of
 * enum values held as bits. The focus is on the edges: letters outside ASCII, bytes without a
 * character, characters without a byte, and the highest bit of a set.
 */
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/enum_set.h"

#include <gtest/gtest.h>

using namespace kesto::platform;

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(AsciiUpper(u"abc äöü xyz"), QStringLiteral("ABC äöü XYZ"));
    EXPECT_EQ(AsciiLower(u"ÄBC"), QStringLiteral("Äbc"));
    EXPECT_TRUE(AsciiSameText(u"Heading 1", u"HEADING 1"));
    EXPECT_FALSE(AsciiSameText(u"Überschrift", u"überschrift"));
    EXPECT_LT(AsciiCompareText(u"abc", u"ABD"), 0);
    // When one text is the start of the other, the longer one is greater.
    EXPECT_GT(AsciiCompareText(u"abcd", u"ABC"), 0);
    EXPECT_TRUE(AsciiStartsWithText(u"WingdingS 3", u"wingdings"));
    // Texts that match with case ignored must hash alike, or a hash lookup would miss them.
    EXPECT_EQ(AsciiCaseHash(u"Arial"), AsciiCaseHash(u"ARIAL"));
}

TEST(CodePage, Cp1252RoundTripsEveryByte) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = FromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    // Windows-1252 assigns no character to 0x81, so it maps to the code of the same number;
    // otherwise the round trip would lose it.
    EXPECT_EQ(text[0x81], QChar(0x0081));
    EXPECT_EQ(text[0xE4], QChar(0x00E4));
    bool lossy = false;
    EXPECT_EQ(ToCp1252(text, '?', &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(CodePage, UnmappableCharactersAreReported) {
    bool lossy = false;
    EXPECT_EQ(ToCp1252(u"a\u4E2Db", '?', &lossy), QByteArray("a?b"));
    EXPECT_TRUE(lossy);
    // Reset by hand, so that the next check proves the second call sets the flag itself.
    lossy = false;
    EXPECT_EQ(EncodeCodePage(u"\u4E2D", "windows-1252", &lossy), QByteArray("\x1A"));
    EXPECT_TRUE(lossy);
}

TEST(CodePage, OtherCodePagesByName) {
    EXPECT_EQ(DecodeCodePage("\x8a", "windows-1250"), QStringLiteral("\u0160"));
    EXPECT_EQ(DecodeCodePage("\xc3\xa4", "UTF-8"), QStringLiteral("ä"));
    EXPECT_EQ(EncodeCodePage(u"ä", "UTF-8"), QByteArray("\xc3\xa4"));
    EXPECT_STREQ(CodePageName(1250), "windows-1250");
    // An unknown number gives a null pointer, which callers must check before using the name.
    EXPECT_EQ(CodePageName(12345), nullptr);
}

namespace {
// The value 40 lies beyond 32 bits, so the default storage and its shifts must be wider.
enum TestEnum : int { teA = 0, teB = 1, teC = 40 };
}

TEST(EnumSet, BehavesLikeASet) {
    EnumSet<TestEnum> s{teA, teC};
    EXPECT_TRUE(s.contains(teA));
    EXPECT_FALSE(s.contains(teB));
    EXPECT_TRUE(s.contains(teC));
    s.erase(teA);
    s.insert(teB);
    EXPECT_EQ(s, (EnumSet<TestEnum>{teB, teC}));
    EXPECT_EQ((s - EnumSet<TestEnum>{teC}), EnumSet<TestEnum>{teB});
    EXPECT_TRUE((s & EnumSet<TestEnum>{teA}).empty());
}

// A set held in a byte: its highest bit and the complements of erase and
// difference stay within the byte.
TEST(EnumSet, NarrowSetKeepsItsHighestValue) {
    enum Small : int { sA = 0, sB = 3, sTop = 7 };
    using Set = EnumSet<Small, uint8_t>;
    static_assert(sizeof(Set) == 1);
    Set s{sA, sTop};
    EXPECT_TRUE(s.contains(sTop));
    // Values 0 and 7 set bits 0 and 7: 0x01 + 0x80 = 0x81.
    EXPECT_EQ(s.bits(), 0x81u);
    s.erase(sA);
    s.insert(sB);
    EXPECT_EQ(s, (Set{sB, sTop}));
    EXPECT_EQ(s - Set{sB}, Set{sTop});
    s -= Set{sTop};
    // Bits 3 and 7 make 0x88; taking away 0x80 leaves 0x08.
    EXPECT_EQ(s.bits(), 0x08u);
    EXPECT_EQ(Set::fromBits(0x80).bits(), 0x80u);
}
