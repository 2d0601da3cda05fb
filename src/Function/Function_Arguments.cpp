/*
 * Reports a short argument list under the running built-in's name, or "(null)" without one,
 * cutting overlong text.
 */
#include "Function/Function_Arguments.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"

#include <cstdio>

void Builtin_ReportArgumentCount()
{
    char text[128];
    std::snprintf(text, sizeof text, "%s() - wrong number of arguments",
                  g_currentBuiltin != nullptr ? g_currentBuiltin->name : "(null)");
    Error_ReportRuntime(text, false);
}
