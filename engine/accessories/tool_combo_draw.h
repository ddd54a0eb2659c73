#pragma once
// Owner drawing of the tool combo boxes: the list's items go through the
// box's PaintItem; what it declines the platform draws.
#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

class QPainter;

namespace verbora {

class TWPTBCustomCombo;

class TWPComboItemDelegate : public QStyledItemDelegate {
public:
    explicit TWPComboItemDelegate(TWPTBCustomCombo* box);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TWPTBCustomCombo* FBox;
};

// The separator entry of font lists, a line across the vertical middle.
void DrawComboSeparator(QPainter& p, const QRect& r, const QColor& colour);
// A colour swatch: the rectangle filled (when colour is valid) and framed
// with a 1-pixel line; the paragraph colour adds a grey line.
void DrawColorSwatch(QPainter& p, const QRect& r, const QColor& colour, const QColor& frame);

} // namespace verbora
