// The shape object: painting the figure and its caption, and the class
// entry the object registry knows it by.
#include "engine/layout/shape_object.h"

#include "engine/document/document_collection.h"
#include "engine/document/environment.h"

#include <QFontMetrics>

#include <algorithm>

namespace verbora {

using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::TextAlign;
using kesto::platform::TextAlignH;
using kesto::platform::TextAlignV;

// Bits above the low 24 are dropped, so the colour comes out opaque: 0x00FF8000 gives red 0, green
// 128, blue 255.
QColor ShapeColor(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The inverse of ShapeColor for the low 24 bits; the alpha of the QColor is lost.
uint32_t ShapeColorValue(const QColor& color) {
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

TWPOCustomShape::TWPOCustomShape(TWPDocumentLink* RTFData) : TWPObject(RTFData) {
    // A new pen is one pixel wide and black, a new brush solid white.
    FPen.width = 1;
}

TWPOCustomShape::~TWPOCustomShape() = default;

// Works from back to front: the box background, the figure set in by half the pen, then the
// caption inside the figure's bounds. The save and restore pair keeps the pen and brush set here
// from leaking to the caller's later drawing.
void TWPOCustomShape::Paint(Canvas* toCanvas, const QRect& BoundsRect, TWPTextObj* ParentTxtObj,
                            TWPTextObjectPaintModes PaintMode) {
    (void)ParentTxtObj, (void)PaintMode;
    if (!toCanvas) return;
    Canvas& canvas = *toCanvas;
    canvas.save();
    // R and B lie one past the last pixel, unlike QRect::right() and bottom(), so R - L is the
    // full width.
    const int L = BoundsRect.left(), T = BoundsRect.top();
    const int R = L + BoundsRect.width(), B = T + BoundsRect.height();
    if (!Transparent()) canvas.fillRect(QRect(L, T, R - L, B - T), ShapeColor(FColor));
    canvas.setPen(FPen);
    canvas.setBrush(FBrush);
    const int pw = canvas.pen().width;
    // The outline is centred on the figure's edge, so the figure moves in by half the pen. With L
    // = 0, a box 100 wide and a pen of 3, X is 1 and W is 98: the edge runs from 1 to 98 and the
    // stroke covers 0 to 99. A pen of width 0 takes no room.
    int X = L + pw / 2, Y = T + pw / 2;
    int W = pw == 0 ? R - L : (R - L) - pw + 1;
    int H = pw == 0 ? B - T : (B - T) - pw + 1;
    const int S = std::min(W, H);
    // The equal-sided shapes take the shorter side and are centred along the longer one: 100 by 60
    // gives a side of 60 and moves X by 20.
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        X += (W - S) / 2;
        Y += (H - S) / 2;
        W = H = S;
    }
    // A pen as wide as the box leaves no figure inside it.
    if (W > 0 && H > 0) {
        const QRect figure(X, Y, W, H);
        switch (FShape) {
        case stRectangle:
        case stSquare:
            canvas.rectangle(figure);
            break;
        case stRoundRect:
        case stRoundSquare:
            canvas.roundRect(figure, S / 4, S / 4);
            break;
        case stEllipse:
        case stCircle:
            canvas.ellipse(figure);
            break;
        case stParenteseLeft:
            // Three sides, open on the left; the next case mirrors it with the upright on the
            // left.
            canvas.polyline({{X, Y}, {X + W - 1, Y}, {X + W - 1, Y + H - pw}, {X, Y + H - pw}});
            break;
        case stParenteseRight:
            canvas.polyline({{X + W - 1, Y}, {X, Y}, {X, Y + H - pw}, {X + W - 1, Y + H - pw}});
            break;
        }
    }
    // W needs no test here, since PaintCaption turns away an empty rectangle.
    if (!FCaption.isEmpty() && H > 0) {
        // A copy is made clear, so the caption is drawn without the figure's fill while FBrush
        // stays as it is.
        kesto::platform::Brush clear = canvas.brush();
        clear.style = BrushStyle::Clear;
        canvas.setBrush(clear);
        // Half the width of an A is kept free on each side. The QRect corners are inclusive, hence
        // the - 1: X = 0, W = 100 and a = 4 give 4 to 95, 92 pixels.
        const int a = canvas.textWidth(QStringLiteral("A")) / 2;
        PaintCaption(canvas, QRect(QPoint(X + a, Y), QPoint(X + W - a - 1, Y + H - 1)));
    }
    canvas.restore();
}

namespace {
// The longest start of the text (not cutting a surrogate pair) that fits
// in `room` together with the ellipsis.
QString CutWithEllipsis(const Canvas& canvas, const QString& text, int room) {
    const QString ellipsis = QString::fromLatin1(kShapeCaptionEllipsis);
    qsizetype lo = 0, hi = text.size();
    // Binary search for the longest start that fits, taking the width to grow with the length.
    // Rounding mid up is what ends the loop: with lo = 4 and hi = 5, rounding down would try 4
    // again for ever. If nothing fits, lo stays 0 and the ellipsis alone is returned, even when it
    // is wider than the room.
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (canvas.textWidth(text.left(mid) + ellipsis) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A high surrogate at the end means its partner was cut off, so it goes too.
    if (lo > 0 && text[lo - 1].isHighSurrogate()) --lo;
    return text.left(lo) + ellipsis;
}
} // namespace

void TWPOCustomShape::PaintCaption(Canvas& canvas, const QRect& textRect) const {
    if (textRect.width() <= 0 || textRect.height() <= 0) return;
    QString text = FCaption;
    // One line: line breaks count as nothing.
    text.remove(u'\r');
    // The carriage returns are already gone, so a CR LF pair becomes one space, not two.
    text.replace(u'\n', u' ');
    int width = canvas.textWidth(text);
    if (width > textRect.width()) {
        text = CutWithEllipsis(canvas, text, textRect.width());
        // Centring needs the width of the shortened text.
        width = canvas.textWidth(text);
    }
    // Centred on one line in the cell height of the resolved font.
    const QFontMetrics metrics(kesto::platform::ToQFont(canvas.font()));
    const int lineHeight = metrics.ascent() + metrics.descent();
    canvas.save();
    // Text taller than the box starts above it and is trimmed at both ends: a line of 16 in a
    // height of 10 starts 3 pixels higher.
    canvas.intersectClip(textRect);
    canvas.setTextAlign(TextAlign{TextAlignH::Left, TextAlignV::Top});
    canvas.drawText(textRect.left() + (textRect.width() - width) / 2,
                    textRect.top() + (textRect.height() - lineHeight) / 2, text);
    canvas.restore();
}

namespace {
using kesto::platform::PenMode;
using kesto::platform::PenStyle;

// clang-format off
const std::vector<const char*> kShapeNames = {"stRectangle",   "stSquare",       "stRoundRect",
                                              "stRoundSquare", "stEllipse",      "stCircle",
                                              "stParenteseLeft", "stParenteseRight"};
const std::vector<const char*> kBrushStyleNames = {"bsSolid", "bsClear"};
// The pen styles and modes in the order the stream numbers them.
const std::vector<const char*> kPenStyleNames = {"psSolid",      "psDash",  "psDot",
                                                 "psDashDot",    "psDashDotDot", "psClear"};
// Runs parallel to kPenStyleNames: the same index must mean the same style in both.
constexpr PenStyle kPenStyles[] = {PenStyle::Solid,   PenStyle::Dash,       PenStyle::Dot,
                                   PenStyle::DashDot, PenStyle::DashDotDot, PenStyle::Clear};
// The positions count: pmCopy must stay at 4 and pmMask at 12 to match the constants below.
const std::vector<const char*> kPenModeNames = {
    "pmBlack",      "pmWhite",      "pmNop",        "pmNot",   "pmCopy",    "pmNotCopy",
    "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
    "pmMask",       "pmNotMask",    "pmXor",        "pmNotXor"};
// clang-format on
constexpr int64_t kPenModeCopy = 4, kPenModeMask = 12;
// What a new pen and brush hold: not stored.
const kesto::platform::Pen kNewPen{Qt::black, 1};
// Must agree with what the constructor leaves in FPen and FBrush, as the properties below are
// compared with these values.
const kesto::platform::Brush kNewBrush{};

// A style not in the table is reported as 0, solid.
int64_t PenStyleIndex(PenStyle style) {
    for (size_t i = 0; i < std::size(kPenStyles); ++i)
        if (kPenStyles[i] == style) return int64_t(i);
    return 0;
}
} // namespace

// The pointer leads straight to FCaption, so a write through it bypasses SetCaption.
std::vector<std::pair<const char*, QString*>> TWPOShape::MoreTextProperties() {
    return {{"Caption", CaptionField()}};
}

// The accessors capture this, so the list must not outlive the object. The last function of an
// entry tells whether the value differs from a new object's; Color has none.
std::vector<TWPObjectProperty> TWPOShape::MoreProperties() {
    using K = TWPObjectPropertyKind;
    // Pen() is read-only, so a part is changed in a copy that is then set whole, which keeps the
    // other parts.
    auto pen = [this](auto change) {
        kesto::platform::Pen p = Pen();
        change(p);
        SetPen(p);
    };
    auto brush = [this](auto change) {
        kesto::platform::Brush b = Brush();
        change(b);
        SetBrush(b);
    };
    return {
        {"Color", K::Color, [this] { return int64_t(Color()); },
         [this](int64_t v) { SetColor(uint32_t(v)); }},
        {"Brush.Color",
         K::Color,
         [this] { return int64_t(ShapeColorValue(Brush().color)); },
         [brush](int64_t v) { brush([v](auto& b) { b.color = ShapeColor(uint32_t(v)); }); },
         {},
         [this] { return Brush().color != kNewBrush.color; }},
        {"Brush.Style", K::Enumeration,
         [this] { return int64_t(Brush().style == BrushStyle::Clear ? 1 : 0); },
         [brush](int64_t v) {
             // Any value but 1 gives a solid brush.
             brush([v](auto& b) { b.style = v == 1 ? BrushStyle::Clear : BrushStyle::Solid; });
         },
         kBrushStyleNames, [this] { return Brush().style != kNewBrush.style; }},
        {"Pen.Color",
         K::Color,
         [this] { return int64_t(ShapeColorValue(Pen().color)); },
         [pen](int64_t v) { pen([v](auto& p) { p.color = ShapeColor(uint32_t(v)); }); },
         {},
         [this] { return Pen().color != kNewPen.color; }},
        {"Pen.Mode", K::Enumeration,
         [this] { return Pen().mode == PenMode::Mask ? kPenModeMask : kPenModeCopy; },
         [pen](int64_t v) {
             // Modes the canvas does not draw in are drawn as copies.
             pen([v](auto& p) { p.mode = v == kPenModeMask ? PenMode::Mask : PenMode::Copy; });
         },
         kPenModeNames, [this] { return Pen().mode != kNewPen.mode; }},
        {"Pen.Style", K::Enumeration, [this] { return PenStyleIndex(Pen().style); },
         [pen](int64_t v) {
             // An unknown index leaves the style unchanged and never reaches the array.
             if (v >= 0 && v < int64_t(std::size(kPenStyles)))
                 pen([v](auto& p) { p.style = kPenStyles[v]; });
         },
         kPenStyleNames, [this] { return Pen().style != kNewPen.style; }},
        {"Pen.Width",
         K::Integer,
         [this] { return int64_t(Pen().width); },
         [pen](int64_t v) {
             // Clamped before narrowing to int: -5 becomes 0 and 40000 becomes 32767.
             pen([v](auto& p) { p.width = int(std::clamp<int64_t>(v, 0, 32767)); });
         },
         {},
         [this] { return Pen().width != kNewPen.width; }},
        {"Shape", K::Enumeration, [this] { return int64_t(Shape()); },
         [this](int64_t v) {
             // The range is tested before the cast, because TShapeType holds 8 bits and 256 would
             // wrap to stRectangle.
             if (v >= 0 && v <= stParenteseRight) SetShape(TShapeType(v));
         },
         kShapeNames, [this] { return Shape() != stRectangle; }},
    };
}

// The entry is built on the first call and shared from then on, so the pointer stays valid and
// callers must not delete it.
const TWPObjectClass* TWPOShape::Class() {
    static const TWPObjectClass cls{
        QString::fromLatin1(kOShapeClass),
        [](const QString& Extension) {
            return Extension.compare(QLatin1String(kOShapeClass), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TWPOShape>(doc);
        }};
    return &cls;
}

} // namespace verbora
