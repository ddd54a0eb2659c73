#pragma once
// The constant rows of the action and button tables.
#include "engine/accessories/action_styles.h"

namespace verbora {

struct ActionRow {
    const char* key;
    int32_t group;
    int32_t command;
    const char* caption;
};

extern const ActionRow kActionRows[kActionStyleCount];
extern const TTbBtnSty kToolButtonRows[kToolButtonCount];

} // namespace verbora
