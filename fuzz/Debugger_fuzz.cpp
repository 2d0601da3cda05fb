// libFuzzer target for the debugger's requests, watch bytecode among them
// (see Debugger_FuzzRead.h).
#include "Debugger_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDebugger::Request(data, size);
    return 0;
}
