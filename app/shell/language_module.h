#pragma once
// TDataWPLanguage: the language module. It holds the engine's
// localisation store with its stored settings (not active, no automatic
// loading or saving, language "EN") and the program's engine texts; making
// the module loads the store, whose loaded event makes it the engine-wide
// localiser, sets the user-interface language to German, lets the engine
// load its texts and sets entry fields to centimetres.
#include "engine/accessories/language_control.h"

namespace kesto {

class TDataWPLanguage {
public:
    TDataWPLanguage();
    ~TDataWPLanguage(); // DataModuleDestroy
    TDataWPLanguage(const TDataWPLanguage&) = delete;
    TDataWPLanguage& operator=(const TDataWPLanguage&) = delete;

    verbora::TWPLanguageControl WPLanguageControl1;

    void WPLanguageControl1Loaded(verbora::TWPLanguageControl* Sender);
};

} // namespace kesto
