// PaintBand: band and group paragraphs of a template drawn in the editor
// as coloured bars with a caption and small icons for placement,
// conditions and options. All pixel sizes are screen pixels scaled to the
// painting resolution.
#include "engine/merge/band_display.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/merge/super_merge.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/canvas.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <memory>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Font;
using kesto::platform::Pen;
using kesto::platform::PenStyle;
using kesto::platform::TextAlign;
using kesto::platform::TextAlignH;
using kesto::platform::TextAlignV;

namespace {

// The icon images live together behind one pointer, so they are created and dropped as a unit and
// a null pointer stands for "not loaded".
struct Strips {
    QImage show, cond, condF;
};
std::unique_ptr<Strips> g_strips;

QColor C(TColor c) {
    return ColorToQColor(c);
}

const QColor kBtnShadow(0xA0, 0xA0, 0xA0);
const QColor kDarkGreen(0x00, 0x80, 0x00);

// Walks up the parents and counts the group paragraphs among them. The walk starts at the parent,
// so a paragraph does not count itself: an outermost group has depth 0, and a band inside two
// nested groups has depth 2.
int32_t GroupDepth(TParagraph* par) {
    int32_t d = 0;
    for (TParagraph* p = par->ParentPar(); p; p = p->ParentPar())
        if (p->ParagraphType() == wpIsReportGroup) ++d;
    return d;
}

} // namespace

// Icons need this call before the first painting; until then WPBandIconStrip returns null and
// PaintIcons leaves the pictures out. A second call replaces the strips, which ends the life of
// pointers handed out earlier.
void WPBandPaintStartup() {
    g_strips = std::make_unique<Strips>();
    g_strips->show.load(QStringLiteral(":/report/MRGSHOW.png"));
    g_strips->cond.load(QStringLiteral(":/report/MRGCOND.png"));
    g_strips->condF.load(QStringLiteral(":/report/MRGCONDF.png"));
}

// Pointers obtained from WPBandIconStrip dangle after this, so callers must not keep them across
// shutdown.
void WPBandPaintShutdown() {
    g_strips.reset();
}

// The returned image still belongs to g_strips; the caller must not delete it and has to expect
// null while no strips exist.
const QImage* WPBandIconStrip(BandIconStrip strip) {
    if (!g_strips) return nullptr;
    switch (strip) {
    case BandIconStrip::Show:
        return &g_strips->show;
    case BandIconStrip::Cond:
        return &g_strips->cond;
    case BandIconStrip::CondFooter:
        return &g_strips->condF;
    }
    return nullptr;
}

// Cells are 40 by 14 image pixels, side by side without gaps: cell 2 starts at x 80. The number is
// not range-checked.
QRect WPBandShowCell(int32_t n) {
    return QRect(40 * n, 0, 40, 14);
}

// Cells are about 13 pixels wide, but the columns shift from cell 4 on, which s and t make up for.
// Cell 3 spans x 39 to 51, cell 4 spans 52 to 66, cell 5 spans 66 to 79 and cell 6 starts at 80,
// so cells 4 and 5 share column 66.
QRect WPBandCondCell(int32_t n) {
    const int32_t s = n <= 4 ? 0 : n == 5 ? 1 : 2;
    const int32_t t = n <= 3 ? 0 : 2;
    const int32_t x0 = 13 * n + s, x1 = 13 * (n + 1) + t;
    return QRect(x0, 0, x1 - x0, 14);
}

namespace {

// One band drawn: the measures and colours every part of its picture
// shares, then one function per part.
struct BandPainter {
    // The painter borrows the canvas, the band manager and the rectangle by reference and the
    // document objects by pointer. It owns none of them and must not outlive the PaintBand call
    // that makes it.
    Canvas& cv;
    const TWPBandManager& Bands;
    TWPRTFDataCollectionBase* Source;
    TParagraph* par;
    TWPBand* band;
    const QRect& r;
    int32_t PaintBandMode;
    bool desktop = false;
    int32_t screen = 96, ppi = 96;
    int32_t depth = 0;
    TColor paper = 0xFFFFFF, highlight = 0xD77800, highlightText = 0xFFFFFF;
    bool cursorIn = false;
    TWPMrgStyle kind;
    bool group = false;
    TColor kindColor = 0, kindFont = 0;
    int32_t fontH = 0;
    Font font;
    // Three nested areas: full stays the whole rectangle, box shrinks as margins, check box column
    // and frame are taken off, and capBox is the part behind the caption.
    QRect full, box, capBox;
    bool templ = false;
    QString caption;
    int32_t captionW = 0;
    // Running positions handed from step to step: textLeft is where the caption starts, after is
    // the x from which the next icon or mark may be placed.
    int32_t textLeft = 0, after = 0;

    BandPainter(Canvas& canvas, const TWPBandManager& bands, TWPRTFDataCollectionBase* source,
                TParagraph* paragraph, TWPBand* theBand, const QRect& rect, int32_t mode,
                TWPRTFEngineBasis* Memo, int32_t PaintModes);
    // Scales screen pixels to the painting resolution, rounding down: with screen 96 and ppi 600,
    // U(4) is 25. The product is formed in 64 bits so that it cannot overflow, and the constructor
    // keeps the divisor above zero.
    int32_t U(int32_t n) const { return int32_t(int64_t(n) * ppi / screen); }

    void Paint();
    void PaintTemplateCheckbox();
    void PaintSectionLabel();
    void PaintCaptionBox();
    void PaintGroupMarker();
    void PaintIcons();
    void PaintSelectedMark();
    void PaintCaption();
    void PaintBookmark();
    void PaintCursorFrame();
};

// Reads everything from the document up front, so the painting steps need no Memo. Memo may be
// null and then defaults apply, but the band and the paragraph must exist, as both are
// dereferenced here.
BandPainter::BandPainter(Canvas& canvas, const TWPBandManager& bands,
                         TWPRTFDataCollectionBase* source, TParagraph* paragraph, TWPBand* theBand,
                         const QRect& rect, int32_t mode, TWPRTFEngineBasis* Memo,
                         int32_t PaintModes)
    : cv(canvas), Bands(bands), Source(source), par(paragraph), band(theBand), r(rect),
      PaintBandMode(mode), kind(theBand->FStyle) {
    desktop = TWPPaintModes::fromBits(uint32_t(PaintModes)).contains(wppInPaintDesktop);
    // A missing or non-positive screen resolution becomes 96, because U divides by it.
    screen = Memo && Memo->ScreenPixelsPerInch > 0 ? Memo->ScreenPixelsPerInch : 96;
    // The rectangle is in the document's painting pixels, which the canvas
    // may scale to its device (the editor's screen): the measures follow the
    // document's resolution, the canvas's only without a document.
    ppi = cv.dpiX() > 0 ? cv.dpiX() : screen;
    // A cached resolution of zero or less is ignored, and the value taken from the canvas stays.
    if (Memo && Memo->HasData() && Memo->RTFData()->RTFProps() &&
        Memo->RTFData()->RTFProps()->FXPixelsPerInchCache > 0)
        ppi = Memo->RTFData()->RTFProps()->FXPixelsPerInchCache;
    depth = GroupDepth(par);
    paper = Memo ? Memo->PaperColor() : 0xFFFFFF;
    highlight = Memo ? Memo->HighLightColor() : 0xD77800;
    highlightText = Memo ? Memo->HighLightTextColor() : 0xFFFFFF;
    // Cursor highlighting belongs to desktop painting: in other modes cursorIn stays false. It
    // also stays false while something is selected, even if the cursor paragraph is this one.
    if (desktop && Memo && Memo->HasData())
        if (TWPRTFDataCursor* cur = Memo->Cursor())
            cursorIn = cur->active_paragraph == par && !cur->IsSelected();
    group = par->ParagraphType() == wpIsReportGroup;
    // Styles other than data, header and footer take the group colours. That includes sections,
    // whose label is black but whose thin strip in Paint uses this colour.
    kindColor = kind == wpmData     ? Bands.FDataColor
                : kind == wpmHeader ? Bands.FHeaderColor
                : kind == wpmFooter ? Bands.FFooterColor
                                    : Bands.FGroupColor;
    kindFont = kind == wpmData     ? Bands.FDataFontColor
               : kind == wpmHeader ? Bands.FHeaderFontColor
               : kind == wpmFooter ? Bands.FFooterFontColor
                                   : Bands.FGroupFontColor;
}

// The order of steps matters: the caption is measured before its box is sized, the box gives
// textLeft and after, the group marker moves textLeft, and the icons move after for the selected
// mark. Bookmark and cursor frame come last so that they lie on top.
void BandPainter::Paint() {
    // Thin bars are a plain strip of the kind colour.
    if (r.height() <= U(2)) {
        // The strip is at least one pixel high, so a bar whose height was scaled down to nothing
        // still shows.
        QRect strip = r;
        if (strip.height() < std::max(1, U(1))) strip.setHeight(std::max(1, U(1)));
        cv.fillRect(strip, C(kindColor));
        return;
    }
    // The usual font height is a seventh of an inch, 13 pixels at 96 ppi. A low bar reduces it to
    // leave six units free: a bar of 16 pixels gets 10. It does not fall below 1.
    fontH = ppi / 7;
    if (r.height() - U(6) < fontH) fontH = std::max(1, r.height() - U(6));
    font.name = Bands.FFont.family();
    font.bold = Bands.FFont.bold();
    font.italic = Bands.FFont.italic();
    font.height = fontH;

    full = r;
    box = r;
    templ = Bands.FTemplateMode;
    // In template mode a column of an eighth of an inch is cut off at the right for the check box.
    // The end bar gives up the column too, so both bars line up, but it has no check box.
    if (templ) {
        box.setRight(box.right() - ppi / 8);
        if (PaintBandMode != wpBandEnd) PaintTemplateCheckbox();
    }

    // Sections draw their own label and end here, without caption box, icons, bookmark or cursor
    // frame.
    if (kind == wpmSection) {
        PaintSectionLabel();
        return;
    }

    // Outside the desktop mode the bar is inset by half an inch on both sides, 48 pixels at 96
    // ppi; full keeps the outer edges.
    if (!desktop) box.adjust(ppi / 2, 0, -ppi / 2, 0);
    // The display name wins over the name, and the kind's default caption is used when both are
    // empty. The display alias likewise wins over the alias and follows in quotes, as in: Items
    // "A".
    caption = !band->FDisplayName.isEmpty() ? band->FDisplayName
              : !band->FName.isEmpty()      ? band->FName
                                            : DefaultBandCaption(kind);
    if (!band->FDisplayAlias.isEmpty())
        caption += QStringLiteral(" \"") + band->FDisplayAlias + QLatin1Char('"');
    else if (!band->FAlias.isEmpty())
        caption += QStringLiteral(" \"") + band->FAlias + QLatin1Char('"');
    // The width is measured with the font set on the canvas, so the font has to be set first. Its
    // colour is still open here and reaches the canvas in PaintCaption.
    cv.setFont(font);
    captionW = cv.textWidth(caption);

    PaintCaptionBox();
    // A group's box turns to the highlight colour under the cursor, so its text colour has to
    // change with it. A band's caption box keeps its kind colour, and so does its text.
    font.color = group ? C(cursorIn ? highlightText : Bands.FGroupFontColor) : C(kindFont);

    // Centred in the box: a caption of 80 pixels in a box of 200 starts 60 pixels in. For groups
    // PaintGroupMarker replaces this value.
    textLeft = capBox.left() + (capBox.width() - captionW) / 2;
    if (group) PaintGroupMarker();

    // A group's icons follow its text inside the box, a band's icons stand outside, right of the
    // box. QRect::right() is the last pixel inside, hence the 1 added.
    after = group ? textLeft + captionW + U(4) : capBox.right() + 1;
    // On bars lower than ten units the icons are left out, and after keeps its starting value for
    // the selected mark.
    if (r.height() >= U(10)) PaintIcons();

    if ((band->FCond & MergeBit(wpmUseIfSelected)) && !templ && PaintBandMode != wpBandEnd)
        PaintSelectedMark();

    if (fontH <= r.height() + U(2)) PaintCaption();

    if (!band->FBookmark.isEmpty() && Source &&
        Source->FormatOptions().contains(wpShowBookmarkCodes))
        PaintBookmark();

    if (cursorIn) PaintCursorFrame();
}

// The check box right of a template's band: whether the band is used.
void BandPainter::PaintTemplateCheckbox() {
    const int32_t flags = par->AGetDef(WPAT_ParFlags, 0);
    // Bit 0x200 decides whether there is a check box at all; without it the other two bits have no
    // effect, though Paint has already reserved the column.
    if (!(flags & 0x200)) return;
    const QRect cb(box.right() + 1, box.top() + U(4), ppi / 8, ppi / 8);
    // Bit 0x400 gives the greyed look, which also takes precedence over the cursor highlight.
    if (flags & 0x400) {
        cv.setBrush(Brush{C(WPSystemButtonFaceColor()), BrushStyle::Solid});
        cv.setPen(Pen{kBtnShadow});
    } else {
        cv.setBrush(Brush{cursorIn ? C(highlight) : QColor(Qt::white), BrushStyle::Solid});
        cv.setPen(Pen{Qt::black});
    }
    cv.rectangle(cb);
    // The cross depends on its own bit, so a greyed box can be crossed as well.
    if (flags & 0x800) {
        cv.setPen(Pen{Qt::black, U(2)});
        cv.line(cb.topLeft(), cb.bottomRight());
        cv.line(cb.topRight(), cb.bottomLeft());
    }
}

// Section bands: a black label with the caption in white.
void BandPainter::PaintSectionLabel() {
    // This local caption hides the member of the same name, which is still empty because Paint
    // returns before filling it. Aliases are not shown for sections.
    QString caption = !band->FDisplayName.isEmpty() ? band->FDisplayName
                      : !band->FName.isEmpty()      ? band->FName
                                                    : DefaultBandCaption(wpmSection);
    // The end of a section is a plain bar in the lower half: with a height of 20 starting at 0 it
    // covers rows 9 to 18.
    if (PaintBandMode == wpBandEnd) {
        cv.fillRect(QRect(box.left(), box.center().y(), box.width(), box.height() / 2), Qt::black);
        return;
    }
    font.color = Qt::white;
    cv.setFont(font);
    // The added font height leaves half of it free on each side of the text.
    const int32_t tw = cv.textWidth(caption) + fontH;
    const int32_t cx = box.center().x(), top = box.top(), bot = box.bottom();
    // The label is an octagon whose corners are cut by a third of its height; the first point is
    // repeated at the end to close the outline.
    const int32_t h = bot - top, k = h / 3;
    cv.setBrush(Brush{Qt::black, BrushStyle::Solid});
    cv.setPen(Pen{Qt::black});
    cv.polygon({{cx - tw / 2 - k, top + k},
                {cx - tw / 2, top},
                {cx + tw / 2, top},
                {cx + tw / 2 + k, top + k},
                {cx + tw / 2 + k, bot - k},
                {cx + tw / 2, bot},
                {cx - tw / 2, bot},
                {cx - tw / 2 - k, bot - k},
                {cx - tw / 2 - k, top + k}});
    cv.setTextAlign(TextAlign{TextAlignH::Left, TextAlignV::Top});
    cv.drawText(cx - cv.textWidth(caption) / 2, box.top() + (box.height() - fontH) / 2, caption);
    // The fold sign stands at the left, outside the black label, so it needs black instead of the
    // caption's white: plus for collapsed, minus for open.
    Font plus = font;
    plus.bold = true;
    plus.color = Qt::black;
    cv.setFont(plus);
    cv.drawText(box.left() + ppi / 8, box.top() + (box.height() - fontH) / 2,
                par->prop.contains(paprIsCollapsed) ? QStringLiteral("+") : QStringLiteral("-"));
}

// The box the caption stands in: a band's coloured box right of the depth
// column, a group's raised frame.
void BandPainter::PaintCaptionBox() {
    if (!group) {
        if (!templ) {
            cv.setPen(Pen{C(paper)});
            cv.line(QPoint(box.left(), box.top()), QPoint(box.right(), box.top()));
            cv.line(QPoint(box.left(), box.top() + 1), QPoint(box.right(), box.top() + 1));
        }
        // The column widens with nesting, which indents the caption boxes of inner bands. At 96
        // ppi, depth 2 and font height 13 give 2 * (26 + 4) + 1 = 61 pixels.
        const int32_t colW = 2 * (depth * fontH + U(4)) + U(1);
        const QRect col(box.left(), box.top(), colW, box.height());
        cv.fillRect(col, C(cursorIn ? highlight : paper));
        cv.setPen(Pen{kBtnShadow});
        cv.line(QPoint(col.right(), col.top()), QPoint(col.right(), col.bottom()));
        // In a template the caption box fills the row except for half an inch, where the icons go;
        // otherwise it fits its text. Either way it takes at least a quarter of the row, so short
        // captions still make a visible bar.
        int32_t capW = templ ? box.width() - colW - ppi / 2 : captionW + fontH;
        capW = std::max(capW, box.width() / 4);
        capBox = QRect(col.right() + 1, box.top(), capW, box.height());
        if (capBox.right() < box.right())
            cv.fillRect(
                QRect(capBox.right() + 1, box.top(), box.right() - capBox.right(), box.height()),
                C(paper));
        cv.fillRect(capBox, C(kindColor));
    } else {
        if (desktop) {
            cv.frame3D(box, QColor(0xE0, 0xE0, 0xE0), kBtnShadow, 1);
            cv.frame3D(box.adjusted(1, 1, -1, -1), QColor(0xF0, 0xF0, 0xF0), kBtnShadow, 1);
        } else {
            cv.frame3D(box, kBtnShadow, Qt::black, 1);
        }
        // Moves inside the frame just drawn, so the fill does not cover it. This changes box
        // itself; later steps that need the outer edge use full.
        box.adjust(U(2), U(2), -U(2), -U(1));
        capBox = box;
        cv.fillRect(capBox, C(cursorIn ? highlight : Bands.FGroupColor));
    }
}

// The marker: grey by depth, down (normal), up at the bottom (end) or
// sideways (closed). The caption follows it.
void BandPainter::PaintGroupMarker() {
    // Each level is 50 steps darker: 235 at depth 0, 85 at depth 3. From depth 5 on the value
    // would be negative and is held at 0, black.
    const int32_t v = std::max(0, 235 - 50 * depth);
    const int32_t s = std::max(U(4), capBox.height() / 2);
    const int32_t x = capBox.left() + U(2) + depth * U(6);
    const int32_t y = capBox.top() + (capBox.height() - s) / 2;
    std::vector<QPoint> tri;
    // Collapsed is tested before the end mode, so a collapsed group shows the sideways marker on
    // its end bar too.
    if (PaintBandMode == wpBandClosed || par->prop.contains(paprIsCollapsed))
        tri = {{x, y}, {x + s, y + s / 2}, {x, y + s}};
    else if (PaintBandMode == wpBandEnd)
        tri = {{x, capBox.bottom()}, {x + s / 2, capBox.bottom() - s}, {x + s, capBox.bottom()}};
    else
        tri = {{x, y}, {x + s, y}, {x + s / 2, y + s}};
    // The fill has no outline because the three edges follow one by one: on the desktop in
    // different colours for a raised look, elsewhere in black.
    cv.setBrush(Brush{QColor(v, v, v), BrushStyle::Solid});
    cv.setPen(Pen{QColor(v, v, v), 0, PenStyle::Clear});
    cv.polygon(tri);
    cv.setPen(Pen{Qt::black});
    cv.line(tri[0], tri[1]);
    cv.setPen(Pen{desktop ? QColor(0xE0, 0xFF, 0xFF) : QColor(Qt::black)});
    cv.line(tri[1], tri[2]);
    cv.setPen(Pen{desktop ? kBtnShadow : QColor(Qt::black)});
    cv.line(tri[2], tri[0]);
    // Replaces the centred position from Paint: a group's caption starts right behind its marker
    // and so moves right with the depth.
    textLeft = x + s + U(4);
}

// The icons of placement, conditions and options after the caption, and
// the arrow of a band that starts a section; `after` ends behind them.
void BandPainter::PaintIcons() {
    const QImage* show = WPBandIconStrip(BandIconStrip::Show);
    // Footers use a strip of their own, addressed by the same cell numbers.
    const QImage* cond =
        WPBandIconStrip(kind == wpmFooter ? BandIconStrip::CondFooter : BandIconStrip::Cond);
    const int32_t iy = capBox.top() + std::max(0, (capBox.height() - U(14)) / 2);
    // Without a strip nothing is drawn, but the callers still advance x, so the layout does not
    // depend on the images.
    auto drawShow = [&](int32_t x, int32_t n) {
        if (show) cv.drawImage(QRect(x, iy, U(40), U(14)), *show, WPBandShowCell(n));
    };
    auto drawCond = [&](int32_t x, int32_t n) {
        if (cond) cv.drawImage(QRect(x, iy, U(13), U(14)), *cond, WPBandCondCell(n));
    };
    if (!group) {
        if (!templ) {
            cv.setPen(Pen{C(kindColor)});
            cv.line(QPoint(capBox.left(), capBox.bottom()),
                    QPoint(capBox.right(), capBox.bottom()));
        }
        int32_t x = after + U(4);
        // Outermost headers and footers show their page placement in every case, other bands just
        // when they are hidden. The icon takes 40 units after a gap of 5, and 3 more separate it
        // from the next one at 48.
        const bool pageBand = depth == 0 && (kind == wpmHeader || kind == wpmFooter);
        if (pageBand || band->FShowOnPage == wpmHide) {
            drawShow(after + U(5), band->FShowOnPage);
            x = after + U(48);
        }
        // Headers and footers inside a group show both conditions as a pair of pictures each, set
        // or not set, so the icons keep their places whatever the options are.
        if (depth > 0 && (kind == wpmHeader || kind == wpmFooter)) {
            drawCond(x, (band->FCond & MergeBit(wpmOutsideData)) ? 0 : 1);
            x += U(13);
            drawCond(x, (band->FCond & MergeBit(wpmBetweenData)) ? 2 : 3);
            x += U(13);
            drawCond(x, 5);
            x += U(13);
        }
        if (depth > 0 && kind == wpmData && (band->FOptions & MergeBit(wppStretchable))) {
            drawCond(x, 6);
            x += U(13);
        }
        // One icon for the page break: when both options are set, the break after the band wins
        // and the one before is not shown.
        if (kind == wpmData && (band->FOptions & MergeBit(wppNewPageAfter))) {
            drawCond(x + U(1), 7);
            x += U(14);
        } else if (kind == wpmData && (band->FOptions & MergeBit(wppNewPageBefore))) {
            drawCond(x + U(1), 8);
            x += U(14);
        }
        after = x;
    } else {
        int32_t x = after;
        // An open group shows its break after the group on the end bar, where it takes effect; the
        // normal start bar shows it when the group is collapsed.
        if ((band->FOptions & MergeBit(wppNewPageAfter)) &&
            (par->prop.contains(paprIsCollapsed) || PaintBandMode != wpBandNormal)) {
            drawCond(x, 7);
            x += U(14);
        }
        if (band->FShowOnPage != wpmShowAll) {
            drawShow(x, band->FShowOnPage);
            x += U(44);
        }
        after = x;
    }
    // Placed by full instead of box, so the arrow stays at the outer left edge even where box has
    // been inset. It does not move after.
    if (par->prop.contains(paprNewSection)) {
        // A small arrow with a dotted tail at the left edge.
        const int32_t ay = full.top() + full.height() / 2;
        cv.setPen(Pen{Qt::black, 0, PenStyle::Dot});
        cv.line(QPoint(full.left(), ay), QPoint(full.left() + U(8), ay));
        cv.setPen(Pen{Qt::black});
        cv.setBrush(Brush{Qt::black, BrushStyle::Solid});
        cv.polygon({{full.left() + U(8), ay - U(3)},
                    {full.left() + U(12), ay},
                    {full.left() + U(8), ay + U(3)}});
    }
}

// The round mark of a band used only when selected, filled when it is.
void BandPainter::PaintSelectedMark() {
    const int32_t d = ppi / 8;
    const QRect circle(after + U(4), capBox.top() + (capBox.height() - d) / 2, d, d);
    cv.setPen(Pen{Qt::black});
    cv.setBrush(Brush{cursorIn ? C(highlight) : QColor(Qt::white), BrushStyle::Solid});
    cv.ellipse(circle);
    // The dot is inset by a quarter of the diameter on each side: a circle of 12 pixels gets a dot
    // of 6.
    if (band->FSelected) {
        cv.setBrush(Brush{Qt::black, BrushStyle::Solid});
        cv.ellipse(circle.adjusted(d / 4, d / 4, -d / 4, -d / 4));
    }
}

void BandPainter::PaintCaption() {
    if (fontH > r.height()) font.height = r.height() * 4 / 5;
    cv.setFont(font);
    cv.setTextAlign(TextAlign{TextAlignH::Left, TextAlignV::Top});
    // The text is top-aligned, so it is centred by hand from the font height.
    cv.drawText(textLeft, capBox.top() + (capBox.height() - font.height) / 2, caption);
}

// The band's bookmark at the right edge, when bookmark codes are shown.
void BandPainter::PaintBookmark() {
    Font bm;
    bm.name = QStringLiteral("Courier New");
    bm.height = std::max(1, r.height() * 3 / 5);
    bm.color = kDarkGreen;
    cv.setFont(bm);
    const QString text = QLatin1Char('[') + band->FBookmark + QLatin1Char(']');
    // Right-aligned, so the text ends three units before the edge and a longer bookmark grows to
    // the left, over whatever is already drawn there.
    cv.setTextAlign(TextAlign{TextAlignH::Right, TextAlignV::Top});
    cv.drawText(full.right() - U(3), full.top() + (full.height() - bm.height) / 2, text);
}

// The band the cursor is in stands out by a shadow.
void BandPainter::PaintCursorFrame() {
    // The grey lines lie one unit outside the rectangle at the bottom and right, so an area to be
    // repainted has to include that margin.
    cv.setPen(Pen{Qt::black});
    cv.line(QPoint(full.left(), full.bottom()), QPoint(full.right(), full.bottom()));
    cv.line(QPoint(full.right(), full.top()), QPoint(full.right(), full.bottom()));
    cv.setPen(Pen{kBtnShadow});
    cv.line(QPoint(full.left(), full.bottom() + U(1)),
            QPoint(full.right() + U(1), full.bottom() + U(1)));
    cv.line(QPoint(full.right() + U(1), full.top()),
            QPoint(full.right() + U(1), full.bottom() + U(1)));
}

} // namespace

// Draws nothing without a canvas, a paragraph or a band belonging to the paragraph; Memo may be
// null. The rectangle is passed on as const and comes back unchanged.
void TWPSuperMerge::PaintBand(TWPRTFEngineBasis* Memo, Canvas* toCanvas, TParagraph* par, QRect& r,
                              int32_t PaintBandMode, int32_t PaintModes) {
    if (!toCanvas || !par) return;
    TWPBand* band = GetParagraphBand(par);
    if (!band) return;
    Canvas& cv = *toCanvas;
    const Brush savedBrush = cv.brush();
    const Pen savedPen = cv.pen();
    const Font savedFont = cv.font();
    // Puts brush, pen and font back when the function is left, so the early returns inside Paint
    // need no clean-up of their own.
    struct Restore {
        Canvas& c;
        Brush b;
        Pen p;
        Font f;
        ~Restore() {
            c.setBrush(b);
            c.setPen(p);
            c.setFont(f);
        }
    } restore{cv, savedBrush, savedPen, savedFont};
    BandPainter(cv, Bands, FSource, par, band, r, PaintBandMode, Memo, PaintModes).Paint();
}

} // namespace verbora
