/*
 * Exercises the format tables that documents share: fonts, colours, strings, attribute records,
 * styles, attached documents and embedded objects. Adding an entry gives back an index or id that
 * styles and records then store, so many of the tests ask whether such a number keeps its meaning
 * when the tables grow, are reset or are copied. Small helper classes take the place of the
 * surroundings: a document that records what it is told, cache entries with simple keys, objects
 * that count themselves and an environment with adjustable devices. A test that registers a
 * document detaches it before the document goes out of scope, because the tables keep a pointer to
 * it.
 */
#include "engine/model/attr_cache.h"
#include "engine/model/document_link.h"
#include "engine/model/environment_link.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace verbora;

namespace {

// Counts reformat requests and keeps the broadcast messages in the order of arrival, so a test can
// check both number and sequence.
class FakeDocument : public TWPDocumentLink {
public:
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override { ++reformats; }
    void BroadcastToEngines(int Msg) override { messages.push_back(Msg); }
    int reformats = 0;
    std::vector<int> messages;
};

// Gives no hash of its own. One such entry in a cache list forces the list to compare entry by
// entry, which a test below makes use of.
class KeyObject : public TWPCacheObject {
public:
    explicit KeyObject(int k) : key(k) {}
    bool Matches(TWPCacheObject* other) override {
        // An entry of another class makes the cast give null and counts as no match. Lists with
        // mixed entries depend on that.
        auto* o = dynamic_cast<KeyObject*>(other);
        return o && o->key == key;
    }
    int key;
};

// Equal when the keys are; hashes only key / 10, so that keys 1 and 2
// collide and the list must still ask each entry. `tag` tells equal
// entries apart.
class HashedKeyObject : public TWPCacheObject {
public:
    HashedKeyObject(int k, int t = 0) : key(k), tag(t) {}
    bool Matches(TWPCacheObject* other) override {
        auto* o = dynamic_cast<HashedKeyObject*>(other);
        return o && o->key == key;
    }
    // Returning true announces that the hash may be used. The integer division puts keys 1, 2 and
    // 3 into hash 0, key 25 into 2 and key 40 into 4.
    bool KeyHash(uint64_t& hash) const override {
        hash = uint64_t(key / 10);
        return true;
    }
    int key;
    int tag;
};

} // namespace

// Follows the font table through adding, finding, mapping and reading out of range. The expected
// indexes are relative to FontMaxAnz, because the tables already contain fonts when they are
// created.
TEST(FormatTables, FontNames) {
    TWPRTFProps props;
    EXPECT_EQ(props.GetFontName(0), QStringLiteral("Arial"));
    // The default bullet styles brought their fonts; new ones follow them.
    const int first = props.FontMaxAnz();
    bool added = false;
    // A new name goes to the end, so its index equals the number of fonts before the call.
    EXPECT_EQ(props.AddFontName(QStringLiteral("Times New Roman"), &added), first);
    EXPECT_TRUE(added);
    // The search ignores case and the first spelling stays: the entry still reads "Times New
    // Roman" after the lower-case request.
    EXPECT_EQ(props.AddFontName(QStringLiteral("times new roman"), &added), first);
    EXPECT_FALSE(added);
    EXPECT_EQ(props.GetFontName(first), QStringLiteral("Times New Roman"));
    // Alternatives: the first accepted name, trimmed.
    EXPECT_EQ(props.AddFontName(QStringLiteral("  Verdana , Tahoma ")), first + 1);
    EXPECT_EQ(props.GetFontName(first + 1), QStringLiteral("Verdana"));
    // Names the program maps.
    const int sys = props.AddFontName(QStringLiteral("System"));
    const int mt = props.AddFontName(QStringLiteral("ArialMT"));
    // Both requests succeed with an index, but the name read back is the one the program maps them
    // to.
    EXPECT_EQ(props.GetFontName(sys), QStringLiteral("Arial"));
    EXPECT_EQ(props.GetFontName(mt), QStringLiteral("Arial"));
    // Out of range answers neutrally.
    EXPECT_EQ(props.GetFontName(-1), QString());
    EXPECT_EQ(props.GetFontName(99), QString());
    EXPECT_EQ(props.GetFontFamily(99), 0);
    props.SetFontFamily(99, 5); // ignored
    props.SetFontFamily(first, 2);
    EXPECT_EQ(props.GetFontFamily(first), 2);
    // An empty name is not entered, and -1 says so.
    EXPECT_EQ(props.AddFontName(QString()), -1);

    TWPRTFProps other;
    other.Init(QStringLiteral("Calibri"));
    EXPECT_EQ(other.GetFontName(0), QStringLiteral("Calibri"));
    // The default font and the two fonts of the default bullets.
    EXPECT_EQ(other.FontMaxAnz(), 3);
    EXPECT_EQ(other.GetFontName(1), QStringLiteral("Wingdings"));
    EXPECT_EQ(other.GetFontName(2), QStringLiteral("Symbol"));
}

TEST(FormatTables, PreselectedFonts) {
    TWPRTFProps props;
    const int comic = props.AddFontName(QStringLiteral("Comic Sans MS"));
    // The list arrives after a font has already been added. Renaming the entry instead of removing
    // it keeps indexes stored in existing styles usable.
    props.SetPreselectedFonts({QStringLiteral("Arial")});
    // Fonts outside the list are renamed; their indexes stay.
    EXPECT_EQ(props.GetFontName(comic), QStringLiteral("Arial"));
    // The only entry accepts every name.
    EXPECT_EQ(props.AddFontName(QStringLiteral(" Garamond , Times ")), 0);

    TWPRTFProps mapped;
    // An entry with an equals sign is an alias: a request for the left name is answered with the
    // font on the right, here index 0.
    mapped.SetPreselectedFonts({QStringLiteral("Arial"), QStringLiteral("Helvetica=Arial"),
                                QStringLiteral("Courier New")});
    EXPECT_EQ(mapped.AddFontName(QStringLiteral("helvetica")), 0);
    const int courier = mapped.AddFontName(QStringLiteral("courier new"));
    EXPECT_GT(courier, 0);
    EXPECT_EQ(mapped.GetFontName(courier), QStringLiteral("Courier New"));
    // With several fonts in the list, a name outside it is refused. With a list of one font, as
    // above, anything is turned into that font.
    EXPECT_EQ(mapped.AddFontName(QStringLiteral("Wingdings")), -1);
    // The alternatives are tried from left to right. The first is not in the list, the second is,
    // so the index of the second comes back.
    EXPECT_EQ(mapped.AddFontName(QStringLiteral("Wingdings, Courier New")), courier);

    TWPTextStyle s(&mapped);
    s.ASetFontName(QStringLiteral("Wingdings"));
    // The default passed in is 0, so -1 shows that the refused index was really stored in the
    // style and the attribute is not merely absent.
    EXPECT_EQ(s.AGetDef(WPAT_CharFont, 0), -1); // unknown font
}

TEST(FormatTables, SymbolFonts) {
    struct Case {
        const char* name;
        bool symbol;
    };
    // Case does not matter and a suffix may follow, as in "Wingdings 2". The false cases mark the
    // limits: "Symbolic" merely begins like a symbol font, and "My Wingdings" has the name in the
    // wrong place.
    const Case cases[] = {{"Symbol", true},   {"symbol", true},           {"Wingdings 2", true},
                          {"WEBDINGS", true}, {"Textil-Symbole A", true}, {"Symbolic", false},
                          {"Arial", false},   {"My Wingdings", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TWPRTFProps::_FontIsSymbol(QString::fromLatin1(c.name)), c.symbol) << c.name;
    TWPRTFProps props;
    const int w = props.AddFontName(QStringLiteral("Wingdings"));
    EXPECT_TRUE(props.GetFontIsSymbol(w));
    // The flag belongs to the table entry and can be changed afterwards. The name decides just its
    // first value.
    props.SetFontIsSymbol(w, false);
    EXPECT_FALSE(props.GetFontIsSymbol(w));
    // An index without a font answers false.
    EXPECT_FALSE(props.GetFontIsSymbol(42));
}

TEST(FormatTables, DefaultColoursAndAddColor) {
    TWPRTFProps props;
    // The lowest byte of a colour is red, the next green and the third blue, so 0x0000FF at index
    // 1 is red. Black stands at both ends, index 0 and index 15.
    const TColor expected[16] = {0x000000, 0x0000FF, 0x008000, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                 0x800080, 0x000080, 0x00FF00, 0xFFFF00, 0x808000, 0x800000,
                                 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(props.GetColorTable(i), expected[i]) << i;
    EXPECT_EQ(props.BlackColorIndex, 15);
    // Slot 16 exists but holds nothing yet. An unused slot, an index past the end and a negative
    // one give the same neutral answer.
    EXPECT_EQ(props.GetColorTable(16), clNoColor);
    EXPECT_EQ(props.GetColorTable(256), clNoColor);
    EXPECT_EQ(props.GetColorTable(-1), clNoColor);
    EXPECT_EQ(props.ColorTableCount(), 16);

    EXPECT_EQ(props.AddColor(0), 0);
    props.FStandardTextColor = 0x0A0B0C;
    // The standard text colour is treated like black and gets index 0, so it takes no slot of its
    // own.
    EXPECT_EQ(props.AddColor(0x0A0B0C), 0);
    EXPECT_EQ(props.AddColor(0x0000FF), 1);
    EXPECT_EQ(props.AddColor(0x123456), 16);
    EXPECT_EQ(props.AddColor(0x123456), 16);
    // The arguments are red, green and blue. 0x56, 0x34 and 0x12 make 0x123456, which is already
    // at index 16.
    EXPECT_EQ(props.AddColor(uint8_t(0x56), uint8_t(0x34), uint8_t(0x12)), 16);
    // The top byte is dropped before the search, so 0x7F123456 finds the same entry.
    EXPECT_EQ(props.AddBGRColor(0x7F123456), 16);
    EXPECT_EQ(props.AddColor(QStringLiteral("red")), 1);
    EXPECT_EQ(props.AddColor(QStringLiteral("#00ff00")), 8);
    // A name that cannot be understood falls back to index 0 instead of reporting an error.
    EXPECT_EQ(props.AddColor(QStringLiteral("no such colour")), 0);
    EXPECT_EQ(props.GetColorName(1), QStringLiteral("red"));
    // Several calls asked for the same new colour in different forms, yet the table grew by one
    // entry.
    EXPECT_EQ(props.ColorTableCount(), 17);

    // A colour given to an unused slot keeps that slot from being reused.
    props.SetColorTable(40, 0x010203);
    EXPECT_EQ(props.AddColor(0x010203), 40);
    // The colour is new and needs a slot. It may take any free one, but not the one filled by
    // hand.
    EXPECT_NE(props.AddColor(0x040506), 40);
    props.SetColorTable(5000, 0x111111); // outside: ignored
    EXPECT_EQ(props.GetColorTable(5000), clNoColor);
}

TEST(FormatTables, FullColourTableGrowsAndNeverLosesAColour) {
    TWPRTFProps props;
    // Fill indexes 16..255.
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ(props.AddColor(0x100000 + i), 16 + i);
    // This value is the highest index and not the number of entries: 255 stands for the 256 slots
    // from 0 to 255.
    EXPECT_EQ(props.NumPaletteEntries, 255);
    // The next colour gets the next index, the table grows by 100.
    EXPECT_EQ(props.AddColor(0x200000), 256);
    EXPECT_EQ(props.NumPaletteEntries, 355);
    EXPECT_EQ(props.GetColorTable(256), 0x200000);
    EXPECT_EQ(props.AddColor(0x200001), 257);

    TWPTextStyle s(&props);
    // The style stores the index and not the colour. Indexes 0 to 257 are taken at this point, so
    // the new one lies above 255 and has to come back from the attribute without being cut to a
    // byte.
    s.ASetColor(WPAT_CharColor, 0x200002);
    EXPECT_EQ(s.AGetColor(WPAT_CharColor), 0x200002);
}

// Fills the table up to its limit and then checks what happens to a colour that no longer fits.
TEST(FormatTables, ColourTableStopsAtTheHighestIndexARecordCanHold) {
    TWPRTFProps props;
    int last = 0;
    for (int i = 1; i <= TWPRTFProps::MaxPaletteIndex; ++i) {
        // The factor 7 spreads the generated colours and keeps them different from one another, so
        // they take new slots as long as there are any.
        last = props.AddColor(0x010000 + i * 7);
        // Both conditions are needed. The table grows in steps and can reach its full size while
        // free slots remain, so the last index handed out has to be at the limit as well.
        if (props.NumPaletteEntries == TWPRTFProps::MaxPaletteIndex &&
            last == TWPRTFProps::MaxPaletteIndex)
            break;
    }
    ASSERT_EQ(props.NumPaletteEntries, TWPRTFProps::MaxPaletteIndex);
    ASSERT_EQ(last, TWPRTFProps::MaxPaletteIndex);
    // Beyond the cap the nearest colour in the table stands in.
    const int pure = props.AddColor(0x0000FF);
    EXPECT_EQ(pure, 1); // red was there from the start
    // Differs from red by one step in one channel. Being full, the table hands out an existing
    // index, and the colour behind it is the red entry's.
    const int near = props.AddColor(0x0000FE);
    EXPECT_EQ(props.GetColorTable(near), 0x0000FF);
    // The failed attempt to add a colour must not have enlarged the table either.
    EXPECT_EQ(props.NumPaletteEntries, TWPRTFProps::MaxPaletteIndex);
}

TEST(FormatTables, StringStore) {
    TWPRTFProps props;
    // Number 0 is reserved for the empty text, and in the other direction 0 and unknown numbers
    // give an empty string.
    EXPECT_EQ(props.AStringToNumber(QString()), 0);
    const int32_t teil = props.AStringToNumber(QStringLiteral("Teil "));
    EXPECT_GT(teil, 0);
    // Texts that differ only in case stay apart.
    const int32_t upper = props.AStringToNumber(QStringLiteral("TEIL "));
    // Font names are compared without regard to case, but stored texts have to come back exactly
    // as they were given.
    EXPECT_NE(upper, teil);
    EXPECT_EQ(props.ANumberToString(teil), QStringLiteral("Teil "));
    EXPECT_EQ(props.ANumberToString(upper), QStringLiteral("TEIL "));
    EXPECT_EQ(props.AStringToNumber(QStringLiteral("Teil ")), teil);

    QString withNul = QStringLiteral("a");
    // A text with a zero character in the middle. It comes back whole only if the store goes by
    // the length and does not stop at the zero.
    withNul.append(QChar(0)).append(QStringLiteral("b"));
    const int32_t n = props.AStringToNumber(withNul);
    EXPECT_EQ(props.ANumberToString(n), withNul);

    EXPECT_EQ(props.ANumberToString(0), QString());
    EXPECT_EQ(props.ANumberToString(-3), QString());
    EXPECT_EQ(props.ANumberToString(9999), QString());
    // The byte E4 is the letter ä in the Western single-byte code page. The text is stored as
    // Unicode, and reading it back as bytes has to give the original byte again.
    const int32_t ae = props.AAnsiStringToNumber(QByteArray("\xE4rger"));
    EXPECT_EQ(props.ANumberToString(ae), QStringLiteral("ärger"));
    EXPECT_EQ(props.ANumberToAnsiString(ae), QByteArray("\xE4rger"));
}

TEST(FormatTables, DocumentSlots) {
    TWPRTFProps props;
    std::vector<std::unique_ptr<FakeDocument>> docs;
    for (int i = 0; i < 32; ++i)
        docs.push_back(std::make_unique<FakeDocument>());
    // Document i gets bit i as its mark, so a single integer can name a set of documents. The 31
    // documents here use bits 0 to 30.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(props.RegisterDataCollection(docs[i].get()), 1u << i);
    EXPECT_EQ(props.RegisterDataCollection(docs[5].get()), 1u << 5); // already there
    // No bit is left for this document. The answer 0 means that it has no mark, but it is attached
    // all the same, as the count of 32 shows.
    EXPECT_EQ(props.RegisterDataCollection(docs[31].get()), 0u);     // attached without a slot
    EXPECT_EQ(props.AttachedRTFDataCount(), 32);
    props.DetachRTFData(docs[3].get());
    EXPECT_EQ(props.AttachedRTFDataCount(), 31);
    // The bit freed by the detach is handed out again: document 3 gets 8 for the second time.
    EXPECT_EQ(props.RegisterDataCollection(docs[3].get()), 1u << 3);

    props.ReformatAll();
    props.BroadcastToEngines(1042);
    EXPECT_EQ(docs[0]->reformats, 1);
    // ReformatAll both calls the document directly and sends a broadcast, so its message stands in
    // front of the one sent explicitly.
    EXPECT_EQ(docs[0]->messages, (std::vector<int>{WPBROADCAST_REFORMAT, 1042}));
    EXPECT_EQ(props.AttachedRTFData(99), nullptr);
    // The documents are declared after the tables and are destroyed before them. Detaching first
    // leaves no pointers to dead documents behind.
    for (auto& d : docs)
        props.DetachRTFData(d.get());
}

// Assign replaces the tables as a whole, which would give a new meaning to indexes that an
// attached document has stored. The test tries it with a document attached, checks that nothing
// moved, and repeats it without one.
TEST(FormatTables, AssignCopiesTablesOnlyWithoutAttachedDocuments) {
    TWPRTFProps source;
    const int courier = source.AddFontName(QStringLiteral("Courier New"));
    source.AddColor(0x123456);
    const int32_t str = source.AStringToNumber(QStringLiteral("Kapitel"));
    source.ParStyles()->Add(QStringLiteral("Normal"))->TextStyle()->ASet(17, 5);
    // Style ids start at 101, so this makes the second style depend on the first, "Normal".
    source.ParStyles()->Add(QStringLiteral("Zitat"))->TextStyle()->ASetBaseStyle(101);

    TWPRTFProps target;
    const int times = target.AddFontName(QStringLiteral("Times New Roman"));
    const int32_t eigen = target.AStringToNumber(QStringLiteral("eigen"));
    TWPCharAttr rec;
    rec.SetCode(3, 1200);
    // Index 0 is the empty record that a cache starts with, which is why the first real record
    // gets 1.
    ASSERT_EQ(target.Attributes()->GetIndex(rec), 1);

    // With a document attached, nothing may change: its indexes point here.
    FakeDocument doc;
    target.RegisterDataCollection(&doc);
    const int32_t stateBefore = target.FStateID;
    try {
        // Has to throw before the first table is touched. The checks after the handler look at
        // font, string, records and state number for a half-finished copy.
        target.Assign(&source);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(target.GetFontName(times), QStringLiteral("Times New Roman"));
    EXPECT_EQ(target.ANumberToString(eigen), QStringLiteral("eigen"));
    EXPECT_EQ(target.Attributes()->CacheCount(), 2);
    EXPECT_EQ(target.FStateID, stateBefore);
    target.DetachRTFData(&doc);

    target.Assign(&source);
    // The index was given out by the source. It has to name the same font in the target, or copied
    // styles would point at the wrong one.
    EXPECT_EQ(target.GetFontName(courier), QStringLiteral("Courier New"));
    EXPECT_EQ(target.GetColorTable(16), 0x123456);
    EXPECT_EQ(target.ANumberToString(str), QStringLiteral("Kapitel"));
    EXPECT_EQ(target.Attributes()->CacheCount(), 1); // cleared
    // A new state number tells anything that kept results from these tables that they are out of
    // date.
    EXPECT_NE(target.FStateID, stateBefore);
    ASSERT_EQ(target.ParStyles()->Count(), 2);
    // The copied style finds its base by id among the target's own styles, so ids have to survive
    // the copy.
    EXPECT_EQ(target.ParStyles()->Items(1)->TextStyle()->ABaseStyleName(),
              QStringLiteral("Normal"));
    EXPECT_EQ(target.ParStyles()->Items(0)->TextStyle()->AGetDef(17, 0), 5);
}

TEST(FormatTables, InitResetsFontsAndColoursOnly) {
    TWPRTFProps props;
    props.AddFontName(QStringLiteral("Courier New"));
    props.AddColor(0x123456);
    // The string is entered before the reset, and its number has to remain valid afterwards,
    // unlike the added font and colour.
    const int32_t s = props.AStringToNumber(QStringLiteral("bleibt"));
    const int32_t before = props.FStateID;
    props.Init(QStringLiteral("Verdana"));
    EXPECT_EQ(props.FontMaxAnz(), 3); // with the fonts of the default bullets
    EXPECT_EQ(props.GetFontName(0), QStringLiteral("Verdana"));
    EXPECT_EQ(props.GetColorTable(16), clNoColor);
    EXPECT_EQ(props.ANumberToString(s), QStringLiteral("bleibt"));
    EXPECT_GT(props.FStateID, before);

    // Locked tables keep their fonts.
    props.FLocked = true;
    const int courier = props.AddFontName(QStringLiteral("Courier New"));
    props.Init();
    EXPECT_EQ(props.GetFontName(courier), QStringLiteral("Courier New"));
}

TEST(FormatTables, CacheList) {
    TWPCacheList list;
    // A null entry is ignored and leaves the list empty.
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 0);
    list.Add(std::make_unique<KeyObject>(1));
    list.Add(std::make_unique<KeyObject>(2));
    // New entries receive rising usage numbers, so the number tells which entry was used last.
    EXPECT_EQ(list.FItems[0]->FUsedLast, 1);
    EXPECT_EQ(list.FItems[1]->FUsedLast, 2);
    // The search keys live on the stack and are just compared. The list owns the entries that were
    // moved into it, not these.
    KeyObject key1(1), key3(3);
    TWPCacheObject* hit = list.Lookup(&key1);
    ASSERT_EQ(hit, list.FItems[0].get());
    // Two entries used up the numbers 1 and 2, so the first hit gives the entry number 3.
    EXPECT_EQ(hit->FUsedLast, 3); // refreshed
    EXPECT_EQ(list.Lookup(&key3), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FormatTables, CacheListUsageRisesOnEveryHit) {
    TWPCacheList list;
    list.Add(std::make_unique<KeyObject>(1));
    KeyObject key(1);
    // The entry already holds the newest number; a hit still raises it.
    EXPECT_EQ(list.Lookup(&key)->FUsedLast, 2);
    EXPECT_EQ(list.Lookup(&key)->FUsedLast, 3);
    // The list remembers the last number handed out: one for the insertion and two for the hits.
    EXPECT_EQ(list.FUsageNr, 3);
}

// A lookup by hash has to give the same result as comparing the entries from front to back. The
// tag shows which one of several equal entries was found.
TEST(FormatTables, CacheListFindsHashedEntriesInListOrder) {
    struct Case {
        std::vector<std::pair<int, int>> entries; // key, tag
        int request;
        int foundTag; // -1: not found
        bool addUnhashed;
    };
    const Case cases[] = {
        {{{1, 0}, {2, 1}, {1, 2}}, 1, 0, false}, // first equal entry wins
        {{{1, 0}, {2, 1}, {1, 2}}, 2, 1, false}, // same bucket, other key
        {{{1, 0}, {2, 1}}, 3, -1, false},        // same bucket, no match
        {{{1, 0}, {25, 1}}, 25, 1, false},       // other bucket
        {{{1, 0}}, 40, -1, false},               // empty bucket
        {{{2, 0}, {1, 1}, {2, 2}}, 2, 0, true},  // scan while unhashed ones exist
        {{{1, 0}, {1, 1}}, 1, 0, true},
    };
    for (const Case& c : cases) {
        TWPCacheList list;
        for (const auto& [key, tag] : c.entries)
            list.Add(std::make_unique<HashedKeyObject>(key, tag));
        // The key matches no request. The entry is there because it has no hash, which makes the
        // quick search incomplete and a scan necessary.
        if (c.addUnhashed) list.Add(std::make_unique<KeyObject>(99));
        HashedKeyObject request(c.request);
        const int before = list.FUsageNr;
        auto* hit = dynamic_cast<HashedKeyObject*>(list.Lookup(&request));
        if (c.foundTag < 0) {
            EXPECT_EQ(hit, nullptr) << c.request;
            // A failed search consumes no usage number.
            EXPECT_EQ(list.FUsageNr, before);
            continue;
        }
        ASSERT_NE(hit, nullptr) << c.request;
        EXPECT_EQ(hit->tag, c.foundTag) << c.request;
        EXPECT_EQ(hit->FUsedLast, before + 1);
        list.Clear();
        // Clear has to empty the hash index together with the entries, otherwise this search would
        // follow a pointer to a deleted object.
        EXPECT_EQ(list.Lookup(&request), nullptr);
    }
}

TEST(StyleCollection, IdsNamesAndLookups) {
    TWPRTFProps props;
    FakeDocument doc;
    props.RegisterDataCollection(&doc);
    TWPRTFStyleCollection* styles = props.ParStyles();
    // The name is split at the blank: "heading" becomes the lower-case name and "1" the class
    // name.
    TWPRTFStyleElement* heading = styles->Add(QStringLiteral("Heading 1"));
    TWPRTFStyleElement* intro = styles->Add(QStringLiteral(".Intro"));
    TWPRTFStyleElement* body = styles->Add(QStringLiteral("Body"));
    TWPRTFStyleElement* pBody = styles->Add(QStringLiteral("p.body"));
    EXPECT_EQ(heading->id(), 101);
    EXPECT_EQ(intro->id(), 102);
    // One message arrived per added style, and nothing else was sent.
    EXPECT_EQ(doc.messages, (std::vector<int>(4, WPBROADCAST_STYLES_CHANGED)));
    EXPECT_EQ(heading->LowercaseName(), QStringLiteral("heading"));
    EXPECT_EQ(heading->CSSClassName(), QStringLiteral("1"));
    EXPECT_EQ(intro->LowercaseName(), QStringLiteral("intro"));
    // A name with a dot inside is kept whole, whereas a leading dot, as in ".Intro", is removed.
    EXPECT_EQ(pBody->LowercaseName(), QStringLiteral("p.body"));

    struct Case {
        const char* name;
        const char* cls;
        TWPRTFStyleElement* expected;
    };
    // The class argument is tried first: "Body" with "p" finds "p.body" and not "Body". There is
    // no "div.body", so "BODY" with "div" falls back to the plain name. An empty name finds
    // nothing.
    const Case cases[] = {
        {"Heading 1", "", heading}, {"heading 1", "", heading}, {".Intro", "", intro},
        {"intro", "", intro},       {"Body", "p", pBody},       {"Body", "", body},
        {"BODY", "div", body},      {"Nothing", "", nullptr},   {"", "", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(styles->FindStyle(QString::fromLatin1(c.name), QString::fromLatin1(c.cls)),
                  c.expected)
            << c.name << "/" << c.cls;
    // The last search in the table above found nothing, and no style is current after it.
    EXPECT_EQ(styles->CurrID(), 0);

    // The same name gives the same element.
    EXPECT_EQ(styles->Add(QStringLiteral("  Body ")), body);
    EXPECT_EQ(styles->GetStyle(QStringLiteral("BODY")), body);
    EXPECT_EQ(styles->GetID(QStringLiteral("body")), body->id());
    EXPECT_EQ(styles->GetID(body->TextStyle()), body->id());
    // The name comes back as it was entered, including the dot that the lower-case form lacks.
    EXPECT_EQ(styles->GetStyleName(102), QStringLiteral(".Intro"));
    EXPECT_EQ(styles->GetTextStyle(103), body->TextStyle());
    EXPECT_EQ(styles->GetTextStyle(999), nullptr);
    props.DetachRTFData(&doc);
}

TEST(StyleCollection, FailedLookupCacheIsEmptiedByAdd) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    // With this option on, names that were not found are remembered. The order matters: the failed
    // search for "Later" has to come before the style is added.
    styles->Set_OptimizedSearch(true);
    EXPECT_EQ(styles->FindStyle(QStringLiteral("Later")), nullptr);
    // AddStyle answers with success or failure and leaves the new style selected, so the element
    // is fetched through the selection and only on success.
    TWPRTFStyleElement* later =
        styles->AddStyle(QStringLiteral("Later")) ? styles->SelectedStyle() : nullptr;
    ASSERT_NE(later, nullptr);
    // Would still give null if adding a style left the remembered failures in place.
    EXPECT_EQ(styles->FindStyle(QStringLiteral("Later")), later);
    EXPECT_EQ(styles->FindStyle(QStringLiteral("Missing")), nullptr);
    styles->Set_OptimizedSearch(false);
    EXPECT_EQ(styles->FindStyle(QStringLiteral("Missing")), nullptr);
}

TEST(StyleCollection, IntegrityOfBaseStyleChains) {
    TWPRTFProps props;
    TWPRTFStyleCollection* styles = props.ParStyles();
    TWPRTFStyleElement* a = styles->Add(QStringLiteral("A"));
    TWPRTFStyleElement* b = styles->Add(QStringLiteral("B"));
    TWPRTFStyleElement* c = styles->Add(QStringLiteral("C"));
    // Builds the chain C to B to A, with A at the end as the style without a base.
    b->TextStyle()->ASetBaseStyle(a->id());
    c->TextStyle()->ASetBaseStyle(b->id());
    TWPTextStyle par(&props);
    // The value 0 means no style and cannot be part of a circle.
    EXPECT_EQ(styles->CheckStyleIntegrity(&par, 0), wpStyleOk);
    EXPECT_EQ(styles->CheckStyleIntegrity(&par, c->id()), wpStyleOk);
    EXPECT_EQ(styles->CheckStyleIntegrity(&par, 4711), wpStyleUnknown);
    // The shortest circle is a style based on itself.
    EXPECT_EQ(styles->CheckStyleIntegrity(a->TextStyle(), a->id()), wpStyleCircularReference);
    // A taking C would close A <- B <- C <- A.
    EXPECT_EQ(styles->CheckStyleIntegrity(a->TextStyle(), c->id()), wpStyleCircularReference);
    // Setting the base by name runs the check and refuses a circle, so the style keeps 0. The call
    // with an id just below writes the value unchecked.
    a->TextStyle()->SetABaseStyleName(QStringLiteral("C"));
    EXPECT_EQ(a->TextStyle()->Style(), 0);
    // A loop made behind the check's back still ends every walk.
    a->TextStyle()->ASetBaseStyle(c->id());
    EXPECT_EQ(styles->CheckStyleIntegrity(&par, c->id()), wpStyleCircularReference);
    int32_t v = 0;
    // None of the three styles has the attribute, so the search would go round the circle without
    // end if it did not stop by itself. The three calls cover the different ways of inheriting a
    // value.
    EXPECT_FALSE(c->TextStyle()->AGetInherited(17, v));
    EXPECT_EQ(c->TextStyle()->AGetDefOrStyle(17, -7), -7);
    EXPECT_EQ(c->TextStyle()->AGetFlagInherited(90, 1), tsIgnore);
}

TEST(FormatTables, ParagraphBackgroundColour) {
    TWPRTFProps props;
    // These are indexes into the default colours: index 4 is 0x00FFFF and index 3 is 0xFF0000.
    const int yellow = 4, blue = 3;
    struct Case {
        const char* what;
        int bg, fg, percent, type; // -1: code absent
        TColor override;
        TColor result;
        int alpha;
    };
    // The percentage becomes an alpha value from 0 to 255 with the fraction cut off: 50 % of 255
    // is 127.5 and gives 127, 20 % gives 51 and 30 % gives 76. Without background, shading or
    // override the result is white with alpha 0, that is, nothing to paint.
    const Case cases[] = {
        {"nothing set", -1, -1, -1, -1, clNoColor, 0xFFFFFF, 0},
        {"background only", yellow, -1, -1, -1, clNoColor, 0x00FFFF, 255},
        {"background with 50 %", yellow, -1, 50, -1, clNoColor, 0x00FFFF, 127},
        {"shading colour at 20 %", -1, blue, 20, -1, clNoColor, 0xFF0000, 51},
        {"shading 0 % shows the background", yellow, blue, 0, 0, clNoColor, 0x00FFFF, 0},
        {"type 2 without percentage", yellow, -1, -1, 2, clNoColor, 0xFFFFFF, 0},
        {"type 2 with percentage counts as 0", yellow, -1, 30, 2, clNoColor, 0x00FFFF, 76},
        {"background equal to shading colour is none", blue, blue, -1, -1, clNoColor, 0xFF0000,
         255},
        {"override wins", yellow, -1, -1, -1, 0x112233, 0x112233, 255},
        {"override on an empty paragraph", -1, -1, -1, -1, 0x112233, 0x112233, 255},
    };
    for (const Case& c : cases) {
        TWPTextStyle par(&props);
        // Codes marked -1 are left out altogether. An absent percentage and a percentage of 0 lead
        // to different results, so the two must not be mixed up.
        if (c.bg >= 0) par.ASet(WPAT_BGColor, c.bg);
        if (c.fg >= 0) par.ASet(WPAT_FGColor, c.fg);
        if (c.percent >= 0) par.ASet(WPAT_ShadingValue, c.percent);
        if (c.type >= 0) par.ASet(WPAT_ShadingType, c.type);
        // Starts at a value no case expects, so a call that forgets to set the alpha is noticed.
        int alpha = -1, type = -1;
        TColor background = 0;
        EXPECT_EQ(props.AParColor(&par, c.override, alpha, type, background), c.result) << c.what;
        EXPECT_EQ(alpha, c.alpha) << c.what;
    }
}

TEST(FormatTables, FontCharsetListForAWriter) {
    TWPRTFProps props;
    // The default styles bring fonts of their own. Clearing them leaves the list to the records
    // and the one style made here.
    props.ParStyles()->ClearStyles(WPStyleUsedByAll);
    props.NumberStyles()->ClearStyles();
    TWPAttrCache* cache = props.Attributes();
    const int times = props.AddFontName(QStringLiteral("Times New Roman"));
    TWPCharAttr arial, timesGreek, noFont;
    arial.SetCode(WPAT_CharFont, 0);
    timesGreek.SetCode(WPAT_CharFont, times);
    timesGreek.SetCode(WPAT_CharCharset, 161);
    noFont.SetCode(WPAT_CharFontSize, 1200);
    const int iArial = cache->GetIndex(arial);
    const int iGreek = cache->GetIndex(timesGreek);
    const int iNone = cache->GetIndex(noFont);
    TWPRTFStyleElement* style = props.ParStyles()->Add(QStringLiteral("Code"));
    style->TextStyle()->ASetFontName(QStringLiteral("Courier New"));

    kesto::platform::StringList names;
    // One element short on purpose. The map needs room for one more than the number of records,
    // and the exact number has to be rejected.
    std::vector<int32_t> tooSmall(size_t(cache->CacheCount()));
    try {
        cache->GetFontCharsetList(nullptr, &names, 0, tooSmall);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Wrong parameters for GetFontCharsetList!"));
    }
    // The filler -7 is neither an index nor the mark for "no font", so entries that were never
    // written can be recognised.
    std::vector<int32_t> map(size_t(cache->CacheCount()) + 1, -7);
    EXPECT_THROW(cache->GetFontCharsetList(nullptr, nullptr, 0, map), EWPException);

    FakeDocument doc;
    cache->GetFontCharsetList(&doc, &names, 0, map);
    // The default pair first, then what the records and styles use.
    ASSERT_GE(names.Count(), 3);
    EXPECT_EQ(names.Strings(0), QStringLiteral("Arial"));
    // The number stored beside a name is its charset. The list therefore holds pairs, and the same
    // font can appear with different charsets.
    EXPECT_EQ(names.IntObject(0), 1);
    EXPECT_EQ(map[size_t(iArial)], 0);
    // The map translates a record's index into a position in the list, where name and charset are
    // found together.
    EXPECT_EQ(names.Strings(map[size_t(iGreek)]), QStringLiteral("Times New Roman"));
    EXPECT_EQ(names.IntObject(map[size_t(iGreek)]), 161);
    // This record sets a size and no font, so there is nothing to point to.
    EXPECT_EQ(map[size_t(iNone)], -1);
    // No attribute record uses this font. It has to be collected from the style.
    EXPECT_GE(names.IndexOf(QStringLiteral("Courier New")), 0);

    // Names only: one entry per used font name, no map.
    std::vector<int32_t> untouched(map.size(), -7);
    // The list still holds the names of the first call when it is passed in again. A count of one
    // below also shows that the second call does not append to them.
    cache->GetFontCharsetList(&doc, &names, 1 | 2, untouched);
    EXPECT_EQ(untouched[size_t(iGreek)], -7);
    int timesEntries = 0;
    for (int i = 0; i < names.Count(); ++i)
        if (names.Strings(i) == QStringLiteral("Times New Roman")) ++timesEntries;
    EXPECT_EQ(timesEntries, 1);
}

namespace {
// Raises a counter when created and lowers it when destroyed, so a test sees whether the tables
// really freed an object. The flag decides if the object agrees to be freed.
class CountedObject : public TWPObject {
public:
    explicit CountedObject(int* alive, bool mayFree)
        : TWPObject(nullptr), FAlive(alive), FMayFree(mayFree) {
        ++*FAlive;
    }
    ~CountedObject() override { --*FAlive; }
    bool MayFree() override { return FMayFree; }

private:
    int* FAlive;
    bool FMayFree;
};
} // namespace

TEST(FormatTables, KeepAndFreeEmbeddedObjects) {
    int alive = 0;
    // Created outside the inner block, because this object refuses to be freed and has to outlive
    // the tables.
    auto* kept = new CountedObject(&alive, false);
    {
        TWPRTFProps props;
        auto* a = new CountedObject(&alive, true);
        props.AddReferencedObject(a);
        // Entering the same pointer twice would make the tables delete it twice. The count of 2
        // below stands for a and the refusing object.
        props.AddReferencedObject(a); // once only
        props.AddReferencedObject(kept);
        EXPECT_EQ(props.ReferencedObjectCount(), 2);
        EXPECT_TRUE(props.VerifyWPObject(a));
        EXPECT_EQ(a->OwnedBy(), &props);
        props.FLocked = true;
        props.ClearAllWPObjects(); // locked: nothing happens
        EXPECT_EQ(props.ReferencedObjectCount(), 2);
        props.FLocked = false;
        props.ClearAllWPObjects();
        EXPECT_EQ(props.ReferencedObjectCount(), 0);
        EXPECT_EQ(alive, 1); // the one that refused lives on, without owner
        // The owner has to be cleared, since the object lives longer than the tables it belonged
        // to.
        EXPECT_EQ(kept->OwnedBy(), nullptr);
        auto* b = new CountedObject(&alive, true);
        props.AddReferencedObject(b);
        // The refusing object and b are alive here. The end of the block frees b through the
        // tables and brings the count back to 1.
        EXPECT_EQ(alive, 2);
    } // the tables free what they still own
    EXPECT_EQ(alive, 1);
    delete kept;
    EXPECT_EQ(alive, 0);
}

// Moves styles between tables in two ways, as style sheet text and by handing over the collection.
TEST(FormatTables, StyleSheetTextAndCollectionCopies) {
    TWPRTFProps a, b;
    a.ParStyles()->Add(QStringLiteral("Zitat"))->TextStyle()->ASet(WPAT_IndentLeft, 720);
    const QStringList lines = a.StylesheetWPCSS();
    ASSERT_FALSE(lines.isEmpty());
    b.SetStylesheetWPCSS(lines);
    ASSERT_NE(b.ParStyles()->GetStyle(QStringLiteral("Zitat")), nullptr);
    EXPECT_EQ(
        b.ParStyles()->GetStyle(QStringLiteral("Zitat"))->TextStyle()->AGetDef(WPAT_IndentLeft, 0),
        720);
    // Writing the text again from the second tables gives identical lines, so reading lost nothing
    // and added nothing.
    EXPECT_EQ(b.StylesheetWPCSS(), lines);

    TWPRTFProps c;
    c.SetParStyles(a.ParStyles());
    EXPECT_NE(c.ParStyles()->GetStyle(QStringLiteral("Zitat")), nullptr);
    c.SetNumberStyles(a.NumberStyles());
    EXPECT_EQ(c.NumberStyles()->Count(), a.NumberStyles()->Count());
}

namespace {
// The four resolutions are all different, so a result reveals which one was read. The devices are
// null until a test sets them.
class TestEnvironment : public TWPEnvironmentLink {
public:
    bool PrintJobInProgress() const override { return printing; }
    bool PrintAllColorsBlack() const override { return allBlack; }
    int32_t ScreenResolutionX() override { return 120; }
    int32_t ScreenResolutionY() override { return 100; }
    int32_t PrinterResolutionX() override { return 300; }
    int32_t PrinterResolutionY() override { return 600; }
    kesto::platform::MeasureDevice* ScreenReference() override { return screen; }
    kesto::platform::MeasureDevice* PrinterReference() override { return printer; }
    kesto::platform::MeasureDevice* screen = nullptr;
    kesto::platform::MeasureDevice* printer = nullptr;
    bool printing = false;
    bool allBlack = false;
};
} // namespace

TEST(FormatTables, EnvironmentDecidesPrintColoursAndResolution) {
    TestEnvironment env;
    TWPRTFProps props(&env);
    EXPECT_EQ(props.Enviroment(), &env);
    // The resolution is already taken over while the tables are constructed, separately for the
    // two axes.
    EXPECT_EQ(props.FXPixelsPerInchCache, 120);
    EXPECT_EQ(props.FYPixelsPerInchCache, 100);
    props.UpdatePixelsPerInch(true); // always the fixed screen resolution
    EXPECT_EQ(props.FXPixelsPerInchCache, 96);
    props.FFormatToPrinter = true;
    props.UpdatePixelsPerInch(false); // the printer's larger resolution, both axes
    // The printer has 300 across and 600 down. The larger value is used for both axes, which keeps
    // the layout free of distortion.
    EXPECT_EQ(props.FXPixelsPerInchCache, 600);
    EXPECT_EQ(props.FYPixelsPerInchCache, 600);

    struct Case {
        bool printing, allBlack;
        int index;
        TColor expected;
    };
    // Colours turn black only when printing is in progress and the option is set. White stays
    // white, so that light areas do not become solid black, and an unused slot keeps its neutral
    // answer.
    const Case cases[] = {
        {false, true, 3, 0xFF0000}, {true, false, 3, 0xFF0000}, {true, true, 3, 0},
        {true, true, 12, 0xFFFFFF}, {true, true, 0, 0},         {true, true, 99, clNoColor},
    };
    for (const Case& c : cases) {
        // The flags change while the tables stay the same, so the environment has to be asked on
        // each read and not once at the start.
        env.printing = c.printing;
        env.allBlack = c.allBlack;
        EXPECT_EQ(props.NowPrinting(), c.printing);
        EXPECT_EQ(props.GetColorTable(c.index), c.expected) << c.index << c.printing << c.allBlack;
    }
    // Tables without an environment of their own use the global one.
    TWPRTFProps plain;
    EXPECT_EQ(plain.Enviroment(), WPGlobalEnvironmentLink());
}

TEST(FormatTables, RefCanvasIsTheDeviceLayoutMeasuresOn) {
    using kesto::platform::FixedMetricMeasureDevice;
    using kesto::platform::MeasureDevice;
    FixedMetricMeasureDevice screen, printer, special;
    TestEnvironment env;
    env.screen = &screen;
    env.printer = &printer;
    enum Expect { Screen, Printer, Special, Own, None };
    struct Case {
        bool special, toPrinter, alwaysScreenRes, withEnvironmentDevices;
        Expect expected;
    };
    // Shows the order of precedence: the special device wins, then the printer if layout follows
    // it, then the tables' own device for the fixed resolution, and last the screen. A missing
    // printer gives null, and no own device is made in its place.
    const Case cases[] = {
        {false, false, false, true, Screen}, {false, true, false, true, Printer},
        {false, true, true, true, Printer},  {false, false, true, true, Own},
        {true, true, true, true, Special},   {true, false, false, false, Special},
        {false, false, false, false, None},  {false, true, false, false, None},
        {false, false, true, false, Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.special << c.toPrinter << c.alwaysScreenRes << c.withEnvironmentDevices);
        env.screen = c.withEnvironmentDevices ? &screen : nullptr;
        env.printer = c.withEnvironmentDevices ? &printer : nullptr;
        // New tables for each case, because a device they made for themselves is kept and would
        // otherwise carry over.
        TWPRTFProps props(&env);
        props._SpecialRefCanvas = c.special ? &special : nullptr;
        props.FFormatToPrinter = c.toPrinter;
        props.FWPFAlwaysFormatWithScreenRes = c.alwaysScreenRes;
        MeasureDevice* device = props.RefCanvas();
        switch (c.expected) {
        case Screen:
            EXPECT_EQ(device, &screen);
            break;
        case Printer:
            EXPECT_EQ(device, &printer);
            break;
        case Special:
            EXPECT_EQ(device, &special);
            break;
        case None:
            EXPECT_EQ(device, nullptr);
            break;
        case Own:
            // A device of the tables at the fixed screen resolution, kept.
            ASSERT_NE(device, nullptr);
            EXPECT_NE(device, &screen);
            EXPECT_EQ(device->dpiX(), WPScreenResolution());
            EXPECT_EQ(device->dpiY(), WPScreenResolution());
            // The second request has to give the same pointer, so that measurements taken on the
            // device remain comparable.
            EXPECT_EQ(props.RefCanvas(), device);
            break;
        }
    }
}
