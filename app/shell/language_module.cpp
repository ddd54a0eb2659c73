#include "app/shell/language_module.h"

#include "engine/model/edit_units.h"
#include "engine/model/wp_messages.h"

#include <QFile>

namespace kesto {

using namespace verbora;

namespace {
// The engine's texts of the program: German, with one English form.
const QString kLanguageData = QStringLiteral(":/localisation/engine_texts.xml");
} // namespace

TDataWPLanguage::TDataWPLanguage() {
    WPLanguageControl1.SetActive(false);
    WPLanguageControl1.SetAutoLoadStrings(false);
    WPLanguageControl1.SetAutoSaveStrings(false);
    WPLanguageControl1.SetGlobalLanguage(QStringLiteral("EN"));
    WPLanguageControl1.OnLoaded = [this](TWPCustomXMLInterface*) {
        WPLanguageControl1Loaded(&WPLanguageControl1);
    };
    // The stored texts are read as the module is made; unreadable data
    // leaves the engine's built-in texts.
    QFile data(kLanguageData);
    if (data.open(QIODevice::ReadOnly))
        WPLanguageControl1.LoadFromStream(&data);
    else
        WPLanguageControl1.LoadFromString(QByteArray());
    WPLanguageControl1.Loaded();
}

TDataWPLanguage::~TDataWPLanguage() {
    if (WPLocalizationInterface()) SetWPLocalizationInterface(nullptr);
}

void TDataWPLanguage::WPLanguageControl1Loaded(TWPLanguageControl*) {
    SetWPLocalizationInterface(std::make_unique<TWPLocalizationInterface>(WPLanguageControl1));
    WPLanguageControl1.SetGlobalLanguage(QStringLiteral("DE"));
    NotifyLanguageLoaded();
    LoadLocalizedVCLStrings();
    SetDefaultDialogUnit(euCm);
}

} // namespace kesto
