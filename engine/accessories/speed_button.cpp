#include "engine/accessories/speed_button.h"

#include <QEnterEvent>

namespace verbora {

TWPSpeedButton::TWPSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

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

TWPImageList* TWPSpeedButton::EffectiveImageList() const {
    if (TWPImageList* own = FImageSource.data()) return own;
    if (TWPCustomToolCtrl* owner = FOwnerToolBar.data()) return owner->CurrentWPImageList();
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* tool = dynamic_cast<TWPCustomToolCtrl*>(p)) return tool->CurrentWPImageList();
    return nullptr;
}

void TWPSpeedButton::SetDown(bool value) {
    if (isCheckable()) setChecked(value);
}

void TWPSpeedButton::EndUpdate() {
    if (FPaintLock > 0) --FPaintLock;
}

void TWPSpeedButton::Repaint() {
    if (FPaintLock > 0) return;
    update();
}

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

} // namespace verbora
