/*
 * Declares the table of message names, indexed by message id.
 */
#pragma once
#include "engine/model/wp_messages.h"

namespace verbora {

extern const char* const kEngineMessageNames[WPVCLStringCount];

} // namespace verbora
