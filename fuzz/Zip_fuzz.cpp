// libFuzzer target for zip archives through the unzip built-in (see Files_FuzzRead.h).
#include "Files_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFiles::Zip(data, size);
    return 0;
}
