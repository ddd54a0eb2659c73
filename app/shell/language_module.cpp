#include "app/shell/language_module.h"

#include "engine/model/edit_units.h"
#include "engine/model/wp_messages.h"

namespace kesto {

using namespace verbora;

namespace {
// The engine's messages that reach the user of this German program; the
// engine itself keeps its English texts for other hosts.
const QString kTextNotFound = QStringLiteral("Text nicht gefunden");
const QString kTextFoundAndReplaced = QStringLiteral("Text %d-mal gefunden und ersetzt!");

void UseGermanEngineMessages() {
    // Only where nothing localised the message before.
    if (GetEngineMessage(meTextNotFound) == DefaultEngineMessage(meTextNotFound))
        SetEngineMessage(meTextNotFound, kTextNotFound);
    if (GetEngineMessage(meTextFoundAndReplaced) == DefaultEngineMessage(meTextFoundAndReplaced))
        SetEngineMessage(meTextFoundAndReplaced, kTextFoundAndReplaced);
}
} // namespace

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
    UseGermanEngineMessages();
    SetDefaultDialogUnit(euCm);
}

} // namespace kesto
