// The drawing hooks on the recording canvas: which painter draws an
// object, how images are resampled and turned, paragraph shading with
// alpha and gradients, colour glyphs, and what start-up and shut-down do
// to the engine-wide hooks.
#include "formatter_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/print_parameter.h"
#include "engine/layout/drawing_hooks.h"
#include "engine/layout/object_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/font_resolver.h"
#include "platform/graphics/recording_canvas.h"

#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

// A picture whose decoded image the hook can draw; its own Paint leaves a
// mark so that the plain painter's work shows on the recording.
class DecodedPicture : public TWPObject {
public:
    using TWPObject::TWPObject;
    // Reports TWPOImage and not the test class, so code that asks for the class name sees an image
    // object.
    QString ClassName() const override { return QStringLiteral("TWPOImage"); }
    // A picture counts as decoded once Image has been set; a default QImage is null. The cases
    // without a decoded image rely on this.
    bool HasGPPImage(TWPObject*& obj) override {
        obj = nullptr;
        return !Image.isNull();
    }
    // The pointer is to the member, so it is never null, even while the image is, and it is valid
    // only as long as the object lives. HasGPPImage tells whether there is anything to draw.
    const QImage* GPPImage() const override { return &Image; }
    // An inch has 1440 twips, so a pixel at 96 dpi is 15: a picture of 40 x 20 pixels reports 600
    // x 300 twips.
    void GetContentsWH(int32_t& w, int32_t& h, bool) override {
        w = Image.width() * 15; // twips at 96 dpi
        h = Image.height() * 15;
    }
    // Fills the rectangle and draws no image, so a recording without an Image record, together
    // with the counter, shows that the plain painter did the work.
    void Paint(kesto::platform::Canvas* c, const QRect& r, TWPTextObj*,
               TWPTextObjectPaintModes) override {
        ++OwnPaints;
        c->fillRect(r, Qt::magenta);
    }
    QImage Image;
    int OwnPaints = 0;

protected:
    // The new instance has no Image and a counter of 0; nothing is copied over from this one.
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* doc) const override {
        return std::make_unique<DecodedPicture>(doc);
    }
};

// The layout's plain painter first, then the hooks, as the program starts.
class HooksStarted {
public:
    HooksStarted() { VerboraDrawingHooksStartup(); }
    ~HooksStarted() { VerboraDrawingHooksShutdown(); }
    // As a member it is built before the constructor's body and destroyed after the destructor's.
    // The plain painter is thus in place when the hooks take over, and still there when shut-down
    // puts it back.
    LayoutStarted layout;
};

// The format matters: the test of printed bitmaps expects the PDF to receive exactly RGB32.
QImage Picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    return img;
}

// Returns a pointer into the canvas's own records, or null if there is none of that kind. It must
// not be used after the canvas is gone or has recorded more.
const CanvasRecord* First(const RecordingCanvas& c, CanvasOp op) {
    for (const CanvasRecord& r : c.records())
        if (r.op == op) return &r;
    return nullptr;
}

} // namespace

TEST(DrawingHooks, ObjectsGoToTheHookOrToThePreviousPainter) {
    using M = TWPTextObjectPaintModes;
    // For a PDF, jpg, emf and wmf pictures go to the previous painter whatever the case of their
    // extension, and a PDF flag next to the printer flag still counts as PDF. The same jpg is
    // drawn by the hook in the editor and on a printer. A picture that is not decoded goes to the
    // previous painter too, whatever its extension.
    struct Case {
        const char* ext;
        M modes;
        bool decoded;
        bool previous; // drawn by the plain painter (the object's own Paint)
    } const cases[] = {
        {"jpg", M{wpPaintObjDestIsPDF}, true, true},
        {"JPG", M{wpPaintObjDestIsPDF}, true, true},
        {"emf", M{wpPaintObjDestIsPDF}, true, true},
        {"Wmf", M{wpPaintObjDestIsPDF}, true, true},
        {"png", M{wpPaintObjDestIsPDF}, true, false},
        {"jpg", M{wpPaintObjInEditor}, true, false},
        {"jpg", M{wpPaintObjDestIsPrinter}, true, false},
        {"emf", M{wpPaintObjDestIsPrinter, wpPaintObjDestIsPDF}, true, true},
        {"png", M{wpPaintObjInEditor}, false, true},
    };
    HooksStarted hooks;
    for (const Case& c : cases) {
        DecodedPicture pic(nullptr);
        if (c.decoded) pic.Image = Picture(20, 10);
        pic.SetFileExtension(QString::fromLatin1(c.ext));
        RecordingCanvas canvas(QSize(200, 200));
        // The target is twice the picture's 20 x 10 pixels, so the size of the recorded bitmap
        // tells whether it was resampled.
        pic.PaintEx(&canvas, QRect(10, 10, 40, 20), nullptr, c.modes, 96, 96, nullptr);
        EXPECT_EQ(pic.OwnPaints, c.previous ? 1 : 0) << c.ext << " " << c.modes.bits();
        const CanvasRecord* image = First(canvas, CanvasOp::Image);
        EXPECT_EQ(image != nullptr, !c.previous) << c.ext;
        if (image &&
            (c.modes.contains(wpPaintObjDestIsPDF) || c.modes.contains(wpPaintObjDestIsPrinter))) {
            // A printer gets a bitmap of the target size, not resampled
            // again; the PDF the picture's own pixels, which it scales.
            EXPECT_EQ(image->image().size(),
                      c.modes.contains(wpPaintObjDestIsPDF) ? QSize(20, 10) : QSize(40, 20))
                << c.ext;
            EXPECT_EQ(image->rect, QRect(10, 10, 40, 20)) << c.ext;
            EXPECT_FALSE(image->smooth);
        }
    }
}

TEST(DrawingHooks, ImagesAreSharpAtNaturalSizeAndSmoothedWhenZoomed) {
    HooksStarted hooks;
    MeasureFixture f;
    // Two conditions must hold for a sharp image: a zoom near 100 % and a drawn size that matches
    // the natural one at that zoom. At 1.05, 42 pixels are 42 x 15 / 1.05 = 600 twips, the natural
    // width. At 1.5, 60 pixels also come to 600 twips, but the zoom is too far off and the image
    // is smoothed. At 1.0, 41 pixels are 615 twips, which already counts as stretched.
    struct Case {
        double zoom;
        QSize drawn;
        int rotation;
        bool smooth;
    } const cases[] = {
        {1.0, QSize(40, 20), 0, false},  // 100 %, natural size
        {1.05, QSize(42, 21), 0, false}, // within 0.1 of 100 %, natural size
        {1.5, QSize(60, 30), 0, true},   // 150 %
        {1.0, QSize(80, 40), 0, true},   // stretched
        {1.0, QSize(41, 20), 0, true},   // 15 twips wider than natural
        {1.0, QSize(40, 20), 90, false}, // a quarter turn keeps the pixels
    };
    for (const Case& c : cases) {
        f.engine.SetCurrentZooming(c.zoom);
        DecodedPicture pic(nullptr);
        pic.Image = Picture(40, 20);
        pic.SetFileExtension(QStringLiteral("png"));
        pic.SetRotation(c.rotation);
        RecordingCanvas canvas(QSize(200, 200));
        // The engine is passed because it carries the zoom set above; the tests that do not depend
        // on zoom pass null.
        pic.PaintEx(&canvas, QRect(QPoint(0, 0), c.drawn), nullptr, {wpPaintObjInEditor}, 96, 96,
                    &f.engine);
        // A turned picture is recorded as a different operation, so the search has to follow the
        // rotation.
        const CanvasRecord* image =
            First(canvas, c.rotation ? CanvasOp::RotatedImage : CanvasOp::Image);
        ASSERT_NE(image, nullptr) << c.zoom;
        EXPECT_EQ(image->smooth, c.smooth) << c.zoom << " " << c.drawn.width();
        // The canvas's own setting comes back.
        EXPECT_FALSE(canvas.smoothImages());
    }
}

TEST(DrawingHooks, ATurnedImageShrinksToStayInsideItsBox) {
    HooksStarted hooks;
    // The scale is the largest that fits the turned outline into the unturned box. A square of 100
    // at 45 degrees spans 141.4, and 100 / 141.4 is 1 / sqrt(2). At 90 degrees 100 x 50 becomes 50
    // x 100, and the height allows only 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(RotatedImageScale(100, 50, 0), 1.0);
    EXPECT_NEAR(RotatedImageScale(100, 100, 45), 1.0 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(RotatedImageScale(100, 50, 90), 0.5, 1e-9);
    DecodedPicture pic(nullptr);
    pic.Image = Picture(100, 50);
    pic.SetFileExtension(QStringLiteral("png"));
    pic.SetRotation(45);
    RecordingCanvas canvas(QSize(400, 400));
    pic.PaintEx(&canvas, QRect(100, 100, 100, 50), nullptr, {}, 96, 96, nullptr);
    const CanvasRecord* r = First(canvas, CanvasOp::RotatedImage);
    ASSERT_NE(r, nullptr);
    const double a = std::numbers::pi / 4;
    // A turned rectangle spans w cos a + h sin a across and h cos a + w sin a down. Both are
    // 106.07 here, so the height decides: 50 / 106.07 = 0.4714, which gives 47 x 24 pixels.
    const double s = std::min(100 / (100 * std::cos(a) + 50 * std::sin(a)),
                              50 / (50 * std::cos(a) + 100 * std::sin(a)));
    EXPECT_EQ(r->corner, QSize(int(std::lround(100 * s)), int(std::lround(50 * s))));
    // The picture turns about the centre of its box: 100 + 100 / 2 and 100 + 50 / 2.
    EXPECT_EQ(r->from, QPoint(150, 125));
    EXPECT_DOUBLE_EQ(r->angle, 45);
    // The turned corners stay inside the box.
    const double halfW = (r->corner.width() * std::cos(a) + r->corner.height() * std::sin(a)) / 2;
    const double halfH = (r->corner.height() * std::cos(a) + r->corner.width() * std::sin(a)) / 2;
    // Rounding 23.57 up to 24 makes the half height (24 + 47) x 0.7071 / 2 = 25.1, a little over
    // 25, hence the allowance of half a pixel.
    EXPECT_LE(halfW, 50.5);
    EXPECT_LE(halfH, 25.5);
}

TEST(DrawingHooks, ParagraphShading) {
    HooksStarted hooks;
    MeasureFixture f;
    TParagraph* par = f.AddPar(QStringLiteral("Text"));
    par->prop.erase(paprMustInit); // measured: a paragraph awaiting that is left alone
    const TWPPaintModes desk{wppInPaintDesktop};
    struct Case {
        const char* what;
        TWPParagraphType type;
        bool needData;
        int lineHeight;
        uint8_t modesIn;
        TWPPaintModes paint;
        // Only the first record is compared, so anything drawn after it is not checked here.
        QString expect; // the first record's dump; empty: nothing drawn
        uint8_t modesOut;
    };
    // Colours are stored with red in the lowest byte, so 0x0000FF appears as #ff0000 in the dump.
    const int red = f.props()->AddColor(0x0000FF);
    par->ASet(WPAT_FGColor, red);
    // Shading of 50 % turns into the alpha: 255 x 50 / 100 = 127.5, cut to the 127 in the dump.
    par->ASet(WPAT_ShadingValue, 50);
    // The flags that come back matter as much as the drawing. Plain shading reports itself done,
    // while the grid row draws its gradient and leaves the flags at 0. The text box also reports
    // its borders as done. It grows by 10 pixels on either side, so x goes from 10 to 0 and the
    // width from 100 to 120. In the border pass and off the desktop the flags come back as they
    // went in.
    const Case cases[] = {
        {"coloured paragraph with alpha", wpIsSTDPar, false, 20, 0, desk,
         QStringLiteral("fill 10,40 100x20 #ff0000@127"), WPParShadeDoneShading},
        {"height 0 becomes 30", wpIsSTDPar, false, 0, 0, desk,
         QStringLiteral("fill 10,40 100x30 #ff0000@127"), WPParShadeDoneShading},
        {"border pass leaves the plain shading", wpIsSTDPar, false, 20, WPParShadeInBorderPass,
         desk, QString(), WPParShadeInBorderPass},
        {"not on the desktop", wpIsSTDPar, false, 20, 0, {}, QString(), 0},
        {"grid row waiting for data", wpIsTableRow, true, 20, 0, desk,
         QStringLiteral("gradient 10,40 100x20 #b0b0b0@100 to #a0a0a0@30 at 60"), 0},
        {"text box, widened by 1/20 inch", wpIsTextBoxPar, false, 20, 0, desk,
         QStringLiteral("gradient 0,40 120x20 #b0b0b0@100 to #a0a0a0@30 at 90"),
         WPParShadeDoneBorders | WPParShadeDoneShading},
    };
    f.engine.FCurrentXPixelsPerInch = 200; // 1/20 inch = 10 pixels
    for (const Case& c : cases) {
        par->SetParagraphType(c.type);
        // Cleared again after each change of type, since a paragraph carrying this flag is left
        // alone and the case would then draw nothing.
        par->prop.erase(paprMustInit);
        // All cases share one paragraph, so the flag is set or cleared each time and never carried
        // over from the case before.
        if (c.needData)
            par->prop.insert(paprGridDataRowNeedData);
        else
            par->prop.erase(paprGridDataRowNeedData);
        TWPVirtPageImageLineRef line;
        line.Par = par;
        line.x = 10;
        line.Y = 40;
        line.w = 100;
        line.h = c.lineHeight;
        // A copy, because the hook writes its done flags back into this variable.
        uint8_t modes = c.modesIn;
        RecordingCanvas canvas(QSize(400, 400));
        // An empty std::function throws when called, so the test stops here if start-up installed
        // nothing.
        ASSERT_TRUE(WPParagraphBackgroundProc());
        WPParagraphBackgroundProc()(&f.engine, &canvas, nullptr, modes, line, c.paint, nullptr);
        const QStringList dump = canvas.dump();
        EXPECT_EQ(dump.isEmpty() ? QString() : dump.first(), c.expect) << c.what;
        EXPECT_EQ(modes, c.modesOut) << c.what;
    }
    // The last case left the paragraph as a text box; the cell checks below need a plain one
    // again.
    par->SetParagraphType(wpIsSTDPar);
    // A cell: its box (the line with the box flag) carries its shading, the
    // lines of its text lie on it and add none (25 % laid twice showed as
    // 44 %).
    par->prop.insert(paprIsTable);
    par->prop.erase(paprMustInit);
    // Two layers of 25 % let 0.75 x 0.75 = 56 % of the ground through, which is the 44 % named
    // above. The text line therefore draws nothing but still reports the shading as done, just as
    // the box does.
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "the cell's box" : "a line of the cell's text");
        TWPVirtPageImageLineRef line;
        line.Par = par;
        line.x = 10;
        line.Y = 40;
        line.w = 100;
        line.h = 20;
        if (box) line.lineflags |= kLineFlagBox;
        uint8_t modes = 0;
        RecordingCanvas canvas(QSize(400, 400));
        WPParagraphBackgroundProc()(&f.engine, &canvas, nullptr, modes, line, desk, nullptr);
        const QStringList dump = canvas.dump();
        EXPECT_EQ(dump.isEmpty() ? QString() : dump.first(),
                  box ? QStringLiteral("fill 10,40 100x20 #ff0000@127") : QString());
        EXPECT_EQ(modes, WPParShadeDoneShading);
    }
    par->prop.erase(paprIsTable);
}

TEST(DrawingHooks, GradientRectAndColourGlyphs) {
    HooksStarted hooks;
    ASSERT_TRUE(WPGradientRectProc());
    RecordingCanvas canvas(QSize(200, 200));
    // The colours have red in the lowest byte, so the gradient runs from red to blue. The
    // rectangle grows by one pixel on each side: 10 becomes 9 and 20 becomes 22.
    WPGradientRectProc()(&canvas, QRect(10, 10, 20, 20), 0x0000FF, 0xFF0000);
    const QStringList dump = canvas.dump();
    ASSERT_GE(dump.size(), 2);
    EXPECT_EQ(dump[0], QStringLiteral("gradient 9,9 22x22 #ff0000 to #0000ff at 75"));
    // The outline follows the gradient on the same enlarged rectangle; its exact colour is left
    // open.
    EXPECT_TRUE(dump[1].startsWith(QStringLiteral("rect 9,9 22x22 pen #")));

    // Colour glyphs: the emoji font at the canvas font's height, the clip
    // and the canvas state restored after.
    RecordingCanvas text(QSize(200, 200));
    kesto::platform::Font font;
    font.name = QStringLiteral("Arial");
    // The height is negative and the font bold on purpose: the emoji font must come out with the
    // plain height 24 and without bold.
    font.height = -24;
    font.bold = true;
    text.setFont(font);
    ASSERT_TRUE(WPColorFontTextProc());
    EXPECT_TRUE(
        WPColorFontTextProc()(&text, 5, 6, QRect(0, 0, 50, 40), QStringLiteral("\U0001F600")));
    const CanvasRecord* t = First(text, CanvasOp::Text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->placed().font.name, QString::fromLatin1(WPEmojiFontName));
    EXPECT_EQ(t->placed().font.height, 24);
    EXPECT_FALSE(t->placed().font.bold);
    EXPECT_EQ(text.font().name, QStringLiteral("Arial"));
    EXPECT_FALSE(text.hasClip());
    // Half a pixel up and left, and the transform taken back after.
    const CanvasRecord* moved = First(text, CanvasOp::Transform);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->world(), QTransform::fromTranslate(-0.5, -0.5));
    // Both pointers lie in the same list of records, so their offsets are positions in drawing
    // order: the shift has to come before the text.
    EXPECT_LT(moved - text.records().data(), t - text.records().data());
    EXPECT_TRUE(text.worldTransform().isIdentity());
}

// Printers get a bitmap of the printed size: 24 bits a pixel, one bit when
// the print settings ask for black and white. The PDF gets the picture as
// it is, whatever the print settings.
TEST(DrawingHooks, BlackAndWhitePrintsGetOneBitPerPixel) {
    using M = TWPTextObjectPaintModes;
    // The printer's bitmap takes the 40 x 20 pixels of the target rectangle, and the
    // black-and-white option changes only its format. The PDF case has that option on and still
    // expects the 20 x 10 picture in its own format.
    struct Case {
        M modes;
        bool allBlack;
        QImage::Format format;
        QSize size;
    } const cases[] = {
        {M{wpPaintObjDestIsPrinter}, false, QImage::Format_RGB888, QSize(40, 20)},
        {M{wpPaintObjDestIsPrinter}, true, QImage::Format_Mono, QSize(40, 20)},
        {M{wpPaintObjDestIsPDF}, true, QImage::Format_RGB32, QSize(20, 10)},
    };
    HooksStarted hooks;
    // An environment of the test's own, the one before put back after.
    struct EnvScope {
        // Setting an environment hands back the one before, which this object owns until its
        // destructor returns it. That also happens when a failed ASSERT leaves the test early.
        EnvScope()
            : previous(SetGlobalVerboraEnvironment(std::make_unique<TVerboraBasicEnviroment>())) {}
        ~EnvScope() { SetGlobalVerboraEnvironment(std::move(previous)); }
        std::unique_ptr<TVerboraBasicEnviroment> previous;
    } envScope;
    // A plain pointer to an object the global owns; it is valid until envScope puts the earlier
    // environment back.
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    ASSERT_NE(env, nullptr);
    const uint32_t saved = env->_globale_PrintOptions;
    for (const Case& c : cases) {
        // The option's value is a bit number, hence the shift. The cases share one environment, so
        // the bit is cleared as well as set.
        if (c.allBlack)
            env->_globale_PrintOptions |= 1u << wpAllColorsAreBlack;
        else
            env->_globale_PrintOptions &= ~(1u << wpAllColorsAreBlack);
        DecodedPicture pic(nullptr);
        pic.Image = Picture(20, 10);
        pic.SetFileExtension(QStringLiteral("png"));
        RecordingCanvas canvas(QSize(200, 200));
        pic.PaintEx(&canvas, QRect(10, 10, 40, 20), nullptr, c.modes, 300, 300, nullptr);
        const CanvasRecord* image = First(canvas, CanvasOp::Image);
        ASSERT_NE(image, nullptr) << c.allBlack;
        EXPECT_EQ(image->image().format(), c.format) << c.allBlack << " " << c.modes.bits();
        EXPECT_EQ(image->image().size(), c.size);
    }
    env->_globale_PrintOptions = saved;
}

TEST(DrawingHooks, StartUpAndShutDown) {
    // Only the layout is started here, not HooksStarted, because the hooks are checked before
    // start-up, between and after shut-down.
    LayoutStarted layout;
    ASSERT_TRUE(WPObjectPaintProc());
    ASSERT_NE(WPObjectPaintProc().target<decltype(&DefaultPaintObject)>(), nullptr);
    // Without the colour-emoji font file the flag stays off.
    QTemporaryDir empty;
    // A resolver on an empty directory finds no emoji font, so the result does not depend on the
    // fonts of the machine.
    kesto::platform::FontResolver noFonts(empty.path());
    EXPECT_FALSE(ColorEmojiFontInstalled(noFonts));
    VerboraDrawingHooksStartup(noFonts);
    EXPECT_FALSE(WPColorEmojiFontAvailable());
    // A missing emoji font turns off only the flag; the hooks are installed all the same, the one
    // for colour glyphs included.
    EXPECT_TRUE(WPParagraphBackgroundProc());
    EXPECT_TRUE(WPGradientRectProc());
    EXPECT_TRUE(WPColorFontTextProc());
    ASSERT_NE(WPObjectPaintProc().target<decltype(&PaintObjectGDIPlus)>(), nullptr);
    VerboraDrawingHooksShutdown();
    EXPECT_FALSE(WPParagraphBackgroundProc());
    EXPECT_FALSE(WPGradientRectProc());
    EXPECT_FALSE(WPColorFontTextProc());
    // The plain painter is back.
    ASSERT_NE(WPObjectPaintProc().target<decltype(&DefaultPaintObject)>(), nullptr);
    // target() goes by the type of the stored callable and not by which function it is, so the
    // pointer itself is compared as well.
    EXPECT_EQ(*WPObjectPaintProc().target<decltype(&DefaultPaintObject)>(), &DefaultPaintObject);
}
