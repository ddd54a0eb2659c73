// What the painter hands to the open page's thumbnail: its transform and
// clip, and each figure and image as it draws them.
#include "platform/pdfengine/pdf_document.h"

#include <cmath>

namespace kesto::pdfengine {

namespace {

// The corners as a flat list of x, y pairs, going round from (x, y): 10, 20, 30, 5 gives 10,20
// 40,20 40,25 10,25. The first corner is not repeated at the end, so an outline has to be closed
// by stroke.
std::vector<double> RectPoints(double x, double y, double w, double h) {
    return {x, y, x + w, y, x + w, y + h, x, y + h};
}

// Stands in for the curve with a polygon of 48 sides, one point every 7.5 degrees from the middle
// of the right side. At a radius of 100 its edges stray from the true curve by about 0.2 units.
std::vector<double> EllipsePoints(double x, double y, double w, double h) {
    std::vector<double> p;
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        const double a = 2 * M_PI * i / kSteps;
        p.push_back(x + w / 2 + std::cos(a) * w / 2);
        p.push_back(y + h / 2 + std::sin(a) * h / 2);
    }
    return p;
}

} // namespace

// The other methods here ask this first and do nothing on null. FThumb keeps ownership of the
// result.
Thumbnail* Document::thumbnail() {
    // Forms are drawn once for all pages; only the page's own drawing goes
    // into its thumbnail.
    return FThumb && !FForm && FPageOpen ? FThumb.get() : nullptr;
}

void Document::thumbnailState() {
    Thumbnail* t = thumbnail();
    if (!t) return;
    // Logical units through the page stream's transform onto device
    // pixels, and those onto points of the page.
    const double m[6] = {FScaleX * FMatrix[0],         FScaleY * FMatrix[1],
                         FScaleX * FMatrix[2],         FScaleY * FMatrix[3],
                         FOffX + FScaleX * FMatrix[4], FOffY + FScaleY * FMatrix[5]};
    // With FScaleX 0.5, FOffX 10 and a matrix that only shifts x by 20, logical x 4 lands at 10 +
    // 0.5 * (4 + 20) = 22.
    t->setMatrix(m);
    std::vector<Thumbnail::Rect> clip;
    // Clip rectangles get the scale and offset but not FMatrix, so they have to be in device
    // pixels already.
    for (const PsRect& r : FClip)
        clip.push_back(
            {FOffX + r.x * FScaleX, FOffY + r.y * FScaleY, r.w * FScaleX, r.h * FScaleY});
    t->setClip(FHasClip, clip);
}

void Document::thumbnailRecord(const PsRecord& r) {
    Thumbnail* t = thumbnail();
    if (!t) return;
    const bool brush = r.brush.style == 0;
    const bool pen = r.pen.style != 3;
    // A pen of width 0 still draws, one logical unit wide.
    const double penWidth = std::max(1, r.pen.width);
    switch (r.kind) {
    case WPPDF_PS_FILLRECT:
        t->fill({RectPoints(r.rect.x, r.rect.y, r.rect.w, r.rect.h)}, r.color, false);
        break;
    // A round rectangle is drawn with square corners here. The fill comes before the stroke, so
    // that the outline lies on top of it.
    case WPPDF_PS_RECTANGLE:
    case WPPDF_PS_ROUNDRECT:
    case WPPDF_PS_ELLIPSE: {
        const std::vector<double> points =
            r.kind == WPPDF_PS_ELLIPSE ? EllipsePoints(r.rect.x, r.rect.y, r.rect.w, r.rect.h)
                                       : RectPoints(r.rect.x, r.rect.y, r.rect.w, r.rect.h);
        if (brush) t->fill({points}, r.brush.color, false);
        if (pen) t->stroke(points, penWidth, r.pen.color, true);
        break;
    }
    case WPPDF_PS_LINE:
        if (pen)
            t->stroke({double(r.x1), double(r.y1), double(r.x2), double(r.y2)}, penWidth,
                      r.pen.color, false);
        break;
    case WPPDF_PS_PIXEL:
        t->fill({RectPoints(r.x1, r.y1, 1, 1)}, r.color, false);
        break;
    case WPPDF_PS_POLYLINE:
    case WPPDF_PS_POLYGON: {
        // A polyline shares the polygon's path but is left open and ignores the brush.
        const std::vector<double> points(r.points.begin(), r.points.end());
        const bool polygon = r.kind == WPPDF_PS_POLYGON;
        if (polygon && brush) t->fill({points}, r.brush.color, true);
        if (pen) t->stroke(points, penWidth, r.pen.color, polygon);
        break;
    }
    case WPPDF_PS_IMAGE: {
        const double m[6] = {double(r.rect.w), 0, 0, double(r.rect.h), double(r.rect.x),
                             double(r.rect.y)};
        t->image(r.pixels.data(), r.iw, r.ih, m);
        break;
    }
    case WPPDF_PS_ROTIMAGE: {
        // The unit square (v down) onto the turned rectangle around its
        // centre, as the content draws it.
        const double a = r.angle * M_PI / 180.0, cs = std::cos(a), sn = std::sin(a);
        // For this kind x1, y1 hold the centre and x2, y2 the width and height.
        const double w = r.x2, h = r.y2;
        // A 40 by 20 image turned by 90 degrees around (100, 100) gives 0, 40, -20, 0, 110, 80:
        // the square's corner (0, 0) goes to (110, 80), (1, 1) to (90, 120), and its middle stays
        // at the centre.
        const double m[6] = {cs * w,
                             sn * w,
                             -sn * h,
                             cs * h,
                             r.x1 + cs * (-w / 2) - sn * (-h / 2),
                             r.y1 + sn * (-w / 2) + cs * (-h / 2)};
        t->image(r.pixels.data(), r.iw, r.ih, m);
        break;
    }
    case WPPDF_PS_GRADIENT:
        t->gradient(r.rect.x, r.rect.y, r.rect.w, r.rect.h, r.color, r.color2, r.angle);
        break;
    default:
        // Text is drawn by drawGlyphs; the rest draws nothing.
        break;
    }
}

// The small picture is decoded when a thumbnail first needs it and then kept under its number. A
// failed decode leaves no entry, so the next draw tries again.
void Document::thumbnailJpeg(int32_t number, const double m[6]) {
    Thumbnail* t = thumbnail();
    if (!t) return;
    auto small = FJpegSmall.find(number);
    if (small == FJpegSmall.end()) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        auto data = FJpegData.find(number);
        if (data == FJpegData.end() || !DecodeJpegSmall(data->second, pixels, w, h)) return;
        // The size goes in together with the pixels; the lookup below relies on an entry in
        // FJpegSmall having its size here.
        FJpegSmallSize[number] = {w, h};
        small = FJpegSmall.emplace(number, std::move(pixels)).first;
    }
    const auto [w, h] = FJpegSmallSize[number];
    t->image(small->second.data(), w, h, m);
}

} // namespace kesto::pdfengine
