#include "engine/editor/tool_interfaces.h"

#include "engine/editor/rtf_edit.h"

namespace verbora {

// Out of line: the guarded pointer needs the editor's full declaration,
// which the interfaces' many includers do not.
TWPCustomRtfEdit* TWPCustomAction::UpdateTarget() const {
    return FUpdateTarget.data();
}

void TWPCustomAction::SetUpdateTarget(TWPCustomRtfEdit* Editor) {
    FUpdateTarget = Editor;
}

} // namespace verbora
