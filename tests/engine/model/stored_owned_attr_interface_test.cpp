/*
 * Checks two ways of holding one character attribute record. The stored interface pairs its record
 * with an index into the attribute cache of the format tables: changing the record makes the next
 * CharAttr call yield a matching index, and loading a word replaces the record. The owned
 * interface also keeps its values, but hands written ones to a callback, at once or when the
 * outermost update bracket closes. Both reach the format tables through a TWPRTFProps, given
 * directly or lent by a document, so the tests create the tables first.
 */
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/document_link.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"

#include <gtest/gtest.h>

#include <vector>

using namespace verbora;

namespace {

// A document that only lends its format tables.
class TablesOnlyDocument : public TWPDocumentLink {
public:
    explicit TablesOnlyDocument(TWPRTFProps* props) : FProps(props) {}
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    TWPRTFProps* DocumentRTFProps() override { return FProps; }
    // Borrowed and not deleted here; the tables have to outlive the document.
    TWPRTFProps* FProps;
};

TEST(StoredCharAttrInterface, WritesOutsideTheRecordAreIgnored) {
    TWPRTFProps props;
    TWPStoredCharAttrInterface s(&props);
    s.SetIntValue(3, 1200);
    s.SetIntValue(3, 70000); // above 16 bits: ignored, not wrapped
    s.SetIntValue(0, 5);
    // Codes 17, 0 and -4 have no place in the record, so writing them must neither fail nor show
    // up in a later read.
    s.SetIntValue(17, 720);
    s.SetIntValue(-4, 1);
    int32_t v = 0;
    ASSERT_TRUE(s.GetIntValue(3, v));
    // Wrapping to 16 bits would have left 70000 - 65536 = 4464 here.
    EXPECT_EQ(v, 1200);
    EXPECT_FALSE(s.GetIntValue(17, v));
    EXPECT_FALSE(s.GetIntValue(0, v));
    // The limit is inclusive: the largest 16-bit value is still stored.
    s.SetIntValue(3, 65535);
    EXPECT_EQ(s.CA().Value(3), 65535);
    s.DelIntValue(3);
    EXPECT_FALSE(s.GetIntValue(3, v));
}

TEST(StoredCharAttrInterface, IgnoredCodesSurviveWritesAndClear) {
    TWPRTFProps props;
    TWPStoredCharAttrInterface s(&props);
    // The font has to be set before its code is ignored, since later writes to that code are
    // dropped. Clear then removes the size but keeps this font.
    s.SetFontName(QStringLiteral("Arial"));
    s.SetFontSize(10);
    s.SetIgnoredAttr(1); // code 1
    s.SetFontName(QStringLiteral("Times New Roman"));
    QString name;
    ASSERT_TRUE(s.GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Arial"));
    s.Clear();
    ASSERT_TRUE(s.GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Arial"));
    int32_t v = 0;
    EXPECT_FALSE(s.GetIntValue(3, v));
    // The index must be that of the kept font, not "no attributes".
    TWPCharAttr expect;
    // The expected record is built independently. The indexes match only if adding the same font
    // name again yields the number already stored, and equal records share one cache entry.
    expect.SetCode(1, props.AddFontName(QStringLiteral("Arial")));
    EXPECT_EQ(s.CharAttr(), uint32_t(props.Attributes()->GetIndex(expect)));
    EXPECT_NE(s.CharAttr(), 0u);
}

TEST(StoredCharAttrInterface, CachedIndexFollowsTheRecord) {
    TWPRTFProps props;
    TWPStoredCharAttrInterface s(&props);
    EXPECT_EQ(s.CharAttr(), 0u);
    s.SetFontSize(12);
    const uint32_t i12 = s.CharAttr();
    EXPECT_GT(i12, 0u);
    s.SetFontSize(14);
    const uint32_t i14 = s.CharAttr();
    EXPECT_NE(i14, i12);
    // Writing a word loads its record; the flag byte is not part of the index.
    s.SetCharAttr(i12 | 0x81000000u);
    EXPECT_EQ(s.CharAttr(), i12);
    EXPECT_EQ(s.CA().Value(3), 1200);
    // An index the cache does not hold reads as no attributes.
    s.SetCharAttr(0x00FFFFF0u);
    EXPECT_EQ(s.CA().Mask(), 0);
    EXPECT_EQ(s.CharAttr(), 0u);
    // SetCA and SetCharStyles invalidate the cached index.
    s.SetKnownCharAttr(i14);
    TWPCharAttr r;
    r.SetCode(3, 1200);
    s.SetCA(r);
    EXPECT_EQ(s.CharAttr(), i12);
    s.SetCharStyles(WPSTY_BOLD, WPSTY_BOLD);
    EXPECT_NE(s.CharAttr(), i12);
    EXPECT_TRUE(s.HasAStyle(afsBold));
}

TEST(StoredCharAttrInterface, DefaultRecordAndDocumentTables) {
    TWPRTFProps props;
    TablesOnlyDocument doc(&props);
    TWPStoredCharAttrInterface s(&doc);
    EXPECT_EQ(s.RTFProps(), &props);
    TWPCharAttr def;
    def.SetCode(3, 1100);
    s.SetDefaultCA(def);
    s.SetFontSize(20);
    // Clear goes back to the default record, not to an empty one: 2000 from the size 20 becomes
    // 1100.
    s.Clear();
    EXPECT_EQ(s.CA().Value(3), 1100);
    EXPECT_EQ(s.CharAttr(), uint32_t(props.Attributes()->GetIndex(def)));

    // The new helper is owned by the caller and starts with the record found under the given
    // index.
    std::unique_ptr<TWPStoredCharAttrInterface> h = props.AttrHelperCreate(s.CharAttr());
    EXPECT_EQ(h->CA().Value(3), 1100);
    EXPECT_NE(props.AttrHelper(), nullptr);
    EXPECT_EQ(props.AttrHelper()->RTFProps(), &props);
}

// Member order matters: the document points to the tables, and the interface uses the document and
// a callback that fills the vector. Destruction runs in reverse, so nothing outlives what it
// refers to.
class OwnedCharAttrInterfaceTest : public ::testing::Test {
protected:
    TWPRTFProps props;
    TablesOnlyDocument doc{&props};
    std::vector<TWPCharAttr> applied;
    TWPOwnedCharAttrInterface owned{
        &doc, [this](TWPOwnedCharAttrInterface*, TWPCharAttr& ca) { applied.push_back(ca); }};
};

TEST_F(OwnedCharAttrInterfaceTest, WritesGoToTheEventOncePerBracket) {
    owned.SetFontSize(12);
    ASSERT_EQ(applied.size(), 1u);
    // Codes count from 1 and the mask table from 0, so code 3 has its bit at entry 2.
    EXPECT_EQ(applied[0].Mask(), WPCharAttrMaskBits[2]);
    EXPECT_EQ(applied[0].Value(3), 1200);

    owned.BeginUpdate();
    owned.BeginUpdate();
    owned.SetIntValue(4, 90);
    owned.SetCharLevel(2);
    // Closing the inner bracket returns false and sends nothing; the outer one returns true and
    // delivers both writes in one record.
    EXPECT_FALSE(owned.EndUpdate());
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_TRUE(owned.EndUpdate());
    ASSERT_EQ(applied.size(), 2u);
    // Only what was written since the last apply.
    EXPECT_FALSE(applied[1].HasCode(3));
    EXPECT_EQ(applied[1].Value(4), 90);
    EXPECT_EQ(applied[1].Value(11), 2);
    EXPECT_FALSE(owned.EndUpdate()); // no open bracket

    // The interface keeps all values; values above 16 bits are capped.
    owned.SetIntValue(5, 70000);
    // Unlike the stored interface, which drops a value that is too large, this one stores the
    // 16-bit maximum.
    EXPECT_EQ(owned.CA().Value(5), 65535);
    EXPECT_EQ(owned.CA().Value(3), 1200);
}

TEST_F(OwnedCharAttrInterfaceTest, DeletesAndStyleChangesStayLocal) {
    owned.SetFontSize(12);
    applied.clear();
    owned.DelIntValue(3);
    // Writing -1 does not reach the event either.
    owned.SetIntValue(4, -1);
    owned.SetCharStyles(WPSTY_BOLD, WPSTY_BOLD);
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(owned.CA().HasCode(3));
    EXPECT_TRUE(owned.HasAStyle(afsBold));
}

TEST_F(OwnedCharAttrInterfaceTest, LockChangingIgnoresEveryChange) {
    owned.SetFontSize(12);
    applied.clear();
    owned.LockChanging();
    owned.SetFontSize(20);
    owned.DelIntValue(3);
    owned.Clear();
    owned.ToggleCharstyle(WPSTY_BOLD);
    TWPCharAttr other;
    other.SetCode(3, 900);
    owned.Add(other);
    owned.SetCharAttr(0);
    // Had any of these calls got through, the size would be 2000, 900 or gone.
    EXPECT_EQ(owned.CA().Value(3), 1200);
    EXPECT_TRUE(applied.empty());
    owned.UnlockChanging();
    owned.UnlockChanging(); // never below 0
    owned.SetFontSize(20);
    EXPECT_EQ(applied.size(), 1u);
}

// The first record after Clear is copied and later ones narrow it. Code 3 is dropped when 1000
// meets 1200, and stays out after the third record, which lacks it; code 11 survives its absence
// from the second.
TEST_F(OwnedCharAttrInterfaceTest, AddIntersectsRecords) {
    auto rec = [](std::initializer_list<std::pair<int, int32_t>> codes) {
        TWPCharAttr a;
        for (auto [code, value] : codes)
            a.SetCode(code, value);
        return a;
    };
    owned.Clear();
    owned.Add(rec({{3, 1000}, {1, 2}, {11, 4}}));
    owned.Add(rec({{3, 1200}, {1, 2}}));
    owned.Add(rec({{1, 2}, {11, 4}}));
    int32_t v = 0;
    EXPECT_FALSE(owned.GetIntValue(3, v)); // differs
    ASSERT_TRUE(owned.GetIntValue(1, v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(owned.GetIntValue(11, v)); // missing in one record: kept
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(applied.empty());

    owned.Clear(); // the next record is copied again
    owned.Add(rec({{3, 1200}}));
    ASSERT_TRUE(owned.GetIntValue(3, v));
    EXPECT_EQ(v, 1200);
    // Code 1 is gone because the record was copied afresh, not merged with the earlier result.
    EXPECT_FALSE(owned.GetIntValue(1, v));
}

TEST_F(OwnedCharAttrInterfaceTest, ToggleAndCharAttrWord) {
    owned.ToggleCharstyle(WPSTY_BOLD);
    EXPECT_EQ(owned.CA().Value(7), WPSTY_BOLD);
    EXPECT_FALSE(owned.CA().HasCode(6));
    owned.ToggleCharstyle(WPSTY_BOLD | WPSTY_ITALIC);
    // With bold on and italic off, toggling both clears both; flipping each bit separately would
    // have left italic on.
    EXPECT_EQ(owned.CA().Value(7), 0);
    owned.ToggleCharstyle(WPSTY_ITALIC);
    EXPECT_EQ(owned.CA().Value(7), WPSTY_ITALIC);

    TWPCharAttr r;
    r.SetCode(3, 1600);
    const uint32_t idx = uint32_t(props.Attributes()->GetIndex(r));
    // The top bit is a flag outside the index, so CharAttr returns the plain index afterwards.
    owned.SetCharAttr(idx | 0x80000000u);
    EXPECT_EQ(owned.CA().Value(3), 1600);
    EXPECT_EQ(owned.CharAttr(), idx);
    EXPECT_EQ(owned.RTFProps(), &props);
}

} // namespace
