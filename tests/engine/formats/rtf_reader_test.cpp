// The RTF reader: the control-word table, the tokenizer's edge cases, code
// pages, destinations, paragraphs, character and paragraph words, the
// header tables, hostile input and the failure report.
#include "format_fixture.h"

#include "document_dump.h"
#include "engine/document/document_variables.h"
#include "engine/document/wp_object_factory.h"
#include "engine/formats/rtf_control_words.h"
#include "engine/formats/rtf_reader.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"
#include "test_strings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace verbora {
namespace {

using testing::Document;
using testing::S;

// The loaded text of a block with its objects, as document_dump.h shows it.
QString Text(TWPRTFDataBlock* block) {
    return testing::DumpBlock(block, testing::DumpLevel::Objects);
}

// A style sheet of 5000 entries with their own numbers.
QByteArray ManyStyles() {
    QByteArray rtf = "{\\rtf1{\\stylesheet";
    for (int i = 0; i < 5000; ++i)
        rtf += "{\\s" + QByteArray::number(i) + " S" + QByteArray::number(i) + ";}";
    return rtf + "}\\s4999 x}";
}

class RTFReader : public ::testing::Test {
protected:
    void SetUp() override {
        TWPRTFReader::SetInstalledFontQuery([](const QString& name) {
            static const QSet<QString> installed = {QStringLiteral("Arial"),
                                                    QStringLiteral("Times New Roman"),
                                                    QStringLiteral("Wingdings")};
            return installed.contains(name);
        });
    }
    void TearDown() override { TWPRTFReader::SetInstalledFontQuery(nullptr); }

    // Reads `rtf` into a fresh document with the reader itself (so its
    // tables can be asked); the loaded block becomes the body.
    TWPRTFDataBlock* Read(const QByteArray& rtf, const QString& options = QStringLiteral("RTF")) {
        doc = std::make_unique<Document>();
        reader = std::make_unique<TWPRTFReader>(&doc->doc);
        reader->SetOptions(options);
        QByteArray copy = rtf;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TWPRTFDataBlock* block = reader->Parse(&buf);
        if (block) block->SetKind(wpIsBody);
        return block;
    }
    QString ReadText(const QByteArray& rtf, const QString& options = QStringLiteral("RTF")) {
        return Text(Read(rtf, options));
    }
    TParagraph* First() { return doc->body() ? doc->body()->_FFirstPar() : nullptr; }
    // A character attribute value of character i of paragraph p; -1 when
    // the attribute is not set.
    int32_t CharValue(TParagraph* p, int32_t i, int code) {
        TWPStoredCharAttrInterface a(doc->props());
        a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
        int32_t v = -1;
        if (!a.GetIntValue(code, v)) return -1;
        return v;
    }

    testing::FormatUnits units;
    std::unique_ptr<Document> doc;
    std::unique_ptr<TWPRTFReader> reader;
};

// ---- control-word table ------------------------------------------------------

TEST_F(RTFReader, ControlWordTableHoldsEveryWordOnceInLowerCase) {
    BuildRTFTagList();
    const TWPRTFTagList* list = RTFTagList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 635);
    int kinds[5] = {};
    QSet<QByteArray> names;
    for (int i = 0; i < list->Count(); ++i) {
        const TWPRTFTagParams& t = list->Item(i);
        ASSERT_GE(t.TagAction, 1);
        ASSERT_LE(t.TagAction, 4);
        ++kinds[t.TagAction];
        EXPECT_EQ(t.Name, t.Name.toLower()) << t.Name.constData();
        EXPECT_FALSE(names.contains(t.Name)) << t.Name.constData();
        names.insert(t.Name);
        // Every word is found through the index, as itself, and a short
        // one also by its packed letters.
        EXPECT_EQ(list->FindRTFTag(t.Name.constData(), int(t.Name.size())), &t);
        if (t.Name.size() <= TWPRTFTagList::kShortKeyLetters) {
            EXPECT_EQ(list->FindShortRTFTag(
                          TWPRTFTagList::ShortKey(t.Name.constData(), int(t.Name.size()))),
                      &t)
                << t.Name.constData();
        }
    }
    // Prefixes, extensions and the first eight letters of a longer word are
    // no short words.
    for (const char* word : {"pa", "parx", "pnlvlbod", "ulthdash", "b", "ul"}) {
        const TWPRTFTagParams* t =
            list->FindShortRTFTag(TWPRTFTagList::ShortKey(word, int(strlen(word))));
        EXPECT_EQ(t, list->FindRTFTag(word, int(strlen(word)))) << word;
    }
    EXPECT_EQ(kinds[wpTagChar], 9);
    EXPECT_EQ(kinds[wpTagDestination], 99);
    EXPECT_EQ(kinds[wpTagCommand], 513);
    EXPECT_EQ(kinds[wpTagSectionCommand], 14);
    for (int i = 1; i < list->Count(); ++i)
        EXPECT_LT(CompareRTFTags(list->Sorted(i - 1).Name, list->Sorted(i).Name), 0);
}

TEST_F(RTFReader, ControlWordRowsCarryTheirValues) {
    BuildRTFTagList();
    const TWPRTFTagList* list = RTFTagList();
    struct Row {
        const char* word;
        bool hasNumber;
        int32_t number;
        int32_t action;
        int32_t kind;
        int32_t value;
    };
    const Row rows[] = {
        {"fs", false, 0, 13, wpTagCommand, 100},
        {"fs", true, 24, 13, wpTagCommand, 24},
        {"qc", true, 24, 30, wpTagCommand, 1},
        {"uc", false, 0, 543, wpTagCommand, 2},
        {"ulnone", true, 5, 8, wpTagCommand, 0},
        {"column", true, 3, 317, wpTagCommand, 10},
        {"pnlvlbody", false, 0, 533, wpTagCommand, 10},
        {"paperh", false, 0, 299, wpTagCommand, 15840},
        {"pghsxn", false, 0, 299, wpTagSectionCommand, 15840},
        {"lndscpsxn", false, 0, 305, wpTagSectionCommand, 1},
        {"margmirsxn", false, 0, 312, wpTagSectionCommand, 1},
        {"ldblquote", false, 0, 0x201C, wpTagChar, 0},
        {"rdblquote", false, 0, 0x201D, wpTagChar, 0},
        {"lquote", false, 0, 0x2018, wpTagChar, 0},
        {"rquote", false, 0, 0x2019, wpTagChar, 0},
        {"emspace", false, 0, 160, wpTagChar, 0},
        {"pict", false, 0, 3, wpTagDestination, 0},
        {"pnseclvl", false, 0, 533, wpTagDestination, 0},
        {"staticval", true, 4, 21, wpTagDestination, 1000},
    };
    for (const Row& r : rows) {
        const TWPRTFTagParams* t = list->FindRTFTag(r.word, int(strlen(r.word)));
        ASSERT_NE(t, nullptr) << r.word;
        EXPECT_EQ(t->ActionID, r.action) << r.word;
        EXPECT_EQ(t->TagAction, r.kind) << r.word;
        if (r.kind != wpTagChar) {
            EXPECT_EQ(t->ValueFor(r.hasNumber, r.number), r.value) << r.word;
        }
    }
    // Each section word shares the action of its document twin.
    for (const auto& [section, document] :
         std::vector<std::pair<const char*, const char*>>{{"pgwsxn", "paperw"},
                                                          {"marglsxn", "margl"},
                                                          {"margbsxn", "margb"},
                                                          {"lndscpsxn", "landscape"}})
        EXPECT_EQ(list->FindRTFTag(section, int(strlen(section)))->ActionID,
                  list->FindRTFTag(document, int(strlen(document)))->ActionID);
    // The named actions keep their numbers, the words carry them: the
    // first and last action of each range the command handler hands on as a
    // block, the bases of the reader's index arithmetic, the actions the
    // parser itself tests, and destinations beside commands of one number.
    struct Named {
        const char* word;
        int32_t number;
        int32_t named;
    };
    const Named named[] = {
        {"bin", 1, rtfaBin},
        {"plain", 5, rtfaPlain},
        {"f", 11, rtfaF},
        {"v", 18, rtfaV},
        {"fonttbl", 18, rtfaFonttbl},
        {"colortbl", 19, rtfaColortbl},
        {"pict", 3, rtfaPict},
        {"wppicname", 75, rtfaWppicname},
        {"header", 32, rtfaHeader},
        {"footerr", 33, rtfaFooter},
        {"brdrl", 59, rtfaBrdrl},
        {"brdrs", 63, rtfaBrdrs},
        {"tblstart", 198, rtfaTblstart},
        {"cellx", 212, rtfaCellx},
        {"trpaddfl", 229, rtfaTrpaddfl},
        {"clpadfl", 245, rtfaClpadfl},
        {"clftswidth", 251, rtfaClftswidth},
        {"landscape", 305, rtfaLandscape},
        {"lndscpsxn", 305, rtfaLandscape},
        {"par", 318, rtfaPar},
        {"cols", 341, rtfaCols},
        {"linebetcol", 343, rtfaLinebetcol},
        {"colno", 344, rtfaColno},
        {"colw", 345, rtfaColw},
        {"colsr", 346, rtfaColsr},
        {"cs", 501, rtfaCs},
        {"listid", 512, rtfaListid},
        {"ilvl", 532, rtfaIlvl},
        {"pnlvl", 533, rtfaPnlvl},
        {"pnseclvl", 533, rtfaPnseclvl},
        {"pnlvlcont", 540, rtfaPnlvlcont},
        {"u", 544, rtfaU},
        {"fldlock", 550, rtfaFldlock},
        {"froman", 590, rtfaFnil},
    };
    for (const Named& n : named) {
        EXPECT_EQ(n.named, n.number) << n.word;
        const TWPRTFTagParams* t = list->FindRTFTag(n.word, int(strlen(n.word)));
        ASSERT_NE(t, nullptr) << n.word;
        EXPECT_EQ(t->ActionID, n.number) << n.word;
    }
    EXPECT_EQ(list->FindRTFTag("", 0), nullptr);
    EXPECT_EQ(list->FindRTFTag("Par", 3), nullptr); // the index itself is case-sensitive
    EXPECT_EQ(list->FindRTFTag("pa", 2), nullptr);
    EXPECT_EQ(list->FindRTFTag("parx", 4), nullptr);
}

TEST_F(RTFReader, AddingAnUpperCaseWordRaises) {
    TWPRTFTagList list;
    try {
        list.AddRTFTag("Bold", 0, false, 6, wpTagCommand);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(S(e.Message()), "RTF tag Bold is not lowercase!");
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(RTFReader, TwoParsesLookUpAlike) {
    const QByteArray rtf = "{\\rtf1 a\\par\\b b\\par\\PAR c}";
    const QString first = ReadText(rtf);
    // Another reader, and the same reader again.
    EXPECT_EQ(S(ReadText(rtf)), S(first));
    QByteArray copy = rtf;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    Document other;
    TWPRTFReader again(&other.doc);
    again.SetOptions(QStringLiteral("RTF"));
    TWPRTFDataBlock* b1 = again.Parse(&buf);
    buf.seek(0);
    TWPRTFDataBlock* b2 = again.Parse(&buf);
    EXPECT_EQ(S(Text(b1)), "a|b||c");
    EXPECT_EQ(S(Text(b2)), "a|b||c");
}

// ---- tokenizer ---------------------------------------------------------------

TEST_F(RTFReader, ParserEdgeCases) {
    struct Case {
        const char* rtf;
        const char* options;
        const char* text;
    };
    const QString longWord = QString(70, QLatin1Char('a'));
    const Case cases[] = {
        {"{\\rtf1 Hello}", "RTF", "Hello"},
        {"{\\rtf1 Hello}World", "RTF", "Hello"},
        {"{\\rtf1 A\\par}", "RTF", "A"},
        {"{\\rtf1 A\\par B}", "RTF", "A|B"},
        {"{\\rtf1 A\\PAR B}", "RTF", "A|B"},
        {"{\\rtf1 A\\Par B}", "RTF", "A|B"},
        {"{\\rtf1 \\u8364?x}", "RTF", "\u20ACx"},
        {"{\\rtf1\\uc0 \\u8364?}", "RTF", "\u20AC?"},
        {"{\\rtf1\\uc2 \\u8364 ab c}", "RTF", "\u20AC c"},
        {"{\\rtf1 \\u8364\\'80x}", "RTF", "\u20ACx"},
        {"{\\rtf1\\uc3 \\u8364\\b x}", "RTF", "\u20ACx"},
        {"{\\rtf1 \\u8364{x}}", "RTF", "\u20ACx"},
        {"{\\rtf1 \\u-10179\\u-8704}", "RTF", "{SYMBOL text src=128512}"},
        {"{\\rtf1 \\'e4}", "RTF", "\u00E4"},
        {"{\\rtf1 \\'zz}", "RTF", "'zz"},
        {"{\\rtf1 \\'4}", "RTF", "'4"},
        {"{\\rtf1 {\\*\\unknownword text}x}", "RTF", "x"},
        {"{\\rtf1 {\\unknownword text}}", "RTF", "text"},
        {"{\\rtf1 a\\~b\\_c}", "RTF", "a\u00A0b\u2011c"},
        {"{\\rtf1 a\\\nb}", "RTF", "a\nb"},
        {"{\\rtf1 a\\\rb}", "RTF", "ab"},
        {"{\\rtf1 a\\\\b\\{c\\}}", "RTF", "a\\b{c}"},
        {"{\\rtf1 a\\tab b\\line c}", "RTF", "a\tb\nc"},
        {"{\\rtf1 a\\%b}", "RTF", "a%b"},
        {"{\\rtf1 a\nb\rc}", "RTF", "abc"},
        {"{\\rtf1 {\\b abc", "RTF", "abc"},
        {"{\\rtf1 a}}}b", "RTF", "a"},
        {"{\\rtf1 a\\ldblquote x\\rdblquote\\lquote y\\rquote}", "RTF",
         "a\u201Cx\u201D\u2018y\u2019"},
        {"{\\rtf1 \\endash\\emdash\\bullet}", "RTF",
         "{UNICODEC text n=8211}{UNICODEC text n=8212}{UNICODEC text n=8226}"},
        {"{\\rtf1 a\\chftn}", "RTF", "a#"},
        {"{\\rtf1 \\chdate\\chtime\\chpgn}", "RTF", "{DATE text}{TIME text}{PAGE text}"},
        {"{\\rtf1 a\\wpignpar\\par b\\par c}", "RTF", "ab|c"},
        {"{\\rtf1 a\\column b}", "RTF", "a|b"},
        {"{\\rtf1 a\\par b}", "RTF--parasnewline,", "a\nb"},
        {"{\\rtf1 a\\par}", "RTF--parasnewline,", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ReadText(QByteArray(c.rtf), QString::fromLatin1(c.options))), c.text) << c.rtf;
    // A word of 60 letters or more is cut: the 61st letter is dropped and
    // the rest is text.
    EXPECT_EQ(S(ReadText("{\\rtf1 \\" + longWord.toLatin1() + " x}")), "aaaaaaaaa x");
    // A clipboard text ends at its first character 0.
    EXPECT_EQ(
        S(ReadText(QByteArray("{\\rtf1 ab\0cd}", 13), QStringLiteral("RTF--clipboardoperation,"))),
        "ab");
    EXPECT_EQ(S(ReadText(QByteArray("{\\rtf1 ab\0cd}", 13))), "abcd");
}

// A file is read through the reader's buffer of 8 KB, so text runs,
// escapes and control words meet the end of the buffer at every place:
// each reads as it does from memory, where all the bytes are at hand.
TEST_F(RTFReader, ReadsAlikeWhereverTheReadBufferEnds) {
    const QByteArray body =
        "\\pard\\plain\\f0\\fs22 Die Sch\\'fclerinnen und Sch\\'fcler der Klasse {\\b 5a} "
        "lesen Gr\\'f6\\'dfe \\'80 12,50\r\n und so weiter \\'zz\\'4 \\'0d\\'81\\'7b\xe4\xfc\x81 "
        "{\\i\\cf1 kursiv}{\\b}{\\i\\b0{\\ul x}}\\b\r\n y\\i0\\'e4{\\ulthdash u8}{\\ulthdashd "
        "u9}{\\ulthdashdd1 u10}{\\I\\Fs26 Gross}\\line \\u8364? "
        "\\u-10179\\u-8704 {\\f1 \\u61514?}\\fs-24 \\li-360 \\" +
        QByteArray(59, 'q') + "1 x\\" + QByteArray(60, 'q') + " y\\" + QByteArray(61, 'q') +
        "-5 z\\tab a\\~b\\-c\\par\n{\\*\\bkmkstart m}Ende{\\*\\bkmkend m}\\par "
        "a{\\li720 b}{\\b c}|d~e{\\tx720 f}g{\\b h}{\\i\\cf1 i}{\\b\\'e4}{\\B j}\\par}";
    const QString options = QStringLiteral("RTF");
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Wingdings;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\kestopad ";
    for (int at = 0; at < body.size(); ++at) {
        // A skipped group fills the buffer up to byte `at` of the body.
        const QByteArray rtf =
            head + QByteArray(TWPCustomTextReader::kReadBufferSize - head.size() - 1 - at, 'x') +
            "}" + body;
        Read(rtf, options);
        const QString fromMemory = testing::DumpDocument(doc->doc);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write(rtf), rtf.size());
        ASSERT_TRUE(file.seek(0));
        doc = std::make_unique<Document>();
        reader = std::make_unique<TWPRTFReader>(&doc->doc);
        reader->SetOptions(options);
        if (TWPRTFDataBlock* block = reader->Parse(&file)) block->SetKind(wpIsBody);
        ASSERT_EQ(S(testing::DumpDocument(doc->doc)), S(fromMemory)) << "body byte " << at;
    }
}

TEST_F(RTFReader, HyphenMarkGoesOnTheNextCharacter) {
    Read("{\\rtf1 ab\\-cd}");
    TParagraph* p = First();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->CharCount, 4);
    EXPECT_EQ(p->CharAttr[1] & WPCharAttrHyphenMark, 0u);
    EXPECT_NE(p->CharAttr[2] & WPCharAttrHyphenMark, 0u);
    EXPECT_EQ(p->CharAttr[3] & WPCharAttrHyphenMark, 0u);
}

TEST_F(RTFReader, CodePages) {
    struct Case {
        const char* rtf;
        const char16_t* text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0}", u"\u0410"},
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'82\\'a0}", u"\u3042"},
        {"{\\rtf1 \\u150?}", u"\u2013"},
        {"{\\rtf1 \\'96}", u"\u2013"},
        // In Wingdings a Unicode value below 256 goes through the code page.
        {"{\\rtf1\\ansicpg1251{\\fonttbl{\\f1 Wingdings;}}\\f1 \\u192?}", u"\u0410"},
        {"{\\rtf1\\ansicpg1251{\\fonttbl{\\f1 Arial;}}\\f1 \\u192?}", u"\u00C0"},
        // The end of a group restores the outer group's code page.
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset204 Arial;}}{\\f1 \\'c0}\\'c0}", u"\u0410\u00C0"},
        // ... also the end of a group of character format words only, within
        // a run of text or before one, and after "plain" (which goes back to
        // the default font's code page inside the group alone).
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f1 a{\\b b}\\'c0{\\b c}{\\i d}"
         "\\'c0{\\b\\'c0}\\'c0 e{\\plain f}\\'c0{\\plain g}{\\b h}\\'c0{\\plain\\'c0}\\'c0}",
         u"ab\u0410cd\u0410\u0410\u0410 ef\u0410gh\u0410\u00C0\u0410"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}\\f1 {\\plain{\\b a}\\'c0}\\'c0"
         "{\\plain\\'c0{\\pard}\\'c0{\\b\\'c0}}\\'c0}",
         u"a\u00C0\u0410\u00C0\u00C0\u00C0\u0410"},
        // A font word seen before sets its font's code page again.
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial;}}{\\f1 \\'c0}{\\f0 \\'c0}"
         "{\\f1 \\'c0}{\\f0 \\'c0}\\f1 \\'c0\\f0 \\'c0\\f1 \\'c0}",
         u"\u0410\u00C0\u0410\u00C0\u0410\u00C0\u0410"},
        // A code page without a decoder decodes as cp1252 and never throws.
        {"{\\rtf1\\ansicpg12345 \\'e4}", u"\u00E4"},
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset77 X;}}\\f1 \\'e4}", u"\u00E4"},
        // Text before the first font word is in the default font ("deff")
        // and so in its code page, also when the table names it later.
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\'c0}", u"\u0410"},
        {"{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 MS Mincho;}}\\'82\\'a0}",
         u"\u3042"},
        {"{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1 Arial;}}\\'c0}", u"\u00C0"},
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\'c0}", u"\u0410"},
        // "plain" goes back to the default font's code page (also as the
        // remembered step of a later "plain"): "\\'fc" is no lead byte then.
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 X;}}"
         "\\f1 a\\par\\pard\\plain b\\'fcc\\'fc}",
         u"a|b\u00FCc\u00FC"},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset128 X;}}"
         "{\\pard\\plain\\f1\\fs22 "
         "a\\par\\pard\\tblstart1{\\trowd\\cellx720\\pard\\intbl\\plain\\fs22 "
         "b\\'fcc\\'fc\\cell\\row}}}",
         u"a|table:| tr:|  td:b\u00FCc\u00FC|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ReadText(QByteArray(c.rtf))), S(QString::fromUtf16(c.text))) << c.rtf;
    // Headers and footers start again from the option code page.
    Read("{\\rtf1{\\fonttbl{\\f1\\fcharset204 Arial;}}\\f1 \\'c0{\\header \\'c0}}");
    TWPRTFDataBlock* header = doc->doc.Find(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(S(Text(header)), S(QString(QChar(0xC0))));
    EXPECT_EQ(S(Text(doc->body())), S(QString(QChar(0x410))));
}

// ---- groups and destinations ---------------------------------------------------

TEST_F(RTFReader, DestinationsRouteTheirCharacters) {
    struct Case {
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}x}", "x"},
        {"{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}x}", "x"},
        {"{\\rtf1{\\stylesheet{\\s1 Name;}}x}", "x"},
        {"{\\rtf1{\\info{\\title T}{\\author A}}x}", "x"},
        {"{\\rtf1{\\*\\generator G;}x}", "x"},
        {"{\\rtf1{\\*\\wpbininfo{\\*\\wpbinname n}{\\*\\wpbindata 41}}x}", "x"},
        {"{\\rtf1{\\footnote note}x}", "x"},
        // A page field keeps its result as the object's parameters.
        {"{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}x}", "{PAGE text par=7}x"},
        {"{\\rtf1{\\pict\\pngblip 89504e47}x}", "x"},
        {"{\\rtf1{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\nonshppict{\\pict 00}}x}", "x"},
        {"{\\rtf1{\\*\\shpinst{\\sp{\\sn a}{\\sv b}}}x}", "x"},
        {"{\\rtf1{\\shprslt r}x}", "x"},
        {"{\\rtf1{\\listtext 1.}x}", "x"},
        {"{\\rtf1{\\pntext 1.}x}", "x"},
        {"{\\rtf1{\\*\\wpparname P}x}", "x"},
        {"{\\rtf1{\\*\\wpcellname C}x}", "x"},
        {"{\\rtf1{\\*\\wpmergepar 3;}x}", "x"},
        {"{\\rtf1{\\*\\wpelementname E}x}", "x"},
        {"{\\rtf1{\\*\\wppicname p.png}x}", "x"},
        {"{\\rtf1{\\*\\bkmkstart A}x}", "{+A @0 mark}x"},
        {"{\\rtf1{\\printim\\yr2000 t}x}", "x"},
        {"{\\rtf1{\\*\\nesttableprops n}x}", "nx"},
        // An emoji is the same symbol object in every group whose text goes
        // into the document, not the halves of its surrogate pair.
        {"{\\rtf1{\\*\\nesttableprops \\u-10179?\\u-8704?}x}", "{SYMBOL text src=128512}x"},
        {"{\\rtf1 a{\\field \\u-10179?\\u-8704?}x}", "a{SYMBOL text src=128512}{ text}x"},
        // A lone half stays where it stood (shown as "?").
        {"{\\rtf1 {\\*\\nesttableprops \\u-10179?n}x}", "?nx"},
        {"{\\rtf1{\\*\\ffname n}x}", "x"},
        // A group in a skipped group is skipped with its text; only a
        // destination word after "\*" opens its destination there.
        {"{\\rtf1 {\\*\\unknown a{b}{\\title T}c}d}", "d"},
        {"{\\rtf1 {\\*\\unknown a{\\*\\bkmkstart X}c}d}", "{+X @0 mark}d"},
        {"{\\rtf1 {\\*\\unknown \\par a}d}", "d"},
        // Nor do a picture's or a shape's destinations there.
        {"{\\rtf1 {\\*\\unknown {\\*\\shppict a}{\\shp{\\*\\shpinst b{\\sp{\\sn c}{\\sv d}}}}}e}",
         "e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ReadText(QByteArray(c.rtf))), c.text) << c.rtf;
    // Text inside a skipped group makes no variable.
    Read("{\\rtf1 {\\*\\unknown {\\title T}}x}");
    EXPECT_EQ(doc->doc.RTFVariables()->Find(QStringLiteral("Title"), wpxText), nullptr);
    // Skipped because of the options, content and all.
    EXPECT_EQ(S(ReadText("{\\rtf1{\\header H}x}", QStringLiteral("RTF--onlybody,"))), "x");
    EXPECT_EQ(doc->doc.Find(wpIsHeader, wpraOnAllPages, QString()), nullptr);
    EXPECT_EQ(S(ReadText("{\\rtf1{\\*\\bkmkstart A}x}", QStringLiteral("RTF--nobookmarks,"))), "x");
    EXPECT_EQ(S(ReadText("{\\rtf1{\\listtext 1.}x}", QStringLiteral("RTF--nonumstyles,"))), "1.x");
}

// A list's number text is left out, as the list's own numbers show; a
// group of that name that holds whole paragraphs (AbiWord writes the items
// of a list it cannot name so) is the items' text, and each paragraph keeps
// the indent its group gives.
TEST_F(RTFReader, AListTextGroupHoldingParagraphsIsText) {
    struct Case {
        const char* name;
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"number text", "{\\rtf1{\\listtext 1.\\tab}x\\par}", "x"},
        {"number text in groups", "{\\rtf1{\\listtext{\\f0 1.}{\\tab}}x\\par}", "x"},
        // A paragraph word inside a group of the number text, not a
        // paragraph's end.
        {"paragraph words only", "{\\rtf1{\\listtext\\pard\\pardeftab 1.}x\\par}", "x"},
        {"items",
         "{\\rtf1 Liste:\\par{\\listtext\\pard\\fi-360\\li720{\\tab Eins}{\\par}\n}"
         "{\\listtext\\pard\\fi-360\\li720{\\tab Zwei}{\\par}\n}\\pard Ende.\\par}",
         "Liste:|\tEins|\tZwei|Ende."},
        {"escaped braces", "{\\rtf1{\\listtext\\pard a\\} b\\{\\par}\\pard c\\par}", "a} b{|c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S(ReadText(QByteArray(c.rtf))), c.text);
    }
    // From a file, whose bytes come in parts: the group goes on past the
    // first part, at every place of its start before the part's end.
    for (int shift = 0; shift < 40; shift += 3) {
        SCOPED_TRACE(shift);
        QByteArray rtf = "{\\rtf1 " + QByteArray(8170 + shift, 'x') + "\\par";
        rtf += "{\\listtext\\pard\\fi-360\\li720{\\tab Eins}{\\par}}\\pard Ende.\\par}";
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(rtf);
        file.seek(0);
        Document other;
        TWPRTFReader reader(&other.doc);
        reader.SetOptions(QStringLiteral("RTF"));
        TWPRTFDataBlock* block = reader.Parse(&file);
        EXPECT_TRUE(S(Text(block)).ends_with("|\tEins|Ende.")) << S(Text(block)).substr(8170);
    }
    Read("{\\rtf1{\\listtext\\pard\\fi-360\\li720{\\tab Eins}{\\par}}\\pard Ende.\\par}");
    ASSERT_NE(First(), nullptr);
    EXPECT_EQ(First()->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(First()->AGetDef(WPAT_IndentFirst, 0), -360);
    ASSERT_NE(First()->Next(), nullptr);
    EXPECT_EQ(First()->Next()->AGetDef(WPAT_IndentLeft, 0), 0);
}

TEST_F(RTFReader, AGroupOpenAtTheEndIsClosed) {
    // A bookmark name cut by the end of the input still makes its bookmark.
    EXPECT_EQ(S(ReadText("{\\rtf1 x{\\*\\bkmkstart A")), "x{+A @0 mark}");
    // An information item likewise.
    Read("{\\rtf1{\\info{\\title Cut");
    TWPRTFExtraDataItem* item = doc->doc.RTFVariables()->Find(QStringLiteral("Title"), wpxText);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(S(item->text()), "Cut");
}

// ---- paragraphs, blocks and data -------------------------------------------------

TEST_F(RTFReader, HeadersAndFooters) {
    Read("{\\rtf1{\\header H}{\\footer F}{\\headerl L}{\\headerf T}Body}");
    EXPECT_EQ(S(Text(doc->body())), "Body");
    TWPRTFDataBlock* h = doc->doc.Find(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(S(Text(h)), "H");
    TWPRTFDataBlock* f = doc->doc.Find(wpIsFooter, wpraOnAllPages, QString());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(S(Text(f)), "F");
    // Without facing pages the even-page and first-page headers are ignored.
    int ignored = 0;
    for (int i = 0; i < doc->doc.Count(); ++i)
        if (doc->doc.Items(i)->Kind() == wpIsDeleted) {
            EXPECT_EQ(doc->doc.Items(i)->Range(), wpraIgnored);
            ++ignored;
        }
    EXPECT_EQ(ignored, 2);
    // With a title page the first-page header applies.
    Read("{\\rtf1\\titlepg{\\headerf T}Body}");
    TWPRTFDataBlock* t = doc->doc.Find(wpIsHeader, wpraOnFirstPage, QString());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(S(Text(t)), "T");
    // "headerr" without facing pages and without a header for all pages
    // becomes that header.
    Read("{\\rtf1{\\headerr R}B}");
    ASSERT_NE(doc->doc.Find(wpIsHeader, wpraOnAllPages, QString()), nullptr);
}

TEST_F(RTFReader, Bookmarks) {
    EXPECT_EQ(S(ReadText("{\\rtf1 {\\*\\bkmkstart A}x{\\*\\bkmkend A}}")),
              "{+A @0 mark}x{-A @0 mark}");
    EXPECT_EQ(S(ReadText("{\\rtf1 a{\\*\\bkmkstart \"Q\"}x{\\*\\bkmkend \"Q\"}}")),
              "a{+Q @0 mark}x{-Q @0 mark}");
    // Nested bookmarks close in their own pairs.
    EXPECT_EQ(
        S(ReadText(
            "{\\rtf1 a{\\*\\bkmkstart A}b{\\*\\bkmkstart B}c{\\*\\bkmkend A}d{\\*\\bkmkend B}}")),
        "a{+A @0 mark}b{+B @1 mark}c{-A @0 mark}d{-B @1 mark}");
    // One level only: a new bookmark closes the open one.
    EXPECT_EQ(S(ReadText("{\\rtf1 a{\\*\\bkmkstart A}b{\\*\\bkmkstart B}c{\\*\\bkmkend B}d}",
                         QStringLiteral("RTF--singlelevelbookmarks,"))),
              "a{+A @0 mark}b{-A @0 mark}{+B @1 mark}c{-B @1 mark}d");
    // An end without start is a closing half without partner.
    EXPECT_EQ(S(ReadText("{\\rtf1 a{\\*\\bkmkend Z}}")), "a{-Z @0 mark}");
}

TEST_F(RTFReader, DocumentInformationAndVariables) {
    Read("{\\rtf1{\\info{\\title T}{\\doccomm C}}x}");
    TWPRTFExtraDataCollection* vars = doc->doc.RTFVariables();
    TWPRTFExtraDataItem* title = vars->Find(QStringLiteral("Title"), wpxText);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(S(title->text()), "T");
    EXPECT_TRUE(title->Options().contains(wpxSaveToRTF));
    ASSERT_NE(vars->Find(QStringLiteral("DocComm"), wpxText), nullptr);

    Read("{\\rtf1{\\info{\\title T}}x}");
    reader.reset();
    {
        Document d;
        TWPRTFReader r(&d.doc);
        r.SetOptions(QStringLiteral("RTF"));
        r.SetLoadOptions(WPLoadOptionBit(loDontLoadRTFVariables));
        QByteArray in = "{\\rtf1{\\info{\\title T}}x}";
        QBuffer buf(&in);
        buf.open(QIODevice::ReadOnly);
        r.Parse(&buf);
        EXPECT_EQ(d.doc.RTFVariables()->Find(QStringLiteral("Title"), wpxText), nullptr);
    }

    // User properties take the name and the type before them.
    Read("{\\rtf1{\\*\\userprops{\\propname Klasse}\\proptype3{\\staticval 7}}x}");
    TWPRTFExtraDataItem* prop = doc->doc.RTFVariables()->Find(QStringLiteral("Klasse"), wpxText);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(S(prop->text()), "7");
    EXPECT_EQ(prop->SubType(), wpxNumber);

    // A binary variable with its hex-decoded bytes; a character above 255
    // in the data is dropped and the bytes read stay.
    Read("{\\rtf1{\\*\\wpbininfo{\\*\\wpbinname blob}{\\*\\wpbindata 0a0B\\u300?ff}}x}");
    TWPRTFExtraDataItem* bin = doc->doc.RTFVariables()->Find(QStringLiteral("blob"), wpxData);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->DataBytes().toHex().toStdString(), "0a0bff");
    EXPECT_EQ(S(Text(doc->body())), "x");
}

TEST_F(RTFReader, GeneratorSetsTheWritingVersion) {
    struct Case {
        const char* generator;
        double version;
        bool ignoreKeepN;
    };
    const Case cases[] = {
        {"Verbora_5.1", 5.1, true},
        {"Verbora_6", 6.0, false},
        {"Verbora_5.11", 5.11, false},
        {"Other 1.0", 0.0, false},
    };
    for (const Case& c : cases) {
        const QString text =
            ReadText(QByteArray("{\\rtf1{\\*\\generator ") + c.generator + ";}\\keepn x}");
        EXPECT_EQ(S(text), "x");
        EXPECT_DOUBLE_EQ(reader->WrittenByVerboraVersion(), c.version) << c.generator;
        EXPECT_EQ(reader->OptIgnoreKeepNSet(), c.ignoreKeepN) << c.generator;
        // Keep-with-next is dropped while that handling is off.
        EXPECT_EQ(First()->AGetDef(WPAT_ParKeepN, 0), c.ignoreKeepN ? 0 : 1) << c.generator;
        TWPRTFExtraDataItem* g =
            doc->doc.RTFVariables()->Find(QStringLiteral("generator"), wpxText);
        ASSERT_NE(g, nullptr);
    }
}

TEST_F(RTFReader, PageBreaks) {
    Read("{\\rtf1 a\\page b}");
    ASSERT_EQ(S(Text(doc->body())), "a|b");
    EXPECT_FALSE(First()->prop.contains(paprNewPage));
    EXPECT_TRUE(First()->NextPar()->prop.contains(paprNewPage));
    Read("{\\rtf1 a\\par\\pagebb b}");
    EXPECT_TRUE(First()->NextPar()->prop.contains(paprNewPage));
    Read("{\\rtf1 a\\wppage\\par b}");
    EXPECT_TRUE(First()->NextPar()->prop.contains(paprNewPage));
    Read("{\\rtf1 a\\page b}", QStringLiteral("RTF--nopagebreaks,"));
    EXPECT_EQ(S(Text(doc->body())), "ab");
    for (TParagraph* p = First(); p; p = p->NextPar())
        EXPECT_FALSE(p->prop.contains(paprNewPage));
}

TEST_F(RTFReader, EngineWordsRestoreWhatTheyStandFor) {
    Read("{\\rtf1{\\*\\wpparname P1}\\wpparid5\\wpparflg3\\wpmaxpar9\\wpparprot\\wpcellfrm2"
         "{\\*\\wpcellname C}{\\*\\wpcellcom K}a\\par\\wpparhide b\\par"
         "{\\*\\wpmergepar 3;x}\\wpmergestart c\\par\\wphzlino1\\wphzlinc0\\wphzlinw3\\wphzline2 "
         "d}");
    TParagraph* p = First();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(S(p->Name()), "P1");
    EXPECT_EQ(p->AGetDef(WPAT_ParID, 0), 5);
    EXPECT_EQ(p->AGetDef(WPAT_ParFlags, 0), 3);
    EXPECT_EQ(p->AGetDef(WPAT_paresK, 0), 9);
    EXPECT_EQ(p->AGetDef(WPAT_ParProtected, 0), 1);
    EXPECT_EQ(p->AGetDef(WPAT_PAR_FORMAT, 0), 2);
    QString s;
    EXPECT_TRUE(p->AGetStringProp(WPAT_PAR_NAME, s));
    EXPECT_EQ(S(s), "C");
    EXPECT_TRUE(p->AGetStringProp(WPAT_PAR_COMMAND, s));
    EXPECT_EQ(S(s), "K");
    TParagraph* b = p->NextPar();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->prop.contains(paprHidden));
    TParagraph* c = b->NextPar();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->prop.contains(paprIsMergeCommandStart));
    EXPECT_EQ(c->ParagraphType(), wpIsReportHeaderBand);
    EXPECT_TRUE(c->AGetStringProp(WPAT_BANDPAR_STR, s));
    EXPECT_EQ(S(s), "3;x");
    TParagraph* d = c->NextPar();
    ASSERT_NE(d, nullptr);
    ASSERT_GE(d->CharCount, 1);
    TWPTextObj* line = d->GetObjectRef(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ObjType(), wpobjHorizontalLine);
    EXPECT_EQ(line->Height(), 40);
    EXPECT_EQ(line->CParam(), 1);
    // The paragraph name is not taken under "-noparnames".
    Read("{\\rtf1{\\*\\wpparname P1}a}", QStringLiteral("RTF--noparnames,"));
    EXPECT_EQ(S(First()->Name()), "");
}

// ---- character and paragraph words ---------------------------------------------

TEST_F(RTFReader, CharacterWords) {
    struct Case {
        const char* rtf;
        int code;
        int32_t value; // -1: not set
    };
    const Case cases[] = {
        {"{\\rtf1\\ul\\ulnone x}", WPAT_UnderlineMode, 200},
        {"{\\rtf1\\ulc1\\ul\\ulnone x}", WPAT_UnderlineColor, -1},
        {"{\\rtf1\\uldb x}", WPAT_UnderlineMode, 6},
        {"{\\rtf1\\up6 x}", WPAT_CharLevel, 6},
        {"{\\rtf1\\dn6 x}", WPAT_CharLevel, 32774},
        {"{\\rtf1\\fs24 x}", WPAT_CharFontSize, 1200},
        {"{\\rtf1\\fs2000 x}", WPAT_CharFontSize, -1},
        {"{\\rtf1\\fs2147483647 x}", WPAT_CharFontSize, -1},
        {"{\\rtf1\\fs-2147483648 x}", WPAT_CharFontSize, -1},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cb0 x}", WPAT_CharBGColor, -1},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\highlight7 x}", WPAT_CharBGColor, -1},
    };
    for (const Case& c : cases) {
        Read(QByteArray(c.rtf), QStringLiteral("RTF--dontfixattr,"));
        ASSERT_NE(First(), nullptr) << c.rtf;
        ASSERT_EQ(First()->CharCount, 1) << c.rtf;
        EXPECT_EQ(CharValue(First(), 0, c.code), c.value) << c.rtf;
    }
    // "up" 40000 gives level 0.
    Read("{\\rtf1\\up6\\up40000 x}");
    EXPECT_LE(CharValue(First(), 0, WPAT_CharLevel), 0);
    // Bold on, off, and restored at the group's end.
    Read("{\\rtf1\\b a\\b0 b{\\b c}d}");
    TParagraph* p = First();
    auto bold = [&](int i) {
        TWPStoredCharAttrInterface a(doc->props());
        a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
        return a.HasAStyle(afsBold);
    };
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));
    EXPECT_TRUE(bold(2));
    EXPECT_FALSE(bold(3));
    // A given entry that maps to 0 (black at position 0) gives black.
    Read("{\\rtf1{\\colortbl\\red0\\green0\\blue0;}\\cb0 x}", QStringLiteral("RTF--dontfixattr,"));
    const int32_t black = CharValue(First(), 0, WPAT_CharBGColor);
    ASSERT_GE(black, 0);
    EXPECT_EQ(doc->props()->GetColor(black) & 0xFFFFFF, 0);
    Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cb1 x}",
         QStringLiteral("RTF--dontfixattr,"));
    const int32_t red = CharValue(First(), 0, WPAT_CharBGColor);
    EXPECT_EQ(red, doc->props()->AddColor(255, 0, 0));
}

// A group that only changes the character format reads as a group that
// holds an empty font table first (which makes it a group of its own and
// starts the character format steps anew), also around a paragraph end, a
// font change, table cells, escapes and a format given group after group.
// "<" stands for the group's "{".
TEST_F(RTFReader, FormatGroupsReadAsGroupsOfTheirOwn) {
    const QByteArray head = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;}\\f0 ";
    const char* const cases[] = {
        "a<\\b b}c\\par d",
        "a<\\b\\i b<\\cf1\\ul\\ulc1 c}d}e",
        "<\\b a}b<\\b c}d<\\i e}<\\b\\i f}<\\b g}<\\plain h}",
        "a<\\b b\\par c}d",
        "a<\\f1 b}c",
        "x<\\b \\'fc\\u8364?y}z<\\b \\'80}",
        "x<\\fs30\\super 2}y<\\fs30\\super 3}<\\sub\\strike 4}",
        "\\li720 a<\\b b}\\par c<\\i\\li360 d}e",
        "\\trowd\\cellx1000\\cellx2000\\pard\\intbl <\\b a}\\cell<\\i b}\\cell\\row x<\\b y}",
        "a<\\b b<\\i c}<}d}",
    };
    for (const char* c : cases) {
        QByteArray pending = c, own = c;
        pending.replace('<', "{");
        own.replace('<', "{{\\fonttbl}");
        for (const QString& options :
             {QStringLiteral("RTF"), QStringLiteral("RTF--dontfixattr,")}) {
            Read(head + pending + "}", options);
            const QString a = testing::DumpDocument(doc->doc);
            Read(head + own + "}", options);
            EXPECT_EQ(S(a), S(testing::DumpDocument(doc->doc))) << c;
        }
    }
}

TEST_F(RTFReader, BoldMinusOneInAStyleClearsTheBit) {
    Read("{\\rtf1{\\stylesheet{\\s1\\b-1 Plain;}{\\s2\\b Strong;}}x}");
    TWPRTFStyleElement* plain = doc->props()->ParStyles()->FindStyle(QStringLiteral("Plain"));
    TWPRTFStyleElement* strong = doc->props()->ParStyles()->FindStyle(QStringLiteral("Strong"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(strong, nullptr);
    EXPECT_EQ(plain->TextStyle()->AGetCharStyle(1), tsFALSE);
    EXPECT_EQ(strong->TextStyle()->AGetCharStyle(1), tsTRUE);
}

TEST_F(RTFReader, ParagraphWords) {
    Read("{\\rtf1\\li100\\ri200\\fi-50\\sb-10\\sa20\\qc24 a\\par\\pard\\sl360\\slmult1 b\\par"
         "\\pard\\sl-240\\slmult0 c\\par\\pard\\slmult1\\sl480 d}");
    TParagraph* a = First();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->AGetDef(WPAT_IndentLeft, 0), 100);
    EXPECT_EQ(a->AGetDef(WPAT_IndentRight, 0), 200);
    EXPECT_EQ(a->AGetDef(WPAT_IndentFirst, 0), -50);
    EXPECT_EQ(a->AGetDef(WPAT_SpaceBefore, -1), -1); // negative becomes 0: nothing set
    EXPECT_EQ(a->AGetDef(WPAT_SpaceAfter, 0), 20);
    EXPECT_EQ(a->AGetDef(WPAT_Alignment, 0), 1);
    TParagraph* b = a->NextPar();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->AGetDef(WPAT_LineHeight, 0), 150);
    EXPECT_FALSE(b->AHasAttrib(WPAT_SpaceBetween));
    EXPECT_FALSE(b->AHasAttrib(WPAT_IndentLeft)); // "pard" reset it
    TParagraph* c = b->NextPar();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->AGetDef(WPAT_SpaceBetween, 0), -240);
    EXPECT_FALSE(c->AHasAttrib(WPAT_LineHeight));
    TParagraph* d = c->NextPar();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->AGetDef(WPAT_LineHeight, 0), 200);
}

TEST_F(RTFReader, TabStops) {
    Read("{\\rtf1\\tqc\\tldot\\tx2880\\tx4320 a}");
    TParagraph* p = First();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->TabstopCount(), 2);
    int32_t pos = 0, color = 0;
    TTabFill fill;
    TTabKind kind;
    ASSERT_TRUE(p->TabstopGet(0, pos, color, fill, kind));
    EXPECT_EQ(pos, 2880);
    EXPECT_EQ(kind, tkCenter);
    EXPECT_EQ(fill, tkDots);
    ASSERT_TRUE(p->TabstopGet(1, pos, color, fill, kind));
    EXPECT_EQ(pos, 4320);
    EXPECT_EQ(kind, tkLeft);
    EXPECT_EQ(fill, tkNoFill);
}

TEST_F(RTFReader, ParagraphBorders) {
    Read("{\\rtf1\\brdrt\\brdrdb\\brdrw15 a}");
    TParagraph* p = First();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AGetDef(WPAT_BorderFlags, 0) & 2, 2);
    EXPECT_EQ(p->AGetDef(WPAT_BorderTypeT, 0), 4);
    EXPECT_EQ(p->AGetDef(WPAT_BorderWidthT, 0), 15);
    Read("{\\rtf1\\wpformatted\\brdrt\\brdrdb\\brdrw15 a}");
    p = First();
    EXPECT_EQ(p->AGetDef(WPAT_BorderFlags, 0) & 2, 2);
    EXPECT_EQ(p->AGetDef(WPAT_BorderType, 0), 4);
    EXPECT_EQ(p->AGetDef(WPAT_BorderWidth, 0), 15);
    EXPECT_FALSE(p->AHasAttrib(WPAT_BorderTypeT));
    // Widths are clamped.
    Read("{\\rtf1\\brdrb\\brdrs\\brdrw99999 a}");
    EXPECT_EQ(First()->AGetDef(WPAT_BorderWidthB, 0), 750);
}

// ---- header tables -----------------------------------------------------------

TEST_F(RTFReader, FontTable) {
    Read("{\\rtf1{\\fonttbl{\\f0 Arial CE;}{\\f1 Times New Roman CE;}{\\f2\\fcharset0 Symbol;}"
         "{\\f3 Symbol;}{\\f4 Foo (CV);}{\\f5 Bar$x;}}x}");
    EXPECT_EQ(S(doc->props()->GetFontName(reader->FontNr(0))), "Arial");
    EXPECT_EQ(S(doc->props()->GetFontName(reader->FontNr(1))), "Times New Roman");
    EXPECT_EQ(S(doc->props()->GetFontName(reader->FontNr(4))), "Foo");
    EXPECT_EQ(S(doc->props()->GetFontName(reader->FontNr(5))), "Bar");
    EXPECT_EQ(reader->FontNr(99), -1);
    // A symbol font with "fcharset" 0 gets character set 2; without it the
    // set stays -1 and the text keeps the document's code page.
    Read("{\\rtf1\\ansicpg1251{\\fonttbl{\\f2\\fcharset0 Symbol;}{\\f3 Symbol;}}\\f2 a\\f3 \\'c0}",
         QStringLiteral("RTF--dontfixattr,"));
    TParagraph* p = First();
    ASSERT_EQ(p->CharCount, 2);
    EXPECT_EQ(CharValue(p, 0, WPAT_CharCharset), 2);
    EXPECT_EQ(CharValue(p, 1, WPAT_CharCharset), -1);
    EXPECT_EQ(p->CharItem[1], 0x410);
    // Fonts that are not installed become Arial under "-ignoreunkownfonts".
    Read("{\\rtf1{\\fonttbl{\\f0 Nowhere Sans;}}x}", QStringLiteral("RTF--ignoreunkownfonts,"));
    EXPECT_EQ(S(doc->props()->GetFontName(reader->FontNr(0))), "Arial");
    // An entry cut by the end of the table still counts.
    Read("{\\rtf1{\\fonttbl{\\f7 Arial}}x}");
    EXPECT_EQ(S(doc->props()->GetFontName(reader->FontNr(7))), "Arial");
}

TEST_F(RTFReader, ColourTable) {
    Read("{\\rtf1{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}x}");
    EXPECT_EQ(reader->MapColor(0), 0);
    EXPECT_EQ(reader->MapColor(1), 15);
    EXPECT_EQ(reader->MapColor(2), doc->props()->AddColor(255, 0, 0));
    EXPECT_EQ(reader->MapColor(3), 0);
    Read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}x}");
    EXPECT_EQ(reader->MapColor(0), 0);
    EXPECT_EQ(reader->MapColor(1), doc->props()->AddColor(255, 0, 0));
    EXPECT_EQ(reader->MapColor(-1), 0);
    EXPECT_EQ(reader->MapColor(5000), 0);
}

TEST_F(RTFReader, StyleSheet) {
    Read("{\\rtf1{\\stylesheet{\\s1 Normal;}{\\s3\\sbasedon1\\snext1\\b Heading;}{\\s5\\i;}}"
         "\\s3 T\\par\\pard\\s9 U\\par\\pard\\s2 V}");
    TWPRTFStyleCollection* styles = doc->props()->ParStyles();
    TWPRTFStyleElement* heading = styles->FindStyle(QStringLiteral("Heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(S(heading->NextStyleName()), "Normal");
    EXPECT_EQ(S(heading->TextStyle()->ABaseStyleName()), "Normal");
    // An entry without a name becomes "Style-" and its index.
    EXPECT_NE(styles->FindStyle(QStringLiteral("Style-2")), nullptr);
    TParagraph* t = First();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(S(styles->GetStyleName(t->Style())), "Heading");
    // A number without an entry is no style, not the entry at that index.
    ASSERT_NE(t->NextPar(), nullptr);
    EXPECT_EQ(t->NextPar()->Style(), 0);
    // Nor the entry that stands at index 2 ("s5").
    ASSERT_NE(t->NextPar()->NextPar(), nullptr);
    EXPECT_EQ(t->NextPar()->NextPar()->Style(), 0);
    // Under "-nostyles" the sheet is skipped.
    Read("{\\rtf1{\\stylesheet{\\s1 Only;}}x}", QStringLiteral("RTF--nostyles,"));
    EXPECT_EQ(doc->props()->ParStyles()->FindStyle(QStringLiteral("Only")), nullptr);
}

TEST_F(RTFReader, DefaultSizeIsNotKeptPerCharacter) {
    Read("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 a\\fs30 b}");
    TParagraph* p = First();
    ASSERT_EQ(p->CharCount, 2);
    EXPECT_EQ(CharValue(p, 0, WPAT_CharFontSize), -1);
    EXPECT_EQ(CharValue(p, 0, WPAT_CharFont), -1);
    EXPECT_EQ(CharValue(p, 1, WPAT_CharFontSize), 1500);
    // "-dontfixattr" leaves the attributes as read.
    Read("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 a}",
         QStringLiteral("RTF--dontfixattr,"));
    EXPECT_EQ(CharValue(First(), 0, WPAT_CharFontSize), 1100);
    // Runs of every length around the widths the words are rewritten in:
    // each character loses the default size, the bold ones stay bold and
    // the one of another size keeps it.
    for (const int length : {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 33}) {
        const QByteArray run(length, 'a');
        Read("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + run + "{\\b " + run + "}" + run +
             "{\\fs30 c}" + run + "}");
        p = First();
        ASSERT_EQ(p->CharCount, 4 * length + 1) << length;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const bool bold = i >= length && i < 2 * length, big = i == 3 * length;
            EXPECT_EQ(CharValue(p, i, WPAT_CharFontSize), big ? 1500 : -1) << length << " " << i;
            EXPECT_EQ(CharValue(p, i, WPAT_CharFont), -1) << length << " " << i;
            const int32_t on = CharValue(p, i, WPAT_CharStyleON);
            EXPECT_EQ(on > 0 && (on & (1 << afsBold)) != 0, bold) << length << " " << i;
        }
    }
}

// The runs of a paragraph in several formats go in together: each
// character keeps the format it was read in, also next to a bookmark, a
// hexadecimal escape or a paragraph end. Per character (a bookmark is
// one): '.' plain, 'b' bold, 'i' italic, 'x' both.
TEST_F(RTFReader, RunsInSeveralFormatsKeepTheirFormats) {
    struct Case {
        const char* rtf;
        const char* formats; // of the first paragraph, then of the second
    };
    const Case cases[] = {
        {"a{\\b b}c{\\i dd}{\\b\\i e}f", ".b.iix."},
        {"{\\b a}{\\b b}{\\i c}d\\b e\\b0 f", "bbi.b."},
        {"a{\\b b{\\*\\bkmkstart m}c}{\\i d}{\\*\\bkmkend m}e", ".bbbi.."},
        {"{\\i a}b\\'e4{\\b \\'e4c}\\par{\\b d}e{\\i f}", "i..bb|b.i"},
        {"\\plain a{\\b\\plain b}{\\b c}\\i d{\\b e}", "..bix"},
        // Parts back in the format of the run's first part, and formats
        // that hold no character.
        {"{\\b a}b{\\b c}{\\i d}{\\b e}f", "b.bib."},
        {"a{\\b}b{\\i}c{\\b\\i}d", "...."},
        {"a{\\b}b{\\i c}d{\\b}e", "..i.."},
    };
    auto formats = [this] {
        QString got;
        for (TParagraph* p = First(); p; p = p->NextPar()) {
            if (!got.isEmpty()) got += QLatin1Char('|');
            for (int32_t i = 0; i < p->CharCount; ++i) {
                const int32_t on = std::max(CharValue(p, i, WPAT_CharStyleON), 0);
                const bool b = on & (1 << afsBold), it = on & (1 << afsItalic);
                got += QLatin1Char(b && it ? 'x' : b ? 'b' : it ? 'i' : '.');
            }
        }
        return got;
    };
    for (const Case& c : cases)
        for (const QString& options :
             {QStringLiteral("RTF"), QStringLiteral("RTF--dontfixattr,")}) {
            Read(QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}") + c.rtf + "}", options);
            EXPECT_EQ(S(formats()), c.formats) << c.rtf << " " << S(options);
        }
    // Text outside every group (a file without its outer group): a group
    // there is no group that "{" may leave pending, and the run before it
    // keeps its own format.
    Read("b{\\i c}");
    EXPECT_EQ(S(formats()), ".i");
    // A paragraph of more parts than wait together at once.
    QByteArray many = "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < 5000; ++i)
        many += "{\\b a}b";
    Read(many + "}", QStringLiteral("RTF--dontfixattr,"));
    TParagraph* p = First();
    ASSERT_EQ(p->CharCount, 10000);
    int32_t wrong = 0;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        const int32_t on = std::max(CharValue(p, i, WPAT_CharStyleON), 0);
        if (((on & (1 << afsBold)) != 0) != (i % 2 == 0)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// A run of text is decoded in chunks of a fixed room: every kind of byte
// (plain, a line end, the rarer "|" and "~", an escape, a byte above 127)
// reads alike on either side of a chunk's end, and the run's end byte
// ("\\", "{", "}", 127) ends it there too.
TEST_F(RTFReader, LongRunsReadAlikeWhereverAChunkEnds) {
    struct Piece {
        const char* rtf;
        const char16_t* text;
    };
    const Piece pieces[] = {
        {"x", u"x"},          {"\r\n", u""},       {"|", u"|"},       {"~", u"~"},
        {"\\'e4", u"\u00E4"}, {"\xfc", u"\u00FC"}, {"\\'zz", u"'zz"}, {"{\\b y}", u"y"},
        {"\\tab z", u"\tz"},  {"\x7f", u"\u007F"},
    };
    const int32_t chunk = TWPRTFReader::kRunRoomChunk;
    for (const Piece& piece : pieces)
        for (int32_t before = chunk - 20; before <= chunk + 4; ++before) {
            const QByteArray lead(before, 'a');
            const QByteArray tail = QByteArray(40, 'b') + "|~c" + QByteArray(30, 'd');
            const QString got = ReadText("{\\rtf1 " + lead + piece.rtf + tail + "}");
            const QString expected = QString::fromLatin1(lead) + QString::fromUtf16(piece.text) +
                                     QString::fromLatin1(tail);
            EXPECT_EQ(S(got), S(expected)) << piece.rtf << " after " << before;
        }
}

TEST_F(RTFReader, ListTable) {
    Read("{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'02\\'00.;}}"
         "{\\listlevel{\\leveltext\\'03\\'01.x;}}{\\listname Outline}\\listid7}}"
         "{\\listtext 1.}x}");
    ASSERT_EQ(reader->ListsDefs().size(), 1u);
    TWPRTFReadList* list = reader->ListsDefs()[0].get();
    EXPECT_EQ(S(list->FListName), "Outline");
    ASSERT_EQ(list->FListLevel.size(), 2u);
    EXPECT_EQ(S(doc->props()->ANumberToString(list->FListLevel[0]->AGetDef(WPAT_NumberTEXT, -1))),
              S(QString(QChar(0)) + QLatin1Char('.')));
    EXPECT_EQ(S(doc->props()->ANumberToString(list->FListLevel[1]->AGetDef(WPAT_NumberTEXT, -1))),
              S(QString::fromUtf16(u"\u0001.x")));
    EXPECT_EQ(S(Text(doc->body())), "x");
    // A tenth level is skipped.
    QByteArray many = "{\\rtf1{\\*\\listtable{\\list";
    for (int i = 0; i < 12; ++i)
        many += "{\\listlevel{\\leveltext\\'01a;}}";
    many += "}}x}";
    Read(many);
    ASSERT_EQ(reader->ListsDefs().size(), 1u);
    EXPECT_EQ(reader->ListsDefs()[0]->FListLevel.size(), 9u);
}

// ---- hostile input and failures ----------------------------------------------------

TEST_F(RTFReader, HostileInputReadsInBoundedTimeAndMemory) {
    struct Case {
        QByteArray rtf;
        const char* text; // nullptr: anything, as long as it reads
    };
    const QByteArray opens(100000, '{');
    const QByteArray closes(100000, '}');
    QByteArray colours = "{\\rtf1{\\colortbl";
    for (int i = 0; i < 2000; ++i)
        colours += "\\red1\\green2\\blue3;";
    colours += "}\\cf1999 x}";
    const std::vector<Case> cases = {
        {"{\\rtf1\\uc99999999 \\u65 abc}", "A"},
        {"{\\rtf1 \\u-99999 x}", nullptr},
        {"{\\rtf1 x\\'", "x'"},
        {"{\\rtf1 x\\", "x"},
        {"{\\rtf1 \\" + QByteArray(1000, 'q') + " x}", nullptr},
        {"{\\rtf1 " + opens + "deep" + closes + "}", "deep"},
        {"{\\rtf1 " + opens + "cut", "cut"},
        {"{\\rtf1 a}" + closes + "b", "a"},
        {"{\\rtf1\\f40000 x\\f-5 y}", "xy"},
        {colours, "x"},
        {"{\\rtf1\\ansicpg12345 \\'c0}", "\u00C0"},
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset222 X;}}\\f1 \\'c0}", nullptr},
        {"{\\rtf1{\\*\\wpbininfo{\\*\\wpbinname b}{\\*\\wpbindata \\u4660 41}}x}", "x"},
        {"{\\rtf1\\fs2147483647\\li2147483647\\ri-2147483648\\fi99999999999999 x}", "x"},
        {"{\\rtf1\\li-2147483648\\sl-2147483648\\slmult1 x}", "x"},
        {"{\\rtf1 a\\bin2147483647 }", "a"},
        {"{\\rtf1 a\\bin99999999999 bc}", "a"},
        {"{\\rtf1 a\\bin3 }}}b}", "ab"},
        {"{\\rtf1\\brdrw2147483647\\brsp2147483647\\brdrt\\brsp-2147483648 x}", "x"},
        {"{\\rtf1\\wphzline2147483647 x}", nullptr},
        {"{\\rtf1{\\stylesheet" + QByteArray("{\\s2147483647;}").repeated(600) +
             "}\\s2147483647 x}",
         "x"},
        {ManyStyles(), "x"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        QString text;
        ASSERT_NO_THROW(text = ReadText(c.rtf)) << c.rtf.left(60).constData();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        if (c.text) {
            EXPECT_EQ(S(text), S(QString::fromUtf8(c.text))) << c.rtf.left(60).constData();
        }
    }
}

// A reader whose commands raise, to see the failure report.
class FailingReader : public TWPRTFReader {
public:
    using TWPRTFReader::TWPRTFReader;
    void ProcessRTFCommand(int32_t ActionID, int32_t Value, bool SectionWord) override {
        if (ActionID == 6) throw EWPException(QStringLiteral("bold failed"));
        TWPRTFReader::ProcessRTFCommand(ActionID, Value, SectionWord);
    }
};

// A reader that counts the command words it is handed.
class CountingReader : public TWPRTFReader {
public:
    using TWPRTFReader::TWPRTFReader;
    std::map<int32_t, int> calls;
    void ProcessRTFCommand(int32_t ActionID, int32_t Value, bool SectionWord) override {
        ++calls[ActionID];
        TWPRTFReader::ProcessRTFCommand(ActionID, Value, SectionWord);
    }
};

// The reader takes shortcuts for the character format words it has seen
// before; a descendant that overrides the command entry point is handed
// every word all the same, and the text reads alike.
TEST_F(RTFReader, ADescendantIsHandedEveryCommandWord) {
    const QByteArray rtf = "{\\rtf1 {\\b a}{\\b b}{\\b c}\\b d\\b0 e{\\i\\ul f}{\\i\\ul g}"
                           "\\fs20 h\\fs20 i\\par}";
    const QString expected = [&] {
        Read(rtf);
        return testing::DumpDocument(doc->doc);
    }();
    Document d;
    CountingReader r(&d.doc);
    r.SetOptions(QStringLiteral("RTF"));
    QByteArray in = rtf;
    QBuffer buf(&in);
    buf.open(QIODevice::ReadOnly);
    if (TWPRTFDataBlock* block = r.Parse(&buf)) block->SetKind(wpIsBody);
    EXPECT_EQ(r.calls[6], 5);  // \b
    EXPECT_EQ(r.calls[7], 2);  // \i
    EXPECT_EQ(r.calls[8], 2);  // \ul
    EXPECT_EQ(r.calls[13], 2); // \fs
    EXPECT_EQ(r.calls[rtfaPar], 1);
    EXPECT_EQ(S(testing::DumpDocument(d.doc)), S(expected));
}

// The reader itself takes shortcuts a descendant never takes (remembered
// format steps, no read history): both read every document alike.
TEST_F(RTFReader, ShortcutsReadAsTheGeneralPath) {
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Cyr;}"
                            "{\\f2 Wingdings;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0"
                            "\\blue255;}";
    std::vector<QByteArray> inputs = {
        head + "\\pard\\plain\\f0\\fs22 a{\\b b}{\\b c}\\par\\pard\\plain\\f0\\fs22 d{\\b e}"
               "\\plain f\\plain\\b g\\plain\\b0 h\\par}",
        head + "{\\f1 \\'c0}{\\f0 \\'c0}{\\f1\\b \\'c0}{\\f1\\b \\'c0}\\f1 \\'c0\\plain\\'c0"
               "{\\f2 \\u192?}{\\f2 \\u192?}{\\f0 \\u192?}\\f9 x\\f9 y}",
        head + "{\\cf1 a}{\\cf2 b}{\\cf1\\ul c}{\\cf1\\ul\\ulc2 d}{\\ulnone e}{\\fs40 f}{\\fs40 g}"
               "{\\fs4000 h}{\\super i}{\\sub j}{\\up6 k}{\\dn6 l}{\\strike m}{\\striked1 n}"
               "{\\caps o}{\\scaps p}{\\expndtw20 q}{\\v r}{\\shad s}{\\b0 t}}",
        head + "{\\stylesheet{\\s1\\b\\f1 Fett;}}{\\b x}{\\s1\\b y}{\\b z}\\pard\\s1 {\\b w}}",
        // Paragraph words, tab stops, direction, protection and style
        // between runs and groups of character format only.
        head + "{\\stylesheet{\\s1\\b\\f1 Fett;}}\\pard\\tx720 a{\\b b}\\tx1440 c{\\i d}"
               "{\\rtlpar e}f{\\b g}\\ltrpar{\\b h}\\par\\pard\\wpparprot1 i{\\b j}{\\li300 k}l"
               "{\\b m}{\\s1 n}{\\i o}p\\par\\pard{\\b q{\\i r}s}{\\tx500{\\b t}u}v{\\b w}"
               "\\column x{\\b y}\\sect z{\\b a}\\outlinelevel1 b{\\b c}\\par}",
        // Steps taken again after destinations: numbering, fields and
        // bookmarks keep them; a font or colour table read again (also one
        // with document text inside it) gives the words their new meaning.
        head + "{\\b a}{\\cf1 b}{\\f1 \\'c0}{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0"
               "{\\pntxta .}}{\\b c}{\\cf1 d}{\\f1 \\'c0}{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
               "{\\b e}{\\cf1 f}{\\colortbl;\\red0\\green255\\blue0;}{\\cf1 g}{\\cf2 h}"
               "{\\fonttbl{\\f1\\fcharset0 Other;}}{\\f1 \\'c0}\\plain\\'c0{\\b i}\\par}",
        head +
            "{\\cf1 a}{\\f1 \\'c0}{\\colortbl;{\\pard{\\cf1 b}}\\red0\\green255\\blue0;}{\\cf1 c}"
            "{\\fonttbl{\\pard{\\f1 \\'c0}}{\\f1\\fcharset0 X;}}{\\f1 \\'c0}"
            "{\\fonttbl\\pard{\\f1 \\'c0}}{\\f1 \\'c0}}",
        // Text that waits for its paragraph while groups end that change
        // the paragraph's words, parts in the first part's format, the
        // rarer printable bytes.
        head + "\\pard\\li360 a{\\li720 b}{\\b c}d{\\tx720 e}f{\\b g}|h~i{\\qc j}k\\par"
               "{\\b l}m{\\b n}{\\i o}{\\rtlpar p}q\\par}",
        head + "\\pard a{\\b b}{\\*\\bkmkstart m}{\\b c}d{\\*\\bkmkend m}{\\b e}\\trowd\\cellx1000"
               "\\pard\\intbl f{\\b g}h\\cell\\row\\pard i{\\b j}\\-k{\\b l}\\deleted m{\\b n}"
               "\\plain o{\\f1 \\'c0p}{\\b q}\\par}",
        // What a run reads itself up to the next run of its paragraph: group
        // ends and starts with known format words, then text, an escape or
        // anything else; code pages that change at a group's end or with a
        // font; upper-case, numbered, unknown, long and Unicode words;
        // delimiters; groups nested, empty or at the document's end.
        head + "{\\b a}{\\b b}{\\i c}{\\ul\\ulc2 d}{\\B e}{\\I\\Fs30 f}{\\fs-4 g}{\\cf1 h}"
               "{\\b \\'e4}{\\i\\'e4}{\\b \\'zz}{\\i \\'81}{\\b\n i}{\\i  j}{\\b\r\n\r\nk}"
               "{\\b l}m{\\i n}\\par{\\b o}{\\plain p}{\\b q}{\\abcdefghi r}{\\b s}{\\u252?}"
               "{\\b t}{\\tab u}{\\b v}{\\*\\bkmkstart w}{\\b x}{\\*\\bkmkend w}{\\b y}{{\\b z}}"
               "{\\b a}{\\b}{\\i b}{\\b c}{\\zz d}{\\b e}\\line{\\b f}{\\b\\b0\\i\\i0 g}{\\b h}"
               "\\'e4\\par}",
        head + "\\f1 a{\\f0 b}\\'c0{\\b c}\\'c0{\\f0\\b d}{\\b \\'c0}{\\f1 e}\\'c0{\\f0 f}"
               "{\\i g}\\'c0\\f0 h{\\f1 i}{\\b j}\\'c0{\\f2 k}{\\f2\\b l}\\'c0{\\b m}\\u192?"
               "\\par\\f0\\deleted n{\\b o}{\\plain p}{\\b q}\\plain\\-r{\\b s}{\\i t}}",
        head + "{\\b a}{\\i b}}{\\b c}",
        head + "{\\b a}{\\i b}",
        head + "\\pard{\\b a}{\\i b}{\\b c}\\trowd\\cellx1000\\pard\\intbl{\\b d}{\\i e}"
               "{\\b f}\\cell\\row\\pard{\\b g}{\\i h}\\sect{\\b i}{\\i j}\\page{\\b k}{\\i l}}",
    };
    QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() +
               QStringLiteral("/../../../..");
    QDir dir(QDir(root).filePath(QStringLiteral("fuzz/corpus/rtf_reader")));
    for (const QString& f : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        inputs.push_back(file.readAll().mid(1));
    }
    for (const QByteArray& rtf : inputs) {
        QString own;
        try {
            Read(rtf);
            own = testing::DumpDocument(doc->doc);
        } catch (const std::exception&) {
            own = QStringLiteral("raised");
        }
        Document d;
        CountingReader general(&d.doc);
        general.SetOptions(QStringLiteral("RTF"));
        QByteArray in = rtf;
        QBuffer buf(&in);
        buf.open(QIODevice::ReadOnly);
        QString other;
        try {
            if (TWPRTFDataBlock* block = general.Parse(&buf)) block->SetKind(wpIsBody);
            other = testing::DumpDocument(d.doc);
        } catch (const std::exception&) {
            other = QStringLiteral("raised");
        }
        EXPECT_EQ(S(own), S(other)) << rtf.left(120).constData();
    }
}

QStringList* g_debugLines = nullptr;
void CatchDebug(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_debugLines) g_debugLines->append(text);
}

// A reader that fails when it takes away the end marker of a report group,
// which it does only when the text read is put in order.
class FailingWhenNestingReader : public TWPRTFReader {
public:
    using TWPRTFReader::TWPRTFReader;

protected:
    void ForgetParagraph(TParagraph* par) override {
        if (par->prop.contains(paprIsMergeCommandEnd))
            throw EWPException(QStringLiteral("end marker failed"));
        TWPRTFReader::ForgetParagraph(par);
    }
};

// A failure after the text was read, while it is put in order, is a failure
// of the reading too: the caller learns it from the reader as from a
// failure while reading.
TEST_F(RTFReader, AFailureWhenPuttingTheTextInOrderIsAReadingError) {
    Document d;
    FailingWhenNestingReader r(&d.doc);
    r.SetOptions(QStringLiteral("RTF"));
    r.FCurrentSectionProps = d.doc.Header();
    QByteArray in = "{\\rtf1{\\*\\wpmergepar 0;x}\\wpmergestart g\\par b\\par"
                    "{\\*\\wpmergepar 0;x}\\wpmergeend\\par z}";
    QBuffer buf(&in);
    buf.open(QIODevice::ReadOnly);
    bool raised = false;
    try {
        r.Parse(&buf);
    } catch (const EWPException& e) {
        raised = true;
        EXPECT_EQ(S(e.Message()), "end marker failed");
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(r.FReadingError);
}

TEST_F(RTFReader, AFailureIsReportedWithItsPositionAndRaisedAgain) {
    Document d;
    FailingReader r(&d.doc);
    r.SetOptions(QStringLiteral("RTF"));
    QByteArray in = "{\\rtf1 abc\\b x}";
    QBuffer buf(&in);
    buf.open(QIODevice::ReadOnly);
    QStringList lines;
    g_debugLines = &lines;
    QtMessageHandler old = qInstallMessageHandler(CatchDebug);
    bool raised = false;
    try {
        r.Parse(&buf);
    } catch (const EWPException& e) {
        raised = true;
        EXPECT_EQ(S(e.Message()), "bold failed");
    }
    qInstallMessageHandler(old);
    g_debugLines = nullptr;
    EXPECT_TRUE(raised);
    EXPECT_TRUE(r.FReadingError);
    EXPECT_TRUE(lines.contains(QStringLiteral("RTF Read error at position 13")))
        << S(lines.join('|'));
}

// A file that ends with groups still open was cut: it keeps what was read
// and says so once, with the number of groups open; a whole file, or one
// with a "}" too many, reads without a word.
TEST_F(RTFReader, ACutFileSaysSoOnceAndKeepsWhatWasRead) {
    const QByteArray whole =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Erste Zeile\\par "
        "\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row\\pard Ende\\par}";
    struct Case {
        QByteArray bytes;
        int open; // groups open at the end; 0: no message
    };
    const Case cases[] = {
        {whole, 0},
        {whole + "}", 0},
        {whole.left(whole.indexOf("Ende")), 1},
        {whole.left(whole.indexOf("Arial")), 3},
        {whole.left(whole.indexOf("B\\cell")), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        Document d;
        QStringList messages;
        d.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg,
                             uint32_t) {
            if (code == kStatusRTFReaderRepair && msg != QLatin1String(WPStatusLoaded))
                messages << msg;
        };
        QByteArray copy = c.bytes;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        EXPECT_TRUE(d.doc.LoadFromStream(&in, QStringLiteral("RTF")));
        EXPECT_EQ(messages,
                  c.open
                      ? QStringList({QString::fromLatin1(kMsgRTFInputEndsInsideGroups).arg(c.open)})
                      : QStringList());
        if (c.open != 3) {
            EXPECT_TRUE(Text(d.body()).startsWith("Erste Zeile")) << S(Text(d.body()));
        }
    }
}

TEST_F(RTFReader, LoadingPicksTheReaderByContentAndName) {
    EXPECT_TRUE(TWPRTFReader::AcceptsContents("{\\rtf1\\ansi"));
    EXPECT_FALSE(TWPRTFReader::AcceptsContents("{\\rt"));
    EXPECT_FALSE(TWPRTFReader::AcceptsContents(" {\\rtf1"));
    for (const char* name : {"RTF", "rtf", "DOC", "TWPRTFReader"})
        EXPECT_TRUE(TWPRTFReader::AcceptsFormatName(QLatin1String(name))) << name;
    EXPECT_FALSE(TWPRTFReader::AcceptsFormatName(QStringLiteral("HTML")));
    bool found = false;
    for (const TVerboraReaderWriterClass* c : GlobalVerboraEnvironment()->ReaderList())
        if (c == TWPRTFReader::Class()) found = true;
    EXPECT_TRUE(found);
    Document d;
    TWPRTFDataBlock* block = testing::ReadAs(d.doc, "{\\rtf1 Hallo}", QStringLiteral("RTF"));
    EXPECT_EQ(S(Text(block)), "Hallo");
    // The document's load picks the reader by the content.
    Document byContent;
    QByteArray bytes = "{\\rtf1\\ansi Guten \\b Tag\\par}";
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(byContent.doc.LoadFromStream(&in, QStringLiteral("AUTO")));
    EXPECT_EQ(S(Text(byContent.body())), "Guten Tag");
}

// A merge mark belongs to a paragraph of the text: one met in a table of
// the file (style sheet, list table, font and colour table, information)
// marks no paragraph of the body, so that writing and reading again gives
// the same paragraphs back. The last case is a mark in the body, which
// does open a report group.
TEST_F(RTFReader, MergeMarksOnlyMarkParagraphsOfTheText) {
    struct Case {
        const char* what;
        const char* rtf;
        const char* options;
        int groups;
    };
    const Case cases[] = {
        {"style sheet", "{\\par\\stylesheet{{\\wpmergepar 0}\\wpmergestart\\par}\\par}", "RTF", 0},
        {"list table, only the body",
         "{{\\listtable{\\list\\par\\listlevel\\wpmergepar 0}\\wpmergestart\\par}\\}",
         "RTF--onlybody,", 0},
        {"list table", "{{\\listtable{\\list\\par\\listlevel\\wpmergepar 0}\\wpmergestart\\par}\\}",
         "RTF", 0},
        {"font table",
         "{\\rtf1{\\fonttbl{\\f0{\\*\\wpmergepar{0}}\\wpmergestart Arial;}}x\\par y\\par}", "RTF",
         0},
        {"colour table", "{\\rtf1{\\colortbl{\\*\\wpmergepar{0}}\\wpmergestart;}x\\par y\\par}",
         "RTF", 0},
        {"information",
         "{\\rtf1{\\info{\\title{\\*\\wpmergepar{0}}\\wpmergestart T}}x\\par y\\par}", "RTF", 0},
        {"body", "{\\rtf1 x\\par{\\*\\wpmergepar{0}}\\wpmergestart\\par y\\par}", "RTF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPRTFDataBlock* block = Read(c.rtf, QString::fromLatin1(c.options));
        ASSERT_NE(block, nullptr);
        auto groups = [](TWPRTFDataBlock* b) {
            int n = 0;
            for (TParagraph* p : testing::ParagraphsDepthFirst(b))
                if (p->ParagraphType() == wpIsReportGroup ||
                    p->prop.contains(paprIsMergeCommandStart))
                    ++n;
            return n;
        };
        EXPECT_EQ(groups(block), c.groups) << S(Text(block));
        const QString first = Text(block);
        const QByteArray written = testing::WriteAs(doc->doc, QStringLiteral("RTF"), block);
        Document again;
        TWPRTFDataBlock* back = testing::ReadAs(again.doc, written, QStringLiteral("RTF"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(groups(back), c.groups) << written.toStdString();
        EXPECT_EQ(S(Text(back)), S(first)) << written.toStdString();
    }
}

// A locked field (\fldlock) keeps the result the file gives it: its date
// object is marked locked, and written again it stays locked with the same
// result. An unlocked one next to it is not locked.
TEST_F(RTFReader, ALockedDateFieldKeepsItsResult) {
    struct Case {
        const char* field;
        bool locked;
    };
    const Case cases[] = {
        {"{\\field\\fldlock{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}{\\fldrslt 15.03.2024}}", true},
        {"{\\field\\fldlock{\\*\\fldinst{TIME}}{\\fldrslt{15.03.2024}}}", true},
        {"{\\field{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}{\\fldrslt 15.03.2024}}", false},
        {"{\\field{\\*\\fldinst{\\fldlock DATE}}{\\fldrslt 15.03.2024}}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QByteArray rtf = QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                          "\\pard Musterstadt, ") +
                               c.field + "\\par}";
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "read" : "written and read again");
            TWPRTFDataBlock* block =
                Read(pass == 0 ? rtf : testing::WriteAs(doc->doc, QStringLiteral("RTF")));
            ASSERT_NE(block, nullptr);
            TWPTextObj* date = nullptr;
            TParagraph* p = First();
            for (int32_t i = 0; p && i < p->CharCount; ++i)
                if (p->IsCharObject(i)) date = p->GetObjectRef(i);
            ASSERT_NE(date, nullptr) << S(Text(block));
            EXPECT_EQ(S(date->Params()), "15.03.2024");
            EXPECT_EQ(date->Mode().contains(wpobjLockEmbeddedText), c.locked);
        }
    }
}

// Every file of the fuzz corpus reads without failure.
TEST_F(RTFReader, FuzzCorpusReads) {
    QString root = qEnvironmentVariable("KESTO_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() +
               QStringLiteral("/../../../..");
    QDir dir(QDir(root).filePath(QStringLiteral("fuzz/corpus/rtf_reader")));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << S(dir.path());
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll().mid(1);
        EXPECT_NO_THROW(ReadText(data)) << S(f);
    }
}

} // namespace
} // namespace verbora
