// The embeddable window controls and the registry of control makers.
#include "engine/layout/inplace_controls.h"

#include "platform/graphics/painter_canvas.h"
#include "platform/string_list.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include <map>

namespace verbora {

namespace {

std::map<QString, TWPInplaceControlMaker>& ControlRegistry() {
    static std::map<QString, TWPInplaceControlMaker> registry;
    return registry;
}

// The editor's seven stages over the control's client area, on an image
// that is then shown; base line the text height of "a".
bool PaintLikeEditor(QWidget* w, TVerboraInplaceEditorAbstractBase* editor) {
    if (!editor || w->width() <= 0 || w->height() <= 0) return false;
    const qreal dpr = w->devicePixelRatioF();
    QImage image(QSize(int(w->width() * dpr), int(w->height() * dpr)), QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(w->palette().color(QPalette::Base));
    {
        kesto::platform::PainterCanvas canvas(image, 96, 96);
        canvas.save();
        const QRect client(0, 0, w->width(), w->height());
        canvas.resetClip();
        canvas.intersectClip(client);
        kesto::platform::Font f = canvas.font();
        f.name = w->font().family();
        f.height = std::max(1, w->fontInfo().pixelSize());
        canvas.setFont(f);
        const int base = f.height;
        QVariant data;
        QRect bounds = client;
        for (int s = wpPaintInitialization; s <= wpPaintFinalization; ++s)
            editor->InternalPaint(&canvas, bounds, base, TVerboraInplaceEditorPaintStage(s), data,
                                  1.0, 1.0);
        canvas.restore();
    }
    QPainter p(w);
    p.drawImage(QPoint(0, 0), image);
    return true;
}

} // namespace

QEvent::Type TWPInplaceMessageEvent::Type() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void RegisterInplaceControlClass(const QString& name, TWPInplaceControlMaker maker) {
    ControlRegistry()[name] = std::move(maker);
}

void UnregisterInplaceControlClass(const QString& name) {
    ControlRegistry().erase(name);
}

TWPInplaceControlMaker FindInplaceControlClass(const QString& name) {
    const auto it = ControlRegistry().find(name);
    if (it != ControlRegistry().end()) return it->second;
    // The standard controls of this unit need no registration.
    if (name == QLatin1String(WPControlMaskEdit))
        return [] { return static_cast<QWidget*>(new TWPEmbedableMaskEdit); };
    if (name == QLatin1String(WPControlCheckBox))
        return [] { return static_cast<QWidget*>(new TWPEmbedableCheckBox); };
    if (name == QLatin1String(WPControlCombobox))
        return [] { return static_cast<QWidget*>(new TWPEmbedableCombobox); };
    if (name == QLatin1String(WPControlDateEdit))
        return [] { return static_cast<QWidget*>(new TWPEmbedableDateEdit); };
    return {};
}

TWPInplaceColorStyleSetter& WPInplaceColorStyleSetter() {
    static TWPInplaceColorStyleSetter setter;
    return setter;
}

// ---------------------------------------------------------------------------

template <class W>
bool TWPEmbedable<W>::ArrangeControl(QWidget* aOwner, bool Hide, int32_t Left, int32_t Top,
                                     int32_t Width, int32_t Height) {
    (void)Left, (void)Top;
    cv.aOwner = aOwner;
    this->setVisible(!Hide && !cv.isHidden);
    if (FontFollowsHeight() && Width != 0 && Height != 0) {
        QFont f = this->font();
        f.setPixelSize(std::max(1, Height - 6));
        this->setFont(f);
    }
    return false;
}

template <class W>
void TWPEmbedable<W>::ValueChanged() {
    if (cv.OwnerEditor) cv.OwnerEditor->DataWasChanged(this);
}

template <class W>
bool TWPEmbedable<W>::event(QEvent* e) {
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
    return W::event(e);
}

template <class W>
bool TWPEmbedable<W>::PaintsLikeEditor() const {
    // Unfocused, the control looks like the editor on the page; focused it
    // shows itself, so that the user sees the real control.
    if (!cv.OwnerEditor || this->width() <= 0 || this->height() <= 0) return false;
    return AlwaysPaintedByEditor() || (this->isVisible() && !this->hasFocus());
}

template <class W>
void TWPEmbedable<W>::paintEvent(QPaintEvent* e) {
    if (PaintsLikeEditor() && PaintLikeEditor(this, cv.OwnerEditor)) return;
    W::paintEvent(e);
}

template <class W>
bool TWPEmbedable<W>::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Paint) {
        auto* child = qobject_cast<QWidget*>(watched);
        if (child && !child->isWindow() && child->parentWidget() == this && PaintsLikeEditor())
            return true;
    }
    return W::eventFilter(watched, e);
}

template class TWPEmbedable<QLineEdit>;
template class TWPEmbedable<QCheckBox>;
template class TWPEmbedable<QComboBox>;
template class TWPEmbedable<QDateTimeEdit>;

TWPEmbedableMaskEdit::TWPEmbedableMaskEdit() {
    QObject::connect(this, &QLineEdit::textEdited, this, [this] { ValueChanged(); });
}

TWPEmbedableCheckBox::TWPEmbedableCheckBox() {
    QObject::connect(this, &QCheckBox::clicked, this, [this] { ValueChanged(); });
}

void TWPEmbedableCheckBox::SetOwnerEditor(TVerboraInplaceEditorAbstractBase* editor) {
    TWPEmbedable<QCheckBox>::SetOwnerEditor(editor);
    // The window colour, not the parent's.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
}

TWPEmbedableCombobox::TWPEmbedableCombobox() {
    setEditable(true);
    QObject::connect(this, &QComboBox::editTextChanged, this, [this] { ValueChanged(); });
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this,
                     [this] { ValueChanged(); });
}

void TWPEmbedableCombobox::SetControlProp(int32_t id, int32_t value) {
    if (id == 1) setVisible(value == 0);
    else if (id == 2 && value != 0 && testAttribute(Qt::WA_WState_Created)) setFocus();
    // 3, 6 to 19, 100 and 101 are accepted and change nothing here.
}

void TWPEmbedableCombobox::showPopup() {
    if (cv.OwnerEditor) {
        // Comma text: items separated by commas or blanks, quoted where
        // they hold either.
        kesto::platform::StringList items;
        items.SetCommaText(cv.OwnerEditor->ReadSelectableItems());
        const QString text = currentText();
        clear();
        for (int i = 0; i < items.Count(); ++i) addItem(items.Strings(i));
        setEditText(text);
    }
    QComboBox::showPopup();
}

void TWPEmbedableCombobox::focusInEvent(QFocusEvent* e) {
    TWPEmbedable<QComboBox>::focusInEvent(e);
    raise();
}

TWPEmbedableDateEdit::TWPEmbedableDateEdit() {
    QObject::connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { ValueChanged(); });
}

} // namespace verbora
