// Reads any text as a band's and a band variable's text forms. What a band
// writes after reading must read back to the same text (the written form
// is the settled one), and the variables' list must keep its count.
#include "engine/merge/report_band.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TWPBand band;
    band.SetAsString(text);
    band.SetExtraAsString(text);
    const QString settled = band.GetAsString();
    const QString vars = band.GetExtraAsString();
    TWPBand again;
    again.SetAsString(settled);
    again.SetExtraAsString(vars);
    if (again.GetAsString() != settled) std::abort();
    if (again.VarCount() != band.VarCount()) std::abort();
    if (again.GetExtraAsString() != vars) std::abort();
    TWPBandVar v;
    v.SetAsString(text);
    (void)v.Text();
    return 0;
}
