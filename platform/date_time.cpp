#include "platform/date_time.h"

#include "platform/numbers.h"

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
    const double whole = std::trunc(value);
    day = int64_t(whole);
    // The fraction is the time of day also below day 0.
    ms = RoundHalfEven(std::fabs(value - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    return day >= kMinDay && day <= kMaxDay;
}

TDateTime Join(int64_t day, int64_t ms) {
    const double fraction = double(ms) / double(kMsPerDay);
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

} // namespace

TDateTime DateToDateTime(const QDate& date) {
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
    return QDateTime(date, time, Qt::UTC).addSecs(-before).toLocalTime();
}

} // namespace kesto::platform
