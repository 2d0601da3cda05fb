/*
 * Gives the entry points fixed answers: the package functions succeed, DLL_Define fails with -1
 * and a call yields real 0.
 */
#include "Extension/Extension_Entry.h"

bool Extension_RunInitFunctions()
{
    return true;
}

bool Extension_RunFinalFunctions()
{
    return true;
}

bool Extension_Prepare()
{
    return true;
}

int32_t DLL_Define(const char*, const char*, int32_t, int32_t, const int32_t*, bool)
{
    return -1;
}

void External_Call(int32_t, int32_t, RValue*, RValue* result)
{
    ValueSetReal(*result, 0.0);
}

void External_Free(const char*) {}
