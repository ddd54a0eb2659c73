#pragma once
// The merge unit's start-up and shut-down: the PDF engine library's lock
// and default name, the canvas lock of the PDF export, and the evaluator's
// null variable and function registry. Shut-down frees a library still
// loaded.
namespace verbora {

void VerboraMergeStartup();
void VerboraMergeShutdown();
bool VerboraMergeStarted();

} // namespace verbora
