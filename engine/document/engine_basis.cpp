// The engine base's part in preparing a paragraph for formatting.
#include "engine/document/engine_basis.h"

#include "engine/model/paragraph.h"

namespace verbora {

void TWPRTFEngineBasis::InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par,
                                      int32_t from_pos, int32_t to_pos) {
    (void)from_pos, (void)to_pos;
    if (!par) return;
    if (_InternBeforeInitializePar)
        _InternBeforeInitializePar(FHostControl, this, RTFDataBlock, par);
    if (FBeforeInitializePar) FBeforeInitializePar(FHostControl, this, RTFDataBlock, par);
    par->prop.erase(paprMustInit);
}

} // namespace verbora
