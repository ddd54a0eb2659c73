// The vertical ruler: the page height with the top and bottom margins,
// which the user drags, and the page setup on a double click.
#include "engine/accessories/ruler_p.h"
#include "engine/accessories/rulers.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/editor/rtf_edit.h"
#include "platform/graphics/canvas.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace verbora {

using kesto::platform::Canvas;

namespace {
// In twips, 1440 to the inch, so half an inch of text height stays whichever margin is dragged. On
// a page 15840 high with a bottom margin of 1440, the top margin must stay below 15840 - 1440 -
// 720 = 13680.
constexpr int32_t kMinTextHeight = 720;
// How far above the text area's top (below its bottom) the margin catches
// the mouse.
constexpr int kMarginCatch = 4;
} // namespace

TWPVertRuler::TWPVertRuler(QWidget* parent) : TWPCustomRuler(parent) {
    setObjectName(QStringLiteral("wpRV"));
    // The page's top edge lies 20 pixels below the widget's; both conversions below count from it.
    FOffsetPx = 20;
    resize(26, 100);
    setFixedWidth(26);
}

int32_t TWPVertRuler::TwipsToY(int32_t v) const {
    return FOffsetPx + RulerRound(v / 1440.0 * PixelsPerInch() * FZoom);
}

// The inverse of TwipsToY. At 96 pixels per inch and zoom 1, y = 116 gives (116 - 20) / 96 * 1440
// = 1440. A point above the page's top gives a negative result, so the drag clamps it to 0.
int32_t TWPVertRuler::YToTwips(int32_t y) const {
    return RulerRound((y - FOffsetPx) / double(PixelsPerInch()) / FZoom * 1440.0);
}

void TWPVertRuler::UpdateFrom(TWPRTFDataCollectionBase* Document, TWPCustomRtfEdit* Editor,
                              TParagraph* Par) {
    TWPCustomRuler::UpdateFrom(Document, Editor, Par);
    // During a drag the margin fields hold the dragged values; reading the section now would throw
    // them away. Without a document the last values stay on show.
    if (Document && !FMouseDown) {
        TWPRTFSectionProps* sect = RulerSection(Document);
        FTopMargin = sect->TopMargin();
        FBottomMargin = sect->BottomMargin();
        FPageHeight = sect->PageHeight();
    }
    Invalidate();
}

void TWPVertRuler::mouseMoveEvent(QMouseEvent* e) {
    // The hit test below compares with FTextTop and FTextBottom, which PaintTo sets, so a move
    // before the first paint needs a layout pass.
    EnsureLaidOut();
    const int y = int(e->position().y());
    if (FMouseDown && FCurrentMargin != wprulMarginNone) {
        const int32_t t = std::max(0, YToTwips(y));
        ShowGuideLine(QPoint(0, y), false);
        if (FCurrentMargin == wprulMarginTop) {
            // A position that would squeeze the text below the minimum is ignored, so the margin
            // stops at its last accepted value while the guide line follows the mouse.
            if (t < FPageHeight - FBottomMargin - kMinTextHeight) FTopMargin = std::max(0, t);
        } else if (t > FTopMargin + kMinTextHeight) {
            // The bottom margin is what remains below the pointer: t = 14400 on a page of 15840
            // gives 1440. Below the page's end it is held at 0.
            FBottomMargin = std::max(0, FPageHeight - t);
        }
        Invalidate();
        return;
    }
    // A press that began off the margins must not pick one up on its way, so nothing is hit-tested
    // until the button is released.
    if (FMouseDown) return;
    TWPRulerMargin m = wprulMarginNone;
    if (FMargins.contains(wpStartMargin) && y >= FTextTop - kMarginCatch && y <= FTextTop)
        m = wprulMarginTop;
    else if (FMargins.contains(wpEndMargin) && y >= FTextBottom && y <= FTextBottom + kMarginCatch)
        m = wprulMarginBottom;
    FCurrentMargin = m;
    if (m != wprulMarginNone) {
        setCursor(Qt::SizeVerCursor);
        // The mouse is grabbed while merely hovering, so a move that leaves the ruler still
        // arrives here and restores the cursor.
        Capture();
    } else {
        unsetCursor();
        ReleaseCapture();
    }
}

// The press does not look for a margin itself: it drags whatever the last move left in
// FCurrentMargin.
void TWPVertRuler::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (TimeLocked(FDblClickLockUntil)) return;
    FMouseDown = true;
}

void TWPVertRuler::EndDrag() {
    FMouseDown = false;
    HideGuideLine();
    FCurrentMargin = wprulMarginNone;
    unsetCursor();
    ReleaseCapture();
}

void TWPVertRuler::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !FMouseDown) return;
    // Kept aside because EndDrag resets FCurrentMargin. EndDrag must also run before UpdateFrom,
    // which skips the section while FMouseDown is set.
    const TWPRulerMargin m = FCurrentMargin;
    EndDrag();
    if (m == wprulMarginNone || !FDocument) return;
    const TWPRulerElement element = m == wprulMarginTop ? wprulerMarginTop : wprulerMarginBottom;
    // With the read-only override set, Changing is not called at all, so neither the engines nor
    // OnChanging can refuse.
    if (IgnoreROReriRoruReadonly || Changing(element)) {
        TWPRTFSectionProps* sect = RulerSection(FDocument);
        if (m == wprulMarginTop)
            sect->SetTopMargin(FTopMargin);
        else
            sect->SetBottomMargin(FBottomMargin);
        Changed(element);
    }
    // Reads the section back: after a refusal this returns the ruler to the document's margin.
    UpdateFrom(FDocument, FEditBox, nullptr);
}

void TWPVertRuler::mouseDoubleClickEvent(QMouseEvent*) {
    // Ends the drag the second press may have begun, so the release that follows the double click
    // writes no margin.
    EndDrag();
    FDblClickLockUntil = Now() + kDblClickLock;
    TWPCustomRtfEdit* editor = FEditBox;
    const bool opened = editor && editor->OpenDialog(wpdiaPageSetup);
    if (!opened && OnDblClick) OnDblClick(this);
    // Set again because the dialog may have stayed open for longer than the first lock lasts.
    FDblClickLockUntil = Now() + kDblClickLock;
}

void TWPVertRuler::PaintTo(Canvas& c) {
    const int w = width(), h = height();
    const bool shaded = FDrawOptions.contains(wrShadedBackground);
    // The margins get their own colour only over the plain background; the other three show
    // through instead.
    const bool plain = !shaded && !FDrawOptions.contains(wpDrawThemedBackground) &&
                       !FDrawOptions.contains(wpDrawPageShade);
    if (FDrawOptions.contains(wpDrawPageShade)) {
        c.fillRect(QRect(0, 0, w, h), ColorBack());
    } else if (FDrawOptions.contains(wpDrawThemedBackground)) {
        c.drawImage(QRect(0, 0, w, h), ThemedBackground());
    } else if (shaded) {
        c.gradientFill(QRect(0, 0, w, h), QColor(0xBA, 0xBA, 0xBA), QColor(0xEC, 0xF0, 0xF0), 90);
    } else {
        c.fillRect(QRect(0, 0, w - 2, h), ColorBack());
        c.fillRect(QRect(w - 2, 0, 2, h), FColorBorder);
    }
    // The text area; the page layouts show the margins above and below it.
    const int x0 = 4, x1 = w - 7;
    TWPCustomRtfEdit* editor = FEditBox;
    const bool pageLayout = editor && editor->LayoutMode() >= wplayLayout;
    const int32_t textHeight = FPageHeight - FTopMargin - FBottomMargin;
    // Outside the page layouts the text begins at the ruler's offset. With a page of 15840 and
    // margins of 1440, at 96 pixels per inch and zoom 1, the text area covers y 116 to 980 in a
    // page layout, else 20 to 884.
    const int32_t textTopTw = pageLayout ? FTopMargin : 0;
    FTextTop = TwipsToY(textTopTw);
    FTextBottom = TwipsToY(textTopTw + textHeight);
    c.fillRect(QRect(x0, FTextTop, x1 - x0, FTextBottom - FTextTop), FColorPaper);
    if (plain && pageLayout) {
        if (FMargins.contains(wpStartMargin)) {
            c.fillRect(QRect(x0, FOffsetPx, x1 - x0, FTextTop - FOffsetPx), FColorMargin);
            c.fillRect(QRect(x0, FTextTop - 2, x1 - x0, 2), FColorBorder);
        }
        if (FMargins.contains(wpEndMargin)) {
            const int bottom = TwipsToY(FPageHeight);
            c.fillRect(QRect(x0, FTextBottom, x1 - x0, bottom - FTextBottom), FColorMargin);
            c.fillRect(QRect(x0, FTextBottom, x1 - x0, 2), FColorBorder);
        }
    }
    if (FDrawOptions.contains(wpDrawFramelines)) {
        c.setPen({FColorFrame});
        c.setBrush({Qt::white, kesto::platform::BrushStyle::Clear});
        c.rectangle(QRect(x0, FOffsetPx, x1 - x0, TwipsToY(FPageHeight) - FOffsetPx));
    }
    if (FDrawOptions.contains(wrShow3DLines)) {
        const QColor cols[3] = {Qt::white, FColorBack, FColorBorder};
        for (int i = 0; i < 3; ++i) {
            c.fillRect(QRect(i, 0, 1, h), cols[i]);
            c.fillRect(QRect(w - 5 + i, 0, 1, h), cols[i]);
        }
    }
    if (OnPaint) OnPaint(this, c, rect());

    // The scale down the middle, counted from the text's top.
    const int lineX = w / 2 - 3;
    double unitTw = 0;
    const double base = FUnits == wrInch ? 1.0 / FIntervallStepsInch : 1.0 / FIntervallStepsCM;
    const double step = ScaleStep(base, unitTw);
    const int32_t origin = FMargins.contains(wpStartMargin) ? FTopMargin : 0;
    kesto::platform::Font font;
    font.name = QStringLiteral("Tahoma");
    const int pt = FDrawOptions.contains(wrUseSmallNumbers) ? 9 : 11;
    // Limited by the width so the turned digits fit across: at 96 pixels per inch 11 points make
    // 15 pixels, but a width of 26 allows 8.
    font.height = std::min(RulerRound(pt * PixelsPerInch() / 72.0), w / 3);
    font.color = FColorLines;
    // Turned by 90 degrees: the numbers read from bottom to top.
    font.orientation = 900;
    c.setFont(font);
    c.setTextAlign({kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
    c.setBackgroundMode(kesto::platform::BackgroundMode::Transparent);
    c.setPen({FColorLines});
    const int32_t baseTw = pageLayout ? origin : 0;
    auto mark = [&](double units, int sign) {
        const int y = TwipsToY(baseTw + RulerRound(units * unitTw) * sign);
        const double whole = std::round(units);
        // The tolerance absorbs the rounding of i * step. Zero gets no number, and at a zoom of
        // 0.3 or less whole units get a tick instead.
        if (std::abs(units - whole) < 1e-6) {
            if (FZoom > 0.3 && whole > 0) {
                const QString text = QString::number(int(whole));
                const int tw = c.textWidth(text);
                // The top of the turned text faces left.
                c.drawText(lineX - font.height / 2, y + tw / 2, text);
                return;
            }
        }
        if (y <= FOffsetPx + 2 || y >= h - 2) return;
        const double half = std::round(units * 2) / 2;
        const int d = std::abs(units - half) < 1e-6 ? 3 : 2;
        c.line(QPoint(lineX - d, y), QPoint(lineX + d + 1, y));
    };
    // With the start margin shown, the scale counts from the text's top to the page's end; without
    // it, only over the text height.
    int32_t down = FPageHeight - origin;
    if (!FMargins.contains(wpStartMargin)) down -= FTopMargin + FBottomMargin;
    // The small addition keeps the last mark when the division lands just under a whole number.
    const int n = int(std::floor(down / unitTw / step + 1e-9));
    for (int i = 0; i <= n; ++i)
        mark(i * step, 1);
    if (FMargins.contains(wpStartMargin) && pageLayout) {
        const int m = int(std::floor(origin / unitTw / step + 1e-9));
        // Starts at 1, since the loop above has already drawn the zero mark.
        for (int i = 1; i <= m; ++i)
            mark(i * step, -1);
    }
}

} // namespace verbora
