/*
 * Software painter that fills shapes into a white ARGB raster and averages it down to packed RGB.
 * fill, stroke and glyph reduce their input to polygons for fillPolygons, while gradient builds a
 * small picture and passes it to image. Both routes end in blend, which drops pixels outside the
 * raster or the clip and mixes the rest over what is there. Matrix and clip are state read at the
 * time of each drawing call, so they must be set before the call and do not alter earlier pixels.
 * Later calls paint over earlier ones, and rgb can be read at any point without changing the
 * raster.
 */
#include "platform/pdfengine/pdf_thumbnail.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace kesto::pdfengine {

namespace {

// Raster pixels per thumbnail pixel along each axis, so rgb averages 3 x 3 = 9 samples.
constexpr int kOversample = 3;
constexpr int kCurveSteps = 8;

// Source-over blending onto an opaque result; the alpha of `under` is ignored. Adding 127 rounds
// the division: black at alpha 128 over white gives (0 + 255 * 127 + 127) / 255 = 127.
uint32_t Mix(uint32_t under, uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb | 0xFF000000u;
    auto ch = [&](int shift) {
        const uint32_t s = (argb >> shift) & 0xFF, d = (under >> shift) & 0xFF;
        return ((s * a + d * (255 - a) + 127) / 255) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

bool Invert(const double m[6], double inv[6]) {
    const double det = m[0] * m[3] - m[1] * m[2];
    // A matrix that flattens the plane to a line or point has no inverse; `inv` is then left
    // unwritten, so callers must check the result.
    if (std::fabs(det) < 1e-12) return false;
    inv[0] = m[3] / det;
    inv[1] = -m[1] / det;
    inv[2] = -m[2] / det;
    inv[3] = m[0] / det;
    inv[4] = -(inv[0] * m[4] + inv[2] * m[5]);
    inv[5] = -(inv[1] * m[4] + inv[3] * m[5]);
    return true;
}

// a after b: first b, then a.
void Concat(const double a[6], const double b[6], double out[6]) {
    // Built in a temporary, so `out` may be the same array as `a` or `b`.
    const double r[6] = {b[0] * a[0] + b[1] * a[2],        b[0] * a[1] + b[1] * a[3],
                         b[2] * a[0] + b[3] * a[2],        b[2] * a[1] + b[3] * a[3],
                         b[4] * a[0] + b[5] * a[2] + a[4], b[4] * a[1] + b[5] * a[3] + a[5]};
    std::copy(r, r + 6, out);
}

// Glyph outlines flattened into contours (font units, y up).
struct Outline {
    std::vector<std::vector<double>> contours;
    double x = 0, y = 0;
    void to(double nx, double ny) {
        // A line or curve that arrives before any move still gets a contour to go into.
        if (contours.empty()) contours.emplace_back();
        contours.back().push_back(nx);
        contours.back().push_back(ny);
        x = nx;
        y = ny;
    }
};

void MoveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    auto* o = static_cast<Outline*>(data);
    o->contours.emplace_back();
    o->to(x, y);
}

void LineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
    static_cast<Outline*>(data)->to(x, y);
}

void QuadTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
            void*) {
    auto* o = static_cast<Outline*>(data);
    // The start point is copied first because to() moves o->x and o->y on every step of the loop.
    const double x0 = o->x, y0 = o->y;
    for (int i = 1; i <= kCurveSteps; ++i) {
        // Steps run from 1 because the start point is already in the contour; at the last step t
        // is 1 and u is 0, so the curve ends exactly on (x, y).
        const double t = double(i) / kCurveSteps, u = 1 - t;
        o->to(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
    }
}

void CubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*) {
    auto* o = static_cast<Outline*>(data);
    const double x0 = o->x, y0 = o->y;
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = double(i) / kCurveSteps, u = 1 - t;
        o->to(u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x,
              u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y);
    }
}

hb_draw_funcs_t* DrawFuncs() {
    // Built once on first use and kept for the life of the process; being immutable, it can be
    // shared by all glyph calls. No close callback is set, since fillPolygons joins the last point
    // of a contour to its first.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(f, MoveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(f, LineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(f, QuadTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(f, CubicTo, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

Thumbnail::Thumbnail(double width, double height, int longSide) {
    // The floor of 1 keeps the division below defined for an empty page. A page of 612 x 792 with
    // longSide 128 gives k = 0.1616, a thumbnail of 99 x 128 and a raster of 297 x 384.
    const double longer = std::max(1.0, std::max(width, height));
    const double k = longSide / longer;
    FW = std::max(1, int(std::lround(width * k)));
    FH = std::max(1, int(std::lround(height * k)));
    FRW = FW * kOversample;
    FRH = FH * kOversample;
    FScale = k * kOversample;
    FRaster.assign(size_t(FRW) * size_t(FRH), 0xFFFFFFFFu);
}

void Thumbnail::setMatrix(const double m[6]) {
    std::copy(m, m + 6, FM);
}

// Rectangles are scaled here once and do not pass through the matrix, so a later setMatrix leaves
// the clip alone. With `clipped` true and no rectangles, nothing is painted.
void Thumbnail::setClip(bool clipped, const std::vector<Rect>& rects) {
    FClipped = clipped;
    FClip.clear();
    for (const Rect& r : rects)
        FClip.push_back({r.x * FScale, r.y * FScale, r.w * FScale, r.h * FScale});
}

bool Thumbnail::inClip(int x, int y) const {
    if (!FClipped) return true;
    // The pixel's centre decides, so the clip has hard edges in the raster, softened only by the
    // averaging in rgb.
    const double px = x + 0.5, py = y + 0.5;
    for (const Rect& r : FClip)
        if (px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h) return true;
    return false;
}

// The bounds test comes first and guards the index below, so callers may pass coordinates off the
// raster.
void Thumbnail::blend(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= FRW || y >= FRH || !inClip(x, y)) return;
    uint32_t& p = FRaster[size_t(y) * size_t(FRW) + size_t(x)];
    p = Mix(p, argb);
}

// x and y are taken by value, so the outputs may be the caller's own input variables, as in
// fillPolygons.
void Thumbnail::toRaster(double x, double y, double& rx, double& ry) const {
    rx = (FM[0] * x + FM[2] * y + FM[4]) * FScale;
    ry = (FM[1] * x + FM[3] * y + FM[5]) * FScale;
}

void Thumbnail::fill(const std::vector<std::vector<double>>& contours, uint32_t argb,
                     bool evenOdd) {
    fillPolygons(contours, argb, evenOdd, false);
}

// Scanline fill of all contours as one figure, each closed implicitly. `raster` says the points
// are already raster pixels and must skip the matrix.
void Thumbnail::fillPolygons(const std::vector<std::vector<double>>& contours, uint32_t argb,
                             bool evenOdd, bool raster) {
    if ((argb >> 24) == 0) return;
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double top = 1e18, bottom = -1e18;
    for (const auto& c : contours) {
        const size_t n = c.size() / 2;
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            double ax = c[i * 2], ay = c[i * 2 + 1];
            double bx = c[((i + 1) % n) * 2], by = c[((i + 1) % n) * 2 + 1];
            if (!raster) {
                toRaster(ax, ay, ax, ay);
                toRaster(bx, by, bx, by);
            }
            // Whatever a page stream says: nothing that is no number, and
            // nothing far off the raster.
            if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) ||
                !std::isfinite(by))
                continue;
            // The limit keeps the later conversions to int in range.
            ax = std::clamp(ax, -1e7, 1e7);
            bx = std::clamp(bx, -1e7, 1e7);
            ay = std::clamp(ay, -1e7, 1e7);
            by = std::clamp(by, -1e7, 1e7);
            // A horizontal edge crosses no scanline. The others are stored top to bottom, with
            // `dir` keeping the original direction for the winding count.
            if (ay == by) continue;
            const int dir = ay < by ? 1 : -1;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            edges.push_back({ax, ay, bx, by, dir});
            top = std::min(top, ay);
            bottom = std::max(bottom, by);
        }
    }
    if (edges.empty()) return;
    const int y0 = int(std::max(0.0, std::floor(top)));
    const int y1 = int(std::min(FRH - 1.0, std::ceil(bottom)));
    std::vector<std::pair<double, int>> xs;
    for (int y = y0; y <= y1; ++y) {
        // Rows are sampled at their centre, and an edge covers y0 up to but not including y1, so a
        // vertex shared by two edges going the same way counts once.
        const double cy = y + 0.5;
        xs.clear();
        for (const Edge& e : edges)
            if (cy >= e.y0 && cy < e.y1)
                xs.emplace_back(e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Even-odd counts crossings, non-zero adds directions. Two nested squares drawn the
            // same way give 1, 2, 1, 0: non-zero fills the inner one, even-odd leaves it as a
            // hole.
            winding += evenOdd ? 1 : xs[i].second;
            const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!inside) continue;
            // Pixels whose centre lies in the span, right end excluded: 2.2 to 5.7 gives 2 to 5.
            // Spans that meet thus never share a pixel, which would blend a translucent colour
            // twice.
            const int from = int(std::max(0.0, std::ceil(xs[i].first - 0.5)));
            const int to = int(std::min(double(FRW), std::ceil(xs[i + 1].first - 0.5))) - 1;
            for (int x = from; x <= to; ++x)
                blend(x, y, argb);
        }
    }
}

void Thumbnail::stroke(const std::vector<double>& points, double width, uint32_t argb,
                       bool closed) {
    const size_t n = points.size() / 2;
    if (n < 2) return;
    // Each segment as a quadrilateral in raster pixels, at least one
    // raster pixel wide.
    const double scale = std::sqrt(std::fabs(FM[0] * FM[3] - FM[1] * FM[2])) * FScale;
    // `scale` is the square root of the matrix's area factor, so stretching by 4 x 1 widens a line
    // as 2 x 2 does.
    const double half = std::max(0.5, width * scale / 2);
    std::vector<std::vector<double>> quads;
    // Four points give three segments when open and four when closed, the last one wrapping to the
    // first point.
    for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        double ax, ay, bx, by;
        toRaster(points[i * 2], points[i * 2 + 1], ax, ay);
        toRaster(points[((i + 1) % n) * 2], points[((i + 1) % n) * 2 + 1], bx, by);
        double dx = bx - ax, dy = by - ay;
        const double len = std::hypot(dx, dy);
        // A segment without length has no direction; a fixed one avoids dividing by zero.
        if (len < 1e-9) {
            dx = 1;
            dy = 0;
        } else {
            dx /= len;
            dy /= len;
        }
        // The normal is the direction turned by a quarter, so every quadrilateral winds the same
        // way. Overlaps at the joints therefore add up under the non-zero rule, and the single
        // fill below paints them once.
        const double nx = -dy * half, ny = dx * half;
        quads.push_back({ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny});
    }
    fillPolygons(quads, argb, false, true);
}

void Thumbnail::image(const uint32_t* pixels, int w, int h, const double m[6]) {
    if (!pixels || w <= 0 || h <= 0) return;
    double full[6];
    // `full` takes the unit square straight to raster pixels, and its inverse finds the source for
    // each raster pixel, which leaves no gaps when the picture is enlarged.
    Concat(FM, m, full);
    for (double& v : full)
        v *= FScale;
    double inv[6];
    if (!Invert(full, inv)) return;
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
        const double x = full[0] * u + full[2] * v + full[4],
                     y = full[1] * u + full[3] * v + full[5];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
        !std::isfinite(maxY))
        return;
    // The raster's rows and columns the picture covers; none where it lies
    // wholly off the raster (a bound far off would be no int).
    const double fx0 = std::max(0.0, std::floor(minX)), fx1 = std::min(FRW - 1.0, std::ceil(maxX));
    const double fy0 = std::max(0.0, std::floor(minY)), fy1 = std::min(FRH - 1.0, std::ceil(maxY));
    if (fx0 > fx1 || fy0 > fy1) return;
    const int x0 = int(fx0), x1 = int(fx1), y0 = int(fy0), y1 = int(fy1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double u = inv[0] * px + inv[2] * py + inv[4];
            const double v = inv[1] * px + inv[3] * py + inv[5];
            if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
            // Nearest source pixel, with no filtering; min guards against u * w rounding up to w.
            const int ix = std::min(w - 1, int(u * w)), iy = std::min(h - 1, int(v * h));
            blend(x, y, pixels[size_t(iy) * size_t(w) + size_t(ix)]);
        }
}

void Thumbnail::gradient(double x, double y, double w, double h, uint32_t from, uint32_t to,
                         double angle) {
    const double a = angle * M_PI / 180.0, dx = std::cos(a), dy = std::sin(a);
    const double cx = x + w / 2, cy = y + h / 2;
    // Half the rectangle's extent along the gradient, so t runs from 0 to 1 across it. At angle 0
    // and w = 100, half is 50: the left edge gives t = 0, the centre 0.5, the right edge 1. The
    // tiny minimum avoids dividing by zero.
    const double half = std::max(1e-9, std::fabs(w / 2 * dx) + std::fabs(h / 2 * dy));
    // A strip of colours along the gradient's direction, put on the
    // rectangle like an image.
    constexpr int kSteps = 64;
    std::vector<uint32_t> strip(size_t(kSteps) * size_t(kSteps));
    for (int j = 0; j < kSteps; ++j)
        for (int i = 0; i < kSteps; ++i) {
            const double px = x + (i + 0.5) * w / kSteps, py = y + (j + 0.5) * h / kSteps;
            const double t =
                std::clamp(((px - cx) * dx + (py - cy) * dy) / (2 * half) + 0.5, 0.0, 1.0);
            auto ch = [&](int shift) {
                const double f = (from >> shift) & 0xFF, g = (to >> shift) & 0xFF;
                return uint32_t(std::lround(f + (g - f) * t)) << shift;
            };
            // The result is opaque whatever alpha `from` and `to` carry.
            strip[size_t(j) * kSteps + size_t(i)] = 0xFF000000u | ch(16) | ch(8) | ch(0);
        }
    const double m[6] = {w, 0, 0, h, x, y};
    image(strip.data(), kSteps, kSteps, m);
}

void Thumbnail::glyph(hb_font_t* font, uint32_t glyph, double unitsPerEm, const double tm[6],
                      uint32_t argb) {
    Outline outline;
    hb_font_get_glyph_shape(font, glyph, DrawFuncs(), &outline);
    for (auto& c : outline.contours)
        for (size_t i = 0; i + 1 < c.size(); i += 2) {
            // Font units become fractions of the em before `tm` applies; the page matrix follows
            // in fillPolygons, so it must not be applied here.
            const double gx = c[i] / unitsPerEm, gy = c[i + 1] / unitsPerEm;
            c[i] = tm[0] * gx + tm[2] * gy + tm[4];
            c[i + 1] = tm[1] * gx + tm[3] * gy + tm[5];
        }
    fillPolygons(outline.contours, argb, false, false);
}

std::string Thumbnail::rgb() const {
    std::string out(size_t(FW) * size_t(FH) * 3, '\0');
    constexpr int kArea = kOversample * kOversample;
    for (int y = 0; y < FH; ++y)
        for (int x = 0; x < FW; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kOversample; ++sy)
                for (int sx = 0; sx < kOversample; ++sx) {
                    const uint32_t p = FRaster[size_t(y * kOversample + sy) * size_t(FRW) +
                                               size_t(x * kOversample + sx)];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            char* o = out.data() + (size_t(y) * size_t(FW) + size_t(x)) * 3;
            // Adding half of kArea rounds the mean: three black and six white samples sum to 1530,
            // and (1530 + 4) / 9 = 170.
            o[0] = char((r + kArea / 2) / kArea);
            o[1] = char((g + kArea / 2) / kArea);
            o[2] = char((b + kArea / 2) / kArea);
        }
    return out;
}

} // namespace kesto::pdfengine
