// An object at a character position of a line, painted in place of the
// character: inline pictures are placed on the page's image list (they are
// drawn with the page's objects), text objects and fields write the text
// measuring gave them, horizontal lines are drawn across the line.
#include "engine/layout/page_paint.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/format_options.h"
#include "engine/document/virt_page.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/numbers.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Font;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// The limit is in device pixels: a thickness up to and including 10 is stroked with the pen, and
// from 11 on the rule becomes a filled rectangle.
constexpr int32_t kHorizontalLineBar = 10;
// Longer paint texts are written as they are.
constexpr int32_t kMaxSpreadText = 9999;
// The fill of an unselected box. All three channels are equal, so the grey is the same whichever
// order they are read in.
constexpr TColor kTagBoxColor = 0xF0F0F0;
// Bitmaps for colour glyphs and turned texts stay below this many pixels a
// side: a glyph larger than any page is not drawn.
constexpr int32_t kMaxColourGlyphBitmap = 16384;

// The page number (0-based) a field of a line counts from. Header and footer
// lines stand on their block's one page, which has no number: their fields
// count the page being painted (paintedPageNr, 1-based).
int32_t FieldPageNr(const TWPVirtPage* linePage, int32_t paintedPageNr) {
    // Without a page the count starts at 0. A negative number gives way to the painted page, so -1
    // with paintedPageNr 3 yields 2; if paintedPageNr is not positive either, the negative number
    // is passed on.
    const int32_t nr = linePage ? linePage->RTFPageNr() : 0;
    return nr < 0 && paintedPageNr > 0 ? paintedPageNr - 1 : nr;
}

} // namespace

// The tests run in order and the first match ends the call, so their order decides how an object
// is treated: a picture never reaches the tests for tags, and only what is left at the end is
// measured for its text. Value 1 in FPass stands for the background pass and value 2 for the
// content pass; one call may have both set.
void TWPPagePainter::PaintLineObject(int32_t pos, TWPTextObj* obj) {
    // Stands before the null test, so it happens even when the position has no object to paint.
    FlushRun();
    if (!obj) return;
    WritePDFLineObjectComments(pos, obj);
    // A form field written by the PDF engine's own hook is not painted here.
    if ((FPass & 2) && ToPdf() && FCanvas->isPdf() && WPPDFFormFieldProc()) {
        // Starts as false, so a hook that leaves it alone lets the normal painting below go on.
        bool handled = false;
        WPPDFFormFieldProc()(FCanvas, obj, QRect(xpos, L.Y, Advance(pos), L.h), handled);
        if (handled) return;
    }
    const TWPCharPos& cp = FPar->CharPos[size_t(pos)];
    const int32_t width = Advance(pos);
    const int32_t height = cp.Height;
    const TWPTextObjModes mode = obj->Mode();
    const bool positioned =
        mode.contains(wpobjRelativeToParagraph) || mode.contains(wpobjRelativeToPage);
    // Leaves before anything is drawn or filled, in both passes.
    if (positioned) return; // placed on the page by the layout

    // Pictures in the text are painted with the page's objects, after the
    // text, from the page's image list; each paint moves their record to
    // where the line puts them now.
    if (obj->ObjRef() && obj->ObjType() != wpobjTextObject) {
        // The return is taken in the background pass too, so a picture never falls through to the
        // text code, which would try to measure it.
        if (!FLinePage || !(FPass & 2)) return;
        // The paint offsets and the line's own shift are taken off again, because the image list
        // holds page coordinates while xpos and L.Y are where the line is being painted.
        const int32_t px = xpos - FXOff - FLineDX;
        // The picture stands on the baseline unless that would lift it above the line. With L.Y
        // 100, FBaseY 130 and height 40, the top is max(100, 90) = 100 before the offsets are
        // taken off.
        const int32_t py = std::max(L.Y, FBaseY - height) - FYOff - FLineDY;
        // When no record could be moved, one is added as a character-positioned image and then
        // moved as well, so new and existing records go through the same last step.
        if (!FLinePage->MoveImage(obj, px, py)) {
            int32_t nr = -1;
            TWPVirtPageImageMode m;
            m.insert(wpImagePositionedAsChar);
            FLinePage->AddImage(nr, obj, px, py, width, height, m);
            FLinePage->MoveImage(obj, px, py);
        }
        return;
    }

    if (obj->ObjType() == wpobjHorizontalLine) {
        if (!(FPass & 2)) return;
        const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
        // Object measures are in twips, 1440 to the inch: a RelX of 720 at 96 pixels per inch
        // gives 48 pixels.
        const int32_t indent = MulDiv(obj->RelX(), xres, 1440);
        const int32_t x1 = xpos + indent;
        // An object without a width of its own runs across the line and stops the indent short of
        // the right edge, which insets it equally on both sides.
        const int32_t x2 =
            obj->Width() > 0 ? xpos + MulDiv(obj->Width(), xres, 1440) : L.x + L.w - indent;
        // At least one pixel, so that a very thin rule does not vanish at a low resolution.
        const int32_t thick = std::max(1, MulDiv(obj->Height(), F.FCurrentYPixelsPerInch, 1440));
        // A set brush gives the rule its colour; with a clear brush the rule takes the text
        // colour.
        const QColor color = FCanvas->brush().style == BrushStyle::Clear ? FCanvas->font().color
                                                                         : FCanvas->brush().color;
        const int32_t y = FBaseY - height / 2;
        // The bar fills the measured character height above the baseline, not `thick`, and a right
        // end left of the start gives width 0 instead of a negative one.
        if (thick > kHorizontalLineBar)
            FCanvas->fillRect(QRect(x1, FBaseY - height, std::max(0, x2 - x1), height), color);
        else {
            FCanvas->setPen(Pen{color, thick, PenStyle::Solid});
            FCanvas->line(QPoint(x1, y), QPoint(x2, y));
        }
        return;
    }

    // Needed for MeasureObject below. Pictures and horizontal lines are dealt with above because
    // they do without it.
    if (!FBasis) return;
    // The selection is half open: FSelEnd itself is outside, and a negative FSelStart means
    // nothing is selected.
    const bool selected = FSelStart >= 0 && pos >= FSelStart && pos < FSelEnd;
    if (mode.contains(wpobjUseFixedWidthAndPaintObj) || obj->OnPaint) {
        PaintObjectWithOwnPainter(pos, obj, selected);
        return;
    }
    // Returns in the background pass as well, so the tag box is the only thing painted for the
    // object. The box brings its own fill.
    if (obj->ObjType() == wpobjCode && FDoc &&
        FDoc->FormatOptionsEx2().contains(wpfCodeObjectAsXMLTags)) {
        if (FPass & 2) PaintTagBox(pos, obj, selected, false);
        return;
    }
    if (obj->ObjType() == wpobjMergeField && FMeasure.MeasureFields()._sf) {
        // A closing merge field draws nothing but still returns here, so its text is not measured
        // or painted either.
        if ((FPass & 2) && !obj->IsClosing()) PaintTagBox(pos, obj, selected, true);
        return;
    }

    // Fields and text objects show the text measuring gives them.
    if (width <= 0) return;
    // MeasureObject needs these variables as arguments, but only the text it returns is used
    // afterwards; the width painted stays the one in CharPos.
    int32_t w = 0, h = 0;
    TWPTextObj* paintObject = obj;
    bool lockWidth = false;
    const int32_t pageNr = FieldPageNr(FLinePage, FRec.RTFPageNr);
    const QString text = FBasis->MeasureObject(
        TWPMeasureObjectMode{wpMeasureInPaint}, FPar, pos, pageNr, L.x, L.x + L.w, L.Y, L.Y + L.h,
        FLinePage, w, h, paintObject, FCanvas, FLinePage ? FLinePage->SectionID() : 0, lockWidth);
    // PaintObjectText reads the first character without checking, so an empty text must not get
    // past this line.
    if (text.isEmpty() || P.IsHidden) return;
    PaintObjectText(pos, obj, text, selected);
}

namespace {

// A name cut after `max` characters and marked by a full stop.
QString CutName(const QString& name, int32_t max) {
    // A limit of 0 or less means no cut. The stop comes on top of the limit: "Customer" with a
    // limit of 4 becomes "Cust.", five characters.
    return max > 0 && name.size() > max ? name.left(max) + u'.' : name;
}

bool IsPageField(const TWPTextObj* obj) {
    return obj->ObjType() == wpobjTextObject &&
           (obj->Name().compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0 ||
            obj->Name().compare(QLatin1String("PAINT_CALC"), Qt::CaseInsensitive) == 0);
}

} // namespace

// Changes the widths so that they add up to `total`. {5, 5, 5} for 17 has a difference of 2, so
// `each` is 0, `rest` is 2 and the result is {6, 6, 5}. For 10 the difference is -5, `each` is -1,
// `rest` is -2 and the result is {3, 3, 4}.
std::vector<int32_t> SpreadAdvances(std::vector<int32_t> widths, int32_t total) {
    const int32_t n = int32_t(widths.size());
    if (n == 0) return widths;
    int64_t sum = 0;
    for (int32_t w : widths)
        sum += w;
    const int64_t diff = int64_t(total) - sum;
    // Division truncates towards zero, so the rest has the sign of the difference and is smaller
    // than n in size. One walk over the widths is therefore enough to use it up.
    const int64_t each = diff / n;
    int64_t rest = diff - each * n;
    for (int32_t i = 0; i < n; ++i) {
        widths[size_t(i)] += int32_t(each);
        // The rest one pixel at a time from the left.
        if (rest > 0) {
            ++widths[size_t(i)];
            --rest;
        } else if (rest < 0) {
            --widths[size_t(i)];
            ++rest;
        }
    }
    return widths;
}

// Runs in both passes: the page number's width is settled first, then the object's class is asked,
// then the background is filled, and only the content pass goes on to draw. The drawing takes one
// of several ways, in this order: colour glyphs, turned text, a rule, or a plain text run.
void TWPPagePainter::PaintObjectText(int32_t pos, TWPTextObj* obj, const QString& text,
                                     bool selected) {
    int32_t width = Advance(pos);
    if (IsPageField(obj)) {
        // The page number may be wider here than where it was measured.
        const int32_t measured = FCanvas->textWidth(text);
        // The width is stored in 16 bits, so a result that would not fit is ignored and the
        // measured width stays.
        if (measured > 0 && measured < 65535 && measured != width) {
            // The correction is written back to the paragraph, not just used here: xoff of the
            // next character is the advance of this one. If "9" was measured 7 wide and "10" now
            // takes 14, both fields become 14 and the following text moves along.
            FPar->CharPos[size_t(pos)].Width = uint16_t(measured);
            if (pos < FLineEnd && size_t(pos + 1) < FPar->CharPos.size())
                FPar->CharPos[size_t(pos + 1)].xoff = uint16_t(measured);
            width = measured;
        }
    }
    const TWPCharPos& cp = FPar->CharPos[size_t(pos)];
    const int32_t height = cp.Height > 0 ? cp.Height : L.h;
    const QRect box(xpos, L.Y, width, L.h);
    bool dontFill = false;
    // A class that handled the object also suppresses the background fill; one that only sets
    // dontFill keeps the text but loses the fill.
    if (ClassPaintsObject(pos, obj, box, dontFill)) return;
    if ((FPass & 1) && !dontFill && (selected || FMode.contains(wppPaintAllParBackground)))
        FCanvas->fillRect(box, ColorToQColor(selected ? F.FHighLightColor : FParColor));
    if (!(FPass & 2) || FMode.contains(wppNoTextAtAll)) return;
    int32_t y = FBaseY;
    // The font height may be negative, hence the absolute values. A height of 12 raises
    // superscript by 6 and lowers subscript by 4. Colour glyphs and turned text do not use this
    // shifted baseline.
    if (P.SuperScript) y -= std::abs(P.CurrFontHeight) / 2;
    if (P.SubScript) y += std::abs(P.CurrFontHeight) / 3;
    // Must come before the guard below, whose destructor restores the canvas on each of the
    // returns that follow, so clips, fonts and pens set here do not reach the next characters.
    FCanvas->save();
    struct Back {
        kesto::platform::Canvas* c;
        ~Back() { c->restore(); }
    } back{FCanvas};
    FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    FCanvas->setTextAlign(
        {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});

    // Colour glyphs through the colour-font hook.
    const bool colourFont =
        WPColorFontTextProc() && WPColorEmojiFontAvailable() &&
        (obj->RenderMode().contains(wpPrintTextUsingD2D) ||
         (FBasis->ViewOptionsEx2().contains(wpPaintSymbolTextObjectsUsingD2D) &&
          obj->ObjType() == wpobjTextObject &&
          obj->Name().compare(QLatin1String("SYMBOL"), Qt::CaseInsensitive) == 0));
    if (colourFont) {
        // When BASE is less than the height, four fifths of the height is taken as the ascent:
        // height 20 puts the top 16 above the baseline, but never above the line.
        const int32_t top = std::max(L.Y, FBaseY - (cp.BASE < height ? height * 4 / 5 : cp.BASE));
        PaintColourGlyphs(text, QRect(xpos, top, width + 1, height + 1), selected);
        return;
    }
    // Turned text: a quarter, half or three-quarter turn.
    int32_t turn = 0;
    // Turns are in tenths of a degree. If several modes are set, the later test wins.
    if (obj->RenderMode().contains(wpTextRotate90)) turn = 900;
    if (obj->RenderMode().contains(wpTextRotate180)) turn = 1800;
    if (obj->RenderMode().contains(wpTextRotate270)) turn = 2700;
    if (turn && obj->RenderMode().contains(wpPrintAsBitmap)) {
        PaintTurnedTextAsBitmap(text, QRect(xpos, L.Y, width, L.h), turn);
        return;
    }
    if (turn) {
        Font f = FCanvas->font();
        f.orientation = turn;
        FCanvas->setFont(f);
        // The clip is the whole line height, not the object's own, since a quarter turn makes the
        // text run along the height of the line.
        FCanvas->intersectClip(QRect(xpos, L.Y, width, L.h));
        // For quarter turns the font height is centred in the width. With width 30 and font height
        // 12 the baseline lies at xpos + 21 for 900, where the letters' tops point left, and at
        // xpos + 9 for 2700, where they point right. A half turn starts at the right edge and runs
        // left.
        const int32_t tx = turn == 900    ? xpos + (width + std::abs(P.CurrFontHeight)) / 2
                           : turn == 2700 ? xpos + (width - std::abs(P.CurrFontHeight)) / 2
                                          : xpos + width;
        const int32_t ty = turn == 1800  ? L.Y + (L.h - height) / 2 + height - cp.BASE
                           : turn == 900 ? L.Y + L.h
                                         : L.Y;
        FCanvas->drawText(tx, ty, text);
        return;
    }
    // Lines as wide as "n" or "m".
    if (text.at(0).unicode() == 0x07DD || text.at(0).unicode() == 0x07DE) {
        // The character only selects the length; the letter is measured and never drawn.
        const int32_t lw = FCanvas->textWidth(text.at(0).unicode() == 0x07DD ? QStringLiteral("n")
                                                                             : QStringLiteral("m"));
        // The rule lies a third of the font height above the baseline and is a fifteenth of it
        // thick: a height of 30 gives 10 and 2 pixels.
        const int32_t ly = y - std::abs(P.CurrFontHeight) / 3;
        FCanvas->setPen(Pen{FCanvas->font().color, std::max(1, std::abs(P.CurrFontHeight) / 15),
                            PenStyle::Solid});
        FCanvas->line(QPoint(xpos, ly), QPoint(xpos + lw, ly));
        return;
    }
    FCanvas->intersectClip(box);
    if (text.size() > kMaxSpreadText) {
        FCanvas->drawText(xpos, y, text);
        return;
    }
    // Each character its measured width, the difference shared evenly.
    const std::vector<int> measured = FCanvas->textAdvances(text);
    std::vector<int32_t> widths(measured.begin(), measured.end());
    // Makes the run end exactly where the layout expects the next character, even if the font's
    // advances on this canvas differ from the measured width.
    widths = SpreadAdvances(std::move(widths), width);
    kesto::platform::TextRun run;
    run.origin = QPoint(xpos, y);
    run.text = text;
    run.advances.assign(widths.begin(), widths.end());
    // With clNoColor the selected text keeps its own colour. The changed font is undone by the
    // restore above.
    if (selected && F.FHighLightTextColor != clNoColor) {
        Font f = FCanvas->font();
        f.color = ColorToQColor(F.FHighLightTextColor);
        FCanvas->setFont(f);
    }
    FCanvas->drawTextRun(run);
}

// Works in the content pass alone, so it fills the background itself, directly before the content,
// instead of leaving that to the background pass.
void TWPPagePainter::PaintObjectWithOwnPainter(int32_t pos, TWPTextObj* obj, bool selected) {
    if (!(FPass & 2)) return;
    const int32_t width = Advance(pos);
    const TWPCharPos& cp = FPar->CharPos[size_t(pos)];
    const int32_t height = cp.Height > 0 ? cp.Height : L.h;
    const QRect r(xpos, L.Y, width, height);
    const Brush saved = FCanvas->brush();
    struct Back {
        kesto::platform::Canvas* c;
        Brush b;
        ~Back() { c->setBrush(b); }
    } back{FCanvas, saved};
    bool dontFill = false;
    // The fill and the object's own content are skipped together when the class has handled the
    // object, but ObjectClassPaintAfter is called in either case.
    if (!ClassPaintsObject(pos, obj, r, dontFill)) {
        if (!dontFill)
            FCanvas->fillRect(r, ColorToQColor(selected ? F.FHighLightColor : FParColor));
        PaintOwnPainterContent(pos, obj, r, cp.BASE);
    }
    FEngine.ObjectClassPaintAfter(obj, FCanvas, r, FBaseY, F.FCurrentXPixelsPerInch,
                                  F.FCurrentYPixelsPerInch);
}

void TWPPagePainter::PaintOwnPainterContent(int32_t pos, TWPTextObj* obj, const QRect& r,
                                            int32_t base) {
    const int32_t width = r.width();
    if (obj->OnPaint)
        obj->OnPaint(obj, FCanvas, F.FCurrentXPixelsPerInch, F.FCurrentYPixelsPerInch, xpos, L.Y,
                     width, r.height(), base);
    // The measured text is drawn after OnPaint and so lies over whatever the callback painted.
    int32_t w = 0, h = 0;
    TWPTextObj* paintObject = obj;
    bool lockWidth = false;
    const int32_t pageNr = FieldPageNr(FLinePage, FRec.RTFPageNr);
    const QString text = FBasis->MeasureObject(
        TWPMeasureObjectMode{wpMeasureInPaint}, FPar, pos, pageNr, L.x, L.x + L.w, L.Y, L.Y + L.h,
        FLinePage, w, h, paintObject, FCanvas, FLinePage ? FLinePage->SectionID() : 0, lockWidth);
    if (!text.isEmpty()) {
        // Right-aligned in the object's width.
        FCanvas->setTextAlign(
            {kesto::platform::TextAlignH::Right, kesto::platform::TextAlignV::Baseline});
        FCanvas->drawText(xpos + width, FBaseY, text);
        // Left and baseline is the alignment the painter works with between objects, so it is put
        // back for the text that follows.
        FCanvas->setTextAlign(
            {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});
    }
}

bool TWPPagePainter::ClassPaintsObject(int32_t pos, TWPTextObj* obj, const QRect& r,
                                       bool& dontFill) {
    // Answers are found by character position alone, so they are only meaningful while the same
    // paragraph is being painted.
    for (const ClassAnswer& a : FClassAnswers)
        if (a.pos == pos) {
            // The stored dontFill is handed out again too, so both passes act on the same
            // decision.
            dontFill = a.dontFill;
            return a.handled;
        }
    // Asked once, in the first pass that reaches the object: a class that
    // paints the object itself does so once.
    dontFill = false;
    const bool handled = FEngine.ObjectClassPaintBefore(
        obj, FCanvas, r, FBaseY, F.FCurrentXPixelsPerInch, F.FCurrentYPixelsPerInch, dontFill);
    FClassAnswers.push_back({pos, handled, dontFill});
    return handled;
}

void TWPPagePainter::PaintColourGlyphs(const QString& text, const QRect& r, bool selected) {
    // The background the glyphs stand on: the selection's, the character's,
    // the paragraph's or the page's.
    TColor back = FParColor;
    // A white paragraph colour counts as none and lets the record's colour through. The tests
    // below override it in turn, the selection last.
    if (ColorToRGB(back) == kWhite && FRec.Color != clNoColor) back = FRec.Color;
    if (P.UseBackgroundColor && P.BackgroundColor != clNoColor) back = P.BackgroundColor;
    if (selected) back = F.FHighLightColor;
    // Below printer resolutions the bitmap is made at the zoomed size and
    // stretched into the line.
    const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
    // A rectangle 20 wide at zoom 1.5 gets a bitmap 30 wide, which is drawn back into the 20; at
    // 300 pixels per inch and above, or off the desktop, the zoom stays 1.
    const double zoom = OnDesktop() && xres < 300 && FZoom > 0 ? double(FZoom) : 1.0;
    const QSize size(std::max(1, int(std::lround(r.width() * zoom))),
                     std::max(1, int(std::lround(r.height() * zoom))));
    // Colour glyphs larger than any page are not drawn.
    if (size.width() > kMaxColourGlyphBitmap || size.height() > kMaxColourGlyphBitmap) return;
    // The engine keeps one bitmap for all colour glyphs, reused while size, text and background
    // stay the same. The background is part of the key because it is painted into the bitmap.
    QImage& bitmap = FEngine.aEmojiBitmap;
    if (bitmap.size() != size || FEngine.aEmojiBitmapStr != text ||
        FEngine.aEmojiBitmapColor != back) {
        bitmap = QImage(size, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(ColorToQColor(back));
        kesto::platform::PainterCanvas target(
            bitmap, int(std::lround(xres * zoom)),
            int(std::lround(std::max(1, F.FCurrentYPixelsPerInch) * zoom)));
        Font f = FCanvas->font();
        // Font and resolution are scaled by the same factor as the bitmap, otherwise the glyphs
        // would not fill it.
        f.height = int(std::lround(f.height * zoom));
        target.setFont(f);
        // The key is kept only for a bitmap the hook drew.
        const bool drawn = WPColorFontTextProc()(&target, 0, 0, QRect(QPoint(0, 0), size), text);
        // After a failed draw the text key is emptied, so the next paint asks the hook again
        // instead of reusing a bitmap that holds only the background.
        FEngine.aEmojiBitmapStr = drawn ? text : QString();
        FEngine.aEmojiBitmapColor = drawn ? back : clNoColor;
    }
    // Smoothing matters only when the bitmap is stretched; at zoom 1 it is copied pixel for pixel.
    FCanvas->setSmoothImages(zoom != 1.0);
    FCanvas->drawImage(r, bitmap);
}

void TWPPagePainter::PaintTurnedTextAsBitmap(const QString& text, const QRect& box, int32_t turn) {
    // The text upright on a clear bitmap, drawn turned about the box's centre.
    const int32_t w = FCanvas->textWidth(text);
    const int32_t h = std::abs(FCanvas->font().height);
    // An empty text or a zero font height would give a bitmap without pixels, and the upper limit
    // bounds the memory taken.
    if (w <= 0 || h <= 0 || w > kMaxColourGlyphBitmap || h > kMaxColourGlyphBitmap) return;
    QImage bitmap(QSize(w, h), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends the canvas on the bitmap before the bitmap is read for drawing.
        kesto::platform::PainterCanvas target(bitmap, std::max(1, F.FCurrentXPixelsPerInch),
                                              std::max(1, F.FCurrentYPixelsPerInch));
        target.setFont(FCanvas->font());
        target.setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
        target.drawText(0, 0, text);
    }
    // Orientation turns counter-clockwise, the image primitive clockwise.
    FCanvas->drawRotatedImage(box.topLeft() + QPoint(box.width() / 2, box.height() / 2),
                              bitmap.size(), bitmap, 360.0 - turn / 10.0);
}

// Draws box and name in one go, changing the canvas directly without save and restore; font and
// brush are therefore kept by hand and put back at the end.
void TWPPagePainter::PaintTagBox(int32_t pos, TWPTextObj* obj, bool selected, bool mergeField) {
    const int32_t width = Advance(pos);
    if (width <= 0) return;
    // The cut comes before the class is asked, so a name the class supplies is not shortened.
    QString name = CutName(obj->Name(), FMeasure.MeasureFields()._sfw);
    FMeasure.ObjectClassGetText(obj, name);
    const Font savedFont = FCanvas->font();
    const Brush savedBrush = FCanvas->brush();
    const int32_t textH = std::max(1, std::abs(FCanvas->font().height));
    // Four fifths of the text height lie above the baseline: height 20 on baseline 100 gives a box
    // from 84 to 104, kept within the line at both ends.
    const int32_t y1 = std::max(L.Y, FBaseY - textH * 4 / 5);
    const int32_t y2 = std::min(y1 + textH, L.Y + L.h);
    const int32_t x1 = xpos, x2 = xpos + width - 1;
    // A quarter of the box height sizes the cut corners, the marker and the text indent, so the
    // shape scales with the font.
    const int32_t d = (y2 - y1) / 4;
    FCanvas->setPen(Pen{ColorToQColor(clBtnShadow), 0, PenStyle::Solid});
    FCanvas->setBrush(
        Brush{ColorToQColor(selected ? F.FHighLightColor : kTagBoxColor), BrushStyle::Solid});
    if (mergeField) {
        const int32_t corner = std::max(1, F.FCurrentXPixelsPerInch / 30);
        FCanvas->roundRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), corner, corner);
    } else {
        // An opening tag has its left corners cut and its right side recessed by d, a closing tag
        // is the mirror image, and any other has all four corners cut.
        std::vector<QPoint> shape;
        // clang-format off
        if (obj->IsOpening())
            shape = {{x1 + d, y1}, {x2, y1}, {x2 - d, y1 + d}, {x2 - d, y2 - d},
                     {x2, y2},     {x1 + d, y2}, {x1, y2 - d},  {x1, y1 + d}};
        else if (obj->IsClosing())
            shape = {{x1, y1}, {x2 - d, y1}, {x2, y1 + d},     {x2, y2 - d},
                     {x2 - d, y2}, {x1, y2},  {x1 + d, y2 - d}, {x1 + d, y1 + d}};
        else
            shape = {{x1 + d, y1}, {x2 - d, y1}, {x2, y1 + d}, {x2, y2 - d},
                     {x2 - d, y2}, {x1 + d, y2}, {x1, y2 - d}, {x1, y1 + d}};
        // clang-format on
        FCanvas->polygon(shape);
        // The marker takes d/2 to 3d/2 from the left edge and the name starts at 2d, so they do
        // not touch: with d 4 that is 2 to 6, and 8. Boxes under 4 pixels high have d 0 and no
        // marker.
        if (obj->IsOpening() && d > 0)
            FCanvas->fillRect(QRect(x1 + d / 2, (y1 + y2 - d) / 2, d, d), QColor(0xFF, 0, 0));
    }
    FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
    Font f = FCanvas->font();
    f.color = Qt::black;
    FCanvas->setFont(f);
    const QString shown = name.trimmed();
    FCanvas->setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    // Centres the text in the box. In a box cut to 16 by the line, a text height of 20 starts 2
    // pixels above it.
    const int32_t ty = y1 + (y2 - y1 - textH) / 2;
    if (mergeField)
        FCanvas->drawText(x1 + (width - FCanvas->textWidth(shown)) / 2, ty, shown);
    else
        FCanvas->drawText(xpos + 2 * d, ty, shown);
    FCanvas->setTextAlign(
        {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});
    // Without this the black font and the clear brush would carry over to the characters after the
    // tag.
    FCanvas->setFont(savedFont);
    FCanvas->setBrush(savedBrush);
}

} // namespace verbora
