#pragma once
// The shape object: a simple vector figure that sits in the text like an
// image (rectangle, square, rounded rectangle or square, ellipse, circle or
// an open bracket), drawn with a pen and a brush, with an optional one-line
// caption centred inside. Its published properties travel in the object
// stream, so documents in the native format carry it as a component.
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace verbora {

struct TWPObjectClass;

inline constexpr char kOCustomShapeClass[] = "TWPOCustomShape";
inline constexpr char kOShapeClass[] = "TWPOShape";
// What ends a caption that does not fit its box.
inline constexpr char kShapeCaptionEllipsis[] = "...";

enum TShapeType : uint8_t {
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle,
    stParenteseLeft,
    stParenteseRight,
};

class TWPOCustomShape : public TWPObject {
public:
    explicit TWPOCustomShape(TWPDocumentLink* RTFData);
    ~TWPOCustomShape() override;

    QString ClassName() const override { return QString::fromLatin1(kOCustomShapeClass); }

    // The background of the box when the object is not transparent; 0
    // (black) until set. A colour value: red in the low byte.
    uint32_t Color() const { return FColor; }
    void SetColor(uint32_t value) { FColor = value; }
    // The owned pen and brush; the setters copy the given ones in.
    const kesto::platform::Pen& Pen() const { return FPen; }
    void SetPen(const kesto::platform::Pen& value) { FPen = value; }
    const kesto::platform::Brush& Brush() const { return FBrush; }
    void SetBrush(const kesto::platform::Brush& value) { FBrush = value; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType value) {
        if (value != FShape) FShape = value;
    }

    void Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundsRect, TWPTextObj* ParentTxtObj,
               TWPTextObjectPaintModes PaintMode) override;

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPOCustomShape>(RTFData);
    }
    QString* CaptionField() { return &FCaption; }

private:
    void PaintCaption(kesto::platform::Canvas& canvas, const QRect& textRect) const;

    kesto::platform::Pen FPen;
    kesto::platform::Brush FBrush;
    TShapeType FShape = stRectangle;
    QString FCaption;
    uint32_t FColor = 0;
};

// Publishes the properties; registered with the image class.
class TWPOShape : public TWPOCustomShape {
public:
    using TWPOCustomShape::TWPOCustomShape;
    QString ClassName() const override { return QString::fromLatin1(kOShapeClass); }
    static const TWPObjectClass* Class();

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPOShape>(RTFData);
    }
    // The published properties: Caption as text; Color, Brush, Pen and
    // Shape typed (pen and brush as their parts, only where they differ
    // from a new pen's and brush's values).
    std::vector<std::pair<const char*, QString*>> MoreTextProperties() override;
    std::vector<TWPObjectProperty> MoreProperties() override;
};

// The colour of a colour value (red in the low byte), and back.
QColor ShapeColor(uint32_t value);
uint32_t ShapeColorValue(const QColor& color);

} // namespace verbora
