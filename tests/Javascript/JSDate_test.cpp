// Date arithmetic and parsing: leap years, the fixed text layout with its
// zones, Date.UTC's two-digit years and month carry, clipping; the same
// results under every TZ, since the runtime knows only UTC.
#include "JSRuntime.h"

#include "Javascript/JS_Date.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace JSDateTests {

using namespace JSRuntime;

class JSDate : public Fixture {};

// Calls Date_UTC with as many arguments as there are fields, so a short list also tests the
// defaults of the fields left out.
double Utc(std::vector<double> fields)
{
    std::vector<RValue> args;
    for (double f : fields) args.push_back(Real(f));
    RValue result = Undefined();
    Date_UTC(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.val;
}

// Every expectation, checked under the TZ given.
void CheckAll(const char* tz)
{
    // The C library reads TZ again only on tzset, so both calls are needed before any expectation
    // means something for the zone.
    setenv("TZ", tz, 1);
    tzset();
    // A text without a zone is read as UTC, and an offset is subtracted: +02:00 takes 7200000 ms
    // off the time the same text has with Z. A year alone means the start of 1 January. Unreadable
    // text gives 0, not NaN, while -1 is a real time, the last millisecond before 1970.
    const struct {
        const char* text;
        double time;
    } texts[] = {
        {"2000-02-29", 951782400000.0},
        {"2000-03-01", 951868800000.0},
        {"1999-11-01", 941414400000.0},
        {"2015-06-15T12:30:45.123+02:00", 1434364245123.0}, // 10:30:45.123 UTC
        {"2015-06-15T12:30:45.123Z", 1434371445123.0},
        {"2015", 1420070400000.0},
        {"hello", 0},
        {"1969-12-31T23:59:59.999", -1},
    };
    for (const auto& c : texts) EXPECT_EQ(Date_ParseText(c.text), c.time) << c.text << " under TZ " << tz;
    // The year 99 is taken as 1999, and months count from 0, so this is 1 January 1999.
    EXPECT_EQ(Utc({99, 0}), 915148800000.0) << tz;
    // Month -1 carries back into the year before: 1 December 1999.
    EXPECT_EQ(Utc({2000, -1}), 944006400000.0) << tz;
    EXPECT_EQ(Utc({2000, 1, 29}), 951782400000.0) << tz;
    EXPECT_TRUE(std::isnan(Utc({NAN}))) << tz;
}

TEST_F(JSDate, ParsingAndUtcAreTheSameUnderEveryTimeZone)
{
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
    // only to tell an unset TZ from an empty one.
    const std::string kept = saved != nullptr ? saved : "";
    CheckAll("UTC");
    // Tokyo lies ahead of UTC and Los Angeles behind it, so a slip into local time would move
    // results in either direction.
    CheckAll("Asia/Tokyo");
    CheckAll("America/Los_Angeles");
    if (saved != nullptr) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(JSDate, Arithmetic)
{
    // Times before 1970 must round down, not towards zero: -1 belongs to 31 December 1969.
    EXPECT_EQ(Date_YearFromTime(-1), 1969);
    EXPECT_EQ(Date_YearFromTime(0), 1970);
    EXPECT_EQ(Date_MonthFromTime(951782400000.0), 1);
    EXPECT_EQ(Date_DateFromTime(951782400000.0), 29);
    EXPECT_EQ(Date_MonthFromTime(-1), 11);
    EXPECT_EQ(Date_DateFromTime(-1), 31);
    // 1900 divides by 100 but not by 400 and has 365 days, 2000 divides by 400 and has 366, and
    // the rule holds for negative years too.
    const struct {
        double year;
        double days;
    } years[] = {{1900, 365}, {2000, 366}, {2004, 366}, {2001, 365}, {-4, 366}};
    for (const auto& y : years) EXPECT_EQ(Date_DaysInYear(y.year), y.days) << y.year;
    // Each field is cut to a whole number before it is used: 1.9 hours count as 1 and 0.5 ms as 0.
    EXPECT_EQ(Date_MakeTime(1.9, 0, 0, 0.5), 3600000);
    EXPECT_TRUE(std::isnan(Date_MakeTime(INFINITY, 0, 0, 0)));
    // The bound of 8.64e15 ms is itself allowed on either side; one millisecond more gives NaN.
    EXPECT_TRUE(std::isnan(Date_TimeClip(8.64e15 + 1)));
    EXPECT_EQ(Date_TimeClip(-8.64e15), -8.64e15);
    EXPECT_TRUE(std::isnan(Date_YearFromTime(1e300)));
}

TEST_F(JSDate, NowAndTheConstructor)
{
    RValue now = Undefined();
    Date_Now(now, nullptr, nullptr, 0, nullptr);
    // The clock is read in whole seconds, so the milliseconds are always 0. The lower bound below
    // would catch a value left in seconds.
    EXPECT_EQ(std::fmod(now.val, 1000), 0);
    EXPECT_GT(now.val, 1.7e12);

    // One number is the time itself, one text is parsed, and two or more arguments are year, month
    // and day. In the third row 8.64e15 + 1 is therefore a year, far out of range.
    const struct {
        std::vector<RValue> args;
        double time;
    } cases[] = {
        {{Real(5)}, 5},
        {{Text("2000-02-29")}, 951782400000.0},
        {{Real(8.64e15 + 1), Real(0)}, NAN},
        {{Real(2000), Real(1), Real(29)}, 951782400000.0},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args = c.args;
        RValue date = Undefined();
        Date_Construct(date, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        ASSERT_TRUE(JS_IsObject(date));
        EXPECT_STREQ(JS_ClassName(date.pObj), "Date");
        // The time is kept in the object's own internal entry and is read from there directly,
        // without any Date method.
        const double time = JS_OwnEntry(date.pObj, "[[PrimitiveValue]]")->val;
        // NaN is unequal to itself, so that row needs its own test.
        if (std::isnan(c.time)) EXPECT_TRUE(std::isnan(time));
        else EXPECT_EQ(time, c.time);
        for (RValue& a : args) ValueFree(a);
    }
}

} // namespace JSDateTests
