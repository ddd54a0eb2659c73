#include "editor_fixture.h"

#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using verbora::testing::EditorDocFixture;

namespace {

// The marks of every character: '-' none, 'c' checked, 'm' misspelled
// (and checked), 'h' added for a hyphenation point.
QString Marks(const TParagraph* p) {
    QString out;
    for (int32_t i = 0; i < p->CharCount; ++i) {
        const uint32_t w = size_t(i) < p->CharAttr.size() ? p->CharAttr[size_t(i)] : 0;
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
        std::function<void(TParagraph*)> prepare;
        // Answers for a word; empty: no handler.
        std::function<void(QString&, TSpellCheckResult&, TWPSpellHyphenPositions&)> answer;
        QString marks;
        QString sent; // words handed over, joined by "|"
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
             if (w == QStringLiteral("Fehler")) r.insert(spMisSpelled);
         },
         QStringLiteral("ccc-mmmmmm"),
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
         [](TParagraph* p) {
             p->NeedAttr();
             p->CharAttr[0] |= WPCharFlagSpellChecked;
             p->CharAttr[1] |= WPCharFlagSpellChecked;
         },
         [](QString&, TSpellCheckResult&, TWPSpellHyphenPositions&) {}, QStringLiteral("cc-cc"),
         QStringLiteral("cd"), false, QStringLiteral("ab cd")},
        {"hyphenation points",
         QStringLiteral("Silbe"),
         {},
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions& h) {
             r.insert(spHyphenate);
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
                 w = QStringLiteral("thee");
                 r.insert(spReplaceWord);
             }
         },
         QStringLiteral("cccc-ccc"),
         QStringLiteral("teh|cat"),
         true,
         QStringLiteral("thee cat")},
        {"switched off by the paragraph flag", QStringLiteral("ab"),
         [](TParagraph* p) { p->ASet(WPAT_ParFlags, 4); },
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) { r.insert(spMisSpelled); },
         QStringLiteral("--"), QString(), false, QStringLiteral("ab")},
        {"words inside merge fields are never sent", QStringLiteral("ab cd ef"),
         [](TParagraph* p) {
             p->InsertNewObject(3, wpobjMergeField, true, false, 0);
             p->InsertNewObject(6, wpobjMergeField, true, true, 0);
             p->NeedAttr();
             p->CharAttr[4] |= WPCharFlagMisspelled;
         },
         [](QString&, TSpellCheckResult& r, TWPSpellHyphenPositions&) { r.insert(spMisSpelled); },
         QStringLiteral("mm------mm"), QStringLiteral("ab|ef"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDocFixture f;
        TWPRTFEnginePaint engine;
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        TParagraph* p = f.AddPar(c.text);
        if (c.prepare) c.prepare(p);
        QStringList sent;
        if (c.answer)
            engine.OnSpellCheckWord = [&](void*, QString& word, TSpellCheckResult& r,
                                          TWPSpellHyphenPositions& h, TParagraph*, int32_t) {
                sent << word;
                c.answer(word, r, h);
            };
        EXPECT_EQ(engine.SpellcheckPar(p, false, false), c.result);
        EXPECT_EQ(Marks(p), c.marks);
        EXPECT_EQ(sent.join(u'|'), c.sent);
        if (!c.textAfter.isEmpty()) EXPECT_EQ(p->Text(), c.textAfter);
    }
}

TEST(RtfEngineEdit, SpellcheckParSkipsTheWordBeingTyped) {
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
    engine.SetRTFDataOrProps(&f.doc, nullptr);
    TParagraph* p = f.AddPar(QStringLiteral("ab cd"));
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
    EXPECT_EQ(sent.join(u'|'), QStringLiteral("ab|cd"));
}
