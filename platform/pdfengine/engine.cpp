// The C entry points. Nothing thrown may leave the library: every entry
// point catches and reports failure the C way.
#include "platform/pdfengine/pdf_document.h"
#include "platform/pdfengine/pdf_util.h"
#include "platform/pdfengine/wppdf.h"

#include <new>

using kesto::pdfengine::Document;

namespace {

Document* Doc(void* env) {
    return static_cast<Document*>(env);
}

bool IsProbe(int32_t id) {
    return id >= WPPDF_PROBE_VERSION4 && id <= WPPDF_PROBE_UNICODE;
}

} // namespace

extern "C" {

void* WPPDF_Initialize(int32_t, int32_t, int32_t, int32_t, WPPDF_Callback callback, void* user) {
    try {
        return new Document(callback, user);
    } catch (...) {
        return nullptr;
    }
}

void WPPDF_Finalize(void* env) {
    delete Doc(env);
}

int32_t WPPDF_SetIProp(void* env, int32_t id, int32_t value) {
    // Probes come without an environment: this library is of version 7
    // and takes UTF-16 strings.
    if (!env) return IsProbe(id) ? 1 : 0;
    try {
        return Doc(env)->setIProp(id, value);
    } catch (...) {
        return 0;
    }
}

void WPPDF_SetSProp(void* env, int32_t id, const char* value) {
    if (!env) return;
    try {
        Doc(env)->setSProp(id, value ? kesto::pdfengine::Latin1ToUtf16(value) : std::u16string());
    } catch (...) {
    }
}

void WPPDF_SetSPropW(void* env, int32_t id, const char16_t* value) {
    if (!env) return;
    try {
        Doc(env)->setSProp(id, value ? std::u16string(value) : std::u16string());
    } catch (...) {
    }
}

int32_t WPPDF_Action(void* env, int32_t id, intptr_t value, void* data) {
    if (!env) return -1;
    try {
        return Doc(env)->action(id, value, data);
    } catch (const std::bad_alloc&) {
        Doc(env)->report(WPPDF_ERR_WRITE, "Out of memory");
        return -1;
    } catch (...) {
        return -1;
    }
}

void WPPDF_InitializePage(void* env, int32_t, const void* initRec) {
    if (!env) return;
    try {
        Doc(env)->initializePage(static_cast<const TWPPDF_InitRec*>(initRec));
    } catch (...) {
    }
}

void _WPPDF_VRBEXEC(void) {}

} // extern "C"
