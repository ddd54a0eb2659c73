// Compression of the image object: bitmaps become PNG or JPEG data.
#include "engine/layout/image_codecs.h"
#include "engine/layout/image_object.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

namespace verbora {

namespace {

bool Is(const QString& ext, const char* name) {
    return ext.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

PngWriteOptions CompressedPngOptions(PngColorType type, int paletteBits) {
    PngWriteOptions o;
    o.ColorType = type;
    o.PaletteBits = paletteBits;
    o.Interlaced = true;
    o.TransparentColor = qRgb(255, 255, 255);
    o.MaxIdatSize = 65535;
    o.CompressedTexts = {{QByteArray(kImagePngMadeUsingKey), QByteArray(kImagePngMadeUsingText)},
                         {QByteArray(kImagePngWebsiteKey), QByteArray(kImagePngWebsiteText)}};
    return o;
}

bool WithinDecodeLimit(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w * h * 4 <= (int64_t(kImageDecodeLimitMiB) << 20);
}

} // namespace

void TWPOCustomImage::CompressEx(QString& aFileExtension, QByteArray& aCompressedStream,
                                 bool& better_keep_data, bool MetafilesToo, int32_t dpi) {
    better_keep_data = true;
    if (Is(aFileExtension, "JPG") || Is(aFileExtension, "PNG") || Is(aFileExtension, "GIF") ||
        Is(aFileExtension, "JPEG"))
        return;
    const TWPImageGraphicKind kind = GraphicKind();
    const QImage* holder = TWPObject::GetGraphic();

    // PNG stage.
    if (kind == TWPImageGraphicKind::Metafile) {
        // Without a metafile player a rasterised metafile would only show
        // the placeholder, so no picture data is made of it: the image
        // keeps its metafile. A drawing metafile still tells the caller
        // that its own data is better than any raster.
        if (!MetafileIsRasterOnly() && MetafilesToo) better_keep_data = false;
        return;
    }
    if (kind == TWPImageGraphicKind::Bitmap && holder) {
        const int32_t bits = BitmapBitsPerPixel();
        if (bits == 1 || bits == 4 || bits == 8) {
            // 8-bit pictures become truecolour; 1- and 4-bit ones keep their
            // own colour table, since PNG has no truecolour at those depths.
            const PngWriteOptions options = bits == 8
                                                ? CompressedPngOptions(PngColorType::Truecolor8, 0)
                                                : CompressedPngOptions(PngColorType::Palette, bits);
            QImage source = *holder;
            if (bits == 1) source = source.convertToFormat(QImage::Format_Indexed8);
            aCompressedStream = EncodePng(source, options);
            aFileExtension = QStringLiteral("PNG");
            return;
        }
    }

    // JPEG stage.
    if (kind != TWPImageGraphicKind::None && holder) {
        const QByteArray jpeg = EncodeJpeg(*holder);
        if (jpeg.isEmpty()) return;
        aCompressedStream = jpeg;
        aFileExtension = QStringLiteral("JPEG");
        return;
    }
    if (kind != TWPImageGraphicKind::None || !FHasStoredData || FCompressedStream.isEmpty()) return;
    QImage raster;
    if (dpi > 0) {
        // The picture held only as decoded data, drawn at the resolution.
        TWPObject* unused = nullptr;
        HasGPPImage(unused);
        const QImage* decoded = GPPImage();
        if (!decoded) return; // nothing decodable: the data stays as it is
        const int32_t w = kesto::platform::MulDiv(ContentsWidth(), dpi, 1440);
        const int32_t h = kesto::platform::MulDiv(ContentsHeight(), dpi, 1440);
        if (!WithinDecodeLimit(w, h)) return;
        raster = QImage(w, h, QImage::Format_RGB888);
        raster.fill(Qt::white);
        raster.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        raster.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        kesto::platform::PainterCanvas canvas(raster, dpi, dpi);
        canvas.setSmoothImages(true);
        canvas.drawImage(QRect(0, 0, w, h), *decoded);
    } else {
        const QString ext = FileExtensionField();
        const bool bmp = Is(ext, "BMP") ||
                         (ext.isEmpty() && FCompressedStream.startsWith(QByteArrayLiteral("BM")));
        if (!bmp) return;
        raster = DecodeImageData(FCompressedStream);
        if (raster.isNull()) return;
    }
    const QByteArray jpeg = EncodeJpeg(raster);
    if (jpeg.isEmpty()) return;
    const QImage decodedJpeg = DecodeImageData(jpeg);
    SetStoredData(jpeg);
    aFileExtension = QStringLiteral("JPG");
    SetGraphicData(TWPImageGraphicKind::Jpeg, decodedJpeg, jpeg);
    FGPImage.reset();
}

void TWPOCustomImage::Compress() {
    QString ext = FileExtension();
    QByteArray data = FCompressedStream;
    const QByteArray before = data;
    bool keep = true;
    CompressEx(ext, data, keep, false, kImageCompressDpi);
    if (data != before) SetStoredData(data);
    SetFileExtension(ext);
}

void TWPOCustomImage::CompressWMFToo() {
    QString ext = FileExtension();
    QByteArray data = FCompressedStream;
    const QByteArray before = data;
    bool keep = true;
    CompressEx(ext, data, keep, true, kImageCompressDpi);
    if (data != before) SetStoredData(data);
    SetFileExtension(ext);
}

void TWPOCustomImage::CompressOnTheFly(const QString& Format, bool AlsoWMF) {
    QString ext = Format;
    QByteArray data = FCompressedStream;
    const QByteArray before = data;
    bool keep = true;
    CompressEx(ext, data, keep, AlsoWMF, kImageCompressDpi);
    if (data != before) SetStoredData(data);
}

} // namespace verbora
