// libFuzzer target for the high-score file (see Files_FuzzRead.h).
#include "Files_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFiles::HighScore(data, size);
    return 0;
}
