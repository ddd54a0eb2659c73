/*
 * Checks how a table of contents is generated from paragraphs and bookmarks. A test lays out
 * paragraphs with MakeDoc, adds bookmarks with Build where needed, puts the cursor where the
 * contents belong and calls CreateTableOfContents. It then compares a text picture of the
 * document, the reference objects and the entry layout. New bookmarks take their numbers from the
 * manual clock, which makes the generated names predictable. Paragraph indexes shift once the
 * contents are inserted, so the indexes used after the call are not those of the setup.
 */
#include "links_fixture.h"

#include "engine/document/section_props.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::DumpBlock;
using testing::DumpLevel;
using testing::LinksTest;

// Letter page 12240 twips wide with margins of 720: text width 10800.
constexpr int32_t kTabPos = 12240 - 720 - 720 - 360;

// Adds to the link fixture the means to describe a document in short strings and to collect what
// the generator put into it.
class TocTest : public LinksTest {
protected:
    // Paragraph 0 takes the contents; "#" before a text makes it an
    // outline paragraph (ParIsOutline 1), "=" gives it NumberLevel 1.
    void MakeDoc(const QStringList& spec) {
        // The marker is stripped here and read again from spec below, so a lone "#" gives an empty
        // outline paragraph that a test can fill with Build.
        QStringList texts;
        for (const QString& s : spec)
            texts << (s.startsWith(QLatin1Char('#')) || s.startsWith(QLatin1Char('=')) ? s.mid(1)
                                                                                       : s);
        Make(texts);
        // Attributes can be set only once Make has created the paragraphs; text i of the list is
        // expected at Par(i).
        for (int i = 0; i < spec.size(); ++i) {
            if (spec[i].startsWith(QLatin1Char('#'))) Par(i)->ASet(WPAT_ParIsOutline, 1);
            if (spec[i].startsWith(QLatin1Char('='))) Par(i)->ASet(WPAT_NumberLevel, 1);
        }
        // The contents go in at the cursor, so it starts at the beginning of the empty first
        // paragraph.
        cur->MoveTo(Par(0), 0);
    }
    // The reference objects of the contents in order: their names.
    QStringList References() {
        // Visits each character position of the body. ObjAt gives null where plain text stands, so
        // the type is asked for only when there is an object.
        QStringList out;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = ObjAt(p, i); o && o->ObjType() == wpobjReference)
                    out << o->Name();
        return out;
    }
    // An empty name matches any name. Opening and closing objects are counted separately, so one
    // field contributes 2.
    int Count(TWPTextObjType type, const QString& name = QString()) {
        int n = 0;
        for (TParagraph* p = Body()->FirstPar(); p; p = p->globalnext())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = ObjAt(p, i);
                    o && o->ObjType() == type && (name.isEmpty() || o->Name() == name))
                    ++n;
        return n;
    }
    // Checks one entry: its left indent, no first-line indent, and a single right-aligned tab with
    // dots at 12240 - 720 - 720 - 360 = 10440. A failed assertion leaves this helper but not the
    // calling test.
    void ExpectEntryLayout(TParagraph* p, int32_t indent) {
        int32_t v = -1;
        EXPECT_TRUE(p->AGet(WPAT_IndentLeft, v));
        EXPECT_EQ(v, indent);
        // AGet returns false when the attribute is not set, so this asks for an absent indent and
        // not for one of 0.
        EXPECT_FALSE(p->AGet(WPAT_IndentFirst, v));
        ASSERT_EQ(p->TabstopCount(), 1);
        // The start values differ from the expected ones, so an output that TabstopGet left
        // untouched shows up as a failure.
        int32_t pos = 0, color = -1;
        TTabFill fill = tkNoFill;
        TTabKind kind = tkLeft;
        ASSERT_TRUE(p->TabstopGet(0, pos, color, fill, kind));
        EXPECT_EQ(pos, kTabPos);
        EXPECT_EQ(kind, tkRight);
        EXPECT_EQ(fill, tkDots);
        EXPECT_EQ(color, 0);
    }
    // The time is the number in generated bookmark names: at 5000 the first new bookmark ends in
    // 5000 and the next in 5001. It stands still unless a test moves it.
    kesto::platform::ManualClock clock{5000};
};

TEST_F(TocTest, EntriesFromOutlineParagraphsWithNewBookmarks) {
    MakeDoc({QString(), QStringLiteral("#Einleitung"), QStringLiteral("Text"),
             QStringLiteral("#Hauptteil"), QStringLiteral("Mehr")});
    // The return value is the number of entries. The fields and the closing paragraph are not
    // counted.
    const int32_t n =
        edit->CreateTableOfContents(QStringLiteral("Inhalt"), QStringLiteral("_Toc"),
                                    {wptocUseParIsOutline, wptocCreateOutlineBookmarks});
    EXPECT_EQ(n, 2);
    // The contents: opening field, two entries, closing field.
    EXPECT_EQ(Shapes(),
              QStringLiteral("{Einleitung\t#|Hauptteil\t#|}|{Einleitung}|Text|{Hauptteil}|Mehr"));
    EXPECT_EQ(References(), (QStringList{QStringLiteral("_Toc5000"), QStringLiteral("_Toc5001")}));
    // The field opens in front of the first entry, in the same paragraph, and closes in a
    // paragraph of its own after the last one. With two entries that is Par(2), and the former
    // Par(1) is now Par(3).
    TWPTextObj* open = ObjAt(Par(0), 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->ObjType(), wpobjMergeField);
    EXPECT_EQ(open->Name(), QStringLiteral("__TOC__"));
    EXPECT_EQ(open->Source(), QStringLiteral("Inhalt"));
    TWPTextObj* close = ObjAt(Par(2), 0);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->IsClosing());
    EXPECT_EQ(close->Name(), QStringLiteral("__TOC__"));
    // The pair is held together in two ways, by an equal tag and by the direct link from the
    // opening object to its end.
    EXPECT_EQ(close->Tag(), open->Tag());
    EXPECT_EQ(open->EndTag(), close);
    // The headings received the very bookmarks that the entries refer to, in the same order.
    EXPECT_EQ(ObjAt(Par(3), 0)->Name(), QStringLiteral("_Toc5000"));
    EXPECT_EQ(ObjAt(Par(5), 0)->Name(), QStringLiteral("_Toc5001"));
    ExpectEntryLayout(Par(0), 0);
    ExpectEntryLayout(Par(1), 0);
}

// An entry needs a bookmark to point to. Outline mode alone skips D, which has none; with creation
// allowed D gets b5000, while A keeps bA. Without outline mode every bookmark counts, even that of
// plain C, unless an id narrows them by prefix: "b" keeps bA and bB and drops xC.
TEST_F(TocTest, WhichParagraphsBecomeEntriesAsACaseTable) {
    struct Case {
        TWPCreateTableOfContentsMode mode;
        QString bookMarkId;
        QStringList refs;
    };
    // Paragraphs: "#A" outline with bookmark bA, "=B" level 1 with
    // bookmark bB, "C" plain with bookmark xC, "#D" outline without one.
    const Case cases[] = {
        {{wptocUseParIsOutline}, QString(), {QStringLiteral("bA")}},
        {{wptocUseOUTLINELEVEL},
         QString(),
         {QStringLiteral("bA"), QStringLiteral("bB"), QStringLiteral("xC")}},
        {{}, QString(), {QStringLiteral("bA"), QStringLiteral("bB"), QStringLiteral("xC")}},
        {{}, QStringLiteral("b"), {QStringLiteral("bA"), QStringLiteral("bB")}},
        {{wptocUseParIsOutline, wptocCreateOutlineBookmarks},
         QStringLiteral("b"),
         {QStringLiteral("bA"), QStringLiteral("b5000")}},
    };
    for (const Case& c : cases) {
        // Builds the document anew for each case, because the call before it inserted contents and
        // perhaps a bookmark. A, B and C start empty and receive their text together with the
        // bookmark.
        MakeDoc(
            {QString(), QStringLiteral("#"), QStringLiteral("="), QString(), QStringLiteral("#D")});
        Build(Par(1), wpobjBookmark, "{bA .A }bA");
        Build(Par(2), wpobjBookmark, "{bB .B }bB");
        Build(Par(3), wpobjBookmark, "{xC .C }xC");
        // Sets the insertion point again, wherever building the bookmarks left it.
        cur->MoveTo(Par(0), 0);
        EXPECT_EQ(edit->CreateTableOfContents(QString(), c.bookMarkId, c.mode),
                  int32_t(c.refs.size()));
        // The order matters as well: references must follow the order of the paragraphs.
        EXPECT_EQ(References(), c.refs) << c.bookMarkId.toStdString();
    }
}

// Three sources of a level in one document: the paragraph's own attribute, its style, and, for a
// plain bookmarked paragraph, the entry before it. The indent is 360 for each level below the
// first, so level 1 gives 0 and level 3 gives 720.
TEST_F(TocTest, LevelsComeFromTheParagraphStyle) {
    MakeDoc({QString(), QStringLiteral("=Eins"), QStringLiteral("Zwei"), QStringLiteral("Drei")});
    TWPRTFStyleCollection* styles = Doc()->RTFProps()->ParStyles();
    ASSERT_NE(styles->Add(QStringLiteral("Ebene3")), nullptr);
    const int32_t id = styles->GetID(QStringLiteral("Ebene3"));
    // The level is stored in the style and not in the paragraph, so the paragraph has it only
    // through SetStyle below.
    styles->GetTextStyle(id)->ASet(WPAT_NumberLevel, 3);
    Par(2)->SetStyle(id);
    Build(Par(3), wpobjBookmark, "{bm .x }bm");
    cur->MoveTo(Par(0), 0);
    EXPECT_EQ(edit->CreateTableOfContents(QString(), QString(),
                                          {wptocUseOUTLINELEVEL, wptocCreateOutlineBookmarks}),
              3);
    // Level 1, level 3, and the bookmark keeps the level before it.
    ExpectEntryLayout(Par(0), 0);
    ExpectEntryLayout(Par(1), 2 * 360);
    ExpectEntryLayout(Par(2), 2 * 360);
}

// In these shapes the first brace is the contents field. A second brace before the text is a link
// around the whole entry, and one after the tab is a link around the number alone. With both modes
// set, the whole entry wins and no nested link is made.
TEST_F(TocTest, HyperlinksAroundTheEntryOrTheNumber) {
    struct Case {
        TWPCreateTableOfContentsMode mode;
        QString entry;
    };
    const Case cases[] = {
        {{wptocCreateHyperlinks}, QStringLiteral("{{Ziel\t#}")},
        {{wptocCreateHyperlinkNumbers}, QStringLiteral("{Ziel\t{#}")},
        {{wptocCreateHyperlinks, wptocCreateHyperlinkNumbers}, QStringLiteral("{{Ziel\t#}")},
    };
    for (const Case& c : cases) {
        MakeDoc({QString(), QString()});
        Build(Par(1), wpobjBookmark, "{Marke .Ziel }Marke");
        cur->MoveTo(Par(0), 0);
        EXPECT_EQ(edit->CreateTableOfContents(QString(), QString(), c.mode), 1);
        EXPECT_EQ(Shape(Par(0)), c.entry);
        int links = 0;
        for (int32_t i = 0; i < Par(0)->CharCount; ++i) {
            TWPTextObj* o = ObjAt(Par(0), i);
            if (!o || o->ObjType() != wpobjHyperlink) continue;
            ++links;
            // Target and end link are checked on the opening object; the closing one only counts
            // towards the total.
            if (o->IsOpening()) {
                EXPECT_EQ(o->CParam(), 1108);
                // The link leads to the name of the bookmark that the entry was made from.
                EXPECT_EQ(o->Source(), QStringLiteral("Marke"));
                ASSERT_NE(o->EndTag(), nullptr);
                // The link has to close in the paragraph where it opened, before the paragraph
                // break.
                EXPECT_EQ(o->EndTag()->ParentPar(), Par(0));
            }
        }
        // One opening and one closing object, so exactly one link in either form.
        EXPECT_EQ(links, 2);
    }
}

TEST_F(TocTest, TextAfterTheBookmarkAndTables) {
    MakeDoc({QString(), QString(), QStringLiteral(" \t Der Text danach"), QString()});
    // This bookmark encloses nothing and its paragraph holds no other text, so the search has to
    // go on into the next paragraph.
    Build(Par(1), wpobjBookmark, "{Anker }Anker");
    Build(Par(3), wpobjBookmark, "{Ende .e }Ende");
    cur->MoveTo(Par(0), 0);
    EXPECT_EQ(edit->CreateTableOfContents(QString(), QString(), {wptocLocateTextAfterBookmark}), 2);
    // Leading blanks and tabs are left out; the last paragraph has none after.
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{Der Text danach\t#"));
    // The bookmark's own text "e" is not used as a substitute: the entry stays, with an empty text
    // before the tab.
    EXPECT_EQ(Shape(Par(1)), QStringLiteral("\t#"));

    // Cells are examined only with wptocAlsoProcessTables.
    for (bool tables : {false, true}) {
        MakeDoc({QString(), QStringLiteral("nach")});
        TParagraph* table = TParagraph::CreateTable(Par(0));
        ASSERT_NE(table, nullptr);
        TParagraph* row = table->AppendNewRow(true);
        // Each cell gets a bookmark named like its text: for Z1 the pattern becomes "{Z1 .Z1 }Z1".
        // No bookmark stands outside the table, so the count without the option is 0.
        for (const char* name : {"Z1", "Z2"})
            Build(row->AppendNewCell(true), wpobjBookmark,
                  QStringLiteral("{%1 .%1 }%1").arg(QString::fromLatin1(name)));
        cur->MoveTo(Par(0), 0);
        TWPCreateTableOfContentsMode mode;
        if (tables) mode.insert(wptocAlsoProcessTables);
        EXPECT_EQ(edit->CreateTableOfContents(QString(), QString(), mode), tables ? 2 : 0);
        EXPECT_EQ(References().size(), tables ? 2 : 0);
    }
}

TEST_F(TocTest, RunTwiceReplacesTheEntriesAndStopParEndsTheWalk) {
    MakeDoc({QStringLiteral("vor"), QStringLiteral("#Alpha"), QStringLiteral("#Beta"),
             QStringLiteral("#Gamma")});
    // At the end of "vor", so that the contents start in the middle of a paragraph and the text
    // before them must survive both later runs.
    cur->MoveTo(Par(0), 3);
    // The stop paragraph is "Beta" and the result is 2, so the walk includes the stop paragraph
    // and leaves out "Gamma" after it.
    EXPECT_EQ(edit->CreateTableOfContents(QStringLiteral("T"), QStringLiteral("_T"),
                                          {wptocUseParIsOutline, wptocCreateOutlineBookmarks},
                                          Par(2)),
              2);
    EXPECT_EQ(References(), (QStringList{QStringLiteral("_T5000"), QStringLiteral("_T5001")}));
    const QString first = Shapes();
    // The cursor elsewhere: the existing field is found and refilled.
    cur->MoveTo(Par(5), 1);
    // A changed time separates old bookmarks from new ones: Alpha and Beta keep the names from
    // 5000, and only Gamma gets one from 9000.
    clock.Set(9000);
    EXPECT_EQ(edit->CreateTableOfContents(QStringLiteral("T"), QStringLiteral("_T"),
                                          {wptocUseParIsOutline, wptocCreateOutlineBookmarks}),
              3);
    // Two objects are one opening and one closing field, so no second contents was added.
    EXPECT_EQ(Count(wpobjMergeField, QStringLiteral("__TOC__")), 2);
    EXPECT_EQ(References(), (QStringList{QStringLiteral("_T5000"), QStringLiteral("_T5001"),
                                         QStringLiteral("_T9000")}));
    EXPECT_NE(Shapes(), first);
    EXPECT_TRUE(Shapes().startsWith(QStringLiteral("vor{Alpha\t#|Beta\t#|Gamma\t#|}|")))
        << Shapes().toStdString();
    // A third run changes nothing more.
    const QString second = Shapes();
    // All headings have bookmarks by now, so nothing new is made and the text must come out
    // identical.
    EXPECT_EQ(edit->CreateTableOfContents(QStringLiteral("T"), QStringLiteral("_T"),
                                          {wptocUseParIsOutline, wptocCreateOutlineBookmarks}),
              3);
    EXPECT_EQ(Shapes(), second);
}

TEST_F(TocTest, TitleTextAndOneUndoStream) {
    MakeDoc({QString(), QStringLiteral("#Kapitel")});
    // Recording has to be switched on before the call. Clearing the list next keeps the setup out
    // of it, so the one step that remains belongs to the call.
    edit->SetEditOptions(edit->EditOptions() | TWPEditOptionsSet{wpActivateUndo});
    Doc()->UndoClear();
    const QString before = DumpBlock(Body(), DumpLevel::Full);
    EXPECT_EQ(edit->CreateTableOfContents(
                  QString(), QStringLiteral("bm"),
                  {wptocUseParIsOutline, wptocCreateOutlineBookmarks, wptocCreateHyperlinks},
                  nullptr, QStringLiteral("Inhalt")),
              1);
    // The title takes the first paragraph inside the field and is not counted as an entry, which
    // is why the call returned 1.
    EXPECT_EQ(Shapes(), QStringLiteral("{Inhalt|{Kapitel\t#}|}|{Kapitel}"));
    EXPECT_FALSE(Doc()->UndoLocked());
    ASSERT_TRUE(Doc()->CanUndo());
    // A single undo must remove the title, the entries, the links, the field and also the bookmark
    // placed at the heading, since the dump covers the whole body.
    Doc()->Undo();
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Full), before);
}

} // namespace
} // namespace verbora
