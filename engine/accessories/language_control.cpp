#include "engine/accessories/language_control.h"

namespace verbora {

namespace {
std::unique_ptr<TWPLocalizationInterface>& GlobalInterface() {
    static std::unique_ptr<TWPLocalizationInterface> value;
    return value;
}
} // namespace

void TWPLanguageControl::Loaded() {
    if (FLoadedDone) return;
    FLoadedDone = true;
    if (OnLoaded) OnLoaded(this);
}

TWPLocalizationInterface* WPLocalizationInterface() {
    return GlobalInterface().get();
}

std::unique_ptr<TWPLocalizationInterface>
SetWPLocalizationInterface(std::unique_ptr<TWPLocalizationInterface> value) {
    std::swap(value, GlobalInterface());
    return value;
}

bool LoadLocalizedVCLStrings() {
    return WPLocalizationInterface() != nullptr;
}

} // namespace verbora
