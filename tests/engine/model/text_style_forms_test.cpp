// The short-code text form of attribute sets.
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace verbora;

namespace {

// Lists the set as packed words, code in the top 8 bits and value in the low 24, in stored order.
// Comparing two lists therefore checks the order as well as the content.
std::vector<uint32_t> Words(TWPTextStyle& s) {
    std::vector<uint32_t> words;
    for (int i = 0; i < s._AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        s._AGetWPAT_GetValue(i, code, value);
        words.push_back(WPAttrWord(code, value));
    }
    return words;
}

// A tab-stop word as the set stores it.
uint32_t TabWord(int32_t position, int kind, int fill, int fillColor) {
    // The position is shifted by 14400 so that negative positions down to -14400 stay unsigned. It
    // fills the bits from 14 up, above kind (bits 0-2), fill (3-5) and fill colour (6-13), so
    // sorting the words sorts by position. For (-300, 3, 2, 1) the position part is 14100 and the
    // low part 3 + 16 + 64 = 83.
    return (uint32_t(position + 14400) << 14) | uint32_t(kind) | (uint32_t(fill) << 3) |
           (uint32_t(fillColor) << 6);
}

// One flavour of the written text. The abbreviated flag is also given to the reader, because the
// same key can mean different codes among the short and the long names.
struct FormFlags {
    bool charAttr;
    bool raw;
    bool abbreviated;
};

} // namespace

TEST(ShortCodeForm, WritesNamedAndRawEntriesInWordOrder) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // The flags of AGetWPSS in order: write name and styles, write character codes by name, write
    // tab stops, write raw codes, use short names. A raw entry is P, the code and the stored
    // value, so colour index 1 is "red" when named and P8:1 when raw.
    s.ASet(WPAT_IndentLeft, 720);
    s.ASet(WPAT_CharColor, 1);
    EXPECT_EQ(s.AGetWPSS(false, true, false, false, true), QByteArray("IL:720;cC:red;"));
    EXPECT_EQ(s.AGetWPSS(false, true, false, true, true), QByteArray("P17:720;P8:1;"));
    EXPECT_EQ(s.AGetWPSS(false, true, false, false, false),
              QByteArray("IndentLeft:720;CharColor:red;"));
    // Without the character flag the character codes go raw, the rest named.
    EXPECT_EQ(s.AGetWPSS(false, false, false, false, true), QByteArray("IL:720;P8:1;"));

    TWPTextStyle onlyChars(&props);
    onlyChars.ASet(WPAT_CharFontSize, 1200);
    // Bold takes two words, codes 6 and 7, both with the value 1 here, so both must be written for
    // the style to survive.
    onlyChars.ASetCharStyle(true, WPSTY_BOLD);
    EXPECT_EQ(onlyChars.AGetWPSS(false, false, false, false, true),
              QByteArray("P3:1200;P6:1;P7:1;"));
}

TEST(ShortCodeForm, ValueKindsAreWrittenByTheirKind) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASetFontName(QStringLiteral("Courier New"));
    s.ASetStringProp(WPAT_PAR_NAME, QStringLiteral("Feld 1"));
    s.ASetStringProp(WPAT_NumberTEXT, QStringLiteral("Kapitel "));
    s.ASet(WPAT_NumberFONTColor, 3); // a colour index: written as the colour it names
    s.ASet(WPAT_BorderColor, 12);
    s.ASet(WPAT_CharLevel, -2);
    s.ASet(200, 7);
    EXPECT_EQ(s.AGetWPSS(false, true, false, false, true),
              QByteArray("cF:'Courier New';PAR_NAME:'Feld 1';NumberTextW:'Kapitel ';NFC:blue;"
                         "brC:white;cLVL:-2;P200:7;"));
    // Code 36 keeps its own entry in the raw form too.
    // The raw form writes table indexes.
    const QByteArray font = QByteArray::number(props.AddFontName(QStringLiteral("Courier New")));
    // Looking up a text that is already in the table gives its existing index, so this yields the
    // number the set stores. Such raw numbers have their meaning through this TWPRTFProps and not
    // through the text.
    const QByteArray name = QByteArray::number(props.AStringToNumber(QStringLiteral("Feld 1")));
    EXPECT_EQ(s.AGetWPSS(false, true, false, true, false),
              "P1:" + font + ";P150:" + name +
                  ";NumberTextW:'Kapitel ';P42:3;P89:12;P11:-2;P200:7;");
}

TEST(ShortCodeForm, CodeListWritesOnlyListedCodesWithLongNames) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(WPAT_IndentLeft, 100);
    s.ASet(WPAT_IndentRight, 200);
    s.ASet(WPAT_CharFontSize, 1100);
    // Code 215 is in neither list below and is still written, as P215:2, so a list does not lose
    // this code that has no name.
    s.ASet(215, 2);
    EXPECT_EQ(s.AGetWPSS(false, false, {WPAT_IndentRight, WPAT_CharFontSize}),
              QByteArray("IndentRight:200;CharFontSize:1100;P215:2;"));
    EXPECT_EQ(s.AGetWPSS(true, false, {WPAT_IndentLeft}), QByteArray("IndentLeft:100;P215:2;"));
}

TEST(ShortCodeForm, TabStopsWithFillAndFillColour) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // TabFill applies to the stops after it until it is changed, so both get fill 1. Sorting makes
    // the check independent of the order in which the set stores them.
    s.ASetWPSS("TabFill:1;TabR:5000;TabL:720;");
    std::vector<uint32_t> tabs = s.TabWords();
    std::sort(tabs.begin(), tabs.end());
    EXPECT_EQ(tabs, (std::vector<uint32_t>{TabWord(720, 0, 1, 0), TabWord(5000, 1, 1, 0)}));

    // Fill and fill colour are written where they change, and read back so.
    const QByteArray text("TabFill:2;TabFillColor:red;TabD:-300;TabFill:0;TabL:50;"
                          "TabFill:2;TabC:100;TabBar:9000;");
    s.ASetWPSS(text);
    // Fill and fill colour are carried separately: TabFill:0 leaves the colour in force, so the
    // stop at 50 has fill 0 and colour 1. TabFill:2 then brings the fill back without naming red
    // again. The earlier stops at 720 and 5000 are gone, because reading clears the set first by
    // default.
    EXPECT_EQ(s.TabWords(), (std::vector<uint32_t>{TabWord(-300, 3, 2, 1), TabWord(50, 0, 0, 1),
                                                   TabWord(100, 2, 2, 1), TabWord(9000, 4, 2, 1)}));
    EXPECT_EQ(s.AGetWPSS(false, true, true, false, true), text);
    const QByteArray raw = s.AGetWPSS(false, true, true, true, true);
    TWPTextStyle back(&props);
    back.ASetWPSS(raw);
    EXPECT_EQ(back.TabWords(), s.TabWords());

    // A second stop at a position replaces the first.
    TWPTextStyle twice(&props);
    twice.ASetWPSS("TabL:720;TabR:720;");
    EXPECT_EQ(twice.TabWords(), std::vector<uint32_t>{TabWord(720, 1, 0, 0)});
}

TEST(ShortCodeForm, ReadingColoursAndCodes) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    // The hex text is red, green, blue, while the table holds blue in the highest byte, so #102030
    // is stored as 0x302010. It is a new colour and goes behind the first 16 entries, hence an
    // index of at least 16.
    s.ASetWPSS("cC:#102030;", false, true);
    const int32_t index = s.AGetDef(WPAT_CharColor, -1);
    EXPECT_GE(index, 16);
    EXPECT_EQ(props.GetColorTable(index), 0x302010);
    // The second argument merges, so the old colour would stay if this entry were simply ignored.
    // An unknown colour name therefore deletes the code.
    s.ASetWPSS("cC:orange;", true, true);
    EXPECT_FALSE(s.AHasAttrib(WPAT_CharColor));

    s.ASetWPSS("P200:5;");
    EXPECT_EQ(s.AGetDef(200, 0), 5);

    TWPTextStyle shortNames(&props), longNames(&props);
    // ParKeepN is the short name of 158 and the long name of 94; the third argument decides which
    // of the two is meant.
    shortNames.ASetWPSS("ParKeepN:1;", false, true);
    longNames.ASetWPSS("ParKeepN:1;", false, false);
    EXPECT_EQ(Words(shortNames), std::vector<uint32_t>{WPAttrWord(158, 1)});
    EXPECT_EQ(Words(longNames), std::vector<uint32_t>{WPAttrWord(94, 1)});
    TWPTextStyle shared(&props);
    shared.ASetWPSS("resO:4;", false, true);
    EXPECT_EQ(Words(shared), std::vector<uint32_t>{WPAttrWord(167, 4)});
    // Short names are exact, long names are not.
    TWPTextStyle cased(&props);
    // "il" does not match IL and is dropped. "indentleft" matches the long name without regard to
    // case, even when short names are asked for.
    cased.ASetWPSS("il:10;indentleft:20;", false, true);
    EXPECT_EQ(Words(cased), std::vector<uint32_t>{WPAttrWord(17, 20)});
}

// Index 0 (automatic colour, no background) is no colour of the table: it
// is written as the number and comes back as index 0, not as black.
TEST(ShortCodeForm, ColourIndexZeroComesBackAsIndexZero) {
    TWPRTFProps props;
    TWPTextStyle s(&props), back(&props);
    s.ASet(WPAT_CharColor, 0);
    s.ASet(WPAT_BGColor, props.BlackColorIndex);
    EXPECT_EQ(s.AGetWPSS(false, true, false, false, true), QByteArray("cC:0;bgBC:black;"));
    back.ASetWPSS(s.AGetWPSS(false, true, false, false, true), false, true);
    EXPECT_EQ(back.AGetDef(WPAT_CharColor, -1), 0);
    EXPECT_EQ(back.AGetDef(WPAT_BGColor, -1), props.BlackColorIndex);
}

// Writing then reading gives the same words, in every flavour of the form.
TEST(ShortCodeForm, RoundTripTable) {
    // Each builder runs once per flavour on new tables, 4 sets by 4 flavours. Word lists are
    // compared, so a change of order fails as well as a lost value.
    const std::vector<std::pair<const char*, std::function<void(TWPTextStyle&)>>> sets = {
        {"paragraph",
         [](TWPTextStyle& s) {
             s.ASet(WPAT_IndentLeft, 720);
             s.ASet(WPAT_IndentFirst, -360);
             s.ASet(WPAT_Alignment, paralBlock);
             s.ASet(WPAT_BorderFlags, 0xF);
             s.ASetColor(WPAT_BorderColor, 0x0000FF);
             // This and the box width are the ends of the signed 24-bit value range, -2^23 and
             // 2^23 - 1. A reader that lost the sign or the highest bit would fail here.
             s.ASet(WPAT_SpaceBetween, -8388608);
             s.ASet(WPAT_BoxWidth, 8388607);
         }},
        {"characters",
         [](TWPTextStyle& s) {
             s.ASetFontName(QStringLiteral("Liberation Serif"));
             s.ASet(WPAT_CharFontSize, 1150);
             s.ASetCharStyle(true, WPSTY_BOLD);
             s.ASetCharStyle(false, WPSTY_ITALIC);
             s.ASetColor(WPAT_CharColor, 0x123456);
             s.ASetColor(WPAT_CharBGColor, 0);
             s.ASet(WPAT_UnderlineMode, 2);
             s.ASet(WPAT_UnderlineColor, 2);
         }},
        {"strings",
         [](TWPTextStyle& s) {
             s.ASetStringProp(WPAT_NumberTEXTB, QStringLiteral("Teil "));
             s.ASetStringProp(WPAT_NumberTEXTA, QStringLiteral(") – ü"));
             // The level placeholders are the characters 0..8.
             s.ASetStringProp(WPAT_NumberTEXT,
                              QChar(0) + QStringLiteral(".") + QChar(1) + QStringLiteral(" °"));
             s.ASetStringProp(WPAT_PAR_COMMAND, QStringLiteral("a;b:c"));
             s.ASet(WPAT_NumberLevel, 2);
         }},
        {"beyond the table", [](TWPTextStyle& s) {
             s.ASet(215, 3);
             s.ASet(WPAT_STYLE_FLAGS, 0x2E0);
             s.ASet(WPAT_ParID, -1);
         }}};
    const FormFlags flavours[] = {
        {true, false, true}, {true, false, false}, {false, false, true}, {true, true, false}};
    for (const auto& [what, build] : sets) {
        for (const FormFlags& f : flavours) {
            TWPRTFProps props;
            // Both sets use the same tables. The raw flavour writes table indexes, which could
            // name other fonts or colours in another TWPRTFProps.
            TWPTextStyle s(&props), back(&props);
            build(s);
            const QByteArray text = s.AGetWPSS(false, f.charAttr, true, f.raw, f.abbreviated);
            back.ASetWPSS(text, false, f.abbreviated);
            EXPECT_EQ(Words(back), Words(s))
                << what << " char=" << f.charAttr << " raw=" << f.raw << " short=" << f.abbreviated
                << " text=" << text.constData();
        }
    }
}

TEST(ShortCodeForm, QuotesInValuesSurviveTheRoundTrip) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.SetName(QStringLiteral("Zitat 'innen'"));
    s.ASetFontName(QStringLiteral("O'Brien Sans"));
    // The character 0 sits between two apostrophes, which checks that neither a zero nor a quote
    // ends the text early.
    const QString placeholder = QLatin1Char('\'') + QChar(0) + QLatin1Char('\'');
    s.ASetStringProp(WPAT_NumberTEXT, placeholder);
    s.ASetStringProp(WPAT_PAR_NAME, QStringLiteral("both ' and \" kinds"));
    s.ASetStringProp(WPAT_STYLE_NEXT, QStringLiteral("Peter's"));
    // The writer uses single quotes and changes to double ones when the value contains an
    // apostrophe. Name and following style come before the other entries: Next was set last and
    // still precedes cF.
    const QByteArray text = s.AGetWPSS(true, true, false, false, true);
    EXPECT_TRUE(text.startsWith("Name:\"Zitat 'innen'\";Next:\"Peter's\";cF:\"O'Brien Sans\";"))
        << text.constData();

    TWPTextStyle back(&props);
    back.ASetWPSS(text, false, true);
    EXPECT_EQ(back.Name(), QStringLiteral("Zitat 'innen'"));
    EXPECT_EQ(back.AGetFontName(), QStringLiteral("O'Brien Sans"));
    EXPECT_EQ(back.AGetDefStringProp(WPAT_NumberTEXT, QString()), placeholder);
    EXPECT_EQ(back.AGetDefStringProp(WPAT_STYLE_NEXT, QString()), QStringLiteral("Peter's"));
    // The form has no escape: with both kinds the double quotes go.
    EXPECT_EQ(back.AGetDefStringProp(WPAT_PAR_NAME, QString()),
              QStringLiteral("both ' and  kinds"));
}

TEST(ShortCodeForm, NumberTextsAreCutAtFortyCharacters) {
    TWPRTFProps props;
    // In UTF-8 this letter takes two bytes, so fifty letters are 100 bytes. A cut at 40 bytes
    // would leave 20 letters, which the comparison with forty would catch.
    const QString fifty = QString(50, QChar(u'ä'));
    const QString forty = QString(40, QChar(u'ä'));
    TWPTextStyle s(&props);
    s.ASetStringProp(WPAT_NumberTEXTB, fifty);
    s.ASetStringProp(WPAT_NumberTEXTA, QString(45, QChar(u'x')));
    s.ASetStringProp(WPAT_NumberTEXT, fifty);
    TWPTextStyle back(&props);
    back.ASetWPSS(s.AGetWPSS(false, true, false, false, true), false, true);
    EXPECT_EQ(back.AGetDefStringProp(WPAT_NumberTEXTB, QString()), forty);
    EXPECT_EQ(back.AGetDefStringProp(WPAT_NumberTEXTA, QString()), QString(40, QChar(u'x')));
    EXPECT_EQ(back.AGetDefStringProp(WPAT_NumberTEXT, QString()), fifty);

    // Texts written elsewhere are cut by characters, not by bytes, whatever
    // the key and the quotes; "NumberTextW" is read whole.
    const QByteArray utf8 = fifty.toUtf8();
    TWPTextStyle read(&props);
    read.ASetWPSS("NumberTextB:'" + utf8 + "';NTA:\"" + utf8 + "\";NumberTextW:'" + utf8 + "';",
                  false, true);
    EXPECT_EQ(read.AGetDefStringProp(WPAT_NumberTEXTB, QString()), forty);
    EXPECT_EQ(read.AGetDefStringProp(WPAT_NumberTEXTA, QString()), forty);
    EXPECT_EQ(read.AGetDefStringProp(WPAT_NumberTEXT, QString()), fifty);

    // A character outside the basic plane counts once and is never split.
    TWPTextStyle emoji(&props);
    // 39 letters and two smileys are 41 characters but 43 QChars, as each smiley is a surrogate
    // pair. The cut at 40 characters keeps one whole smiley, 41 QChars in all; a cut at 40 QChars
    // would keep half of one.
    const QString smileys =
        QString(39, QChar(u'a')) + QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    emoji.ASetWPSS("NTB:'" + smileys.toUtf8() + "';", false, true);
    EXPECT_EQ(emoji.AGetDefStringProp(WPAT_NumberTEXTB, QString()),
              QString(39, QChar(u'a')) + QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(ShortCodeForm, NamesBaseAndFollowingStyle) {
    TWPRTFProps props;
    props.ParStyles()->Add(QStringLiteral("Basis"));
    TWPTextStyle s(&props);
    s.ASetWPSS("Name:'Zitat';Style:'basis';Next:'Standard';IL:10;", false, true);
    EXPECT_EQ(s.Name(), QStringLiteral("Zitat"));
    EXPECT_EQ(s.ABaseStyleName(), QStringLiteral("Basis"));
    EXPECT_EQ(s.AGetDefStringProp(WPAT_STYLE_NEXT, QString()), QStringLiteral("Standard"));
    EXPECT_EQ(s.AGetWPSS(true, true, false, false, true),
              QByteArray("Name:'Zitat';Style:'Basis';Next:'Standard';IL:10;"));

    // A base style that does not exist yet is kept by name and written again.
    TWPTextStyle pending(&props);
    pending.ASetWPSS("Style:'Später';");
    // Style id 0 stands for no base style. The name waits in a string attribute of its own, and
    // the writer takes it from there for the Style key.
    EXPECT_EQ(pending.Style(), 0);
    EXPECT_EQ(pending.AGetDefStringProp(WPAT_STYLE_BASE_NAME, QString()), QStringLiteral("Später"));
    EXPECT_EQ(pending.AGetWPSS(true, true, false, false, true),
              QString::fromUtf8("Style:'Später';").toUtf8());

    // Merging leaves name and styles alone; without names nothing of them is written.
    s.ASetWPSS("Name:'Anders';IR:5;", true, true);
    EXPECT_EQ(s.Name(), QStringLiteral("Zitat"));
    EXPECT_EQ(s.AGetDef(WPAT_IndentLeft, 0), 10);
    EXPECT_EQ(s.AGetDef(WPAT_IndentRight, 0), 5);
    EXPECT_EQ(s.AGetWPSS(false, true, false, false, true), QByteArray("IL:10;IR:5;"));

    // A set whose name may not change keeps it.
    TWPTextStyle locked(&props);
    locked.SetName(QStringLiteral("Fest"));
    locked.SetStyleProps(locked.StyleProps() | TWPTextStylePropsSet{wpstyDontChangeName});
    EXPECT_NO_THROW(locked.ASetWPSS("Name:'Neu';"));
    EXPECT_EQ(locked.Name(), QStringLiteral("Fest"));
}

TEST(ShortCodeForm, MergeAndKeepDoNotClear) {
    TWPRTFProps props;
    TWPTextStyle s(&props);
    s.ASet(WPAT_IndentLeft, 1);
    // The fourth argument keeps the existing attributes without asking for a merge. By default, as
    // in the next read, the set is cleared first and IndentLeft is lost.
    s.ASetWPSS("IndentRight:2;", false, false, true);
    EXPECT_EQ(s.AGetDef(WPAT_IndentLeft, 0), 1);
    s.ASetWPSS("IndentRight:3;");
    EXPECT_FALSE(s.AHasAttrib(WPAT_IndentLeft));
    EXPECT_EQ(s.AGetDef(WPAT_IndentRight, 0), 3);
}

TEST(ShortCodeForm, StyleElementKeys) {
    TWPRTFProps props;
    TWPRTFStyleElement* par = props.ParStyles()->Add(QStringLiteral("Titel"));
    // These keys act on the element given as the last argument, not on the words of the set:
    // Default makes it the default of its collection, NoClear and NoOverride put locks into FLock.
    // IL is an ordinary attribute beside them.
    par->TextStyle()->ASetWPSS("Default:1;NoClear:1;NoOverride:1;LevelInGroup:3;IL:5;", false, true,
                               false, par);
    EXPECT_EQ(props.ParStyles()->FDefaultID, par->id());
    EXPECT_TRUE(par->FLock.contains(wpClearDoesNotDelete));
    EXPECT_TRUE(par->FLock.contains(wpLoadDoesNotOverride));
    EXPECT_EQ(par->LevelInGroup(), 0); // only numbering styles have levels
    EXPECT_EQ(par->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 5);

    TWPRTFStyleElement* num = props.NumberStyles()->Add(QString());
    num->TextStyle()->ASetWPSS("LevelInGroup:3;Default:0;", false, false, false, num);
    EXPECT_EQ(num->LevelInGroup(), 3);
    EXPECT_EQ(props.NumberStyles()->FDefaultID, 0);

    // Without an element the keys are nothing.
    TWPTextStyle plain(&props);
    plain.ASetWPSS("Default:1;LevelInGroup:2;");
    EXPECT_EQ(plain._AGetWPAT_Count(), 0);
}

TEST(ShortCodeForm, MalformedTextNeverRaises) {
    // Marks a value that is not known until the tables exist; the loop below replaces it. It fits
    // the 24-bit value field and does not occur as a real value in the cases.
    constexpr int32_t kNewIndex = 0x7FFF;
    struct Case {
        const char* text;
        std::vector<uint32_t> words;
    };
    // A bad entry is dropped by itself and reading goes on: 12x is not a number, so IL is lost but
    // IR:4 counts. 99999999999 does not fit 32 bits. P0 and P256 lie outside the codes 1 to 255.
    // The last entry may lack its ";".
    const Case cases[] = {
        {"", {}},
        {"abc", {}},
        {"IL:", {}},
        {"IL:12x;IR:4;", {WPAttrWord(18, 4)}},
        {"IL:99999999999;", {}},
        {":;IL:1", {WPAttrWord(17, 1)}},
        {"  IL : 3 ;", {}}, // the key keeps its blank
        {"IL:\t-7 ;", {}},  // and so does the number
        {"P0:5;P256:1;P9x:1;", {}},
        {"P17:-1;", {WPAttrWord(17, -1)}},
        // Strings and fonts become the next new table entry (kNewIndex).
        {"cF:'unterminated", {WPAttrWord(1, kNewIndex)}},
        {"NT:\"x", {WPAttrWord(36, kNewIndex)}},
        {"IL:'text';", {WPAttrWord(17, kNewIndex)}}, // a string goes where the key says
        {"Unknown:5;IL:1;IR:2", {WPAttrWord(17, 1), WPAttrWord(18, 2)}},
        {"IL:1;;IR:2", {WPAttrWord(17, 1)}}, // one ";" ends an entry, the next starts the key
        {"Tab:abc;TabL:x;", {}},
    };
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPTextStyle s(&props);
        std::vector<uint32_t> expected = c.words;
        // This must run before the text is read: with indexes from 0, the count of a table is the
        // index its next entry gets, and reading adds that entry. Code 1 takes the font table,
        // other marked codes the string table.
        for (uint32_t& w : expected) {
            if ((w & 0xFFFFFFu) != uint32_t(kNewIndex)) continue;
            const uint8_t code = uint8_t(w >> 24);
            w = WPAttrWord(code, code == 1 ? props.FontMaxAnz() : props.StringCount());
        }
        EXPECT_NO_THROW(s.ASetWPSS(c.text, false, true)) << c.text;
        EXPECT_EQ(Words(s), expected) << c.text;
    }
}

TEST(ShortCodeForm, StyleStringUsesLongNames) {
    TWPRTFProps props;
    TWPRTFStyleElement* base = props.ParStyles()->Add(QStringLiteral("Basis"));
    base->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    TWPTextStyle s(&props);
    s.SetStyleString("IndentLeft:40;TabL:720;");
    EXPECT_EQ(s.StyleString(), QByteArray("IndentLeft:40;TabL:720;"));
    EXPECT_TRUE(s.ABaseStyleString().isEmpty());
    s.ASetBaseStyle(base->id());
    EXPECT_EQ(s.ABaseStyleString(), QByteArray("SpaceAfter:120;"));
}

TEST(ShortCodeForm, UnderlineColourKeepsItsIndexPlusOne) {
    TWPRTFProps a, b;
    b.AddColor(0x00FF99);
    TWPTextStyle src(&a), textColour(&a), dst(&b);
    src.ASet(WPAT_UnderlineColor, 2); // index 1: red
    EXPECT_EQ(src.AGetWPSS(false, true, false, false, true), QByteArray("cUC:red;"));
    dst.Assign(&src);
    // Assign carries the colour over, not the number. The stored value less 1 is the table index,
    // and red is 0x0000FF because the table keeps red in the lowest byte.
    EXPECT_EQ(b.GetColorTable(dst.AGetDef(WPAT_UnderlineColor, 0) - 1), 0x0000FF);
    // A stored 0 is no table index, as index 0 would be stored as 1, so the number is written
    // instead of a colour name.
    textColour.ASet(WPAT_UnderlineColor, 0);
    EXPECT_EQ(textColour.AGetWPSS(false, true, false, false, true), QByteArray("cUC:0;"));
    TWPTextStyle black(&a);
    black.ASetWPSS("cUC:black;", false, true);
    EXPECT_EQ(black.AGetDef(WPAT_UnderlineColor, 0), a.BlackColorIndex + 1);
}

TEST(ShortCodeForm, AssignAcrossTablesCarriesTabStopsAndTheirColours) {
    TWPRTFProps a, b;
    b.AddColor(0x00FF99); // index 16 here, so the indexes differ
    const int green = a.AddColor(0x336699);
    TWPTextStyle src(&a), dst(&b);
    // #996633 is the colour added above, 0x336699 with its bytes reversed, so that entry is reused
    // and the stop carries the index in green.
    src.ASetWPSS("TabFill:3;TabFillColor:#996633;TabR:4000;");
    ASSERT_EQ(src.TabWords().size(), 1u);
    EXPECT_EQ((src.TabWords()[0] >> 6) & 0xFF, uint32_t(green));
    dst.Assign(&src);
    ASSERT_EQ(dst.TabWords().size(), 1u);
    const int index = int((dst.TabWords()[0] >> 6) & 0xFF);
    EXPECT_EQ(b.GetColorTable(index), 0x336699);
    // The low six bits are kind and fill: 1 for a right stop plus 3 << 3 is 25. They go over
    // unchanged, while the colour bits are numbered anew for the other table.
    EXPECT_EQ(dst.TabWords()[0] & 0x3F, uint32_t(1 | (3 << 3)));

    // Protected tab stops stay as they are.
    TWPTextStyle kept(&b);
    kept.ASetWPSS("TabL:100;");
    kept.SetState(kept.State() | TParOneParStateSet{wpstystateProtectTabs});
    kept.Assign(&src);
    ASSERT_EQ(kept.TabWords().size(), 1u);
    EXPECT_EQ(kept.TabWords()[0], TabWord(100, 0, 0, 0));
}

TEST(ShortCodeForm, AssignAcrossTablesWithoutBaseStyleDropsTheOldOne) {
    TWPRTFProps a, b;
    b.ParStyles()->Add(QStringLiteral("Alt"));
    TWPTextStyle src(&a), dst(&b);
    src.ASet(WPAT_IndentLeft, 1);
    dst.SetABaseStyleName(QStringLiteral("Alt"));
    // Makes sure there is a base style to lose; without it the check after Assign could pass with
    // nothing tested.
    ASSERT_NE(dst.Style(), 0);
    dst.Assign(&src);
    EXPECT_EQ(dst.Style(), 0);
    EXPECT_EQ(dst.AGetDef(WPAT_IndentLeft, 0), 1);
}

TEST(ShortCodeForm, FontCodesTravelByName) {
    TWPRTFProps a, b;
    // Takes up an index in b, so a font new to both tables gets another number here than in a, and
    // copying the bare index would name the wrong font.
    b.AddFontName(QStringLiteral("Filler"));
    TWPTextStyle src(&a), dst(&b);
    src.ASet(WPAT_NumberFONT, a.AddFontName(QStringLiteral("Liberation Mono")));
    src.ASetFontName(QStringLiteral("Carlito"));
    EXPECT_EQ(src.AGetWPSS(false, true, false, false, true),
              QByteArray("NF:'Liberation Mono';cF:'Carlito';"));
    dst.Assign(&src);
    EXPECT_EQ(b.GetFontName(dst.AGetDef(WPAT_NumberFONT, -1)), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(dst.AGetFontName(), QStringLiteral("Carlito"));
    // An empty name deletes the code.
    dst.ASetWPSS("NumberFONT:'';", true);
    EXPECT_FALSE(dst.AHasAttrib(WPAT_NumberFONT));
}

TEST(ShortCodeForm, StyleSheetCopiedAcrossTablesResolvesLaterBaseStyles) {
    TWPRTFProps a, b;
    TWPRTFStyleElement* p = a.ParStyles()->Add(QStringLiteral("p"));
    a.ParStyles()->Add(QStringLiteral("q"))->TextStyle()->ASet(WPAT_IndentLeft, 5);
    p->TextStyle()->SetABaseStyleName(QStringLiteral("q"));
    p->TextStyle()->ASetFontName(QStringLiteral("Carlito"));
    // p is copied before q exists in b, so its base is first kept by name and linked once q has
    // arrived. After that the name attribute is gone, and IndentLeft 5 is found through the link.
    b.ParStyles()->Assign(a.ParStyles());
    TWPTextStyle* copy = b.ParStyles()->FindTextStyle(QStringLiteral("p"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ABaseStyleName(), QStringLiteral("q"));
    EXPECT_FALSE(copy->AHasAttrib(WPAT_STYLE_BASE_NAME));
    EXPECT_EQ(copy->AGetFontName(), QStringLiteral("Carlito"));
    EXPECT_EQ(copy->AGetDefInherited(WPAT_IndentLeft, 0), 5);
}

// Every plain number code reaches the set on other tables as the code it
// was: a style copied into a dialog's editor and back keeps keep-with-next,
// whose short name another code shares.
TEST(ShortCodeForm, AssignAcrossTablesKeepsEveryCode) {
    TWPRTFProps a, b;
    b.AddFontName(QStringLiteral("Filler"));
    for (int code = 1; code <= WPAT_CodeCount; ++code) {
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        ASSERT_NE(rec, nullptr);
        // Fonts, colours and texts are indexes into the tables, checked
        // by name above.
        if (rec->exp == wpexFONT || rec->exp == wpexCOLOR || rec->exp == wpexSTRING ||
            code == WPAT_NumberFONTColor || code == WPAT_NumberTEXT || code == WPAT_STYLE_NEXT ||
            code == WPAT_STYLE_BASE_NAME)
            continue;
        // New sets for each code, so one code cannot hide the loss of another. The tables stay
        // shared, as the codes that are indexes into them are skipped above.
        TWPTextStyle src(&a), dst(&b);
        src.ASet(uint8_t(code), 3);
        dst.Assign(&src);
        EXPECT_EQ(Words(dst), Words(src)) << "code " << code << " " << rec->name;
    }
}
