// Reads hostile input as the short-code text of a character attribute
// interface. Whatever is read must write back as P-codes that read to the
// same record again.
#include "engine/model/char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TWPRTFProps props;
    TWPStoredCharAttrInterface attr(&props);
    if (flags & 4) attr.SetFontSize(12);
    attr.ASetWPSS(text, flags & 1, flags & 2);
    (void)attr.AGetWPSS(false, true);
    (void)attr.AGetWPSS(false, false);
    (void)attr.AGetWPSSNoCharSheets(true);

    const QByteArray pcodes = attr.AGetWPSS(true, false);
    TWPStoredCharAttrInterface again(&props);
    again.ASetWPSS(pcodes, false, false);
    TWPCharAttr a, b;
    attr.GetCA(a);
    again.GetCA(b);
    // Zero values are not written back as they are skipped on reading.
    for (int code = 1; code <= WPCharAttrCodeCount; ++code)
        if (a.HasCode(code) && a.Value(code) != 0 &&
            (!b.HasCode(code) || b.Value(code) != a.Value(code)))
            std::abort();
    return 0;
}
