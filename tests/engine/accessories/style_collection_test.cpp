/*
 * Puts styles into collections by setter, by INI or CSS text and from editors, then checks the
 * fields, value lines, notices, editor tables and files that come out. A style is mostly its list
 * of "Name=Value" lines, and the tests go back and forth between those lines and the typed
 * properties. Editors are linked through ControlledMemos and then follow the collection, or feed
 * it, when either side changes. The fixture keeps the engine units running around each test body,
 * and editors are declared ahead of the collections linked to them, so that the collection is
 * destroyed first.
 */
#include "engine/accessories/style_collection.h"

#include "style_collection_fixture.h"

#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include <QBuffer>
#include <QDir>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace verbora {
namespace {

using testing::EditorStyle;
using testing::LinesOf;
using testing::ReadFile;
using testing::StyleUnits;
using testing::TableOf;
using testing::WriteFile;

// Locals of a test body are destroyed before the fixture, so editors and collections are gone by
// the time the units shut down. An editor kept as a fixture member would have to be declared after
// units to keep that order.
class StyleCollectionTest : public ::testing::Test {
protected:
    StyleUnits units;
    // A fresh folder for each test, removed with its contents when the fixture goes. File names
    // can therefore repeat between tests, and a test may count the files it finds.
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Loads an INI text given as lines joined by CR LF.
    static void LoadIni(TWPStyleCollection& c, const QStringList& lines) {
        // The bytes need a variable of their own because QBuffer keeps a pointer to the array. The
        // last line gets no CR LF, so a text ending without a line break is covered as well.
        // Characters outside Latin-1 would be lost here; tests that need them go through files.
        QByteArray bytes = lines.join(QStringLiteral("\r\n")).toLatin1();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // With false the loader decides from the text whether it is INI or CSS, so the lines
        // passed in must begin with the [VERBORA-STYLES] header.
        c.LoadFromStream(buffer, false);
    }
};

// ---------------------------------------------------------------------------
// Styles and their lines

TEST_F(StyleCollectionTest, IniTextWithLeadingBlankLinesAndLowerCaseHeaderLoadsAsIni) {
    TWPStyleCollection c;
    // Before the header stand an empty line, a line of blanks and a tab, and the header itself is
    // in lower case. The section then uses two long forms: IsDefaultStyle, which is stored as
    // IsDefault, and Values, whose items are split at the comma into lines of their own.
    QByteArray bytes = "\r\n  \r\n\t[verbora-styles]\r\n[Normal]\r\nIsDefaultStyle=1\r\n"
                       "Values=ParKeep=1,ParKeepN=1\r\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    c.LoadFromStream(buffer, false);
    ASSERT_EQ(c.StyleCount(), 1);
    TWPParStyle* normal = c.Styles()->Items(0);
    EXPECT_EQ(normal->Name(), QStringLiteral("Normal"));
    // One line from IsDefaultStyle and two from Values: IsDefault, ParKeep and ParKeepN. Neither
    // long form is kept as a line.
    EXPECT_EQ(normal->Values().Count(), 3);
    EXPECT_EQ(normal->GetValue(QStringLiteral("IsDefault")), QStringLiteral("1"));
    EXPECT_EQ(normal->GetValue(QStringLiteral("ParKeep")), QStringLiteral("1"));
    EXPECT_EQ(normal->GetValue(QStringLiteral("ParKeepN")), QStringLiteral("1"));
    EXPECT_TRUE(normal->IsDefaultStyle());
    EXPECT_TRUE(normal->KeepTogether());
    EXPECT_TRUE(normal->KeepWithNext());
    EXPECT_EQ(c.DefaultParStyle(), normal);
}

TEST_F(StyleCollectionTest, IniSectionsLinesBeforeTheFirstAndAppending) {
    TWPStyleCollection c;
    // "Stray=1" stands before any section and so belongs to no style. "[body]" comes after "[Head"
    // and leads back to the first style, which makes two styles out of three section lines.
    LoadIni(c, {"[VERBORA-STYLES]", "Stray=1", "[Body]", "IndentLeft=720", "no equals sign",
                "[Head", "Bold=1", "[body]", "SpaceAfter=120"});
    ASSERT_EQ(c.StyleCount(), 2);
    // A later section of the same name (ignoring case) goes on the same style.
    EXPECT_EQ(LinesOf(c.Find(QStringLiteral("BODY"))),
              QStringLiteral("IndentLeft=720\r\nno equals sign\r\nSpaceAfter=120\r\n"));
    // Without "]" the rest of the line is the name.
    EXPECT_EQ(LinesOf(c.Find(QStringLiteral("Head"))), QStringLiteral("Bold=1\r\n"));
    // The stray line did not become a style, and the lines of Body checked above show that it was
    // not held over for the next section either.
    EXPECT_EQ(c.Find(QStringLiteral("Stray")), nullptr);

    // Appending keeps the earlier lines of a style ahead of the new ones.
    c.AppendFromString(
        QStringLiteral("[VERBORA-STYLES]\r\n[Body]\r\nIndentRight=360\r\n[New]\r\nA=1"));
    // [Body] adds to the style already there and [New] makes one, so two styles become three.
    ASSERT_EQ(c.StyleCount(), 3);
    EXPECT_EQ(LinesOf(c.Find(QStringLiteral("Body"))),
              QStringLiteral(
                  "IndentLeft=720\r\nno equals sign\r\nSpaceAfter=120\r\nIndentRight=360\r\n"));
    // Loading without appending starts afresh.
    c.SetAsString(QStringLiteral("[VERBORA-STYLES]\r\n[Only]\r\n"));
    ASSERT_EQ(c.StyleCount(), 1);
    EXPECT_EQ(c.Styles()->Items(0)->Name(), QStringLiteral("Only"));
    // An empty text loads nothing (and leaves nothing).
    c.SetAsString(QStringLiteral(" \r\n"));
    EXPECT_EQ(c.StyleCount(), 0);
}

TEST_F(StyleCollectionTest, PropertiesAreValueLines) {
    TWPStyleCollection c;
    TWPParStyle* s = c.Add(QStringLiteral("Body"));
    // Levels above 9 are cut to 9, so 12 is stored as "9". Level 0 means no numbering and takes
    // the line away instead of storing "0"; the tag below treats 0 the same way.
    s->SetNumberLevel(12);
    EXPECT_EQ(s->GetValue(QStringLiteral("NumberLevel")), QStringLiteral("9"));
    EXPECT_EQ(s->NumberLevel(), 9);
    s->SetNumberLevel(0);
    EXPECT_EQ(s->Values().Count(), 0);
    s->SetTag(7);
    EXPECT_EQ(s->GetValue(QStringLiteral("StyleTag")), QStringLiteral("7"));
    EXPECT_EQ(s->Tag(), 7);
    s->SetTag(0);
    EXPECT_EQ(s->Values().Count(), 0);
    // AddValue takes the text as it is, which puts a value in the list that SetTag could never
    // write. Reading it as a number must give 0 and not raise.
    s->AddValue(QStringLiteral("StyleTag"), QStringLiteral("x7"));
    EXPECT_EQ(s->Tag(), 0); // unreadable

    // Ties the name of a value line to the setter and getter that work on it, so one loop can
    // check the properties through member pointers.
    struct Flag {
        const char* line;
        void (TWPParStyle::*set)(bool);
        bool (TWPParStyle::*get)() const;
    };
    const Flag flags[] = {{"ParIsOutline", &TWPParStyle::SetIsOutline, &TWPParStyle::IsOutline},
                          {"ParKeep", &TWPParStyle::SetKeepTogether, &TWPParStyle::KeepTogether},
                          {"ParKeepN", &TWPParStyle::SetKeepWithNext, &TWPParStyle::KeepWithNext}};
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.line);
        (s->*f.set)(true);
        EXPECT_EQ(s->GetValue(QLatin1String(f.line)), QStringLiteral("1"));
        EXPECT_TRUE((s->*f.get)());
        (s->*f.set)(false);
        EXPECT_TRUE(s->GetValue(QLatin1String(f.line)).isEmpty());
        // GetValue is empty both for a missing line and for a line with nothing after the "=". The
        // index of -1 proves that switching the flag off removed the line.
        EXPECT_EQ(s->Values().IndexOfName(QLatin1String(f.line)), -1);
    }

    // Base and next style: the line and the field; empty removes the line.
    s->SetBasedOnStyle(QStringLiteral("Normal"));
    // The style names itself as its next style. That is allowed: unlike a base, the next style
    // forms no chain that has to end.
    s->SetNextStyle(QStringLiteral("Body"));
    EXPECT_EQ(s->GetValue(QStringLiteral("StyleBaseOn")), QStringLiteral("Normal"));
    EXPECT_EQ(s->GetValue(QStringLiteral("StyleNextName")), QStringLiteral("Body"));
    s->SetBasedOnStyle(QString());
    EXPECT_EQ(s->Values().IndexOfName(QStringLiteral("StyleBaseOn")), -1);
    EXPECT_TRUE(s->BasedOnStyle().isEmpty());
    // Changed lines are read back into the fields.
    s->Values().Add(QStringLiteral("StyleBaseOn=Other"));
    EXPECT_EQ(s->BasedOnStyle(), QStringLiteral("Other"));
}

TEST_F(StyleCollectionTest, NewStylesAreNamedAfterTheirPlaceAndCountedAcrossCollections) {
    // Two collections are needed to see that AbsoluteID counts on from one to the other. The
    // checks compare differences, because the first number depends on how many styles were made
    // earlier in the same process.
    TWPStyleCollection a, b;
    TWPParStyle* first = a.Styles()->Add();
    TWPParStyle* second = a.Styles()->Add();
    EXPECT_EQ(first->Name(), QStringLiteral("Style 1"));
    EXPECT_EQ(second->Name(), QStringLiteral("Style 2"));
    TWPParStyle* other = b.Add(QStringLiteral("X"));
    EXPECT_EQ(second->AbsoluteID, first->AbsoluteID + 1);
    EXPECT_EQ(other->AbsoluteID, second->AbsoluteID + 1);
    // Add and AddName give the style that exists, ignoring case.
    EXPECT_EQ(a.Add(QStringLiteral("style 1")), first);
    // Both ways of adding look the name up first, so the count stays at 2 after these two calls.
    EXPECT_EQ(a.Styles()->AddName(QStringLiteral("STYLE 2")), second);
    EXPECT_EQ(a.StyleCount(), 2);
}

TEST_F(StyleCollectionTest, IsDefaultStyleIsCarriedByOneStyleOnly) {
    TWPStyleCollection c;
    TWPParStyle* a = c.Add(QStringLiteral("A"));
    TWPParStyle* b = c.Add(QStringLiteral("B"));
    // The line is put straight into the list, past SetIsDefaultStyle. Making B the default must
    // still find it and remove it from A, so the collection cannot rely on its setter having been
    // used.
    a->Values().Add(QStringLiteral("IsDefault=1"));
    b->SetIsDefaultStyle(true);
    EXPECT_FALSE(a->IsDefaultStyle());
    EXPECT_EQ(a->Values().IndexOfName(QStringLiteral("IsDefault")), -1);
    EXPECT_EQ(b->GetValue(QStringLiteral("IsDefault")), QStringLiteral("1"));
    EXPECT_EQ(c.DefaultParStyle(), b);
    b->SetIsDefaultStyle(false);
    EXPECT_EQ(b->Values().Count(), 0);
    EXPECT_EQ(c.DefaultParStyle(), nullptr);
    // A style that goes is no longer the default.
    a->SetIsDefaultStyle(true);
    // Deleting the style takes it out of its collection too, which leaves B alone, and the
    // collection must not go on handing out the deleted style as its default.
    delete a;
    EXPECT_EQ(c.DefaultParStyle(), nullptr);
    EXPECT_EQ(c.StyleCount(), 1);
}

TEST_F(StyleCollectionTest, BaseChainsNamesAndLoops) {
    TWPStyleCollection c;
    TWPParStyle* normal = c.Add(QStringLiteral("Normal"));
    TWPParStyle* heading = c.Add(QStringLiteral("Heading"));
    TWPParStyle* title = c.Add(QStringLiteral("Title"));
    // The base is written in lower case and still leads to "Normal". CSSName below shows the
    // spelling of the style that was found, not the one typed here.
    heading->SetBasedOnStyle(QStringLiteral("normal"));
    title->SetBasedOnStyle(QStringLiteral("Heading"));
    // The count includes the style itself: Title, Heading and Normal make 3. Index 0 is the style,
    // higher indexes lead away from it towards the root, and an index outside 0 to 2 gives null.
    EXPECT_EQ(title->InheritStyleCount(), 3);
    EXPECT_EQ(title->GetInheritedStyle(0), title);
    EXPECT_EQ(title->GetInheritedStyle(2), normal);
    EXPECT_EQ(title->GetInheritedStyle(3), nullptr);
    EXPECT_EQ(title->GetInheritedStyle(-1), nullptr);
    EXPECT_EQ(title->CSSName(), QStringLiteral("Normal.Heading.Title"));
    EXPECT_EQ(normal->CSSName(), QStringLiteral("Normal"));

    // Nearer styles win when the chain's lines are merged.
    normal->Values().Add(QStringLiteral("Size=10"));
    normal->Values().Add(QStringLiteral("Bold=1"));
    heading->Values().Add(QStringLiteral("Size=14"));
    title->Values().Add(QStringLiteral("Size=20"));
    // Size is set at all three levels and the nearest, Title's 20, beats Heading's 14 and Normal's
    // 10. Bold is found in Normal alone and is still passed on.
    TWPValueList merged;
    title->MergeValues(merged);
    EXPECT_EQ(merged.GetValue(QStringLiteral("Size")), QStringLiteral("20"));
    EXPECT_EQ(merged.GetValue(QStringLiteral("Bold")), QStringLiteral("1"));

    // A based on B based on A: the chain of A is A alone, its base is gone.
    TWPParStyle* a = c.Add(QStringLiteral("A"));
    TWPParStyle* b = c.Add(QStringLiteral("B"));
    a->SetBasedOnStyle(QStringLiteral("B"));
    b->SetBasedOnStyle(QStringLiteral("A"));
    TWPValueList loopMerged;
    // The walk goes from B to A and would return to B, so it has to stop there instead of running
    // on for good. Afterwards A has no base and counts 1, while B still rests on A and counts 2.
    b->MergeValues(loopMerged); // ends where the chain comes back
    EXPECT_EQ(a->InheritStyleCount(), 1);
    EXPECT_TRUE(a->BasedOnStyle().isEmpty());
    EXPECT_EQ(b->InheritStyleCount(), 2);

    // CSSName := splits the text into name and base; only the fields change.
    TWPParStyle* x = c.Add(QStringLiteral("X"));
    // The last part becomes the name and the part before it the base; "a" is dropped. The checks
    // that follow show that Find goes by the new name at once, and that "#" separates just as "."
    // does.
    x->SetCSSName(QStringLiteral("a.b.c"));
    EXPECT_EQ(x->Name(), QStringLiteral("c"));
    EXPECT_EQ(x->BasedOnStyle(), QStringLiteral("b"));
    EXPECT_EQ(x->Values().Count(), 0);
    EXPECT_EQ(c.Find(QStringLiteral("C")), x);
    EXPECT_EQ(c.Find(QStringLiteral("X")), nullptr);
    x->SetCSSName(QStringLiteral("p#main"));
    EXPECT_EQ(x->Name(), QStringLiteral("main"));
    EXPECT_EQ(x->BasedOnStyle(), QStringLiteral("p"));
    // Without a separator there is no base part, and the base left from "p#main" has to be cleared
    // rather than kept.
    x->SetCSSName(QStringLiteral("plain"));
    EXPECT_EQ(x->Name(), QStringLiteral("plain"));
    EXPECT_TRUE(x->BasedOnStyle().isEmpty());
    // A name with a separator is its own CSS name.
    x->SetCSSName(QStringLiteral("h1.title"));
    EXPECT_EQ(x->Name(), QStringLiteral("title"));
    // Add takes the name whole, dot included, where SetCSSName would have split it into "x" and
    // "y".
    TWPParStyle* dotted = c.Add(QStringLiteral("x.y"));
    EXPECT_EQ(dotted->CSSName(), QStringLiteral("x.y"));
    dotted->Values().Add(QStringLiteral("A=1"));
    dotted->Values().Add(QStringLiteral("B=2"));
    EXPECT_EQ(dotted->DisplayName(), QStringLiteral("x.y=[A=1,B=2]"));
}

TEST_F(StyleCollectionTest, AddValueTextAndStyleByNameRaise) {
    TWPStyleCollection c;
    TWPParStyle* s = c.Add(QStringLiteral("S"));
    // Text of nothing but blanks is passed over in silence, while the texts below, with a name but
    // no value, raise.
    s->AddValueText(QStringLiteral("   "));
    EXPECT_EQ(s->Values().Count(), 0);
    // A missing "=" and a missing value are refused with the same message, and in both cases
    // before anything is stored, as the count of 0 after the loop shows.
    for (const char* bad : {"x", "x="}) {
        SCOPED_TRACE(bad);
        try {
            s->AddValueText(QLatin1String(bad));
            ADD_FAILURE() << "no exception";
        } catch (const EWPEngineModeError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Stylesyntax: Name=Value"));
        }
    }
    EXPECT_EQ(s->Values().Count(), 0);
    // Cleared so that the check further down can tell that the refused line itself marked the
    // style as modified.
    s->SetModified(false);
    // An unknown property raises after its line has been stored, so a caller who catches the
    // exception still has "Foo=1" in the style. The syntax error is caught separately because it
    // would mean that the text was refused at an earlier stage.
    try {
        s->AddValueText(QStringLiteral("Foo=1"));
        ADD_FAILURE() << "no exception";
    } catch (const EWPEngineModeError&) {
        ADD_FAILURE() << "wrong exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Property not found:Foo"));
    }
    EXPECT_EQ(s->GetValue(QStringLiteral("Foo")), QStringLiteral("1"));
    EXPECT_TRUE(s->Modified());
    // The style's own keys are taken.
    s->AddValueText(QStringLiteral("StyleNextName=Body"));
    s->AddValueText(QStringLiteral("StyleBaseOn=Normal"));
    s->AddValueText(QStringLiteral("StyleTag=3"));
    s->AddValueText(QStringLiteral("CSS=p"));
    EXPECT_EQ(s->NextStyle(), QStringLiteral("Body"));
    EXPECT_EQ(s->BasedOnStyle(), QStringLiteral("Normal"));
    EXPECT_EQ(s->Tag(), 3);

    // The lookup ignores case, and a missing name raises where Find would return null. The message
    // quotes the name as the caller wrote it.
    EXPECT_EQ(c.StyleByName(QStringLiteral("s")), s);
    try {
        c.StyleByName(QStringLiteral("x"));
        ADD_FAILURE() << "no exception";
    } catch (const EWPStyleNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Style \"x\" not found!"));
    }
}

TEST_F(StyleCollectionTest, NoticesAreHeldByAnUpdateAndFireOnceEachListFirst) {
    TWPStyleCollection c;
    std::vector<QString> log;
    c.OnChangeStyleList = [&](TWPStyleCollection*) { log.push_back(QStringLiteral("list")); };
    c.OnChangeStyle = [&](TWPStyleCollection*, TWPParStyle* s) {
        log.push_back(QStringLiteral("style ") + s->Name());
    };
    // Outside an update each change is reported at once: a new style tells the list, a changed
    // value names its style.
    TWPParStyle* a = c.Add(QStringLiteral("A"));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("list")});
    log.clear();
    a->AddValue(QStringLiteral("Size"), QStringLiteral("12"));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("style A")});
    log.clear();

    // Updates nest, so the first EndUpdate below must stay silent and the second one sends what
    // was held.
    c.BeginUpdate();
    c.BeginUpdate();
    // A changes twice, in its size and in ParKeep, and is reported once. B is new in the same
    // update and its tag gets no style notice of its own, since the list notice already covers it.
    // The log is therefore "list" and then "style A".
    a->AddValue(QStringLiteral("Size"), QStringLiteral("14"));
    TWPParStyle* b = c.Add(QStringLiteral("B"));
    b->SetTag(4);
    a->SetKeepTogether(true);
    c.EndUpdate();
    EXPECT_TRUE(log.empty());
    c.EndUpdate();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("list"), QStringLiteral("style A")}));
    log.clear();
    c.EndUpdate(); // unmatched: nothing
    EXPECT_TRUE(log.empty());

    // A held notice for a style that goes is dropped with it.
    c.BeginUpdate();
    // The change leaves B waiting for a notice. If the deletion did not remove it from the waiting
    // ones, EndUpdate would pass a destroyed style to the handler.
    b->SetTag(5);
    delete b;
    c.EndUpdate();
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("list")});
    log.clear();
    // Clearing and loading tell the list once.
    c.Clear();
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("list")});
    log.clear();
    c.SetAsString(QStringLiteral("[VERBORA-STYLES]\r\n[A]\r\nX=1\r\n[B]\r\nY=2\r\n"));
    EXPECT_EQ(log.front(), QStringLiteral("list"));
    // Clearing the old styles and adding two new ones would give several notices if they were not
    // held together. The test fixes the first notice and the number of them, not what the second
    // one says.
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(StyleCollectionTest, AssignCopiesAStyle) {
    TWPStyleCollection c;
    std::vector<QString> log;
    c.OnChangeStyleList = [&](TWPStyleCollection*) { log.push_back(QStringLiteral("list")); };
    c.OnChangeStyle = [&](TWPStyleCollection*, TWPParStyle*) {
        log.push_back(QStringLiteral("style"));
    };
    TWPParStyle* src = c.Add(QStringLiteral("Src"));
    src->SetBasedOnStyle(QStringLiteral("Normal"));
    src->SetNextStyle(QStringLiteral("Body"));
    src->SetTag(3);
    src->SetIsDefaultStyle(true);
    TWPParStyle* dst = c.Add(QStringLiteral("Dst"));
    // A line that Src does not have, so that equal lines after Assign prove the old ones were
    // replaced and not merged.
    dst->Values().Add(QStringLiteral("Old=1"));
    log.clear();
    dst->Assign(src);
    EXPECT_EQ(dst->Name(), QStringLiteral("Src"));
    EXPECT_EQ(dst->BasedOnStyle(), QStringLiteral("Normal"));
    EXPECT_EQ(dst->NextStyle(), QStringLiteral("Body"));
    // The copy takes over the number as well as the name, so after Assign neither tells the two
    // styles apart.
    EXPECT_EQ(dst->AbsoluteID, src->AbsoluteID);
    EXPECT_EQ(LinesOf(dst), LinesOf(src));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("list"), QStringLiteral("style")}));
    log.clear();
    // Assigning null empties the style, its name included, but leaves it in the collection: the
    // count further down is still 2.
    dst->Assign(nullptr);
    EXPECT_TRUE(dst->Name().isEmpty());
    EXPECT_EQ(dst->Values().Count(), 0);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("list"), QStringLiteral("style")}));

    // Copying a whole collection leaves the copies unmodified.
    TWPStyleCollection other;
    // Items are copied in order, so the lookup of "src" must give the first one; the second was
    // emptied above and has no name.
    other.Styles()->Assign(*c.Styles());
    ASSERT_EQ(other.StyleCount(), 2);
    EXPECT_FALSE(other.Styles()->Items(0)->Modified());
    EXPECT_EQ(other.Find(QStringLiteral("src")), other.Styles()->Items(0));
}

TEST_F(StyleCollectionTest, GetStyleListLeavesOutComments) {
    TWPStyleCollection c;
    c.Add(QStringLiteral("A"));
    c.Add(QStringLiteral("/* note */"))->Values().Add(QStringLiteral("/* kept */"));
    c.Add(QStringLiteral("B"));
    // Starts with an entry so that the result shows the list is replaced and not added to. The
    // comment style is missing from the names only; it remains in the collection and can be found
    // below.
    QStringList names{QStringLiteral("old")};
    c.GetStyleList(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(c.Find(QStringLiteral("/* note */"))->AsString(), QStringLiteral("/* kept */\r\n"));
    EXPECT_TRUE(c.Find(QStringLiteral("A"))->AsString().isEmpty());
}

// ---------------------------------------------------------------------------
// Editors

TEST_F(StyleCollectionTest, ReadingFromAnEditorAddsOnlyNewNames) {
    TWPCustomRtfEdit e;
    TWPTextStyle* body = EditorStyle(e, QStringLiteral("Body"));
    body->ASet(WPAT_IndentLeft, 720);
    body->ASetCharStyle(true, WPSTY_BOLD);
    TWPTextStyle* head = EditorStyle(e, QStringLiteral("Head"));
    head->ASet(WPAT_SpaceBefore, 240);
    // The base is given by name here, and reading has to turn it into the StyleBaseOn value of the
    // collection's style.
    head->SetABaseStyleName(QStringLiteral("Body"));
    TableOf(e)->GetStyle(QStringLiteral("Head"))->SetIsDefault(true);

    TWPStyleCollection c;
    // Differs from the editor's "Body" in case alone, so it counts as the same name. It keeps its
    // single line, and neither the indent nor the bold of the editor's style is merged in.
    TWPParStyle* kept = c.Add(QStringLiteral("body"));
    kept->Values().Add(QStringLiteral("Mine=1"));
    c.ReadStyles(&e);
    ASSERT_EQ(c.StyleCount(), 2);
    EXPECT_EQ(LinesOf(kept), QStringLiteral("Mine=1\r\n"));
    TWPParStyle* h = c.Find(QStringLiteral("Head"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetValue(QStringLiteral("SpaceBefore")), QStringLiteral("240"));
    EXPECT_EQ(h->GetValue(QStringLiteral("Name")), QStringLiteral("Head"));
    EXPECT_EQ(h->BasedOnStyle(), QStringLiteral("Body"));
    EXPECT_TRUE(h->IsDefaultStyle());
    EXPECT_EQ(c.DefaultParStyle(), h);
}

TEST_F(StyleCollectionTest, WritingResolvesBaseNamesAndClearsModified) {
    TWPCustomRtfEdit e;
    TWPStyleCollection c;
    // "Child" comes before its base in the sheet.
    TWPParStyle* child = c.Add(QStringLiteral("Child"));
    child->Values().Add(QStringLiteral("StyleBaseOn=Parent"));
    child->Values().Add(QStringLiteral("StyleNextName=Parent"));
    child->Values().Add(QStringLiteral("SpaceAfter=120"));
    TWPParStyle* parent = c.Add(QStringLiteral("Parent"));
    parent->Values().Add(QStringLiteral("IndentLeft=360"));
    parent->Values().Add(QStringLiteral("Bold=1"));
    TWPParStyle* loopA = c.Add(QStringLiteral("LoopA"));
    loopA->SetBasedOnStyle(QStringLiteral("LoopB"));
    TWPParStyle* loopB = c.Add(QStringLiteral("LoopB"));
    loopB->SetBasedOnStyle(QStringLiteral("LoopA"));
    TWPParStyle* orphan = c.Add(QStringLiteral("Orphan"));
    orphan->SetBasedOnStyle(QStringLiteral("Missing"));

    // Linking makes the editor a target of Update. Passing null as the properties below means the
    // linked editors and no particular one.
    c.ControlledMemos()->Add(&e);
    c.Update(nullptr, true);
    TWPRTFStyleCollection* table = TableOf(e);
    TWPRTFStyleElement* pe = table->GetStyle(QStringLiteral("Parent"));
    TWPRTFStyleElement* ce = table->GetStyle(QStringLiteral("Child"));
    ASSERT_NE(pe, nullptr);
    ASSERT_NE(ce, nullptr);
    int32_t v = 0;
    // Within the table a style points to its base by id. The name is a stand-by used while the
    // base is not yet known, as for Child, which is written before Parent; once resolved, the name
    // attribute must be gone.
    EXPECT_EQ(ce->TextStyle()->Style(), pe->id());
    EXPECT_FALSE(ce->TextStyle()->AGet(WPAT_STYLE_BASE_NAME, v));
    EXPECT_EQ(ce->NextStyleName(), QStringLiteral("Parent"));
    EXPECT_EQ(ce->TextStyle()->AGetDef(WPAT_SpaceAfter, 0), 120);
    EXPECT_EQ(pe->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 360);
    // The child reaches the parent's indent through its base.
    EXPECT_EQ(ce->TextStyle()->AGetDefInherited(WPAT_IndentLeft, 0), 360);
    // A loop of bases is refused at the style that would close it.
    TWPRTFStyleElement* la = table->GetStyle(QStringLiteral("LoopA"));
    TWPRTFStyleElement* lb = table->GetStyle(QStringLiteral("LoopB"));
    // Which of the two loses its base depends on the order of writing, so either is accepted. What
    // counts is that the chain in the table ends, because inherited lookups follow it.
    EXPECT_TRUE(la->TextStyle()->Style() == 0 || lb->TextStyle()->Style() == 0);
    EXPECT_EQ(table->CheckStyleIntegrity(nullptr, la->id()), wpStyleOk);
    // A base that does not exist stays as a name.
    TWPRTFStyleElement* oe = table->GetStyle(QStringLiteral("Orphan"));
    EXPECT_TRUE(oe->TextStyle()->AGet(WPAT_STYLE_BASE_NAME, v));
    EXPECT_EQ(oe->TextStyle()->Style(), 0);
    for (int i = 0; i < c.StyleCount(); ++i)
        EXPECT_FALSE(c.Styles()->Items(i)->Modified());

    // Only the modified styles are written the next time.
    pe->TextStyle()->ASet(WPAT_IndentLeft, 999);
    child->Values().AddValue(QStringLiteral("SpaceAfter"), QStringLiteral("60"));
    c.Update(nullptr, true);
    // The 999 was set in the editor behind the collection's back. It survives because Parent has
    // been unmodified since the first Update, while Child, changed from 120 to 60, is written
    // again.
    EXPECT_EQ(pe->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 999);
    EXPECT_EQ(ce->TextStyle()->AGetDef(WPAT_SpaceAfter, 0), 60);
    // WriteStyles writes them all and keeps the flags.
    child->Values().AddValue(QStringLiteral("SpaceAfter"), QStringLiteral("80"));
    c.WriteStyles(&e);
    // Writing without regard to the flags brings back the collection's own 360 over the 999.
    EXPECT_EQ(pe->TextStyle()->AGetDef(WPAT_IndentLeft, 0), 360);
    EXPECT_TRUE(child->Modified());
    // The resolved base survives a second write.
    EXPECT_EQ(ce->TextStyle()->Style(), pe->id());
}

TEST_F(StyleCollectionTest, TabStopsSurviveTheWayThroughTheCollection) {
    TWPCustomRtfEdit source, dest;
    TWPTextStyle* s = EditorStyle(source, QStringLiteral("Tabs"));
    // The result is an index into the colour table of this one editor, so it means nothing in
    // another editor until it is translated.
    const int red = source.GetRTData()->RTFProps()->AddColor(QStringLiteral("#FF0000"));
    s->TabstopAdd(720, tkLeft, tkDots, red);
    s->TabstopAdd(2880, tkRight);
    s->TabstopAdd(4000, tkDecimal, tkUnderline);
    TWPStyleCollection c;
    c.ReadStyles(&source);
    // The style in the source already has these three tab stops. Writing must replace them, or the
    // count below would be 6 instead of 3.
    c.WriteStyles(&source); // back into the editor it came from
    c.WriteStyles(&dest);
    for (TWPCustomRtfEdit* e : {&source, &dest}) {
        TWPTextStyle* t = TableOf(*e)->GetStyle(QStringLiteral("Tabs"))->TextStyle();
        ASSERT_EQ(t->TabstopCount(), 3);
        struct Want {
            int32_t pos;
            TTabKind kind;
            TTabFill fill;
        } const want[] = {
            {720, tkLeft, tkDots}, {2880, tkRight, tkNoFill}, {4000, tkDecimal, tkUnderline}};
        for (int i = 0; i < 3; ++i) {
            int32_t pos = 0, color = 0;
            TTabFill fill = tkNoFill;
            TTabKind kind = tkLeft;
            ASSERT_TRUE(t->TabstopGet(i, pos, color, fill, kind));
            EXPECT_EQ(pos, want[i].pos);
            EXPECT_EQ(kind, want[i].kind);
            EXPECT_EQ(fill, want[i].fill);
            if (i == 0) {
                // The same colour may have another index in the destination, so the table entries
                // are compared and not the indexes.
                EXPECT_EQ(e->GetRTData()->RTFProps()->GetColorTable(color),
                          source.GetRTData()->RTFProps()->GetColorTable(red));
            }
        }
    }
}

TEST_F(StyleCollectionTest, RenamingAStyleRenamesTheEditorsStyle) {
    TWPCustomRtfEdit e1, e2;
    EditorStyle(e1, QStringLiteral("Old"));
    EditorStyle(e2, QStringLiteral("Old"));
    EditorStyle(e2, QStringLiteral("Other"));
    TWPStyleCollection c;
    c.ControlledMemos()->Add(&e1);
    c.ControlledMemos()->Add(&e2);
    // The cast chooses between the overloads, since a bare nullptr fits both the editor and the
    // properties version. Null reads the linked editors: "Old" is in both but is added once, which
    // with "Other" makes 2.
    c.ReadStyles(static_cast<TWPRTFProps*>(nullptr));
    ASSERT_EQ(c.StyleCount(), 2);
    TWPParStyle* s = c.Find(QStringLiteral("Old"));
    // The new name reaches both linked tables at once, without an Update. The editor's style must
    // be renamed and not copied, so the old name is looked for as well.
    s->SetName(QStringLiteral("New"));
    EXPECT_EQ(TableOf(e1)->GetStyle(QStringLiteral("Old")), nullptr);
    EXPECT_NE(TableOf(e1)->GetStyle(QStringLiteral("New")), nullptr);
    EXPECT_NE(TableOf(e2)->GetStyle(QStringLiteral("New")), nullptr);
    EXPECT_NE(TableOf(e2)->GetStyle(QStringLiteral("Other")), nullptr);
    EXPECT_EQ(c.Find(QStringLiteral("new")), s);
    EXPECT_EQ(c.Find(QStringLiteral("Old")), nullptr);
}

TEST_F(StyleCollectionTest, LinkNoticesReadAfterLoadAndWriteAfterClear) {
    TWPCustomRtfEdit e;
    TWPStyleCollection c;
    c.ControlledMemos()->Add(&e);
    // After a load the editor's styles are read (the default usage).
    const QByteArray rtf = "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\li720 Indented;}}"
                           "\\pard\\s1 Text\\par}";
    // Nobody calls ReadStyles here; the link does it once the text is loaded. The \li720 of the
    // style sheet then shows up as IndentLeft=720.
    ASSERT_TRUE(e.LoadFromString(rtf, QStringLiteral("RTF"), true));
    EXPECT_NE(c.Find(QStringLiteral("Indented")), nullptr);
    EXPECT_EQ(c.Find(QStringLiteral("Indented"))->GetValue(QStringLiteral("IndentLeft")),
              QStringLiteral("720"));

    // After clearing, with wpSetStylesInEditbox, the styles are written in.
    c.SetUsage({wpSetStylesInEditbox});
    c.Add(QStringLiteral("Sheet"))->Values().Add(QStringLiteral("SpaceBefore=100"));
    // Clearing drives the writing, with no call to Update or WriteStyles. The style was added
    // after the editor was linked and has to be in its table afterwards.
    e.Clear();
    TWPRTFStyleElement* sheet = TableOf(e)->GetStyle(QStringLiteral("Sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->TextStyle()->AGetDef(WPAT_SpaceBefore, 0), 100);
    // Without the usage a load reads nothing.
    const int before = c.StyleCount();
    // SetUsage replaced the default set, so reading after a load is off now and the style "Fresh"
    // must not reach the collection.
    ASSERT_TRUE(e.LoadFromString(QByteArray("{\\rtf1\\ansi{\\stylesheet{\\s3 Fresh;}}x\\par}"),
                                 QStringLiteral("RTF"), true));
    EXPECT_EQ(c.StyleCount(), before);
}

// ---------------------------------------------------------------------------
// Files

TEST_F(StyleCollectionTest, IniSaveAndLoadGiveTheSameStylesAndLines) {
    TWPStyleCollection c;
    TWPParStyle* a = c.Add(QStringLiteral("Überschrift"));
    a->Values().Add(QStringLiteral("Size=14"));
    a->Values().Add(QStringLiteral("Font=Arial"));
    a->SetIsDefaultStyle(true);
    TWPParStyle* b = c.Add(QStringLiteral("Body"));
    b->SetBasedOnStyle(QStringLiteral("Überschrift"));
    b->Values().Add(QStringLiteral("IndentLeft=720"));
    // A style without lines is nothing but a section header in the file, and it must still come
    // back as a style.
    c.Add(QStringLiteral("Empty"));
    for (const char* name : {"sheet.ini", "sheet.STY", "sheet.txt"}) {
        SCOPED_TRACE(name);
        // The default format is CSS, which would need a linked editor. Setting INI makes the
        // outcome the same for the three endings, one of them in upper case.
        c.SetSaveToStreamFormat(wpSaveINIFormat);
        c.SaveToFile(Path(name));
        const QByteArray bytes = ReadFile(Path(name));
        // The first section follows the header directly, with no blank line between them.
        EXPECT_TRUE(bytes.startsWith("[VERBORA-STYLES]\r\n["));
        // 8-bit text: the umlaut is one byte.
        EXPECT_TRUE(bytes.contains("[\xDC"
                                   "berschrift]\r\n"));
        TWPStyleCollection d;
        d.LoadFromFile(Path(name));
        ASSERT_EQ(d.StyleCount(), c.StyleCount());
        for (int i = 0; i < c.StyleCount(); ++i) {
            EXPECT_EQ(d.Styles()->Items(i)->Name(), c.Styles()->Items(i)->Name());
            EXPECT_EQ(LinesOf(d.Styles()->Items(i)), LinesOf(c.Styles()->Items(i)));
        }
        EXPECT_EQ(d.Find(QStringLiteral("Body"))->BasedOnStyle(), QStringLiteral("Überschrift"));
        EXPECT_EQ(d.DefaultParStyle(), d.Find(QStringLiteral("Überschrift")));
    }
}

TEST_F(StyleCollectionTest, CharactersBeyondCp1252SurviveTheFile) {
    TWPStyleCollection c;
    // "≥" and "≠" are not in code page 1252, while "€" and "¤" are, so name and value mix both
    // kinds. The test asks for the same text after a round trip and leaves the form in the file
    // open.
    c.Add(QStringLiteral("Größe ≥ 2"))->Values().Add(QStringLiteral("Note=€ ≠ ¤"));
    // No format is set here and no editor is linked, so the ending .ini alone has to select the
    // INI form.
    c.SaveToFile(Path("wide.ini"));
    TWPStyleCollection d;
    d.LoadFromFile(Path("wide.ini"));
    ASSERT_EQ(d.StyleCount(), 1);
    EXPECT_EQ(d.Styles()->Items(0)->Name(), QStringLiteral("Größe ≥ 2"));
    EXPECT_EQ(d.Styles()->Items(0)->GetValue(QStringLiteral("Note")), QStringLiteral("€ ≠ ¤"));
}

TEST_F(StyleCollectionTest, CssSaveLeavesOutStylesTheEditorLacksAndReadsBackToTheSameLooks) {
    TWPCustomRtfEdit source;
    TWPTextStyle* head = EditorStyle(source, QStringLiteral("Head"));
    head->ASet(WPAT_CharFontSize, 1400);
    head->ASetCharStyle(true, WPSTY_BOLD);
    // The CSS form writes lengths in hundredths of an inch: these survive.
    head->ASet(WPAT_SpaceBefore, 288);
    // With 1440 units to the inch, 288 is 0.20in and 144 is 0.10in, both exact in two decimals. A
    // value like 100 would be 0.069in, be written as 0.07in and come back as about 101.
    head->ASet(WPAT_SpaceAfter, 144);
    head->ASet(WPAT_Alignment, 1);
    TWPTextStyle* body = EditorStyle(source, QStringLiteral("Body"));
    body->ASet(WPAT_IndentLeft, 720);
    body->ASet(WPAT_IndentFirst, -360);
    body->ASet(WPAT_IndentRight, 1440);
    body->ASetCharStyle(true, WPSTY_ITALIC);

    TWPStyleCollection c;
    c.ControlledMemos()->Add(&source);
    c.ReadStyles(&source);
    // Exists in the collection alone. The CSS is made from the styles of the linked editor, so
    // this one has nothing to be written from.
    c.Add(QStringLiteral("NotInEditor"))->Values().Add(QStringLiteral("Size=30"));
    c.SaveToFile(Path("sheet.css"));
    const QString css = QString::fromLatin1(ReadFile(Path("sheet.css")));
    EXPECT_FALSE(css.contains(QStringLiteral("NotInEditor")));
    EXPECT_TRUE(css.contains(QStringLiteral("Head{")));
    // One closing brace with a line end for each rule, Head and Body.
    EXPECT_EQ(css.count(QStringLiteral("}\r\n")), 2);
    // Text output uses the default format too, so it must match the file character for character.
    EXPECT_EQ(c.AsString(), css);

    TWPStyleCollection d;
    d.LoadFromFile(Path("sheet.css"));
    ASSERT_EQ(d.StyleCount(), 2);
    TWPCustomRtfEdit dest;
    // Writes to the properties passed in; this editor was never linked to the collection.
    d.Update(dest.GetRTData()->RTFProps(), false);

    // Paragraphs of the two documents in the same style look alike.
    const uint8_t codes[] = {WPAT_CharFontSize, WPAT_CharStyleON, WPAT_SpaceBefore,
                             WPAT_SpaceAfter,   WPAT_Alignment,   WPAT_IndentLeft,
                             WPAT_IndentFirst,  WPAT_IndentRight};
    for (const char* name : {"Head", "Body"}) {
        SCOPED_TRACE(name);
        TParagraph* p1 = source.Memo()->Body()->FirstPar();
        TParagraph* p2 = dest.Memo()->Body()->FirstPar();
        ASSERT_NE(p1, nullptr);
        ASSERT_NE(p2, nullptr);
        // Ids are given out by each table for itself, so the same style may have different ids in
        // the two editors and is looked up by name in each.
        const int32_t id1 = TableOf(source)->GetID(QLatin1String(name));
        const int32_t id2 = TableOf(dest)->GetID(QLatin1String(name));
        ASSERT_GT(id2, 0);
        p1->ASetBaseStyle(id1);
        p2->ASetBaseStyle(id2);
        for (uint8_t code : codes) {
            SCOPED_TRACE(int(code));
            // The fallback is a value no style here uses. An attribute set on one side and missing
            // on the other therefore shows up as a difference, while one missing on both sides
            // compares equal.
            EXPECT_EQ(p1->AGetDefInherited(code, -12345), p2->AGetDefInherited(code, -12345));
        }
    }
}

TEST_F(StyleCollectionTest, CssTextLoadsRulesAsStyles) {
    TWPStyleCollection c;
    c.SetAsString(
        QStringLiteral("/* a comment */\r\nNormal.Quote{margin-left:1in;font-weight:bold}\r\n"
                       "p{font-size:12pt}"));
    ASSERT_EQ(c.StyleCount(), 2);
    TWPParStyle* quote = c.Styles()->Items(0);
    // The selector is kept whole as the name; it is not split into base and name as SetCSSName
    // would do. The length of 1in becomes 1440 and the 12pt of the second rule becomes 12.
    EXPECT_EQ(quote->Name(), QStringLiteral("Normal.Quote"));
    EXPECT_EQ(quote->GetValue(QStringLiteral("IndentLeft")), QStringLiteral("1440"));
    EXPECT_EQ(quote->GetValue(QStringLiteral("Bold")), QStringLiteral("1"));
    EXPECT_EQ(c.Find(QStringLiteral("p"))->GetValue(QStringLiteral("Size")), QStringLiteral("12"));
    // A selector over several lines names one style, on one line.
    c.SetAsString(QStringLiteral("div\r\n   p\t{font-style:italic}"));
    ASSERT_EQ(c.StyleCount(), 1);
    EXPECT_EQ(c.Styles()->Items(0)->Name(), QStringLiteral("div p"));
    // A line break inside a line cannot start a section of its own in a file.
    c.Styles()->Items(0)->Values().Add(QStringLiteral("Note=a\n[b]"));
    // The value holds a line feed followed by "[b]". Written as it is, it would start a section
    // "b" on reading and give two styles, so the break goes out as a blank.
    c.SaveToFile(Path("breaks.ini"));
    TWPStyleCollection reread;
    reread.LoadFromFile(Path("breaks.ini"));
    ASSERT_EQ(reread.StyleCount(), 1);
    EXPECT_EQ(reread.Styles()->Items(0)->GetValue(QStringLiteral("Note")), QStringLiteral("a [b]"));
    // Nor can a line that begins with "[" (a "Values" item may).
    c.SetAsString(QStringLiteral("[VERBORA-STYLES]\r\n[A]\r\nValues=X=1 [B]\r\n"));
    // The items of Values may be separated by a blank as well as by a comma, and that is how a
    // line beginning with "[" gets into a style.
    EXPECT_EQ(LinesOf(c.Find(QStringLiteral("A"))), QStringLiteral("X=1\r\n[B]\r\n"));
    c.SaveToFile(Path("bracket.ini"));
    reread.LoadFromFile(Path("bracket.ini"));
    ASSERT_EQ(reread.StyleCount(), 1);
    // The saved line has a blank in front so that it is not taken for a section. The blank stays
    // when the file is read, so this one line does not come back exactly as it was.
    EXPECT_EQ(LinesOf(reread.Styles()->Items(0)), QStringLiteral("X=1\r\n [B]\r\n"));
    // IsINIFormat reads a text without the header as INI.
    QByteArray ini = "[Body]\r\nA=1\r\n";
    QBuffer buffer(&ini);
    buffer.open(QIODevice::ReadOnly);
    // Position 3 is the "d" of "[Body]". Reading from there would lose the section line and leave
    // A=1 without a style.
    buffer.seek(3); // read from the start all the same
    c.LoadFromStream(buffer, true);
    ASSERT_EQ(c.StyleCount(), 1);
    EXPECT_EQ(LinesOf(c.Styles()->Items(0)), QStringLiteral("A=1\r\n"));
}

TEST_F(StyleCollectionTest, AFailedSaveLeavesTheOldFileAsItWas) {
    TWPStyleCollection c;
    c.Add(QStringLiteral("A"))->Values().Add(QStringLiteral("X=1"));
    // CSS needs an editor: the old sheet stays, and no file appears.
    WriteFile(Path("old.css"), "Old{font-size:12pt}\r\n");
    // No editor is linked, so the CSS cannot be made. The failure has to come before the target is
    // emptied, or the old sheet would be lost.
    EXPECT_THROW(c.SaveToFile(Path("old.css")), EWPException);
    EXPECT_EQ(ReadFile(Path("old.css")), QByteArray("Old{font-size:12pt}\r\n"));
    try {
        c.SaveToFile(Path("new.css"));
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("We need EditBox to save CSS"));
    }
    EXPECT_FALSE(QFile::exists(Path("new.css")));
    // Through SaveToStream with the default format (CSS) the same.
    WriteFile(Path("old.dat"), "kept");
    EXPECT_THROW(c.SaveToFile(Path("old.dat")), EWPException);
    EXPECT_EQ(ReadFile(Path("old.dat")), QByteArray("kept"));
    // A file that cannot be written raises and leaves nothing behind.
    WriteFile(Path("plain"), "x");
    // "plain" is a regular file, so no path can lead through it and the save fails whatever rights
    // the user has.
    EXPECT_THROW(c.SaveToFile(Path("plain") + QStringLiteral("/sheet.ini")), EWPException);
    // The three are old.css, old.dat and plain. Hidden files are counted too, so a temporary file
    // left over from a failed save would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // A stream that takes nothing raises.
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    // A buffer opened for reading refuses writes, which stands for a target that accepts no bytes.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(c.SaveToINIStream(readOnly), EWPException);
}

TEST_F(StyleCollectionTest, UnreadableFilesRaiseAndKeepTheStyles) {
    TWPStyleCollection c;
    c.Add(QStringLiteral("Kept"))->Values().Add(QStringLiteral("X=1"));
    WriteFile(Path("empty.ini"), QByteArray());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does. The
    // loader must see what kind of file it is before opening it, or the test would hang here.
    ASSERT_EQ(::mkfifo(Path("fifo.ini").toLocal8Bit().constData(), 0600), 0);
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {{"empty.ini", "The style sheet is empty: "},
                          {"folder.ini", "The style sheet is a folder: "},
                          {"fifo.ini", "The style sheet is not a regular file: "},
                          {"missing.ini", "The style sheet does not exist: "}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A plain load normally starts afresh, so it is the harder case: the file has to be
        // checked before the old styles are dropped.
        for (bool append : {false, true}) {
            try {
                if (append)
                    c.AppendFromFile(Path(k.name));
                else
                    c.LoadFromFile(Path(k.name));
                ADD_FAILURE() << "no exception";
            } catch (const EWPException& e) {
                EXPECT_EQ(e.Message(), QLatin1String(k.message) + Path(k.name));
            }
            // Checked after each attempt and fatal, since a lost or doubled style would make the
            // rounds that follow meaningless.
            ASSERT_EQ(c.StyleCount(), 1);
            EXPECT_EQ(LinesOf(c.Styles()->Items(0)), QStringLiteral("X=1\r\n"));
        }
    }
    // The append mode ends with the failed append.
    WriteFile(Path("good.ini"), "[VERBORA-STYLES]\r\n[Fresh]\r\n");
    c.LoadFromFile(Path("good.ini"));
    // The last failed call above was an append. If its mode had stayed on, this load would have
    // kept "Kept" and the count would be 2.
    EXPECT_EQ(c.StyleCount(), 1);
    EXPECT_EQ(c.Styles()->Items(0)->Name(), QStringLiteral("Fresh"));
}

} // namespace
} // namespace verbora
