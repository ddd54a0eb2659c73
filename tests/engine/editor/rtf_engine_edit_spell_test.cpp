/*
 * Feeds paragraphs to SpellcheckPar and CompleteSpellCheck through a handler that plays the
 * dictionary, then compares the words handed over, the marks on the characters, the text and the
 * cursor. The handler answers by changing its reference arguments: it may insert result flags,
 * fill in hyphenation positions or overwrite the word. The engine is attached to the document
 * before a paragraph is checked, and the handler is set on the engine itself. Spell marks are kept
 * in SpellMarks and hyphenation points in the attribute words, so a helper joins the two where one
 * string has to show both.
 */
#include "document_dump.h"
#include "editor_fixture.h"

#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using verbora::testing::DumpSpellMarks;
using verbora::testing::EditorDocFixture;

namespace {

// The marks of every character: '-' none, 'c' checked, 'm' misspelled
// (and checked), 'h' added for a hyphenation point. The delimiters between
// two words that were checked together are marked checked too.
QString Marks(const TParagraph* p) {
    // The output can be longer than the text, because a hyphenation point adds a letter to that of
    // its character: five characters with a point on the third give "ccchcc".
    QString out;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        // There may be fewer attribute words than characters; a missing one counts as 0, so that
        // only SpellMarks speaks for that character.
        const uint32_t w =
            (size_t(i) < p->CharAttr.size() ? p->CharAttr[size_t(i)] : 0) | p->SpellMarks.At(i);
        // Misspelled is tested first, since a misspelled character carries the checked bit as well
        // and would otherwise show as 'c'.
        QString m = (w & WPCharFlagMisspelled)     ? QStringLiteral("m")
                    : (w & WPCharFlagSpellChecked) ? QStringLiteral("c")
                                                   : QStringLiteral("-");
        if (w & WPCharFlagHyphenPoint) m += u'h';
        out += m;
    }
    return out;
}

} // namespace

TEST(RtfEngineEdit, SpellcheckPar) {
    struct Case {
        const char* what;
        QString text;
        // Runs once the text is in the paragraph and before the check; empty when the plain text
        // is enough.
        std::function<void(TParagraph*)> prepare;
        // Answers for a word; empty: no handler.
        std::function<void(QString&, TSpellCheckResult&, TWPSpellHyphenPositions&)> answer;
        QString marks;
        QString sent; // words handed over, joined by "|"
        // What SpellcheckPar returns: true only in the row where the text is replaced, false even
        // when a word is misspelled.
        bool result;
        QString textAfter;
    };
    const Case cases[] = {
        {"no handler",
         QStringLiteral("Das Fehler"),
         {},
         {},
         QStringLiteral("----------"),
         QString(),
         false,
         QStringLiteral("Das Fehler")},
        {"misspelled word",
         QStringLiteral("Das Fehler"),
         {},
         [](QString& w, TSpellCheckResult& r, TWPSpellHyphenPositions&) {
             // An answer without a flag means the word is right, so "Das" and the blank behind it
             // get 'c' and the six letters of "Fehler" get 'm'.
             if (w == QStringLiteral("Fehler")) r.insert(spMisSpelled);
         },
         QStringLiteral("ccccmmmmmm"),
         QStringLiteral("Das|Fehler"),
         false,
         QStringLiteral("Das Fehler")},
        {"ignored words keep no marks",
         QStringLiteral("ab cd"),
         {},
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) { r.insert(spIgnored); },
         QStringLiteral("-----"),
         QStringLiteral("ab|cd"),
         false,
         QStringLiteral("ab cd")},
        {"checked words are not sent again", QStringLiteral("ab cd"),
         [](TParagraph* p) { p->SpellMarks.Change(0, 2, 0, WPCharFlagSpellChecked); },
         [](QString&, TSpellCheckResult&, TWPSpellHyphenPositions&) {}, QStringLiteral("ccccc"),
         QStringLiteral("cd"), false, QStringLiteral("ab cd")},
        {"hyphenation points",
         QStringLiteral("Silbe"),
         {},
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions& h) {
             r.insert(spHyphenate);
             // Positions count from 1: a 3 puts the point on the third character, index 2, and so
             // the 'h' follows the third 'c'.
             h[0] = 3;
         },
         QStringLiteral("ccchcc"),
         QStringLiteral("Silbe"),
         false,
         QStringLiteral("Silbe")},
        {"a replacement of another length",
         QStringLiteral("teh cat"),
         {},
         [](QString& w, TSpellCheckResult& r, TWPSpellHyphenPositions&) {
             if (w == QStringLiteral("teh")) {
                 // The new word travels back through the reference. Three letters become four, so
                 // the text grows from 7 to 8 characters, and all eight end up checked.
                 w = QStringLiteral("thee");
                 r.insert(spReplaceWord);
             }
         },
         QStringLiteral("cccccccc"),
         QStringLiteral("teh|cat"),
         true,
         QStringLiteral("thee cat")},
        {"switched off by the paragraph flag", QStringLiteral("ab"),
         [](TParagraph* p) { p->ASet(WPAT_ParFlags, 4); },
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) { r.insert(spMisSpelled); },
         QStringLiteral("--"), QString(), false, QStringLiteral("ab")},
        {"words inside merge fields are never sent", QStringLiteral("ab cd ef"),
         [](TParagraph* p) {
             // Opens the field before "cd"; the closing object goes to 6 because the opening one
             // has already moved "cd" to 4 and 5.
             p->InsertNewObject(3, wpobjMergeField, true, false, 0);
             p->InsertNewObject(6, wpobjMergeField, true, true, 0);
             // An old mark inside the field must vanish although its word is not sent: index 4 is
             // expected as '-'.
             p->SpellMarks.Change(4, 5, 0, WPCharFlagMisspelled);
         },
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) { r.insert(spMisSpelled); },
         QStringLiteral("mm------mm"), QStringLiteral("ab|ef"), false, QString()},
        // Hidden characters end a word wherever they stand; runs of other
        // formatting between them (bold "g", the same hidden record again
        // after visible text) are each looked at anew.
        {"hidden text between and inside words", QStringLiteral("ab cd exf gh"),
         [](TParagraph* p) {
             TWPCharAttr hidden, bold;
             hidden.SetCode(WPAT_CharStyleMask, WPSTY_HIDDEN);
             hidden.SetCode(WPAT_CharStyleON, WPSTY_HIDDEN);
             bold.SetCode(WPAT_CharStyleMask, WPSTY_BOLD);
             bold.SetCode(WPAT_CharStyleON, WPSTY_BOLD);
             TWPAttrCache* cache = p->RTFProps()->Attributes();
             // GetIndex turns a record into the number that is stored in a character's attribute
             // word.
             const uint32_t h = uint32_t(cache->GetIndex(hidden));
             const uint32_t b = uint32_t(cache->GetIndex(bold));
             p->NeedAttr();
             // Hides "cd" at 3 and 4 and the "x" of "exf" at 7, so "exf" arrives as "e" and "f".
             // The blanks at 2 and 5 touch hidden text and stay unmarked; the one at 9, between
             // "f" and "gh", is marked.
             for (size_t i : {3, 4, 7})
                 p->CharAttr[i] = h;
             // Bold on the "g" alone changes the formatting in the middle of a word, yet "gh" must
             // still arrive as one word.
             p->CharAttr[10] = b;
         },
         [](QString&, TSpellCheckResult&, TWPSpellHyphenPositions&) {},
         QStringLiteral("cc----c-cccc"), QStringLiteral("ab|e|f|gh"), false,
         QStringLiteral("ab cd exf gh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Document and engine are new for each row, so no marks, cursor or skipped word pass from
        // one row to the next.
        EditorDocFixture f;
        TWPRTFEnginePaint engine;
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        TParagraph* p = f.AddPar(c.text);
        if (c.prepare) c.prepare(p);
        QStringList sent;
        // Without an answer the handler stays unset, which the first row needs: the check must
        // then return false and leave the paragraph unmarked.
        if (c.answer)
            engine.OnSpellCheckWord = [&](void*, QString& word, TSpellCheckResult& r,
                                          TWPSpellHyphenPositions& h, TParagraph*, int32_t) {
                // Logged before the answer runs, since that may overwrite the word: the log shows
                // "teh" and not "thee".
                sent << word;
                c.answer(word, r, h);
            };
        EXPECT_EQ(engine.SpellcheckPar(p, false, false), c.result);
        EXPECT_EQ(Marks(p), c.marks);
        EXPECT_EQ(sent.join(u'|'), c.sent);
        // The merge field row leaves this empty, as its paragraph also holds the two field
        // objects.
        if (!c.textAfter.isEmpty()) {
            EXPECT_EQ(p->Text(), c.textAfter);
        }
    }
}

TEST(RtfEngineEdit, SpellcheckParSkipsTheWordBeingTyped) {
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
    engine.SetRTFDataOrProps(&f.doc, nullptr);
    TParagraph* p = f.AddPar(QStringLiteral("ab cd"));
    // A word counts as being typed when its paragraph is the last typed one and the cursor stands
    // at it: position 5 is right behind "cd" at 3 and 4.
    engine.FLastTypedPar = p;
    f.cur->active_paragraph = p;
    f.cur->active_posinpar = 5;
    QStringList sent;
    engine.OnSpellCheckWord = [&](void*, QString& word, TSpellCheckResult&,
                                  TWPSpellHyphenPositions&, TParagraph*, int32_t) { sent << word; };
    engine.SpellcheckPar(p, false, false);
    EXPECT_EQ(sent.join(u'|'), QStringLiteral("ab"));
    EXPECT_TRUE(engine.FHasSkippedSpellchecks);
    // Checking all takes the word too.
    engine.SpellcheckPar(p, true, false);
    // The log is not cleared in between, so "ab" appears once: the first pass marked it as checked
    // and the second sends only "cd".
    EXPECT_EQ(sent.join(u'|'), QStringLiteral("ab|cd"));
}

namespace {

// An engine on a document with one paragraph and a handler that records
// every word and answers through `answer`.
struct SpellRig {
    // The handler captures this, so a rig must stay where it was built; a copy would still log
    // into the first one.
    explicit SpellRig(const QString& text) {
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        p = f.AddPar(text);
        engine.OnSpellCheckWord = [this](void*, QString& word, TSpellCheckResult& r,
                                         TWPSpellHyphenPositions& h, TParagraph*, int32_t) {
            sent << word;
            if (answer) answer(word, r, h);
        };
    }
    // Hands out the words logged since the last call and empties the log, so that each check can
    // be judged by itself.
    QString Sent() {
        const QString s = sent.join(u'|');
        sent.clear();
        return s;
    }
    // Declared before the engine and therefore destroyed after it, so that the engine does not
    // outlive the document it points at.
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
    TParagraph* p = nullptr;
    QStringList sent;
    std::function<void(QString&, TSpellCheckResult&, TWPSpellHyphenPositions&)> answer;
};

} // namespace

TEST(RtfEngineEdit, SpellcheckParMarkBits) {
    SpellRig rig(QStringLiteral("Wort"));
    rig.answer = [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) {
        r.insert(spMisSpelled);
    };
    rig.engine.SpellcheckPar(rig.p, false, false);
    // The marks keep the bits they had in the attribute words, beside them:
    // the words stay as they were, in their compact form.
    for (int32_t i = 0; i < 4; ++i) {
        // A misspelled letter has both bits: 0x02000000 and 0x04000000, together 0x06000000. The
        // mask 0x0F000000 below covers them and so proves that neither went into the attribute
        // word.
        EXPECT_EQ(rig.p->SpellMarks.At(i), (1u << 25) | (1u << 26)) << i;
        EXPECT_EQ(std::as_const(rig.p->CharAttr)[size_t(i)] & 0x0F000000u, 0u) << i;
    }
    EXPECT_TRUE(rig.p->CharAttr.IsUniform());
    // A paragraph without a misspelt word is one run from its start, held
    // without a heap block; one misspelt word in it takes three runs.
    SpellRig good(QStringLiteral(" Das ist gut, sehr gut. Und Hsus?"));
    good.answer = [](QString& w, TSpellCheckResult& r, TWPSpellHyphenPositions&) {
        if (w == QStringLiteral("Hsus")) r.insert(spMisSpelled);
    };
    good.engine.SpellcheckPar(good.p, false, false);
    EXPECT_EQ(DumpSpellMarks(good.p), QStringLiteral("ccccccccccccccccccccccccccccmmmm."));
    // The word stands at 28 to 31 with no checked text behind it: one run for 0 to 27, one for the
    // word. The question mark at 32 has no mark and adds no run.
    EXPECT_EQ(good.p->SpellMarks.RunCount(), 2u);
    // The new word is as long as the old one, so the positions hold. Once it is found right, its
    // marks equal those before it and the two runs become one.
    good.p->Replace(28, 4, QStringLiteral("Haus"));
    good.engine.SpellcheckPar(good.p, false, false);
    EXPECT_EQ(DumpSpellMarks(good.p), QStringLiteral("cccccccccccccccccccccccccccccccc."));
    EXPECT_EQ(good.p->SpellMarks.RunCount(), 1u);
    EXPECT_EQ(good.p->SpellMarks.HeapBytes(), 0u);
    EXPECT_TRUE(good.p->CharAttr.IsUniform());

    // Hyphenation points replace the old ones; an ignored answer leaves
    // every mark and the word is asked again next time.
    SpellRig hy(QStringLiteral("Silbentrennung"));
    hy.p->NeedAttr();
    // Every letter starts with a point, so an old one that survives anywhere but at the two
    // answered places shows up below.
    for (int32_t i = 0; i < hy.p->CharCount; ++i)
        hy.p->CharAttr[size_t(i)] |= WPCharFlagHyphenPoint;
    hy.answer = [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions& h) {
        r.insert(spHyphenate);
        h[0] = 3;
        h[1] = 6;
    };
    hy.engine.SpellcheckPar(hy.p, false, false);
    QString points;
    // Read from the attribute words alone, where the points are kept. The answers 3 and 6 land on
    // indexes 2 and 5.
    for (int32_t i = 0; i < hy.p->CharCount; ++i)
        points += (hy.p->CharAttr[size_t(i)] & WPCharFlagHyphenPoint) ? u'h' : u'-';
    EXPECT_EQ(points, QStringLiteral("--h--h--------"));

    SpellRig ig(QStringLiteral("ab"));
    // Marks the "a" only. The half-marked word shows that an ignored answer neither clears the old
    // mark nor spreads it to the "b".
    ig.p->SpellMarks.Change(0, 1, 0, WPCharFlagMisspelled);
    ig.answer = [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) {
        r.insert(spIgnored);
    };
    ig.engine.SpellcheckPar(ig.p, false, false);
    ig.engine.SpellcheckPar(ig.p, false, false);
    EXPECT_EQ(ig.Sent(), QStringLiteral("ab|ab"));
    EXPECT_EQ(Marks(ig.p), QStringLiteral("m-"));
}

TEST(RtfEngineEdit, SpellcheckParReplacement) {
    auto replace = [](QString& w, TSpellCheckResult& r, TWPSpellHyphenPositions&) {
        if (w == QStringLiteral("teh")) {
            w = QStringLiteral("there");
            r.insert(spReplaceWord);
        }
    };
    {
        // The cursor after the word stays after the longer word.
        SpellRig rig(QStringLiteral("a teh b"));
        rig.answer = replace;
        rig.f.cur->active_paragraph = rig.p;
        // Right behind "teh" at 2 to 4. The replacement is two letters longer, so the cursor has
        // to end at 7.
        rig.f.cur->active_posinpar = 5;
        EXPECT_TRUE(rig.engine.SpellcheckPar(rig.p, true, false));
        EXPECT_EQ(rig.p->Text(), QStringLiteral("a there b"));
        EXPECT_EQ(rig.f.cur->active_posinpar, 7);
        // Each word arrives once: the replacement is not sent again, and the scan goes on at "b"
        // behind the longer word.
        EXPECT_EQ(rig.Sent(), QStringLiteral("a|teh|b"));
    }
    {
        // A cursor before the word does not move.
        SpellRig rig(QStringLiteral("a teh b"));
        rig.answer = replace;
        rig.f.cur->active_paragraph = rig.p;
        // Lies before the start of the word at 2, so the growth behind it must not shift the
        // cursor.
        rig.f.cur->active_posinpar = 1;
        rig.engine.SpellcheckPar(rig.p, true, false);
        EXPECT_EQ(rig.f.cur->active_posinpar, 1);
    }
    {
        SpellRig rig(QStringLiteral("a teh b"));
        rig.answer = replace;
        // The handler still asks for the replacement, but the third argument forbids it: the text
        // stays and the result is false, while the words are marked as checked all the same.
        EXPECT_FALSE(rig.engine.SpellcheckPar(rig.p, true, true)) << "DontModify";
        EXPECT_EQ(rig.p->Text(), QStringLiteral("a teh b"));
        EXPECT_EQ(Marks(rig.p), QStringLiteral("ccccccc"));
    }
}

TEST(RtfEngineEdit, CompleteSpellCheckSendsTheSkippedWord) {
    SpellRig rig(QStringLiteral("ab cd"));
    rig.engine.FLastTypedPar = rig.p;
    rig.f.cur->active_paragraph = rig.p;
    rig.f.cur->active_posinpar = 5;
    rig.engine.SpellcheckPar(rig.p, false, false);
    EXPECT_EQ(rig.Sent(), QStringLiteral("ab"));
    ASSERT_TRUE(rig.engine.FHasSkippedSpellchecks);
    // Catches up on the word left out above although the cursor still stands behind it, then
    // resets the flag and the paragraph pointer, so that a second call finds nothing to do.
    rig.engine.CompleteSpellCheck();
    EXPECT_EQ(rig.Sent(), QStringLiteral("cd"));
    EXPECT_FALSE(rig.engine.FHasSkippedSpellchecks);
    EXPECT_EQ(rig.engine.FLastTypedPar, nullptr);
    rig.engine.CompleteSpellCheck();
    EXPECT_EQ(rig.Sent(), QString()) << "nothing left to check";

    // A word under the cursor already marked misspelled is checked at once.
    SpellRig marked(QStringLiteral("ab cd"));
    // The mark alone lifts the exemption for typing; cursor and FLastTypedPar are set just as in
    // the first half.
    marked.p->SpellMarks.Change(3, 4, 0, WPCharFlagMisspelled);
    marked.engine.FLastTypedPar = marked.p;
    marked.f.cur->active_paragraph = marked.p;
    marked.f.cur->active_posinpar = 5;
    marked.engine.SpellcheckPar(marked.p, false, false);
    EXPECT_EQ(marked.Sent(), QStringLiteral("ab|cd"));
}
