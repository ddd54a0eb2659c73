#include "engine/document/environment.h"

#include <algorithm>

namespace verbora {

void TVerboraBasicEnviroment::UnRegisterWPObject(const QString& className) {
    std::erase_if(FWPObjectList,
                  [&](const TVerboraClassEntry& e) { return e.ClassName == className; });
}

bool TVerboraBasicEnviroment::HasWPObject(const QString& className) const {
    return std::any_of(FWPObjectList.begin(), FWPObjectList.end(),
                       [&](const TVerboraClassEntry& e) { return e.ClassName == className; });
}

} // namespace verbora
