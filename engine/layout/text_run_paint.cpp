// Writing a run: consecutive characters of one line with one set of paint
// attributes, at the per-character positions of the layout, with its
// background, selection boxes, effects and blank dots.
#include "engine/layout/page_paint.h"

#include "engine/document/engine_basis.h"
#include "engine/model/colors_text.h"
#include "engine/model/control_chars.h"
#include "engine/model/paragraph.h"
#include "platform/codepage.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/numbers.h"

#include <QChar>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace verbora {

using kesto::platform::BackgroundMode;
using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Font;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;
using kesto::platform::TextRun;

namespace {

// Zero-width characters that are written as they are: Arabic combining
// characters, Hebrew points and the combining accents of Latin, Greek and
// Cyrillic letters (a name typed or pasted as "e" and U+0301 keeps its
// accent on screen and on paper).
bool KeepsZeroWidth(char16_t c) {
    return (c >= 0x060C && c <= 0x0650) || (c >= 0x05B0 && c <= 0x05F4) ||
           kesto::platform::IsCombiningAccent(c);
}

bool IsRightToLeftChar(char16_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC);
}

bool IsLowerForSmallCaps(char16_t c) {
    return QChar(c).toUpper().unicode() != c;
}

} // namespace

int32_t TWPPagePainter::PixelUnit() const {
    const int32_t screen =
        FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
    return std::max(1, F.FCurrentXPixelsPerInch / screen);
}

void TWPPagePainter::AddToRun(int32_t pos, char16_t c, int32_t advance) {
    // Small capitals: lower- and upper-case characters are written in two
    // sizes, so a change of case starts a new run.
    if (P.Capitalisation == 2 && !FRunText.empty() &&
        IsLowerForSmallCaps(FRunText.front()) != IsLowerForSmallCaps(c))
        FlushRun();
    if (FRunText.empty()) {
        FRunX = xpos;
        FRunFirst = pos;
        FRunSelected = FInSelection;
    }
    FRunText.push_back(c);
    FRunDX.push_back(advance);
}

void TWPPagePainter::FlushRun() {
    FRunHasDirection = false;
    if (FRunText.empty()) return;
    PaintTextRun(FPar, FRunFirst, FRunFirst + int32_t(FRunText.size()) - 1);
}

void TWPPagePainter::PaintBlankDots(int32_t x, int32_t baseline) {
    if (!FMode.contains(wppShowSymbolsOptional) || FPaintingFrames || !FBasis) return;
    const bool spaces = FBasis->ViewOptions().contains(wpShowSPC);
    const bool hard = FBasis->ViewOptions().contains(wpShowHardSPC);
    if (!spaces && !hard) return;
    const int32_t y = baseline - std::abs(P.CurrFontHeight) / 3;
    const QColor color = FCanvas->font().color;
    int32_t cx = x;
    for (size_t i = 0; i < FRunText.size(); ++i) {
        const char16_t c = FRunText[i];
        const int32_t adv = FRunDX[i];
        const bool blank = c == u' ' && spaces;
        // The run holds the character as stored: U+00A0 stays U+00A0.
        const bool nbsp = c == 0x00A0 && hard;
        if (blank || nbsp) FCanvas->setPixel(QPoint(cx + adv / 2, y), color);
        cx += adv;
    }
}

void TWPPagePainter::PaintTextRun(TParagraph* par, int32_t first, int32_t last) {
    (void)last;
    struct Empty {
        TWPPagePainter& p;
        ~Empty() {
            // Emptied, its room kept for the next run.
            p.FRunText.clear();
            p.FRunDX.clear();
            p.FCanvas->setBackgroundMode(BackgroundMode::Transparent);
        }
    } empty{*this};
    if (FRunText.empty()) return;
    const char16_t* chars = FRunText.data();
    const int32_t* dx = FRunDX.data();
    const qsizetype n = qsizetype(FRunText.size());
    // The run handed to the canvas keeps the room of its text and advances
    // from one run to the next: a page has hundreds of runs, and the canvas
    // that writes the page stream keeps neither.
    thread_local TextRun run;
    QString& text = run.text;
    text.resize(n);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    // Most runs hold no character the loop below changes or that makes the
    // run right-to-left (C1 controls, zero advances, anything from U+0590
    // on): those are written as they stand.
    int32_t width = 0;
    unsigned turns = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = chars[i];
        turns |= unsigned(c - 0x80u < 0x20u) | unsigned(c >= 0x0590) | unsigned(dx[i] == 0);
        width += dx[i];
    }
    bool rtl = false;
    if (!turns) {
        std::memcpy(out, chars, size_t(n) * sizeof(char16_t));
    } else {
        for (qsizetype i = 0; i < n && !rtl; ++i)
            rtl = IsRightToLeftChar(chars[i]);
        // Characters: a no-break hyphen as the font's hyphen; the C1
        // controls as the Windows-1252 characters of those bytes;
        // zero-width characters as blanks unless they combine or are the
        // second half of a surrogate pair (an emoji), whose advance the
        // first half carries.
        for (qsizetype i = 0; i < n; ++i) {
            char16_t c = WPDrawnChar(chars[i]);
            if (!rtl && c >= 0x80 && c <= 0x9F) c = kesto::platform::Cp1252ToUnicode(uint8_t(c));
            const bool pairEnd =
                QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(out[i - 1]);
            if (dx[i] == 0 && !KeepsZeroWidth(c) && !pairEnd) c = u' ';
            out[i] = c;
        }
    }
    if (width == 0 || FMode.contains(wppNoTextAtAll)) return;

    // The canvas font as the run found it, put back when the run changed
    // it (small capitals, another colour); most runs change nothing.
    struct FontBack {
        kesto::platform::Canvas* c;
        std::optional<Font> f;
        void keep() {
            if (!f) f = c->font();
        }
        ~FontBack() {
            if (f) c->setFont(*f);
        }
    } fontBack{FCanvas, std::nullopt};
    if (P.Capitalisation > 0) {
        const QString upper = text.toUpper();
        if (P.Capitalisation == 2 && upper.size() == text.size() && upper[0] != text[0]) {
            fontBack.keep();
            Font f = FCanvas->font();
            f.height = MulDiv(std::abs(P.CurrFontHeight), 85, 100);
            FCanvas->setFont(f);
        }
        if (upper.size() == text.size()) text = upper;
    }

    const int32_t fontH = std::abs(P.CurrFontHeight);
    int32_t y = FBaseY;
    if (P.SuperScript)
        y = FBaseY - fontH / 2;
    else if (P.SubScript)
        y = FBaseY + fontH / 3;

    const TWPCharPos* cp0 =
        first >= 0 && size_t(first) < par->CharPos.size() ? &par->CharPos[size_t(first)] : nullptr;
    const int32_t top = cp0 ? y - cp0->BASE : L.Y;
    const int32_t bottom = cp0 ? top + cp0->Height : L.Y + L.h;
    const int32_t x1 = FRunX, x2 = FRunX + width;
    const QRect rect(QPoint(x1, top), QPoint(x2 - 1, bottom - 1));

    // Right-to-left runs of this layout keep their caret positions, measured
    // from the line's left end.
    if (rtl && first >= 0 && (FPass & 2)) {
        int32_t cx = x1;
        for (qsizetype i = 0; i < n; ++i) {
            par->SetRTLCursorPos(first + int32_t(i), cx - L.x, FRunDX[size_t(i)], true);
            cx += FRunDX[size_t(i)];
        }
    }

    const bool opaque = P.UseBackgroundColor && !FRunSelected;
    const bool highlightText =
        FRunSelected && F.FHighLightTextColor != clNoColor && F.FHighLightTextColor != 0x1FFFFFFF;
    // Odd pass: the selection boxes and the run's own background.
    if ((FPass & 1) && FRunSelected && !FInvertSelection && !rtl) {
        const bool whole = FSelStart == 0 && FSelEnd == INT_MAX;
        int32_t maxBase = 0, maxHeight = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const size_t k = size_t(first + int32_t(i));
            if (k < par->CharPos.size()) {
                maxBase = std::max<int32_t>(maxBase, par->CharPos[k].BASE);
                maxHeight = std::max<int32_t>(maxHeight, par->CharPos[k].Height);
            }
        }
        const bool expand = whole && !(FBasis && FBasis->ViewOptionsEx().contains(
                                                     wpDontExpandHighlightIfFullCellIsSelected));
        const int32_t boxTop = expand ? L.Y : FBaseY - maxBase;
        const int32_t boxH = expand ? L.h : maxHeight;
        int32_t bx = x1;
        const bool extendable =
            !(FBasis && FBasis->ViewOptionsEx().contains(wpDontExtendSelectionToRightMargin));
        for (qsizetype i = 0; i < n; ++i) {
            const int32_t pos = first + int32_t(i);
            int32_t bw = FRunDX[size_t(i)];
            // The last character of a wholly selected paragraph and the
            // character at the line end reach to the line's right end.
            const bool lastOfPar = pos == par->CharCount - 1 && FSelEnd > pos;
            if (extendable && (lastOfPar || pos == FLineEnd) && FSelEnd > pos)
                bw = std::max(bw, L.x + L.w - bx);
            FCanvas->fillRect(QRect(bx, boxTop, bw, boxH), ColorToQColor(F.FHighLightColor));
            bx += FRunDX[size_t(i)];
        }
        FEngine._HasSelectionPaint = true;
    }
    // A right-to-left run is turned round as a whole, and the selection
    // starts and ends runs: a selected one is one box.
    if ((FPass & 1) && FRunSelected && !FInvertSelection && rtl) {
        FCanvas->fillRect(rect, ColorToQColor(F.FHighLightColor));
        FEngine._HasSelectionPaint = true;
    }
    if ((FPass & 1) && opaque) {
        QRect r = rect;
        r.setRight(std::min(r.right(), L.x + L.w - 1));
        if (!(F._IsRTFLabel && FCanvas->brush().style == BrushStyle::Clear))
            FCanvas->fillRect(r, ColorToQColor(P.BackgroundColor));
    }
    if (!(FPass & 2)) return;

    run.origin = QPoint(x1, y);
    run.opaqueRect.reset();
    run.rightToLeft = rtl;
    run.outline = false;
    if (FEngine.FTextOutWithoutDX)
        run.advances.clear();
    else
        run.advances.assign(FRunDX.begin(), FRunDX.end());
    if (P.OutlineDraw) {
        run.outline = true;
        FCanvas->setPen(Pen{ColorToQColor(P.TextColor), PixelUnit(), PenStyle::Solid});
    }
    FCanvas->setBackgroundMode(BackgroundMode::Transparent);
    auto write = [&](const QColor& color, int dx, int dy) {
        if (FCanvas->font().color != color) {
            fontBack.keep();
            Font f = FCanvas->font();
            f.color = color;
            FCanvas->setFont(f);
        }
        // The run moved for this copy and back, not copied for it.
        const QPoint shift(dx, dy);
        run.origin += shift;
        FCanvas->drawTextRun(run);
        run.origin -= shift;
    };
    const QColor fontColor =
        highlightText ? ColorToQColor(F.FHighLightTextColor) : FCanvas->font().color;
    const int32_t u = PixelUnit();
    const QColor effect = ColorToQColor(P.EffectColor);
    switch (P.Effect) {
    case wpeffTextColor:
        write(effect, 0, 0);
        break;
    case wpeffPopup:
        write(effect, 0, 0);
        write(fontColor, -u, -u);
        break;
    case wpeffOutline:
        write(effect, 0, 0);
        write(fontColor, -u, 0);
        write(fontColor, 0, -u);
        write(fontColor, 0, u);
        write(Qt::white, 0, 0);
        break;
    default: {
        const TColor rgb = ColorToRGB(P.TextColor);
        if (ToPrinter() && FEngine.FDisableBackgroundOnBWPrinter && rgb != 0 && rgb != kWhite) {
            write(fontColor, 0, 0);
            break;
        }
        write(fontColor, 0, 0);
        break;
    }
    }
    PaintBlankDots(x1, FBaseY);
    if (FEngine._DrawDebugWordRects) {
        FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
        FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        FCanvas->rectangle(rect.adjusted(2, 0, -2, 0));
    }
}

} // namespace verbora
