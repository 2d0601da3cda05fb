// libFuzzer target for vector sprite streams (see Graphics_FuzzRead.h).
#include "Graphics_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGraphics::VectorSprite(data, size);
    return 0;
}
