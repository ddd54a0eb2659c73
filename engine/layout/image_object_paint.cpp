// Painting of the image object for the screen, printers and the PDF engine.
#include "engine/document/document_collection.h"
#include "engine/layout/image_codecs.h"
#include "engine/layout/image_object.h"
#include "engine/layout/metafile.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

#include <cmath>
#include <numbers>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// The resolution metafiles are rasterised at for printers and the PDF.
constexpr int32_t kMetafileRasterDpi = 300;
// A metafile this small (in its own pixels) is always rasterised.
constexpr int32_t kTinyMetafileHeight = 16;
constexpr int32_t kTinyMetafileWidth = 20;
// Vector metafiles are not drawn into rectangles of at most this size.
constexpr int32_t kMinVectorMetafileSide = 6;
constexpr QRgb kFailedMetafileFrame = 0xFFFF0000; // the engine's colour $0000FF

// Restores the canvas state however the painting ends.
class CanvasStateGuard {
public:
    explicit CanvasStateGuard(Canvas* c) : FCanvas(c) {
        if (FCanvas) FCanvas->save();
    }
    ~CanvasStateGuard() {
        if (FCanvas) FCanvas->restore();
    }
    CanvasStateGuard(const CanvasStateGuard&) = delete;
    CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

private:
    Canvas* FCanvas;
};

TWPTextObjectPaintModes WithPrinterDefault(TWPTextObjectPaintModes mode) {
    if (!mode.contains(wpPaintObjInEditor) && !mode.contains(wpPaintObjDestIsPDF))
        mode.insert(wpPaintObjDestIsPrinter);
    return mode;
}

int32_t Div2(int32_t v) {
    return v / 2; // truncates toward zero
}

} // namespace

void TWPOCustomImage::PaintEx(Canvas* toCanvas, const QRect& BoundCanvas, TWPTextObj* ParentTxtObj,
                              TWPTextObjectPaintModes PaintMode, int32_t xres, int32_t yres,
                              TWPRTFEngineBasis* Memo) {
    CanvasStateGuard state(toCanvas);
    PaintMode = WithPrinterDefault(PaintMode);
    if (toCanvas) toCanvas->intersectClip(BoundCanvas);
    TWPTextObjectPaintOptions options = PaintOptions();
    if (GraphicKind() != TWPImageGraphicKind::Metafile) {
        options = TWPTextObjectPaintOptions();
        options.insert(wpPaintObj_AutoScreenOptimation);
    }
    if (!IsTransparent()) options.insert(wpPaintObj_AutoAntialias);
    SetPaintOptions(options);
    TWPObject::PaintEx(toCanvas, BoundCanvas, ParentTxtObj, PaintMode, xres, yres, Memo);
}

void TWPOCustomImage::Paint(Canvas* toCanvas, const QRect& BoundCanvas, TWPTextObj* ParentTxtObj,
                            TWPTextObjectPaintModes PaintMode) {
    PaintMode = WithPrinterDefault(PaintMode);
    if (bDisablePaint || !toCanvas) return;
    try {
        const bool pdf = PaintMode.contains(wpPaintObjDestIsPDF);
        const bool printer = PaintMode.contains(wpPaintObjDestIsPrinter);
        const bool editor = PaintMode.contains(wpPaintObjInEditor);
        const TWPImageGraphicKind kind = GraphicKind();
        const QImage* holder = TWPObject::GetGraphic();
        auto* doc = dynamic_cast<TWPRTFDataCollectionBase*>(ParentDataCollection());

        // JPEG bytes kept as stored data go to the PDF engine as they are.
        if (pdf && kind != TWPImageGraphicKind::Jpeg &&
            FileExtension().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 &&
            FHasStoredData && !FCompressedStream.isEmpty()) {
            EmbedJPEGForPDF(toCanvas, BoundCanvas, FCompressedStream);
            return;
        }
        // Bitmaps go to the printer as they are when they are not turned.
        // (The screen devices here all have more than 8 bits a pixel.)
        if (kind == TWPImageGraphicKind::Bitmap && holder && printer && Rotation() == 0) {
            DrawBitmapBits(toCanvas, BoundCanvas, *holder);
            return;
        }
        QRect r = BoundCanvas;
        if (kind == TWPImageGraphicKind::None || editor) {
            if (kind == TWPImageGraphicKind::Png && holder) {
                if (pdf)
                    FlattenPng(toCanvas, r, holder->size(), true);
                else
                    toCanvas->drawImage(r, *holder);
                return;
            }
            BeginImageRotation(toCanvas, r);
            InheritedPaint(toCanvas, r);
            EndImageRotation(toCanvas);
            return;
        }
        switch (kind) {
        case TWPImageGraphicKind::Metafile: {
            const bool tiny = FMetafileHeader.Height <= kTinyMetafileHeight &&
                              FMetafileHeader.Width < kTinyMetafileWidth;
            if ((pdf && ExportAsAsBitmap) || PaintMode.contains(wpPaintObjMetaAsBitmap) || tiny) {
                const int32_t tw = ParentTxtObj ? ParentTxtObj->Width() : WidthTW();
                const int32_t th = ParentTxtObj ? ParentTxtObj->Height() : HeightTW();
                const int32_t bw = kesto::platform::MulDiv(tw, kMetafileRasterDpi, 1440);
                const int32_t bh = kesto::platform::MulDiv(th, kMetafileRasterDpi, 1440);
                QImage bitmap;
                if (bw > 0 && bh > 0 && int64_t(bw) * bh <= (int64_t(kImageDecodeLimitMiB) << 18)) {
                    bitmap = QImage(bw, bh, QImage::Format_RGB888);
                    bitmap.fill(Qt::white);
                    DrawMetafilePlaceholder(bitmap);
                }
                BeginImageRotation(toCanvas, r);
                if (!bitmap.isNull()) DrawBitmapBits(toCanvas, r, bitmap);
                EndImageRotation(toCanvas);
                return;
            }
            const MetafileContents contents = WalkMetafileRecords(FGraphicBytes);
            if (contents != MetafileContents::RasterOnly) {
                if (r.width() <= kMinVectorMetafileSide && r.height() <= kMinVectorMetafileSide)
                    return;
                BeginImageRotation(toCanvas, r);
                toCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
                if (contents == MetafileContents::Damaged) {
                    // Records that cannot be played: the frame that says so,
                    // without giving up on the picture for good.
                    toCanvas->setPen(
                        Pen{QColor::fromRgba(kFailedMetafileFrame), 0, PenStyle::Solid});
                    toCanvas->rectangle(r);
                    toCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
                } else {
                    DrawMetafilePlaceholder(*toCanvas, r);
                }
                EndImageRotation(toCanvas);
                return;
            }
            break;
        }
        case TWPImageGraphicKind::Bitmap: {
            const int32_t bits = BitmapBitsPerPixel();
            if (holder && (bits == 24 || bits == 1)) {
                BeginImageRotation(toCanvas, r);
                if (pdf)
                    toCanvas->drawImage(r, *holder);
                else
                    DrawBitmapBits(toCanvas, r, *holder);
                EndImageRotation(toCanvas);
                return;
            }
            break;
        }
        case TWPImageGraphicKind::Png:
            if (holder) {
                const bool transparent = holder->hasAlphaChannel();
                if (printer && (!transparent || holder->size() == r.size())) {
                    BeginImageRotation(toCanvas, r);
                    toCanvas->drawImage(r, *holder);
                    EndImageRotation(toCanvas);
                } else {
                    // A PDF gets the picture's own pixels, drawn scaled to
                    // the place: resampled to the device's resolution a
                    // small picture would grow a thousandfold and blur.
                    FlattenPng(toCanvas, r, pdf ? holder->size() : r.size(), pdf);
                }
                return;
            }
            break;
        case TWPImageGraphicKind::Jpeg:
            if (holder && ((doc && doc->wpRecodeJPEG && pdf) || printer)) {
                const QImage bitmap = holder->convertToFormat(QImage::Format_RGB888);
                BeginImageRotation(toCanvas, r);
                DrawBitmapBits(toCanvas, r, bitmap);
                EndImageRotation(toCanvas);
                return;
            }
            if (pdf) {
                EmbedJPEGForPDF(toCanvas, r, FGraphicBytes);
                return;
            }
            break;
        case TWPImageGraphicKind::None:
            break;
        }
        BeginImageRotation(toCanvas, r);
        InheritedPaint(toCanvas, r);
        EndImageRotation(toCanvas);
    } catch (...) {
        // A picture that failed once is not tried again.
        bDisablePaint = true;
    }
}

void TWPOCustomImage::InheritedPaint(Canvas* canvas, const QRect& r) {
    if (GraphicKind() == TWPImageGraphicKind::Metafile) {
        DrawMetafilePlaceholder(*canvas, r);
        return;
    }
    if (const QImage* g = Graphic()) {
        canvas->drawImage(r, *g);
        return;
    }
    // Stored data decoded into a picture: the image hook draws that one.
    TWPObject* source = nullptr;
    if (FHasStoredData && HasGPPImage(source) && GPPImage()) return;
    // Nothing to show: data refused as cut, damaged or too large, or no
    // data at all. The frame and diagonal of a missing picture keep the
    // place visible instead of an empty space or garbage.
    DrawMetafilePlaceholder(*canvas, r);
}

const QImage* TWPOCustomImage::PdfPicture() {
    TWPObject* source = nullptr;
    if (!HasGPPImage(source)) return TWPObject::GetGraphic();
    return GPPImage();
}

void TWPOCustomImage::DrawBitmapBits(Canvas* canvas, const QRect& r, const QImage& bitmap) {
    const bool smooth = canvas->smoothImages();
    canvas->setSmoothImages(true); // halftone stretching
    canvas->drawImage(r, bitmap);
    canvas->setSmoothImages(smooth);
}

void TWPOCustomImage::FlattenPng(Canvas* canvas, QRect r, QSize size, bool forPdf) {
    const QImage* png = TWPObject::GetGraphic();
    const QSize s(std::abs(size.width()), std::abs(size.height()));
    if (!png || s.isEmpty() ||
        int64_t(s.width()) * s.height() > (int64_t(kImageDecodeLimitMiB) << 18))
        return;
    // A PDF keeps the pixels the picture leaves clear: the writer shows what
    // lies below there (a shaded cell or paragraph), as the screen does, and
    // puts the others onto white where the PDF may hold no transparency.
    QImage bitmap(s,
                  forPdf && png->hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    bitmap.fill(forPdf && png->hasAlphaChannel() ? QColor(Qt::transparent) : QColor(Qt::white));
    {
        kesto::platform::PainterCanvas target(bitmap);
        target.setSmoothImages(true);
        target.drawImage(QRect(QPoint(0, 0), s), *png);
    }
    BeginImageRotation(canvas, r);
    DrawBitmapBits(canvas, r, bitmap);
    EndImageRotation(canvas);
}

void TWPOCustomImage::BeginImageRotation(Canvas* canvas, QRect& r) {
    if (Rotation() == 0) return;
    canvas->save();
    const double theta = Rotation() / 360.0 * 2 * std::numbers::pi;
    const double c = std::cos(theta), s = std::sin(theta);
    const int32_t L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    const int32_t cx = Div2(L + R), cy = Div2(T + B);
    const int32_t w = R - L, h = B - T;
    int32_t W = w, H = h;
    r = QRect(0, 0, w, h);
    if (Rotation() == 90 || Rotation() == 270) {
        int cw = ContentsWidth(), ch = ContentsHeight();
        ScaleToFit(cw, ch, h, w);
        r = QRect(0, 0, cw, ch);
        W = h + Div2(cw - h);
        H = w + Div2(ch - w);
    }
    const double eDx = cx - c * Div2(W) + s * Div2(H);
    const double eDy = cy - c * Div2(H) - s * Div2(W);
    // The turn is about the rectangle's centre in the canvas's own
    // coordinates: it goes before a scale the canvas already has (a page
    // laid out at one resolution and drawn at another), which would
    // otherwise leave the offsets unscaled and put the picture off its place.
    canvas->setWorldTransform(QTransform(c, s, -s, c, eDx, eDy) * canvas->worldTransform());
}

void TWPOCustomImage::EndImageRotation(Canvas* canvas) {
    if (Rotation() != 0) canvas->restore();
}

void TWPOCustomImage::EmbedJPEGForPDF(Canvas* canvas, QRect r, const QByteArray& jpeg) {
    auto* doc = dynamic_cast<TWPRTFDataCollectionBase*>(ParentDataCollection());
    // A JPEG whose data is cut or damaged decodes to nothing: the PDF gets
    // the missing picture's frame, never the broken bytes.
    const QImage* picture = PdfPicture();
    if (!picture || picture->isNull()) {
        BeginImageRotation(canvas, r);
        DrawMetafilePlaceholder(*canvas, r);
        EndImageRotation(canvas);
        return;
    }
    // Qt's PDF writer behind a painter canvas reads no records: it gets the
    // picture itself. Always the same decoded image, so the writer (which
    // keeps one copy per image) embeds it once per document however often
    // it is placed; the writer encodes it again (DCT) as it embeds it.
    if (dynamic_cast<kesto::platform::PainterCanvas*>(canvas)) {
        BeginImageRotation(canvas, r);
        DrawBitmapBits(canvas, r, *picture);
        EndImageRotation(canvas);
        return;
    }
    const QByteArray prefix(kGdiImagePlacementPrefix);
    if (doc && doc->_WPPDFRun > 0 && uint32_t(doc->_WPPDFRun) == FPDFRun) {
        BeginImageRotation(canvas, r);
        WriteGdiComment(*canvas, gcImagePlacement, r, prefix + QByteArray::number(FPDFNr));
        EndImageRotation(canvas);
        return;
    }
    QByteArray bytes = jpeg;
    JpegHeader header;
    if (!ReadJpegHeader(bytes, header)) {
        // Made from the picture when the bytes are missing or are no JPEG.
        const QImage picture = DecodeImageData(bytes);
        const QImage* g = TWPObject::GetGraphic();
        bytes = EncodeJpeg(!picture.isNull() ? picture : g ? *g : QImage());
        if (!ReadJpegHeader(bytes, header)) return;
    }
    int32_t nr = 1;
    if (doc) nr = ++doc->_ImageEmbedNr;
    WriteGdiCommentImageData(*canvas, nr, header.Components == 1 ? 7 : 2, header.Width,
                             header.Height, bytes);
    BeginImageRotation(canvas, r);
    WriteGdiComment(*canvas, gcImagePlacement, r, prefix + QByteArray::number(nr));
    EndImageRotation(canvas);
    FPDFRun = doc ? uint32_t(doc->_WPPDFRun) : 0;
    FPDFNr = uint32_t(nr);
}

} // namespace verbora
