#include "app/shell/kt_sound.h"

#include <QFile>

#include <atomic>

namespace kesto {

namespace {
std::atomic<bool> g_soundEnabled{true};
}

bool SoundEnabled() {
    return g_soundEnabled.load();
}
void SetSoundEnabled(bool on) {
    g_soundEnabled.store(on);
}

bool PlayWaveResource(const QString& name, bool loop) {
    (void)loop;
    if (!SoundEnabled() || name.isEmpty()) return false;
    if (!QFile::exists(QStringLiteral(":/WAVE/") + name)) return false;
    // Playback needs an audio output the program does not link yet; the
    // first WAVE resource that ships brings it along. Until then the caller
    // falls back to the system beep.
    return false;
}

} // namespace kesto
