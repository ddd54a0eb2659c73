#pragma once
// Where the spell checker finds its dictionaries and keeps the user's own
// files. The main window fills it for the program's variant and the user.
#include <QString>
#include <QStringList>

namespace kesto::platform {

// The system's Hunspell dictionaries, the last folder searched.
inline const QString kSystemDictionaryFolder = QStringLiteral("/usr/share/hunspell/");

struct TKtSpellConfig {
    // The options of the checker (an INI file of our own).
    QString ConfigFile;
    // The automatic-correction pairs of the user.
    QString LearningDictionary;
    // Searched in this order for the main dictionary, the system's last.
    QStringList DictionaryFolders;
    // Base names of Hunspell dictionaries ("de_DE": de_DE.aff, de_DE.dic).
    QStringList MainDictionaries;
    // The user's word lists; a bare name lives beside the learning
    // dictionary.
    QStringList CustomDictionaries;
    // Live spelling until the configuration file says otherwise.
    bool LiveSpelling = true;
};

} // namespace kesto::platform
