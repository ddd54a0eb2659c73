// Underlines, strike-out and spelling marks on the recording canvas. The
// fixed-metric device puts the baseline of the first line at y = 316 on a
// 600 dpi page, so the pixel unit is 6.
#include "paint_fixture.h"

#include "engine/model/colors_text.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasOutput;
using kesto::platform::PenStyle;

namespace {

// The expected y values are counted from here, so this is the figure to adapt when the fixture's
// font metric changes.
constexpr int Base = 316;
// One 96 dpi pixel on the 600 dpi page: 600 / 96 = 6.25, cut to 6. Line offsets, wave steps and
// thin pens are multiples of it.
constexpr int U = 6;

// The default size 1100 is 11 pt, below the 15 pt from which LargeFontsGetARoundedThickerPen
// expects a thicker pen. Tests that count in plain units of 6 have to stay under that size.
TWPCharAttr Underlined(PaintFixture& f, int kind, int size = 1100) {
    TWPCharAttr a = f.Attr(QStringLiteral("Arial"), size);
    a.SetCode(WPAT_UnderlineMode, kind);
    return a;
}

// Append takes an attribute index rather than a TWPCharAttr, so the attribute goes through the
// fixture's attribute table first. SetCharAttr hands the index back through its reference
// parameter.
uint32_t Index(PaintFixture& f, const TWPCharAttr& a) {
    uint32_t word = 0;
    f.props()->Attributes()->SetCharAttr(word, a);
    return word;
}

// The records that draw lines: lines, polylines and pixels.
std::vector<const kesto::platform::CanvasRecord*>
Strokes(const kesto::platform::RecordingCanvas& c) {
    // The pointers refer to the canvas's own records, not to copies, so the result is good only
    // while that canvas lives. A test that paints again into the same variable must fetch its
    // strokes anew.
    std::vector<const kesto::platform::CanvasRecord*> out;
    for (const auto& r : c.records())
        if (r.op == CanvasOp::Line || r.op == CanvasOp::Polyline || r.op == CanvasOp::Pixel)
            out.push_back(&r);
    return out;
}

} // namespace

// Each kind is painted twice with a fresh fixture, as raster and as printer output, and both
// results are held against the same table row. They differ only where patternOnPaper is set: there
// the screen may use one styled pen, while paper needs a row of separate strokes.
TEST(UnderlinePaint, TheSeventeenKindsOnScreenAndOnPaper) {
    // The shape picks the check. Solid and Styled share one branch, since both are a single line
    // under the whole text and differ just in the pen style that the row names.
    enum Shape { Solid, Styled, Pattern, Double, Wave, DoubleWave, WordsOnly };
    struct Case {
        int kind;
        Shape shape;
        int y;     // of the (first) line or the first wave point
        // Compared for Solid, Styled and WordsOnly rows. The other shapes leave it unread, so the
        // 0 in the wave rows is a filler here.
        int width; // pen width
        PenStyle screen;
        bool patternOnPaper;
    } const cases[] = {
        {1, Solid, Base + U + U, U, PenStyle::Solid, false},
        {2, Styled, Base + U, U, PenStyle::Dot, true},
        {3, Styled, Base + U, U, PenStyle::Dash, true},
        {4, Styled, Base + U, U, PenStyle::DashDot, true},
        {5, Styled, Base + U, U, PenStyle::DashDotDot, true},
        {6, Double, Base + U, U, PenStyle::Solid, false},
        {7, Wave, Base + 5 * U, 0, PenStyle::Solid, false},
        {8, Pattern, Base + U, U, PenStyle::Solid, true},
        {9, Solid, Base + 2 * U, 2 * U, PenStyle::Solid, false},
        {10, Styled, Base + 2 * U, 2 * U, PenStyle::Dot, true},
        {11, Styled, Base + 2 * U, 2 * U, PenStyle::Dash, true},
        {12, Styled, Base + 2 * U, 2 * U, PenStyle::DashDot, true},
        {13, Styled, Base + 2 * U, 2 * U, PenStyle::DashDotDot, true},
        {14, Pattern, Base + 2 * U, 2 * U, PenStyle::Solid, true},
        {15, DoubleWave, Base + 3 * U, 0, PenStyle::Solid, false},
        {17, Wave, Base + 3 * U, 0, PenStyle::Solid, false},
        {18, Wave, Base + 3 * U, 0, PenStyle::Solid, false},
        // Words only: a single line under each word, none under the blanks.
        {16, WordsOnly, Base + U + U, U, PenStyle::Solid, false},
    };
    for (const Case& k : cases) {
        for (CanvasOutput out : {CanvasOutput::Raster, CanvasOutput::Printer}) {
            PaintFixture f;
            // 60 characters: 600 pixels.
            f.AddPar(QStringLiteral("Unterstrichen ").repeated(4) + QStringLiteral("Ende"),
                     Underlined(f, k.kind));
            f.Layout();
            // The paint mode tells the engine, and the output kind tells the canvas, that paper is
            // meant; the two have to be switched together.
            const TWPPaintModes modes =
                out == CanvasOutput::Printer ? TWPPaintModes{wppOutputToPrinter} : TWPPaintModes{};
            auto c = f.Paint(modes, -1, -1, 0, out);
            const auto s = Strokes(*c);
            const std::string what = "kind " + std::to_string(k.kind) +
                                     (out == CanvasOutput::Printer ? " printer" : " screen");
            ASSERT_FALSE(s.empty()) << what;
            // Kind 2 shows the choice: on screen it is one line with a Dot pen, on the printer
            // many solid strokes at the same y of 322. Kinds 8 and 14 are built from strokes on
            // both.
            const bool pattern =
                k.shape == Pattern || (out == CanvasOutput::Printer && k.patternOnPaper);
            if (pattern) {
                // Built from points along the line, never one styled pen.
                EXPECT_GT(s.size(), 2u) << what;
                for (const auto* r : s) {
                    EXPECT_EQ(r->pen.style, PenStyle::Solid) << what;
                    EXPECT_EQ(r->from.y(), k.y) << what;
                }
                // Without this a Styled row on paper would reach the Styled case below, which asks
                // for exactly one stroke.
                continue;
            }
            switch (k.shape) {
            case Solid:
            case Styled:
                // One stroke for 60 characters means that the blanks are underlined too; WordsOnly
                // is the counterpart.
                ASSERT_EQ(s.size(), 1u) << what;
                EXPECT_EQ(s[0]->op, CanvasOp::Line) << what;
                EXPECT_EQ(s[0]->from.y(), k.y) << what;
                EXPECT_EQ(s[0]->pen.width, k.width) << what;
                EXPECT_EQ(s[0]->pen.style, k.screen) << what;
                EXPECT_EQ(s[0]->from.x(), 300) << what;
                EXPECT_EQ(s[0]->to.x(), 300 + 600) << what;
                break;
            case WordsOnly:
                // Four words of 13 characters and "Ende", 10 pixels each.
                ASSERT_EQ(s.size(), 5u) << what;
                // Words start 14 characters apart, 13 letters and a blank. For w = 2 the line runs
                // from 580 to 710, and for the last word from 860 to 900.
                for (size_t w = 0; w < 5; ++w) {
                    EXPECT_EQ(s[w]->from.y(), k.y) << what;
                    EXPECT_EQ(s[w]->pen.width, k.width) << what;
                    EXPECT_EQ(s[w]->from.x(), 300 + 140 * int(w)) << what << " word " << w;
                    EXPECT_EQ(s[w]->to.x(), 300 + 140 * int(w) + (w < 4 ? 130 : 40))
                        << what << " word " << w;
                }
                break;
            case Double:
                ASSERT_EQ(s.size(), 2u) << what;
                EXPECT_EQ(s[0]->from.y(), k.y) << what;
                EXPECT_EQ(s[1]->from.y(), k.y + 2 * U) << what;
                break;
            case Wave:
            case DoubleWave: {
                // A wave is one polyline record however many points it has, so counting strokes
                // counts waves.
                ASSERT_EQ(s.size(), k.shape == Wave ? 1u : 2u) << what;
                const auto& pts = s[0]->points();
                ASSERT_GT(pts.size(), 3u) << what;
                EXPECT_EQ(pts[0], QPoint(300, k.y)) << what;
                // Points step by one unit from two units in.
                EXPECT_EQ(pts[1].x(), 300 + 2 * U) << what;
                EXPECT_EQ(pts[2].x(), 300 + 3 * U) << what;
                // Kinds 7 and 18 have a table each, while 15 and 17 share kWaveA. The entries are
                // offsets in units, hence the factor U below.
                const WaveTable& t = k.kind == 7 ? kWaveC : k.kind == 18 ? kWaveB : kWaveA;
                // The table repeats after 12 points, so point 13 takes t[1] again. Point 0 is left
                // out because the wave starts on k.y itself, as checked above, whatever t[0]
                // holds.
                for (size_t i = 1; i < pts.size(); ++i)
                    EXPECT_EQ(pts[i].y(), k.y + U * t[i % 12]) << what << " point " << i;
                EXPECT_LT(pts.back().x(), 300 + 600) << what;
                // With the line before, this puts the last point into the final unit of the text,
                // 894 to 899. Steps of 6 from 312 end at 894: the wave neither sticks out past the
                // text nor stops a step early.
                EXPECT_GE(pts.back().x(), 300 + 600 - U) << what;
                if (k.shape == DoubleWave) {
                    EXPECT_EQ(s[1]->points()[0].y(), k.y + 2 * U) << what;
                }
                break;
            }
            // Pattern rows were dealt with before the switch and do not arrive here.
            default:
                break;
            }
        }
    }
}

// The sizes 1500 and 1499 pin the threshold. 1500 * 600 / 86400 = 10.4 gives a pen of 10; 1499
// would come to 10 by the same formula but keeps the 6 of the small sizes.
TEST(UnderlinePaint, LargeFontsGetARoundedThickerPen) {
    // 20 pt at 600 dpi: 2000 * 600 / 86400 = 13.9, rounded to 14; below
    // 15 pt the pen is one unit.
    struct Case {
        int size;
        int width;
    } const cases[] = {{2000, 14}, {1500, 10}, {1499, U}, {1200, U}};
    for (const Case& k : cases) {
        PaintFixture f;
        f.AddPar(QStringLiteral("Gross"), Underlined(f, 1, k.size));
        f.Layout();
        auto c = f.Paint();
        const auto s = Strokes(*c);
        ASSERT_EQ(s.size(), 1u) << k.size;
        EXPECT_EQ(s[0]->pen.width, k.width) << k.size;
        // The line moves down as the pen grows, so that a thick pen keeps clear of the baseline:
        // 316 + 14 + 6 = 336 for 20 pt, but 328 for 12 pt, the same as kind 1 in the table above.
        EXPECT_EQ(s[0]->from.y(), Base + k.width + U) << k.size;
    }
    // Fine underlines are hair lines.
    PaintFixture f;
    // The size is that of the first case, where the pen was 14, so the width of 0 below comes from
    // this option.
    f.engine.SetViewOptions({wpDrawFineUnderlines});
    f.AddPar(QStringLiteral("Fein"), Underlined(f, 1, 2000));
    f.Layout();
    auto c = f.Paint();
    ASSERT_EQ(Strokes(*c).size(), 1u);
    EXPECT_EQ(Strokes(*c)[0]->pen.width, 0);
}

// Three runs share one underline kind; the second differs in weight, the third in colour. Segments
// are joined by kind and colour and not by run, so the first stroke spans two runs.
TEST(UnderlinePaint, OneLineOverRunsOfEqualKindAndColourAColourChangeEndsIt) {
    PaintFixture f;
    TWPCharAttr bold = Underlined(f, 1);
    bold.SetCode(WPAT_CharStyleMask, 1u << afsBold);
    bold.SetCode(WPAT_CharStyleON, 1u << afsBold);
    TWPCharAttr red = Underlined(f, 1);
    // The attribute stores what AddColor returns for the colour, not the TColor itself.
    red.SetCode(WPAT_CharColor, f.props()->AddColor(0x0000FF));
    TParagraph* p = f.AddPar(QStringLiteral("aaaa"), Underlined(f, 1));
    p->Append(QStringLiteral("bbbb"), Index(f, bold));
    p->Append(QStringLiteral("cccc"), Index(f, red));
    f.Layout();
    auto c = f.Paint();
    // Three text records show that the runs were drawn apart, so the joined underline is no side
    // effect of merged text.
    EXPECT_EQ(PaintFixture::Records(*c, CanvasOp::Text).size(), 3u);
    const auto s = Strokes(*c);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->from.x(), 300);
    EXPECT_EQ(s[0]->to.x(), 380);
    EXPECT_EQ(s[0]->pen.color, QColor(Qt::black));
    // The red line starts exactly where the black one ends, after eight characters of 10 pixels,
    // without gap or overlap.
    EXPECT_EQ(s[1]->from.x(), 380);
    EXPECT_EQ(s[1]->to.x(), 420);
    EXPECT_EQ(s[1]->pen.color, ColorToQColor(0x0000FF));
}

TEST(UnderlinePaint, DrawUnderlineEventMayIgnoreOrChange) {
    PaintFixture f;
    f.AddPar(QStringLiteral("Text"), Underlined(f, 1));
    f.Layout();
    std::vector<TWPDrawUnderlineStage> stages;
    f.link.OnDrawUnderline =
        [&](void*, TWPRTFEngineBasis*, TWPDrawUnderlineStage stage, kesto::platform::Canvas*,
            const QRect& r, TWPSpecialCharacterAttrKinds, int32_t baseY, int32_t& mode,
            TColor& color, TWPPaintModes, int32_t, int32_t, TParagraph*, int32_t, bool& ignore) {
            stages.push_back(stage);
            EXPECT_EQ(baseY, Base);
            EXPECT_EQ(r.left(), 300);
            // Set at both stages, this keeps the underline from being drawn although the run has
            // kind 1.
            ignore = true;
            (void)mode, (void)color;
        };
    auto c = f.Paint();
    EXPECT_TRUE(Strokes(*c).empty());
    // Fired in both passes.
    EXPECT_EQ(stages, (std::vector<TWPDrawUnderlineStage>{wpDrawBackground, wpDrawForeground}));
    // This handler leaves the ignore flag as it arrives, so the stroke expected below also shows
    // that the flag is not carried over from the first paint. The new handler no longer adds to
    // stages.
    f.link.OnDrawUnderline =
        [&](void*, TWPRTFEngineBasis*, TWPDrawUnderlineStage, kesto::platform::Canvas*,
            const QRect&, TWPSpecialCharacterAttrKinds, int32_t, int32_t& mode, TColor& color,
            TWPPaintModes, int32_t, int32_t, TParagraph*, int32_t, bool&) {
            mode = 9;
            color = 0x00FF00;
        };
    // No new layout is made: the mode and colour from the handler take effect while painting.
    c = f.Paint();
    const auto s = Strokes(*c);
    // The handler answers alike at whichever stage it is called, yet only one line comes out.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->pen.width, 2 * U);
    EXPECT_EQ(s[0]->pen.color, ColorToQColor(0x00FF00));
}

// The kind doubles as the number of lines expected.
TEST(UnderlinePaint, StrikeOutSingleAndDouble) {
    for (int kind : {1, 2}) {
        PaintFixture f;
        const uint16_t bit = kind == 1 ? 1u << afsStrikeOut : 1u << afsDoubleStrikeOut;
        f.AddPar(QStringLiteral("weg"), f.Attr(QStringLiteral("Arial"), 1100, bit));
        f.Layout();
        auto c = f.Paint();
        const auto s = Strokes(*c);
        ASSERT_EQ(s.size(), size_t(kind)) << kind;
        // A third of the 92-pixel font above the baseline, pen 600/96; the
        // double line an eighth of the font height above and below that
        // place, so that both lie inside the small letters, apart.
        const int y = Base - 92 / 3;
        // 92 / 8 is 11 in whole pixels, so the double lines lie at 275 and 297, around 286. For
        // the single line half is 0, and the same checks of s[0] serve both kinds.
        const int half = kind == 2 ? 92 / 8 : 0;
        EXPECT_EQ(s[0]->from, QPoint(300, y - half)) << kind;
        EXPECT_EQ(s[0]->to, QPoint(330, y - half)) << kind;
        EXPECT_EQ(s[0]->pen.width, 6) << kind;
        if (kind == 2) {
            EXPECT_EQ(s[1]->from, QPoint(300, y + half));
            EXPECT_EQ(s[1]->to, QPoint(330, y + half));
            // The centres are 22 apart and the pens 6 wide, which leaves 16 pixels clear between
            // the lines.
            EXPECT_GT(2 * half, 2 * s[0]->pen.width);
        }
    }
}

TEST(UnderlinePaint, SpellingMarksOnlyInTheScopeAndNeverFromABlank) {
    struct Case {
        const char* name;
        TWPPaintModes modes;
        TWPViewOptions view;
        uint32_t flag;
        // With 0 the loop stops after the text check, so color and table are not read and may be 0
        // and nullptr.
        int waves;
        TColor color;
        const WaveTable* table;
        // The mark set in the attribute words (as a host may set it through
        // the cursor's flags), not in the paragraph's spell marks.
        bool inWords = false;
    } const cases[] = {
        {"misspelled",
         {wppInPaintDesktop},
         {wpTraditionalMisspellMarkers},
         WPCharFlagMisspelled,
         1,
         kMisspelledColor,
         &kWaveB},
        {"second kind",
         {wppInPaintDesktop},
         {wpTraditionalMisspellMarkers},
         WPCharFlagCheckMark2,
         1,
         kSecondSpellColor,
         &kWaveB},
        {"modern wave",
         {wppInPaintDesktop},
         {},
         WPCharFlagMisspelled,
         1,
         kMisspelledColor,
         &kWaveA},
        {"in the attribute words",
         {wppInPaintDesktop},
         {},
         WPCharFlagMisspelled,
         1,
         kMisspelledColor,
         &kWaveA,
         true},
        {"printed", {}, {wpTraditionalMisspellMarkers}, WPCharFlagMisspelled, 0, 0, nullptr},
        {"switched off",
         {wppInPaintDesktop},
         {wpDisableMisspellMarkers},
         WPCharFlagMisspelled,
         0,
         0,
         nullptr},
    };
    // A wave needs the desktop paint mode and markers that are not disabled. The traditional
    // option then selects kWaveB instead of kWaveA.
    for (const Case& k : cases) {
        PaintFixture f;
        f.engine.SetViewOptions(k.view);
        TParagraph* p = f.AddPar(QStringLiteral("Das Wortt ist"), f.Attr(QStringLiteral("Arial")));
        f.Layout();
        // The mark covers " Wortt": it starts at the "W", not at the blank.
        if (k.inWords)
            for (int i = 3; i <= 8; ++i)
                p->CharAttr[size_t(i)] |= k.flag;
        else
            p->SpellMarks.Change(3, 9, 0, k.flag);
        auto c = f.Paint(k.modes);
        // Only polylines count here, since Strokes also returns plain lines and pixels.
        std::vector<const kesto::platform::CanvasRecord*> waves;
        for (const auto* r : Strokes(*c))
            if (r->op == CanvasOp::Polyline) waves.push_back(r);
        ASSERT_EQ(int(waves.size()), k.waves) << k.name;
        // Runs split at the marks only where they are shown.
        EXPECT_EQ(PaintFixture::Texts(*c),
                  k.waves ? QStringLiteral("Das| Wortt| ist") : QStringLiteral("Das Wortt ist"))
            << k.name;
        if (!k.waves) continue;
        const auto& pts = waves[0]->points();
        EXPECT_EQ(waves[0]->pen.color, ColorToQColor(k.color)) << k.name;
        EXPECT_EQ(waves[0]->pen.width, 0) << k.name;
        ASSERT_GT(pts.size(), 2u) << k.name;
        // The blank is character 3, so the wave starts at character 4, at 300 + 4 * 10 = 340,
        // although the mark begins one character earlier.
        EXPECT_EQ(pts[0], QPoint(340, Base + 2 * U)) << k.name;
        EXPECT_EQ(pts[1], QPoint(340 + 2 * U, Base + 2 * U + U * (*k.table)[1])) << k.name;
        // 390 is the end of "Wortt", nine characters in; the wave must not run on under the next
        // blank.
        EXPECT_LT(pts.back().x(), 390) << k.name;
    }
}
