#include "platform/graphics/page_stream_writer.h"

#include "platform/graphics/font_file.h"
#include "platform/graphics/font_resolver.h"
#include "platform/pdfengine/wppdf.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>

namespace kesto::platform {

namespace {

// Writes records straight into the page's stream: a record's length is
// filled in when it ends, so no payload is put together apart from it.
class Out {
public:
    explicit Out(QByteArray& stream) : FBuf(stream) {}
    void begin(int kind) {
        u8(uint8_t(kind));
        FStart = FBuf.size();
        u32(0);
    }
    void end() {
        qToLittleEndian<uint32_t>(uint32_t(FBuf.size() - FStart - 4), FBuf.data() + FStart);
    }
    void u8(uint8_t v) { FBuf.append(char(v)); }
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
        FBuf.append(b);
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
        const qsizetype at = grow(n * 4);
        qToLittleEndian<uint32_t>(v, qsizetype(n), FBuf.data() + at);
    }
    void u16s(const char16_t* v, size_t n) {
        const qsizetype at = grow(n * 2);
        qToLittleEndian<uint16_t>(v, qsizetype(n), FBuf.data() + at);
    }
    void pixels(const QImage& image) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        i32(argb.width());
        i32(argb.height());
        // ARGB32 pixels are 0xAARRGGBB words: each line as it is.
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
            const qsizetype at = grow(size_t(argb.width()) * 4);
            qToLittleEndian<uint32_t>(line, argb.width(), FBuf.data() + at);
        }
    }

private:
    // Room for n more bytes at the end; where they start.
    qsizetype grow(size_t n) {
        const qsizetype at = FBuf.size();
        FBuf.resize(at + qsizetype(n));
        return at;
    }
    QByteArray& FBuf;
    qsizetype FStart = 0;
};

// The font files of the text records written last, loaded, with their
// paths as the stream spells them. The runs of a page come from a few
// fonts, mostly one after the other with the same list of files: looking
// every file up and spelling its path again was a good part of writing a
// page.
struct FontFiles {
    QStringList key;
    bool valid = false;
    std::vector<std::shared_ptr<FontFile>> files;
    std::vector<QByteArray> paths;
    // Each file's code units of the record being written, kept for the
    // next record.
    struct Units {
        std::vector<int32_t> xs;
        std::u16string text;
    };
    std::vector<Units> units;

    void choose(const QStringList& want) {
        if (valid && want == key) return;
        key = want;
        valid = true;
        files.clear();
        paths.clear();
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
};

// Text: one record per font file the characters are drawn from, each with
// the characters of that file at their own positions.
void TextRecords(Out& o, const CanvasRecord& r, FontFiles& fonts) {
    const PlacedText& t = r.placed();
    const QString& text = t.run.text;
    const bool symbol = FontResolver::isSymbolFont(t.font.name);
    fonts.choose(t.files);
    const std::vector<std::shared_ptr<FontFile>>& files = fonts.files;
    // Each file's code units, each at the start of its character.
    std::vector<FontFiles::Units>& perFile = fonts.units;
    perFile.resize(files.size());
    for (FontFiles::Units& u : perFile) {
        u.xs.clear();
        u.text.clear();
    }
    int64_t x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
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
        // With one file there is nothing to choose.
        size_t file = 0;
        for (size_t k = 0; files.size() > 1 && k < files.size(); ++k) {
            uint32_t g = 0;
            if (files[k] && files[k]->glyph(ch, g)) {
                file = k;
                break;
            }
        }
        FontFiles::Units& u = perFile[file];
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
    const double sx = t.shift.x(), sy = t.shift.y();
    const QPoint base =
        t.run.origin + QPoint(int(std::lround(sx * std::cos(a) + sy * std::sin(a))),
                              int(std::lround(-sx * std::sin(a) + sy * std::cos(a))));
    std::optional<QRect> opaque = t.run.opaqueRect;
    if (!opaque && t.backgroundMode == BackgroundMode::Opaque && t.font.orientation == 0)
        opaque = QRect(base.x(), base.y() - t.ascent, t.width, t.ascent + t.descent);
    bool first = true;
    for (size_t k = 0; k < files.size(); ++k) {
        // The first record carries the opaque rectangle and the lines, even
        // when it has no characters.
        const FontFiles::Units& u = perFile[k];
        if (u.text.empty() && !(first && (opaque || t.font.underline || t.font.strikeOut)))
            continue;
        o.begin(WPPDF_PS_TEXT);
        o.bytes(fonts.paths[k]);
        o.i32(0);
        o.i32(t.font.height);
        o.color(t.font.color);
        o.point(base);
        o.i32(t.font.orientation);
        uint8_t flags = 0;
        if (t.run.rightToLeft) flags |= WPPDF_PS_TEXT_RTL;
        if (t.run.outline) flags |= WPPDF_PS_TEXT_OUTLINE;
        if (first && opaque) flags |= WPPDF_PS_TEXT_OPAQUE;
        if (first && t.font.underline) flags |= WPPDF_PS_TEXT_UNDERLINE;
        if (first && t.font.strikeOut) flags |= WPPDF_PS_TEXT_STRIKE;
        o.u8(flags);
        o.rect(opaque.value_or(QRect()));
        o.color(t.background);
        o.pen(t.pen);
        o.u32(uint32_t(u.text.size()));
        o.i32s(u.xs.data(), u.xs.size());
        o.u16s(u.text.data(), u.text.size());
        o.end();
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

QByteArray WritePageStream(const RecordingCanvas& canvas, const QString& fallbackFont) {
    return WritePageStream(canvas.records(), canvas.deviceSize(), canvas.dpiX(), canvas.dpiY(),
                           fallbackFont);
}

QByteArray WritePageStream(const std::vector<CanvasRecord>& records, QSize size, int dpiX, int dpiY,
                           const QString& fallbackFont) {
    QByteArray stream(WPPDF_PAGESTREAM_MAGIC);
    // About what a page of text takes, so that the stream seldom moves.
    stream.reserve(qsizetype(records.size()) * 64 + 256);
    Out o(stream);
    Out& head = o;
    head.i32(size.width());
    head.i32(size.height());
    head.i32(dpiX);
    head.i32(dpiY);
    QString fallback = fallbackFont;
    if (fallback.isEmpty()) {
        const QStringList chain = FontResolver::Instance().fallbackChain(false, false);
        if (!chain.isEmpty()) fallback = chain.first();
    }
    head.str(fallback);
    FontFiles fonts;
    for (const CanvasRecord& r : records) {
        const int kind = PageStreamKind(r.op);
        if (r.op == CanvasOp::Text) {
            TextRecords(o, r, fonts);
            continue;
        }
        o.begin(kind);
        switch (r.op) {
        case CanvasOp::FillRect:
            o.rect(r.rect);
            o.color(r.color);
            break;
        case CanvasOp::Rectangle:
        case CanvasOp::Ellipse:
            o.rect(r.rect);
            o.pen(r.pen);
            o.brush(r.brush);
            break;
        case CanvasOp::Line:
            o.point(r.from);
            o.point(r.to);
            o.pen(r.pen);
            break;
        case CanvasOp::Pixel:
            o.point(r.from);
            o.color(r.color);
            break;
        case CanvasOp::Image:
            o.rect(r.rect);
            o.u8(r.smooth);
            o.pixels(r.image());
            break;
        case CanvasOp::Comment:
            o.i32(r.kind);
            o.rect(r.rect);
            o.bytes(r.bytes());
            break;
        case CanvasOp::Clip: {
            const auto& clip = r.clip();
            o.u8(clip.has_value());
            if (clip) {
                o.u32(uint32_t(clip->rectCount()));
                for (const QRect& c : *clip)
                    o.rect(c);
            } else {
                o.u32(0);
            }
            break;
        }
        case CanvasOp::Save:
        case CanvasOp::Restore:
            break;
        case CanvasOp::RoundRect:
            o.rect(r.rect);
            o.i32(r.corner.width());
            o.i32(r.corner.height());
            o.pen(r.pen);
            o.brush(r.brush);
            break;
        case CanvasOp::Polyline:
        case CanvasOp::Polygon:
            o.pen(r.pen);
            if (r.op == CanvasOp::Polygon) o.brush(r.brush);
            o.u32(uint32_t(r.points().size()));
            for (QPoint p : r.points())
                o.point(p);
            break;
        case CanvasOp::FocusRect:
        case CanvasOp::Invert:
            o.rect(r.rect);
            break;
        case CanvasOp::Transform: {
            const QTransform m = r.world() * r.mapping().transform();
            for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
                o.f64(v);
            break;
        }
        case CanvasOp::RotatedImage:
            o.point(r.from);
            o.i32(r.corner.width());
            o.i32(r.corner.height());
            o.f64(r.angle);
            o.u8(r.smooth);
            o.pixels(r.image());
            break;
        case CanvasOp::Gradient:
            o.rect(r.rect);
            o.color(r.color);
            o.color(r.color2);
            o.f64(r.angle);
            break;
        case CanvasOp::Text:
            break;
        }
        o.end();
    }
    return stream;
}

} // namespace kesto::platform
