// Entry points the runner calls before this module's own code is in place;
// the bodies are empty until the module lands and replaces this file. The
// weak ones give way to the module's own definitions wherever those exist.
#include "Runner/Runner_ModuleEntries.h"

void VM_Init() {}

__attribute__((weak)) bool Constant_AddUserAll()
{
    return true;
}

__attribute__((weak)) bool Script_Prepare()
{
    return true;
}
