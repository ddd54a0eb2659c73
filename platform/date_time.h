#pragma once
// Day-number date and time as stored in documents, databases and settings:
// the whole part counts days from 1899-12-30 (day 0), the fraction is the
// time of day. Before day 0 the whole part is negative while the fraction
// still counts forward from midnight: -1.25 is 1899-12-29 06:00, and -0.5
// is 1899-12-30 12:00 (same as 0.5).
//
// Values are wall-clock times without a time zone. Conversions round to the
// millisecond; a time that rounds up to midnight moves to the next day.
// Values outside 0001-01-01 .. 9999-12-31 and non-finite ones convert to an
// invalid QDate / QTime / QDateTime; invalid Qt values convert to 0.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kesto::platform {

using TDateTime = double;

TDateTime DateToDateTime(const QDate& date);
TDateTime TimeToDateTime(const QTime& time);
// Uses the date and time fields as they stand in the value's own time spec.
TDateTime QDateTimeToDateTime(const QDateTime& value);

QDate DateTimeToDate(TDateTime value);
QTime DateTimeToTime(TDateTime value);
// A local-time QDateTime with the value's date and time fields.
QDateTime DateTimeToQDateTime(TDateTime value);
// A local-time QDateTime showing these date and time fields. A time in the
// hour skipped when summer time starts has no local time of its own: it
// becomes the time the clock shows after the change (02:30 -> 03:30).
// Invalid only for an invalid date or time.
QDateTime LocalDateTime(const QDate& date, const QTime& time);

// The wall clock as a day number (local date and time). Tests and callers
// that need a fixed moment put a ManualDateTimeClock in place.
TDateTime NowDateTime();

// While alive, NowDateTime() answers this clock's value. Clocks nest; the
// previous one comes back when the newer one is destroyed. GUI thread only.
class ManualDateTimeClock {
public:
    explicit ManualDateTimeClock(TDateTime now);
    ~ManualDateTimeClock();
    ManualDateTimeClock(const ManualDateTimeClock&) = delete;
    ManualDateTimeClock& operator=(const ManualDateTimeClock&) = delete;

    TDateTime Now() const { return FNow; }
    void Set(TDateTime now) { FNow = now; }

private:
    TDateTime FNow;
    ManualDateTimeClock* FPrevious;
};

// A day number in a date-time pattern with the German names of the
// program's format settings: d dd ddd dddd, m mm mmm mmmm, yy yyyy, h hh,
// n nn (minutes; m or mm right after h also means minutes), s ss, z zzz,
// quoted text in "" or '', "/" the date and ":" the time separator; every
// other character as it stands. Empty for a value that names no day.
QString FormatDateTime(const QString& pattern, TDateTime value);

} // namespace kesto::platform
