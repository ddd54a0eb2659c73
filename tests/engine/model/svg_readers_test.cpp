/*
 * Checks the SVG attribute readers and the conversion of an arc from its end points to a bounding
 * box with start and sweep angles. The readers share a cursor: the caller passes a 1-based
 * position, and a successful read moves it past the value, so calls can be chained along one
 * string. The arc checks need no cursor and compare within small tolerances.
 */
#include "engine/model/svg_readers.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace verbora;

TEST(SvgReaders, Numbers) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
        int nextPos;
    };
    // In "  12.5, 3" the number ends at 6, and the comma and blank after it are skipped too,
    // leaving 9. In "1.5em" the e has no digits after it, so it is no exponent and the position
    // stays on it at 4.
    const Case cases[] = {
        {u"  12.5, 3", true, 12.5, 9}, {u"-3e2 x", true, -300, 6},      {u"+ .5", true, 0.5, 5},
        {u"- 4", true, -4, 4},         {u"1.5em", true, 1.5, 4},        {u"abc", false, 0, 1},
        {u"7E-1", true, 0.7, 5},       {u"1e99999", true, HUGE_VAL, 8}, {u"", false, 0, 1},
    };
    for (const Case& c : cases) {
        int pos = 1;
        double v = 0;
        EXPECT_EQ(SvgReadFloat(QStringView(c.text), pos, v), c.ok)
            << QString::fromUtf16(c.text).toStdString();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << QString::fromUtf16(c.text).toStdString();
        }
        EXPECT_EQ(pos, c.nextPos) << QString::fromUtf16(c.text).toStdString();
    }
    int pos = 1, i = 0;
    EXPECT_TRUE(SvgReadInt(u" -42 ,7", pos, i));
    EXPECT_EQ(i, -42);
    EXPECT_EQ(pos, 7);
    // Continues from position 7, where the first call stopped after skipping the blank and comma.
    EXPECT_TRUE(SvgReadInt(u" -42 ,7", pos, i));
    EXPECT_EQ(i, 7);
    pos = 1;
    EXPECT_TRUE(SvgReadInt(u"99999999999999", pos, i));
    EXPECT_EQ(i, INT32_MAX);
    pos = 50;
    EXPECT_FALSE(SvgReadInt(u"1", pos, i));
}

TEST(SvgReaders, IdentsAndParameterLists) {
    int pos = 1;
    QString id;
    EXPECT_TRUE(SvgReadIdent(u"  rotate (45)", pos, id));
    EXPECT_EQ(id, "rotate");
    EXPECT_EQ(pos, 10);
    TWPSvgFunctParams p;
    // Starts at the bracket where the name ended. The result counts the values read, while the
    // list is padded with zeros to the requested 3.
    EXPECT_EQ(SvgReadFunctParams(u"  rotate (45)", pos, 3, p), 1);
    EXPECT_EQ(p, (TWPSvgFunctParams{45, 0, 0}));
    EXPECT_EQ(pos, 14);

    pos = 1;
    // A requested size of 0 does not limit the list, which grows to the 12 values found.
    EXPECT_EQ(SvgReadFunctParams(u"(1, 2 3,4,5,6,7,8,9,10,11,12) rest", pos, 0, p), 12);
    EXPECT_EQ(p.size(), 12u);
    EXPECT_FLOAT_EQ(p[11], 12);
    EXPECT_EQ(pos, 30);
    pos = 1;
    EXPECT_EQ(SvgReadFunctParams(u"(1, x)", pos, 2, p), 1);
    EXPECT_EQ(p, (TWPSvgFunctParams{1, 0}));
    pos = 1;
    EXPECT_FALSE(SvgReadIdent(u"(", pos, id));
}

TEST(SvgReaders, ArcToCenter) {
    // A half circle of radius 10 from (0,0) to (20,0).
    WPSvgArc a = SvgArcToCenter(false, true, 0, 0, 10, 10, 0, 20, 0);
    EXPECT_NEAR(a.bounds.left(), 0, 1e-4);
    EXPECT_NEAR(a.bounds.top(), -10, 1e-4);
    EXPECT_NEAR(a.bounds.right(), 20, 1e-4);
    EXPECT_NEAR(a.bounds.bottom(), 10, 1e-4);
    EXPECT_NEAR(a.startAngle, 180, 1e-3);
    EXPECT_NEAR(a.sweepAngle, 180, 1e-3);
    a = SvgArcToCenter(false, false, 0, 0, 10, 10, 0, 20, 0);
    EXPECT_NEAR(a.sweepAngle, -180, 1e-3);
    // Radii too small grow to fit; negative radii count as positive.
    a = SvgArcToCenter(false, true, 0, 0, -1, 1, 0, 20, 0);
    EXPECT_NEAR(a.bounds.width(), 20, 1e-3);
    // A quarter of a circle centred at (10,0) from (0,0) to (10,10).
    a = SvgArcToCenter(false, false, 0, 0, 10, 10, 0, 10, 10);
    // Two circles of radius 10 pass through these points, centred at (10,0) and (0,10); the
    // large-arc flag picks between them.
    EXPECT_NEAR(a.bounds.center().x(), 10, 1e-3);
    EXPECT_NEAR(a.bounds.center().y(), 0, 1e-3);
    EXPECT_NEAR(a.sweepAngle, -90, 1e-3);
    a = SvgArcToCenter(true, false, 0, 0, 10, 10, 0, 10, 10);
    EXPECT_NEAR(a.sweepAngle, -270, 1e-3);
    // Degenerate input: no crash, no NaN.
    a = SvgArcToCenter(false, true, 5, 5, 0, 3, 0, 9, 1);
    EXPECT_EQ(a.sweepAngle, 0);
    a = SvgArcToCenter(false, true, 5, 5, 3, 3, 0, 5, 5);
    EXPECT_FALSE(std::isnan(a.startAngle));
    EXPECT_FALSE(std::isnan(a.bounds.left()));
}
