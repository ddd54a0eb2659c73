// The PDF engine library's page-stream reader and the comment records in
// it: the input is one page stream, drawn on a page of a document written
// to memory, as the export does, and once more with the settings PDF/A
// does not allow.
#include "platform/pdfengine/wppdf.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One document of the page, written to memory.
void Write(const uint8_t* data, size_t size, int32_t pdfA, bool thumbnails, int32_t fontMode,
           int32_t encryption) {
    void* env = WPPDF_Initialize(0, 0, 0, 1, nullptr, nullptr);
    if (!env) return;
    WPPDF_SetIProp(env, WPPDF_IPROP_PDFAMODE, pdfA);
    WPPDF_SetIProp(env, WPPDF_IPROP_THUMBNAILS, thumbnails ? 1 : 0);
    WPPDF_SetIProp(env, WPPDF_IPROP_FONTMODE, fontMode);
    WPPDF_SetIProp(env, WPPDF_IPROP_ENCRYPTION, encryption);
    WPPDF_SetSProp(env, WPPDF_SPROP_USERPASSWORD, "lehrer");
    WPPDF_Action(env, WPPDF_ACT_STARTDOC, 0, nullptr);
    TWPPDF_InitRec init{};
    init.pagew = 794;
    init.pageh = 1123;
    init.xres = init.yres = 96;
    WPPDF_InitializePage(env, 0, &init);
    WPPDF_Action(env, WPPDF_ACT_STARTPAGE, 0, nullptr);
    WPPDF_PageStream stream{data, int64_t(size)};
    WPPDF_Action(env, WPPDF_ACT_DRAWPAGE, reinterpret_cast<intptr_t>(&stream), nullptr);
    WPPDF_Action(env, WPPDF_ACT_ENDPAGE, 0, nullptr);
    WPPDF_Action(env, WPPDF_ACT_ENDDOC, 0, nullptr);
    const int32_t n = WPPDF_Action(env, WPPDF_ACT_MEMORY, 0, nullptr);
    if (n > 0) {
        std::vector<char> out(static_cast<size_t>(n));
        WPPDF_Action(env, WPPDF_ACT_MEMORY, n, out.data());
    }
    WPPDF_Action(env, WPPDF_ACT_CLOSE, 0, nullptr);
    WPPDF_Finalize(env);
}

} // namespace

// The page as the program writes it (tagged PDF/A, CID-keyed fonts), and
// with everything PDF/A leaves out: simple fonts, a thumbnail, encryption.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Write(data, size, 1, false, 7, 0);
    Write(data, size, 0, true, 0, 0x1FF);
    return 0;
}
