// The SVG renderer's graphic state: colours, lengths, transform lists and
// the presentation attributes that change the state of an element.
#include "engine/accessories/svg_render_p.h"
#include "engine/model/colors_text.h"
#include "engine/model/svg_readers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace verbora {

namespace {

// Returns -1 for anything that is not a hex digit, and HexPair tests for that before it does
// arithmetic.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Two hex digits as a channel; a pair with another character is 255.
int HexPair(QChar hi, QChar lo) {
    const int h = HexDigit(hi), l = HexDigit(lo);
    if (h < 0 || l < 0) return 255;
    return h * 16 + l;
}

// Packs the channels as $00BBGGRR, red in the low byte: 255, 128, 0 gives 0x0080FF. Each channel
// is clamped first, because a value above 255 would spill into its neighbour.
uint32_t Rgb(int r, int g, int b) {
    return uint32_t(std::clamp(r, 0, 255)) | (uint32_t(std::clamp(g, 0, 255)) << 8) |
           (uint32_t(std::clamp(b, 0, 255)) << 16);
}

// Leaves `out` alone when the name is unknown. The mask keeps the top byte zero, so a named colour
// can never equal kSvgNoColor.
bool PlatformColor(const QString& name, uint32_t& out) {
    TColor c = 0;
    if (!IdentToColor(name, c)) return false;
    out = uint32_t(ColorToRGB(c)) & 0xFFFFFF;
    return true;
}

float Clamp01(double v) {
    return float(std::clamp(v, 0.0, 1.0));
}

// "url(#id)", "#id" or a bare id.
QString ReferenceId(QString ref) {
    ref = ref.trimmed();
    if (ref.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
        ref = ref.mid(4);
        const int close = int(ref.indexOf(u')'));
        if (close >= 0) ref.truncate(close);
        ref = ref.trimmed();
    }
    if (ref.startsWith(u'#')) ref.remove(0, 1);
    return ref;
}

} // namespace

// Writes `value` only on success, so a caller's default survives a failed read. `pos` counts from
// 1, as in all the reading functions used here.
bool SvgReadNumber(QStringView text, int& pos, double& value) {
    double v = 0;
    if (!SvgReadFloat(text, pos, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Empty, "none", "transparent" and unreadable texts all end in the default. Callers that want
// "paint nothing" for these pass kSvgNoColor.
uint32_t SvgStrToColor(const QString& text, uint32_t defaultColor) {
    const QString s = text.trimmed();
    if (s.isEmpty() || s.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
        return defaultColor;
    if (s.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
        // Position 4, counted from 1, is the character right after "rgb".
        int pos = 4;
        TWPSvgFunctParams p;
        if (SvgReadFunctParams(s, pos, 3, p) >= 3 && std::isfinite(p[0]) && std::isfinite(p[1]) &&
            std::isfinite(p[2]))
            return Rgb(int(std::lround(std::clamp(p[0], -1.0f, 256.0f))),
                       int(std::lround(std::clamp(p[1], -1.0f, 256.0f))),
                       int(std::lround(std::clamp(p[2], -1.0f, 256.0f))));
        return defaultColor;
    }
    uint32_t c = 0;
    if (s.size() >= 3 && s.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        return PlatformColor(s, c) ? c : defaultColor;
    if (s[0] == u'#' || s[0] == u'$') {
        // The short form doubles each digit: "#f80" reads as ff, 88, 00, that is 255, 136, 0.
        if (s.size() == 4)
            return Rgb(HexPair(s[1], s[1]), HexPair(s[2], s[2]), HexPair(s[3], s[3]));
        // Characters after the sixth digit are ignored and missing ones are filled with zeros on
        // the right, so the six index reads below stay within the text: "#12" becomes "120000".
        QString digits = s.mid(1, 6);
        digits = digits.leftJustified(6, u'0');
        return Rgb(HexPair(digits[0], digits[1]), HexPair(digits[2], digits[3]),
                   HexPair(digits[4], digits[5]));
    }
    // Plain names are looked up with the platform's prefix, "red" as "clred".
    return PlatformColor(QLatin1String("cl") + s, c) ? c : defaultColor;
}

// The root owns the shared parameters and its children keep only a raw pointer to them, so the
// root must outlive every stack derived from it.
TWPSvgStack::TWPSvgStack(TWPSVGXMLTree* tree, const QRectF& bounds)
    : FOwnedStackParams(std::make_unique<TWPSvgStackParams>()), BoundsRect(bounds) {
    FStackParams = FOwnedStackParams.get();
    FStackParams->FResourceXML = tree;
    FStackParams->BoundsRect = bounds;
}

// Copies the inherited state but not FillName, StrokeName, Matrix or MatrixDirty. Matrix therefore
// starts as identity and holds only this element's own transforms. A child of an element with a
// `url` paint inherits the plain colour stored beside the reference, not the reference. The unused
// int keeps this from being a copy constructor.
TWPSvgStack::TWPSvgStack(const TWPSvgStack& base, int)
    : FStackParams(base.FStackParams), BoundsRect(base.BoundsRect), FillColor(base.FillColor),
      StrokeColor(base.StrokeColor), StrokeWidth(base.StrokeWidth), FillOpacity(base.FillOpacity),
      StrokeOpacity(base.StrokeOpacity), FontFamily(base.FontFamily), FontSize(base.FontSize),
      CurrentColor(base.CurrentColor), FontStyle(base.FontStyle), off_x(base.off_x),
      off_y(base.off_y) {}

// Here the attribute wins over the style entry, the reverse of ApplyAttributes. A null node, a
// missing name or an unreadable number gives `def`.
double TWPSvgStack::ReadSVGValue(const TWPSvgXMLNode* node, const QString& name,
                                 TWPReadSVGValue mode, double def) const {
    if (!node) return def;
    QString text;
    if (!node->GetParam(name, text)) {
        const QStringList* style = node->Style();
        if (!style) return def;
        bool found = false;
        for (const QString& entry : *style) {
            const int eq = int(entry.indexOf(u'='));
            if (eq >= 0 && QStringView(entry).left(eq) == name) {
                text = entry.mid(eq + 1);
                found = true;
                break;
            }
        }
        if (!found) return def;
    }
    int pos = 1;
    double v = 0;
    if (!SvgReadNumber(text, pos, v)) return def;
    // What follows the number decides the scale, at 96 units to the inch: "72pt" gives 96 and
    // "25.4mm" gives 96. A number with no unit or an unknown one counts as user units.
    const QStringView unit = QStringView(text).mid(pos - 1).trimmed();
    if (unit.startsWith(u"px")) return v;
    if (unit.startsWith(u"cm")) return v / 2.54 * 96;
    if (unit.startsWith(u"mm")) return v / 25.4 * 96;
    if (unit.startsWith(u"in")) return v * 96;
    if (unit.startsWith(u"pt")) return v / 72 * 96;
    if (unit.startsWith(u"%")) {
        const double w = BoundsRect.width(), h = BoundsRect.height();
        // Percentages refer to BoundsRect: with a width of 800, "50%" in wpreadX mode is 400.
        // wpreadPC hands back the bare number, here 50.
        switch (mode) {
        case wpreadX:
            return v * w / 100;
        case wpreadY:
            return v * h / 100;
        case wpreadStandard:
            return v * std::sqrt(w * w + h * h) / 100;
        case wpreadPC:
            return v;
        }
    }
    return v;
}

QTransform SvgParseTransform(const QString& list, const TWPSvgStack* stack, bool& changed) {
    QTransform m;
    changed = false;
    int pos = 1;
    const int n = int(list.size());
    while (pos <= n) {
        while (pos <= n && (list[pos - 1].unicode() < 33 || list[pos - 1] == u','))
            ++pos;
        QString ident;
        SvgReadIdent(list, pos, ident);
        ident = ident.trimmed();
        // With no name read there is nothing more to interpret, and going on could loop without
        // advancing. The functions composed so far are kept.
        if (ident.isEmpty()) break;
        // Lower case lets `skewX` and the `viewBox` text match the names below.
        const QString name = ident.toLower();
        TWPSvgFunctParams p;
        QTransform f;
        if (name == QLatin1String("translate")) {
            SvgReadFunctParams(list, pos, 2, p);
            f.translate(p[0], p[1]);
        } else if (name == QLatin1String("scale")) {
            const int count = SvgReadFunctParams(list, pos, 2, p);
            if (count < 1 || count > 2) break;
            // A single number scales both axes. A wrong count ends the list at this point but
            // keeps the earlier functions.
            f.scale(p[0], count == 1 ? p[0] : p[1]);
        } else if (name == QLatin1String("rotate")) {
            const int count = SvgReadFunctParams(list, pos, 3, p);
            if (count != 1 && count != 3) break;
            QTransform r;
            r.rotate(p[0]);
            // Turns about a centre: move it to the origin, rotate, move back. With rotate(90, 10,
            // 10) the point (20, 10) goes to (10, 0), then (0, 10), then (10, 20).
            if (count == 3)
                f = QTransform::fromTranslate(-p[1], -p[2]) * r *
                    QTransform::fromTranslate(p[1], p[2]);
            else
                f = r;
        } else if (name == QLatin1String("matrix")) {
            SvgReadFunctParams(list, pos, 6, p);
            // SVG's a b c d e f come in the same order as Qt's m11 m12 m21 m22 dx dy.
            f = QTransform(p[0], p[1], p[2], p[3], p[4], p[5]);
        } else if (name == QLatin1String("skewx")) {
            SvgReadFunctParams(list, pos, 1, p);
            // The tangent sits in m21, so x grows with y: at 45 degrees (0, 10) moves to (10, 10).
            f = QTransform(1, 0, std::tan(p[0] * std::numbers::pi / 180), 1, 0, 0);
        } else if (name == QLatin1String("skewy")) {
            SvgReadFunctParams(list, pos, 1, p);
            f = QTransform(1, std::tan(p[0] * std::numbers::pi / 180), 0, 1, 0, 0);
        } else if (name == QLatin1String("viewbox")) {
            // Not an SVG function: ApplyAttributes builds this text for the "svg" element. The
            // box's corner moves to the origin, then one factor for both axes fits the box into
            // the bounds. A 24 x 24 box in 48 x 96 uses min(2, 4) = 2. Without Stretch, or with a
            // zero side, which would make the division or the scale useless, only the move
            // remains.
            const int count = SvgReadFunctParams(list, pos, 4, p);
            f = QTransform::fromTranslate(-p[0], -p[1]);
            if (stack && stack->FStackParams->Stretch && count >= 4 && p[2] != 0 && p[3] != 0 &&
                stack->BoundsRect.width() != 0 && stack->BoundsRect.height() != 0) {
                const double s =
                    std::min(stack->BoundsRect.width() / p[2], stack->BoundsRect.height() / p[3]);
                f = f * QTransform::fromScale(s, s);
            }
        } else {
            continue;
        }
        // A function with numbers beyond range changes nothing.
        bool finite = true;
        for (float v : p)
            finite = finite && std::isfinite(v);
        if (!finite || !f.isAffine()) continue;
        // Qt applies the left factor first, so a later function acts on the points before an
        // earlier one, as SVG requires. "translate(10,0) scale(2)" takes x = 1 to 2 and then to
        // 12; the other order would give 22.
        m = f * m;
        changed = true;
    }
    return m;
}

void TWPSvgStack::ApplyTransform(const QString& list) {
    bool changed = false;
    const QTransform f = SvgParseTransform(list, this, changed);
    if (!changed) return;
    // The new list goes inside what Matrix already holds. ApplyAttributes relies on this: it
    // applies the view box first, so a `transform` on the same "svg" element works in view box
    // units.
    Matrix = f * Matrix;
    MatrixDirty = true;
}

// Applies one property to the state; unknown names are ignored. Attributes, style entries and
// overrides all come through here, so for plain values the last call wins, while `transform`
// accumulates.
void TWPSvgStack::ApplyValue(const QString& name, const QString& value) {
    int pos = 1;
    QString word;
    SvgReadIdent(value, pos, word);
    const QString v = value.trimmed();
    auto number = [&](double def) {
        int p = 1;
        double d = def;
        return SvgReadNumber(v, p, d) ? d : def;
    };
    // Sets a colour and its reference together; clearing `ref` first stops an earlier gradient
    // from outliving a new plain colour.
    auto paint = [&](uint32_t& color, QString& ref) {
        ref.clear();
        if (word.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
            ref = ReferenceId(v);
            // The colour beside a reference is that of the target's first child if that is a
            // "stop", and black if the target is unknown or starts with something else.
            color = 0;
            const TWPSvgXMLNode* node =
                FStackParams->FResourceXML ? FStackParams->FResourceXML->NodeById(ref) : nullptr;
            const TWPXMLOneLevel* first = node ? node->GetSubElement(0) : nullptr;
            if (first && first->NameEqual("stop"))
                color = SvgStrToColor(first->GetParamValue(QStringLiteral("stop-color")), 0);
        } else if (word.compare(QLatin1String("currentColor"), Qt::CaseInsensitive) == 0) {
            // Copies the value held now; a `color` applied later does not change this paint.
            color = CurrentColor;
        } else if (word.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            color = kSvgNoColor;
        } else {
            // An unreadable colour becomes kSvgNoColor, so nothing is painted with it.
            color = SvgStrToColor(v, kSvgNoColor);
        }
    };
    if (name == QLatin1String("color")) {
        CurrentColor = word.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
                           ? kSvgNoColor
                           : SvgStrToColor(v, kSvgNoColor);
    } else if (name == QLatin1String("opacity")) {
        // Assigns both opacities instead of multiplying them with the inherited ones; an
        // unreadable number counts as 1. For the two single opacities below it keeps the current
        // value.
        FillOpacity = StrokeOpacity = Clamp01(number(1));
    } else if (name == QLatin1String("fill")) {
        paint(FillColor, FillName);
    } else if (name == QLatin1String("stroke")) {
        paint(StrokeColor, StrokeName);
    } else if (name == QLatin1String("fill-opacity")) {
        FillOpacity = Clamp01(number(FillOpacity));
    } else if (name == QLatin1String("stroke-opacity")) {
        StrokeOpacity = Clamp01(number(StrokeOpacity));
    } else if (name == QLatin1String("stroke-width")) {
        // Qt refuses pens of 32768 units and more; no icon comes near.
        StrokeWidth = float(std::clamp(number(StrokeWidth), 0.0, 16384.0));
    } else if (name == QLatin1String("font-family")) {
        if (!word.isEmpty()) FontFamily = QString(word).remove(u'\'');
    } else if (name == QLatin1String("font-size")) {
        FontSize = float(std::clamp(number(FontSize), 0.0, 1e4));
    } else if (name == QLatin1String("font-weight")) {
        int p = 1;
        double d = 0;
        // 700 and above is bold, and a lower number removes inherited bold. A value without a
        // number leaves the weight as it is.
        if (SvgReadNumber(v, p, d)) {
            if (d >= 700)
                FontStyle.insert(wpTextBold);
            else
                FontStyle.erase(wpTextBold);
        }
    } else if (name == QLatin1String("font-style")) {
        if (word == QLatin1String("italic")) FontStyle.insert(wpTextItalic);
        if (word == QLatin1String("normal")) FontStyle.erase(wpTextItalic);
    } else if (name == QLatin1String("text-decoration")) {
        // Each known word adds its line to the inherited ones; any other word clears all three.
        if (word == QLatin1String("underline"))
            FontStyle.insert(wpTextUnderline);
        else if (word == QLatin1String("line-through"))
            FontStyle.insert(wpTextStrikeout);
        else if (word == QLatin1String("overline"))
            FontStyle.insert(wpTextOverline);
        else {
            FontStyle.erase(wpTextUnderline);
            FontStyle.erase(wpTextStrikeout);
            FontStyle.erase(wpTextOverline);
        }
    } else if (name == QLatin1String("transform")) {
        ApplyTransform(value);
    }
}

// The order sets the priority: view box, attributes, style entries, then the caller's overrides,
// each able to replace what came before.
void TWPSvgStack::ApplyAttributes(const TWPSvgXMLNode* node) {
    if (!node) return;
    if (node->NameEqual("svg")) {
        QString box;
        if (node->GetParam(QStringLiteral("viewBox"), box)) {
            ApplyTransform(QLatin1String("viewbox(") + box + u')');
        } else {
            // Without a `viewBox` the element's own size serves as one: width 24 and height 16
            // give "viewbox( 0 0 24 16 )". The clamp keeps the casts to int defined.
            const int w = int(
                std::clamp(ReadSVGValue(node, QStringLiteral("width"), wpreadPC, 0), -1e9, 1e9));
            const int h = int(
                std::clamp(ReadSVGValue(node, QStringLiteral("height"), wpreadPC, 0), -1e9, 1e9));
            ApplyTransform(QStringLiteral("viewbox( 0 0 %1 %2 )").arg(w).arg(h));
        }
    }
    // clang-format off
    static const QStringList kGeometry = {
        QStringLiteral("x"),     QStringLiteral("cx"),     QStringLiteral("y"),
        QStringLiteral("cy"),    QStringLiteral("width"),  QStringLiteral("height"),
        QStringLiteral("r"),     QStringLiteral("viewBox")};
    // clang-format on
    for (const QString& line : node->Params()) {
        const int eq = int(line.indexOf(u'='));
        if (eq <= 0) continue;
        const QString name = line.left(eq);
        // ApplyValue has no branch for these names; lengths are read through ReadSVGValue, and
        // `viewBox` was handled above.
        if (kGeometry.contains(name)) continue;
        QString value;
        node->GetParam(name, value);
        ApplyValue(name, value);
    }
    if (const QStringList* style = node->Style()) {
        for (const QString& entry : *style) {
            const int eq = int(entry.indexOf(u'='));
            if (eq > 0) ApplyValue(entry.left(eq), entry.mid(eq + 1));
        }
    }
    if (!node->Id().isEmpty()) {
        // An entry reads "idname=param:value". In "icon=fill:#ff0000" the signs are at 4 and 9, so
        // `fill` is set on every node whose id starts with "icon", such as "icon_2". The colon is
        // searched after the equals sign, and entries lacking either are skipped.
        for (const QString& o : FStackParams->FParamOverwrite) {
            const int eq = int(o.indexOf(u'='));
            const int colon = int(o.indexOf(u':', eq + 1));
            if (eq < 0 || colon < 0) continue;
            if (!node->Id().startsWith(QStringView(o).left(eq))) continue;
            const QString param = o.mid(eq + 1, colon - eq - 1);
            // ApplyTransform composes rather than replaces, so a transform given here would add to
            // the node's own instead of overriding it.
            if (param == QLatin1String("transform")) continue;
            ApplyValue(param, o.mid(colon + 1));
        }
    }
}

QColor TWPSvgStack::ToQColor(uint32_t color, float opacity) const {
    // Must come before the mask, which would turn kSvgNoColor into 0xFFFFFF, opaque white.
    if (color == kSvgNoColor) return QColor(0, 0, 0, 0);
    uint32_t c = color & 0xFFFFFF;
    // Dark mode replaces pure black only; other colours stay as drawn.
    if (FStackParams->DarkMode && c == 0) c = FStackParams->DarkModeColor & 0xFFFFFF;
    // The cast truncates: an opacity of 0.5 gives 127.
    const int alpha = std::clamp(int(opacity * 255), 0, 255);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), alpha);
}

} // namespace verbora
