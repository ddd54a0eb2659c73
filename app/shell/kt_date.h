#pragma once
// Date routines for German date entry, ages and school years. Dates are
// day numbers counted from 30 December 1899 with the time as fraction, the
// form the stored data and the callers use; 0 or below means "no date".
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace kesto {

using TDateTime = double;

TDateTime DateToDateTime(const QDate& date);        // 0 for an invalid date
TDateTime QDateTimeToDateTime(const QDateTime& dt); // 0 for an invalid one
QDate DateTimeToDate(TDateTime value);              // invalid when out of range
QDateTime DateTimeToQDateTime(TDateTime value);

// Today's date. Tests and the date entry fix it through SetTodayProvider.
QDate KtToday();
void SetTodayProvider(std::function<QDate()> provider); // empty: the system date
// The time of day, fixed the same way; KtNow joins it to KtToday.
QTime KtTime();
void SetTimeProvider(std::function<QTime()> provider); // empty: the system clock
QDateTime KtNow();

// The date in the pattern (platform::FormatDateTime, German names); empty
// for 0 or below. An empty pattern is the program's default pattern,
// "dd.mm.yyyy" until loading the school data sets another.
QString FormatDateOrEmpty(TDateTime date, const QString& pattern = QString());
QString DefaultDatePattern();
void SetDefaultDatePattern(const QString& pattern); // empty: "dd.mm.yyyy"
// Reads a German date ("d.m.yyyy", "d.m.yy", "d.m" in this year), an
// optional time after a blank ("h:n" or "h:n:s"), or a time alone.
bool TryStrToDateTime(const QString& text, TDateTime& value);
bool IsValidDateTime(const QString& text);
// "yyyy-mm-dd", a year alone (1 January) or a German date; 0 on failure.
TDateTime ParseDateLoose(const QString& text);

// Date entry with short forms, relative to the last date entered.
class TDateEntry {
public:
    explicit TDateEntry(const QDate& lastDate) : FLast(lastDate) {}
    // " " or "0": the last date; "+" / "-": the next / previous day in the
    // same month; "dd", "ddmm", "ddmmyy", "ddmmyyyy"; a text with "." (","
    // counts as ".") as a full date. 0 when none of these fits. A real
    // result becomes the last date.
    TDateTime ParseDateShort(const QString& text);
    QDate LastDate() const { return FLast; }

private:
    QDate FLast;
};

// The program's one date entry, starting at today.
TDateTime ParseDateShort(const QString& text);
// The date the program's date entry counts from (start-up: today).
void RememberLastDate(const QDate& date);
QDate LastEnteredDate();

QString AgeText(TDateTime birth, TDateTime reference);
QString AgeInYear(TDateTime birth, int year);
QString AddYearsText(TDateTime date, int years);
QString SchoolYearText(TDateTime date, const QString& separator);
int HalfYear(TDateTime date);

} // namespace kesto
