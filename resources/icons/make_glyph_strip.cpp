// Draws the 16-pixel glyph strip from the icon sheet at build time, so that
// one drawing serves the toolbar's SVG icons and its bitmap glyphs.
//
//   make_glyph_strip <compressed sheet> <strip file>
//
// The strip is an 8-bit palette image (PNG), 32 x 3168 pixels: row n holds glyph n, the
// normal look on the left and the disabled look on the right. Fuchsia marks
// transparent pixels; edges are blended onto the button face.
#include "engine/accessories/image_list.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

using namespace verbora;

namespace {

constexpr int kCell = 16;
constexpr int kRows = 198;
const QRgb kFuchsia = qRgb(255, 0, 255);
const QRgb kFace = qRgb(240, 240, 240);

// Pixels barely covered stay transparent; the rest are blended onto the
// button face, so that the strip needs no alpha.
QImage Flatten(const QImage& cell) {
    QImage out(cell.size(), QImage::Format_RGB32);
    const QImage src = cell.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = qAlpha(s[x]);
            if (a < 40) {
                d[x] = kFuchsia;
                continue;
            }
            auto mix = [a](int c, int f) { return (c * a + f * (255 - a) + 127) / 255; };
            d[x] = qRgb(mix(qRed(s[x]), qRed(kFace)), mix(qGreen(s[x]), qGreen(kFace)),
                        mix(qBlue(s[x]), qBlue(kFace)));
        }
    }
    return out;
}

QVector<QRgb> Palette() {
    QVector<QRgb> table;
    table.append(kFuchsia);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const QRgb c = qRgb(r * 51, g * 51, b * 51);
                if (c != kFuchsia) table.append(c);
            }
    while (table.size() < 256) {
        const int v = (table.size() - 216) * 255 / 39;
        table.append(qRgb(v, v, v));
    }
    return table;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_glyph_strip <sheet> <strip>\n");
        return 2;
    }
    QFile sheet(QString::fromLocal8Bit(argv[1]));
    if (!sheet.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_glyph_strip: cannot read %s\n", argv[1]);
        return 1;
    }
    TWPImageList list;
    if (!list.LoadSVGFromStream(&sheet, true, kIconSheetColumns, kIconSheetRows)) {
        std::fprintf(stderr, "make_glyph_strip: %s is no icon sheet\n", argv[1]);
        return 1;
    }
    TWPImageListItem* set = list.GetImage(kCell, kCell, false, false, false, false);
    if (!set || set->Width() != kCell || set->Count() < kRows) {
        std::fprintf(stderr, "make_glyph_strip: the sheet did not render at %d pixels\n", kCell);
        return 1;
    }
    QImage strip(2 * kCell, kRows * kCell, QImage::Format_RGB32);
    strip.fill(kFuchsia);
    {
        QPainter p(&strip);
        for (int n = 0; n < kRows; ++n) {
            QImage cell(kCell, kCell, QImage::Format_ARGB32);
            cell.fill(Qt::transparent);
            set->Draw(cell, n);
            p.drawImage(0, n * kCell, Flatten(cell));
            // The disabled look by the glyph drawing's own rule, over fuchsia.
            const TWPGlyphGraphic png = TWPGlyphGraphic::FromPng(cell);
            p.translate(kCell, n * kCell);
            DrawGlyph(&p, 0, 0, kCell, kCell, png, 0, 0, kCell, kCell, true, false, 0, false,
                      nullptr);
            p.resetTransform();
        }
    }
    const QImage indexed = strip.convertToFormat(QImage::Format_Indexed8, Palette(),
                                                 Qt::ThresholdDither | Qt::AvoidDither);
    if (!indexed.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make_glyph_strip: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
