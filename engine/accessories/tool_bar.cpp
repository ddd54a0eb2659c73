#include "engine/accessories/tool_bar.h"

namespace verbora {

TWPToolBar::TWPToolBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WPToolBar"));
}

int32_t TWPToolBar::SelectIcon(int32_t, int32_t Group, int32_t Num) {
    bool& down = FDown[{Group, Num}];
    const bool was = down;
    down = true;
    return was ? 1 : 0;
}

int32_t TWPToolBar::RefreshIcon(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

int32_t TWPToolBar::DeselectIcon(int32_t, int32_t Group, int32_t Num) {
    bool& down = FDown[{Group, Num}];
    const bool was = down;
    down = false;
    return was ? 1 : 0;
}

int32_t TWPToolBar::EnableIcon(int32_t, int32_t, bool, int32_t) {
    return 0;
}

bool TWPToolBar::IconDown(int32_t Group, int32_t Num) const {
    const auto it = FDown.find({Group, Num});
    return it != FDown.end() && it->second;
}

QSize TWPToolBar::sizeHint() const {
    // One row of buttons and the frame around it, once there are buttons.
    return {0, Settings.ButtonHeight + 4};
}

} // namespace verbora
