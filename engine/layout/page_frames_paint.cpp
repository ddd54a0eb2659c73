// The frames of other text blocks on a page (headers, footers, footnotes,
// text boxes), the positioned objects of a page and of its frames, the
// markers of report bands and the borders of paragraphs and cell boxes.
#include "engine/layout/footnote_area.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_paint.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/border_lines.h"
#include "engine/model/colors_text.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <vector>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Font;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// Left on the canvas as a solid brush before BeforePaintLayer is called, so a handler that fills
// the frame starts with this grey.
constexpr TColor kFrameLayerColor = 0xEEEEEE;
constexpr TColor kEditFrameColor = 0xFF0000; // blue ($BBGGRR)
constexpr TColor kBandGroupColor = 0x83DA76;
// Null gives false, so the block of a frame and the edited block can be passed unchecked.
bool IsHeaderOrFooter(const TWPRTFDataBlock* b) {
    return b && (b->Kind() == wpIsHeader || b->Kind() == wpIsFooter);
}

// Tells objects placed relative to a paragraph or the page from those that stand in the text like
// a character. ExcludePageObjectRects cuts just the former out of the clip.
bool IsPositioned(const TWPTextObj* obj) {
    return obj && (obj->Mode().contains(wpobjRelativeToParagraph) ||
                   obj->Mode().contains(wpobjRelativeToPage));
}

// The nesting depth of a report group among its parents.
int32_t GroupLevel(const TParagraph* par) {
    // Parents that are no report group are passed over without counting. A group inside two other
    // groups gets 2, which PaintBandMarker turns into an indent of 32 units. The count stops at
    // 64.
    int32_t level = 0;
    for (const TParagraph* p = par ? par->ParentPar() : nullptr; p && level < 64;
         p = p->ParentPar())
        if (p->ParagraphType() == wpIsReportGroup) ++level;
    return level;
}

} // namespace

// A negative ClipY or ClipH means that no band is set, and a PDF takes all objects whatever the
// band. Touching an edge is enough: with ClipY 100 and ClipH 50, an object at 80 with height 20
// ends at 100 and is painted, while one starting at 151 is not.
bool TWPPagePainter::ObjectMeetsClipBand(int32_t top, int32_t height) const {
    if (R.ClipY < 0 || R.ClipH < 0 || ToPdf()) return true;
    // Added in 64 bits, since top plus height could pass the 32-bit range and turn negative.
    const int64_t bottom = int64_t(top) + height;
    return bottom >= R.ClipY && top <= int64_t(R.ClipY) + R.ClipH;
}

// Works on one layer in three steps: it collects the indices of the layer's frames, puts the notes
// of a tagged PDF at the end, then paints the own page of each frame at its offset. PaintContent
// calls it with false for the frames behind the text and with true, near its end, for those above.
void TWPPagePainter::PaintPageLines(TWPVirtPage* page, bool frontLayer) {
    FParColorOverride = FTextColorOverride = clNoColor;
    FAnyObject = FIgnoreOutput = false;
    // When a header or footer is itself the displayed text, no frames are painted around it.
    if (!page || !FBasis || !FBasis->DisplayedText() || IsHeaderOrFooter(FBasis->DisplayedText()))
        return;
    // Both flags are shared with the other painting steps, so the destructor puts the caller's
    // values back even if an event handler throws.
    struct Back {
        TWPPagePainter& p;
        bool gray, frames;
        ~Back() {
            p.F.fbPaintInGray = gray;
            p.FPaintingFrames = frames;
        }
    } back{*this, F.fbPaintInGray, FPaintingFrames};
    FPaintingFrames = true;
    // With full-width paragraph backgrounds the objects of the frames are left out at both places
    // below. PaintContent draws them later through PaintFrameObjects, once the paper fills that
    // would cover them are done.
    const bool allPar = FMode.contains(wppPaintAllParBackground);
    void* host = FBasis->FHostControl;
    bool layoutOpen = false;
    // A reader meets the notes after the page's text, from the top down: in
    // a tagged PDF they are painted last (nothing of the body lies under
    // them), in the order they stand on the page.
    auto isNote = [&](const TWPVirtPageRTFDataFrame* frame) {
        const TWPRTFDataBlock* block = frame->RTFData;
        return block && TaggedPdf() &&
               (block->Kind() == wpIsFootnote ||
                WPIsFootnoteTextBlock(FBasis->DisplayedText(), block));
    };
    std::vector<int32_t> order, notes;
    for (int32_t i = 0; i < page->RTFDataFrameCount(); ++i) {
        TWPVirtPageRTFDataFrame* frame = page->RTFDataFrame(i);
        if (!frame) continue;
        const bool note = isNote(frame);
        // Frames with zorder 0 belong to the back layer, the others to the front. A note of a
        // tagged PDF counts as front whatever its zorder.
        if ((frame->zorder != 0 || note) != frontLayer) continue;
        // The block went with an edit: its frame goes too.
        TWPRTFDataBlock* block = frame->RTFData;
        if (!block || !FDoc ||
            !(FDoc->Verify(block) || WPIsFootnoteTextBlock(FBasis->DisplayedText(), block))) {
            // Deleting moves the later frames down by one, so the index steps back to look at the
            // frame that took this place. The indices collected so far are smaller and stay right.
            page->DeleteRTFData(i--);
            continue;
        }
        (note ? notes : order).push_back(i);
    }
    // Stable, so that notes at the same Y keep the order of the page's frame list.
    std::stable_sort(notes.begin(), notes.end(), [page](int32_t a, int32_t b) {
        return page->RTFDataFrame(a)->Y < page->RTFDataFrame(b)->Y;
    });
    order.insert(order.end(), notes.begin(), notes.end());
    for (const int32_t i : order) {
        TWPVirtPageRTFDataFrame* frame = page->RTFDataFrame(i);
        TWPRTFDataBlock* block = frame->RTFData;
        // While a header or footer is edited the other blocks turn gray, and while another block
        // is edited the headers and footers do. Two text boxes do not gray each other.
        F.fbPaintInGray =
            FMode.contains(wppGrayAll) ||
            (FMode.contains(wppGrayHeaderFooter) && OnDesktop() && FEditedBlock &&
             FEditedBlock != block && (IsHeaderOrFooter(block) || IsHeaderOrFooter(FEditedBlock)));
        int32_t offx = 0, offy = 0;
        // Yields the page on which the block was laid out and the shift from its coordinates to
        // those of the outer page. The lines and objects below are read from fpage and painted
        // with that shift.
        TWPVirtPage* fpage = page->ElementPage(i, offx, offy);
        // A block laid out on no page of its own shows nothing but, when
        // asked, the objects a header links to the page.
        if (!fpage || fpage == page) {
            if (block->Kind() == wpIsHeader &&
                FBasis->ViewOptionsEx().contains(wpShowImagesLinkedByHeader) && fpage &&
                fpage != page) {
                PaintPageObjects(offx, offy, fpage, false);
                PaintPageObjects(offx, offy, fpage, true);
            }
            continue;
        }
        const QRect frameRect(FXOff + frame->x, FYOff + frame->Y, frame->w, frame->h);
        const bool edited = block == FEditedBlock;
        if (FEngine.BeforePaintLayer) {
            FCanvas->setBrush(Brush{ColorToQColor(kFrameLayerColor), BrushStyle::Solid});
            FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Clear});
            // The rectangle grows by about a point on each side. The integer division gives 1
            // pixel at 96 per inch and 8 at 600.
            const int g = std::max(1, F.FCurrentYPixelsPerInch) / 72;
            FEngine.BeforePaintLayer(F._EditBox, F._EditBox, block, FCanvas,
                                     frameRect.adjusted(-g, -g, g, g), edited,
                                     FMode.contains(wppShowFocusOptional));
        }
        // Kept for later steps: FillPageAreasOutsideLines fills the paper around these two
        // rectangles, and PaintSectionPageFrame keeps its border clear of them unless the section
        // includes them.
        if (block->Kind() == wpIsHeader) FHeaderRect = frameRect;
        if (block->Kind() == wpIsFooter) FFooterRect = frameRect;
        if (FEngine.OnCustomLinePaintBefore)
            fpage->LineCallback(FEngine.OnCustomLinePaintBefore, host, FBasis, OnDesktop(), FCanvas,
                                FRec.RTFPageNr, FXOff + offx, FYOff + offy, false);
        // Headers and footers are artifacts of a tagged PDF.
        if (TaggedPdf() && IsHeaderOrFooter(block)) {
            WriteGdiCommentTag(*FCanvas, gcBeginMarkedContent, 12, 0, 0, QRect(),
                               QByteArrayLiteral("Layout"), {});
            // What the frame holds is inside this artifact: no element, and
            // no artifact of its own.
            if (!layoutOpen) ++FPdfArtifactDepth;
            layoutOpen = true;
        }
        if (!allPar) PaintPageObjects(offx, offy, fpage, false);
        FCanvas->setTextAlign(
            {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});
        // Box lines are set aside during the text loop and get their borders afterwards, so that
        // the borders lie over the text.
        std::vector<int32_t> boxes;
        for (int32_t j = 0; j < fpage->LineCount(); ++j) {
            const TWPVirtPageImageLineRef* line = fpage->LineAt(j);
            if (!line) continue;
            // The hook answers through these four fields, so what it chose for one line must be
            // cleared before the next.
            FParColorOverride = FTextColorOverride = clNoColor;
            FAnyObject = FIgnoreOutput = false;
            FireInternPaintPar(wpBeforeLineText, j, fpage);
            if (line->lineflags & kLineFlagBox) {
                boxes.push_back(j);
            } else if (!FIgnoreOutput && line->Par && !line->Par->prop.contains(paprMustInit)) {
                // A text box's or footnote's text is the document's; a
                // header's is inside its artifact.
                WritePDFParTag(*line);
                // Moved by the frame position, never left of the page.
                PaintLine(fpage, j, std::max(offx, -line->x), false, offy);
            }
            FireInternPaintPar(wpAfterLineText, j, fpage);
        }
        ClosePDFParTag();
        // The flag is set in PaintContent when the shading hook reports that it draws the borders
        // itself. It holds for all lines, not for a single one.
        if (!FBordersDoneByHook)
            for (int32_t j : boxes) {
                const TWPVirtPageImageLineRef* line = fpage->LineAt(j);
                if (!line) continue;
                FireInternPaintPar(wpBeforeLineText, j, fpage);
                // The shift is limited so that a line does not start left of the page: with
                // line->x 20 and offx -50 it becomes -20, and the line begins at 0 instead of -30.
                PaintLineBorders(fpage, j, std::max(offx, -line->x), offy);
                FireInternPaintPar(wpAfterLineText, j, fpage);
            }
        if (FEngine.OnCustomLinePaintAfter)
            fpage->LineCallback(FEngine.OnCustomLinePaintAfter, host, FBasis, OnDesktop(), FCanvas,
                                FRec.RTFPageNr, FXOff + offx, FYOff + offy, false);
        // The frame of the block being edited, or of the special areas.
        const TWPViewOptionsEx ex = FBasis->ViewOptionsEx();
        const TWPViewOptionsEx2 ex2 = FBasis->ViewOptionsEx2();
        const bool textBox = frame->txtobj != nullptr;
        bool blue = false;
        // The dotted edit frame needs both the focus and the page frame mode, and a text box with
        // borders of its own does without it. Footnotes, headers with footers, and text boxes can
        // each switch it off by a view option.
        if (edited && FMode.contains(wppPrintPageFrame) && FMode.contains(wppShowFocusOptional) &&
            !(frame->txtobj && !frame->txtobj->Frame().empty())) {
            if (block->Kind() == wpIsFootnote)
                blue = !ex.contains(wppNoBlueRectsAroundFootnotesWhileEditing);
            else if (IsHeaderOrFooter(block))
                blue = !ex2.contains(wpNoBlueRectsAroundHeaderFooterWhileEditing);
            else if (textBox)
                blue = !ex2.contains(wpNoBlueRectsAroundTextboxWhileEditing);
        }
        // With a clear brush the rectangles below are outlines and leave the text inside them
        // visible.
        FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        if (blue) {
            FCanvas->setPen(Pen{ColorToQColor(kEditFrameColor), 0, PenStyle::Dot});
            FCanvas->rectangle(frameRect);
        } else if (FMode.contains(wppShowSpecialTextAreas) && IsHeaderOrFooter(block)) {
            const int u = PixelUnit();
            FCanvas->setPen(Pen{ColorToQColor(kGrayColor), 0, PenStyle::Dot});
            FCanvas->rectangle(frameRect.adjusted(u, 0, -u, 0));
        }
        FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
        if (!allPar) PaintPageObjects(offx, offy, fpage, true);
    }
    if (layoutOpen) {
        WriteGdiCommentTag(*FCanvas, gcEndMarkedContent, 4, 0, 0, QRect(),
                           QByteArrayLiteral("Layout"), {});
        --FPdfArtifactDepth;
    }
}

// The counterpart to PaintPageLines under wppPaintAllParBackground, where the frames are painted
// without their objects. Both object layers are drawn here, the one under the text first, so the
// frame's text is already on the page when its pictures come.
void TWPPagePainter::PaintFrameObjects(TWPVirtPage* page) {
    if (!page) return;
    struct Back {
        bool &f, old;
        ~Back() { f = old; }
    } back{FPaintingFrames, FPaintingFrames};
    FPaintingFrames = true;
    for (int32_t i = 0; i < page->RTFDataFrameCount(); ++i) {
        int32_t offx = 0, offy = 0;
        TWPVirtPage* fpage = page->ElementPage(i, offx, offy);
        if (!fpage || fpage == page) continue;
        const TWPVirtPageRTFDataFrame* frame = page->RTFDataFrame(i);
        // The pictures of headers and footers repeat on every page.
        const bool decoration = frame && frame->RTFData && IsHeaderOrFooter(frame->RTFData);
        if (decoration) BeginPDFLayout();
        PaintPageObjects(offx, offy, fpage, false);
        PaintPageObjects(offx, offy, fpage, true);
        if (decoration) EndPDFLayout();
    }
}

// Draws one of two layers: with frontLayer false the objects marked wpImageUnderPage, with true
// the rest. A caller that wants both makes two calls in that order. dx and dy bring the objects of
// a frame's page to their place on the outer page.
void TWPPagePainter::PaintPageObjects(int32_t dx, int32_t dy, TWPVirtPage* page, bool frontLayer) {
    if (!page || FMode.contains(wppNoImages)) return;
    Font font;
    font.name = WPMapFontNameDefault(QStringLiteral("Arial"));
    FCanvas->setFont(font);
    // The page may still refer to objects on this list. They are recognised by comparing pointers,
    // before anything is read through img->textobj.
    const std::vector<const TWPTextObj*>* deleted = FDoc ? &FDoc->LatelyDeletedObjects() : nullptr;
    // Pixels per point, 1.33 at 96 pixels per inch.
    const double unit = std::max(1, F.FCurrentXPixelsPerInch) / 72.0;
    for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
        TWPVirtPageImage* img = page->GetImageRef(i);
        if (!img || !img->textobj) continue;
        // Pictures in the text have their records here as well: the
        // layout places them at their characters.
        if (!ObjectMeetsClipBand(img->y + dy, img->h)) continue;
        if (deleted && std::find(deleted->begin(), deleted->end(), img->textobj) != deleted->end())
            continue;
        // The other layer's objects: nothing to paint, no figure to tag.
        if (img->Mode.contains(wpImageUnderPage) == frontLayer) continue;
        // Without a band the rectangle stays null. With one it limits the height alone: its width
        // is half the 32-bit range, which leaves room for adding coordinates to the right edge.
        const QRect clip =
            R.ClipY >= 0 && R.ClipH >= 0 ? QRect(0, R.ClipY, INT32_MAX / 2, R.ClipH) : QRect();
        // The end tag is written just for an object whose begin call reported an opened one, so
        // the tags stay paired.
        const bool tagged = BeginPDFObject(img->textobj);
        FEngine.PaintTextObject(FMode, unit, FXOff + dx, FYOff + dy, page, *img, clip, FCanvas,
                                !frontLayer, FSelectedObject, P, QPoint(R.x, R.y));
        if (tagged) EndPDFObject();
    }
}

// Called after PaintPage has drawn the objects, so that backgrounds painted later cannot cover
// them. Positioned objects of both layers are cut out, while those within the text stay open to
// painting. The clip is not widened again here; that is left to the restoring of the canvas state.
void TWPPagePainter::ExcludePageObjectRects(int32_t dx, int32_t dy, TWPVirtPage* page) {
    if (!page || FMode.contains(wppNoImages)) return;
    Font font;
    font.name = WPMapFontNameDefault(QStringLiteral("Arial"));
    FCanvas->setFont(font);
    for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
        const TWPVirtPageImage* img = page->GetImageRef(i);
        if (!img || !IsPositioned(img->textobj)) continue;
        if (!ObjectMeetsClipBand(img->y + dy, img->h)) continue;
        FCanvas->excludeClip(QRect(FXOff + dx + img->x, FYOff + dy + img->y, img->w, img->h));
    }
}

// Hands the line of a report band to the document's band handler if there is one, and otherwise
// draws the standard marker.
void TWPPagePainter::PaintBandLine(TWPVirtPage* page, int32_t lineIndex) {
    const TWPVirtPageImageLineRef* rec = page ? page->LineAt(lineIndex) : nullptr;
    if (!rec || !rec->Par) return;
    if (!FDoc || !FDoc->PaintBandHandled()) {
        PaintBandMarker(page, lineIndex);
        return;
    }
    TWPPaintBandMode mode = wpBandNormal;
    // The constant is compared as a whole, so all its bits must be set. A group end wins over a
    // collapsed group.
    if ((rec->lineflags & WPLineFlagGroupEnd) == WPLineFlagGroupEnd)
        mode = wpBandEnd;
    else if (rec->Par->ParagraphType() == wpIsReportGroup &&
             rec->Par->prop.contains(paprIsCollapsed))
        mode = wpBandClosed;
    const QRect r(rec->x + FXOff, rec->Y + FYOff, rec->w, rec->h);
    // The handler may change the brush, pen, font or alignment, and the text pass goes on with the
    // same canvas, so these four are put back afterwards.
    const Brush brush = FCanvas->brush();
    const kesto::platform::Pen pen = FCanvas->pen();
    const Font font = FCanvas->font();
    const kesto::platform::TextAlign align = FCanvas->textAlign();
    FDoc->PaintBand(FBasis, FCanvas, int32_t(FMode.bits()), mode, r, rec->Par);
    FCanvas->setBrush(brush);
    FCanvas->setPen(pen);
    FCanvas->setFont(font);
    FCanvas->setTextAlign(align);
}

// The bar of a group runs from its nesting indent to near the right side of the page, while other
// bands fill the rectangle of their own line.
void TWPPagePainter::PaintBandMarker(TWPVirtPage* page, int32_t lineIndex) {
    const TWPVirtPageImageLineRef* rec = page ? page->LineAt(lineIndex) : nullptr;
    if (!rec || !rec->Par) return;
    const int32_t screen =
        FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
    // One screen pixel in output pixels, at least 1. With 192 per inch on a 96 screen it is 2, so
    // the bar begins 2 below the top of the line and each nesting level moves a group in by 32.
    const int32_t u = std::max(1, F.FCurrentXPixelsPerInch / screen);
    const int32_t a = 2 * u;
    const int32_t x = rec->x + FXOff, y = rec->Y + FYOff;
    const bool group = rec->Par->ParagraphType() == wpIsReportGroup;
    const Brush saved = FCanvas->brush();
    QRect box;
    TColor color;
    if (group) {
        const int32_t indent = 16 * u * GroupLevel(rec->Par);
        box = QRect(QPoint(FXOff + indent, y + u), QPoint(FXOff + R.pw - 32, y + rec->h - a));
        color = kBandGroupColor;
    } else {
        box = QRect(QPoint(x, y + u), QPoint(x + rec->w, y + rec->h - a));
        color = clBtnFace;
    }
    // A line too low for the insets gives an inverted rectangle, and nothing is drawn.
    if (box.width() > 0 && box.height() > 0) {
        FCanvas->fillRect(box, ColorToQColor(color));
        FCanvas->frame3D(box, ColorToQColor(clBtnShadow), Qt::black, 1);
    }
    FCanvas->setBrush(saved);
}

// Besides drawing borders this tracks the vertical extent of the lines it is given, boxes or not,
// for the paper fills of FillPageAreasOutsideLines. It shifts a copy of the line, so the
// coordinates of the layout stay as they are.
void TWPPagePainter::PaintLineBorders(TWPVirtPage* page, int32_t lineIndex, int32_t dx,
                                      int32_t dy) {
    if (FMode.contains(wppNoParLines)) return;
    const TWPVirtPageImageLineRef* rec = page ? page->LineAt(lineIndex) : nullptr;
    if (!rec) return;
    TWPVirtPageImageLineRef line = *rec;
    line.x += FXOff + dx;
    line.Y += FYOff + dy;
    FTopLine = std::min(FTopLine, line.Y);
    // The extra unit keeps the later fill below the lines from covering a border on the lower
    // edge.
    FBottomLine = std::max(FBottomLine, line.Y + line.h + PixelUnit());
    if (!(line.lineflags & kLineFlagBox) || !line.Par) return;
    TParagraph* par = line.Par;
    if (par->prop.contains(paprHidden)) return;
    TBorder border;
    par->AGetBorder(border, true, true, false);
    // Cells merged with their left neighbour show no line between them.
    if (par->prop.contains(paprColMerge)) {
        // With cells A, B and C where B and C carry paprColMerge, B loses its left and right lines
        // and C its left one. A has no mark, so its own right line is not removed here.
        border.LineType.erase(BlLeft);
        if (par->NextPar() && par->NextPar()->prop.contains(paprColMerge))
            border.LineType.erase(BlRight);
    }
    // The line may stand on the page of a frame, so the current resolution follows that page
    // before the borders are drawn. The values stay set after the return.
    F.FCurrentXPixelsPerInch = page->XPixelsPerInch();
    F.FCurrentYPixelsPerInch = page->YPixelsPerInch();
    DrawLineBorders(par, border, line, true);
}

} // namespace verbora
