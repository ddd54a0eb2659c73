#pragma once
// The merge unit's start-up and shut-down: the PDF engine library's lock
// and default name and the canvas lock of the PDF export. Shut-down frees a
// library still loaded.
namespace verbora {

void VerboraMergeStartup();
void VerboraMergeShutdown();
bool VerboraMergeStarted();

} // namespace verbora
