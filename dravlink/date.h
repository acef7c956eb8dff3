#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravlink {

// The order in which a date text gives day, month and year.
enum class DateOrder { DMY, MDY, YMD };

// A calendar date as a day number, or the empty date.
class Date
{
public:
    // The empty date.
    constexpr Date() = default;

    // An invalid day, month or year (years 1 .. 9999) gives the empty date.
    static Date fromYmd(int year, int month, int day);
    // Days since 1 January 4713 BC (the Julian day number). 0, and any day outside the
    // years 1 .. 9999, is the empty date.
    static Date fromDayNumber(int64_t dayNumber);
    static Date today();

    // Day, month and year in `order`, separated by any characters that are not digits
    // ("17.05.2009", "17/05/2009", "2009-05-17" with YMD). A two-digit year is placed
    // in the century window that starts with 1991 (91 -> 1991, 90 -> 2090).
    // Blank, incomplete or impossible text gives the empty date.
    static Date parse(std::string_view text, DateOrder order = DateOrder::DMY);
    // "yyyymmdd"; blank text gives the empty date.
    static Date fromDtos(std::string_view text);

    bool isEmpty() const { return m_day == 0; }
    int64_t dayNumber() const { return m_day; }
    int year() const;
    int month() const;
    int day() const;
    // 1 = Sunday .. 7 = Saturday; 0 for the empty date.
    int dayOfWeek() const;

    // "dd.mm.yyyy"; the empty date gives "  .  .    " (same width, blanks).
    std::string toString() const;
    // The date as text in `order` with `separator`: toString(DateOrder::DMY, '/') -> "17/05/2009".
    std::string toString(DateOrder order, char separator) const;
    // "yyyy-mm-dd"; "" for the empty date.
    std::string toIso() const;
    // "yyyymmdd"; eight blanks for the empty date.
    std::string toDtos() const;

    // The empty date stays empty; so does a result outside the years 1 .. 9999.
    Date addDays(int64_t days) const;
    // Days from `other` to this date; 0 when either is empty.
    int64_t daysSince(const Date &other) const;

    friend bool operator==(const Date &, const Date &) = default;
    // The empty date sorts before every real date.
    friend std::strong_ordering operator<=>(const Date &a, const Date &b) { return a.m_day <=> b.m_day; }

private:
    void split(int &y, int &m, int &d) const;
    int64_t m_day = 0;
};

} // namespace dravlink
