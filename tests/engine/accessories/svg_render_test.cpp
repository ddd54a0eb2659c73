// The SVG renderer, checked on the pixels it paints.
#include "engine/accessories/svg_render.h"
#include "engine/accessories/svg_render_p.h"

#include <QBuffer>
#include <QColor>

#include <gtest/gtest.h>

#include <functional>

using namespace verbora;

namespace {

// The text is copied because QBuffer needs an array it may write to. Both the copy and the buffer
// die on return, so LoadFromStream has to read all it needs before it comes back and must not keep
// the device.
void Load(TWPSvgGDIRenderComponent& r, const QByteArray& svg) {
    QByteArray data = svg;
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    r.LoadFromStream(&b);
}

// The setup callback runs between loading and drawing, so options, overrides and the like are
// applied to a document that is already parsed. The picture is asked for without alpha, which is
// why the tests can expect white wherever nothing was painted.
QImage Render(const QByteArray& svg, int w = 100, int h = 100,
              const std::function<void(TWPSvgGDIRenderComponent&)>& setup = {}) {
    TWPSvgGDIRenderComponent r;
    Load(r, svg);
    if (setup) setup(r);
    return r.GetBitmap(w, h, false);
}

// The second argument replaces the whole size text: a test that passes only a viewBox gets a root
// without width and height. No xlink prefix is declared here although several bodies use
// xlink:href, so those tests also need a reader that accepts an undeclared prefix.
QByteArray Doc(const char* body, const char* size = "width=\"100\" height=\"100\"") {
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + ">" + body + "</svg>";
}

QColor At(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// Each channel may be off by tol on its own. Alpha is not looked at, so a fully transparent black
// pixel would pass as black; use this on opaque pictures.
bool IsColor(const QColor& c, int r, int g, int b, int tol = 8) {
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol &&
           std::abs(c.blue() - b) <= tol;
}

// The tolerance is tighter than that of IsColor, so even a faint edge of ink makes a pixel count
// as painted.
bool IsWhite(const QColor& c) {
    return IsColor(c, 255, 255, 255, 2);
}

// The channel sum decides: a grey of 66 (198) is dark, a grey of 67 (201) is not, and neither is
// pure red (255).
bool IsDark(const QColor& c) {
    return c.red() + c.green() + c.blue() < 200;
}

} // namespace

// The 48 unit viewBox drawn at 24 pixels is halved, so the 24 unit square ends at pixel 12: (6,6)
// is inside it and (18,18) outside.
TEST(SvgRender, ViewBoxScalesWhenStretchingOnly) {
    const QByteArray svg = Doc("<rect x=\"0\" y=\"0\" width=\"24\" height=\"24\" fill=\"red\"/>",
                               "viewBox=\"0 0 48 48\"");
    const QImage stretched = Render(svg, 24, 24);
    ASSERT_EQ(stretched.size(), QSize(24, 24));
    EXPECT_TRUE(IsColor(At(stretched, 6, 6), 255, 0, 0));
    EXPECT_TRUE(IsWhite(At(stretched, 18, 18)));
    // With option 1 set to 0 one unit stays one pixel. The square then fills all 24 pixels and
    // (18,18) turns red.
    const QImage plain = Render(svg, 24, 24, [](auto& r) { r.SetOption(1, 0); });
    EXPECT_TRUE(IsColor(At(plain, 18, 18), 255, 0, 0));
}

TEST(SvgRender, BoundsWithAndWithoutViewBox) {
    struct Case {
        const char* svg;
        int w, h;
    } cases[] = {
        {"<svg viewBox=\"0 0 48 32\" width=\"5\" height=\"5\"/>", 48, 32},
        {"<svg viewBox=\"10, 10, 480.4, 1007.6\"/>", 480, 1008},
        {"<svg width=\"30px\" height=\"20.6\"/>", 30, 21},
        {"<svg viewBox=\"0 0 5\"/>", -1, -1},
        {"<g><rect width=\"3\" height=\"3\"/></g>", -1, -1},
    };
    for (const Case& c : cases) {
        TWPSvgGDIRenderComponent r;
        Load(r, c.svg);
        // Both start at 0, which no case expects, so a GetBounds that leaves them untouched fails
        // even the -1 cases.
        int w = 0, h = 0;
        r.GetBounds(w, h);
        EXPECT_EQ(w, c.w) << c.svg;
        EXPECT_EQ(h, c.h) << c.svg;
    }
    // A component that never loaded a document has nothing to draw and answers with a null image,
    // even for a valid size.
    TWPSvgGDIRenderComponent none;
    EXPECT_TRUE(none.GetBitmap(10, 10, false).isNull());
}

TEST(SvgRender, ColourTexts) {
    // No readable colour in the table has this value, so a result equal to it can only be the
    // fallback.
    const uint32_t def = 0x123456;
    struct Case {
        const char* text;
        // Red sits in the low byte. "#f80" doubles its digits to ff, 88, 00 and is stored as
        // 0x0088FF, and "#0000ff" becomes 0xFF0000. In "#zz0000" the unreadable red pair counts as
        // 255, while the other two pairs are still read. "none" and "transparent" give the
        // fallback just like an unknown word, so the result alone does not tell no paint from a
        // bad name.
        uint32_t color; // $00BBGGRR
    } cases[] = {
        {"#f80", 0x0088FF},
        {"red", 0x0000FF},
        {"clRed", 0x0000FF},
        {"#12", 0x000012},
        {"rgb(0,128,255)", 0xFF8000},
        {"#0000ff", 0xFF0000},
        {"$00ff00", 0x00FF00},
        {"unknownword", def},
        {"none", def},
        {"transparent", def},
        {"", def},
        {"#zz0000", 0x0000FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SvgStrToColor(QString::fromLatin1(c.text), def), c.color) << c.text;
    // And as painted.
    const QImage img = Render(Doc("<rect width=\"100\" height=\"100\" fill=\"#f80\"/>"));
    EXPECT_TRUE(IsColor(At(img, 50, 50), 0xff, 0x88, 0x00));
}

// The rectangle runs from 20 to 80 and its 8 wide stroke is centred on the edge, covering 16 to
// 24. Pixel 17 therefore lies in the outer half of the stroke, which the fill does not reach, and
// (50,50) shows the fill alone.
TEST(SvgRender, StyleDeclarations) {
    const char* rect =
        "<rect x=\"20\" y=\"20\" width=\"60\" height=\"60\" stroke-width=\"8\" style=\"%1\"/>";
    const QImage both =
        Render(Doc(QString::fromLatin1(rect).arg("fill:#ff0000;stroke:#0000ff").toLatin1()));
    EXPECT_TRUE(IsColor(At(both, 50, 50), 255, 0, 0));
    EXPECT_TRUE(IsColor(At(both, 17, 50), 0, 0, 255));
    // The second name keeps its leading blank and is no known name.
    const QImage fillOnly =
        Render(Doc(QString::fromLatin1(rect).arg("fill: red; stroke: blue").toLatin1()));
    // A blank before a value does no harm, so " red" is still read as red. Only a blank before a
    // property name makes the declaration drop out, which leaves the stroke unpainted below.
    EXPECT_TRUE(IsColor(At(fillOnly, 50, 50), 255, 0, 0));
    EXPECT_TRUE(IsWhite(At(fillOnly, 17, 50)));
}

// The override text is compared with the start of the id. "_B_1" and "_B_two" match whatever
// follows the prefix; "x_B_" holds the same text one character further on and keeps the default
// black.
TEST(SvgRender, OverrideRecoloursIdPrefix) {
    const QByteArray svg = Doc("<rect id=\"_B_1\" width=\"30\" height=\"100\"/>"
                               "<rect id=\"_B_two\" x=\"35\" width=\"30\" height=\"100\"/>"
                               "<rect id=\"x_B_\" x=\"70\" width=\"30\" height=\"100\"/>");
    const QImage img =
        Render(svg, 100, 100, [](auto& r) { r.AddParamOverride("_B_", "fill", "#7596c0"); });
    EXPECT_TRUE(IsColor(At(img, 15, 50), 0x75, 0x96, 0xc0));
    EXPECT_TRUE(IsColor(At(img, 50, 50), 0x75, 0x96, 0xc0));
    EXPECT_TRUE(IsColor(At(img, 85, 50), 0, 0, 0));
    // Three empty texts clear the overrides.
    const QImage cleared = Render(svg, 100, 100, [](auto& r) {
        r.AddParamOverride("_B_", "fill", "#7596c0");
        r.AddParamOverride("", "", "");
    });
    EXPECT_TRUE(IsColor(At(cleared, 15, 50), 0, 0, 0));
}

// The list is multiplied from left to right, so the last entry acts on the point first.
// "translate(10,0) scale(2)" takes (1,1) to (2,2) and then (12,2); swapped, it goes to (11,1) and
// then (22,2). An unknown name or a wrong number of arguments ends the list and keeps what was
// read before it: "translate(5) scale(1,2,3) translate(100)" moves by 5 only. A number beyond the
// range of a double leaves its translate without effect.
TEST(SvgRender, TransformLists) {
    struct Case {
        const char* list;
        QPointF in, out;
    } cases[] = {
        {"translate(10,0) scale(2)", {1, 1}, {12, 2}},
        {"scale(2) translate(10,0)", {1, 1}, {22, 2}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"matrix(1 0 0 1 5 6)", {1, 1}, {6, 7}},
        {"translate(5) scale(1,2,3) translate(100)", {1, 1}, {6, 1}},
        {"translate(1e999,0)", {1, 1}, {1, 1}},
        {"translate(3) bogus", {0, 0}, {3, 0}},
        {"bogus(2) translate(3)", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        bool changed = false;
        const QPointF p =
            SvgParseTransform(QString::fromLatin1(c.list), nullptr, changed).map(c.in);
        EXPECT_NEAR(p.x(), c.out.x(), 1e-4) << c.list;
        EXPECT_NEAR(p.y(), c.out.y(), 1e-4) << c.list;
    }
    // The square spans 1 to 6 in x; doubled and then moved by 10 it covers 12 to 22, so pixel 13
    // is blue and 11 is white. With the order reversed it would start at 22 and pixel 13 would
    // stay white.
    const QImage img =
        Render(Doc("<rect transform=\"translate(10,0) scale(2)\" x=\"1\" y=\"1\" width=\"5\" "
                   "height=\"5\" fill=\"blue\"/>"));
    EXPECT_TRUE(IsColor(At(img, 13, 4), 0, 0, 255));
    EXPECT_TRUE(IsWhite(At(img, 11, 4)));
}

// Coordinate pairs that follow the first pair of an M are lines, not further moves. Read as moves
// they would leave nothing to stroke, which the two dark pixels on the arms rule out.
TEST(SvgRender, PathData) {
    const TWPSvgPathChain lines = SvgParsePath("M10,10 20,20 30,10");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].FCommandType, wpPathMoveTo);
    EXPECT_EQ(lines[1].FCommandType, wpPathLineTo);
    EXPECT_EQ(lines[2].FCommandType, wpPathLineTo);
    EXPECT_TRUE(lines[2].FCombine);
    const QImage img = Render(
        Doc("<path d=\"M10,10 20,20 30,10\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>"));
    EXPECT_TRUE(IsDark(At(img, 15, 15)));
    EXPECT_TRUE(IsDark(At(img, 25, 15)));
    // This point lies between the two arms, more than 6 pixels from either line, so ink here would
    // mean that the path was filled or closed.
    EXPECT_TRUE(IsWhite(At(img, 20, 11)));

    // The t command mirrors the last control point about the current point: (10,10) about (20,0)
    // gives (30,-10). Its end is relative as well, so the curve stops at 20 + 20 = 40.
    const QPainterPath quad = SvgBuildPath(SvgParsePath("M0,0 q10,10 20,0 t20,0"));
    EXPECT_NEAR(quad.currentPosition().x(), 40, 1e-4);
    EXPECT_NEAR(quad.currentPosition().y(), 0, 1e-4);
    // The smooth part bends the other way: below the axis in the first half,
    // above it in the second.
    EXPECT_GT(quad.pointAtPercent(0.25).y(), 0);
    EXPECT_LT(quad.pointAtPercent(0.75).y(), 0);

    // An unknown letter followed by a number ends the data; the chain so far stays.
    EXPECT_EQ(SvgParsePath("M1,1 L2,2 X3,3 L4,4").size(), 2u);
    // A command with unreadable arguments is dropped.
    EXPECT_EQ(SvgParsePath("M1,1 L2 Z").size(), 2u);
}

TEST(SvgRender, ArcFlags) {
    // From (10,30) to (30,30) on a circle of radius 20: the centres lie
    // 17.32 above and below the chord. With sweep 1 the arc runs through
    // increasing angles, clockwise on the screen, over the top.
    struct Case {
        int large, sweep;
        // The middle of the arc, which is the centre's y plus or minus the radius. For flags 0 1
        // the centre is at 30 + 17.32 = 47.32 and the arc passes over it at 27.32; for 1 0 it
        // passes below the same centre at 67.32.
        QPointF apex;
    } cases[] = {
        {0, 1, {20, 27.32}},
        {1, 1, {20, -7.32}},
        {0, 0, {20, 32.68}},
        {1, 0, {20, 67.32}},
    };
    for (const Case& c : cases) {
        // The first arg call fills the lowest marker and the second call the next one, so the
        // large flag must be given before the sweep flag.
        const QString d = QStringLiteral("M10,30 A20,20 0 %1 %2 30,30").arg(c.large).arg(c.sweep);
        const QPainterPath p = SvgBuildPath(SvgParsePath(d));
        // The arc is symmetric about x = 20, so half of its length ends at the apex.
        EXPECT_NEAR(p.pointAtPercent(0.5).x(), c.apex.x(), 0.3) << d.toStdString();
        EXPECT_NEAR(p.pointAtPercent(0.5).y(), c.apex.y(), 0.3) << d.toStdString();
        EXPECT_NEAR(p.currentPosition().x(), 30, 1e-3);
        // On the pixels: the apex moved down by 20 is inked.
        const QImage img =
            Render(Doc(QStringLiteral("<path transform=\"translate(0,20)\" d=\"%1\" fill=\"none\" "
                                      "stroke=\"black\" stroke-width=\"3\"/>")
                           .arg(d)
                           .toLatin1()));
        // The shift by 20 brings the highest apex, -7.32, into the picture at 12.68 and keeps the
        // lowest, 67.32, inside at 87.32. Rounding picks a row that the 3 pixel stroke covers in
        // full: 12.68 gives row 13, and the stroke there runs from 11.18 to 14.18.
        EXPECT_TRUE(IsDark(At(img, int(c.apex.x()), int(std::lround(c.apex.y() + 20)))))
            << d.toStdString();
    }
}

// The children carry no conditions, so nothing but their position decides. The three squares do
// not overlap, which lets each sampled pixel speak for exactly one child.
TEST(SvgRender, SwitchRendersLastChildOnly) {
    const QImage img = Render(Doc("<switch><rect width=\"30\" height=\"30\" fill=\"red\"/>"
                                  "<rect x=\"35\" width=\"30\" height=\"30\" fill=\"red\"/>"
                                  "<rect x=\"70\" width=\"30\" height=\"30\" fill=\"red\"/>"
                                  "</switch>"));
    EXPECT_TRUE(IsWhite(At(img, 15, 15)));
    EXPECT_TRUE(IsWhite(At(img, 50, 15)));
    EXPECT_TRUE(IsColor(At(img, 85, 15), 255, 0, 0));
}

// The gradient's end points count in document units here, although no gradientUnits is given: x2 =
// 100 is the right edge of the rectangle, not a hundred times its width.
TEST(SvgRender, LinearGradientWithTwoStops) {
    const QImage img = Render(
        Doc("<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\">"
            "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
            "</linearGradient></defs><rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>"));
    // The samples keep off the edges, so the limits allow for the distance already run. At the
    // centre of pixel 2, 2.5 percent of the way, red has dropped to about 249 and blue has risen
    // to about 6.
    const QColor left = At(img, 2, 50), mid = At(img, 50, 50), right = At(img, 97, 50);
    EXPECT_GT(left.red(), 240);
    EXPECT_LT(left.blue(), 15);
    EXPECT_GT(right.blue(), 240);
    EXPECT_LT(right.red(), 15);
    EXPECT_NEAR(mid.red(), 128, 12);
    EXPECT_NEAR(mid.blue(), 128, 12);
}

TEST(SvgRender, ClipPath) {
    const QImage img =
        Render(Doc("<clipPath id=\"c\"><rect width=\"50\" height=\"50\"/></clipPath>"
                   "<rect width=\"100\" height=\"100\" fill=\"blue\" clip-path=\"url(#c)\"/>"));
    EXPECT_TRUE(IsColor(At(img, 25, 25), 0, 0, 255));
    EXPECT_TRUE(IsWhite(At(img, 75, 75)));
    // This pixel lies in the columns of the clip rectangle but below it, so a clip applied to x
    // alone would fail here.
    EXPECT_TRUE(IsWhite(At(img, 25, 75)));
    // The clip node itself paints nothing.
    const QImage only =
        Render(Doc("<clipPath id=\"c\"><rect width=\"50\" height=\"50\"/></clipPath>"));
    EXPECT_TRUE(IsWhite(At(only, 25, 25)));
}

// Both squares run the same way round, so a nonzero winding rule would fill the inner one too.
// Counting crossings gives two at the centre, an even number, and leaves it open. No fill-rule is
// set, so this is the renderer's default.
TEST(SvgRender, EvenOddRule) {
    const QImage img =
        Render(Doc("<path d=\"M10,10 h80 v80 h-80 z M30,30 h40 v40 h-40 z\" fill=\"black\"/>"));
    EXPECT_TRUE(IsDark(At(img, 20, 20)));
    EXPECT_TRUE(IsWhite(At(img, 50, 50)));
    // A self-intersecting star leaves its centre open.
    const QImage star =
        Render(Doc("<polygon points=\"50,5 79,95 2,40 98,40 21,95\" fill=\"black\"/>"));
    // The centre of the star is also wound twice and stays open, while (50,20) lies in the top
    // point, which is wound once.
    EXPECT_TRUE(IsWhite(At(star, 50, 50)));
    EXPECT_TRUE(IsDark(At(star, 50, 20)));
}

TEST(SvgRender, TspanContinuesAfterText) {
    // Only dark pixels count, so pale antialiased edges do not shift the result. An empty picture
    // gives -1.
    auto rightmostInk = [](const QImage& img) {
        int right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (IsDark(img.pixelColor(x, y))) right = std::max(right, x);
        return right;
    };
    // The outer loop runs over columns, so the first hit is the leftmost ink of the whole picture
    // and the search can stop there.
    auto leftmostInkInRows = [](const QImage& img) {
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (IsDark(img.pixelColor(x, y))) return x;
        return -1;
    };
    const char* size = "width=\"200\" height=\"40\"";
    const QImage ab =
        Render(Doc("<text x=\"10\" y=\"30\" font-size=\"24\">AB</text>", size), 200, 40);
    const QImage abc =
        Render(Doc("<text x=\"10\" y=\"30\" font-size=\"24\">ABC</text>", size), 200, 40);
    const QImage split = Render(
        Doc("<text x=\"10\" y=\"30\" font-size=\"24\">AB<tspan>C</tspan></text>", size), 200, 40);
    const QImage cOnly = Render(
        Doc("<text x=\"10\" y=\"30\" font-size=\"24\"><tspan>C</tspan></text>", size), 200, 40);
    // Without any ink the helper returns -1 for every picture and the near-equality below would
    // hold between blank images. The assert stops the test first.
    ASSERT_GT(rightmostInk(ab), 10);
    // The C must stand clear of AB and not on top of it. The next check then allows 2 pixels of
    // difference from a run laid out in one piece.
    EXPECT_GT(rightmostInk(split), rightmostInk(ab) + 5);
    EXPECT_NEAR(rightmostInk(split), rightmostInk(abc), 2);
    // A tspan with x of its own starts there.
    const QImage moved = Render(
        Doc("<text x=\"10\" y=\"30\" font-size=\"24\"><tspan x=\"100\">C</tspan></text>", size),
        200, 40);
    // In cOnly the tspan inherits x = 10, here it has x = 100. Both draw the same glyph, so the
    // space to the left of its ink cancels out and the difference is 100 - 10 = 90.
    EXPECT_NEAR(leftmostInkInRows(moved), leftmostInkInRows(cOnly) + 90, 1);
}

TEST(SvgRender, DataUriPngImage) {
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    red.save(&b, "PNG");
    // The 4 x 4 picture is stretched to the 20 x 20 box and covers 10 to 30, so (20,20) is inside
    // and (40,40) outside.
    const QByteArray svg = Doc(QByteArray("<image x=\"10\" y=\"10\" width=\"20\" height=\"20\" "
                                          "xlink:href=\"data:image/png;base64,") +
                               png.toBase64() + "\"/>");
    const QImage img = Render(svg);
    EXPECT_TRUE(IsColor(At(img, 20, 20), 255, 0, 0));
    EXPECT_TRUE(IsWhite(At(img, 40, 40)));
    // Other kinds of data draw nothing.
    QByteArray gif = svg;
    // Only the declared type changes and the bytes remain a valid PNG. The blank result shows that
    // the type named in the URI decides, not the content.
    gif.replace("image/png", "image/gif");
    EXPECT_TRUE(IsWhite(At(Render(gif), 20, 20)));
}

TEST(SvgRender, FillReferenceToUnknownNodeFillsBlack) {
    // A fill that names a missing node falls back to black; it does not count as no fill, which
    // would leave the pixel white.
    const QImage img = Render(Doc("<rect width=\"100\" height=\"100\" fill=\"url(#nothing)\"/>"));
    EXPECT_TRUE(IsColor(At(img, 50, 50), 0, 0, 0));
}

TEST(SvgRender, DarkModeTurnsBlackIntoDarkModeColour) {
    const QByteArray svg = Doc("<rect width=\"50\" height=\"100\" fill=\"black\"/>"
                               "<rect x=\"50\" width=\"50\" height=\"100\" fill=\"#ff0000\"/>");
    // Option 2 turns dark mode on and option 3 gives the colour that takes the place of black. The
    // green used here reads the same in either byte order, so this test does not pin the order.
    // The red half shows that other colours are kept.
    const QImage dark = Render(svg, 100, 100, [](auto& r) {
        r.SetOption(2, 1);
        r.SetOption(3, 0x00FF00);
    });
    EXPECT_TRUE(IsColor(At(dark, 25, 50), 0, 255, 0));
    EXPECT_TRUE(IsColor(At(dark, 75, 50), 255, 0, 0));
    // Without option 3 the replacement is a light grey, 0xE0 in each channel.
    const QImage standard = Render(svg, 100, 100, [](auto& r) { r.SetOption(2, 1); });
    EXPECT_TRUE(IsColor(At(standard, 25, 50), 0xE0, 0xE0, 0xE0));
    TWPSvgGDIRenderComponent r;
    // An unknown option number is answered with false.
    EXPECT_FALSE(r.SetOption(4, 1));
}

TEST(SvgRender, RenderCopiesRowsBottomFirst) {
    TWPSvgGDIRenderComponent r;
    Load(r, Doc("<rect width=\"10\" height=\"2\" fill=\"blue\"/>", "width=\"10\" height=\"10\""));
    // Render gets a bare pointer and no buffer size, so the caller has to supply width times
    // height 32-bit pixels, here 10 x 10 = 100. The zeros are transparent black, which differs
    // from both expected colours, so an unwritten pixel is noticed.
    std::vector<uint32_t> pixels(100, 0);
    r.Render(pixels.data(), 10, 10, false);
    // The blue strip covers the top two rows of the picture. Index 0 is the left end of the bottom
    // row and therefore white, and index 99 is the right end of the top row and therefore blue.
    // Alpha is compared too, so the pixels must be opaque.
    EXPECT_EQ(QColor::fromRgba(pixels[0]), QColor(Qt::white));
    EXPECT_EQ(QColor::fromRgba(pixels[99]), QColor(Qt::blue));
}

TEST(SvgRender, ModifyNodeById) {
    TWPSvgGDIRenderComponent r;
    Load(r, Doc("<rect id=\"r1\" width=\"100\" height=\"100\" fill=\"red\"/>"));
    // Modify edits the loaded tree, so the next bitmap shows the change without loading again. An
    // id that is not found gives false and leaves the picture as it is.
    EXPECT_TRUE(r.Modify("r1", "fill", "#00ff00"));
    EXPECT_FALSE(r.Modify("r2", "fill", "#00ff00"));
    EXPECT_TRUE(IsColor(r.GetBitmap(100, 100, false).pixelColor(50, 50), 0, 255, 0));
}

TEST(SvgRender, AlphaRenderingIsTransparent) {
    TWPSvgGDIRenderComponent r;
    Load(r, Doc("<rect width=\"50\" height=\"100\" fill=\"black\"/>"));
    const QImage img = r.GetBitmap(100, 100, true);
    EXPECT_EQ(img.pixelColor(75, 50).alpha(), 0);
    EXPECT_EQ(img.pixelColor(25, 50).alpha(), 255);
    // A 0 side keeps the aspect ratio.
    TWPSvgGDIRenderComponent wide;
    Load(wide, Doc("", "viewBox=\"0 0 200 100\""));
    // The missing side follows from the 2:1 viewBox: width 50 gives height 25, and height 50 gives
    // width 100. With both sides 0 the document's own 200 x 100 is used.
    EXPECT_EQ(wide.GetBitmap(50, 0, false).size(), QSize(50, 25));
    EXPECT_EQ(wide.GetBitmap(0, 50, false).size(), QSize(100, 50));
    EXPECT_EQ(wide.GetBitmap(0, 0, false).size(), QSize(200, 100));
}

// --- hostile documents -------------------------------------------------------

TEST(SvgRenderHostile, SelfReferencesRenderOnce) {
    // Each body also has a black 10 x 10 rectangle at the origin, which must still be painted once
    // the circular reference has been cut off.
    struct Case {
        const char* name;
        const char* body;
    } cases[] = {
        {"use of itself", "<use id=\"u\" xlink:href=\"#u\"/><rect width=\"10\" height=\"10\"/>"},
        {"use of an ancestor",
         "<g id=\"a\"><rect width=\"10\" height=\"10\"/><use xlink:href=\"#a\" x=\"20\"/></g>"},
        {"clip path clipped by itself",
         "<clipPath id=\"c\"><rect width=\"50\" height=\"50\" clip-path=\"url(#c)\"/></clipPath>"
         "<rect width=\"10\" height=\"10\" clip-path=\"url(#c)\"/>"},
        {"two uses of each other",
         "<use id=\"p\" xlink:href=\"#q\"/><use id=\"q\" xlink:href=\"#p\"/>"
         "<rect width=\"10\" height=\"10\"/>"},
    };
    for (const Case& c : cases) {
        const QImage img = Render(Doc(c.body));
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_TRUE(IsDark(At(img, 5, 5))) << c.name;
    }
    // The ancestor is being drawn already: its copy is skipped.
    const QImage img = Render(Doc(cases[1].body));
    // A copy moved by x = 20 would cover 20 to 30 and darken this pixel.
    EXPECT_TRUE(IsWhite(At(img, 25, 5)));
}

TEST(SvgRenderHostile, DeepNestingDoesNotExhaustTheStack) {
    // The nested rectangle is black, as large as the picture and drawn after the red square. Red
    // at (5,5) therefore means that content at this depth is left out, while its shallow sibling
    // is still painted.
    QByteArray body;
    for (int i = 0; i < 10000; ++i)
        body += "<g>";
    body += "<rect width=\"100\" height=\"100\"/>";
    for (int i = 0; i < 10000; ++i)
        body += "</g>";
    const QImage img =
        Render(Doc(QByteArray("<rect width=\"10\" height=\"10\" fill=\"red\"/>") + body));
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(IsColor(At(img, 5, 5), 255, 0, 0));
}

// A red square in group g0 and `levels` groups of ten uses of the group
// below: 10^levels squares asked for by a few hundred bytes each level.
QByteArray UseBomb(int levels) {
    QByteArray defs =
        "<g id=\"g0\"><rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill=\"red\"/></g>";
    // Each turn adds one group and ten uses, 11 nodes, so nine levels make only 99 nodes while the
    // squares asked for grow to 10^9.
    for (int i = 1; i <= levels; ++i) {
        defs += "<g id=\"g" + QByteArray::number(i) + "\">";
        for (int k = 0; k < 10; ++k)
            defs += "<use xlink:href=\"#g" + QByteArray::number(i - 1) + "\"/>";
        defs += "</g>";
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"32\" height=\"32\" viewBox=\"0 0 32 32\"><defs>" +
           defs + "</defs><use xlink:href=\"#g" + QByteArray::number(levels) + "\"/></svg>";
}

TEST(SvgRenderHostile, UsesOfUsesAreDrawnUpToABoundBySize) {
    // Each level of ten uses costs a use, a group and the group's ten
    // uses again: 10^6 and 10^9 squares took 10 s and more than a minute.
    for (int levels : {6, 9}) {
        TWPSvgGDIRenderComponent r;
        Load(r, UseBomb(levels));
        const QImage img = r.GetBitmap(32, 32, false);
        ASSERT_FALSE(img.isNull()) << levels;
        // The uses have no offset, so all copies fall on the same spot, 1 to 3 in both directions.
        // The first copy drawn before the bound is reached already colours (2,2).
        EXPECT_TRUE(IsColor(At(img, 2, 2), 255, 0, 0)) << levels;
        // The document has fewer than 200 nodes.
        EXPECT_GT(r.ElementsRendered(), TWPSvgGDIRenderComponent::kMinElementBudget) << levels;
        // The lower bound above shows that the limit was really reached, and this one that it
        // grows with the size of the document and not with the copies asked for.
        EXPECT_LE(r.ElementsRendered(), TWPSvgGDIRenderComponent::kMinElementBudget +
                                            200 * TWPSvgGDIRenderComponent::kElementsPerNode)
            << levels;
    }
    // Uses within the bound draw every copy: three levels are 1,000 squares
    // placed along a line by their uses' x.
    QByteArray defs = "<g id=\"s\"><rect width=\"1\" height=\"1\" fill=\"black\"/></g>";
    defs += "<g id=\"row\">";
    for (int k = 0; k < 100; ++k)
        defs += "<use xlink:href=\"#s\" x=\"" + QByteArray::number(k) + "\"/>";
    defs += "</g>";
    QByteArray body = "<defs>" + defs + "</defs>";
    for (int k = 0; k < 10; ++k)
        body += "<use xlink:href=\"#row\" y=\"" + QByteArray::number(2 * k) + "\"/>";
    TWPSvgGDIRenderComponent r;
    Load(r, QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" "
                       "height=\"20\">") +
                body + "</svg>");
    // The count checked below works out to 2 + 10 x 302 = 3,022. The defs element and the
    // definitions inside it are not drawn in place, so they do not appear in the sum.
    const QImage img = r.GetBitmap(100, 20, false);
    ASSERT_FALSE(img.isNull());
    // Root, svg, 10 x (use, row group, 100 x (use, group, rect)).
    EXPECT_EQ(r.ElementsRendered(), 2 + 10 * (2 + 100 * 3));
    // The last square of the last row stands at x = 99 and y = 2 x 9 = 18, and the first one at
    // the origin. Had drawing stopped early, the last one would be missing.
    EXPECT_TRUE(IsDark(At(img, 99, 18)));
    EXPECT_TRUE(IsDark(At(img, 0, 0)));
}

TEST(SvgRenderHostile, HugeViewBoxAllocatesNothing) {
    TWPSvgGDIRenderComponent r;
    Load(r, Doc("", "viewBox=\"0 0 1000000000 1000000000\""));
    // With both sides 0 the size comes from the viewBox, a thousand million units each way, and is
    // refused before it can become an image. An explicit side of 16385 is refused as well, but the
    // same document still draws at 32 x 32.
    EXPECT_TRUE(r.GetBitmap(0, 0, false).isNull());
    EXPECT_TRUE(r.GetBitmap(16385, 10, false).isNull());
    EXPECT_FALSE(r.GetBitmap(32, 32, false).isNull());
}

TEST(SvgRenderHostile, UnreadableNumbersTakeDefaults) {
    // A width beyond range is no width (default 0: nothing); NaN is no x
    // (default 0).
    const QImage inf = Render(Doc("<rect width=\"1e999\" height=\"100\" fill=\"black\"/>"));
    EXPECT_TRUE(IsWhite(At(inf, 50, 50)));
    const QImage nan = Render(Doc("<rect x=\"NaN\" width=\"10\" height=\"10\" fill=\"black\"/>"));
    EXPECT_TRUE(IsDark(At(nan, 5, 5)));
    // An unreadable opacity has to mean fully opaque; taken as 0 it would make the shape vanish.
    const QImage opacity =
        Render(Doc("<rect width=\"10\" height=\"10\" fill=\"black\" opacity=\"1e999\"/>"));
    EXPECT_TRUE(IsDark(At(opacity, 5, 5)));
    // Only the return of a picture is checked here, not what the path looks like after the
    // unreadable line.
    const QImage path = Render(Doc("<path d=\"M0,0 L1e999,0 L50,50 Z\" fill=\"black\"/>"));
    EXPECT_FALSE(path.isNull());
}

TEST(SvgRender, LengthUnits) {
    TWPSvgGDIRenderComponent r;
    Load(r, "<svg><rect id=\"n\" a=\"2cm\" b=\"10mm\" c=\"1in\" d=\"72pt\" e=\"50%\" f=\"7px\" "
            "g=\"3em\" h=\"abc\" style=\"s:4in\"/></svg>");
    // The node belongs to the component's tree, so the component has to stay alive while node and
    // stack are in use.
    const TWPSvgXMLNode* node = r.Tree().NodeById("n");
    ASSERT_NE(node, nullptr);
    // The sides 300 and 400 have a diagonal of 500, which gives 50% a different result in every
    // mode: 150 of the width, 200 of the height, 250 of the plain diagonal, and the bare number 50
    // for wpreadPC.
    TWPSvgStack stack(&r.Tree(), QRectF(0, 0, 300, 400));
    struct Case {
        const char* name;
        TWPReadSVGValue mode;
        double value;
    } cases[] = {
        {"a", wpreadX, 2 / 2.54 * 96},
        {"b", wpreadX, 10 / 25.4 * 96},
        {"c", wpreadX, 96},
        {"d", wpreadX, 96},
        {"e", wpreadX, 150},
        {"e", wpreadY, 200},
        {"e", wpreadStandard, 250},
        {"e", wpreadPC, 50},
        {"f", wpreadX, 7},
        {"g", wpreadX, 3},
        {"h", wpreadX, -1},
        {"missing", wpreadX, -1},
        {"s", wpreadX, 384},
    };
    // The default of -1 cannot come from any readable value, so it marks the missing attribute and
    // "abc". The unit in "3em" is ignored and leaves 3, and "s" is found in the style text, where
    // 4in is 4 x 96 = 384.
    for (const Case& c : cases)
        EXPECT_NEAR(stack.ReadSVGValue(node, QString::fromLatin1(c.name), c.mode, -1), c.value,
                    1e-6)
            << c.name << " mode " << c.mode;
}
