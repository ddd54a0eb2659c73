/*
 * Checks how a font name with its bold and italic flags becomes an ordered list of font files, and
 * how codes of symbol fonts become Unicode characters. The chain starts with the file from the
 * built-in table or, for a name the table lacks, the one fontconfig finds, and the fallback files
 * follow without repeats. Files missing on disk drop out of the chain. Most expected paths are
 * built from the default font root, so the real fonts must be installed there; tests with a
 * temporary folder show what happens without them. Each resolver counts its own fontconfig
 * questions, and the caching tests read that count after every step.
 */
#include "platform/graphics/font_resolver.h"

#include "gui_app_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace kesto::platform;

namespace {

// The resolver's own default, so expected paths follow it when the fonts live elsewhere on another
// machine.
QString Root() {
    return FontResolver::DefaultFontRoot();
}

} // namespace

TEST(FontResolver, MapsDocumentFontNamesToFiles) {
    struct Case {
        const char* name;
        bool bold;
        bool italic;
        const char* file; // below the font root; empty: not in the table
    };
    // Names match as a whole, after trimming and without regard to case: " Arial " and "arial" hit
    // the same entry, while "Cambria Math" gets nothing from "Cambria". The emoji font gives its
    // one file even when bold is asked for.
    const Case cases[] = {
        {"Arial", false, false, "liberation2/LiberationSans-Regular.ttf"},
        {"arial", true, false, "liberation2/LiberationSans-Bold.ttf"},
        {" Arial ", false, true, "liberation2/LiberationSans-Italic.ttf"},
        {"MS Sans Serif", true, true, "liberation2/LiberationSans-BoldItalic.ttf"},
        {"ms sans serif", false, false, "liberation2/LiberationSans-Regular.ttf"},
        {"Times New Roman", false, false, "liberation2/LiberationSerif-Regular.ttf"},
        {"Times New Roman", true, true, "liberation2/LiberationSerif-BoldItalic.ttf"},
        {"Courier New", false, true, "liberation2/LiberationMono-Italic.ttf"},
        {"Calibri", false, false, "crosextra/Carlito-Regular.ttf"},
        {"Calibri", true, false, "crosextra/Carlito-Bold.ttf"},
        {"Cambria", false, true, "crosextra/Caladea-Italic.ttf"},
        {"Tahoma", false, false, "dejavu/DejaVuSans.ttf"},
        {"Segoe UI", true, true, "dejavu/DejaVuSans-BoldOblique.ttf"},
        {"Segoe UI", false, true, "dejavu/DejaVuSans-Oblique.ttf"},
        {"Segoe UI Emoji", true, false, "noto/NotoColorEmoji.ttf"},
        {"Arial Narrow", false, false, "liberation/LiberationSansNarrow-Regular.ttf"},
        {"Arial Narrow", true, true, "liberation/LiberationSansNarrow-BoldItalic.ttf"},
        {"Wingdings", false, false, "dejavu/DejaVuSans.ttf"},
        {"Symbol", false, false, "dejavu/DejaVuSans.ttf"},
        {"Cambria Math", false, false, ""},
        {"Comic Sans MS", false, false, ""},
        {"", false, false, ""},
    };
    FontResolver r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file column gives a null QString, which compares equal to an empty one, so
        // either form of "no entry" passes.
        const QString expected = *c.file ? Root() + u'/' + QString::fromUtf8(c.file) : QString();
        EXPECT_EQ(r.tableFile(QString::fromUtf8(c.name), c.bold, c.italic), expected);
        if (!expected.isEmpty()) {
            // The chain leaves out files that do not exist, so this line tells a missing font
            // package apart from a wrong order in the next check. There, value(0) yields an empty
            // string on an empty list instead of reading past its end.
            EXPECT_TRUE(QFile::exists(expected));
            EXPECT_EQ(r.chain(QString::fromUtf8(c.name), c.bold, c.italic).value(0), expected);
        }
    }
}

TEST(FontResolver, UnknownNamesAndMissingCharactersShareOneFallbackChain) {
    FontResolver r;
    const QStringList fallback = r.fallbackChain(false, false);
    // The order is part of the contract, since a character is looked for from the front:
    // Liberation Sans lacks Arabic, for example, and DejaVu Sans after it has it.
    EXPECT_EQ(fallback, QStringList({Root() + "/liberation2/LiberationSans-Regular.ttf",
                                     Root() + "/dejavu/DejaVuSans.ttf",
                                     Root() + "/noto/NotoColorEmoji.ttf"}));
    // The table has no entry for this name, so fontconfig is asked too; the result equals the
    // fallbacks only while no such family is installed.
    EXPECT_EQ(r.chain(u"Comic Sans MS", false, false), fallback);
    // Bold and italic reach the fallbacks as well: index 1 stays the DejaVu place, but with its
    // bold oblique face.
    EXPECT_EQ(r.fallbackChain(true, true).value(1), Root() + "/dejavu/DejaVuSans-BoldOblique.ttf");
    // A known name puts its own file first and the fallbacks after it, once.
    EXPECT_EQ(r.chain(u"Tahoma", false, false),
              QStringList({Root() + "/dejavu/DejaVuSans.ttf",
                           Root() + "/liberation2/LiberationSans-Regular.ttf",
                           Root() + "/noto/NotoColorEmoji.ttf"}));
    // Arial's own file is already the first fallback, so dropping the repeat leaves exactly the
    // fallback list.
    EXPECT_EQ(r.chain(u"Arial", false, false), fallback);
}

TEST(FontResolver, ListsOnlyFilesThatExist) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FontResolver empty(dir.path());
    EXPECT_TRUE(empty.chain(u"Arial", false, false).isEmpty());
    EXPECT_TRUE(empty.fallbackChain(false, false).isEmpty());
    // The table entry is answered even when its file is missing.
    EXPECT_EQ(empty.tableFile(u"Arial", false, false),
              dir.path() + "/liberation2/LiberationSans-Regular.ttf");

    // QFile::copy does not create folders, so the subfolder has to exist first.
    ASSERT_TRUE(QDir(dir.path()).mkpath("dejavu"));
    ASSERT_TRUE(
        QFile::copy(Root() + "/dejavu/DejaVuSans.ttf", dir.path() + "/dejavu/DejaVuSans.ttf"));
    // A new resolver is made after the copy, so the result does not depend on anything the first
    // one may have remembered about the folder.
    FontResolver partial(dir.path());
    // The table file for Arial and two of the fallbacks are missing here, so the one file present
    // moves up to the front.
    EXPECT_EQ(partial.chain(u"Arial", false, false),
              QStringList({dir.path() + "/dejavu/DejaVuSans.ttf"}));
}

TEST(FontResolver, KnowsSymbolFonts) {
    // Part of a name is not enough: "Symbols" and "Segoe UI Symbol" contain "Symbol" and still
    // count as ordinary fonts.
    const struct {
        const char* name;
        bool symbol;
    } cases[] = {
        {"Symbol", true},      {"symbol", true},
        {"Symbols", false},    {"Wingdings", true},
        {"Wingdings 2", true}, {"WINGDINGS 3", true},
        {"Webdings", true},    {"Textil-Symbole 1", true},
        {"Arial", false},      {"Segoe UI Symbol", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontResolver::isSymbolFont(QString::fromUtf8(c.name)), c.symbol) << c.name;
}

TEST(FontResolver, MapsSymbolFontCodesToCharactersTheChainHas) {
    const struct {
        const char* font;
        // The same sign can arrive in several forms: 253 directly, or 0xF0FD, which is 0xF000 +
        // 253, and both must give U+2612. For Arial the high form stays untouched.
        char32_t code;
        char32_t unicode;
    } cases[] = {
        // Check-box states and the line-break mark.
        {"Wingdings", 253, U'\u2612'},
        {"Wingdings", 112, U'\u2610'},
        // The program's check boxes: both states the same box.
        {"Wingdings", 0xA8, U'\u2610'},
        {"Wingdings", 0xFE, U'\u2611'},
        {"Wingdings", 164, U'\u25C9'},
        {"Wingdings", 161, U'\u25CB'},
        {"Wingdings", 195, U'\u21B2'},
        // The bullets of the outline styles: l, p, n, v, "Ÿ" (0x9F), "§".
        {"Wingdings", 'l', U'\u25CF'},
        {"Wingdings", 'n', U'\u25A0'},
        {"Wingdings", 'v', U'\u2756'},
        {"Wingdings", 0x9F, U'\u2022'},
        {"Wingdings", 0x178, U'\u2022'}, // "Ÿ" is 0x9F read as Windows-1252
        {"Wingdings", 0xA7, U'\u25AA'},
        // Pictures of a SYMBOL field: smiley, telephone, scissors, pointing
        // hand, circled numbers, zodiac.
        {"Wingdings", 'J', U'\u263A'},
        {"Wingdings", '(', U'\u260E'},
        {"Wingdings", '"', U'\u2702'},
        {"Wingdings", 'F', U'\u261E'},
        {"Wingdings", 0x81, U'\u2460'},
        {"Wingdings", 0x95, U'\u277F'},
        {"Wingdings", '^', U'\u2648'},
        {"Wingdings", 'i', U'\u2653'},
        {"Wingdings", 0xF0FD, U'\u2612'}, // the symbol area of the font
        {"wingdings", 253, U'\u2612'},
        {"Symbol", 0xB7, U'\u2022'},
        {"Symbol", 'a', U'\u03B1'},
        {"Symbol", 'W', U'\u03A9'},
        // Codes without an entry, and names without a table, stay.
        {"Wingdings", 'y', U'y'},
        {"Webdings", 253, 253},
        {"Arial", 253, 253},
        {"Arial", 0xF0FD, 0xF0FD},
    };
    FontResolver r;
    const QStringList symbolChain = r.chain(u"Wingdings", false, false);
    // front() on an empty list is undefined, so the test stops here if no font file is found.
    // Wingdings and Symbol share DejaVu Sans in the table, so this one chain serves the rows of
    // both.
    ASSERT_FALSE(symbolChain.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(unsigned(c.code)));
        const char32_t u = FontResolver::symbolToUnicode(QString::fromUtf8(c.font), c.code);
        EXPECT_EQ(u, c.unicode);
        // Codes that come back unchanged are skipped, because no character was chosen for them and
        // so no glyph is promised. For the others the first file itself must have the glyph,
        // without help from a fallback.
        if (FontResolver::isSymbolFont(QString::fromUtf8(c.font)) && u != c.code) {
            EXPECT_TRUE(FontResolver::fileHasCharacter(symbolChain.front(), u));
        }
    }
    EXPECT_EQ(FontResolver::mapSymbolText(u"Wingdings", u"\u00FDp"),
              QString::fromUtf16(u"\u2612\u2610"));
    EXPECT_EQ(FontResolver::mapSymbolText(u"Arial", u"\u00FDp"), QString::fromUtf16(u"\u00FDp"));
}

TEST(FontResolver, ReadsCharactersAndVersionsOfFiles) {
    const QString sans = Root() + "/liberation2/LiberationSans-Regular.ttf";
    EXPECT_TRUE(FontResolver::fileHasCharacter(sans, U'\u20AC'));
    EXPECT_TRUE(FontResolver::fileHasCharacter(sans, U'\u00DF'));
    EXPECT_FALSE(FontResolver::fileHasCharacter(sans, U'\u0627')); // Arabic: DejaVu has it
    EXPECT_TRUE(FontResolver::fileHasCharacter(Root() + "/dejavu/DejaVuSans.ttf", U'\u0627'));
    // U+FFFF is a noncharacter that closes the segment list in a format 4 cmap table. A reader
    // that trusts the listed ranges without looking at the glyph would wrongly report it as
    // present.
    EXPECT_FALSE(FontResolver::fileHasCharacter(sans, 0xFFFF));
    // A file that cannot be opened has no characters and, further down, an empty version; neither
    // is an error for the caller.
    EXPECT_FALSE(FontResolver::fileHasCharacter(Root() + "/missing.ttf", U'A'));
    // Only the major version is fixed, so a minor font update does not break the test. The narrow
    // faces in the other folder are from the 1.x series.
    EXPECT_TRUE(FontResolver::fileVersion(sans).startsWith("Version 2."))
        << qPrintable(FontResolver::fileVersion(sans));
    EXPECT_TRUE(FontResolver::fileVersion(Root() + "/liberation/LiberationSansNarrow-Regular.ttf")
                    .startsWith("Version 1."));
    EXPECT_EQ(FontResolver::fileVersion(Root() + "/missing.ttf"), QString());
}

// Families the table does not know are found through fontconfig, in the
// face the weight and slant ask for; the table's Windows names keep their
// metric twins.
TEST(FontResolver, FindsOtherInstalledFamiliesByWeightAndSlant) {
    struct Case {
        const char* name;
        bool bold;
        bool italic;
        const char* file; // the file name fontconfig must give
    };
    const Case cases[] = {
        {"Liberation Serif", false, false, "LiberationSerif-Regular.ttf"},
        {"Liberation Serif", true, false, "LiberationSerif-Bold.ttf"},
        {"Liberation Serif", false, true, "LiberationSerif-Italic.ttf"},
        {"liberation serif", true, true, "LiberationSerif-BoldItalic.ttf"},
        {"Liberation Mono", false, false, "LiberationMono-Regular.ttf"},
        {"Liberation Sans", false, false, "LiberationSans-Regular.ttf"},
        {"DejaVu Serif", false, false, "DejaVuSerif.ttf"},
        {"DejaVu Serif", true, false, "DejaVuSerif-Bold.ttf"},
        {" DejaVu Serif ", false, true, "DejaVuSerif-Italic.ttf"},
        {"Carlito", false, false, "Carlito-Regular.ttf"},
        {"Carlito", true, true, "Carlito-BoldItalic.ttf"},
        {"Caladea", true, false, "Caladea-Bold.ttf"},
    };
    FontResolver r;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        const QString name = QString::fromUtf8(c.name);
        // Makes sure the table does not answer for this name, since otherwise the chain would
        // never reach the fontconfig result checked below.
        EXPECT_TRUE(r.tableFile(name, c.bold, c.italic).isEmpty());
        const QString file = r.systemFile(name, c.bold, c.italic);
        // Only the file name is compared, because the folder fontconfig reports depends on the
        // system.
        EXPECT_EQ(QFileInfo(file).fileName(), QString::fromUtf8(c.file));
        const QStringList chain = r.chain(name, c.bold, c.italic);
        ASSERT_FALSE(chain.isEmpty());
        EXPECT_EQ(chain.front(), file);
        // The fallbacks follow, once.
        QStringList fallbacks = r.fallbackChain(c.bold, c.italic);
        // A family may itself be a fallback: when fontconfig gives the path of the regular
        // Liberation Sans, it stands in front and must not come again. For DejaVu Serif nothing is
        // removed.
        fallbacks.removeAll(file);
        EXPECT_EQ(chain.mid(1), fallbacks);
    }
    // A Windows name stays with its twin: fontconfig is not asked for it.
    const int before = r.systemLookups();
    EXPECT_EQ(r.chain(u"Times New Roman", false, false).value(0),
              Root() + "/liberation2/LiberationSerif-Regular.ttf");
    EXPECT_EQ(r.systemLookups(), before);
}

// Names that are no family resolve to the fallback chain without a crash.
TEST(FontResolver, NamesThatAreNoFamilyGoToTheFallbacks) {
    const QString longName(10000, u'x');
    // Blanks around a name are normally trimmed, and trimmed this would be an installed family. At
    // 10016 characters it must still find nothing.
    const QString longFamily = QStringLiteral("Liberation Serif") + QString(10000, u' ');
    const QString controls = QString::fromUtf16(u"\u0001\u0002\t\r\n\u007F");
    // Passed on as a C string, this name would end at the NUL and match the installed Liberation
    // Serif; the part behind the NUL has to count.
    const QString withNul = QStringLiteral("Liberation Serif") + QChar(0) + QStringLiteral("x");
    // Half of a surrogate pair has no valid UTF-8 form, which matters because fontconfig takes its
    // names in UTF-8.
    const QString loneSurrogate = QString(QChar(0xD800));
    const QString cases[] = {QString(),
                             QStringLiteral("   "),
                             longName,
                             longFamily,
                             controls,
                             withNul,
                             loneSurrogate,
                             QStringLiteral("Gibt Es Nicht Sans"),
                             QStringLiteral("Comic Sans MS")};
    FontResolver r;
    for (const QString& name : cases) {
        // Cut to 40 characters so that a failure does not print ten thousand.
        SCOPED_TRACE(name.left(40).toStdString());
        // Bit 0 of the counter is bold and bit 1 italic, so 0 to 3 run through regular, bold,
        // italic and bold italic.
        for (int face = 0; face < 4; ++face) {
            const bool bold = face & 1, italic = face & 2;
            // Matching in fontconfig offers a nearest font even for unknown names; such a
            // substitute must not pass for the family asked for.
            EXPECT_TRUE(r.systemFile(name, bold, italic).isEmpty());
            const QStringList chain = r.chain(name, bold, italic);
            EXPECT_EQ(chain, r.fallbackChain(bold, italic));
            // Two empty lists would also be equal, so the comparison above needs this check beside
            // it.
            EXPECT_FALSE(chain.isEmpty());
        }
    }
}

// fontconfig is asked once per family, weight and slant; the case and
// blanks of the name do not make a new question.
TEST(FontResolver, AsksFontconfigOncePerFamilyWeightAndSlant) {
    FontResolver r;
    EXPECT_EQ(r.systemLookups(), 0);
    // The counts are running totals on one resolver, so the order of the rows matters. Spelling
    // the family without its inner blank asks nothing new, each further face asks once, and a
    // family that was not found is remembered too: the last row stays at 6.
    const struct {
        const char* name;
        bool bold, italic;
        int lookups; // after this request
    } steps[] = {
        {"DejaVu Serif", false, false, 1},  {"DejaVu Serif", false, false, 1},
        {"dejavu serif", false, false, 1},  {"DejaVuSerif", false, false, 1},
        {"DejaVu Serif", true, false, 2},   {"DejaVu Serif", false, true, 3},
        {"DejaVu Serif", true, true, 4},    {"Carlito", false, false, 5},
        {"Gibt Es Nicht", false, false, 6}, {"Gibt Es Nicht", false, false, 6},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // The list itself is not needed here; the call is made for its effect on the count.
        r.chain(QString::fromUtf8(s.name), s.bold, s.italic);
        EXPECT_EQ(r.systemLookups(), s.lookups);
    }
}

// With the cache off (for measuring what it saves) every question goes to
// fontconfig again and gets the cached answer; the time asked is counted.
TEST(FontResolver, WithoutTheCacheEveryQuestionIsAskedAndAnsweredAlike) {
    FontResolver cached, uncached;
    uncached.setSystemCaching(false);
    const char* names[] = {"DejaVu Serif", "Carlito", "Gibt Es Nicht", "Arial"};
    int asked = 0;
    // The second round repeats every question, and only there do the two resolvers differ in what
    // they ask.
    for (int round = 0; round < 2; ++round)
        for (const char* name : names)
            for (int face = 0; face < 4; ++face) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(face));
                const bool bold = face & 1, italic = face & 2;
                const QString n = QString::fromUtf8(name);
                EXPECT_EQ(uncached.chain(n, bold, italic), cached.chain(n, bold, italic));
                // The table's names are never asked, cached or not.
                if (!uncached.tableFile(n, bold, italic).isEmpty()) continue;
                // The chain call above must have asked exactly once, and the tableFile call
                // between must not have asked at all.
                EXPECT_EQ(uncached.systemLookups(), ++asked);
            }
    // Two rounds, three names outside the table and four faces make 24 questions; Arial adds none.
    // The cached resolver stops at 12, all from the first round.
    EXPECT_EQ(asked, 2 * 3 * 4);
    EXPECT_EQ(cached.systemLookups(), 3 * 4);
    EXPECT_GT(uncached.systemLookupNanoseconds(), 0);
    // On again, the answers given meanwhile are kept.
    uncached.setSystemCaching(true);
    // This face was asked for while caching was off. The count stays at 24 only if those answers
    // were stored all the same.
    uncached.chain(u"Carlito", true, false);
    EXPECT_EQ(uncached.systemLookups(), asked);
}

// A folder of its own (as the tests give) takes no file from elsewhere.
TEST(FontResolver, AFolderOfItsOwnTakesNoSystemFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FontResolver empty(dir.path());
    // DejaVu Serif is a family the system does have, as an earlier test requires, so the empty
    // answer comes from the folder given and not from a missing font.
    EXPECT_TRUE(empty.systemFile(u"DejaVu Serif", false, false).isEmpty());
    // The fallbacks are looked up below the same folder, so not even they remain, and callers must
    // be ready for an empty chain.
    EXPECT_TRUE(empty.chain(u"DejaVu Serif", false, false).isEmpty());
}
