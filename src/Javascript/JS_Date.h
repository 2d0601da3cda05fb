// Date arithmetic of the object runtime (UTC only: no local time zone), the
// fixed-layout text parser of Date.parse, Date.UTC, Date.now and the Date
// constructor. Time values are real milliseconds since 1970-01-01 UTC.
#pragma once

#include "Code/RValue.h"

class CInstance;

constexpr double DATE_MS_PER_DAY = 86400000.0;

double Date_DaysInYear(double year);
double Date_DayFromYear(double year);
double Date_TimeFromYear(double year);
double Date_YearFromTime(double t);
// 0 to 11, or -1 when the day lies outside the year.
int Date_MonthFromTime(double t);
int Date_DateFromTime(double t);
double Date_MakeTime(double hour, double minute, double second, double ms);
double Date_MakeDay(double year, double month, double date);
double Date_MakeDate(double day, double time);
double Date_TimeClip(double t);
// The time value of a text in the layout YYYY-MM-DDTHH:MM:SS.mmm+HH:MM (any
// prefix of it; 0 for a text that does not start with four digits).
double Date_ParseText(const char* text);

// Built-in routines: Date.parse, Date.now, Date.UTC, new Date and Date().
void Date_Parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Date_Now(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Date_UTC(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Date_Construct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NewDateObject(RValue& out, double time);

// The Date constructor with its static functions on the global object.
void JS_SetupDate();
