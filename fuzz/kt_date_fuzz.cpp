// Feeds typed text to the date parsers of the application: the German
// date and time reader, the loose reader of stored dates and the short
// forms of the date entry. Each line of the input is one entry, in order,
// so that the date entry's memory of the last date is exercised too.
// The program runs in Germany: the local time zone is Europe/Berlin, with
// its summer time changes. A date read and written with the full pattern
// must read back to the same text.
#include "app/shell/kt_date.h"
#include "platform/date_time.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

using namespace kesto;

namespace {

const QString kFullPattern = QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz");

bool Plausible(TDateTime v) {
    // Years 1 to 9999 lie within about 3 million days of the epoch.
    return std::isfinite(v) && std::fabs(v) < 3.0e6;
}

void Entry(const QString& text, TDateEntry& entry) {
    TDateTime value = 0;
    if (TryStrToDateTime(text, value)) {
        if (!Plausible(value)) std::abort();
        const QString written = platform::FormatDateTime(kFullPattern, value);
        if (written.isEmpty()) std::abort();
        TDateTime again = 0;
        if (!TryStrToDateTime(written, again)) std::abort();
        if (platform::FormatDateTime(kFullPattern, again) != written) std::abort();
        if (!IsValidDateTime(text)) std::abort();
        // A date with a time is the day number plus the time of day (minus
        // it before the epoch, where the fraction counts the other way).
        const QString t = text.trimmed();
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        TDateTime day = 0, time = 0;
        if (blank > 0 && TryStrToDateTime(t.left(blank), day) &&
            TryStrToDateTime(t.mid(blank + 1), time)) {
            const TDateTime sum = day >= 0 ? day + time : day - time;
            if (std::fabs(value - sum) > 1e-6) std::abort();
        }
    }

    const TDateTime loose = ParseDateLoose(text);
    if (!Plausible(loose)) std::abort();
    if (loose > 0 && !DateTimeToDate(loose).isValid()) std::abort();

    const TDateTime shortForm = entry.ParseDateShort(text);
    if (!Plausible(shortForm)) std::abort();
    if (!entry.LastDate().isValid()) std::abort();
    if (shortForm > 10 && entry.LastDate() != DateTimeToDate(shortForm)) std::abort();

    if (!Plausible(ParseDateShort(text))) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // A fixed today, so that two-digit years and dates without a year
        // read the same in every run.
        SetTodayProvider([] { return QDate(2024, 3, 15); });
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TDateEntry entry(QDate(2024, 3, 31));
    for (const QString& line : input.split(QLatin1Char('\n')))
        Entry(line, entry);
    return 0;
}
