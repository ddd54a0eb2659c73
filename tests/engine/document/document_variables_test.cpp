// Document variables: lookup without letter case, text and data items,
// the data stream form and clearing with the document.
#include "engine/document/document_variables.h"

#include "doc_fixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace verbora {
namespace {

// A name is matched without letter case, and a text item and a data item may share it. The two
// stay separate entries, so each lookup has to say or imply which kind it wants.
TEST(DocumentVariables, TextAndDataItemsShareNames) {
    TWPRTFExtraDataCollection vars;
    // Setting an empty string under a new name creates no item, so the count stays 0.
    vars.SetString(QStringLiteral("Leer"), QString());
    EXPECT_EQ(vars.Count(), 0);
    vars.SetString(QStringLiteral("Author"), QStringLiteral("X"));
    EXPECT_EQ(vars.GetString(QStringLiteral("AUTHOR")), QStringLiteral("X"));
    vars.AddStreamItem(QStringLiteral("author"))->Setdata("\x01\x02");
    // ASSERT rather than EXPECT, because the next check dereferences the pointer.
    ASSERT_NE(vars.GetStream(QStringLiteral("Author")), nullptr);
    EXPECT_EQ(*vars.GetStream(QStringLiteral("Author")), QByteArray("\x01\x02"));
    // With both kinds stored under the name, the lookup without a mode returns the text item.
    EXPECT_EQ(vars.GetVarItem(QStringLiteral("AUTHOR"))->Mode(), wpxText);
    vars.AddString(QStringLiteral("t"), QStringLiteral("ab"), false);
    // The last argument selects appending: "ab" followed by "cd" under the same name in other case
    // gives "abcd" in one item.
    vars.AddString(QStringLiteral("T"), QStringLiteral("cd"), true);
    EXPECT_EQ(vars.GetString(QStringLiteral("t")), QStringLiteral("abcd"));
    EXPECT_EQ(vars.GetStream(QStringLiteral("t")), nullptr);
    EXPECT_TRUE(vars.Find(QStringLiteral("author"), wpxText)->IsStandardRTFInfo());
    EXPECT_FALSE(vars.Find(QStringLiteral("t"), wpxText)->IsStandardRTFInfo());
}

TEST(DocumentVariables, DisplayNames) {
    TWPRTFExtraDataCollection vars;
    vars.AddStreamItem(QStringLiteral("Logo"))->Setdata(QByteArray(10, 'x'));
    vars.AddString(QStringLiteral("Titel"), QStringLiteral("Brief"), false);
    // No data is set here, so the display name ends in the empty marker instead of a byte count.
    vars.AddStreamItem(QStringLiteral("Leer"));
    EXPECT_EQ(vars.Items(0)->GetDisplayName(), QStringLiteral("Logo (10 Bytes)"));
    EXPECT_EQ(vars.Items(1)->GetDisplayName(), QStringLiteral("Titel= \"Brief\""));
    EXPECT_EQ(vars.Items(2)->GetDisplayName(), QStringLiteral("Leer <empty>"));
}

TEST(DocumentVariables, StreamFormIsBounded) {
    TWPRTFExtraDataItem item;
    item.SetMode(wpxData);
    item.Setdata("abc");
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    item.SaveToStream(&out);
    // Four magic bytes come first, then the length as a little-endian 32-bit number (03000000 is
    // 3), then the raw data. The replace only strips the space in the literal.
    EXPECT_EQ(bytes.toHex(), QByteArray("28453000030000006162 63").replace(' ', ""));
    struct Case {
        QByteArray input;
        QByteArray data;
    } cases[] = {
        {bytes, "abc"},
        {QByteArray::fromHex("28453000c0c62d00") + "x", ""}, // length 3000000
        {QByteArray::fromHex("2945300003000000616263"), ""}, // wrong magic
        {QByteArray::fromHex("28453000"), ""},
    };
    // Rejected input must leave the item empty. Presetting "old" proves that a failed load clears
    // earlier data instead of keeping it. The length c0c62d00 reads as 0x2dc6c0, or 3000000, while
    // only one byte follows.
    for (const Case& c : cases) {
        TWPRTFExtraDataItem back;
        // QBuffer needs a non-const array, and the case is const, hence the copy.
        QByteArray in = c.input;
        QBuffer buf(&in);
        buf.open(QIODevice::ReadOnly);
        back.Setdata("old");
        back.LoadFromStream(&buf);
        EXPECT_EQ(back.data(), c.data) << c.input.toHex().constData();
    }
}

TEST(DocumentVariables, ClearingWithTheDocument) {
    testing::DocumentFixture f;
    TWPRTFExtraDataCollection* vars = f.doc.RTFVariables();
    vars->AddString(QStringLiteral("keep"), QStringLiteral("k"), false);
    vars->Items(0)->SetOptions({wpxDoNotClear});
    vars->AddString(QStringLiteral("empty"), QStringLiteral("e"), false);
    vars->Items(1)->SetOptions({wpxDoNotRemoveOnClear});
    vars->AddString(QStringLiteral("gone"), QStringLiteral("g"), false);
    vars->SetLocked(true);
    // While the collection is locked, even a clear that includes the variables leaves all three
    // items.
    f.doc.Clear(true, true);
    EXPECT_EQ(vars->Count(), 3);
    vars->SetLocked(false);
    // Unlocked, but a false first argument leaves the variables alone.
    f.doc.Clear(false, true);
    EXPECT_EQ(vars->Count(), 3);
    // Now the options decide: "keep" retains its text, "empty" stays as an item but loses its
    // text, and "gone" is removed, which leaves 2.
    f.doc.Clear(true, true);
    ASSERT_EQ(vars->Count(), 2);
    EXPECT_EQ(vars->GetString(QStringLiteral("keep")), QStringLiteral("k"));
    EXPECT_EQ(vars->GetString(QStringLiteral("empty")), QString());
    EXPECT_NE(vars->Find(QStringLiteral("empty"), wpxText), nullptr);
}

TEST(SectionPageText, WritesOwnGroupsAndReadsThemBack) {
    testing::DocumentFixture f;
    TWPRTFSectionProps* s = f.doc.AddSectionProps();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AGetWPSS(), QByteArray());
    // Only selected groups are written. Selecting margins emits all six margin fields, including
    // those never assigned here.
    s->SetSelect({wpsec_Margins});
    s->_Layout.margl = 1800;
    EXPECT_EQ(s->AGetWPSS(), QByteArray("margr:1880;margl:1800;margt:1440;margb:1440;"
                                        "marg_header:720;marg_footer:720;"));
    // The new selection replaces the old one, so the margins drop out of the text although margl
    // still holds 1800.
    s->SetSelect({wpsec_ResetPageNumber});
    EXPECT_EQ(s->AGetWPSS(), QByteArray("resetpagnum:1;"));
    TWPRTFSectionProps* t = f.doc.AddSectionProps();
    t->ASetWPSS("resetpagnum:1;");
    EXPECT_EQ(t->Select(), TWPRTFSectionPropsSelect{wpsec_ResetPageNumber});
    // Keys match in any case and blanks are tolerated. The unknown key and the non-numeric margl
    // select nothing, and resetpagnum:0 leaves the earlier reset flag unset.
    t->ASetWPSS("PAPERW:1000; paperh: 2000;landscape:1;bogus:3;margl:x;resetpagnum:0;");
    EXPECT_EQ(t->Select(), TWPRTFSectionPropsSelect{wpsec_PageSize});
    EXPECT_TRUE(t->Landscape());
    EXPECT_EQ(t->_Layout.paperw, 1000);
    EXPECT_EQ(t->_Layout.paperh, 2000);
    // Landscape swaps the sides only when the width is asked for: paperw stays 1000, and the page
    // width comes from paperh, 2000.
    EXPECT_EQ(t->PageWidth(), 2000);
    // The page defaults write every group.
    EXPECT_TRUE(f.doc.Header()->AGetWPSS().startsWith("landscape:0;paperw:"));
}

} // namespace
} // namespace verbora
