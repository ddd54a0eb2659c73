// What in-place editors need of the editor window: the window their
// controls go on and whether they may be placed now.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_engine_paint.h"

namespace verbora {

TWPPaintEngineLink::TWPInplaceEditHost TWPRTFEnginePaint::InplaceEditHost() {
    TWPInplaceEditHost host;
    host.AllowInplaceEdits = _AllowInplaceEdits;
    host.PaintStageOnDblBuffer = _PaintStageOnDblBuffer;
    if (auto* edit = dynamic_cast<TWPCustomRtfEdit*>(HostEditControl())) {
        host.Window = edit;
        host.InScrollTrackMode = edit->InScrollTrackMode();
        // Qt widgets are painted from their own backing store; the
        // engine's double buffer is what counts here.
        host.DoubleBuffered = false;
    }
    return host;
}

} // namespace verbora
