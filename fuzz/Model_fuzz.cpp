// libFuzzer target for 3-D model files (see Graphics_FuzzRead.h).
#include "Graphics_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGraphics::Model(data, size);
    return 0;
}
