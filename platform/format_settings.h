#pragma once
// The German format settings the program uses for dates and numbers typed
// or shown to the user. Built once, never taken from the machine's locale.
#include <QString>
#include <QStringList>

namespace kesto::platform {

struct TGermanFormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QStringList ShortMonthNames; // 12, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // 7, Sunday first (as the date formatter counts)
    QStringList LongDayNames;
    // Two-digit years lie within this many years before today's year ... and
    // the rest of the century after it.
    int TwoDigitYearCenturyWindow = 50;
};

// The one settings object of the program.
const TGermanFormatSettings& GermanFormatSettings();

} // namespace kesto::platform
