// The miscellaneous built-ins ("Misc.." group): performing events, native
// library functions, variables by name, alarms, game speed, debug output,
// window and clipboard routines, and the date and time built-ins.
#pragma once

#include <ctime>

// Registers the group's built-ins in their fixed order (the native-library
// routines only while Steam mode is off) and installs the date service of
// the current_* variables.
void Misc_RegisterBuiltins();

// The date and time built-ins, in their fixed order (Function_Date.cpp).
void Date_RegisterBuiltins();
// The current time broken down by the date time-zone setting (local or UTC).
void Date_CurrentTime(std::tm* out);
// Time-zone setting: false local (the start), true UTC.
void Date_SetUTC(bool utc);
