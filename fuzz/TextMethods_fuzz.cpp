// libFuzzer target for the object runtime's String.prototype members (see
// ObjectRuntime_FuzzRead.h).
#include "ObjectRuntime_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzObjectRuntime::TextMethods(data, size);
    return 0;
}
