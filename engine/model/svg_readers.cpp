/*
 * Scans numbers, names and parameter lists out of SVG attribute text, and converts an arc given by
 * its end points into an ellipse box with angles. The readers share a caller-owned, 1-based
 * position that each moves forward, so calls chain from token to token. The number readers also
 * consume one following comma, and the parameter list is read by repeated float reads. Nothing is
 * kept between calls.
 */
#include "engine/model/svg_readers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace verbora {

namespace {

// Most values a parameter list may hold; transforms need six.
constexpr int kMaxParams = 4096;

// Yields 0 outside the text, so the scanners can look at or past the end without a bounds check of
// their own.
char16_t At(QStringView text, int pos) {
    return pos >= 1 && pos <= text.size() ? text[pos - 1].unicode() : 0;
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
void SkipBlanks(QStringView text, int& pos) {
    while (pos >= 1 && pos <= text.size() && text[pos - 1].unicode() < 33)
        ++pos;
}
// Takes at most one comma: in "1,,2" the second stays and makes the next number read fail.
void SkipSeparator(QStringView text, int& pos) {
    SkipBlanks(text, pos);
    if (At(text, pos) == u',') {
        ++pos;
        SkipBlanks(text, pos);
    }
}
// Blanks may follow the sign, and a plus may precede a minus, so "+ -5" reads as negative.
bool ReadSign(QStringView text, int& pos) {
    bool negative = false;
    if (At(text, pos) == u'+') {
        ++pos;
        SkipBlanks(text, pos);
    }
    if (At(text, pos) == u'-') {
        negative = true;
        ++pos;
        SkipBlanks(text, pos);
    }
    return negative;
}

double AngleBetween(double ux, double uy, double vx, double vy) {
    const double len = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (len == 0) return 0;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const double c = std::clamp((ux * vx + uy * vy) / len, -1.0, 1.0);
    const double a = std::acos(c);
    return (ux * vy - uy * vx) < 0 ? -a : a;
}

} // namespace

// No separator is needed before a sign: "10-5" gives 10, and the next call gives -5. Without
// digits the result is false, yet value becomes 0 and pos may have moved.
bool SvgReadFloat(QStringView text, int& pos, double& value) {
    if (pos < 1) return false;
    SkipBlanks(text, pos);
    const bool negative = ReadSign(text, pos);
    double v = 0;
    bool any = false;
    while (IsDigit(At(text, pos))) {
        v = v * 10 + (At(text, pos) - u'0');
        any = true;
        ++pos;
    }
    if (At(text, pos) == u'.') {
        ++pos;
        double scale = 0.1;
        while (IsDigit(At(text, pos))) {
            v += (At(text, pos) - u'0') * scale;
            scale /= 10;
            any = true;
            ++pos;
        }
    }
    if (any && (At(text, pos) == u'e' || At(text, pos) == u'E')) {
        // Only an exponent with digits; "em" and the like belong to the next token.
        int p = pos + 1;
        bool expNegative = false;
        if (At(text, p) == u'+' || At(text, p) == u'-') expNegative = At(text, p++) == u'-';
        if (IsDigit(At(text, p))) {
            int e = 0;
            while (IsDigit(At(text, p))) {
                // The cap keeps a long run of exponent digits from overflowing the int.
                e = std::min(e * 10 + (At(text, p) - u'0'), 1000);
                ++p;
            }
            v *= std::pow(10.0, expNegative ? -e : e);
            pos = p;
        }
    }
    if (negative) v = -v;
    value = v;
    SkipSeparator(text, pos);
    return any;
}

bool SvgReadInt(QStringView text, int& pos, int& value) {
    if (pos < 1) return false;
    SkipBlanks(text, pos);
    const bool negative = ReadSign(text, pos);
    int64_t v = 0;
    bool any = false;
    while (IsDigit(At(text, pos))) {
        // Saturates one above INT32_MAX so that, once negated, INT32_MIN is still reachable; the
        // clamp below trims the positive case.
        v = std::min<int64_t>(v * 10 + (At(text, pos) - u'0'), int64_t(INT32_MAX) + 1);
        any = true;
        ++pos;
    }
    if (negative) v = -v;
    value = int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    SkipSeparator(text, pos);
    return any;
}

// A space does not end the name, only control characters, parentheses and commas do: "rotate (30)"
// gives "rotate" and leaves pos on the parenthesis.
bool SvgReadIdent(QStringView text, int& pos, QString& ident) {
    ident.clear();
    if (pos < 1) return false;
    SkipBlanks(text, pos);
    const int start = pos;
    while (pos <= text.size()) {
        const char16_t c = text[pos - 1].unicode();
        if (c < 32 || c == u'(' || c == u')' || c == u',') break;
        ++pos;
    }
    ident = text.mid(start - 1, pos - start).trimmed().toString();
    SkipBlanks(text, pos);
    return !ident.isEmpty();
}

// Returns how many numbers were read, while params is padded with zeros up to MinCount: "(10, 20)"
// with MinCount 6 returns 2 and fills six entries.
int SvgReadFunctParams(QStringView text, int& pos, int MinCount, TWPSvgFunctParams& params) {
    params.clear();
    if (pos < 1) pos = 1;
    SkipBlanks(text, pos);
    if (At(text, pos) == u'(') {
        ++pos;
        SkipBlanks(text, pos);
    }
    int count = 0;
    while (pos <= text.size() && count < kMaxParams) {
        if (At(text, pos) == u')') {
            ++pos;
            break;
        }
        double v = 0;
        if (!SvgReadFloat(text, pos, v)) break;
        params.push_back(float(v));
        ++count;
    }
    if (At(text, pos) == u')') ++pos;
    params.resize(size_t(std::max(count, std::clamp(MinCount, 0, kMaxParams))), 0.0f);
    return count;
}

// The box and angles, in degrees, belong to the unrotated ellipse; rotation only influences where
// the centre falls and how the angles are measured. From (0,0) to (10,0) with radii 5, the centre
// is (5,0), the start 180 and the sweep 180 or -180.
WPSvgArc SvgArcToCenter(bool largeArc, bool sweep, double x1, double y1, double rx, double ry,
                        double rotation, double x2, double y2) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = rotation * std::numbers::pi / 180.0;
    const double cphi = std::cos(phi), sphi = std::sin(phi);
    const double hx = (x1 - x2) / 2, hy = (y1 - y2) / 2;
    const double x1p = cphi * hx + sphi * hy;
    const double y1p = -sphi * hx + cphi * hy;
    if (rx == 0 || ry == 0) {
        // No ellipse to speak of: the chord as a flat box, no sweep.
        const QRectF box(QPointF(std::min(x1, x2), std::min(y1, y2)),
                         QPointF(std::max(x1, x2), std::max(y1, y2)));
        return {box, 0.0f, 0.0f};
    }
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // Radii too short to span the chord grow by the same factor: radii 5 over a chord of 20 give
    // lambda 4 and become 10.
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // The divisor is zero when both end points coincide; the arc then has no sweep. After the
    // scaling above, rounding can leave a slightly negative radicand, which would make the root
    // NaN.
    double radicand = den != 0 ? num / den : 0;
    if (radicand < 0 || std::isnan(radicand)) radicand = 0;
    double coef = std::sqrt(radicand);
    // Two ellipses pass through both points; the sign picks the centre that fits the two flags.
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * (rx * y1p / ry);
    const double cyp = coef * (-ry * x1p / rx);
    const double cx = cphi * cxp - sphi * cyp + (x1 + x2) / 2;
    const double cy = sphi * cxp + cphi * cyp + (y1 + y2) / 2;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double start = AngleBetween(1, 0, ux, uy) * 180.0 / std::numbers::pi;
    double delta = std::fmod(AngleBetween(ux, uy, vx, vy) * 180.0 / std::numbers::pi, 360.0);
    // The angle between the vectors is the shorter way round, so a full turn is added or removed
    // when its direction disagrees with sweep: 90 without sweep becomes -270.
    if (!sweep && delta > 0)
        delta -= 360;
    else if (sweep && delta < 0)
        delta += 360;
    return {QRectF(QPointF(cx - rx, cy - ry), QPointF(cx + rx, cy + ry)), float(start),
            float(delta)};
}

} // namespace verbora
