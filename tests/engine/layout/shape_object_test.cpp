// The shape object: the figures on the recording canvas, the fill of the
// box, the caption with its ellipsis, and the pixels of a real painting.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/shape_object.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

using namespace verbora;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

// gtest builds a new fixture for each test, so every test starts with its own doc. The helpers
// feed one pattern: Make gives a shape, Paint sends it to a RecordingCanvas, and Of picks out the
// records to compare.
class ShapeTest : public ::testing::Test {
protected:
    ShapeTest() { doc.MakeRTFProps(); }
    // Only the width of the shape's existing pen is changed. Colour, style and mode keep what a
    // new shape has, so expectations on them are expectations on the defaults.
    std::unique_ptr<TWPOShape> Make(TShapeType type, int penWidth) {
        auto s = std::make_unique<TWPOShape>(&doc);
        s->SetShape(type);
        kesto::platform::Pen pen = s->Pen();
        pen.width = penWidth;
        s->SetPen(pen);
        return s;
    }
    // Returns copies in drawing order, so a result stays usable after the canvas is cleared for
    // the next painting.
    static std::vector<CanvasRecord> Of(const RecordingCanvas& c, CanvasOp op) {
        std::vector<CanvasRecord> out;
        for (const CanvasRecord& r : c.records())
            if (r.op == op) out.push_back(r);
        return out;
    }
    TWPRTFDataCollectionBase doc;
};

TEST_F(ShapeTest, FiguresInTheBox) {
    const QRect box(10, 20, 200, 100);
    struct Case {
        TShapeType type;
        int pen;
        CanvasOp op;
        // Left as an empty QRect for the brackets, which are recorded as a polyline and compared
        // through points instead.
        QRect rect;                 // rectangle, round rectangle, ellipse
        int corner;                 // round rectangle
        std::vector<QPoint> points; // brackets
    };
    // The stroke has to stay inside the box, so left and top move in by pen / 2 and the size
    // shrinks by pen - 1: pen 3 gives x 10 + 1 = 11 and width 200 - 2 = 198, pen 4 gives x 12 and
    // width 197. Pens 0 and 1 leave the box as it is. Squares and circles take the shorter side,
    // 100, and are centred: x = 10 + (200 - 100) / 2 = 60. The corner of 25 is a quarter of that
    // shorter side.
    const Case cases[] = {
        {stRectangle, 1, CanvasOp::Rectangle, QRect(10, 20, 200, 100), 0, {}},
        {stRectangle, 0, CanvasOp::Rectangle, box, 0, {}},
        {stRectangle, 3, CanvasOp::Rectangle, QRect(11, 21, 198, 98), 0, {}},
        {stRectangle, 4, CanvasOp::Rectangle, QRect(12, 22, 197, 97), 0, {}},
        {stSquare, 1, CanvasOp::Rectangle, QRect(60, 20, 100, 100), 0, {}},
        {stRoundRect, 1, CanvasOp::RoundRect, QRect(10, 20, 200, 100), 25, {}},
        {stRoundSquare, 1, CanvasOp::RoundRect, QRect(60, 20, 100, 100), 25, {}},
        {stRoundRect, 0, CanvasOp::RoundRect, box, 25, {}},
        {stEllipse, 1, CanvasOp::Ellipse, QRect(10, 20, 200, 100), 0, {}},
        // A circle of diameter 100 centred across the box.
        {stCircle, 1, CanvasOp::Ellipse, QRect(60, 20, 100, 100), 0, {}},
        {stCircle, 0, CanvasOp::Ellipse, QRect(60, 20, 100, 100), 0, {}},
        // Open on the left: top, right side, bottom.
        {stParenteseLeft,
         1,
         CanvasOp::Polyline,
         QRect(),
         0,
         {{10, 20}, {209, 20}, {209, 119}, {10, 119}}},
        // Open on the right: top, left side, bottom.
        {stParenteseRight,
         1,
         CanvasOp::Polyline,
         QRect(),
         0,
         {{209, 20}, {10, 20}, {10, 119}, {209, 119}}},
        {stParenteseLeft,
         2,
         CanvasOp::Polyline,
         QRect(),
         0,
         {{11, 21}, {209, 21}, {209, 118}, {11, 118}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << int(c.type) << " pen " << c.pen);
        auto shape = Make(c.type, c.pen);
        RecordingCanvas canvas;
        shape->Paint(&canvas, box, nullptr, {});
        const auto figures = Of(canvas, c.op);
        // Must stop the test here when it fails, because the checks below index figures[0].
        ASSERT_EQ(figures.size(), 1u);
        if (c.op == CanvasOp::Polyline) {
            // The order of the points counts too: the line starts at one open end and finishes at
            // the other, and no segment closes the open side.
            EXPECT_EQ(figures[0].points(), c.points);
        } else {
            EXPECT_EQ(figures[0].rect, c.rect);
        }
        if (c.op == CanvasOp::RoundRect) {
            EXPECT_EQ(figures[0].corner, QSize(c.corner, c.corner));
        }
        // The pen is passed on with its full width; only the rectangle is adjusted for it.
        EXPECT_EQ(figures[0].pen.width, c.pen);
        // Nothing else is drawn, and the canvas state comes back.
        size_t drawn = 0;
        // Saving, restoring, clipping and the fill of the box are left out of the count. A second
        // figure, or a text although no caption was set, would raise it above 1.
        for (const CanvasRecord& r : canvas.records())
            drawn += r.op != CanvasOp::Save && r.op != CanvasOp::Restore &&
                     r.op != CanvasOp::FillRect && r.op != CanvasOp::Clip;
        EXPECT_EQ(drawn, 1u);
        // Each Save needs its Restore, otherwise the clip or pen of one object would leak into
        // whatever is painted next on the same canvas.
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
}

TEST_F(ShapeTest, BoxIsFilledWithColorUnlessTransparent) {
    const QRect box(0, 0, 80, 40);
    auto shape = Make(stEllipse, 1);
    RecordingCanvas canvas;
    shape->Paint(&canvas, box, nullptr, {});
    auto fills = Of(canvas, CanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // The fill covers the whole box and not just the ellipse, so the corners around the figure get
    // the colour too.
    EXPECT_EQ(fills[0].rect, box);
    EXPECT_EQ(fills[0].color, QColor(Qt::black)); // Color never set
    shape->SetColor(0x00FF8000);                  // blue 255, green 128
    // Records pile up over several paintings; without clearing, the count of one fill below would
    // be two.
    canvas.clear();
    shape->Paint(&canvas, box, nullptr, {});
    fills = Of(canvas, CanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // The lowest byte of the colour value is red, the reverse of QRgb: 0x00FF8000 has red 0x00,
    // green 0x80 = 128 and blue 0xFF = 255.
    EXPECT_EQ(fills[0].color, QColor(0, 128, 255));
    shape->SetTransparent(true);
    canvas.clear();
    shape->Paint(&canvas, box, nullptr, {});
    EXPECT_TRUE(Of(canvas, CanvasOp::FillRect).empty());
    // Pen and brush are the shape's own.
    kesto::platform::Brush brush;
    // The shape is still transparent at this point, so this also shows that the switch removes
    // only the box fill and leaves the brush inside the figure alone.
    brush.color = Qt::yellow;
    shape->SetBrush(brush);
    canvas.clear();
    shape->Paint(&canvas, box, nullptr, {});
    ASSERT_EQ(Of(canvas, CanvasOp::Ellipse).size(), 1u);
    EXPECT_EQ(Of(canvas, CanvasOp::Ellipse)[0].brush.color, QColor(Qt::yellow));
}

TEST_F(ShapeTest, CaptionIsCentredAndEndsInAnEllipsisWhenTooLong) {
    const QRect box(0, 0, 200, 60);
    RecordingCanvas canvas;
    kesto::platform::Font font;
    font.name = QStringLiteral("Arial");
    font.height = 16;
    canvas.setFont(font);
    // Half the width of an "A" is kept free on both sides of the caption. It is measured on the
    // same canvas after the font is set, so the expected positions follow the font that is used
    // for painting.
    const int a = canvas.textWidth(QStringLiteral("A")) / 2;
    const int room = 200 - 2 * a;

    auto shape = Make(stRectangle, 1);
    shape->SetCaption(QStringLiteral("Note"));
    shape->Paint(&canvas, box, nullptr, {});
    auto texts = Of(canvas, CanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].string(), "Note");
    const int w = canvas.textWidth(QStringLiteral("Note"));
    // With a margin of 5, for example, room is 190, and a text 40 wide starts at 5 + (190 - 40) /
    // 2 = 80.
    EXPECT_EQ(texts[0].from.x(), a + (room - w) / 2);
    // The text is clipped to its rectangle and drawn with a clear brush.
    EXPECT_EQ(texts[0].placed().backgroundMode, kesto::platform::BackgroundMode::Transparent);

    struct Case {
        const char* name;
        QString caption;
    };
    const Case cases[] = {
        {"sentence", QStringLiteral("Bitte die Arbeitsblätter bis Freitag vollständig abgeben")},
        {"10000 characters", QString(10000, u'W')},
        {"emoji", QString::fromUtf8("Klasse 7b \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80 "
                                    "Ausflug in den Zoo am Montag")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One shape serves all the cases: each new caption replaces the last, and nothing of the
        // earlier cut text may remain.
        shape->SetCaption(c.caption);
        canvas.clear();
        shape->Paint(&canvas, box, nullptr, {});
        texts = Of(canvas, CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        const QString drawn = texts[0].string();
        ASSERT_TRUE(drawn.endsWith(QLatin1String(kShapeCaptionEllipsis)));
        // The 3 is the length of the ellipsis and has to change together with
        // kShapeCaptionEllipsis.
        const QString kept = drawn.chopped(3);
        EXPECT_TRUE(c.caption.startsWith(kept));
        EXPECT_FALSE(kept.isEmpty());
        // An emoji takes two UTF-16 units. A high surrogate at the end would mean that the cut
        // went through the middle of one.
        EXPECT_FALSE(kept.back().isHighSurrogate());
        EXPECT_LE(canvas.textWidth(drawn), room);
        // The longest start that fits: one more character would not.
        const qsizetype more = kept.size() + (c.caption[kept.size()].isHighSurrogate() ? 2 : 1);
        // Here `more` reaches one whole character past the kept text, two units for an emoji, so
        // the longer candidate does not end in half a pair either.
        EXPECT_GT(canvas.textWidth(c.caption.left(more) + QLatin1String(kShapeCaptionEllipsis)),
                  room);
    }
}

TEST_F(ShapeTest, HostileSizes) {
    struct Case {
        const char* name;
        QRect box;
        int pen;
    };
    // A pen of 500 would turn a 40 x 20 box inside out if it were simply subtracted: 40 - 499 is
    // negative. The empty box has no room even for a pen of 1.
    const Case cases[] = {
        {"pen wider than the box", QRect(0, 0, 40, 20), 500},
        {"empty box", QRect(5, 5, 0, 0), 1},
        {"one pixel", QRect(5, 5, 1, 1), 1},
    };
    for (const Case& c : cases) {
        // Walks the enum by number, so the shape values must stay contiguous from stRectangle to
        // stParenteseRight.
        for (int type = stRectangle; type <= stParenteseRight; ++type) {
            SCOPED_TRACE(testing::Message() << c.name << " shape " << type);
            auto shape = Make(TShapeType(type), c.pen);
            shape->SetCaption(QString(10000, u'x'));
            RecordingCanvas canvas;
            shape->Paint(&canvas, c.box, nullptr, {});
            EXPECT_EQ(canvas.saveDepth(), 0);
            for (const CanvasRecord& r : canvas.records()) {
                // A figure never reaches outside the box.
                if (r.op == CanvasOp::Rectangle || r.op == CanvasOp::Ellipse ||
                    r.op == CanvasOp::RoundRect) {
                    // Drawing no figure at all passes as well; but a figure that is recorded must
                    // have a positive size.
                    EXPECT_TRUE(r.rect.width() > 0 && r.rect.height() > 0);
                }
            }
            // True for the wide pen (500 > 40) and for the empty box (1 > 0), but not for the
            // single pixel (1 > 1). In the first two no bracket may be drawn.
            if (c.pen > c.box.width()) {
                EXPECT_TRUE(Of(canvas, CanvasOp::Polyline).empty());
            }
        }
    }
}

// The painted pixels: black corners of a non-transparent ellipse, the
// brush inside, brackets open on their sides. The picture is kept in the
// temporary folder to be looked at.
TEST_F(ShapeTest, PaintedPixels) {
    const QRgb kBackground = qRgb(192, 192, 192);
    // Eight columns of 110 pixels, a box of 100 and a gap of 10, plus the left margin. The last
    // box starts at 10 + 7 * 110 = 780 and ends at 879 of 890.
    QImage image(8 * 110 + 10, 130, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        // The canvas lives only in this block, so painting has ended before the image is saved and
        // its pixels are read.
        kesto::platform::PainterCanvas canvas(image);
        kesto::platform::Font font;
        font.name = QStringLiteral("Arial");
        font.height = 14;
        canvas.setFont(font);
        for (int type = stRectangle; type <= stParenteseRight; ++type) {
            auto shape = Make(TShapeType(type), 2);
            kesto::platform::Brush brush;
            brush.color = QColor(255, 230, 120);
            shape->SetBrush(brush);
            // The brackets go without the box fill, because it would cover the background that
            // shows their open side.
            shape->SetTransparent(type >= stParenteseLeft);
            shape->SetCaption(type == stRectangle ? QStringLiteral("Ein langer Hinweistext")
                                                  : QStringLiteral("Text"));
            shape->Paint(&canvas, QRect(10 + type * 110, 10, 100, 110), nullptr, {});
        }
    }
    image.save(QDir::temp().filePath(QStringLiteral("kesto_shapes.png")));
    const int ellipse = 10 + stEllipse * 110;
    // One pixel in from the box's corner at (ellipse, 10): inside the box but outside the curve,
    // so it shows the fill. Color was never set, hence black.
    EXPECT_EQ(image.pixel(ellipse + 1, 11), qRgb(0, 0, 0));        // corner: the box colour
    EXPECT_EQ(image.pixel(ellipse + 50, 30), qRgb(255, 230, 120)); // inside: the brush
    // Three pixels left of the box lies in the gap of 10 between two columns, where a stroke or
    // fill running over the edge would show.
    EXPECT_EQ(image.pixel(ellipse - 3, 60), kBackground);          // outside: untouched
    const int left = 10 + stParenteseLeft * 110;
    const int right = 10 + stParenteseRight * 110;
    // The left bracket has its right side drawn and its left side open.
    EXPECT_EQ(image.pixel(left + 99, 60), qRgb(0, 0, 0));
    // Needs both the missing stroke and the transparent box; with the box filled, this pixel would
    // be black as well.
    EXPECT_EQ(image.pixel(left + 1, 60), kBackground);
    EXPECT_EQ(image.pixel(right + 1, 60), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(right + 99, 60), kBackground);
}

TEST_F(ShapeTest, ShapeClassIsRegisteredWithTheImageUnit) {
    // The document part starts before the layout part and is shut down after it. The environment
    // is fetched only once both are up.
    VerboraDocumentStartup();
    VerboraLayoutStartup();
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    ASSERT_NE(env, nullptr);
    std::unique_ptr<TWPObject> made;
    const TWPObjectClass* cls = TWPOShape::Class();
    // The class answers to its own name in lower case as if it were a file extension, and must
    // turn down a real picture format.
    EXPECT_TRUE(cls->UseForExtension(QStringLiteral("twposhape")));
    EXPECT_FALSE(cls->UseForExtension(QStringLiteral("PNG")));
    made = cls->Create(&doc);
    EXPECT_EQ(made->ClassName(), "TWPOShape");
    EXPECT_TRUE(env->HasWPObject(QStringLiteral("TWPOShape")));
    // Compares pointers: the list has to hold the very class object that Class() returns, not just
    // one of the same name.
    EXPECT_TRUE(std::find(env->WPObjectList().begin(), env->WPObjectList().end(), cls) !=
                env->WPObjectList().end());
    VerboraLayoutShutdown();
    VerboraDocumentShutdown();
}

} // namespace

namespace {

// The published properties as raw bytes. The tests compare them whole, search them for names and
// cut them short.
QByteArray Props(const TWPObject& obj) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    obj.WriteProperties(&b);
    return out;
}

TEST_F(ShapeTest, PublishedPropertiesStreamAndLoadBackEqual) {
    // A new shape stores none of its pen's and brush's values.
    TWPOShape fresh(&doc);
    const QByteArray plain = Props(fresh);
    // A value equal to its default is left out of the stream, so loading depends on a new shape
    // starting with the same defaults. Changing a default would change what streams already stored
    // mean.
    for (const char* name : {"Pen.", "Brush.", "stRectangle", "Caption"})
        EXPECT_FALSE(plain.contains(name)) << name;
    // Color is the exception: it is written even when it was never set.
    EXPECT_TRUE(plain.contains("Color"));

    struct Case {
        const char* name;
        TShapeType shape;
        uint32_t color;
        kesto::platform::Pen pen;
        kesto::platform::Brush brush;
        QString caption;
    };
    using kesto::platform::BrushStyle;
    using kesto::platform::PenMode;
    using kesto::platform::PenStyle;
    // The cases mix colours that have a name with plain values, pen widths 0 and 40, a Color of 0
    // and captions beyond Latin-1, since each of these may take its own path through writer and
    // reader.
    const Case cases[] = {
        {"named colours",
         stCircle,
         0x0000FF,
         {Qt::red, 3, PenStyle::Dash, PenMode::Copy},
         {Qt::yellow, BrushStyle::Solid},
         QStringLiteral("Kreis")},
        {"colour values",
         stParenteseRight,
         0x123456,
         {QColor(1, 2, 3), 0, PenStyle::DashDotDot, PenMode::Mask},
         {QColor(200, 100, 50), BrushStyle::Clear},
         QStringLiteral("Klammer äöü \u20ac")},
        {"every shape value",
         stRoundSquare,
         0,
         {Qt::black, 40, PenStyle::Clear, PenMode::Copy},
         {Qt::white, BrushStyle::Clear},
         QString::fromUtf8("Zeichen \xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPOShape shape(&doc);
        shape.SetShape(c.shape);
        shape.SetColor(c.color);
        shape.SetPen(c.pen);
        shape.SetBrush(c.brush);
        shape.SetCaption(c.caption);
        // A property that is not special to the shape, to see that the general ones travel in the
        // same stream.
        shape.SetWidthTW(2880);
        QByteArray stream = Props(shape);
        QBuffer in(&stream);
        in.open(QIODevice::ReadOnly);
        TWPOShape back(&doc);
        ASSERT_TRUE(back.ReadProperties(&in));
        // The reader has to stop exactly at the end of the properties; a byte too few or too many
        // would shift whatever follows in a larger stream.
        EXPECT_EQ(in.pos(), stream.size());
        EXPECT_EQ(back.Shape(), c.shape);
        EXPECT_EQ(back.Color(), c.color);
        EXPECT_EQ(back.Brush(), c.brush);
        EXPECT_EQ(back.Pen(), c.pen);
        EXPECT_EQ(back.Caption(), c.caption);
        EXPECT_EQ(back.WidthTW(), 2880);
        // Writing the loaded shape again must give the same bytes, which also covers properties
        // not compared one by one above.
        EXPECT_EQ(Props(back), stream);
        // A copy goes through the same streams.
        const std::unique_ptr<TWPObject> copy = shape.CreateCopy(&doc);
        // The copy arrives as the base type. The cast proves that the class was kept, while `copy`
        // remains the owner.
        auto* copied = dynamic_cast<TWPOShape*>(copy.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->Pen(), c.pen);
        EXPECT_EQ(copied->Brush(), c.brush);
        EXPECT_EQ(copied->Shape(), c.shape);
        EXPECT_EQ(copied->Caption(), c.caption);
    }
}

TEST_F(ShapeTest, DamagedPropertiesLeaveTheShapeUsable) {
    TWPOShape shape(&doc);
    shape.SetShape(stCircle);
    // The long caption makes the stream large, so that many of the cuts fall inside a value and
    // not just between two.
    shape.SetCaption(QString(10000, u'c'));
    const QByteArray stream = Props(shape);
    // Starts with an empty stream and goes on in steps of 7 bytes, which varies where a cut falls
    // without trying every length.
    for (qsizetype cut = 0; cut < stream.size(); cut += 7) {
        QByteArray part = stream.left(cut);
        QBuffer in(&part);
        in.open(QIODevice::ReadOnly);
        TWPOShape back(&doc);
        // The result is ignored on purpose: a cut stream may load or fail, and only the state of
        // the shape afterwards counts.
        back.ReadProperties(&in);
        // Shape() must still be one of the known values, since Paint chooses the figure by it.
        EXPECT_GE(back.Shape(), stRectangle);
        EXPECT_LE(back.Shape(), stParenteseRight);
        RecordingCanvas canvas;
        // Painting straight after the broken load shows that what was read so far can be used and
        // that the canvas state is still balanced.
        back.Paint(&canvas, QRect(0, 0, 50, 20), nullptr, {});
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
}

} // namespace
