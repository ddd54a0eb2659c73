#pragma once
// The measurement edit as the window control of the TWIPS fields in the
// text: it reports every change of its value to its owner field editor and
// paints like the editor while it has no focus. The accessories' start-up
// registers it as the control class "TWPEmbedableValueEdit".
#include "engine/accessories/value_edit.h"
#include "engine/layout/inplace_controls.h"

namespace verbora {

class TWPEmbedableValueEdit : public TWPEmbedable<TWPValueEdit> {
public:
    TWPEmbedableValueEdit();

protected:
    bool event(QEvent* e) override;

private:
    bool FPublishing = false;
};

// Registers and removes the control class.
void VerboraValueEditStartup();
void VerboraValueEditShutdown();

} // namespace verbora
