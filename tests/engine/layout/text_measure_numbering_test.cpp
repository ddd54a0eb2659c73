// The number-only test mode of measuring: a numbered paragraph of a block
// in that mode only yields the width of its number and the gap after it.
#include "measure_fixture.h"

#include "engine/document/format_options.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Marks a width the measurement did not write.
constexpr int32_t kUntouched = -7;

struct NumberFixture : MeasureFixture {
    // A simple numbering style "<n>." of the document.
    TWPTextStyle* ListStyle() {
        TWPRTFStyleElement* e = props()->NumberStyles()->Add(QString());
        e->TextStyle()->ASet(WPAT_NumberMode, 1);
        e->TextStyle()->ASetStringProp(WPAT_NumberTEXTA, QStringLiteral("."));
        listId = e->id();
        return e->TextStyle();
    }
    // "abc" in Arial 11 pt, numbered with the list style.
    TParagraph* Numbered(int32_t number) {
        TParagraph* p = AddPar(QStringLiteral("abc"), Attr(QStringLiteral("Arial")));
        p->ASet(WPAT_NumberStyle, listId);
        p->SetNumber(number);
        return p;
    }
    int32_t listId = 0;
};

} // namespace

TEST(TextMeasure, NumberOnlyTestMode) {
    struct Case {
        const char* what;
        bool testMode;
        int32_t number;
        std::function<void(NumberFixture&, TWPTextStyle* list, TParagraph*)> setUp;
        int32_t width;       // the block's test width afterwards
        QString font;        // the font the number was measured in; empty: none
        int32_t height = 0;  // its height
        int32_t charset = 1; // its character set
        bool charsMeasured = false;
    };
    const QString arial = QStringLiteral("Arial");
    const Case cases[] = {
        {"mode off: the paragraph is measured", false, 3, nullptr, kUntouched, {}, 0, 1, true},
        {"no number: the paragraph is measured", true, 0, nullptr, kUntouched, {}, 0, 1, true},
        // MulDiv(50, 600, 1440) = 21, plus "3." at 10 pixels a character;
        // the character's own font at 11 pt.
        {"default gap, the first character's font", true, 3, nullptr, 21 + 20, arial, -92},
        {"the style's gap", true, 12,
         [](NumberFixture&, TWPTextStyle* list, TParagraph*) {
             list->ASet(WPAT_Number_SPACE, 360);
         },
         150 + 30, arial, -92},
        {"the style's character font and size", true, 3,
         [](NumberFixture& f, TWPTextStyle* list, TParagraph*) {
             list->ASet(WPAT_CharFont, f.props()->AddFontName(QStringLiteral("Courier New")));
             list->ASet(WPAT_CharFontSize, 1200);
             // Only read when numbering follows the styles.
             list->ASet(WPAT_NumberFONT, f.props()->AddFontName(QStringLiteral("Tahoma")));
         },
         41, QStringLiteral("Courier New"), -100},
        {"a symbol font of the table gets character set 2", true, 3,
         [](NumberFixture& f, TWPTextStyle* list, TParagraph*) {
             const int sym = f.props()->AddFontName(QStringLiteral("Wingdings"));
             f.props()->SetFontIsSymbol(sym, true);
             list->ASet(WPAT_CharFont, sym);
         },
         41, QStringLiteral("Wingdings"), -92, 2},
        {"numbering by styles reads the number font and size", true, 3,
         [](NumberFixture& f, TWPTextStyle*, TParagraph* p) {
             auto options = f.doc.FormatOptionsEx();
             options.insert(wpfNumberingControlledByStyles);
             f.doc.SetFormatOptionsEx(options);
             p->ASet(WPAT_NumberMode, 1);
             p->ASet(WPAT_CharFont, f.props()->AddFontName(QStringLiteral("Courier New")));
             p->ASet(WPAT_NumberFONT, f.props()->AddFontName(QStringLiteral("Tahoma")));
             p->ASet(WPAT_NumberFONTSIZE, 2400);
             p->ASet(WPAT_Number_SPACE, 144);
         },
         // MulDiv(144, 600, 1440) = 60; the number "3" alone.
         60 + 10, QStringLiteral("Tahoma"), -200},
        // A level that shows no number (RTF's "no number" format) leaves
        // nothing to keep the text clear of: no gap either.
        {"a number without text takes no room",
         true,
         3,
         [](NumberFixture&, TWPTextStyle* list, TParagraph*) {
             list->ASet(WPAT_NumberMode, 256);
             list->ADel(WPAT_NumberTEXTA);
         },
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NumberFixture f;
        TWPTextStyle* list = f.ListStyle();
        TParagraph* p = f.Numbered(c.number);
        if (c.setUp) c.setUp(f, list, p);
        f.body->_TestNumberOnly = c.testMode;
        f.body->_TestNumberOnlyWidth = kUntouched;
        f.device.clearSelections();
        f.Measure(p);
        EXPECT_EQ(f.body->_TestNumberOnlyWidth, c.width);
        if (c.charsMeasured) {
            EXPECT_EQ(MeasureFixture::Widths(p), QStringLiteral("10 10 10"));
        } else if (!c.font.isEmpty()) {
            EXPECT_NE(MeasureFixture::Widths(p), QStringLiteral("10 10 10"));
            ASSERT_FALSE(f.device.selections().empty());
            const auto& font = f.device.selections().back();
            EXPECT_EQ(font.name, c.font);
            EXPECT_EQ(font.height, c.height);
            EXPECT_EQ(font.charset, c.charset);
        }
        EXPECT_EQ(f.engine.Locks, f.engine.Unlocks);
    }
}
