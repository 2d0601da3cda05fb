// libFuzzer target for the Ini reader (see TextReaders_FuzzRead.h).
#include "TextReaders_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzText::Ini(data, size);
    return 0;
}
