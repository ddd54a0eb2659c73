// Splits arbitrary selection-text sources into their entries: unbalanced
// quotes, endless commas and blanks. The split ends, no entry is longer
// than the source, and plain lists without quotes or blanks split exactly
// at their commas.
#include "app/shell/choice_list.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every entry is an allocation: 200,000 bytes of "a," took 2.5 s under
    // the sanitizers on a busy machine. Half of that keeps a run near one
    // second and still takes the committed 100,000 commas.
    if (size > 100000) return 0;
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = kesto::SplitChoiceList(source);
    qsizetype total = 0;
    for (const QString& e : entries) {
        if (e.size() > source.size()) std::abort();
        total += e.size();
    }
    if (total > source.size()) std::abort();
    bool plain = !source.isEmpty();
    for (QChar c : source)
        if (c == u'"' || c.unicode() <= 32) plain = false;
    if (plain && entries != source.split(u',')) std::abort();
    return 0;
}
