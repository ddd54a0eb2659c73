#pragma once
// Photos as phones store them: the JPEG of the pixels as the camera held
// them, with an EXIF block that says how they stand.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace kesto::test {

// The JPEG of `image` (at the quality given) with an EXIF block whose only
// entry is the orientation (1 upright, 3 upside down, 6 to be turned a
// quarter clockwise, 8 a quarter counter-clockwise, 2, 4, 5 and 7
// mirrored), in Motorola byte order.
inline QByteArray JpegWithOrientation(const QImage& image, int orientation, int quality = 95) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", quality);
    }
    const auto u16 = [](QByteArray& b, int v) {
        b.append(char((v >> 8) & 0xFF));
        b.append(char(v & 0xFF));
    };
    const auto u32 = [&u16](QByteArray& b, uint32_t v) {
        u16(b, int(v >> 16));
        u16(b, int(v & 0xFFFF));
    };
    QByteArray exif("Exif\0\0MM\0\x2a", 10);
    u32(exif, 8); // the first directory follows the header
    u16(exif, 1); // one entry
    u16(exif, 0x0112);
    u16(exif, 3); // SHORT
    u32(exif, 1);
    u16(exif, orientation);
    u16(exif, 0);
    u32(exif, 0); // no next directory
    QByteArray segment("\xFF\xE1", 2);
    u16(segment, int(exif.size()) + 2);
    segment += exif;
    return jpeg.insert(2, segment); // right after the start of the image
}

// A picture of four coloured quarters: red top left, green top right, blue
// bottom left, yellow bottom right (blocks a JPEG keeps apart when `w` and
// `h` are multiples of 32).
inline QImage QuarteredImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           y < h / 2 ? (x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                     : (x < w / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    return image;
}

// Where the pixel `p` of a picture stored `stored` large stands once the
// picture is turned as the EXIF orientation says.
inline QPoint UprightPlace(QPoint p, QSize stored, int orientation) {
    const int w = stored.width(), h = stored.height(), x = p.x(), y = p.y();
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {h - 1 - y, x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {y, w - 1 - x};
    default:
        return p;
    }
}

// Empty when `shown` is the QuarteredImage stored `stored` large turned as
// `orientation` says; else what differs.
inline QString QuartersStandAsTurned(const QImage& shown, QSize stored, int orientation) {
    const bool across = orientation >= 5;
    const QSize want = across ? stored.transposed() : stored;
    if (shown.size() != want)
        return QStringLiteral("%1 x %2 instead of %3 x %4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(want.width())
            .arg(want.height());
    const QImage quarters = QuarteredImage(stored.width(), stored.height());
    QString wrong;
    for (const QPoint p : {QPoint(stored.width() / 4, stored.height() / 4),
                           QPoint(3 * stored.width() / 4, stored.height() / 4),
                           QPoint(stored.width() / 4, 3 * stored.height() / 4),
                           QPoint(3 * stored.width() / 4, 3 * stored.height() / 4)}) {
        const QRgb a = quarters.pixel(p), b = shown.pixel(UprightPlace(p, stored, orientation));
        if (std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40 ||
            std::abs(qBlue(a) - qBlue(b)) > 40)
            wrong += QStringLiteral("(%1,%2) %3 instead of %4; ")
                         .arg(p.x())
                         .arg(p.y())
                         .arg(b, 6, 16)
                         .arg(a, 6, 16);
    }
    return wrong;
}

} // namespace kesto::test
