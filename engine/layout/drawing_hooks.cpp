// The drawing hooks: paragraph shading with alpha and gradients, images
// drawn by the painter, colour glyphs.
#include "engine/layout/drawing_hooks.h"

#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/environment.h"
#include "engine/document/virt_page.h"
#include "engine/layout/page_paint.h"
#include "engine/layout/paint_link.h"
#include "engine/layout/paragraph_box_p.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_resolver.h"
#include "platform/graphics/painter_canvas.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Font;
using kesto::platform::FontResolver;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// The painter the object hook replaced; it falls back to it.
TWPObjectPaintProc gPreviousObjectPainter;
bool gHooksInstalled = false;

constexpr int32_t kZeroLineHeight = 30;
constexpr int32_t kContentsSizeSlackTw = 5;

QColor Argb(uint32_t argb) {
    return QColor::fromRgba(argb);
}

// The grey gradient of data rows and text boxes.
void GreyGradient(Canvas* canvas, const QRect& r, double angle) {
    canvas->gradientFill(r, Argb(ColorToARGB(0xB0B0B0, 100)), Argb(ColorToARGB(0xA0A0A0, 30)),
                         angle);
    canvas->setPen(Pen{ColorToQColor(clBtnShadow), 1, PenStyle::Solid});
    canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
    canvas->rectangle(r);
}

TWPPaintEngineLink* PaintLinkOf(TWPRTFEngineBasis* engine) {
    return dynamic_cast<TWPPaintEngineLink*>(engine);
}

bool ExtensionIs(const QString& ext, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (ext.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Whether a line of the paragraph's text takes its shading from the cell it
// stands in: the cell's own lines, and a paragraph in a cell without a
// background of its own or its style's.
bool ShadedByItsCell(TParagraph* par) {
    if (par->prop.contains(paprIsTable)) return true;
    if (!par->Cell()) return false;
    int32_t v = 0;
    for (const uint8_t code : {WPAT_BGColor, WPAT_FGColor, WPAT_ShadingValue})
        if (par->TWPTextStyle::AGetInherited(code, v)) return false;
    return true;
}

void PaintPrevious(TWPObject* obj, Canvas* canvas, const QRect& r, TWPTextObj* parent,
                   TWPTextObjectPaintModes mode, int32_t xres, int32_t yres,
                   TWPRTFEngineBasis* memo) {
    if (gPreviousObjectPainter)
        gPreviousObjectPainter(obj, canvas, r, parent, mode, xres, yres, memo);
    else
        obj->Paint(canvas, r, parent, mode);
}

// The image centred in the canvas rectangle: stretched into it, or turned
// and shrunk so that it stays inside.
void DrawCentred(Canvas& canvas, const QRect& r, const QImage& image, int32_t rotation) {
    if (rotation % 360 == 0) {
        canvas.drawImage(r, image);
        return;
    }
    const double s = RotatedImageScale(r.width(), r.height(), rotation);
    const QSize size(int(std::lround(r.width() * s)), int(std::lround(r.height() * s)));
    canvas.drawRotatedImage(r.topLeft() + QPoint(r.width() / 2, r.height() / 2), size, image,
                            rotation);
}

} // namespace

uint32_t ColorToARGB(uint32_t color, uint8_t alpha) {
    const uint32_t bgr = uint32_t(ColorToRGB(TColor(color)));
    const uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return (uint32_t(alpha) << 24) | (r << 16) | (g << 8) | b;
}

double RotatedImageScale(double w, double h, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    const double dw = w * c + h * s, dh = h * c + w * s;
    if (dw <= 0 || dh <= 0) return 1.0;
    return std::min(w / dw, h / dh);
}

void PaintParShading(TWPRTFEngineBasis* Engine, Canvas* Canvas, void* Unused, uint8_t& Modes,
                     TWPVirtPageImageLineRef& LineData, TWPPaintModes PaintMode,
                     TWPVirtPage* Page) {
    (void)Unused;
    TParagraph* par = LineData.Par;
    if (!PaintMode.contains(wppInPaintDesktop) || !par || !Engine || !Canvas) return;
    if (par->prop.contains(paprMustInit) && !par->prop.contains(paprGridDataRowNeedData)) return;
    QRect r(LineData.x, LineData.Y, LineData.w, LineData.h + LineData.extrah);
    if (r.height() == 0) r.setHeight(kZeroLineHeight);
    if (par->ParagraphType() == wpIsTableRow && par->prop.contains(paprGridDataRowNeedData)) {
        GreyGradient(Canvas, r, 60);
        return;
    }
    TWPPaintEngineLink* link = PaintLinkOf(Engine);
    if (par->ParagraphType() == wpIsTextBoxPar) {
        TWPMeasureEngineLink* measure = dynamic_cast<TWPMeasureEngineLink*>(Engine);
        int32_t xres = measure ? measure->MeasureFields().FCurrentXPixelsPerInch : 0;
        if (xres <= 0) xres = Engine->ScreenPixelsPerInch > 0 ? Engine->ScreenPixelsPerInch : 96;
        const int32_t d = xres / 20;
        GreyGradient(Canvas, r.adjusted(-d, 0, d, 0), 90);
        Modes = WPParShadeDoneBorders | WPParShadeDoneShading;
        return;
    }
    if (Modes & WPParShadeInBorderPass) return;
    // A cell's shading is its box's, which covers the cell: a line of its
    // text laid over it with the same share again would darken it.
    if (!(LineData.lineflags & kLineFlagBox) && ShadedByItsCell(par)) {
        Modes = WPParShadeDoneShading;
        return;
    }
    TWPRTFProps* props = par->RTFProps();
    if (!props) return;
    int alpha = 0, shadingType = 0;
    TColor background = 0;
    TColor color = props->AParColor(par, clNoColor, alpha, shadingType, background);
    if (alpha <= 0) return;
    std::optional<TWPPaintFields> fields;
    if (link) fields.emplace(link->PaintFields());
    const bool gray = fields && fields->fbPaintInGray;
    if (gray && ColorToRGB(color) != 0xFFFFFF) color = 0xE0E0E0;
    if (fields && LineData.h > 0) {
        // Where the printed page puts it: a boxed paragraph's in its box,
        // not over the space before and after the box.
        if (Page) {
            fields->FCurrentXPixelsPerInch = Page->XPixelsPerInch();
            fields->FCurrentYPixelsPerInch = Page->YPixelsPerInch();
        }
        TWPRTFDataCollectionBase* doc = Engine->HasData() ? Engine->RTFData() : nullptr;
        r = WPParagraphShadingRect(*fields, doc, par, LineData,
                                   WPParagraphBoxRect(*fields, doc, par, LineData));
    }
    Canvas->fillRect(r, Argb(ColorToARGB(color, uint8_t(std::min(alpha, 255)))));
    Modes = WPParShadeDoneShading;
}

void PaintObjectGDIPlus(TWPObject* obj, Canvas* toCanvas, const QRect& BoundCanvas,
                        TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                        int32_t yres, TWPRTFEngineBasis* Memo) {
    if (!obj || !toCanvas) return;
    auto previous = [&] {
        PaintPrevious(obj, toCanvas, BoundCanvas, ParentTxtObj, PaintMode, xres, yres, Memo);
    };
    const QString ext = obj->FileExtension();
    const bool pdf = PaintMode.contains(wpPaintObjDestIsPDF);
    const bool printer = PaintMode.contains(wpPaintObjDestIsPrinter);
    const bool metafile = ExtensionIs(ext, {"emf", "wmf"});
    // The PDF receives these as they are stored.
    if (pdf && ExtensionIs(ext, {"jpg", "emf", "wmf"})) return previous();
    if (pdf && printer && metafile && !WPMetafilesThroughImageHook()) return previous();
    TWPObject* source = nullptr;
    if (!obj->HasGPPImage(source)) return previous();
    const QImage* image = (source ? source : obj)->GPPImage();
    if (!image || image->isNull() || BoundCanvas.isEmpty()) return previous();

    const int32_t rotation = obj->Rotation();
    // The PDF gets a picture's own pixels, drawn scaled to its place (the
    // PDF engine puts transparent pixels onto white where PDF/A asks for
    // it): resampled to the page's resolution, a small picture grew a
    // thousandfold. A picture of a metafile has no size of its own.
    const bool ownPixels = pdf && !metafile;
    const bool intermediate =
        !ownPixels && (printer || pdf || (metafile && WPMetafilesThroughImageHook()));
    bool nearest = intermediate || ownPixels;
    if (!nearest && PaintMode.contains(wpPaintObjInEditor) && Memo && rotation % 90 == 0) {
        // At 100 % and natural size the pixels stay sharp.
        const double zoom = double(Memo->CurrentZooming());
        int32_t cw = 0, ch = 0;
        obj->GetContentsWH(cw, ch, false);
        const int32_t xr = std::max(1, xres), yr = std::max(1, yres);
        const double drawnW = BoundCanvas.width() * 1440.0 / xr / (zoom > 0 ? zoom : 1.0);
        const double drawnH = BoundCanvas.height() * 1440.0 / yr / (zoom > 0 ? zoom : 1.0);
        nearest = std::abs(zoom - 1.0) <= 0.1 && std::abs(drawnW - cw) <= kContentsSizeSlackTw &&
                  std::abs(drawnH - ch) <= kContentsSizeSlackTw;
    }
    const bool savedSmooth = toCanvas->smoothImages();
    struct Back {
        Canvas* c;
        bool smooth;
        ~Back() { c->setSmoothImages(smooth); }
    } back{toCanvas, savedSmooth};
    if (intermediate) {
        // Printers and the PDF get the picture at the size they print it.
        QImage bitmap(BoundCanvas.size(), QImage::Format_RGB888);
        bitmap.fill(Qt::white);
        {
            kesto::platform::PainterCanvas target(bitmap, std::max(1, xres), std::max(1, yres));
            target.setSmoothImages(false);
            DrawCentred(target, QRect(QPoint(0, 0), BoundCanvas.size()), *image, rotation);
        }
        // A print in black and white gets one bit per pixel.
        if (printer) {
            const TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
            if (env && env->PrintAllColorsBlack())
                bitmap = bitmap.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        }
        toCanvas->setSmoothImages(false);
        toCanvas->drawImage(BoundCanvas, bitmap);
        return;
    }
    toCanvas->setSmoothImages(!nearest);
    DrawCentred(*toCanvas, BoundCanvas, *image, rotation);
}

void PaintGradientRect(Canvas* Canvas, const QRect& R, uint32_t Color1, uint32_t Color2) {
    if (!Canvas) return;
    const QRect r = R.adjusted(-1, -1, 1, 1);
    Canvas->gradientFill(r, Argb(ColorToARGB(Color1)), Argb(ColorToARGB(Color2)), 75);
    Canvas->setPen(Pen{ColorToQColor(clBtnShadow), 1, PenStyle::Solid});
    Canvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
    Canvas->rectangle(r);
}

bool DrawColorFontText(Canvas* Canvas, int32_t X, int32_t Y, const QRect& R, const QString& Text) {
    if (!Canvas || Text.isEmpty()) return false;
    Canvas->save();
    struct Back {
        kesto::platform::Canvas* c;
        ~Back() { c->restore(); }
    } back{Canvas};
    Font font = Canvas->font();
    font.name = QString::fromLatin1(WPEmojiFontName);
    font.bold = font.italic = false;
    font.height = std::abs(font.height);
    Canvas->setFont(font);
    Canvas->intersectClip(R);
    Canvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    // The glyph run is laid out from its top left corner.
    Canvas->setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    // Colour glyphs are laid on pixel centres: half a pixel up and left of
    // the point the line gives.
    Canvas->setWorldTransform(QTransform::fromTranslate(-0.5, -0.5) * Canvas->worldTransform());
    Canvas->drawText(X, Y, Text);
    return true;
}

bool ColorEmojiFontInstalled(const FontResolver& fonts) {
    const QString file = fonts.tableFile(QString::fromLatin1(WPEmojiFontName), false, false);
    if (file.isEmpty()) return false;
    const QString path =
        QFileInfo(file).isAbsolute() ? file : QDir(fonts.fontRoot()).filePath(file);
    return QFileInfo::exists(path);
}

void VerboraDrawingHooksStartup() {
    VerboraDrawingHooksStartup(FontResolver::Instance());
}

void VerboraDrawingHooksStartup(const FontResolver& fonts) {
    if (gHooksInstalled) return;
    gHooksInstalled = true;
    gPreviousObjectPainter = WPObjectPaintProc();
    WPObjectPaintProc() = PaintObjectGDIPlus;
    WPParagraphBackgroundProc() = PaintParShading;
    WPGradientRectProc() = PaintGradientRect;
    WPColorFontTextProc() = DrawColorFontText;
    WPColorEmojiFontAvailable() = ColorEmojiFontInstalled(fonts);
}

void VerboraDrawingHooksShutdown() {
    if (!gHooksInstalled) return;
    gHooksInstalled = false;
    WPParagraphBackgroundProc() = nullptr;
    WPGradientRectProc() = nullptr;
    WPColorFontTextProc() = nullptr;
    WPObjectPaintProc() = gPreviousObjectPainter;
    gPreviousObjectPainter = nullptr;
    WPColorEmojiFontAvailable() = false;
}

} // namespace verbora
