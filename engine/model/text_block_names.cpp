/*
 * Keeps one table of names for the whole program, filled from the Latin-1 defaults when it is
 * first asked for. Reading and replacing a name both go through the same accessor. A reset only
 * clears the filled flag, so the defaults return at the next access.
 */
#include "engine/model/text_block_names.h"

#include <array>

namespace verbora {

namespace {
constexpr const char* kDefaultKindNames[kTextBlockKindNameCount] = {
    "Body", "Header", "Footer", "Unused", "LoadedBody", "Deleted", "OwnerSelected",
};

struct KindNames {
    std::array<QString, kTextBlockKindNameCount> names;
    bool filled = false;
};

KindNames& Names() {
    static KindNames table;
    if (!table.filled) {
        for (int i = 0; i < kTextBlockKindNameCount; ++i)
            table.names[size_t(i)] = QString::fromLatin1(kDefaultKindNames[i]);
        table.filled = true;
    }
    return table;
}
} // namespace

QString GetTextBlockKindName(int kind) {
    if (kind < 0 || kind >= kTextBlockKindNameCount) return QString();
    return Names().names[size_t(kind)];
}

void SetTextBlockKindName(int kind, const QString& text) {
    if (kind < 0 || kind >= kTextBlockKindNameCount) return;
    Names().names[size_t(kind)] = text;
}

void ResetTextBlockKindNames() {
    Names().filled = false;
}

} // namespace verbora
