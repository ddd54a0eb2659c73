// One paragraph style drawn with a sample text into a small rectangle: the
// previews of style lists. A paragraph of the style is made in the
// document's first text block, measured and broken at the rectangle's
// resolutions on one line of a page of the rectangle's size, and painted
// like any page.
#include "engine/editor/rtf_engine_paint.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/layout/line_breaker.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <memory>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// 11 pt in 1/100 pt: the size of a style that names none.
constexpr int32_t kDefaultPreviewFontSize = 1100;

// The engine's resolutions and single-paragraph switch, given back on
// every path.
struct ResolutionScope {
    TWPRTFEnginePaint& e;
    int32_t x = e.FCurrentXPixelsPerInch, y = e.FCurrentYPixelsPerInch;
    bool single = e.FPaintSinglePar;
    ~ResolutionScope() {
        e.FCurrentXPixelsPerInch = x;
        e.FCurrentYPixelsPerInch = y;
        e.FPaintSinglePar = single;
    }
};

} // namespace

int32_t TWPRTFEnginePaint::PaintSinglePar(TWPTextStyle* par, kesto::platform::Canvas* toCanvas,
                                          const QRect& r, int32_t xres, int32_t yres,
                                          const QString& text, bool IgnoreFontColor) {
    if (!par) return 0;
    const int32_t screen = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
    if (xres <= 0) xres = toCanvas && toCanvas->dpiX() > 0 ? toCanvas->dpiX() : screen;
    if (yres <= 0) yres = toCanvas && toCanvas->dpiY() > 0 ? toCanvas->dpiY() : screen;
    int32_t size = par->AGetDefInherited(WPAT_CharFontSize, 0);
    if (size <= 0) size = kDefaultPreviewFontSize;
    int32_t fontHeight = std::max(1, MulDiv(size, yres, 7200));
    const bool borders = par->AGetDefInherited(WPAT_BorderFlags, 0) != 0;

    // Nothing to paint into: the height the preview would take.
    TWPRTFDataBlock* block = HasData() ? Body() : nullptr;
    if (!toCanvas || r.width() <= 0 || r.height() <= 0 || !block)
        return fontHeight + 2 + (borders ? yres / 8 : 0);

    const bool numbered = par->IsNumbered();
    const int32_t top = 1 + (borders ? yres / 16 : 0);
    // The number stands at the line's start, the text a quarter inch on.
    const int32_t indent = 1 + (borders ? xres / 16 : 0);
    const int32_t numberRoom = numbered ? xres / 4 : 0;
    int32_t lineHeight = fontHeight + top;
    // A preview lower than its font gets a smaller font.
    if (r.height() - 4 < fontHeight + 2 * top) {
        fontHeight = std::max(1, r.height() - 4 - 2 * top);
        size = std::max(1, MulDiv(fontHeight, 7200, yres));
        lineHeight = std::max(1, r.height() - 4);
    }

    ResolutionScope scope{*this};
    // The paragraph goes before the page, which points to it.
    TWPRTFProps* props = RTFData()->RTFProps();
    auto temp = std::make_unique<TParagraph>(props, block);
    temp->Assign(par);
    // The characters carry the style's font, in the size that fits and, on
    // request, in the canvas's colour.
    TWPCharAttr attr;
    par->AGetCharProps(attr, true, true);
    attr.SetCode(WPAT_CharFontSize, size);
    if (IgnoreFontColor) {
        const QColor c = toCanvas->font().color;
        attr.SetCode(WPAT_CharColor,
                     props->AddColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
    }
    uint32_t word = 0;
    if (props->Attributes()) props->Attributes()->SetCharAttr(word, attr);
    QString sample = text;
    if (sample.isEmpty())
        if (auto* own = dynamic_cast<TParagraph*>(par)) sample = own->Text();
    if (!sample.isEmpty()) temp->InsertQuickly(0, sample, word);
    if (numbered) temp->SetNumber(1);

    FCurrentXPixelsPerInch = xres;
    FCurrentYPixelsPerInch = yres;
    FPaintSinglePar = true;
    const int32_t width = std::max(1, r.width() - 2 - numberRoom);
    InitializePar(block, temp.get(), 0, temp->CharCount);
    // One line as wide as the rectangle; what does not fit is cut.
    temp->Reformat(true, width, kBreakFixedWidth | kBreakLenient);

    auto page = std::make_unique<TWPVirtPage>(block);
    page->Init(0, xres, yres, MulDiv(r.width(), 1440, xres), MulDiv(r.height(), 1440, yres), 0, 0,
               0, 0);
    TWPVirtPageImageLineRef line;
    line.Par = temp.get();
    line.x = indent;
    line.Y = top;
    line.txoff = numberRoom;
    line.w = std::max(1, r.width() - 2);
    line.h = lineHeight;
    line.LineNr = 0;
    if (!temp->Lines.empty())
        line.tybase = uint16_t(std::min<int32_t>(temp->Lines[0].BASE, lineHeight));
    page->AddLine(line, 0);
    PaintRTFPage(-1, r.left(), r.top(), r.width(), r.height(), toCanvas,
                 TWPPaintModes{wppWhiteIsTransparent, wppNoWatermarks}, xres, yres, -1, -1,
                 TWPRTFEnginePaintPagesModes{wpUseProvidedWidthHeight}, page.get());
    page.reset();
    temp.reset();
    return lineHeight + 2 * top;
}

} // namespace verbora
