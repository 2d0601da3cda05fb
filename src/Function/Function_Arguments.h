// The report shared by the built-ins that refuse a call with fewer
// arguments than they read, and the guard that makes it.
#pragma once

#include "Code/Code_Function.h"

// "<routine>() - wrong number of arguments" as a non-fatal runtime error,
// naming the routine being called.
void Builtin_ReportArgumentCount();

// The routine registered for a built-in that reads `reads` arguments: a call
// with fewer is refused with the report above, so no routine reads past the
// argument array.
template <TRoutine routine, int reads>
void Builtin_ReadsAtLeast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < reads)
        Builtin_ReportArgumentCount();
    else
        routine(result, self, other, argc, args);
}
