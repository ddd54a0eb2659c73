/*
 * Turns typed text into day numbers, formats them, and derives ages and school years from them.
 * Parsing goes from short entry through the loose and strict parsers down to the separate date and
 * time parsers, where 0 stands for no date. "Today" and "now" come from replaceable providers,
 * with the system clock as fallback. The shared state is kept in function-local statics: the two
 * providers, the default pattern and the program's date entry, which remembers the last date so
 * that abbreviated input can be completed from it.
 */
#include "app/shell/kt_date.h"

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <cmath>
#include <optional>

namespace kesto {

namespace {

std::function<QDate()>& TodayProvider() {
    static std::function<QDate()> provider;
    return provider;
}

std::function<QTime()>& TimeProvider() {
    static std::function<QTime()> provider;
    return provider;
}

// Starts at the value KtToday has on first use. A provider installed later does not move it; an
// accepted entry or RememberLastDate does.
TDateEntry& ProgramDateEntry() {
    static TDateEntry entry(KtToday());
    return entry;
}

// Accepts ASCII digits alone, so signs, blanks and other scripts' digits, some of which a number
// conversion might accept, are refused.
bool AllDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c.unicode() < u'0' || c.unicode() > u'9') return false;
    return true;
}

// A small number of ASCII digits, -1 otherwise.
int Digits(QStringView s) {
    if (!AllDigits(s) || s.size() > 6) return -1;
    return s.toInt();
}

// Puts the year into the hundred years that start at the pivot. With a window of 50 in 2024 the
// pivot is 1974: 80 gives 1980, while 30 first gives 1930, lies before the pivot and becomes 2030.
int ExpandTwoDigitYear(int yy) {
    const int window = platform::GermanFormatSettings().TwoDigitYearCenturyWindow;
    const int thisYear = KtToday().year();
    int pivot = thisYear - window;
    int year = (pivot / 100) * 100 + yy;
    if (year < pivot) year += 100;
    return year;
}

// Day and month take one or two digits, and a missing year means the current one. An empty third
// part, as in "24.12.", is refused. One or two year digits are expanded; three or four are taken
// as written.
std::optional<QDate> ParseDatePart(QStringView text) {
    const QList<QStringView> parts = text.split(platform::GermanFormatSettings().DateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    const int d = parts[0].size() <= 2 ? Digits(parts[0]) : -1;
    const int m = parts[1].size() <= 2 ? Digits(parts[1]) : -1;
    int y = KtToday().year();
    if (parts.size() == 3) {
        const QStringView ys = parts[2];
        if (ys.size() > 4) return std::nullopt;
        y = Digits(ys);
        if (y < 0) return std::nullopt;
        if (ys.size() <= 2) y = ExpandTwoDigitYear(y);
    }
    if (d < 1 || m < 1 || y < 1) return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QTime> ParseTimePart(QStringView text) {
    const QList<QStringView> parts = text.split(platform::GermanFormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    int ms = 0;
    QStringView secText = parts.size() == 3 ? parts[2] : QStringView();
    // A dot after the seconds must be followed by one to three digits; anything else sets ms to -1
    // and fails the range check below.
    const qsizetype dot = secText.indexOf(u'.');
    if (dot >= 0) {
        ms = secText.size() - dot - 1 <= 3 ? Digits(secText.mid(dot + 1)) : -1;
        secText = secText.left(dot);
    }
    const int h = parts[0].size() <= 2 ? Digits(parts[0]) : -1;
    const int n = parts[1].size() <= 2 ? Digits(parts[1]) : -1;
    const int s = parts.size() == 3 ? (secText.size() <= 2 ? Digits(secText) : -1) : 0;
    if (h < 0 || n < 0 || s < 0 || ms < 0) return std::nullopt;
    const QTime t(h, n, s, ms);
    if (!t.isValid()) return std::nullopt;
    return t;
}

// A day number is a calendar date and a wall-clock time, with no time
// zone: the platform's conversions join it on the fields, never
// through a local QDateTime, which does not exist for the hour skipped when
// summer time starts and would shift the times of that day.
TDateTime JoinDateTime(const QDate& date, const QTime& time) {
    return platform::QDateTimeToDateTime(QDateTime(date, time, Qt::UTC));
}

} // namespace

TDateTime DateToDateTime(const QDate& date) {
    return platform::DateToDateTime(date);
}

TDateTime QDateTimeToDateTime(const QDateTime& dt) {
    return platform::QDateTimeToDateTime(dt);
}

QDate DateTimeToDate(TDateTime value) {
    return platform::DateTimeToDate(value);
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    return platform::DateTimeToQDateTime(value);
}

QDate KtToday() {
    const auto& p = TodayProvider();
    return p ? p() : QDate::currentDate();
}

void SetTodayProvider(std::function<QDate()> provider) {
    TodayProvider() = std::move(provider);
}

namespace {
QString& DatePatternSlot() {
    static QString pattern = QStringLiteral("dd.mm.yyyy");
    return pattern;
}
} // namespace

QString DefaultDatePattern() {
    return DatePatternSlot();
}

void SetDefaultDatePattern(const QString& pattern) {
    DatePatternSlot() = pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy") : pattern;
}

QString FormatDateOrEmpty(TDateTime date, const QString& pattern) {
    // Written as a negation so that a NaN value also gives an empty text, not just zero and
    // negative numbers.
    if (!(date > 0)) return {};
    return platform::FormatDateTime(pattern.isEmpty() ? DatePatternSlot() : pattern, date);
}

// The text is split at its first blank. A date may stand alone or be followed by a time, and an
// unreadable time rejects the whole text. On failure value is left untouched.
bool TryStrToDateTime(const QString& text, TDateTime& value) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64) return false;
    const qsizetype blank = t.indexOf(u' ');
    const QStringView first = blank < 0 ? QStringView(t) : QStringView(t).left(blank);
    const QStringView rest = blank < 0 ? QStringView() : QStringView(t).mid(blank + 1).trimmed();
    if (const auto date = ParseDatePart(first)) {
        QTime time(0, 0);
        if (!rest.isEmpty()) {
            const auto tm = ParseTimePart(rest);
            if (!tm) return false;
            time = *tm;
        }
        value = JoinDateTime(*date, time);
        return true;
    }
    // A time without a date is accepted if nothing follows it; the result is then just the
    // fraction of a day.
    if (blank < 0) {
        if (const auto tm = ParseTimePart(first)) {
            value = platform::TimeToDateTime(*tm);
            return true;
        }
    }
    return false;
}

bool IsValidDateTime(const QString& text) {
    TDateTime v = 0;
    return TryStrToDateTime(text, v);
}

TDateTime ParseDateLoose(const QString& text) {
    if (text.isEmpty()) return 0;
    QString t = text;
    // Ten characters with dashes are read as year first: "2024-03-15" is turned into "15.03.2024".
    if (t.size() == 10 && t.indexOf(u'-') > 0) {
        const QList<QStringView> p = QStringView(t).split(u'-');
        if (p.size() == 3) t = p[2].toString() + u'.' + p[1].toString() + u'.' + p[0].toString();
    }
    // Up to four digits are a year and give its 1 January, so "2024" means 01.01.2024. Longer
    // digit runs and year 0 give 0.
    if (AllDigits(t)) {
        const int year = t.size() <= 4 ? t.toInt() : 0;
        return year >= 1 ? DateToDateTime(QDate(year, 1, 1)) : 0;
    }
    TDateTime v = 0;
    return TryStrToDateTime(t, v) ? v : 0;
}

// Completes short input from FLast and returns 0 for anything it cannot read. Commas count as
// dots, so "24,12" is read as "24.12" in the current year, not the remembered one.
TDateTime TDateEntry::ParseDateShort(const QString& input) {
    QString text = input;
    text.replace(u',', u'.');
    TDateTime result = 0;
    if (text.contains(u'.')) {
        result = IsValidDateTime(text) ? ParseDateLoose(text) : 0;
    } else if (text == QStringLiteral(" ") || text == QStringLiteral("0")) {
        result = DateToDateTime(FLast);
    } else if (text == QStringLiteral("+") || text == QStringLiteral("-")) {
        // The step stays within the remembered month; a day outside it gives 0.
        const int day = FLast.day() + (text == QStringLiteral("+") ? 1 : -1);
        const QDate d(FLast.year(), FLast.month(), day);
        result = d.isValid() ? DateToDateTime(d) : 0;
    } else {
        const QStringView t(text);
        int d = -1, m = FLast.month(), y = FLast.year();
        // The number of digits decides the form. With 10.03.2024 remembered, "15" gives 15.03.2024
        // and "1504" gives 15.04.2024; "150425" and "15042025" both give 15.04.2025. Other lengths
        // leave d at -1 and so yield 0.
        switch (t.size()) {
        case 2:
            d = Digits(t);
            break;
        case 4:
            d = Digits(t.left(2));
            m = Digits(t.mid(2, 2));
            break;
        case 6:
            d = Digits(t.left(2));
            m = Digits(t.mid(2, 2));
            y = Digits(t.mid(4, 2));
            // Added only to a valid number; otherwise the failure value -1 would turn into the
            // year 1999.
            if (y >= 0) y += 2000;
            break;
        case 8:
            d = Digits(t.left(2));
            m = Digits(t.mid(2, 2));
            y = Digits(t.mid(4, 4));
            break;
        default:
            break;
        }
        if (d >= 1 && m >= 1 && y >= 1) {
            const QDate date(y, m, d);
            result = date.isValid() ? DateToDateTime(date) : 0;
        }
    }
    // A failed entry (0) or a bare time (below 1) must not replace the remembered date.
    if (result > 10) FLast = DateTimeToDate(result);
    return result;
}

TDateTime ParseDateShort(const QString& text) {
    return ProgramDateEntry().ParseDateShort(text);
}

void RememberLastDate(const QDate& date) {
    ProgramDateEntry() = TDateEntry(date);
}

QDate LastEnteredDate() {
    return ProgramDateEntry().LastDate();
}

QTime KtTime() {
    return TimeProvider() ? TimeProvider()() : QTime::currentTime();
}

void SetTimeProvider(std::function<QTime()> provider) {
    TimeProvider() = std::move(provider);
}

// Date and time have separate providers, so replacing just one combines it with the system clock's
// other half.
QDateTime KtNow() {
    return QDateTime(KtToday(), KtTime());
}

// A missing date gives an empty text, one that cannot be converted gives "###". The two dates may
// come in either order.
QString AgeText(TDateTime birth, TDateTime reference) {
    if (!(birth > 0) || !(reference > 0)) return {};
    QDate from = DateTimeToDate(birth);
    QDate to = DateTimeToDate(reference);
    if (!from.isValid() || !to.isValid()) return QStringLiteral("###");
    if (to < from) std::swap(from, to);
    // Whole calendar years. An average year of 365.25 days would make a
    // child a year older a day early in some years (born 16.03.2000: 24 on
    // 15.03.2024); counting calendar years is exact on every day.
    int years = to.year() - from.year();
    // Takes a year off while the birthday is still ahead. Born on 29.02.2000, a person is 0 on
    // 28.02.2001 and 1 on 01.03.2001.
    if (to.month() < from.month() || (to.month() == from.month() && to.day() < from.day())) --years;
    return QString::number(years);
}

// Gives the age reached in that year by asking for the day after the birthday: born 10.05.2010,
// the year 2024 is measured on 11.05.2024 and gives 14. Year 0 means the current year.
QString AgeInYear(TDateTime birth, int year) {
    const QDate b = DateTimeToDate(birth);
    if (!(birth > 0) || !b.isValid()) return {};
    if (year == 0) year = KtToday().year();
    if (year < 1 || year > 9999) return {};
    QDate target(year, b.month(), b.day());
    // A birthday on 29 February does not exist in a common year; 1 March stands in for the day
    // after it.
    target = target.isValid() ? target.addDays(1) : QDate(year, 3, 1);
    if (!target.isValid()) return {};
    return AgeText(birth, DateToDateTime(target));
}

QString AddYearsText(TDateTime date, int years) {
    const QDate d = DateTimeToDate(date);
    if (!(date > 0) || years <= 0 || !d.isValid()) return {};
    // The pattern below is fixed and ignores the default one. A day missing from the target year,
    // such as 29.02. one year on, gives an empty text.
    const QDate moved(d.year() + years, d.month(), d.day());
    if (!moved.isValid()) return {};
    return platform::FormatDateTime(QStringLiteral("dd.mm.yyyy"), DateToDateTime(moved));
}

QString SchoolYearText(TDateTime date, const QString& separator) {
    const QDate d = DateTimeToDate(date);
    if (!(date >= 1) || !d.isValid()) return {};
    // The school year starts on 1 August: with "/" as separator, 31.07.2024 gives "2023/2024" and
    // 01.08.2024 gives "2024/2025".
    const int first = d.month() >= 8 ? d.year() : d.year() - 1;
    return QString::number(first) + separator + QString::number(first + 1);
}

int HalfYear(TDateTime date) {
    const QDate d = DateTimeToDate(date);
    if (!(date >= 1) || !d.isValid()) return 0;
    // February to July is the second half, August to January the first; 0 is returned for values
    // without a date part.
    return d.month() >= 2 && d.month() <= 7 ? 2 : 1;
}

} // namespace kesto
