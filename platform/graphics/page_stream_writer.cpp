#include "platform/graphics/page_stream_writer.h"

#include "platform/graphics/font_file.h"
#include "platform/graphics/font_resolver.h"
#include "platform/pdfengine/wppdf.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace kesto::platform {

namespace {

// Writes records straight into the page's stream: a record's length is
// filled in when it ends, so no payload is put together apart from it.
class Out {
public:
    explicit Out(std::string& stream) : FBuf(stream) {}
    void begin(int kind) {
        u8(uint8_t(kind));
        FStart = FBuf.size();
        u32(0);
    }
    void end() {
        qToLittleEndian<uint32_t>(uint32_t(FBuf.size() - FStart - 4), FBuf.data() + FStart);
    }
    void u8(uint8_t v) { FBuf.push_back(char(v)); }
    void u32(uint32_t v) {
        char b[4];
        qToLittleEndian<uint32_t>(v, b);
        FBuf.append(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian<uint64_t>(bits, b);
        FBuf.append(b, 8);
    }
    void bytes(const QByteArray& b) {
        u32(uint32_t(b.size()));
        FBuf.append(b.constData(), size_t(b.size()));
    }
    void str(const QString& s) { bytes(s.toUtf8()); }
    void color(const QColor& c) { u32(c.isValid() ? uint32_t(c.rgba()) : 0u); }
    void rect(const QRect& r) {
        i32(r.left());
        i32(r.top());
        i32(r.width());
        i32(r.height());
    }
    void point(QPoint p) {
        i32(p.x());
        i32(p.y());
    }
    void pen(const Pen& p) {
        color(p.color);
        i32(p.width);
        u8(uint8_t(p.style));
        u8(uint8_t(p.mode));
    }
    void brush(const Brush& b) {
        color(b.color);
        u8(uint8_t(b.style));
    }
    // n values of 32 or 16 bits, little-endian.
    void i32s(const int32_t* v, size_t n) {
        const size_t at = grow(n * 4);
        qToLittleEndian<uint32_t>(v, qsizetype(n), FBuf.data() + at);
    }
    void u16s(const char16_t* v, size_t n) {
        const size_t at = grow(n * 2);
        qToLittleEndian<uint16_t>(v, qsizetype(n), FBuf.data() + at);
    }
    void pixels(const QImage& image) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        i32(argb.width());
        i32(argb.height());
        // ARGB32 pixels are 0xAARRGGBB words: each line as it is.
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
            const size_t at = grow(size_t(argb.width()) * 4);
            qToLittleEndian<uint32_t>(line, argb.width(), FBuf.data() + at);
        }
    }

    // Room for n more bytes at the end, to be filled through the pointer
    // before anything else is written.
    char* room(size_t n) {
        const size_t at = grow(n); // may move the bytes
        return FBuf.data() + at;
    }

private:
    // Room for n more bytes at the end; where they start.
    size_t grow(size_t n) {
        const size_t at = FBuf.size();
        FBuf.resize(at + n);
        return at;
    }
    // A std::string: a QByteArray's append of a few bytes costs several
    // times as much, and a page stream is made of little else.
    std::string& FBuf;
    size_t FStart = 0;
};

// The font files of the text records, loaded, with their paths as the
// stream spells them, one list for each font of the page. The runs of a
// page come from a few fonts, mostly one after the other with the same
// list of files: looking every file up and spelling its path again was a
// good part of writing a page.
struct FontChain {
    QStringList key;
    std::vector<std::shared_ptr<FontFile>> files;
    std::vector<QByteArray> paths;
    // Which file draws a character (of the first kKnownChars), kUnknownFile
    // until asked: a page has thousands of characters and some dozens of
    // different ones.
    static constexpr char32_t kKnownChars = 0x800;
    static constexpr uint8_t kUnknownFile = 0xFF;
    std::vector<uint8_t> fileOf;
    // The same for the characters from kKnownChars on that the page has
    // (typographic quotes and dashes, the euro sign...).
    std::unordered_map<char32_t, uint8_t> fileOfOther;

    explicit FontChain(const QStringList& want) : key(want) {
        for (const QString& path : want)
            if (auto f = FontFile::Load(path)) {
                files.push_back(std::move(f));
                paths.push_back(path.toUtf8());
            }
        if (files.empty()) {
            // No file loads: the library draws with its fallback face.
            files.push_back(nullptr);
            paths.emplace_back();
        }
    }
    // fileFor(c) == 0, without a call for the characters met before.
    bool drawnByFirst(char16_t c) {
        if (files.size() == 1) return true;
        if (c < kKnownChars && !fileOf.empty() && fileOf[c] != kUnknownFile) return fileOf[c] == 0;
        return fileFor(c) == 0;
    }
    // The first file that has the character, else the first.
    size_t fileFor(char32_t ch) {
        if (files.size() == 1) return 0; // nothing to choose
        const bool known = ch < kKnownChars && files.size() < kUnknownFile;
        if (known) {
            if (fileOf.empty()) fileOf.assign(kKnownChars, kUnknownFile);
            if (fileOf[ch] != kUnknownFile) return fileOf[ch];
        } else if (files.size() < kUnknownFile) {
            if (const auto it = fileOfOther.find(ch); it != fileOfOther.end()) return it->second;
        }
        size_t file = 0;
        for (size_t k = 0; k < files.size(); ++k) {
            uint32_t g = 0;
            if (files[k] && files[k]->glyph(ch, g)) {
                file = k;
                break;
            }
        }
        if (known)
            fileOf[ch] = uint8_t(file);
        else if (files.size() < kUnknownFile)
            fileOfOther.emplace(ch, uint8_t(file));
        return file;
    }
};

struct FontFiles {
    std::vector<std::unique_ptr<FontChain>> chains;
    FontChain* current = nullptr;
    // Each file's code units of the record being written, kept for the
    // next record.
    struct Units {
        std::vector<int32_t> xs;
        std::u16string text;
    };
    std::vector<Units> units;

    FontChain& choose(const QStringList& want) {
        if (current && current->key == want) return *current;
        for (const auto& chain : chains)
            if (chain->key == want) return *(current = chain.get());
        chains.push_back(std::make_unique<FontChain>(want));
        return *(current = chains.back().get());
    }
};

// Text: one record per font file the characters are drawn from, each with
// the characters of that file at their own positions.
void TextRecords(Out& o, const PlacedText& t, FontFiles& fonts) {
    const QString& text = t.run.text;
    const bool symbol = FontResolver::isSymbolFont(t.font.name);
    FontChain& chain = fonts.choose(t.files);
    const std::vector<std::shared_ptr<FontFile>>& files = chain.files;
    // Each file's code units, each at the start of its character.
    std::vector<FontFiles::Units>& perFile = fonts.units;
    perFile.resize(files.size());
    for (FontFiles::Units& u : perFile) {
        u.xs.clear();
        u.text.clear();
    }
    // Most runs draw every character from the font's first file: their
    // code units and positions go straight into the record.
    const size_t n = size_t(text.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    bool firstFile = !symbol;
    for (size_t i = 0; firstFile && i < n; ++i)
        firstFile = !QChar::isSurrogate(units[i]) && chain.drawnByFirst(units[i]);
    int64_t x = 0;
    for (qsizetype i = 0; !firstFile && i < text.size(); ++i) {
        const int64_t start = x;
        x += i < qsizetype(t.advances.size()) ? t.advances[size_t(i)] : 0;
        const char16_t c = text[i].unicode();
        char32_t ch = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ch = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            x += i + 1 < qsizetype(t.advances.size()) ? t.advances[size_t(i + 1)] : 0;
            ++i;
        }
        if (symbol) ch = FontResolver::symbolToUnicode(t.font.name, ch);
        FontFiles::Units& u = perFile[chain.fileFor(ch)];
        if (ch > 0xFFFF) {
            u.text += QChar::highSurrogate(ch);
            u.text += QChar::lowSurrogate(ch);
            u.xs.push_back(int32_t(start));
        } else {
            u.text += char16_t(ch);
        }
        u.xs.push_back(int32_t(start));
    }
    // The baseline start: the origin moved by the alignment's shift along
    // the turned baseline.
    const double a = t.font.orientation / 10.0 * M_PI / 180.0;
    // Nearly every run is upright.
    const double cs = t.font.orientation == 0 ? 1.0 : std::cos(a),
                 sn = t.font.orientation == 0 ? 0.0 : std::sin(a);
    const double sx = t.shift.x(), sy = t.shift.y();
    const QPoint base = t.run.origin + QPoint(int(std::lround(sx * cs + sy * sn)),
                                              int(std::lround(-sx * sn + sy * cs)));
    std::optional<QRect> opaque = t.run.opaqueRect;
    if (!opaque && t.backgroundMode == BackgroundMode::Opaque && t.font.orientation == 0)
        opaque = QRect(base.x(), base.y() - t.ascent, t.width, t.ascent + t.descent);
    const QRect box = opaque.value_or(QRect());
    const auto rgba = [](const QColor& c) { return c.isValid() ? uint32_t(c.rgba()) : 0u; };
    const uint32_t colour = rgba(t.font.color), background = rgba(t.background),
                   penColour = rgba(t.pen.color);
    bool first = true;
    for (size_t k = 0; k < files.size(); ++k) {
        // The first record carries the opaque rectangle and the lines, even
        // when it has no characters.
        const FontFiles::Units& u = perFile[k];
        const size_t count = firstFile ? (k == 0 ? n : 0) : u.text.size();
        if (count == 0 && !(first && (opaque || t.font.underline || t.font.strikeOut))) continue;
        uint8_t flags = 0;
        if (t.run.rightToLeft) flags |= WPPDF_PS_TEXT_RTL;
        if (t.run.outline) flags |= WPPDF_PS_TEXT_OUTLINE;
        if (first && opaque) flags |= WPPDF_PS_TEXT_OPAQUE;
        if (first && t.font.underline) flags |= WPPDF_PS_TEXT_UNDERLINE;
        if (first && t.font.strikeOut) flags |= WPPDF_PS_TEXT_STRIKE;
        // The record as Out writes it field by field, written at once: a
        // page has hundreds of runs and this is most of its stream.
        const QByteArray& path = chain.paths[k];
        constexpr size_t kFixed = 4 + 4 + 4 + 4 + 8 + 4 + 1 + 16 + 4 + 10 + 4;
        const size_t payload = size_t(path.size()) + kFixed + count * 6;
        char* w = o.room(1 + 4 + payload);
        const auto put32 = [&w](uint32_t v) {
            qToLittleEndian<uint32_t>(v, w);
            w += 4;
        };
        *w++ = char(WPPDF_PS_TEXT);
        put32(uint32_t(payload));
        put32(uint32_t(path.size()));
        std::memcpy(w, path.constData(), size_t(path.size()));
        w += path.size();
        put32(0);
        put32(uint32_t(t.font.height));
        put32(colour);
        put32(uint32_t(base.x()));
        put32(uint32_t(base.y()));
        put32(uint32_t(t.font.orientation));
        *w++ = char(flags);
        put32(uint32_t(box.left()));
        put32(uint32_t(box.top()));
        put32(uint32_t(box.width()));
        put32(uint32_t(box.height()));
        put32(background);
        put32(penColour);
        put32(uint32_t(t.pen.width));
        *w++ = char(uint8_t(t.pen.style));
        *w++ = char(uint8_t(t.pen.mode));
        put32(uint32_t(count));
        if (firstFile) {
            // Each character at the sum of the advances before it.
            const size_t given = std::min(count, t.advances.size());
            for (size_t i = 0; i < count; ++i) {
                put32(uint32_t(int32_t(x)));
                if (i < given) x += t.advances[i];
            }
            qToLittleEndian<uint16_t>(units, qsizetype(count), w);
        } else {
            qToLittleEndian<uint32_t>(u.xs.data(), qsizetype(count), w);
            w += count * 4;
            qToLittleEndian<uint16_t>(u.text.data(), qsizetype(count), w);
        }
        first = false;
    }
}

} // namespace

int PageStreamKind(CanvasOp op) {
    switch (op) {
    case CanvasOp::FillRect:
        return WPPDF_PS_FILLRECT;
    case CanvasOp::Rectangle:
        return WPPDF_PS_RECTANGLE;
    case CanvasOp::Line:
        return WPPDF_PS_LINE;
    case CanvasOp::Pixel:
        return WPPDF_PS_PIXEL;
    case CanvasOp::Ellipse:
        return WPPDF_PS_ELLIPSE;
    case CanvasOp::Image:
        return WPPDF_PS_IMAGE;
    case CanvasOp::Comment:
        return WPPDF_PS_COMMENT;
    case CanvasOp::Text:
        return WPPDF_PS_TEXT;
    case CanvasOp::Clip:
        return WPPDF_PS_CLIP;
    case CanvasOp::Save:
        return WPPDF_PS_SAVE;
    case CanvasOp::Restore:
        return WPPDF_PS_RESTORE;
    case CanvasOp::RoundRect:
        return WPPDF_PS_ROUNDRECT;
    case CanvasOp::Polyline:
        return WPPDF_PS_POLYLINE;
    case CanvasOp::Polygon:
        return WPPDF_PS_POLYGON;
    case CanvasOp::FocusRect:
        return WPPDF_PS_FOCUSRECT;
    case CanvasOp::Invert:
        return WPPDF_PS_INVERT;
    case CanvasOp::Transform:
        return WPPDF_PS_TRANSFORM;
    case CanvasOp::RotatedImage:
        return WPPDF_PS_ROTIMAGE;
    case CanvasOp::Gradient:
        return WPPDF_PS_GRADIENT;
    }
    return -1;
}

// The page stream made record by record, in drawing order: from a
// recording, or as a canvas is drawn on.
class PageStreamBuilder {
public:
    PageStreamBuilder(QSize size, int dpiX, int dpiY, const QString& fallbackFont,
                      qsizetype expectedRecords)
        : FStream(WPPDF_PAGESTREAM_MAGIC), FOut(FStream) {
        // About what a page of text takes (a page of a school's letter is
        // some 50 KB), so that the stream seldom moves.
        FStream.reserve(size_t(expectedRecords) * 128 + 256);
        FOut.i32(size.width());
        FOut.i32(size.height());
        FOut.i32(dpiX);
        FOut.i32(dpiY);
        QString fallback = fallbackFont;
        if (fallback.isEmpty()) {
            const QStringList chain = FontResolver::Instance().fallbackChain(false, false);
            if (!chain.isEmpty()) fallback = chain.first();
        }
        FOut.str(fallback);
    }
    std::string_view stream() const { return FStream; }

    void fillRect(const QRect& r, const QColor& color) {
        FOut.begin(WPPDF_PS_FILLRECT);
        FOut.rect(r);
        FOut.color(color);
        FOut.end();
    }
    // A rectangle or an ellipse.
    void figure(CanvasOp op, const QRect& r, const Pen& pen, const Brush& brush) {
        FOut.begin(PageStreamKind(op));
        FOut.rect(r);
        FOut.pen(pen);
        FOut.brush(brush);
        FOut.end();
    }
    void line(QPoint from, QPoint to, const Pen& pen) {
        FOut.begin(WPPDF_PS_LINE);
        FOut.point(from);
        FOut.point(to);
        FOut.pen(pen);
        FOut.end();
    }
    void pixel(QPoint p, const QColor& color) {
        FOut.begin(WPPDF_PS_PIXEL);
        FOut.point(p);
        FOut.color(color);
        FOut.end();
    }
    void image(const QRect& r, bool smooth, const QImage& image) {
        FOut.begin(WPPDF_PS_IMAGE);
        FOut.rect(r);
        FOut.u8(smooth);
        FOut.pixels(image);
        FOut.end();
    }
    void comment(int kind, const QRect& r, const QByteArray& bytes) {
        FOut.begin(WPPDF_PS_COMMENT);
        FOut.i32(kind);
        FOut.rect(r);
        FOut.bytes(bytes);
        FOut.end();
    }
    void text(const PlacedText& t) { TextRecords(FOut, t, FFonts); }
    void clip(const std::optional<QRegion>& clip) {
        FOut.begin(WPPDF_PS_CLIP);
        FOut.u8(clip.has_value());
        if (clip) {
            FOut.u32(uint32_t(clip->rectCount()));
            for (const QRect& c : *clip)
                FOut.rect(c);
        } else {
            FOut.u32(0);
        }
        FOut.end();
    }
    // Save, restore, focus rectangle, inversion: the kind and what it has.
    void mark(CanvasOp op, const QRect& r = QRect()) {
        FOut.begin(PageStreamKind(op));
        if (op == CanvasOp::FocusRect || op == CanvasOp::Invert) FOut.rect(r);
        FOut.end();
    }
    void roundRect(const QRect& r, QSize corner, const Pen& pen, const Brush& brush) {
        FOut.begin(WPPDF_PS_ROUNDRECT);
        FOut.rect(r);
        FOut.i32(corner.width());
        FOut.i32(corner.height());
        FOut.pen(pen);
        FOut.brush(brush);
        FOut.end();
    }
    void poly(CanvasOp op, const std::vector<QPoint>& points, const Pen& pen, const Brush& brush) {
        FOut.begin(PageStreamKind(op));
        FOut.pen(pen);
        if (op == CanvasOp::Polygon) FOut.brush(brush);
        FOut.u32(uint32_t(points.size()));
        for (QPoint p : points)
            FOut.point(p);
        FOut.end();
    }
    // The transform in force: world transform and mapping together.
    void transform(const QTransform& m) {
        FOut.begin(WPPDF_PS_TRANSFORM);
        for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
            FOut.f64(v);
        FOut.end();
    }
    void rotatedImage(QPoint centre, QSize size, double angle, bool smooth, const QImage& image) {
        FOut.begin(WPPDF_PS_ROTIMAGE);
        FOut.point(centre);
        FOut.i32(size.width());
        FOut.i32(size.height());
        FOut.f64(angle);
        FOut.u8(smooth);
        FOut.pixels(image);
        FOut.end();
    }
    void gradient(const QRect& r, const QColor& from, const QColor& to, double angle) {
        FOut.begin(WPPDF_PS_GRADIENT);
        FOut.rect(r);
        FOut.color(from);
        FOut.color(to);
        FOut.f64(angle);
        FOut.end();
    }

private:
    std::string FStream;
    Out FOut;
    FontFiles FFonts;
};

QByteArray WritePageStream(const RecordingCanvas& canvas, const QString& fallbackFont) {
    return WritePageStream(canvas.records(), canvas.deviceSize(), canvas.dpiX(), canvas.dpiY(),
                           fallbackFont);
}

QByteArray WritePageStream(const std::vector<CanvasRecord>& records, QSize size, int dpiX, int dpiY,
                           const QString& fallbackFont) {
    PageStreamBuilder b(size, dpiX, dpiY, fallbackFont, qsizetype(records.size()));
    for (const CanvasRecord& r : records) {
        switch (r.op) {
        case CanvasOp::FillRect:
            b.fillRect(r.rect, r.color);
            break;
        case CanvasOp::Rectangle:
        case CanvasOp::Ellipse:
            b.figure(r.op, r.rect, r.pen, r.brush);
            break;
        case CanvasOp::Line:
            b.line(r.from, r.to, r.pen);
            break;
        case CanvasOp::Pixel:
            b.pixel(r.from, r.color);
            break;
        case CanvasOp::Image:
            b.image(r.rect, r.smooth, r.image());
            break;
        case CanvasOp::Comment:
            b.comment(r.kind, r.rect, r.bytes());
            break;
        case CanvasOp::Text:
            b.text(r.placed());
            break;
        case CanvasOp::Clip:
            b.clip(r.clip());
            break;
        case CanvasOp::Save:
        case CanvasOp::Restore:
        case CanvasOp::FocusRect:
        case CanvasOp::Invert:
            b.mark(r.op, r.rect);
            break;
        case CanvasOp::RoundRect:
            b.roundRect(r.rect, r.corner, r.pen, r.brush);
            break;
        case CanvasOp::Polyline:
        case CanvasOp::Polygon:
            b.poly(r.op, r.points(), r.pen, r.brush);
            break;
        case CanvasOp::Transform:
            b.transform(r.world() * r.mapping().transform());
            break;
        case CanvasOp::RotatedImage:
            b.rotatedImage(r.from, r.corner, r.angle, r.smooth, r.image());
            break;
        case CanvasOp::Gradient:
            b.gradient(r.rect, r.color, r.color2, r.angle);
            break;
        }
    }
    const std::string_view stream = b.stream();
    return QByteArray(stream.data(), qsizetype(stream.size()));
}

PageStreamCanvas::PageStreamCanvas(QSize deviceSize, int dpiX, int dpiY, CanvasOutput output,
                                   const QString& fallbackFont)
    : Canvas(deviceSize, dpiX, dpiY),
      FBuilder(std::make_unique<PageStreamBuilder>(deviceSize, this->dpiX(), this->dpiY(),
                                                   fallbackFont, kExpectedRecords)) {
    setOutput(output);
}

PageStreamCanvas::~PageStreamCanvas() = default;

std::string_view PageStreamCanvas::stream() const {
    return FBuilder->stream();
}

void PageStreamCanvas::doFillRect(const QRect& r, const QColor& color) {
    FBuilder->fillRect(r, color);
}
void PageStreamCanvas::doRectangle(const QRect& r, const Pen& pen, const Brush& brush) {
    FBuilder->figure(CanvasOp::Rectangle, r, pen, brush);
}
void PageStreamCanvas::doLine(QPoint from, QPoint to, const Pen& pen) {
    FBuilder->line(from, to, pen);
}
void PageStreamCanvas::doPixel(QPoint p, const QColor& color) {
    FBuilder->pixel(p, color);
}
void PageStreamCanvas::doEllipse(const QRect& r, const Pen& pen, const Brush& brush) {
    FBuilder->figure(CanvasOp::Ellipse, r, pen, brush);
}
void PageStreamCanvas::doImage(const QRect& target, const QImage& image, const QRect& source) {
    FBuilder->image(target, smoothImages(), source == image.rect() ? image : image.copy(source));
}
void PageStreamCanvas::doComment(int kind, const QRect& r, const QByteArray& bytes) {
    FBuilder->comment(kind, r, bytes);
}
void PageStreamCanvas::doText(PlacedText text) {
    FBuilder->text(text);
}
void PageStreamCanvas::doRoundRect(const QRect& r, QSize corner, const Pen& pen,
                                   const Brush& brush) {
    FBuilder->roundRect(r, corner, pen, brush);
}
void PageStreamCanvas::doPolyline(const std::vector<QPoint>& points, const Pen& pen) {
    FBuilder->poly(CanvasOp::Polyline, points, pen, Brush());
}
void PageStreamCanvas::doPolygon(const std::vector<QPoint>& points, const Pen& pen,
                                 const Brush& brush) {
    FBuilder->poly(CanvasOp::Polygon, points, pen, brush);
}
void PageStreamCanvas::doFocusRect(const QRect& r) {
    FBuilder->mark(CanvasOp::FocusRect, r);
}
void PageStreamCanvas::doInvert(const QRect& r) {
    FBuilder->mark(CanvasOp::Invert, r);
}
void PageStreamCanvas::doRotatedImage(QPoint centre, QSize size, const QImage& image,
                                      double angle) {
    FBuilder->rotatedImage(centre, size, angle, smoothImages(), image);
}
void PageStreamCanvas::doGradient(const QRect& r, const QColor& from, const QColor& to,
                                  double angle) {
    FBuilder->gradient(r, from, to, angle);
}
void PageStreamCanvas::clipChanged(const std::optional<QRegion>& clip) {
    FBuilder->clip(clip);
}
void PageStreamCanvas::transformChanged() {
    FBuilder->transform(worldTransform() * mapping().transform());
}
void PageStreamCanvas::stateSaved() {
    FBuilder->mark(CanvasOp::Save);
}
void PageStreamCanvas::stateRestored() {
    FBuilder->mark(CanvasOp::Restore);
}

} // namespace kesto::platform
