// Tab stops in table cells: figures standing at a cell paragraph's only
// decimal stop line up down the column, and tabs in cells reach stops
// measured from the cell (fixed-metric device, 10 pixels a character).
#include "line_x_fixture.h"
#include "table_fixture.h"

#include "engine/layout/tab_stops.h"
#include "engine/model/borders_tabs.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

class TabTable : public TableFixture {
public:
    // The x where character `k` of a cell starts.
    int32_t X(TParagraph* cell, int32_t k) const { return CharX(*this, cell, k); }
};

} // namespace

TEST(FormatDecimalInCells, FiguresLineUpAtTheirCommaUnlessSwitchedOff) {
    const QString figures[] = {QStringLiteral("12,5"), QStringLiteral("1234,75"),
                               QStringLiteral("3"), QStringLiteral("0,25")};
    for (bool off : {false, true}) {
        TabTable f;
        struct Guard {
            char16_t old = DefaultDecimalTabChar();
            ~Guard() { DefaultDecimalTabChar() = old; }
        } guard;
        DefaultDecimalTabChar() = u'.'; // the comma counts as a separator only
        if (off) f.SetOption(wpfNoAutoDecTabInTable);
        TParagraph* t = f.AddTable(
            4, 2, [&](int r, int c) { return c == 0 ? QStringLiteral("Fach") : figures[r]; });
        for (int r = 0; r < 4; ++r)
            TableFixture::Cell(t, r, 1)->TabstopAdd(360, tkDecimal); // 150 pixels
        f.Format();
        // Where the comma stands, or where a figure without one ends.
        std::vector<int32_t> points, starts;
        for (int r = 0; r < 4; ++r) {
            TParagraph* cell = TableFixture::Cell(t, r, 1);
            ASSERT_GE(cell->LineCount(), 1) << r;
            const int32_t comma = int32_t(cell->Text().indexOf(QLatin1Char(',')));
            points.push_back(comma >= 0 ? f.X(cell, comma) : f.X(cell, cell->CharCount - 1) + 10);
            starts.push_back(f.X(cell, 0));
        }
        if (!off) {
            for (int r = 1; r < 4; ++r)
                EXPECT_EQ(points[size_t(r)], points[0]) << r;
            // 150 pixels from the cell's left edge.
            EXPECT_EQ(points[0] - f.FrameOf(0, TableFixture::Cell(t, 0, 1))->x, 150);
        } else {
            for (int r = 1; r < 4; ++r)
                EXPECT_EQ(starts[size_t(r)], starts[0]) << r;
            EXPECT_NE(points[1], points[0]);
        }
    }
}

TEST(FormatTabs, ATabInACellReachesAStopMeasuredFromTheCell) {
    TabTable f;
    TParagraph* t = f.AddTable(
        1, 2, [](int, int c) { return c == 0 ? QStringLiteral("a\tb") : QStringLiteral("c\td"); });
    for (int c = 0; c < 2; ++c)
        TableFixture::Cell(t, 0, c)->TabstopAdd(240, tkLeft); // 100 pixels
    f.Format();
    for (int c = 0; c < 2; ++c) {
        TParagraph* cell = TableFixture::Cell(t, 0, c);
        ASSERT_EQ(cell->LineCount(), 1) << c;
        EXPECT_EQ(f.X(cell, 2) - f.FrameOf(0, cell)->x, 100) << c;
    }
}
