/*
 * Draws numbers of a numbering style onto a recording canvas and compares the recorded text,
 * position, font height and colour with computed values. The fixture takes the upper-case roman
 * style from a fresh property set for each test, without font or size, and the tests add what they
 * need. DrawTo starts from the font already set on the canvas, so each test sets one before it
 * draws.
 */
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/recording_canvas.h"

#include "gui_app_env.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace verbora;
using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

namespace {

class NumberStyleDrawTo : public ::testing::Test {
protected:
    void SetUp() override {
        family = TestSansFamily();
        ASSERT_FALSE(family.isEmpty());
        // The pointer belongs to props, so it is valid only as long as the fixture. The checks
        // below make sure that the style brings no font or size that would override the canvas
        // font.
        roman =
            dynamic_cast<TWPRTFNumberingStyle*>(props.NumberStyles()->FindNumberStyle(wp_lg_i, 0));
        ASSERT_NE(roman, nullptr);
        ASSERT_TRUE(roman->Font().isEmpty());
        ASSERT_EQ(roman->Size(), 0);
    }
    kesto::platform::Font CanvasFont(int height) const {
        kesto::platform::Font f;
        f.name = family;
        f.height = height;
        // Green occurs in no expected result, so a colour left over from the canvas shows up at
        // once.
        f.color = Qt::green;
        return f;
    }
    QString Line(int x, int y, const QString& text, int height, const char* color) const {
        // Recordings name the font file the family resolves to.
        return QStringLiteral(
                   "text %1,%2 \"%3\" font liberation2/LiberationSans-Regular.ttf px%4 %5")
            .arg(x)
            .arg(y)
            .arg(text)
            .arg(height)
            .arg(QLatin1String(color));
    }

    TWPRTFProps props;
    TWPRTFNumberingStyle* roman = nullptr;
    QString family;
};

} // namespace

TEST_F(NumberStyleDrawTo, WithoutFontOrColourKeepsTheCanvasFontInWindowText) {
    RecordingCanvas c;
    c.setFont(CanvasFont(16));
    roman->DrawTo(&c, 4, 10, 20, 600, 0);
    EXPECT_EQ(c.dump(), QStringList({Line(10, 20, QStringLiteral("IV."), 16, "#000000")}));
    // DrawTo leaves its colour in the canvas font; the green set before is not restored.
    EXPECT_EQ(c.font().color, ColorToQColor(clWindowText));
    // A colour index the table does not have counts as no colour.
    roman->GetTextStyle()->ASet(WPAT_CharColor, 5000);
    c.clear();
    roman->DrawTo(&c, 1, 0, 0, 0, 0);
    EXPECT_EQ(c.dump(), QStringList({Line(0, 0, QStringLiteral("I."), 16, "#000000")}));
}

TEST_F(NumberStyleDrawTo, FontSizeAndColourOfTheStyle) {
    roman->SetFont(family);
    roman->SetSize(12);
    // The style stores the index that AddColor returns, not the colour itself. Red 200 is
    // hexadecimal c8, hence "#c80000" below.
    roman->GetTextStyle()->ASet(WPAT_CharColor, props.AddColor(200, 0, 0));
    struct Case {
        int dpi;
        int height; // 12 pt at that resolution
    };
    // The height is 12 * dpi / 72, rounded: 96 dpi gives 16, and 100 dpi gives 16.67, so 17.
    for (const Case& k : {Case{96, 16}, Case{192, 32}, Case{72, 12}, Case{100, 17}}) {
        RecordingCanvas c(QSize(1000, 1000), k.dpi, k.dpi);
        kesto::platform::Font other = CanvasFont(50);
        other.name = QStringLiteral("Times New Roman"); // a file of its own
        c.setFont(other);
        roman->DrawTo(&c, 9, 5, 40, 0, 0);
        EXPECT_EQ(c.dump(), QStringList({Line(5, 40, QStringLiteral("IX."), k.height, "#c80000")}))
            << k.dpi;
    }
}

TEST_F(NumberStyleDrawTo, ShrinksTheFontToTheWidth) {
    roman->SetFont(family);
    roman->SetSize(30); // 40 px at 96 dpi
    RecordingCanvas c;
    const QString text = QStringLiteral("XXXVIII.");
    c.setFont(CanvasFont(40));
    // Measured in the same family and height that the style asks for, so full is the width of the
    // number before shrinking.
    const int full = c.textWidth(text);
    ASSERT_GT(full, 100);

    struct Case {
        int width;
        int height;
    };
    // The height shrinks in proportion to the width. If full were 160, a width of 80 would give 40
    // * 80 / 160 = 20 pixels.
    const Case cases[] = {
        {0, 40},                                                // no width: no limit
        {full, 40},                                             // fits exactly
        {full + 50, 40},                                        // room to spare
        {full / 2, int(std::lround(40.0 * (full / 2) / full))}, // half
        {full / 3, int(std::lround(40.0 * (full / 3) / full))}, // a third
        {1, 1},                                                 // never below a pixel
    };
    for (const Case& k : cases) {
        c.clear();
        roman->DrawTo(&c, 38, 0, 50, 0, k.width);
        ASSERT_EQ(c.records().size(), 1u) << k.width;
        EXPECT_EQ(c.records()[0].op, CanvasOp::Text);
        EXPECT_EQ(c.records()[0].string(), text);
        EXPECT_EQ(c.records()[0].font().height, k.height) << k.width;
        // The canvas still has the shrunk font, so textWidth measures what was drawn. Widths 0 and
        // 1 are left out: one sets no limit, the other is too narrow even for one-pixel text.
        if (k.width > 1) {
            // The shrunk text about fits: font metrics are whole pixels.
            EXPECT_LE(c.textWidth(text), k.width + 2) << k.width;
        }
    }
}

TEST_F(NumberStyleDrawTo, NothingWithoutCanvasOrText) {
    roman->DrawTo(nullptr, 1, 0, 0, 0, 10); // no canvas: nothing, no crash
    TWPRTFProps bare;
    // A style added this way has neither a number mode nor texts, so its number string is empty.
    auto* none = dynamic_cast<TWPRTFNumberingStyle*>(bare.NumberStyles()->_Add(500));
    ASSERT_NE(none, nullptr);
    RecordingCanvas c;
    c.setFont(CanvasFont(16));
    none->DrawTo(&c, 1, 0, 0, 0, 10);
    EXPECT_TRUE(c.records().empty());
}
