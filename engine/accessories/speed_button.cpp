/*
 * Paints a tool button from an image list and falls back to a style-drawn face with its own glyph
 * when the list offers no usable item. Property setters store a value and request a repaint, which
 * a paint lock counter can suppress. Each paint first settles the list and background settings,
 * taken from the owning tool bar if there is one. It then draws in layers: background, the owner's
 * paint handler, caption and glyph, and last a colour rectangle over the glyph. Hover, pressed,
 * checked and disabled states are read afresh in every paint.
 */
#include "engine/accessories/speed_button.h"

#include "engine/accessories/action_styles.h"
#include "engine/accessories/tool_bar.h"
#include "engine/model/colors_text.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

#include <cmath>

namespace verbora {

// Without a focus policy, a click on the button leaves the keyboard focus where it was, for
// instance in the text being edited.
TWPSpeedButton::TWPSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Compares only the list's address, so handing over the same list after its contents changed
// requests no repaint.
void TWPSpeedButton::SetImageSource(TWPImageList* value) {
    if (FImageSource.data() == value) return;
    FImageSource = value;
    Repaint();
}

void TWPSpeedButton::SetImageNr(TWPImageIndex value) {
    if (FImageNr == value) return;
    FImageNr = value;
    Repaint();
}

void TWPSpeedButton::SetImageBackgroundMode(TWPSpeedButtonBackgroundMode value) {
    if (FImageBackgroundMode == value) return;
    FImageBackgroundMode = value;
    Repaint();
}

void TWPSpeedButton::SetImagebackgroundNr(TWPImageIndex value) {
    if (FImagebackgroundNr == value) return;
    FImagebackgroundNr = value;
    Repaint();
}

void TWPSpeedButton::SetImageStretch(bool value) {
    if (FImageStretch == value) return;
    FImageStretch = value;
    Repaint();
}

void TWPSpeedButton::SetFlat(bool value) {
    if (FFlat == value) return;
    FFlat = value;
    setAutoRaise(value);
    Repaint();
}

void TWPSpeedButton::SetImageOverlayRectColor(TColor value) {
    if (FImageOverlayRectColor == value) return;
    FImageOverlayRectColor = value;
    Repaint();
}

// The button's own list wins, then the owner's, then that of the nearest tool control among its
// ancestors. The walk ends at the first such control even if it has no list, so the result may be
// null.
TWPImageList* TWPSpeedButton::EffectiveImageList() const {
    if (TWPImageList* own = FImageSource.data()) return own;
    if (TWPCustomToolCtrl* owner = FOwnerToolBar.data()) return owner->CurrentWPImageList();
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* tool = dynamic_cast<TWPCustomToolCtrl*>(p)) return tool->CurrentWPImageList();
    return nullptr;
}

// Ignored for a button that isn't checkable. Qt refuses to uncheck the checked button of an
// exclusive group, so exclusivity is lifted around that one call and restored at once.
void TWPSpeedButton::SetDown(bool value) {
    if (!isCheckable() || isChecked() == value) return;
    QButtonGroup* g = group();
    if (!value && g && g->exclusive()) {
        // The editor may report that no button of an exclusive group is
        // down (a selection with mixed alignments).
        g->setExclusive(false);
        setChecked(false);
        g->setExclusive(true);
        return;
    }
    setChecked(value);
}

// Only lowers the counter, and never below zero. Repaint requests dropped during the lock aren't
// made up for, so the caller has to call Repaint() afterwards, as SetButtonEnabled does.
void TWPSpeedButton::EndUpdate() {
    if (FPaintLock > 0) --FPaintLock;
}

void TWPSpeedButton::Repaint() {
    if (FPaintLock > 0) return;
    update();
}

// Locks nest: if the caller already holds one, the closing Repaint() does nothing either.
void TWPSpeedButton::SetButtonEnabled(bool value) {
    BeginUpdate();
    setEnabled(value);
    EndUpdate();
    Repaint();
}

void TWPSpeedButton::enterEvent(QEnterEvent* event) {
    FMouseInside = true;
    QToolButton::enterEvent(event);
}

void TWPSpeedButton::leaveEvent(QEvent* event) {
    FMouseInside = false;
    QToolButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

void TWPSpeedButton::PaintStandardFace(QPainter& p) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const bool down = isDown() || isChecked();
    if (down) option.state |= QStyle::State_Sunken | QStyle::State_On;
    // A flat button shows its face only under the mouse or when down.
    if (FFlat && !down && !FMouseInside) return;
    if (!FFlat) option.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, this);
}

void TWPSpeedButton::PaintStandard(QPainter& p) {
    PaintStandardFace(p);
    QImage glyph = Glyph;
    // A 32 x 16 strip gives a 16 x 16 glyph, cut at x = 0 when enabled and at x = 16 when
    // disabled. Any other proportion is used whole.
    if (!glyph.isNull() && glyph.width() == 2 * glyph.height()) {
        // The two looks side by side: normal, then disabled.
        const int side = glyph.height();
        glyph = glyph.copy(isEnabled() ? 0 : side, 0, side, side);
    }
    const QString caption = text();
    if (!glyph.isNull()) {
        // The strip's fuchsia is the transparent colour.
        if (!glyph.hasAlphaChannel()) {
            // ARGB32 gives the four-byte pixels that the QRgb access below relies on. The work is
            // done on a local copy, so Glyph keeps its fuchsia.
            glyph = glyph.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < glyph.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
                for (int x = 0; x < glyph.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
            }
        }
        const int gx =
            caption.isEmpty() ? (width() - glyph.width() + 1) / 2 : width() - glyph.width() - 2;
        p.drawImage(gx, (height() - glyph.height()) / 2, glyph);
    }
    if (!caption.isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
        // The caption ends where the glyph begins: with a width of 80 and a 16 pixel glyph both
        // meet at x = 62.
        const int right = glyph.isNull() ? width() : width() - glyph.width() - 2;
        p.drawText(QRect(2, 0, right - 2, height()),
                   Qt::AlignVCenter | (glyph.isNull() ? Qt::AlignHCenter : Qt::AlignRight),
                   caption);
    }
}

void TWPSpeedButton::paintEvent(QPaintEvent*) {
    if (FPaintLock > 0) return;
    QPainter p(this);
    // The settings of the toolbar that made the button, else its own.
    TWPSpeedButtonBackgroundMode mode = FImageBackgroundMode;
    TWPImageIndex backgroundNr = FImagebackgroundNr;
    bool stretch = FImageStretch;
    TWPImageList* list = nullptr;
    int a = 0;
    // The owner's settings replace the button's own background mode, number and stretching, but an
    // image source set on the button still beats the owner's list.
    if (TWPCustomToolCtrl* owner = FOwnerToolBar.data()) {
        mode = owner->ImageBackgroundMode();
        backgroundNr = owner->ImagebackgroundNr();
        stretch = owner->ImageStretch();
        list = FImageSource ? FImageSource.data() : owner->CurrentWPImageList();
        if (auto* toolbar = dynamic_cast<TWPToolbar*>(owner)) a = toolbar->ButtonPadding();
    } else {
        list = EffectiveImageList();
    }
    const bool down = isDown() || isChecked();
    const bool disabled = !isEnabled();
    const int w = width(), h = height();
    // The item is picked for the area inside the padding and for the current state. A button too
    // small for its padding asks for none and takes the fallback below.
    TWPImageListItem* item =
        list && w - 2 * a > 0 && h - 2 * a > 0
            ? list->GetImage(w - 2 * a, h - 2 * a, FMouseInside, disabled, down, stretch)
            : nullptr;
    if (item && item->Empty()) item = nullptr;

    switch (mode) {
    case wpBKStandard:
        // Drawn here only with an item, because PaintStandard draws the face itself in the other
        // case.
        if (item) PaintStandardFace(p);
        break;
    case wpImagebackground:
        if (item) item->Draw(&p, a, a, w - 2 * a, h - 2 * a, backgroundNr, false, false, 0);
        break;
    case wpBKSolidColor:
        if (list) {
            // Hover takes precedence over down, so a checked button under the mouse shows the hot
            // colour.
            const TColor c = FMouseInside ? list->ImageBackgroundColorHot
                             : down       ? list->ImageBackgroundColorDown
                                          : list->ImageBackgroundColor;
            p.fillRect(rect(), ColorToQColor(c));
        }
        break;
    case wpBKMClear:
        break;
    }

    // Runs on top of the background but before the glyph. Setting abort leaves out the glyph, the
    // caption and the colour rectangle.
    if (TWPCustomToolCtrl* owner = FOwnerToolBar.data(); owner && owner->OnPaintSpeedButton) {
        bool abort = false;
        owner->OnPaintSpeedButton(owner, this, &p, FImageNr, abort);
        if (abort) return;
    }

    if (!item) {
        // The glyph is looked up by name on first need and kept in the member for later paints. If
        // none is found, PaintStandard still draws the face and caption.
        if (Glyph.isNull() && FImageNr > 0) {
            const QString name = GetButtonNameByGlyph(FImageNr);
            if (const QImage* g = name.isEmpty() ? nullptr : GetActionGlyph(name, false))
                Glyph = *g;
        }
        PaintStandard(p);
        return;
    }

    const int iw = item->Width(), ih = item->Height();
    QRect image;
    const QString caption = text();
    if (!caption.isEmpty()) {
        // With w = 100, iw = 16 and a = 2 the image starts at x = 82 and the caption spans 2 to
        // 80, leaving a gap of two pixels.
        image = QRect(w - iw - a, (h - ih) / 2, iw, ih);
        p.setPen(palette().color(disabled ? QPalette::Disabled : QPalette::Active,
                                 QPalette::ButtonText));
        p.drawText(QRect(a, 0, image.left() - a - 2, h), Qt::AlignRight | Qt::AlignVCenter,
                   caption);
    } else if (stretch && std::abs(ih - (h - 2 * a)) > 1) {
        // Stretching covers the whole button, padding included, but only when the item misses the
        // padded height by more than one pixel. For h = 32 and a = 2 that height is 28, so an item
        // of 27 keeps its size.
        image = rect();
    } else {
        image = QRect((w - iw + 1) / 2, (h - ih) / 2 - 2, iw, ih);
    }
    if (FImageNr >= 0 && disabled && item->Image().Kind == TWPGlyphGraphicKind::Bitmap) {
        // A bitmap set (those rendered from the icon sheet) is drawn alike
        // in every state: a disabled button greys and fades its glyph
        // itself, or it would look as usable as the others.
        QImage glyph(item->Width(), item->Height(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, which would show wherever the glyph doesn't draw.
        glyph.fill(Qt::transparent);
        item->Draw(glyph, FImageNr);
        for (int y = 0; y < glyph.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
            for (int x = 0; x < glyph.width(); ++x) {
                const int grey = qGray(line[x]);
                // Alpha falls to two fifths, 255 becoming 102. The grey needs no scaling because
                // ARGB32 isn't premultiplied.
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
            }
        }
        p.drawImage(image, glyph);
    } else if (FImageNr >= 0) {
        item->Draw(&p, image.x(), image.y(), image.width(), image.height(), FImageNr, disabled,
                   down, 0);
    }
    // The list can't be null here, since an item was obtained from it. The basis width is tested
    // because it is the divisor below.
    const TWPGylphColorRect& cr = list->GylphColorRect;
    if (FImageOverlayRectColor != clNoColor && cr.Enabled && cr.BasisWidth > 0) {
        // The glyph's colour rectangle, given for the basis width, scaled to
        // the image as drawn.
        auto scaleX = [&](int v) { return image.x() + v * image.width() / cr.BasisWidth; };
        // The basis width serves the vertical axis as well, so the rectangle is given on a square
        // basis.
        auto scaleY = [&](int v) { return image.y() + v * image.height() / cr.BasisWidth; };
        // X1 and Y1 are exclusive while QRect's corner points are inclusive, hence the - 1. With
        // basis 16 drawn 32 wide at x = 0, X = 4 and X1 = 12 fill pixels 8 to 23.
        p.fillRect(
            QRect(QPoint(scaleX(cr.X), scaleY(cr.Y)), QPoint(scaleX(cr.X1) - 1, scaleY(cr.Y1) - 1)),
            ColorToQColor(FImageOverlayRectColor));
    }
}

} // namespace verbora
