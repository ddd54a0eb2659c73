/*
 * Tests the conversion of dates, the reading of typed entries, and the texts for dates, ages and
 * school years. A date is a count of days with the time of day as its fraction, and a result of 0
 * stands for "no date". The fixture fixes today at 15 March 2024, so entries without a year give
 * the same result on each run. A derived fixture sets the German time zone, to show that the clock
 * changes do not shift any value.
 */
#include "app/shell/kt_date.h"
#include "platform/date_time.h"

#include "qt_printers.h"
#include "scoped_time_zone.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace kesto;

namespace {
// Shorthand for expected values. It relies on DateToDateTime, which the first test checks against
// fixed day numbers.
TDateTime D(int y, int m, int d) {
    return DateToDateTime(QDate(y, m, d));
}

class KtDate : public ::testing::Test {
protected:
    void SetUp() override {
        SetTodayProvider([] { return QDate(2024, 3, 15); });
    }
    // The provider is set through a free function, so an empty one is put back to keep the fixed
    // day out of other tests.
    void TearDown() override { SetTodayProvider({}); }
};
} // namespace

TEST_F(KtDate, DayNumbersMatchTheStoredForm) {
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. In 45366.75 the fraction is three
    // quarters of a day, which makes 18:00.
    EXPECT_EQ(D(1899, 12, 30), 0.0);
    EXPECT_EQ(D(1900, 1, 1), 2.0);
    EXPECT_EQ(D(2024, 3, 15), 45366.0);
    EXPECT_EQ(DateTimeToDate(45366.75), QDate(2024, 3, 15));
    EXPECT_EQ(DateTimeToQDateTime(45366.75).time(), QTime(18, 0));
    // A number far beyond the calendar and NaN both have to give an invalid date and not some
    // arbitrary day.
    EXPECT_FALSE(DateTimeToDate(1e300).isValid());
    EXPECT_FALSE(DateTimeToDate(std::numeric_limits<double>::quiet_NaN()).isValid());
}

TEST_F(KtDate, ParseDateShortTable) {
    struct Case {
        const char* entry;
        TDateTime expected;
    };
    // Two digits are a day of the current month, four are day and month, and six or eight add the
    // year. "+" and "-" move by one day. "3102" has the right form but names 31 February, so it
    // gives 0, and a lone blank means the base date while an empty entry does not.
    const Case cases[] = {
        {"02", D(2024, 3, 2)},
        {"0504", D(2024, 4, 5)},
        {"050424", D(2024, 4, 5)},
        {"05042023", D(2023, 4, 5)},
        {"+", D(2024, 3, 16)},
        {"-", D(2024, 3, 14)},
        {"3102", 0},
        {"0", D(2024, 3, 15)},
        {" ", D(2024, 3, 15)},
        {"1.2.2020", D(2020, 2, 1)},
        {"1,2,2020", D(2020, 2, 1)},
        {"31.02.2020", 0},
        {"123", 0},
        {"ab", 0},
        {"", 0},
        {"0a04", 0},
        {"00", 0},
        {"1.2.", 0},
    };
    for (const Case& c : cases) {
        // A new object for each row, because it remembers the last date and would carry it into
        // the next row.
        TDateEntry entry(QDate(2024, 3, 15));
        EXPECT_EQ(entry.ParseDateShort(QString::fromUtf8(c.entry)), c.expected) << c.entry;
    }
}

TEST_F(KtDate, ParseDateShortRemembersTheLastRealDate) {
    TDateEntry entry(QDate(2024, 3, 31));
    EXPECT_EQ(entry.ParseDateShort("+"), 0.0); // beyond the month's end
    // A failed entry leaves the remembered date as it was.
    EXPECT_EQ(entry.LastDate(), QDate(2024, 3, 31));
    EXPECT_EQ(entry.ParseDateShort("1002"), D(2024, 2, 10));
    EXPECT_EQ(entry.ParseDateShort("05"), D(2024, 2, 5)); // month from the last date
    EXPECT_EQ(entry.ParseDateShort("-"), D(2024, 2, 4));
    TDateEntry first(QDate(2024, 3, 1));
    // The same limit at the other end: from 1 March "-" does not go back to 29 February.
    EXPECT_EQ(first.ParseDateShort("-"), 0.0);
}

TEST_F(KtDate, LooseDatesAndValidity) {
    EXPECT_EQ(ParseDateLoose("2024-05-17"), D(2024, 5, 17));
    // A year alone means its 1 January. Day and month alone take this year, but not with a dot at
    // the end.
    EXPECT_EQ(ParseDateLoose("2024"), D(2024, 1, 1));
    EXPECT_EQ(ParseDateLoose("17.05.2024"), D(2024, 5, 17));
    EXPECT_EQ(ParseDateLoose("17.5."), 0.0);
    EXPECT_EQ(ParseDateLoose("17.5"), D(2024, 5, 17)); // this year
    EXPECT_EQ(ParseDateLoose("1.1.24"), D(2024, 1, 1));
    EXPECT_EQ(ParseDateLoose("1.1.80"), D(1980, 1, 1)); // two-digit years: 50-year window
    EXPECT_EQ(ParseDateLoose("2024-13-01"), 0.0);
    EXPECT_EQ(ParseDateLoose("0"), 0.0);
    EXPECT_EQ(ParseDateLoose(""), 0.0);
    EXPECT_EQ(ParseDateLoose("Montag"), 0.0);
    EXPECT_TRUE(IsValidDateTime("15.03.2024 08:30"));
    EXPECT_TRUE(IsValidDateTime("08:30:15"));
    EXPECT_FALSE(IsValidDateTime("15.03.2024 25:00"));
    EXPECT_FALSE(IsValidDateTime("29.02.2023"));
}

TEST_F(KtDate, FormatDateOrEmptyShowsRealDatesOnly) {
    // Half a day and 5 of 1440 minutes make 12:05, a time that must not show in the text.
    const TDateTime t = D(2024, 3, 15) + 0.5 + 1.0 / 1440.0 * 5;
    EXPECT_EQ(FormatDateOrEmpty(t), QStringLiteral("15.03.2024"));
    EXPECT_EQ(FormatDateOrEmpty(t, QString()), QStringLiteral("15.03.2024"));
    EXPECT_EQ(FormatDateOrEmpty(t, "dddd, d. mmmm"), QStringLiteral("Freitag, 15. März"));
    EXPECT_EQ(FormatDateOrEmpty(0), QString());
    EXPECT_EQ(FormatDateOrEmpty(-3), QString());
}

TEST_F(KtDate, AgesSchoolYearsAndHalfYears) {
    EXPECT_EQ(AgeText(D(2000, 3, 15), D(2024, 3, 15)), QStringLiteral("24"));
    EXPECT_EQ(AgeText(D(2000, 3, 16), D(2024, 3, 15)), QStringLiteral("23"));
    EXPECT_EQ(AgeText(0, D(2024, 3, 15)), QString());
    // In a year without 29 February the birthday counts from 1 March, so the age is still 14 on 28
    // February 2023.
    EXPECT_EQ(AgeText(D(2008, 2, 29), D(2023, 2, 28)), QStringLiteral("14"));
    EXPECT_EQ(AgeText(D(2008, 2, 29), D(2023, 3, 1)), QStringLiteral("15"));
    EXPECT_EQ(AgeText(D(2024, 3, 15), D(2000, 3, 15)), QStringLiteral("24")); // either order
    EXPECT_EQ(AgeInYear(D(2000, 1, 31), 2024), QStringLiteral("24"));
    EXPECT_EQ(AgeInYear(D(2000, 1, 31), 0), QStringLiteral("24")); // this year
    EXPECT_EQ(AgeInYear(D(2008, 2, 29), 2023), QStringLiteral("15"));
    EXPECT_EQ(AddYearsText(D(2020, 2, 29), 4), QStringLiteral("29.02.2024"));
    // The target year has no such day, so the result is empty and not moved to a neighbouring
    // date.
    EXPECT_EQ(AddYearsText(D(2020, 2, 29), 1), QString());
    EXPECT_EQ(AddYearsText(D(2020, 5, 1), 0), QString());
    // The school year changes on 1 August; 31 July still belongs to the old one.
    EXPECT_EQ(SchoolYearText(D(2024, 8, 1), "/"), QStringLiteral("2024/2025"));
    EXPECT_EQ(SchoolYearText(D(2024, 7, 31), "/"), QStringLiteral("2023/2024"));
    EXPECT_EQ(SchoolYearText(0.5, "/"), QString());
    struct Case {
        int month;
        int half;
    };
    // August to January is the first half of the school year, February to July the second.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{7, 2}, Case{8, 1}, Case{12, 1}})
        EXPECT_EQ(HalfYear(D(2024, c.month, 10)), c.half) << c.month;
    EXPECT_EQ(HalfYear(0), 0);
}

namespace {
// The program runs in Germany: summer time starts at 02:00 on the last
// Sunday of March (the hour to 03:00 is skipped) and ends at 03:00 on the
// last Sunday of October (the hour from 02:00 comes twice).
class KtDateInGermany : public KtDate {
private:
    // As a member, the zone holds for as long as the fixture object lives.
    ScopedTimeZone FGermany{"Europe/Berlin"};
};
} // namespace

TEST_F(KtDateInGermany, DatesAndTimesIgnoreSummerTime) {
    struct Case {
        const char* text;
        TDateTime value;
    };
    // One hour as a fraction of a day. The expected values count plain clock hours from midnight,
    // so 02:30 is 2.5 hours even on the day that skips it.
    const double h = 1.0 / 24;
    const Case cases[] = {
        {"31.03.2024 01:30", D(2024, 3, 31) + 1.5 * h},
        {"31.03.2024 02:30", D(2024, 3, 31) + 2.5 * h}, // the skipped hour
        {"31.03.2024 03:30", D(2024, 3, 31) + 3.5 * h},
        {"31.03.2024 23:59", D(2024, 3, 31) + 23 * h + h / 60 * 59},
        {"27.10.2024 02:30", D(2024, 10, 27) + 2.5 * h}, // the hour that comes twice
        {"27.10.2024 12:00", D(2024, 10, 27) + 12 * h},
    };
    for (const Case& c : cases) {
        TDateTime value = 0;
        ASSERT_TRUE(TryStrToDateTime(QString::fromLatin1(c.text), value)) << c.text;
        // Fractions like 1/24 are not exact in binary. The tolerance of 1e-9 days is less than a
        // tenth of a millisecond.
        EXPECT_NEAR(value, c.value, 1e-9) << c.text;
        EXPECT_EQ(platform::FormatDateTime("dd.mm.yyyy hh:nn", c.value),
                  QString::fromLatin1(c.text));
    }
    // Adding 3.5 elapsed hours to local midnight would give 04:30 on this day, and 12 hours would
    // give 11:00 on the October day. The clock time has to come out unchanged.
    EXPECT_EQ(DateTimeToQDateTime(D(2024, 3, 31) + 3.5 * h).time(), QTime(3, 30));
    EXPECT_EQ(DateTimeToQDateTime(D(2024, 10, 27) + 12 * h).time(), QTime(12, 0));
}
