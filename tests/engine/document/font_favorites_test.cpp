// Which fonts a document uses most, counted by the attribute cache.
#include "doc_fixture.h"

#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/paragraph.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::DocumentFixture;

// Sets up fonts for the counting tests. FontIndex yields the attribute index of a font, and Add
// stores a paragraph whose characters all carry that index, so the length of the text is the
// amount by which the font's count should grow.
struct FavoritesFixture : DocumentFixture {
    TWPRTFProps* props() { return doc.RTFProps(); }
    TWPAttrCache* cache() { return props()->Attributes(); }
    // Builds a record that holds nothing but the font code and asks the cache for its index; the
    // result is what Add passes on as the attribute of the characters.
    uint32_t FontIndex(const QString& name) {
        TWPCharAttr rec;
        rec.SetCode(WPAT_CharFont, props()->AddFontName(name));
        return uint32_t(cache()->GetIndex(rec));
    }
    void Add(TWPPagePropertyKind kind, const QString& text, uint32_t attr) {
        TWPRTFDataBlock* block = doc.Get(kind, wpraOnAllPages, QString());
        TParagraph* par = block->AppendNewPar();
        par->Insert(0, text, attr);
    }
};

TEST(FontFavorites, CountsBodyHeaderAndFooterMostUsedFirst) {
    FavoritesFixture f;
    // Four fonts are known to the cache, but only three may show up in the result: Tahoma is used
    // in a footnote alone, although with ten characters it would otherwise lead the list.
    const uint32_t times = f.FontIndex(QStringLiteral("Times New Roman"));
    const uint32_t courier = f.FontIndex(QStringLiteral("Courier New"));
    const uint32_t verdana = f.FontIndex(QStringLiteral("Verdana"));
    const uint32_t tahoma = f.FontIndex(QStringLiteral("Tahoma"));
    // Flag bits above the index must not change which record is read.
    f.Add(wpIsBody, QStringLiteral("abcd"), courier | 0x80000000u);
    f.Add(wpIsBody, QStringLiteral("ab"), times);
    f.Add(wpIsHeader, QStringLiteral("xyz"), times);
    f.Add(wpIsFooter, QStringLiteral("v"), verdana);
    // Footnotes do not count.
    f.Add(wpIsFootnote, QStringLiteral("tttttttttt"), tahoma);

    QStringList names;
    // The limit of 2 shortens only the list handed back; the cache's own list still holds Verdana
    // as its third entry.
    f.cache()->GetFontFavorites(&f.doc, &names, 2);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Times New Roman"), QStringLiteral("Courier New")}));
    const QStringList& used = f.cache()->UsedFontList();
    ASSERT_EQ(used.size(), 3);
    EXPECT_EQ(used.at(2), QStringLiteral("Verdana"));
    // Counts run parallel to the font list: Times has 2 characters in the body and 3 in the
    // header, Courier 4, Verdana 1.
    EXPECT_EQ(f.cache()->UsedFontCounts(), (std::vector<int32_t>{5, 4, 1}));

    // Asking for more than there are gives all of them, appended.
    f.cache()->GetFontFavorites(&f.doc, &names, 10);
    EXPECT_EQ(names.size(), 2 + 3);
    QStringList none;
    // A negative limit yields no names rather than meaning "no limit".
    f.cache()->GetFontFavorites(&f.doc, &none, -1);
    EXPECT_TRUE(none.isEmpty());
}

TEST(FontFavorites, DefaultFontsComeFirstAndClearEmptiesTheList) {
    FavoritesFixture f;
    const uint32_t times = f.FontIndex(QStringLiteral("Times New Roman"));
    f.Add(wpIsBody, QStringLiteral("many characters"), times);
    f.doc.DefaultAttr()->SetFontName(QStringLiteral("Georgia"));
    f.doc.ANSITextAttr()->SetFontName(QStringLiteral("Consolas"));

    QStringList names;
    f.cache()->GetFontFavorites(&f.doc, &names, 3);
    ASSERT_EQ(names.size(), 3);
    EXPECT_TRUE(names.indexOf(QStringLiteral("Georgia")) < 2);
    EXPECT_TRUE(names.indexOf(QStringLiteral("Consolas")) < 2);
    EXPECT_EQ(names.at(2), QStringLiteral("Times New Roman"));
    // The largest int32_t as count keeps a default font ahead of a font that was really counted,
    // here Times with its 15 characters.
    EXPECT_EQ(f.cache()->UsedFontCounts().front(), INT32_MAX);

    f.cache()->Clear();
    EXPECT_TRUE(f.cache()->UsedFontList().isEmpty());
    EXPECT_TRUE(f.cache()->UsedFontCounts().empty());
}

TEST(FontFavorites, WithoutDocumentNothingIsUsed) {
    FavoritesFixture f;
    // Registering a font in the cache is not a use of it: without a document there is no text to
    // count, so the list stays empty.
    f.FontIndex(QStringLiteral("Times New Roman"));
    QStringList names;
    f.cache()->GetFontFavorites(nullptr, &names, 5);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(f.cache()->UsedFontList().isEmpty());
    f.cache()->GetFontFavorites(&f.doc, nullptr, 5); // no list to fill: no crash
}

} // namespace
} // namespace verbora
