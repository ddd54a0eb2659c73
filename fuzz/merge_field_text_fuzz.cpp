// Splits any text as a merge field's text, with a blank ending the name
// and without, with and without a switch list. Every part must be a piece
// of the input (nothing read beyond it), and splitting must give the same
// answer twice.
#include "engine/merge/report_fields.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool blankEndsName : {false, true}) {
        QString name, formula, display;
        QStringList switches;
        const uint8_t r =
            ParseMergeFieldText(blankEndsName, text, name, &switches, formula, display);
        if (r & ~uint8_t(1 | 4 | 8 | 16)) std::abort();
        for (const QString& part : QStringList{name, formula, display} + switches)
            if (!text.contains(part)) std::abort();
        QString name2, formula2, display2;
        const uint8_t r2 =
            ParseMergeFieldText(blankEndsName, text, name2, nullptr, formula2, display2);
        if (name2 != name || formula2 != formula || display2 != display) std::abort();
        if ((r2 & (1 | 16)) != (r & (1 | 16))) std::abort();
    }
    return 0;
}
