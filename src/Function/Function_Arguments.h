// The report shared by the built-ins that refuse a call with fewer
// arguments than they read.
#pragma once

// "<routine>() - wrong number of arguments" as a non-fatal runtime error,
// naming the routine being called.
void Builtin_ReportArgumentCount();
