#include "platform/clock.h"
#include "platform/date_time.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace kesto::platform;

TEST(DateTime, DayNumbersToDatesAndBack) {
    struct Case {
        double value;
        QDate date;
        QTime time;
    } cases[] = {
        {0, {1899, 12, 30}, {0, 0}},
        {1, {1899, 12, 31}, {0, 0}},
        {2, {1900, 1, 1}, {0, 0}},
        {-1, {1899, 12, 29}, {0, 0}},
        {1.5, {1899, 12, 31}, {12, 0}},
        {-1.25, {1899, 12, 29}, {6, 0}}, // the fraction counts forward below day 0
        {-2.75, {1899, 12, 28}, {18, 0}},
        {60, {1900, 2, 28}, {0, 0}},
        {61, {1900, 3, 1}, {0, 0}}, // 1900 is no leap year
        {36526, {2000, 1, 1}, {0, 0}},
        {36585, {2000, 2, 29}, {0, 0}}, // 2000 is one
        {36586, {2000, 3, 1}, {0, 0}},
        {45351.75, {2024, 2, 29}, {18, 0}},
        {46368 + 0.5 / 86400.0, {2026, 12, 12}, {0, 0, 0, 500}},
        {-693593, {1, 1, 1}, {0, 0}},
        {-693593.5, {1, 1, 1}, {12, 0}},
        {2958465, {9999, 12, 31}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeToDate(c.value), c.date) << c.value;
        EXPECT_EQ(DateTimeToTime(c.value), c.time) << c.value;
        EXPECT_EQ(DateTimeToQDateTime(c.value), QDateTime(c.date, c.time)) << c.value;
        EXPECT_NEAR(QDateTimeToDateTime(QDateTime(c.date, c.time)), c.value, 1e-9) << c.value;
        EXPECT_EQ(DateToDateTime(c.date), std::trunc(c.value)) << c.value;
    }
}

TEST(DateTime, NegativeZeroDayAndRounding) {
    // -0.5 and 0.5 name the same moment: day 0 at noon.
    EXPECT_EQ(DateTimeToQDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), 0.5);
    // A time that rounds up to midnight belongs to the next day, also below 0.
    EXPECT_EQ(DateTimeToQDateTime(1 - 1e-10), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_EQ(DateTimeToQDateTime(-1 - (1 - 1e-10)), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(DateTimeToTime(2958465.99999999), QTime(23, 59, 59, 999));
    EXPECT_EQ(TimeToDateTime(QTime(6, 0)), 0.25);
}

TEST(DateTime, ValuesOutsideTheRangeAreInvalid) {
    const double bad[] = {-693594,
                          2958466,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        EXPECT_FALSE(DateTimeToDate(v).isValid()) << v;
        EXPECT_FALSE(DateTimeToTime(v).isValid()) << v;
        EXPECT_FALSE(DateTimeToQDateTime(v).isValid()) << v;
    }
    EXPECT_EQ(DateToDateTime(QDate()), 0);
    EXPECT_EQ(TimeToDateTime(QTime()), 0);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
}

TEST(DateTime, MillisecondsSurviveARoundTrip) {
    const QDate dates[] = {{1899, 12, 29}, {1899, 12, 30}, {1952, 2, 29},
                           {2026, 12, 12}, {1, 1, 1},      {9999, 12, 31}};
    const QTime times[] = {{0, 0}, {0, 0, 0, 1}, {12, 34, 56, 789}, {23, 59, 59, 999}};
    for (const QDate& d : dates) {
        for (const QTime& t : times) {
            const QDateTime value(d, t);
            EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(value)), value)
                << value.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

// In Germany the hour from 02:00 on the last Sunday of March is skipped and
// the hour from 02:00 on the last Sunday of October comes twice. Local times
// keep their clock fields; a time in the skipped hour becomes the time the
// clock shows after the change instead of no time at all.
TEST(DateTime, LocalTimesOnTheSummerTimeDays) {
    const ScopedTimeZone germany("Europe/Berlin");
    struct Case {
        QDate date;
        QTime time;
        QTime shown;
    } cases[] = {
        {{2024, 3, 31}, {1, 59, 59, 999}, {1, 59, 59, 999}},
        {{2024, 3, 31}, {2, 0}, {3, 0}},
        {{2024, 3, 31}, {2, 30}, {3, 30}},
        {{2024, 3, 31}, {3, 0}, {3, 0}},
        {{2024, 3, 31}, {23, 59}, {23, 59}},
        {{2024, 10, 27}, {2, 30}, {2, 30}},
        {{2024, 10, 27}, {3, 0}, {3, 0}},
        {{2024, 7, 1}, {12, 0}, {12, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        const QDateTime local = LocalDateTime(c.date, c.time);
        ASSERT_TRUE(local.isValid());
        EXPECT_EQ(local.date(), c.date);
        EXPECT_EQ(local.time(), c.shown);
        const QDateTime fromValue =
            DateTimeToQDateTime(DateToDateTime(c.date) + TimeToDateTime(c.time));
        ASSERT_TRUE(fromValue.isValid());
        EXPECT_EQ(fromValue.time(), c.shown);
    }
    EXPECT_FALSE(LocalDateTime(QDate(), QTime(1, 0)).isValid());
    EXPECT_FALSE(LocalDateTime(QDate(2024, 1, 1), QTime()).isValid());
}

TEST(Clock, ManualClockReplacesTheSystemTick) {
    const int64_t before = TickCount();
    {
        ManualClock clock(1000);
        EXPECT_EQ(TickCount(), 1000);
        clock.Advance(250);
        EXPECT_EQ(TickCount(), 1250);
        clock.Advance(-100); // never backwards
        EXPECT_EQ(TickCount(), 1250);
        {
            ManualClock inner(5);
            EXPECT_EQ(TickCount(), 5);
        }
        EXPECT_EQ(TickCount(), 1250); // the outer clock is back
        clock.Set(42);
        EXPECT_EQ(TickCount(), 42);
    }
    const int64_t after = TickCount();
    EXPECT_GE(after, before); // the system tick again, monotonic
    EXPECT_GT(before, 1250);
}

TEST(DateTimeFormat, PatternsWithTheGermanNames) {
    const double noonFive = DateToDateTime(QDate(2024, 3, 15)) + 0.5 + 5.0 / 1440.0;
    const double morning = DateToDateTime(QDate(2024, 12, 1)) + TimeToDateTime(QTime(7, 3, 9, 45));
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"dddd, d. mmmm yyyy", noonFive, "Freitag, 15. März 2024"},
        {"ddd dd/mm/yy hh:nn", noonFive, "Fr 15.03.24 12:05"},
        {"h:mm 'Uhr' mmm", noonFive, "12:05 Uhr Mrz"}, // mm after h: minutes
        {"hh \"mm\" mm", noonFive, "12 mm 05"},        // literals keep the hour before mm
        {"dd.mm.yyyy", morning, "01.12.2024"},
        {"d.m.yy h:n:s", morning, "1.12.24 7:3:9"},
        {"hh:nn:ss.zzz", morning, "07:03:09.045"},
        {"dddd mmmm", morning, "Sonntag Dezember"},
        {"ddddd", morning, "Sonntag1"},        // four d at most, then a new run
        {"YYYY-MM-DD", morning, "2024-12-01"}, // letters in any case
        {"x # q", morning, "x # q"},           // other characters as they stand
        {"'open", morning, "open"},            // an unclosed quote runs to the end
        {"dd.mm.yyyy", std::numeric_limits<double>::quiet_NaN(), ""},
        {"dd.mm.yyyy", 1e300, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern;
}

TEST(DateTimeFormat, ALongPatternIsFormattedWhole) {
    // A field switch may be any length a document holds.
    const QString pattern = QString(u'd').repeated(2) + QString(u'x').repeated(10000);
    const QString text = FormatDateTime(pattern, DateToDateTime(QDate(2024, 3, 5)));
    EXPECT_EQ(text.size(), 10002);
    EXPECT_TRUE(text.startsWith(QStringLiteral("05x")));
}

TEST(DateTimeFormat, TheWallClockCanBeFixed) {
    const double before = NowDateTime();
    EXPECT_GT(before, DateToDateTime(QDate(2020, 1, 1)));
    {
        ManualDateTimeClock clock(45366.5);
        EXPECT_EQ(NowDateTime(), 45366.5);
        {
            ManualDateTimeClock inner(1.25);
            EXPECT_EQ(NowDateTime(), 1.25);
        }
        EXPECT_EQ(NowDateTime(), 45366.5); // the outer clock is back
        clock.Set(2.0);
        EXPECT_EQ(NowDateTime(), 2.0);
    }
    EXPECT_GE(NowDateTime(), before); // the system's clock again
}
