// libFuzzer target for files loaded with buffer_load (see Files_FuzzRead.h).
#include "Files_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFiles::BufferLoad(data, size);
    return 0;
}
