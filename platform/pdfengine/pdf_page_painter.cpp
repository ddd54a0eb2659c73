// Turning a page stream into content: every record becomes PDF operators in
// the page's (or form's) content. The content works in the page stream's
// device pixels, y downwards: the page's base matrix maps them onto points.
// A group "q ... Q" holds the clip (in device pixels) and the current
// transform; it is closed and opened again whenever one of them changes.
#include "platform/pdfengine/pdf_document.h"
#include "platform/pdfengine/pdf_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kesto::pdfengine {

namespace {

constexpr double kKappa = 0.5522847498;

double Channel(uint32_t argb, int shift, bool compose) {
    const double alpha = compose ? double((argb >> 24) & 0xFF) / 255.0 : 1.0;
    const double c = double((argb >> shift) & 0xFF) / 255.0;
    // Composed: a partly transparent colour put onto white paper.
    return c * alpha + (1.0 - alpha);
}

std::string Rgb(uint32_t argb, bool compose = true) {
    return Num(Channel(argb, 16, compose)) + ' ' + Num(Channel(argb, 8, compose)) + ' ' +
           Num(Channel(argb, 0, compose));
}

bool Invisible(uint32_t argb) {
    return (argb >> 24) == 0;
}

// A further record of the same run: its characters from
// another font file, at the same baseline start; only the first record
// carries the background and the lines.
bool SameRun(const PsRecord& first, const PsRecord& r) {
    return r.kind == WPPDF_PS_TEXT &&
           (r.flags & WPPDF_PS_TEXT_RTL) == (first.flags & WPPDF_PS_TEXT_RTL) &&
           !(r.flags & (WPPDF_PS_TEXT_OPAQUE | WPPDF_PS_TEXT_UNDERLINE | WPPDF_PS_TEXT_STRIKE)) &&
           r.x1 == first.x1 && r.y1 == first.y1 && r.orientation == first.orientation &&
           r.pixelSize == first.pixelSize && r.color == first.color &&
           (r.flags & WPPDF_PS_TEXT_OUTLINE) == (first.flags & WPPDF_PS_TEXT_OUTLINE);
}

// A run drawn after `first` on the same line, from its own start, that
// can join first's text object: left to right, upright, of the same size
// and kind, without a background of its own (that goes under the text
// before it). Its colour and lines may differ.
bool SameLine(const PsRecord& first, const PsRecord& r) {
    constexpr uint8_t kApart = WPPDF_PS_TEXT_RTL | WPPDF_PS_TEXT_OUTLINE | WPPDF_PS_TEXT_OPAQUE;
    return r.kind == WPPDF_PS_TEXT && !(first.flags & kApart) && !(r.flags & kApart) &&
           first.orientation == 0 && r.orientation == 0 && r.y1 == first.y1 &&
           r.pixelSize == first.pixelSize;
}

} // namespace

int32_t Document::drawPageStream(const void* data, size_t size, const PDFCommandRecord* cmd) {
    if (!FPageOpen && !FForm) {
        report(WPPDF_ERR_ORDER, "A page stream needs an open page");
        return -1;
    }
    PageStream& page = FReadPage;
    if (!ReadPageStream(data, size, page) || page.xres <= 0 || page.yres <= 0) {
        FPageFailed = true;
        report(WPPDF_ERR_PAGESTREAM, "The page stream is damaged; the page is left empty");
        return -1;
    }
    if (!page.fallbackFont.empty()) FFallbackFont = page.fallbackFont;
    Content& c = content();
    // Placement in device units of the page; by default the whole page.
    double x = 0, y = 0, w = 0, h = 0;
    if (cmd && (cmd->w > 0 && cmd->h > 0)) {
        x = cmd->x * 72.0 / c.xres;
        y = cmd->y * 72.0 / c.yres;
        w = cmd->w * 72.0 / c.xres;
        h = cmd->h * 72.0 / c.yres;
    } else {
        w = page.width > 0 ? page.width * 72.0 / page.xres : c.width;
        h = page.height > 0 ? page.height * 72.0 / page.yres : c.height;
    }
    paint(page, x, y, w, h);
    return 0;
}

void Document::paint(const PageStream& page, double x, double y, double w, double h) {
    Content& c = content();
    // Device pixels of the stream onto the rectangle (points, from the top
    // left) of the page.
    const double sx = page.width > 0 ? w / page.width : 72.0 / page.xres;
    const double sy = page.height > 0 ? h / page.height : 72.0 / page.yres;
    FScaleX = sx;
    FScaleY = sy;
    FOffX = x;
    FOffY = y;
    FSavedClips.clear();
    c.ops += "q " + Factor(sx) + " 0 0 " + Factor(-sy) + ' ' + Num(x) + ' ' + Num(c.height - y) +
             " cm\nq\n";
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(FMatrix, identity, sizeof FMatrix);
    FHasClip = false;
    FClip.clear();
    FFillAlpha = FStrokeAlpha = 255;
    forgetDrawingState();
    thumbnailState();
    for (size_t i = 0; i < page.records.size(); ++i) {
        const PsRecord& r = page.records[i];
        if (r.kind == WPPDF_PS_TEXT) {
            // A run comes as one record per font file. A right-to-left run
            // is reordered and shaped whole; a left-to-right one is drawn
            // whole, so its background and lines span all its characters.
            const size_t n = page.records.size();
            size_t end = i + 1;
            while (end < n && SameRun(r, page.records[end]))
                ++end;
            if (r.flags & WPPDF_PS_TEXT_RTL) {
                paintRightToLeft(page, i, end);
                i = end - 1;
                continue;
            }
            // The words of a line come as runs of their own; one text
            // object holds them all, placed by adjustments instead of a
            // font and matrix again for every word.
            std::vector<RecordRange>& runs = FLineRuns;
            runs.assign(1, RecordRange{i, end});
            while (end < n && SameLine(r, page.records[end])) {
                size_t next = end + 1;
                while (next < n && SameRun(page.records[end], page.records[next]))
                    ++next;
                runs.emplace_back(end, next);
                end = next;
            }
            paintText(page, runs);
            i = end - 1;
            continue;
        }
        // What draws ends the line's text of an untagged page.
        if (r.kind != WPPDF_PS_COMMENT && r.kind != WPPDF_PS_CLIP && r.kind != WPPDF_PS_SAVE &&
            r.kind != WPPDF_PS_RESTORE)
            markUntaggedDrawing();
        paintRecord(page, r);
        thumbnailRecord(r);
    }
    closeAutoMark();
    c.ops += "Q\nQ\n";
    FFillAlpha = FStrokeAlpha = 255;
    forgetDrawingState();
    if (Thumbnail* t = thumbnail()) {
        // What is drawn outside page streams is placed in points.
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        t->setMatrix(identity);
        t->setClip(false, {});
    }
}

Document::Box Document::pageBox(double left, double top, double right, double bottom) const {
    const double height = FForm ? FForm->height : FPage.height;
    const double* m = FMatrix;
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom},
                               std::pair{right, bottom}}) {
        // Logical units to device pixels, then onto points from the
        // page's bottom left.
        const double dx = m[0] * x + m[2] * y + m[4], dy = m[1] * x + m[3] * y + m[5];
        const double px = FOffX + dx * FScaleX, py = height - (FOffY + dy * FScaleY);
        b.x0 = std::min(b.x0, px);
        b.x1 = std::max(b.x1, px);
        b.y0 = std::min(b.y0, py);
        b.y1 = std::max(b.y1, py);
    }
    return b;
}

void Document::beginGroup() {
    Content& c = content();
    c.ops += "Q\nq\n";
    // The group starts from the state outside it: opaque, and colours and
    // lines as they were before the page stream.
    FFillAlpha = FStrokeAlpha = 255;
    forgetDrawingState();
    thumbnailState();
    if (FHasClip) {
        for (const PsRect& r : FClip)
            c.ops += Int(r.x) + ' ' + Int(r.y) + ' ' + Int(r.w) + ' ' + Int(r.h) + " re\n";
        if (FClip.empty()) c.ops += "0 0 0 0 re\n";
        c.ops += "W n\n";
    }
    const bool identity = FMatrix[0] == 1 && FMatrix[1] == 0 && FMatrix[2] == 0 &&
                          FMatrix[3] == 1 && FMatrix[4] == 0 && FMatrix[5] == 0;
    if (!identity)
        c.ops += Factor(FMatrix[0]) + ' ' + Factor(FMatrix[1]) + ' ' + Factor(FMatrix[2]) + ' ' +
                 Factor(FMatrix[3]) + ' ' + Num(FMatrix[4]) + ' ' + Num(FMatrix[5]) + " cm\n";
}

void Document::setColor(uint32_t argb, bool stroke) {
    // PDF/A-1 allows no transparency: there a half-transparent colour is
    // put onto white; elsewhere it is the colour with its alpha.
    const bool compose = noTransparency();
    // Set only when it changes: runs of text mostly share their colour.
    std::string colour = Rgb(argb, compose);
    std::string& current = stroke ? FStrokeColor : FFillColor;
    if (colour != current) {
        content().ops += colour + (stroke ? " RG\n" : " rg\n");
        current = std::move(colour);
    }
    setAlpha(compose ? 255 : argb >> 24, stroke);
}

void Document::setAlpha(uint32_t alpha, bool stroke) {
    uint32_t& current = stroke ? FStrokeAlpha : FFillAlpha;
    if (alpha == current) return;
    current = alpha;
    const uint32_t key = alpha * 2 + (stroke ? 1 : 0);
    auto it = FAlphaStates.find(key);
    if (it == FAlphaStates.end()) {
        const std::string value = Num(alpha / 255.0);
        const int object = FStore.add(std::string("<< /Type /ExtGState ") +
                                      (stroke ? "/CA " : "/ca ") + value + " >>");
        it = FAlphaStates.emplace(key, object).first;
    }
    const std::string name = std::string(stroke ? "GSs" : "GSf") + Int(alpha);
    content().extGStates[name] = it->second;
    content().ops += Name(name) + " gs\n";
}

bool Document::setPen(const PsPen& pen) {
    if (pen.style == 3 || Invisible(pen.color)) return false;
    Content& c = content();
    // A pen of width 0 is one device pixel wide whatever the transform.
    double width = pen.width;
    if (width <= 0) {
        const double det = std::fabs(FMatrix[0] * FMatrix[3] - FMatrix[1] * FMatrix[2]);
        width = det > 1e-9 ? 1.0 / std::sqrt(det) : 1.0;
    }
    setColor(pen.color, true);
    std::string line = Num(width) + " w ";
    const double u = width;
    switch (pen.style) {
    case 1:
        line += "[" + Num(u) + ' ' + Num(u) + "] 0 d\n";
        break;
    case 2:
        line += "[" + Num(3 * u) + ' ' + Num(u) + "] 0 d\n";
        break;
    case 4:
        line += "[" + Num(3 * u) + ' ' + Num(u) + ' ' + Num(u) + ' ' + Num(u) + "] 0 d\n";
        break;
    case 5:
        line += "[" + Num(3 * u) + ' ' + Num(u) + ' ' + Num(u) + ' ' + Num(u) + ' ' + Num(u) + ' ' +
                Num(u) + "] 0 d\n";
        break;
    default:
        line += "[] 0 d\n";
    }
    if (line != FLineState) {
        c.ops += line;
        FLineState = std::move(line);
    }
    return true;
}

void Document::pathRect(double x, double y, double w, double h) {
    content().ops += Num(x) + ' ' + Num(y) + ' ' + Num(w) + ' ' + Num(h) + " re\n";
}

void Document::pathEllipse(double x, double y, double w, double h) {
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    const double kx = rx * kKappa, ky = ry * kKappa;
    std::string& o = content().ops;
    o += Num(cx + rx) + ' ' + Num(cy) + " m\n";
    o += Num(cx + rx) + ' ' + Num(cy + ky) + ' ' + Num(cx + kx) + ' ' + Num(cy + ry) + ' ' +
         Num(cx) + ' ' + Num(cy + ry) + " c\n";
    o += Num(cx - kx) + ' ' + Num(cy + ry) + ' ' + Num(cx - rx) + ' ' + Num(cy + ky) + ' ' +
         Num(cx - rx) + ' ' + Num(cy) + " c\n";
    o += Num(cx - rx) + ' ' + Num(cy - ky) + ' ' + Num(cx - kx) + ' ' + Num(cy - ry) + ' ' +
         Num(cx) + ' ' + Num(cy - ry) + " c\n";
    o += Num(cx + kx) + ' ' + Num(cy - ry) + ' ' + Num(cx + rx) + ' ' + Num(cy - ky) + ' ' +
         Num(cx + rx) + ' ' + Num(cy) + " c h\n";
}

std::string Document::imageName(int object) {
    auto it = FImageNames.find(object);
    if (it != FImageNames.end()) return it->second;
    const std::string name = "Im" + Int(object);
    FImageNames[object] = name;
    return name;
}

void Document::placeImage(const std::string& name, int object) {
    content().xobjects[name] = object;
}

void Document::paintRecord(const PageStream& page, const PsRecord& r) {
    Content& c = content();
    std::string& o = c.ops;
    switch (r.kind) {
    case WPPDF_PS_FILLRECT:
        if (Invisible(r.color)) break;
        setColor(r.color, false);
        pathRect(r.rect.x, r.rect.y, r.rect.w, r.rect.h);
        o += "f\n";
        break;
    case WPPDF_PS_RECTANGLE:
    case WPPDF_PS_ELLIPSE:
    case WPPDF_PS_ROUNDRECT: {
        const bool fill = r.brush.style == 0 && !Invisible(r.brush.color);
        for (int pass = 0; pass < 2; ++pass) {
            double inset = 0;
            if (pass == 0) {
                if (!fill) continue;
                setColor(r.brush.color, false);
            } else {
                if (!setPen(r.pen)) continue;
                // The outline lies inside the figure.
                inset = std::max(0.5, r.pen.width / 2.0);
            }
            const double x = r.rect.x + inset, y = r.rect.y + inset;
            const double w = r.rect.w - 2 * inset, h = r.rect.h - 2 * inset;
            if (r.kind == WPPDF_PS_RECTANGLE) {
                pathRect(x, y, w, h);
            } else if (r.kind == WPPDF_PS_ELLIPSE) {
                pathEllipse(x, y, w, h);
            } else {
                const double rx = std::min(w / 2, r.x2 / 2.0), ry = std::min(h / 2, r.y2 / 2.0);
                const double kx = rx * kKappa, ky = ry * kKappa;
                o += Num(x + rx) + ' ' + Num(y) + " m " + Num(x + w - rx) + ' ' + Num(y) + " l\n";
                o += Num(x + w - rx + kx) + ' ' + Num(y) + ' ' + Num(x + w) + ' ' +
                     Num(y + ry - ky) + ' ' + Num(x + w) + ' ' + Num(y + ry) + " c " + Num(x + w) +
                     ' ' + Num(y + h - ry) + " l\n";
                o += Num(x + w) + ' ' + Num(y + h - ry + ky) + ' ' + Num(x + w - rx + kx) + ' ' +
                     Num(y + h) + ' ' + Num(x + w - rx) + ' ' + Num(y + h) + " c " + Num(x + rx) +
                     ' ' + Num(y + h) + " l\n";
                o += Num(x + rx - kx) + ' ' + Num(y + h) + ' ' + Num(x) + ' ' +
                     Num(y + h - ry + ky) + ' ' + Num(x) + ' ' + Num(y + h - ry) + " c " + Num(x) +
                     ' ' + Num(y + ry) + " l\n";
                o += Num(x) + ' ' + Num(y + ry - ky) + ' ' + Num(x + rx - kx) + ' ' + Num(y) + ' ' +
                     Num(x + rx) + ' ' + Num(y) + " c h\n";
            }
            o += pass == 0 ? "f\n" : "S\n";
        }
        break;
    }
    case WPPDF_PS_LINE: {
        if (!setPen(r.pen)) break;
        // Thin lines go through the pixel centres.
        const double off = r.pen.width <= 1 ? 0.5 : 0;
        o += Num(r.x1 + off) + ' ' + Num(r.y1 + off) + " m " + Num(r.x2 + off) + ' ' +
             Num(r.y2 + off) + " l S\n";
        break;
    }
    case WPPDF_PS_PIXEL:
        if (Invisible(r.color)) break;
        setColor(r.color, false);
        pathRect(r.x1, r.y1, 1, 1);
        o += "f\n";
        break;
    case WPPDF_PS_POLYLINE:
    case WPPDF_PS_POLYGON: {
        if (r.points.size() < 4) break;
        const bool polygon = r.kind == WPPDF_PS_POLYGON;
        const bool fill = polygon && r.brush.style == 0 && !Invisible(r.brush.color);
        if (fill) setColor(r.brush.color, false);
        const bool stroke = setPen(r.pen);
        if (!fill && !stroke) break;
        const double off = (!polygon && r.pen.width <= 1) ? 0.5 : 0;
        for (size_t i = 0; i + 1 < r.points.size(); i += 2)
            o += Num(r.points[i] + off) + ' ' + Num(r.points[i + 1] + off) +
                 (i == 0 ? " m\n" : " l\n");
        if (polygon) o += "h ";
        // Polygons fill by the alternate rule, as the device does by default.
        o += fill ? (stroke ? "B*\n" : "f*\n") : "S\n";
        break;
    }
    case WPPDF_PS_IMAGE: {
        const int object = addArgbImage(r.pixels.data(), r.iw, r.ih);
        if (object <= 0) break;
        opaqueFill();
        const std::string name = imageName(object);
        placeImage(name, object);
        o += "q " + Num(r.rect.w) + " 0 0 " + Num(-r.rect.h) + ' ' + Num(r.rect.x) + ' ' +
             Num(r.rect.y + r.rect.h) + " cm " + Name(name) + " Do Q\n";
        break;
    }
    case WPPDF_PS_ROTIMAGE: {
        const int object = addArgbImage(r.pixels.data(), r.iw, r.ih);
        if (object <= 0) break;
        opaqueFill();
        const std::string name = imageName(object);
        placeImage(name, object);
        const double a = r.angle * M_PI / 180.0, cs = std::cos(a), sn = std::sin(a);
        o += "q 1 0 0 1 " + Num(r.x1) + ' ' + Num(r.y1) + " cm " + Num(cs) + ' ' + Num(sn) + ' ' +
             Num(-sn) + ' ' + Num(cs) + " 0 0 cm " + Num(r.x2) + " 0 0 " + Num(-r.y2) + ' ' +
             Num(-r.x2 / 2.0) + ' ' + Num(r.y2 / 2.0) + " cm " + Name(name) + " Do Q\n";
        break;
    }
    case WPPDF_PS_GRADIENT: {
        const double a = r.angle * M_PI / 180.0, dx = std::cos(a), dy = std::sin(a);
        const double cx = r.rect.x + r.rect.w / 2.0, cy = r.rect.y + r.rect.h / 2.0;
        const double half = std::fabs(r.rect.w / 2.0 * dx) + std::fabs(r.rect.h / 2.0 * dy);
        const std::string c0 = Rgb(r.color), c1 = Rgb(r.color2);
        const int shading =
            FStore.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + Num(cx - dx * half) +
                       ' ' + Num(cy - dy * half) + ' ' + Num(cx + dx * half) + ' ' +
                       Num(cy + dy * half) + "] /Function << /FunctionType 2 /Domain [0 1] /C0 [" +
                       c0 + "] /C1 [" + c1 + "] /N 1 >> /Extend [true true] >>");
        const std::string name = "Sh" + Int(++FShadings);
        c.shadings[name] = shading;
        opaqueFill();
        o += "q ";
        pathRect(r.rect.x, r.rect.y, r.rect.w, r.rect.h);
        o += "W n " + Name(name) + " sh Q\n";
        break;
    }
    case WPPDF_PS_TEXT:
        // Drawn by runs (paint).
        break;
    case WPPDF_PS_COMMENT:
        paintComment(r);
        break;
    case WPPDF_PS_CLIP:
        FHasClip = r.hasClip;
        FClip = r.clip;
        beginGroup();
        break;
    case WPPDF_PS_TRANSFORM:
        std::memcpy(FMatrix, r.m, sizeof FMatrix);
        beginGroup();
        break;
    default:
        // Save and restore come with the clip and transform records that
        // follow them; focus rectangles and inversions have no place on
        // paper.
        break;
    }
}

} // namespace kesto::pdfengine
