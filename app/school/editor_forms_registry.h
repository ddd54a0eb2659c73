#pragma once
// Fills the registry of the program's editor forms (KtForms) with the
// school subsystem's dialogs.
namespace kesto {

void RegisterEditorForms();

} // namespace kesto
