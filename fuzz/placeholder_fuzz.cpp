// Feeds text (the input's bytes as UTF-16) to the text-module expansion
// over the default pupil and school objects. The expansion must end, a
// formatted block must pass unchanged, no CR may remain, and the
// alternatives step must agree with the plain loop that starts again at the
// start of the text after every replacement.
#include "app/school/text_module_alternatives_reference.h"
#include "app/school/text_module_lookup.h"
#include "app/school/text_modules.h"
#include "app/shell/kt_date.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kesto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        SetTodayProvider([] { return QDate(2026, 12, 12); });
        return true;
    }();
    (void)once;
    if (size > 8192) return 0;
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const QString out = TKtTextbausteine::TrimTBString(text);
    if (IsFormattedTextBlock(text)) {
        if (out != text) std::abort();
        return 0;
    }
    if (out.contains(u'\r')) std::abort();
    for (bool male : {true, false}) {
        const QString sex = male ? QStringLiteral("m") : QStringLiteral("w");
        if (ReplaceAlternatives(text, sex) != RestartingAlternatives(text, male)) std::abort();
    }
    return 0;
}
