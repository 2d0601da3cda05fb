// libFuzzer target for HLSL shader texts (see Graphics_FuzzRead.h).
#include "Graphics_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGraphics::Shader(data, size);
    return 0;
}
