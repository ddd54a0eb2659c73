#pragma once
// Pictures for the image object tests: files made in memory (PNG and JPEG
// through the toolkit's writers, BMP and metafiles byte by byte, so that
// their headers can say what a test needs), a reader of PNG chunks, and the
// document and layout units with the real image class registered.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/layout/image_object.h"
#include "engine/layout/page_formatter.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace verbora::testing {

// The document unit and the layout unit (which registers TWPOImage) for
// the life of the object.
struct ImageUnits {
    ImageUnits() {
        VerboraDocumentStartup();
        VerboraLayoutStartup();
    }
    ~ImageUnits() {
        VerboraLayoutShutdown();
        VerboraDocumentShutdown();
    }
    ImageUnits(const ImageUnits&) = delete;
    ImageUnits& operator=(const ImageUnits&) = delete;
};

inline QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return out;
}

// A picture of w x h pixels in two colours (left half red, right half
// blue) at the given resolution.
inline QImage TwoColourImage(int w, int h, int dpi = 96,
                             QImage::Format format = QImage::Format_RGB32) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
}

inline QByteArray PngBytes(int w, int h, int dpi = 96) {
    return Encoded(TwoColourImage(w, h, dpi), "PNG");
}
inline QByteArray JpegBytes(int w, int h, bool grey = false) {
    QImage img = TwoColourImage(w, h);
    if (grey) img = img.convertToFormat(QImage::Format_Grayscale8);
    return Encoded(img, "JPG");
}

// A CMYK JPEG (the toolkit writes none).
inline QByteArray CmykJpegBytes(int w, int h) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(w) * 4, 0);
    for (size_t i = 0; i < row.size(); i += 4)
        row[i] = 200; // cyan
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

inline void PutU32(QByteArray& b, uint32_t v) {
    char d[4];
    qToLittleEndian(v, d);
    b.append(d, 4);
}
inline void PutU16(QByteArray& b, uint16_t v) {
    char d[2];
    qToLittleEndian(v, d);
    b.append(d, 2);
}
inline void PutBigU32(QByteArray& b, uint32_t v) {
    char d[4];
    qToBigEndian(v, d);
    b.append(d, 4);
}

// An uncompressed BMP of `bits` per pixel; a negative height stores the
// rows top-down. Palette entries alternate black and white.
inline QByteArray BmpBytes(int bits, int w, int h) {
    const int colours = bits <= 8 ? (1 << bits) : 0;
    const int absH = h < 0 ? -h : h;
    const int stride = ((w * bits + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + uint32_t(colours) * 4;
    QByteArray b("BM");
    PutU32(b, offset + uint32_t(stride * absH));
    PutU32(b, 0);
    PutU32(b, offset);
    PutU32(b, 40);
    PutU32(b, uint32_t(w));
    PutU32(b, uint32_t(h));
    PutU16(b, 1);
    PutU16(b, uint16_t(bits));
    PutU32(b, 0);
    PutU32(b, uint32_t(stride * absH));
    PutU32(b, 3780);
    PutU32(b, 3780);
    PutU32(b, uint32_t(colours));
    PutU32(b, 0);
    for (int i = 0; i < colours; ++i)
        PutU32(b, i % 2 ? 0x00FFFFFF : 0);
    for (int y = 0; y < absH; ++y)
        for (int x = 0; x < stride; ++x)
            b.append(char((x + y) & 0x55));
    return b;
}

struct MetaRecord {
    uint32_t Type;
    QByteArray Payload; // padded to four bytes by the builder
    int64_t SizeOverride = -1;
};

// An enhanced metafile with a frame of mmW x mmH (0.01 mm) and the records.
inline QByteArray EmfBytes(int32_t mmW, int32_t mmH, const std::vector<MetaRecord>& records,
                           bool withEof = true) {
    QByteArray b;
    PutU32(b, 1);  // header record
    PutU32(b, 88); // its size
    for (int32_t v : {0, 0, mmW * 96 / 2540, mmH * 96 / 2540, 0, 0, mmW, mmH})
        PutU32(b, uint32_t(v));
    PutU32(b, 0x464D4520);
    PutU32(b, 0x10000);
    PutU32(b, 0); // total size, patched below
    PutU32(b, uint32_t(records.size() + 2));
    PutU16(b, 1);
    PutU16(b, 0);
    for (int32_t v : {0, 0, 0, 1024, 768, 320, 240})
        PutU32(b, uint32_t(v));
    for (const MetaRecord& r : records) {
        QByteArray p = r.Payload;
        while (p.size() % 4)
            p.append('\0');
        PutU32(b, r.Type);
        PutU32(b, r.SizeOverride >= 0 ? uint32_t(r.SizeOverride) : uint32_t(8 + p.size()));
        b.append(p);
    }
    if (withEof) {
        PutU32(b, 14);
        PutU32(b, 20);
        PutU32(b, 0);
        PutU32(b, 16);
        PutU32(b, 20);
    }
    qToLittleEndian(uint32_t(b.size()), b.data() + 48);
    return b;
}

// A placeable Windows metafile of w x h units at `inch` units per inch
// with records of (function, parameter words).
inline QByteArray WmfBytes(int16_t w, int16_t h, uint16_t inch,
                           const std::vector<std::pair<uint16_t, int>>& records) {
    QByteArray b;
    PutU32(b, 0x9AC6CDD7);
    PutU16(b, 0);
    for (int16_t v : {int16_t(0), int16_t(0), w, h})
        PutU16(b, uint16_t(v));
    PutU16(b, inch);
    PutU32(b, 0);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<uint16_t>(b.constData() + 2 * i);
    PutU16(b, sum);
    PutU16(b, 1);
    PutU16(b, 9);
    PutU16(b, 0x0300);
    PutU32(b, 0); // size in words, not checked
    PutU16(b, 0);
    PutU32(b, 3);
    PutU16(b, 0);
    for (const auto& [function, words] : records) {
        PutU32(b, uint32_t(3 + words));
        PutU16(b, function);
        for (int i = 0; i < words; ++i)
            PutU16(b, 0);
    }
    PutU32(b, 3);
    PutU16(b, 0);
    return b;
}

// The chunks of a PNG file: type and data.
struct PngChunk {
    QByteArray Type;
    QByteArray Data;
};
inline std::vector<PngChunk> PngChunks(const QByteArray& png) {
    std::vector<PngChunk> chunks;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t len = qFromBigEndian<uint32_t>(png.constData() + at);
        if (at + 12 + qsizetype(len) > png.size()) break;
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, len)});
        at += 12 + len;
    }
    return chunks;
}
// The text of a zTXt chunk with the keyword, empty when there is none.
inline QByteArray PngCompressedText(const QByteArray& png, const QByteArray& keyword) {
    for (const PngChunk& c : PngChunks(png)) {
        if (c.Type != "zTXt" || !c.Data.startsWith(keyword + '\0')) continue;
        const QByteArray z = c.Data.mid(keyword.size() + 2); // keyword, 0, method
        std::vector<unsigned char> out(4096);
        uLongf outLen = uLongf(out.size());
        if (uncompress(out.data(), &outLen, reinterpret_cast<const Bytef*>(z.constData()),
                       uLong(z.size())) != Z_OK)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(outLen));
    }
    return QByteArray();
}
// A PNG read back through libpng itself, as 8-bit RGBA.
inline QImage DecodePngWithLibpng(const QByteArray& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), size_t(png.size())))
        return QImage();
    image.format = PNG_FORMAT_BGRA; // QImage's ARGB32 in memory
    QImage out(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (!png_image_finish_read(&image, nullptr, out.bits(), int(out.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return QImage();
    }
    return out;
}
// A PNG header declaring w x h pixels, with nothing behind it.
inline QByteArray PngHeaderOnly(uint32_t w, uint32_t h) {
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    PutBigU32(ihdr, w);
    PutBigU32(ihdr, h);
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    PutBigU32(b, uint32_t(ihdr.size()));
    QByteArray typed = "IHDR" + ihdr;
    b.append(typed);
    PutBigU32(b, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                uInt(typed.size()))));
    return b;
}

} // namespace verbora::testing
