// libFuzzer target for ds_map_secure_load files (see Files_FuzzRead.h).
#include "Files_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFiles::SecureMap(data, size);
    return 0;
}
