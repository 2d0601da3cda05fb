// libFuzzer target for the PNG decoder (see Image_FuzzRead.h).
#include "Image_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzImage::Png(data, size);
    return 0;
}
