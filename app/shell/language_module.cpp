#include "app/shell/language_module.h"

#include "engine/model/wp_messages.h"

namespace kesto {

using namespace verbora;

TDataWPLanguage::TDataWPLanguage() {
    WPLanguageControl1.Active = false;
    WPLanguageControl1.AutoLoadStrings = false;
    WPLanguageControl1.AutoSaveStrings = false;
    WPLanguageControl1.SetStoredLanguage(QStringLiteral("EN"));
    WPLanguageControl1.OnLoaded = [this](TWPLanguageControl* sender) {
        WPLanguageControl1Loaded(sender);
    };
    WPLanguageControl1.Loaded();
}

TDataWPLanguage::~TDataWPLanguage() {
    if (WPLocalizationInterface()) SetWPLocalizationInterface(nullptr);
}

void TDataWPLanguage::WPLanguageControl1Loaded(TWPLanguageControl*) {
    SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(&WPLanguageControl1));
    WPLanguageControl1.SetGlobalLanguage(QStringLiteral("DE"));
    NotifyLanguageLoaded();
    LoadLocalizedVCLStrings();
    SetGlobalValueUnit(euCm);
}

} // namespace kesto
