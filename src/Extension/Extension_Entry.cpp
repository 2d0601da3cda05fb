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
