/*
 * Ties the combo box used inside the text to its control class: start-up registers the factory and
 * the colour switch, shutdown removes both.
 */
#include "engine/accessories/tool_combo_embedable.h"

#include "engine/layout/inplace_controls_template.h"

namespace verbora {

template class TWPEmbedable<TWPComboBox>;

void TWPEmbedableVerboraCombobox::Change() {
    // The base handles the change before ValueChanged runs.
    TWPEmbedable<TWPComboBox>::Change();
    ValueChanged();
}

void VerboraComboEmbedableStartup() {
    RegisterInplaceControlClass(QString::fromLatin1(kControlVerboraCombobox), [] {
        return static_cast<QWidget*>(new TWPEmbedableVerboraCombobox);
    });
    WPInplaceColorStyleSetter() = [](QWidget* control) {
        // Controls of other types fail the cast and stay unchanged.
        if (auto* box = dynamic_cast<TWPComboBox*>(control)) box->SetComboBoxStyle(cbsColor);
    };
}

void VerboraComboEmbedableShutdown() {
    WPInplaceColorStyleSetter() = nullptr;
    UnregisterInplaceControlClass(QString::fromLatin1(kControlVerboraCombobox));
}

} // namespace verbora
