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

} // namespace kesto::platform
