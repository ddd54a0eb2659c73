/*
 * Converts between Qt date and time values and day numbers, keeps a replaceable wall clock and
 * formats day numbers by a pattern. Conversions from a day number all go through Split, which
 * rounds to the millisecond and checks the range, while Join puts a day and its time of day back
 * together. FormatDateTime takes its fields from those conversions and walks the pattern once from
 * left to right. The clock override is one process-wide pointer that ManualDateTimeClock objects
 * set and restore, and NowDateTime asks it first.
 */
#include "platform/date_time.h"

#include "platform/format_settings.h"
#include "platform/numbers.h"

#include <QList>

#include <cmath>
#include <cstdint>

namespace kesto::platform {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMinDay = -693593; // 0001-01-01
constexpr int64_t kMaxDay = 2958465; // 9999-12-31

QDate Epoch() {
    return QDate(1899, 12, 30);
}

// Splits a day number into whole days (counted from day 0) and milliseconds
// since midnight. False for values that name no day in the supported range.
bool Split(TDateTime value, int64_t& day, int64_t& ms) {
    // Below day 0 the time of day makes the value more negative: 0001-01-01
    // at noon is -693593.5.
    if (!std::isfinite(value) || value <= double(kMinDay - 1) || value >= double(kMaxDay + 1))
        return false;
    // Truncation goes toward zero, so -1.25 gives day -1 and the fraction 0.25, which is 21600000
    // ms or 06:00; rounding down would give day -2.
    const double whole = std::trunc(value);
    day = int64_t(whole);
    // The fraction is the time of day also below day 0.
    ms = RoundHalfEven(std::fabs(value - whole) * double(kMsPerDay));
    // Rounding can reach a full day: 1.999999999 gives 86400000 ms, which becomes day 2 at
    // midnight. Adding one is right below day 0 too, since time runs forward there as well.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    // Checked again because the carry can push a value just below the upper limit onto the day
    // after 9999-12-31.
    return day >= kMinDay && day <= kMaxDay;
}

// The inverse of Split: below day 0 the fraction is subtracted, so day -1 with 21600000 ms gives
// -1.25 and not -0.75.
TDateTime Join(int64_t day, int64_t ms) {
    const double fraction = double(ms) / double(kMsPerDay);
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

} // namespace

TDateTime DateToDateTime(const QDate& date) {
    // The 0 for an invalid date is also the number of 1899-12-30, so a caller that must tell them
    // apart has to check validity first.
    if (!date.isValid()) return 0;
    return double(Epoch().daysTo(date));
}

TDateTime TimeToDateTime(const QTime& time) {
    if (!time.isValid()) return 0;
    return Join(0, time.msecsSinceStartOfDay());
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
    if (!value.isValid()) return 0;
    return Join(Epoch().daysTo(value.date()), value.time().msecsSinceStartOfDay());
}

QDate DateTimeToDate(TDateTime value) {
    int64_t day = 0;
    int64_t ms = 0;
    if (!Split(value, day, ms)) return {};
    return Epoch().addDays(day);
}

QTime DateTimeToTime(TDateTime value) {
    int64_t day = 0;
    int64_t ms = 0;
    if (!Split(value, day, ms)) return {};
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    int64_t day = 0;
    int64_t ms = 0;
    if (!Split(value, day, ms)) return {};
    return LocalDateTime(Epoch().addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime LocalDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) return {};
    QDateTime local(date, time);
    if (local.isValid()) return local;
    // In the skipped hour: the same clock time under the offset in force
    // before the change, seen on the local clock.
    const int before = QDateTime(date.addDays(-1), time).offsetFromUtc();
    // With an offset of +3600 before the change, 02:30 is taken as 01:30 UTC, which the local
    // clock shows as 03:30 under the new offset of +7200.
    return QDateTime(date, time, Qt::UTC).addSecs(-before).toLocalTime();
}

namespace {
// Returns a reference to the pointer, so the clock's constructor and destructor can assign through
// it.
ManualDateTimeClock*& CurrentWallClock() {
    static ManualDateTimeClock* clock = nullptr;
    return clock;
}
} // namespace

TDateTime NowDateTime() {
    if (const ManualDateTimeClock* c = CurrentWallClock()) return c->Now();
    // Date and time come from a single reading, so midnight cannot fall between them.
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTimeToDateTime(now);
}

ManualDateTimeClock::ManualDateTimeClock(TDateTime now) : FNow(now), FPrevious(CurrentWallClock()) {
    CurrentWallClock() = this;
}

ManualDateTimeClock::~ManualDateTimeClock() {
    // Clocks have to be destroyed in the reverse order of their creation, otherwise this puts back
    // a pointer to a clock that is already gone.
    CurrentWallClock() = FPrevious;
}

QString FormatDateTime(const QString& pattern, TDateTime value) {
    const TGermanFormatSettings& fs = GermanFormatSettings();
    // The day number splits on its fields, never through a local time,
    // which does not exist for the hour skipped when summer time starts.
    const QDate d = DateTimeToDate(value);
    const QTime t = DateTimeToTime(value);
    if (!d.isValid() || !t.isValid()) return {};
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0, matching the name
    // lists.
    const int dow = d.dayOfWeek() % 7; // Sunday 0
    QString out;
    // Decides whether m means minutes or month. Separators and literal text leave it set, so the
    // mm in "hh:mm" gives minutes, while d, m and y clear it.
    bool lastWasHour = false;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    // Length of the run of one letter from the current position, in either case; it does not move
    // the position.
    auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && pattern[k].toLower() == c)
            ++k;
        return k - i;
    };
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
    while (i < n) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype close = pattern.indexOf(c, i + 1);
            // A quote without its partner runs to the end of the pattern.
            const qsizetype end = close < 0 ? n : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        qsizetype len = 1;
        if (lc == u'd') {
            len = run(u'd');
            if (len == 1)
                out += QString::number(d.day());
            else if (len == 2)
                out += pad(d.day(), 2);
            else if (len == 3)
                out += fs.ShortDayNames[dow];
            else {
                out += fs.LongDayNames[dow];
                // At most four letters are consumed, so a fifth d starts a new field.
                len = std::min<qsizetype>(len, 4);
            }
            lastWasHour = false;
        } else if (lc == u'm') {
            len = run(u'm');
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (len == 1)
                out += QString::number(d.month());
            else if (len == 2)
                out += pad(d.month(), 2);
            else if (len == 3)
                out += fs.ShortMonthNames[d.month() - 1];
            else {
                out += fs.LongMonthNames[d.month() - 1];
                len = std::min<qsizetype>(len, 4);
            }
            lastWasHour = false;
        } else if (lc == u'y') {
            len = run(u'y');
            out += len <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
        } else if (lc == u'h') {
            len = std::min<qsizetype>(run(u'h'), 2);
            out += len == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            lastWasHour = true;
        } else if (lc == u'n') {
            len = std::min<qsizetype>(run(u'n'), 2);
            out += len == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
        } else if (lc == u's') {
            len = std::min<qsizetype>(run(u's'), 2);
            out += len == 1 ? QString::number(t.second()) : pad(t.second(), 2);
        } else if (lc == u'z') {
            len = run(u'z') >= 3 ? 3 : 1;
            out += len == 3 ? pad(t.msec(), 3) : QString::number(t.msec());
        } else if (c == u'/') {
            out += fs.DateSeparator;
        } else if (c == u':') {
            out += fs.TimeSeparator;
        } else {
            out += c;
        }
        // Each branch above sets len to the pattern characters it used; it stays 1 for separators
        // and literals, so the loop always advances.
        i += len;
    }
    return out;
}

} // namespace kesto::platform
