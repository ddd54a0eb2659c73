// The engine's own small object classes: the keeper of objects of unknown
// classes keeps its bytes and class name through streams and copies, and
// paints a neutral frame.
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace verbora;
using kesto::platform::RecordingCanvas;

namespace {

QByteArray SomeBytes(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((i * 37 + 11) & 0xFF));
    return b;
}

TEST(UnknownObject, KeepsItsBytesAndClassNameThroughStreamsAndCopies) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\0", 1), SomeBytes(100)}) {
        TWPOUnknownObject obj(nullptr);
        obj.SetTypeName(QStringLiteral("XYZ"));
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(obj.LoadFromStream(&in));
        EXPECT_EQ(obj.Data(), bytes);
        EXPECT_EQ(obj.DataLen(), bytes.size());

        QByteArray saved;
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(obj.SaveToStream(&out));
        EXPECT_EQ(saved, bytes);

        // A copy keeps the class name the data came with, and its bytes.
        std::unique_ptr<TWPObject> copy = obj.CreateCopy(nullptr);
        auto* kept = dynamic_cast<TWPOUnknownObject*>(copy.get());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->TypeName(), QStringLiteral("XYZ"));
        EXPECT_EQ(kept->Data(), bytes);

        // So does its object stream, read back into a new keeper.
        QByteArray stream;
        QBuffer vcl(&stream);
        vcl.open(QIODevice::ReadWrite);
        obj.SaveVCL(&vcl, true);
        TWPOUnknownObject back(nullptr);
        back.LoadVCL(&vcl, false);
        EXPECT_EQ(back.TypeName(), QStringLiteral("XYZ"));
        EXPECT_EQ(back.Data(), bytes);
    }
}

TEST(UnknownObject, PaintsANeutralFrameOfTheGivenRectangle) {
    TWPOUnknownObject obj(nullptr);
    obj.SetData(SomeBytes(10));
    RecordingCanvas canvas;
    obj.Paint(&canvas, QRect(10, 20, 120, 80), nullptr, {});
    const QStringList drawn =
        canvas.dump({kesto::platform::CanvasOp::Rectangle, kesto::platform::CanvasOp::FillRect,
                     kesto::platform::CanvasOp::Image});
    ASSERT_EQ(drawn.size(), 1) << drawn.join(QLatin1Char('|')).toStdString();
    const auto& rec = canvas.records();
    auto it = std::find_if(rec.begin(), rec.end(), [](const kesto::platform::CanvasRecord& r) {
        return r.op == kesto::platform::CanvasOp::Rectangle;
    });
    ASSERT_NE(it, rec.end());
    EXPECT_EQ(it->rect, QRect(10, 20, 120, 80));
    EXPECT_EQ(it->brush.style, kesto::platform::BrushStyle::Clear);
    EXPECT_EQ(it->pen.style, kesto::platform::PenStyle::Solid);
    // Grey: neither the text colour nor the page.
    EXPECT_EQ(it->pen.color.red(), it->pen.color.green());
    EXPECT_GT(it->pen.color.red(), 0);
    EXPECT_LT(it->pen.color.red(), 255);
    // The canvas is left as it was found.
    EXPECT_EQ(canvas.pen(), kesto::platform::Pen{});

    // Nothing to draw into: nothing drawn.
    RecordingCanvas empty;
    obj.Paint(&empty, QRect(), nullptr, {});
    obj.Paint(nullptr, QRect(0, 0, 10, 10), nullptr, {});
    EXPECT_TRUE(empty.dump({kesto::platform::CanvasOp::Rectangle}).isEmpty());
}

} // namespace
