#include "app/school/school_units.h"

#include "app/school/text_modules.h"
#include "app/shell/app_units.h"
#include "app/shell/data_module.h"

namespace kesto {

void RegisterSchoolUnits() {
    TKtUnitEntries& e = KtUnitEntries();
    e.TextbausteineStartup = [] { TextbausteineStartup(); };
    e.TextbausteineShutdown = [] { TextbausteineShutdown(); };
    SetTextModuleSetup([] {
        if (TKtTextbausteine* store = KtTextbausteine()) store->Setup();
    });
}

} // namespace kesto
