// The number or bullet in front of the first line of a numbered paragraph,
// in the font, colour and size of its numbering style.
#include "engine/layout/page_paint.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/format_options.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Font;
using kesto::platform::MulDiv;

namespace {

constexpr char16_t Bullet = 0x2022;

// The colour mixed with white: percent 100 is the colour itself.
TColor MixWithWhitePercent(TColor c, int32_t percent) {
    const TColor rgb = ColorToRGB(c);
    auto mix = [percent](int v) { return 255 - (255 - v) * percent / 100; };
    return TColor(mix(rgb & 0xFF) | (mix((rgb >> 8) & 0xFF) << 8) |
                  (mix((rgb >> 16) & 0xFF) << 16));
}

} // namespace

void TWPPagePainter::PaintNumberHighlight(const QString& text) {
    const TWPPaintNumberModes m = FEngine.PaintNumberMode;
    if (!m.contains(wpnumPaintBackground)) return;
    const bool id = m.contains(wpnumHighlightNumId) &&
                    FPar->AGetDef(WPAT_NumberStyle, 0) == FEngine.PaintNumberID;
    const bool group = m.contains(wpnumHighlightNumGroup) && FEngine.PaintNumberGroup != 0 &&
                       FPar->NumGroup() == FEngine.PaintNumberGroup;
    if (!id && !group) return;
    const int32_t w = FCanvas->textWidth(text);
    const Brush saved = FCanvas->brush();
    if (id) {
        // The one number: a framed box.
        FCanvas->setPen(kesto::platform::Pen{
            ColorToQColor(F.FHighLightTextColor == clNoColor ? 0 : F.FHighLightTextColor), 0,
            kesto::platform::PenStyle::Solid});
        FCanvas->setBrush(
            Brush{ColorToQColor(MixWithWhitePercent(F.FHighLightColor, 80)), BrushStyle::Solid});
        FCanvas->rectangle(QRect(QPoint(L.x - 1, L.Y - 1), QPoint(L.x + w + 2, L.Y + L.h + 2)));
    } else {
        FCanvas->fillRect(QRect(L.x, L.Y, w, L.h),
                          ColorToQColor(MixWithWhitePercent(F.FHighLightColor, 40)));
    }
    FCanvas->setBrush(Brush{saved.color, BrushStyle::Clear});
}

int32_t TWPPagePainter::PaintNumberText(int32_t& textX) {
    const bool printing = ToPrinter() || ToPdf();
    // The attributes of the first character that takes room.
    int32_t first = FLineStart;
    for (int32_t i = FLineStart; i <= FLineEnd && size_t(i) < FPar->CharPos.size(); ++i)
        if (FPar->CharPos[size_t(i)].Width != 0) {
            first = i;
            break;
        }
    const char16_t firstChar =
        first < FPar->CharCount ? FPar->CharItem[size_t(first)] : char16_t(u' ');
    if (FPar->CharCount > 0)
        TWPTextMeasure(FMeasure).SetCanvasAttr(FPar, first, FCanvas, false, printing, P, nullptr,
                                               false, false, firstChar);
    TWPTextStyle* style = nullptr;
    const QString text = FMeasure.GetNumberText(FPar, style);
    Font font = FCanvas->font();
    int32_t hanging = 0;
    const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
    const int32_t yres = std::max(1, F.FCurrentYPixelsPerInch);
    if (style && !FPar->Hidden()) {
        const bool byStyles =
            FDoc && FDoc->FormatOptionsEx().contains(wpfNumberingControlledByStyles);
        TWPRTFProps* props = FPar->RTFProps();
        int32_t fontNr = -1;
        if (style->AGet(byStyles ? WPAT_NumberFONT : WPAT_CharFont, fontNr) && props &&
            fontNr >= 0 && fontNr < props->FontMaxAnz()) {
            font.name = FMeasure.MapFontName(props->GetFontName(fontNr));
            if (props->GetFontIsSymbol(fontNr)) font.bold = font.italic = false;
        }
        // A bullet stands upright and plain whatever the text does.
        if (text == QString(QChar(Bullet))) font.bold = font.italic = false;
        int32_t colorIndex = 0;
        TColor color = P.TextColor;
        if (style->AGet(byStyles ? WPAT_NumberFONTColor : WPAT_CharColor, colorIndex) && props)
            color = props->GetColorTable(colorIndex);
        if (color == clNoColor) color = 0;
        int32_t size = 0;
        if (style->AGet(byStyles ? WPAT_NumberFONTSIZE : WPAT_CharFontSize, size) && size > 0)
            font.height = int(std::lround(double(size) / 100.0 * yres / 72.0));
        FCanvas->setFont(font);
        ApplyTextColor(FCanvas, F.fbPaintInGray ? kGrayColor : color);
        const int32_t firstIndent = FPar->AGetDef(WPAT_IndentFirst, 0);
        hanging = firstIndent < 0 ? MulDiv(-firstIndent, xres, 1440) : L.txoff;
    }
    if (FMode.contains(wppPaintAllParBackground) && (FPass & 1)) {
        const QRect area(QPoint(textX - hanging, L.Y), QPoint(L.x + L.txoff - 1, L.Y + L.h - 1));
        if (area.width() > 0) FCanvas->fillRect(area, ColorToQColor(FParColor));
    }
    if (!text.isEmpty() && (FPass & 2)) {
        // In a tagged PDF the number is the list item's label.
        const bool label = BeginPDFListLabel();
        struct Label {
            TWPPagePainter& p;
            bool open;
            ~Label() {
                if (open) p.EndPDFListLabel();
            }
        } labelScope{*this, label};
        const bool rtl = FPar->prop.contains(paprRightToLeft);
        FCanvas->setTextAlign(
            {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});
        if (rtl || ((FAlignment == 1 || FAlignment == 2) && FPar->CharCount > 0)) {
            // Centred and right-aligned text carries its number with it.
            const int32_t firstX =
                size_t(first) < FPar->CharPos.size() ? FPar->CharPos[size_t(first)].xoff : 0;
            FCanvas->drawText(textX + firstX - hanging, FBaseY, text);
        } else {
            // The layout's x of a numbered first line is where the number
            // stands (the sum of the indents); its text starts txoff
            // further right.
            textX = L.x + L.txoff;
            PaintNumberHighlight(text);
            FCanvas->drawText(L.x, FBaseY, text);
        }
    }
    // The characters go on in their own attributes.
    FHasAttr = false;
    return L.txoff;
}

} // namespace verbora
