// Drawing of the borders dialog: the box diagram with its lines, markers
// and arrows, and the owner-drawn lists of line types and widths. Lines
// are drawn by the same routine that draws them in the document.
#include "engine/accessories/border_dialog.h"

#include "engine/model/attr_codes.h"
#include "engine/model/border_lines.h"
#include "engine/model/text_style.h"
#include "platform/graphics/painter_canvas.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace verbora {

namespace {

// Room around the box for the arrows: ArrowRect reaches kArrowLen + 6 = 16 pixels beyond the box,
// so an inset of 20 keeps the arrows inside the widget with a few pixels to spare.
constexpr int kBoxInset = 20;
constexpr int kStrip = 5;     // half the width of a marker strip
constexpr int kArrowLen = 10; // how far an arrow reaches out of the box
constexpr int kSampleItemHeight = 18;

// Packs the channels with red in the lowest byte and blue in the third. Red 255, green 128, blue 0
// gives 0x0080FF. The alpha of the colour is dropped.
TColor ToTColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// False means horizontal or unknown. MarkerRect and ArrowRect therefore test the horizontal masks
// separately, so that an unknown mask ends in an empty rectangle.
bool Vertical(int32_t mask) {
    return mask == wpblLeft || mask == wpblRight || mask == wpblInnerV;
}

// Where a line runs: x of a vertical line, y of a horizontal one.
int LinePos(const QRect& box, int32_t mask) {
    switch (mask) {
    case wpblLeft:
        return box.left();
    case wpblRight:
        return box.right();
    case wpblTop:
        return box.top();
    case wpblBottom:
        return box.bottom();
    case wpblInnerV:
        return box.center().x();
    case wpblInnerH:
        return box.center().y();
    default:
        return 0;
    }
}

// The order matters for clicks: mouseReleaseEvent takes the first hit, so where the two inner
// strips cross in the middle of the box the vertical line wins.
constexpr int32_t kAllLines[6] = {wpblLeft, wpblTop, wpblRight, wpblBottom, wpblInnerV, wpblInnerH};

// Paints the rows of the drop-down list with the same PaintSample that fills the closed combo box.
// FBox is borrowed; it is also the parent of the delegate, so Qt deletes the delegate along with
// it.
class SampleDelegate : public QStyledItemDelegate {
public:
    explicit SampleDelegate(BorderSampleCombo* box) : QStyledItemDelegate(box), FBox(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view uses one painter for many rows, so whatever PaintSample changes on it has to be
        // undone before the next row.
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        FBox->PaintSample(*p, option.rect, index.row());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {60, kSampleItemHeight};
    }

private:
    BorderSampleCombo* FBox;
};

} // namespace

// --- TWPBorderDiagram -----------------------------------------------------------------

TWPBorderDiagram::TWPBorderDiagram(TWPParagraphBord2* form, QWidget* parent)
    : QWidget(parent), FForm(form) {
    setObjectName(QStringLiteral("PaintBox"));
    // At this size the box itself is 110 by 90 pixels, after the inset on both sides.
    setMinimumSize(150, 130);
    // Painted whole into a buffer image, shown in one go.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Worked out from the present widget size on each call. Painting and hit testing both start from
// it, so they agree after a resize too.
QRect TWPBorderDiagram::Box() const {
    return rect().adjusted(kBoxInset, kBoxInset, -kBoxInset, -kBoxInset);
}

// The clickable strip of a line: 11 pixels across, centred on the line, and 6 pixels short of the
// box at both ends. A side strip thus starts just past the 5 pixels that the top strip reaches
// into the box, and the strips don't overlap at the corners.
QRect TWPBorderDiagram::MarkerRect(int32_t mask) const {
    const QRect b = Box();
    const int at = LinePos(b, mask);
    if (Vertical(mask))
        return QRect(at - kStrip, b.top() + kStrip + 1, 2 * kStrip + 1,
                     b.height() - 2 * kStrip - 2);
    if (mask == wpblTop || mask == wpblBottom || mask == wpblInnerH)
        return QRect(b.left() + kStrip + 1, at - kStrip, b.width() - 2 * kStrip - 2,
                     2 * kStrip + 1);
    // An empty rectangle contains no point, so an unknown mask can't be hit.
    return {};
}

// End 0 is the top or left arrow, end 1 the bottom or right one. Both leave 6 free pixels next to
// the box: with the box top at 20, the upper arrow covers rows 4 to 13. The + 7 at the other end
// gives the same gap, because bottom() and right() are the last pixels inside the box.
QRect TWPBorderDiagram::ArrowRect(int32_t mask, int end) const {
    const QRect b = Box();
    const int at = LinePos(b, mask);
    if (Vertical(mask))
        return end == 0 ? QRect(at - kStrip, b.top() - kArrowLen - 6, 2 * kStrip + 1, kArrowLen)
                        : QRect(at - kStrip, b.bottom() + 7, 2 * kStrip + 1, kArrowLen);
    if (mask == wpblTop || mask == wpblBottom || mask == wpblInnerH)
        return end == 0 ? QRect(b.left() - kArrowLen - 6, at - kStrip, kArrowLen, 2 * kStrip + 1)
                        : QRect(b.right() + 7, at - kStrip, kArrowLen, 2 * kStrip + 1);
    return {};
}

// Asked by the painting and by the hit test alike, so an inner line that the form hides can't be
// clicked either.
bool TWPBorderDiagram::MarkerVisible(int32_t mask) const {
    if (mask == wpblInnerV) return FForm->PaintVVisible;
    if (mask == wpblInnerH) return FForm->PaintHVisible;
    return true;
}

void TWPBorderDiagram::paintEvent(QPaintEvent*) {
    const int ppi = FForm->ScreenPPI();
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QRect b = Box();
    // Without a state the arrows are still drawn, all unselected, but neither the border lines nor
    // the dotted outline.
    TWPBorderEditState* s = FForm->FState.get();
    if (s) {
        // The canvas ends with this block, before the painter for the arrows opens on the same
        // image; Qt allows one active painter per image.
        kesto::platform::PainterCanvas canvas(image, ppi, ppi);
        // Side value, else the all-sides value, else `none`.
        auto value = [](TWPTextStyle* rec, uint8_t side, uint8_t all, int32_t none) {
            int32_t v = 0;
            if (rec->AGet(side, v) || rec->AGet(all, v)) return v;
            return none;
        };
        auto draw = [&](int32_t mask, WPBorderSide side, const QRect& r) {
            const TWPBorderLineCodes c = BorderLineCodes(mask);
            // The inner lines have no codes of their own: they are stored as the left and top side
            // of the Inner record, and `c` already names those codes.
            TWPTextStyle* rec = c.inner ? s->Inner.get() : s->Outer.get();
            const int32_t type = value(rec, c.type, WPAT_BorderType, 0);
            const int32_t width = value(rec, c.width, WPAT_BorderWidth, 0);
            const int32_t color = value(rec, c.color, WPAT_BorderColor, -1);
            // A line that is on but was read without a type or width (-1
            // for "none given") is a plain thin line, as the page shows it;
            // colour 0 is black there too.
            DrawBorderLine(canvas, false, type < 0 ? 0 : type, side, r, {ppi, ppi},
                           width < 0 ? 0 : width,
                           color <= 0 ? TColor(0) : FForm->DocumentColor(color));
        };
        const QRect box(b.left(), b.top(), b.width(), b.height());
        if (s->LineOn(wpblLeft)) draw(wpblLeft, WPBorderSide::Left, box);
        if (s->LineOn(wpblTop)) draw(wpblTop, WPBorderSide::Top, box);
        if (s->LineOn(wpblRight)) draw(wpblRight, WPBorderSide::Right, box);
        if (s->LineOn(wpblBottom)) draw(wpblBottom, WPBorderSide::Bottom, box);
        if (s->fHasInner) {
            const QPoint c = box.center();
            // The inner vertical line is drawn as the left edge of the right half of the box. With
            // a box from x = 20 to 129 the centre is 74, and the half is 56 pixels wide, from 74
            // to 129.
            if (s->LineOn(wpblInnerV) && MarkerVisible(wpblInnerV))
                draw(wpblInnerV, WPBorderSide::Left,
                     QRect(c.x(), box.top(), box.right() - c.x() + 1, box.height()));
            // In the same way the inner horizontal line is the top edge of the lower half.
            if (s->LineOn(wpblInnerH) && MarkerVisible(wpblInnerH))
                draw(wpblInnerH, WPBorderSide::Top,
                     QRect(box.left(), c.y(), box.width(), box.bottom() - c.y() + 1));
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The markers: an arrow at each end of each line, pointing inwards.
    for (int32_t mask : kAllLines) {
        if (!MarkerVisible(mask)) continue;
        const bool selected = s && (s->fSelected & mask);
        for (int end = 0; end < 2; ++end) {
            const QRect a = ArrowRect(mask, end);
            QPolygon tri;
            if (Vertical(mask)) {
                const int tipY = end == 0 ? a.bottom() : a.top();
                const int baseY = end == 0 ? a.top() : a.bottom();
                tri << QPoint(a.left(), baseY) << QPoint(a.right(), baseY)
                    << QPoint(a.center().x(), tipY);
            } else {
                const int tipX = end == 0 ? a.right() : a.left();
                const int baseX = end == 0 ? a.left() : a.right();
                tri << QPoint(baseX, a.top()) << QPoint(baseX, a.bottom())
                    << QPoint(tipX, a.center().y());
            }
            if (selected) {
                p.setPen(QColor(0, 0, 0xC0));
                p.setBrush(QColor(0, 0, 0xFF));
            } else {
                p.setPen(QColor(0x80, 0x80, 0x80));
                p.setBrush(Qt::NoBrush);
            }
            p.drawPolygon(tri);
        }
    }
    // A faint outline shows where the lines go.
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // Dots appear just where a side is off, so they don't cover a drawn line. The inner lines get
    // no outline.
    if (s && !s->LineOn(wpblLeft)) p.drawLine(b.topLeft(), b.bottomLeft());
    if (s && !s->LineOn(wpblTop)) p.drawLine(b.topLeft(), b.topRight());
    if (s && !s->LineOn(wpblRight)) p.drawLine(b.topRight(), b.bottomRight());
    if (s && !s->LineOn(wpblBottom)) p.drawLine(b.bottomLeft(), b.bottomRight());
    // Painting on the image has to be finished before the image is used as the source for the
    // widget.
    p.end();
    QPainter out(this);
    out.drawImage(0, 0, image);
}

// The point of release decides, not where the button went down: letting go away from the arrows
// and strips cancels the click. An arrow leads to ArrowClick, the strip along a line to LineClick,
// and at most one of them is called.
void TWPBorderDiagram::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    for (int32_t mask : kAllLines) {
        if (!MarkerVisible(mask)) continue;
        if (ArrowRect(mask, 0).contains(at) || ArrowRect(mask, 1).contains(at)) {
            FForm->ArrowClick(mask);
            return;
        }
    }
    for (int32_t mask : kAllLines) {
        if (!MarkerVisible(mask)) continue;
        if (MarkerRect(mask).contains(at)) {
            FForm->LineClick(mask);
            return;
        }
    }
}

// --- BorderSampleCombo --------------------------------------------------------------

BorderSampleCombo::BorderSampleCombo(Kind kind, QWidget* parent) : QComboBox(parent), FKind(kind) {
    setItemDelegate(new SampleDelegate(this));
    if (kind == Kind::Type) {
        for (const char* item : kBorderTypeItems)
            addItem(QString::fromLatin1(item));
    } else {
        for (int32_t w : kBorderWidthItems)
            addItem(QString::number(w), w);
    }
    // Qt makes the first item current when it is added to an empty combo box. This takes that
    // back, so that no value seems chosen before one is set.
    setCurrentIndex(-1);
    setMinimumWidth(90);
}

void BorderSampleCombo::PaintSample(QPainter& p, const QRect& r, int row) const {
    if (row < 0 || row >= count()) return;
    const QColor ink = palette().color(QPalette::Text);
    if (FKind == Kind::Width) {
        PaintWidthBar(p, r, row < kBorderWidthItemCount ? kBorderWidthItems[row] : 0);
        return;
    }
    // The line type as the bottom edge of a rectangle 3 pixels below the
    // item's top and 10 pixels less high than the item.
    const QRect sample(r.left() + 4, r.top() + 3, std::max(1, r.width() - 8),
                       std::max(1, r.height() - 10));
    bool ok = false;
    // The type is the number in front of the equals sign, not the row: "4=DOUBLE" gives 4, while
    // row 0, "1=NONE", gives 1.
    const int type = itemText(row).section(QLatin1Char('='), 0, 0).toInt(&ok);
    if (!ok) return;
    // The line is drawn into a transparent image, so that the background or the selection colour
    // behind it stays visible. The image starts at 0,0, hence the sample rectangle is moved by the
    // item's origin.
    QImage image(r.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
        kesto::platform::PainterCanvas canvas(image, ppi, ppi);
        DrawBorderLine(canvas, false, type, WPBorderSide::Bottom, sample.translated(-r.topLeft()),
                       {ppi, ppi}, 1, ToTColor(ink));
    }
    p.drawImage(r.topLeft(), image);
}

void BorderSampleCombo::PaintWidthBar(QPainter& p, const QRect& r, int32_t width) const {
    // The width in pixels at the screen's resolution; 0 is one pixel.
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Widths count 1440 to the inch. At 96 dpi 120 gives 8 pixels and 15 gives 1, while a width of
    // 1 comes out as 0 and is raised to one pixel. The product is taken in 64 bits so that a large
    // width can't overflow.
    const int px = std::max(1, int(int64_t(width) * ppi / 1440));
    // A thick bar is cut to leave a pixel free above and below; in a row 18 pixels high it is at
    // most 16.
    const int h = std::min(px, std::max(1, r.height() - 2));
    p.fillRect(QRect(r.left() + 4, r.top() + (r.height() - h) / 2, r.width() - 8, h),
               palette().color(QPalette::Text));
}

void BorderSampleCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws just the frame and the button here. Text such as "4=DOUBLE" must not show,
    // since the sample takes its place in the edit field.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect edit =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // With no row chosen, a width that isn't in the list can still be shown through EditWidth; a
    // negative EditWidth leaves the field blank.
    if (currentIndex() >= 0)
        PaintSample(p, edit, currentIndex());
    else if (FKind == Kind::Width && EditWidth >= 0)
        PaintWidthBar(p, edit, EditWidth);
}

} // namespace verbora
