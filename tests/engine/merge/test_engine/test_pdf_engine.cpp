// Small stand-ins of the PDF engine library for the binding's tests, built
// from this one source with defines:
//   TEST_VERSION   how many version probes answer true (3: none, 4..7)
//   TEST_UNICODE   the Unicode probe answers true
//   TEST_NO_ACTION WPPDF_Do is exported instead of WPPDF_Action
//   TEST_NO_FINALIZE  a required entry point is missing
// A document is a small record; actions answer 0, unknown ones -1.
#include "platform/pdfengine/wppdf.h"

#include <cstdlib>

namespace {
struct Env {
    WPPDF_Callback callback;
    void* user;
};

int32_t DoAction(void* env, int32_t id, intptr_t, void*) {
    if (!env) return -1;
    if (id >= WPPDF_ACT_STARTDOC && id <= WPPDF_ACT_CLOSE) return 0;
    return -1;
}
} // namespace

extern "C" {

WPPDF_EXPORT void* WPPDF_Initialize(int32_t, int32_t, int32_t, int32_t, WPPDF_Callback callback,
                                    void* user) {
    return new Env{callback, user};
}

#ifndef TEST_NO_FINALIZE
WPPDF_EXPORT void WPPDF_Finalize(void* env) {
    delete static_cast<Env*>(env);
}
#endif

WPPDF_EXPORT int32_t WPPDF_SetIProp(void* env, int32_t id, int32_t) {
    if (!env) {
        if (id >= WPPDF_PROBE_VERSION4 && id <= WPPDF_PROBE_VERSION7)
            return id - WPPDF_PROBE_VERSION4 + 4 <= TEST_VERSION ? 1 : 0;
#ifdef TEST_UNICODE
        if (id == WPPDF_PROBE_UNICODE) return 1;
#endif
        return 0;
    }
    return 1;
}

WPPDF_EXPORT void WPPDF_SetSProp(void*, int32_t, const char*) {}
WPPDF_EXPORT void WPPDF_SetSPropW(void*, int32_t, const char16_t*) {}

#ifdef TEST_NO_ACTION
WPPDF_EXPORT int32_t WPPDF_Do(void* env, int32_t id, intptr_t value, void* data) {
    return DoAction(env, id, value, data);
}
#else
WPPDF_EXPORT int32_t WPPDF_Action(void* env, int32_t id, intptr_t value, void* data) {
    return DoAction(env, id, value, data);
}
#endif

WPPDF_EXPORT void WPPDF_InitializePage(void*, int32_t, const void*) {}
WPPDF_EXPORT void _WPPDF_VRBEXEC(void) {}
}
