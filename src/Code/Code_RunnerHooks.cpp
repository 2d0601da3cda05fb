// Entry points the runner calls before this module's own code is in place;
// the bodies are empty until the module lands and replaces this file.
#include "Runner/Runner_ModuleEntries.h"

void VM_Init() {}
