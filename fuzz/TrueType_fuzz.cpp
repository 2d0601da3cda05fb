// libFuzzer target for TrueType faces added as fonts (see Graphics_FuzzRead.h).
#include "Graphics_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGraphics::TrueType(data, size);
    return 0;
}
