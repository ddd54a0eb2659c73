#include "engine/accessories/value_edit_embedable.h"

#include "engine/layout/inplace_controls_template.h"
#include "engine/layout/inplace_editors.h"

#include <QDynamicPropertyChangeEvent>

namespace verbora {

template class TWPEmbedable<TWPValueEdit>;

TWPEmbedableValueEdit::TWPEmbedableValueEdit() {
    // Typed text, the spin button, the wheel and writes of Value all end in
    // the edit's change event: the field reads the value from the property.
    OnChange = [this](TWPValueEdit*) {
        FPublishing = true;
        setProperty(kInplaceTWIPSValueProperty, Value());
        FPublishing = false;
        ValueChanged();
    };
}

bool TWPEmbedableValueEdit::event(QEvent* e) {
    if (e->type() == QEvent::DynamicPropertyChange && !FPublishing &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() ==
            kInplaceTWIPSValueProperty) {
        // The field gives its value: shown, without a change of its own.
        const QVariant v = property(kInplaceTWIPSValueProperty);
        if (v.isValid()) SetValue(v.toInt());
        return true;
    }
    return TWPEmbedable<TWPValueEdit>::event(e);
}

void VerboraValueEditStartup() {
    RegisterInplaceControlClass(QString::fromLatin1(kControlValueEdit),
                                [] { return static_cast<QWidget*>(new TWPEmbedableValueEdit); });
}

void VerboraValueEditShutdown() {
    UnregisterInplaceControlClass(QString::fromLatin1(kControlValueEdit));
}

} // namespace verbora
