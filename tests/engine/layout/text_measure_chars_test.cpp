#include "measure_fixture.h"

#include "engine/document/format_options.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::FixedMetrics;

namespace {

// Turns a style's ordinal into its mask bit. A style takes effect through two codes,
// WPAT_CharStyleMask and WPAT_CharStyleON, so callers set the same bit in both.
constexpr uint16_t Bit(TOneWrtStyle s) {
    return uint16_t(1u << s);
}

// Puts an object of a type into the paragraph at `at` (a single object
// unless opening or closing is asked).
TWPTextObj* PutObject(TParagraph* p, int32_t at, TWPTextObjType type, bool opening = false,
                      bool closing = false) {
    // The third argument is true for either half of a pair, the fourth only for the closing half.
    // With neither asked, both are false and the object stands alone.
    TWPTextObj* obj = p->InsertNewObject(at, type, opening || closing, closing, 0);
    return obj;
}

} // namespace

TEST(TextMeasure, Characters) {
    struct Case {
        const char* what;
        QString text;
        // Runs before the paragraph is built and may change the attribute its text will get. It
        // may be empty, so the loop tests it before calling.
        std::function<void(MeasureFixture&, TWPCharAttr&)> setUp;
        QString widths;
    };
    const Case cases[] = {
        {"codes 0 to 8 take no room",
         QStringLiteral("a\u0004\u0008b"),
         {},
         QStringLiteral("10 0 0 10")},
        {"cp1252 codes through the cache", QStringLiteral("\u0080\u0099"),
         [](MeasureFixture& f, TWPCharAttr&) {
             // The widths are registered under the Unicode characters, not under 0x80 and 0x99.
             // The 33 and 44 can come out only if the codes are translated before the device is
             // asked.
             f.device.setCharWidth(U'\u20AC', 33);
             f.device.setCharWidth(U'\u2122', 44);
         },
         QStringLiteral("33 44")},
        {"cp1252 codes measured alone", QStringLiteral("\u0080\u00E4"),
         [](MeasureFixture& f, TWPCharAttr& a) {
             a.SetCode(WPAT_CharCharset, 238);
             f.device.setCharWidth(U'\u20AC', 33);
             f.device.setCharWidth(U'\u00E4', 12);
         },
         QStringLiteral("33 12")},
        {"Thai marks", QStringLiteral("\u0E01\u0E31\u0E34\u0E3A\u0E47\u0E4E\u0E33"),
         [](MeasureFixture& f, TWPCharAttr&) { f.device.setCharWidth(U'\u0E33', 21); },
         QStringLiteral("10 1 1 1 1 1 10")},
        {"a measured 0 becomes 1", QStringLiteral("a\u2060"),
         [](MeasureFixture& f, TWPCharAttr&) { f.device.setCharWidth(U'\u2060', 0); },
         QStringLiteral("10 1")},
        {"a character pair outside the first plane", QStringLiteral("\U0001F600a"),
         [](MeasureFixture& f, TWPCharAttr&) { f.device.setCharWidth(U'\U0001F600', 25); },
         QStringLiteral("25 0 10")},
        {"hidden text", QStringLiteral("ab"),
         [](MeasureFixture& f, TWPCharAttr& a) {
             // Hiding needs both sides: the document must list hidden text among its hidden kinds
             // and the characters must carry the style.
             f.doc.SetHiddenAtttrFlags({wpHiddenText});
             a.SetCode(WPAT_CharStyleMask, Bit(afsHidden));
             a.SetCode(WPAT_CharStyleON, Bit(afsHidden));
         },
         QStringLiteral("0 0")},
        {"a failing extent gives the width of A", QStringLiteral("\u4E00"),
         [](MeasureFixture& f, TWPCharAttr&) {
             // A has its own width of 17 here, so the fallback can be told from the usual 10.
             f.device.setCharWidth(U'A', 17);
             f.device.setFailExtent(true);
         },
         QStringLiteral("17")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps widths cached by one case out of the next.
        MeasureFixture f;
        TWPCharAttr a = f.Attr(QStringLiteral("Arial"));
        // Has to come before AddPar, which is handed the attribute as setUp left it.
        if (c.setUp) c.setUp(f, a);
        TParagraph* p = f.AddPar(c.text, a);
        f.Measure(p);
        EXPECT_EQ(MeasureFixture::Widths(p), c.widths);
    }
}

TEST(TextMeasure, ZeroWidthCharactersNeverRaiseTheLine) {
    MeasureFixture f;
    const TWPCharAttr visible = f.Attr(QStringLiteral("Arial"));
    f.Measure(f.AddPar(QStringLiteral("x"), visible)); // Arial cached at 20 pixels
    // Set only after the visible font was measured, so that font keeps its cached 20 while the
    // hidden one, not yet cached, gets 40 + 10 = 50. Set earlier, it would change both.
    f.device.setFixedMetrics(FixedMetrics{10, 40, 10, 0});
    TWPCharAttr hidden = f.Attr(QStringLiteral("Arial"), 2400, Bit(afsHidden));
    f.doc.SetHiddenAtttrFlags({wpHiddenText});
    TParagraph* p = f.AddPar(QStringLiteral("ab"), visible);
    // Gives the order a, H, H, b, so the zero-width characters have visible neighbours on both
    // sides.
    p->Insert(1, QStringLiteral("HH"), hidden);
    f.Measure(p);
    // The hidden font is 50 high; its characters take the visible 20 and
    // a base of MulDiv(20, 4, 5).
    EXPECT_EQ(MeasureFixture::Dump(p), QStringLiteral("10/20/16 0/20/16 0/20/16 10/20/16"));
}

TEST(TextMeasure, Spacing) {
    struct Case {
        const char* what;
        int32_t resolution;
        // Twips added after each character. Values above 32768 compress by the amount over it, and
        // -1 means the attribute is not set at all.
        int32_t spacing;
        QString widths;
        bool flag;
    };
    const Case cases[] = {
        // 10 twips at 96 dpi: a pixel for every 15 twips gathered, so 2
        // pixels over 3 characters, never 1 each.
        {"10 twips at 96 dpi", 96, 10, QStringLiteral("10 11 11"), true},
        // 8.33 pixels each: the fractions add up to a ninth on the third.
        {"20 twips at 600 dpi", 600, 20, QStringLiteral("18 18 19"), true},
        // 32778 compresses by 10 twips (4.17 pixels at 600 dpi).
        {"compressed", 600, 32778, QStringLiteral("6 6 5"), true},
        // Compressed by more than the character's width: nothing is left,
        // rather than a width wrapped round to 65,5xx pixels.
        {"compressed below zero", 600, 32868, QStringLiteral("0 0 0"), true},
        {"none", 600, -1, QStringLiteral("10 10 10"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        // The resolution decides how many twips make a pixel: 1440 / 96 = 15 in the first case,
        // 1440 / 600 = 2.4 in the others.
        f.props()->FXPixelsPerInchCache = f.props()->FYPixelsPerInchCache = c.resolution;
        TWPCharAttr a = f.Attr(QStringLiteral("Arial"));
        if (c.spacing >= 0) a.SetCode(WPAT_CharSpacing, c.spacing);
        TParagraph* p = f.AddPar(QStringLiteral("abc"), a);
        f.Measure(p);
        EXPECT_EQ(MeasureFixture::Widths(p), c.widths);
        // The paragraph is marked when a spacing is set, even where the widths shrink to 0, and
        // stays unmarked without one.
        EXPECT_EQ(p->prop.contains(paprHasCharSpacing), c.flag);
    }
}

TEST(TextMeasure, ParagraphDefaults) {
    struct Case {
        const char* what;
        std::function<TParagraph*(MeasureFixture&)> make;
        int32_t height, base;
        // The device reports the same 20/16 for a 24 point and an 11 point font, so the height of
        // the last selected font is what shows which one was used. It is negative pixels: 24
        // points at 600 dpi are 24 * 600 / 72 = 200, and 11 points round to 92.
        int32_t selectedHeight; // 0: not checked
    };
    const Case cases[] = {
        {"empty paragraph: the end mark's font",
         [](MeasureFixture& f) {
             TParagraph* p = f.AddPar(QString());
             // With no characters to carry an attribute, the paragraph itself holds an index into
             // the attribute table. Without this call the document default, 92 pixels, would be
             // used, as in the next case.
             p->SetLoadedCharAttr(uint32_t(
                 f.props()->Attributes()->GetIndex(f.Attr(QStringLiteral("Arial"), 2400))));
             return p;
         },
         20, 16, -200},
        {"empty paragraph: the document default",
         [](MeasureFixture& f) { return f.AddPar(QString()); }, 20, 16, -92},
        {"empty cell holding a table",
         [](MeasureFixture& f) {
             TParagraph* cell = f.AddPar(QString());
             cell->prop.insert(paprIsTable);
             // The cell is empty in itself and has a table as its child, so it adds no line height
             // of its own.
             TParagraph* inner = cell->AppendChild();
             inner->SetParagraphType(wpIsTable);
             return cell;
         },
         0, 0, 0},
        {"merged cell",
         [](MeasureFixture& f) {
             TParagraph* p = f.AddPar(QString());
             // A cell merged into the row above gets no default line, unlike the plain empty
             // paragraph with its 20/16.
             p->prop.insert(paprRowMerge);
             return p;
         },
         0, 0, 0},
        {"XML top level",
         [](MeasureFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("x"));
             // The XML and band types have heights of their own with the base equal to the height.
             // The text x does not bring them back to the font's 20/16.
             p->SetParagraphType(wpIsXMLTopLevel);
             return p;
         },
         104, 104, 0},
        {"XML sub level",
         [](MeasureFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("x"));
             p->SetParagraphType(wpIsXMLSubLevel);
             return p;
         },
         83, 83, 0},
        {"XML data level",
         [](MeasureFixture& f) {
             TParagraph* p = f.AddPar(QString());
             p->SetParagraphType(wpIsXMLDataLevel);
             return p;
         },
         83, 83, 0},
        {"report band",
         [](MeasureFixture& f) {
             TParagraph* p = f.AddPar(QStringLiteral("x"));
             p->SetParagraphType(wpIsReportDataBand);
             return p;
         },
         125, 125, 0},
        {"first character superscript",
         [](MeasureFixture& f) {
             // The last font selected is the reduced one, about two thirds of 92 pixels, while the
             // default line keeps its full height.
             return f.AddPar(QStringLiteral("x"),
                             f.Attr(QStringLiteral("Arial"), 1100, Bit(afsSuper)));
         },
         20, 16, -61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        TParagraph* p = c.make(f);
        // Drops selections made while the paragraph was built, so that back() below speaks for
        // this Measure call.
        f.device.clearSelections();
        f.Measure(p);
        EXPECT_EQ(p->_DefaultHeight, c.height);
        EXPECT_EQ(p->_DefaultBase, c.base);
        if (c.selectedHeight != 0) {
            // Calling back() on an empty list is undefined, so the test has to stop here if no
            // font was selected.
            ASSERT_FALSE(f.device.selections().empty());
            EXPECT_EQ(f.device.selections().back().height, c.selectedHeight);
        }
    }
}

TEST(TextMeasure, FirstSuperscriptCharacterKeepsTheFullLineHeight) {
    MeasureFixture f;
    TParagraph* p =
        f.AddPar(QStringLiteral("xy"), f.Attr(QStringLiteral("Arial"), 1100, Bit(afsSuper)));
    f.Measure(p);
    // The default line comes from the unreduced font: two cache entries,
    // and the paragraph's default from the one without the reduction.
    ASSERT_EQ(f.props()->FontCache()->Count(), 2);
    // Looks for the unreduced 11 point font anywhere among the selections, because the order in
    // which the two fonts are selected does not matter here.
    bool fullSize = false;
    for (const auto& s : f.device.selections())
        if (s.height == -92) fullSize = true;
    EXPECT_TRUE(fullSize);
    EXPECT_EQ(p->_DefaultHeight, 20);
}

TEST(TextMeasure, Objects) {
    struct Case {
        const char* what;
        std::function<void(MeasureFixture&, TParagraph*)> setUp;
        QString dump;
    };
    const Case cases[] = {
        {"stored size",
         [](MeasureFixture&, TParagraph* p) {
             // The object lands between a and b, so its values are the middle entry of the dump.
             // 1440 by 720 twips become 600 by 300 pixels.
             TWPTextObj* o = PutObject(p, 1, wpobjImage);
             o->SetWidth(1440);
             o->SetHeight(720);
         },
         QStringLiteral("10/20/16 600/300/16 10/20/16")},
        {"zero size",
         [](MeasureFixture&, TParagraph* p) {
             TWPTextObj* o = PutObject(p, 1, wpobjImage);
             o->SetWidth(0);
             o->SetHeight(0);
         },
         QStringLiteral("10/20/16 0/0/16 10/20/16")},
        {"2,000,000 twips become one inch",
         [](MeasureFixture&, TParagraph* p) {
             TWPTextObj* o = PutObject(p, 1, wpobjImage);
             // One side out of range replaces both: the height of 100 twips would be about 42
             // pixels but also becomes 600.
             o->SetWidth(2000000);
             o->SetHeight(100);
         },
         QStringLiteral("10/20/16 600/600/16 10/20/16")},
        {"relative to the paragraph",
         [](MeasureFixture&, TParagraph* p) {
             TWPTextObj* o = PutObject(p, 1, wpobjImage);
             o->SetWidth(1440);
             o->SetHeight(1440);
             // An object placed relative to the paragraph or the page takes no room in the line.
             // Its width is 0 and it gets the line's height of 20 instead of its own 600.
             o->SetPositionMode(wpotPar);
         },
         QStringLiteral("10/20/16 0/20/16 10/20/16")},
        {"relative to the page",
         [](MeasureFixture&, TParagraph* p) {
             TWPTextObj* o = PutObject(p, 1, wpobjImage);
             o->SetWidth(1440);
             o->SetPositionMode(wpotPage);
         },
         QStringLiteral("10/20/16 0/20/16 10/20/16")},
        {"text answered by the object",
         [](MeasureFixture& f, TParagraph* p) {
             PutObject(p, 1, wpobjTextObject);
             // Three characters of 10 give the 30. In the next case the object reports 45 itself,
             // and that wins over the sum.
             f.engine.ObjectText = QStringLiteral("123");
         },
         QStringLiteral("10/20/16 30/20/16 10/20/16")},
        {"text the object measured in its own font keeps that width",
         [](MeasureFixture& f, TParagraph* p) {
             PutObject(p, 1, wpobjTextObject);
             f.engine.ObjectText = QStringLiteral("123");
             f.engine.ObjectWidth = 45; // a check box in its symbol font, say
         },
         QStringLiteral("10/20/16 45/20/16 10/20/16")},
        {"field names cut to _sfw",
         [](MeasureFixture& f, TParagraph* p) {
             f.engine._sf = true;
             f.engine._sfw = 4;
             TWPTextObj* open = PutObject(p, 1, wpobjMergeField, true);
             open->SetName(QStringLiteral("Nachname"));
             // The closing half goes to position 2 because the opening half already took 1. The
             // opening half carries the whole width of the shown name, the closing half has 0.
             TWPTextObj* close = PutObject(p, 2, wpobjMergeField, false, true);
             close->SetName(QStringLiteral("Nachname"));
         },
         // "Nach." = 5 x 10 plus 600 / 25.
         QStringLiteral("10/20/16 74/20/16 0/20/16 10/20/16")},
        {"the object class changes the field's text",
         [](MeasureFixture& f, TParagraph* p) {
             f.engine._sf = true;
             // The width follows the replaced text: 4 x 10 for Name plus 600 / 25 = 24 gives 64,
             // not the 104 that Nachname would need.
             f.engine.ClassText = QStringLiteral("Name");
             TWPTextObj* open = PutObject(p, 1, wpobjMergeField, true);
             open->SetName(QStringLiteral("Nachname"));
             PutObject(p, 2, wpobjMergeField, false, true);
         },
         QStringLiteral("10/20/16 64/20/16 0/20/16 10/20/16")},
        {"the text event gives the width",
         [](MeasureFixture& f, TParagraph* p) {
             f.engine._sf = true;
             f.engine.FOnTextObjGetText = [](kesto::platform::MeasureDevice*, TWPTextObj*,
                                             QString& text, int32_t& w, int32_t&, TWPTextObj*&,
                                             int32_t, int32_t) {
                 // The event is handed the field's name as its text. The 333 it returns is stored
                 // as it is, without the extra 24, and also proves that the event was called.
                 EXPECT_EQ(text, QStringLiteral("Nachname"));
                 w = 333;
             };
             TWPTextObj* open = PutObject(p, 1, wpobjMergeField, true);
             open->SetName(QStringLiteral("Nachname"));
             PutObject(p, 2, wpobjMergeField, false, true);
         },
         QStringLiteral("10/20/16 333/20/16 0/20/16 10/20/16")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial")));
        // Here the set-up runs after AddPar, since it inserts objects into text that must already
        // be there.
        c.setUp(f, p);
        f.Measure(p);
        EXPECT_EQ(MeasureFixture::Dump(p), c.dump);
    }
}

TEST(TextMeasure, KerningAndRightToLeftRuns) {
    struct Case {
        const char* what;
        QString text;
        std::function<void(MeasureFixture&)> setUp;
        QString dump;
    };
    const Case cases[] = {
        {"kerning narrows AV", QStringLiteral("AVA V"),
         [](MeasureFixture& f) {
             // Adds the option to those already set, so the document's other format options stay
             // as they are.
             f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                       TWPFormatOptionsEx2{wpfUseKerning});
             f.device.setKerningAV(3);
         },
         QStringLiteral("7/20/16 10/20/16 10/20/16 10/20/16 10/20/16")},
        {"no kerning without the option", QStringLiteral("AV"),
         [](MeasureFixture& f) { f.device.setKerningAV(3); }, QStringLiteral("10/20/16 10/20/16")},
        {"right-to-left cluster widths", QStringLiteral("\u05D0\u05D1"),
         [](MeasureFixture& f) {
             f.doc.SetFormatOptions(f.doc.FormatOptions() | TWPFormatOptions{wpWriteRightToLeft});
             f.device.setCharWidth(U'\u05D0', 12);
         },
         QStringLiteral("12/20/16 10/20/16")},
        {"a failing placement keeps the single widths", QStringLiteral("\u05D0\u05D1"),
         [](MeasureFixture& f) {
             f.doc.SetFormatOptions(f.doc.FormatOptions() | TWPFormatOptions{wpWriteRightToLeft});
             // The expected widths equal those of the case above: when placement fails, the widths
             // measured for single characters stay in force.
             f.device.setFailPlacement(true);
             f.device.setCharWidth(U'\u05D0', 12);
         },
         QStringLiteral("12/20/16 10/20/16")},
        {"a hidden run: width 0, the height of Ag", QStringLiteral("AV"),
         [](MeasureFixture& f) {
             f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                       TWPFormatOptionsEx2{wpfUseKerning});
             f.doc.SetHiddenAtttrFlags({wpHiddenText});
             // The height is the second and third number together, 30 + 5 = 35, and the base is
             // the 30. Although the run is 0 wide, it does set its height.
             f.device.setFixedMetrics(FixedMetrics{10, 30, 5, 0});
         },
         QStringLiteral("0/35/30 0/35/30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        c.setUp(f);
        TWPCharAttr a = f.Attr(QStringLiteral("Arial"));
        // The case is chosen by its name, so its text must keep starting with these words or the
        // characters would be measured as visible.
        if (QString(c.what).startsWith(QStringLiteral("a hidden"))) {
            a.SetCode(WPAT_CharStyleMask, Bit(afsHidden));
            a.SetCode(WPAT_CharStyleON, Bit(afsHidden));
        }
        TParagraph* p = f.AddPar(c.text, a);
        f.Measure(p);
        EXPECT_EQ(MeasureFixture::Dump(p), c.dump);
    }
}

// A no-break hyphen stands in the text as the font's own hyphen: as wide
// as it, kerned or not, even where the font's glyph for the no-break
// hyphen (or the one another font lends it) is wider.
TEST(TextMeasure, ANoBreakHyphenIsAsWideAsTheHyphen) {
    // Kerned text is measured in runs and other text character by character, so the hyphen has to
    // be replaced on both paths.
    for (const bool kerned : {false, true}) {
        SCOPED_TRACE(kerned ? "kerned" : "single widths");
        MeasureFixture f;
        if (kerned)
            f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                      TWPFormatOptionsEx2{wpfUseKerning});
        // The two widths differ on purpose: a 14 in the middle would mean that the no-break
        // hyphen's own glyph was measured.
        f.device.setCharWidth(U'-', 6);
        f.device.setCharWidth(U'\u2011', 14);
        TParagraph* p = f.AddPar(QStringLiteral("ab\u2011cd"), f.Attr(QStringLiteral("Arial")));
        f.Measure(p);
        EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 10 6 10 10"));
    }
}

TEST(TextMeasure, RunsHoldAtMost199Characters) {
    MeasureFixture f;
    f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() | TWPFormatOptionsEx2{wpfUseKerning});
    f.device.setKerningAV(3);
    // "A" at 198 and "V" at 199: the run is full before the "V", so the
    // pair is split and not kerned; the pair at 0 and 1 is.
    QString text = QStringLiteral("AV") + QString(196, u'x') + QStringLiteral("AV");
    // The text has 2 + 196 + 2 = 200 characters, one more than a run holds, so the last V starts a
    // second run.
    TParagraph* p = f.AddPar(text, f.Attr(QStringLiteral("Arial")));
    f.Measure(p);
    EXPECT_EQ(p->CharPos[0].Width, 7);
    EXPECT_EQ(p->CharPos[198].Width, 10);
}

TEST(TextMeasure, EngineLock) {
    struct Case {
        const char* what;
        int32_t inPaint;
        bool throwing;
        // The least number of locks expected. 0 is checked exactly further down.
        int locks;
    };
    const Case cases[] = {
        {"outside page painting", 0, false, 1},
        {"inside page painting", 1, false, 0},
        {"an event throws", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        f.engine.FInPaintRTFPage = c.inPaint;
        if (c.throwing) {
            // Throws out of the middle of measuring, so that leaving by an exception is tested as
            // well as a normal return.
            f.engine.FOnGetAttrHiddenEvent = [](void*, TWPSpecialCharacterAttrKind, bool&,
                                                TParagraph*,
                                                int32_t) { throw std::runtime_error("event"); };
        }
        TParagraph* p = f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial")));
        {
            // The flags are read, extended and written back as a whole, which keeps those already
            // inherited.
            auto inherited = p->InheritedFlags();
            inherited.insert(wpHyperlink);
            p->SetInheritedFlags(inherited);
        }
        if (c.throwing)
            EXPECT_THROW(f.Measure(p), std::runtime_error);
        else
            f.Measure(p);
        EXPECT_GE(f.engine.Locks, c.locks);
        // At least 0 is true of any count, so the painting case needs this exact check.
        if (c.locks == 0) {
            EXPECT_EQ(f.engine.Locks, 0);
        }
        // Holds after the exception too: the lock must be given back on every way out, or the
        // engine would stay locked.
        EXPECT_EQ(f.engine.LockDepth, 0);
        EXPECT_EQ(f.engine.Locks, f.engine.Unlocks);
    }
}

TEST(TextMeasure, FontIsSelectedAgainOnlyWhenTheAttributesChange) {
    // Characters outside the cached codes are measured one by one; the font
    // under them is selected once per attribute run, however long the run.
    struct Case {
        const char* what;
        // The two attributes differ only in size, 11 and 22 points.
        QString runs; // one letter per character: 'a' or 'b' attributes
        int selections;
    };
    const Case cases[] = {
        {"one run of 3", QStringLiteral("aaa"), 1},
        {"one run of 300", QString(300, u'a'), 1},
        {"two runs", QStringLiteral("aaaaabbbbb"), 2},
        {"two long runs", QString(150, u'a') + QString(150, u'b'), 2},
        {"alternating", QStringLiteral("ababab"), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        const TWPCharAttr a = f.Attr(QStringLiteral("Arial"), 1100);
        const TWPCharAttr b = f.Attr(QStringLiteral("Arial"), 2200);
        TParagraph* p = f.AddPar(QString());
        // Inserting at CharCount appends, so the characters stand in the order of the letters in
        // runs.
        for (QChar run : c.runs)
            p->Insert(p->CharCount, QStringLiteral("\u4E00"), run == u'a' ? a : b);
        f.Measure(p); // fills the cache
        // Only the second pass is counted. The first also selects fonts to fill the cache, which
        // would blur the number.
        f.device.clearSelections();
        f.Measure(p);
        // Runs are counted by changes of attribute, not by different attributes: ababab needs 6
        // selections although it has only two fonts, and 300 equal characters need 1.
        EXPECT_EQ(int(f.device.selections().size()), c.selections);
        ASSERT_EQ(p->CharCount, c.runs.size());
        // Shows that measuring reached the end of the text, so a low selection count cannot come
        // from stopping early.
        EXPECT_EQ(p->CharPos[size_t(p->CharCount - 1)].Width, 10);
    }
}
