/*
 * Checks that collections of paragraph and numbering styles survive being written as text, saved
 * to a file or copied, and that ids, lookups and paragraphs stay in step when a collection
 * changes. TWPRTFProps gives access to both collections. Paragraphs and derived styles refer to a
 * style by id, while the text form uses names, so reading has to turn names back into ids.
 * Describe makes two collections comparable, FillStyles supplies sample styles, and BlockDocument
 * lets a collection reach the paragraphs of a test block. Such a document is registered before the
 * change under test and detached before it goes out of scope.
 */
#include "engine/model/attr_text_forms.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_messages.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include "paragraph_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

using namespace verbora;
using verbora::testing::TestBlock;

namespace {

// A document over one test block: it visits the block's paragraphs.
class BlockDocument : public TWPDocumentLink {
public:
    // Holds a reference, so the block has to outlive this object.
    explicit BlockDocument(TestBlock& b) : block(b) {}
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override { ++reformats; }
    void BroadcastToEngines(int Msg) override { messages.push_back(Msg); }
    void ForEachParagraph(const std::function<void(TParagraph*)>& visit) override {
        // The next pointer is read after the visit: a visitor may change the paragraph's
        // attributes but must not free it.
        for (TParagraph* p = block.FirstPar(); p; p = p->Next())
            visit(p);
    }
    TestBlock& block;
    // Counts reformat requests; a test sets it back to 0 just before the step it wants to observe.
    int reformats = 0;
    std::vector<int> messages;
};

// The short-code text of every element (by names, so that two sets of
// format tables compare), with the element fields the text form carries.
QStringList Describe(TWPRTFStyleCollection* styles) {
    QStringList out;
    for (int i = 0; i < styles->Count(); ++i) {
        TWPRTFStyleElement* e = styles->Items(i);
        TWPTextStyle* ts = e->TextStyle();
        // Ids are part of the line and lines follow the collection's order, so equal lists also
        // mean equal ids and equal order. The two lock flags add up to one number: 1 for
        // wpClearDoesNotDelete, 2 for wpLoadDoesNotOverride, hence lock3 for "Zitat" below.
        out << QStringLiteral("%1|%2|g%3|l%4|lock%5|def%6|%7")
                   .arg(e->Name())
                   .arg(e->id())
                   .arg(e->Group())
                   .arg(e->LevelInGroup())
                   .arg(e->Locked().contains(wpClearDoesNotDelete) * 1 +
                        e->Locked().contains(wpLoadDoesNotOverride) * 2)
                   .arg(e->IsDefault())
                   .arg(QString::fromUtf8(ts->AGetWPSS(true, true, true, false, false)));
    }
    return out;
}

// Paragraph styles with umlauts in a name and in a font name, a default
// style and lock flags.
void FillStyles(TWPRTFProps& props) {
    TWPRTFStyleCollection* styles = props.ParStyles();
    TWPRTFStyleElement* base = styles->Add(QStringLiteral("Überschrift"));
    base->TextStyle()->ASet(WPAT_IndentLeft, 720);
    base->TextStyle()->ASetFontName(QStringLiteral("Straße Sans"));
    base->SetIsDefault(true);
    TWPRTFStyleElement* quote = styles->Add(QStringLiteral("Zitat"));
    // The base style is stored by id, so it has to be in the collection first. The following style
    // below is given by name instead.
    quote->TextStyle()->ASetBaseStyle(base->id());
    quote->TextStyle()->ASet(WPAT_IndentFirst, -360);
    quote->SetNextStyleName(QStringLiteral("Überschrift"));
    quote->SetLocked({wpClearDoesNotDelete, wpLoadDoesNotOverride});
    TWPRTFStyleElement* heading = styles->Add(QStringLiteral("Heading 1"));
    heading->TextStyle()->ASet(WPAT_SpaceBefore, 240);
}

} // namespace

TEST(StyleSheet, TextFormRoundTripsToAnEqualCollection) {
    TWPRTFProps source;
    FillStyles(source);
    // An outline group beyond 1 keeps its levels through the text form.
    TWPRTFNumberStyleCollection* numbers = source.NumberStyles();
    // Marks level 3 of group 2 with its own TextA. The same call on the target at the end of the
    // test has to find this element again, not a blank new one.
    numbers->AddOutlineStyle(2, 3)->SetTextA(QStringLiteral("]"));

    // One line per style, as name, equals sign and short codes, with a line break between lines.
    // The default and lock flags come before the attributes.
    const QString parText = source.ParStyles()->GetWPCSS();
    EXPECT_TRUE(parText.startsWith(QStringLiteral("Überschrift=Default:1;")))
        << parText.toStdString();
    EXPECT_TRUE(parText.contains(QStringLiteral("\r\nZitat=NoClear:1;NoOverride:1;")));
    const QString numText = numbers->GetWPCSS();
    // Numbering names carry the id, and outline names the group as well: NumSty_<id> and
    // OutSty<group>_<id>. The level is not in the name but in LevelInGroup. The first NumSty and
    // the OutSty1 lines come from the collection's own initial content, as this test adds to group
    // 2.
    EXPECT_TRUE(numText.startsWith(QStringLiteral("NumSty_1="))) << numText.left(40).toStdString();
    EXPECT_TRUE(numText.contains(QStringLiteral("\r\nOutSty1_")));
    EXPECT_TRUE(numText.contains(QStringLiteral("=LevelInGroup:5;")));
    EXPECT_TRUE(numText.contains(QStringLiteral("\r\nOutSty2_")));

    TWPRTFProps target;
    // Passing false replaces what the target holds; true would merge into it.
    target.NumberStyles()->SetWPCSS(numText, false);
    target.ParStyles()->SetWPCSS(parText, false);
    EXPECT_EQ(Describe(target.ParStyles()), Describe(source.ParStyles()));
    EXPECT_EQ(Describe(target.NumberStyles()), Describe(numbers));
    // Writing the loaded styles again has to give the identical text, so repeated loading and
    // saving does not drift.
    EXPECT_EQ(target.ParStyles()->GetWPCSS(), parText);
    EXPECT_EQ(target.NumberStyles()->GetWPCSS(), numText);
    // The base style is resolved by its name, the following style kept.
    TWPRTFStyleElement* quote = target.ParStyles()->GetStyle(QStringLiteral("zitat"));
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->TextStyle()->ABaseStyleName(), QStringLiteral("Überschrift"));
    EXPECT_EQ(quote->NextStyleName(), QStringLiteral("Überschrift"));
    // "Zitat" has no left indent of its own; the 720 comes from "Überschrift" and shows that the
    // name was turned into a working id.
    EXPECT_EQ(quote->TextStyle()->AGetDefInherited(WPAT_IndentLeft, 0), 720);
    TWPRTFNumberingStyle* level3 = target.NumberStyles()->AddOutlineStyle(2, 3);
    EXPECT_EQ(level3->TextA(), QStringLiteral("]"));
    EXPECT_EQ(target.NumberStyles()->FindNumberStyle(level3->id(), 3), level3);
}

TEST(StyleSheet, EmptyNamesAndLineEnds) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    // A style without a name writes no line, so a collection holding nothing else gives an empty
    // text.
    styles->Add(QString());
    EXPECT_EQ(styles->GetWPCSS(), QString());
    // The element at the last index ends the text; a skipped last element
    // leaves the line end of the one before.
    styles->Clear();
    styles->Add(QStringLiteral("A"));
    styles->Add(QString());
    EXPECT_TRUE(styles->GetWPCSS().endsWith(QStringLiteral("\r\n")));
    styles->Add(QStringLiteral("B"));
    // "B" now holds the last index, so its line ends the text without a break.
    EXPECT_FALSE(styles->GetWPCSS().endsWith(QStringLiteral("\r\n")));
}

TEST(StyleSheet, StyleFileKeepsNamesInAnsiAndShortCodesInUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("styles.wpcss"));
    TWPRTFProps source;
    FillStyles(source);
    source.ParStyles()->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The name in cp1252 (Ü = DC), the base style and font inside the short
    // codes as UTF-8 (Ü = C3 9C, ß = C3 9F).
    EXPECT_TRUE(bytes.startsWith("\xDC"
                                 "berschrift=Default:1;"));
    // The literals are split after the hex escape because b and e are hex digits too and would be
    // read as part of it.
    EXPECT_TRUE(bytes.contains("'\xC3\x9C"
                               "berschrift'"));
    EXPECT_TRUE(bytes.contains("Stra\xC3\x9F"
                               "e Sans"));
    // No byte-order mark is written; with one, the reader takes the names as UTF-8 too, as the
    // second content below shows.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

    TWPRTFProps target;
    target.ParStyles()->LoadFromFile(path, false);
    EXPECT_EQ(Describe(target.ParStyles()), Describe(source.ParStyles()));
    // The byte form in memory equals the file, so both ways of saving use the same mixed encoding.
    EXPECT_EQ(target.ParStyles()->GetWPCSSBytes(), bytes);

    // A file as the Windows program writes it, and the same with a UTF-8
    // byte-order mark: both give the same styles.
    const QByteArray windows = "\xDC"
                               "berschrift=IndentLeft:720;CharFont:'Stra\xC3\x9F"
                               "e';\r\n"
                               "Zitat=Style:'\xC3\x9C"
                               "berschrift';\r\nno line\r\n";
    // The first content has names in cp1252, CRLF breaks and a last line without an equals sign,
    // which is skipped, so the count is still 2. The second has names in UTF-8, a bare line feed
    // and no break at the end.
    for (const QByteArray& content :
         {windows, QByteArray("\xEF\xBB\xBF") + "\xC3\x9C"
                                                "berschrift=IndentLeft:720;CharFont:'Stra\xC3\x9F"
                                                "e';\nZitat=Style:'\xC3\x9C"
                                                "berschrift';"}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        // A new set of tables per content, so nothing loaded in the first pass can satisfy the
        // second.
        TWPRTFProps loaded;
        loaded.ParStyles()->LoadFromFile(path, false);
        ASSERT_EQ(loaded.ParStyles()->Count(), 2);
        TWPRTFStyleElement* base = loaded.ParStyles()->Items(0);
        EXPECT_EQ(base->Name(), QStringLiteral("Überschrift"));
        EXPECT_EQ(base->TextStyle()->AGetFontName(), QStringLiteral("Straße"));
        // The attribute holds a number: the quoted name was looked up and replaced by the id of
        // the first style.
        EXPECT_EQ(loaded.ParStyles()->Items(1)->TextStyle()->Style(), base->id());
    }
    EXPECT_THROW(target.ParStyles()->LoadFromFile(dir.filePath(QStringLiteral("missing")), false),
                 kesto::platform::EWPException);
}

TEST(StyleSheet, BadNumberingLineKeepsTheCollection) {
    // Rejected are ids that are not positive numbers, a group that is not a plain number, a
    // missing id and names without one of the two known prefixes.
    const char* bad[] = {"NumSty_x=IndentLeft:1;",   "NumSty_0=IndentLeft:1;",
                         "NumSty_-3=IndentLeft:1;",  "OutSty1_0=IndentLeft:1;",
                         "OutSty1x_5=IndentLeft:1;", "OutSty-1_5=IndentLeft:1;",
                         "Heading=IndentLeft:1;",    "OutSty1=IndentLeft:1;"};
    for (const char* line : bad) {
        TWPRTFProps props;
        TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
        const QString before = numbers->GetWPCSS();
        const int count = numbers->Count();
        try {
            // A valid line comes first, so a reader that applied lines one by one would leave
            // NumSty_5 behind before it met the bad one. The whole text has to be refused, even
            // though false asks for replacement.
            numbers->SetWPCSS(
                QStringLiteral("NumSty_5=IndentLeft:1;\r\n") + QString::fromLatin1(line), false);
            ADD_FAILURE() << "accepted " << line;
        } catch (const kesto::platform::EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(WPNumberStyleNameError)) << line;
        }
        EXPECT_EQ(numbers->Count(), count) << line;
        EXPECT_EQ(numbers->GetWPCSS(), before) << line;
        // Cuts the name off before the equals sign: Add holds names to the same rule as the text
        // reader.
        EXPECT_THROW(numbers->Add(QString::fromLatin1(line).section(QLatin1Char('='), 0, 0)),
                     kesto::platform::EWPException)
            << line;
    }
    // A line repeated names the same element; ids stay unique afterwards.
    TWPRTFProps props;
    TWPRTFNumberStyleCollection* numbers = props.NumberStyles();
    numbers->SetWPCSS(
        QStringLiteral(
            "NumSty_150=IndentLeft:1;\nNumSty_150=IndentLeft:2;\nOutSty3_7=LevelInGroup:2;"),
        false);
    // NumSty_150 appears twice but counts once, with the later indent of 2. The initial numbering
    // styles are gone, as the text was read without merging.
    ASSERT_EQ(numbers->Count(), 2);
    EXPECT_EQ(numbers->Items(0)->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 2);
    EXPECT_EQ(numbers->Items(1)->Group(), 3);
    EXPECT_EQ(numbers->Items(1)->LevelInGroup(), 2);
    // An empty name is allowed here and receives the next free id: one above the highest, 150, not
    // above the 7 read last.
    EXPECT_EQ(numbers->Add(QString())->id(), 151);
    EXPECT_EQ(numbers->FindNumberStyle(-1, 1), nullptr); // no group 1 any more
}

TEST(StyleSheet, ReadingWithoutMergeRenumbersParagraphs) {
    TestBlock block;
    TWPRTFProps& props = *block.RTFProps();
    BlockDocument doc(block);
    // Registration is what lets the style collection visit the paragraphs of the block.
    props.RegisterDataCollection(&doc);
    TWPRTFStyleCollection* styles = props.ParStyles();
    const int32_t a = styles->Add(QStringLiteral("A"))->id();
    const int32_t b = styles->Add(QStringLiteral("B"))->id();
    const int32_t c = styles->Add(QStringLiteral("C"))->id();
    // Besides the three real ids there is 0 for no style and 4711, which belongs to no style.
    const int32_t styleOf[] = {b, c, a, 0, c, 4711};
    std::vector<TParagraph*> pars;
    for (int32_t s : styleOf) {
        pars.push_back(block.Append(QStringLiteral("x")));
        pars.back()->ASetBaseStyle(s);
    }
    doc.reformats = 0;
    // B is dropped, C and A change places.
    styles->SetWPCSS(QStringLiteral("C=IndentLeft:1;\r\nA=IndentLeft:2;"), false);
    const int32_t newC = styles->GetID(QStringLiteral("C"));
    const int32_t newA = styles->GetID(QStringLiteral("A"));
    EXPECT_EQ(newC, 101);
    EXPECT_EQ(newA, 102);
    // Paragraphs of the dropped B and of the unknown 4711 end up without a style, since their old
    // numbers might now mean something else.
    const int32_t expected[] = {0, newC, newA, 0, newC, 0};
    for (size_t i = 0; i < pars.size(); ++i)
        EXPECT_EQ(pars[i]->Style(), expected[i]) << i;
    EXPECT_GT(doc.reformats, 0);

    // Merging keeps ids and leaves paragraphs alone.
    styles->SetWPCSS(QStringLiteral("A=IndentLeft:5;\r\nD=IndentLeft:6;"), true);
    EXPECT_EQ(styles->GetID(QStringLiteral("A")), newA);
    EXPECT_EQ(styles->GetStyle(newA)->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 5);
    EXPECT_EQ(pars[2]->Style(), newA);
    // doc is destroyed before block, whose properties would otherwise keep a pointer to it.
    props.DetachRTFData(&doc);
}

TEST(StyleSheet, OverwriteParCountsAndClearsWhatTheStyleDefines) {
    TestBlock block;
    TWPRTFProps& props = *block.RTFProps();
    BlockDocument doc(block);
    props.RegisterDataCollection(&doc);
    TWPRTFStyleElement* style = props.ParStyles()->Add(QStringLiteral("Eingerückt"));
    style->TextStyle()->ASet(WPAT_IndentLeft, 720);
    TParagraph* p1 = block.Append(QStringLiteral("eins"));
    TParagraph* p2 = block.Append(QStringLiteral("zwei"));
    TParagraph* other = block.Append(QStringLiteral("drei"));
    // All three get the same indents of their own, so any difference afterwards comes from the
    // style they use.
    for (TParagraph* p : {p1, p2, other}) {
        p->ASet(WPAT_IndentLeft, 100);
        p->ASet(WPAT_IndentRight, 50);
    }
    p1->ASetBaseStyle(style->id());
    p2->ASetBaseStyle(style->id());
    // With false as first argument the paragraphs are counted but left unchanged.
    EXPECT_EQ(style->OverwritePar(false, false), 2);
    EXPECT_EQ(p1->AGetDef(WPAT_IndentLeft, 0), 100);
    // Now the left indent of 100 is removed, as the style defines that attribute, and the
    // inherited 720 shows through. The right indent of 50 stays because the style says nothing
    // about it, and so does the third paragraph, which does not use the style.
    EXPECT_EQ(style->OverwritePar(true, false), 2);
    EXPECT_FALSE(p1->AHasAttrib(WPAT_IndentLeft));
    EXPECT_EQ(p1->AGetDef(WPAT_IndentRight, 0), 50);
    EXPECT_EQ(p1->AGetDefInherited(WPAT_IndentLeft, 0), 720);
    EXPECT_EQ(other->AGetDef(WPAT_IndentLeft, 0), 100);
    props.DetachRTFData(&doc);
    // Without documents nothing is counted.
    EXPECT_EQ(style->OverwritePar(true, true), 0);
}

TEST(StyleSheet, FailedLookupCacheIsEmptied) {
    struct Case {
        const char* what;
        std::function<void(TWPRTFStyleCollection&, TWPRTFProps&)> action;
    };
    // Each action has to make the collection forget names it failed to find; otherwise "Late"
    // would stay unknown although a style now bears it.
    const Case cases[] = {
        {"Add", [](TWPRTFStyleCollection& s, TWPRTFProps&) { s.Add(QStringLiteral("Other")); }},
        {"AddStyle",
         [](TWPRTFStyleCollection& s, TWPRTFProps&) { s.AddStyle(QStringLiteral("Other")); }},
        {"Assign",
         [](TWPRTFStyleCollection& s, TWPRTFProps& p) {
             // "Late" is added to a separate collection, so the Add that empties a cache here is
             // not the one of the collection under test.
             TWPRTFStyleCollection copy(&p);
             copy.Add(QStringLiteral("Late"));
             s.Assign(&copy);
         }},
        {"Clear",
         [](TWPRTFStyleCollection& s, TWPRTFProps&) {
             // NewItem with SetName is used instead of Add, since Add empties the cache itself and
             // would hide whether Clear does.
             s.Clear();
             s.NewItem()->SetName(QStringLiteral("Late"));
         }},
        {"switching off",
         [](TWPRTFStyleCollection& s, TWPRTFProps&) {
             s.Set_OptimizedSearch(false);
             s.Set_OptimizedSearch(true);
         }},
    };
    for (const Case& c : cases) {
        TWPRTFProps props;
        TWPRTFStyleCollection& styles = *props.ParStyles();
        styles.Set_OptimizedSearch(true);
        TWPRTFStyleElement* e = styles.Add(QStringLiteral("Early"));
        // This miss puts "Late" into the cache of failed lookups.
        EXPECT_EQ(styles.FindStyle(QStringLiteral("Late")), nullptr) << c.what;
        // Renamed behind the cache's back: still unknown to it.
        e->SetName(QStringLiteral("Late"));
        EXPECT_EQ(styles.FindStyle(QStringLiteral("Late")), nullptr) << c.what;
        // A failed search leaves 0 as the current id; a successful one leaves the id found, as
        // checked after the action.
        EXPECT_EQ(styles.CurrID(), 0);
        c.action(styles, props);
        TWPRTFStyleElement* found = styles.FindStyle(QStringLiteral("Late"));
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(styles.CurrID(), found->id()) << c.what;
    }
}

TEST(StyleSheet, ListsLevelsAndGroups) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    QStringList list;
    // The list starts with three fixed entries, and an empty name selects the first of them, even
    // when there are no styles.
    EXPECT_EQ(styles->GetStringList(list, true, QString()), 0);
    EXPECT_EQ(list,
              (QStringList{GetEngineMessage(meUndefinedStyle), GetEngineMessage(meEditCurrStyle),
                           GetEngineMessage(meCreateNewStyle)}));
    EXPECT_EQ(list[0], QStringLiteral("<default>"));
    for (const char* n : {"zeta", "Alpha", "beta"})
        styles->Add(QString::fromLatin1(n));
    styles->Add(QString());
    // The position counts the fixed entries: "Alpha" is 3, "beta" 4, "zeta" 5. Case does not
    // matter, the names are sorted and the unnamed style is left out.
    EXPECT_EQ(styles->GetStringList(list, true, QStringLiteral("BETA")), 4);
    EXPECT_EQ(list.mid(3), (QStringList{"Alpha", "beta", "zeta"}));
    // Without the fixed entries an unknown name gives -1. The size of 3 shows that the list is
    // refilled, not extended.
    EXPECT_EQ(styles->GetStringList(list, false, QStringLiteral("gamma")), -1);
    EXPECT_EQ(list.size(), 3);
    // Unlike GetStringList, this keeps the order of the collection.
    styles->AssignNamesTo(list);
    EXPECT_EQ(list, (QStringList{"zeta", "Alpha", "beta"}));

    // Levels: the first style of each level; level 10 does not fit ten levelSlots.
    TWPRTFStyleElement* l0 = styles->Add(QStringLiteral("L0"));
    l0->TextStyle()->ASet(WPAT_NumberLevel, 0);
    TWPRTFStyleElement* l2 = styles->Add(QStringLiteral("L2"));
    l2->TextStyle()->ASet(WPAT_NumberLevel, 2);
    l2->TextStyle()->ASet(WPAT_Number_Group, 3);
    styles->Add(QStringLiteral("L2b"))->TextStyle()->ASet(WPAT_NumberLevel, 2);
    styles->Add(QStringLiteral("L10"))->TextStyle()->ASet(WPAT_NumberLevel, 10);
    // Prefilled with a real pointer, so the null entries counted below prove that unused slots are
    // cleared.
    std::vector<TWPRTFStyleElement*> levelSlots(10, l0);
    // Group 0 accepts styles of any group, which is why L2 with group 3 is found here.
    styles->GetLevelStyles(0, levelSlots);
    EXPECT_EQ(levelSlots[0], styles->GetStyle(QStringLiteral("zeta"))); // level 0 by default
    // L2 comes before L2b, and the first style of a level wins. Two of ten slots are filled, so
    // eight stay null.
    EXPECT_EQ(levelSlots[2], l2);
    EXPECT_EQ(std::count(levelSlots.begin(), levelSlots.end(), nullptr), 8);
    // With group 3 requested, the styles without that group no longer count and slot 0 becomes
    // empty.
    styles->GetLevelStyles(3, levelSlots);
    EXPECT_EQ(levelSlots[2], l2);
    EXPECT_EQ(levelSlots[0], nullptr);

    // Groups: the element of the level, else the one asked for.
    TWPRTFStyleElement* g1 = styles->Add(QStringLiteral("G1"));
    TWPRTFStyleElement* g2 = styles->Add(QStringLiteral("G2"));
    g1->SetGroup(4);
    g1->SetLevelInGroup(1);
    g2->SetGroup(4);
    g2->SetLevelInGroup(2);
    // The id leads to a group and the level picks the member: G1 with level 2 gives G2. Level 7
    // does not exist, so G1 itself answers, as does L0, which has no group. An unknown id gives
    // null.
    EXPECT_EQ(styles->GetTextStyleGroup(g1->id(), 2), g2->TextStyle());
    EXPECT_EQ(styles->GetTextStyleGroup(g1->id(), 7), g1->TextStyle());
    EXPECT_EQ(styles->GetTextStyleGroup(l0->id(), 2), l0->TextStyle());
    EXPECT_EQ(styles->GetTextStyleGroup(9999, 1), nullptr);
}

TEST(StyleSheet, ElementPropertiesClearingAndDeleting) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    TWPRTFStyleElement* a = styles->Add(QStringLiteral("Brief Kopf"));
    TWPRTFStyleElement* keep = styles->Add(QStringLiteral("Bleibt"));
    // The second argument is a user mask. Clearing with 0x1 further down does not match 0x2, so
    // this style survives.
    TWPRTFStyleElement* other = styles->Add(QStringLiteral("Anderer"), 0x2);
    keep->SetLocked({wpClearDoesNotDelete});
    EXPECT_EQ(a->NameNoSpace(), QStringLiteral("Brief_Kopf"));
    a->SetDescription(QStringLiteral("Kopfzeile"));
    EXPECT_EQ(a->Description(), QStringLiteral("Kopfzeile"));
    // An empty text removes the attribute instead of storing an empty one; the next style name
    // behaves alike.
    a->SetDescription(QString());
    EXPECT_FALSE(a->TextStyle()->AHasAttrib(WPAT_ParCaption));
    a->SetNextStyleName(QStringLiteral("Bleibt"));
    EXPECT_EQ(a->NextStyleName(), QStringLiteral("Bleibt"));
    a->SetNextStyleName(QString());
    EXPECT_FALSE(a->TextStyle()->AHasAttrib(WPAT_STYLE_NEXT));
    // The default is kept as one id in the collection, so an element can answer whether it is the
    // default by comparing ids.
    a->SetIsDefault(true);
    EXPECT_EQ(styles->DefaultID(), a->id());
    keep->SetIsDefault(false); // not the default: nothing changes
    EXPECT_EQ(styles->DefaultID(), a->id());
    a->TextStyle()->ASet(WPAT_IndentLeft, 10);
    EXPECT_TRUE(a->GetDisplayName().startsWith(QStringLiteral("Brief Kopf=")));

    // ClearStyles keeps locked styles and styles of other users; the
    // counter goes on.
    styles->ClearStyles(0x1);
    EXPECT_EQ(styles->Count(), 2);
    // The default style was among those deleted, so no id may be left pointing to it.
    EXPECT_EQ(styles->DefaultID(), -1);
    // The three earlier styles took 101 to 103. Numbers of deleted styles are not handed out
    // again, or paragraphs still using them would take on a foreign style.
    EXPECT_EQ(styles->Add(QStringLiteral("Neu"))->id(), 104);
    // This lock on the whole collection stops both ways of clearing, even with the mask for all
    // users.
    styles->FLockMode.insert(wpNeverClearStyles);
    styles->ClearStyles(WPStyleUsedByAll);
    styles->Clear();
    EXPECT_EQ(styles->Count(), 3);
    styles->FLockMode.clear();
    styles->SetSelectedStyle(other);
    styles->DeleteItem(other);
    // Deleting the selected style has to reset the selection, which would otherwise point to a
    // removed element.
    EXPECT_EQ(styles->SelectedStyle(), nullptr);
    EXPECT_EQ(styles->Count(), 2);
    styles->DeleteItem(other); // gone already: nothing happens
    styles->Clear();
    // A full Clear, in contrast to ClearStyles, starts the numbering again at 101.
    EXPECT_EQ(styles->Add(QStringLiteral("X"))->id(), 101);
}

TEST(StyleSheet, CopiesBetweenDocumentsAndEqualStyles) {
    TWPRTFProps from;
    TWPRTFStyleElement* base = from.ParStyles()->Add(QStringLiteral("Grund"));
    base->TextStyle()->ASetFontName(QStringLiteral("Courier New"));
    TWPRTFStyleElement* derived = from.ParStyles()->Add(QStringLiteral("Abgeleitet"));
    derived->TextStyle()->ASetBaseStyle(base->id());
    derived->TextStyle()->ASet(WPAT_IndentLeft, 360);
    derived->SetIsDefault(true);
    derived->SetGroup(2);

    TWPRTFProps to;
    to.ParStyles()->Add(QStringLiteral("Vorhanden"));
    // The base style travels along, as the copy would otherwise refer to an id of another
    // document. With "Vorhanden" that makes three styles. Group and default flag are taken over
    // too.
    const int32_t id = to.ParStyles()->AddCopy(derived);
    TWPRTFStyleElement* copy = to.ParStyles()->GetStyle(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), QStringLiteral("Abgeleitet"));
    EXPECT_EQ(copy->Group(), 2);
    EXPECT_EQ(to.ParStyles()->DefaultID(), id);
    EXPECT_EQ(copy->TextStyle()->ABaseStyleName(), QStringLiteral("Grund"));
    EXPECT_EQ(to.ParStyles()->GetStyle(QStringLiteral("grund"))->TextStyle()->AGetFontName(),
              QStringLiteral("Courier New"));
    EXPECT_EQ(to.ParStyles()->Count(), 3);
    // Again: the namesake answers; a style of this collection its own id.
    EXPECT_EQ(to.ParStyles()->AddCopy(derived), id);
    EXPECT_EQ(to.ParStyles()->AddCopy(copy), id);
    EXPECT_EQ(to.ParStyles()->AddCopy(nullptr), 0);

    // FindEqual: equal attributes among the first indexes.
    TWPRTFStyleCollection* styles = to.ParStyles();
    TWPRTFStyleElement* twin = styles->Add(QStringLiteral("Zwilling"));
    twin->TextStyle()->Assign(copy->TextStyle());
    // The second argument is the highest index to look at and may lie beyond the end. Stopping one
    // before the copy finds nothing.
    EXPECT_EQ(styles->FindEqual(twin, 99), copy);
    EXPECT_EQ(styles->FindEqual(twin, copy->Index() - 1), nullptr);
    EXPECT_EQ(styles->FindEqual(nullptr, 99), nullptr);
}

namespace {
// The hook below is a free function, so it reports its calls through these two globals.
int32_t gHookCalls = 0;
bool gHookClear = false;
int32_t CountingCSSHook(bool clear, TWPRTFProps*, const QString& css) {
    ++gHookCalls;
    gHookClear = clear;
    // Opening braces stand for rules, so "p{} h1{}" gives 2.
    return int32_t(css.count(QLatin1Char('{')));
}
} // namespace

TEST(StyleSheet, CSSTextAndHook) {
    TWPRTFProps props;
    TWPRTFStyleElement* e = props.ParStyles()->Add(QStringLiteral("Brief Kopf"));
    e->TextStyle()->ASet(WPAT_IndentLeft, 1440);
    props.ParStyles()->Add(QString());
    QStringList rules;
    // The unnamed style gives no rule, and the blank in the other name becomes an underscore, as a
    // blank would split a CSS selector.
    props.ParStyles()->GetCSSStringList(rules);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(rules[0].startsWith(QStringLiteral("Brief_Kopf{")));
    EXPECT_TRUE(rules[0].endsWith(QLatin1Char('}')));
    EXPECT_EQ(props.ParStyles()->GetCSS(), rules[0] + QStringLiteral("\r\n"));

    // The hook is global; it is put back at the end so that other tests find it as it was.
    const TWPCSSParserHook saved = CSSParserHook;
    CSSParserHook = nullptr;
    try {
        props.ParStyles()->SetCSS("p{}", false);
        ADD_FAILURE() << "no exception";
    } catch (const kesto::platform::EWPException& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("CSS Support not available"));
    }
    CSSParserHook = &CountingCSSHook;
    // The hook's result is handed back to the caller. Its clear flag is the opposite of the merge
    // argument: false here arrives as true.
    EXPECT_EQ(props.ParStyles()->SetCSS("p{} h1{}", false), 2);
    EXPECT_TRUE(gHookClear);
    props.ParStyles()->SetCSS("p{}", true);
    EXPECT_FALSE(gHookClear);
    EXPECT_EQ(gHookCalls, 2);
    CSSParserHook = saved;
}

TEST(StyleSheet, ElementsKnowTheirIndexAndLeaveWhenFreed) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    TWPRTFStyleElement* a = styles->Add(QStringLiteral("A"));
    TWPRTFStyleElement* b = styles->Add(QStringLiteral("B"));
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(styles->GetTextStyle(b->id()), b->TextStyle()); // cached at index 1
    styles->DeleteItem(a);
    EXPECT_EQ(b->Index(), 0);
    // "B" has moved from index 1 to 0, so the position remembered by the lookup before is outdated
    // and must not be used unchecked.
    EXPECT_EQ(styles->GetTextStyle(b->id()), b->TextStyle());
    // Indexes outside the range give null, below zero as well.
    EXPECT_EQ(styles->Items(1), nullptr);
    EXPECT_EQ(styles->Items(-1), nullptr);
    // Assigning through the generic collection interface copies the styles.
    TWPRTFProps other;
    // The cast selects the overload for the generic base class. The copy keeps the ids, so
    // references by number stay valid.
    other.ParStyles()->Assign(static_cast<const kesto::platform::OwnedCollectionBase&>(*styles));
    ASSERT_EQ(other.ParStyles()->Count(), 1);
    EXPECT_EQ(other.ParStyles()->Items(0)->Name(), QStringLiteral("B"));
    EXPECT_EQ(other.ParStyles()->Items(0)->id(), b->id());
    // Replacing an element copies the other's attributes into it.
    b->TextStyle()->ASet(WPAT_IndentLeft, 99);
    other.ParStyles()->SetItem(0, b);
    EXPECT_EQ(other.ParStyles()->Items(0)->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 99);
}
