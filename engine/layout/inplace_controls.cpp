// The embeddable window controls and the registry of control makers.
#include "engine/layout/inplace_controls.h"
#include "engine/layout/inplace_controls_template.h"

#include "platform/graphics/painter_canvas.h"
#include "platform/string_list.h"

#include <QPainter>

#include <map>

namespace verbora {

namespace {

// The map is made on first use, so a maker can register during another unit's start-up, whatever
// order the units' statics are built in.
std::map<QString, TWPInplaceControlMaker>& ControlRegistry() {
    static std::map<QString, TWPInplaceControlMaker> registry;
    return registry;
}

} // namespace

QEvent::Type TWPInplaceMessageEvent::Type() {
    // Registered once and kept, since each call of registerEventType hands out a new number and a
    // receiver has to compare against this one.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// A second maker under the same name replaces the first.
void RegisterInplaceControlClass(const QString& name, TWPInplaceControlMaker maker) {
    ControlRegistry()[name] = std::move(maker);
}

void UnregisterInplaceControlClass(const QString& name) {
    ControlRegistry().erase(name);
}

TWPInplaceControlMaker FindInplaceControlClass(const QString& name) {
    // The registry is asked first, so a maker registered under a standard name wins until it is
    // unregistered. The maker is returned as a copy and can still be called after that.
    const auto it = ControlRegistry().find(name);
    if (it != ControlRegistry().end()) return it->second;
    // The standard controls of this unit need no registration.
    if (name == QLatin1String(kControlMaskEdit))
        return [] { return static_cast<QWidget*>(new TWPEmbedableMaskEdit); };
    if (name == QLatin1String(kControlCheckBox))
        return [] { return static_cast<QWidget*>(new TWPEmbedableCheckBox); };
    if (name == QLatin1String(kControlCombobox))
        return [] { return static_cast<QWidget*>(new TWPEmbedableCombobox); };
    if (name == QLatin1String(kControlDateEdit))
        return [] { return static_cast<QWidget*>(new TWPEmbedableDateEdit); };
    return {};
}

// The editor's seven stages over the control's client area, on an image
// that is then shown; base line the text height of "a".
bool PaintInplaceControlLikeEditor(QWidget* w, TVerboraInplaceEditorAbstractBase* editor) {
    // Call this only from the control's paintEvent, because Qt lets a painter work on a widget
    // only there. On false nothing was drawn and the caller paints the widget itself.
    if (!editor || w->width() <= 0 || w->height() <= 0) return false;
    const qreal dpr = w->devicePixelRatioF();
    // The image is sized in device pixels but drawn on in logical ones: a control of 100 by 20 at
    // a ratio of 1.5 gets 150 by 30 pixels.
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
        // InternalPaint takes bounds and data by reference, so what one stage changes is seen by
        // the stages after it.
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

// Returned by reference so that the accessories can assign their function; callers test it for
// empty before they use it.
TWPInplaceColorStyleSetter& WPInplaceColorStyleSetter() {
    static TWPInplaceColorStyleSetter setter;
    return setter;
}

// The controls of this unit; the accessories instantiate theirs.
template class TWPEmbedable<QLineEdit>;
template class TWPEmbedable<QCheckBox>;
template class TWPEmbedable<QComboBox>;
template class TWPEmbedable<QDateTimeEdit>;

TWPEmbedableMaskEdit::TWPEmbedableMaskEdit() {
    // textEdited reports typing but not setText, so loading a value into the control does not come
    // back as a change.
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
    // editTextChanged covers typing and fires for setEditText too; activated also reports a pick
    // that leaves the text as it was.
    QObject::connect(this, &QComboBox::editTextChanged, this, [this] { ValueChanged(); });
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this,
                     [this] { ValueChanged(); });
}

void TWPEmbedableCombobox::SetControlProp(int32_t id, int32_t value) {
    if (id == 1)
        setVisible(value == 0);
    else if (id == 2 && value != 0 && testAttribute(Qt::WA_WState_Created))
        setFocus();
    // 3, 6 to 19, 100 and 101 are accepted and change nothing here.
}

void TWPEmbedableCombobox::showPopup() {
    if (cv.OwnerEditor) {
        // Comma text: items separated by commas or blanks, quoted where
        // they hold either.
        kesto::platform::StringList items;
        items.SetCommaText(cv.OwnerEditor->ReadSelectableItems());
        // Clearing and refilling the list can change the edit text, so it is read first and put
        // back last.
        const QString text = currentText();
        clear();
        for (int i = 0; i < items.Count(); ++i)
            addItem(items.Strings(i));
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
