/*
 * Fills the German month and day names into one settings object that is built on first use and
 * then shared read-only.
 */
#include "platform/format_settings.h"

namespace kesto::platform {

namespace {
TGermanFormatSettings Make() {
    TGermanFormatSettings s;
    s.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                         "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    // Sunday has to stay first, because FormatDateTime indexes both day lists with Sunday as 0.
    s.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    s.LongDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                      "Donnerstag", "Freitag", "Samstag"};
    return s;
}
} // namespace

const TGermanFormatSettings& GermanFormatSettings() {
    static const TGermanFormatSettings settings = Make();
    return settings;
}

} // namespace kesto::platform
