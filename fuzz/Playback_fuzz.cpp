// libFuzzer target for input playback files (see Files_FuzzRead.h).
#include "Files_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFiles::Playback(data, size);
    return 0;
}
