/*
 * Paints the program icon in code at a requested pixel size and bundles five sizes into one QIcon.
 * Coordinates are fractions of the size, so the drawing scales as a whole.
 */
#include "app/shell/app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace kesto {

QPixmap KestoIconPixmap(int size) {
    QPixmap pm(size, size);
    // A new QPixmap has undefined content, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // At size 100 the sheet spans x 12 to 88 and the fold is 28, so the cut runs from (60, 4) to
    // (88, 32).
    const qreal fold = s * 0.28;
    QPainterPath sheet;
    sheet.moveTo(s * 0.12, s * 0.04);
    sheet.lineTo(s * 0.88 - fold, s * 0.04);
    sheet.lineTo(s * 0.88, s * 0.04 + fold);
    sheet.lineTo(s * 0.88, s * 0.96);
    sheet.lineTo(s * 0.12, s * 0.96);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x7a), qMax<qreal>(1, s / 32)));
    p.setBrush(QColor(0x2f, 0x6f, 0xd0));
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(s * 0.88 - fold, s * 0.04);
    corner.lineTo(s * 0.88 - fold, s * 0.04 + fold);
    corner.lineTo(s * 0.88, s * 0.04 + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xb8, 0xd0, 0xf4));
    p.drawPath(corner);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(s * 0.55));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(s * 0.12, s * 0.22, s * 0.76, s * 0.7), Qt::AlignCenter, QStringLiteral("K"));
    return pm;
}

QIcon KestoAppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(KestoIconPixmap(size));
    return icon;
}

} // namespace kesto
