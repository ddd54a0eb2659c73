/*
 * Recognises two kinds of metafile from their raw bytes, works out their size in hundredths of a
 * millimetre and in pixels at 96 per inch, and tells whether their records draw shapes or text.
 * The record walk starts by parsing the header, because the kind found there decides how records
 * are measured and where the first one lies. Parsing keeps no state between calls and works on a
 * byte view it doesn't own. The placeholder functions are separate from it and only paint a
 * crossed box.
 */
#include "engine/layout/metafile.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr int kEmfHeaderMinSize = 88;
constexpr int kHundredthMMPerInch = 2540;
constexpr int ScreenPixelsPerInch = 96;
constexpr QRgb kPlaceholderColor = 0xFF808080;

// Like the three readers below, this does no bounds check, so the caller must first prove that the
// bytes from the offset on exist. The data needs no alignment.
uint32_t U32(QByteArrayView d, qsizetype at) {
    return qFromLittleEndian<uint32_t>(d.data() + at);
}
int32_t I32(QByteArrayView d, qsizetype at) {
    return qFromLittleEndian<int32_t>(d.data() + at);
}
uint16_t U16(QByteArrayView d, qsizetype at) {
    return qFromLittleEndian<uint16_t>(d.data() + at);
}
int16_t I16(QByteArrayView d, qsizetype at) {
    return qFromLittleEndian<int16_t>(d.data() + at);
}

// Enhanced records that draw: poly-Bézier, polygon, polyline and poly-
// polygon records with their 16-bit variants, angle arc, ellipse,
// rectangle, round rectangle, arc, chord, pie and the text records.
bool IsEnhancedDrawingRecord(uint32_t type) {
    return (type >= 2 && type <= 8) || (type >= 41 && type <= 47) || (type >= 83 && type <= 92) ||
           type == 96 || type == 97 || type == 108;
}

// The same kinds of records in a Windows metafile, by function number.
bool IsWindowsDrawingRecord(uint16_t function) {
    switch (function) {
    case 0x0213: // line to
    case 0x0324: // polygon
    case 0x0325: // polyline
    case 0x0538: // poly-polygon
    case 0x0817: // arc
    case 0x0830: // chord
    case 0x081A: // pie
    case 0x0418: // ellipse
    case 0x041B: // rectangle
    case 0x061C: // round rectangle
    case 0x0521: // text out
    case 0x0A32: // extended text out
        return true;
    default:
        return false;
    }
}

// Frames may be stored with their edges swapped, so the sign is dropped. The difference of two
// 32-bit edges can exceed 32 bits, hence the 64-bit input and the cap at INT32_MAX.
int32_t Positive(int64_t v) {
    return int32_t(std::clamp<int64_t>(std::llabs(v), 0, INT32_MAX));
}

} // namespace

// On false the header holds its default values, since every rejection comes before the first field
// is set.
bool ReadMetafileHeader(QByteArrayView d, MetafileHeader& header) {
    header = MetafileHeader{};
    // The length test must stay first: it makes the reads up to offset 43 valid.
    if (d.size() >= kEmfHeaderMinSize && U32(d, 0) == kEmrHeader && U32(d, 40) == kEmfSignature) {
        const uint32_t size = U32(d, 4);
        if (size < uint32_t(kEmfHeaderMinSize) || size > uint32_t(d.size())) return false;
        // The frame is inclusive, in 0.01 mm.
        header.Kind = MetafileKind::Enhanced;
        header.MMWidth = Positive(int64_t(I32(d, 32)) - I32(d, 24));
        header.MMHeight = Positive(int64_t(I32(d, 36)) - I32(d, 28));
        // A frame 5080 wide is two inches, giving 5080 * 96 / 2540 = 192 pixels.
        header.Width =
            kesto::platform::MulDiv(header.MMWidth, ScreenPixelsPerInch, kHundredthMMPerInch);
        header.Height =
            kesto::platform::MulDiv(header.MMHeight, ScreenPixelsPerInch, kHundredthMMPerInch);
        return true;
    }
    if (d.size() >= kPlaceableHeaderSize + kWmfHeaderSize && U32(d, 0) == kPlaceableKey) {
        const int inch = U16(d, 14);
        // The units per inch are the divisor below, so zero can't be accepted.
        if (inch == 0) return false;
        const int64_t w = int64_t(I16(d, 10)) - I16(d, 6);
        const int64_t h = int64_t(I16(d, 12)) - I16(d, 8);
        header.Kind = MetafileKind::Placeable;
        // With 1440 units per inch, a box 2880 units wide gives 2880 * 2540 / 1440 = 5080 here and
        // 192 pixels below.
        header.MMWidth = Positive(w * kHundredthMMPerInch / inch);
        header.MMHeight = Positive(h * kHundredthMMPerInch / inch);
        header.Width = Positive(w * ScreenPixelsPerInch / inch);
        header.Height = Positive(h * ScreenPixelsPerInch / inch);
        return true;
    }
    return false;
}

// Stops at the first drawing record, so damage after it goes unnoticed. RasterOnly means the end
// record was reached without meeting one, which also holds for a file that draws nothing.
MetafileContents WalkMetafileRecords(QByteArrayView d) {
    MetafileHeader header;
    if (!ReadMetafileHeader(d, header)) return MetafileContents::Damaged;
    if (header.Kind == MetafileKind::Enhanced) {
        qsizetype at = 0;
        while (at + 8 <= d.size()) {
            const uint32_t type = U32(d, at);
            const uint32_t size = U32(d, at + 4);
            // Sizes here are in bytes and include the 8-byte prefix. The lower bound also
            // guarantees that the loop advances.
            if (size < 8 || size % 4 != 0 || size > uint64_t(d.size() - at))
                return MetafileContents::Damaged;
            if (IsEnhancedDrawingRecord(type)) return MetafileContents::Drawing;
            at += qsizetype(size);
            if (type == 14) return MetafileContents::RasterOnly; // end of file
        }
        return MetafileContents::Damaged; // no end record
    }
    // Windows metafile: the standard header after the placeable one,
    // then records counted in 16-bit words.
    qsizetype at = kPlaceableHeaderSize;
    // The header check above already ensured that these bytes exist.
    const uint16_t headerWords = U16(d, at + 2);
    if (headerWords < kWmfHeaderSize / 2) return MetafileContents::Damaged;
    at += qsizetype(headerWords) * 2;
    while (at + 6 <= d.size()) {
        // Widened before doubling so that a huge word count can't wrap round to a small size. A
        // count of 3 gives 6 bytes, the smallest record: a 4-byte size and a 2-byte function
        // number.
        const uint64_t bytes = uint64_t(U32(d, at)) * 2;
        const uint16_t function = U16(d, at + 4);
        if (bytes < 6 || bytes > uint64_t(d.size() - at)) return MetafileContents::Damaged;
        if (function == 0) return MetafileContents::RasterOnly; // end of file
        if (IsWindowsDrawingRecord(function)) return MetafileContents::Drawing;
        at += qsizetype(bytes);
    }
    return MetafileContents::Damaged;
}

void DrawMetafilePlaceholder(Canvas& canvas, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    canvas.save();
    canvas.setPen(Pen{QColor::fromRgba(kPlaceholderColor), 0, PenStyle::Solid});
    canvas.setBrush(Brush{Qt::white, BrushStyle::Clear});
    canvas.rectangle(r);
    // The last pixel inside is left + width - 1: a box 10 wide at 0 ends at 9.
    canvas.line(r.topLeft(), QPoint(r.left() + r.width() - 1, r.top() + r.height() - 1));
    canvas.restore();
}

void DrawMetafilePlaceholder(QImage& image) {
    if (image.isNull()) return;
    kesto::platform::PainterCanvas canvas(image);
    DrawMetafilePlaceholder(canvas, image.rect());
}

// Any kind but Placeable yields EMF, so the header should come from a successful read.
QString MetafileExtension(const MetafileHeader& header) {
    return header.Kind == MetafileKind::Placeable ? QStringLiteral("WMF") : QStringLiteral("EMF");
}

} // namespace verbora
