/*
 * Exercises a string list that pairs each entry with an optional object and can keep itself
 * sorted. The tests build lists through the public calls, then compare the whole content, the
 * attached objects or the error message. They cover positional editing, sorted search and
 * duplicates, object ownership, name=value lines, and conversion to and from delimited and
 * multi-line text. Several settings interact: sorting decides which edits are allowed and whether
 * the duplicate rule applies, and case sensitivity changes both order and matching. The last tests
 * check that bulk changes report once and follow the target's own rules.
 */
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

using namespace kesto::platform;

// GoogleTest finds this by argument-dependent lookup, so it sits in the global namespace beside
// QString. It makes failed comparisons show readable text.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds an unsorted list with default settings, keeping the order and duplicates of its
// arguments.
StringList Lines(std::initializer_list<const char16_t*> items) {
    StringList list;
    for (const char16_t* s : items)
        list.Add(QString::fromUtf16(s));
    return list;
}

// Copies the entries out by index, so one comparison checks count, order and spelling together.
QStringList Contents(const StringList& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    return out;
}

// Returns the message of an EWPException, or a marker that matches no expected message, so a
// missing throw fails the comparison. Other exception types pass through.
template <class F> QString ErrorOf(F&& f) {
    try {
        f();
    } catch (const EWPException& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST(StringList, UnsortedKeepsOrderAndObjects) {
    StringList list;
    // The addresses of locals go in as raw pointers, which the list holds without owning; the
    // unique_ptr form hands ownership over.
    int a = 1;
    int b = 2;
    EXPECT_EQ(list.AddObject(u"b"_qs, &b), 0);
    EXPECT_EQ(list.AddObject(u"a"_qs, &a), 1);
    // The list goes from b, a to b, c, a and then b, c, a, d. The object of "a" has to move with
    // it from index 1 to 2.
    list.Insert(1, u"c"_qs);
    list.Insert(3, u"d"_qs); // at Count: appends
    EXPECT_EQ(Contents(list), QStringList({"b", "c", "a", "d"}));
    EXPECT_EQ(list.ObjectAs<int>(0), &b);
    EXPECT_EQ(list.ObjectAs<int>(2), &a);
    EXPECT_EQ(list.Objects(1), nullptr);

    list.SetStrings(0, u"B"_qs);
    EXPECT_EQ(list.ObjectAs<int>(0), &b); // the object stays with its entry
    list.Delete(1);
    EXPECT_EQ(Contents(list), QStringList({"B", "a", "d"}));
    EXPECT_EQ(list.ObjectAs<int>(1), &a);

    // The number is stored in the object slot itself, so it must be read back with IntObject and
    // not used as a pointer.
    list.SetObjects(2, StringList::IntToObject(42));
    EXPECT_EQ(list.IntObject(2), 42);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, BadIndexesRaiseTheListIndexError) {
    StringList list = Lines({u"x"});
    EXPECT_EQ(ErrorOf([&] { (void)list.Strings(1); }), "List index out of bounds (1)");
    EXPECT_EQ(ErrorOf([&] { (void)list.Objects(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { list.Delete(5); }), "List index out of bounds (5)");
    // Insert accepts 0 up to Count, one more than the other calls. With one entry, index 1 would
    // append and 2 is the first bad index.
    EXPECT_EQ(ErrorOf([&] { list.Insert(2, u"y"_qs); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorOf([&] { list.SetStrings(-3, u"y"_qs); }), "List index out of bounds (-3)");
    // None of the rejected calls may have changed the list.
    EXPECT_EQ(Contents(list), QStringList({"x"}));
    // Queries answer neutrally.
    EXPECT_EQ(list.Names(7), QString());
    EXPECT_EQ(list.ValueFromIndex(-1), QString());
    EXPECT_EQ(list.IndexOf(u"nothing"_qs), -1);
}

TEST(StringList, SortedInsertionAndFind) {
    StringList list;
    list.SetSorted(true);
    for (const char* s : {"Müller", "beta", "Alpha", "gamma", "Delta", "_under"})
        list.Add(QString::fromUtf8(s));
    // ASCII letters fold ("_" sorts after the upper-case letters it is
    // compared as); other characters compare by code.
    EXPECT_EQ(Contents(list), QStringList({"Alpha", "beta", "Delta", "gamma", "Müller", "_under"}));

    // On a miss, index is where the key would be inserted: "c" belongs between "beta" and "Delta",
    // so 2. "zzz" folds to Z (0x5A), below "_" (0x5F), so 5, while "~" (0x7E) goes last.
    struct Case {
        const char* key;
        bool found;
        int index;
    } cases[] = {
        {"alpha", true, 0},   {"BETA", true, 1}, {"delta", true, 2}, {"Gamma", true, 3},
        {"a", false, 0},      {"c", false, 2},   {"zzz", false, 5},  {"müller", true, 4},
        {"MÜLLER", false, 4}, // only ASCII letters fold: Ü sorts before ü
        {"~", false, 6},
    };
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(list.Find(QString::fromUtf8(c.key), index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
        // IndexOf drops the insertion point and answers -1 for a miss.
        EXPECT_EQ(list.IndexOf(QString::fromUtf8(c.key)), c.found ? c.index : -1) << c.key;
    }
    // Writing at a chosen position could break the order that the search depends on, so both calls
    // are rejected; Add finds the place itself.
    EXPECT_EQ(ErrorOf([&] { list.Insert(0, u"x"_qs); }), "Operation not allowed on sorted list");
    EXPECT_EQ(ErrorOf([&] { list.SetStrings(0, u"x"_qs); }),
              "Operation not allowed on sorted list");
}

TEST(StringList, SortingAnUnsortedListAndCaseSensitivity) {
    StringList list = Lines({u"b", u"C", u"a", u"B"});
    int index = -1;
    EXPECT_TRUE(list.Find(u"c"_qs, index)); // unsorted: a linear search
    EXPECT_EQ(index, 1);
    // "b" and "B" compare equal while case is ignored, so they keep their earlier order, indexes 0
    // and 3.
    list.Sort();
    EXPECT_EQ(Contents(list), QStringList({"a", "b", "B", "C"})); // stable for equals
    list.SetSorted(true);
    list.SetCaseSensitive(true); // re-sorts by code
    // By code the upper-case letters come first: B is 0x42, C 0x43, a 0x61 and b 0x62.
    EXPECT_EQ(Contents(list), QStringList({"B", "C", "a", "b"}));
    EXPECT_EQ(list.IndexOf(u"c"_qs), -1);
    EXPECT_EQ(list.IndexOf(u"C"_qs), 1);
    // The comparison follows the list's setting; with case ignored, "B" would come after "a".
    EXPECT_LT(list.CompareStrings(u"B"_qs, u"a"_qs), 0);
}

TEST(StringList, DuplicatesInSortedLists) {
    StringList list;
    list.SetSorted(true);
    // Default: ignored, Add answers the existing entry.
    EXPECT_EQ(list.Add(u"Key"_qs), 0);
    EXPECT_EQ(list.Add(u"other"_qs), 1);
    auto owned = std::make_unique<int>(7);
    // The call takes ownership even though no entry is added, and the answer 0 points to the
    // existing "Key".
    EXPECT_EQ(list.AddObject(u"KEY"_qs, std::move(owned)), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), "Key");
    EXPECT_EQ(list.Objects(0), nullptr); // the dropped object is not attached

    list.SetDuplicates(dupError);
    EXPECT_EQ(ErrorOf([&] { list.Add(u"key"_qs); }), "String list does not allow duplicates");
    // The check comes before the insertion, so the rejected text leaves no entry.
    EXPECT_EQ(list.Count(), 2);

    list.SetDuplicates(dupAccept);
    int first = 1;
    int second = 2;
    // Accepted duplicates go behind their equals: "key" lands at 1 and "KEY" at 2, which pushes
    // "other" to 3.
    list.AddObject(u"key"_qs, &first);
    list.AddObject(u"KEY"_qs, &second);
    EXPECT_EQ(Contents(list), QStringList({"Key", "key", "KEY", "other"}));
    int index = -1;
    ASSERT_TRUE(list.Find(u"kEy"_qs, index));
    // A search that stops at just any match could answer 1 or 2, so it must go back to the start
    // of the run.
    EXPECT_EQ(index, 0); // the first of the equal entries
    EXPECT_EQ(list.ObjectAs<int>(2), &second);

    // Unsorted lists keep every duplicate whatever the setting.
    StringList plain;
    plain.SetDuplicates(dupError);
    plain.Add(u"x"_qs);
    EXPECT_EQ(plain.Add(u"x"_qs), 1);
}

TEST(StringList, OwnedObjectsAreFreedWithTheirEntry) {
    auto alive = std::make_shared<int>(0);
    // Each live Tracker adds one to the shared number, so *alive tells how many objects still
    // exist. The test holds its own reference and can read the number after the lists are gone.
    struct Tracker {
        explicit Tracker(std::shared_ptr<int> c) : counter(std::move(c)) { ++*counter; }
        ~Tracker() { --*counter; }
        std::shared_ptr<int> counter;
    };
    {
        StringList list;
        list.AddObject(u"a"_qs, std::make_unique<Tracker>(alive));
        list.AddObject(u"b"_qs, std::make_unique<Tracker>(alive));
        list.AddObject(u"c"_qs, std::make_unique<Tracker>(alive));
        EXPECT_EQ(*alive, 3);
        EXPECT_EQ(list.ObjectAs<Tracker>(1)->counter, alive);
        list.Delete(0);
        EXPECT_EQ(*alive, 2);
        // After the deletion "b" is at index 0. Clearing its slot frees the object but keeps the
        // entry, which leaves only the object of "c".
        list.SetObjects(0, nullptr);
        EXPECT_EQ(*alive, 1);
        StringList copy;
        copy.Assign(list); // shares ownership, never frees twice
        list.Clear();
        // The copy still holds the object of "c", so clearing the first list must not free it. It
        // goes when the copy leaves the scope.
        EXPECT_EQ(*alive, 1);
        EXPECT_NE(copy.Objects(1), nullptr);
    }
    EXPECT_EQ(*alive, 0);
}

TEST(StringList, NameValueLines) {
    // A line splits at its first "=", so "size=12=big" has the value "12=big". The two spellings
    // of font test which line wins.
    StringList list = Lines({u"Font=Arial", u"plain", u"size=12=big", u"=empty name", u"FONT=x"});
    struct Case {
        int index;
        const char* name;
        const char* value;
    } cases[] = {
        {0, "Font", "Arial"},
        {1, "", ""},
        {2, "size", "12=big"},
        {3, "", "empty name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.Names(c.index), QString::fromUtf8(c.name)) << c.index;
        EXPECT_EQ(list.ValueFromIndex(c.index), QString::fromUtf8(c.value)) << c.index;
    }
    EXPECT_EQ(list.IndexOfName(u"font"_qs), 0);   // first match, case ignored
    EXPECT_EQ(list.IndexOfName(u"plain"_qs), -1); // lines without "=" have no name
    EXPECT_EQ(list.Values(u"SIZE"_qs), "12=big");
    EXPECT_EQ(list.Values(u"missing"_qs), QString());

    int tag = 5;
    list.SetObjects(0, &tag);
    // The line is rewritten in place with the spelling passed in, so "Font" becomes "font", while
    // its index and object stay.
    list.SetValues(u"font"_qs, u"Times"_qs);
    EXPECT_EQ(list.Strings(0), "font=Times");
    EXPECT_EQ(list.ObjectAs<int>(0), &tag);
    list.SetValues(u"new"_qs, u"1"_qs);
    EXPECT_EQ(list.Strings(list.Count() - 1), "new=1");
    list.SetValues(u"font"_qs, QString());   // empty value deletes the line
    EXPECT_EQ(list.Values(u"font"_qs), "x"); // the next line of that name
    list.SetValues(u"absent"_qs, QString());
    // Five lines at the start, plus "new=1", minus the deleted font line. Removing an absent name
    // changes nothing.
    EXPECT_EQ(list.Count(), 5);

    list.SetNameValueSeparator(u':');
    list.Add(u"color:red"_qs);
    EXPECT_EQ(list.Values(u"Color"_qs), "red");
}

TEST(StringList, SetValuesKeepsASortedListSorted) {
    StringList list;
    list.SetSorted(true);
    int obj = 1;
    list.AddObject(u"b=1"_qs, &obj);
    list.Add(u"c=1"_qs);
    // The changed line has to keep its object although a sorted list refuses SetStrings. Adding
    // "a=0" then goes to the front and moves "b=2" to index 1.
    list.SetValues(u"b"_qs, u"2"_qs);
    list.SetValues(u"a"_qs, u"0"_qs);
    EXPECT_EQ(Contents(list), QStringList({"a=0", "b=2", "c=1"}));
    EXPECT_EQ(list.ObjectAs<int>(1), &obj);
}

TEST(StringList, CommaTextWriting) {
    // Blanks, commas, quotes and control characters force quoting, and inner quotes are doubled. A
    // lone empty item needs a quoted form, because empty text reads back as no items; beside other
    // items a bare gap is enough.
    struct Case {
        QStringList items;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b", "c"}, "a,b,c"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y", "z"}, "\"x,y\",z"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"a", ""}, "a,"},
        {{"tab\there"}, "\"tab\there\""},
        {{"ä;ö"}, "ä;ö"},
    };
    for (const Case& c : cases) {
        StringList list;
        for (const QString& s : c.items)
            list.Add(s);
        EXPECT_EQ(list.CommaText(), QString::fromUtf8(c.text)) << c.text;
        StringList back;
        back.SetCommaText(list.CommaText());
        EXPECT_EQ(Contents(back), c.items) << c.text;
    }
}

TEST(StringList, CommaTextReading) {
    // A closing quote ends its item, so "cd" after it starts a new one, and an unclosed quote runs
    // to the end of the text, commas included. A trailing comma adds an empty item, so "," gives
    // two. Four quotes are one quoted item holding a doubled quote.
    struct Case {
        const char* text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b,c", {"a", "b", "c"}}, // blanks separate items outside quotes
        {"  a ,  b  ", {"a", "b"}},
        {"\"a b\" , c", {"a b", "c"}},
        {"\"unterminated, x", {"unterminated, x"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {",", {"", ""}},
        {"a,,", {"a", "", ""}},
        {"\"\"\"\"", {"\""}},
    };
    for (const Case& c : cases) {
        // The old entry must vanish in each case, even when the new text is empty.
        StringList list = Lines({u"old"});
        list.SetCommaText(QString::fromUtf8(c.text));
        EXPECT_EQ(Contents(list), c.items) << c.text;
    }
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndQuote) {
    StringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    list.Add(u"font-size=12pt"_qs);
    list.Add(u"font-family=Times New Roman"_qs);
    list.Add(u"it's"_qs);
    EXPECT_EQ(list.DelimitedText(), "font-size=12pt;'font-family=Times New Roman';'it''s'");
    // CommaText uses the comma and double quote whatever the list's own characters are, so the
    // apostrophe needs no quoting here.
    EXPECT_EQ(list.CommaText(), "font-size=12pt,\"font-family=Times New Roman\",it's");

    list.SetStrictDelimiter(true); // blanks no longer quote or split
    // The last item is still quoted, because it contains the quote character itself.
    EXPECT_EQ(list.DelimitedText(), "font-size=12pt;font-family=Times New Roman;'it''s'");
    // In strict mode blanks belong to the item, so the single blank between two delimiters is an
    // entry of its own.
    list.SetDelimitedText(u" a b ;'c;d'; ;e"_qs);
    EXPECT_EQ(Contents(list), QStringList({" a b ", "c;d", " ", "e"}));

    list.SetStrictDelimiter(false);
    // Without strict mode the same blanks split "a b" in two, and those around the quoted item are
    // skipped.
    list.SetDelimitedText(u" a b ; 'c;d' ;e"_qs);
    EXPECT_EQ(Contents(list), QStringList({"a", "b", "c;d", "e"}));

    // Round trips through the list's own delimiter for awkward items.
    const QStringList awkward{"", "x;y", "'q'", " lead", "trail ", "a\nb", QString(1, QChar(0))};
    // The text does not record its settings, so the reading list must be given the same delimiter,
    // quote and mode as the writing one.
    for (bool strict : {false, true}) {
        StringList src;
        src.SetDelimiter(u';');
        src.SetQuoteChar(u'\'');
        src.SetStrictDelimiter(strict);
        for (const QString& s : awkward)
            src.Add(s);
        StringList back;
        back.SetDelimiter(u';');
        back.SetQuoteChar(u'\'');
        back.SetStrictDelimiter(strict);
        back.SetDelimitedText(src.DelimitedText());
        EXPECT_EQ(Contents(back), awkward) << "strict " << strict;
    }
}

TEST(StringList, TextLines) {
    // A break ends a line instead of separating two, so "one\n" is one line and "a\n\n" is two. CR
    // LF counts as a single break.
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}}, // LF CR is two breaks
    };
    for (const Case& c : cases) {
        StringList list;
        list.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(Contents(list), c.lines) << c.text;
        // Writing ends every line, so reading it back gives the same lines.
        StringList back;
        back.SetText(list.Text());
        EXPECT_EQ(Contents(back), c.lines) << c.text;
    }
    EXPECT_EQ(Lines({u"a", u"", u"b"}).Text(), "a\n\nb\n");
}

TEST(StringList, UpdateNestingFiresOnce) {
    StringList list;
    int changing = 0;
    int changed = 0;
    list.OnChanging = [&] { ++changing; };
    list.OnChange = [&] {
        // This runs before the increment: on the first change, changing is 1 and changed is still
        // 0.
        EXPECT_EQ(changing, changed + 1); // always after its OnChanging
        ++changed;
    };
    list.Add(u"a"_qs);
    EXPECT_EQ(changed, 1);
    // With two levels open, the first EndUpdate reports nothing. The second reports the two adds
    // and the delete as one change.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(u"b"_qs);
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changed, 1);
    list.Add(u"c"_qs);
    list.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    list.EndUpdate(); // unmatched: nothing
    EXPECT_EQ(changed, 2);

    // Bulk setters are one change each.
    list.SetCommaText(u"x,y,z"_qs);
    list.SetText(u"1\n2\n"_qs);
    StringList other = Lines({u"p", u"q"});
    list.Assign(other);
    // Two changes so far plus one for each of the three bulk calls, however many lines each one
    // handles.
    EXPECT_EQ(changed, 5);
    EXPECT_EQ(Contents(list), QStringList({"p", "q"}));

    // A failing add inside a bulk change still ends the update.
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    StringList dups = Lines({u"k", u"K"});
    EXPECT_EQ(ErrorOf([&] { list.Assign(dups); }), "String list does not allow duplicates");
    EXPECT_EQ(changed, 7); // the sort of SetSorted, then the failed Assign
    // Were the nesting count left raised by the failed Assign, this Add would stay silent and
    // changed would remain 7.
    list.Add(u"z"_qs);
    EXPECT_EQ(changed, 8);
}

TEST(StringList, AssignKeepsTheTargetsRules) {
    StringList source = Lines({u"b", u"a", u"B"});
    int obj = 3;
    source.SetObjects(1, &obj);
    StringList target;
    target.SetSorted(true); // duplicates ignored
    target.Add(u"old"_qs);
    // The source entries go through the target's sorting and duplicate rule: "b" goes in, "a" goes
    // before it with its object, and "B" is dropped as equal to "b". The old entry is gone.
    target.Assign(source);
    EXPECT_EQ(Contents(target), QStringList({"a", "b"}));
    EXPECT_EQ(target.ObjectAs<int>(0), &obj);

    StringList copy(source);
    EXPECT_EQ(Contents(copy), Contents(source));
    // The list is both source and target here. Each entry is its own duplicate and is ignored, so
    // the count stays 2.
    target.AddStrings(target);
    EXPECT_EQ(target.Count(), 2);
}
