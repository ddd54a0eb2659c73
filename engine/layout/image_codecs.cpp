#include "engine/layout/image_codecs.h"

#include "platform/wp_exception.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace verbora {

namespace {

constexpr char kPngRefused[] = "PNG could not be written";
constexpr int kMinIdatSize = 65535;

// libjpeg reports fatal errors through error_exit; we jump back out of the
// library instead of letting it end the process. Only plain C data lives
// between setjmp and longjmp.
struct JpegErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    // Set by JpegNoteDamage when a warning says the data is cut or damaged.
    bool Damaged = false;
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(err->Jump, 1);
}

void JpegSilent(j_common_ptr, int) {}

// libjpeg goes on over cut or damaged data with a warning (level -1),
// filling the rest with grey or drawing blocks of garbage. The warnings
// that say so mark the picture as damaged; the others (extraneous bytes
// between segments, unknown JFIF revisions, odd colour transforms) leave
// the pixels whole.
void JpegNoteDamage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        reinterpret_cast<JpegErrorManager*>(cinfo->err)->Damaged = true;
        break;
    default:
        break;
    }
}

// Reads every scan of the JPEG at an eighth of its size: the entropy-coded
// data is decoded in full (that is where a cut or damage shows), the
// inverse transform and colour conversion cost next to nothing.
bool JpegDataIsWholeRaw(const unsigned char* data, unsigned long size) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = JpegErrorExit;
    err.Base.emit_message = JpegNoteDamage;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    jpeg_start_decompress(&cinfo);
    // Allocated by the library, so that a jump out of it leaks nothing.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
        std::max<JDIMENSION>(1, cinfo.output_width * JDIMENSION(cinfo.output_components)), 1);
    while (cinfo.output_scanline < cinfo.output_height && !err.Damaged)
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
    const bool whole = !err.Damaged && cinfo.output_scanline >= cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return whole;
}

bool ReadJpegHeaderRaw(const unsigned char* data, unsigned long size, JpegHeader* header) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = JpegErrorExit;
    err.Base.emit_message = JpegSilent;
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    header->Width = int(cinfo.image_width);
    header->Height = int(cinfo.image_height);
    header->Components = cinfo.num_components;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Compresses rows of `components` samples; the output buffer belongs to
// libjpeg until we copy it. False when the library failed.
bool WriteJpegRaw(const unsigned char* pixels, int width, int height, int stride, int components,
                  int quality, int dpiX, int dpiY, unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = JpegErrorExit;
    err.Base.emit_message = JpegSilent;
    if (setjmp(err.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (dpiX > 0 && dpiY > 0) {
        cinfo.density_unit = 1; // dots per inch
        cinfo.X_density = UINT16(dpiX);
        cinfo.Y_density = UINT16(dpiY);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline) * size_t(stride));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
void PngFlush(png_structp) {}
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The rows ready for libpng and what describes them; built before the
// library is entered so that nothing with a destructor crosses a longjmp.
struct PngPlan {
    int Width = 0;
    int Height = 0;
    int BitDepth = 8;
    int ColorType = PNG_COLOR_TYPE_RGB;
    std::vector<png_byte> Pixels;
    size_t RowBytes = 0;
    std::vector<png_color> Palette;
    std::vector<png_byte> PaletteAlpha;
    bool HasTrns = false;
    png_color_16 Trns{};
    bool Interlaced = false;
    int MaxIdat = kMinIdatSize;
    std::vector<QByteArray> Keys;
    std::vector<QByteArray> Texts;
};

// Everything that lives across libpng's longjmp is made before this call:
// the function that holds the setjmp has only plain locals, so none of them
// can be clobbered.
bool WritePngStream(png_structp png, png_infop info, PngPlan& plan, png_bytep* rows,
                    png_text* texts, int textCount, QByteArray* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, PngWriteData, PngFlush);
    png_set_compression_buffer_size(png, size_t(plan.MaxIdat));
    png_set_IHDR(png, info, png_uint_32(plan.Width), png_uint_32(plan.Height), plan.BitDepth,
                 plan.ColorType, plan.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (plan.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, plan.Palette.data(), int(plan.Palette.size()));
        if (!plan.PaletteAlpha.empty())
            png_set_tRNS(png, info, plan.PaletteAlpha.data(), int(plan.PaletteAlpha.size()),
                         nullptr);
    } else if (plan.HasTrns) {
        png_set_tRNS(png, info, nullptr, 0, &plan.Trns);
    }
    if (textCount > 0) png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    if (plan.Interlaced) png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool WritePngRaw(PngPlan& plan, QByteArray* out) {
    std::vector<png_bytep> rows(size_t(plan.Height));
    for (int y = 0; y < plan.Height; ++y)
        rows[size_t(y)] = plan.Pixels.data() + size_t(y) * plan.RowBytes;
    std::vector<png_text> texts(plan.Keys.size());
    for (size_t i = 0; i < plan.Keys.size(); ++i) {
        texts[i] = png_text{};
        texts[i].compression = PNG_TEXT_COMPRESSION_zTXt;
        texts[i].key = plan.Keys[i].data();
        texts[i].text = plan.Texts[i].data();
        texts[i].text_length = size_t(plan.Texts[i].size());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const bool ok =
        WritePngStream(png, info, plan, rows.data(), texts.data(), int(texts.size()), out);
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

QByteArray CutBitmapFile(const QByteArray& file) {
    constexpr int kFileHeader = 14, kCoreHeader = 12;
    if (file.size() < kFileHeader + kCoreHeader || !file.startsWith("BM")) return file;
    const char* info = file.constData() + kFileHeader;
    const uint32_t headerSize = qFromLittleEndian<uint32_t>(info);
    // A header that runs past the end of the file is cut as well: the
    // decoder still takes the fields that are there and reads the bits from
    // the stated offset. Only the fields read and written here must lie in
    // the file.
    const int64_t headerPresent = int64_t(file.size()) - kFileHeader;
    if (headerSize < uint32_t(kCoreHeader) ||
        (headerSize > uint32_t(kCoreHeader) && (headerSize < 16 || headerPresent < 16)))
        return file;
    int64_t width = 0, height = 0;
    int bits = 0;
    uint32_t compression = 0;
    const bool core = headerSize == uint32_t(kCoreHeader);
    if (core) {
        width = qFromLittleEndian<uint16_t>(info + 4);
        height = qFromLittleEndian<uint16_t>(info + 6);
        bits = qFromLittleEndian<uint16_t>(info + 10);
    } else {
        width = qFromLittleEndian<int32_t>(info + 4);
        height = qFromLittleEndian<int32_t>(info + 8);
        bits = qFromLittleEndian<uint16_t>(info + 14);
        if (headerSize >= 20 && headerPresent >= 20)
            compression = qFromLittleEndian<uint32_t>(info + 16);
    }
    // Only uncompressed bits (plain or bit fields) have rows of fixed length.
    if (compression != 0 && compression != 3) return file;
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (width <= 0 || rowBytes <= 0 || rowBytes > std::numeric_limits<int32_t>::max()) return file;
    const int64_t stated = rowBytes * (height < 0 ? -height : height);
    const int64_t offset = qFromLittleEndian<uint32_t>(file.constData() + 10);
    const int64_t present = std::max<int64_t>(int64_t(file.size()) - offset, 0);
    if (present + rowBytes >= stated) return file;
    const int64_t rows = present / rowBytes;
    QByteArray cut = file;
    char* h = cut.data() + kFileHeader + (core ? 6 : 8);
    if (core)
        qToLittleEndian<uint16_t>(uint16_t(rows), h);
    else
        qToLittleEndian<int32_t>(int32_t(height < 0 ? -rows : rows), h);
    if (headerSize >= 24 && headerPresent >= 24)
        qToLittleEndian<uint32_t>(uint32_t(rows * rowBytes), cut.data() + kFileHeader + 20);
    return cut;
}

int64_t ImagePixelBudget::Limit() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FLimit;
}

void ImagePixelBudget::SetLimit(int64_t limit) {
    std::lock_guard<std::mutex> guard(FLock);
    FLimit = std::max<int64_t>(0, limit);
}

int64_t ImagePixelBudget::Used() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FUsed;
}

bool ImagePixelBudget::Take(int64_t pixels) {
    if (pixels < 0) return false;
    std::lock_guard<std::mutex> guard(FLock);
    if (pixels > FLimit - FUsed) return false;
    FUsed += pixels;
    return true;
}

void ImagePixelBudget::Give(int64_t pixels) {
    std::lock_guard<std::mutex> guard(FLock);
    FUsed = std::max<int64_t>(0, FUsed - std::max<int64_t>(0, pixels));
}

void ImagePixelShare::Attach(std::shared_ptr<ImagePixelBudget> budget) {
    Release();
    FBudget = std::move(budget);
}

bool ImagePixelShare::Reserve(int64_t pixels) {
    Release();
    if (pixels < 0) return false;
    if (FBudget && !FBudget->Take(pixels)) return false;
    FPixels = pixels;
    return true;
}

void ImagePixelShare::Release() {
    if (FBudget && FPixels > 0) FBudget->Give(FPixels);
    FPixels = 0;
}

int64_t LeastImageDataSize(const QByteArray& format, QSize size) {
    const int64_t pixels = std::abs(int64_t(size.width())) * std::abs(int64_t(size.height()));
    if (pixels <= 0) return 0;
    // The most pixels one byte of the file can stand for:
    // - PNG and anything deflated: deflate packs at most 1032 bytes into
    //   one, and a row holds at least one bit a pixel;
    // - JPEG: every 8 x 8 block costs at least one bit;
    // - GIF: an LZW code of at least one bit stands for at most 4096 pixels;
    // - the portable and X formats write every pixel as a bit (bitmaps) or a
    //   byte or character (grey, colour, pixmaps).
    int64_t perByte = int64_t(8) * 1032;
    if (format == "jpeg" || format == "jpg")
        perByte = int64_t(8) * 64;
    else if (format == "gif")
        perByte = int64_t(8) * 4096;
    else if (format == "pbm" || format == "xbm")
        perByte = 8;
    else if (format == "pgm" || format == "ppm" || format == "xpm")
        perByte = 1;
    return (pixels + perByte - 1) / perByte;
}

QImage DecodeImageData(const QByteArray& data, QByteArray* Format, ImagePixelShare* share) {
    if (Format) Format->clear();
    // Whatever the picture held before is given up: it is decoded anew.
    if (share) share->Release();
    if (data.isEmpty()) return QImage();
    QByteArray copy = CutBitmapFile(data); // shared, not copied, unless cut
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader::setAllocationLimit(kImageDecodeLimitMiB);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // The reader names the format only while it can still read.
    const QByteArray format = reader.format();
    if (format.isEmpty()) return QImage();
    // What the header states, whichever way round: a bitmap stores its rows
    // top-down under a negative height, and a forged one states any sign.
    // A reader that cannot tell gives -1 x -1, which counts as one pixel.
    const QSize declared = reader.size();
    const QSize stated(int(std::min<int64_t>(std::abs(int64_t(declared.width())), INT32_MAX)),
                       int(std::min<int64_t>(std::abs(int64_t(declared.height())), INT32_MAX)));
    const int64_t pixels = int64_t(stated.width()) * stated.height();
    // A header that declares more pixels than the limit allows is refused
    // before the decoder allocates anything.
    if (pixels * 4 > int64_t(kImageDecodeLimitMiB) << 20) return QImage();
    // Every encoding has a least size for the pixels it states. Less data
    // is a cut or forged file; decoding it would fill a picture of the
    // stated size from nothing, at the cost of the whole picture.
    if (int64_t(data.size()) < LeastImageDataSize(format, stated)) return QImage();
    // A JPEG decodes over cut or damaged data and shows grey or garbage:
    // such a picture is refused and drawn as missing.
    if ((format == "jpeg" || format == "jpg") &&
        !JpegDataIsWhole(QByteArrayView(data.constData(), data.size())))
        return QImage();
    if (share && !share->Reserve(pixels)) return QImage();
    QImage image;
    if (!reader.read(&image)) {
        if (share) share->Release();
        return QImage();
    }
    // The decoder may make another size than the header said (a reader that
    // could not tell): the share holds what the picture really takes.
    if (share && !share->Reserve(int64_t(image.width()) * image.height())) return QImage();
    if (Format) *Format = format;
    return image;
}

bool JpegDataIsWhole(QByteArrayView jpeg) {
    if (!LooksLikeJpeg(jpeg)) return false;
    return JpegDataIsWholeRaw(reinterpret_cast<const unsigned char*>(jpeg.data()),
                              (unsigned long)(jpeg.size()));
}

bool LooksLikeJpeg(QByteArrayView data) {
    return data.size() >= 3 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8 &&
           uint8_t(data[2]) == 0xFF;
}

bool LooksLikePng(QByteArrayView data) {
    return data.size() >= 4 && uint8_t(data[0]) == 0x89 && data[1] == 'P' && data[2] == 'N' &&
           data[3] == 'G';
}

bool ReadJpegHeader(QByteArrayView jpeg, JpegHeader& header) {
    header = JpegHeader{};
    if (!LooksLikeJpeg(jpeg)) return false;
    return ReadJpegHeaderRaw(reinterpret_cast<const unsigned char*>(jpeg.data()),
                             (unsigned long)(jpeg.size()), &header);
}

QByteArray EncodeJpeg(const QImage& image, int quality, JpegResolution resolution) {
    if (image.isNull()) return QByteArray();
    // The file holds whole dots per inch, at most what its 16 bits hold.
    const auto dpi = [resolution](int dotsPerMeter) {
        if (resolution == JpegResolution::Unstated || dotsPerMeter <= 0) return 0;
        return int(std::clamp<long>(std::lround(dotsPerMeter * 0.0254), 1, 65535));
    };
    const bool grey = image.isGrayscale();
    QImage rows;
    if (grey) {
        rows = image.convertToFormat(QImage::Format_Grayscale8);
    } else {
        QImage flat = image;
        if (image.hasAlphaChannel()) {
            flat = QImage(image.size(), QImage::Format_RGB888);
            flat.fill(Qt::white);
            flat.setDotsPerMeterX(image.dotsPerMeterX());
            flat.setDotsPerMeterY(image.dotsPerMeterY());
            QImage src = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < src.height(); ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                uchar* d = flat.scanLine(y);
                for (int x = 0; x < src.width(); ++x) {
                    const int a = qAlpha(s[x]);
                    d[3 * x] = uchar((qRed(s[x]) * a + 255 * (255 - a) + 127) / 255);
                    d[3 * x + 1] = uchar((qGreen(s[x]) * a + 255 * (255 - a) + 127) / 255);
                    d[3 * x + 2] = uchar((qBlue(s[x]) * a + 255 * (255 - a) + 127) / 255);
                }
            }
        }
        rows = flat.convertToFormat(QImage::Format_RGB888);
    }
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok =
        WriteJpegRaw(rows.constBits(), rows.width(), rows.height(), int(rows.bytesPerLine()),
                     grey ? 1 : 3, std::clamp(quality, 1, 100), dpi(image.dotsPerMeterX()),
                     dpi(image.dotsPerMeterY()), &out, &outSize);
    QByteArray result;
    if (ok && out) result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return result;
}

QByteArray UprightJpegData(const QByteArray& jpeg, int quality) {
    if (!LooksLikeJpeg(jpeg)) return QByteArray();
    QByteArray copy = jpeg; // shared, not copied
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return QByteArray();
    const QImageIOHandler::Transformations turn = QImageReader(&buffer, "jpeg").transformation();
    if (turn == QImageIOHandler::TransformationNone) return QByteArray();
    // Decoded as stored, with every check a stored picture gets.
    const QImage stored = DecodeImageData(jpeg);
    if (stored.isNull()) return QByteArray();
    // The EXIF orientation as the toolkit gives it: mirrored across and/or
    // flipped top to bottom first, then turned a quarter clockwise.
    QImage upright = stored.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                                     turn.testFlag(QImageIOHandler::TransformationFlip));
    const bool quarter = turn.testFlag(QImageIOHandler::TransformationRotate90);
    if (quarter) upright = upright.transformed(QTransform().rotate(90));
    upright.setDotsPerMeterX(quarter ? stored.dotsPerMeterY() : stored.dotsPerMeterX());
    upright.setDotsPerMeterY(quarter ? stored.dotsPerMeterX() : stored.dotsPerMeterY());
    return EncodeJpeg(upright, quality, JpegResolution::Stated);
}

QByteArray EncodePng(const QImage& image, const PngWriteOptions& options) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw kesto::platform::EWPException(QString::fromLatin1(kPngRefused));
    PngPlan plan;
    plan.Width = image.width();
    plan.Height = image.height();
    plan.Interlaced = options.Interlaced;
    plan.MaxIdat = std::max(options.MaxIdatSize, kMinIdatSize);
    for (const PngTextChunk& t : options.CompressedTexts) {
        plan.Keys.push_back(t.Keyword.left(79)); // the longest keyword PNG allows
        plan.Texts.push_back(t.Text);
    }
    switch (options.ColorType) {
    case PngColorType::Palette: {
        QImage indexed = image.format() == QImage::Format_Indexed8
                             ? image
                             : image.convertToFormat(QImage::Format_Indexed8);
        const QList<QRgb> table = indexed.colorTable();
        int bits = options.PaletteBits;
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
            bits = table.size() <= 2 ? 1 : table.size() <= 4 ? 2 : table.size() <= 16 ? 4 : 8;
        // The colours the bit depth can address; pixels beyond them would
        // index past the palette.
        const int entries = std::min<int>(1 << bits, std::max<int>(1, int(table.size())));
        plan.ColorType = PNG_COLOR_TYPE_PALETTE;
        plan.BitDepth = bits;
        for (int i = 0; i < entries; ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            plan.Palette.push_back(
                png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        }
        if (options.TransparentColor) {
            int last = -1;
            for (int i = 0; i < entries; ++i)
                if ((plan.Palette[size_t(i)].red == qRed(*options.TransparentColor)) &&
                    (plan.Palette[size_t(i)].green == qGreen(*options.TransparentColor)) &&
                    (plan.Palette[size_t(i)].blue == qBlue(*options.TransparentColor)))
                    last = i;
            if (last >= 0) {
                plan.PaletteAlpha.assign(size_t(last + 1), 255);
                for (int i = 0; i <= last; ++i)
                    if (plan.Palette[size_t(i)].red == qRed(*options.TransparentColor) &&
                        plan.Palette[size_t(i)].green == qGreen(*options.TransparentColor) &&
                        plan.Palette[size_t(i)].blue == qBlue(*options.TransparentColor))
                        plan.PaletteAlpha[size_t(i)] = 0;
            }
        }
        plan.RowBytes = (size_t(plan.Width) * size_t(bits) + 7) / 8;
        plan.Pixels.assign(plan.RowBytes * size_t(plan.Height), 0);
        for (int y = 0; y < plan.Height; ++y) {
            const uchar* s = indexed.constScanLine(y);
            png_byte* d = plan.Pixels.data() + size_t(y) * plan.RowBytes;
            for (int x = 0; x < plan.Width; ++x) {
                const int v = std::min<int>(s[x], entries - 1);
                const int bitPos = x * bits;
                d[bitPos / 8] |= png_byte(v << (8 - bits - bitPos % 8));
            }
        }
        break;
    }
    case PngColorType::Truecolor8:
    case PngColorType::Truecolor16: {
        const bool wide = options.ColorType == PngColorType::Truecolor16;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        plan.ColorType = PNG_COLOR_TYPE_RGB;
        plan.BitDepth = wide ? 16 : 8;
        plan.RowBytes = size_t(plan.Width) * (wide ? 6 : 3);
        plan.Pixels.resize(plan.RowBytes * size_t(plan.Height));
        for (int y = 0; y < plan.Height; ++y) {
            const uchar* s = rgb.constScanLine(y);
            png_byte* d = plan.Pixels.data() + size_t(y) * plan.RowBytes;
            if (!wide) {
                std::memcpy(d, s, plan.RowBytes);
                continue;
            }
            // Samples of 16 bits, most significant byte first.
            for (size_t i = 0; i < size_t(plan.Width) * 3; ++i) {
                d[2 * i] = s[i];
                d[2 * i + 1] = s[i];
            }
        }
        if (options.TransparentColor) {
            const int scale = wide ? 257 : 1;
            plan.HasTrns = true;
            plan.Trns.red = png_uint_16(qRed(*options.TransparentColor) * scale);
            plan.Trns.green = png_uint_16(qGreen(*options.TransparentColor) * scale);
            plan.Trns.blue = png_uint_16(qBlue(*options.TransparentColor) * scale);
        }
        break;
    }
    }
    QByteArray out;
    if (!WritePngRaw(plan, &out))
        throw kesto::platform::EWPException(QString::fromLatin1(kPngRefused));
    return out;
}

} // namespace verbora
