#pragma once
// The merge unit's start-up and shut-down: the PDF engine library's lock
// and default name, the canvas lock of the PDF export, and the evaluator's
// null variable and function registry with the standard and the report
// functions, the field-text parse hook and the band bitmaps. Shut-down frees a library still
// loaded.
namespace verbora {

void VerboraMergeStartup();
void VerboraMergeShutdown();
bool VerboraMergeStarted();

} // namespace verbora
