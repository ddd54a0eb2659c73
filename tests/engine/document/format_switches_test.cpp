/*
 * Checks how an option string such as "HTML-noimages,-utf8" becomes flags, a code page and paths
 * in a switches record, and how readers and writers take over such settings. Most tests parse a
 * string into a fresh record and look at single fields, so no state passes from one case to the
 * next. One test walks the parser's own table, which means new entries are covered without a
 * change here. The last two go through a reader object and through the constructor of the common
 * reader and writer base, which refuses to work without a document.
 */
#include "doc_fixture.h"
#include "engine/document/format_switches.h"
#include "engine/document/reader_writer_base.h"
#include "engine/document/text_reader.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using S = TWPFormatSwitches;

// One row of the matching test. The pointer to member lets a single loop check a different flag
// for each row.
struct SwitchCase {
    const char* Options;
    bool S::*Flag;
    bool Expected;
};

// Runs each table entry alone through the parser, in upper case, since switches match without
// regard to case.
TEST(FormatSwitches, EachSwitchOfTheTableSetsItsFlag) {
    int count = 0;
    const TWPSwitchEntry* table = FormatSwitchTable(count);
    ASSERT_GT(count, 30);
    for (int i = 0; i < count; ++i) {
        QString item = QString::fromLatin1(table[i].Text);
        // Entries that end in "," match whole items only, the others also match the start of a
        // longer item. Adding the missing comma makes both kinds a complete item.
        if (!item.endsWith(QLatin1Char(','))) item += QLatin1Char(',');
        S sw;
        S before = sw;
        ParseFormatSwitches(QStringLiteral("RTF") + item.toUpper(), sw);
        EXPECT_EQ(sw.*(table[i].Flag), table[i].Value) << table[i].Text;
        // Nothing else changes (the -usenumstyles, entry sets the default).
        int changed = 0;
        // Rows with the value false are passed over, because they share their flag with a row that
        // sets it and would count one change twice. An entry that only restores a default changes
        // nothing, hence "at most one" below.
        for (int k = 0; k < count; ++k)
            if (table[k].Value && sw.*(table[k].Flag) != before.*(table[k].Flag)) ++changed;
        EXPECT_LE(changed, 1) << table[i].Text;
    }
}

// Each string is parsed on its own. The two numstyles rows name the same switches in opposite
// order and expect the same result, so the position in the string does not decide.
TEST(FormatSwitches, MatchingRules) {
    const SwitchCase cases[] = {
        {"RTF", &S::FOptNoImages, false},
        {"RTF-", &S::FOptNoImages, false},
        {"HTML-noimages", &S::FOptNoImages, true},    // the appended "," completes it
        {"HTML-noimagesX,", &S::FOptNoImages, false}, // whole items only
        {"HTML-utf8x,", &S::FOptUTF8, true},          // start of a longer item
        {"HTML-UTF8", &S::FOptUTF8, true},
        {"RTF-noafsProtected", &S::FOptNoafsProtected, true},
        {"RTF-NOAFSPROTECTED", &S::FOptNoafsProtected, true},
        {"RTF-nonumstyles,-usenumstyles,", &S::FOptNoNumStyles, false},
        {"RTF-usenumstyles,-nonumstyles,", &S::FOptNoNumStyles, false}, // table order
        {"RTF-nonumstyles,", &S::FOptNoNumStyles, true},
        {"RTF-onlybody,-nostyles,", &S::FOptOnlyBody, true},
        {"RTF-onlybody,-nostyles,", &S::FOptNoStyles, true},
        {"RTF-dontnesttable", &S::FOpt_dontnesttable, true},
        {"RTF-unknown,", &S::FOptNoStyles, false},
    };
    for (const SwitchCase& c : cases) {
        S sw;
        ParseFormatSwitches(QString::fromLatin1(c.Options), sw);
        EXPECT_EQ(sw.*(c.Flag), c.Expected) << c.Options;
    }
}

// HasOptCodePage tells a given page from the default: without the switch the page is 1252 and the
// flag false, while "codepage" without digits gives 0 and true. Digits are read up to the first
// other character, so "932x" is 932.
TEST(FormatSwitches, CodePage) {
    struct {
        const char* Options;
        int32_t Page;
        bool Has;
    } cases[] = {
        {"TXT-codepage1251", 1251, true},
        {"TXT-codepage1251,-nostyles,", 1251, true},
        {"TXT-codepage", 0, true},
        {"TXT-CODEPAGE932x", 932, true},
        {"TXT-nostyles,", 1252, false},
        {"TXT-codepage99999999999999999", 999999999, true}, // bounded, no overflow
    };
    for (const auto& c : cases) {
        S sw;
        ParseFormatSwitches(QString::fromLatin1(c.Options), sw);
        EXPECT_EQ(sw.FOptCodePage, c.Page) << c.Options;
        EXPECT_EQ(sw.HasOptCodePage, c.Has) << c.Options;
    }
}

TEST(FormatSwitches, PathsKeepTheirCaseAndHideTheirText) {
    S sw;
    ParseFormatSwitches(
        QStringLiteral("HTML-imgpath:\"C:/Bilder/Klasse-5A/-nostyles,\",-noimages,"), sw);
    // The quoted text is taken out before switches are matched, so "-nostyles," inside the quotes
    // sets nothing, while "-noimages," after the closing quote still counts.
    EXPECT_EQ(sw.FImgPath, QStringLiteral("C:/Bilder/Klasse-5A/-nostyles,"));
    EXPECT_FALSE(sw._DefImgPath);
    EXPECT_FALSE(sw.FOptNoStyles);
    EXPECT_TRUE(sw.FOptNoImages);

    S css;
    ParseFormatSwitches(QStringLiteral("HTML-csspath:\"/Styles/Main.CSS\",-onlybody,"), css);
    EXPECT_EQ(css.FCssPath, QStringLiteral("/Styles/Main.CSS"));
    // A CSS path leaves the mark for the default image path as it was; only an image path clears
    // it.
    EXPECT_TRUE(css._DefImgPath);
    EXPECT_TRUE(css.FOptOnlyBody);

    // Without a closing quote the path runs to the end of the string.
    S open;
    ParseFormatSwitches(QStringLiteral("HTML-imgpath:\"/Open/Path"), open);
    EXPECT_EQ(open.FImgPath, QStringLiteral("/Open/Path"));

    // An empty pair of quotes still counts as a given path, so the default mark is cleared
    // although the path is empty.
    S empty;
    ParseFormatSwitches(QStringLiteral("HTML-imgpath:\"\""), empty);
    EXPECT_TRUE(empty.FImgPath.isEmpty());
    EXPECT_FALSE(empty._DefImgPath);
}

TEST(FormatSwitches, ReaderSetOptionsKeepsPathCaseAndReadsReaderSwitches) {
    testing::DocumentFixture f;
    TWPCustomTextReader reader(&f.doc);
    reader.SetOptions(
        QStringLiteral("HTML-WaitForFragment,-imgpath:\"/Home/Lehrer/Bilder\",-ignoreunkownfonts"));
    EXPECT_TRUE(reader.WaitForFragment());
    EXPECT_TRUE(reader.OptIgnoreUnknownFonts());
    EXPECT_EQ(reader.ImgPath(), QStringLiteral("/Home/Lehrer/Bilder"));
}

TEST(ReaderWriterBase, CreateNeedsDocumentAndFormatTables) {
    EXPECT_THROW(TVerboraReaderWriter(nullptr), EWPException);
    TWPRTFDataCollectionBase bare;
    // The message can be checked only if a bare collection comes without format tables, so the
    // check depends on that.
    if (!bare.RTFProps()) {
        try {
            TVerboraReaderWriter rw(&bare);
            FAIL();
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgNeedDataAndProps));
        }
    }
    testing::DocumentFixture f;
    TVerboraReaderWriter rw(&f.doc);
    EXPECT_EQ(rw.OptCodePage(), 1252);
    EXPECT_FALSE(rw.HasOptCodePage());
    EXPECT_EQ(rw.RTFProps(), f.doc.RTFProps());
}

} // namespace
} // namespace verbora
