#pragma once
// Start-up and shut-down of the accessories' units, in their order: the
// dialog unit (dialog font, engine texts reloaded after a language load),
// the icon lists, then the action unit (captions and hints, glyph cache),
// the toolbar unit (hints that follow the language), then the measurement
// edit as the control of the TWIPS fields, and the spell-check coupling.
namespace verbora {

void VerboraAccessoriesStartup();
void VerboraAccessoriesShutdown();

} // namespace verbora
