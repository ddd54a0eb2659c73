/*
 * Checks text measuring against a fake device that gives a character 10 pixels unless told
 * otherwise and records the fonts selected into it. A test builds a fresh fixture, adds a
 * paragraph with the attributes in question, calls Measure and then reads the paragraph's widths,
 * the device's selections or the font cache. Sizes are hundredths of a point and widths are pixels
 * at 600 dpi. The cache outlives a single measurement, so a test that changes widths or format
 * options between two measurements in the same font has to clear it first.
 */
#include "measure_fixture.h"

#include "engine/document/format_options.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::FixedMetrics;

namespace {

// An enumerator of TOneWrtStyle is a bit position, so it has to become a mask before it can serve
// as a style value: position 3 gives 8. The cast to uint16_t would cut a position above 15 to 0.
constexpr uint16_t Bit(TOneWrtStyle s) {
    return uint16_t(1u << s);
}

// The entry is cast to its own type so that OutputValues and FUsedLast can be read. The pointer is
// borrowed from the cache and must be fetched again after a Clear. i has to be the index of an
// existing entry, which the tests ensure by measuring first.
TWPFontCacheObject* CacheEntry(TWPRTFProps* props, int i) {
    return dynamic_cast<TWPFontCacheObject*>(props->FontCache()->FItems[size_t(i)].get());
}

} // namespace

// Calls PropsToFontValues directly with a bare attribute set and checks the cache input it fills.
// With nothing set, the size falls back to 1100, the font to -1 and the character set to 1. The
// document's default size is given in points, so 12.5 arrives as 1250.
TEST(TextMeasure, PropsToFontValues) {
    struct Case {
        const char* what;
        // The attributes and the special kinds arrive empty, and a case fills in only what it is
        // about.
        std::function<void(MeasureFixture&, TWPCharAttr&, TWPSpecialCharacterAttrKinds&)> setUp;
        std::function<void(const TWPFontCacheInput&)> check;
    };
    const Case cases[] = {
        {"no size anywhere", [](MeasureFixture&, TWPCharAttr&, TWPSpecialCharacterAttrKinds&) {},
         [](const TWPFontCacheInput& in) {
             EXPECT_EQ(in.AFontSize, 1100);
             EXPECT_EQ(in.Size, 1100);
             EXPECT_EQ(in.Font, -1);
             EXPECT_EQ(in.DefCharSet, 1);
             EXPECT_EQ(in.Resolution, 600);
         }},
        {"document default size",
         [](MeasureFixture& f, TWPCharAttr&, TWPSpecialCharacterAttrKinds&) {
             f.doc.ANSITextAttr()->SetFontSize(12.5f);
         },
         [](const TWPFontCacheInput& in) { EXPECT_EQ(in.AFontSize, 1250); }},
        // The writing attributes are those at the caret: a title's size
        // there must not become the size of text that has none.
        {"writing attributes' size",
         [](MeasureFixture& f, TWPCharAttr&, TWPSpecialCharacterAttrKinds&) {
             f.doc.DefaultAttr()->SetFontSize(28.0f);
         },
         [](const TWPFontCacheInput& in) { EXPECT_EQ(in.AFontSize, 1100); }},
        {"clamped by _MaxFontHeight",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             // The limit is in the same unit as the size: 2400 is cut to 1000, and Size is lowered
             // along with AFontSize. It is a ceiling only, so the 800 of the next case passes
             // unchanged.
             f.engine._MaxFontHeight = 1000;
             a.SetCode(WPAT_CharFontSize, 2400);
         },
         [](const TWPFontCacheInput& in) {
             EXPECT_EQ(in.AFontSize, 1000);
             EXPECT_EQ(in.Size, 1000);
         }},
        {"smaller than _MaxFontHeight",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             f.engine._MaxFontHeight = 1000;
             a.SetCode(WPAT_CharFontSize, 800);
         },
         [](const TWPFontCacheInput& in) { EXPECT_EQ(in.AFontSize, 800); }},
        {"symbol font",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             a = f.Attr(QStringLiteral("Wingdings"));
         },
         [](const TWPFontCacheInput& in) { EXPECT_EQ(in.DefCharSet, 2); }},
        {"explicit charset, spacing, styles",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             // Attr returns a whole attribute set, so this assignment has to come before the
             // SetCode calls; after them it would wipe out their values.
             a = f.Attr(QStringLiteral("Arial"), 1100,
                        Bit(afsBold) | Bit(afsItalic) | Bit(afsSmallCaps) | Bit(afsSub));
             a.SetCode(WPAT_CharCharset, 238);
             a.SetCode(WPAT_CharSpacing, 20);
         },
         [](const TWPFontCacheInput& in) {
             EXPECT_EQ(in.DefCharSet, 238);
             EXPECT_EQ(in.Spacing, 20);
             EXPECT_TRUE(in.IsBold);
             EXPECT_TRUE(in.IsItalic);
             // Capitalisation holds a single value, 2 for small capitals and 1 for upper case, so
             // text with both styles needs the precedence checked in the next case.
             EXPECT_EQ(in.Capitalisation, 2);
             EXPECT_TRUE(in.IsSuperOrSub);
         }},
        {"upper case wins over small capitals",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             a = f.Attr(QString(), 0, Bit(afsUppercaseStyle) | Bit(afsSmallCaps));
         },
         [](const TWPFontCacheInput& in) { EXPECT_EQ(in.Capitalisation, 1); }},
        {"hidden style with hidden text hidden",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             // Hiding by style takes two things: the style on the text and wpHiddenText among the
             // document's hidden kinds. The next case keeps the style but empties the set, and the
             // text stays visible.
             f.doc.SetHiddenAtttrFlags({wpHiddenText});
             a = f.Attr(QString(), 0, Bit(afsHidden));
         },
         [](const TWPFontCacheInput& in) { EXPECT_TRUE(in.IsHidden); }},
        {"hidden style while hidden text is shown",
         [](MeasureFixture& f, TWPCharAttr& a, TWPSpecialCharacterAttrKinds&) {
             f.doc.SetHiddenAtttrFlags({});
             a.SetCode(WPAT_CharStyleON, Bit(afsHidden));
         },
         [](const TWPFontCacheInput& in) { EXPECT_FALSE(in.IsHidden); }},
        {"a hidden special kind",
         [](MeasureFixture& f, TWPCharAttr&, TWPSpecialCharacterAttrKinds& k) {
             // Here the attributes carry no hidden style at all; the text is hidden because its
             // kind is also among the document's hidden kinds.
             f.doc.SetHiddenAtttrFlags({wpBookmarkedText});
             k.insert(wpBookmarkedText);
         },
         [](const TWPFontCacheInput& in) { EXPECT_TRUE(in.IsHidden); }},
        {"_sf hides automatic text",
         [](MeasureFixture& f, TWPCharAttr&, TWPSpecialCharacterAttrKinds& k) {
             f.engine._sf = true;
             k.insert(wpAutomaticText);
         },
         [](const TWPFontCacheInput& in) { EXPECT_TRUE(in.IsHidden); }},
        {"_sf shows insert points even when hidden",
         [](MeasureFixture& f, TWPCharAttr&, TWPSpecialCharacterAttrKinds& k) {
             // For insert points _sf overrides the document's setting: the same flag and kind hide
             // them in the last case, where _sf is left alone.
             f.engine._sf = true;
             f.doc.SetHiddenAtttrFlags({wpInsertpoints});
             k.insert(wpInsertpoints);
         },
         [](const TWPFontCacheInput& in) { EXPECT_FALSE(in.IsHidden); }},
        {"insert points hidden without _sf",
         [](MeasureFixture& f, TWPCharAttr&, TWPSpecialCharacterAttrKinds& k) {
             f.doc.SetHiddenAtttrFlags({wpInsertpoints});
             k.insert(wpInsertpoints);
         },
         [](const TWPFontCacheInput& in) { EXPECT_TRUE(in.IsHidden); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        TWPCharAttr a;
        TWPSpecialCharacterAttrKinds kinds;
        // The set-up has to run before the measurement below, or the measurement would pick up the
        // hidden kinds from before the case changed them.
        c.setUp(f, a, kinds);
        // The hidden kinds and resolution are those of a measurement.
        f.Measure(f.AddPar(QStringLiteral("x")));
        // The paragraph "x" only prepares the engine. The values checked come from a and kinds,
        // which are handed to a second measuring object on the same engine.
        TWPTextMeasure m(f.engine);
        TWPFontCacheInput in;
        m.PropsToFontValues(a, kinds, in);
        c.check(in);
    }
}

// A height is the size times 600 / 7200, rounded, and negative when selected: 1100 gives 91.67, so
// -92, and 1000 gives 83.3, so -83. Superscript and subscript are measured at about two thirds of
// that, -61.
TEST(TextMeasure, FontHeightsAt600Dpi) {
    struct Case {
        const char* what;
        QString font;
        int32_t size;
        uint16_t style;
        QString text;
        int32_t selectedHeight; // of the last selection
        QString selectedName;
    };
    const Case cases[] = {
        {"11 pt", QStringLiteral("Arial"), 1100, 0, QStringLiteral("x"), -92,
         QStringLiteral("Arial")},
        {"superscript", QStringLiteral("Arial"), 1100, Bit(afsSuper), QStringLiteral("x"), -61,
         QStringLiteral("Arial")},
        {"subscript", QStringLiteral("Times New Roman"), 1100, Bit(afsSub), QStringLiteral("x"),
         -61, QStringLiteral("Times New Roman")},
        {"small capitals convert", QStringLiteral("Arial"), 1100, Bit(afsSmallCaps),
         QStringLiteral("a"), -92, QStringLiteral("Arial")},
        {"MS Sans Serif", QStringLiteral("ms sans serif"), 1000, 0, QStringLiteral("x"), -83,
         QStringLiteral("Arial")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        TParagraph* p = f.AddPar(c.text, f.Attr(c.font, c.size, c.style));
        f.Measure(p);
        // back() needs at least one selection, so the test stops here if no font was selected.
        ASSERT_FALSE(f.device.selections().empty());
        // Only the last selection is compared. For the small capital "a" that is the full-size
        // font again. The name shows that MS Sans Serif is replaced by Arial even when spelled in
        // lower case.
        EXPECT_EQ(f.device.selections().back().height, c.selectedHeight);
        EXPECT_EQ(f.device.selections().back().name, c.selectedName);
        EXPECT_EQ(f.engine.InputValue.InputValues.CurrFontHeight, c.selectedHeight);
    }
}

TEST(TextMeasure, SmallCapitalsMeasureConvertedCharactersAt85Percent) {
    MeasureFixture f;
    // The device's widths do not shrink with the font height. The "a" coming out at 30 and not at
    // 12 therefore shows that the capital was measured in its place, while the smaller size can
    // only be seen in the selections.
    f.device.setCharWidth(U'A', 30);
    f.device.setCharWidth(U'a', 12);
    TParagraph* p =
        f.AddPar(QStringLiteral("aA"), f.Attr(QStringLiteral("Arial"), 1100, Bit(afsSmallCaps)));
    f.Measure(p);
    // "a" is measured as "A" at MulDiv(1100, 85, 100) = 935 (-78 pixels),
    // "A" at the full size.
    bool smallSelected = false;
    // All selections are searched, because the small font need not be the last one selected.
    for (const auto& s : f.device.selections())
        if (s.height == -78) smallSelected = true;
    EXPECT_TRUE(smallSelected);
    EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("30 30"));
}

// The height is not the device's but 1.2 times the size in pixels, 91.67 * 1.2 = 110, and the base
// is 80 % of that, 88.
TEST(TextMeasure, CambriaMathGetsSyntheticMetrics) {
    MeasureFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("x"), f.Attr(QStringLiteral("Cambria Math")));
    f.Measure(p);
    ASSERT_EQ(f.props()->FontCache()->Count(), 1);
    EXPECT_EQ(CacheEntry(f.props(), 0)->OutputValues.Height, 110);
    EXPECT_EQ(CacheEntry(f.props(), 0)->OutputValues.Base, 88);
    // Dump writes a character as width/height/base, so the character must carry the same figures
    // as the cache entry.
    EXPECT_EQ(MeasureFixture::Dump(p), QStringLiteral("10/110/88"));
}

// Each case measures in a fixture of its own and then looks at the entries left in the cache. An
// entry holds the metrics of one font and a table of widths indexed by character code.
TEST(TextMeasure, FontCache) {
    struct Case {
        const char* what;
        std::function<void(MeasureFixture&)> run;
    };
    const Case cases[] = {
        {"one entry per key",
         [](MeasureFixture& f) {
             // The two texts share no character, so the single entry also shows that the key comes
             // from the font and not from the text.
             f.Measure(f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial"))));
             f.Measure(f.AddPar(QStringLiteral("cd"), f.Attr(QStringLiteral("Arial"))));
             EXPECT_EQ(f.props()->FontCache()->Count(), 1);
             f.Measure(f.AddPar(QStringLiteral("ef"),
                                f.Attr(QStringLiteral("Arial"), 1100, Bit(afsBold))));
             EXPECT_EQ(f.props()->FontCache()->Count(), 2);
             // Spacing is not part of the key.
             TWPCharAttr spaced = f.Attr(QStringLiteral("Arial"));
             spaced.SetCode(WPAT_CharSpacing, 20);
             f.Measure(f.AddPar(QStringLiteral("gh"), spaced));
             EXPECT_EQ(f.props()->FontCache()->Count(), 2);
         }},
        {"tab as wide as the blank",
         [](MeasureFixture& f) {
             f.device.setCharWidth(U' ', 7);
             // The device would give the tab 40. The 7 at index 9 of the table shows that the
             // blank's width is stored in its place.
             f.device.setCharWidth(U'\t', 40);
             TParagraph* p = f.AddPar(QStringLiteral("a\t b"), f.Attr(QStringLiteral("Arial")));
             f.Measure(p);
             EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 7 7 10"));
             EXPECT_EQ(CacheEntry(f.props(), 0)->OutputValues.Width[9], 7);
         }},
        {"fractions kept when the device reports character set 0",
         [](MeasureFixture& f) {
             // The device reports character set 0 unless told otherwise, and the width of U+00BC,
             // code 188, then goes into the table like any other.
             TParagraph* p = f.AddPar(QString(QChar(188)), f.Attr(QStringLiteral("Arial")));
             f.Measure(p);
             EXPECT_EQ(CacheEntry(f.props(), 0)->OutputValues.Width[188], 10);
         }},
        {"fractions measured alone when the device reports character set 1",
         [](MeasureFixture& f) {
             f.device.setReportedCharset(1);
             f.device.setCharWidth(U'\u00BD', 23);
             TParagraph* p =
                 f.AddPar(QStringLiteral("\u00BC\u00BD\u00BEx"), f.Attr(QStringLiteral("Arial")));
             f.Measure(p);
             const TWPFontCacheObject* e = CacheEntry(f.props(), 0);
             // A 0 here means that the table has no width for the character and it is measured by
             // itself, which is how U+00BD still gets its 23. Code 191 lies just past the three
             // fractions and is filled as usual.
             EXPECT_EQ(e->OutputValues.Width[188], 0);
             EXPECT_EQ(e->OutputValues.Width[189], 0);
             EXPECT_EQ(e->OutputValues.Width[190], 0);
             EXPECT_EQ(e->OutputValues.Width[191], 10);
             EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 23 10 10"));
         }},
        {"explicit character set: not cached, measured one by one",
         [](MeasureFixture& f) {
             TWPCharAttr a = f.Attr(QStringLiteral("Arial"));
             a.SetCode(WPAT_CharCharset, 238);
             TParagraph* p = f.AddPar(QStringLiteral("abcd"), a);
             // Counting starts right before the measurement, so that only its own queries are
             // compared: 1 + 4 = 5 for the four letters.
             const int before = f.device.queryCount();
             f.Measure(p);
             EXPECT_EQ(f.props()->FontCache()->Count(), 0);
             // Metrics once, then one extent per character.
             EXPECT_GE(f.device.queryCount() - before, 5);
             EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 10 10 10"));
             EXPECT_EQ(f.device.selections().back().charset, 238);
         }},
        {"_OverrideCharset replaces all but the symbol set",
         [](MeasureFixture& f) {
             f.engine._OverrideCharset = 204;
             f.Measure(f.AddPar(QStringLiteral("a"), f.Attr(QStringLiteral("Arial"))));
             EXPECT_EQ(f.device.selections().back().charset, 204);
             f.Measure(f.AddPar(QStringLiteral("a"), f.Attr(QStringLiteral("Symbol"))));
             EXPECT_EQ(f.device.selections().back().charset, 2);
         }},
        {"the device's character set marks symbol fonts",
         [](MeasureFixture& f) {
             // The index is fetched first so that the font's mark can be read afterwards. Nothing
             // in the name Arial suggests symbols; the mark comes from the character set the
             // device reports while measuring.
             const int font = f.props()->AddFontName(QStringLiteral("Arial"));
             f.device.setReportedCharset(2);
             f.Measure(f.AddPar(QStringLiteral("a"), f.Attr(QStringLiteral("Arial"))));
             EXPECT_TRUE(f.props()->GetFontIsSymbol(font));
         }},
        {"a hit raises the usage number",
         [](MeasureFixture& f) {
             f.Measure(f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Arial"))));
             // The number is copied because the next measurement updates the same entry in place.
             // After a hit the entry carries the cache's current usage number, which makes it the
             // one used last.
             const int32_t first = CacheEntry(f.props(), 0)->FUsedLast;
             f.Measure(f.AddPar(QStringLiteral("cd"), f.Attr(QStringLiteral("Arial"))));
             EXPECT_GT(CacheEntry(f.props(), 0)->FUsedLast, first);
             EXPECT_EQ(CacheEntry(f.props(), 0)->FUsedLast, f.props()->FontCache()->FUsageNr);
         }},
        {"external leading and the format options",
         [](MeasureFixture& f) {
             // The figures are width, ascent, descent and external leading: 16 + 4 + 3 = 23 high
             // with the base at 16. Without the leading the height is 20. The absolute font height
             // gives 1.2 * 91.67 = 110 but leaves the base at 16.
             f.device.setFixedMetrics(FixedMetrics{10, 16, 4, 3});
             TParagraph* p = f.AddPar(QStringLiteral("a"), f.Attr(QStringLiteral("Arial")));
             f.Measure(p);
             EXPECT_EQ(MeasureFixture::Dump(p), QStringLiteral("10/23/16"));
             // The entry holds the height worked out under the earlier options, so it has to go
             // before the same paragraph is measured again.
             f.props()->FontCache()->Clear();
             f.doc.SetFormatOptionsEx(f.doc.FormatOptionsEx() |
                                      TWPFormatOptionsEx{wpDontAddExternalFontLeading});
             f.Measure(p);
             EXPECT_EQ(MeasureFixture::Dump(p), QStringLiteral("10/20/16"));
             f.props()->FontCache()->Clear();
             f.doc.SetFormatOptions(f.doc.FormatOptions() |
                                    TWPFormatOptions{wpUseAbsoluteFontHeight});
             f.Measure(p);
             EXPECT_EQ(MeasureFixture::Dump(p), QStringLiteral("10/110/16"));
         }},
        {"failing metrics give 1.2 times the size",
         [](MeasureFixture& f) {
             // Size 2000 is 166.67 pixels; 1.2 times that is 200, and 80 % of it gives the base of
             // 160. The width of 10 is still measured although the metrics fail.
             f.device.setFailMetrics(true);
             TParagraph* p = f.AddPar(QStringLiteral("a"), f.Attr(QStringLiteral("Arial"), 2000));
             f.Measure(p);
             EXPECT_EQ(MeasureFixture::Dump(p), QStringLiteral("10/200/160"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        c.run(f);
    }
}

// The paragraph is entered in WebLinkPars during measuring, and only with wpUnderlineWebLinks set.
// A new fixture for each setting makes the list start empty.
TEST(TextMeasure, WebLinksAreMarkedWhenUnderlined) {
    for (const bool underline : {false, true}) {
        MeasureFixture f;
        if (underline) f.engine.SetViewOptionsEx({wpUnderlineWebLinks});
        TParagraph* p = f.AddPar(QStringLiteral("www.example.de"));
        f.Measure(p);
        EXPECT_EQ(f.engine.WebLinkPars.size(), underline ? 1u : 0u);
    }
}

namespace {

// Visits every position and makes every character bold.
class BoldSyntax : public TWPAbstractCustomSyntax {
public:
    // bold is the index of an attribute set in the document's table, not a style bit.
    // _NeedCalcAttr is set because this class supplies attributes through CalcAttr.
    explicit BoldSyntax(uint32_t bold) : FBold(bold) { _NeedCalcAttr = true; }
    void Init(TWPRTFEngineBasis*) override {}
    void PreProcess(TWPRTFDataBlock*) override {}
    void PostProcess(TWPRTFDataBlock*) override {}
    void StartPar(TParagraph*) override { ++starts; }
    void NextChar(TParagraph*, int32_t) override { ++chars; }
    void EndPar(TParagraph*) override { ++ends; }
    // An attribute value carries flag bits beside the index of its attribute set. The flags are
    // kept and only the index is exchanged, so what they mark on the character is not lost.
    uint32_t CalcAttr(uint32_t Attr, TParagraph*) override {
        return (Attr & WPCharAttrFlagBits) | FBold;
    }
    // These are counters and not flags, so a second pass over the paragraph would be noticed.
    int starts = 0, chars = 0, ends = 0;

private:
    uint32_t FBold;
};

} // namespace

TEST(TextMeasure, CustomSyntaxVisitsAndColoursTheWholeParagraph) {
    MeasureFixture f;
    const uint32_t bold = uint32_t(
        f.props()->Attributes()->GetIndex(f.Attr(QStringLiteral("Arial"), 1100, Bit(afsBold))));
    BoldSyntax syntax(bold);
    f.engine._AbstractCustomSyntax = &syntax;
    TParagraph* p = f.AddPar(QStringLiteral("abc"), f.Attr(QStringLiteral("Arial")));
    // The request names only position 2, yet all three characters must be visited: with a custom
    // syntax attached, the whole paragraph is measured whatever range was asked for.
    f.Measure(p, 2, 2);
    EXPECT_EQ(syntax.starts, 1);
    EXPECT_EQ(syntax.chars, 3);
    EXPECT_EQ(syntax.ends, 1);
    // The whole paragraph was measured, in the computed attributes.
    EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 10 10"));
    // The paragraph's own attributes are plain Arial, so a bold font can only come from CalcAttr.
    EXPECT_TRUE(f.device.selections().back().bold);
}

TEST(TextMeasure, OnlyTheChangedRangeIsMeasured) {
    MeasureFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("abcd"), f.Attr(QStringLiteral("Arial")));
    f.Measure(p);
    // Both letters get a new width, but only the "c" at position 2 is in the requested range. The
    // "a" keeping its 10 shows that it was not measured again. Without the Clear below, the "c"
    // could take its old width from the cache.
    f.device.setCharWidth(U'a', 30);
    f.device.setCharWidth(U'c', 30);
    f.props()->FontCache()->Clear();
    f.Measure(p, 2, 2);
    EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 10 30 10"));
}

TEST(TextMeasure, NoDeviceLeavesTheParagraphUnmeasured) {
    MeasureFixture f;
    f.engine.Device = nullptr;
    TParagraph* p = f.AddPar(QStringLiteral("abcd"), f.Attr(QStringLiteral("Arial")));
    // Values other than 0 are put in first, so the zeros below prove a reset and not just
    // untouched defaults.
    p->_SetMinMaxWidth(5, 7);
    f.Measure(p);
    EXPECT_EQ(p->MinWidth(), 0);
    EXPECT_EQ(p->MaxWidth(), 0);
    EXPECT_EQ(f.props()->FontCache()->Count(), 0);
    EXPECT_FALSE(p->prop.contains(paprMustInit));
}

// The minimum is the widest word and the maximum the widest line: "efg" gives 30 and all nine
// characters 90. A line feed adds its own 10 to the line it ends but not to the word, hence 40 and
// 50 for "abcd".
TEST(TextMeasure, LongestWordAndLine) {
    struct Case {
        QString text;
        int32_t minWidth, maxWidth;
    };
    const Case cases[] = {
        {QStringLiteral("ab cd efg"), 30, 90},
        {QStringLiteral("abcd\nef"), 40, 50},    // the line feed ends word and line
        {QStringLiteral("a\u0001bb"), 100, 130}, // an object of 100 pixels ends a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MeasureFixture f;
        TParagraph* p = f.AddPar(c.text, f.Attr(QStringLiteral("Arial")));
        if (c.text.contains(QChar(1))) {
            p->DeleteChars(1, 1);
            TWPTextObj* o = p->InsertNewObject(1, wpobjImage, false, false, 0);
            o->SetWidth(240); // 100 pixels at 600 dpi
            o->SetHeight(240);
        }
        f.Measure(p);
        EXPECT_EQ(p->MinWidth(), c.minWidth);
        EXPECT_EQ(p->MaxWidth(), c.maxWidth);
    }
}
