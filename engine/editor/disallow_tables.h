#pragma once
// The second extended edit option by which an editor asks for no table
// commands: its toolbar then builds no buttons that make or change tables.
// It extends TWPEditOptionsEx2s by the value after its last enumerator, so
// that the widely included engine header keeps its contents; the value
// belongs there when that header changes next.
#include "engine/document/engine_basis.h"

namespace verbora {

inline constexpr TWPEditOptionsEx2s wpDisallowTables =
    TWPEditOptionsEx2s(int(wpSaveToFileCreatesBackupfile) + 1);

} // namespace verbora
