/*
 * Exercises a list of "name=value" lines in three ways: editing by name, editing by index, and
 * conversion to and from delimited text. The tests compare whole lists through Lines(), so a line
 * in the wrong position fails just like a wrong value. Within a test the steps build on each
 * other: a new call in the middle shifts the indices and counts expected further down.
 */
#include "engine/model/value_list.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace verbora;

namespace {

QStringList Lines(const TWPValueList& list) {
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Strings(i);
    return lines;
}

} // namespace

TEST(ValueList, AddGetRemove) {
    TWPValueList v;
    v.AddValue(QStringLiteral("Color"), QStringLiteral("red"));
    v.AddValue(QStringLiteral("Size"), QStringLiteral("12"));
    v.AddValue(QStringLiteral("color"), QStringLiteral("blue")); // replaces, new spelling
    EXPECT_EQ(Lines(v), (QStringList{"color=blue", "Size=12"}));
    EXPECT_EQ(v.GetValue(QStringLiteral("COLOR")), QStringLiteral("blue"));
    EXPECT_EQ(v.GetValue(QStringLiteral("Missing")), QString());
    v.AddValue(QStringLiteral("Size"), QString()); // an empty value deletes
    EXPECT_EQ(Lines(v), QStringList{"color=blue"});
    v.AddValue(QStringLiteral("Empty"), QString()); // and adds nothing
    EXPECT_EQ(v.Count(), 1);

    v.Add(QStringLiteral("flag"));
    // Add() appends without looking for the name, so the list now holds two lines for "color" and
    // GetValue() would meet "blue" first.
    v.Add(QStringLiteral("color=green"));
    EXPECT_EQ(v.GetValue(QStringLiteral("flag")), QString()); // no "=": no value
    v.AddValue(QStringLiteral("flag"), QStringLiteral("1"));  // but a name
    // "flag" was found as a name and rewritten where it stood, at index 1; the removal below then
    // takes both "color" lines, not just the first.
    EXPECT_EQ(Lines(v), (QStringList{"color=blue", "flag=1", "color=green"}));
    v.RemoveValue(QStringLiteral("COLOR"));
    EXPECT_EQ(Lines(v), QStringList{"flag=1"});
}

TEST(ValueList, MergeEmptyAndIndexedAccess) {
    TWPValueList a, b;
    EXPECT_TRUE(a.Empty());
    a.Add(QStringLiteral("  "));
    EXPECT_TRUE(a.Empty());
    a.Clear();
    a.AddValue(QStringLiteral("x"), QStringLiteral("1"));
    a.AddValue(QStringLiteral("y"), QStringLiteral("2"));
    b.Add(QStringLiteral("y=3"));
    b.Add(QStringLiteral("x")); // a name without value removes it
    b.Add(QStringLiteral("z=a=b"));
    // From x=1, y=2: y is overwritten in place, x goes, and z is appended with its value split at
    // the first "=", so "a=b" stays whole.
    a.Merge(b);
    EXPECT_EQ(Lines(a), (QStringList{"y=3", "z=a=b"}));
    EXPECT_FALSE(a.Empty());
    a.Merge(a);
    EXPECT_EQ(a.Count(), 2);

    EXPECT_EQ(a.GetValueStr(1), QStringLiteral("a=b"));
    EXPECT_EQ(a.GetValueStr(5), QString());
    a.SetValueStr(1, QStringLiteral("c"));
    // An index outside the list changes nothing and adds no line.
    a.SetValueStr(-1, QStringLiteral("c"));
    a.Add(QStringLiteral("bare"));
    a.SetValueStr(2, QStringLiteral("v"));
    EXPECT_EQ(Lines(a), (QStringList{"y=3", "z=c", "bare=v"}));

    QString value;
    EXPECT_TRUE(a.Matching(0, QStringLiteral("Y"), value));
    EXPECT_EQ(value, QStringLiteral("3"));
    // Matching() tests the line at the given index and does not search: index 0 holds "y", so "z"
    // fails although it is at index 1.
    EXPECT_FALSE(a.Matching(0, QStringLiteral("z"), value));
    EXPECT_FALSE(a.Matching(9, QStringLiteral("y"), value));
}

TEST(ValueList, SemicolonAndCssText) {
    TWPValueList v;
    v.AddValue(QStringLiteral("color"), QStringLiteral("red"));
    v.AddValue(QStringLiteral("background"), QStringLiteral("url(http://example.org/a.png)"));
    v.AddValue(QStringLiteral("font-family"), QStringLiteral("Times New Roman"));
    // An entry containing spaces is quoted as a whole, name included.
    EXPECT_EQ(v.SemiColonText(),
              QStringLiteral("color=red;background=url(http://example.org/a.png);"
                             "\"font-family=Times New Roman\""));
    // Only the first "=" of each entry becomes ":" and comes back.
    const QString css = v.CSSText();
    EXPECT_EQ(css, QStringLiteral("color:red;background:url(http://example.org/a.png);"
                                  "\"font-family:Times New Roman\""));
    TWPValueList back;
    int changes = 0;
    back.OnChange = [&] { ++changes; };
    back.SetCSSText(css);
    EXPECT_EQ(Lines(back), Lines(v));
    // Three lines came in, but the listener hears of one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(back.GetValue(QStringLiteral("background")),
              QStringLiteral("url(http://example.org/a.png)"));

    TWPValueList semi;
    semi.SetSemiColonText(QStringLiteral("a=1;b=x:y"));
    EXPECT_EQ(Lines(semi), (QStringList{"a=1", "b=x:y"}));
    EXPECT_EQ(semi.Delimiter(), QChar(u','));
}
