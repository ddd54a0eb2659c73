#pragma once
// Start-up of the format unit: registers the readers and writers of the
// native format and the plain text formats with the global environment
// (each reader before its writer). The document unit must be started.
namespace verbora {

// Counted like the document unit's start-up; the last shut-down removes
// the classes again.
void VerboraFormatsStartup();
void VerboraFormatsShutdown();

} // namespace verbora
