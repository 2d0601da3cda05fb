// Date and time built-ins. A date is a real counting days since 30 December
// 1899 00:00 UTC, the time of day as the fraction; fields are read and written
// in local time or in UTC as the time-zone setting says, except that stepping
// a date always works in UTC.
#include "Function/Function_Misc.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Function/Function_Locale.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>

namespace {

constexpr double kEpochDay = 25569;       // 1 January 1970 as a date
constexpr double kSecondsPerDay = 86400;
// The seconds the conversions accept (1970, or 12 hours before it in UTC,
// up to the first hours of 1 January 3001).
constexpr int64_t kLocalFirst = 0, kLocalLast = 32535244799;
constexpr int64_t kUtcFirst = -43200, kUtcLast = 32535291599;
// A coarse test on the year, made before the exact one on the seconds. 1969 is let in because the
// UTC range starts 12 hours before 1970, and 3001 because both ranges end on its first day.
constexpr int kFirstYear = 1969, kLastYear = 3001;
const char* const kInvalidConversion = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";

// True for UTC, false for local time. It changes how fields are composed and read, not the dates
// themselves: a date already stored stays the same number, but its hour may read differently after
// a switch.
bool s_utc = false;

// Adds half a second so that rounding in the fraction cannot push a date below its own second. For
// t = 0 the date is 25569 + 0.5/86400; SecondsOfDate gets about 0.5 back and truncates it to 0.
// Without the half, a result of 59.9999999 would read as 59 instead of 60.
double DateOfSeconds(int64_t t) { return (static_cast<double>(t) + 0.5) / kSecondsPerDay + kEpochDay; }

// The date's seconds since 1970, truncated toward zero; false for values no
// 64-bit count holds.
bool SecondsOfDate(double date, int64_t* t)
{
    const double seconds = (date - kEpochDay) * kSecondsPerDay;
    // Written as a negated "less than" so that NaN is refused too, as every comparison with it is
    // false. The bound lies below 2^63, which keeps the cast defined.
    if (!(std::fabs(seconds) < 9.0e18)) return false;
    *t = static_cast<int64_t>(seconds);
    return true;
}

bool BreakDownSeconds(int64_t t, bool utc, std::tm* out)
{
    // On refusal `out` may be left unfilled, so callers must look at the answer before reading any
    // field.
    const std::time_t time = static_cast<std::time_t>(t);
    if (utc) return t >= kUtcFirst && t <= kUtcLast && gmtime_r(&time, out) != nullptr;
    return t >= kLocalFirst && t <= kLocalLast && localtime_r(&time, out) != nullptr;
}

bool BreakDown(double date, bool utc, std::tm* out)
{
    int64_t t;
    return SecondsOfDate(date, &t) && BreakDownSeconds(t, utc, out);
}

// Seconds of a broken-down time whose fields may lie out of range (they are
// normalised); -1 when the conversion cannot represent it.
int64_t Compose(std::tm fields, bool utc)
{
    // Widened before adding, since a stepped tm_year can lie close to the largest int.
    const int64_t year = static_cast<int64_t>(fields.tm_year) + 1900;
    if (year < kFirstYear || year > kLastYear) return -1;
    // Both functions normalise the struct they are given, which is why `fields` is taken by value:
    // the caller's copy stays as it was.
    const int64_t t = utc ? timegm(&fields) : mktime(&fields);
    if (utc ? t < kUtcFirst || t > kUtcLast : t < kLocalFirst || t > kLocalLast) return -1;
    return t;
}

// Composition for the create routines: a refused one raises the error and,
// when errors are caught, goes on with -1 seconds.
double ComposeOrRaise(const std::tm& fields)
{
    const int64_t t = Compose(fields, s_utc);
    if (t == -1) Error_Raise("%s", kInvalidConversion);
    // With a refused time, this gives the date of second -1: 25569 - 0.5/86400, just short of 1
    // January 1970.
    return DateOfSeconds(t);
}

std::tm Fields(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    std::tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value leaves it to mktime to work out whether daylight saving applies at that
    // local time.
    fields.tm_isdst = -1;
    return fields;
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int64_t year) // month 1 .. 12
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Arguments come day first, while the built-ins take year first. The month is tested before
// DaysInMonth uses it as an array index. There is no upper limit on the year, so a date can be
// valid here and still be refused by Compose.
bool IsValidDate(int32_t day, int32_t month, int32_t year)
{
    if (year < 1970 || month < 1 || month > 12) return false;
    return day >= 1 && day <= DaysInMonth(month, year);
}

bool IsValidTime(int32_t hour, int32_t minute, int32_t second)
{
    // The casts catch negatives with the same comparison: -1 becomes 4294967295 and fails.
    return static_cast<uint32_t>(hour) <= 23 && static_cast<uint32_t>(minute) <= 59 &&
           static_cast<uint32_t>(second) <= 59;
}

// Counts from the calendar fields alone, so daylight saving shifts do not enter. For 1 March 2020
// at 00:00 the months before give 31 + 29 = 60 days, and (60 + 1 - 1) * 24 * 3600 is 5184000
// seconds.
int64_t SecondsOfYear(int64_t year, int month, int64_t day, int hour, int minute, int second)
{
    if (year < 0) return 0;
    int64_t before = 0;
    for (int m = 1; m < month; ++m) before += DaysInMonth(m, year);
    return ((before + day - 1) * 24 + hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
}

double Arg(RValue* args, int i) { return GetArgReal(args, i); }

// ---------------------------------------------------------------------------
// Creating and testing.

BUILTIN_ROUTINE(F_DateCurrentDateTime) { ValueMakeReal(result, DateOfSeconds(std::time(nullptr))); }

BUILTIN_ROUTINE(F_DateCreateDateTime)
{
    ValueMakeReal(result, ComposeOrRaise(Fields(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                                GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5))));
}

BUILTIN_ROUTINE(F_DateCreateDate)
{
    ValueMakeReal(result,
                  ComposeOrRaise(Fields(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), 0, 0, 0)));
}

// A time of day on the first day of 1970 that the setting's conversion can
// hold: 1 January, or 2 January where the time zone puts the first hours of
// 1 January before 1970 began in UTC.
BUILTIN_ROUTINE(F_DateCreateTime)
{
    const int32_t hour = GetArgInt32(args, 0), minute = GetArgInt32(args, 1), second = GetArgInt32(args, 2);
    // In local time two hours ahead of UTC, 01:00 on 1 January is second -3600 and refused; on 2
    // January it is second 82800 and accepted.
    for (int32_t day = 1; day <= 2; ++day) {
        const int64_t t = Compose(Fields(1970, 1, day, hour, minute, second), s_utc);
        if (t != -1) {
            ValueMakeReal(result, DateOfSeconds(t));
            return;
        }
    }
    // Reached when both days were refused; composing once more raises the error.
    ValueMakeReal(result, ComposeOrRaise(Fields(1970, 1, 1, hour, minute, second)));
}

BUILTIN_ROUTINE(F_DateValidDateTime)
{
    const bool valid = IsValidDate(GetArgInt32(args, 2), GetArgInt32(args, 1), GetArgInt32(args, 0)) &&
                       IsValidTime(GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5));
    ValueMakeReal(result, valid ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_DateValidDate)
{
    ValueMakeReal(result, IsValidDate(GetArgInt32(args, 2), GetArgInt32(args, 1), GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_DateValidTime)
{
    ValueMakeReal(result, IsValidTime(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Stepping, in UTC.

template <int std::tm::*Field, int Scale>
BUILTIN_ROUTINE(F_DateInc)
{
    ValueMakeReal(result, -1.0);
    std::tm fields;
    if (!BreakDown(Arg(args, 0), true, &fields)) return;
    // Computed in 64 bits, so neither the product nor the sum can overflow before the range test.
    // Weeks are stepped as days, with a scale of 7.
    const int64_t stepped = static_cast<int64_t>(fields.*Field) + static_cast<int64_t>(GetArgInt32(args, 1)) * Scale;
    if (stepped < INT32_MIN || stepped > INT32_MAX) return;
    fields.*Field = static_cast<int>(stepped);
    // Compose carries the overflowing field into the others. 31 January 2023 plus one month
    // becomes "31 February" and comes out as 3 March. A result outside the accepted range leaves
    // the -1 set above.
    const int64_t t = Compose(fields, true);
    if (t != -1) ValueMakeReal(result, DateOfSeconds(t));
}

// ---------------------------------------------------------------------------
// Taking apart, by the setting.

template <class Field>
void SetField(RValue& result, RValue* args, double onFailure, Field field)
{
    std::tm fields;
    // `field` runs just after a successful breakdown; otherwise the caller's fallback is the
    // result, -1 for the plain getters and other values further down.
    ValueMakeReal(result, BreakDown(Arg(args, 0), s_utc, &fields) ? static_cast<double>(field(fields)) : onFailure);
}

int64_t Year(const std::tm& f) { return static_cast<int64_t>(f.tm_year) + 1900; }

BUILTIN_ROUTINE(F_DateGetYear) { SetField(result, args, -1, Year); }
BUILTIN_ROUTINE(F_DateGetMonth) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_mon + 1; }); }
// Full weeks since 1 January, counted from 0 and regardless of weekday: 1 to 7 January give 0, 8
// January gives 1.
BUILTIN_ROUTINE(F_DateGetWeek) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_yday / 7; }); }
BUILTIN_ROUTINE(F_DateGetDay) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_mday; }); }
BUILTIN_ROUTINE(F_DateGetHour) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_hour; }); }
BUILTIN_ROUTINE(F_DateGetMinute) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_min; }); }
BUILTIN_ROUTINE(F_DateGetSecond) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_sec; }); }
// Counts from 0 for Sunday to 6 for Saturday.
BUILTIN_ROUTINE(F_DateGetWeekday) { SetField(result, args, -1, [](const std::tm& f) { return f.tm_wday; }); }

// Seconds since 1 January 00:00 with the day of month moved by `dayOffset`,
// divided by `unit`.
template <int DayOffset, int Unit>
BUILTIN_ROUTINE(F_DateOfYear)
{
    SetField(result, args, 0, [](const std::tm& f) {
        // The division drops the remainder, so 13:59 on 1 January is hour 13. The day-of-year row
        // uses an offset of 1 so that 1 January gives day 1 and not 0.
        return SecondsOfYear(Year(f), f.tm_mon + 1, f.tm_mday + DayOffset, f.tm_hour, f.tm_min, f.tm_sec) / Unit;
    });
}

BUILTIN_ROUTINE(F_DateDaysInMonth)
{
    SetField(result, args, 0, [](const std::tm& f) { return DaysInMonth(f.tm_mon + 1, Year(f)); });
}

BUILTIN_ROUTINE(F_DateDaysInYear)
{
    SetField(result, args, 365, [](const std::tm& f) { return IsLeapYear(Year(f)) ? 366 : 365; });
}

BUILTIN_ROUTINE(F_DateLeapYear)
{
    SetField(result, args, 0, [](const std::tm& f) { return IsLeapYear(Year(f)) ? 1 : 0; });
}

BUILTIN_ROUTINE(F_DateIsToday)
{
    std::tm now;
    // Follows the same zone setting as SetField, so both sides of the comparison are broken down
    // alike.
    Date_CurrentTime(&now);
    SetField(result, args, 0, [&now](const std::tm& f) {
        return f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------
// Spans, comparisons and splitting.

template <double (*Scale)()>
BUILTIN_ROUTINE(F_DateSpan)
{
    // The order of the two dates does not matter. The scale turns days into the unit: 1.5 days are
    // 36 hours. Months and years use a fixed factor, not the calendar, so 31 days come to about
    // 1.018 months.
    ValueMakeReal(result, std::fabs(Arg(args, 0) - Arg(args, 1)) * Scale());
}

double PerYear() { return 0.0027378507871321013; }
double PerMonth() { return 0.03285420944558522; }
double PerWeek() { return 0.14285714285714285; }
double PerDay() { return 1; }
double PerHour() { return 24; }
double PerMinute() { return 1440; }
double PerSecond() { return 86400; }

double Compare(double a, double b) { return a == b ? 0 : a > b ? 1 : -1; }
// The fraction keeps the date's sign: 2.25 gives 0.25, but -2.25 gives -0.25.
double TimeOf(double date) { return date - std::trunc(date); }

BUILTIN_ROUTINE(F_DateCompareDateTime) { ValueMakeReal(result, Compare(Arg(args, 0), Arg(args, 1))); }
BUILTIN_ROUTINE(F_DateCompareDate)
{
    // Uses the same conversion as date_date_of, so two dates compare equal here exactly when that
    // built-in gives the same number for both.
    ValueMakeReal(result, Compare(RealToInt32(Arg(args, 0)), RealToInt32(Arg(args, 1))));
}
BUILTIN_ROUTINE(F_DateCompareTime) { ValueMakeReal(result, Compare(TimeOf(Arg(args, 0)), TimeOf(Arg(args, 1)))); }
BUILTIN_ROUTINE(F_DateDateOf) { ValueMakeReal(result, RealToInt32(Arg(args, 0))); }
BUILTIN_ROUTINE(F_DateTimeOf) { ValueMakeReal(result, TimeOf(Arg(args, 0))); }

// ---------------------------------------------------------------------------
// Text, in the user's locale.

template <char Conversion>
BUILTIN_ROUTINE(F_DateString)
{
    std::tm fields;
    if (!BreakDown(Arg(args, 0), s_utc, &fields)) {
        ValueMakeString(result, "invalid time");
        return;
    }
    const char format[] = {'%', Conversion, '\0'};
    char text[1024];
    // A return of 0 means the text did not fit or was empty, and the array's contents cannot be
    // relied on, so it is ended by hand.
    if (strftime_l(text, sizeof text, format, &fields, Function_UserLocale()) == 0) text[0] = '\0';
    ValueMakeString(result, text);
}

// ---------------------------------------------------------------------------
// Time zone.

BUILTIN_ROUTINE(F_DateSetTimezone)
{
    Date_SetUTC(GetArgInt32(args, 0) != 0);
    ValueMakeReal(result, 0.0);
}

BUILTIN_ROUTINE(F_DateGetTimezone) { ValueMakeReal(result, s_utc ? 1.0 : 0.0); }

// The routines read args without looking at argc, so the third column must cover the highest index
// used. One template serves several rows where just the field, scale or format letter differs.
const BuiltinTableEntry kDateBuiltins[] = {
    {"date_current_datetime", F_DateCurrentDateTime, 0, false},
    {"date_current_date", F_DateCurrentDateTime, 0, false},
    {"date_current_time", F_DateCurrentDateTime, 0, false},
    {"date_create_datetime", F_DateCreateDateTime, 6, false},
    {"date_create_date", F_DateCreateDate, 3, false},
    {"date_create_time", F_DateCreateTime, 3, false},
    {"date_valid_datetime", F_DateValidDateTime, 6, false},
    {"date_valid_date", F_DateValidDate, 3, false},
    {"date_valid_time", F_DateValidTime, 3, false},
    {"date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2, false},
    {"date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2, false},
    {"date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2, false},
    {"date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2, false},
    {"date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2, false},
    {"date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2, false},
    {"date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2, false},
    {"date_get_year", F_DateGetYear, 1, false},
    {"date_get_month", F_DateGetMonth, 1, false},
    {"date_get_week", F_DateGetWeek, 1, false},
    {"date_get_day", F_DateGetDay, 1, false},
    {"date_get_hour", F_DateGetHour, 1, false},
    {"date_get_minute", F_DateGetMinute, 1, false},
    {"date_get_second", F_DateGetSecond, 1, false},
    {"date_get_weekday", F_DateGetWeekday, 1, false},
    {"date_get_day_of_year", F_DateOfYear<1, 86400>, 1, false},
    {"date_get_hour_of_year", F_DateOfYear<0, 3600>, 1, false},
    {"date_get_minute_of_year", F_DateOfYear<0, 60>, 1, false},
    {"date_get_second_of_year", F_DateOfYear<0, 1>, 1, false},
    {"date_year_span", F_DateSpan<PerYear>, 2, false},
    {"date_month_span", F_DateSpan<PerMonth>, 2, false},
    {"date_week_span", F_DateSpan<PerWeek>, 2, false},
    {"date_day_span", F_DateSpan<PerDay>, 2, false},
    {"date_hour_span", F_DateSpan<PerHour>, 2, false},
    {"date_minute_span", F_DateSpan<PerMinute>, 2, false},
    {"date_second_span", F_DateSpan<PerSecond>, 2, false},
    {"date_compare_datetime", F_DateCompareDateTime, 2, false},
    {"date_compare_date", F_DateCompareDate, 2, false},
    {"date_compare_time", F_DateCompareTime, 2, false},
    {"date_date_of", F_DateDateOf, 1, false},
    {"date_time_of", F_DateTimeOf, 1, false},
    {"date_datetime_string", F_DateString<'c'>, 1, false},
    {"date_date_string", F_DateString<'x'>, 1, false},
    {"date_time_string", F_DateString<'X'>, 1, false},
    {"date_days_in_month", F_DateDaysInMonth, 1, false},
    {"date_days_in_year", F_DateDaysInYear, 1, false},
    {"date_leap_year", F_DateLeapYear, 1, false},
    {"date_is_today", F_DateIsToday, 1, false},
    {"date_set_timezone", F_DateSetTimezone, 1, false},
    {"date_get_timezone", F_DateGetTimezone, 0, false},
};
// Adding or removing a row stops the build until this number is updated too.
static_assert(std::size(kDateBuiltins) == 49);

} // namespace

void Date_RegisterBuiltins()
{
    Builtin_RegisterTable(kDateBuiltins);
}

// Breaks the present moment down by the zone setting. The _r forms write into the caller's struct,
// not into a buffer shared with other users of the C library.
void Date_CurrentTime(std::tm* out)
{
    const std::time_t now = std::time(nullptr);
    if (s_utc)
        gmtime_r(&now, out);
    else
        localtime_r(&now, out);
}

// Takes effect from the next conversion on; dates already handed to scripts are not touched.
void Date_SetUTC(bool utc) { s_utc = utc; }
