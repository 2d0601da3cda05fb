/*
 * Calls the date built-ins as a script would and checks the numbers and texts they answer. A date
 * is a count of days in which 25569 is 1 January 1970, so tests compare either the number itself
 * or the UTC text that Utc makes of it. Two settings are shared: the process time zone, which the
 * fixture replaces and puts back, and the built-ins' own choice of UTC or local time, switched by
 * UseUtc. Composing a date and reading its fields follow that choice, while stepping a date does
 * not.
 */
#include "Function/ScriptLibraryFixture.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace DateTests {

// Every case runs with a fixed time zone: Berlin, one hour east of UTC in
// winter and two in summer.
class DateBuiltins : public ScriptLibraryFixture {
protected:
    void SetUp() override
    {
        // The old value is copied before setenv replaces it. The flag keeps "not set" apart from
        // "set to nothing", which the string alone could not tell.
        const char* tz = std::getenv("TZ");
        m_savedTz = tz != nullptr ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library takes over a changed TZ here, before the base fixture and the tests
        // convert any time.
        tzset();
        ScriptLibraryFixture::SetUp();
    }

    void TearDown() override
    {
        ScriptLibraryFixture::TearDown();
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library use the restored zone, so tests that run later in the same process
        // see their usual local time.
        tzset();
    }

    static void UseUtc(bool utc) { Call("date_set_timezone", {Num(utc ? 1 : 0)}); }

    // Parts left out default to midnight, so Create(y, mo, d) is the start of that day in the
    // current setting.
    static double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return CallReal("date_create_datetime", {Num(y), Num(mo), Num(d), Num(h), Num(mi), Num(s)});
    }

    static double Get(const char* name, double date) { return CallReal(name, {Num(date)}); }
    static double Step(const char* name, double date, double n) { return CallReal(name, {Num(date), Num(n)}); }

    // A date as "YYYY-MM-DD hh:mm:ss" in UTC.
    static std::string Utc(double date)
    {
        // Days since 1970 times 86400 gives seconds, and trunc drops the half second a created
        // date carries. For 1 January 2000 that is 10957 * 86400 + 0.5, cut to 946684800.
        const std::time_t t = static_cast<std::time_t>(std::trunc((date - 25569) * 86400));
        std::tm fields;
        // gmtime_r ignores both TZ and the built-ins' setting, so the expected texts hold in
        // either setting.
        gmtime_r(&t, &fields);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
        return text;
    }

    std::string m_savedTz;
    bool m_hadTz = false;
};

TEST_F(DateBuiltins, CreatedDateIsDaysSince1899WithHalfASecond)
{
    UseUtc(true);
    const double date = Create(2000, 1, 1);
    // 36526 is the day number of 1 January 2000. The extra half second keeps rounding in the
    // fraction from dropping a field back to the second before.
    EXPECT_DOUBLE_EQ(date, 36526 + 0.5 / 86400);
    EXPECT_EQ(Get("date_get_hour", date), 0);
    EXPECT_EQ(Get("date_get_minute", date), 0);
    EXPECT_EQ(Get("date_get_second", date), 0);
    // Weekdays count from Sunday as 0, so this Saturday is 6.
    EXPECT_EQ(Get("date_get_weekday", date), 6);
    EXPECT_EQ(CallReal("date_create_date", {Num(2000), Num(1), Num(1)}), date);
}

TEST_F(DateBuiltins, LocalTimeFollowsTheZone)
{
    UseUtc(false);
    const double winter = Create(2021, 1, 10, 12, 0, 0);
    EXPECT_EQ(Utc(winter), "2021-01-10 11:00:00");
    const double summer = Create(2021, 7, 10, 12, 0, 0);
    EXPECT_EQ(Utc(summer), "2021-07-10 10:00:00");
    // The setting is applied when a field is read, not kept in the date: the same number gives
    // hour 12 in Berlin and 10 in UTC.
    EXPECT_EQ(Get("date_get_hour", summer), 12);
    UseUtc(true);
    EXPECT_EQ(Get("date_get_hour", summer), 10);
    EXPECT_EQ(CallReal("date_get_timezone"), 1);
    // The setting is stored as 0 or 1, so 5 reads back as 1.
    Call("date_set_timezone", {Num(5)});
    EXPECT_EQ(CallReal("date_get_timezone"), 1) << "any non-zero value selects UTC";
    UseUtc(false);
    EXPECT_EQ(CallReal("date_get_timezone"), 0);
    // The year's first local hour lies in the previous year in UTC.
    const double newYear = Create(2021, 1, 1, 0, 30, 0);
    EXPECT_EQ(Get("date_get_year", newYear), 2021);
    UseUtc(true);
    // 00:30 on 1 January in Berlin is 23:30 on 31 December in UTC.
    EXPECT_EQ(Get("date_get_year", newYear), 2020);
}

TEST_F(DateBuiltins, SteppingWorksInUtcAndCarriesOverflow)
{
    UseUtc(true);
    // The 31st is chosen because the next month is shorter and the day has to carry over.
    const double jan31 = Create(2001, 1, 31, 12, 0, 0);
    struct Case {
        const char* name;
        double n;
        const char* expected;
    };
    // One month on is 31 February, which runs three days past the 28 of 2001 and lands on 3 March.
    // Minus 721 minutes is 12 hours and 1 minute, so noon goes back to 23:59 the day before.
    const Case cases[] = {
        {"date_inc_month", 1, "2001-03-03 12:00:00"},  {"date_inc_month", 13, "2002-03-03 12:00:00"},
        {"date_inc_month", -1, "2000-12-31 12:00:00"}, {"date_inc_year", 3, "2004-01-31 12:00:00"},
        {"date_inc_week", 5, "2001-03-07 12:00:00"},   {"date_inc_day", 29, "2001-03-01 12:00:00"},
        {"date_inc_hour", 36, "2001-02-02 00:00:00"},  {"date_inc_minute", -721, "2001-01-30 23:59:00"},
        {"date_inc_second", 86400, "2001-02-01 12:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utc(Step(c.name, jan31, c.n)), c.expected) << c.name << " " << c.n;
    // Back across 1 March of a leap year lands on 29 February.
    EXPECT_EQ(Utc(Step("date_inc_day", Create(2000, 3, 1, 6, 0, 0), -1)), "2000-02-29 06:00:00");
    // The setting does not change stepping.
    UseUtc(false);
    EXPECT_EQ(Utc(Step("date_inc_month", jan31, 1)), "2001-03-03 12:00:00");
    // -1 is the answer for a step that cannot be worked out, both here and for a year too large
    // below.
    EXPECT_EQ(Step("date_inc_day", 0, 1), -1) << "a date before 1970 cannot be broken down";
    EXPECT_EQ(Step("date_inc_year", jan31, 2000000), -1) << "beyond the last year";
}

TEST_F(DateBuiltins, FieldsAcrossMonthYearAndLeapBoundaries)
{
    // Must come before the table, because the Create calls run while the table is being built.
    UseUtc(true);
    struct Case {
        const char* name;
        double date;
        double expected;
    };
    // Weeks count from 0 in blocks of seven days from 1 January, so 7 January is week 0 and 8
    // January week 1. Days of the year count from 1, but hours, minutes and seconds from 0: 00:01
    // on 2 January is minute 1440 + 1 = 1441. The date -5 lies before 1970 and shows each
    // routine's answer for a date it cannot break down.
    const Case cases[] = {
        {"date_get_week", Create(2021, 1, 7), 0},           {"date_get_week", Create(2021, 1, 8), 1},
        {"date_get_day_of_year", Create(2021, 1, 1), 1},    {"date_get_day_of_year", Create(2020, 12, 31), 366},
        {"date_get_day_of_year", Create(2021, 3, 1), 60},   {"date_get_day_of_year", Create(2020, 3, 1), 61},
        {"date_get_hour_of_year", Create(2021, 1, 1, 5, 30), 5},
        {"date_get_minute_of_year", Create(2021, 1, 2, 0, 1), 1441},
        {"date_get_second_of_year", Create(2021, 1, 1, 0, 1, 2), 62},
        {"date_days_in_month", Create(2000, 2, 10), 29},    {"date_days_in_month", Create(2100, 2, 10), 28},
        {"date_days_in_month", Create(2021, 4, 10), 30},    {"date_days_in_year", Create(2000, 6, 1), 366},
        {"date_days_in_year", Create(1999, 6, 1), 365},     {"date_days_in_year", -5, 365},
        {"date_leap_year", Create(2024, 1, 1), 1},          {"date_leap_year", Create(1900 + 200, 1, 1), 0},
        {"date_get_month", Create(2021, 12, 31, 23, 59, 59), 12}, {"date_get_day", Create(2021, 12, 31), 31},
        {"date_get_weekday", Create(2021, 12, 26), 0},      {"date_get_year", -5, -1},
        {"date_get_day_of_year", -5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.name, c.date), c.expected) << c.name << " " << Utc(c.date);
}

TEST_F(DateBuiltins, ValidityTables)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // 2000 is a leap year because it divides by 400, while 2100 is not. Years before 1970 are
    // refused even for an ordinary day, as 1 January 1969 shows.
    const Case cases[] = {
        {"date_valid_date", {2000, 2, 29}, 1}, {"date_valid_date", {1900, 2, 29}, 0},
        {"date_valid_date", {2100, 2, 29}, 0}, {"date_valid_date", {2000, 13, 1}, 0},
        {"date_valid_date", {1969, 1, 1}, 0},  {"date_valid_date", {2000, 1, 0}, 0},
        {"date_valid_time", {24, 0, 0}, 0},    {"date_valid_time", {-1, 0, 0}, 0}, {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_datetime", {2000, 2, 29, 23, 59, 59}, 1}, {"date_valid_datetime", {2000, 2, 29, 23, 60, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CallReal(c.name, Nums(c.args)), c.expected) << c.name;
}

TEST_F(DateBuiltins, SpansComparisonsAndSplitting)
{
    UseUtc(true);
    const double morning = Create(2021, 5, 5, 8, 0, 0), evening = Create(2021, 5, 5, 20, 0, 0);
    EXPECT_EQ(CallReal("date_compare_date", {Num(morning), Num(evening)}), 0);
    EXPECT_EQ(CallReal("date_compare_datetime", {Num(morning), Num(evening)}), -1);
    EXPECT_EQ(CallReal("date_compare_datetime", {Num(evening), Num(morning)}), 1);
    // Only the time of day counts: 20:00 is later than 08:00 although the second date lies three
    // days ahead.
    EXPECT_EQ(CallReal("date_compare_time", {Num(evening), Num(morning + 3)}), 1);
    EXPECT_EQ(CallReal("date_year_span", {Num(1000), Num(1365.25)}), 1);
    EXPECT_DOUBLE_EQ(CallReal("date_hour_span", {Num(evening), Num(morning)}), 12);
    // The whole part of the number is the day, 44321 for 5 May 2021.
    EXPECT_EQ(CallReal("date_date_of", {Num(morning)}), 44321);
    // The time part still holds the half second, about 0.0000058 of a day, which the tolerance of
    // 0.00001 lets through.
    EXPECT_NEAR(CallReal("date_time_of", {Num(morning)}), 8.0 / 24, 1e-5);
}

TEST_F(DateBuiltins, RefusedCompositionRaisesTheConversionError)
{
    Create(1900, 1, 1);
    EXPECT_EQ(TakeRaised(), "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // There is an upper limit as well: the year 3005 raises an error too.
    Create(3005, 1, 1);
    EXPECT_NE(TakeRaised(), "");
}

TEST_F(DateBuiltins, CreateTimeKeepsTheTimeOfDayInEitherSetting)
{
    for (bool utc : {true, false}) {
        UseUtc(utc);
        const double t = CallReal("date_create_time", {Num(0), Num(30), Num(15)});
        // The time needs some day to go with it, and that day must be one the conversion accepts
        // in both settings, or an error would be raised.
        EXPECT_EQ(TakeRaised(), "");
        EXPECT_EQ(Get("date_get_hour", t), 0);
        EXPECT_EQ(Get("date_get_minute", t), 30);
        EXPECT_EQ(Get("date_get_second", t), 15);
    }
}

TEST_F(DateBuiltins, CurrentDateAndItsForms)
{
    const double before = CallReal("date_current_datetime");
    const double date = CallReal("date_current_date"), time = CallReal("date_current_time");
    // The calls read the clock one after another, so two seconds of difference are allowed. Both
    // forms stay this close to the full date and time, so neither has its day or its time cut off.
    EXPECT_NEAR(date, before, 2.0 / 86400);
    EXPECT_NEAR(time, before, 2.0 / 86400);
    EXPECT_EQ(CallReal("date_is_today", {Num(before)}), 1);
    EXPECT_EQ(CallReal("date_is_today", {Num(before - 2)}), 0);
    std::tm now;
    Date_CurrentTime(&now);
    // tm_year counts from 1900.
    EXPECT_EQ(now.tm_year + 1900, Get("date_get_year", before));
}

TEST_F(DateBuiltins, TextForms)
{
    UseUtc(true);
    const double date = Create(2021, 3, 4, 5, 6, 7);
    EXPECT_NE(CallText("date_time_string", {Num(date)}).find("05:06:07"), std::string::npos);
    EXPECT_FALSE(CallText("date_date_string", {Num(date)}).empty());
    EXPECT_FALSE(CallText("date_datetime_string", {Num(date)}).empty());
    // A date that cannot be converted gives this fixed text.
    EXPECT_EQ(CallText("date_datetime_string", {Num(-100)}), "invalid time");
}

} // namespace DateTests
