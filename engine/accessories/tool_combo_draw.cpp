/*
 * Paints the rows of the drop-down list and the closed box through one virtual method, PaintItem.
 * The delegate calls it for list rows and paintEvent for the edit field of a box that is not
 * editable, telling the two apart by EditPart. A result of true means the item is finished; false
 * hands it to the platform, so an implementation must decide before it draws. The base class
 * leaves the decision to OnDrawItem, while TWPComboBox draws by its style and takes colours and
 * style previews from the editor.
 */
#include "engine/accessories/tool_combo_draw.h"

#include "engine/accessories/tool_combo.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/editor/table_add_types.h"
#include "platform/graphics/painter_canvas.h"

#include <QPaintEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace verbora {

TWPComboItemDelegate::TWPComboItemDelegate(TWPTBCustomCombo* box)
    : QStyledItemDelegate(box), FBox(box) {}

void TWPComboItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    // Pen and brush set by PaintItem must not leak into the platform's drawing or the next row.
    painter->save();
    const bool drawn = FBox->PaintItem(*painter, option.rect, index.row(), selected, false);
    painter->restore();
    if (!drawn) QStyledItemDelegate::paint(painter, option, index);
}

QSize TWPComboItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (FBox->ItemHeight() > 0) s.setHeight(FBox->ItemHeight());
    return s;
}

void DrawComboSeparator(QPainter& p, const QRect& r, const QColor& colour) {
    // Integer middle of the inclusive edges: a row from 20 to 35 gets its line at 27.
    const int y = (r.top() + r.bottom()) / 2;
    p.setPen(colour);
    p.drawLine(r.left(), y, r.right(), y);
}

void DrawColorSwatch(QPainter& p, const QRect& r, const QColor& colour, const QColor& frame) {
    if (colour.isValid()) p.fillRect(r, colour);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a 1-pixel pen reaches one pixel beyond the rectangle's width and
    // height, so both are reduced by one to keep the frame inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------
// TWPTBCustomCombo

bool TWPTBCustomCombo::PaintItem(QPainter& Canvas, const QRect& Rect, int Row, bool Selected,
                                 bool EditPart) {
    return OnDrawItem && OnDrawItem(this, Canvas, Rect, Row, Selected, EditPart);
}

void TWPTBCustomCombo::paintEvent(QPaintEvent* e) {
    if (isEditable() || currentIndex() < 0) {
        QComboBox::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QString text = opt.currentText;
    // Text and icon are taken out so that the frame and arrow are drawn without a label under the
    // owner drawing. The text is put back below if PaintItem declines.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField,
                                         this);
    p.save();
    // PaintItem fills its background and may draw long names; the clip keeps both off the arrow
    // button.
    p.setClipRect(edit);
    const bool drawn = PaintItem(p, edit, currentIndex(), false, true);
    p.restore();
    if (!drawn) {
        opt.currentText = text;
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
}

// ---------------------------------------------------------------------------
// TWPComboBox

TWPCustomRtfEdit* TWPComboBox::ColorEditor() const {
    if (TWPCustomRtfEdit* e = RtfEdit()) return e;
    auto* panel = dynamic_cast<TWPCustomToolPanel*>(parentWidget());
    return panel ? panel->RtfEdit() : nullptr;
}

bool TWPComboBox::PaintStylePreview(QPainter& Canvas, const QRect& Rect, const QString& Name) {
    TWPCustomRtfEdit* e = RtfEdit();
    TWPRTFDataCollectionBase* doc = e ? e->GetRTData() : nullptr;
    TWPRTFProps* props = doc ? doc->RTFProps() : nullptr;
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    TWPTextStyle* style = styles ? styles->FindTextStyle(Name) : nullptr;
    if (!style || !e->Memo() || Rect.isEmpty()) return false;
    // The paragraph is rendered into a transparent image, so the background PaintItem has already
    // filled, highlighted or not, shows through. The inner block ends the canvas before the image
    // is drawn. Every false return comes before any drawing, and the caller then writes the plain
    // name.
    QImage image(Rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        kesto::platform::PainterCanvas canvas(image, 96, 96);
        e->Memo()->PaintSinglePar(style, &canvas, QRect(QPoint(0, 0), Rect.size()), 96, 96, Name,
                                  false);
    }
    Canvas.drawImage(Rect.topLeft(), image);
    return true;
}

// Does not call the base method, so OnDrawItem is not raised for this class. Styles without a
// drawing of their own return false before anything is painted.
bool TWPComboBox::PaintItem(QPainter& Canvas, const QRect& Rect, int Row, bool Selected,
                            bool EditPart) {
    const bool font = IsFontStyle();
    const bool size = FComboBoxStyle == cbsFontSize || FComboBoxStyle == cbsFontSizeManual ||
                      FComboBoxStyle == cbsHtmlFontSize;
    const bool colour = IsColorStyle();
    if (!font && !size && !colour && FComboBoxStyle != cbsStyleNamesEx) return false;
    const QPalette pal = palette();
    const QColor bg = Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    const QColor fg = Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const QString text = Row >= 0 && Row < count() ? itemText(Row) : QString();
    Canvas.fillRect(Rect, bg);
    Canvas.setPen(fg);
    if (FComboBoxStyle == cbsStyleNamesEx) {
        if (!PaintStylePreview(Canvas, Rect, text))
            Canvas.drawText(Rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        if (Selected && !EditPart) {
            Canvas.setPen(QPen(fg, 1, Qt::DotLine));
            Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
        }
        return true;
    }
    if (font) {
        if (text == WPFontListSeparator()) {
            DrawComboSeparator(Canvas, Rect, fg);
            return true;
        }
        // The corner pixel of the 12 x 12 mark tells which background it was made for, so it is
        // rebuilt only when that changes, as between a normal and a highlighted row.
        if (IsTrueTypeFont(text)) {
            // The mark's bitmap is cleared to the colour it stands on.
            if (FTrueTypeBitmap.pixelColor(11, 11) != bg) FTrueTypeBitmap = TrueTypeMarkBitmap(bg);
            Canvas.drawImage(Rect.left() + 2, Rect.top(), FTrueTypeBitmap);
        }
        // The mark takes the pixels from 2 to 13, so text from 16 on clears it. Fonts without the
        // mark are indented alike, which keeps the names in line.
        const int x = EditPart ? 19 : 16;
        Canvas.drawText(Rect.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        return true;
    }
    if (size) {
        Canvas.drawText(Rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        return true;
    }
    // Colour swatches.
    const QRect r = Rect.adjusted(2, 1, -2, -1);
    // The first row has a fixed colour whatever its text: black for the text colour, the window
    // colour for the other two. Later rows use their number as an index into the editor's colours,
    // or into the standard palette when the editor has none. With 16 colours, item 20 stays
    // unfilled and shows only its frame.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    QColor c;
    if (Row == 0 && FComboBoxStyle != cbsColor)
        c = pal.color(QPalette::Window);
    else if (Row == 0)
        c = QColor(Qt::black);
    else if (ok) {
        TWPCustomRtfEdit* e = ColorEditor();
        if (e && e->TextColorCount() > 0)
            c = n < e->TextColorCount() ? ColorToQColor(e->GetTextColor(n)) : QColor();
        else
            c = WPStandardPaletteColor(n);
    }
    // The fill is one pixel larger than the frame on each side. In a 40 x 16 row at 0,0 it covers
    // 1 to 38 across and 0 to 15 down, around a frame from 2 to 37 and 1 to 14. The swatch call
    // gets an invalid colour because it has only the frame left to draw.
    if (c.isValid()) Canvas.fillRect(r.adjusted(-1, -1, 1, 1), c);
    DrawColorSwatch(Canvas, r, QColor(), fg);
    if (FComboBoxStyle == cbsParColor) {
        // For the same 16-pixel row the line lies at 14 - 14 / 4 = 11, in the lower part of the
        // swatch.
        const int y = r.bottom() - r.height() / 4;
        Canvas.setPen(fg);
        Canvas.drawLine(r.left() + 2, y, r.right() - 2, y);
    }
    return true;
}

} // namespace verbora
