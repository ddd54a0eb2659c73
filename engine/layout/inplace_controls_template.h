/*
 * Joins a standard widget to its owner editor in both directions. Qt events pass through event(),
 * which calls the matching handler in Events first and then lets the widget class W act on them;
 * value changes go to the editor through ValueChanged. Painting runs the other way: while
 * PaintsLikeEditor holds, paintEvent shows the editor's own stages and eventFilter keeps the inner
 * widgets from drawing over them. Both directions depend on cv.OwnerEditor, and with no owner the
 * control paints as a plain widget and its value changes go nowhere.
 */
#pragma once
// The member definitions of TWPEmbedable<W>. The layer instantiates them
// for its standard widgets; a control of a higher layer (the measurement
// edit of the accessories) includes this file and instantiates them for
// its own widget class.
#include "engine/layout/inplace_controls.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>

namespace verbora {

// The editor's seven stages over the control's client area, shown in the
// control; false when there is nothing to paint it with.
bool PaintInplaceControlLikeEditor(QWidget* w, TVerboraInplaceEditorAbstractBase* editor);

template <class W>
bool TWPEmbedable<W>::ArrangeControl(QWidget* aOwner, bool Hide, int32_t Left, int32_t Top,
                                     int32_t Width, int32_t Height) {
    (void)Left, (void)Top;
    cv.aOwner = aOwner;
    // A control marked hidden in its state record stays hidden even when the caller asks to show
    // it.
    this->setVisible(!Hide && !cv.isHidden);
    // The text is six pixels smaller than the field, so a height of 26 gives a 20 pixel font, and
    // a height of 4 gives 1 instead of -2. An empty size leaves the font alone.
    if (FontFollowsHeight() && Width != 0 && Height != 0) {
        QFont f = this->font();
        f.setPixelSize(std::max(1, Height - 6));
        this->setFont(f);
    }
    return false;
}

template <class W> void TWPEmbedable<W>::ValueChanged() {
    // The owner is null while the control is being filled and after it has been released, so
    // signals sent then are dropped here.
    if (cv.OwnerEditor) cv.OwnerEditor->DataWasChanged(this);
}

template <class W> bool TWPEmbedable<W>::event(QEvent* e) {
    QWidget* self = this;
    switch (e->type()) {
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (Events.OnMouseDown)
            Events.OnMouseDown(self, m->button(), m->modifiers(), int(m->position().x()),
                               int(m->position().y()));
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (Events.OnMouseUp)
            Events.OnMouseUp(self, m->button(), m->modifiers(), int(m->position().x()),
                             int(m->position().y()));
        // A click is a release inside the control, reported after OnMouseUp; a press that is
        // dragged out before the release gives no click.
        if (Events.OnClick && this->rect().contains(m->position().toPoint())) Events.OnClick(self);
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (Events.OnDblClick) Events.OnDblClick(self);
        break;
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (Events.OnMouseMove)
            Events.OnMouseMove(self, m->modifiers(), int(m->position().x()),
                               int(m->position().y()));
        break;
    }
    case QEvent::Enter:
        if (Events.OnMouseEnter) Events.OnMouseEnter(self);
        break;
    case QEvent::Leave:
        if (Events.OnMouseLeave) Events.OnMouseLeave(self);
        break;
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(e);
        // Both wheel handlers share this flag. A delta of 120 calls OnMouseWheel and then
        // OnMouseWheelUp, and a delta of 0 only the first. Once the flag is set, W does not see
        // the event.
        bool handled = false;
        const int delta = w->angleDelta().y();
        if (Events.OnMouseWheel) Events.OnMouseWheel(self, delta, handled);
        if (delta < 0 && Events.OnMouseWheelDown) Events.OnMouseWheelDown(self, handled);
        if (delta > 0 && Events.OnMouseWheelUp) Events.OnMouseWheelUp(self, handled);
        if (handled) return true;
        break;
    }
    case QEvent::FocusIn:
        if (Events.OnEnter) Events.OnEnter(self);
        break;
    case QEvent::FocusOut:
        if (Events.OnExit) Events.OnExit(self);
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        int key = k->key();
        if (Events.OnKeyDown) Events.OnKeyDown(self, key, k->modifiers());
        if (Events.OnKeyPress && !k->text().isEmpty()) {
            QChar c = k->text().at(0);
            Events.OnKeyPress(self, c);
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        int key = k->key();
        if (Events.OnKeyUp) Events.OnKeyUp(self, key, k->modifiers());
        break;
    }
    case QEvent::ContextMenu:
        if (Events.OnContextPopup) Events.OnContextPopup(self);
        break;
    default:
        break;
    }
    // A handler may have released the control by now. NeedEditor frees it only through
    // deleteLater, so the object still exists here.
    return W::event(e);
}

template <class W> bool TWPEmbedable<W>::PaintsLikeEditor() const {
    // Unfocused, the control looks like the editor on the page; focused it
    // shows itself, so that the user sees the real control.
    if (!cv.OwnerEditor || this->width() <= 0 || this->height() <= 0) return false;
    return AlwaysPaintedByEditor() || (this->isVisible() && !this->hasFocus());
}

template <class W> void TWPEmbedable<W>::paintEvent(QPaintEvent* e) {
    // W paints only when the editor drew nothing; otherwise it would cover the editor's picture.
    if (PaintsLikeEditor() && PaintInplaceControlLikeEditor(this, cv.OwnerEditor)) return;
    W::paintEvent(e);
}

template <class W> bool TWPEmbedable<W>::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Paint) {
        auto* child = qobject_cast<QWidget*>(watched);
        // Swallows the paint event of direct children only. Windows of their own, such as the
        // drop-down list of a combo box, are let through and keep painting.
        if (child && !child->isWindow() && child->parentWidget() == this && PaintsLikeEditor())
            return true;
    }
    return W::eventFilter(watched, e);
}

} // namespace verbora
