#pragma once
// Number, name and path readers of the SVG icon renderer. Positions are
// 1-based and advanced in place; a position outside the text reads nothing.
#include <QRectF>
#include <QString>
#include <QStringView>

#include <vector>

namespace verbora {

using TWPSvgFunctParams = std::vector<float>;

bool SvgReadFloat(QStringView text, int& pos, double& value);
bool SvgReadInt(QStringView text, int& pos, int& value);
bool SvgReadIdent(QStringView text, int& pos, QString& ident);
// A parenthesised, comma-separated list of numbers; at least `MinCount`
// entries (missing ones are 0). Returns the number of values read.
int SvgReadFunctParams(QStringView text, int& pos, int MinCount, TWPSvgFunctParams& params);

struct WPSvgArc {
    QRectF bounds;    // the whole ellipse
    float startAngle; // degrees
    float sweepAngle; // degrees
};
// An SVG elliptical arc from end-point to centre form.
WPSvgArc SvgArcToCenter(bool largeArc, bool sweep, double x1, double y1, double rx, double ry,
                        double rotation, double x2, double y2);

} // namespace verbora
