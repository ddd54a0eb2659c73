#pragma once
// Report-band paragraphs keep their band settings in the paragraph object
// 101; the attribute text carries a copy (BANDPAR_STR) so that every writer
// saves the current settings. Writers call this before they write a band.
#include "engine/model/paragraph.h"

namespace verbora {

// The paragraph object that holds a report band's settings.
inline constexpr int32_t kBandParagraphObject = 101;

// Copies the band object's settings into BANDPAR_STR and its variables'
// text into BANDPAR_2 when they differ.
// Returns the settings (the stored text when there is no band object).
QString WPSyncBandParagraph(TParagraph* par);

} // namespace verbora
