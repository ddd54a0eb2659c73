// Painting one line of a page: its background and selection, the runs of
// characters with their marks, tab fills, the soft hyphen and the
// formatting marks.
#include "engine/layout/page_paint.h"
#include "engine/layout/paragraph_box_p.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/format_options.h"
#include "engine/document/label_def.h"
#include "engine/document/load_save_types.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/char_attr_stack.h"
#include "engine/model/colors_text.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace verbora {

using kesto::platform::Brush;
using kesto::platform::BrushStyle;
using kesto::platform::Canvas;
using kesto::platform::Font;
using kesto::platform::MulDiv;
using kesto::platform::Pen;
using kesto::platform::PenStyle;

namespace {

constexpr uint32_t kLineFlagMayBeEmpty = 0x20;
constexpr uint32_t kLineFlagSoftHyphen = 0x80000;
constexpr char16_t kSoftHyphen = 0x00AD;

bool NearlyBlack(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return (rgb & 0xFF) <= 16 && ((rgb >> 8) & 0xFF) <= 15 && ((rgb >> 16) & 0xFF) <= 15;
}

// A colour mixed with white: percent 100 is the colour itself.
TColor MixWithWhite(TColor c, int32_t percent) {
    const TColor rgb = ColorToRGB(c);
    auto mix = [percent](int v) { return 255 - (255 - v) * percent / 100; };
    return TColor(mix(rgb & 0xFF) | (mix((rgb >> 8) & 0xFF) << 8) |
                  (mix((rgb >> 16) & 0xFF) << 16));
}

bool IsRightToLeftScript(char16_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFC) ||
           (c >= 0x05B0 && c <= 0x05E8);
}

// Characters that keep the direction of their neighbours: the controls,
// the blank and these.
constexpr char16_t kNeutralForDirection[] = u".-!?\"():,;'<>@\u00A7$\u00AB\u00BB`\u00B4/\\&%+=";

// The neutral characters among `from` to `from` + 63, as bits.
constexpr uint64_t NeutralBits(char16_t from) {
    uint64_t bits = from == 0 ? (uint64_t(1) << 33) - 1 : 0;
    for (char16_t n : kNeutralForDirection)
        if (n && n >= from && n < from + 64) bits |= uint64_t(1) << (n - from);
    return bits;
}

// Asked for every painted character: the first three rows of the code
// chart by bit, the few above by name.
bool IsNeutralForDirection(char16_t c) {
    static constexpr uint64_t bits[3] = {NeutralBits(0), NeutralBits(64), NeutralBits(128)};
    if (c < 192) return (bits[c >> 6] >> (c & 63)) & 1;
    return false;
}

} // namespace

bool TWPPagePainter::EndsRightToLeftText(int32_t pos, char16_t c) const {
    if (FParRTL || !FRunHasDirection || !FRunRTL || FRunText.empty()) return false;
    if (c == u')') {
        int open = 0;
        for (const char16_t r : FRunText)
            open += r == u'(' ? 1 : r == u')' && open > 0 ? -1 : 0;
        if (open > 0) return false;
    }
    const int32_t end = std::min(FLineEnd, FPar->CharCount - 1);
    for (int32_t q = pos + 1; q <= end; ++q) {
        const char16_t n = FPar->CharItem[size_t(q)];
        if (!IsNeutralForDirection(n)) return !IsRightToLeftScript(n);
    }
    return true;
}

bool TWPPagePainter::RunStaysBeforeRightToLeftText() const {
    if (FParRTL || FRunHasDirection || FRunText.empty()) return false;
    for (int32_t q = FRunFirst - 1; q >= FLineStart && q >= 0; --q) {
        const char16_t n = FPar->CharItem[size_t(q)];
        if (!IsNeutralForDirection(n)) return !IsRightToLeftScript(n);
    }
    return true;
}

int32_t TWPPagePainter::Advance(int32_t pos) const {
    if (pos < FLineEnd && size_t(pos + 1) < FPar->CharPos.size())
        return FPar->CharPos[size_t(pos + 1)].xoff;
    return size_t(pos) < FPar->CharPos.size() ? FPar->CharPos[size_t(pos)].Width : 0;
}

bool TWPPagePainter::ShowsSpellMarks(TParagraph* par) const {
    if (!FSpellScope || !par || !par->BlockLink()) return false;
    TWPRTFDataBlock* block = par->BlockLink()->AsRTFDataBlock();
    return block && (FSpellScope & (1u << block->Kind())) != 0;
}

bool TWPPagePainter::LineInClipBand(const TWPVirtPageImageLineRef& line) {
    if (R.ClipH < 0 || R.ClipY < 0) return true;
    const int64_t top = line.Y, bottom = int64_t(line.Y) + line.h;
    const int64_t bandTop = R.ClipY, bandBottom = int64_t(R.ClipY) + R.ClipH;
    if (FPageMode.contains(wpDrawFunctionMode)) {
        if (top < bandTop) return false;
        if (bottom > bandBottom) {
            FEngine.FPaintAll = false;
            return false;
        }
        return true;
    }
    return bottom >= bandTop && top <= bandBottom;
}

void TWPPagePainter::PaintLine(TWPVirtPage* page, int32_t lineIndex, int32_t dx,
                               bool cellBackground, int32_t dy) {
    (void)cellBackground;
    const TWPVirtPageImageLineRef* rec = page ? page->LineAt(lineIndex) : nullptr;
    if (!rec || !rec->Par) return;
    if ((rec->lineflags & kLineFlagMayBeEmpty) && rec->h == 0) return;
    // Lines outside the clip band are skipped before any other work.
    TWPVirtPageImageLineRef band = *rec;
    band.Y += dy;
    if (!LineInClipBand(band)) return;
    FEngine._PaintBottomPos = std::max(FEngine._PaintBottomPos, band.Y + band.h);
    FEngine._PaintRectHeight += band.h;
    if (FMode.contains(wppPaintAllParBackground) && !FPaintingFrames) {
        FTopLine = std::min(FTopLine, FYOff + band.Y);
        FBottomLine = std::max(FBottomLine, FYOff + band.Y + band.h + band.extrah);
    }

    FPar = rec->Par;
    FLineIndex = lineIndex;
    FLinePage = page;
    FLineDX = dx;
    FLineDY = dy;
    if (int32_t(FPar->CharPos.size()) < FPar->CharCount)
        FPar->CharPos.resize(size_t(FPar->CharCount));
    TWPRTFDataBlock* block = FPar->BlockLink() ? FPar->BlockLink()->AsRTFDataBlock() : nullptr;
    const bool onePass = ToPdf() || FPar->ParagraphType() == wpIsTextBoxPar ||
                         (FBasis && FBasis->ViewOptionsEx().contains(wpDisable2PassPaint)) ||
                         (FDoc && FDoc->AsWebpage().contains(wpFormatAsWebpage)) ||
                         WPSinglePassPaint();

    if (FPar->prop.contains(paprNeedPreparePaintEvent)) {
        void* sender = FBasis ? FBasis->FHostControl : nullptr;
        if (FEngine._InternOnPrepareParForPaint)
            FEngine._InternOnPrepareParForPaint(sender, FBasis, block, FPar);
        if (FEngine.OnPrepareParForPaint) FEngine.OnPrepareParForPaint(sender, FBasis, block, FPar);
        FPar->prop.erase(paprNeedPreparePaintEvent);
    }
    FSpellMarksShown = ShowsSpellMarks(FPar);
    FAttrMask = FSpellMarksShown ? kPaintAttrMaskSpellMarks : kPaintAttrMaskNoSpellMarks;
    if (FPar->prop.contains(paprNeedSpellCheckBeforePaint) && FBasis) {
        FPar->prop.erase(paprNeedSpellCheckBeforePaint);
        FBasis->SpellcheckPar(FPar, false, false);
    }
    F.FCurrentXPixelsPerInch = page->XPixelsPerInch();
    F.FCurrentYPixelsPerInch = page->YPixelsPerInch();
    WritePDFCharSpacing();

    const Brush savedBrush = FCanvas->brush();
    const Font savedFont = FCanvas->font();
    FPass = onePass ? 2 : 0;
    FClassAnswers.clear();
    do {
        ++FPass;
        L = *rec;
        L.x += FXOff + dx;
        L.Y += FYOff + dy;
        try {
            PaintLinePass(page, lineIndex);
        } catch (...) {
            // A failing pass ends that pass only; what it left pending goes.
            FRunText.clear();
            FRunDX.clear();
            FUlKind = FStKind = FSpKind = 0;
        }
        FCanvas->setBrush(savedBrush);
        FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    } while (FPass < 2);
    CollectInplacePopups(page, lineIndex);
    if (!(rec->lineflags & kLineFlagBox)) {
        PaintFormattingMarks();
        PaintEndOfDocumentLine();
        PaintAnnotations();
    }
    PaintRowIndicatorAndInversion();
    FCanvas->setBrush(savedBrush);
    FCanvas->setFont(savedFont);
    FStack.reset();
    // Print and PDF paint each page once, in order: a paragraph whose last
    // line is done is the first whose positions may be packed, not the
    // laid-out paragraphs still to come.
    if ((ToPdf() || ToPrinter()) && size_t(rec->LineNr) + 1 >= FPar->Lines.size())
        FPar->CharPos.PackFirst();
}

void TWPPagePainter::PaintSectionMarker() {
    if (!(FPass & 2) || !FMode.contains(wppShowSelection) || L.LineNr != 0 ||
        (L.lineflags & kLineFlagMarker) || !FPar->prop.contains(paprNewSection) ||
        FPar->SectionID <= 0 || ToPrinter() || ToPdf())
        return;
    if (FBasis && FBasis->ViewOptions().contains(wpDontDrawSectionMarker)) return;
    if (FDoc && FDoc->LabelDef() && FDoc->LabelDef()->Active()) return;
    const int32_t n = std::max(4, F.FCurrentXPixelsPerInch / 10);
    const int32_t top = L.Y, bottom = L.Y + n * 3 / 2;
    const QColor color =
        FPar->SectionID == FEngine._HighlightedSectionMarker ? QColor(0xFF, 0, 0) : Qt::black;
    FCanvas->setPen(Pen{color, 1, PenStyle::Solid});
    const int32_t x = FXOff + n; // measured from the page's left edge
    FCanvas->line(QPoint(x, top), QPoint(x, bottom));
    FCanvas->line(QPoint(x, bottom), QPoint(x - n / 2 - 2, bottom - n / 2));
    FCanvas->line(QPoint(x, bottom), QPoint(x + n / 2, bottom - n / 2));
    FCanvas->line(QPoint(x, top), QPoint(x + n, top));
    FCanvas->setPen(Pen{color, 1, PenStyle::Dot});
    FCanvas->line(QPoint(x + n, top), QPoint(x + 4 * n, top));
    FCanvas->setPen(Pen{Qt::black, 1, PenStyle::Solid});
    if (OnDesktop() && FLinePage) {
        // The marker answers the mouse like a link to its section.
        TWPPageRect r;
        r.left = n - FLineDX;
        r.top = top - FYOff - FLineDY;
        r.right = 5 * n - FLineDX;
        r.bottom = bottom - FYOff - FLineDY;
        FLinePage->AddLinkRect(r, FBasis, wpSectionLink);
        if (TWPPageHoverRects* link =
                FLinePage->FindLinkXY(r.left, r.top, FBasis, wpSectionLink, false))
            link->FTag = FPar->SectionID;
    }
}

void TWPPagePainter::PaintOutlineTag() {
    if (!(FPass & 2) || L.LineNr != 0 || !FDoc ||
        !FDoc->FormatOptions().contains(wpfXMLOutlineMode))
        return;
    if (FPar->CharCount > 0 && FPar->ParagraphType() != wpIsTable) return;
    QString tag = QStringLiteral("<");
    if (FPar->ChildPar())
        tag = FPar->prop.contains(paprIsCollapsed) ? QStringLiteral("+ <") : QStringLiteral("- <");
    tag += FPar->AClass() + QString::number(FPar->SiblingNr()) + u'>';
    Font font;
    font.name = kOutlineTagFontName;
    font.height = std::max(1, F.FCurrentXPixelsPerInch / 8);
    font.color = Qt::black;
    const Font saved = FCanvas->font();
    FCanvas->setFont(font);
    FCanvas->setTextAlign({kesto::platform::TextAlignH::Right, kesto::platform::TextAlignV::Top});
    FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    FCanvas->drawText(L.x, L.Y + (L.h - font.height) / 2, tag);
    FCanvas->setTextAlign(
        {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});
    FCanvas->setFont(saved);
}

void TWPPagePainter::PaintAnnotations() {
    if (!FBasis || L.LineNr != 0 || (L.lineflags & (kLineFlagBox | kLineFlagMarker)) ||
        ToPrinter() || ToPdf())
        return;
    const TWPViewOptions view = FBasis->ViewOptions();
    if (!view.contains(wpShowParCalcNames) && !view.contains(wpShowParNames) &&
        !view.contains(wpShowParCalcCommands))
        return;
    const int32_t yres = std::max(1, F.FCurrentYPixelsPerInch);
    const Font savedFont = FCanvas->font();
    const Brush savedBrush = FCanvas->brush();
    auto font = [&](int32_t points, QColor color) {
        Font f;
        f.name = kAnnotationFontName;
        f.height = MulDiv(points, yres, 72);
        f.color = color;
        FCanvas->setFont(f);
        return f.height;
    };
    FCanvas->setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Opaque);
    QString text;
    if (view.contains(wpShowParCalcNames) && FPar->AGetStringProp(WPAT_PAR_NAME, text) &&
        !text.isEmpty()) {
        font(5, QColor(0xFF, 0, 0));
        FCanvas->setBrush(Brush{ColorToQColor(0x00FFFF), BrushStyle::Solid});
        FCanvas->drawText(L.x + yres / 15, L.Y, text);
    }
    if (view.contains(wpShowParNames) && !FPar->Name().isEmpty()) {
        const QString name = FPar->Name();
        font(10, Qt::black);
        const int32_t pt = std::max(1, yres / 72);
        const int32_t w = FCanvas->textWidth(name);
        const QRect box(QPoint(L.x - 4 * pt - w, L.Y), QPoint(L.x - 2 * pt - 1, L.Y + L.h - 1));
        FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
        FCanvas->setBrush(Brush{ColorToQColor(0xF2F3F0), BrushStyle::Solid});
        FCanvas->rectangle(box);
        FCanvas->drawText(box.left() + pt, L.Y, name);
    }
    if (view.contains(wpShowParCalcCommands) && FPar->AGetStringProp(WPAT_PAR_COMMAND, text) &&
        !text.isEmpty()) {
        const int32_t h = font(5, ColorToQColor(0xFF0000));
        FCanvas->setBrush(Brush{ColorToQColor(0x00FFFF), BrushStyle::Solid});
        FCanvas->drawText(L.x + yres / 15, L.Y + L.h - h, text);
    }
    FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    FCanvas->setTextAlign(
        {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Baseline});
    FCanvas->setFont(savedFont);
    FCanvas->setBrush(savedBrush);
}

void TWPPagePainter::PaintEndOfDocumentLine() {
    // Drawn when the view option is present, as the option stands.
    if (!FBasis || !FBasis->ViewOptions().contains(wpNoEndOfDocumentLine) || F.LayoutMode >= 3 ||
        F.fbPaintInGray || !OnDesktop() || !FPar || FPar->NextPar() || FPar->ChildPar())
        return;
    TWPRTFDataBlock* block = FPar->BlockLink() ? FPar->BlockLink()->AsRTFDataBlock() : nullptr;
    if (!block || block != FEditedBlock || FPar->ParentPar()) return;
    if (L.LineNr + 1 < int32_t(FPar->Lines.size())) return;
    const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
    const int32_t x = FXOff + (FLinePage ? FLinePage->marginleft() : 0);
    const int32_t y = L.Y + L.h + 10;
    FCanvas->setPen(Pen{Qt::black, std::max(1, xres / 40), PenStyle::Solid});
    FCanvas->line(QPoint(x, y), QPoint(x + xres, y));
}

void TWPPagePainter::PaintRowIndicatorAndInversion() {
    if ((L.lineflags & kLineFlagMarker) && !(L.lineflags & kLineFlagBox) &&
        FMode.contains(wppShowTableRowIndicator) && !FPaintingFrames) {
        // A circle with a cross at the line's bottom left.
        const int32_t n = std::max(2, F.FCurrentXPixelsPerInch / 10);
        const QRect c(L.x, L.Y + L.h - n, n, n);
        FCanvas->setPen(Pen{Qt::black, 0, PenStyle::Solid});
        FCanvas->setBrush(Brush{Qt::white, BrushStyle::Clear});
        FCanvas->ellipse(c);
        FCanvas->line(QPoint(c.left() + n / 4, c.top() + n / 4),
                      QPoint(c.right() - n / 4, c.bottom() - n / 4));
        FCanvas->line(QPoint(c.right() - n / 4, c.top() + n / 4),
                      QPoint(c.left() + n / 4, c.bottom() - n / 4));
    }
    // The cursor's row inverted on the desktop, cell box by cell box: the
    // cells' text lines lie inside their boxes and would invert back.
    if (!OnDesktop() || !FBasis || !FBasis->ViewOptionsEx().contains(wpInvertActiveRow) ||
        !(L.lineflags & kLineFlagBox))
        return;
    TParagraph* cp = FCursor ? FCursor->active_paragraph : nullptr;
    if (!cp || !FPar->ParentRow() || cp->ParentRow() != FPar->ParentRow()) return;
    if (FBasis->ViewOptionsEx().contains(wpInvertActiveRowExceptForProtected)) {
        TParagraph* cell = FPar->Cell();
        if (cell && cell->AHasAttrib(WPAT_ParProtected)) return;
    }
    FCanvas->invertRect(QRect(L.x, L.Y, L.w, L.h + L.extrah));
}

void TWPPagePainter::PaintLineBackground() {
    FParColor = kWhite;
    FLineHighlighted = false;
    // A boxed paragraph's shading fills its box; others fill their lines.
    // Found only for a line that is filled: most lines are not, and finding
    // the box reads the paragraph's borders, indents and spacing.
    const auto backRect = [this] { return FBackRect = WPParagraphBoxRect(F, FDoc, FPar, L); };

    if (FMode.contains(wppShowSelection)) {
        // The cursor's table, row or cell shown as selected, as the view
        // options ask, and cells selected as a whole.
        bool table = FPar->prop.contains(paprCellIsSelected);
        TParagraph* cp = FCursor ? FCursor->active_paragraph : nullptr;
        const TWPViewOptionsEx ex = FBasis ? FBasis->ViewOptionsEx() : TWPViewOptionsEx();
        if (cp && FPar->ParentTable()) {
            if (ex.contains(wpShowCurrentTableAsSelected) &&
                cp->ParentTable() == FPar->ParentTable())
                table = true;
            if (ex.contains(wpShowCurrentRowAsSelected) && cp->ParentRow() == FPar->ParentRow())
                table = true;
            if (ex.contains(wpShowCurrentCellAsSelected) && cp->Cell() &&
                cp->Cell() == FPar->Cell())
                table = true;
        }
        FLineHighlighted = table && !ex.contains(wpDontExtendSelectionToRightMargin);
    }
    if (FLineHighlighted) {
        TColor c = F.FHighLightColor;
        if (F.FHighLightCellShading > 0 && F.FHighLightCellShading < 100)
            c = MixWithWhite(c, F.FHighLightCellShading);
        if ((FPass & 1) && !FMode.contains(wppPaintAllParBackground)) {
            const PdfLayoutScope shading(*this);
            FCanvas->fillRect(backRect(), ColorToQColor(c));
        }
        FParColor = c;
        return;
    }
    if (FMode.contains(wppNoParShading) || FShadingDoneByHook) return;
    int32_t fg = 0, bg = 0;
    TColor color = clNoColor;
    if (FPar->AGetFBBGCOlor(fg, bg) && bg != 0 && FBasis)
        color = TColor(FBasis->IndexToColor(bg, clNoColor));
    if (FParColorOverride != clNoColor) color = FParColorOverride;
    // The shading comes from where the colour comes from: a cell's style
    // gives both ("Noten" of the grade table: black at 20 %). It is a
    // percentage, as the screen's shading takes it: 100 is the colour
    // itself (CSS backgrounds are read so), 20 a fifth of it on white.
    int32_t shading = 0;
    if ((FPar->AGet(WPAT_ShadingValue, shading) ||
         FPar->TWPTextStyle::AGetInherited(WPAT_ShadingValue, shading)) &&
        shading > 0) {
        const TColor base = color == clNoColor || ColorToRGB(color) == kWhite
                                ? (fg != 0 && FBasis ? TColor(FBasis->IndexToColor(fg, 0)) : 0)
                                : color;
        color = MixWithWhite(base, std::min<int32_t>(shading, 100));
    }
    if (color == clNoColor) {
        // Without a page background the paragraph's area is still painted.
        if (FMode.contains(wppPaintAllParBackground) && (FPass & 1)) {
            const PdfLayoutScope shading(*this);
            FCanvas->fillRect(backRect(), ColorToQColor(FParColor));
        }
        return;
    }
    if (F.fbPaintInGray && ColorToRGB(color) != kWhite) color = 0xE0E0E0;
    FParColor = color;
    if (FPass & 1) {
        QRect r = WPParagraphShadingRect(F, FDoc, FPar, L, backRect());
        // In the PDF the fills of lines one below the other overlap a
        // little, so that no hairline gap shows between them; the last
        // line of a shading ends where its box or its text does.
        if (ToPdf() && WPParagraphShadingGoesOn(F, FPar, L))
            r.adjust(0, 0, 0, FPar->ParentTable() ? 1 : std::max(1, F.FCurrentYPixelsPerInch / 72));
        const PdfLayoutScope shading(*this);
        FCanvas->fillRect(r, ColorToQColor(color));
    }
}

void TWPPagePainter::PaintLinePass(TWPVirtPage* page, int32_t lineIndex) {
    (void)page, (void)lineIndex;
    FLineStart = FPar->LineOffset(L.LineNr);
    FLineEnd = std::min(FPar->LineEndOffset(L.LineNr), FPar->CharCount - 1);
    int32_t align = 0;
    FPar->AGet(WPAT_Alignment, align);
    FAlignment = align;
    FParRTL = false;

    PaintLineBackground();
    // A cell's box carries the cell's background only: its text comes with
    // the cell's own lines.
    if (L.lineflags & kLineFlagBox) return;

    // Baseline: tybase unless it lies below the line, else the tallest
    // base of the line's characters.
    int32_t base = L.tybase;
    if (base > L.h) base = 0;
    if (base == 0) {
        for (int32_t i = FLineStart; i <= FLineEnd && size_t(i) < FPar->CharPos.size(); ++i)
            base = std::max<int32_t>(base, FPar->CharPos[size_t(i)].BASE);
        if (base == 0 || FPar->CharPos.empty()) base = (L.h > 0 ? L.h : L.extrah) * 4 / 5;
    }
    FBaseY = L.Y + base;
    xpos = L.x + L.txoff;

    // The selection on this line.
    FSelStart = FSelEnd = -1;
    if (FMode.contains(wppShowSelection) && FCursor && FCursor->block_s_par &&
        FCursor->block_e_par && !(FBasis && FBasis->ViewOptions().contains(wpHideSelection))) {
        int32_t s = 0, e = 0;
        TParagraph* sp = FCursor->GetBlockStart(s);
        TParagraph* ep = FCursor->GetBlockEnd(e);
        if (sp == FPar || ep == FPar || FPar->prop.contains(paprIsSelected)) {
            FSelStart = sp == FPar ? s : 0;
            FSelEnd = ep == FPar ? e : INT_MAX;
            if (FSelStart >= FSelEnd) FSelStart = FSelEnd = -1;
        }
    }

    FStdTextColorLine = NearlyBlack(FParColor) && FParColor != clNoColor ? kWhite : F.FStdTextColor;
    if (FPar->prop.contains(paprMustReformat)) {
        // The paragraph changed since it was laid out: ask for a reformat
        // and paint no text.
        if (FDoc)
            FDoc->BroadcastToEngines(WPMSG_ParNeedsReformat, FPar, nullptr);
        else if (FBasis)
            FBasis->BroadcastMsg(nullptr, WPMSG_ParNeedsReformat, FPar);
        return;
    }
    PaintSectionMarker();
    PaintOutlineTag();
    // Plain paragraphs draw their own borders; cell boxes get theirs in the
    // border pass of the page.
    if ((FPass & 2) && !(L.lineflags & kLineFlagBox) && !FBordersDoneByHook &&
        !FMode.contains(wppNoParLines) && FPar->ParagraphType() == wpIsSTDPar &&
        !FPar->ParentTable()) {
        TBorder border;
        if (FPar->AGetBorder(border, false, true, false)) {
            const PdfLayoutScope rules(*this);
            DrawLineBorders(FPar, border, L, false);
        }
    }
    FillAllParBackgroundBefore();
    if (L.LineNr == 0 && FPar->Number() > 0 && !(L.lineflags & kLineFlagMarker))
        PaintNumberText(xpos);
    WritePDFContinuedLink();
    PaintCharacters();
}

void TWPPagePainter::RestoreRunBrush() {
    if (FMode.contains(wppTextAsBlocks)) {
        FCanvas->setBrush(Brush{ColorToQColor(kGrayColor), BrushStyle::Solid});
    } else if (P.UseBackgroundColor) {
        FCanvas->setBrush(Brush{ColorToQColor(P.BackgroundColor), BrushStyle::Solid});
    } else {
        FCanvas->setBrush(Brush{ColorToQColor(FParColor), FMode.contains(wppPaintAllParBackground)
                                                              ? BrushStyle::Solid
                                                              : BrushStyle::Clear});
    }
}

void TWPPagePainter::PaintCharacters() {
    FHasAttr = false;
    FRunText.resize(0);
    FRunDX.clear();
    FUlKind = FStKind = FSpKind = 0;
    FUlMaxHeight = 0;
    const bool printing = ToPrinter() || ToPdf();
    const bool justified = FAlignment == 3;
    if (FLineEnd < FLineStart && FPar->CharCount > 0) return;
    const bool spellMarks = FSpellMarksShown && !FPar->SpellMarks.empty();
    FSpellBits = 0;
    FSpellUntil = -1;
    for (int32_t pos = FLineStart; pos <= FLineEnd && pos < FPar->CharCount; ++pos) {
        const char16_t c = FPar->CharItem[size_t(pos)];
        const TWPCharPos& cp = FPar->CharPos[size_t(pos)];
        xpos += cp.xoff;
        // Read through a const array: a writable reference would move the
        // attribute words of every painted paragraph to the heap.
        const uint32_t raw = FPar->HasAttr() && size_t(pos) < FPar->CharAttr.size()
                                 ? std::as_const(FPar->CharAttr)[size_t(pos)]
                                 : FPar->LoadedCharAttr();
        // A run also ends where the spell marks change (AddPlainCharacters
        // takes no characters while they are shown).
        if (spellMarks && pos >= FSpellUntil) FSpellBits = FPar->SpellMarks.At(pos, FSpellUntil);
        const uint32_t word = (raw | FSpellBits) & FAttrMask;
        // An object's kind (a merge field, a footnote mark) adds to the
        // attributes its attribute word gives, so an object never shares
        // the state cached for the characters around it.
        const bool isObject = c <= WPLastNonTextChar && FPar->IsCharObject(pos);
        if (!FHasAttr || word != FLastWord || isObject) {
            FlushRun();
            FLastWord = word;
            TWPTextMeasure(FMeasure).SetCanvasAttr(FPar, pos, FCanvas, false, printing, P, nullptr,
                                                   false, false, c);
            if (P.TextColor == F.FStdTextColor) P.TextColor = FStdTextColorLine;
            if (FTextColorOverride != clNoColor) P.TextColor = FTextColorOverride;
            if (F.fbPaintInGray) P.TextColor = kGrayColor;
            ApplyTextColor(FCanvas, P.TextColor);
            RestoreRunBrush();
            FHasAttr = true;
        }
        if ((raw & WPCharFlagHidden) || P.IsHidden) {
            // A hidden merge field at a line's start must not hide the text
            // after it, which has the same attribute word.
            if (isObject) FHasAttr = false;
            continue;
        }
        const bool selected = FSelStart >= 0 && pos >= FSelStart && pos < FSelEnd;
        if (selected != FInSelection || (pos == FLineStart)) {
            FlushRun();
            FInSelection = selected;
        }
        const int32_t adv = Advance(pos);
        FillCharacterGaps(pos, adv);
        if (isObject) {
            ContinueMarks(pos, xpos, xpos + adv, c);
            PaintLineObject(pos, FPar->GetObjectRef(pos));
            FHasAttr = false; // the object may have changed the canvas
            continue;
        }
        if (c == 9) {
            FlushRun();
            ContinueMarks(pos, xpos, xpos + adv, c);
            PaintTab(pos);
            FRunX = xpos + adv;
            continue;
        }
        if (FMode.contains(wppTextAsBlocks)) {
            FlushRun();
            if (c > 32 && (FPass & 2))
                FCanvas->fillRect(QRect(xpos, FBaseY - 10, 10, 10), ColorToQColor(kGrayColor));
            continue;
        }
        // A change of writing direction ends the run; neutral characters
        // go with their neighbours.
        if (!IsNeutralForDirection(c)) {
            const bool rtl = IsRightToLeftScript(c);
            if ((FRunHasDirection && rtl != FRunRTL) || (rtl && RunStaysBeforeRightToLeftText()))
                FlushRun();
            if (FRunText.empty() || !FRunHasDirection) {
                FRunRTL = rtl;
                FRunHasDirection = true;
            }
        } else if (EndsRightToLeftText(pos, c)) {
            FlushRun();
            FRunRTL = false;
            FRunHasDirection = true;
        }
        AddToRun(pos, c <= 32 ? u' ' : c, adv);
        ContinueMarks(pos, xpos, xpos + adv, c);
        // In justified lines a widened blank ends the run, so that every
        // word starts exactly where the layout put it.
        if ((justified || FParRTL) && c <= 32 && cp.Width < adv) FlushRun();
        if (int32_t(FRunText.size()) >= kMaxPaintRun) FlushRun();
        pos = AddPlainCharacters(pos);
    }
    FlushRun();
    // The line's end: after its last character, but at a manual line break
    // where the break stands (its mark is drawn there).
    if (FLineEnd >= FLineStart && FLineEnd < FPar->CharCount &&
        FPar->CharItem[size_t(FLineEnd)] != 10)
        xpos += Advance(FLineEnd);
    PaintSoftHyphen();
    FillAllParBackgroundAfter();
    FlushMarks(-1);
    if (FPass & 2) {
        if (FSpKind) FlushWavyMark(FSpKind == 1 ? kMisspelledColor : kSecondSpellColor);
    }
    FSpKind = 0;
    FInSelection = false;
}

int32_t TWPPagePainter::AddPlainCharacters(int32_t pos) {
    // What the loop above does for each character, for the characters that
    // take none of its turns: the attribute word of the one before, no
    // object, tab or control character, no selection, no line or spelling
    // mark, no right-to-left letter. Most characters of a page are such;
    // the loop above takes the first one that is not.
    // After right-to-left text every character goes through the loop above,
    // which decides where the blanks and punctuation after it go.
    if (!FHasAttr || FRunText.empty() || FInSelection || FSelStart >= 0 || P.IsHidden ||
        (FRunHasDirection && FRunRTL) || P.Capitalisation == 2 || !MarksIdle() ||
        FMode.contains(wppTextAsBlocks) ||
        (FMode.contains(wppPaintAllParBackground) && (FPass & 1)))
        return pos;
    TParagraph* const par = FPar;
    const int32_t end = std::min(FLineEnd, par->CharCount - 1);
    const size_t positions = par->CharPos.size();
    if (end <= pos || size_t(end) >= positions) return pos;
    const TWPCharPos* cps = par->CharPos.data();
    // The characters in the form the paragraph holds them (one of the two
    // is null).
    const uint8_t* narrow = par->CharItem.NarrowData();
    const char16_t* wide = par->CharItem.WideData();
    const TWPUniformArray<uint32_t>& attrs = std::as_const(par->CharAttr);
    const size_t attrCount = par->HasAttr() ? attrs.size() : 0;
    // The words in their heap block read in place; the array's own reading
    // looks at its form again for every character.
    const uint32_t* heapAttrs = attrs.HeapData();
    const size_t heapCount = std::min(attrCount, attrs.HeapLength());
    const uint32_t loaded = par->LoadedCharAttr();
    const bool widenedBlankEndsRun = FAlignment == 3 || FParRTL;
    // The state in locals, the advances written into room made first, the
    // characters appended at the end: the loop keeps nothing of the painter
    // in memory between characters.
    const size_t textBase = FRunText.size(), dxBase = FRunDX.size();
    FRunDX.resize(dxBase + size_t(end - pos));
    int32_t* const dx = FRunDX.data() + dxBase;
    const int32_t lineEnd = FLineEnd;
    const uint32_t mask = FAttrMask, word = FLastWord;
    int32_t x = xpos;
    bool hasDirection = FRunHasDirection, rtl = FRunRTL;
    size_t added = 0;
    int32_t last = end;
    bool full = false;
    for (int32_t q = pos + 1; q <= end; ++q) {
        const char16_t c = wide ? wide[q] : char16_t(narrow[q]);
        const uint32_t raw = size_t(q) < heapCount   ? heapAttrs[q]
                             : size_t(q) < attrCount ? attrs[size_t(q)]
                                                     : loaded;
        if (c < 32 || (raw & mask) != word || (raw & WPCharFlagHidden)) {
            last = q - 1;
            break;
        }
        if (!IsNeutralForDirection(c)) {
            if (IsRightToLeftScript(c) || (hasDirection && rtl)) {
                last = q - 1;
                break;
            }
            rtl = false;
            hasDirection = true;
        }
        const TWPCharPos& cp = cps[q];
        x += cp.xoff;
        const int32_t adv = q < lineEnd && size_t(q + 1) < positions ? cps[q + 1].xoff : cp.Width;
        dx[added++] = adv;
        if ((widenedBlankEndsRun && c == 32 && cp.Width < adv) ||
            textBase + added >= size_t(kMaxPaintRun)) {
            last = q;
            full = true;
            break;
        }
    }
    FRunDX.resize(dxBase + added);
    // Stored as they are: none of them is a control character.
    if (wide)
        FRunText.append(wide + pos + 1, added);
    else
        FRunText.append(narrow + pos + 1, narrow + pos + 1 + added);
    xpos = x;
    FRunHasDirection = hasDirection;
    FRunRTL = rtl;
    if (full) FlushRun();
    return last;
}

void TWPPagePainter::PaintTab(int32_t pos) {
    const int32_t width = Advance(pos);
    const int32_t start = xpos, end = xpos + width;
    const int32_t xres = std::max(1, F.FCurrentXPixelsPerInch);
    // The stop the tab reaches tells its fill and colour.
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    int32_t stopPos = 0, fillColor = 0;
    // Stops count from the left of the line's rectangle, not from the line,
    // which an indent or a number moves right.
    const int32_t levelX = size_t(L.LineNr) < FPar->Lines.size()
                               ? FPar->Lines[size_t(L.LineNr)].PartXoff + FXOff + FLineDX
                               : L.x;
    const int index =
        FPar->TabstopGetNext(MulDiv(end - levelX, 1440, xres) - 10,
                             MulDiv(L.x + L.w - levelX, 1440, xres) + 10, 0, kind, stopPos);
    if (index >= 0 && index < WPTabDefaultStopResult)
        FPar->TabstopGet(index, stopPos, fillColor, fill, kind);
    // The tab area is filled like a run's background, or highlighted.
    if (FPass & 1) {
        const QRect area(
            start,
            FBaseY - (size_t(pos) < FPar->CharPos.size() ? FPar->CharPos[size_t(pos)].BASE : 0),
            width, size_t(pos) < FPar->CharPos.size() ? FPar->CharPos[size_t(pos)].Height : L.h);
        if (FInSelection)
            FCanvas->fillRect(area, ColorToQColor(F.FHighLightColor));
        else if (FCanvas->brush().style != BrushStyle::Clear)
            FCanvas->fillRect(area);
    }
    if (!(FPass & 2) || width <= 0) return;
    const Font saved = FCanvas->font();
    if (fillColor > 0 && FBasis)
        ApplyTextColor(FCanvas, TColor(FBasis->IndexToColor(fillColor, P.TextColor)));
    const int32_t fontH = std::abs(P.CurrFontHeight);
    QString ch;
    int32_t y = FBaseY;
    switch (fill) {
    case tkDots:
        ch = QStringLiteral(".");
        break;
    case tkMDots:
        ch = QStringLiteral(".");
        y -= FCanvas->textWidth(QStringLiteral("a")) > 0 ? fontH / 3 / 2 : 0;
        break;
    case tkHyphen:
        ch = QStringLiteral("-");
        break;
    case tkUnderline:
        ch = QStringLiteral("_");
        break;
    case tkTHyphen: {
        ch = QStringLiteral("-");
        Font f = FCanvas->font();
        f.height = f.height * 13 / 10;
        FCanvas->setFont(f);
        break;
    }
    case tkEqualSig:
        ch = QStringLiteral("=");
        break;
    case tkArrow: {
        const int32_t d = MulDiv(72, xres, 1440);
        FCanvas->setPen(Pen{FCanvas->font().color, 0, PenStyle::Solid});
        FCanvas->line(QPoint(start, FBaseY - d), QPoint(end, FBaseY - d));
        FCanvas->line(QPoint(end - d, FBaseY - 2 * d), QPoint(end, FBaseY - d));
        FCanvas->line(QPoint(end - d, FBaseY), QPoint(end, FBaseY - d));
        break;
    }
    default:
        break;
    }
    if (!ch.isEmpty()) {
        // As many fill characters as fit, ending one pixel before the tab end.
        const int32_t cw = FCanvas->textWidth(ch);
        if (cw > 0) {
            const int32_t n = std::min(width / cw, kMaxPaintRun);
            for (int32_t k = 0; k < n; ++k)
                FCanvas->drawText(end - 1 - (n - k) * cw, y, ch);
        }
    } else if (fill == tkNoFill && FMode.contains(wppShowSymbolsOptional) && FBasis &&
               FBasis->ViewOptions().contains(wpShowTAB)) {
        const int32_t a = xres / 20, b = xres / 30;
        FCanvas->setPen(Pen{FCanvas->font().color, 0, PenStyle::Solid});
        FCanvas->line(QPoint(start, FBaseY - a), QPoint(end - b, FBaseY - a));
        FCanvas->line(QPoint(end - 2 * b, FBaseY - a - b), QPoint(end - b, FBaseY - a));
        FCanvas->line(QPoint(end - 2 * b, FBaseY - a + b), QPoint(end - b, FBaseY - a));
    }
    FCanvas->setFont(saved);
}

void TWPPagePainter::FillAllParBackgroundBefore() {
    if (!FMode.contains(wppPaintAllParBackground) || !(FPass & 1)) return;
    // The first character's leading offset.
    if (FLineStart < FPar->CharCount && size_t(FLineStart) < FPar->CharPos.size()) {
        const int32_t lead = FPar->CharPos[size_t(FLineStart)].xoff;
        if (lead > 0) FCanvas->fillRect(QRect(xpos, L.Y, lead, L.h), ColorToQColor(FParColor));
    }
    // The spacing below a paragraph outside cells, on its last line.
    const int32_t lines = int32_t(FPar->Lines.size());
    if (FPar->ParentTable() || (lines > 0 && L.LineNr < lines - 1)) return;
    const int32_t yres = std::max(1, F.FCurrentYPixelsPerInch);
    int32_t space = 0;
    if (!FPar->AGet(WPAT_SpaceAfter, space) || space <= 0) {
        space = 0;
        if (TParagraph* next = FPar->NextPar()) {
            if (next->ParagraphType() == wpIsTable)
                space = -1;
            else if (!next->AGet(WPAT_SpaceBefore, space))
                space = 0;
        }
    }
    const int32_t h = space < 0 ? 5 * PixelUnit() : MulDiv(space, yres, 1440);
    if (h <= 0) return;
    const int32_t right =
        FPageMode.contains(wpNoXMargins) || !FLinePage ? 65535 : FXOff + FLinePage->Width();
    FCanvas->fillRect(
        QRect(QPoint(FXOff, L.Y + L.h + L.extrah), QPoint(right - 1, L.Y + L.h + L.extrah + h - 1)),
        ColorToQColor(PaperColor()));
}

void TWPPagePainter::FillCharacterGaps(int32_t pos, int32_t advance) {
    if (!FMode.contains(wppPaintAllParBackground) || !(FPass & 1) || advance <= 0 ||
        size_t(pos) >= FPar->CharPos.size())
        return;
    const TWPCharPos& cp = FPar->CharPos[size_t(pos)];
    if (cp.Height <= 0 || cp.Height >= L.h) return;
    // Above and below a character lower than its line.
    const int32_t top = FBaseY - cp.BASE, bottom = top + cp.Height;
    const QColor color = ColorToQColor(FParColor);
    if (top > L.Y) FCanvas->fillRect(QRect(xpos, L.Y, advance, top - L.Y), color);
    if (bottom < L.Y + L.h)
        FCanvas->fillRect(QRect(xpos, bottom, advance, L.Y + L.h - bottom), color);
}

void TWPPagePainter::FillAllParBackgroundAfter() {
    if (!FMode.contains(wppPaintAllParBackground) || !(FPass & 2)) return;
    const QColor par = ColorToQColor(FParColor);
    const QColor paper = ColorToQColor(PaperColor());
    const int32_t lineEnd = L.x + L.w;
    // From the text end to the line end (the right indent with it).
    if (xpos < lineEnd) FCanvas->fillRect(QRect(xpos, L.Y, lineEnd - xpos, L.h), par);
    // The strip below the line.
    if (L.extrah > 0) FCanvas->fillRect(QRect(L.x, L.Y + L.h, L.w, L.extrah), par);
    // Before the text start, where no number stands.
    if (L.txoff > 0 && !(L.LineNr == 0 && FPar->Number() > 0))
        FCanvas->fillRect(QRect(L.x, L.Y, L.txoff, L.h), par);
    const bool laterColumn = FPar->ParentTable() && FPar->Cell() && FPar->Cell()->PrevPar();
    // The left margin of the page.
    if (!laterColumn && L.x > FXOff)
        FCanvas->fillRect(QRect(FXOff, L.Y, L.x - FXOff, L.h + L.extrah), paper);
    // Right of the text to the desktop's edge in the layouts without pages.
    const bool lastInCell = !FPar->ParentTable() || !FPar->NextPar();
    if (F.LayoutMode < 3 && lastInCell) {
        const int32_t screen =
            FBasis && FBasis->ScreenPixelsPerInch > 0 ? FBasis->ScreenPixelsPerInch : 96;
        const int32_t far = MulDiv(65535, std::max(1, F.FCurrentXPixelsPerInch), screen);
        if (far > lineEnd)
            FCanvas->fillRect(QRect(lineEnd, L.Y, far - lineEnd, L.h + L.extrah), paper);
    } else if (lastInCell && FLinePage && !FPaintingFrames) {
        // On pages the right margin beside the line: nothing else paints it
        // when the page has no background of its own.
        const int32_t right = FXOff + FLinePage->Width();
        if (right > lineEnd)
            FCanvas->fillRect(QRect(lineEnd, L.Y, right - lineEnd, L.h + L.extrah), paper);
    }
}

void TWPPagePainter::PaintSoftHyphen() {
    if (!(FPass & 2) || FLineEnd < 0 || FLineEnd >= FPar->CharCount - 1) return;
    // A marked point lies before its letter: the line that ends there ends
    // before the first letter of the next one.
    const uint32_t word = FPar->HasAttr() && size_t(FLineEnd) + 1 < FPar->CharAttr.size()
                              ? std::as_const(FPar->CharAttr)[size_t(FLineEnd) + 1]
                              : 0;
    const bool hyphen = (word & WPCharFlagHyphenPoint) || (L.lineflags & kLineFlagSoftHyphen) ||
                        FPar->CharItem[size_t(FLineEnd)] == kSoftHyphen;
    if (!hyphen) return;
    if (ToPdf()) {
        FCanvas->drawText(xpos, FBaseY, QStringLiteral("-"));
        xpos += FCanvas->textWidth(QStringLiteral("-"));
        return;
    }
    const int32_t fontH = std::abs(P.CurrFontHeight);
    const int32_t unit = PixelUnit();
    const int32_t len = MulDiv(P.CurrFontSize, std::max(1, F.FCurrentXPixelsPerInch), 14400);
    const int32_t y = FBaseY - fontH / 3;
    FCanvas->setPen(Pen{FCanvas->font().color, std::max(1, fontH / 10), PenStyle::Solid});
    FCanvas->line(QPoint(xpos + unit, y), QPoint(xpos + len, y));
    xpos += len;
}

void TWPPagePainter::PaintFormattingMarks() {
    if (!FMode.contains(wppShowSymbolsOptional) || !FBasis || !FPar) return;
    if (FPaintingFrames &&
        (!FPar->BlockLink() || FPar->BlockLink()->AsRTFDataBlock() != FEditedBlock))
        return;
    if (FPar->Hidden() || FPar->prop.contains(paprMustReformat)) return;
    // A table's frame record ends no paragraph of text: its cells show their
    // own marks. Marked as an empty paragraph, the table got a mark as tall
    // as the table at its left edge, over its rows.
    if (L.lineflags & kLineFlagMarker) return;
    const TWPViewOptions view = FBasis->ViewOptions();
    const bool holdsLast = FLineEnd >= FPar->CharCount - 1;
    const bool softBreak =
        FLineEnd >= 0 && FLineEnd < FPar->CharCount && FPar->CharItem[size_t(FLineEnd)] == 10;
    if (!(FPar->CharCount == 0 || holdsLast || (view.contains(wpShowNL) && softBreak))) return;
    const int32_t fontH = std::max(1, std::abs(P.CurrFontHeight ? P.CurrFontHeight : L.h * 4 / 5));
    Font font;
    font.name = WPMapFontNameDefault(QStringLiteral("Arial"));
    font.color = F.fbPaintInGray ? ColorToQColor(kGrayColor) : ColorToQColor(FStdTextColorLine);
    QString mark;
    const bool inCell = FPar->ParentTable() != nullptr;
    const bool textBox = FPar->ParagraphType() == wpIsTextBoxPar;
    if (view.contains(wpShowNL) && softBreak && !holdsLast) {
        font.name = kSymbolMarkFontName;
        font.height = fontH * 2 / 3;
        mark = QString(kSoftBreakMark);
    } else if (inCell && view.contains(wpShowCR)) {
        font.height = fontH * 2 / 3;
        mark = QString(kCellEndMark);
    } else if (view.contains(wpShowFF) && FPar->NextPar() &&
               FPar->NextPar()->prop.contains(paprNewPage)) {
        font.height = fontH * 2 / 3;
        mark = QString(kParagraphMark) + QChar(kNewPageMarkTail);
    } else if (view.contains(wpShowCR) && !textBox) {
        font.height = fontH * 2 / 3;
        mark = QString(kParagraphMark);
    } else if (view.contains(wpShowCRButNotInCells) && !inCell && !textBox) {
        font.height = fontH;
        mark = QString(kParagraphMark);
    }
    if (mark.isEmpty()) return;
    FCanvas->setFont(font);
    const bool selected = FSelStart >= 0 && FSelEnd > FPar->CharCount;
    if (selected) {
        FCanvas->setBrush(Brush{ColorToQColor(F.FHighLightColor), BrushStyle::Solid});
        FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Opaque);
    } else {
        FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    }
    FCanvas->drawText(xpos, FBaseY, mark);
    FCanvas->setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
}

void TWPPagePainter::CollectInplacePopups(TWPVirtPage* page, int32_t lineIndex) {
    if (!OnDesktop() || L.w <= 0 || !FBasis || !FPar) return;
    const int32_t start = std::max(0, FPar->LineOffset(L.LineNr));
    const int32_t end = std::min(FPar->LineEndOffset(L.LineNr), FPar->CharCount - 1);
    for (int32_t pos = start; pos <= end; ++pos) {
        if (!FPar->IsCharObject(pos)) continue;
        TWPTextObj* obj = FPar->GetObjectRef(pos);
        if (TVerboraInplaceEditorAbstractBase* editor = obj ? obj->InplaceEditor() : nullptr)
            AddInplacePopup(page, lineIndex, editor, obj, pos);
    }
    if (L.LineNr != 0 || (L.lineflags & kLineFlagMarker)) return;
    for (int32_t i = 0; i < FPar->ParagraphObjCount(); ++i)
        if (TCustomParagraphObj* po = FPar->ParagraphObjGet(i))
            AddInplacePopup(page, lineIndex, po, nullptr, -1);
}

void TWPPagePainter::AddInplacePopup(TWPVirtPage* page, int32_t lineIndex,
                                     TCustomParagraphObj* editor, TWPTextObj* obj, int32_t pos) {
    const bool virtually = editor->CanPaintVirtually(FBasis, nullptr, FXOff + FLineDX,
                                                     FYOff + FLineDY, QRect(), FPar, pos);
    TWPPopupParagraphObjRect r;
    if (!editor->CheckPopup(FBasis, FPar, page, lineIndex, r, pos)) return;
    // From the page's pixels to the screen's: the mapping of the canvas.
    const QTransform t = FCanvas->deviceTransform();
    r.scXMult = t.m11();
    r.scYMult = t.m22();
    r.XOff = int32_t(std::lround(t.dx()));
    r.YOff = int32_t(std::lround(t.dy()));
    const QPointF topLeft = t.map(QPointF(r.X + FXOff + FLineDX, r.Y + FYOff + FLineDY));
    const double w = r.W * r.scXMult, h = r.H * r.scYMult;
    const int32_t left = int32_t(std::lround(topLeft.x()));
    const int32_t top = int32_t(std::lround(topLeft.y()));
    // Left rounded, right rounded up; a negative size counts from the left
    // or top edge.
    const int32_t right =
        w < 0 ? left + int32_t(std::lround(-w)) : int32_t(std::ceil(topLeft.x() + w));
    const int32_t bottom =
        h < 0 ? top + int32_t(std::lround(-h)) : int32_t(std::ceil(topLeft.y() + h));
    r.scRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    const kesto::platform::Font& font = FCanvas->font();
    r.CanvasFontName = font.name;
    r.CanvasFontHeight = int32_t(std::lround(font.height * r.scYMult));
    r.CanvasFontStyle =
        uint16_t((font.bold ? WPSTY_BOLD : 0) | (font.italic ? WPSTY_ITALIC : 0) |
                 (font.underline ? WPSTY_UNDERLINE : 0) | (font.strikeOut ? WPSTY_STRIKEOUT : 0));
    r.ParagraphObj = editor;
    r.ParentTextObject = obj;
    r.OnPageLevel = dynamic_cast<TVerboraInplaceEditorAbstractBase*>(editor) != nullptr;
    r.CallPaint = !virtually;
    FEngine.AddPopupRect(r);
}

} // namespace verbora
