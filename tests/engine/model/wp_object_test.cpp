// Embedded objects: the base class's behaviour (rotation, sizes, shape
// parameters, files, extensions), painting into rectangles and as a
// background, and the engine-wide painter.
#include "engine/model/document_link.h"
#include "engine/model/page_lines.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "engine/model/wp_units.h"
#include "image_object_fixture.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

namespace {

// A document with a text area and a message log.
class AreaDocument : public TWPDocumentLink {
public:
    // Undo and reformat requests are swallowed, so the only traffic a test can observe is the list
    // of broadcasts below.
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int Msg) override { messages.push_back(Msg); }
    int32_t PageTextAreaWidth() override { return areaW; }
    int32_t PageTextAreaHeight() override { return areaH; }
    // A4 with 2 cm margins.
    int32_t areaW = 11906 - 2 * 1134;
    // With these margins the area is 9638 x 14570 twips, the numbers the fitting tests work
    // against.
    int32_t areaH = 16838 - 2 * 1134;
    std::vector<int> messages;
};

// Keeps the order of painting, so front() and back() are the first and the last picture drawn.
std::vector<QRect> ImageRects(const RecordingCanvas& c) {
    std::vector<QRect> rects;
    for (const auto& r : c.records())
        if (r.op == CanvasOp::Image) rects.push_back(r.rect);
    return rects;
}

// Multiplies before dividing to stay exact: at 96 dpi a pixel is 15 twips, so 2000 pixels give
// 30000.
int Twips(int pixels) {
    return pixels * 1440 / WPScreenResolution();
}

TEST(WPObject, RotationIsNormalisedAndRepaintsOnChange) {
    AreaDocument doc;
    TWPObject obj(&doc);
    // The cases share one object, so their order matters: messages is the running total, and it
    // must not grow when the normalised angle equals the one already stored. For example -721 + 3
    // * 360 = 359, which the case before has set.
    const struct {
        int32_t set;
        int32_t stored;
        size_t messages;
    } cases[] = {{-90, 270, 1}, {720, 0, 2}, {0, 0, 2}, {359, 359, 3}, {-721, 359, 3}, {361, 1, 4}};
    for (const auto& c : cases) {
        obj.SetRotation(c.set);
        EXPECT_EQ(obj.Rotation(), c.stored) << c.set;
        EXPECT_EQ(doc.messages.size(), c.messages) << c.set;
    }
    for (int m : doc.messages)
        EXPECT_EQ(m, WPBROADCAST_REPAINT);
    // Without a document there is nobody to notify, yet the angle must still be normalised.
    TWPObject loose(nullptr);
    loose.SetRotation(-1);
    EXPECT_EQ(loose.Rotation(), 359);
}

TEST(WPObject, ContentsSizeFitsTheTextArea) {
    AreaDocument doc;
    TWPObject obj(&doc, TestPicture(2000, 1000));
    int32_t w = 0, h = 0;
    // With true the text area is ignored and the natural size comes back, 30000 x 15000 twips
    // here.
    obj.GetContentsWH(w, h, true);
    EXPECT_EQ(w, Twips(2000));
    EXPECT_EQ(h, Twips(1000));
    // With false the size is reduced to the text area: 30000 twips shrink to 9638, and the height
    // follows in proportion to about 4819.
    obj.GetContentsWH(w, h, false);
    EXPECT_EQ(w, doc.areaW); // the width decides here
    // One twip of tolerance, as scaling and halving may round differently.
    EXPECT_NEAR(h, doc.areaW / 2, 1);
    // The two single getters report the fitted size, not the natural one.
    EXPECT_EQ(obj.ContentsWidth(), w);
    EXPECT_EQ(obj.ContentsHeight(), h);
    // A tall picture is fitted by its height.
    TWPObject tall(&doc, TestPicture(100, 3000));
    // 100 x 3000 pixels are 1500 x 45000 twips. The width would fit, but the height has to come
    // down to 14570, which takes the width to about 485.
    tall.GetContentsWH(w, h, false);
    EXPECT_EQ(h, doc.areaH);
    EXPECT_LT(w, Twips(100));
    // Small content and objects without document stay as they are.
    TWPObject small(&doc, TestPicture(96, 48));
    small.GetContentsWH(w, h, false);
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 720);
    TWPObject loose(nullptr, TestPicture(2000, 1000));
    loose.GetContentsWH(w, h, false);
    EXPECT_EQ(w, Twips(2000));
    TWPObject empty(&doc);
    empty.GetContentsWH(w, h, true);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    int32_t pw = -1, ph = -1;
    // The pixel size is that of the picture itself, although the same object was just fitted to
    // the page in twips.
    obj.GetContentsWHPix(pw, ph);
    EXPECT_EQ(pw, 2000);
    EXPECT_EQ(ph, 1000);
    // Both variables hold the other object's size by now, so the zero must have been written by
    // this call.
    empty.GetContentsWHPix(pw, ph);
    EXPECT_EQ(pw, 0);
}

TEST(WPObject, ScaleWHKeepsProportions) {
    TWPObject obj(nullptr, TestPicture(96, 48)); // 1440 x 720 twips
    obj.SetWidthTW(4000);
    obj.SetHeightTW(1000);
    // Starts from the current 4000 x 1000. The width needs the factor 0.5 and the height would
    // already fit, so the stricter factor applies to both and gives 2000 x 500.
    obj.ScaleWH(2000, 2000, false);
    EXPECT_EQ(obj.WidthTW(), 2000);
    EXPECT_EQ(obj.HeightTW(), 500);
    // Half of 1440 x 720 is 720 x 360. Starting from the current 2000 x 500 would give a height of
    // 180 instead, so the result shows which size was the base.
    obj.ScaleWH(720, 0, true); // from the content size, only the width counts
    EXPECT_EQ(obj.WidthTW(), 720);
    EXPECT_EQ(obj.HeightTW(), 360);
}

TEST(WPObject, ExtensionsShapeParametersAndSubImages) {
    TWPObject obj(nullptr);
    obj.SetFileExtension("JPG");
    // A part of the extension is enough for a match, and case is ignored, so "PG" fits "JPG".
    for (const char* ext : {"JP", "jpg", "PG", ""})
        EXPECT_TRUE(obj.DataIs(ext)) << ext;
    EXPECT_FALSE(obj.DataIs("PNG"));
    TWPObject none(nullptr);
    EXPECT_EQ(none.FileExtension(), QStringLiteral("???"));

    EXPECT_FALSE(obj.HasShapeParam());
    EXPECT_EQ(obj.GetShapeParamValue("fillColor", "none"), QStringLiteral("none"));
    obj.SetShapeParamValue("fillColor", "red");
    obj.SetShapeParamValue("lineWidth", "2");
    // Names of shape parameters are looked up without regard to case.
    EXPECT_EQ(obj.GetShapeParamValue("FILLCOLOR", "none"), QStringLiteral("red"));
    kesto::platform::StringList copy;
    copy.Add("a=1");
    // Replaces the whole list instead of merging into it: fillColor is gone afterwards and only
    // a=1 remains.
    obj.SetShapeParam(&copy);
    EXPECT_EQ(obj.GetShapeParamValue("fillColor", "-"), QStringLiteral("-"));
    EXPECT_EQ(obj.GetShapeParamValue("A", "-"), QStringLiteral("1"));
    obj.SetShapeParam(nullptr);
    EXPECT_FALSE(obj.HasShapeParam());

    // The base has no sub-images: it frees what it is given.
    struct Watch : TWPObject {
        // The flag is written from the destructor, so it has to outlive the object; that is why
        // freed is declared before the object is made.
        Watch(bool* f) : TWPObject(nullptr), freed(f) {}
        ~Watch() override { *freed = true; }
        bool* freed;
    };
    bool freed = false;
    // Ownership passes with the call even when the answer is false, so a caller can't go on using
    // the object after a refusal.
    EXPECT_FALSE(obj.AddSubImage("x", std::make_unique<Watch>(&freed)));
    EXPECT_TRUE(freed);
}

TEST(WPObject, LoadFromFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file: false, but the extension is taken and the size is
    // the content size.
    TWPObject base(nullptr);
    EXPECT_FALSE(base.LoadFromFile(dir.filePath("missing.gif")));
    EXPECT_EQ(base.FileExtension(), QStringLiteral("gif"));
    EXPECT_EQ(base.WidthTW(), 0);

    const QString path = dir.filePath("bild.png");
    // The file is written and closed before loading, as buffered bytes might otherwise not be on
    // disk yet.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PngBytes(TestPicture(96, 48)));
    f.close();
    TestImageObject img(nullptr);
    // The object has no size yet, so it takes that of the picture: 96 x 48 pixels are 1440 x 720
    // twips.
    EXPECT_TRUE(img.LoadFromFile(path));
    EXPECT_EQ(img.FileExtension(), QStringLiteral("png"));
    EXPECT_EQ(img.WidthTW(), 1440);
    EXPECT_EQ(img.HeightTW(), 720);
    // A size already set stays.
    TestImageObject sized(nullptr);
    sized.SetWidthTW(100);
    sized.SetHeightTW(50);
    EXPECT_TRUE(sized.LoadFromFile(path));
    EXPECT_EQ(sized.WidthTW(), 100);
    // Loading again replaces the picture; a width of 3 can only come from the new data.
    EXPECT_TRUE(sized.LoadFromString(PngBytes(TestPicture(3, 3))));
    EXPECT_EQ(sized.Graphic()->width(), 3);
    EXPECT_FALSE(sized.LoadFromString("not a png"));
}

// The holder is created by Assign and survives Clear. Afterwards HasPicture() is still true while
// Graphic() is null, so HasPicture() alone does not mean that there is something to draw.
TEST(WPObject, GraphicHolderAndClear) {
    TWPObject obj(nullptr);
    EXPECT_EQ(obj.Graphic(), nullptr);
    obj.Clear(); // no holder is made for nothing
    EXPECT_FALSE(obj.HasPicture());
    obj.Assign(TestPicture(4, 4));
    ASSERT_NE(obj.Graphic(), nullptr);
    EXPECT_EQ(obj.Graphic()->size(), QSize(4, 4));
    obj.Clear();
    EXPECT_EQ(obj.Graphic(), nullptr);
    EXPECT_TRUE(obj.HasPicture());
}

// ---------------------------------------------------------------------------
// Painting

class BackgroundPaint : public ::testing::Test {
protected:
    // The picture has 10 x 10 pixels but is to be drawn as 96 x 48, which shows that the size set
    // on the object decides and not the one of the picture.
    BackgroundPaint() : obj(nullptr, TestPicture(10, 10)) {
        obj.SetWidthTW(1440); // 96 x 48 pixels at 96 dpi
        obj.SetHeightTW(720);
    }
    // Empties the canvas first, so that the result and canvas.records() belong to this one call.
    // The resolution is fixed at 96 dpi in both directions.
    std::vector<QRect> Paint(TWPBackgroundImageModeSet mode, QRect r = QRect(10, 20, 400, 300),
                             bool IsCell = false, const TWPVirtPageLines* page = nullptr,
                             int32_t line = 0, TParagraph* par = nullptr) {
        canvas.clear();
        obj.PaintAsBackground(&canvas, r, 5, 5, par, mode, {}, 96, 96, page, line, IsCell);
        return ImageRects(canvas);
    }
    TWPObject obj;
    RecordingCanvas canvas;
};

TEST_F(BackgroundPaint, PlacesTheImageByTheModes) {
    // The rectangle ends at x = 410 and y = 320. Right gives 410 - 96 = 314, bottom 320 - 48 =
    // 272, centred 10 + (400 - 96) / 2 = 162 and 20 + (300 - 48) / 2 = 146. Keeping the aspect
    // ratio, the width grows to 400 and the height to 200, and centring that leaves 50 above.
    const struct {
        TWPBackgroundImageModeSet mode;
        QRect expected;
    } cases[] = {
        {{}, QRect(10, 20, 96, 48)},
        {{wpbkBottom}, QRect(10, 272, 96, 48)},
        {{wpbkRight}, QRect(314, 20, 96, 48)},
        {{wpbkHCenter, wpbkVCenter}, QRect(162, 146, 96, 48)},
        {{wpbkStretchW}, QRect(10, 20, 400, 48)},
        {{wpbkStretchH, wpbkRight}, QRect(314, 20, 96, 300)},
        {{wpbkStretchW, wpbkStretchH}, QRect(10, 20, 400, 300)},
        {{wpbkScaleAspectRatio}, QRect(10, 20, 400, 200)},
        {{wpbkScaleAspectRatio, wpbkVCenter}, QRect(10, 70, 400, 200)},
    };
    for (const auto& c : cases) {
        const std::vector<QRect> rects = Paint(c.mode);
        ASSERT_EQ(rects.size(), 1u) << c.mode.bits();
        EXPECT_EQ(rects[0], c.expected) << c.mode.bits();
    }
    // Clipped to the rectangle and restored afterwards.
    Paint({});
    const auto& recs = canvas.records();
    // Stops here if there are fewer records, since the lines below index them.
    ASSERT_GE(recs.size(), 4u);
    EXPECT_EQ(recs[0].op, CanvasOp::Save);
    EXPECT_EQ(recs[1].op, CanvasOp::Clip);
    ASSERT_TRUE(recs[1].clip().has_value());
    EXPECT_EQ(*recs[1].clip(), QRegion(QRect(10, 20, 400, 300)));
    EXPECT_EQ(recs[2].op, CanvasOp::Image);
    EXPECT_EQ(recs[3].op, CanvasOp::Restore);
}

TEST_F(BackgroundPaint, TilesStartOnTheGridAndCoverTheRectangle) {
    // Tiles sit at multiples of their size and not at the rectangle's corner, so neighbouring
    // areas painted separately line up. The rectangle starts at x = 100, so the first column is at
    // 96; it ends at 300, so the one at 288 is the last.
    const std::vector<QRect> rects = Paint({wpbkTile}, QRect(100, 50, 200, 100));
    // Columns at 96, 192, 288 and rows at 48, 96, 144.
    ASSERT_EQ(rects.size(), 9u);
    EXPECT_EQ(rects.front(), QRect(96, 48, 96, 48));
    EXPECT_EQ(rects.back(), QRect(288, 144, 96, 48));
    // The union has to contain the rectangle without gaps, which the count of tiles alone would
    // not prove.
    QRegion covered;
    for (const QRect& r : rects)
        covered += r;
    EXPECT_TRUE(covered.contains(QRect(100, 50, 200, 100)));
    // Stretched tiles fill the width.
    const std::vector<QRect> rows = Paint({wpbkTile, wpbkStretchW}, QRect(0, 0, 200, 100));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], QRect(0, 96, 200, 48));
    // A size of zero paints nothing rather than looping.
    obj.SetWidthTW(0);
    EXPECT_TRUE(Paint({wpbkTile}).empty());
}

TEST_F(BackgroundPaint, CellsAndParagraphLines) {
    // The cell flag and the mode have to agree: a mismatch in either direction paints nothing.
    EXPECT_TRUE(Paint({}, QRect(0, 0, 100, 100), true).empty());
    EXPECT_TRUE(Paint({wpbkPaintCellRect}, QRect(0, 0, 100, 100), false).empty());
    EXPECT_EQ(
        Paint({wpbkPaintCellRect, wpbkStretchW, wpbkStretchH}, QRect(0, 0, 100, 100), true).size(),
        1u);

    // Lines 1..3 belong to the paragraph, line 4 to another one.
    TParagraph* par = reinterpret_cast<TParagraph*>(0x10);
    // The paragraphs are bare addresses to be compared. No object lies behind them, so painting
    // must not follow these pointers.
    TParagraph* other = reinterpret_cast<TParagraph*>(0x20);
    TWPVirtPageLines page;
    // A blank entry takes index 0, so the paragraph's lines get the indexes 1 to 3 that are passed
    // as line.
    page.AppendLine({});
    // Lines lie 24 apart, the height of 20 plus 4 extra, so they join without a gap.
    auto line = [&](TParagraph* p, uint16_t nr, int32_t y) {
        TWPVirtPageImageLineRef l;
        l.Par = p;
        l.LineNr = nr;
        l.Y = y;
        l.h = 20;
        l.extrah = 4;
        page.AppendLine(l);
    };
    line(par, 0, 100);
    line(par, 1, 124);
    line(par, 2, 148);
    line(other, 0, 172);
    const TWPBackgroundImageModeSet fill{wpbkFillAllLines, wpbkStretchW, wpbkStretchH};
    // The first line paints for the whole paragraph: its last line ends at 148 + 20 + 4 = 172, and
    // 172 - 100 = 72. The other paragraph starting at 172 is left out.
    const std::vector<QRect> first = Paint(fill, QRect(0, 100, 300, 20), false, &page, 1, par);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], QRect(0, 100, 300, 72)); // down to 148 + 20 + 4
    // A later line of the same paragraph paints nothing, otherwise the picture would be drawn over
    // itself once per line.
    EXPECT_TRUE(Paint(fill, QRect(0, 124, 300, 20), false, &page, 2, par).empty());
}

TEST(WPObjectPaint, PaintExUsesThePainterAndForgetsTheEngine) {
    TWPObject obj(nullptr, TestPicture(2, 2));
    RecordingCanvas canvas;
    // Only an address to recognise again; it is not dereferenced here.
    auto* engine = reinterpret_cast<TWPRTFEngineBasis*>(0x1234);
    TWPRTFEngineBasis* seen = nullptr;
    int calls = 0;
    // The painter is one hook shared by all objects. This lambda refers to locals of the test, so
    // it must be taken out again before they go.
    WPObjectPaintProc() = [&](TWPObject* o, kesto::platform::Canvas* c, const QRect& r, TWPTextObj*,
                              TWPTextObjectPaintModes, int32_t, int32_t, TWPRTFEngineBasis* memo) {
        ++calls;
        seen = o->PaintingMemo();
        EXPECT_EQ(memo, engine);
        o->Paint(c, r, nullptr, {});
        // Fails on the second call, after drawing, to show that the engine is forgotten on the way
        // out of an exception as well.
        if (calls == 2) throw EWPException(QStringLiteral("paint failed"));
    };
    obj.PaintEx(&canvas, QRect(0, 0, 8, 8), nullptr, {wpPaintObjInEditor}, 120, 144, engine);
    EXPECT_EQ(seen, engine);
    // The engine is known to the object only while it paints; the resolutions stay set after the
    // call.
    EXPECT_EQ(obj.PaintingMemo(), nullptr);
    EXPECT_EQ(obj.CanvasXRes(), 120);
    EXPECT_EQ(obj.CanvasYRes(), 144);
    EXPECT_EQ(ImageRects(canvas), std::vector<QRect>{QRect(0, 0, 8, 8)});
    EXPECT_THROW(obj.PaintEx(&canvas, QRect(), nullptr, {}, 96, 96, engine), EWPException);
    EXPECT_EQ(obj.PaintingMemo(), nullptr);
    // From here on the hook no longer refers to the locals, and the last call can check painting
    // without a painter.
    WPObjectPaintProc() = nullptr;
    // Without painter nothing is drawn.
    canvas.clear();
    obj.PaintEx(&canvas, QRect(0, 0, 8, 8), nullptr, {}, 96, 96, engine);
    EXPECT_TRUE(ImageRects(canvas).empty());
}

TEST(WPObjectKinds, FieldPropertiesTravelThroughTheStream) {
    TWPObjectField field(nullptr);
    field.SetFieldName("Datum");
    field.SetFieldMask("dd.mm.yyyy");
    // The copy is made through the base class, so both the dynamic type and the field's own
    // properties have to survive.
    std::unique_ptr<TWPObject> copy = field.CreateCopy(nullptr);
    auto* f = dynamic_cast<TWPObjectField*>(copy.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FieldName(), QStringLiteral("Datum"));
    EXPECT_EQ(f->FieldMask(), QStringLiteral("dd.mm.yyyy"));
    TWPTempSaveTextObjHelper helper(nullptr);
    EXPECT_EQ(helper.ClassName(), QStringLiteral("TWPTempSaveTextObjHelper"));
    // The temporary copy lives until the end of this statement, long enough for the cast to be
    // checked.
    EXPECT_NE(dynamic_cast<TWPTempSaveTextObjHelper*>(helper.CreateCopy(nullptr).get()), nullptr);
}

} // namespace
