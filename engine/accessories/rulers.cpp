#include "engine/accessories/rulers.h"

namespace verbora {

TWPRuler::TWPRuler(QWidget* parent) : TWPRulerBase(parent) {
    setObjectName(QStringLiteral("wpRh"));
    setFixedHeight(sizeHint().height());
}

TWPVertRuler::TWPVertRuler(QWidget* parent) : TWPRulerBase(parent) {
    setObjectName(QStringLiteral("wpRV"));
    setFixedWidth(sizeHint().width());
}

} // namespace verbora
