// Bilinear turning and scaling in 12.20 fixed point: every target pixel is
// mapped back into the source, and the four source pixels around that
// point are blended by its fractional parts.
#include "engine/layout/rotate_scale_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace verbora {

namespace {

constexpr int kFixedShift = 20;
constexpr int64_t kFixedOne = int64_t(1) << kFixedShift;
// Targets larger than this are refused: a scale from a document must not
// ask for gigabytes.
constexpr int64_t kMaxTargetPixels = int64_t(1) << 26;

// The blend of two 8-bit channels.
inline uint32_t BlendChannel(uint32_t a, uint32_t b, uint32_t w) {
    return (a * (255 - w) + b * w + 128) >> 8;
}

// Two channels at a time: the even bytes, then the odd bytes of the word.
inline uint32_t BlendWord(uint32_t a, uint32_t b, uint32_t w) {
    if (w == 0 || a == b) return a;
    if (w >= 255) return b;
    const uint32_t even =
        (((a & 0x00FF00FF) * (255 - w) + (b & 0x00FF00FF) * w + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32_t odd =
        ((((a >> 8) & 0x00FF00FF) * (255 - w) + ((b >> 8) & 0x00FF00FF) * w + 0x00800080) >> 8) &
        0x00FF00FF;
    return even | (odd << 8);
}

QRgb ToRgb(TColor c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

TColor BlendColor(TColor Color1, TColor Color2, int32_t Weight) {
    if (Weight <= 0) return Color1;
    if (Weight >= 255) return Color2;
    if ((Color1 & 0xFFFFFF) == (Color2 & 0xFFFFFF)) return Color1;
    const uint32_t w = uint32_t(Weight);
    const uint32_t a = uint32_t(Color1), b = uint32_t(Color2);
    const uint32_t r = BlendChannel(a & 0xFF, b & 0xFF, w);
    const uint32_t g = BlendChannel((a >> 8) & 0xFF, (b >> 8) & 0xFF, w);
    const uint32_t bl = BlendChannel((a >> 16) & 0xFF, (b >> 16) & 0xFF, w);
    return TColor(r | (g << 8) | (bl << 16));
}

void RotateScaleBitmap(const QImage& Source, QImage& Target, TColor Background, int32_t SizeMode,
                       double Scale, double Angle) {
    const int32_t sw = Source.width(), sh = Source.height();
    QRgb bg = 0;
    if (Background == clNoColor)
        bg = sw > 0 && sh > 0 ? Source.pixel(0, sh - 1) | 0xFF000000u : qRgb(255, 255, 255);
    else
        bg = ToRgb(Background);

    const double rad = Angle * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    int64_t tw = Target.width(), th = Target.height();
    if (SizeMode == kRotateSquareOfDiagonal) {
        const double side = std::sqrt(double(sw) * sw + double(sh) * sh) * std::fabs(Scale);
        tw = th = int64_t(std::ceil(side - 1e-9));
    } else if (SizeMode != kRotateKeepTargetSize) {
        tw = int64_t(std::ceil((std::fabs(sw * c) + std::fabs(sh * s)) * std::fabs(Scale) - 1e-9));
        th = int64_t(std::ceil((std::fabs(sw * s) + std::fabs(sh * c)) * std::fabs(Scale) - 1e-9));
    }
    if (tw < 0 || th < 0 || tw * th > kMaxTargetPixels) tw = th = 0;
    if (Target.width() != tw || Target.height() != th || Target.format() != QImage::Format_ARGB32) {
        Target = QImage(int(tw), int(th), QImage::Format_ARGB32);
    }
    if (tw == 0 || th == 0) return;
    if (sw <= 0 || sh <= 0 || Scale == 0.0) {
        Target.fill(bg);
        return;
    }

    const QImage src = Source.format() == QImage::Format_ARGB32
                           ? Source
                           : Source.convertToFormat(QImage::Format_ARGB32);
    // Target offsets from the target's centre map back through the inverse
    // turn and scale to offsets from the source's centre; the steps per
    // target pixel are constant, so a row costs additions only.
    const double inv = 1.0 / Scale;
    const int64_t dxx = std::llround(c * inv * kFixedOne);
    const int64_t dxy = std::llround(-s * inv * kFixedOne);
    const double tcx = tw / 2.0 - 0.5, tcy = th / 2.0 - 0.5;
    const double scx = sw / 2.0 - 0.5, scy = sh / 2.0 - 0.5;
    const auto sample = [&](int64_t x, int64_t y) -> QRgb {
        if (x < 0 || y < 0 || x >= sw || y >= sh) return bg;
        return reinterpret_cast<const QRgb*>(src.constScanLine(int(y)))[x];
    };
    for (int64_t ty = 0; ty < th; ++ty) {
        QRgb* out = reinterpret_cast<QRgb*>(Target.scanLine(int(ty)));
        const double oy = ty - tcy, ox0 = -tcx;
        int64_t fx = std::llround((scx + (ox0 * c + oy * s) * inv) * kFixedOne);
        int64_t fy = std::llround((scy + (-ox0 * s + oy * c) * inv) * kFixedOne);
        for (int64_t tx = 0; tx < tw; ++tx, fx += dxx, fy += dxy) {
            // Floor division keeps the fractions right left of and above 0.
            const int64_t ix = fx >> kFixedShift, iy = fy >> kFixedShift;
            if (ix < 0 || iy < 0 || ix >= sw || iy >= sh) {
                out[tx] = bg;
                continue;
            }
            const uint32_t wx = uint32_t((fx >> (kFixedShift - 8)) & 0xFF);
            const uint32_t wy = uint32_t((fy >> (kFixedShift - 8)) & 0xFF);
            const QRgb top = BlendWord(sample(ix, iy), sample(ix + 1, iy), wx);
            const QRgb bottom = BlendWord(sample(ix, iy + 1), sample(ix + 1, iy + 1), wx);
            out[tx] = BlendWord(top, bottom, wy);
        }
    }
}

} // namespace verbora
