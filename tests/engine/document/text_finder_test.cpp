/*
 * Drives a cursor's text finder over small bodies of known text and checks where it stops, what it
 * reports and what its replacements leave behind. A test loads paragraphs, places the finder with
 * ToStart or ToEnd, sets search options and then calls Next, prev or one of the replacing methods.
 * The found position lives in the finder between calls, so FoundText, SelectText, SetFoundText and
 * the like work on the last hit. The two fixtures differ in that one starts with three fixed
 * paragraphs while the other loads new text on demand. Expected positions are character indexes
 * within a paragraph and count object characters too.
 */
#include "cursor_fixture.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_finder.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

// The three paragraphs are the basis of the numbers below: in "Der Hund und der Kater" the words
// begin at 0, 4, 9, 13 and 17 and the text ends at 22. Changing a letter here shifts the expected
// hits.
class Finder : public CursorFixture, public ::testing::Test {
protected:
    void SetUp() override {
        AddPars({"Der Hund und der Kater", "Hundert Hunde", "kein hund"});
        Enter();
        f = cur->Finder();
        f->ToStart();
    }
    // Every match forward as (paragraph index, position).
    std::vector<std::pair<int, int>> All(const QString& s) {
        // Goes back to the start first, so it can be called repeatedly in one test; search options
        // set before stay in force. The guard of 50 turns a finder that does not advance into a
        // wrong result instead of an endless loop.
        std::vector<std::pair<int, int>> out;
        f->ToStart();
        for (int guard = 0; guard < 50 && f->Next(s); ++guard)
            out.emplace_back(IndexOf(f->FoundParagraph()), f->FoundPosInPar());
        return out;
    }
    // Par gives null behind the last paragraph, which ends the loop. A null p or a paragraph no
    // longer in the body therefore gives -1.
    int IndexOf(TParagraph* p) {
        for (int i = 0; Par(i); ++i)
            if (Par(i) == p) return i;
        return -1;
    }
    TWPTextFinder* f = nullptr;
};

using Hits = std::vector<std::pair<int, int>>;

TEST_F(Finder, ForwardWithCaseAndWholeWordRules) {
    EXPECT_EQ(All(QStringLiteral("hund")), (Hits{{0, 4}, {1, 0}, {1, 8}, {2, 5}}));
    f->CaseSensitive = true;
    // Of the four hits just "kein hund" has a small h, so that one is left.
    EXPECT_EQ(All(QStringLiteral("hund")), (Hits{{2, 5}}));
    f->CaseSensitive = false;
    f->WholeWord = true;
    // "Hundert" and "Hunde" drop out because a letter follows the d; the hit at the end of "kein
    // hund" counts, since the paragraph's end bounds a word as a blank does.
    EXPECT_EQ(All(QStringLiteral("hund")), (Hits{{0, 4}, {2, 5}}));
    EXPECT_EQ(All(QStringLiteral("der")), (Hits{{0, 0}, {0, 13}}));
    f->WholeWord = false;
    EXPECT_TRUE(All(QStringLiteral("Katze")).empty());
    // All stops at the first failed Next, and that failure leaves the finder without a found
    // position.
    EXPECT_FALSE(f->Found());
}

TEST_F(Finder, BackwardFromTheEnd) {
    // prev runs towards the start, so it needs the finder at the end first. The hits are those of
    // the forward search in reverse order.
    f->ToEnd();
    Hits hits;
    for (int guard = 0; guard < 50 && f->prev(QStringLiteral("hund")); ++guard)
        hits.emplace_back(IndexOf(f->FoundParagraph()), f->FoundPosInPar());
    EXPECT_EQ(hits, (Hits{{2, 5}, {1, 8}, {1, 0}, {0, 4}}));
    // The loop above ran until nothing was left in front, so the finder has to be placed at the
    // end again.
    f->ToEnd();
    EXPECT_TRUE(f->prev(QStringLiteral("hund")));
    EXPECT_EQ(f->FoundLength(), 4);
    EXPECT_EQ(f->FoundText(), QStringLiteral("hund"));
}

TEST_F(Finder, PairObjectsArePassedOver) {
    TParagraph* p = AddPar(QStringLiteral("abcd"));
    // The object goes in as a character of its own at index 2, giving a, b, object, c, d. The
    // match of "bc" thus covers indexes 1 to 3: length 3 with the object, while FoundText gives
    // the two letters.
    AddObject(p, 2, WPObjCharOpening, wpobjHyperlink, 3);
    EXPECT_EQ(p->CharCount, 5);
    EXPECT_EQ(All(QStringLiteral("bc")), (Hits{{3, 1}}));
    f->ToStart();
    ASSERT_TRUE(f->Next(QStringLiteral("bc")));
    EXPECT_EQ(f->FoundLength(), 3);
    EXPECT_EQ(f->FoundText(), QStringLiteral("bc"));
    // Now the object counts as a character between b and c, and "bc" no longer occurs.
    f->DontIgnoreObjects = true;
    EXPECT_TRUE(All(QStringLiteral("bc")).empty());
}

TEST_F(Finder, FoundPositionSelectionAndMarkers) {
    EXPECT_TRUE(f->Next(QStringLiteral("kater")));
    EXPECT_EQ(f->FoundPosition(), 17);
    EXPECT_TRUE(f->SelectText());
    // "Kater" is five letters from 17, so the selection ends with the cursor at 22.
    // MoveToFoundPositionStart then still knows the start, although the cursor has moved.
    EXPECT_EQ(cur->SelLength(), 5);
    EXPECT_EQ(cur->SelStart(), 17);
    EXPECT_EQ(cur->active_posinpar, 22);
    EXPECT_TRUE(f->MoveToFoundPositionStart());
    EXPECT_EQ(cur->active_posinpar, 17);
    // An offset of 100 from the match would lie far behind the 22 characters of the paragraph; the
    // marker is held at the paragraph's end.
    const int id = f->DropMarkerAtFoundPosition(100);
    EXPECT_EQ(cur->TextMarker(id).posinpar, Par(0)->CharCount);
    // A search ending early finds nothing behind the end.
    f->ToStart();
    // The end lies at character 5 of "Hundert Hunde": the hit at 0 to 3 fits before it, the one at
    // 8 does not. Next without an argument searches for the same text again.
    f->SetEnd(Par(1), 5);
    EXPECT_TRUE(f->Next(QStringLiteral("hund")));
    EXPECT_TRUE(f->Next());
    EXPECT_EQ(f->FoundPosInPar(), 0);
    EXPECT_FALSE(f->Next());
    // A removed paragraph takes the found position with it.
    f->ToStart();
    // "kein" stands in the third paragraph, behind the end set before, so ToStart has also lifted
    // that end.
    EXPECT_TRUE(f->Next(QStringLiteral("kein")));
    Par(2)->DeleteParagraph();
    EXPECT_EQ(f->FoundParagraph(), nullptr);
    EXPECT_EQ(f->FoundLength(), 0);
    EXPECT_EQ(f->DropMarkerAtFoundPosition(0), -1);
    // An empty search text matches at the start.
    f->ToStart();
    f->FindString.clear();
    EXPECT_TRUE(f->FindAgain());
    EXPECT_EQ(f->FoundLength(), 0);
    // Clear drops the empty match found just before, and the position then reads as 0.
    f->Clear();
    EXPECT_FALSE(f->Found());
    EXPECT_EQ(f->FoundPosition(), 0);
}

// A fresh body with the given paragraphs and the finder at its start.
class FinderRules : public CursorFixture, public ::testing::Test {
protected:
    // The body keeps a first paragraph after Clear, which takes the first text; the others are
    // appended. No search option is set here, so tests that load several times must set the
    // options they depend on.
    void Load(std::initializer_list<const char*> texts) {
        body->Clear(true);
        bool firstPar = true;
        for (const char* t : texts) {
            TParagraph* p = firstPar ? body->FirstPar() : body->AppendNewPar(true);
            p->SetText(QString::fromUtf8(t));
            firstPar = false;
        }
        Enter();
        f = cur->Finder();
        f->ToStart();
    }
    // Every match forward as "paragraph:start:text".
    QStringList All(const QString& s) {
        // The found text is part of the entry because a wildcard match can have the right start
        // and still the wrong length.
        QStringList out;
        f->ToStart();
        for (int guard = 0; guard < 50 && f->Next(s); ++guard)
            out << QStringLiteral("%1:%2:%3")
                       .arg(IndexOf(f->FoundParagraph()))
                       .arg(f->FoundPosInPar())
                       .arg(f->FoundText());
        return out;
    }
    int IndexOf(TParagraph* p) {
        for (int i = 0; Par(i); ++i)
            if (Par(i) == p) return i;
        return -1;
    }
    // Gives characters from..to-1 of p the style bits.
    void Style(TParagraph* p, int32_t from, int32_t to, uint16_t bits) {
        // The mask names the style bits that are defined and ON those that are set, so both get
        // the same bits. The record becomes an index into the shared attributes, and that index
        // replaces the whole attribute word of the characters, whatever it was before. NeedAttr
        // comes before the indexed writes.
        TWPCharAttr rec;
        rec.SetCode(WPAT_CharStyleMask, bits);
        rec.SetCode(WPAT_CharStyleON, bits);
        const uint32_t idx = uint32_t(doc.RTFProps()->Attributes()->GetIndex(rec));
        p->NeedAttr();
        for (int32_t i = from; i < to; ++i)
            p->CharAttr[size_t(i)] = idx;
    }
    TWPTextFinder* f = nullptr;
};

TEST_F(FinderRules, MatchingRules) {
    // The pattern may hold "*" as a wildcard, and an endChar of 0 means that no character ends its
    // run. The entries of want have the form that All builds.
    struct Case {
        const char* name;
        std::initializer_list<const char*> pars;
        const char* pattern;
        bool caseSensitive, wholeWord, endAtWord, endAtSpace;
        char16_t endChar;
        QStringList want;
    };
    // A wildcard between two letters may stand for nothing: "a*b" finds both "a---b" and "ab". At
    // the end of a pattern it runs to the paragraph's end unless an option stops it: "key=*" with
    // ';' gives "key=value", and the following "key=;" with nothing before the ';' is no hit. With
    // EndAtWord the run from the first a of "a b axb" ends at the blank, so the hit begins at 4.
    const Case cases[] = {
        {"capitals",
         {"MÜLLER und Müller"},
         "müller",
         false,
         false,
         false,
         false,
         0,
         {"0:0:MÜLLER", "0:11:Müller"}},
        {"case kept", {"MÜLLER und Müller"}, "müller", true, false, false, false, 0, {}},
        {"wide upper-casing",
         {"ΑΒΓ αβγ"},
         "αβγ",
         false,
         false,
         false,
         false,
         0,
         {"0:0:ΑΒΓ", "0:4:αβγ"}},
        {"sharp s stays itself",
         {"Strasse Straße"},
         "straße",
         false,
         false,
         false,
         false,
         0,
         {"0:8:Straße"}},
        {"letter wildcard letter",
         {"a---b ab", "a", "b"},
         "a*b",
         false,
         false,
         false,
         false,
         0,
         {"0:0:a---b", "0:6:ab"}},
        {"EndAtWord stops the run", {"a b axb"}, "a*b", false, false, true, false, 0, {"0:4:axb"}},
        {"run up to endChar",
         {"key=value; key=; k=x"},
         "key=*",
         false,
         false,
         false,
         false,
         u';',
         {"0:0:key=value"}},
        {"run to the paragraph end",
         {"Nr. 12 34"},
         "Nr*",
         false,
         false,
         false,
         false,
         0,
         {"0:0:Nr. 12 34"}},
        {"EndAtSpace", {"Nr. 12 34"}, "Nr*", false, false, false, true, 0, {"0:0:Nr."}},
        {"whole word at the edges",
         {"Hund", "Hunde Hund", "ein Hund"},
         "hund",
         false,
         true,
         false,
         false,
         0,
         {"0:0:Hund", "1:6:Hund", "2:4:Hund"}},
        {"never across paragraphs", {"ab", "cd"}, "bc", false, false, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        Load(c.pars);
        // All five options are assigned in each round so that a case cannot inherit one from the
        // case before.
        f->CaseSensitive = c.caseSensitive;
        f->WholeWord = c.wholeWord;
        f->EndAtWord = c.endAtWord;
        f->EndAtSpace = c.endAtSpace;
        f->endChar = c.endChar;
        EXPECT_EQ(All(QString::fromUtf8(c.pattern)), c.want) << c.name;
    }
}

TEST_F(FinderRules, BackwardSearchFindsTheLastOccurrenceFirst) {
    // The two words in the first paragraph begin at 0 and 10. Searching for capitals also shows
    // that prev ignores case as long as CaseSensitive is off.
    Load({"eins zwei eins", "eins"});
    f->ToEnd();
    QStringList hits;
    for (int guard = 0; guard < 10 && f->prev(QStringLiteral("EINS")); ++guard)
        hits << QStringLiteral("%1:%2").arg(IndexOf(f->FoundParagraph())).arg(f->FoundPosInPar());
    EXPECT_EQ(hits, (QStringList{"1:0", "0:10", "0:0"}));
}

TEST_F(FinderRules, RequiredAttributes) {
    Load({"fett normal fett"});
    // Characters 12 to 15 are the second "fett"; with bold required, the plain one at 0 is passed
    // over.
    Style(Par(0), 12, 16, WPSTY_BOLD);
    f->CharAttr()->SetCharStyles(WPSTY_BOLD, WPSTY_BOLD);
    EXPECT_EQ(All(QStringLiteral("fett")), QStringList{"0:12:fett"});
    // The found text reports its attributes.
    f->ToStart();
    ASSERT_TRUE(f->Next(QStringLiteral("fett")));
    int32_t v = 0;
    ASSERT_TRUE(f->FoundAttr()->GetIntValue(WPAT_CharStyleON, v));
    EXPECT_TRUE(v & WPSTY_BOLD);
    f->CharAttr()->Clear();
    EXPECT_EQ(All(QStringLiteral("fett")).size(), 2);
    // Changing the found text's attributes changes only those characters.
    f->ToStart();
    ASSERT_TRUE(f->Next(QStringLiteral("normal")));
    // Setting attributes through FoundAttr writes to the characters of the match, here 5 to 10.
    // The l is character 10, so the hit below shows that the change reached the last of them.
    f->FoundAttr()->SetCharStyles(WPSTY_ITALIC, WPSTY_ITALIC);
    f->CharAttr()->SetCharStyles(WPSTY_ITALIC, WPSTY_ITALIC);
    EXPECT_EQ(All(QStringLiteral("l")), QStringList{"0:10:l"});
}

TEST_F(FinderRules, PairObjectsInsideAWord) {
    Load({"Hallo Welt"});
    TParagraph* p = Par(0);
    // The second index already counts the first object: 4 is the place after "Ha", the opening and
    // one l.
    TWPTextObj* open = AddObject(p, 2, WPObjCharOpening, wpobjHyperlink, 7);
    TWPTextObj* close = AddObject(p, 4, WPObjCharClosing, wpobjHyperlink, 7);
    open->SetMode({wpobjIsOpening});
    close->SetMode({wpobjIsClosing});
    // "Ha" O "l" C "lo Welt"
    EXPECT_EQ(All(QStringLiteral("hallo")), QStringList{"0:0:Hallo"});
    f->DontIgnoreObjects = true;
    EXPECT_TRUE(All(QStringLiteral("hallo")).isEmpty());
    f->DontIgnoreObjects = false;
    // The replacement keeps both halves of the pair.
    f->ToStart();
    ASSERT_TRUE(f->Next(QStringLiteral("hallo")));
    f->SetFoundText(QStringLiteral("Servus"));
    EXPECT_EQ(p->CharCount, 13); // five letters out, six in, the pair stays
    // The replacement goes inside the pair, after its opening character.
    EXPECT_EQ(p->GetObjectRef(0), open);
    EXPECT_EQ(p->GetObjectRef(7), close);
    // Counting over the whole paragraph shows a half that was lost as well as one that was entered
    // twice, which the two checks at fixed places would not.
    int opens = 0, closes = 0;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        opens += p->GetObjectRef(i) == open;
        closes += p->GetObjectRef(i) == close;
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(p->Text(), QStringLiteral("Servus Welt"));
    EXPECT_EQ(p->CheckCharArrays(), QString());
}

// The replacement of a match that reaches into a field or bookmark goes
// after the opening characters that stayed, so it stays inside the pair.
// "[" "]" mark a merge field, "{" "}" a bookmark.
TEST_F(FinderRules, ReplacementStaysInsideFieldsAndBookmarks) {
    // A mark in the text is one character at the place where it stands. In "[Hallo We]lt !" the
    // replacement goes after "Hallo " and the closing mark follows it, so the field then ends
    // behind "Erde".
    struct Case {
        const char* name;
        const char* text;
        const char* result;
    } cases[] = {
        {"match starts before the field", "Hallo W[elt] !", "Hallo [Erde] !"},
        {"match starts at the field", "Hallo [Welt] !", "Hallo [Erde] !"},
        {"match starts inside the field", "[Hallo Welt] !", "[Hallo Erde] !"},
        {"field starts at the last letter", "Hallo Wel[t] !", "Hallo [Erde] !"},
        {"field ends inside the match", "[Hallo We]lt !", "[Hallo Erde] !"},
        {"bookmark around the match", "Hallo {Welt} !", "Hallo {Erde} !"},
        {"match spans a whole bookmark", "Hallo W{el}t !", "Hallo {Erde} !"},
        {"no pair in the match", "[Hallo] Welt !", "[Hallo] Erde !"},
    };
    // The index in this string encodes the object: 0 and 1 are the merge field, 2 and 3 the
    // bookmark, and an odd index is a closing half.
    const QString marks = QStringLiteral("[]{}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString marked = QString::fromUtf8(c.text);
        QString plain = marked;
        plain.remove(QRegularExpression(QStringLiteral("[\\[\\]{}]")));
        // The temporary bytes live until the end of this statement; Load has copied them into the
        // paragraph by then.
        Load({plain.toUtf8().constData()});
        TParagraph* p = Par(0);
        // Going from left to right, the index in the marked text is also the index in the
        // paragraph, since all marks before it are already in. For "Hallo W[elt] !" the objects go
        // in at 7 and 11.
        for (int32_t i = 0; i < marked.size(); ++i) {
            const qsizetype m = marks.indexOf(marked[i]);
            if (m < 0) continue;
            TWPTextObj* obj = AddObject(p, i, m % 2 ? WPObjCharClosing : WPObjCharOpening,
                                        m < 2 ? wpobjMergeField : wpobjBookmark, 1);
            obj->SetMode({m % 2 ? wpobjIsClosing : wpobjIsOpening});
        }
        f->ToStart();
        ASSERT_TRUE(f->Next(QStringLiteral("Welt")));
        f->SetFoundText(QStringLiteral("Erde"));
        QString got;
        // Writes the paragraph back in the notation of the table, so that a failure shows where
        // the objects went.
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const TWPTextObj* obj = p->GetObjectRef(i);
            if (!obj) {
                got += QChar(p->CharItem[size_t(i)]);
                continue;
            }
            got += marks[(obj->ObjType() == wpobjBookmark ? 2 : 0) + (obj->IsClosing() ? 1 : 0)];
        }
        EXPECT_EQ(got, QString::fromUtf8(c.result));
        EXPECT_EQ(p->CheckCharArrays(), QString());
        // The search goes on after the replacement.
        EXPECT_EQ(f->FoundText(), QStringLiteral("Erde"));
    }
}

TEST_F(FinderRules, ReplaceAllGoesOnAfterTheInsertedText) {
    Load({"ab ab", "xab"});
    // The new text contains the searched one twice. Going on inside the inserted text would find
    // it again and again; the count of 3 shows that each place was replaced once.
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("ab"), QStringLiteral("abab")), 3);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("abab abab"));
    EXPECT_EQ(Par(1)->Text(), QStringLiteral("xabab"));
    // Shrinking and growing replacements with a wildcard.
    Load({"<a> und <bb>", "<c>"});
    // With this option a wildcard run cannot pass the blanks between the two tags of the first
    // paragraph.
    f->EndAtSpace = true;
    EXPECT_EQ(f->ReplaceAllW(QStringLiteral("<*>"), QStringLiteral("[]")), 3);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("[] und []"));
    EXPECT_EQ(Par(1)->Text(), QStringLiteral("[]"));
    // The replacement keeps the attributes of the first replaced character.
    Load({"x fett y"});
    Style(Par(0), 2, 6, WPSTY_BOLD);
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("fett"), QStringLiteral("dick")), 1);
    // "dick" occupies 2 to 5, so its first and last letters are compared, and then the first with
    // the unstyled x.
    EXPECT_EQ(Par(0)->CharAttr[2], Par(0)->CharAttr[5]);
    EXPECT_NE(Par(0)->CharAttr[2], Par(0)->CharAttr[0]);
}

TEST_F(FinderRules, ProtectedOccurrencesAreLeftAlone) {
    Load({"frei fest frei", "fest"});
    Style(Par(0), 5, 9, WPSTY_PROTECTED);
    // Protection is asked of the engine, so the cursor needs one for the protected style to have
    // an effect.
    cur->SetRTFEngine(&engine);
    engine.SetProtectedProp({ppProtected});
    f->ToStart();
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("fest"), QStringLiteral("lose")), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("frei fest frei"));
    EXPECT_EQ(Par(1)->Text(), QStringLiteral("lose"));
    // ReplaceAllW counts the refused match too.
    Par(1)->SetText(QStringLiteral("fest"));
    EXPECT_EQ(f->ReplaceAllW(QStringLiteral("fest"), QStringLiteral("lose")), 2);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("frei fest frei"));
    // With protection switched off it is replaced.
    engine.DisableProtection();
    // The free match was replaced in the call before, which leaves the formerly protected one and
    // a count of 1.
    EXPECT_EQ(f->ReplaceAllW(QStringLiteral("fest"), QStringLiteral("lose")), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("frei lose frei"));
    engine.EnableProtection();
    // Enabling must pair with an earlier disabling. The surplus call throws and leaves the counter
    // at 0.
    EXPECT_THROW(engine.EnableProtection(), EWPException);
    EXPECT_EQ(engine.NotingIsProtectedCount(), 0);
    cur->SetRTFEngine(nullptr);
}

TEST_F(FinderRules, ReplacingMovesTheEndAndTheSelection) {
    Load({"aa bb aa cc"});
    cur->SelectFromHere(Par(0), 0);
    cur->SelectToHere(Par(0), 9);
    // The end lies right behind the second "aa" at 6 and 7. The first replacement adds a character
    // and moves that match to 7 and 8, so the end must move to 9 for it to be replaced. The
    // selection's end goes from 9 to 11 in the same way.
    f->SetEnd(Par(0), 8);
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("aa"), QStringLiteral("xyz")), 2);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("xyz bb xyz cc"));
    EXPECT_EQ(cur->block_e_posinpar, 11);
    // A search ending before a match does not replace it.
    Load({"aa aa"});
    f->SetEnd(Par(0), 2);
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("aa"), QStringLiteral("b")), 1);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("b aa"));
    // Nor does a wildcard run reach behind the end.
    Load({"x=12345"});
    f->SetEnd(Par(0), 4);
    ASSERT_TRUE(f->Next(QStringLiteral("x=*")));
    EXPECT_EQ(f->FoundText(), QStringLiteral("x=12"));
    f->ToStart();
    // The end has to be set again because ToStart lifts it. The "45" lies at 5 and 6, behind the
    // end at 4, so the pattern cannot be completed.
    f->SetEnd(Par(0), 4);
    EXPECT_FALSE(f->Next(QStringLiteral("x*45")));
}

TEST_F(FinderRules, FoundImageReplacesTheFoundText) {
    Load({"Bild: [LOGO] fertig"});
    EXPECT_EQ(f->SetFoundImage(nullptr), nullptr); // nothing found yet
    ASSERT_TRUE(f->Next(QStringLiteral("[LOGO]")));
    TWPObject image(&doc);
    image.SetWidthTW(1440);
    image.SetHeightTW(720);
    TWPTextObj* obj = f->SetFoundImage(&image);
    ASSERT_NE(obj, nullptr);
    TParagraph* p = Par(0);
    // Of 19 characters the six of "[LOGO]" go and one object character comes in: 14.
    EXPECT_EQ(p->CharCount, 14);
    EXPECT_EQ(p->CharItem[6], WPObjCharSingle);
    EXPECT_EQ(p->GetObjectRef(6), obj);
    EXPECT_EQ(obj->ObjType(), wpobjImage);
    EXPECT_EQ(obj->ObjRef(), &image);
    EXPECT_EQ(obj->Width(), 1440);
    EXPECT_EQ(obj->Height(), 720);
    EXPECT_EQ(p->CheckCharArrays(), QString());
    // The object refers to the image on the stack and not to a copy, so it is unlinked and deleted
    // before the image goes out of scope.
    obj->Unlink();
    delete obj;
}

TEST_F(FinderRules, ReplacementsAreUndoneWhenTheEngineAsksForUndo) {
    Load({"alt und alt", "alt"});
    const QString before0 = Par(0)->Text();
    cur->SetRTFEngine(&engine);
    engine.SetEditOptions({wpActivateUndo});
    EXPECT_EQ(f->ReplaceAll(QStringLiteral("alt"), QStringLiteral("neu")), 3);
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("neu und neu"));
    // How many steps the three replacements take is left open; the bound of 10 keeps the loop
    // finite.
    for (int i = 0; i < 10 && doc.CanUndo(); ++i)
        doc.Undo();
    EXPECT_EQ(Par(0)->Text(), before0);
    EXPECT_EQ(Par(1)->Text(), QStringLiteral("alt"));
    cur->SetRTFEngine(nullptr);
}

} // namespace
} // namespace verbora::testing
