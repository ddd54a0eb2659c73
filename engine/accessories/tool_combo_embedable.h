#pragma once
// The combo box of the accessories as the window control of the colour
// fields in the text: it reports every change of its value to its owner
// field editor, its font follows the field's height and it paints like the
// editor while it has no focus. The accessories' start-up registers it as
// the control class "TWPEmbedableVerboraCombobox" and installs the switch
// that makes it a colour picker.
#include "engine/accessories/tool_combo.h"
#include "engine/layout/inplace_controls.h"

namespace verbora {

class TWPEmbedableVerboraCombobox : public TWPEmbedable<TWPComboBox> {
public:
    TWPEmbedableVerboraCombobox() = default;

protected:
    void Change() override;
};

// Registers and removes the control class and the colour-style switch.
void VerboraComboEmbedableStartup();
void VerboraComboEmbedableShutdown();

} // namespace verbora
