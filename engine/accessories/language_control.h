#pragma once
// The engine's localisation store as far as it is built: it holds its
// stored settings and the global language, fires its loaded event once
// when its owner has made it, and stands behind the engine's global
// localisation interface. It holds no strings yet, so loading the engine's
// localisable texts changes nothing.
#include "engine/model/edit_units.h"

#include <QString>

#include <functional>
#include <memory>

namespace verbora {

class TWPLanguageControl {
public:
    bool Active = false;
    bool AutoLoadStrings = false;
    bool AutoSaveStrings = false;

    const QString& GlobalLanguage() const { return FGlobalLanguage; }
    // The stored value; SetGlobalLanguage changes the language of the run.
    void SetStoredLanguage(const QString& code) { FGlobalLanguage = code; }
    void SetGlobalLanguage(const QString& code) { FGlobalLanguage = code; }

    // Fired by Loaded, once.
    std::function<void(TWPLanguageControl* Sender)> OnLoaded;
    // The owner has made the store and set its stored values.
    void Loaded();

private:
    QString FGlobalLanguage = QStringLiteral("EN");
    bool FLoadedDone = false;
};

// What the engine asks of the localisation: the adapter to one store.
class TWPLocalizationInterface {
public:
    explicit TWPLocalizationInterface(TWPLanguageControl* control) : FControl(control) {}
    TWPLanguageControl* Control() const { return FControl; }
    QString Language() const { return FControl ? FControl->GlobalLanguage() : QString(); }

private:
    TWPLanguageControl* FControl;
};

// The engine's global localisation interface; nullptr when none is set.
TWPLocalizationInterface* WPLocalizationInterface();
// Installs (nullptr: removes) the global interface, handing back the old one.
std::unique_ptr<TWPLocalizationInterface>
SetWPLocalizationInterface(std::unique_ptr<TWPLocalizationInterface> value);

// Loads the engine's localisable texts from the store behind the global
// interface; false when there is none. The store holds no texts yet.
bool LoadLocalizedVCLStrings();

} // namespace verbora
