/*
 * Checks the paint attributes that TWPTextMeasure::SetCanvasAttr works out for one character from
 * its own attribute, the paragraph's inherited special-text kinds, the objects before it and the
 * document's styles. Each test adds a paragraph to a MeasureFixture and measures it before it
 * asks; the result comes back in a TWPPaintExtraParams. The table test also passes a recording
 * canvas, to compare the font that was set with those parameters, while the others pass none. The
 * last tests deal with the search for objects before a position: how far back it goes, how many
 * steps it costs over a long paragraph, and whether it notices changes.
 */
#include "measure_fixture.h"

#include "engine/document/special_text_attr.h"
#include "engine/model/colors_text.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Turns a style's ordinal into its bit in the attribute's style mask; an ordinal of 3 would give
// 8.
constexpr uint16_t Bit(TOneWrtStyle s) {
    return uint16_t(1u << s);
}

// What a case's setUp may change: the fixture and its measured paragraph. It holds a reference to
// the fixture and so must not outlive the loop turn that made both.
struct CaseSetup {
    MeasureFixture& f;
    TParagraph* par;
    // Returns the document's own style object, so a setter called on it changes what SetCanvasAttr
    // reads afterwards. Each case has a new fixture, so nothing carries over to the next one.
    TCharacterAttr* Style(TWPSpecialCharacterAttrKind kind) { return f.doc.SpecialTextAttr(kind); }
};

} // namespace

TEST(CanvasAttr, SetCanvasAttr) {
    struct Case {
        const char* what;
        // Called before the paragraph exists, since its result becomes the attribute of the text.
        // When left empty, the fixture's Arial attribute is used.
        std::function<TWPCharAttr(MeasureFixture&)> attr; // of "abc"
        // Called between measuring and SetCanvasAttr, when the paragraph is there to be changed.
        std::function<void(CaseSetup&)> setUp;
        bool hot, printing;
        std::function<void(const TWPPaintExtraParams&, MeasureFixture&)> check;
    };
    const Case cases[] = {
        {"plain text",
         {},
         {},
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_EQ(p.UnderlineMode, 0);
             EXPECT_EQ(p.StrikeOut, 0);
             EXPECT_EQ(p.CurrFontSize, 1100);
             // Sizes are in hundredths of a point: 11 points at 600 dpi are 11 * 600 / 72 = 91.67
             // pixels, rounded to 92. The parameters carry the height as a negative number.
             EXPECT_EQ(p.CurrFontHeight, -92);
             EXPECT_EQ(p.BackgroundColor, clNoColor);
             EXPECT_FALSE(p.UseBackgroundColor);
             EXPECT_EQ(p.current_cpa, nullptr);
             EXPECT_EQ(p.CurrFontName, QStringLiteral("Arial"));
         }},
        {"underline 1",
         [](MeasureFixture& f) { return f.Attr(QStringLiteral("Arial"), 1100, Bit(afsUnderline)); },
         {},
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_EQ(p.UnderlineMode, 1); }},
        {"the attribute's underline mode",
         [](MeasureFixture& f) {
             TWPCharAttr a = f.Attr(QStringLiteral("Arial"), 1100, Bit(afsUnderline));
             // The mode is set besides the underline bit and wins over it: the bit alone gives
             // mode 1, as in the case before, and here 3 is expected.
             a.SetCode(WPAT_UnderlineMode, 3);
             return a;
         },
         {},
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_EQ(p.UnderlineMode, 3); }},
        {"double underline from a special-text style",
         {},
         [](CaseSetup& s) {
             {
                 // The set is copied, extended and written back, so kinds the paragraph already
                 // inherits stay in it. This makes the whole text a hyperlink without any link
                 // object in it.
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpHyperlink);
                 s.par->SetInheritedFlags(inherited);
             }
             // The characters have no underline bit of their own, so mode 6 can come from the
             // style only.
             s.Style(wpHyperlink)->SetDoubleUnderline(true);
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture& f) {
             EXPECT_EQ(p.UnderlineMode, 6);
             EXPECT_EQ(p.current_cpa, f.doc.SpecialTextAttr(wpHyperlink));
         }},
        {"strike-out 1",
         [](MeasureFixture& f) { return f.Attr(QStringLiteral("Arial"), 1100, Bit(afsStrikeOut)); },
         {},
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_EQ(p.StrikeOut, 1); }},
        {"strike-out 2",
         [](MeasureFixture& f) {
             return f.Attr(QStringLiteral("Arial"), 1100, Bit(afsDoubleStrikeOut));
         },
         {},
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_EQ(p.StrikeOut, 2); }},
        {"hot style",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpHyperlink);
                 s.par->SetInheritedFlags(inherited);
             }
             TCharacterAttr* st = s.Style(wpHyperlink);
             // Just the hot values are set, each colour with its use flag. The style's normal text
             // colour stays unset, so the checks can pass only if the hot argument selects the hot
             // values. As a TColor has red in its lowest byte, 0x0000FF is red.
             st->SetHotTextColor(0x0000FF);
             st->SetUseHotTextColor(true);
             st->SetHotEffect(wpeffOutline);
             st->SetHotBackgroundColor(0x00FF00);
             st->SetUseHotBackgroundColor(true);
         },
         true,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_EQ(p.TextColor, TColor(0x0000FF));
             EXPECT_EQ(p.Effect, wpeffOutline);
             EXPECT_TRUE(p.UseBackgroundColor);
             EXPECT_EQ(p.BackgroundColor, TColor(0x00FF00));
         }},
        {"printing skips styles not used for printout",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpBookmarkedText);
                 s.par->SetInheritedFlags(inherited);
             }
             TCharacterAttr* st = s.Style(wpBookmarkedText);
             st->SetUseTextColor(true);
             st->SetTextColor(0x123456);
             // With this flag off and printing on, the style is passed over as a whole: the colour
             // stays 0 and no current style is reported. The next case has the same set-up with
             // printing off and expects the colour, which shows that the flag matters for printing
             // only.
             st->SetAlsoUseForPrintout(false);
         },
         false,
         true,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_EQ(p.TextColor, TColor(0));
             EXPECT_EQ(p.current_cpa, nullptr);
         }},
        {"the same style on screen",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpBookmarkedText);
                 s.par->SetInheritedFlags(inherited);
             }
             TCharacterAttr* st = s.Style(wpBookmarkedText);
             st->SetUseTextColor(true);
             st->SetTextColor(0x123456);
             st->SetAlsoUseForPrintout(false);
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_EQ(p.TextColor, TColor(0x123456));
             // The style sets no underline colour, so the underline takes the colour of the text.
             EXPECT_EQ(p.UnderlineColor, TColor(0x123456));
         }},
        {"spelling mode 1",
         {},
         [](CaseSetup& s) { s.par->SpellMarks.Change(1, 2, 0, WPCharFlagMisspelled); },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_EQ(p.SpellcheckMode, 1); }},
        {"spelling mode 2",
         {},
         [](CaseSetup& s) { s.par->SpellMarks.Change(1, 2, 0, WPCharFlagCheckMark2); },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_EQ(p.SpellcheckMode, 2); }},
        {"table of contents without colour",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpTableOfContents);
                 s.par->SetInheritedFlags(inherited);
             }
             TCharacterAttr* st = s.Style(wpTableOfContents);
             st->SetUseTextColor(true);
             st->SetTextColor(0x123456);
             // The view option outranks the style: its text colour is switched on above, yet the
             // text stays at 0 and no underline colour is used.
             s.f.engine.SetViewOptionsEx({wpDisableColorInTableOfContents});
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_EQ(p.TextColor, TColor(0));
             EXPECT_FALSE(p.UseUnderlineColor);
         }},
        {"the colour event replaces the style",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpProtectedText);
                 s.par->SetInheritedFlags(inherited);
             }
             // The style gets no colour here, so the one checked below can come from the event
             // handler only.
             s.Style(wpProtectedText)->SetUseOnGetAttrColorEvent(true);
             // The handler gets the style pointer by reference and may either change the object or
             // replace the pointer. The object it changes here is the engine's EventAttr, which is
             // why the document's style can stay untouched.
             s.f.engine.FOnGetAttrColor = [](void*, TCharacterAttr*& style, TParagraph*,
                                             int32_t pos) {
                 EXPECT_EQ(pos, 1);
                 EXPECT_EQ(style->CharStyle(), wpProtectedText);
                 style->SetUseTextColor(true);
                 style->SetTextColor(0x445566);
             };
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture& f) {
             EXPECT_EQ(p.TextColor, TColor(0x445566));
             EXPECT_EQ(p.current_cpa, f.engine.EventAttr.get());
             // The document's own style is left as it was.
             EXPECT_FALSE(f.doc.SpecialTextAttr(wpProtectedText)->UseTextColor());
         }},
        {"the colour event removes the style",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpProtectedText);
                 s.par->SetInheritedFlags(inherited);
             }
             s.Style(wpProtectedText)->SetUseTextColor(true);
             // The document's style has a colour of its own, so that a style still applied after
             // the handler has removed it would show up as 0x111111 instead of 0.
             s.Style(wpProtectedText)->SetTextColor(0x111111);
             s.Style(wpProtectedText)->SetUseOnGetAttrColorEvent(true);
             s.f.engine.FOnGetAttrColor = [](void*, TCharacterAttr*& style, TParagraph*, int32_t) {
                 style = nullptr;
             };
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_EQ(p.TextColor, TColor(0));
             EXPECT_EQ(p.current_cpa, nullptr);
         }},
        {"a hidden special kind",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpBookmarkedText);
                 s.par->SetInheritedFlags(inherited);
             }
             // The text is hidden through its inherited kind, not through an attribute of its
             // characters. As IsHidden is then set, the loop below leaves out its comparison with
             // the canvas font.
             s.f.doc.SetHiddenAtttrFlags({wpHiddenText, wpBookmarkedText});
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) { EXPECT_TRUE(p.IsHidden); }},
        {"small capitals of a lower-case character",
         [](MeasureFixture& f) { return f.Attr(QStringLiteral("Arial"), 1100, Bit(afsSmallCaps)); },
         {},
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_TRUE(p.NeedNextCharAttr);
             // Small capitals take 85 percent of the size: 1100 * 0.85 = 935, and 9.35 * 600 / 72
             // = 77.9, rounded to 78.
             EXPECT_EQ(p.CurrFontHeight, -78); // 935 at 600 dpi
         }},
        {"superscript from a footnote style",
         {},
         [](CaseSetup& s) {
             {
                 auto inherited = s.par->InheritedFlags();
                 inherited.insert(wpFootnote);
                 s.par->SetInheritedFlags(inherited);
             }
         },
         false,
         false,
         [](const TWPPaintExtraParams& p, MeasureFixture&) {
             EXPECT_TRUE(p.SuperScript);
             // About two thirds of the normal 92 pixels. The characters carry no superscript
             // themselves; it follows from the footnote kind.
             EXPECT_EQ(p.CurrFontHeight, -61);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        // An empty std::function tests false and would throw if called, so both optional callbacks
        // are checked before use.
        const TWPCharAttr a = c.attr ? c.attr(f) : f.Attr(QStringLiteral("Arial"));
        TParagraph* p = f.AddPar(QStringLiteral("abc"), a);
        f.Measure(p); // sets the resolution and hidden kinds
        CaseSetup s{f, p};
        if (c.setUp) c.setUp(s);
        kesto::platform::RecordingCanvas canvas;
        TWPPaintExtraParams params;
        // Position 1 is the middle character of "abc", and the last argument has to be that same
        // character. The small capitals case depends on its being lower case.
        TWPTextMeasure(f.engine).SetCanvasAttr(p, 1, &canvas, c.hot, c.printing, params, nullptr,
                                               false, false, u'b');
        c.check(params, f);
        if (!params.IsHidden) {
            // The canvas font holds the height as a positive number: -92 in the parameters is 92
            // here.
            EXPECT_EQ(canvas.font().height, -params.CurrFontHeight);
            EXPECT_EQ(canvas.font().color, ColorToQColor(params.TextColor));
        }
    }
}

TEST(CanvasAttr, LongParagraphsReplayOnlyTheLastSixObjects) {
    struct Case {
        int32_t filler; // characters between the link and the six bookmarks
        bool linked;
    };
    // The hyperlink opens before seven other objects. Up to position 2000
    // every object is replayed; beyond it only the six before the
    // position, so the link's kind is no longer seen.
    const Case cases[] = {{100, true}, {2100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filler);
        MeasureFixture f;
        // Each object takes one character position, so with the link and six bookmarks the final
        // "z" ends up at filler + 8: position 108 in the first case and 2108 in the second, on
        // either side of the limit of 2000.
        TParagraph* p = f.AddPar(QString(c.filler, u'x') + QStringLiteral("yz"),
                                 f.Attr(QStringLiteral("Arial")));
        p->InsertNewObject(0, wpobjHyperlink, true, false, 0);
        // The link at 0 has moved the filler to positions 1 up to c.filler, so 1 + c.filler lies
        // just before the "y". Inserting there again pushes the earlier bookmarks to the right,
        // and all six stand together between the filler and "yz".
        for (int i = 0; i < 6; ++i)
            p->InsertNewObject(1 + c.filler, wpobjBookmark, false, false, 0);
        f.Measure(p);
        TWPPaintExtraParams params;
        // Without a canvas the call still fills the parameters, which is all that is looked at
        // here.
        TWPTextMeasure(f.engine).SetCanvasAttr(p, p->CharCount - 1, nullptr, false, false, params,
                                               nullptr, false, false, u'z');
        EXPECT_EQ(params.SpecialTextFlags.contains(wpHyperlink), c.linked);
    }
}

TEST(CanvasAttr, EverySpecialTextKindOnScreenAndInPrint) {
    // The loop takes wpTableOfContents as the last kind; one declared after it would not be
    // tested.
    for (int k = 0; k <= wpTableOfContents; ++k) {
        const auto kind = TWPSpecialCharacterAttrKind(k);
        for (const bool printing : {false, true}) {
            for (const bool forPrint : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "kind " << k << " printing " << printing
                                                  << " for print " << forPrint);
                MeasureFixture f;
                // Emptied so that the document hides none of the kinds, and each can be checked
                // for its colour alike.
                f.doc.SetHiddenAtttrFlags({});
                TParagraph* p = f.AddPar(QStringLiteral("abc"), f.Attr(QStringLiteral("Arial")));
                f.Measure(p);
                {
                    auto inherited = p->InheritedFlags();
                    inherited.insert(kind);
                    p->SetInheritedFlags(inherited);
                }
                TCharacterAttr* style = f.doc.SpecialTextAttr(kind);
                style->SetUseTextColor(true);
                // The colour differs from kind to kind and is never 0, so neither another kind's
                // colour nor the default one can pass for it.
                style->SetTextColor(TColor(0x100 + k));
                style->SetAlsoUseForPrintout(forPrint);
                TWPPaintExtraParams params;
                TWPTextMeasure(f.engine).SetCanvasAttr(p, 1, nullptr, false, printing, params,
                                                       nullptr, false, false, u'b');
                // Of the four combinations only one drops the style: printing with a style that is
                // not meant for printout.
                const bool applies = !printing || forPrint;
                EXPECT_EQ(params.current_cpa, applies ? style : nullptr);
                EXPECT_EQ(params.TextColor, applies ? TColor(0x100 + k) : TColor(0));
            }
        }
    }
}

TEST(CanvasAttr, StylesForAllText) {
    MeasureFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("abc"), f.Attr(QStringLiteral("Arial")));
    f.Measure(p);
    // Set on the engine, not on the paragraph, whose inherited kinds are left alone: the footnote
    // style has to reach the text through this set.
    f.engine.FSpecialTextFlagsForAllText = {wpFootnote};
    TWPPaintExtraParams params;
    TWPTextMeasure(f.engine).SetCanvasAttr(p, 1, nullptr, false, false, params, nullptr, false,
                                           false, u'b');
    EXPECT_TRUE(params.SuperScript);
    EXPECT_EQ(params.current_cpa, f.doc.SpecialTextAttr(wpFootnote));
}

// Painting a long paragraph asks for the attributes of every run it starts,
// from the start to the end: the objects before each position must not be
// looked for from the paragraph start every time (the square of the
// length), with or without objects in the paragraph.
TEST(CanvasAttr, AParagraphPaintedFromStartToEndIsScannedOnce) {
    struct Case {
        const char* what;
        bool objects;
    };
    const Case cases[] = {{"plain text", false}, {"a link at the start", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        // The runs start 50 characters apart. Scanning from the paragraph start for each would
        // take about 50 * (0 + 1 + ... + 399) = 3,990,000 steps, far above the roughly 20,000
        // allowed below.
        constexpr int32_t Length = 20000, Runs = 400;
        TParagraph* p = f.AddPar(QString(Length, u'x'), f.Attr(QStringLiteral("Arial")));
        if (c.objects) p->InsertNewObject(0, wpobjHyperlink, true, false, 0);
        f.Measure(p);
        // The counter is read after measuring and compared as a difference, so steps taken
        // earlier, by Measure or by other tests, do not count.
        const int64_t before = WPObjectScanSteps();
        for (int32_t run = 0; run < Runs; ++run) {
            TWPPaintExtraParams params;
            // The positions rise from 0 to 19950, and each call uses a new TWPTextMeasure. What
            // one scan leaves for the next must therefore be kept outside that object.
            TWPTextMeasure(f.engine).SetCanvasAttr(p, run * (p->CharCount / Runs), nullptr, false,
                                                   false, params, nullptr, false, false, u'x');
            // Run 0 asks at position 0, where the link object itself stands, so the link is
            // expected from the second run on.
            if (c.objects && run > 0) {
                EXPECT_TRUE(params.SpecialTextFlags.contains(wpHyperlink));
            }
        }
        // The limit is for all 400 calls together: on average one step per character of the
        // paragraph.
        EXPECT_LE(WPObjectScanSteps() - before, int64_t(p->CharCount));
    }
}

// What the scan remembers of a paragraph must not outlive a change of its
// objects or the paragraph asked about.
TEST(CanvasAttr, ObjectsChangedAfterAScanAreSeen) {
    struct Case {
        const char* what;
        bool linkBefore;
        // Makes the change and returns the paragraph for the second question, which need not be
        // the one first asked about.
        std::function<TParagraph*(MeasureFixture&, TParagraph*)> change; // the paragraph to ask
        bool linkAfter;
    };
    const Case cases[] = {
        {"a link inserted before the position", false,
         [](MeasureFixture&, TParagraph* p) {
             // Position 10 lies before the 2500 already asked about, so a remembered "no link"
             // would now be wrong.
             p->InsertNewObject(10, wpobjHyperlink, true, false, 0);
             return p;
         },
         true},
        {"the link deleted", true,
         [](MeasureFixture&, TParagraph* p) {
             // The link object is the single character at position 0, so deleting that one
             // character removes it.
             p->DeleteChars(0, 1);
             return p;
         },
         false},
        {"another paragraph with a link", false,
         [](MeasureFixture& f, TParagraph*) {
             TParagraph* q = f.AddPar(QString(3000, u'y'), f.Attr(QStringLiteral("Arial")));
             // This paragraph has as much text as the first and is asked at the same position, but
             // it has a link. An answer remembered by position alone would be the wrong one.
             q->InsertNewObject(0, wpobjHyperlink, true, false, 0);
             q->InsertNewObject(q->CharCount, wpobjBookmark, false, false, 0);
             f.Measure(q);
             return q;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        TParagraph* p = f.AddPar(QString(3000, u'x'), f.Attr(QStringLiteral("Arial")));
        if (c.linkBefore) p->InsertNewObject(0, wpobjHyperlink, true, false, 0);
        // An object after the positions asked about, so that the paragraph
        // has objects in every case.
        p->InsertNewObject(p->CharCount, wpobjBookmark, false, false, 0);
        f.Measure(p);
        // Asks whether the character at pos counts as part of a hyperlink, with new parameters
        // each time so that no flag is left from an earlier question.
        auto linked = [&](TParagraph* par, int32_t pos) {
            TWPPaintExtraParams params;
            TWPTextMeasure(f.engine).SetCanvasAttr(par, pos, nullptr, false, false, params, nullptr,
                                                   false, false, u'x');
            return params.SpecialTextFlags.contains(wpHyperlink);
        };
        // This first question is needed for more than its answer: it makes the scan remember
        // something that the change can then make stale. At 2500 only the last six objects before
        // the position are replayed, but the link is still found, being the only one there.
        EXPECT_EQ(linked(p, 2500), c.linkBefore);
        TParagraph* asked = c.change(f, p);
        f.Measure(asked);
        // Asked at the same position as before, so that only the change can explain a different
        // answer.
        EXPECT_EQ(linked(asked, 2500), c.linkAfter);
    }
}
