// The text-module stream file reader: every module of any input is handed
// on without a crash, a hang or memory beyond the input's size.
#include "app/school/tbs_stream.h"
#include "app/school/text_modules.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype total = 0;
    try {
        kesto::ReadTbsFile(bytes, [&](const kesto::TKtTextbaustein& m) {
            total += m.Code.size() + m.Text.size() + m.Bereich.size();
        });
    } catch (const kesto::ETbsReadError&) {
    }
    return total < 0;
}
