#include "engine/merge/merge_field_command.h"

namespace verbora {

TWPMergeFieldCommandHook& MergeFieldCommandHook() {
    static TWPMergeFieldCommandHook hook;
    return hook;
}

} // namespace verbora
