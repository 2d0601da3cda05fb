/*
 * Converts between millisecond time values and calendar fields, and installs the script-side Date
 * constructor with its static functions. Fields become a time when Date_MakeDate joins the day
 * number of Date_MakeDay with the milliseconds of Date_MakeTime; the way back starts at
 * Date_YearFromTime, which the month and day readers share. NaN marks a time that cannot be
 * represented and passes through those steps. JS_SetupDate fills g_jsPrototypes.date, which
 * JS_NewDateObject reads, so it has to run before a Date is created.
 */
#include "Javascript/JS_Date.h"

#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Days before each month in a common year; Date_MakeDay adds the leap day itself.
const double kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool Finite(double x)
{
    return std::isfinite(x);
}

// Zero-based, so 1 January is 0; negative when t lies before the year.
double DayWithinYear(double t, double year)
{
    return std::floor(t / DATE_MS_PER_DAY) - Date_DayFromYear(year);
}

// Two decimal digits (or `count` of them) at p; -1 when they are not there.
int Digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // The terminating zero is below '0', so a text that ends early returns here before a byte
        // past it is read.
        if (p[i] < '0' || p[i] > '9') return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

double Real(int argc, RValue* args, int i, double absent)
{
    return i < argc ? GetArgReal(args, i) : absent;
}

// The time value of Date.UTC's arguments (also new Date with two or more).
double FromFields(int argc, RValue* args)
{
    double year = Real(argc, args, 0, 0);
    if (!std::isnan(year)) {
        const double whole = std::trunc(year);
        // Years 0 to 99 count from 1900: 99.5 becomes 1999.5, which Date_MakeDay floors to 1999,
        // while 100 stays the year 100.
        if (whole >= 0 && whole <= 99) year = 1900 + year;
    }
    // Absent fields mean January, day 1 and midnight, so 2020 alone gives 1577836800000.
    const double day = Date_MakeDay(year, Real(argc, args, 1, 0), Real(argc, args, 2, 1));
    const double time = Date_MakeTime(Real(argc, args, 3, 0), Real(argc, args, 4, 0), Real(argc, args, 5, 0),
                                      Real(argc, args, 6, 0));
    return Date_MakeDate(day, time);
}

double Now()
{
    // std::time counts whole seconds, so the result has no millisecond part.
    return static_cast<double>(static_cast<int64_t>(std::time(nullptr))) * 1000.0;
}

double ConstructedTime(int argc, RValue* args)
{
    if (argc <= 0) return Now();
    if (argc == 1) {
        // A single argument is a complete time, not a year: text is parsed and other kinds are
        // read as a number.
        if (ValueKind(args[0]) == VALUE_STRING) return Date_ParseText(ValueStringText(args[0]));
        return GetArgReal(args, 0);
    }
    const double t = FromFields(argc, args);
    return g_jsException.inFlight && JS_Unwinding() ? 0 : Date_TimeClip(t);
}

} // namespace

double Date_DaysInYear(double y)
{
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) == 0 && std::fmod(y, 400) != 0) return 365;
    return 366;
}

// Day number of 1 January, with the floors counting leap days since 1970: 2000 gives 365 * 30 + 7
// - 0 + 0 = 10957.
double Date_DayFromYear(double y)
{
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double Date_TimeFromYear(double y)
{
    return DATE_MS_PER_DAY * Date_DayFromYear(std::floor(y));
}

double Date_YearFromTime(double t)
{
    // Far past the time values a date can hold, years no longer differ by one.
    if (!Finite(t) || std::fabs(t) > 1e17) return kNaN;
    // The average year length gives only an estimate, which the loops correct. The first instant
    // of 1971 is day 365, estimated as 1970, and the second loop moves it on to 1971.
    double y = std::floor(t / (DATE_MS_PER_DAY * 365.2425)) + 1970;
    while (Date_TimeFromYear(y) > t) --y;
    while (Date_TimeFromYear(y + 1) <= t) ++y;
    return y;
}

int Date_MonthFromTime(double t)
{
    const double year = Date_YearFromTime(t);
    if (std::isnan(year)) return -1;
    const double d = DayWithinYear(t, year);
    const int leap = Date_DaysInYear(year) == 366 ? 1 : 0;
    // Exclusive ends of the months: day 59 is 1 March in a common year but 29 February in a leap
    // year.
    const double ends[12] = {31, 59.0 + leap, 90.0 + leap, 120.0 + leap, 151.0 + leap, 181.0 + leap,
                             212.0 + leap, 243.0 + leap, 273.0 + leap, 304.0 + leap, 334.0 + leap, 365.0 + leap};
    if (!(d >= 0)) return -1;
    for (int m = 0; m < 12; ++m)
        if (d < ends[m]) return m;
    return -1;
}

int Date_DateFromTime(double t)
{
    const double year = Date_YearFromTime(t);
    if (std::isnan(year)) return 0;
    const double d = DayWithinYear(t, year);
    const int leap = Date_DaysInYear(year) == 366 ? 1 : 0;
    const int month = Date_MonthFromTime(t);
    if (month == 0) return static_cast<int>(d + 1);
    if (month == 1) return static_cast<int>(d - 30);
    // Each entry from March on is one less than the days before that month, which makes the result
    // one-based: 1 March of a leap year is d = 60, and 60 - 58 - 1 = 1.
    const double before[] = {0, 0, 58, 89, 119, 150, 180, 211, 242, 272, 303};
    if (month >= 2 && month <= 10) return static_cast<int>(d - before[month] - leap);
    return static_cast<int>(d - 333 - leap);
}

double Date_MakeTime(double hour, double minute, double second, double ms)
{
    if (!Finite(hour) || !Finite(minute) || !Finite(second) || !Finite(ms)) return kNaN;
    // Fields are not held to their usual ranges: 90 minutes simply add 5400000.
    return std::floor(hour) * 3600000.0 + std::floor(minute) * 60000.0 + std::floor(second) * 1000.0 + std::floor(ms);
}

double Date_MakeDay(double year, double month, double date)
{
    if (!Finite(year) || !Finite(month) || !Finite(date)) return kNaN;
    const double m = std::floor(month);
    // Months outside 0 to 11 carry into the year: month 14 of 2020 is March 2021. Month -1 is
    // December of the year before, where fmod leaves -1 and the correction below makes it 11.
    const double ym = std::floor(year) + std::floor(m / 12);
    double mn = std::fmod(m, 12);
    if (mn < 0) mn += 12;
    const int index = static_cast<int>(mn);
    const double leapDay = index >= 2 && Date_DaysInYear(ym) == 366 ? DATE_MS_PER_DAY : 0;
    const double t = Date_TimeFromYear(ym) + kMonthStart[index] * DATE_MS_PER_DAY + leapDay;
    // The date is one-based and may overrun the month; 0 gives the last day of the month before.
    return std::floor(t / DATE_MS_PER_DAY) + std::floor(date) - 1;
}

double Date_MakeDate(double day, double time)
{
    if (!Finite(day) || !Finite(time)) return kNaN;
    return day * DATE_MS_PER_DAY + time;
}

double Date_TimeClip(double t)
{
    // The limit is 100 million days on either side of 1970.
    if (!Finite(t) || std::fabs(t) > 8.64e15) return kNaN;
    return std::floor(t);
}

double Date_ParseText(const char* text)
{
    if (text == nullptr) return 0;
    int fields[9] = {1970, 1, 1, 0, 0, 0, 0, 0, 0}; // year .. ms, zone hours, zone minutes
    int zoneSign = 1;
    // Each field: its separator before it (none for the year) and its digits.
    const struct {
        char before;
        int digits;
    } layout[] = {{0, 4}, {'-', 2}, {'-', 2}, {'T', 2}, {':', 2}, {':', 2}, {'.', 3}, {'+', 2}, {':', 2}};
    const char* p = text;
    // The first missing or malformed field ends the scan and the rest keep their defaults, so
    // 2020-05 means midnight on 1 May 2020.
    for (int i = 0; i < 9; ++i) {
        if (layout[i].before == '+') {
            if (*p != '+' && *p != '-') break;
            zoneSign = *p == '-' ? -1 : 1;
            ++p;
        } else if (layout[i].before != 0) {
            if (*p != layout[i].before) break;
            ++p;
        }
        const int value = Digits(p, layout[i].digits);
        if (value < 0) break;
        fields[i] = value;
        p += layout[i].digits;
    }
    const double local = Date_MakeDate(Date_MakeDay(fields[0], fields[1] - 1, fields[2]),
                                       Date_MakeTime(fields[3], fields[4], fields[5], fields[6]));
    // A zone ahead of UTC is subtracted: 12:00 at +02:00 is 10:00 UTC.
    return local - zoneSign * Date_MakeTime(fields[7], fields[8], 0, 0);
}

void Date_Parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = argc > 0 ? GetArgString(args, 0) : "";
    ValueRelease(result);
    ValueMakeReal(result, Date_ParseText(text));
}

void Date_Now(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ValueRelease(result);
    ValueMakeReal(result, Now());
}

void Date_UTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const double t = Date_TimeClip(FromFields(argc, args));
    ValueRelease(result);
    ValueMakeReal(result, t);
}

void JS_NewDateObject(RValue& out, double time)
{
    KWObjectBase* date = JS_NewPlainObject();
    JS_SetPrototype(date, g_jsPrototypes.date);
    RValue v;
    ValueMakeString(v, "Date");
    JS_SetInternal(date, "[[Class]]", v);
    ValueFree(v);
    ValueMakeReal(v, time);
    JS_SetInternal(date, "[[PrimitiveValue]]", v);
    ValueRelease(out);
    ValueMakeObjectPointer(out, date);
}

void Date_Construct(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    JS_NewDateObject(out, ConstructedTime(argc, args));
}

// Date called without new: the arguments build a temporary Date as usual, but the caller receives
// its text.
void Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue date;
    ValueMakeUndefined(date);
    Date_Construct(date, self, other, argc, args);
    RValue text;
    ValueMakeUndefined(text);
    F_JS_ToString(text, date);
    ValueRelease(result);
    result = text;
}

void JS_SetupDate()
{
    KWObjectBase* prototype = JS_NewPlainObject();
    g_jsPrototypes.date = prototype;
    // Passing false keeps JS_NewObject from becoming the [[Construct]] routine; the next line
    // installs Date_Construct, so new Date and Date() take different paths.
    KWObjectBase* constructor = JS_NewNativeFunctionObject(Date_Call, 7, false);
    JS_SetInternalPointer(constructor, "[[Construct]]", reinterpret_cast<void*>(Date_Construct));
    RValue* slot = constructor->GetSlot(JS_SLOT_PROTOTYPE);
    ValueMakeObjectPointer(*slot, prototype);
    slot->flags = 0;
    RValue v;
    ValueMakeObjectPointer(v, constructor);
    // The flags are set after the value is made, because JS_StoreProperty copies them onto the
    // stored entry.
    v.flags = JS_ATTRIBUTES_HIDDEN;
    JS_StoreProperty(prototype, "constructor", v);
    JS_AddMethod(constructor, "parse", Date_Parse, 1);
    JS_AddMethod(constructor, "UTC", Date_UTC, 7);
    JS_AddMethod(constructor, "now", Date_Now, 0);
    ValueMakeObjectPointer(v, constructor);
    v.flags = 0;
    JS_StoreProperty(g_globalObject, "Date", v);
}
