#include "rtf_edit_fixture.h"

#include "platform/graphics/fixed_metric_measure_device.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::Pump;
using testing::ShownEditor;

// What the window told about a bar.
struct BarInfo {
    int32_t range = -1, page = -1, position = -1;
};

TEST(RtfEditViewTest, ScrollBarsScaleLongDesktopsDownTo20000Steps) {
    EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    struct Case {
        const char* what;
        int paragraphs;
        int32_t zoom;
        TScrollStyle bars;
    } cases[] = {
        {"a desktop smaller than the window", 5, 100, ssBoth},
        {"a desktop of a few windows", 120, 300, ssBoth},
        {"a desktop beyond 20000 pixels", 3000, 300, ssBoth},
        {"no bars shown", 3000, 300, ssNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto edit = ShownEditor::Make();
        std::map<TScrollStyle, BarInfo> told;
        edit->OnUpdateExternScrollbar = [&](TWPCustomRtfEdit* sender, TScrollStyle bar,
                                            int32_t range, int32_t page, int32_t pos) {
            EXPECT_EQ(sender, edit.get());
            told[bar] = {range, page, pos};
        };
        QStringList texts;
        for (int i = 0; i < c.paragraphs; ++i)
            texts << QStringLiteral("Zeile %1").arg(i);
        testing::FillAndFormat(*edit, texts, 2880, 2880, &device);
        edit->SetScrollBars(c.bars);
        edit->SetZooming(c.zoom);
        Pump();
        TWPRTFEnginePaint* memo = edit->Memo();
        const int32_t desk = memo->DeskHeight();
        const int32_t window = memo->WindowHeight();
        // Scroll to the middle and let the bars follow.
        memo->SetTopOffset((desk - window) / 2);
        edit->UpdateVertScrollBar();
        ASSERT_EQ(told.count(ssVertical), 1u);
        const BarInfo v = told[ssVertical];
        const double f = desk < 1 ? 1.0 : std::min(1.0, 20000.0 / desk);
        EXPECT_FLOAT_EQ(edit->ScrollVMulti(), float(f));
        if (desk <= window) {
            EXPECT_EQ(v.range, 0);
            EXPECT_EQ(v.page, 0);
        } else {
            EXPECT_EQ(v.range, int32_t(std::llround(desk * double(float(f)))));
            EXPECT_LE(v.range, 20000);
            EXPECT_EQ(v.page, int32_t(window * float(f)));
            EXPECT_EQ(v.position, int32_t(memo->TopOffset() * float(f)));
        }
        QScrollBar* bar = edit->verticalScrollBar();
        const bool shown = c.bars == ssBoth && v.range > v.page;
        EXPECT_EQ(bar->maximum(), shown ? v.range - v.page : 0);
        if (!shown) continue;
        EXPECT_EQ(bar->value(), v.position);
        // Moving the bar scrolls by the bar's steps turned back into pixels.
        const int32_t target = bar->maximum() / 3;
        bar->setValue(target);
        EXPECT_EQ(memo->TopOffset(), int32_t(target / edit->ScrollVMulti()));
        // The horizontal bar of these layouts spans the desktop's width.
        edit->UpdateHorzScrollBar();
        ASSERT_EQ(told.count(ssHorizontal), 1u);
        EXPECT_EQ(told[ssHorizontal].range, memo->DeskWidth() > memo->WindowWidth()
                                                 ? memo->DeskWidth()
                                                 : 0);
    }
}

} // namespace
} // namespace verbora
