#pragma once
// Sounds of the message routines.
#include <QString>

namespace kesto {

// Whether sounds are played at all (on from the start).
bool SoundEnabled();
void SetSoundEnabled(bool on);

// Plays the program's WAVE resource of that name (":/WAVE/<name>").
// Returns false, doing nothing, when sounds are off or no such resource
// exists. The program ships no WAVE resources, so callers that pass a name
// hear nothing, exactly as before.
bool PlayWaveResource(const QString& name, bool loop = false);

} // namespace kesto
