/*
 * Keeps a date as one Julian day number and converts it to and from texts and year, month and day.
 * What comes in passes a range check in fromYmd or fromDayNumber, and a failed check gives the
 * empty date, day number 0, instead of an error. Reading back goes through split, which makes
 * sense only for a real date, so its callers test isEmpty() first.
 */
#include "dravlink/date.h"

#include <cstdio>
#include <ctime>

namespace dravlink {

namespace {

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    // February's entry is for a common year; the leap day is added below. m must be 1 .. 12, which
    // fromYmd checks before it calls.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Gregorian calendar to Julian day number.
int64_t toJulian(int y, int m, int d)
{
    // The year is counted from March, so the leap day falls at its end: January and February (a =
    // 1) become months 10 and 11 of the year before. (153 * mm + 2) / 5 is the number of days
    // before month mm. 17 May 2009 gives yy = 6809, mm = 2, 61 days before May, and day number
    // 2454969.
    int64_t a = (14 - m) / 12;
    int64_t yy = y + 4800 - a;
    int64_t mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

} // namespace

Date Date::fromYmd(int year, int month, int day)
{
    // The month is tested before daysInMonth uses it as a table index; || stops at the first
    // failure.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        return Date();
    Date d;
    d.m_day = toJulian(year, month, day);
    return d;
}

Date Date::fromDayNumber(int64_t dayNumber)
{
    // Only the days of the years 1 .. 9999 can be written as a date.
    static const int64_t first = toJulian(1, 1, 1);
    static const int64_t last = toJulian(9999, 12, 31);
    Date d;
    d.m_day = dayNumber >= first && dayNumber <= last ? dayNumber : 0;
    return d;
}

Date Date::today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. The day is that of the local time zone.
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

Date Date::parse(std::string_view text, DateOrder order)
{
    int parts[3];
    int widths[3];
    size_t count = 0;
    size_t i = 0;
    while (i < text.size() && count < 3) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        int v = 0;
        int w = 0;
        // At most nine digits go into one number, so v cannot overflow an int. Further digits
        // start the next number.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && w < 9) {
            v = v * 10 + (text[i] - '0');
            ++w;
            ++i;
        }
        parts[count] = v;
        widths[count] = w;
        ++count;
    }
    // Digits without separators form a single number, so "17052009" ends here as the empty date.
    if (count < 3)
        return Date();
    int y, m, d, yw;
    switch (order) {
    case DateOrder::DMY: d = parts[0]; m = parts[1]; y = parts[2]; yw = widths[2]; break;
    case DateOrder::MDY: m = parts[0]; d = parts[1]; y = parts[2]; yw = widths[2]; break;
    default:             y = parts[0]; m = parts[1]; d = parts[2]; yw = widths[0]; break;
    }
    // The count of written digits decides, not the value: "09" becomes 2009, while "0009" stays
    // year 9.
    if (yw <= 2)
        y += y >= 91 ? 1900 : 2000;
    return fromYmd(y, m, d);
}

Date Date::fromDtos(std::string_view text)
{
    // Only the first eight characters are read; anything after them is ignored.
    if (text.size() < 8)
        return Date();
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < widths[k]; ++j, ++pos) {
            char c = text[pos];
            if (c < '0' || c > '9')
                return Date();
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    return fromYmd(v[0], v[1], v[2]);
}

void Date::split(int &y, int &m, int &d) const
{
    // Undoes toJulian step by step: b counts centuries, dd years within the century, e days since
    // 1 March, and mm months from March. Day 2454969 gives b = 68, dd = 9, e = 77, mm = 2, and so
    // 17 May 2009.
    int64_t a = m_day + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t dd = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * dd / 4;
    int64_t mm = (5 * e + 2) / 153;
    d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
    // mm / 10 is 1 only for January and February, which brings them back to months 1 and 2 and,
    // below, into the next calendar year.
    m = static_cast<int>(mm + 3 - 12 * (mm / 10));
    y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
}

int Date::year() const
{
    if (isEmpty())
        return 0;
    int y, m, d;
    split(y, m, d);
    return y;
}

int Date::month() const
{
    if (isEmpty())
        return 0;
    int y, m, d;
    split(y, m, d);
    return m;
}

int Date::day() const
{
    if (isEmpty())
        return 0;
    int y, m, d;
    split(y, m, d);
    return d;
}

// Day 2454969 (17 May 2009) plus one is divisible by 7, so the result is 1, Sunday.
int Date::dayOfWeek() const
{
    if (isEmpty())
        return 0;
    // Julian day 0 was a Monday.
    return static_cast<int>((m_day + 1) % 7) + 1;
}

std::string Date::toString() const
{
    return toString(DateOrder::DMY, '.');
}

std::string Date::toString(DateOrder order, char separator) const
{
    char buf[16];
    if (isEmpty()) {
        if (order == DateOrder::YMD)
            std::snprintf(buf, sizeof buf, "    %c  %c  ", separator, separator);
        else
            std::snprintf(buf, sizeof buf, "  %c  %c    ", separator, separator);
        return buf;
    }
    int y, m, d;
    split(y, m, d);
    switch (order) {
    case DateOrder::DMY:
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", d, separator, m, separator, y);
        break;
    case DateOrder::MDY:
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", m, separator, d, separator, y);
        break;
    default:
        std::snprintf(buf, sizeof buf, "%04d%c%02d%c%02d", y, separator, m, separator, d);
        break;
    }
    return buf;
}

std::string Date::toIso() const
{
    return isEmpty() ? std::string() : toString(DateOrder::YMD, '-');
}

std::string Date::toDtos() const
{
    if (isEmpty())
        return std::string(8, ' ');
    int y, m, d;
    split(y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

Date Date::addDays(int64_t days) const
{
    int64_t day = 0;
    // The sum is checked for overflow here, and fromDayNumber then checks the range of years.
    if (isEmpty() || __builtin_add_overflow(m_day, days, &day))
        return Date();
    return fromDayNumber(day);
}

int64_t Date::daysSince(const Date &other) const
{
    if (isEmpty() || other.isEmpty())
        return 0;
    // Negative when `other` is the later date.
    return m_day - other.m_day;
}

} // namespace dravlink
