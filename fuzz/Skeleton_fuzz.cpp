// libFuzzer target for skeleton atlas and JSON files (see Graphics_FuzzRead.h).
#include "Graphics_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGraphics::Skeleton(data, size);
    return 0;
}
