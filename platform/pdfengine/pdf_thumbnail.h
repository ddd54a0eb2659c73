#pragma once
// A page's thumbnail: the page drawn small, as the PDF's /Thumb image of
// the page. The painter hands over what it draws as it draws it (figures,
// images and glyph outlines in the page stream's logical units, through
// the transform in force); they are filled into a raster at three times
// the thumbnail's size, which is then averaged down, so edges are smooth.
#include <cstdint>
#include <string>
#include <vector>

struct hb_font_t;

namespace kesto::pdfengine {

class Thumbnail {
public:
    // A page of `width` x `height` points; the thumbnail's longer side has
    // `longSide` pixels.
    Thumbnail(double width, double height, int longSide = 128);

    // Logical units to page points from the top left: x' = a x + c y + e,
    // y' = b x + d y + f.
    void setMatrix(const double m[6]);
    // The clip as rectangles in page points from the top left; none: the
    // whole page.
    struct Rect {
        double x, y, w, h;
    };
    void setClip(bool clipped, const std::vector<Rect>& rects);

    // A closed figure (x, y pairs) filled by the non-zero or even-odd rule.
    void fill(const std::vector<std::vector<double>>& contours, uint32_t argb, bool evenOdd);
    // An open or closed line of `width` logical units.
    void stroke(const std::vector<double>& points, double width, uint32_t argb, bool closed);
    // ARGB pixels onto the parallelogram that `m` maps the unit square to
    // (u right, v down) in logical units.
    void image(const uint32_t* pixels, int w, int h, const double m[6]);
    // A linear gradient over a rectangle of logical units.
    void gradient(double x, double y, double w, double h, uint32_t from, uint32_t to, double angle);
    // A glyph of `font` (its scale the units per em) whose em square the
    // text matrix `tm` maps to logical units (PDF's a b c d e f).
    void glyph(hb_font_t* font, uint32_t glyph, double unitsPerEm, const double tm[6],
               uint32_t argb);

    int width() const { return FW; }
    int height() const { return FH; }
    // The thumbnail as RGB bytes, row by row.
    std::string rgb() const;

private:
    void fillPolygons(const std::vector<std::vector<double>>& contours, uint32_t argb, bool evenOdd,
                      bool raster);
    void blend(int x, int y, uint32_t argb);
    bool inClip(int x, int y) const;
    void toRaster(double x, double y, double& rx, double& ry) const;
    int FW = 0, FH = 0, FRW = 0, FRH = 0;
    double FScale = 1; // points to raster pixels
    double FM[6] = {1, 0, 0, 1, 0, 0};
    bool FClipped = false;
    std::vector<Rect> FClip; // raster pixels
    std::vector<uint32_t> FRaster;
};

// JPEG data decoded at an eighth of its size (a thumbnail needs no more);
// false when it is no JPEG.
bool DecodeJpegSmall(const std::string& jpeg, std::vector<uint32_t>& pixels, int& w, int& h);

} // namespace kesto::pdfengine
