// The option rules before the dictionary, each as a table: which words an
// option lets through unasked, which it reports, and the readers of the
// user's files.
#include "platform/spell/spell_rules.h"
#include "platform/spell/word_lists.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace kesto::platform {
namespace {

// The word is kept as UTF-8 bytes and turned into a QString by RunTable, so rows may hold umlauts
// such as "ÄRGER".
struct RuleCase {
    const char* word;
    bool expected;
};

// The rule is a plain function pointer, so a predicate fits here if it takes one QStringView and
// returns bool. EXPECT_EQ lets the table run on after a failed row, and the table name and word in
// the message tell which row it was.
void RunTable(const char* name, bool (*rule)(QStringView), std::initializer_list<RuleCase> cases) {
    for (const RuleCase& c : cases)
        EXPECT_EQ(rule(QString::fromUtf8(c.word)), c.expected) << name << ": " << c.word;
}

TEST(SpellRules, EachKindOfWord) {
    // One capital is not enough: "A" and "K2" fail, while "ABC1" passes because a digit beside
    // several capitals does no harm.
    RunTable("capitals", IsAllCapitals,
             {{"HSUS", true},
              {"EU", true},
              {"ÄRGER", true},
              {"A", false},
              {"Haus", false},
              {"HAus", false},
              {"K2", false},
              {"ABC1", true}});
    RunTable("digits", HasDigit, {{"A4", true}, {"2025", true}, {"Haus", false}, {"", false}});
    // The whole word has to be a tag or an entity. "a<b>" fails for the letter in front, "<>" and
    // "&;" fail because nothing stands between the marks.
    RunTable("html", IsHtmlCode,
             {{"<b>", true},
              {"</p>", true},
              {"<br/>", true},
              {"&nbsp;", true},
              {"&#228;", true},
              {"<>", false},
              {"<1>", false},
              {"&;", false},
              {"a<b>", false},
              {"&a b;", false}});
    RunTable("internet", IsInternetAddress,
             {{"http://kesto.de", true},
              {"HTTPS://x.de/a", true},
              {"www.schule.de", true},
              {"anna@schule.de", true},
              {"mailto:a@b.de", true},
              {"@schule.de", false},
              {"anna@schule", false},
              {"www.", false},
              {"Haus", false},
              {"WWW.Schule.de", true},
              {"Mailto:a@b.de", true},
              {"FTP://server", true},
              {"Uhrzeit:", false},
              {"http:/x.de", false},
              {"wwwx.de", false},
              {"www", false}});
    // An inner dot makes the last one optional, so "z.B" passes where "usw" does not. Without an
    // inner dot the length decides: "usw." with three letters passes, "Haus." with four is taken
    // as the end of a sentence.
    RunTable("abbreviation", IsAbbreviation,
             {{"z.B.", true},
              {"z.B", true},
              {"usw.", true},
              {"Nr.", true},
              {"d.h.", true},
              {"Haus.", false},
              {"Schule.", false},
              {"usw", false},
              {"..", false},
              {"1.2.", false},
              {"a..b", false}});
    // Two capitals count as a slip when a small letter follows. "HSUS" belongs to the capitals
    // rule instead, and "HA" has no third letter to judge by.
    RunTable("double capital", HasDoubleCapital,
             {{"HAus", true}, {"SChule", true}, {"HSUS", false}, {"Haus", false}, {"HA", false}});
}

TEST(SpellRules, QuotedLines) {
    const struct {
        const char* line;
        bool quoted;
    } cases[] = {{"> Zitat", true},   {"   >Zitat", true}, {"\t> x", true},
                 {"Text > x", false}, {"", false},         {"   ", false}};
    // The quote mark is an argument of the rule. Blanks and tabs before it are passed over, but a
    // mark after other text, as in "Text > x", does not quote the line.
    for (const auto& c : cases)
        EXPECT_EQ(LineIsQuoted(QString::fromUtf8(c.line), u'>'), c.quoted) << c.line;
}

TEST(SpellRules, OptionsDecideBeforeTheDictionary) {
    const TSpellOptions none;
    const struct {
        const char* word;
        TSpellOption option;
        TWordRule with;
    } cases[] = {
        {"HSUS", soUpcase, TWordRule::Accept},        {"A4", soNumbers, TWordRule::Accept},
        {"<b>", soHTML, TWordRule::Accept},           {"www.a.de", soInternet, TWordRule::Accept},
        {"z.B.", soAbbreviations, TWordRule::Accept}, {"HAus", soDUalCaps, TWordRule::Report},
    };
    for (const auto& c : cases) {
        // Without its option the dictionary decides.
        EXPECT_EQ(ApplyWordRules(QString::fromUtf8(c.word), none), TWordRule::Check) << c.word;
        // The set holds this one option, so the answer cannot come from another rule.
        EXPECT_EQ(ApplyWordRules(QString::fromUtf8(c.word), {c.option}), c.with) << c.word;
    }
    // A plain word is the dictionary's, whatever the options.
    const TSpellOptions all{soUpcase, soNumbers, soHTML, soInternet, soAbbreviations, soDUalCaps};
    // "Hsus" is misspelled, yet it has one capital, no digit and no dot, so no rule may settle it.
    EXPECT_EQ(ApplyWordRules(u"Hsus", all), TWordRule::Check);
    // Symbols, signs and numbers hold no letter: no word of any language,
    // with or without options. One letter beside them makes a word again.
    for (const char* sign : {"€", "☐", "✂", "✓", "§", "–", "10€", "1.000", "42", "%", "→"}) {
        // "10€" is accepted even without soNumbers, whereas "A4" above goes to the dictionary in
        // that case because it holds a letter.
        EXPECT_EQ(ApplyWordRules(QString::fromUtf8(sign), none), TWordRule::Accept) << sign;
        EXPECT_EQ(ApplyWordRules(QString::fromUtf8(sign), all), TWordRule::Accept) << sign;
    }
    EXPECT_EQ(ApplyWordRules(QString::fromUtf8("€uro"), none), TWordRule::Check);
}

TEST(SpellRules, RepeatedWordsAndFixedCapitals) {
    EXPECT_TRUE(IsRepeatedWord(u"das", u"das"));
    // Case is ignored, so a doubled word at the start of a sentence is found too.
    EXPECT_TRUE(IsRepeatedWord(u"Das", u"das"));
    EXPECT_FALSE(IsRepeatedWord(u"das", u"der"));
    // Equal numbers, and two empty words, are not a repetition.
    EXPECT_FALSE(IsRepeatedWord(u"12", u"12"));
    EXPECT_FALSE(IsRepeatedWord(u"", u""));
    EXPECT_EQ(FixDoubleCapital(u"HAus"), QStringLiteral("Haus"));
    // A word without the slip comes back unchanged.
    EXPECT_EQ(FixDoubleCapital(u"Haus"), QStringLiteral("Haus"));
}

TEST(SpellWordLists, UserListSkipsWhatIsNoText) {
    // Blank lines and repeated words are dropped without being counted; skipped counts the lines
    // refused for their content. The byte \xFC is not valid UTF-8, so that line is refused rather
    // than guessed at, and the last "Anna" there is read although no line break follows it.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList words;
        int skipped;
    } cases[] = {
        {"plain", "Kesto\nSchülerin\n", {"Kesto", QString::fromUtf8("Schülerin")}, 0},
        {"crlf, blanks, bom", "\xEF\xBB\xBF Kesto \r\n\r\n\nAnna\r\n", {"Kesto", "Anna"}, 0},
        {"twice", "Kesto\nKesto\n", {"Kesto"}, 0},
        {"latin-1 line", "Kesto\nSch\xFCler\nAnna", {"Kesto", "Anna"}, 1},
        {"too long", QByteArray(kMaxSpellWordLength + 1, 'a') + "\nAnna\n", {"Anna"}, 1},
        {"tab", "a\tb\nAnna\n", {"Anna"}, 1},
        // A byte-order mark after a carriage return once read back as nothing.
        {"mark inside", "\r\xEF\xBB\xBF\nAnna\n", {"Anna"}, 1},
        {"no letter", "--\n...\nAnna\n", {"Anna"}, 2},
    };
    for (const auto& c : cases) {
        const TUserWordList list = ParseUserWordList(c.bytes);
        EXPECT_EQ(list.Words, c.words) << c.name;
        EXPECT_EQ(list.SkippedLines, c.skipped) << c.name;
    }
    const QStringList words{"Kesto", QString::fromUtf8("Straße")};
    // What is written must read back as the same list, umlauts and ß included.
    EXPECT_EQ(ParseUserWordList(UserWordListBytes(words)).Words, words);
}

TEST(SpellWordLists, LearningDictionaryPairs) {
    // Six lines: two have no usable word or no tab ("\tleer", "kein Tab"), one is not valid UTF-8,
    // and the two for "Hsus" merge into one pair. That leaves two pairs and three skipped lines.
    const TCorrectionPairs pairs = ParseLearningDictionary(
        "Hsus\tHaus\nkein Tab\nteh\tthe\nHsus\tHäuser\n\xFF\xFE\tx\n\tleer\n");
    // The checks below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(pairs.Pairs.size(), 2u);
    EXPECT_EQ(pairs.Pairs[0].first, QStringLiteral("Hsus"));
    // A later line for the same word wins.
    EXPECT_EQ(pairs.Pairs[0].second, QString::fromUtf8("Häuser"));
    // "Hsus" keeps the place of its first line although its value comes from a later one, so "teh"
    // stays second.
    EXPECT_EQ(pairs.Pairs[1].second, QStringLiteral("the"));
    EXPECT_EQ(pairs.SkippedLines, 3);
    const auto again = ParseLearningDictionary(LearningDictionaryBytes(pairs.Pairs));
    // Writing and reading again must keep both the order and the pairs.
    EXPECT_EQ(again.Pairs, pairs.Pairs);
    EXPECT_EQ(again.SkippedLines, 0);
}

} // namespace
} // namespace kesto::platform
