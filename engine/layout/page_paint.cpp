// Painting a page: set-up, device mapping, the page decoration and the
// layers and passes of the content.
#include "engine/layout/page_paint.h"
#include "engine/layout/footnote_area.h"
#include "engine/layout/page_columns.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/format_options.h"
#include "engine/document/label_def.h"
#include "engine/document/load_save_types.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr_stack.h"
#include "engine/model/colors_text.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Font;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

// Reads the canvas state by hand, where PaintPage does not use Canvas::save. The gcSaveDC comment
// written here has its partner in RestoreDCState, so the two calls must stay paired.
SavedDCState SaveDCState(Canvas& canvas) {
    SavedDCState state{canvas.deviceClip(), canvas.mapping(), canvas.textAlign(),
                       canvas.worldTransform(), canvas.clipBox()};
    WriteGdiComment(canvas, gcSaveDC, state.ClipBox, {});
    return state;
}

void RestoreDCState(Canvas& canvas, const SavedDCState& state) {
    // The transform and mapping go back before the clip and alignment, so that these are set under
    // the coordinates that held when they were read.
    canvas.setWorldTransform(state.World);
    canvas.setMapping(state.Mapping);
    canvas.setClip(state.Clip);
    canvas.setTextAlign(state.Align);
    WriteGdiComment(canvas, gcRestoreDC, state.ClipBox, {});
}

// Returns the variable itself, so a caller switches the mode for the whole process by assigning to
// the call. PaintPage reads it when it decides on showing the selection by inversion.
bool& WPSinglePassPaint() {
    static bool single = false;
    return single;
}

namespace {

// The system's window colour (a page "without" colour).
constexpr TColor clWindowColor = TColor(0xFF000005);

// 0.6 cm in pixels of a resolution.
int32_t SixMillimetres(int32_t res) {
    // Counted in hundredths of a millimetre, 6 mm are 600 and an inch is 2540. That gives about 23
    // pixels at 96 per inch and about 142 at 600.
    return MulDiv(res, 600, 2540);
}

} // namespace

// F and the links are references into the engine, so the engine must outlive the painter, and what
// is written through F is seen by the engine at once.
TWPPagePainter::TWPPagePainter(TWPPaintEngineLink& engine)
    : FEngine(engine), FMeasure(engine.PaintMeasureLink()),
      FBasis(engine.PaintMeasureLink().MeasuringEngine()), F(engine.PaintFields()) {}

TWPPagePainter::~TWPPagePainter() = default;

// Used by the fills that cover parts of the page with paper. Off the desktop they take white,
// whatever colour the engine has set.
TColor TWPPagePainter::PaperColor() const {
    return OnDesktop() ? F.FPaperColor : kWhite;
}

void TWPPagePainter::ApplyTextColor(Canvas* canvas, TColor color) {
    if (!canvas) return;
    // White keeps its colour even when all fonts shall be black, since black text would be lost on
    // the dark ground that white text needs.
    if (FMode.contains(wppAllFontsAreBlack) && ColorToRGB(color) != kWhite) color = 0;
    // Runs of one colour follow one another: the font is left alone then.
    if (const QColor c = ColorToQColor(color); canvas->font().color != c) {
        Font font = canvas->font();
        font.color = c;
        canvas->setFont(font);
    }
    // With backgrounds turned off for printers, white text still gets a solid brush so that it has
    // a ground to stand out from. Other colours get a clear one, which makes PaintFillRect do
    // nothing.
    if (ToPrinter() && FEngine.FDisableBackgroundOnBWPrinter) {
        Brush b = canvas->brush();
        b.style = ColorToRGB(color) == kWhite ? BrushStyle::Solid : BrushStyle::Clear;
        canvas->setBrush(b);
    }
}

// A clear brush is the signal that no background is wanted. PaintPageBackground sets it under
// wppNoPageBackground, and ApplyTextColor may set it for a printer.
void TWPPagePainter::PaintFillRect(const QRect& r) {
    if (FCanvas->brush().style == BrushStyle::Clear) return;
    FCanvas->fillRect(r);
}

// Fetches the record of the page, takes the lock and leaves the painting to PaintPage. R is a copy
// of the request, so the sizes and resolutions filled in later do not reach the caller.
void TWPPagePainter::PaintRTFPage(const TWPPagePaintRequest& request) {
    R = request;
    FCanvas = R.DestCanvas;
    if (!FCanvas) return;
    if (!FEngine.PaintPageRecord(R.PaintPageNr, FRec)) {
        // A page handed in without an entry of the list (a single paragraph
        // drawn as a preview) is its own record: no margins, white paper.
        if (!R.rtfpage || R.PaintPageNr >= 0) return;
        const int32_t screen =
            FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
        FRec = TWPRTFEnginePaintPages{};
        FRec.WidthTw = R.rtfpage->PageWidth();
        FRec.HeightTw = R.rtfpage->PageHeight();
        // Twips to screen pixels: 11906 twips at 96 per inch are about 794.
        FRec.Width = MulDiv(FRec.WidthTw, screen, 1440);
        FRec.Height = MulDiv(FRec.HeightTw, screen, 1440);
        FRec.Color = kWhite;
        // A negative height means that none is known. ComputeResolutionsAndSize then falls back to
        // the page height even under wpUseTextHeight.
        FRec.RTFTextHeight = -1;
    }
    // Everything the call changes in the engine and on the canvas goes back
    // on every path; an exception from an event passes on after that.
    struct Restore {
        TWPPagePainter& p;
        int depth;
        ~Restore() {
            // PaintPage leaves its canvas save open on purpose, and an exception may leave more,
            // so all of them are unwound to the depth at the start. The state the engine saved
            // itself goes back next, and the lock and the counter are released last.
            while (p.FCanvas->saveDepth() > depth)
                p.FCanvas->restore();
            if (p.FOwnDCState) RestoreDCState(*p.FCanvas, *p.FOwnDCState);
            p.FOwnDCState.reset();
            p.FEngine._CurrentPaintMode = TWPPaintModes();
            p.FMeasure._Unlock();
            --p.F.FInPaintRTFPage;
        }
    };
    // Lock and counter are taken before the guard exists, because its destructor releases both. A
    // return placed between these lines would upset the balance.
    FMeasure._Lock();
    ++F.FInPaintRTFPage;
    Restore restore{*this, FCanvas->saveDepth()};
    PaintPage();
}

// Fills in what the request left open and keeps what the caller gave. Resolutions of 0 or less
// come from the canvas, a width or height of 0 from the page record. The resolutions go first,
// because the sizes are scaled with them.
void TWPPagePainter::ComputeResolutionsAndSize() {
    const int32_t screen =
        FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
    const kesto::platform::Mapping& m = FCanvas->mapping();
    auto deviceRes = [&](int dpi, int wext, int vext) {
        if (dpi <= 0) dpi = 96;
        // An anisotropic mapping changes how many logical units make an inch: 96 dpi with a window
        // extent of 1440 over a viewport extent of 96 gives 1440.
        if (m.mode == kesto::platform::MapMode::Anisotropic && vext != 0)
            return MulDiv(dpi, wext, vext);
        return dpi;
    };
    if (R.DestXRes <= 0)
        R.DestXRes = deviceRes(FCanvas->dpiX(), m.windowExt.width(), m.viewportExt.width());
    if (R.DestYRes <= 0)
        R.DestYRes = deviceRes(FCanvas->dpiY(), m.windowExt.height(), m.viewportExt.height());
    if (R.pw == 0) {
        int32_t w = FRec.Width;
        // For 11906 twips on a 96 screen with side margins of 96 each, 794 less 192 leaves 602
        // screen pixels. A destination of 192 per inch doubles them to 1204.
        if (OnDesktop() && FPageMode.contains(wpNoXMargins))
            w = MulDiv(FRec.WidthTw, screen, 1440) - FRec.MarginLeft - FRec.MarginRight;
        R.pw = MulDiv(w, R.DestXRes, screen);
    }
    if (R.ph == 0) {
        int32_t h = FRec.Height;
        // A known text height wins over the page height with its margins cut. The top margin is
        // taken off it, but no bottom margin.
        if (FPageMode.contains(wpUseTextHeight) && FRec.RTFTextHeight >= 0)
            h = FRec.RTFTextHeight - FRec.MarginTop;
        else if (OnDesktop() && FPageMode.contains(wpNoYMargins))
            h = FRec.Height - FRec.MarginTop - FRec.MarginBottom;
        R.ph = MulDiv(h, R.DestYRes, screen);
    }
}

// Steps before SetUpMapping draw in destination coordinates with R, those after it in page pixels
// with FXOff, FYOff and the page's resolution. A step moved across that call would come out at the
// wrong scale. The early returns rely on the guard in PaintRTFPage to undo what was begun.
void TWPPagePainter::PaintPage() {
    FMode = R.PaintMode;
    FPageMode = R.PaintPageMode;
    FEngine._CurrentPaintMode = FMode;
    FZoom = OnDesktop() && FBasis ? float(FBasis->CurrentZooming()) : 1.0f;
    FDoc = FBasis && FBasis->HasData() ? FBasis->RTFData() : nullptr;
    FCursor = FDoc ? FDoc->Cursor() : nullptr;
    FEditedBlock = FCursor ? FCursor->RTFData() : nullptr;

    // Selection by inversion where the text is right-to-left and painted in
    // one pass.
    const bool onePass = FBasis && FBasis->ViewOptionsEx().contains(wpDisable2PassPaint);
    FInvertSelection = FDoc && FDoc->FormatOptions().contains(wpWriteRightToLeft) &&
                       (onePass || WPSinglePassPaint());

    // The selected object shows its handles unless printed, exported or
    // hidden while the editor has no focus.
    FSelectedObject = nullptr;
    if (FCursor && FBasis && !ToPrinter() && !ToPdf() &&
        FBasis->EditOptions().contains(wpObjectSelecting) &&
        !(FBasis->ViewOptions().contains(wpHideSelectionNonFocussed) &&
          !FMode.contains(wppShowFocusOptional)))
        FSelectedObject = FCursor->SelectedObject();

    // Spelling marks: only on the desktop, for the kind of block edited.
    FSpellScope = 0;
    if (OnDesktop() && FBasis && !FBasis->ViewOptions().contains(wpDisableMisspellMarkers)) {
        const TWPPagePropertyKind kind = FEditedBlock ? FEditedBlock->Kind() : wpIsBody;
        // Headers and footers are taken together, so editing a header leaves the marks in the
        // footers visible too. Without an edited block the body counts as the kind.
        if (kind == wpIsHeader || kind == wpIsFooter)
            FSpellScope = (1u << wpIsHeader) | (1u << wpIsFooter);
        else
            FSpellScope = 1u << kind;
    }

    // These fields are kept in the engine or the painter between calls and may hold the values of
    // the last page, so they start afresh here.
    F.fbPaintInGray = false;
    F.FCurrentStretchValue = 1.0;
    FEngine._PaintBottomPos = 0;
    FEngine._PaintRectHeight = 0;
    FEngine.FPaintAll = true;
    FEngine._IgnorePaintPageRect = false;
    FPdfTagPar = nullptr;
    FPdfCharSpacing = false;

    // Must come before the page start comment and the offsets, since both use the sizes and
    // resolutions filled in here.
    ComputeResolutionsAndSize();
    // Every page opens with the engine's version text for the PDF engine.
    WriteGdiComment(*FCanvas, gcPageStart, QRect(R.x, R.y, R.pw, R.ph),
                    WPEngineVersionText().toLatin1());

    const int32_t screen =
        FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
    // The offsets of the desktop arrangement cut the margins away on screen
    // only; a caller painting elsewhere (the continuous Draw) has placed the
    // page itself, and adding them again shifted it by the margins twice.
    FXOff = OnDesktop() && FPageMode.contains(wpNoXMargins)
                ? MulDiv(FRec.RTFXOff, R.DestXRes, screen)
                : 0;
    FYOff = OnDesktop() && FPageMode.contains(wpNoYMargins) && FBasis && FBasis->DisplayedText() &&
                    FBasis->DisplayedText()->Kind() == wpIsBody
                ? MulDiv(FRec.RTFYOff, R.DestYRes, screen)
                : 0;

    {
        // Paper, frames and watermarks are no part of the text.
        const PdfLayoutScope decoration(*this);
        // The background goes first because it fills the whole page rectangle and would cover the
        // frame, the margin lines and the watermark.
        PaintPageBackground();
        PaintPrintFrame();
        PaintMarginLines();
        PaintWatermark();
        if (FRec.ExternPageRef && FEngine.OnPaintExternPage) {
            const PdfLayoutScope hook(*this, true);
            FEngine.OnPaintExternPage(FBasis ? FBasis->FHostControl : nullptr, FBasis, FCanvas,
                                      FXOff, FYOff, QRect(R.x, R.y, R.pw, R.ph), R.PaintPageNr,
                                      FRec.ExternPageRef, R.DestXRes, R.DestYRes);
        }
    }

    FPage = R.rtfpage;
    // The record counts pages from 1, GetAPage from 0. The paper is already painted at this point,
    // so an entry without a laid-out page ends below with its decoration alone.
    if (!FPage && FRec.RTFPageNr > 0 && FBasis && FBasis->DisplayedText())
        FPage = FBasis->DisplayedText()->GetAPage(FRec.RTFPageNr - 1);
    if (!FPage) return;
    if (OnDesktop()) FPage->FreeLinks(FBasis, false);
    // The offsets were worked out for the record's own size and have to follow the size the caller
    // gave: -96 for a width of 794 becomes -48 when R.pw is 397.
    if (FPageMode.contains(wpUseProvidedWidthHeight) && FRec.Width > 0 && FRec.Height > 0) {
        FXOff = MulDiv(FXOff, R.pw, FRec.Width);
        FYOff = MulDiv(FYOff, R.ph, FRec.Height);
    }
    // SetUpMapping divides by the width and height of the page, so a page without extent must stop
    // here.
    if (R.pw == 0 || R.ph == 0 || FPage->Width() <= 0 || FPage->Height() <= 0) return;

    // Whichever way is taken, the guard in PaintRTFPage undoes it: FOwnDCState through
    // RestoreDCState, a canvas save through the save depth. Under wppNoSaveDC nothing is saved,
    // and the mapping set below stays on the canvas.
    if (!FMode.contains(wppNoSaveDC)) {
        // The engine keeps the state itself where it is asked to, except
        // for PDF output and callers that saved the state already.
        if (F._USEWPSAVEDC && !ToPdf() && !FMode.contains(wppInUseSaveDC))
            FOwnDCState = SaveDCState(*FCanvas);
        else
            FCanvas->save();
    }
    // False means that the page would shrink to nothing at this scale.
    if (!SetUpMapping()) return;
    {
        const PdfLayoutScope decoration(*this);
        PaintManualPageBreak();
        PaintGrid();
    }
    if (FMode.contains(wppPaintAllParBackground)) {
        // The objects first, kept out of the clip so that the full-width
        // backgrounds painted later leave them visible.
        PaintPageObjects(0, 0, FPage, false);
        // Both layers are drawn before their rectangles leave the clip. In the reverse order the
        // objects would be clipped away themselves.
        PaintPageObjects(0, 0, FPage, true);
        ExcludePageObjectRects(0, 0, FPage);
    }
    {
        const PdfLayoutScope decoration(*this);
        PaintLabelFrames();
    }
    PaintContent();
    {
        // Waits for PaintContent, which fills in the header and footer rectangles that the
        // section's border has to keep clear of.
        const PdfLayoutScope decoration(*this);
        PaintSectionPageFrame();
    }
    EndPDFCharSpacing();
}

void TWPPagePainter::PaintPageBackground() {
    // The clear brush stays on the canvas, so PaintFillRect leaves later backgrounds out as well
    // until the brush is changed.
    if (FMode.contains(wppNoPageBackground)) {
        Brush b = FCanvas->brush();
        b.style = BrushStyle::Clear;
        FCanvas->setBrush(b);
        return;
    }
    const TColor c = ColorToRGB(FRec.Color);
    // The window colour counts as white here whatever it resolves to, so a page without a colour
    // of its own adds no filled rectangle to a PDF.
    const bool white = c == kWhite || FRec.Color == clWindowColor;
    if ((FMode.contains(wppWhiteIsTransparent) || ToPdf()) && white) return;
    FCanvas->fillRect(QRect(R.x, R.y, R.pw, R.ph), ColorToQColor(FRec.Color));
}

void TWPPagePainter::PaintPrintFrame() {
    if (FMode.contains(wppPrintPageFrame) && !OnDesktop()) {
        FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
        FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        // One pixel outside the page on each side, so that the line takes no room from the page
        // itself.
        FCanvas->rectangle(QRect(R.x - 1, R.y - 1, R.pw + 2, R.ph + 2));
        if (R.pw > 5) {
            // A two-step shadow to the right of and below the page.
            const int right = R.x + R.pw, bottom = R.y + R.ph;
            FCanvas->setPen(Pen{ColorToQColor(kFrameShadowInner), 0, PenStyle::Solid});
            FCanvas->line(QPoint(right + 1, R.y + 1), QPoint(right + 1, bottom + 2));
            FCanvas->line(QPoint(R.x + 1, bottom + 1), QPoint(right + 2, bottom + 1));
            FCanvas->setPen(Pen{ColorToQColor(kFrameShadowOuter), 0, PenStyle::Solid});
            FCanvas->line(QPoint(right + 2, R.y + 2), QPoint(right + 2, bottom + 3));
            FCanvas->line(QPoint(R.x + 2, bottom + 2), QPoint(right + 3, bottom + 2));
        }
    } else if (OnDesktop() && F._IsRTFLabel) {
        FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
        FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        // Here the outline lies one pixel inside the page rectangle instead of around it.
        FCanvas->rectangle(QRect(R.x + 1, R.y + 1, R.pw - 2, R.ph - 2));
    }
}

void TWPPagePainter::PaintMarginLines() {
    // No page mapping is set yet, so the zoom has to be multiplied in by hand: a margin of 96 at
    // 96 per inch and zoom 1.5 lies 144 from the edge. A page handed in by the caller gets no
    // margin lines.
    if (!FMode.contains(wppShowMargins) || R.rtfpage) return;
    const int32_t screen =
        FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
    const float z = OnDesktop() ? FZoom : 1.0f;
    auto sx = [&](int32_t v) { return int32_t(std::lround(MulDiv(v, R.DestXRes, screen) * z)); };
    auto sy = [&](int32_t v) { return int32_t(std::lround(MulDiv(v, R.DestYRes, screen) * z)); };
    FCanvas->setPen(Pen{ColorToQColor(clBtnShadow), 0, PenStyle::Dot});
    const int left = R.x, top = R.y, right = R.x + R.pw, bottom = R.y + R.ph;
    if (FPageMode.contains(wpNoXMargins)) {
        // With the side margins cut away, the page edges are where they would be, and these two
        // layout modes draw them there. The return leaves out the top and bottom lines too.
        if (F.LayoutMode == 4 /* extended page gap */ || F.LayoutMode == 5 /* shrunken */) {
            FCanvas->line(QPoint(left, top), QPoint(left, bottom));
            FCanvas->line(QPoint(right - 1, top), QPoint(right - 1, bottom));
        }
        return;
    }
    // A margin of 0 would put the line on the page edge, so it is left out. The same holds for the
    // other three sides.
    if (FRec.MarginLeft > 0)
        FCanvas->line(QPoint(left + sx(FRec.MarginLeft), top),
                      QPoint(left + sx(FRec.MarginLeft), bottom));
    if (FRec.MarginRight > 0)
        FCanvas->line(QPoint(right - sx(FRec.MarginRight), top),
                      QPoint(right - sx(FRec.MarginRight), bottom));
    if (FPageMode.contains(wpNoYMargins)) return;
    if (FRec.MarginTop > 0)
        FCanvas->line(QPoint(left, top + sy(FRec.MarginTop)),
                      QPoint(right, top + sy(FRec.MarginTop)));
    if (FRec.MarginBottom > 0)
        FCanvas->line(QPoint(left, bottom - sy(FRec.MarginBottom)),
                      QPoint(right, bottom - sy(FRec.MarginBottom)));
}

void TWPPagePainter::PaintWatermark() {
    if (!FEngine.OnPaintWatermark || FMode.contains(wppNoWatermarks) || R.rtfpage) return;
    // The handler may write a text over the page: an artifact as well.
    const PdfLayoutScope watermark(*this, true);
    // Clip, mapping, font and alignment are changed for the handler. All of it must be gone before
    // the page mapping is built, since SetUpMapping starts from the mapping it finds.
    FCanvas->save();
    // Restored also when the handler throws.
    struct Back {
        Canvas* c;
        ~Back() {
            c->setPen(Pen{Qt::black, 0, PenStyle::Solid});
            c->restore();
        }
    } back{FCanvas};
    FCanvas->setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    Font font;
    font.name = WPMapFontNameDefault(QStringLiteral("Arial"));
    font.color = Qt::black;
    FCanvas->setFont(font);
    // Under this mapping the handler draws in twips from the corner of the page: for A4 paper,
    // 11906 by 16838 units cover R.pw by R.ph. In the other cases the canvas keeps the caller's
    // mapping, while the rectangle passed is still in twips.
    if (OnDesktop() || FPageMode.contains(wpUseProvidedWidthHeight)) {
        FCanvas->intersectClip(QRect(R.x, R.y, R.pw, R.ph));
        kesto::platform::Mapping m;
        m.mode = kesto::platform::MapMode::Anisotropic;
        m.windowExt = QSize(std::max(1, FRec.WidthTw), std::max(1, FRec.HeightTw));
        m.viewportOrg = QPoint(R.x, R.y);
        m.viewportExt = QSize(std::max(1, R.pw), std::max(1, R.ph));
        FCanvas->setMapping(m);
    }
    FEngine.OnPaintWatermark(FBasis ? FBasis->FHostControl : nullptr, FBasis, FCanvas,
                             QRect(0, 0, FRec.WidthTw, FRec.HeightTw), R.PaintPageNr,
                             FRec.RTFPageNr, FRec.WatermarkRef, R.DestXRes, R.DestYRes, FZoom,
                             FMode);
}

// Brings page pixels to the destination in one of four ways and leaves FXOff and FYOff in the
// matching form: zero where a scaled mapping or transform takes over the placing, otherwise with
// R.x and R.y added. Later steps add the two offsets to their coordinates without asking which way
// was taken, so a new branch has to keep to this.
bool TWPPagePainter::SetUpMapping() {
    const int32_t pageW = FPage->Width(), pageH = FPage->Height();
    const int32_t pageXRes = std::max(1, FPage->XPixelsPerInch());
    const int32_t pageYRes = std::max(1, FPage->YPixelsPerInch());
    const int32_t screen =
        FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
    const bool provided = FPageMode.contains(wpUseProvidedWidthHeight);
    double sx, sy;
    if (provided) {
        // The smaller of the two scales serves both axes and keeps the proportions. A page of 1000
        // by 2000 in a space of 500 by 500 is scaled by 0.25 and takes up half the width.
        sx = sy = std::min(double(R.pw) / pageW, double(R.ph) / pageH);
    } else {
        // A page laid out at 600 per inch, shown at 96 per inch with zoom 1.5, is scaled by 0.24.
        sx = double(R.DestXRes) * FZoom / pageXRes;
        sy = double(R.DestYRes) * FZoom / pageYRes;
    }
    if (FPageMode.contains(wpRTF2DestResConversion)) {
        kesto::platform::Mapping m = FCanvas->mapping();
        m.mode = kesto::platform::MapMode::Anisotropic;
        // One inch in page pixels is set against one inch of the destination. Neither the zoom nor
        // the origin is part of this mapping, which is why R.x and R.y go into the offsets.
        m.windowExt = QSize(pageXRes, pageYRes);
        m.viewportExt = QSize(std::max(1, R.DestXRes), std::max(1, R.DestYRes));
        FCanvas->setMapping(m);
        FXOff = R.x + FXOff;
        FYOff = R.y + FYOff;
        return true;
    }
    if (FPageMode.contains(wpUseWorldScaling)) {
        QTransform t;
        // A half turn: both scales are negative and the origin moves by the scaled page size, so
        // the top left corner of the page lands at the bottom right.
        if (FPageMode.contains(wpUpsideDownPrinting))
            t = QTransform(-sx, 0, 0, -sy, R.x + FXOff + sx * pageW, R.y + FYOff + sy * pageH);
        else
            t = QTransform(sx, 0, 0, sy, R.x + FXOff, R.y + FYOff);
        FCanvas->multiplyWorldTransform(t);
        // The stretch is measured against the screen. A fitted scale of 0.08 on a page at 600 per
        // inch leaves 48 pixels per inch, which is 0.5 on a 96 screen.
        F.FCurrentStretchValue = provided ? sx * pageXRes / screen : FZoom;
        FXOff = FYOff = 0;
        return true;
    }
    // When the given size equals the page in pixels no scaling is needed, and the offsets alone
    // place the page.
    if (FPageMode.contains(wpNoViewPortAPI) || (provided && pageW == R.pw && pageH == R.ph)) {
        F.FCurrentStretchValue = 1.0;
        FXOff += R.x;
        FYOff += R.y;
        return true;
    }
    const int vw = int(std::lround(pageW * sx)), vh = int(std::lround(pageH * sy));
    if (vw == 0 || vh == 0) return false;
    kesto::platform::Mapping m = FCanvas->mapping();
    m.mode = kesto::platform::MapMode::Anisotropic;
    m.windowExt = QSize(pageW, pageH);
    m.viewportExt = QSize(vw, vh);
    F.FCurrentStretchValue = provided ? sx * pageXRes / screen : FZoom;
    // With this flag the origins already on the canvas stay, and just the extents change.
    if (!FPageMode.contains(wpNoViewPortOrgAPI)) {
        m.windowOrg = QPoint(0, 0);
        m.viewportOrg = QPoint(R.x + FXOff, R.y + FYOff);
    }
    FCanvas->setMapping(m);
    FXOff = FYOff = 0;
    return true;
}

// Marks the start of a page where pages follow one another without a gap. PaintPageNr counts from
// 0, so the first page gets no line, and for the others the index equals the number of the page
// that ended above, which is the text shown by default.
void TWPPagePainter::PaintManualPageBreak() {
    if (F.LayoutMode != 2 /* manual page breaks */ || !OnDesktop() || R.PaintPageNr <= 0 ||
        !FPageMode.contains(wpUseTextHeight))
        return;
    const bool hard = FPage->StartedWithFF();
    // A page started by a form feed gets its line even where soft breaks are turned off. The two
    // kinds are told apart as dashed and dotted.
    if (!hard && FEngine._DontShowSoftPageBreak) return;
    if (!hard && FBasis && FBasis->FEditBoxModes.contains(wpemLimitTextWidth)) return;
    const int32_t y = FYOff + FPage->margintop() - 1;
    if (hard || !(FBasis && FBasis->ViewOptionsEx2().contains(wpDontDrawLineForSoftPageBreak))) {
        FCanvas->setPen(Pen{ColorToQColor(0xFF0000), 0, hard ? PenStyle::Dash : PenStyle::Dot});
        FCanvas->line(QPoint(FXOff, y), QPoint(FXOff + FPage->Width(), y));
    }
    if (FBasis && FBasis->ViewOptions().contains(wpShowPageNRinGap)) {
        const QString text = FEngine.OnGetPageGapText
                                 ? FEngine.OnGetPageGapText(FBasis->FHostControl, R.PaintPageNr)
                                 : QString::number(R.PaintPageNr);
        Font font;
        font.name = kPageGapFontName;
        // Ten pixels at 96 per inch, scaled to the page's resolution: 62.5 before rounding at 600.
        font.height = MulDiv(10, FPage->YPixelsPerInch(), 96);
        font.color = ColorToQColor(0xFF0000);
        FCanvas->setFont(font);
        FCanvas->setTextAlign(
            {kesto::platform::TextAlignH::Right, kesto::platform::TextAlignV::Baseline});
        FCanvas->drawText(FXOff + FPage->Width(), y - 2, text);
        FCanvas->setTextAlign({});
    }
}

void TWPPagePainter::PaintGrid() {
    // No grid in this mode, but the solid gray brush is left on the canvas for the steps that
    // follow.
    if (FMode.contains(wppTextAsBlocks)) {
        FCanvas->setBrush(Brush{ColorToQColor(kGrayColor), BrushStyle::Solid});
        return;
    }
    if (!FMode.contains(wppPaintHGrid) && !FMode.contains(wppPaintVGrid)) return;
    const PdfLayoutScope numbers(*this, true);
    Font font;
    font.name = kGridFontName;
    // Size 4 points at the page's resolution.
    font.height = MulDiv(4, FPage->YPixelsPerInch(), 72);
    FCanvas->setFont(font);
    FCanvas->setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    FCanvas->setPen(Pen{ColorToQColor(clBtnShadow), 0, PenStyle::Solid});
    const int32_t w = FPage->Width(), h = FPage->Height();
    if (FMode.contains(wppPaintHGrid) && F.FGridLinesV > 0) {
        // The spacing is in centimetres: 1 makes 37.8 pixels at 96 per inch. The position stays a
        // double and is rounded for each line, giving 38, 76 and 113, so rounding errors do not
        // add up. A step below one pixel draws nothing, which also keeps a step of 0 from looping
        // without end.
        const double step = F.FGridLinesV * FPage->YPixelsPerInch() / 2.54;
        int i = 0;
        for (double y = 0; y < h && step >= 1; y += step, ++i) {
            const int yy = FYOff + int(std::lround(y));
            FCanvas->line(QPoint(FXOff, yy), QPoint(FXOff + w, yy));
            FCanvas->drawText(FXOff, yy, QString::number(i));
        }
    }
    if (FMode.contains(wppPaintVGrid) && F.FGridLinesH > 0) {
        const double step = F.FGridLinesH * FPage->XPixelsPerInch() / 2.54;
        // Unlike the horizontal lines, these begin one step in, so the left edge gets none. The
        // numbers count lines, not centimetres.
        int i = 1;
        for (double x = step; x < w && step >= 1; x += step, ++i) {
            const int xx = FXOff + int(std::lround(x));
            FCanvas->line(QPoint(xx, FYOff), QPoint(xx, FYOff + h));
            FCanvas->drawText(xx + 1, FYOff, QString::number(i));
        }
    }
    FCanvas->setTextAlign({});
}

void TWPPagePainter::PaintLabelFrames() {
    const int32_t n = FPage->FreeRectCount();
    if (n <= 0) return;
    TWPLabelDef* label = FDoc ? FDoc->LabelDef() : nullptr;
    const bool active = label && label->Active();
    if (!FEngine.OnPaintTextFrameRect && !active) return;
    // The caption is a text of the sheet, not of the document.
    const PdfLayoutScope sheet(*this, true);
    // The event runs over all rectangles first and may mark some as done. That suppresses the
    // outline below, but not the caption.
    std::vector<bool> done(size_t(n), false);
    if (FEngine.OnPaintTextFrameRect)
        for (int32_t i = 0; i < n; ++i) {
            const TWPVirtPagePrintRect& r = FPage->FreePageRects()[size_t(i)];
            bool d = false;
            FEngine.OnPaintTextFrameRect(FBasis ? FBasis->FHostControl : nullptr, FBasis, FCanvas,
                                         FRec.RTFPageNr, i, FPage, FXOff + r.x, FYOff + r.Y,
                                         FXOff + r.x + r.w, FYOff + r.Y + r.h, 0, d);
            done[size_t(i)] = d;
        }
    if (!active) return;
    const int32_t yres = FPage->YPixelsPerInch();
    const double unit = label->UnitIsInch() ? 1.0 : 2.54;
    // The padding is given in inches or centimetres: 0.2 cm at 600 per inch makes 47 pixels.
    const int32_t padding = int32_t(std::lround(label->Padding() * FPage->XPixelsPerInch() / unit));
    const QString caption = label->Caption();
    if (!caption.isEmpty()) {
        Font font;
        font.name = kLabelCaptionFontName;
        font.height = yres / 5 / 2;
        font.color = Qt::black;
        FCanvas->setFont(font);
    }
    const int penWidth = std::max(1, yres / 72);
    for (int32_t i = 0; i < n; ++i) {
        const TWPVirtPagePrintRect& r = FPage->FreePageRects()[size_t(i)];
        const QRect box(FXOff + r.x, FYOff + r.Y, r.w, r.h);
        // The outlines are an aid for the desktop, while captions are drawn for other outputs as
        // well.
        if (OnDesktop() && !done[size_t(i)]) {
            FCanvas->setPen(Pen{ColorToQColor(clBtnShadow), 0, PenStyle::Solid});
            FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
            if (padding >= 1)
                FCanvas->roundRect(box.adjusted(-padding, -padding, padding, padding), padding / 2,
                                   padding / 2);
            else
                FCanvas->rectangle(box);
        }
        if (!caption.isEmpty() && r.LineCount > 0) {
            // A quarter of the free width goes to the left of the caption: one of 600 in a label
            // of 1000 begins 100 in. For a caption wider than the label the value is negative, and
            // the text sticks out on both sides.
            const int free = r.w - FCanvas->textWidth(caption);
            const int x = box.left() + free / 4;
            const int y = box.top() - 2 * penWidth;
            FCanvas->drawText(x, y, caption);
            FCanvas->setPen(Pen{Qt::black, penWidth, PenStyle::Solid});
            FCanvas->line(QPoint(x, y + penWidth),
                          QPoint(x + FCanvas->textWidth(caption), y + penWidth));
        }
    }
}

// The handler answers through the last four arguments, which callers clear before each line and
// read after the call. A null page stands for FPage, and an index without a line sends nothing.
void TWPPagePainter::FireInternPaintPar(TWPInternPaintParStage stage, int32_t lineIndex,
                                        TWPVirtPage* page) {
    if (!FEngine.OnInternPaintPar) return;
    if (!page) page = FPage;
    TWPVirtPageImageLineRef* line = page->LineAt(lineIndex);
    if (!line) return;
    FEngine.OnInternPaintPar(F._EditBox, stage, F._EditBox, *line, page, line->Par, line->LineNr,
                             FCanvas, FParColorOverride, FTextColorOverride, FAnyObject,
                             FIgnoreOutput);
}

// Goes over the same lines in passes, first boxes and shading, then text, then borders, so that
// the background of one cell cannot cover the text of another. Frames behind the text come before
// the passes, or after them when full-width backgrounds would hide them. Frames in front follow at
// the end.
void TWPPagePainter::PaintContent() {
    const bool allPar = FMode.contains(wppPaintAllParBackground);
    // Layer 1: the frames and positioned objects behind the text.
    if (!allPar) {
        PaintPageLines(FPage, false);
        PaintPageObjects(0, 0, FPage, false);
    }

    // Runs ahead of the box pass, so that this paper lies under whatever the passes paint.
    if (allPar && OnDesktop()) FillEndedCellBoxes();

    F.fbPaintInGray = FMode.contains(wppGrayAll);
    // While another block, such as a header, is edited and the focus is shown, the page's own text
    // is painted in gray.
    if (!F.fbPaintInGray && FMode.contains(wppGrayHeaderFooter) &&
        FMode.contains(wppShowFocusOptional) && OnDesktop() && FBasis)
        F.fbPaintInGray = FEditedBlock && FEditedBlock != FBasis->DisplayedText();

    if (FEngine.OnCustomLinePaintBefore) {
        const PdfLayoutScope decoration(*this, true);
        FPage->LineCallback(FEngine.OnCustomLinePaintBefore,
                            FBasis ? FBasis->FHostControl : nullptr, FBasis, OnDesktop(), FCanvas,
                            FRec.RTFPageNr, FXOff, FYOff, false);
    }

    const int32_t count = FPage->LineCount();
    const TWPParagraphBackgroundProc& shade = WPParagraphBackgroundProc();
    const bool web = FDoc && FDoc->AsWebpage().contains(wpFormatAsWebpage);
    // What the shading hook did per line (its out-flags).
    std::vector<uint8_t> hookDone(size_t(std::max(0, count)), 0);
    auto resetOverrides = [this] {
        FParColorOverride = FTextColorOverride = clNoColor;
        FAnyObject = FIgnoreOutput = false;
    };
    // Box pass: the hook's backgrounds and the table and cell boxes first,
    // so that text goes over them. Boxes, rules and shading are artifacts.
    std::optional<PdfLayoutScope> boxes;
    boxes.emplace(*this);
    for (int32_t i = 0; i < count; ++i) {
        TWPVirtPageImageLineRef* line = FPage->LineAt(i);
        if (!line) continue;
        resetOverrides();
        FireInternPaintPar(wpBeforeLineText, i);
        if (!FIgnoreOutput) {
            // Text box paragraphs are kept from the hook unless the document is laid out as a web
            // page. A line without a paragraph is passed on as well.
            if (shade && (web || !line->Par || line->Par->ParagraphType() != wpIsTextBoxPar)) {
                uint8_t flags = 0;
                // The hook gets a shifted copy, so the line of the page keeps its place for the
                // later passes and the next paint.
                TWPVirtPageImageLineRef data = *line;
                data.x += FXOff;
                data.Y += FYOff;
                shade(FBasis, FCanvas, nullptr, flags, data, FMode, FPage);
                hookDone[size_t(i)] = flags;
                if (flags & WPParShadeDoneBorders) FBordersDoneByHook = true;
                // Leaves the whole rest of the page unpainted, its text included. The destructor
                // of boxes closes the open artifact on the way out.
                if (flags & WPParShadeStopPage) return;
            }
            if ((line->lineflags & kLineFlagBox) && line->Par) {
                // The paper goes under the cell, never over its text.
                if (allPar && line->Par->prop.contains(paprIsTable)) FillCellBoxPaper(*line);
                line->Par->SetY1(0);
                // Taken from the flags kept per line, since the text pass has to give PaintLine
                // the same answer long after the hook was called.
                FShadingDoneByHook = hookDone[size_t(i)] & WPParShadeDoneShading;
                PaintLine(FPage, i, 0, true, 0);
            }
        }
        FireInternPaintPar(wpAfterLineText, i);
    }
    boxes.reset();
    // Text pass.
    for (int32_t i = 0; i < count; ++i) {
        const TWPVirtPageImageLineRef* line = FPage->LineAt(i);
        if (!line) continue;
        resetOverrides();
        FireInternPaintPar(wpBeforeLineText, i);
        const TWPParagraphType type = line->Par ? line->Par->ParagraphType() : wpIsSTDPar;
        // Relies on the order of the enumeration: all types from wpIsReportGroup to
        // wpIsReportFooterBand count as bands. The band is painted before the line, so that its
        // text lies on top.
        if (type >= wpIsReportGroup && type <= wpIsReportFooterBand) PaintBandLine(FPage, i);
        if (line->lineflags & kLineFlagBox) {
            // The box itself was painted in the first pass, so all that is left for it is its
            // border.
            FNeedBorderPass = true;
        } else {
            WritePDFParTag(*line);
            if (!FIgnoreOutput) {
                FShadingDoneByHook = hookDone[size_t(i)] & WPParShadeDoneShading;
                PaintLine(FPage, i, 0, false, 0);
            }
        }
        FireInternPaintPar(wpAfterLineText, i);
    }
    // The markers of this engine that the lines did not place again go;
    // a hit test may hold none of them past this paint.
    for (int32_t i = 0; i < FPage->DynamicObjectCount(); ++i)
        if (TWPDynamicObject* o = FPage->DynamicObject(i); o && o->Owner == FBasis) o->Used = false;
    for (int32_t i = 0; i < count; ++i)
        PrepareDynamicObjects(FPage, i);
    // Comes after the whole loop, because an object may be claimed by a line further down the
    // page. Freeing earlier would drop it while it is still needed.
    FPage->FreeDynamicObject(FBasis, true, false);
    ClosePDFParTag();
    FShadingDoneByHook = false;
    // Border pass: the hook once more, then the boxes' borders (drawn by
    // the border painter of frames and tables).
    boxes.emplace(*this);
    // Also runs on a page without box lines when the hook draws the borders itself, since the hook
    // must then be called again with WPParShadeInBorderPass.
    if (FNeedBorderPass || FBordersDoneByHook)
        for (int32_t i = 0; i < count; ++i) {
            const TWPVirtPageImageLineRef* line = FPage->LineAt(i);
            if (!line) continue;
            resetOverrides();
            if (shade) {
                uint8_t flags = WPParShadeInBorderPass;
                TWPVirtPageImageLineRef data = *line;
                data.x += FXOff;
                data.Y += FYOff;
                shade(FBasis, FCanvas, nullptr, flags, data, FMode, FPage);
                if (flags & WPParShadeDoneBorders) FBordersDoneByHook = true;
                if (flags & WPParShadeStopPage) return;
            }
            if (!FBordersDoneByHook && (line->lineflags & kLineFlagBox)) {
                FireInternPaintPar(wpBeforeLineBorders, i);
                if (!FIgnoreOutput) PaintLineBorders(FPage, i);
                FireInternPaintPar(wpAfterLineBorders, i);
            } else {
                // The after stage is sent for lines without a painted border too, so a handler
                // cannot count on having seen wpBeforeLineBorders for the same line.
                FireInternPaintPar(wpAfterLineBorders, i);
            }
        }
    if (FEngine.OnCustomLinePaintAfter)
        FPage->LineCallback(FEngine.OnCustomLinePaintAfter, FBasis ? FBasis->FHostControl : nullptr,
                            FBasis, OnDesktop(), FCanvas, FRec.RTFPageNr, FXOff, FYOff, false);
    boxes.reset();
    if (allPar) {
        // The frames behind the text come after the full-width backgrounds,
        // which would cover them; their objects follow.
        PaintPageLines(FPage, false);
        boxes.emplace(*this);
        // Needs the extent of the lines and the header and footer rectangles, which the passes and
        // PaintPageLines have gathered by now.
        FillPageAreasOutsideLines();
        boxes.reset();
        PaintFrameObjects(FPage);
    } else {
        PaintPageObjects(0, 0, FPage, true);
    }
    boxes.emplace(*this);
    // Column lines and the footnote separator may stand in the areas just filled with paper, so
    // they are drawn after the fills.
    if (!FMode.contains(wppNoParLines))
        WPPaintColumnLines(FPage, *FCanvas, QPoint(FXOff, FYOff), F.fbPaintInGray);
    if (!FMode.contains(wppNoTextAtAll))
        WPPaintFootnoteSeparator(FPage, *FCanvas, QPoint(FXOff, FYOff), F.fbPaintInGray);
    boxes.reset();
    // The notes of a tagged PDF belong to this layer, which puts them behind the body text in
    // reading order.
    PaintPageLines(FPage, true);
    boxes.emplace(*this);
    PrintDynamicObjects(FPage);
}

// Covers the boxes of cells that go on from an earlier page without any text here. It first
// gathers the cells that do have text on the page, then looks through the box lines for cells
// missing from that set.
void TWPPagePainter::FillEndedCellBoxes() {
    const int32_t count = FPage->LineCount();
    // The cells whose text has a line on this page.
    std::unordered_set<const TParagraph*> withText;
    for (int32_t i = 0; i < count; ++i) {
        const TWPVirtPageImageLineRef* line = FPage->LineAt(i);
        // Box lines do not count as text, or a carried-over box would vouch for its own cell. The
        // walk outwards stops at the first cell already in the set, because the cells around it
        // were entered along with it.
        if (!line || !line->Par || (line->lineflags & kLineFlagBox)) continue;
        // Its cell and the cells around that cell's table.
        for (const TParagraph* c = line->Par->Cell(); c; c = c->ParentCell())
            if (!withText.insert(c).second) break;
    }
    const QColor paper = ColorToQColor(PaperColor());
    const int32_t yres = std::max(1, FPage->YPixelsPerInch());
    for (int32_t i = 0; i < count; ++i) {
        const TWPVirtPageImageLineRef* line = FPage->LineAt(i);
        if (!line || !line->Par ||
            (line->lineflags & (kLineFlagBox | kLineFlagMarker)) !=
                (kLineFlagBox | kLineFlagMarker))
            continue;
        // A box carried over from an earlier page whose cell shows no text
        // here: its text ended on an earlier page.
        TParagraph* cell = line->Par;
        if (!cell->prop.contains(paprIsTable) || withText.count(cell)) continue;
        const int32_t boxX = FXOff + line->x;
        // A cell with nothing before it is filled from the left edge of the page, which also
        // covers the space beside the table. Cells further right begin at their own box, so they
        // do not touch their neighbours.
        const bool laterColumn = cell->PrevPar() != nullptr;
        const int32_t left = laterColumn ? boxX : FXOff;
        const int32_t right = boxX + line->w;
        const int32_t top = FYOff + line->Y, bottom = top + line->h + line->extrah;
        if (right > left && bottom > top)
            FCanvas->fillRect(QRect(left, top, right - left, bottom - top), paper);
        TBorder border;
        cell->AGetBorder(border, true, true, false);
        if (border.LineType.contains(BlEnabled) && border.LineType.contains(BLBottom)) {
            // The strip covers the lower border, which lies below the box. Its width is in twips:
            // 20 at 600 per inch make 8 pixels, and at least 1 is used.
            const int32_t strip = std::max(1, MulDiv(border.BorderWidth[brdBottom], yres, 1440));
            if (right > left) FCanvas->fillRect(QRect(left, bottom, right - left, strip), paper);
        }
    }
}

// The line must have a paragraph, which PaintContent checks before the call. The left side is the
// same for all cells, while the right side depends on whether another cell follows and on the
// layout mode.
void TWPPagePainter::FillCellBoxPaper(const TWPVirtPageImageLineRef& line) {
    const int32_t top = FYOff + line.Y, bottom = top + line.h + line.extrah;
    if (bottom <= top) return;
    const int32_t unit = PixelUnit();
    const int32_t boxX = FXOff + line.x;
    int32_t right = 0;
    // A cell of a table inside another cell stays inside its own box: the
    // cells to the right of the one around it have had their backgrounds.
    if (line.Par->NextPar() || line.Par->ParentCell()) {
        // One unit stays free at the right, where the line between this cell and the next is
        // drawn.
        right = boxX + line.w - unit;
    } else if (F.LayoutMode > 2) {
        right = FXOff + FPage->Width();
    } else {
        const int32_t screen =
            FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
        // Reaches far beyond the right side of a usual page instead of ending at its width: 65535
        // screen pixels become about 409594 at 600 per inch.
        right = MulDiv(65535, std::max(1, FPage->XPixelsPerInch()), screen);
    }
    // Starting two units in leaves the line at the left edge of the cell uncovered.
    const int32_t left = boxX + 2 * unit;
    if (right > left)
        FCanvas->fillRect(QRect(left, top, right - left, bottom - top),
                          ColorToQColor(PaperColor()));
}

// Fills the gaps that no line, header or footer has painted. On a page from 0 to 1000 with a
// header at 50 to 100, lines from 120 to 800 and a footer at 900 to 950, the fills are 0 to 50,
// 100 to 120, 950 to 1000 and 800 to 900.
void TWPPagePainter::FillPageAreasOutsideLines() {
    if (FPageMode.contains(wpNoYMargins)) return;
    const QColor paper = ColorToQColor(PaperColor());
    const int32_t w = FPage->Width(), h = FPage->Height();
    auto fill = [&](int32_t top, int32_t bottom) {
        // Where areas touch or overlap the bottom is not below the top, and the gap is skipped.
        if (bottom > top) FCanvas->fillRect(QRect(FXOff, top, w, bottom - top), paper);
    };
    const int32_t pageTop = FYOff, pageBottom = FYOff + h;
    const bool header = !FHeaderRect.isNull();
    const bool footer = !FFooterRect.isNull();
    const int32_t headerBottom = header ? FHeaderRect.top() + FHeaderRect.height() : pageTop;
    if (header && headerBottom > pageTop) fill(pageTop, FHeaderRect.top());
    // This largest value means that no line has lowered FTopLine. The space between header and
    // footer is then filled in one piece by the last call.
    const bool lines = FTopLine != 0x7FFFFFFF;
    if (lines) fill(headerBottom, FTopLine);
    const int32_t footerBottom = footer ? FFooterRect.top() + FFooterRect.height() : pageBottom;
    if (footer && footerBottom < pageBottom) fill(footerBottom, pageBottom);
    fill(lines ? FBottomLine : headerBottom, footer ? FFooterRect.top() : pageBottom);
}

void TWPPagePainter::PaintSectionPageFrame() {
    if (FPageMode.contains(wpNoYMargins) || !FDoc) return;
    TWPRTFSectionProps* section =
        FPage->SectionID() > 0 ? FDoc->GetSectionProps(FPage->SectionID()) : nullptr;
    if (!section) return;
    const TWPPageFrameProps fr = section->PageFrame();
    if (!fr.contains(wppag_Enabled)) return;
    const int32_t dx = SixMillimetres(FPage->XPixelsPerInch());
    const int32_t dy = SixMillimetres(FPage->YPixelsPerInch());
    int32_t left = FXOff + dx, right = FXOff + FPage->Width() - dx;
    int32_t top = FYOff + dy, bottom = FYOff + FPage->Height() - dy;
    const bool vertical = fr.contains(wppag_Top) || fr.contains(wppag_Bottom);
    const bool horizontal = fr.contains(wppag_Left) || fr.contains(wppag_Right);
    // With just the top side chosen, the line runs over the full width of the page but still lies
    // six millimetres below its upper edge.
    if (!(vertical && horizontal)) {
        // Only the top and bottom sides: across the page; only the left
        // and right ones: from top to bottom.
        if (vertical) left = FXOff, right = FXOff + FPage->Width();
        if (horizontal) top = FYOff, bottom = FYOff + FPage->Height();
    }
    // Unless the section includes the header, the border begins below it. QRect::bottom() is the
    // last row inside the rectangle, hence the added 1. The footer needs none, as its top is where
    // the border has to end.
    if (!fr.contains(wppag_Header) && !FHeaderRect.isNull())
        top = std::max(top, FHeaderRect.bottom() + 1);
    if (!fr.contains(wppag_Footer) && !FFooterRect.isNull())
        bottom = std::min(bottom, FFooterRect.top());
    // The thickness follows the resolution: 2 at 96 per inch, 13 at 600.
    FCanvas->setPen(Pen{Qt::black, std::max(1, R.DestXRes / 45), PenStyle::Solid});
    FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
    if (fr.contains(wppag_Top) && fr.contains(wppag_Bottom) && fr.contains(wppag_Left) &&
        fr.contains(wppag_Right)) {
        // A QRect made from two points includes both of them, so 1 comes off the right and the
        // bottom.
        FCanvas->rectangle(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        return;
    }
    // Reached when at least one side is missing, so each remaining side is drawn as a line of its
    // own.
    if (fr.contains(wppag_Top)) FCanvas->line(QPoint(left, top), QPoint(right, top));
    if (fr.contains(wppag_Bottom)) FCanvas->line(QPoint(left, bottom), QPoint(right, bottom));
    if (fr.contains(wppag_Left)) FCanvas->line(QPoint(left, top), QPoint(left, bottom));
    if (fr.contains(wppag_Right)) FCanvas->line(QPoint(right, top), QPoint(right, bottom));
}

} // namespace verbora
