// SVG path data: the `d` text parsed into a chain of commands, and the
// chain turned into a painter path.
#include "engine/accessories/svg_render_p.h"
#include "engine/model/svg_readers.h"

#include <cmath>

namespace verbora {

namespace {

// Reads path data in two stages: SvgParsePath splits the text into commands with their numbers as
// written, and SvgBuildPath resolves them into absolute moves, lines and cubic curves. The chain
// keeps each command's original letter, since its case marks relative coordinates and several
// letters share one command type. ReadArgs and SvgBuildPath must therefore agree on which field
// holds which number. Malformed text does not raise an error; whatever was understood is kept.
bool BeginsNumber(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

// Wider than BeginsNumber, as it serves to skip the rest of a broken argument list, where signs,
// exponents and commas may follow.
bool BelongsToNumber(QChar c) {
    const char16_t u = c.unicode();
    return BeginsNumber(c) || u == u'+' || u == u'e' || u == u'E' || u == u',';
}

// Leaves p alone on failure but does not put pos back, so the caller has to find its own way on.
bool ReadPoint(QStringView d, int& pos, QPointF& p) {
    double x = 0, y = 0;
    if (!SvgReadNumber(d, pos, x) || !SvgReadNumber(d, pos, y)) return false;
    p = QPointF(x, y);
    return true;
}

// Reads one set of arguments for the letter in c. End points go to pt[3], except that arcs, H and
// V use X and Y. On failure c may be partly filled, and SvgParsePath drops it.
bool ReadArgs(QStringView d, int& pos, TWPSvgPathObject& c) {
    const char16_t up = QChar(c.FCommandChar).toUpper().unicode();
    double v = 0;
    switch (up) {
    case u'A': {
        double rx = 0, ry = 0, a = 0;
        if (!SvgReadNumber(d, pos, rx) || !SvgReadNumber(d, pos, ry) || !SvgReadNumber(d, pos, a))
            return false;
        if (!SvgReadInt(d, pos, c.large_arc_flag) || !SvgReadInt(d, pos, c.sweep_flag))
            return false;
        double x = 0, y = 0;
        if (!SvgReadNumber(d, pos, x) || !SvgReadNumber(d, pos, y)) return false;
        c.rX = float(rx);
        c.rY = float(ry);
        c.angle = float(a);
        c.X = float(x);
        c.Y = float(y);
        return true;
    }
    case u'C':
        return ReadPoint(d, pos, c.pt[1]) && ReadPoint(d, pos, c.pt[2]) &&
               ReadPoint(d, pos, c.pt[3]);
    // The single control point goes to pt[1] for both letters, so for S that slot holds the second
    // control point, not the first as with C.
    case u'S':
    case u'Q':
        return ReadPoint(d, pos, c.pt[1]) && ReadPoint(d, pos, c.pt[3]);
    case u'T':
    case u'L':
    case u'M':
        return ReadPoint(d, pos, c.pt[3]);
    case u'H':
        if (!SvgReadNumber(d, pos, v)) return false;
        c.X = float(v);
        return true;
    case u'V':
        if (!SvgReadNumber(d, pos, v)) return false;
        c.Y = float(v);
        return true;
    }
    return false;
}

// S shares a type with C, and T with Q, so SvgBuildPath looks at the letter again to tell them
// apart. Z also yields wpPathNOP here; SvgParsePath handles it before asking.
TWPSvgPathCommandType KindOf(char16_t letter) {
    switch (QChar(letter).toUpper().unicode()) {
    case u'A':
        return wpPathEllipticalArcCurve;
    case u'C':
    case u'S':
        return wpPathCubicBezierCurve;
    case u'H':
    case u'L':
    case u'V':
        return wpPathLineTo;
    case u'M':
        return wpPathMoveTo;
    case u'Q':
    case u'T':
        return wpPathQuadraticCurve;
    }
    return wpPathNOP;
}

} // namespace

// Positions count from 1, so the character at pos is d[pos - 1] and pos = n + 1 means the end. The
// text "M0 0 10 0 10 10z" becomes a move, two lines and a close.
TWPSvgPathChain SvgParsePath(const QString& d) {
    TWPSvgPathChain chain;
    const int n = int(d.size());
    int pos = 1;
    auto skipBlanks = [&] {
        while (pos <= n && d[pos - 1].unicode() <= 32)
            ++pos;
    };
    while (true) {
        skipBlanks();
        if (pos > n) break;
        const char16_t letter = d[pos - 1].unicode();
        ++pos;
        skipBlanks();
        if (letter == u'Z' || letter == u'z') {
            // A close before any command has nothing to close and is dropped.
            if (!chain.empty()) {
                TWPSvgPathObject close;
                close.FCommandType = wpPathClosePath;
                close.FCommandChar = letter;
                chain.push_back(close);
            }
            continue;
        }
        const TWPSvgPathCommandType kind = KindOf(letter);
        if (kind == wpPathNOP) {
            // Numbers after an unknown letter have no meaning, so reading stops there and keeps
            // the chain so far. An unknown character without numbers is just passed over.
            if (pos <= n && BeginsNumber(d[pos - 1])) break;
            continue;
        }
        bool first = true;
        char16_t current = letter;
        // One letter may be followed by several sets of arguments, each of which becomes its own
        // command. This relies on the number reader leaving pos on the next number; a blank at pos
        // would end the loop. A letter without numbers adds nothing.
        while (pos <= n && BeginsNumber(d[pos - 1])) {
            TWPSvgPathObject c;
            c.FCommandChar = current;
            c.FCommandType = KindOf(current);
            c.FCombine = !first;
            if (!ReadArgs(d, pos, c)) {
                // Skips what is left of the broken list so that the outer loop resumes at the next
                // letter instead of taking a digit for one.
                while (pos <= n && (d[pos - 1].unicode() <= 32 || BelongsToNumber(d[pos - 1])))
                    ++pos;
                break;
            }
            chain.push_back(c);
            first = false;
            // Coordinate pairs after a move are lines.
            if (current == u'M') current = u'L';
            // A relative move continues as relative lines, so the case of the letter must be kept.
            if (current == u'm') current = u'l';
        }
    }
    return chain;
}

// cur is the current point in absolute coordinates, and base is what a command's points are added
// to. With cur at (10, 10), "l5 0" ends at (15, 10) while "L5 0" ends at (5, 0).
QPainterPath SvgBuildPath(const TWPSvgPathChain& chain) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QPointF cur(0, 0), start(0, 0);
    // These hold meaningful points only when lastKind says that the previous command was of the
    // matching type.
    QPointF lastCubic2, lastQuad;
    TWPSvgPathCommandType lastKind = wpPathNOP;
    // Set by a move and cleared by a close, so a second close in a row adds nothing.
    bool movedSinceClose = false;
    for (const TWPSvgPathObject& c : chain) {
        const bool rel = QChar(c.FCommandChar).isLower();
        const char16_t up = QChar(c.FCommandChar).toUpper().unicode();
        const QPointF base = rel ? cur : QPointF(0, 0);
        switch (c.FCommandType) {
        case wpPathMoveTo:
            cur = base + c.pt[3];
            start = cur;
            path.moveTo(cur);
            movedSinceClose = true;
            break;
        case wpPathLineTo: {
            // Starting from cur lets H change x alone and V change y alone.
            QPointF p = cur;
            if (up == u'H')
                p.setX(rel ? cur.x() + c.X : c.X);
            else if (up == u'V')
                p.setY(rel ? cur.y() + c.Y : c.Y);
            else
                p = base + c.pt[3];
            // The path has no elements only when no move came first; cur is then still the origin,
            // and drawing starts there.
            if (path.elementCount() == 0) path.moveTo(cur);
            path.lineTo(p);
            cur = p;
            break;
        }
        case wpPathCubicBezierCurve: {
            QPointF c1;
            if (up == u'S')
                c1 = lastKind == wpPathCubicBezierCurve ? 2 * cur - lastCubic2 : cur;
            else
                c1 = base + c.pt[1];
            const QPointF c2 = base + (up == u'S' ? c.pt[1] : c.pt[2]);
            const QPointF end = base + c.pt[3];
            if (path.elementCount() == 0) path.moveTo(cur);
            path.cubicTo(c1, c2, end);
            lastCubic2 = c2;
            cur = end;
            break;
        }
        case wpPathQuadraticCurve: {
            QPointF q;
            if (up == u'T')
                q = lastKind == wpPathQuadraticCurve ? 2 * cur - lastQuad : cur;
            else
                q = base + c.pt[1];
            const QPointF end = base + c.pt[3];
            if (path.elementCount() == 0) path.moveTo(cur);
            // Writes the quadratic curve as an equal cubic one. From (0, 0) over q (3, 6) to (6,
            // 0), the control points are (2, 4) and (4, 4). cur must still be the start point
            // here.
            path.cubicTo((cur + 2 * q) / 3, (end + 2 * q) / 3, end);
            // Stored for T as well, so a chain of T commands keeps mirroring the implied control
            // point.
            lastQuad = q;
            cur = end;
            break;
        }
        case wpPathEllipticalArcCurve: {
            const QPointF end = base + QPointF(c.X, c.Y);
            if (path.elementCount() == 0) path.moveTo(cur);
            // Without a distance between its ends an arc has no definite centre, so it is not
            // computed.
            if (end == cur) {
                path.lineTo(end);
                break;
            }
            const WPSvgArc arc = SvgArcToCenter(c.large_arc_flag != 0, c.sweep_flag != 0, cur.x(),
                                                cur.y(), c.rX, c.rY, c.angle, end.x(), end.y());
            // An arc that cannot be worked out, with an empty box or angles that are not finite,
            // becomes a straight line to its end, so the commands after it still start at the
            // right point.
            if (arc.bounds.isEmpty() || !std::isfinite(arc.startAngle) ||
                !std::isfinite(arc.sweepAngle)) {
                path.lineTo(end);
                cur = end;
                break;
            }
            // The arc on the unrotated ellipse, turned about its centre.
            // Screen angles run clockwise here and counter-clockwise in Qt.
            QPainterPath piece;
            piece.arcMoveTo(arc.bounds, -arc.startAngle);
            piece.arcTo(arc.bounds, -arc.startAngle, -arc.sweepAngle);
            const QPointF centre = arc.bounds.center();
            // Qt applies these factors from left to right: centre to the origin, turn, and back.
            // Rotating without the shifts would swing the arc about the origin.
            QTransform t = QTransform::fromTranslate(-centre.x(), -centre.y());
            t = t * QTransform().rotate(c.angle) *
                QTransform::fromTranslate(centre.x(), centre.y());
            piece = t.map(piece);
            // Element 0 is the piece's own move; copying it would start a new subpath and break
            // the outline, so the loop begins at 1.
            for (int i = 1; i < piece.elementCount(); ++i) {
                const QPainterPath::Element e = piece.elementAt(i);
                if (e.type == QPainterPath::CurveToElement && i + 2 < piece.elementCount()) {
                    path.cubicTo(e, piece.elementAt(i + 1), piece.elementAt(i + 2));
                    // A curve takes up three elements in a row; the loop's own step covers the
                    // first, and this covers the other two.
                    i += 2;
                } else {
                    path.lineTo(e);
                }
            }
            // The end point exactly, against rounding in the arc.
            path.lineTo(end);
            cur = end;
            break;
        }
        case wpPathClosePath:
            if (movedSinceClose) {
                path.closeSubpath();
                // After a close the current point is the start of the subpath, which relative
                // commands that follow build on.
                cur = start;
                movedSinceClose = false;
            }
            break;
        case wpPathNOP:
            break;
        }
        // The breaks inside the arc case leave only the switch, so this runs for every command.
        lastKind = c.FCommandType;
    }
    return path;
}

} // namespace verbora
