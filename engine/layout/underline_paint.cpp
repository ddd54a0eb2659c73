// Underlines, strike-out and spelling marks. They are not drawn per run:
// each stays pending from the first character that has it to the last and
// is drawn once, when its kind or colour changes, at objects and at the
// line end.
#include "engine/layout/page_paint.h"

#include "engine/document/engine_basis.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/drawing_utils.h"
#include "engine/model/paragraph.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>

namespace verbora {

using kesto::platform::Canvas;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

// How one kind of underline is drawn: pen width and offset below the
// baseline in pixel units, the pen style on the screen and the pattern of
// the point-by-point routine on printers and in PDF output.
struct UnderlineStyle {
    int kind;
    int widthUnits;
    int offsetUnits;
    PenStyle screen;
    int pattern; // -1: solid on every device
    int divisor;
    bool patternEverywhere;
};

constexpr UnderlineStyle kUnderlineStyles[] = {
    {2, 1, 1, PenStyle::Dot, 1, 40, false},      {3, 1, 1, PenStyle::Dash, 0, 8, false},
    {4, 1, 1, PenStyle::DashDot, 2, 16, false},  {5, 1, 1, PenStyle::DashDotDot, 2, 20, false},
    {8, 1, 1, PenStyle::Dash, 0, 5, true},       {9, 2, 2, PenStyle::Solid, -1, 0, false},
    {10, 2, 2, PenStyle::Dot, 1, 40, false},     {11, 2, 2, PenStyle::Dash, 0, 8, false},
    {12, 2, 2, PenStyle::DashDot, 2, 16, false}, {13, 2, 2, PenStyle::DashDotDot, 2, 20, false},
    {14, 2, 2, PenStyle::Dash, 0, 5, true},
};

const UnderlineStyle* FindStyle(int kind) {
    for (const UnderlineStyle& s : kUnderlineStyles)
        if (s.kind == kind) return &s;
    return nullptr;
}

bool HasUnderline(int32_t kind) {
    return kind != 0 && kind != 200;
}

// Underlines words only: blanks between the words stay without a line.
constexpr int32_t kWordsOnlyUnderline = 16;

bool IsUnderlineGap(char16_t c) {
    return c == u' ' || c == 9 || c == 10 || c == 0x00A0 || c == 0x2007 || c == 0x202F;
}

} // namespace

void TWPPagePainter::DrawWave(int32_t x1, int32_t x2, int32_t base, int32_t unit,
                              const WaveTable& table) {
    std::vector<QPoint> points;
    points.emplace_back(x1, base + unit * table[0]);
    int index = 1;
    for (int64_t x = int64_t(x1) + 2 * unit; x < x2; x += unit) {
        points.emplace_back(int(x), base + unit * table[size_t(index)]);
        index = (index + 1) % int(table.size());
    }
    if (points.size() < 2) points.emplace_back(x2, base + unit * table[0]);
    FCanvas->polyline(points);
}

bool TWPPagePainter::MarksIdle() const {
    return !FUlKind && !FStKind && !FSpellMarksShown && !P.StrikeOut &&
           !HasUnderline(P.UnderlineMode);
}

void TWPPagePainter::ContinueMarks(int32_t pos, int32_t x1, int32_t x2, char16_t c) {
    // Most characters have no line and no spelling mark, and none is open.
    if (MarksIdle()) return;
    const int32_t fontH = std::abs(P.CurrFontHeight);
    // Underline.
    int32_t kind = HasUnderline(P.UnderlineMode) ? P.UnderlineMode : 0;
    // A blank ends a words-only underline; the next word starts a new one.
    if (kind == kWordsOnlyUnderline && IsUnderlineGap(c)) kind = 0;
    const TColor color = P.Effect == wpeffTextColor ? P.EffectColor : P.UnderlineColor;
    if (FUlKind && (kind != FUlKind || color != FUlColor))
        PaintUnderline(pos, FCanvas, 0, false, 0);
    if (kind) {
        if (!FUlKind) {
            FUlKind = kind;
            FUlColor = color;
            FUlX1 = x1;
            FUlY = FBaseY;
            FUlFlags = P.SpecialTextFlags;
            FUlFontSize = P.CurrFontSize;
        }
        FUlX2 = x2;
        FUlMaxHeight = std::max(FUlMaxHeight, fontH);
        FUlFontSize = std::max(FUlFontSize, P.CurrFontSize);
    }
    // Strike-out.
    if (P.StrikeOut) {
        const int32_t y = FBaseY - fontH / 3;
        if (FStKind == P.StrikeOut && y <= FStY) {
            FStX2 = x2;
        } else {
            FlushStrikeLine(FCanvas);
            FStKind = P.StrikeOut;
            FStX1 = x1;
            FStX2 = x2;
            FStY = y;
            FStColor = P.TextColor;
        }
    } else if (FStKind) {
        FlushStrikeLine(FCanvas);
    }
    // Spelling marks, only where the page shows them; never from a blank.
    if (FSpellMarksShown) {
        const int32_t sk = P.SpellcheckMode;
        if (FSpKind && sk != FSpKind && (FPass & 2))
            FlushWavyMark(FSpKind == 1 ? kMisspelledColor : kSecondSpellColor);
        if (sk != FSpKind) FSpKind = 0;
        if (sk && !FSpKind && c > 32) {
            FSpKind = sk;
            FSpX1 = x1;
            FSpY = FBaseY;
        }
        if (FSpKind) FSpX2 = x2;
    }
}

void TWPPagePainter::TrimJustifiedSpaces() {
    if (FAlignment != 3 || !FUlKind) return;
    if (FBasis && FBasis->ViewOptionsEx().contains(wpDontHideUnderlineAtLineEnd)) return;
    int32_t end = FUlX2;
    for (int32_t pos = FLineEnd; pos >= FLineStart && pos >= 0 && pos < FPar->CharCount; --pos) {
        const char16_t c = FPar->CharItem[size_t(pos)];
        if (c != u' ' && c != 9) break;
        end -= Advance(pos);
    }
    FUlX2 = std::max(FUlX1, end);
}

void TWPPagePainter::FlushMarks(int32_t pos) {
    if (pos < 0) TrimJustifiedSpaces();
    PaintUnderline(pos, FCanvas, 0, false, 0);
    FlushStrikeLine(FCanvas);
}

void TWPPagePainter::PaintUnderline(int32_t posinpar, Canvas* canvas, int32_t x1, bool explicitX,
                                    int32_t x2) {
    if (FMode.contains(wppNoTextAtAll) || !HasUnderline(FUlKind)) {
        FUlKind = 0;
        return;
    }
    struct Reset {
        TWPPagePainter& p;
        ~Reset() {
            p.FUlKind = 0;
            p.FUlMaxHeight = 0;
            Pen pen = p.FCanvas->pen();
            pen.style = PenStyle::Solid;
            p.FCanvas->setPen(pen);
        }
    } reset{*this};
    if (!explicitX) {
        if (FParRTL) return;
        x1 = FUlX1;
        x2 = FUlX2;
    }
    if (x1 > x2) std::swap(x1, x2);
    int32_t kind = FUlKind;
    TColor color = F.fbPaintInGray ? kGrayColor : FUlColor;
    if (FEngine.OnDrawUnderline) {
        bool ignore = false;
        FEngine.OnDrawUnderline(FBasis ? FBasis->FHostControl : nullptr, FBasis,
                                (FPass & 2) ? wpDrawForeground : wpDrawBackground, canvas,
                                QRect(QPoint(x1, L.Y), QPoint(x2, L.Y + L.h)), FUlFlags, FUlY, kind,
                                color, FMode, F.FCurrentXPixelsPerInch, F.FCurrentYPixelsPerInch,
                                FPar, posinpar, ignore);
        if (ignore) return;
    }
    if (!(FPass & 2) || !HasUnderline(kind)) return;
    // In a tagged PDF the line is an artifact, not part of the paragraph.
    BeginPDFLayout();
    struct Layout {
        TWPPagePainter& p;
        ~Layout() { p.EndPDFLayout(); }
    } layout{*this};
    const int32_t u = PixelUnit();
    const int32_t y = FUlY;
    const QColor qc = ColorToQColor(color);
    const bool paper = ToPrinter() || ToPdf();
    const int32_t res = std::max(1, F.FCurrentXPixelsPerInch);
    if (const UnderlineStyle* s = FindStyle(kind)) {
        const int32_t w = s->widthUnits * u;
        const int32_t ly = y + s->offsetUnits * u;
        if (s->pattern >= 0 && (paper || s->patternEverywhere)) {
            canvas->setPen(Pen{qc, w, PenStyle::Solid});
            DrawPatternLine(*canvas, res, QPoint(x1, ly), s->pattern, s->divisor, QPoint(x2, ly));
        } else {
            canvas->setPen(Pen{qc, w, s->screen});
            canvas->line(QPoint(x1, ly), QPoint(x2, ly));
        }
        return;
    }
    switch (kind) {
    case 6:
        canvas->setPen(Pen{qc, u, PenStyle::Solid});
        canvas->line(QPoint(x1, y + u), QPoint(x2, y + u));
        canvas->line(QPoint(x1, y + 3 * u), QPoint(x2, y + 3 * u));
        return;
    case 7:
        canvas->setPen(Pen{qc, 0, PenStyle::Solid});
        DrawWave(x1, x2, y + 5 * u, u, kWaveC);
        return;
    case 15:
        canvas->setPen(Pen{qc, 0, PenStyle::Solid});
        DrawWave(x1, x2, y + 3 * u, u, kWaveA);
        DrawWave(x1, x2, y + 5 * u, u, kWaveA);
        return;
    case 17:
        canvas->setPen(Pen{qc, 0, PenStyle::Solid});
        DrawWave(x1, x2, y + 3 * u, u, kWaveA);
        return;
    case 18:
        canvas->setPen(Pen{qc, 0, PenStyle::Solid});
        DrawWave(x1, x2, y + 3 * u, u, kWaveB);
        return;
    default: {
        // Single: a pen that grows with large fonts (MulDiv rounds).
        int32_t w = u;
        if (FBasis && FBasis->ViewOptions().contains(wpDrawFineUnderlines))
            w = 0;
        else if (FUlFontSize >= 1500)
            w = MulDiv(FUlFontSize, F.FCurrentYPixelsPerInch, 86400);
        canvas->setPen(Pen{qc, w, PenStyle::Solid});
        canvas->line(QPoint(x1, y + w + u), QPoint(x2, y + w + u));
        return;
    }
    }
}

void TWPPagePainter::FlushStrikeLine(Canvas* canvas) {
    if (!FStKind) return;
    const int32_t kind = FStKind;
    FStKind = 0;
    if (!(FPass & 2) || FMode.contains(wppNoTextAtAll)) return;
    const TColor color = F.fbPaintInGray ? kGrayColor : FStColor;
    canvas->setPen(
        Pen{ColorToQColor(color), std::max(1, F.FCurrentXPixelsPerInch / 96), PenStyle::Solid});
    if (kind != 2) {
        canvas->line(QPoint(FStX1, FStY), QPoint(FStX2, FStY));
        return;
    }
    // Double: two lines on either side of the single line's place, apart by
    // more than their width, so that both stay inside the small letters and
    // neither merges with their tops.
    // The single line stands a third of the font height above the baseline.
    const int32_t fontH = 3 * std::max(0, FBaseY - FStY);
    const int32_t pen = std::max(1, F.FCurrentXPixelsPerInch / 96);
    const int32_t half = std::max(pen + 1, fontH / 8);
    canvas->line(QPoint(FStX1, FStY - half), QPoint(FStX2, FStY - half));
    canvas->line(QPoint(FStX1, FStY + half), QPoint(FStX2, FStY + half));
}

void TWPPagePainter::FlushWavyMark(TColor color) {
    if (!FSpKind) return;
    FSpKind = 0;
    const int32_t a = std::max(1, F.FCurrentXPixelsPerInch / 96);
    FCanvas->setPen(Pen{ColorToQColor(color), 0, PenStyle::Solid});
    const bool traditional = FBasis && FBasis->ViewOptions().contains(wpTraditionalMisspellMarkers);
    DrawWave(FSpX1, FSpX2, FSpY + 2 * a, a, traditional ? kWaveB : kWaveA);
}

} // namespace verbora
