#pragma once
// A stamp of the paragraphs' line records. The formatter and the line
// breaker bump it whenever they rebuild, cut back or drop the lines of a
// paragraph, so a value kept from the lines (the line count of the status
// bar) is still right while the stamp is unchanged, also after a reformat
// that changed no text (page size, margins, layout options).
#include <cstdint>

namespace verbora {

// The current stamp; it only grows.
uint64_t LineGeneration();
// Called after the lines of any paragraph were rebuilt or changed in number.
void LinesChanged();

} // namespace verbora
