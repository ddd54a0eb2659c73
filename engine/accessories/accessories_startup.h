#pragma once
// Start-up and shut-down of the accessories' units, in their order: the
// dialog unit (dialog font, engine texts reloaded after a language load),
// the icon lists and the rulers' marker list, then the action unit
// (captions and hints, glyph cache), the tool combo boxes, the toolbar
// unit (hints that follow the language), the measurement
// edit and the colour combo box as in-place controls, the colour and table
// pickers of the editor's commands, the spell-check coupling, and the
// report band editor as the merge component's band dialog.
namespace verbora {

void VerboraAccessoriesStartup();
void VerboraAccessoriesShutdown();

} // namespace verbora
