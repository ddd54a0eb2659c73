// The borders of one formatted line: which sides of a paragraph's or a
// cell's box a line draws, so that neighbours with equal borders share one
// line and a box split by a page break looks right on each page, then the
// lines themselves through the model's border routine.
#include "engine/layout/page_paint.h"
#include "engine/layout/paragraph_box_p.h"

#include "engine/document/document_collection.h"
#include "engine/document/virt_page.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/border_lines.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <array>

namespace verbora {

using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenMode;
using kesto::platform::PenStyle;

namespace {

// Line flags the border decisions read.
constexpr uint32_t kLineFlagContinuesNextPage = 0x10000; // the box goes on on the next page
constexpr uint32_t kLineFlagCellCarriedOver = 0x100000;  // the box came from the previous page

// The border type no line is drawn for: none. Dotted, dashed and hairline
// borders are drawn as the border routine draws them: word processors
// write the thin lines of their paragraph boxes with these kinds.
bool ParagraphSkipsBorderType(int32_t type) {
    return type == 1;
}

bool IsDoubleBorder(int32_t type) {
    return type == 2 || type == 4;
}

bool HasSide(const TBorder& b, TOneBorderType side) {
    return b.LineType.contains(BlEnabled) && b.LineType.contains(side);
}

// Whether `cell` has a line on `page`, so that it draws its own borders
// there.
bool CellOnPage(const TWPVirtPage* page, const TParagraph* cell) {
    if (!page || !cell) return false;
    for (int32_t i = 0; i < page->LineCount(); ++i)
        if (const TWPVirtPageImageLineRef* l = page->LineAt(i); l && l->Par == cell) return true;
    return false;
}

// Thickness of a border line in pixels as the border routine draws it
// inside a rectangle `extent` pixels deep.
int32_t LineThickness(int32_t type, int32_t width, int32_t res, int32_t extent) {
    return std::clamp(MulDivTrunc(BorderLineMinWidth(type, width), res, WPTwipsPerInch), 1,
                      std::max(1, extent));
}

int32_t InnerThickness(int32_t type, int32_t o) {
    return type == 2 ? std::max(1, o / 3) : std::max(1, o / 5);
}

} // namespace

bool WPSameParagraphBox(const TWPPaintFields& F, TParagraph* par, TParagraph* other) {
    if (!par || !other || other->ParagraphType() != wpIsSTDPar ||
        !other->ParentTable() != !par->ParentTable() || other->prop.contains(paprHidden))
        return false;
    if (F._GroupBordersByStyle) return par->Style() != 0 && other->Style() == par->Style();
    if (par->ABorderEqual(other, 0) && par->AGetDef(WPAT_BorderFlags, 0) != 0) return true;
    // The lines as drawn, their own or their style's: a paragraph whose box
    // its style gives goes on in no box of a neighbour without one.
    TBorder a, b;
    if (!par->AGetBorder(a, false, true, true) || !other->AGetBorder(b, false, true, true))
        return false;
    if (!(a.LineType == b.LineType)) return false;
    for (int i = 0; i < WPBrdLineCount; ++i)
        if (a.BorderType[i] != b.BorderType[i] || a.BorderColor[i] != b.BorderColor[i] ||
            a.BorderWidth[i] != b.BorderWidth[i])
            return false;
    return true;
}

QRect WPParagraphBoxRect(const TWPPaintFields& F, TWPRTFDataCollectionBase* FDoc, TParagraph* par,
                         const TWPVirtPageImageLineRef& line) {
    QRect r(line.x, line.Y, line.w, line.h + line.extrah);
    if (!par) return r;
    auto tw = [&](uint8_t code) {
        int32_t v = 0;
        if (!par->AGet(code, v)) par->AGetInherited(code, v);
        return v;
    };
    int32_t li = 0, ri = 0;
    if (!par->CalcBorderLeftRightIndent(li, ri)) {
        // A box its style gives stands at the paragraph's own indents.
        TBorder border;
        if (par->ParagraphType() != wpIsSTDPar || par->Cell() || par->ParentTable() ||
            !par->AGetBorder(border, false, true, true))
            return r;
        const int32_t il = tw(WPAT_IndentLeft);
        li = il > 0 ? il + std::min(tw(WPAT_IndentFirst), 0) : 0;
        ri = std::max(0, tw(WPAT_IndentRight));
    }
    const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
    const int32_t yres = std::max(1, F.FCurrentYPixelsPerInch);
    auto px = [&](uint8_t code) { return MulDiv(tw(code), xres, 1440); };
    // The line starts where the formatter put its text: the area's edge,
    // the paragraph's own indents and the padding that holds the border's
    // width and its distance to the text (a number stands at the first
    // line's indent).
    const int32_t first = line.LineNr == 0 ? px(WPAT_IndentFirst) : 0;
    const int32_t areaLeft = line.x - px(WPAT_IndentLeft) - par->PaddingL() - first;
    const int32_t areaRight = line.x + line.w + px(WPAT_IndentRight) + par->PaddingR();
    const int32_t left = areaLeft + MulDiv(li, xres, 1440);
    const int32_t right = areaRight - MulDiv(ri, xres, 1440);
    // The space before and after the box lies outside it; between the
    // paragraphs of one box it lies inside.
    int32_t top = line.Y, bottom = line.Y + line.h + line.extrah;
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(yres, sb, sa, lhMin, lhMult);
    if (line.LineNr == 0 && !WPSameParagraphBox(F, par, par->PrevPar())) {
        const bool dropped = (line.lineflags & WPLineFlagFirstOnPage) && FDoc &&
                             !FDoc->FormatOptionsEx().contains(wpDontIgnoreSpacebeforeOnTopOfPage);
        if (!dropped) top += std::clamp(sb, 0, line.h);
    }
    const int32_t count = int32_t(par->Lines.size());
    if (line.LineNr >= count - 1 && !WPSameParagraphBox(F, par, par->NextPar()))
        bottom -= std::clamp(sa, 0, bottom - top);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

namespace {

// Whether `other` is a plain paragraph beside `par` with the same
// background (colours and shading), so that the spacing between the two
// is coloured as well.
bool SameBackground(TParagraph* par, TParagraph* other) {
    if (!other || other->ParagraphType() != wpIsSTDPar || other->ParentTable() ||
        other->prop.contains(paprHidden))
        return false;
    int32_t fg = 0, bg = 0, ofg = 0, obg = 0;
    const bool own = par->AGetFBBGCOlor(fg, bg), theirs = other->AGetFBBGCOlor(ofg, obg);
    if (!own || !theirs || fg != ofg || bg != obg) return false;
    return par->AGetDef(WPAT_ShadingValue, 0) == other->AGetDef(WPAT_ShadingValue, 0);
}

} // namespace

QRect WPParagraphShadingRect(const TWPPaintFields& F, TWPRTFDataCollectionBase* FDoc,
                             TParagraph* par, const TWPVirtPageImageLineRef& line,
                             const QRect& box) {
    int32_t li = 0, ri = 0;
    TBorder border;
    if (!par || par->ParagraphType() != wpIsSTDPar || par->Cell() || par->ParentTable() ||
        par->CalcBorderLeftRightIndent(li, ri) || par->AGetBorder(border, false, true, true))
        return box;
    int32_t top = box.top(), bottom = box.top() + box.height();
    int32_t sb = 0, sa = 0, lhMin = 0, lhMult = 0;
    par->AGetSpacing(std::max(1, F.FCurrentYPixelsPerInch), sb, sa, lhMin, lhMult);
    if (line.LineNr == 0 && !SameBackground(par, par->PrevPar())) {
        const bool dropped = (line.lineflags & WPLineFlagFirstOnPage) && FDoc &&
                             !FDoc->FormatOptionsEx().contains(wpDontIgnoreSpacebeforeOnTopOfPage);
        if (!dropped) top += std::clamp(sb, 0, line.h);
    }
    if (line.LineNr >= int32_t(par->Lines.size()) - 1 && !SameBackground(par, par->NextPar()))
        bottom -= std::clamp(sa, 0, bottom - top);
    return QRect(box.left(), top, box.width(), std::max(0, bottom - top));
}

bool WPParagraphShadingGoesOn(const TWPPaintFields& F, TParagraph* par,
                              const TWPVirtPageImageLineRef& line) {
    if (!par) return false;
    if (par->ParagraphType() != wpIsSTDPar || par->Cell() || par->ParentTable()) return true;
    if (line.LineNr < int32_t(par->Lines.size()) - 1) return true;
    int32_t li = 0, ri = 0;
    TBorder border;
    const bool boxed =
        par->CalcBorderLeftRightIndent(li, ri) || par->AGetBorder(border, false, true, true);
    return boxed ? WPSameParagraphBox(F, par, par->NextPar()) : SameBackground(par, par->NextPar());
}

void TWPPagePainter::DrawLineBorders(TParagraph* par, const TBorder& border,
                                     const TWPVirtPageImageLineRef& line, bool isCell) {
    if (!par || par->prop.contains(paprHidden)) return;
    if (F._FilterPar && F._FilterPar != par) return;

    // The sides in the order of TWPBrdLine: left, top, right, bottom.
    constexpr std::array<TWPBrdLine, 4> lines{brdLeft, brdTop, brdRight, brdBottom};
    constexpr std::array<TOneBorderType, 4> flags{BlLeft, BlTop, BlRight, BLBottom};
    constexpr std::array<WPBorderSide, 4> sides{WPBorderSide::Left, WPBorderSide::Top,
                                                WPBorderSide::Right, WPBorderSide::Bottom};
    TBorder b = border;
    std::array<bool, 4> on{};
    for (size_t s = 0; s < 4; ++s)
        on[s] = HasSide(b, flags[s]);

    // Table borders the user hid for this kind of device.
    const TWPHideTableBordersMode hide = F.FHideTableBorders;
    const bool hidden =
        isCell &&
        (hide == wpHideAlways || (OnDesktop() ? hide == wpHideOnScreen : hide == wpHideOnPrinter));
    if (hidden) on.fill(false);
    // Where the cell has a border of its own; grid lines go where not.
    const std::array<bool, 4> own = on;

    const bool pagesAdjoin = F.LayoutMode <= 2; // pages shown one after another
    QRect r(line.x, line.Y, line.w, line.h + line.extrah);
    if (isCell) {
        // The next cell draws an equal line on its left; a kind-4 line is
        // drawn by both. The cells a merge covers draw nothing: the next
        // cell is the one after them.
        if (on[2] && WPCellRightDrawnByNext(par, b)) on[2] = false;
        // The bottom of a vertically merged cell is its merge end's.
        if (par->prop.contains(paprRowMergeFirst)) {
            if (TParagraph* end = par->EndSpanV(); end && end != par) {
                const TBorder eb = WPCellBorder(end);
                on[3] = !hidden && HasSide(eb, BLBottom);
                b.BorderType[brdBottom] = eb.BorderType[brdBottom];
                b.BorderWidth[brdBottom] = eb.BorderWidth[brdBottom];
                b.BorderColor[brdBottom] = eb.BorderColor[brdBottom];
                if (on[3])
                    b.LineType.insert(BLBottom);
                else
                    b.LineType.erase(BLBottom);
            }
        }
        if (line.lineflags & kLineFlagContinuesNextPage) {
            // Broken at the page end: the box closes here unless the next
            // page follows right below.
            if (pagesAdjoin) on[3] = false;
        } else if (on[3]) {
            // The cell below draws an equal top line itself when its row is
            // on this page.
            if (WPCellBottomDrawnBelow(
                    par, b, [&](TParagraph* below) { return CellOnPage(FLinePage, below); }))
                on[3] = false;
        }
        if ((line.lineflags & kLineFlagCellCarriedOver) && pagesAdjoin) on[1] = false;
    } else {
        // Neighbours with the same borders (or of the same style) make one
        // box with this one.
        const int32_t count = int32_t(par->Lines.size());
        if (line.LineNr > 0 || WPSameParagraphBox(F, par, par->PrevPar())) on[1] = false;
        if ((count > 0 && line.LineNr < count - 1) || WPSameParagraphBox(F, par, par->NextPar()))
            on[3] = false;
        for (size_t s = 0; s < 4; ++s)
            if (ParagraphSkipsBorderType(b.BorderType[lines[s]])) on[s] = false;
        r = WPParagraphBoxRect(F, FDoc, par, line);
    }
    // A text box stands before this line: its frame is the line above.
    if (line.LineNr <= 0 && par->PrevPar() && par->PrevPar()->ParagraphType() == wpIsTextBoxPar)
        on[1] = false;
    // A bottom line below the page's text height would be cut.
    if (on[3] && OnDesktop() && F.thisPageMaxHeight > 0 &&
        line.Y - FYOff + line.h + line.extrah > F.thisPageMaxHeight)
        on[3] = false;
    if (r.width() <= 0 || r.height() <= 0) return;

    const bool printing = ToPrinter() || ToPdf();
    const WPResolution res{std::max(1, F.FCurrentXPixelsPerInch),
                           std::max(1, F.FCurrentYPixelsPerInch)};
    TWPRTFProps* props = par->RTFProps();
    auto colorOf = [&](TWPBrdLine l) {
        if (F.fbPaintInGray) return kGrayColor;
        const int32_t ci = b.BorderColor[l];
        TColor color = ci > 0 && props ? props->GetColorTable(ci) : 0;
        return color == clNoColor ? TColor(0) : color;
    };
    // Thickness of each drawn side, for the inner ends of double lines.
    std::array<int32_t, 4> thick{};
    for (size_t s = 0; s < 4; ++s) {
        const bool vertical = s == 0 || s == 2;
        thick[s] = on[s]
                       ? LineThickness(b.BorderType[lines[s]], b.BorderWidth[lines[s]],
                                       vertical ? res.x : res.y, vertical ? r.width() : r.height())
                       : 0;
    }
    for (size_t s = 0; s < 4; ++s) {
        if (!on[s]) continue;
        const TWPBrdLine l = lines[s];
        const int32_t type = b.BorderType[l];
        const TColor color = colorOf(l);
        if (!IsDoubleBorder(type)) {
            DrawBorderLine(*FCanvas, printing, type, sides[s], r, res, b.BorderWidth[l], color);
            continue;
        }
        // A double line: the outer line runs the full side, the inner one
        // stops at the inner lines of double neighbours, so the corners
        // show two clean frames.
        const QColor c = ColorToQColor(color);
        const int32_t o = thick[s], t = InnerThickness(type, o);
        const bool vertical = s == 0 || s == 2;
        auto innerInset = [&](size_t n) {
            return on[n] && IsDoubleBorder(b.BorderType[lines[n]])
                       ? thick[n] - InnerThickness(b.BorderType[lines[n]], thick[n])
                       : 0;
        };
        const int32_t right = r.left() + r.width(), bottom = r.top() + r.height();
        if (vertical) {
            const int32_t outerX = s == 0 ? r.left() : right - t;
            const int32_t innerX = s == 0 ? r.left() + o - t : right - o;
            const int32_t top = r.top() + innerInset(1), end = bottom - innerInset(3);
            FCanvas->fillRect(QRect(outerX, r.top(), t, r.height()), c);
            if (end > top) FCanvas->fillRect(QRect(innerX, top, t, end - top), c);
        } else {
            const int32_t outerY = s == 1 ? r.top() : bottom - t;
            const int32_t innerY = s == 1 ? r.top() + o - t : bottom - o;
            const int32_t left = r.left() + innerInset(0), end = right - innerInset(2);
            FCanvas->fillRect(QRect(r.left(), outerY, r.width(), t), c);
            if (end > left) FCanvas->fillRect(QRect(left, innerY, end - left, t), c);
        }
    }
    // Cells without a border of their own show the grid.
    if (isCell && FMode.contains(wppShowGridlines)) {
        const Pen saved = FCanvas->pen();
        FCanvas->setPen(Pen{ColorToQColor(F.ColorGridLines), 0, PenStyle::Solid, PenMode::Mask});
        const int32_t right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
        if (!own[0]) FCanvas->line(QPoint(r.left(), r.top()), QPoint(r.left(), bottom + 1));
        if (!own[1]) FCanvas->line(QPoint(r.left(), r.top()), QPoint(right + 1, r.top()));
        if (!own[2]) FCanvas->line(QPoint(right, r.top()), QPoint(right, bottom + 1));
        if (!own[3]) FCanvas->line(QPoint(r.left(), bottom), QPoint(right + 1, bottom));
        Pen back = saved;
        back.mode = PenMode::Copy;
        FCanvas->setPen(back);
    }
}

} // namespace verbora
