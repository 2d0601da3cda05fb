// libFuzzer target for the data structures' text readers, ds_*_read (see
// TextReaders_FuzzRead.h).
#include "TextReaders_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzText::DsText(data, size);
    return 0;
}
